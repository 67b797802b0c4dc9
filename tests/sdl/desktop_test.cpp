// The desktop game without a screen (SDL's dummy drivers and the software
// renderer): screenshots with known pixels, bad input that is shown and does
// not touch the store, taps through SDL's event queue, the back key, house
// adverts, culling and redrawing only on change.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <tuple>

#include "app/desktop/desktop_game.h"
#include "platform/component.h"
#include "platform/scene_loader.h"
#include "platform/sdl/renderer.h"
#include "platform/store.h"

namespace karakuri::desktop {
namespace {

namespace fs = std::filesystem;

void use_no_screen() {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  setenv("SDL_RENDER_DRIVER", "software", 0);
}

struct TempDir {
  fs::path path;
  TempDir() {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '_');
    path = fs::temp_directory_path() / ("karakuri-sdl-" + std::to_string(::getpid()) + "-" + name);
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~TempDir() { fs::remove_all(path); }
  std::string file(const std::string& name) const { return (path / name).string(); }
};

std::string quoted(const std::string& s) { return "'" + s + "'"; }

// Runs the karakuri executable; returns its exit status and its stderr.
int run_game(const std::vector<std::string>& args, const TempDir& dir, std::string& err) {
  use_no_screen();
  std::string command = quoted(SDL_TEST_GAME);
  for (const std::string& a : args) command += " " + quoted(a);
  command += " >" + quoted(dir.file("stdout")) + " 2>" + quoted(dir.file("stderr"));
  int status = std::system(command.c_str());
  std::ifstream in(dir.file("stderr"));
  std::stringstream text;
  text << in.rdbuf();
  err = text.str();
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> fixture_args(const std::string& scene) {
  return {"--content", SDL_TEST_CONTENT, "--assets", SDL_TEST_ASSETS, "--scene", scene, "--no-ads"};
}

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Rgb& c) { return o << "(" << c.r << ", " << c.g << ", " << c.b << ")"; }

// The pixel covering canvas point (x, y): origin at the centre, y up.
Rgb pixel(SDL_Surface* s, float x, float y) {
  int px = static_cast<int>(std::floor(x + 360)), py = static_cast<int>(std::floor(640 - y));
  auto* row = static_cast<Uint8*>(s->pixels) + static_cast<std::ptrdiff_t>(py) * s->pitch;
  Uint32 value = 0;
  std::memcpy(&value, row + static_cast<std::ptrdiff_t>(px) * s->format->BytesPerPixel, s->format->BytesPerPixel);
  Uint8 r, g, b;
  SDL_GetRGB(value, s->format, &r, &g, &b);
  return {r, g, b};
}

struct Loaded {
  SDL_Surface* surface;
  explicit Loaded(const std::string& path) : surface(IMG_Load(path.c_str())) {}
  ~Loaded() {
    if (surface) SDL_FreeSurface(surface);
  }
};

// ---- Screenshots ----

TEST(Screenshot, KnownPixelsOfTheFixture) {
  TempDir dir;
  std::string err;
  auto args = fixture_args("Pixels");
  args.insert(args.end(), {"--screenshot", dir.file("shot.png")});
  ASSERT_EQ(run_game(args, dir, err), 0) << err;
  Loaded shot(dir.file("shot.png"));
  ASSERT_TRUE(shot.surface) << IMG_GetError();
  ASSERT_EQ(shot.surface->w, 720);
  ASSERT_EQ(shot.surface->h, 1280);

  const Rgb navy{0, 0, 128}, red{255, 0, 0}, green{0, 255, 0}, yellow{255, 255, 0}, magenta{255, 0, 255},
      black{0, 0, 0}, white{255, 255, 255};
  struct Probe {
    const char* what;
    float x, y;
    Rgb expected;
  } probes[] = {
      {"background, tinted white", 0, 600, navy},
      {"tinted red", -200, 300, red},
      {"red, first column", -299.5f, 300, red},
      {"left of red", -300.5f, 300, navy},
      {"red, top row", -200, 399.5f, red},
      {"above red", -200, 400.5f, navy},
      {"alpha above 1 draws opaque", 200, 300, green},
      {"alpha below 0 draws nothing", 0, 0, navy},
      {"inactive object", 0, 100, navy},
      {"outer mask", -200, -280, yellow},
      {"outer mask, last column", -100.5f, -280, yellow},
      {"right of the outer mask", -99.5f, -280, navy},
      {"below the outer mask", -200, -300.5f, navy},
      {"nested masks intersect", -200, -200, magenta},
      {"inner mask, outside the outer one", -50, -200, navy},
      {"above the inner mask", -200, -149.5f, yellow},
      {"natural size, left half", 170, -200, black},
      {"natural size, right half", 230, -200, white},
      {"right of the natural size", 240.5f, -200, navy},
      {"below the natural size", 200, -220.5f, navy},
      {"stored box, in place", -180, 580, red},
      {"left of the stored box", -195, 580, navy},
      {"above the stored box", -180, 595, navy},
      {"stored box, stretched with its frame", 240, 580, red},
      {"left of the stretched box", 215, 580, navy},
      {"below the stretched box", 240, 555, navy},
  };
  for (const Probe& p : probes) EXPECT_EQ(pixel(shot.surface, p.x, p.y), p.expected) << p.what;

  // The text is there: bright pixels around the label, none beside it.
  int bright = 0, beside = 0;
  for (int y = -540; y < -460; ++y)
    for (int x = -200; x < 200; ++x) {
      Rgb c = pixel(shot.surface, static_cast<float>(x), static_cast<float>(y));
      if (c.r > 200 && c.g > 200 && c.b > 200) ++(x < -170 || x > 170 ? beside : bright);
    }
  EXPECT_GT(bright, 500);
  EXPECT_EQ(beside, 0);
}

TEST(Screenshot, TheGameTitleIsNotBlank) {
  if (!fs::exists(fs::path(KARAKURI_CONTENT_DIR_FOR_TESTS) / "scenes/TitleScene.json"))
    GTEST_SKIP() << "the game has no TitleScene yet";
  TempDir dir;
  std::string err;
  ASSERT_EQ(run_game({"--screenshot", dir.file("title.png"), "--after", "3", "--no-ads"}, dir, err), 0) << err;
  Loaded shot(dir.file("title.png"));
  ASSERT_TRUE(shot.surface) << IMG_GetError();
  EXPECT_EQ(shot.surface->w, 720);
  EXPECT_EQ(shot.surface->h, 1280);
  std::set<std::tuple<int, int, int>> colours;
  for (int y = -630; y < 640; y += 20)
    for (int x = -350; x < 360; x += 20) {
      Rgb c = pixel(shot.surface, static_cast<float>(x), static_cast<float>(y));
      colours.insert({c.r, c.g, c.b});
    }
  EXPECT_GT(colours.size(), 8u);
}

// With work ahead on (as the game plays), the title's idle turns build the
// game scene and decode its first view; off (as in every other test),
// nothing is decoded that is not drawn.
// The game itself at 720 x 1280, without sound, adverts or a saved game.
Options game_options(bool work_ahead) {
  use_no_screen();
  Options o = default_options();
  o.content_dir = KARAKURI_CONTENT_DIR_FOR_TESTS;
  o.asset_dir = fs::path(KARAKURI_GAME_SOUNDS).parent_path().string();
  o.store_in_memory = true;
  o.mute = true;
  o.ads = false;
  o.window_width = 720;
  o.window_height = 1280;
  o.work_ahead = work_ahead;
  return o;
}

TEST(WorkAhead, TheTitleDecodesTheFirstViewOfTheGameOnlyWhenAsked) {
  if (!fs::exists(fs::path(KARAKURI_CONTENT_DIR_FOR_TESTS) / "scenes/TitleScene.json"))
    GTEST_SKIP() << "the game has no TitleScene yet";
  for (bool ahead : {false, true}) {
    std::ostringstream out, err;
    DesktopGame game(game_options(ahead), out, err);
    ASSERT_EQ(game.open(), 0) << err.str();
    game.redraw(true);
    // A picture decodes in slices of wall time, so a slow machine needs
    // more turns: with work ahead on, turn until it says it is done.
    for (int i = 0; i < 30 || (ahead && !game.ahead_done() && i < 2000); ++i) game.work_ahead();
    EXPECT_EQ(game.ahead_done(), ahead);
    EXPECT_EQ(game.scene_renderer().has_texture("views/SYOMEN"), ahead);
    EXPECT_EQ(game.engine().next_scene_to_prepare(), !ahead);
    EXPECT_LE(game.scene_renderer().texture_bytes(), game.scene_renderer().texture_budget());
  }
}

// The turn whose frame starts the game scene leaves the screen as it was:
// the scene's first frame ticks, in the next turn, set what it shows (the
// first view has no back button, which the scene file shows), and only then
// is it drawn, once.
TEST(SceneChange, TheNewSceneIsDrawnOnceItsFirstTicksHaveRun) {
  if (!fs::exists(fs::path(KARAKURI_CONTENT_DIR_FOR_TESTS) / "scenes/GameScene.json"))
    GTEST_SKIP() << "the game has no GameScene yet";
  std::ostringstream out, err;
  DesktopGame game(game_options(false), out, err);
  ASSERT_EQ(game.open(), 0) << err.str();
  game.redraw(true);
  game.engine().request_scene("GameScene");
  EXPECT_FALSE(game.turn()) << "the turn that started the scene";
  EXPECT_EQ(game.engine().scene_name(), "GameScene");
  EXPECT_FALSE(game.scene_renderer().has_texture("views/SYOMEN"));
  EXPECT_TRUE(game.turn()) << "the scene's first frame";
  EXPECT_TRUE(game.scene_renderer().has_texture("views/SYOMEN"));
  EXPECT_FALSE(game.scene_renderer().has_texture("ui/button_back")) << "the back button was drawn";
  EXPECT_FALSE(game.turn()) << "the first frame drawn again";
}

// Bad input is shown on screen and on stderr, and the saved game survives.
struct BadInput {
  const char* scene;
  int status;
  const char* message;
};
void PrintTo(const BadInput& c, std::ostream* os) { *os << c.scene; }

class BadInputs : public ::testing::TestWithParam<BadInput> {};

TEST_P(BadInputs, AreShownAndLeaveTheStoreAlone) {
  const BadInput& c = GetParam();
  TempDir dir;
  std::string store_file = dir.file("save.sqlite3");
  {
    SqliteStore store(store_file);
    store.set("KEY_DATE2", 1);
    store.set("KEY_T1OPEN", 1);
    store.commit();
  }
  std::string err;
  auto args = fixture_args(c.scene);
  args.insert(args.end(), {"--store", store_file, "--screenshot", dir.file("shot.png")});
  EXPECT_EQ(run_game(args, dir, err), c.status) << err;
  EXPECT_NE(err.find(c.message), std::string::npos) << err;

  Loaded shot(dir.file("shot.png"));
  ASSERT_TRUE(shot.surface) << IMG_GetError();
  // The message box at the bottom of the canvas: dark red, with text.
  Rgb box = pixel(shot.surface, -355, -635);
  EXPECT_GT(box.r, 60);
  EXPECT_LT(box.g, 30);

  SqliteStore store(store_file);
  EXPECT_EQ(store.entries(), (std::vector<std::pair<std::string, std::int32_t>>{{"KEY_DATE2", 1}, {"KEY_T1OPEN", 1}}));
}

INSTANTIATE_TEST_SUITE_P(Scenes, BadInputs,
                         ::testing::Values(BadInput{"Broken", 2, "no picture 'no_such_picture'"},
                                           BadInput{"NoSuchScene", 2, "no such scene file"},
                                           BadInput{"BadPicture", 0, "cannot load the picture 'broken_png'"}));

TEST(CommandLine, ABadOptionIsOneLineAndStatusTwo) {
  TempDir dir;
  std::string err;
  EXPECT_EQ(run_game({"--windowed", "huge"}, dir, err), 2);
  EXPECT_EQ(err, "karakuri: --windowed takes WIDTHxHEIGHT in pixels (90 to 16384 each), not 'huge'\n");
}

// ---- The game in a window ----

// Counts the handlers a tap reaches.
class TapCounter : public Component {
 public:
  TapCounter() : Component("TapCounter") {
    bindable("Hit", &TapCounter::Hit);
    bindable("PushButtonBack", &TapCounter::PushButtonBack);
  }
  void Hit() { ++hits; }
  void PushButtonBack() { ++backs; }
  int hits = 0;
  int backs = 0;
};

SceneObject& add(SceneObject& parent, const std::string& name, float x, float y, float w, float h) {
  SceneObject& o = parent.add_child(std::make_unique<SceneObject>(name));
  o.set_position(x, y, 0);
  o.set_size(Size{w, h});
  return o;
}

void bind(SceneObject& o, const std::string& method) { o.button() = Button{{Binding{"Counter", method, nullptr}}}; }

class Window : public ::testing::Test {
 protected:
  void open(int width, int height, bool ads = false) {
    use_no_screen();
    Options o = default_options();
    o.content_dir = SDL_TEST_CONTENT;
    o.asset_dir = SDL_TEST_ASSETS;
    o.scene = "Pixels";
    o.store_in_memory = true;
    o.mute = true;
    o.ads = ads;
    o.window_width = width;
    o.window_height = height;
    game = std::make_unique<DesktopGame>(o, out, err);
    ASSERT_EQ(game->open(), 0) << err.str();
    width_ = width;
    height_ = height;

    // A button, a button under a shield, and the back button.
    auto root = std::make_unique<SceneObject>("");
    SceneObject& counter_object = root->add_child(std::make_unique<SceneObject>("Counter"));
    counter = static_cast<TapCounter*>(&counter_object.add_component(std::make_unique<TapCounter>()));
    bind(add(*root, "Button", 0, 300, 200, 200), "Hit");
    bind(add(*root, "Guarded", 0, -300, 200, 200), "Hit");
    add(*root, "Shield", 0, -300, 300, 300).set_blocks_touch(true);
    back = &add(*root, "Back", -300, 580, 100, 100);
    bind(*back, "PushButtonBack");
    back_cover = &add(*root, "BackCover", -300, 580, 120, 120);
    back_cover->set_blocks_touch(true);
    back_cover->hide();
    game->engine().set_scene("Taps", std::move(root));
  }

