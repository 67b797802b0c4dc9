#include "platform/sdl/renderer.h"

#include <SDL_image.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <ostream>

namespace karakuri::desktop {

namespace {

constexpr float kHalfWidth = 360;
constexpr float kHalfHeight = 640;
// Picture textures kept loaded; the least recently drawn go first. A view of
// the stage at 2x is about 7 MB, so this holds a few dozen views.
constexpr std::size_t kTextureBudget = std::size_t{256} << 20;
constexpr std::size_t kTextCacheSize = 256;

SDL_FRect to_sdl(const Rect& r) {
  return {r.left + kHalfWidth, kHalfHeight - r.top, r.right - r.left, r.top - r.bottom};
}

Uint8 channel(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); }

Rect centred(float x, float y, float width, float height) {
  return {x - width / 2, y - height / 2, x + width / 2, y + height / 2};
}

}  // namespace

Rect canvas_rect() { return {-kHalfWidth, -kHalfHeight, kHalfWidth, kHalfHeight}; }

SceneRenderer::SceneRenderer(SDL_Renderer* renderer, std::string picture_dir, std::string font_path, std::ostream& err)
    : renderer_(renderer), picture_dir_(std::move(picture_dir)), font_path_(std::move(font_path)), err_(err) {
  if (TTF_Init() != 0) report(std::string("cannot start the text renderer: ") + TTF_GetError());
}

SceneRenderer::~SceneRenderer() {
  forget_textures();
  for (auto& [size, font] : fonts_) TTF_CloseFont(font);
  TTF_Quit();
}

void SceneRenderer::forget_textures() {
  for (auto& [name, t] : pictures_)
    if (t.texture) SDL_DestroyTexture(t.texture);
  for (auto& [key, t] : texts_)
    if (t.texture) SDL_DestroyTexture(t.texture);
  pictures_.clear();
  texts_.clear();
  texture_bytes_ = 0;
}

void SceneRenderer::report(std::string message) {
  err_ << "karakuri: " << message << "\n";
  errors_.push_back(std::move(message));
}

std::vector<std::string> SceneRenderer::take_errors() {
  std::vector<std::string> out;
  out.swap(errors_);
  return out;
}

// ---- The scene ----

void SceneRenderer::draw_scene(const SceneObject& root) {
  drawn_ = 0;
  frame_start_ = use_counter_;
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  const Rect canvas = canvas_rect();
  set_clip(canvas);
  draw_object(root, 0, 0, canvas);
  set_clip(canvas);
  trim_caches();
}

