#include "app/desktop/desktop_game.h"

#include <SDL_image.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <filesystem>
#include <fstream>
#include <ostream>

#include "app/script_runner.h"
#include "game/components.h"
#include "platform/sdl/audio.h"
#include "platform/sdl/renderer.h"
#include "platform/texts.h"
#include "progress/hint_manager.h"

#ifndef KARAKURI_FONT
#define KARAKURI_FONT "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf"
#endif

namespace karakuri::desktop {

namespace {

constexpr int kCanvasWidth = static_cast<int>(Engine::kCanvasWidth);
constexpr int kCanvasHeight = static_cast<int>(Engine::kCanvasHeight);
constexpr double kFramePeriod = 1.0 / 60.0;
// Screenshots and contact sheets step the game by this fixed frame time.
constexpr float kFixedFrame = 1.0f / 60.0f;
// The part of a turn that may go to work ahead (building the next scene,
// decoding pictures ahead): a turn that used it already does none, and a
// picture is decoded a piece of its file at a time (a view takes about
// 10 ms in the browser, 20-30 ms under load), so a turn stays well under
// 50 ms.
constexpr double kAheadSlice = 0.008;
constexpr int kMaxMessages = 4;

double seconds_now() {
  return static_cast<double>(SDL_GetPerformanceCounter()) / static_cast<double>(SDL_GetPerformanceFrequency());
}

// For the start-up figures (scripts/bench): with KARAKURI_REPORT_FIRST_FRAME
// set, the moment the first frame is on screen goes to standard error, on
// the monotonic clock, so the caller can measure from its own start.
void note_first_frame() {
  static bool noted = false;
  if (noted) return;
  noted = true;
  if (!std::getenv("KARAKURI_REPORT_FIRST_FRAME")) return;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  std::fprintf(stderr, "karakuri: first frame at %lld ns\n",
               static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
}

// Waits until `deadline` (seconds_now() time), handling the events that
// arrive meanwhile; the loop sleeps here instead of spinning.
template <class Handle>
void wait_until(double deadline, Handle&& handle) {
  for (;;) {
    double left = deadline - seconds_now();
    if (left <= 0) return;
    SDL_Event e;
    if (SDL_WaitEventTimeout(&e, std::max(1, static_cast<int>(left * 1000)))) handle(e);
  }
}

bool save_png(SDL_Surface* surface, const std::string& path, std::ostream& err) {
  if (IMG_SavePNG(surface, path.c_str()) != 0) {
    err << "karakuri: cannot write " << path << ": " << IMG_GetError() << "\n";
    return false;
  }
  // A full disk can let the file be made and its bytes be lost at close.
  std::error_code ec;
  if (std::filesystem::file_size(path, ec) == 0 || ec) {
    err << "karakuri: cannot write " << path << ": nothing was written\n";
    return false;
  }
  return true;
}

}  // namespace

DesktopGame::DesktopGame(Options options, std::ostream& out, std::ostream& err)
    : options_(std::move(options)), out_(out), err_(err), links_(err), ads_(options_.ads), banner_([this] {
        return engine_ ? engine_->now() : 0.0;
      }) {}

DesktopGame::~DesktopGame() {
  // The scene (and the adverts and sounds its controllers hold) goes first.
  engine_.reset();
  store_.reset();
  audio_.reset();
  scene_renderer_.reset();
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  if (sdl_) {
    IMG_Quit();
    SDL_Quit();
  }
}

std::string DesktopGame::default_store_path() {
  char* dir = SDL_GetPrefPath("", "karakuri");
  if (!dir) return "store.sqlite3";
  std::string path = std::string(dir) + "store.sqlite3";
  SDL_free(dir);
  return path;
}

// ---- Opening ----

int DesktopGame::open() {
#ifdef __GLIBC__
  // Picture pixels come and go in blocks of a megabyte or more as views are
  // visited. A fixed threshold keeps every such block in its own mapping,
  // given back to the system when the picture is released; glibc would
  // otherwise raise the threshold after the first few and keep the freed
  // blocks in its heap, so memory would only ever grow.
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
  const bool interactive = options_.screenshot.empty() && options_.contact_sheet.empty();
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  // Touches arrive as mouse events (in canvas units, through the logical
  // size), so one path serves both; mouse clicks make no touches.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "1");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
#if !defined(__ANDROID__) && !defined(__IPHONEOS__) && !defined(__EMSCRIPTEN__)
  // On the desktop SDL's software renderer draws this game well: it redraws
  // only frames that changed, and while something animates the still layers
  // come from one kept texture. It starts much sooner and holds far less
  // memory than a software OpenGL (Mesa's llvmpipe, as under Xvfb or without
  // a GPU driver), and asking for no accelerated window framebuffer keeps
  // SDL from loading OpenGL just to probe it. The environment variables
  // SDL_RENDER_DRIVER and SDL_FRAMEBUFFER_ACCELERATION still choose otherwise.
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
#endif
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    err_ << "karakuri: cannot start SDL: " << SDL_GetError() << "\n";
    return 1;
  }
  sdl_ = true;
#ifdef __EMSCRIPTEN__
  // The game draws in two dimensions only: its WebGL canvas needs no depth
  // buffer (at a phone's three device pixels one would take about 6 MB).
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
#endif
  IMG_Init(IMG_INIT_PNG);

