#include "platform/sdl/renderer.h"

#include <webp/decode.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>

namespace karakuri::desktop {

namespace {

constexpr float kHalfWidth = 360;
constexpr float kHalfHeight = 640;
// Picture textures kept loaded, at one pixel per canvas unit (more at a
// higher density: see texture_budget), together with the kept still layers
// while something animates; the least recently drawn go first, and what the
// current frame draws always stays. A frame of the game is about 4.5 MB at
// 1x (the backdrop around the viewport 2 MB, a view of the stage 1.7 MB,
// the furniture), so this holds it and about three views more (or, on the
// title, the title and the game's first frame decoded ahead): the views a
// tap leads to, decoded ahead, or those the player just left. Memory stays
// flat however many views are visited.
constexpr std::size_t kTextureBudget1x = std::size_t{10} << 20;
// Rendered texts kept for later frames: at most this many, and at most this
// many bytes at one pixel per canvas unit (four times this at 2x); what the
// current frame draws always stays.
constexpr std::size_t kTextCacheSize = 256;
constexpr std::size_t kTextBudget1x = std::size_t{1} << 20;

SDL_FRect to_sdl(const Rect& r) {
  return {r.left + kHalfWidth, kHalfHeight - r.top, r.right - r.left, r.top - r.bottom};
}

Uint8 channel(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); }

// A colour as the four 0-255 channels a draw carries.
template <typename C>
void set_rgba(Uint8 (&rgba)[4], const C& color) {
  rgba[0] = channel(color.r);
  rgba[1] = channel(color.g);
  rgba[2] = channel(color.b);
  rgba[3] = channel(color.a);
}

// A colour of the manifest (a solid picture, a fill layer) tinted by a
// draw's colour.
void tint(Uint8 (&rgba)[4], const std::uint8_t (&base)[4], Color color) {
  const float by[4] = {color.r, color.g, color.b, color.a};
  for (int i = 0; i < 4; ++i) rgba[i] = static_cast<Uint8>(std::lround(base[i] * std::clamp(by[i], 0.0f, 1.0f)));
}

Rect centred(float x, float y, float width, float height) {
  return {x - width / 2, y - height / 2, x + width / 2, y + height / 2};
}

}  // namespace

Rect canvas_rect() { return {-kHalfWidth, -kHalfHeight, kHalfWidth, kHalfHeight}; }

SceneRenderer::SceneRenderer(SDL_Renderer* renderer, std::string picture_dir, std::string font_path, std::ostream& err)
    : renderer_(renderer), picture_dir_(std::move(picture_dir)), font_path_(std::move(font_path)), err_(err) {
  if (TTF_Init() != 0) report(std::string("cannot start the text renderer: ") + TTF_GetError());
  std::string error;
  SDL_RendererInfo info;
  software_ = SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
  manifest_loaded_ = manifest_.load(picture_dir_ + "/manifest.txt", error);
  stored_density_ = manifest_.largest_density();
  if (!manifest_loaded_) report(error);
}

SceneRenderer::~SceneRenderer() {
  forget_textures();
  for (auto& [size, font] : fonts_) TTF_CloseFont(font);
  TTF_Quit();
}

void SceneRenderer::forget_textures() {
  ++forgotten_;
  drop_sliced();
  for (auto& [name, t] : pictures_)
    if (t.texture) SDL_DestroyTexture(t.texture);
  for (auto& [key, t] : texts_)
    if (t.texture) SDL_DestroyTexture(t.texture);
  pictures_.clear();
  texts_.clear();
  texture_bytes_ = 0;
  text_bytes_ = 0;
  forget_still_layers();
}

void SceneRenderer::forget_still_layers() {
  if (still_) SDL_DestroyTexture(still_);
  still_ = nullptr;
  still_bytes_ = 0;
  still_draws_.clear();
  still_stands_in_ = false;
  last_frame_.clear();
  last_frame_shown_ = false;
}

std::size_t SceneRenderer::texture_budget() const {
  // Above one pixel per canvas unit the pictures load at the density they
  // are stored at (2x on the desktop, 1.5x in the browser).
  const float d = density_ > 1 ? stored_density_ : 1.0f;
  return static_cast<std::size_t>(static_cast<float>(kTextureBudget1x) * d * d);
}