void SceneRenderer::set_clip(const Rect& clip) {
  // The clip is always on, the whole canvas at the widest.
  clip_ = clip;
  int x0 = static_cast<int>(std::lround(clip.left + kHalfWidth));
  int y0 = static_cast<int>(std::lround(kHalfHeight - clip.top));
  int x1 = static_cast<int>(std::lround(clip.right + kHalfWidth));
  int y1 = static_cast<int>(std::lround(kHalfHeight - clip.bottom));
  SDL_Rect r{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
  SDL_RenderSetClipRect(renderer_, &r);
}

void SceneRenderer::draw_object(const SceneObject& o, float parent_x, float parent_y, const Rect& clip) {
  if (!o.active()) return;
  // World positions are summed on the way down instead of walking up from
  // every object.
  const float x = parent_x + o.position().x;
  const float y = parent_y + o.position().y;

  std::optional<Size> size = o.size();
  Texture* texture = nullptr;
  if (!size && o.picture()) {
    // The picture's natural size was not known from its source: use the file's.
    texture = picture(o.picture()->name, false);
    if (texture && texture->texture) size = Size{texture->width / texture->density, texture->height / texture->density};
  }
  std::optional<Rect> rect;
  if (size) rect = centred(x, y, size->width, size->height);

  if (o.picture() && rect && !rect->intersect(clip).empty() && o.color().a > 0) {
    if (!texture) texture = picture(o.picture()->name, false);
    if (texture && texture->texture) {
      const Color& c = o.color();
      SDL_SetTextureColorMod(texture->texture, channel(c.r), channel(c.g), channel(c.b));
      SDL_SetTextureAlphaMod(texture->texture, channel(c.a));
      SDL_FRect dst = to_sdl(*rect);
      SDL_RenderCopyF(renderer_, texture->texture, nullptr, &dst);
      ++drawn_;
    }
  }
  if (o.text() && !o.text()->string.empty()) {
    const TextStyle& t = *o.text();
    if (draw_text(t.string, t.font_size, t.color, x, y, rect ? rect->right - rect->left : 0)) ++drawn_;
  }

  if (o.children().empty()) return;
  if (!o.masks_children()) {
    for (auto& child : o.children()) draw_object(*child, x, y, clip);
    return;
  }
  // A mask clips its children to its own rectangle; nested masks intersect.
  // A mask without a size shows nothing of its children (as it lets no tap
  // reach them either).
  Rect inner = clip.intersect(rect.value_or(Rect{x, y, x, y}));
  if (inner.empty()) return;
  set_clip(inner);
  for (auto& child : o.children()) draw_object(*child, x, y, inner);
  set_clip(clip);
}

// ---- Shapes ----

void SceneRenderer::fill_rect(const Rect& rect, Color color) {
  if (rect.intersect(clip_).empty() || color.a <= 0) return;
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(renderer_, channel(color.r), channel(color.g), channel(color.b), channel(color.a));
  SDL_FRect r = to_sdl(rect);
  SDL_RenderFillRectF(renderer_, &r);
}

void SceneRenderer::outline_rect(const Rect& r, Color color, float t) {
  fill_rect({r.left, r.top - t, r.right, r.top}, color);
  fill_rect({r.left, r.bottom, r.right, r.bottom + t}, color);
  fill_rect({r.left, r.bottom + t, r.left + t, r.top - t}, color);
  fill_rect({r.right - t, r.bottom + t, r.right, r.top - t}, color);
}

// ---- Pictures ----

bool SceneRenderer::has_picture_file(const std::string& name) const {
  std::error_code ec;
  std::string base = picture_dir_ + "/" + name;
  return std::filesystem::is_regular_file(base + "@2x.png", ec) || std::filesystem::is_regular_file(base + ".png", ec);
}

void SceneRenderer::set_density(float density) {
  density = density < 1 ? 1 : density;
  if ((density > 1) != (density_ > 1)) forget_textures();
  density_ = density;
}

SceneRenderer::Texture* SceneRenderer::picture(const std::string& name, bool quiet) {
  auto it = pictures_.find(name);
  if (it != pictures_.end()) {
    it->second.last_used = ++use_counter_;
    return &it->second;
  }
  Texture t;
  t.last_used = ++use_counter_;
  std::string base = picture_dir_ + "/" + name;
  std::error_code ec;
  // The 2x rendering is sharp on high-DPI screens and in large windows; at
  // one pixel per canvas unit the 1x one is drawn without scaling, which is
  // both sharper and much cheaper.
  bool found = false;
  using Candidate = std::pair<const char*, float>;
  const std::array<Candidate, 2> candidates =
      density_ > 1 ? std::array<Candidate, 2>{Candidate{"@2x.png", 2.0f}, Candidate{".png", 1.0f}}
                   : std::array<Candidate, 2>{Candidate{".png", 1.0f}, Candidate{"@2x.png", 2.0f}};
  for (auto [suffix, density] : candidates) {
    std::string path = base + suffix;
    if (!std::filesystem::is_regular_file(path, ec)) continue;
    found = true;
    t.texture = IMG_LoadTexture(renderer_, path.c_str());
    if (!t.texture) {
      report("cannot load the picture '" + name + "' from " + path + ": " + IMG_GetError());
      break;
    }
    t.density = density;
    SDL_QueryTexture(t.texture, nullptr, nullptr, &t.width, &t.height);
    SDL_SetTextureBlendMode(t.texture, SDL_BLENDMODE_BLEND);
    t.bytes = static_cast<std::size_t>(t.width) * static_cast<std::size_t>(t.height) * 4;
    texture_bytes_ += t.bytes;
    break;
  }
  if (!found && !quiet)
    report("cannot load the picture '" + name + "': no " + name + "@2x.png or " + name + ".png in " + picture_dir_ +
           " (were the assets built?)");
  return &pictures_.emplace(name, t).first->second;
}

bool SceneRenderer::draw_picture(const std::string& name, const Rect& rect, Color color, bool quiet) {
  Texture* t = picture(name, quiet);
  if (!t->texture) return false;
  if (rect.intersect(clip_).empty()) return true;
  SDL_SetTextureColorMod(t->texture, channel(color.r), channel(color.g), channel(color.b));
  SDL_SetTextureAlphaMod(t->texture, channel(color.a));
  SDL_FRect dst = to_sdl(rect);
  SDL_RenderCopyF(renderer_, t->texture, nullptr, &dst);
  return true;
}

void SceneRenderer::trim_caches() {
  if (texture_bytes_ > kTextureBudget) {
    std::vector<std::pair<std::uint64_t, std::string>> by_age;
    for (auto& [name, t] : pictures_)
      if (t.texture && t.last_used <= frame_start_) by_age.emplace_back(t.last_used, name);
    std::sort(by_age.begin(), by_age.end());
    for (auto& [age, name] : by_age) {
      if (texture_bytes_ <= kTextureBudget) break;
      Texture& t = pictures_[name];
      SDL_DestroyTexture(t.texture);
      texture_bytes_ -= t.bytes;
      pictures_.erase(name);
    }
  }
  if (texts_.size() > kTextCacheSize) {
    for (auto it = texts_.begin(); it != texts_.end();) {
      if (it->second.last_used <= frame_start_) {
        if (it->second.texture) SDL_DestroyTexture(it->second.texture);
        it = texts_.erase(it);
      } else {
        ++it;
      }
    }
  }
}

// ---- Text ----

TTF_Font* SceneRenderer::font(int pixels) {
  auto it = fonts_.find(pixels);
  if (it != fonts_.end()) return it->second;
  if (font_failed_) return nullptr;
  TTF_Font* f = TTF_OpenFont(font_path_.c_str(), pixels);
  if (!f) {
    font_failed_ = true;
    report("cannot open the font " + font_path_ + ": " + TTF_GetError());
    return nullptr;
  }
  TTF_SetFontWrappedAlign(f, TTF_WRAPPED_ALIGN_CENTER);
  fonts_.emplace(pixels, f);
  return f;
}

bool SceneRenderer::draw_text(const std::string& text, float font_size, Color color, float x, float y,
                              float wrap_width) {
  if (text.empty() || font_size <= 0 || color.a <= 0) return false;
  int pixels = std::max(1, static_cast<int>(std::lround(font_size * density_)));
  int wrap = wrap_width > 0 ? std::max(1, static_cast<int>(std::lround(wrap_width * density_))) : 0;
  std::string key = std::to_string(pixels) + ':' + std::to_string(wrap) + ':' + text;
  auto it = texts_.find(key);
  if (it == texts_.end()) {
    TextTexture t;
    if (TTF_Font* f = font(pixels)) {
      // Rendered white once; the colour is applied when drawing.
      SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(f, text.c_str(), SDL_Color{255, 255, 255, 255}, wrap);
      if (s) {
        t.texture = SDL_CreateTextureFromSurface(renderer_, s);
        t.width = s->w;
        t.height = s->h;
        SDL_FreeSurface(s);
        if (t.texture) SDL_SetTextureBlendMode(t.texture, SDL_BLENDMODE_BLEND);
      }
    }
    it = texts_.emplace(std::move(key), t).first;
  }
  TextTexture& t = it->second;
  t.last_used = ++use_counter_;
  if (!t.texture) return false;
  Rect rect = centred(x, y, t.width / density_, t.height / density_);
  if (rect.intersect(clip_).empty()) return false;
  SDL_SetTextureColorMod(t.texture, channel(color.r), channel(color.g), channel(color.b));
  SDL_SetTextureAlphaMod(t.texture, channel(color.a));
  SDL_FRect dst = to_sdl(rect);
  SDL_RenderCopyF(renderer_, t.texture, nullptr, &dst);
  return true;
}

}  // namespace karakuri::desktop
