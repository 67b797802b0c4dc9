// What the hint's search ahead costs the game's own thread: the frames of
// a settled game once the kept search is done (nothing changes; an object
// on screen changes colour every frame, a redraw that moves nothing the
// search looks at), and the frames of a game whose state moves on every
// check (a saved value changes each time, so each check starts a search:
// what the game's thread pays to keep the start and hand it over). For the
// search in its thread (the desktop), between frames (the browser) and with
// no search ahead. Also the check alone, the start it keeps and its room.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <thread>

#include "app/script_runner.h"
#include "progress/hint_manager.h"
#if __has_include("progress/search_start.h")
#include "progress/search_start.h"
#endif
#include "solver/solver.h"
#include "support/fixture.h"
#include "support/full_script.h"

namespace {

using karakuri::HintManager;
using karakuri::testing::Harness;
using karakuri::testing::run_full_until;

enum Mode { kOff, kFrames, kThread };

// The game before stage 12 with the search ahead as `mode` says, its kept
// search done.
HintManager* settle(benchmark::State& state, Harness& h, Mode mode) {
  if (!run_full_until(h, "# ---- 12.")) {
    state.SkipWithError("cannot reach the start state");
    return nullptr;
  }
  auto* hints = karakuri::controller_of<HintManager>(h.engine.find("HintManager"));
  HintManager::set_search_thread(mode == kThread);
  HintManager::set_search_ahead(mode != kOff);
  for (int i = 0; i < 6000 && mode != kOff && (hints->search_frame() < 0 || hints->search_running()); ++i) {
    hints->wait_for_search();
    h.engine.frame();
  }
  if (mode != kOff && hints->search_running()) state.SkipWithError("the search ahead did not end");
  return hints;
}

void done() {
  HintManager::set_search_ahead(false);
  HintManager::set_search_thread(false);
}

// Settled frames; with `redraw`, an object on screen changes colour in each.
void BM_SettledFrame(benchmark::State& state, Mode mode, bool redraw) {
  Harness h{std::string(KARAKURI_CONTENT_DIR)};
  HintManager* hints = settle(state, h, mode);
  if (!hints) return done();
  karakuri::SceneObject* shown = karakuri::StepSearch::tappable(h.engine).front();
  const std::int64_t searched_from = hints->search_frame();
  float shade = 0;
  for (auto _ : state) {
    if (redraw) shown->set_color({1, 1, shade = 1 - shade, 1});
    h.engine.frame();
  }
  if (hints->search_frame() != searched_from) state.SkipWithError("a search started anew");
  done();
}
BENCHMARK_CAPTURE(BM_SettledFrame, off, kOff, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SettledFrame, between_frames, kFrames, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SettledFrame, thread, kThread, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SettledFrame, redrawn_off, kOff, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SettledFrame, redrawn_between_frames, kFrames, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SettledFrame, redrawn_thread, kThread, true)->Unit(benchmark::kMicrosecond);

// One iteration: a saved value no controller reads changes, then the
// frames up to the next check, which starts a search from there (up to
// ten frames, one of them the check). With the
// thread: the game thread's share (its CPU time; the worker's is its own).
void BM_MovedOnCheck(benchmark::State& state, Mode mode) {
  Harness h{std::string(KARAKURI_CONTENT_DIR)};
  HintManager* hints = settle(state, h, mode);
  if (!hints) return done();
  std::int32_t value = 0;
  std::int64_t started = 0;
  for (auto _ : state) {
    std::int64_t before = hints->search_frame();
    h.engine.store().set("KEY_BENCH_MOVED", ++value);
    for (int i = 0; i < HintManager::kCheckEvery && hints->search_frame() == before; ++i) h.engine.frame();
    started += hints->search_frame() != before;
    // The search between frames takes its slices of the next frames: they
    // are left out, only its start counts here.
    state.PauseTiming();
    while (mode == kFrames && hints->search_running()) h.engine.frame();
    state.ResumeTiming();
  }
  state.counters["searches_started"] =
      benchmark::Counter(static_cast<double>(started), benchmark::Counter::kAvgIterations);
  done();
}
BENCHMARK_CAPTURE(BM_MovedOnCheck, between_frames, kFrames)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_MovedOnCheck, thread, kThread)->Unit(benchmark::kMicrosecond);