std::size_t SceneRenderer::picture_room() const {
  const std::size_t budget = texture_budget();
  return budget > still_bytes_ ? budget - still_bytes_ : 0;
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

void SceneRenderer::draw_scene(const SceneObject& root) { draw_scene_unless_shown(root, false); }

bool SceneRenderer::draw_scene_if_changed(const SceneObject& root) { return draw_scene_unless_shown(root, true); }

bool SceneRenderer::draw_scene_unless_shown(const SceneObject& root, bool unless_shown) {
  drawn_ = 0;
  frame_start_ = use_counter_;
  drawn_until_ = ~std::uint64_t{0};
  const Rect canvas = canvas_rect();
  collecting_ = true;
  frame_.clear();
  set_clip(canvas);
  draw_object(root, 0, 0, canvas);
  collecting_ = false;
  drop_hidden_draws();
  // Not while still layers are kept: a frame that is nothing but them
  // draws once more to let them go.
  const bool shown = unless_shown && still_draws_.empty() && last_frame_shown_ && last_frame_density_ == density_ &&
                     SDL_GetRenderTarget(renderer_) == nullptr && frame_.size() == last_frame_.size() &&
                     std::equal(frame_.begin(), frame_.end(), last_frame_.begin(),
                                [](const Draw& a, const Draw& b) { return a.same(b); });
  if (!shown) flush_frame();
  set_clip(canvas);
  trim_caches();
  drawn_until_ = use_counter_;
  return !shown;
}

bool SceneRenderer::Draw::same(const Draw& o) const {
  return id == o.id && dst.x == o.dst.x && dst.y == o.dst.y && dst.w == o.dst.w && dst.h == o.dst.h &&
         clip.x == o.clip.x && clip.y == o.clip.y && clip.w == o.clip.w && clip.h == o.clip.h &&
         std::equal(rgba, rgba + 4, o.rgba);
}

void SceneRenderer::emit(Draw d) {
  d.clip = sdl_clip_;
  if (collecting_) {
    frame_.push_back(d);
  } else if (!d.source || (d.source->last_used = ++use_counter_, decode(*d.source))) {
    if (d.source) d.texture = d.source->texture;
    perform(d);
  }
}

void SceneRenderer::drop_hidden_draws() {
  // Everything drawn before the last draw without see-through pixels that
  // covers the whole canvas is hidden (the game under the ending's screens,
  // or under a black wall). Only whole-canvas covers count: a smaller one
  // that moves (a door of the wipe) would change which draws are left out
  // from frame to frame, and with them the still layers kept.
  const float w = 2 * kHalfWidth, h = 2 * kHalfHeight;
  for (std::size_t i = frame_.size(); i-- > 0;) {
    const Draw& d = frame_[i];
    const bool opaque = d.rgba[3] == 255 && ((d.source && d.opaque) || (!d.source && !d.texture));
    if (opaque && d.clip.x <= 0 && d.clip.y <= 0 && d.clip.x + d.clip.w >= w && d.clip.y + d.clip.h >= h &&
        d.dst.x <= 0 && d.dst.y <= 0 && d.dst.x + d.dst.w >= w && d.dst.y + d.dst.h >= h) {
      frame_.erase(frame_.begin(), frame_.begin() + static_cast<std::ptrdiff_t>(i));
      break;
    }
  }
}

void SceneRenderer::perform_visible(std::size_t from, std::size_t to) {
  // A draw wholly under a later opaque one of the same range is left out:
  // its pixels would all be drawn over (the panel behind a view). Wholly
  // means its rectangle within the other's and its clip within the other's
  // clip, so it holds for the pixels whatever the scale rounds to. The
  // frame's list of draws stays as it is, so the kept still layers are
  // compared as before; only the drawing is saved, which a browser's
  // software GPU pays for every pixel. Few draws are opaque, so each draw
  // is checked against the opaque ones after it only.
  covers_.clear();
  for (std::size_t i = from; i < to; ++i) {
    const Draw& d = frame_[i];
    if (d.rgba[3] == 255 && (d.texture ? d.opaque : !d.source)) covers_.push_back(i);
  }
  auto under = [](const Draw& d, const Draw& cover) {
    const SDL_FRect& a = d.dst;
    const SDL_FRect& b = cover.dst;
    const SDL_Rect& p = d.clip;
    const SDL_Rect& q = cover.clip;
    return b.x <= a.x && b.y <= a.y && b.x + b.w >= a.x + a.w && b.y + b.h >= a.y + a.h && q.x <= p.x && q.y <= p.y &&
           q.x + q.w >= p.x + p.w && q.y + q.h >= p.y + p.h;
  };
  std::size_t next_cover = 0;
  for (std::size_t i = from; i < to; ++i) {
    while (next_cover < covers_.size() && covers_[next_cover] <= i) ++next_cover;
    bool hidden = false;
    for (std::size_t c = next_cover; c < covers_.size() && !hidden; ++c) hidden = under(frame_[i], frame_[covers_[c]]);
    if (hidden) continue;
    perform(frame_[i]);
    ++performed_;
  }
}

void SceneRenderer::mark_draws(std::size_t under) {
  // What is drawn is used now. Those the kept still layers show are marked
  // so, and may give way to what the frame draws over them.
  for (std::size_t i = 0; i < frame_.size(); ++i)
    if (Texture* t = frame_[i].source) {
      t->last_used = ++use_counter_;
      t->under_still = i < under;
    }
  for (std::size_t i = under; i < frame_.size(); ++i)
    if (Texture* t = frame_[i].source) t->under_still = false;
}

bool SceneRenderer::decode_draws(std::size_t from, std::size_t to) {
  // The pictures are decoded where they are not yet; a picture that fails
  // to load is left out.
  const std::size_t before = frame_.size();
  frame_.erase(std::remove_if(frame_.begin() + static_cast<std::ptrdiff_t>(from),
                              frame_.begin() + static_cast<std::ptrdiff_t>(to),
                              [&](Draw& d) {
                                if (!d.source) return false;
                                if (!decode(*d.source)) return true;
                                d.texture = d.source->texture;
                                return false;
                              }),
               frame_.begin() + static_cast<std::ptrdiff_t>(to));
  return frame_.size() == before;
}

void SceneRenderer::perform(const Draw& d) {
  SDL_RenderSetClipRect(renderer_, &d.clip);
  if (d.texture) {
    // A picture without see-through pixels, drawn fully opaque, is copied
    // without blending, which costs much less on the software renderer.
    SDL_SetTextureBlendMode(d.texture, d.opaque && d.rgba[3] == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetTextureColorMod(d.texture, d.rgba[0], d.rgba[1], d.rgba[2]);
    SDL_SetTextureAlphaMod(d.texture, d.rgba[3]);
    // A picture that reaches past the canvas's edge (a door of the wipe
    // sliding in) is cut to the canvas here: where it is drawn scaled, SDL's
    // software renderer would otherwise scale all of it into a picture of
    // its own first (7 MB for a door of the wipe at 2x, in every frame).
    int tw = 0, th = 0;
    if (software_) SDL_QueryTexture(d.texture, nullptr, nullptr, &tw, &th);
    const float cw = 2 * kHalfWidth, ch = 2 * kHalfHeight;
    const float x0 = std::max(d.dst.x, 0.0f), y0 = std::max(d.dst.y, 0.0f);
    const float x1 = std::min(d.dst.x + d.dst.w, cw), y1 = std::min(d.dst.y + d.dst.h, ch);
    if (tw > 0 && th > 0 && d.dst.w > 0 && d.dst.h > 0 &&
        (x0 > d.dst.x || y0 > d.dst.y || x1 < d.dst.x + d.dst.w || y1 < d.dst.y + d.dst.h)) {
      if (x1 <= x0 || y1 <= y0) return;
      const float kx = static_cast<float>(tw) / d.dst.w, ky = static_cast<float>(th) / d.dst.h;
      SDL_Rect src;
      src.x = static_cast<int>(std::lround((x0 - d.dst.x) * kx));
      src.y = static_cast<int>(std::lround((y0 - d.dst.y) * ky));
      src.w = static_cast<int>(std::lround((x1 - d.dst.x) * kx)) - src.x;
      src.h = static_cast<int>(std::lround((y1 - d.dst.y) * ky)) - src.y;
      if (src.w <= 0 || src.h <= 0) return;
      const SDL_FRect part{x0, y0, x1 - x0, y1 - y0};
      SDL_RenderCopyF(renderer_, d.texture, &src, &part);
      return;
    }
    SDL_RenderCopyF(renderer_, d.texture, nullptr, &d.dst);
  } else {
    // An opaque fill is a plain fill, much cheaper than a blended one.
    SDL_SetRenderDrawBlendMode(renderer_, d.rgba[3] == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_, d.rgba[0], d.rgba[1], d.rgba[2], d.rgba[3]);
    SDL_RenderFillRectF(renderer_, &d.dst);
  }
}

bool SceneRenderer::worth_keeping(std::size_t run) const {
  // What drawing the run costs, in canvases' worth of copied pixels: a
  // blended pixel costs about three copied ones on the software renderer.
  // Copying the kept texture costs one canvas, and the texture holds a
  // canvas of memory (15 MB at 2x), so it is kept only where it saves at
  // least as much again: not for a small thing that animates over the
  // game's backdrop.
  const float canvas = 4 * kHalfWidth * kHalfHeight;
  float cost = 0;
  for (std::size_t i = 0; i < run; ++i) {
    const Draw& d = frame_[i];
    const float w = std::min({d.dst.x + d.dst.w, static_cast<float>(d.clip.x + d.clip.w), 2 * kHalfWidth}) -
                    std::max({d.dst.x, static_cast<float>(d.clip.x), 0.0f});
    const float h = std::min({d.dst.y + d.dst.h, static_cast<float>(d.clip.y + d.clip.h), 2 * kHalfHeight}) -
                    std::max({d.dst.y, static_cast<float>(d.clip.y), 0.0f});
    if (w <= 0 || h <= 0) continue;
    const bool copied = d.rgba[3] == 255 && (d.source || d.texture ? d.opaque : true);
    cost += w * h * (copied ? 1.0f : 3.0f);
  }
  return cost >= 2 * canvas;
}

bool SceneRenderer::is_veil(const Draw& d) {
  // A see-through fill of the whole canvas, not clipped: a fade.
  const SDL_Rect whole{0, 0, static_cast<int>(2 * kHalfWidth), static_cast<int>(2 * kHalfHeight)};
  return !d.source && !d.texture && d.rgba[3] > 0 && d.rgba[3] < 255 && SDL_RectEquals(&d.clip, &whole) &&
         d.dst.x <= 0 && d.dst.y <= 0 && d.dst.x + d.dst.w >= whole.w && d.dst.y + d.dst.h >= whole.h;
}

void SceneRenderer::flush_frame() {
  drawn_from_cache_ = 0;
  performed_ = 0;
  // The draws under a whole-canvas cover are gone already (draw_scene left
  // them out before comparing the frame with the one shown).
  auto common = [](const std::vector<Draw>& a, const std::vector<Draw>& b) {
    std::size_t n = 0;
    while (n < a.size() && n < b.size() && a[n].same(b[n])) ++n;
    return n;
  };
  // Only when drawing to the screen (a screenshot draws into a texture of
  // its own) and where the renderer can draw into textures.
  const bool can_keep = SDL_GetRenderTarget(renderer_) == nullptr && SDL_RenderTargetSupported(renderer_);
  const float density = density_ > 1 ? density_ : 1.0f;
  // The kept layers hold the canvas at the screen's own pixels (the
  // renderer's scale for the canvas: 1170 x 2080 on a phone at 1.625, not
  // the 2x that texts are rasterised at), so a frame copies them to the
  // screen one to one, and drawing them costs no more than drawing the
  // layers straight to the screen.
  float scale_x = 1, scale_y = 1;
  if (can_keep) SDL_RenderGetScale(renderer_, &scale_x, &scale_y);
  const int still_w = std::max(1, static_cast<int>(std::lround(2 * kHalfWidth * scale_x)));
  const int still_h = std::max(1, static_cast<int>(std::lround(2 * kHalfHeight * scale_y)));
  auto still_fits = [&] {
    int tw = 0, th = 0;
    SDL_QueryTexture(still_, nullptr, nullptr, &tw, &th);
    return tw == still_w && th == still_h;
  };
  // Whether the first `run` draws are kept in a texture: the run this frame
  // shares with the last one, if the frame goes on past it (something above
  // it changed) and the run is worth a texture.
  auto keeps = [&](std::size_t run) {
    return run >= 2 && run < frame_.size() && (is_veil(frame_[run]) || worth_keeping(run));
  };
  // The kept layers go when the frame no longer starts with them, or when
  // it is nothing but them (what moved over them has stopped) and the
  // pictures they show are all still loaded: they would hold a canvas of the
  // picture budget for nothing. While they are kept, the pictures only they
  // show are not drawn, and give way first where the frame needs room.
  if (can_keep && still_ &&
      (still_density_ != density || !still_fits() || common(frame_, still_draws_) < still_draws_.size() ||
       (frame_.size() == still_draws_.size() && !still_stands_in_))) {
    still_draws_.clear();
    still_stands_in_ = false;
    // Gone before the frame's pictures are decoded, unless this frame
    // keeps new layers in it.
    if (!keeps(common(frame_, last_frame_))) {
      SDL_DestroyTexture(still_);
      still_ = nullptr;
      still_bytes_ = 0;
    }
  }
  std::size_t run = 0;
  if (can_keep && still_ && !still_draws_.empty()) {
    // Drawn over the kept layers: only the pictures above them are needed.
    mark_draws(still_draws_.size());
    decode_draws(still_draws_.size(), frame_.size());
  } else {
    // Where new layers are kept: their pictures (the last frame's) first,
    // then the kept layers, which they may then give way to, and then the
    // pictures over them.
    if (can_keep) run = common(frame_, last_frame_);
    if (!keeps(run)) run = 0;
    mark_draws(0);
    if (run > 0 && !decode_draws(0, run)) run = 0;
    if (run == 0) decode_draws(0, frame_.size());
    if (run > 0) {
      if (still_ && !still_fits()) {
        SDL_DestroyTexture(still_);
        still_ = nullptr;
        still_bytes_ = 0;
      }
      if (!still_) {
        // The kept layers count against the picture budget: pictures this
        // frame does not draw make room for them first.
        still_bytes_ = static_cast<std::size_t>(still_w) * static_cast<std::size_t>(still_h) * 4;
        release_pictures(picture_room());
        // The software renderer blends a texture without an alpha channel
        // much faster (a fade lays the kept layers over the veil's colour);
        // elsewhere the renderer's own first format, so copying the texture
        // to the screen converts nothing.
        SDL_RendererInfo info;
        Uint32 format = SDL_PIXELFORMAT_ARGB8888;
        if (SDL_GetRendererInfo(renderer_, &info) == 0) {
          if (info.flags & SDL_RENDERER_SOFTWARE)
            format = SDL_PIXELFORMAT_RGB888;
          else if (info.num_texture_formats > 0)
            format = info.texture_formats[0];
        }
        still_ = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_TARGET, still_w, still_h);
        if (!still_) still_bytes_ = 0;
        // Copied one to one, a texel is a pixel: the nearest texel is the
        // right one, and a browser's software GPU reads one texel a pixel
        // instead of blending four (a third less work a fade frame there).
        // A canvas not a whole number of pixels wide or high is blended.
        const bool whole = std::abs(2 * kHalfWidth * scale_x - static_cast<float>(still_w)) < 0.01f &&
                           std::abs(2 * kHalfHeight * scale_y - static_cast<float>(still_h)) < 0.01f;
        if (still_ && whole) SDL_SetTextureScaleMode(still_, SDL_ScaleModeNearest);
      }
      if (still_ && SDL_SetRenderTarget(renderer_, still_) == 0) {
        SDL_RenderSetScale(renderer_, static_cast<float>(still_w) / (2 * kHalfWidth),
                           static_cast<float>(still_h) / (2 * kHalfHeight));
        SDL_RenderSetClipRect(renderer_, nullptr);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        perform_visible(0, run);
        SDL_SetRenderTarget(renderer_, nullptr);
        SDL_SetTextureBlendMode(still_, SDL_BLENDMODE_NONE);
        still_draws_.assign(frame_.begin(), frame_.begin() + static_cast<std::ptrdiff_t>(run));
        still_density_ = density;
        still_stands_in_ = false;
        for (std::size_t i = 0; i < run; ++i)
          if (frame_[i].source) frame_[i].source->under_still = true;
      }
      decode_draws(run, frame_.size());
    }
  }
  SDL_RenderSetClipRect(renderer_, nullptr);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  std::size_t from = 0;
  if (can_keep && still_ && !still_draws_.empty()) {
    SDL_FRect whole{0, 0, 2 * kHalfWidth, 2 * kHalfHeight};
    from = still_draws_.size();
    drawn_from_cache_ = static_cast<int>(from);
    if (from < frame_.size() && is_veil(frame_[from])) {
      // A fade over the kept layers: the canvas filled with the veil's
      // colour and the kept layers laid over it as see-through as the veil
      // is opaque. One blended pass instead of a copy and then a blended
      // fill; the software renderer blends a texture without an alpha
      // channel at a constant opacity about three times faster than it
      // blends a fill.
      const Draw& veil = frame_[from];
      const auto clear = static_cast<Uint8>(255 - veil.rgba[3]);
      if (veil.rgba[0] == 0 && veil.rgba[1] == 0 && veil.rgba[2] == 0) {
        // A black veil (the game's fades): over the canvas just cleared to
        // black that is the kept layers darkened, one copy tinted without
        // blending, which costs a browser's software GPU about half as much.
        SDL_SetTextureBlendMode(still_, SDL_BLENDMODE_NONE);
        SDL_SetTextureColorMod(still_, clear, clear, clear);
        SDL_SetTextureAlphaMod(still_, 255);
      } else {
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer_, veil.rgba[0], veil.rgba[1], veil.rgba[2], 255);
        SDL_RenderFillRectF(renderer_, &whole);
        SDL_SetTextureBlendMode(still_, SDL_BLENDMODE_BLEND);
        SDL_SetTextureColorMod(still_, 255, 255, 255);
        SDL_SetTextureAlphaMod(still_, clear);
      }
      SDL_RenderCopyF(renderer_, still_, nullptr, &whole);
      ++from;
    } else {
      SDL_SetTextureBlendMode(still_, SDL_BLENDMODE_NONE);
      SDL_SetTextureColorMod(still_, 255, 255, 255);
      SDL_SetTextureAlphaMod(still_, 255);
      SDL_RenderCopyF(renderer_, still_, nullptr, &whole);
    }
  }
  perform_visible(from, frame_.size());
  // Nothing animates now: the canvas-sized texture is not kept for later.
  if (still_ && still_draws_.empty()) {
    SDL_DestroyTexture(still_);
    still_ = nullptr;
    still_bytes_ = 0;
  }
  last_frame_.swap(frame_);
  last_frame_shown_ = SDL_GetRenderTarget(renderer_) == nullptr;
  last_frame_density_ = density_;
}