  // The store: the player's file when playing; screenshots, contact sheets
  // and scripts use a fresh one in memory unless --store names a file.
  if (options_.store_in_memory || (!interactive && options_.store_path.empty()) ||
      (!options_.script.empty() && options_.store_path.empty())) {
    store_ = std::make_unique<MemoryStore>();
  } else {
    std::string path = options_.store_path.empty() ? default_store_path() : options_.store_path;
    std::filesystem::path p(path);
    std::error_code ec;
    if (std::filesystem::exists(p, ec) && !std::filesystem::is_regular_file(p, ec)) {
      err_ << "karakuri: the store " << path << " is not a file\n";
      return 2;
    }
    if (p.has_parent_path() && !std::filesystem::is_directory(p.parent_path(), ec)) {
      err_ << "karakuri: the folder of the store " << path << " does not exist\n";
      return 2;
    }
    store_ = std::make_unique<SqliteStore>(path);
    // The settings sit beside the store, outside the saved game.
    settings_ = std::make_unique<FileSettings>(path + ".settings");
  }

  if (interactive) {
    auto mixer =
        std::make_unique<MixerAudio>(options_.asset_dir + "/sounds", options_.mute, err_, !options_.sound_later);
    mixer_ = mixer.get();
    audio_ = std::move(mixer);
  } else {
    audio_ = std::make_unique<Silence>();
  }

  std::error_code ec;
  Content content(options_.content_dir);
  if (!content.settings_error().empty()) {
    err_ << "karakuri: " << content.settings_error() << "\n";
    picture_errors_.push_back(content.settings_error());
  }
  // Which pictures exist and their sizes come from the build's manifest, so
  // no picture source is read; without one (assets not built) the sources
  // serve, and the renderer says what is missing.
  std::string manifest_error;
  content.use_manifest(options_.asset_dir + "/pictures/manifest.txt", manifest_error);
  // The scenes likewise: the build's built scene files (each scene with its
  // parts, checked when it was built), so no scene source is read. An asset
  // folder without them (a test's fixture) leaves the sources to serve.
  if (std::filesystem::is_directory(options_.asset_dir + "/scenes", ec))
    content.use_built_scenes(options_.asset_dir + "/scenes");
  register_components_once();
  // The player's next hint is searched in the background of play: in a
  // thread of its own on the desktop; the browser build has no threads and
  // searches between frames.
  HintManager::set_search_ahead(true);
#ifndef __EMSCRIPTEN__
  HintManager::set_search_thread(true);
#endif
  engine_ = std::make_unique<Engine>(std::move(content),
                                     Services{store_.get(), audio_.get(), &links_, &ads_, &banner_, settings_.get()});
  choose_language();
  // The engine prints the loader's message; it is shown on screen as well.
  scene_failed_ = !engine_->load_scene(options_.scene);

