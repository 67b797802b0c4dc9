// The solver on the real game: a whole solve from a fresh game and from a
// late save (the state before the last stage of the full playthrough), with
// the states visited as a counter; and the time from a tap on the hint
// button to the hint shown, with the search taking its slice of each frame,
// searched at the tap or ahead of it, between frames or in its own thread.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <time.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "app/script_runner.h"
#include "platform/snapshot.h"
#include "progress/hint_manager.h"
#include "solver/solver.h"
#include "support/fixture.h"
#include "support/full_script.h"

namespace {

using karakuri::testing::Harness;
using karakuri::testing::run_full_until;

void solve_from(benchmark::State& state, const std::string& stop) {
  std::size_t states = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Harness h{std::string(KARAKURI_CONTENT_DIR)};
    bool ready = stop.empty() ? h.engine.load_scene("GameScene") : run_full_until(h, stop);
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

// Reaches the state a tap-to-hint case starts from: the state before the
// playthrough line that starts with `stop`, or (for "lock1") the step of
// lock 1 on the solver's own route from a fresh game, the worst case met so
// far (it searches the colour lock's lamps), reached by taking the solver's
// steps up to it. `states`: the states the hint's search visits.
bool reach(Harness& h, const std::string& stop, double& states) {
  if (stop != "lock1") {
    if (!run_full_until(h, stop)) return false;
    h.engine.frame();
    karakuri::StepSearch search(h.engine);
    search.run();
    states = static_cast<double>(search.states());
    return true;
  }
  if (!h.engine.load_scene("GameScene")) return false;
  h.engine.frame();
  for (;;) {
    karakuri::StepSearch search(h.engine);
    if (search.run() != karakuri::StepSearch::Status::Found || search.step().reaches_goal) return false;
    bool lock1 = false;
    for (const karakuri::SavedChange& c : search.step().changes) lock1 = lock1 || c.key == "KEY_T1OPEN";
    if (lock1) {
      states = static_cast<double>(search.states());
      return true;
    }
    search.apply_result();
  }
}

double thread_cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The machine's load over the last minute (other work shares the cores).
double load_average() {
  std::ifstream in("/proc/loadavg");
  double load = 0;
  in >> load;
  return load;
}

// Runs the game's frames: back to back when the search takes a slice of
// each (the frames are what the player waits), or, with the search in its
// thread, paced at 60 a second of the wall clock as the game runs them
// (the search runs beside them).
struct Frames {
  bool paced;
  std::chrono::steady_clock::time_point next = std::chrono::steady_clock::now();
  void run(karakuri::Engine& engine) {
    engine.frame();
    if (!paced) return;
    next += std::chrono::microseconds(16667);
    std::this_thread::sleep_until(next);
  }
};

// Tap to hint: the frames (at 60 a second) and the wall-clock time from a
// tap on the hint button until the hint shows.
// - ahead < 0: the search starts at the tap (no search ahead).
// - ahead >= 0: the game searches ahead; the tap comes `ahead` frames after
//   the search started from the state of progress (0: right after it; 600:
//   after 10 s in which the player looks around without a tap).
// - thread: the search runs on the worker's engine in its own thread, the
//   frames paced; else it takes 8 ms of each frame, the frames back to back.
// Counters: the frames and wall time to the hint, the states, the CPU the
// game's thread took in all (with the thread: the frames alone), and the
// load average.
void BM_TapToHint(benchmark::State& state, const char* stop, int ahead, bool thread) {
  double frames = 0, seconds = 0, states = 0, cpu = 0, load = load_average();
  for (auto _ : state) {
    state.PauseTiming();
    Harness h{std::string(KARAKURI_CONTENT_DIR)};
    if (!reach(h, stop, states)) {
      state.SkipWithError("cannot reach the start state");
      return;
    }
    auto* hints = karakuri::controller_of<karakuri::HintManager>(h.engine.find("HintManager"));
    karakuri::HintManager::set_search_thread(thread);
    Frames run{thread};
    double cpu_at = thread_cpu_seconds();
    state.ResumeTiming();
    if (ahead >= 0) {
      karakuri::HintManager::set_search_ahead(true);
      while (hints->search_frame() < 0) run.run(h.engine);
      for (int i = 0; i < ahead; ++i) run.run(h.engine);
    }
    hints->AAAAHint_open();
    while (hints->searching()) run.run(h.engine);
    frames = static_cast<double>(hints->last_wait_frames());
    seconds = hints->last_wait_seconds();
    // The rest of the search, had the tap come before it was done.
    while (hints->search_running()) run.run(h.engine);
    state.PauseTiming();
    cpu = thread_cpu_seconds() - cpu_at;
    karakuri::HintManager::set_search_ahead(false);
    karakuri::HintManager::set_search_thread(false);
    state.ResumeTiming();
  }
  state.counters["frames"] = frames;
  state.counters["wall_s"] = seconds;
  state.counters["states"] = states;
  state.counters["cpu_s"] = cpu;
  state.counters["load"] = load;
}

#define TAP_TO_HINT(name, stop)                                                                                   \
  BENCHMARK_CAPTURE(BM_TapToHint, name##_at_tap, stop, -1, false)->Unit(benchmark::kMillisecond)->Iterations(1);  \
  BENCHMARK_CAPTURE(BM_TapToHint, name##_ahead_0s, stop, 0, false)->Unit(benchmark::kMillisecond)->Iterations(1); \
  BENCHMARK_CAPTURE(BM_TapToHint, name##_ahead_10s, stop, 600, false)->Unit(benchmark::kMillisecond)->Iterations(1)
// The same with the search in its thread.
#define TAP_TO_HINT_THREAD(name, stop)                                                                                 \
  BENCHMARK_CAPTURE(BM_TapToHint, name##_thread_at_tap, stop, -1, true)->Unit(benchmark::kMillisecond)->Iterations(1); \
  BENCHMARK_CAPTURE(BM_TapToHint, name##_thread_ahead_0s, stop, 0, true)                                               \
      ->Unit(benchmark::kMillisecond)                                                                                  \
      ->Iterations(1);                                                                                                 \
  BENCHMARK_CAPTURE(BM_TapToHint, name##_thread_ahead_10s, stop, 600, true)                                            \
      ->Unit(benchmark::kMillisecond)                                                                                  \
      ->Iterations(1)

// The cost of the game's frames once the search ahead is done and nothing
// changes (before stage 12), with and without searching ahead: the check of
// whether the state moved on is all that is left.
void BM_IdleFrames(benchmark::State& state, bool ahead) {
  Harness h{std::string(KARAKURI_CONTENT_DIR)};
  double unused = 0;
  if (!reach(h, "# ---- 12.", unused)) {
    state.SkipWithError("cannot reach the start state");
    return;
  }
  auto* hints = karakuri::controller_of<karakuri::HintManager>(h.engine.find("HintManager"));
  karakuri::HintManager::set_search_ahead(ahead);
  for (int i = 0; i < 6000 && (hints->search_frame() < 0 || hints->search_running()) && ahead; ++i) h.engine.frame();
  for (auto _ : state) h.engine.frame();
  karakuri::HintManager::set_search_ahead(false);
}
// The bytes the heap holds in use now (every arena, and blocks of their own).
double heap_in_use() {
  struct mallinfo2 m = mallinfo2();
  return static_cast<double>(m.uordblks + m.hblkhd);
}

// The memory of the hint's search at the lock-1 step: each part of the
// search's own at its largest (in KiB, looked at after every slice of 10 ms);
// the heap's growth with the search made but not run, at its largest, with
// the search done (holding its answer) and once the search is gone; and
// what a second engine with the game scene (the hint worker's) costs.
void BM_SearchMemory(benchmark::State& state) {
  Harness h{std::string(KARAKURI_CONTENT_DIR)};
  double states = 0;
  if (!reach(h, "lock1", states)) {
    state.SkipWithError("cannot reach the start state");
    return;
  }
  karakuri::StepSearch::Memory most;
  double heap_peak = 0, heap_after = 0, heap_unstarted = 0, heap_done = 0;
  for (auto _ : state) {
    const double heap_at = heap_in_use();
    {
      karakuri::StepSearch search(h.engine, karakuri::hint_search_options(h.engine));
      heap_unstarted = heap_in_use() - heap_at;
      while (search.run(std::chrono::milliseconds(10)) == karakuri::StepSearch::Status::Running) {
        karakuri::StepSearch::Memory m = search.memory();
        if (m.total() > most.total()) most = m;
        heap_peak = std::max(heap_peak, heap_in_use() - heap_at);
      }
      states = static_cast<double>(search.states());
      heap_done = heap_in_use() - heap_at;
    }
    heap_after = heap_in_use() - heap_at;
  }
  const double engine_at = heap_in_use();
  {
    karakuri::RecordingServices services;
    karakuri::Engine second(h.engine.content(), services.services());
    second.load_scene("GameScene");
    state.counters["engine_kib"] = (heap_in_use() - engine_at) / 1024;
  }
  auto kib = [](std::size_t bytes) { return static_cast<double>(bytes) / 1024; };
  state.counters["states"] = states;
  state.counters["nodes_kib"] = kib(most.nodes);
  state.counters["frontier_kib"] = kib(most.frontier);
  state.counters["keys_kib"] = kib(most.keys);
  state.counters["seen_kib"] = kib(most.seen);
  state.counters["looks_kib"] = kib(most.looks);
  state.counters["shares_kib"] = kib(most.shares);
  state.counters["search_kib"] = kib(most.total());
  state.counters["heap_peak_kib"] = heap_peak / 1024;
  state.counters["heap_unstarted_kib"] = heap_unstarted / 1024;
  state.counters["heap_done_kib"] = heap_done / 1024;
  state.counters["heap_after_kib"] = heap_after / 1024;
}
BENCHMARK(BM_SearchMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

// What the game's thread pays to hand a state to the search's thread: the
// state taken by name and place, and (on the worker's side) put into the
// second engine.
void BM_PortableState(benchmark::State& state, bool put) {
  Harness h{std::string(KARAKURI_CONTENT_DIR)};
  Harness second{std::string(KARAKURI_CONTENT_DIR)};
  if (!run_full_until(h, "# ---- 12.") || !second.engine.load_scene("GameScene")) {
    state.SkipWithError("cannot reach the start state");
    return;
  }
  karakuri::PortableState taken = karakuri::PortableState::of(h.engine);
  std::string error;
  for (auto _ : state) {
    if (put)
      benchmark::DoNotOptimize(taken.put(second.engine, error));
    else
      benchmark::DoNotOptimize(karakuri::PortableState::of(h.engine));
  }
  state.counters["objects"] = static_cast<double>(taken.objects.size());
}
BENCHMARK_CAPTURE(BM_PortableState, take, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PortableState, put, true)->Unit(benchmark::kMicrosecond);

BENCHMARK_CAPTURE(BM_IdleFrames, without_search_ahead, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_IdleFrames, with_search_ahead, true)->Unit(benchmark::kMicrosecond);

TAP_TO_HINT(lock1, "lock1");
TAP_TO_HINT(stage2, "# ---- 2.");
TAP_TO_HINT(stage7, "# ---- 7.");
TAP_TO_HINT(stage12, "# ---- 12.");
TAP_TO_HINT(stage21, "# ---- 21.");
TAP_TO_HINT_THREAD(lock1, "lock1");
TAP_TO_HINT_THREAD(stage7, "# ---- 7.");

}  // namespace

BENCHMARK_MAIN();
