// The solver on the real game: a whole solve from a fresh game and from a
// late save (the state before the last stage of the full playthrough), with
// the states visited as a counter; and the time from a tap on the hint
// button to the hint shown, with the search taking its slice of each frame.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>

#include "app/script_runner.h"
#include "progress/hint_manager.h"
#include "solver/solver.h"
#include "support/fixture.h"

namespace {

using karakuri::testing::Harness;

// Plays full.sim up to the line that starts with `stop` (all of it when empty).
bool play_until(Harness& h, const std::string& stop) {
  std::ifstream in(std::string(KARAKURI_TEST_DIR) + "/playthrough/full.sim");
  std::ostringstream out, err;
  karakuri::ScriptRunner runner(h.engine, out, err);
  std::string line;
  int n = 0;
  while (std::getline(in, line) && (stop.empty() || line.rfind(stop, 0) != 0))
    if (runner.run_line(line, ++n, "full.sim") != karakuri::ScriptRunner::Ok) return false;
  return true;
}

void solve_from(benchmark::State& state, const std::string& stop) {
  std::size_t states = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Harness h{std::string(KARAKURI_CONTENT_DIR)};
    bool ready = stop.empty() ? h.engine.load_scene("GameScene") : play_until(h, stop);
    if (!ready) {
      state.SkipWithError("cannot reach the start state");
      return;
    }
    h.engine.frame();
    state.ResumeTiming();
    karakuri::SolveResult r = karakuri::solve(h.engine);
    if (!r.solved) state.SkipWithError(r.reason.c_str());
    states = r.states;
  }
  state.counters["states"] = static_cast<double>(states);
}

void BM_SolveFresh(benchmark::State& state) { solve_from(state, ""); }
BENCHMARK(BM_SolveFresh)->Unit(benchmark::kSecond)->Iterations(1);

void BM_SolveLateSave(benchmark::State& state) { solve_from(state, "# ---- 23."); }
BENCHMARK(BM_SolveLateSave)->Unit(benchmark::kSecond)->Iterations(1);

// Tap to hint, from the state before stage `stage` of the playthrough: the
// wall-clock time and the frames (at 60 a second) until the hint shows.
void BM_TapToHint(benchmark::State& state, const char* stop) {
  double frames = 0, seconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Harness h{std::string(KARAKURI_CONTENT_DIR)};
    if (!play_until(h, stop)) {
      state.SkipWithError("cannot reach the start state");
      return;
    }
    h.engine.frame();
    auto* hints = karakuri::controller_of<karakuri::HintManager>(h.engine.find("HintManager"));
    state.ResumeTiming();
    hints->AAAAHint_open();
    while (hints->searching()) h.engine.frame();
    frames = static_cast<double>(hints->last_wait_frames());
    seconds = hints->last_wait_seconds();
  }
  state.counters["frames"] = frames;
  state.counters["wall_s"] = seconds;
}
// The worst case met so far: the step of lock 1 on the solver's own route
// from a fresh game (it searches the colour lock's lamps), reached by
// taking the solver's steps up to it.
void BM_TapToHintLock1(benchmark::State& state) {
  double frames = 0, seconds = 0, states = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Harness h{std::string(KARAKURI_CONTENT_DIR)};
    if (!h.engine.load_scene("GameScene")) {
      state.SkipWithError("cannot load the game");
      return;
    }
    h.engine.frame();
    for (;;) {
      karakuri::StepSearch search(h.engine);
      if (search.run() != karakuri::StepSearch::Status::Found || search.step().reaches_goal) {
        state.SkipWithError("the route has no step that opens lock 1");
        return;
      }
      bool lock1 = false;
      for (const karakuri::SavedChange& c : search.step().changes) lock1 = lock1 || c.key == "KEY_T1OPEN";
      if (lock1) {
        states = static_cast<double>(search.states());
        break;
      }
      search.apply_result();
    }
    auto* hints = karakuri::controller_of<karakuri::HintManager>(h.engine.find("HintManager"));
    state.ResumeTiming();
    hints->AAAAHint_open();
    while (hints->searching()) h.engine.frame();
    frames = static_cast<double>(hints->last_wait_frames());
    seconds = hints->last_wait_seconds();
  }
  state.counters["frames"] = frames;
  state.counters["wall_s"] = seconds;
  state.counters["states"] = states;
}
BENCHMARK(BM_TapToHintLock1)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_CAPTURE(BM_TapToHint, stage2, "# ---- 2.")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_TapToHint, stage7, "# ---- 7.")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_TapToHint, stage12, "# ---- 12.")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_TapToHint, stage21, "# ---- 21.")->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