  // Where a canvas point is in the window: the canvas is scaled to fit and
  // centred.
  std::pair<int, int> window_point(float x, float y) const {
    float scale = std::min(width_ / 720.0f, height_ / 1280.0f);
    float left = (width_ - 720 * scale) / 2, top = (height_ - 1280 * scale) / 2;
    return {static_cast<int>(left + (x + 360) * scale), static_cast<int>(top + (640 - y) * scale)};
  }

  void push_button(Uint32 type, float x, float y) {
    auto [wx, wy] = window_point(x, y);
    SDL_Event e{};
    e.type = type;
    e.button.windowID = SDL_GetWindowID(game->window());
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = wx;
    e.button.y = wy;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  }

  // Presses at one canvas point and releases at another, through SDL's
  // event queue, then runs a frame.
  void click(float x0, float y0, float x1, float y1) {
    push_button(SDL_MOUSEBUTTONDOWN, x0, y0);
    push_button(SDL_MOUSEBUTTONUP, x1, y1);
    game->pump();
    game->step(1.0f / 60);
  }

  void key(SDL_Keycode sym) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.windowID = SDL_GetWindowID(game->window());
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = sym;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    game->pump();
    game->step(1.0f / 60);
  }

  std::ostringstream out, err;
  std::unique_ptr<DesktopGame> game;
  TapCounter* counter = nullptr;
  SceneObject* back = nullptr;
  SceneObject* back_cover = nullptr;
  int width_ = 0, height_ = 0;
};

struct TapCase {
  const char* what;
  float x0, y0, x1, y1;
  int hits;
};

struct WindowSize {
  int width, height;
};
void PrintTo(const TapCase& c, std::ostream* os) { *os << c.what; }
void PrintTo(const WindowSize& s, std::ostream* os) { *os << s.width << "x" << s.height; }

class Taps : public Window, public ::testing::WithParamInterface<std::tuple<WindowSize, TapCase>> {};

TEST_P(Taps, MouseEventsBecomeTapsThroughHitTesting) {
  auto [size, c] = GetParam();
  open(size.width, size.height);
  click(c.x0, c.y0, c.x1, c.y1);
  EXPECT_EQ(counter->hits, c.hits) << c.what << " in a " << size.width << " x " << size.height << " window";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Taps,
    ::testing::Combine(
        ::testing::Values(WindowSize{720, 1280}, WindowSize{360, 640}, WindowSize{1000, 1280}, WindowSize{720, 1600}),
        ::testing::Values(TapCase{"a tap on the button", 0, 300, 0, 300, 1},
                          TapCase{"a tap near its corner", 95, 205, 95, 205, 1},
                          TapCase{"press and release apart on it", -80, 350, 80, 250, 1},
                          TapCase{"a tap beside it", 0, 420, 0, 420, 0},
                          TapCase{"a tap on the shield over a button", 0, -300, 0, -300, 0},
                          TapCase{"pressed on the button, released off it", 0, 300, 0, 450, 0},
                          TapCase{"pressed off the button, released on it", 0, 450, 0, 300, 0},
                          TapCase{"pressed on the button, released on the shield", 0, 300, 0, -300, 0})));

struct BackCase {
  const char* what;
  SDL_Keycode key;
  bool hide_back, cover_back;
  int backs;
};
void PrintTo(const BackCase& c, std::ostream* os) { *os << c.what; }

class BackKey : public Window, public ::testing::WithParamInterface<BackCase> {};

TEST_P(BackKey, TapsTheBackButtonOnlyWhenReachable) {
  const BackCase& c = GetParam();
  open(720, 1280);
  if (c.hide_back) back->hide();
  if (c.cover_back) back_cover->show();
  game->step(1.0f / 60);
  key(c.key);
  EXPECT_EQ(counter->backs, c.backs) << c.what;
  EXPECT_EQ(counter->hits, 0);
}

INSTANTIATE_TEST_SUITE_P(Keys, BackKey,
                         ::testing::Values(BackCase{"Escape", SDLK_ESCAPE, false, false, 1},
                                           BackCase{"Backspace", SDLK_BACKSPACE, false, false, 1},
                                           BackCase{"the system back key", SDLK_AC_BACK, false, false, 1},
                                           BackCase{"another key", SDLK_SPACE, false, false, 0},
                                           BackCase{"Escape, back button hidden", SDLK_ESCAPE, true, false, 0},
                                           BackCase{"Escape, back button covered", SDLK_ESCAPE, false, true, 0}));

TEST_F(Window, TheAdvertCardTakesTapsForItsCloseButtonOnly) {
  open(720, 1280, /*ads=*/true);
  auto card = game->ads().create_full_screen("house-unit");
  card->load({});
  card->show();
  game->step(1.0f / 60);
  ASSERT_TRUE(game->ads().card_showing());
  click(0, 300, 0, 300);
  EXPECT_EQ(counter->hits, 0);
  EXPECT_TRUE(game->ads().card_showing());
  Rect close = HouseAds::close_button();
  float cx = (close.left + close.right) / 2, cy = (close.bottom + close.top) / 2;
  click(cx, cy, cx, cy);
  EXPECT_FALSE(game->ads().card_showing());
  click(0, 300, 0, 300);
  EXPECT_EQ(counter->hits, 1);

  // Shown again, it closes by itself after 5 s of game time.
  card->show();
  for (int i = 0; i < 4 * 60; ++i) game->step(1.0f / 60);
  EXPECT_TRUE(game->ads().card_showing());
  for (int i = 0; i < 61; ++i) game->step(1.0f / 60);
  EXPECT_FALSE(game->ads().card_showing());
}

TEST_F(Window, TheBannerKeepsTheTapsOnIt) {
  open(720, 1280, /*ads=*/true);
  auto banner = game->ads().create_banner("house-banner", BannerPosition::Top);
  banner->load({});
  ASSERT_TRUE(game->ads().banner_rect());
  key(SDLK_ESCAPE);  // the back button lies under the banner
  click(-300, 580, -300, 580);
  EXPECT_EQ(counter->backs, 0);
  banner->destroy();
  EXPECT_FALSE(game->ads().banner_rect());
  click(-300, 580, -300, 580);
  EXPECT_EQ(counter->backs, 1);
}

TEST_F(Window, OnlyTheVisibleViewOfTheStageIsDrawn) {
  open(720, 1280);
  // A stage of 143 views of 700 x 600, 11 across and 13 down, seen through
  // a screen area of one view.
  auto root = std::make_unique<SceneObject>("");
  SceneObject& area = add(*root, "ViewArea", 0, 0, 700, 600);
  area.set_mask(true);
  SceneObject& stage = area.add_child(std::make_unique<SceneObject>("move"));
  Picture white = game->engine().pictures().intern("white");
  for (int row = 0; row < 13; ++row)
    for (int column = 0; column < 11; ++column) {
      SceneObject& view =
          add(stage, std::to_string(row) + "_" + std::to_string(column), 700.0f * column, -600.0f * row, 700, 600);
      view.set_picture(white);
      add(view, "spot", 0, 0, 50, 50).set_picture(white);
    }
  stage.set_position(-700 * 4, 600 * 6, 0);
  game->engine().set_scene("Stage", std::move(root));
  ASSERT_TRUE(game->redraw(true));
  EXPECT_EQ(game->scene_renderer().drawn(), 2);  // one view and its spot
  stage.set_position(-700 * 4 + 300, 600 * 6, 0);
  ASSERT_TRUE(game->redraw());
  EXPECT_EQ(game->scene_renderer().drawn(), 3);  // parts of two views, one spot
}

// A frame is drawn only where the tree changed what it shows: a change
// that draws the same leaves the screen as it is (a view change marks the
// tree changed again the frame after it, with the same draws).
TEST_F(Window, AFrameWithoutVisibleChangeIsNotRedrawn) {
  open(720, 1280);
  SceneObject& button = *game->engine().find("Button");
  button.set_picture(game->engine().pictures().intern("white"));
  game->redraw(true);
  game->step(1.0f / 60);
  EXPECT_FALSE(game->redraw());
  struct Step {
    const char* what;
    std::function<void()> change;
    bool drawn;
  };
  const Step steps[] = {
      {"a picture moved", [&] { button.set_position(10, 300, 0); }, true},
      {"nothing changed", [] {}, false},
      {"an object without a picture moved", [&] { game->engine().find("Guarded")->set_position(10, -300, 0); }, false},
      {"a picture moved back", [&] { button.set_position(0, 300, 0); }, true},
      {"a picture hidden and shown again",
       [&] {
         button.hide();
         button.show();
       },
       false},
      {"a picture hidden", [&] { button.hide(); }, true},
  };
  for (const Step& step : steps) {
    step.change();
    EXPECT_EQ(game->redraw(), step.drawn) << step.what;
  }
  EXPECT_TRUE(game->redraw(true)) << "a redraw asked for is drawn";
}

// Near-white pixels (the message's text) inside a canvas rectangle.
int bright_pixels(SDL_Surface* shot, const Rect& r) {
  int bright = 0;
  for (int y = static_cast<int>(r.bottom) + 4; y < static_cast<int>(r.top) - 4; ++y)
    for (int x = static_cast<int>(r.left) + 4; x < static_cast<int>(r.right) - 4; ++x) {
      Rgb c = pixel(shot, static_cast<float>(x), static_cast<float>(y));
      if (c.r > 200 && c.g > 200 && c.b > 200) ++bright;
    }
  return bright;
}

struct BandCase {
  const char* what;
  bool place;  // the scene has a MessagePlace at `band`
  Rect band;
};

// Name the case in failure messages instead of dumping its bytes.
void PrintTo(const BandCase& c, std::ostream* os) { *os << c.what; }

class MessageBand : public Window, public ::testing::WithParamInterface<BandCase> {};

TEST_P(MessageBand, ShowsWhereTheSceneSaysForAFewSeconds) {
  const BandCase& c = GetParam();
  open(360, 640);
  if (c.place) {
    float w = c.band.right - c.band.left, h = c.band.top - c.band.bottom;
    add(game->engine().root(), "MessagePlace", c.band.left + w / 2, c.band.bottom + h / 2, w, h);
  }
  auto band_pixels = [&] {
    SDL_Surface* shot = game->capture();
    EXPECT_TRUE(shot);
    if (!shot) return std::make_pair(Rgb{}, 0);
    // The band's dark ground at its left end, and the bright text in it.
    Rgb ground = pixel(shot, c.band.left + 8, (c.band.top + c.band.bottom) / 2);
    int bright = bright_pixels(shot, c.band);
    SDL_FreeSurface(shot);
    return std::make_pair(ground, bright);
  };
  Rgb before = band_pixels().first;

  game->redraw(true);
  game->engine().messages().show("セーブできません");
  EXPECT_TRUE(game->redraw());
  auto [ground, bright] = band_pixels();
  EXPECT_LT(ground.r + ground.g + ground.b, 120) << "the band is dark";
  EXPECT_GT(bright, 200) << "the text is drawn";

  // A newer message replaces it; once its time is up the view is drawn
  // again without it.
  game->engine().messages().show("セーブできるようになりました");
  for (int i = 0; i < 60 * 3; ++i) game->step(1.0f / 60);
  EXPECT_EQ(game->banner().visible(game->engine().now()), "セーブできるようになりました");
  for (int i = 0; i < 60 * 2; ++i) game->step(1.0f / 60);
  EXPECT_EQ(game->banner().visible(game->engine().now()), "");
  EXPECT_FALSE(game->redraw()) << "the frame that ended it drew the view again";
  EXPECT_EQ(band_pixels().first, before);
}

INSTANTIATE_TEST_SUITE_P(Places, MessageBand,
                         ::testing::Values(BandCase{"TopWithoutAPlace", false, Rect{-350, 510, 350, 630}},
                                           BandCase{"UnderTheItemBar", true, Rect{-226, -640, 226, -532}}),
                         [](const auto& param) { return std::string(param.param.what); });

// A script's screenshot shows a message as long as the window would: there
// after one second, gone after its four.
TEST(Screenshot, AScriptShotShowsAMessageForItsTimeOnly) {
  if (!fs::exists(fs::path(KARAKURI_CONTENT_DIR_FOR_TESTS) / "scenes/TitleScene.json"))
    GTEST_SKIP() << "the game has no TitleScene yet";
  // The title's message place, under the continue button.
  const Rect band{-340, -474, 340, -398};
  for (auto [wait, shown] : {std::pair{"1", true}, std::pair{"4", false}}) {
    TempDir dir;
    std::ofstream(dir.file("s.sim")) << "scene TitleScene\nwait 2.6\nclick ContinueButton\nwait " << wait << "\n";
    std::string err;
    ASSERT_EQ(run_game({"--script", dir.file("s.sim"), "--screenshot", dir.file("s.png"), "--no-ads", "--lang", "ja"},
                       dir, err),
              0)
        << err;
    Loaded shot(dir.file("s.png"));
    ASSERT_TRUE(shot.surface) << IMG_GetError();
    if (shown)
      EXPECT_GT(bright_pixels(shot.surface, band), 200) << "after " << wait << " s";
    else
      EXPECT_LT(bright_pixels(shot.surface, band), 50) << "after " << wait << " s";
  }
}

}  // namespace
}  // namespace karakuri::desktop