void SceneRenderer::set_clip(const Rect& clip) {
  // The clip is always on, the whole canvas at the widest.
  clip_ = clip;
  int x0 = static_cast<int>(std::lround(clip.left + kHalfWidth));
  int y0 = static_cast<int>(std::lround(kHalfHeight - clip.top));
  int x1 = static_cast<int>(std::lround(clip.right + kHalfWidth));
  int y1 = static_cast<int>(std::lround(kHalfHeight - clip.bottom));
  sdl_clip_ = SDL_Rect{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
  if (!collecting_) SDL_RenderSetClipRect(renderer_, &sdl_clip_);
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
    if (texture && texture->loaded) size = Size{texture->entry.width, texture->entry.height};
  }
  std::optional<Rect> rect;
  if (size) rect = centred(x, y, size->width, size->height);

  if (o.picture() && rect && !rect->intersect(clip).empty() && o.color().a > 0) {
    if (!texture) texture = picture(o.picture()->name, false);
    if (texture && emit_picture(*texture, *rect, o.color())) ++drawn_;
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
  Draw d;
  d.dst = to_sdl(rect);
  set_rgba(d.rgba, color);
  emit(d);
}

void SceneRenderer::outline_rect(const Rect& r, Color color, float t) {
  fill_rect({r.left, r.top - t, r.right, r.top}, color);
  fill_rect({r.left, r.bottom, r.right, r.bottom + t}, color);
  fill_rect({r.left, r.bottom + t, r.left + t, r.top - t}, color);
  fill_rect({r.right - t, r.bottom + t, r.right, r.top - t}, color);
}

// ---- Pictures ----

bool SceneRenderer::has_picture_file(const std::string& name) const {
  const PictureEntry* e = manifest_.find(name);
  if (!e) return false;
  if (e->files == PictureEntry::Files::Solid || e->files == PictureEntry::Files::Empty) return true;
  if (e->files == PictureEntry::Files::Layers) {
    for (const PictureLayer& layer : e->layers)
      if (!layer.picture.empty() && !has_picture_file(layer.picture)) return false;
    return true;
  }
  std::error_code ec;
  return std::filesystem::is_regular_file(picture_dir_ + "/" + name + ".webp", ec);
}

namespace {

// Straight-alpha B, G, R, A bytes (for a patch, which is drawn into its
// base's pixels before they become a texture; SDL's ARGB8888 on a
// little-endian machine, so the texture takes them as they are).
struct Pixels {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
};

// Draws `patch` over the base's width x height pixels (rows `pitch` bytes
// apart) with its top-left corner at (x, y) pixels.
void draw_over(std::uint8_t* base, int width, int height, int pitch, const Pixels& patch, int x, int y) {
  for (int py = 0; py < patch.height; ++py) {
    const int by = y + py;
    if (by < 0 || by >= height) continue;
    for (int px = 0; px < patch.width; ++px) {
      const int bx = x + px;
      if (bx < 0 || bx >= width) continue;
      const std::uint8_t* p = &patch.rgba[(static_cast<std::size_t>(py) * patch.width + px) * 4];
      std::uint8_t* b = base + static_cast<std::ptrdiff_t>(by) * pitch + bx * 4;
      const int a = p[3];
      if (a == 0) continue;
      // Straight alpha "over": the patch's pixels are opaque where the
      // picture changes, so this is mostly a copy.
      const int out_a = a + b[3] * (255 - a) / 255;
      for (int c = 0; c < 3; ++c)
        b[c] = static_cast<std::uint8_t>(out_a == 0 ? 0 : (p[c] * a + b[c] * b[3] * (255 - a) / 255) / out_a);
      b[3] = static_cast<std::uint8_t>(out_a);
    }
  }
}

SDL_Texture* make_texture(SDL_Renderer* renderer, Pixels& pixels, std::string& error) {
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(pixels.rgba.data(), pixels.width, pixels.height, 32,
                                                            pixels.width * 4, SDL_PIXELFORMAT_BGRA32);
  SDL_Texture* texture = surface ? SDL_CreateTextureFromSurface(renderer, surface) : nullptr;
  if (!texture) error = SDL_GetError();
  SDL_FreeSurface(surface);
  return texture;
}

}  // namespace

void SceneRenderer::set_density(float density) {
  density = density < 1 ? 1 : density;
  if ((density > 1) != (density_ > 1)) forget_textures();
  density_ = density;
}

void SceneRenderer::set_picture_language(const std::string& code) {
  std::string prefix = code.empty() ? "" : code + "/";
  if (prefix == language_prefix_) return;
  left_prefix_ = language_prefix_;
  language_prefix_ = prefix;
  forget_textures();
  if (japanese_font_path_.empty()) japanese_font_path_ = font_path_;
  std::string font = japanese_font_path_;
  if (code == "en") {
    std::error_code ec;
    const std::string english = (std::filesystem::path(font).parent_path() / "ipagp.ttf").string();
    if (std::filesystem::is_regular_file(english, ec)) font = english;
  }
  if (font == font_path_) return;
  for (auto& [size, f] : fonts_) TTF_CloseFont(f);
  fonts_.clear();
  font_bytes_.clear();
  font_failed_ = false;
  font_path_ = font;
}

std::string SceneRenderer::file_name(const std::string& scene_name) const {
  // The language's own rendering where there is one; the cache keeps the
  // scene's name, so a change of language forgets the textures. Where that
  // file has not arrived yet (the browser fetches a language's pictures when
  // it is chosen), the picture is drawn in Japanese meanwhile. Likewise a
  // Japanese picture that only Japanese players fetch is drawn in the
  // language left until it arrives.
  if (!language_prefix_.empty() && has_picture_file(language_prefix_ + scene_name))
    return language_prefix_ + scene_name;
  if (language_prefix_.empty() && !left_prefix_.empty() && !has_picture_file(scene_name) &&
      has_picture_file(left_prefix_ + scene_name))
    return left_prefix_ + scene_name;
  return scene_name;
}

SceneRenderer::Texture* SceneRenderer::picture(const std::string& scene_name, bool quiet) {
  auto it = pictures_.find(scene_name);
  if (it != pictures_.end()) return &it->second;
  const std::string name = file_name(scene_name);
  Texture t;
  t.id = ++next_id_;
  t.file = name;
  t.quiet = quiet;
  const PictureEntry* entry = manifest_.find(name);
  if (!entry) {
    if (!quiet && manifest_loaded_)
      report("cannot load the picture '" + name + "': it is not in " + picture_dir_ +
             "/manifest.txt (were the assets built?)");
    return &pictures_.emplace(scene_name, t).first->second;
  }
  t.entry = *entry;
  // A patch is drawn as one texture of its base's box (see decode).
  if (entry->patch)
    if (const PictureEntry* base = manifest_.find(PictureManifest::base_of(name))) t.entry = *base;
  t.loaded = true;
  t.solid = entry->files == PictureEntry::Files::Solid || entry->files == PictureEntry::Files::Empty ||
            entry->files == PictureEntry::Files::Layers;
  // A picture file is decoded when a frame first shows it (see decode), so
  // one hidden under an opaque picture costs no memory.
  return &pictures_.emplace(scene_name, t).first->second;
}

// ---- Decoding, a slice at a time ----

// A picture being decoded: its file (for a patch, the patch's file and then
// its base's) fed to libwebp's incremental decoder a few kilobytes at a
// time, so decoding ahead can stop at the end of a turn's slice and go on in
// the next. Each file decodes into pixels of its own, or, on the software
// renderer, straight into the texture (its pixels in memory, held locked
// meanwhile), so a large picture is never held twice while it loads.
namespace {

// What libwebp holds beside the output while it decodes a file (measured
// with libwebp 1.2): a lossless file is decoded whole, at four bytes a pixel
// of the file, before it is scaled to the output (an 800 x 1120 frame of the
// door walk decoded at half size holds 3.5 MiB more than its texture until
// it ends); a lossy one with see-through pixels holds its opacity whole, at
// about two bytes a pixel of the file; an opaque lossy one only a few rows.
std::size_t decoder_scratch(const WebPBitstreamFeatures& file) {
  const std::size_t pixels = static_cast<std::size_t>(file.width) * static_cast<std::size_t>(file.height);
  if (file.format == 2) return pixels * 4;  // lossless
  return file.has_alpha ? pixels * 2 : 0;
}

}  // namespace

std::size_t SceneRenderer::decode_scratch(const std::string& file) {
  auto it = scratch_.find(file);
  if (it != scratch_.end()) return it->second;
  const PictureEntry* entry = manifest_.find(file);
  if (!entry || (entry->files != PictureEntry::Files::OneX && entry->files != PictureEntry::Files::TwoX)) return 0;
  std::vector<std::string> files{file};
  if (entry->patch) files.push_back(PictureManifest::base_of(file));
  std::size_t bytes = 0;
  for (const std::string& name : files) {
    // The features are in the first bytes of the file.
    std::ifstream in(picture_dir_ + "/" + name + ".webp", std::ios::binary);
    std::uint8_t head[64];
    in.read(reinterpret_cast<char*>(head), sizeof head);
    WebPBitstreamFeatures features;
    // Not here yet (the browser's later data), or not a WebP file: the
    // decode says so; asked again later.
    if (WebPGetFeatures(head, static_cast<std::size_t>(in.gcount()), &features) != VP8_STATUS_OK) return 0;
    bytes += decoder_scratch(features);
  }
  scratch_.emplace(file, bytes);
  return bytes;
}

struct SceneRenderer::Sliced {
  struct File {
    std::string path;
    std::vector<std::uint8_t> bytes;
    std::size_t fed = 0;
    WebPDecoderConfig config{};
    WebPIDecoder* decoder = nullptr;
    Pixels pixels;
    File() = default;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File() {
      if (decoder) WebPIDelete(decoder);
    }
  };
  std::uint64_t id = 0;  // the picture's record (a record made again is another)
  float density = 1;
  std::size_t bytes = 0;  // what it counts in the picture budget meanwhile
  std::vector<std::unique_ptr<File>> files;
  std::size_t at = 0;                     // the file being decoded
  SDL_Texture* locked = nullptr;          // the software renderer's texture, decoded into
  std::uint8_t* locked_pixels = nullptr;  // its pixels while locked
  int locked_width = 0, locked_height = 0, locked_pitch = 0;
  int patch_x = 0, patch_y = 0;  // where a patch lies on its base, pixels
  ~Sliced() {
    if (locked) {
      SDL_UnlockTexture(locked);
      SDL_DestroyTexture(locked);
    }
  }
};

namespace {

// Bytes of a file fed to the decoder between two looks at the clock: a
// view's file is about 30 KB, and in the browser 2 KB decode in about a
// millisecond.
constexpr std::size_t kSliceBytes = 2048;

}  // namespace

void SceneRenderer::drop_sliced() {
  if (!sliced_) return;
  texture_bytes_ -= sliced_->bytes;
  sliced_.reset();
}

void SceneRenderer::failed(Texture& t, const std::string& path, const std::string& error) {
  if (!t.quiet) report("cannot load the picture '" + t.file + "' from " + path + ": " + error);
  t.loaded = false;
}

std::unique_ptr<SceneRenderer::Sliced> SceneRenderer::begin_sliced(Texture& t, std::string& path, std::string& error) {
  ++decodes_;
  const PictureEntry* entry = manifest_.find(t.file);
  path = picture_dir_ + "/" + t.file + ".webp";
  // A 2x file is sharp on high-DPI screens and in large windows; at one
  // pixel per canvas unit it is decoded at half size, so it is drawn
  // without scaling, which is both sharper and much cheaper.
  const float load_density = density_ > 1 ? entry->density : 1.0f;
  auto pixels_of = [&](const PictureEntry& e, int& w, int& h) {
    w = std::max(1, static_cast<int>(std::lround(e.box_width * load_density)));
    h = std::max(1, static_cast<int>(std::lround(e.box_height * load_density)));
  };
  auto sliced = std::make_unique<Sliced>();
  sliced->id = t.id;
  sliced->density = load_density;
  // A patch: the base picture with the changed pixels drawn over it, kept
  // as one texture of the base's box (the manifest checked that the patch's
  // box lies within it).
  const PictureEntry* base = entry->patch ? manifest_.find(PictureManifest::base_of(t.file)) : nullptr;
  if (base && (density_ > 1 ? base->density : 1.0f) != load_density) {
    error = "its base is stored at another density";
    return nullptr;
  }
  std::vector<std::pair<std::string, const PictureEntry*>> files{{t.file, entry}};
  if (base) files.emplace_back(PictureManifest::base_of(t.file), base);
  int w = 0, h = 0;
  std::size_t scratch = 0;
  for (const auto& [file, e] : files) {
    auto f = std::make_unique<Sliced::File>();
    f->path = picture_dir_ + "/" + file + ".webp";
    path = f->path;
    pixels_of(*e, w, h);
    std::ifstream in(f->path, std::ios::binary);
    if (!in) {
      error = "cannot read the file";
      return nullptr;
    }
    f->bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!WebPInitDecoderConfig(&f->config) ||
        WebPGetFeatures(f->bytes.data(), f->bytes.size(), &f->config.input) != VP8_STATUS_OK) {
      error = "not a WebP picture";
      return nullptr;
    }
    scratch += decoder_scratch(f->config.input);
    if (f->config.input.width != w || f->config.input.height != h) {
      f->config.options.use_scaling = 1;
      f->config.options.scaled_width = w;
      f->config.options.scaled_height = h;
    }
    sliced->files.push_back(std::move(f));
  }
  if (base) {
    sliced->patch_x = static_cast<int>(std::lround((entry->box_left - base->box_left) * load_density));
    sliced->patch_y = static_cast<int>(std::lround((entry->box_top - base->box_top) * load_density));
  }
  // Room first: on a change of scene the new pictures would otherwise load
  // while all of the old ones are still held. `w` x `h` is the texture's size
  // now (the base's for a patch); the decoders' own pixels count too.
  sliced->bytes = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4 + scratch;
  const std::size_t room = picture_room();
  release_pictures(room > sliced->bytes ? room - sliced->bytes : 0);

  // Where each file's pixels go. B, G, R, A bytes: SDL's ARGB8888 on a
  // little-endian machine, the first texture format of its renderers, so
  // the pixels go into the texture as they are, without a conversion pass.
  SDL_RendererInfo info;
  const bool software = SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
  for (std::size_t i = 0; i < sliced->files.size(); ++i) {
    Sliced::File& f = *sliced->files[i];
    const int fw = f.config.options.use_scaling ? f.config.options.scaled_width : f.config.input.width;
    const int fh = f.config.options.use_scaling ? f.config.options.scaled_height : f.config.input.height;
    WebPDecBuffer& out = f.config.output;
    out.colorspace = MODE_BGRA;
    out.is_external_memory = 1;
    // A patch's base (its last file) decodes into the texture, the patch
    // into pixels of its own box, drawn over the base when both are done.
    // (The patch's pixels are in the little-endian order.)
    if (software && i + 1 == sliced->files.size() && (!base || SDL_BYTEORDER == SDL_LIL_ENDIAN)) {
      // ARGB8888 as bytes in memory, straight (not premultiplied) alpha.
      // A picture without see-through pixels takes the window's format
      // where that is the same bytes without alpha: the software renderer
      // then scales it straight onto the window, where otherwise it scales
      // it into a picture of its own first and converts that.
      Uint32 format = SDL_PIXELFORMAT_ARGB8888;
      if (t.entry.opaque && SDL_BYTEORDER == SDL_LIL_ENDIAN)
        if (SDL_Window* window = SDL_RenderGetWindow(renderer_))
          if (SDL_GetWindowPixelFormat(window) == SDL_PIXELFORMAT_RGB888) format = SDL_PIXELFORMAT_RGB888;
      sliced->locked = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_STREAMING, fw, fh);
      void* memory = nullptr;
      int pitch = 0;
      if (!sliced->locked || SDL_LockTexture(sliced->locked, nullptr, &memory, &pitch) != 0) {
        error = SDL_GetError();
        if (sliced->locked) SDL_DestroyTexture(sliced->locked);
        sliced->locked = nullptr;
        return nullptr;
      }
      out.colorspace = SDL_BYTEORDER == SDL_LIL_ENDIAN ? MODE_BGRA : MODE_ARGB;
      sliced->locked_pixels = static_cast<std::uint8_t*>(memory);
      sliced->locked_width = fw;
      sliced->locked_height = fh;
      sliced->locked_pitch = pitch;
      out.u.RGBA.rgba = static_cast<std::uint8_t*>(memory);
      out.u.RGBA.stride = pitch;
      out.u.RGBA.size = static_cast<std::size_t>(pitch) * static_cast<std::size_t>(fh);
    } else {
      f.pixels.width = fw;
      f.pixels.height = fh;
      f.pixels.rgba.assign(static_cast<std::size_t>(fw) * static_cast<std::size_t>(fh) * 4, 0);
      out.u.RGBA.rgba = f.pixels.rgba.data();
      out.u.RGBA.stride = fw * 4;
      out.u.RGBA.size = f.pixels.rgba.size();
    }
    out.width = fw;
    out.height = fh;
    f.decoder = WebPIDecode(nullptr, 0, &f.config);
    if (!f.decoder) {
      path = f.path;
      error = "the WebP data is damaged";
      return nullptr;
    }
  }
  texture_bytes_ += sliced->bytes;
  return sliced;
}