  // The window comes last: in a browser its WebGL context waits for the
  // browser's graphics process, which starts up meanwhile.
  int width = options_.window_width, height = options_.window_height;
  if (width == 0) {
    // Fit a portrait window into the usable part of the display.
    SDL_Rect usable{0, 0, kCanvasWidth / 2, kCanvasHeight / 2};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {0, 0, kCanvasWidth, kCanvasHeight};
    height = std::max(320, usable.h * 9 / 10);
    width = height * kCanvasWidth / kCanvasHeight;
    if (width > usable.w) {
      width = std::max(180, usable.w * 9 / 10);
      height = width * kCanvasHeight / kCanvasWidth;
    }
  }
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | (interactive ? 0 : SDL_WINDOW_HIDDEN);
  window_ = SDL_CreateWindow("karakuri", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
  if (!window_) {
    err_ << "karakuri: cannot open a window: " << SDL_GetError() << "\n";
    return 1;
  }
  SDL_SetWindowMinimumSize(window_, 180, 320);
  renderer_ = SDL_CreateRenderer(window_, -1,
                                 SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE);
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
  if (!renderer_) {
    err_ << "karakuri: cannot draw into the window: " << SDL_GetError() << "\n";
    return 1;
  }
  // The canvas keeps its shape in any window: scaled to fit, letterboxed.
  SDL_RenderSetLogicalSize(renderer_, kCanvasWidth, kCanvasHeight);
  // The build copies the font next to the pictures; the system's serves too.
  font_path_ = options_.asset_dir + "/fonts/ipag.ttf";
  if (!std::filesystem::is_regular_file(font_path_, ec)) font_path_ = KARAKURI_FONT;
  scene_renderer_ = std::make_unique<SceneRenderer>(renderer_, options_.asset_dir + "/pictures", font_path_, err_);

  scene_renderer_->set_picture_language(picture_language_code());
  show_dev_overlay();
  collect_messages();
  return 0;
}

void DesktopGame::open_sound() {
  if (mixer_) mixer_->open_device();
}

void DesktopGame::choose_language() {
  Settings& settings = engine_->settings();
  Language language = Language::Japanese;
  // --lang is kept once, at start; later the menu's switch decides.
  if (language_from_code(options_.lang, language)) keep_language(settings, language);
  options_.lang.clear();
  std::vector<std::string> locales;
  if (SDL_Locale* preferred = SDL_GetPreferredLocales()) {
    for (SDL_Locale* l = preferred; l->language; ++l) locales.emplace_back(l->language);
    SDL_free(preferred);
  }
  language = chosen_language(settings, locales);
  Catalogue catalogue;
  std::string error;
  if (!read_language(options_.content_dir, language, catalogue, error)) {
    // What was read before the fault serves and the rest shows in
    // Japanese; the fault is for the maintainer (a content folder without
    // catalogues, as in the engine's tests, plays in Japanese).
    err_ << "karakuri: " << error << "\n";
  }
  set_text_language(language, std::move(catalogue));
  follow_text_language();
}

std::string DesktopGame::picture_language_code() const {
  return picture_language_ == Language::Japanese ? "" : language_code(picture_language_);
}

void DesktopGame::follow_text_language() {
  if (picture_language_ == text_language() && pictures_follow_) return;
  picture_language_ = text_language();
  pictures_follow_ = true;
  if (scene_renderer_) scene_renderer_->set_picture_language(picture_language_code());
  force_redraw_ = true;
}

// The developer overlay is part of the game scene's data, hidden unless the
// game runs with --dev; a scene change brings a fresh, hidden one.
void DesktopGame::show_dev_overlay() {
  if (!options_.dev) return;
  if (SceneObject* overlay = engine_->find("DevOverlay")) overlay->show();
}

int DesktopGame::run() {
  int status = !options_.script.empty()          ? run_script()
               : !options_.screenshot.empty()    ? screenshot()
               : !options_.contact_sheet.empty() ? contact_sheet()
                                                 : play();
  if (!save_before_exit() && status == 0) status = 1;
  return status;
}

// The game ends only after a last good commit, or with a message saying
// what was not saved. A store that writes nothing said so when it opened.
bool DesktopGame::save_before_exit() {
  if (!store_ || store_->read_only()) return true;
  for (int attempt = 0; attempt < 10 && !store_->flush(); ++attempt) SDL_Delay(200);
  if (store_->unsaved() == 0) return true;
  err_ << "karakuri: the last " << store_->unsaved()
       << " changes of this session could not be saved; the store keeps what it held before them\n";
  return false;
}

// ---- Messages ----

std::vector<std::string> DesktopGame::messages() const {
  std::vector<std::string> all;
  if (!scene_error_.empty()) all.push_back(scene_error_);
  for (const std::string& m : picture_errors_) all.push_back(m);
  if (all.size() > kMaxMessages) all.erase(all.begin() + 1, all.end() - (kMaxMessages - 1));
  return all;
}

bool DesktopGame::collect_messages() {
  bool changed = false;
  if (engine_ && engine_->last_error() != scene_error_) {
    scene_error_ = engine_->last_error();
    changed = true;
  }
  if (scene_renderer_)
    for (std::string& m : scene_renderer_->take_errors()) {
      picture_errors_.push_back(std::move(m));
      changed = true;
    }
  if (changed) ++message_revision_;
  return changed;
}

void DesktopGame::draw_messages() {
  std::vector<std::string> all = messages();
  if (all.empty()) return;
  std::string text;
  for (const std::string& m : all) text += (text.empty() ? "" : "\n") + m;
  Rect box{-360, -640, 360, -380};
  scene_renderer_->fill_rect(box, Color{0.35f, 0.02f, 0.02f, 0.92f});
  scene_renderer_->draw_text(text, 26, Color{1, 1, 1, 1}, 0, (box.top + box.bottom) / 2, 680);
}

// The player's message: a dark band in type large enough to read on a phone
// (34 units are 17 pixels at 360 x 640), smaller for a long text so that it
// stays inside the band. A scene says where the band goes with an object
// named "MessagePlace" (its rectangle), so that it covers nothing the player
// needs; without one it lies across the top of the canvas.
void DesktopGame::draw_banner() {
  const std::string& text = banner_.visible(engine_->now());
  if (text.empty()) return;
  Rect box{-350, 510, 350, 630};
  if (const SceneObject* place = engine_->find("MessagePlace"))
    if (std::optional<Rect> rect = place->world_rect()) box = *rect;
  const float padding = 14;
  const float wrap = box.right - box.left - 2 * padding;
  float size = 34;
  while (size > 20 && scene_renderer_->text_height(text, size, wrap) > box.top - box.bottom - padding) size -= 2;
  scene_renderer_->fill_rect(box, Color{0.08f, 0.06f, 0.05f, 0.88f});
  scene_renderer_->outline_rect(box, Color{0.85f, 0.72f, 0.45f, 1}, 3);
  scene_renderer_->draw_text(text, size, Color{1, 1, 1, 1}, (box.left + box.right) / 2, (box.top + box.bottom) / 2,
                             wrap);
}

// ---- Drawing ----

void DesktopGame::fit_density() {
  // Pixels of the output per canvas unit, so text is rasterised sharp.
  int w = kCanvasWidth, h = kCanvasHeight;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  float scale = std::min(static_cast<float>(w) / kCanvasWidth, static_cast<float>(h) / kCanvasHeight);
  scene_renderer_->set_density(std::ceil(scale * 2) / 2);
  // A search for the next hint ahead of a tap may take a quarter of the
  // picture budget on top of the pictures; one that needs more waits for
  // the tap.
  HintManager::set_search_room(scene_renderer_->texture_budget() / 4);
}

void DesktopGame::render_canvas() {
  scene_renderer_->draw_scene(engine_->root());
  render_over_scene();
}

void DesktopGame::render_over_scene() {
  ads_.draw(*scene_renderer_);
  draw_banner();
  draw_messages();
}

bool DesktopGame::redraw(bool force) {
  follow_text_language();  // the menu's language switch may have turned
  const bool only_scene = !force && !force_redraw_ && drawn_ads_revision_ == ads_.revision() &&
                          drawn_message_revision_ == message_revision_ && drawn_banner_revision_ == banner_.revision();
  if (only_scene && drawn_scene_revision_ == SceneObject::visual_revision()) return false;
  fit_density();
  if (only_scene) {
    // Only the tree changed: where it draws what the screen shows already
    // (a view change marks the tree changed again the frame after), the
    // screen is left as it is rather than drawn over again the same.
    if (!scene_renderer_->draw_scene_if_changed(engine_->root())) {
      drawn_scene_revision_ = SceneObject::visual_revision();
      return false;
    }
    render_over_scene();
  } else {
    render_canvas();
  }
  // A picture that failed just now gets its message on screen at once.
  if (collect_messages()) render_canvas();
  SDL_RenderPresent(renderer_);
  ++frames_drawn_;
  note_first_frame();
  drawn_scene_revision_ = SceneObject::visual_revision();
  drawn_ads_revision_ = ads_.revision();
  drawn_message_revision_ = message_revision_;
  drawn_banner_revision_ = banner_.revision();
  force_redraw_ = false;
  return true;
}

SDL_Surface* DesktopGame::capture() {
  follow_text_language();
  SDL_Texture* target =
      SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, kCanvasWidth, kCanvasHeight);
  if (!target) {
    err_ << "karakuri: cannot render off screen: " << SDL_GetError() << "\n";
    return nullptr;
  }
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kCanvasWidth, kCanvasHeight, 32, SDL_PIXELFORMAT_ARGB8888);
  // A texture target is drawn at one pixel per canvas unit.
  SDL_SetRenderTarget(renderer_, target);
  scene_renderer_->set_density(1);
  render_canvas();
  if (collect_messages()) render_canvas();
  if (surface &&
      SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, surface->pixels, surface->pitch) != 0) {
    err_ << "karakuri: cannot read the canvas back: " << SDL_GetError() << "\n";
    SDL_FreeSurface(surface);
    surface = nullptr;
  }
  SDL_SetRenderTarget(renderer_, nullptr);
  SDL_DestroyTexture(target);
  force_redraw_ = true;
  return surface;
}

