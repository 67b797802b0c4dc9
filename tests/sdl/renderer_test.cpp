// The scene renderer on SDL's software renderer: a frame drawn over the kept
// still layers (while something animates) has the same pixels as the same
// frame drawn whole; a layered picture draws its layers within its frame.
#include "platform/sdl/renderer.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <webp/encode.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/picture_manifest.h"

namespace karakuri::desktop {
namespace {

// A screen of `width` x `height` pixels showing the 720 x 1280 canvas
// letterboxed, as the game's window does.
struct Canvas {
  explicit Canvas(int width = 720, int height = 1280) {
    surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    renderer = SDL_CreateSoftwareRenderer(surface);
    SDL_RenderSetLogicalSize(renderer, 720, 1280);
  }
  ~Canvas() {
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
  }
  // The red, green and blue of the pixel at SDL's (x, y).
  std::array<int, 3> at(int x, int y) const {
    Uint32 p =
        pixels()[static_cast<std::size_t>(y) * static_cast<std::size_t>(surface->w) + static_cast<std::size_t>(x)];
    return {static_cast<int>((p >> 16) & 255), static_cast<int>((p >> 8) & 255), static_cast<int>(p & 255)};
  }
  std::vector<Uint32> pixels() const {
    const auto* p = static_cast<const Uint32*>(surface->pixels);
    return {p, p + static_cast<std::size_t>(surface->w) * static_cast<std::size_t>(surface->h)};
  }
  SDL_Surface* surface = nullptr;
  SDL_Renderer* renderer = nullptr;
};

// A canvas-sized plain blue back under the objects a test draws.
void add_blue_back(SceneObject& root, PictureRegistry& pictures) {
  SceneObject& back = root.add_child(std::make_unique<SceneObject>("Back"));
  back.set_picture(pictures.intern("white"));
  back.set_size(Size{720, 1280});
  back.set_color({0.2f, 0.4f, 0.6f, 1});
}

// The largest difference of one channel between two pictures of the same
// size.
int largest_difference(const std::vector<Uint32>& a, const std::vector<Uint32>& b) {
  if (a.size() != b.size()) return 256;
  int most = 0;
  for (std::size_t i = 0; i < a.size(); ++i)
    for (int shift : {0, 8, 16}) {
      const int d = static_cast<int>((a[i] >> shift) & 255) - static_cast<int>((b[i] >> shift) & 255);
      most = std::max(most, d < 0 ? -d : d);
    }
  return most;
}

// A screen the kept layers are drawn for: its size in pixels, the density
// the game draws texts and picks pictures at there, and the size in pixels
// of the canvas on it (the kept layers' size).
struct Screen {
  const char* what;
  int width, height;
  float density;
  int canvas_width, canvas_height;
};

void PrintTo(const Screen& screen, std::ostream* out) { *out << screen.what; }

class StillLayersOnScreens : public ::testing::TestWithParam<Screen> {};

// The kept layers hold the canvas at the screen's own pixels, so a frame
// drawn over them is the frame drawn whole, whatever the screen's scale.
TEST_P(StillLayersOnScreens, AFrameOverTheKeptLayersMatchesTheWholeFrame) {
  const Screen& screen = GetParam();
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  PictureRegistry pictures;
  Picture white = pictures.intern("white"), halves = pictures.intern("halves"), framed = pictures.intern("framed");
  SceneObject root("");
  auto add = [&](const char* name, Picture p, float x, float y, std::optional<Size> size, Color c) -> SceneObject& {
    SceneObject& o = root.add_child(std::make_unique<SceneObject>(name));
    o.set_picture(p);
    o.set_position(x, y, 0);
    o.set_size(size);
    o.set_color(c);
    return o;
  };
  add("Back", white, 0, 0, Size{720, 1280}, {0.2f, 0.3f, 0.6f, 1});
  add("Halves", halves, 100, 200, Size{80, 40}, {1, 1, 1, 1});
  add("Framed", framed, -100, -200, Size{200, 200}, {1, 1, 1, 0.8f});
  SceneObject& veil = add("Veil", white, 0, 0, Size{720, 1280}, {0, 0, 0, 0.1f});
  add("Top", halves, 0, 500, Size{160, 80}, {1, 1, 1, 1});

  const std::string dir = std::string(SDL_TEST_ASSETS) + "/pictures";
  std::ostringstream err;
  // A black veil (the kept layers darkened in one copy) and one of another
  // colour (the kept layers laid over the colour).
  for (Color colour : {Color{0, 0, 0, 1}, Color{0.9f, 0.8f, 0.4f, 1}}) {
    SCOPED_TRACE(colour.r);
    Canvas animated(screen.width, screen.height), whole(screen.width, screen.height);
    SceneRenderer kept(animated.renderer, dir, "", err);
    kept.set_density(screen.density);
    // Three frames of a fade: the second keeps the layers under the veil,
    // the third is drawn over them.
    for (float a : {0.1f, 0.3f, 0.7f}) {
      veil.set_color({colour.r, colour.g, colour.b, a});
      kept.draw_scene(root);
    }
    EXPECT_EQ(kept.drawn_from_cache(), 3);
    EXPECT_EQ(kept.still_bytes(), static_cast<std::size_t>(screen.canvas_width) * screen.canvas_height * 4);
    SceneRenderer fresh(whole.renderer, dir, "", err);
    fresh.set_density(screen.density);
    fresh.draw_scene(root);
    EXPECT_EQ(fresh.drawn_from_cache(), 0);
    // Either way this rounds differently from a blended fill by at most one
    // step per channel.
    EXPECT_LE(largest_difference(animated.pixels(), whole.pixels()), 1);
  }
  EXPECT_EQ(err.str().find("cannot load"), std::string::npos) << err.str();
  SDL_Quit();
}

INSTANTIATE_TEST_SUITE_P(Screens, StillLayersOnScreens,
                         ::testing::Values(Screen{"the canvas's own size", 720, 1280, 1, 720, 1280},
                                           Screen{"a phone at 1.625, letterboxed", 1170, 2532, 2, 1170, 2080},
                                           Screen{"half size", 360, 640, 1, 360, 640}),
                         [](const ::testing::TestParamInfo<Screen>& screen) {
                           std::string name = screen.param.what;
                           std::replace_if(
                               name.begin(), name.end(),
                               [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
                           return name;
                         });

// The kept texture costs a canvas of memory and a canvas-sized copy each
// frame: under a small thing that moves over a single backdrop it saves
// nothing, so none is kept.
TEST(StillLayers, NoneAreKeptUnderASmallThingOverOneBackdrop) {
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  PictureRegistry pictures;
  SceneObject root("");
  for (const char* name : {"Back", "Halves", "Moving"}) {
    SceneObject& o = root.add_child(std::make_unique<SceneObject>(name));
    o.set_picture(pictures.intern(std::string(name) == "Back" ? "white" : "halves"));
    o.set_size(std::string(name) == "Back" ? Size{720, 1280} : Size{80, 40});
  }
  SceneObject& moving = *root.children().back();
  std::ostringstream err;
  Canvas canvas;
  SceneRenderer r(canvas.renderer, std::string(SDL_TEST_ASSETS) + "/pictures", "", err);
  for (float x : {0.0f, 10.0f, 20.0f}) {
    moving.set_position(x, 100, 0);
    r.draw_scene(root);
  }
  EXPECT_EQ(r.drawn_from_cache(), 0);
  EXPECT_EQ(err.str(), "");
  SDL_Quit();
}

TEST(LayeredPictures, DrawTheirLayersScaledWithTheFrameAndClippedToIt) {
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  PictureRegistry pictures;
  SceneObject root("");
  add_blue_back(root, pictures);
  // The 100 x 100 picture drawn at 200 x 200 around the centre: SDL's x 260
  // .. 460, y 540 .. 740.
  SceneObject& doors = root.add_child(std::make_unique<SceneObject>("Doors"));
  doors.set_picture(pictures.intern("doors"));
  doors.set_size(Size{200, 200});

  std::ostringstream err;
  Canvas canvas;
  SceneRenderer scene(canvas.renderer, std::string(SDL_TEST_ASSETS) + "/pictures", "", err);
  scene.draw_scene(root);
  EXPECT_EQ(err.str(), "");
  const std::array<int, 3> background{51, 102, 153}, white{255, 255, 255}, black{0, 0, 0};
  const std::array<int, 3> band{25, 179, 76};  // half green over the background
  struct Point {
    int x, y;
    std::array<int, 3> rgb;
    const char* what;
  };
  for (const Point& p :
       {Point{250, 640, background, "the first halves' black half, outside the frame"},
        Point{280, 640, white, "the first halves' white half"}, Point{330, 640, white, "the white half over the band"},
        Point{360, 560, band, "the band above the halves"}, Point{360, 730, band, "the band below the halves"},
        Point{290, 560, background, "left of the band"}, Point{420, 640, black, "the second halves' black half"},
        Point{470, 640, background, "the second halves' white half, outside the frame"}}) {
    std::array<int, 3> got = canvas.at(p.x, p.y);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], p.rgb[c], 2) << p.what << ", channel " << c;
  }
  SDL_Quit();
}

// A picture under a later opaque draw of the whole canvas is not drawn, and
// its file is not even decoded (the game under the ending's full-screen
// pictures). One wholly under a smaller opaque draw is decoded (the frame's
// draws stay the same as it changes) but not drawn; under a masking parent
// only where its clip is within the cover's too.
struct Cover {
  const char* what;
  const char* picture;  // "white" is one colour, "halves" a picture without see-through pixels
  float x, y, size, alpha;
  bool framed_decoded;  // the picture under the cover
  int performed;        // draws carried out
  bool red_beside;      // the red under it still shows 18 units right of the middle
  // A masking parent at the middle holding the cover, this wide and high
  // (0: none), and whether the picture under it is in that mask too.
  float mask = 0;
  bool under_in_mask = false;
};
void PrintTo(const Cover& c, std::ostream* os) { *os << c.what; }
class HiddenDraws : public ::testing::TestWithParam<Cover> {};

TEST_P(HiddenDraws, AreLeftOutAndTheirPicturesNotDecoded) {
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  const Cover& c = GetParam();
  PictureRegistry pictures;
  SceneObject root("");
  // The mask comes after the picture under the cover, or holds it.
  SceneObject* mask = nullptr;
  auto add_mask = [&] {
    mask = &root.add_child(std::make_unique<SceneObject>("Mask"));
    mask->set_mask(true);
    mask->set_size(Size{c.mask, c.mask});
  };
  if (c.mask > 0 && c.under_in_mask) add_mask();
  // "framed" keeps only its 22 x 22 middle, here 44 x 44 units around (0, 0).
  SceneObject& under = (mask ? *mask : root).add_child(std::make_unique<SceneObject>("Under"));
  under.set_picture(pictures.intern("framed"));
  under.set_position(-40, -60, 0);
  under.set_size(Size{200, 200});
  if (c.mask > 0 && !mask) add_mask();
  SceneObject& cover = (mask ? *mask : root).add_child(std::make_unique<SceneObject>("Cover"));
  cover.set_picture(pictures.intern(c.picture));
  cover.set_position(c.x, c.y, 0);
  cover.set_size(Size{c.size, c.size});
  cover.set_color({1, 1, 1, c.alpha});
  std::ostringstream err;
  Canvas canvas;
  SceneRenderer r(canvas.renderer, std::string(SDL_TEST_ASSETS) + "/pictures", "", err);
  r.draw_scene(root);
  const std::size_t cover_bytes = std::string(c.picture) == "halves" ? 80 * 40 * 4 : 0;
  const std::size_t framed_bytes = 22 * 22 * 4;
  EXPECT_EQ(r.texture_bytes(), cover_bytes + (c.framed_decoded ? framed_bytes : 0)) << c.what;
  EXPECT_EQ(r.performed(), c.performed) << c.what;
  // Where only the cover was drawn, the middle shows it, not the red under it.
  const std::array<int, 3> red{255, 0, 0};
  if (c.performed == 1) {
    EXPECT_NE(canvas.at(360, 640), red) << c.what;
  }
  EXPECT_EQ(canvas.at(378, 640) == red, c.red_beside) << c.what;
  EXPECT_EQ(err.str(), "");
  SDL_Quit();
}

INSTANTIATE_TEST_SUITE_P(
    Covers, HiddenDraws,
    ::testing::Values(
        Cover{"one colour over the canvas", "white", 0, 0, 1400, 1, false, 1, false},
        Cover{"one colour, see-through", "white", 0, 0, 1400, 0.5f, true, 2, false},
        Cover{"an opaque picture over the canvas", "halves", 0, 0, 1400, 1, false, 1, false},
        Cover{"an opaque picture over the canvas, see-through", "halves", 0, 0, 1400, 0.5f, true, 2, false},
        Cover{"an opaque picture around it, not the whole canvas", "halves", 0, 0, 100, 1, true, 1, false},
        Cover{"an opaque picture over part of the canvas", "halves", 0, 100, 1400, 1, true, 1, false},
        Cover{"one colour around it, not the whole canvas", "white", 0, 0, 50, 1, true, 1, false},
        Cover{"an opaque picture over all of it but one edge", "halves", 30, 0, 100, 1, true, 2, false},
        Cover{"an opaque picture beside it", "halves", 100, 0, 100, 1, true, 2, true},
        // Under a masking parent the cover shows only within the mask.
        Cover{"an opaque picture around it in a mask narrower than it", "halves", 0, 0, 100, 1, true, 2, true, 30},
        // Hidden on screen, but drawn: its clip (the canvas) is not within
        // the mask's, and the rule compares clips, not what they show.
        Cover{"an opaque picture around it in a mask around it", "halves", 0, 0, 100, 1, true, 2, false, 60},
        Cover{"an opaque picture around it, both in one narrower mask", "halves", 0, 0, 100, 1, true, 1, false, 30,
              true}));

// A picture stored at 1x, 1.5x or 2x is decoded at its own density on a
// dense screen and at one pixel per unit otherwise, and looks the same.
struct StoredDensity {
  const char* assets;
  float screen_density;
  std::size_t texture_bytes;  // of the 80 x 40 unit picture
};
void PrintTo(const StoredDensity& c, std::ostream* os) {
  *os << c.assets << " on a screen at " << c.screen_density << "x";
}
class StoredDensities : public ::testing::TestWithParam<StoredDensity> {};

TEST_P(StoredDensities, DecodeAtTheirOwnDensityAndDrawTheSame) {
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  PictureRegistry pictures;
  SceneObject root("");
  SceneObject& o = root.add_child(std::make_unique<SceneObject>("Halves"));
  o.set_picture(pictures.intern("halves"));
  o.set_size(Size{80, 40});
  std::ostringstream err;
  Canvas canvas;
  SceneRenderer r(canvas.renderer, std::string(GetParam().assets) + "/pictures", "", err);
  r.set_density(GetParam().screen_density);
  r.draw_scene(root);
  EXPECT_EQ(r.texture_bytes(), GetParam().texture_bytes);
  EXPECT_EQ(err.str(), "");
  // The canvas is 720 x 1280 pixels: the left half black, the right white.
  auto at = [&](int x, int y) { return canvas.pixels()[static_cast<std::size_t>(y) * 720 + x] & 0xffffff; };
  EXPECT_EQ(at(360 - 30, 640), 0x000000u);
  EXPECT_EQ(at(360 + 30, 640), 0xffffffu);
  SDL_Quit();
}

INSTANTIATE_TEST_SUITE_P(Files, StoredDensities,
                         ::testing::Values(StoredDensity{SDL_TEST_ASSETS, 1, 80 * 40 * 4},
                                           StoredDensity{SDL_TEST_ASSETS, 2, 160 * 80 * 4},
                                           StoredDensity{SDL_TEST_ASSETS_1_5X, 1, 80 * 40 * 4},
                                           StoredDensity{SDL_TEST_ASSETS_1_5X, 1.5f, 120 * 60 * 4},
                                           StoredDensity{SDL_TEST_ASSETS_1_5X, 2, 120 * 60 * 4}));

// A picture stored as the parts around the rectangle that play covers
// (picturepack --hidden): drawn as before around it, the covered rectangle
// one fill of its mean colour, and only the parts held as textures.
TEST(PartsAround, DrawThePictureAroundTheCoveredRectangle) {
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  PictureManifest manifest;
  std::string error;
  ASSERT_TRUE(manifest.load(std::string(SDL_TEST_ASSETS) + "/pictures/manifest.txt", error)) << error;
  const PictureEntry* whole = manifest.find("around");
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->files, PictureEntry::Files::Layers);
  EXPECT_EQ(whole->width, 100);
  SceneObject root("");
  PictureRegistry pictures;
  SceneObject& o = root.add_child(std::make_unique<SceneObject>("Around"));
  o.set_picture(pictures.intern("around"));
  std::ostringstream err;
  Canvas canvas;
  SceneRenderer r(canvas.renderer, std::string(SDL_TEST_ASSETS) + "/pictures", "", err);
  r.draw_scene(root);
  // Points of the picture (from its top-left corner, drawn centred).
  struct Point {
    int x, y;
    std::array<int, 3> rgb;
    const char* what;
  };
  for (const Point& p : {Point{30, 8, {255, 0, 0}, "the top part"}, Point{10, 8, {255, 255, 255}, "its mark"},
                         Point{50, 90, {0, 255, 0}, "the bottom part"}, Point{90, 90, {255, 255, 255}, "its mark"},
                         Point{5, 30, {0, 0, 255}, "the left part"}, Point{7, 45, {255, 255, 255}, "its mark"},
                         Point{95, 70, {0, 0, 255}, "the right part"}, Point{90, 45, {255, 255, 255}, "its mark"},
                         Point{50, 50, {128, 128, 128}, "the covered middle, a fill"}})
    EXPECT_EQ(canvas.at(310 + p.x, 590 + p.y), p.rgb) << p.what;
  EXPECT_EQ(r.texture_bytes(), static_cast<std::size_t>(100 * 16 + 100 * 20 + 16 * 64 + 20 * 64) * 4);
  EXPECT_EQ(err.str(), "");
  SDL_Quit();
}

// A picture in English stored as a patch over the Japanese one, at 2x (the
// desktop's files) or 1.5x (the browser's), draws the English picture: the
// changed part from the patch, the rest from the base.
struct PatchCase {
  const char* assets;
  float screen_density;
  const char* files;  // the patch's FILES in the manifest
};
// Name the case in failure messages instead of dumping its bytes.
void PrintTo(const PatchCase& c, std::ostream* os) { *os << c.files << " on a screen at " << c.screen_density << "x"; }

class PatchedPictures : public ::testing::TestWithParam<PatchCase> {};

TEST_P(PatchedPictures, DrawTheTranslatedPictureOverTheBase) {
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  const std::string dir = std::string(GetParam().assets) + "/pictures";
  PictureManifest manifest;
  std::string error;
  ASSERT_TRUE(manifest.load(dir + "/manifest.txt", error)) << error;
  const PictureEntry* patch = manifest.find("en/sign");
  ASSERT_TRUE(patch);
  EXPECT_TRUE(patch->patch);
  EXPECT_EQ(patch->density, std::stof(GetParam().files));
  // Only the changed label and its rim are stored, not the whole sign.
  EXPECT_LT(patch->box_width, 60);

  PictureRegistry pictures;
  SceneObject root("");
  SceneObject& o = root.add_child(std::make_unique<SceneObject>("Sign"));
  o.set_picture(pictures.intern("sign"));
  o.set_size(Size{100, 60});
  std::ostringstream err;
  Canvas canvas;
  SceneRenderer r(canvas.renderer, dir, "", err);
  r.set_density(GetParam().screen_density);
  r.set_picture_language("en");
  r.draw_scene(root);
  EXPECT_EQ(err.str(), "");
  // The sign's top-left corner is SDL's (310, 610).
  struct Point {
    int x, y;
    Uint32 rgb;
    const char* what;
  };
  for (const Point& p : {Point{310 + 75, 610 + 30, 0x0000ffu, "the label, in English blue"},
                         Point{310 + 25, 610 + 30, 0x000000u, "the black block of the base"},
                         Point{310 + 55, 610 + 10, 0x808080u, "the grey ground within the patch's rim"},
                         Point{310 + 95, 610 + 55, 0x808080u, "the grey ground in the corner"}}) {
    EXPECT_EQ(canvas.pixels()[static_cast<std::size_t>(p.y) * 720 + p.x] & 0xffffff, p.rgb) << p.what;
  }
  SDL_Quit();
}

INSTANTIATE_TEST_SUITE_P(Files, PatchedPictures,
                         ::testing::Values(PatchCase{SDL_TEST_ASSETS, 1, "2x-patch"},
                                           PatchCase{SDL_TEST_ASSETS, 2, "2x-patch"},
                                           PatchCase{SDL_TEST_ASSETS_1_5X, 1, "1.5x-patch"},
                                           PatchCase{SDL_TEST_ASSETS_1_5X, 1.5f, "1.5x-patch"},
                                           PatchCase{SDL_TEST_ASSETS_1_5X, 2, "1.5x-patch"}));

// The browser fetches a language's own pictures when it is chosen: a
// Japanese picture whose file has not arrived is drawn from the language
// just left meanwhile, and is missing (with a message) only if there is none.
TEST(LanguageParts, APictureNotArrivedIsDrawnInTheLanguageLeft) {
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("karakuri-parts-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "en");
  std::filesystem::copy_file(std::string(SDL_TEST_ASSETS) + "/pictures/halves.webp", dir / "en" / "halves.webp");
  std::ofstream(dir / "manifest.txt") << "# karakuri picture manifest 1\n"
                                         "halves 80 40 0 0 80 40 2x opaque\n"
                                         "en/halves 80 40 0 0 80 40 2x opaque\n";
  for (bool english_before : {true, false}) {
    PictureRegistry pictures;
    SceneObject root("");
    SceneObject& o = root.add_child(std::make_unique<SceneObject>("Halves"));
    o.set_picture(pictures.intern("halves"));
    o.set_size(Size{80, 40});
    std::ostringstream err;
    Canvas canvas;
    SceneRenderer r(canvas.renderer, dir.string(), "", err);
    if (english_before) r.set_picture_language("en");
    r.set_picture_language("");
    r.draw_scene(root);
    const Uint32 right = canvas.pixels()[static_cast<std::size_t>(640) * 720 + 360 + 30] & 0xffffff;
    if (english_before) {
      EXPECT_EQ(err.str(), "");
      EXPECT_EQ(right, 0xffffffu) << "drawn from the English file";
    } else {
      EXPECT_NE(err.str().find("cannot load the picture 'halves'"), std::string::npos) << err.str();
    }
  }
  std::filesystem::remove_all(dir);
  SDL_Quit();
}

// A picture folder of views of 900 x 900 units, 3.24 MB each at one pixel
// per unit (the fixture's "halves" scaled up), so that the picture budget
// (10 MiB at 1x) holds three of them and not four; a small spot; and a
// picture whose file has not arrived.
class DecodeAhead : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    dir = std::filesystem::temp_directory_path() / ("karakuri-ahead-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream manifest(dir / "manifest.txt");
    manifest << "# karakuri picture manifest 1\n";
    const auto halves = std::filesystem::path(SDL_TEST_ASSETS) / "pictures/halves.webp";
    for (const char* name : {"here", "a", "b", "c", "spot", "hidden"}) {
      const int size = std::string(name) == "spot" || std::string(name) == "hidden" ? 100 : 900;
      manifest << name << " " << size << " " << size << " 0 0 " << size << " " << size << " 2x opaque\n";
      std::filesystem::copy_file(halves, dir / (std::string(name) + ".webp"));
    }
    manifest << "later 900 900 0 0 900 900 2x opaque\n";
    manifest << "veil 720 1280 0 0 720 1280 solid 000000ff\n";
  }
  void TearDown() override {
    std::filesystem::remove_all(dir);
    SDL_Quit();
  }
  SceneObject& add(SceneObject& parent, const char* name, float x) {
    SceneObject& o = parent.add_child(std::make_unique<SceneObject>(name));
    o.set_picture(pictures.intern(name));
    o.set_position(x, 0, 0);
    const float size = std::string(name) == "spot" || std::string(name) == "hidden" ? 100 : 900;
    o.set_size(Size{size, size});
    return o;
  }

  std::filesystem::path dir;
  PictureRegistry pictures;
};

TEST_F(DecodeAhead, NearestFirstWithinTheBudgetAndNeverWhatIsOnScreen) {
  constexpr std::size_t kView = 900 * 900 * 4, kSpot = 100 * 100 * 4;
  constexpr std::chrono::nanoseconds kNoTime{0};
  SceneObject root("");
  SceneObject& here = add(root, "here", 0);
  // The views ahead lie off the canvas, as the stage's cells do.
  SceneObject& a = add(root, "a", 2000);
  add(a, "spot", 0);
  add(a, "hidden", 0).set_active(false);
  SceneObject& b = add(root, "b", 4000);
  SceneObject& c = add(root, "c", 6000);
  std::ostringstream err;
  Canvas canvas;
  SceneRenderer r(canvas.renderer, dir.string(), "", err);
  ASSERT_GE(r.texture_budget(), 3 * kView + kSpot);
  ASSERT_LT(r.texture_budget(), 4 * kView);
  r.draw_scene(root);
  ASSERT_EQ(r.texture_bytes(), kView);
  EXPECT_EQ(r.decodes(), 1);

  // Without time to spare, one picture a call, nearest first; then what
  // does not fit beside the frame on screen is left.
  const std::vector<const SceneObject*> ahead{&a, &b, &c};
  struct Step {
    bool done;
    std::vector<std::string> loaded;
  };
  const Step steps[] = {{false, {"here", "a"}}, {false, {"here", "a", "spot"}}, {true, {"here", "a", "spot", "b"}}};
  for (const Step& step : steps) {
    EXPECT_EQ(r.decode_ahead(ahead, kNoTime), step.done);
    std::vector<std::string> loaded;
    for (const char* name : {"here", "a", "spot", "hidden", "b", "c"})
      if (r.has_texture(name)) loaded.emplace_back(name);
    EXPECT_EQ(loaded, step.loaded);
    EXPECT_LE(r.texture_bytes(), r.texture_budget());
  }
  EXPECT_EQ(r.texture_bytes(), 3 * kView + kSpot);
  EXPECT_EQ(r.decodes(), 4);
  // Done: another call decodes nothing.
  EXPECT_TRUE(r.decode_ahead(ahead, kNoTime));
  EXPECT_EQ(r.decodes(), 4);

  // The player moves to view a: it is drawn without a decode.
  here.set_position(-2000, 0, 0);
  a.set_position(0, 0, 0);
  r.draw_scene(root);
  EXPECT_EQ(r.decodes(), 4);
  EXPECT_EQ(canvas.at(360 + 250, 640), (std::array<int, 3>{255, 255, 255}));
  // From a, the views ahead are c and b: c takes the room of the view left
  // behind, never that of a, which is on screen.
  EXPECT_TRUE(r.decode_ahead({&c, &b}, std::chrono::seconds(10)));
  EXPECT_TRUE(r.has_texture("a") && r.has_texture("spot") && r.has_texture("b") && r.has_texture("c"));
  EXPECT_FALSE(r.has_texture("here"));
  EXPECT_LE(r.texture_bytes(), r.texture_budget());
  EXPECT_EQ(err.str(), "");
}

// A picture's decoder holds pixels of its own until it ends: the whole file
// at four bytes a pixel for a lossless file, its opacity at about two for a
// lossy one with see-through pixels, a few rows for an opaque lossy one. The
// decoding ahead counts them, so it leaves a small picture stored in a large
// file where the file would not fit beside the frame and the views ahead.
TEST_F(DecodeAhead, WhatTheDecoderHoldsCountsAgainstTheBudget) {
  constexpr std::size_t kView = 900 * 900 * 4;
  struct Case {
    const char* what;
    int side;  // of the file, pixels; the picture is 100 x 100 units
    bool lossless, see_through, decoded_ahead;
  };
  const Case cases[] = {
      {"lossless", 1100, true, false, false},            // 4.8 MB beside the 40 kB texture
      {"lossy, see-through", 1700, false, true, false},  // 5.8 MB
      {"lossy, opaque", 1700, false, false, true},       // rows only
  };
  std::ofstream(dir / "manifest.txt", std::ios::app) << "small 100 100 0 0 100 100 1x\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> bgra(static_cast<std::size_t>(c.side) * static_cast<std::size_t>(c.side) * 4, 200);
    // Opaque, or every other pixel clear.
    for (std::size_t i = 3; i < bgra.size(); i += 4) bgra[i] = c.see_through && i % 8 == 3 ? 0 : 255;
    std::uint8_t* out = nullptr;
    const std::size_t size = c.lossless ? WebPEncodeLosslessBGRA(bgra.data(), c.side, c.side, c.side * 4, &out)
                                        : WebPEncodeBGRA(bgra.data(), c.side, c.side, c.side * 4, 50, &out);
    ASSERT_GT(size, 0u);
    std::ofstream(dir / "small.webp", std::ios::binary)
        .write(reinterpret_cast<const char*>(out), static_cast<std::streamsize>(size));
    WebPFree(out);

    SceneObject root("");
    add(root, "here", 0);
    SceneObject& a = add(root, "a", 2000);
    SceneObject& small = add(root, "small", 4000);
    small.set_size(Size{100, 100});
    SceneObject& b = add(root, "b", 6000);
    std::ostringstream err;
    Canvas canvas;
    SceneRenderer r(canvas.renderer, dir.string(), "", err);
    // The frame and two views fit, and so would the small picture's
    // texture beside them.
    ASSERT_GE(r.texture_budget(), 3 * kView + 100 * 100 * 4);
    r.draw_scene(root);
    EXPECT_TRUE(r.decode_ahead({&a, &small, &b}, std::chrono::seconds(10)));
    EXPECT_TRUE(r.has_texture("a") && r.has_texture("b"));
    EXPECT_EQ(r.has_texture("small"), c.decoded_ahead);
    EXPECT_LE(r.texture_bytes(), r.texture_budget());

    // On screen it is decoded, what it needs taken from the views ahead.
    small.set_position(0, 0, 0);
    r.draw_scene(root);
    EXPECT_TRUE(r.has_texture("small"));
    EXPECT_LE(r.texture_bytes(), r.texture_budget());
    EXPECT_EQ(err.str(), "");
  }
}