double heap_in_use() {
  struct mallinfo2 m = mallinfo2();
  return static_cast<double>(m.uordblks + m.hblkhd);
}

// What keeping a search's start costs: made (time), its room on the heap,
// and one check that finds the game unchanged (time in `check_us`).
template <class Kept>
void kept_start(benchmark::State& state, bool (*same)(Kept&)) {
  Harness h{std::string(KARAKURI_CONTENT_DIR)};
  if (!run_full_until(h, "# ---- 12.")) return state.SkipWithError("cannot reach the start state");
  h.engine.frame();
  const karakuri::SolverOptions options = karakuri::hint_search_options(h.engine);
  double heap = 0;
  for (auto _ : state) {
    const double at = heap_in_use();
    Kept kept(h.engine, options);
    state.PauseTiming();
    heap = heap_in_use() - at;
    state.ResumeTiming();
  }
  Kept kept(h.engine, options);
  h.engine.frame();
  constexpr int kChecks = 20000;
  auto t0 = std::chrono::steady_clock::now();
  bool all_same = true;
  for (int i = 0; i < kChecks; ++i) all_same = same(kept) && all_same;
  double check = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() / kChecks;
  if (!all_same) state.SkipWithError("the unchanged game is not its start");
  state.counters["heap_kib"] = heap / 1024;
  state.counters["check_us"] = check;
}
void BM_KeptStart_StepSearch(benchmark::State& state) {
  kept_start<karakuri::StepSearch>(state, [](karakuri::StepSearch& s) { return s.starts_here(); });
}
BENCHMARK(BM_KeptStart_StepSearch)->Unit(benchmark::kMicrosecond);
#if __has_include("progress/search_start.h")
void BM_KeptStart_SearchStart(benchmark::State& state) {
  kept_start<karakuri::SearchStart>(
      state, [](karakuri::SearchStart& s) { return s.compare() == karakuri::SearchStart::Result::Same; });
}
BENCHMARK(BM_KeptStart_SearchStart)->Unit(benchmark::kMicrosecond);
#endif

// The lock-1 step of the solver's own route from a fresh game, the largest
// search met (it searches the colour lock's lamps), reached by taking the
// solver's steps up to it.
bool reach_lock1(Harness& h) {
  if (!h.engine.load_scene("GameScene")) return false;
  h.engine.frame();
  for (;;) {
    karakuri::StepSearch search(h.engine);
    if (search.run() != karakuri::StepSearch::Status::Found || search.step().reaches_goal) return false;
    for (const karakuri::SavedChange& c : search.step().changes)
      if (c.key == "KEY_T1OPEN") return true;
    search.apply_result();
  }
}

// The heap the hint holds while the player waits for the lock-1 hint (asked
// at once, no search ahead): at its largest (looked at every frame), once
// the hint shows, and 60 frames later; with the search in its thread (the
// worker's engine and search included) or between frames.
void BM_HintWaitMemory(benchmark::State& state, Mode mode) {
  Harness h{std::string(KARAKURI_CONTENT_DIR)};
  if (!reach_lock1(h)) return state.SkipWithError("cannot reach lock 1");
  auto* hints = karakuri::controller_of<HintManager>(h.engine.find("HintManager"));
  HintManager::set_search_thread(mode == kThread);
  double peak = 0, shown = 0, later = 0, frames = 0;
  for (auto _ : state) {
    malloc_trim(0);
    const double at = heap_in_use();
    hints->AAAAHint_open();
    while (hints->searching()) {
      h.engine.frame();
      ++frames;
      peak = std::max(peak, heap_in_use() - at);
      if (mode == kThread) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    shown = heap_in_use() - at;
    for (int i = 0; i < 60; ++i) h.engine.frame();
    later = heap_in_use() - at;
    hints->AAAAHint_close();
  }
  state.counters["peak_kib"] = peak / 1024;
  state.counters["shown_kib"] = shown / 1024;
  state.counters["later_kib"] = later / 1024;
  state.counters["frames"] = frames;
  done();
}
BENCHMARK_CAPTURE(BM_HintWaitMemory, between_frames, kFrames)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_HintWaitMemory, thread, kThread)->Unit(benchmark::kMillisecond)->Iterations(1);

