// What drawing costs on SDL's software renderer, with the game's built
// pictures:
// - a full redraw of the game screen: the stage of 143 view cells (only the
//   visible one drawn), the furniture and the item bar (the game redraws
//   only frames in which something changed);
// - frames in which something animates: the title's fade-in wall, a fade
//   over the game screen, and the room-change wipe stepping through its
//   frames. These draw the still layers from one kept texture.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <iostream>
#include <string>
#include <vector>

#include "platform/sdl/renderer.h"
#include "support/fixture.h"

#ifndef KARAKURI_BENCH_ASSET_DIR
#define KARAKURI_BENCH_ASSET_DIR "assets"
#endif

namespace {

using karakuri::SceneObject;

// What changes from one frame to the next.
enum class Change { Nothing, Alpha, Pictures };

struct Case {
  const char* scene;
  Change change;
  const char* object;            // the object that changes
  const char* frames = nullptr;  // for Change::Pictures: PREFIX01 .. PREFIX13 in turn
};

void run(benchmark::State& state, const Case& c) {
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    state.SkipWithError(SDL_GetError());
    return;
  }
  // The format of a window's surface on X11 and most desktops.
  SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 720, 1280, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(target);
  SDL_RenderSetLogicalSize(renderer, 720, 1280);
  {
    const std::string assets = KARAKURI_BENCH_ASSET_DIR;
    karakuri::testing::Harness h{std::string(KARAKURI_CONTENT_DIR)};
    std::string error;
    SceneObject* moving = nullptr;
    if (!h.engine.content().use_manifest(assets + "/pictures/manifest.txt", error) ||
        !h.engine.load_scene(c.scene, &error)) {
      state.SkipWithError(error.c_str());
    } else if (c.object && !(moving = h.engine.find(c.object))) {
      state.SkipWithError((std::string("no object ") + c.object).c_str());
    } else {
      std::vector<karakuri::Picture> pictures;
      for (int i = 1; c.frames && i <= 13; ++i)
        pictures.push_back(h.engine.pictures().intern(std::string(c.frames) + (i < 10 ? "0" : "") + std::to_string(i)));
      if (moving) moving->show();
      karakuri::desktop::SceneRenderer scene(renderer, assets + "/pictures", assets + "/fonts/ipag.ttf", std::cerr);
      scene.draw_scene(h.engine.root());  // load the textures once
      int step = 0;
      for (auto _ : state) {
        ++step;
        if (c.change == Change::Alpha) {
          karakuri::Color col = moving->color();
          col.a = static_cast<float>(step % 60) / 60.0f;
          moving->set_color(col);
        } else if (c.change == Change::Pictures) {
          moving->set_picture(pictures[static_cast<std::size_t>(step) % pictures.size()]);
        }
        scene.draw_scene(h.engine.root());
        SDL_RenderPresent(renderer);
      }
      state.counters["objects_drawn"] = scene.drawn();
      state.counters["from_still_layers"] = scene.drawn_from_cache();
      state.counters["texture_MiB"] = static_cast<double>(scene.texture_bytes()) / (1 << 20);
    }
  }
  SDL_DestroyRenderer(renderer);
  SDL_FreeSurface(target);
  SDL_Quit();
}

void BM_RedrawGameScreen(benchmark::State& state) { run(state, {"GameScene", Change::Nothing, nullptr}); }
BENCHMARK(BM_RedrawGameScreen)->Unit(benchmark::kMillisecond);

void BM_TitleFadeFrame(benchmark::State& state) { run(state, {"TitleScene", Change::Alpha, "Fadeinwall"}); }
BENCHMARK(BM_TitleFadeFrame)->Unit(benchmark::kMillisecond);

void BM_GameFadeFrame(benchmark::State& state) { run(state, {"GameScene", Change::Alpha, "Clear_fadeout"}); }
BENCHMARK(BM_GameFadeFrame)->Unit(benchmark::kMillisecond);

// The wipe's two layers: the sliding doors (layered pictures: two door
// pictures and a dimmed band) and the dimmer (one colour each).
void BM_WipeFrame(benchmark::State& state) { run(state, {"GameScene", Change::Pictures, "Fade_Go", "wipe/fade_"}); }
BENCHMARK(BM_WipeFrame)->Unit(benchmark::kMillisecond);

void BM_DimmerWipeFrame(benchmark::State& state) {
  run(state, {"GameScene", Change::Pictures, "Fade2_Go", "wipe/fade2_"});
}
BENCHMARK(BM_DimmerWipeFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