// While a fade runs over the view, the kept still layers (a canvas of
// memory) count against the picture budget: the pictures decoded ahead make
// room for them, the view on screen stays, and nothing more is decoded
// ahead until the fade is over.
TEST_F(DecodeAhead, TheKeptStillLayersTakeTheirRoomFromThePicturesAhead) {
  constexpr std::size_t kCanvas = 720 * 1280 * 4;
  constexpr std::chrono::nanoseconds kTime = std::chrono::seconds(10);
  SceneObject root("");
  SceneObject& here = add(root, "here", 0);
  add(here, "spot", 0);
  SceneObject& a = add(root, "a", 2000);
  SceneObject& b = add(root, "b", 4000);
  SceneObject& veil = add(root, "veil", 0);
  veil.set_size(Size{720, 1280});
  veil.set_active(false);
  std::ostringstream err;
  Canvas canvas;
  SceneRenderer r(canvas.renderer, dir.string(), "", err);
  r.draw_scene(root);
  EXPECT_TRUE(r.decode_ahead({&a, &b}, kTime));
  ASSERT_TRUE(r.has_texture("a") && r.has_texture("b"));

  veil.set_active(true);
  for (float alpha : {0.2f, 0.4f, 0.6f}) {
    veil.set_color({0, 0, 0, alpha});
    r.draw_scene(root);
    r.decode_ahead({&a, &b}, kTime);
    EXPECT_EQ(r.still_bytes(), kCanvas) << "veil at " << alpha;
    EXPECT_TRUE(r.has_texture("here") && r.has_texture("spot"));
    EXPECT_LE(r.texture_bytes() + r.still_bytes(), r.texture_budget()) << "veil at " << alpha;
  }
  EXPECT_EQ(r.drawn_from_cache(), 2);
  EXPECT_FALSE(r.has_texture("a") && r.has_texture("b"));

  // The fade is over: nothing is drawn over the kept layers, so they go.
  veil.set_active(false);
  r.draw_scene(root);
  EXPECT_EQ(r.still_bytes(), 0u);
  // The player moves on to view a: the view after it is decoded ahead.
  here.set_position(-2000, 0, 0);
  a.set_position(0, 0, 0);
  r.draw_scene(root);
  EXPECT_TRUE(r.decode_ahead({&b}, kTime));
  EXPECT_TRUE(r.has_texture("a") && r.has_texture("b"));
  EXPECT_EQ(err.str(), "");
}