// ---- Input ----

DesktopGame::Point DesktopGame::canvas_point(int x, int y) const {
  // Mouse coordinates arrive in logical pixels (top-left origin, y down);
  // take the centre of the pixel.
  return {static_cast<float>(x) + 0.5f - kCanvasWidth / 2.0f, kCanvasHeight / 2.0f - (static_cast<float>(y) + 0.5f)};
}

void DesktopGame::press_at(Point p) {
  pressing_ = true;
  press_point_ = p;
  press_target_ = engine_->hit_test(p.x, p.y);
  press_target_path_ = press_target_ ? press_target_->path() : "";
}

void DesktopGame::release_at(Point p) {
  if (!pressing_) return;
  pressing_ = false;
  // While the advert card shows, only its close button takes taps.
  if (ads_.card_showing()) {
    Rect close = HouseAds::close_button();
    if (close.contains(press_point_.x, press_point_.y) && close.contains(p.x, p.y)) ads_.close_card();
    return;
  }
  // The banner lies over the game and keeps its taps.
  if (auto banner = ads_.banner_rect())
    if (banner->contains(press_point_.x, press_point_.y) || banner->contains(p.x, p.y)) return;
  // A tap is a press and a release on the same object.
  SceneObject* target = engine_->hit_test(p.x, p.y);
  if (!target || target != press_target_ || target->path() != press_target_path_) return;
  engine_->queue_tap(p.x, p.y);
}

