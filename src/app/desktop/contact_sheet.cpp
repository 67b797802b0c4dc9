// The contact sheet: every view of the stage and the game's screens, shrunk
// and laid out in one labelled PNG, to look at all the artwork at once.
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <ostream>

#include "app/desktop/desktop_game.h"

namespace karakuri::desktop {

namespace {

constexpr int kShrink = 4;  // a quarter of the canvas: 180 x 320
constexpr int kThumbWidth = static_cast<int>(Engine::kCanvasWidth) / kShrink;
constexpr int kThumbHeight = static_cast<int>(Engine::kCanvasHeight) / kShrink;
constexpr int kLabelHeight = 26;
constexpr int kGap = 6;
constexpr int kCellWidth = kThumbWidth + kGap;
constexpr int kCellHeight = kThumbHeight + kLabelHeight + kGap;
// Time for a screen to settle (fade-ins) before it is taken.
constexpr double kSettleSeconds = 3;

// Averages each kShrink x kShrink block of `src` (ARGB8888) into one pixel.
SDL_Surface* shrink(SDL_Surface* src) {
  SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormat(0, kThumbWidth, kThumbHeight, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!dst) return nullptr;
  for (int y = 0; y < kThumbHeight; ++y)
    for (int x = 0; x < kThumbWidth; ++x) {
      Uint32 sum[4] = {0, 0, 0, 0};
      for (int dy = 0; dy < kShrink; ++dy) {
        auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(src->pixels) +
                                                    static_cast<std::ptrdiff_t>(y * kShrink + dy) * src->pitch);
        for (int dx = 0; dx < kShrink; ++dx) {
          Uint32 p = row[x * kShrink + dx];
          for (int c = 0; c < 4; ++c) sum[c] += (p >> (8 * c)) & 0xff;
        }
      }
      Uint32 out = 0;
      for (int c = 0; c < 4; ++c) out |= (sum[c] / (kShrink * kShrink)) << (8 * c);
      reinterpret_cast<Uint32*>(static_cast<Uint8*>(dst->pixels) + static_cast<std::ptrdiff_t>(y) * dst->pitch)[x] =
          out;
    }
  return dst;
}

}  // namespace

bool DesktopGame::take_pictures(std::vector<Shot>& shots) {
  namespace fs = std::filesystem;
  fs::path root = fs::path(engine_->content().dir()) / "pictures";
  std::vector<std::string> names;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (it->is_regular_file() && it->path().extension() == ".svg")
      names.push_back(fs::relative(it->path(), root).replace_extension().generic_string());
  std::sort(names.begin(), names.end());
  int row = shots.empty() ? 0 : 1, column = 0;
  std::string folder = names.empty() ? "" : fs::path(names.front()).parent_path().generic_string();
  for (const std::string& name : names) {
    std::string here = fs::path(name).parent_path().generic_string();
    if (here != folder) {
      folder = here;
      ++row;
      column = 0;
    }
    // One picture at its natural size in the middle of an empty canvas.
    auto scene = std::make_unique<SceneObject>("");
    SceneObject& o = scene->add_child(std::make_unique<SceneObject>(name));
    Picture picture = engine_->pictures().intern(name);
    if (picture->width == 0)
      if (auto size = engine_->content().picture_size(name)) {
        engine_->pictures().mutable_entry(picture)->width = size->first;
        engine_->pictures().mutable_entry(picture)->height = size->second;
      }
    o.set_picture(picture);
    engine_->set_scene("Pictures", std::move(scene));
    picture_errors_.clear();  // each shot shows only its own trouble
    SDL_Surface* full = capture();
    SDL_Surface* thumb = full ? shrink(full) : nullptr;
    if (full) SDL_FreeSurface(full);
    if (!thumb) return false;
    shots.push_back({name, thumb, column++, row});
  }
  return true;
}