// The heap the search ahead holds at lock 1 while no one waits for it, at
// its largest, with the room the game gives it beside a window at 1x (a
// quarter of the 10 MiB picture budget), or without a bound.
void BM_AheadMemory(benchmark::State& state, Mode mode, std::size_t room) {
  Harness h{std::string(KARAKURI_CONTENT_DIR)};
  if (!reach_lock1(h)) return state.SkipWithError("cannot reach lock 1");
  auto* hints = karakuri::controller_of<HintManager>(h.engine.find("HintManager"));
  HintManager::set_search_thread(mode == kThread);
  HintManager::set_search_room(room);
  double peak = 0, frames = 0;
  for (auto _ : state) {
    malloc_trim(0);
    const double at = heap_in_use();
    HintManager::set_search_ahead(true);
    while (hints->search_frame() < 0 || hints->search_running()) {
      h.engine.frame();
      ++frames;
      peak = std::max(peak, heap_in_use() - at);
      if (mode == kThread) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  state.counters["peak_kib"] = peak / 1024;
  state.counters["out_of_room"] = hints->out_of_room();
  state.counters["frames"] = frames;
  HintManager::set_search_room(0);
  done();
}
constexpr std::size_t kRoomAt1x = (std::size_t{10} << 20) / 4;
BENCHMARK_CAPTURE(BM_AheadMemory, between_frames_unbounded, kFrames, 0)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_AheadMemory, between_frames_room_1x, kFrames, kRoomAt1x)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_AheadMemory, thread_unbounded, kThread, 0)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_AheadMemory, thread_room_1x, kThread, kRoomAt1x)->Unit(benchmark::kMillisecond)->Iterations(1);

// The wait from the tap to the lock-1 hint, asked after 10 s of play in
// which the game searched ahead in its thread (frames paced at 60 a
// second), with the room at 1x and without a bound.
void BM_Lock1HintAfterPlay(benchmark::State& state, std::size_t room) {
  Harness h{std::string(KARAKURI_CONTENT_DIR)};
  if (!reach_lock1(h)) return state.SkipWithError("cannot reach lock 1");
  auto* hints = karakuri::controller_of<HintManager>(h.engine.find("HintManager"));
  HintManager::set_search_thread(true);
  HintManager::set_search_room(room);
  HintManager::set_search_ahead(true);
  auto paced = [&, next = std::chrono::steady_clock::now()]() mutable {
    h.engine.frame();
    next += std::chrono::microseconds(16667);
    std::this_thread::sleep_until(next);
  };
  bool searched_at_tap = false;
  for (auto _ : state) {
    for (int i = 0; i < 600; ++i) paced();
    const std::int64_t ahead_from = hints->search_frame();
    hints->AAAAHint_open();
    while (hints->searching()) paced();
    searched_at_tap = hints->search_frame() != ahead_from;
  }
  state.counters["wait_s"] = hints->last_wait_seconds();
  state.counters["searched_at_tap"] = searched_at_tap;
  HintManager::set_search_room(0);
  done();
}
BENCHMARK_CAPTURE(BM_Lock1HintAfterPlay, room_1x, kRoomAt1x)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Lock1HintAfterPlay, unbounded, 0)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