SceneObject* DesktopGame::reachable_back_button() const {
  SceneObject* found = nullptr;
  for_each_object(engine_->root(), [&](SceneObject& o) {
    if (found || !o.button()) return;
    bool back = std::any_of(o.button()->bindings.begin(), o.button()->bindings.end(),
                            [](const Binding& b) { return b.method == "PushButtonBack"; });
    if (!back || !o.active_in_hierarchy()) return;
    std::optional<Rect> rect = o.world_rect();
    if (!rect) return;
    float x = (rect->left + rect->right) / 2, y = (rect->bottom + rect->top) / 2;
    if (engine_->hit_test(x, y) != &o) return;
    if (auto banner = ads_.banner_rect(); banner && banner->contains(x, y)) return;
    found = &o;
  });
  return found;
}

bool DesktopGame::press_back() {
  if (ads_.card_showing()) {
    ads_.close_card();
    return true;
  }
  // What the game has open over the view closes before the view steps back.
  if (engine_->back_key()) return true;
  SceneObject* back = reachable_back_button();
  if (!back) return false;
  Rect rect = *back->world_rect();
  engine_->queue_tap((rect.left + rect.right) / 2, (rect.bottom + rect.top) / 2);
  return true;
}

void DesktopGame::toggle_full_screen() {
  bool full = SDL_GetWindowFlags(window_) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP);
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  force_redraw_ = true;
}