bool SceneRenderer::run_sliced(Texture& t, Sliced& s, std::optional<std::chrono::steady_clock::time_point> deadline) {
  std::string error;
  // Ended, with a texture or without: what was counted for it is the
  // texture's now, or nothing.
  auto end = [&](const std::string* failed_path) {
    texture_bytes_ -= s.bytes;
    s.bytes = 0;
    if (failed_path) {
      failed(t, *failed_path, error);
      return true;
    }
    t.density = s.density;
    SDL_QueryTexture(t.texture, nullptr, nullptr, &t.width, &t.height);
    SDL_SetTextureBlendMode(t.texture, SDL_BLENDMODE_BLEND);
    t.bytes = static_cast<std::size_t>(t.width) * static_cast<std::size_t>(t.height) * 4;
    texture_bytes_ += t.bytes;
    return true;
  };
  while (s.at < s.files.size()) {
    Sliced::File& f = *s.files[s.at];
    f.fed += deadline ? std::min(kSliceBytes, f.bytes.size() - f.fed) : f.bytes.size() - f.fed;
    const VP8StatusCode status = WebPIUpdate(f.decoder, f.bytes.data(), f.fed);
    if (status == VP8_STATUS_OK) {
      ++s.at;
    } else if (status != VP8_STATUS_SUSPENDED || f.fed == f.bytes.size()) {
      error = "the WebP data is damaged";
      return end(&f.path);
    }
    if (s.at < s.files.size() && deadline && std::chrono::steady_clock::now() >= *deadline) return false;
  }
  // Every file is decoded: the texture.
  if (s.locked) {
    if (s.files.size() == 2)
      draw_over(s.locked_pixels, s.locked_width, s.locked_height, s.locked_pitch, s.files.front()->pixels, s.patch_x,
                s.patch_y);
    SDL_UnlockTexture(s.locked);
    t.texture = s.locked;
    s.locked = nullptr;
  } else {
    Pixels& pixels = s.files.back()->pixels;
    if (s.files.size() == 2)
      draw_over(pixels.rgba.data(), pixels.width, pixels.height, pixels.width * 4, s.files.front()->pixels, s.patch_x,
                s.patch_y);
    t.texture = make_texture(renderer_, pixels, error);
    if (!t.texture) return end(&s.files.front()->path);
  }
  return end(nullptr);
}

