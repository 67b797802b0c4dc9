// The scene renderer on SDL's software renderer: a frame drawn over the kept
// still layers (while something animates) has the same pixels as the same
// frame drawn whole.
#include "platform/sdl/renderer.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace karakuri::desktop {
namespace {

struct Canvas {
  Canvas() {
    surface = SDL_CreateRGBSurfaceWithFormat(0, 720, 1280, 32, SDL_PIXELFORMAT_ARGB8888);
    renderer = SDL_CreateSoftwareRenderer(surface);
    SDL_RenderSetLogicalSize(renderer, 720, 1280);
  }
  ~Canvas() {
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
  }
  std::vector<Uint32> pixels() const {
    const auto* p = static_cast<const Uint32*>(surface->pixels);
    return {p, p + static_cast<std::size_t>(surface->w) * static_cast<std::size_t>(surface->h)};
  }
  SDL_Surface* surface = nullptr;
  SDL_Renderer* renderer = nullptr;
};

TEST(StillLayers, AFrameOverTheKeptLayersMatchesTheWholeFrame) {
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
  Canvas animated, whole;
  SceneRenderer kept(animated.renderer, dir, "", err);
  // Three frames of a fade: the second keeps the layers under the veil, the
  // third is drawn over them.
  for (float a : {0.1f, 0.3f, 0.5f}) {
    veil.set_color({0, 0, 0, a});
    kept.draw_scene(root);
  }
  EXPECT_EQ(kept.drawn_from_cache(), 3);
  SceneRenderer fresh(whole.renderer, dir, "", err);
  fresh.draw_scene(root);
  EXPECT_EQ(fresh.drawn_from_cache(), 0);
  EXPECT_EQ(animated.pixels(), whole.pixels());
  EXPECT_EQ(err.str().find("cannot load"), std::string::npos) << err.str();
  SDL_Quit();
}

// A picture stored at 1x, 1.5x or 2x is decoded at its own density on a
// dense screen and at one pixel per unit otherwise, and looks the same.
struct StoredDensity {
  const char* assets;
  float screen_density;
  std::size_t texture_bytes;  // of the 80 x 40 unit picture
};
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

}  // namespace
}  // namespace karakuri::desktop