void DesktopGame::set_background(bool background) {
  background_ = background;
  if (mixer_) mixer_->set_in_background(background);
  if (!background) force_redraw_ = true;
}

void DesktopGame::handle_event(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      quit_ = true;
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.button == SDL_BUTTON_LEFT) press_at(canvas_point(e.button.x, e.button.y));
      break;
    case SDL_MOUSEBUTTONUP:
      if (e.button.button == SDL_BUTTON_LEFT) release_at(canvas_point(e.button.x, e.button.y));
      break;
    case SDL_KEYDOWN: {
      if (e.key.repeat) break;
      SDL_Keycode key = e.key.keysym.sym;
      bool alt = e.key.keysym.mod & KMOD_ALT;
      if (key == SDLK_F11 || (alt && (key == SDLK_RETURN || key == SDLK_KP_ENTER))) {
        toggle_full_screen();
      } else if (key == SDLK_ESCAPE || key == SDLK_BACKSPACE || key == SDLK_AC_BACK) {
        press_back();
      } else if (key == SDLK_m && mixer_) {
        mixer_->set_muted(!mixer_->muted());
      }
      break;
    }
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
          set_background(true);
          break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_SHOWN:
          set_background(false);
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_EXPOSED:
          force_redraw_ = true;
          break;
        default:
          break;
      }
      break;
    case SDL_APP_WILLENTERBACKGROUND:
    case SDL_APP_DIDENTERBACKGROUND:
      set_background(true);
      break;
    case SDL_APP_DIDENTERFOREGROUND:
      set_background(false);
      break;
    case SDL_RENDER_DEVICE_RESET:
      scene_renderer_->forget_textures();
      force_redraw_ = true;
      break;
    case SDL_RENDER_TARGETS_RESET:
      scene_renderer_->forget_still_layers();
      force_redraw_ = true;
      break;
    default:
      break;
  }
}

void DesktopGame::pump() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) handle_event(e);
}

// ---- Modes ----

// What follows the game clock outside the scene: an advert card's time, and
// the message band's (a message that has had its time goes, and the window
// is drawn again without it).
void DesktopGame::follow_clock() {
  ads_.update(engine_->now());
  banner_.visible(engine_->now());
}

void DesktopGame::step(float seconds, bool draw) {
  const double start = seconds_now();
  engine_->set_frame_time(seconds);
  const SceneObject* root = &engine_->root();
  engine_->frame();
  // A scene that started at the end of this frame has not had its first
  // frame ticks yet, which set what it shows (the back button goes where
  // the first view has none): it is drawn from the next turn on, and the
  // screen keeps the last scene's frame until then. So its first frame is
  // drawn once, right, and not in the turn that built it.
  scene_started_ = &engine_->root() != root;
  if (mixer_) mixer_->refresh();  // voices turned down for a burst come back up
  show_dev_overlay();
  follow_clock();
  collect_messages();
  const double framed = seconds_now();
  if (!background_ && draw && !scene_started_) redraw();
  turn_times_.frame = framed - start;
  turn_times_.draw = seconds_now() - framed;
}

bool DesktopGame::turn(bool draw) {
  const double begun = seconds_now();
  const int decodes = scene_renderer_ ? scene_renderer_->decodes() : 0;
  turn_times_ = {};
  pump();
  if (quit_) return false;
  double start = seconds_now();
  turn_times_.events = start - begun;
  if (last_turn_ == 0) last_turn_ = start - kFramePeriod;
  // Game time follows the clock, but a long stall (a slow load, a
  // debugger, a hidden browser tab) counts as a tenth of a second at most.
  std::uint64_t drawn = frames_drawn_;
  step(static_cast<float>(std::clamp(start - last_turn_, 0.001, 0.1)), draw);
  last_turn_ = start;
  const double stepped = seconds_now();
  // A turn that left its redraw out may have had something to show; one
  // that started a scene has had its share of work.
  if (!scene_started_) work_ahead(stepped - start, draw && frames_drawn_ == drawn);
  turn_times_.ahead = seconds_now() - stepped;
  if (scene_renderer_) turn_times_.decodes = scene_renderer_->decodes() - decodes;
  return frames_drawn_ != drawn;
}