int DesktopGame::contact_sheet() {
  std::vector<Shot> shots;
  auto take = [&](std::string label, int column, int row) {
    SDL_Surface* full = capture();
    if (!full) return false;
    SDL_Surface* thumb = shrink(full);
    SDL_FreeSurface(full);
    if (!thumb) return false;
    shots.push_back({std::move(label), thumb, column, row});
    return true;
  };
  auto settle = [&] {
    for (int i = 0; i < static_cast<int>(kSettleSeconds * 60); ++i) {
      engine_->set_frame_time(1.0f / 60.0f);
      engine_->frame();
      ads_.update(engine_->now());
    }
  };

  // The screens: the first scene, then the title and the game if they are
  // there, each as the player first sees it.
  std::vector<std::string> scenes = {options_.scene};
  for (const char* name : {"TitleScene", "GameScene"}) {
    std::error_code ec;
    if (name != options_.scene && std::filesystem::is_regular_file(engine_->content().scene_path(name), ec))
      scenes.push_back(name);
  }
  bool ok = true;
  int column = 0;
  SceneObject* stage = nullptr;
  std::string stage_scene;
  for (std::size_t i = 0; i < scenes.size() && ok; ++i) {
    bool loaded = i == 0 ? !scene_failed_ : engine_->load_scene(scenes[i]);
    collect_messages();
    if (loaded) settle();
    ok = take(scenes[i] + (loaded ? "" : " (failed)"), column++, 0);
    if (loaded && !stage) {
      stage = engine_->find("move");
      if (stage) stage_scene = scenes[i];
    }
  }

  // The views: the children of the stage, each brought to where the view the
  // scene starts with sits, laid out by their cell of the grid.
  if (ok && stage_scene.empty()) {
    // Without a stage in the scene data, show every picture there is
    // instead, one row for each folder.
    err_ << "karakuri: no scene has a stage object 'move'; the sheet shows every picture instead\n";
    ok = take_pictures(shots);
  }
  if (ok && !stage_scene.empty()) {
    if (engine_->scene_name() != stage_scene) {
      engine_->load_scene(stage_scene);
      settle();
    }
    stage = engine_->find("move");
  }
  if (ok && stage && !stage->children().empty()) {
    Vec3 parent = stage->parent() ? stage->parent()->world_position() : Vec3{};
    // Where a view appears: the world position of the child nearest the
    // centre of the screen now.
    Vec3 spot{0, 0, 0};
    float best = 1e30f;
    for (auto& child : stage->children()) {
      Vec3 w = child->world_position();
      float d = w.x * w.x + w.y * w.y;
      if (d < best) {
        best = d;
        spot = w;
      }
    }
    std::map<int, int> columns, rows;  // rounded coordinate -> index
    for (auto& child : stage->children()) {
      columns[static_cast<int>(std::lround(child->position().x))];
      rows[-static_cast<int>(std::lround(child->position().y))];  // top row first
    }
    int n = 0;
    for (auto& [x, index] : columns) index = n++;
    n = 0;
    for (auto& [y, index] : rows) index = n++;
    Vec3 home = stage->position();
    for (auto& child : stage->children()) {
      if (!ok) break;
      bool was_active = child->active();
      child->set_active(true);
      const Vec3& p = child->position();
      stage->set_position(spot.x - parent.x - p.x, spot.y - parent.y - p.y, home.z);
      ok = take(child->name(), columns[static_cast<int>(std::lround(p.x))],
                1 + rows[-static_cast<int>(std::lround(p.y))]);
      child->set_active(was_active);
    }
    stage->set_position(home);
  }

  int width = 1, height = 1;
  for (const Shot& s : shots) {
    width = std::max(width, (s.column + 1) * kCellWidth + kGap);
    height = std::max(height, (s.row + 1) * kCellHeight + kGap);
  }
  SDL_Surface* sheet = ok ? SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888) : nullptr;
  if (ok && !sheet) {
    err_ << "karakuri: cannot make a sheet of " << width << " x " << height << ": " << SDL_GetError() << "\n";
    ok = false;
  }
  if (sheet) {
    SDL_FillRect(sheet, nullptr, SDL_MapRGB(sheet->format, 40, 40, 44));
    TTF_Font* font = TTF_OpenFont(font_path_.c_str(), 16);
    if (!font) err_ << "karakuri: cannot open the font " << font_path_ << ": " << TTF_GetError() << "\n";
    for (const Shot& s : shots) {
      SDL_Rect at{kGap + s.column * kCellWidth, kGap + s.row * kCellHeight, kThumbWidth, kThumbHeight};
      SDL_SetClipRect(sheet, nullptr);
      SDL_BlitSurface(s.image, nullptr, sheet, &at);
      if (!font) continue;
      SDL_Surface* label = TTF_RenderUTF8_Blended(font, s.label.c_str(), SDL_Color{235, 235, 235, 255});
      if (!label) continue;
      SDL_Rect area{at.x, at.y + kThumbHeight + 3, kThumbWidth, kLabelHeight - 3};
      SDL_SetClipRect(sheet, &area);
      SDL_Rect place = area;
      SDL_BlitSurface(label, nullptr, sheet, &place);
      SDL_FreeSurface(label);
    }
    SDL_SetClipRect(sheet, nullptr);
    if (font) TTF_CloseFont(font);
    if (IMG_SavePNG(sheet, options_.contact_sheet.c_str()) != 0) {
      err_ << "karakuri: cannot write " << options_.contact_sheet << ": " << IMG_GetError() << "\n";
      ok = false;
    }
    SDL_FreeSurface(sheet);
  }
  for (Shot& s : shots) SDL_FreeSurface(s.image);
  if (!ok) return 1;
  out_ << options_.contact_sheet << ": " << shots.size() << " screens and views\n";
  return scene_failed_ ? 2 : 0;
}

}  // namespace karakuri::desktop