bool SceneRenderer::decode_step(Texture& t, std::chrono::steady_clock::time_point deadline) {
  if (t.texture || !t.loaded || t.solid) return true;
  if (!sliced_ || sliced_->id != t.id) {
    // One picture at a time: one begun in an earlier round and no longer
    // wanted is dropped.
    drop_sliced();
    std::string path, error;
    sliced_ = begin_sliced(t, path, error);
    if (!sliced_) {
      failed(t, path, error);
      return true;
    }
  }
  if (!run_sliced(t, *sliced_, deadline)) return false;
  sliced_.reset();
  return true;
}

bool SceneRenderer::decode(Texture& t) {
  if (t.texture) return true;
  if (!t.loaded || t.solid) return t.loaded;
  if (sliced_ && sliced_->id == t.id) {
    // Decoding ahead began it: the rest now.
    run_sliced(t, *sliced_, std::nullopt);
    sliced_.reset();
  } else {
    std::string path, error;
    std::unique_ptr<Sliced> s = begin_sliced(t, path, error);
    if (s)
      run_sliced(t, *s, std::nullopt);
    else
      failed(t, path, error);
  }
  return t.texture != nullptr;
}

bool SceneRenderer::emit_picture(Texture& t, const Rect& rect, Color color) {
  if (!t.loaded) return false;
  const PictureEntry& e = t.entry;
  Draw d;
  d.id = t.id;
  d.source = &t;
  if (e.files == PictureEntry::Files::Layers) {
    emit_layers(e, rect, color);
    return true;
  }
  if (t.solid) {
    // A picture of one colour: its rectangle filled, tinted like a texture.
    if (e.files == PictureEntry::Files::Empty) return false;
    d.source = nullptr;
    tint(d.rgba, e.rgba, color);
    if (d.rgba[3] == 0) return false;
    d.dst = to_sdl(rect);
  } else {
    // Only the stored box of the picture's frame, scaled with the frame.
    const float sx = (rect.right - rect.left) / e.width, sy = (rect.top - rect.bottom) / e.height;
    Rect box{rect.left + e.box_left * sx, rect.top - (e.box_top + e.box_height) * sy,
             rect.left + (e.box_left + e.box_width) * sx, rect.top - e.box_top * sy};
    if (box.intersect(clip_).empty()) return true;
    set_rgba(d.rgba, color);
    d.dst = to_sdl(box);
    d.opaque = e.opaque;
  }
  emit(d);
  return true;
}