TEST_F(DecodeAhead, WaitsForAFileStillToComeAndLeavesADamagedOneToTheDrawThatSaysSo) {
  SceneObject root("");
  SceneObject& later = add(root, "later", 2000);
  std::ostringstream err;
  Canvas canvas;
  SceneRenderer r(canvas.renderer, dir.string(), "", err);
  r.draw_scene(root);
  // Not here yet: nothing decoded, asked again later.
  EXPECT_FALSE(r.decode_ahead({&later}, std::chrono::seconds(10)));
  EXPECT_EQ(r.decodes(), 0);
  std::filesystem::copy_file(dir / "a.webp", dir / "later.webp");
  EXPECT_TRUE(r.decode_ahead({&later}, std::chrono::seconds(10)));
  EXPECT_TRUE(r.has_texture("later"));

  // A damaged file fails quietly ahead; drawing it reports it.
  std::filesystem::resize_file(dir / "b.webp", 10);
  SceneObject& b = add(root, "b", 0);
  b.set_position(4000, 0, 0);
  EXPECT_TRUE(r.decode_ahead({&b}, std::chrono::seconds(10)));
  EXPECT_FALSE(r.has_texture("b"));
  EXPECT_EQ(err.str(), "");
  b.set_position(0, 0, 0);
  r.draw_scene(root);
  EXPECT_NE(err.str().find("cannot load the picture 'b'"), std::string::npos) << err.str();
}

