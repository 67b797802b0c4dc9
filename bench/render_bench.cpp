// What a full redraw of the game screen costs on SDL's software renderer:
// the stage of 143 view cells (only the visible one drawn), the furniture
// and the item bar. The game redraws only frames in which something changed.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <iostream>

#include "platform/sdl/renderer.h"
#include "support/fixture.h"

#ifndef KARAKURI_BENCH_ASSET_DIR
#define KARAKURI_BENCH_ASSET_DIR "assets"
#endif

namespace {

void BM_RedrawGameScreen(benchmark::State& state) {
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    state.SkipWithError(SDL_GetError());
    return;
  }
  SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 720, 1280, 32, SDL_PIXELFORMAT_RGBA32);
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(target);
  SDL_RenderSetLogicalSize(renderer, 720, 1280);
  {
    karakuri::testing::Harness h{std::string(KARAKURI_CONTENT_DIR)};
    std::string error;
    if (!h.engine.load_scene("GameScene", &error)) {
      state.SkipWithError(error.c_str());
    } else {
      karakuri::desktop::SceneRenderer scene(renderer, std::string(KARAKURI_BENCH_ASSET_DIR) + "/pictures",
                                             std::string(KARAKURI_BENCH_ASSET_DIR) + "/fonts/ipag.ttf", std::cerr);
      scene.draw_scene(h.engine.root());  // load the textures once
      for (auto _ : state) {
        scene.draw_scene(h.engine.root());
        SDL_RenderPresent(renderer);
      }
      state.counters["objects_drawn"] = scene.drawn();
    }
  }
  SDL_DestroyRenderer(renderer);
  SDL_FreeSurface(target);
  SDL_Quit();
}
BENCHMARK(BM_RedrawGameScreen)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