void DesktopGame::work_ahead(double used, bool still) {
  if (!options_.work_ahead || background_ || !scene_renderer_) return;
  const double left = kAheadSlice - used;
  if (left <= 0) return;
  // The next scene first, in one turn of its own: its first view is then
  // among the pictures ahead.
  if (engine_->next_scene_to_prepare()) {
    engine_->prepare_next_scene();
    ahead_done_ = false;
    sounds_ahead_done_ = false;
    return;
  }
  // A sound is decoded whole and a music stream opened in one go, which
  // takes longer than a slice: only while nothing moves. Once all are
  // done, not looked for again until the screen changes.
  if (still && mixer_ && !(sounds_ahead_done_ && sounds_revision_ == SceneObject::visual_revision())) {
    if (mixer_->open_music_ahead(engine_->music_next()) || !mixer_->decode_ahead(engine_->heard_next())) return;
    sounds_ahead_done_ = true;
    sounds_revision_ = SceneObject::visual_revision();
  }
  // Done until the scene changes or the textures are forgotten (a language's
  // pictures arrived, the density crossed 1x).
  if (ahead_done_ && ahead_revision_ == SceneObject::visual_revision() &&
      ahead_forgotten_ == scene_renderer_->forgotten())
    return;
  ahead_revision_ = SceneObject::visual_revision();
  ahead_forgotten_ = scene_renderer_->forgotten();
  ahead_done_ = scene_renderer_->decode_ahead(engine_->shown_next(),
                                              std::chrono::nanoseconds(static_cast<std::int64_t>(left * 1e9)));
  // Once the pictures of a screen are decoded, the room their decoders and
  // the pictures let go of took is given back to the system (freed memory
  // otherwise stays with the process, scattered between what is still
  // held: about a megabyte over a playthrough at 1x). Once a screen that
  // decoded something: 0.2 ms median, 0.5 ms at most.
#ifdef __GLIBC__
  if (ahead_done_ && scene_renderer_->decodes() != trimmed_decodes_) {
    trimmed_decodes_ = scene_renderer_->decodes();
    malloc_trim(0);
  }
#endif
}

int DesktopGame::play() {
  redraw(true);
  while (!quit_) {
    double start = seconds_now();
    turn();
    if (quit_) break;
    wait_until(start + kFramePeriod, [this](const SDL_Event& ev) { handle_event(ev); });
  }
  return 0;
}

int DesktopGame::screenshot() {
  auto frames = static_cast<long>(std::llround(options_.after / kFixedFrame));
  for (long i = 0; i < frames; ++i) {
    engine_->set_frame_time(kFixedFrame);
    engine_->frame();
    follow_clock();
  }
  collect_messages();
  SDL_Surface* shot = capture();
  if (!shot) return 1;
  bool saved = save_png(shot, options_.screenshot, err_);
  SDL_FreeSurface(shot);
  if (!saved) return 1;
  return scene_failed_ ? 2 : 0;
}

int DesktopGame::run_script() {
  std::ifstream in(options_.script);
  std::error_code ec;
  if (!in || !std::filesystem::is_regular_file(options_.script, ec)) {
    err_ << "karakuri: cannot read the script " << options_.script << "\n";
    return 2;
  }
  ScriptRunner runner(*engine_, out_, err_);
  engine_->set_frame_time(kFixedFrame);
  if (!options_.screenshot.empty()) {
    // Documentation shots: the script runs at full speed, then the canvas
    // as the script left it is saved.
    runner.set_after_frame([&] { follow_clock(); });
    int status = runner.run(in, options_.script);
    collect_messages();
    SDL_Surface* shot = capture();
    if (!shot) return 1;
    bool saved = save_png(shot, options_.screenshot, err_);
    SDL_FreeSurface(shot);
    return saved ? status : 1;
  }
  double next = seconds_now();
  redraw(true);
  // Every frame the script runs is shown, at the game's own pace.
  runner.set_after_frame([&] {
    pump();
    if (quit_) {
      // The window was closed: the script cannot be finished.
      err_ << "karakuri: the window was closed before the script " << options_.script << " ended\n";
      std::exit(1);
    }
    follow_clock();
    collect_messages();
    redraw();
    next += kFramePeriod;
    wait_until(next, [this](const SDL_Event& ev) { handle_event(ev); });
    if (next < seconds_now() - 0.25) next = seconds_now();
  });
  return runner.run(in, options_.script);
}

}  // namespace karakuri::desktop