// A large picture is decoded ahead a few kilobytes of its file at a time:
// without time to spare, each call goes one piece on. What happens to the
// picture under way: it ends in later calls, a frame that draws it decodes
// the rest (not from the start), a round that no longer names it drops it,
// and forgetting the textures drops it too; a file damaged half-way is left
// to the draw that reports it.
enum class Meanwhile { Nothing, Drawn, NotNamed, Forgotten, Damaged };
void PrintTo(Meanwhile m, std::ostream* os) {
  const char* names[] = {"nothing", "drawn", "not named", "forgotten", "damaged"};
  *os << names[static_cast<int>(m)];
}

class SlicedDecode : public ::testing::TestWithParam<Meanwhile> {
 protected:
  static constexpr int kSide = 600;
  void SetUp() override {
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    dir = std::filesystem::temp_directory_path() / ("karakuri-sliced-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // Noise, which no encoder makes small: a file of many pieces.
    std::vector<std::uint8_t> bgra(static_cast<std::size_t>(kSide) * kSide * 4, 255);
    std::uint32_t seed = 1;
    for (std::size_t i = 0; i < bgra.size(); ++i)
      if (i % 4 != 3) bgra[i] = static_cast<std::uint8_t>((seed = seed * 1103515245 + 12345) >> 24);
    std::uint8_t* out = nullptr;
    const std::size_t size = WebPEncodeBGRA(bgra.data(), kSide, kSide, kSide * 4, 90, &out);
    ASSERT_GT(size, std::size_t{20} << 10);
    std::ofstream(dir / "big.webp", std::ios::binary)
        .write(reinterpret_cast<const char*>(out), static_cast<std::streamsize>(size));
    WebPFree(out);
    std::ofstream(dir / "manifest.txt") << "# karakuri picture manifest 1\n"
                                        << "big " << kSide << " " << kSide << " 0 0 " << kSide << " " << kSide
                                        << " 1x opaque\n";
  }
  void TearDown() override {
    std::filesystem::remove_all(dir);
    SDL_Quit();
  }
  std::filesystem::path dir;
  PictureRegistry pictures;
};

TEST_P(SlicedDecode, GoesOnInLaterCallsUnlessDrawnDroppedOrDamaged) {
  constexpr std::size_t kBytes = std::size_t{kSide} * kSide * 4;
  constexpr std::chrono::nanoseconds kNoTime{0};
  const Meanwhile meanwhile = GetParam();
  SceneObject root("");
  SceneObject& big = root.add_child(std::make_unique<SceneObject>("big"));
  big.set_picture(pictures.intern("big"));
  big.set_size(Size{kSide, kSide});
  big.set_position(2000, 0, 0);  // a view ahead, off the canvas
  std::ostringstream err;
  Canvas canvas;
  SceneRenderer r(canvas.renderer, dir.string(), "", err);
  // What the picture looks like decoded whole, at once.
  std::vector<Uint32> whole;
  {
    Canvas other;
    SceneRenderer once(other.renderer, dir.string(), "", err);
    big.set_position(0, 0, 0);
    once.draw_scene(root);
    whole = other.pixels();
    big.set_position(2000, 0, 0);
  }

  // A damaged file: its second half is missing.
  if (meanwhile == Meanwhile::Damaged)
    std::filesystem::resize_file(dir / "big.webp", std::filesystem::file_size(dir / "big.webp") / 2);

  EXPECT_FALSE(r.decode_ahead({&big}, kNoTime));
  EXPECT_FALSE(r.decode_ahead({&big}, kNoTime));
  // Under way: not drawable yet, and its pixels count in the budget.
  EXPECT_FALSE(r.has_texture("big"));
  EXPECT_EQ(r.texture_bytes(), kBytes);
  EXPECT_EQ(r.decodes(), 1);
  int calls = 2;
  switch (meanwhile) {
    case Meanwhile::Nothing:
    case Meanwhile::Damaged:
      while (!r.decode_ahead({&big}, kNoTime)) ASSERT_LT(++calls, 1000);
      EXPECT_GT(calls, 4);
      EXPECT_EQ(r.has_texture("big"), meanwhile == Meanwhile::Nothing);
      break;
    case Meanwhile::Drawn:
      break;
    case Meanwhile::NotNamed:
      EXPECT_TRUE(r.decode_ahead({}, kNoTime));
      EXPECT_EQ(r.texture_bytes(), 0u);
      break;
    case Meanwhile::Forgotten:
      r.forget_textures();
      EXPECT_EQ(r.texture_bytes(), 0u);
      break;
  }
  // Quietly so far; the player comes to the view.
  EXPECT_EQ(err.str(), "");
  big.set_position(0, 0, 0);
  r.draw_scene(root);
  if (meanwhile == Meanwhile::Damaged) {
    EXPECT_NE(err.str().find("cannot load the picture 'big'"), std::string::npos) << err.str();
    EXPECT_NE(err.str().find("the WebP data is damaged"), std::string::npos) << err.str();
    EXPECT_EQ(r.texture_bytes(), 0u);
    return;
  }
  EXPECT_TRUE(r.has_texture("big"));
  EXPECT_EQ(canvas.pixels(), whole);
  // Drawn or ended ahead, it was decoded once; dropped, once more.
  const bool dropped = meanwhile == Meanwhile::NotNamed || meanwhile == Meanwhile::Forgotten;
  EXPECT_EQ(r.decodes(), dropped ? 2 : 1);
  EXPECT_EQ(r.texture_bytes(), kBytes);
  EXPECT_EQ(err.str(), "");
}

INSTANTIATE_TEST_SUITE_P(Pictures, SlicedDecode,
                         ::testing::Values(Meanwhile::Nothing, Meanwhile::Drawn, Meanwhile::NotNamed,
                                           Meanwhile::Forgotten, Meanwhile::Damaged));

// SDL's allocations while a test measures them: the largest single one.
struct SdlAllocations {
  static inline SDL_malloc_func real_malloc = nullptr;
  static inline SDL_calloc_func real_calloc = nullptr;
  static inline SDL_realloc_func real_realloc = nullptr;
  static inline SDL_free_func real_free = nullptr;
  static inline std::size_t largest = 0;
  SdlAllocations() {
    SDL_GetMemoryFunctions(&real_malloc, &real_calloc, &real_realloc, &real_free);
    // The same allocator underneath, so memory taken before or after is
    // freed alike.
    SDL_SetMemoryFunctions([](std::size_t n) { return note(n), real_malloc(n); },
                           [](std::size_t n, std::size_t size) { return note(n * size), real_calloc(n, size); },
                           [](void* p, std::size_t n) { return note(n), real_realloc(p, n); },
                           [](void* p) { real_free(p); });
  }
  ~SdlAllocations() { SDL_SetMemoryFunctions(real_malloc, real_calloc, real_realloc, real_free); }
  static void note(std::size_t n) { largest = std::max(largest, n); }
};

// While something moves over the kept still layers and the frame's own
// pictures do not fit beside them in the budget (a panel over the game at
// 2x), the pictures only the kept layers show give way: the layers stand in
// for them, also once nothing moves over them any more, until the frame
// changes under them. The screen is the same as drawn whole throughout.
TEST_F(DecodeAhead, PicturesOnlyTheKeptLayersShowGiveWayWhereTheFrameNeedsRoom) {
  constexpr std::size_t kCanvas = 720 * 1280 * 4;
  SceneObject root("");
  // Three views over each other: 9.72 MB, and the kept layers 3.69 MB
  // more, over the 10 MiB budget.
  SceneObject& here = add(root, "here", 0);
  here.set_position(0, 10, 0);
  add(root, "b", 0);
  add(root, "c", 0).set_position(0, -10, 0);
  SceneObject& spot = add(root, "spot", 0);
  std::ostringstream err;
  Canvas canvas, whole;
  SceneRenderer r(canvas.renderer, dir.string(), "", err);
  SceneRenderer fresh(whole.renderer, dir.string(), "", err);
  auto same_as_whole = [&] {
    fresh.draw_scene(root);
    return largest_difference(canvas.pixels(), whole.pixels());
  };
  struct Step {
    const char* what;
    float spot_x;  // NAN: the spot is not shown
    bool kept;     // the layers are kept after the frame
    int decoded;   // pictures decoded for the frame
  };
  const Step steps[] = {{"the spot shown", 0, false, 4},
                        {"the spot moves: the layers are kept", 100, true, 0},
                        {"it moves again: drawn over them", 200, true, 0},
                        {"it is gone: the layers stand in for the view that gave way", NAN, true, 0},
                        {"a view moves under them: they go, the views come back", NAN, false, 1}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    spot.set_active(!std::isnan(step.spot_x));
    if (!std::isnan(step.spot_x)) spot.set_position(step.spot_x, 0, 0);
    if (std::string(step.what).rfind("a view moves", 0) == 0) here.set_position(0, 20, 0);
    const int before = r.decodes();
    r.draw_scene(root);
    EXPECT_EQ(r.decodes() - before, step.decoded);
    EXPECT_EQ(r.still_bytes(), step.kept ? kCanvas : 0);
    EXPECT_LE(r.texture_bytes() + r.still_bytes(),
              step.kept ? r.texture_budget() : 3 * std::size_t{900 * 900 * 4} + 40000);
    EXPECT_EQ(same_as_whole(), 0);
  }
  EXPECT_EQ(err.str(), "");
}

// A picture drawn scaled is not first scaled into a picture of its own by
// SDL's software renderer (for a wipe's door at 2x, 7 MB in every frame):
// one that reaches past the canvas's edge is cut to the canvas first, and
// one without see-through pixels has the window's format, so it is scaled
// straight onto the window. Either way it shows the same part of itself.
struct ScaledDraw {
  const char* what;
  bool window;  // drawn into a 360 x 640 window, else a canvas-sized surface
  float x, y;   // the centre of the 80 x 40 picture
  float width;  // the width it is drawn at (twice its own on the screen)
  int bx, by;   // SDL's canvas point (of 720 x 1280) in its black half
  int wx, wy;   // and one in its white half
};
void PrintTo(const ScaledDraw& c, std::ostream* os) { *os << c.what; }
class ScaledDraws : public ::testing::TestWithParam<ScaledDraw> {};

TEST_P(ScaledDraws, TakeNoPictureOfTheirOwnAndShowTheRightPart) {
  const ScaledDraw& c = GetParam();
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  // As the game scales its pictures.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  PictureRegistry pictures;
  SceneObject root("");
  add_blue_back(root, pictures);
  SceneObject& o = root.add_child(std::make_unique<SceneObject>("Halves"));
  o.set_picture(pictures.intern("halves"));
  o.set_position(c.x, c.y, 0);
  o.set_size(Size{c.width, c.width / 2});
  std::ostringstream err;
  Canvas canvas;
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = canvas.renderer;
  if (c.window) {
    window = SDL_CreateWindow("scaled", 0, 0, 360, 640, SDL_WINDOW_HIDDEN);
    ASSERT_TRUE(window) << SDL_GetError();
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    ASSERT_TRUE(renderer) << SDL_GetError();
    SDL_RenderSetLogicalSize(renderer, 720, 1280);
  }
  {
    SceneRenderer r(renderer, std::string(SDL_TEST_ASSETS) + "/pictures", "", err);
    r.draw_scene(root);  // decodes the pictures
    SdlAllocations measured;
    SdlAllocations::largest = 0;
    r.draw_scene(root);
    SDL_RenderPresent(renderer);
    // The picture as drawn: 160 x 80 pixels.
    EXPECT_LT(SdlAllocations::largest, std::size_t{160 * 80 * 4} / 4);
  }
  auto at = [&](int x, int y) {
    if (!c.window) return canvas.at(x, y);
    SDL_Surface* s = SDL_GetWindowSurface(window);
    Uint32 p = static_cast<const Uint32*>(s->pixels)[static_cast<std::size_t>(y / 2) * (s->pitch / 4) + x / 2];
    return std::array<int, 3>{static_cast<int>((p >> 16) & 255), static_cast<int>((p >> 8) & 255),
                              static_cast<int>(p & 255)};
  };
  const std::array<int, 3> black{0, 0, 0}, white{255, 255, 255};
  EXPECT_EQ(at(c.bx, c.by), black);
  EXPECT_EQ(at(c.wx, c.wy), white);
  EXPECT_EQ(err.str(), "");
  if (window) {
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
  }
  SDL_Quit();
}

// At width 160 the picture covers SDL's x from 280 + c.x to 440 + c.x
// (black to 360 + c.x) and y from 600 - c.y to 680 - c.y; at 320 its
// black half x from 200 + c.x, its white half to 520 + c.x.
INSTANTIATE_TEST_SUITE_P(
    Edges, ScaledDraws,
    ::testing::Values(ScaledDraw{"past the left edge", false, -340, 0, 160, 10, 640, 60, 640},
                      ScaledDraw{"past the right edge", false, 340, 0, 160, 660, 640, 710, 640},
                      ScaledDraw{"past the top edge", false, 0, 630, 160, 320, 10, 400, 10},
                      ScaledDraw{"past the bottom and left edges", false, -340, -630, 160, 10, 1270, 60, 1270},
                      ScaledDraw{"wholly on a window at half size", true, 0, 0, 320, 280, 640, 440, 640},
                      ScaledDraw{"past the left edge of a window at half size", true, -340, 0, 320, 10, 640, 100,
                                 640}));

}  // namespace
}  // namespace karakuri::desktop