void SceneRenderer::emit_layers(const PictureEntry& e, const Rect& rect, Color color) {
  const Rect outer = clip_;
  const Rect inner = outer.intersect(rect);
  if (inner.empty()) return;
  set_clip(inner);
  // Canvas units of the picture to canvas units on screen (a picture may be
  // drawn at another size than its own); y goes down in the picture.
  const float sx = (rect.right - rect.left) / e.width, sy = (rect.top - rect.bottom) / e.height;
  for (const PictureLayer& layer : e.layers) {
    const Rect box{rect.left + layer.left * sx, rect.top - (layer.top + layer.height) * sy,
                   rect.left + (layer.left + layer.width) * sx, rect.top - layer.top * sy};
    if (box.intersect(inner).empty()) continue;
    if (layer.picture.empty()) {
      Draw d;
      tint(d.rgba, layer.rgba, color);
      if (d.rgba[3] == 0) continue;
      d.dst = to_sdl(box);
      emit(d);
    } else if (Texture* part = picture(layer.picture, false);
               part && part->loaded && part->entry.files != PictureEntry::Files::Layers) {
      emit_picture(*part, box, color);
    }
  }
  set_clip(outer);
}

bool SceneRenderer::draw_picture(const std::string& name, const Rect& rect, Color color, bool quiet) {
  Texture* t = picture(name, quiet);
  if (!t->loaded) return false;
  if (rect.intersect(clip_).empty()) return true;
  emit_picture(*t, rect, color);
  return true;
}

// ---- Decoding ahead ----

bool SceneRenderer::has_texture(const std::string& name) const {
  auto it = pictures_.find(name);
  return it != pictures_.end() && it->second.texture;
}

std::size_t SceneRenderer::picture_bytes(const std::string& scene_name) const {
  const PictureEntry* entry = manifest_.find(file_name(scene_name));
  if (!entry || entry->files == PictureEntry::Files::Solid || entry->files == PictureEntry::Files::Empty ||
      entry->files == PictureEntry::Files::Layers)
    return 0;
  const float density = density_ > 1 ? entry->density : 1.0f;
  // A patch is kept as a texture of its base's box.
  const PictureEntry* box = entry->patch ? manifest_.find(PictureManifest::base_of(file_name(scene_name))) : entry;
  if (!box) box = entry;
  const auto w = static_cast<std::size_t>(std::max(1L, std::lround(box->box_width * density)));
  const auto h = static_cast<std::size_t>(std::max(1L, std::lround(box->box_height * density)));
  return w * h * 4;
}

void SceneRenderer::collect_pictures(const SceneObject& o, float parent_x, float parent_y, const Rect& clip,
                                     std::vector<std::string>& names) {
  if (!o.active()) return;
  const float x = parent_x + o.position().x;
  const float y = parent_y + o.position().y;
  std::optional<Size> size = o.size();
  const PictureEntry* entry = o.picture() ? manifest_.find(file_name(o.picture()->name)) : nullptr;
  if (!size && entry) size = Size{entry->width, entry->height};
  std::optional<Rect> rect;
  if (size) rect = centred(x, y, size->width, size->height);
  auto add = [&](const std::string& name) {
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  };
  if (entry && rect && !rect->intersect(clip).empty() && o.color().a > 0) {
    add(o.picture()->name);
    if (entry->files == PictureEntry::Files::Layers)
      for (const PictureLayer& layer : entry->layers)
        if (!layer.picture.empty()) add(layer.picture);
  }
  if (!o.masks_children()) {
    for (auto& child : o.children()) collect_pictures(*child, x, y, clip, names);
    return;
  }
  Rect inner = clip.intersect(rect.value_or(Rect{x, y, x, y}));
  if (inner.empty()) return;
  for (auto& child : o.children()) collect_pictures(*child, x, y, inner, names);
}

bool SceneRenderer::decode_ahead(const std::vector<const SceneObject*>& objects, std::chrono::nanoseconds slice) {
  const auto started = std::chrono::steady_clock::now();
  std::vector<std::string> names;
  for (const SceneObject* o : objects) collect_pictures(*o, -o->position().x, -o->position().y, canvas_rect(), names);
  // A picture begun in an earlier round that this one does not want is
  // dropped, with what it held.
  if (sliced_ && std::none_of(names.begin(), names.end(), [&](const std::string& name) {
        auto it = pictures_.find(name);
        return it != pictures_.end() && it->second.id == sliced_->id;
      }))
    drop_sliced();
  // The last frame's pictures stay; those ahead share what is left of the
  // budget, nearest first.
  std::size_t held = 0;
  for (auto& [name, t] : pictures_)
    if (t.texture && drawn_last(t)) held += t.bytes;
  const std::size_t budget = picture_room();
  std::size_t ahead = 0;
  bool decoded = false, done = true;
  round_start_ = use_counter_;
  for (const std::string& name : names) {
    auto it = pictures_.find(name);
    const bool have = it != pictures_.end() && it->second.texture;
    if (have && drawn_last(it->second)) continue;
    // One that failed to load already said so.
    if (it != pictures_.end() && !it->second.loaded) continue;
    // One not yet begun counts what its decoder holds while it decodes.
    const std::size_t bytes = picture_bytes(name);
    const bool under_way = it != pictures_.end() && sliced_ && sliced_->id == it->second.id;
    const std::size_t scratch = have || under_way ? 0 : decode_scratch(file_name(name));
    if (held + ahead + bytes + scratch > budget) continue;
    if (have) {
      it->second.last_used = ++use_counter_;
      ahead += it->second.bytes;
      continue;
    }
    if (decoded && std::chrono::steady_clock::now() - started >= slice) {
      done = false;
      break;
    }
    if (!has_picture_file(file_name(name))) {
      // Not here yet (the browser's later data): tried again on a later call.
      done = false;
      continue;
    }
    Texture* t = picture(name, true);
    t->last_used = ++use_counter_;
    decoded = true;
    if (!decode_step(*t, started + slice)) {
      // The slice is over with this picture under way: on in the next.
      done = false;
      break;
    }
    if (!t->texture) {
      // Left for the frame that draws it, which says what is wrong.
      if (t->quiet) pictures_.erase(name);
      continue;
    }
    ahead += t->bytes;
  }
  round_start_ = ~std::uint64_t{0};
  return done;
}

void SceneRenderer::release_pictures(std::size_t keep) {
  if (texture_bytes_ <= keep) return;
  std::vector<std::pair<std::uint64_t, std::string>> by_age;
  for (auto& [name, t] : pictures_)
    if (t.texture && !must_keep(t)) by_age.emplace_back(t.last_used, name);
  // Oldest first: the least recently drawn are released until the rest fit.
  std::sort(by_age.begin(), by_age.end());
  for (auto& [age, name] : by_age) {
    if (texture_bytes_ <= keep) break;
    Texture& t = pictures_[name];
    SDL_DestroyTexture(t.texture);
    texture_bytes_ -= t.bytes;
    if (t.under_still &&
        std::any_of(still_draws_.begin(), still_draws_.end(), [&](const Draw& d) { return d.id == t.id; })) {
      // The kept layers now stand in for it: they stay even once nothing is
      // drawn over them. Its record stays, so its draws still match theirs.
      still_stands_in_ = true;
      t.texture = nullptr;
      t.bytes = 0;
      continue;
    }
    pictures_.erase(name);
  }
}

void SceneRenderer::trim_caches() {
  const std::size_t budget = texture_budget();
  release_pictures(picture_room());
  const std::size_t text_budget = budget / kTextureBudget1x * kTextBudget1x;
  if (texts_.size() > kTextCacheSize || text_bytes_ > text_budget) {
    for (auto it = texts_.begin(); it != texts_.end();) {
      if (it->second.last_used <= frame_start_) {
        if (it->second.texture) SDL_DestroyTexture(it->second.texture);
        text_bytes_ -= it->second.bytes;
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
  if (font_bytes_.empty()) {
    // Read once; every size opens from memory instead of the file again.
    std::ifstream in(font_path_, std::ios::binary);
    font_bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  TTF_Font* f =
      font_bytes_.empty()
          ? nullptr
          : TTF_OpenFontRW(SDL_RWFromConstMem(font_bytes_.data(), static_cast<int>(font_bytes_.size())), 1, pixels);
  if (!f) {
    font_failed_ = true;
    report("cannot open the font " + font_path_ + ": " + TTF_GetError());
    return nullptr;
  }
  TTF_SetFontWrappedAlign(f, TTF_WRAPPED_ALIGN_CENTER);
  fonts_.emplace(pixels, f);
  return f;
}

SceneRenderer::TextTexture* SceneRenderer::text_texture(const std::string& text, float font_size, float wrap_width) {
  if (text.empty() || font_size <= 0) return nullptr;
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
        t.id = ++next_id_;
        t.width = s->w;
        t.height = s->h;
        t.bytes = static_cast<std::size_t>(s->w) * static_cast<std::size_t>(s->h) * 4;
        text_bytes_ += t.bytes;
        SDL_FreeSurface(s);
        if (t.texture) SDL_SetTextureBlendMode(t.texture, SDL_BLENDMODE_BLEND);
      }
    }
    it = texts_.emplace(std::move(key), t).first;
  }
  it->second.last_used = ++use_counter_;
  return it->second.texture ? &it->second : nullptr;
}

float SceneRenderer::text_height(const std::string& text, float font_size, float wrap_width) {
  TextTexture* t = text_texture(text, font_size, wrap_width);
  return t ? static_cast<float>(t->height) / density_ : 0;
}

bool SceneRenderer::draw_text(const std::string& text, float font_size, Color color, float x, float y,
                              float wrap_width) {
  if (color.a <= 0) return false;
  TextTexture* found = text_texture(text, font_size, wrap_width);
  if (!found) return false;
  TextTexture& t = *found;
  Rect rect = centred(x, y, t.width / density_, t.height / density_);
  if (rect.intersect(clip_).empty()) return false;
  Draw d;
  d.texture = t.texture;
  d.id = t.id;
  d.dst = to_sdl(rect);
  set_rgba(d.rgba, color);
  emit(d);
  return true;
}

}  // namespace karakuri::desktop
