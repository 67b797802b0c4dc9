// What one frame of the game scene costs with nothing happening: the three
// controllers' frame ticks (which write all 93 saved keys every frame) and
// the store's end-of-frame commit, on a bare fixture and on the real game
// scene, idle and with one saved value changing; plus the saved-key walk on
// its own. And what loading the game scene costs: the whole load (reading
// and checking every scene file and building the tree), and the JSON parse
// of its files alone.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

#include "explore/move_manager.h"
#include "inventory/item_manager.h"
#include "puzzles/button_pass_manager.h"
#include "support/fixture.h"

namespace {

using karakuri::testing::Harness;

void BM_IdleGameFrame(benchmark::State& state) {
  Harness h;
  h.add("MoveManager");
  h.add("ItemManager");
  h.add("ButtonPassManager");
  h.start();
  for (auto _ : state) h.engine.frame();
}
BENCHMARK(BM_IdleGameFrame);

// The real game scene, with every object the content holds.
void BM_IdleRealGameFrame(benchmark::State& state) {
  Harness h{std::string(KARAKURI_CONTENT_DIR)};
  std::string error;
  if (!h.engine.load_scene("GameScene", &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  h.engine.frame();
  for (auto _ : state) h.engine.frame();
}
BENCHMARK(BM_IdleRealGameFrame);

void BM_LoadGameScene(benchmark::State& state) {
  Harness h{std::string(KARAKURI_CONTENT_DIR)};
  std::string error;
  for (auto _ : state)
    if (!h.engine.load_scene("GameScene", &error)) {
      state.SkipWithError(error.c_str());
      return;
    }
}
BENCHMARK(BM_LoadGameScene)->Unit(benchmark::kMillisecond);

// The JSON parse of every scene file from memory (the files read once
// before), the part a build step could do in advance.
void BM_ParseSceneFiles(benchmark::State& state) {
  std::vector<std::string> texts;
  std::size_t bytes = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(std::string(KARAKURI_CONTENT_DIR) + "/scenes"))
    if (entry.path().extension() == ".json") {
      std::ifstream in(entry.path());
      std::ostringstream text;
      text << in.rdbuf();
      texts.push_back(text.str());
      bytes += texts.back().size();
    }
  for (auto _ : state)
    for (const std::string& text : texts) benchmark::DoNotOptimize(nlohmann::json::parse(text));
  state.counters["files"] = static_cast<double>(texts.size());
  state.counters["KiB"] = static_cast<double>(bytes) / 1024;
}
BENCHMARK(BM_ParseSceneFiles)->Unit(benchmark::kMillisecond);

// The same with one saved value flipping every frame, so each frame writes
// and commits one change.
void BM_ChangedValueRealGameFrame(benchmark::State& state) {
  Harness h{std::string(KARAKURI_CONTENT_DIR)};
  std::string error;
  if (!h.engine.load_scene("GameScene", &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  auto* move = h.engine.find("MoveManager");
  karakuri::Component* controller = move ? move->components().front().get() : nullptr;
  const karakuri::Field* field = nullptr;
  if (controller)
    for (const karakuri::Field& f : controller->fields())
      if (f.name == "t1open") field = &f;
  if (!field) {
    state.SkipWithError("no MoveManager.t1open in the game scene");
    return;
  }
  auto* value = static_cast<std::int32_t*>(field->target);
  h.engine.frame();
  for (auto _ : state) {
    *value ^= 1;
    h.engine.frame();
  }
}
BENCHMARK(BM_ChangedValueRealGameFrame);

// The per-frame save of 93 keys through slots resolved once, against the
// same through lookups by key text.
void BM_SaveBySlot(benchmark::State& state) {
  karakuri::MemoryStore store;
  std::vector<karakuri::Store::Slot> slots;
  slots.reserve(93);
  for (int i = 0; i < 93; ++i) slots.push_back(store.slot("KEY_" + std::to_string(i)));
  for (auto _ : state) {
    for (auto slot : slots) store.set(slot, 0);
    store.commit();
  }
}
BENCHMARK(BM_SaveBySlot);

void BM_SaveByKey(benchmark::State& state) {
  karakuri::MemoryStore store;
  std::vector<std::string> keys;
  keys.reserve(93);
  for (int i = 0; i < 93; ++i) keys.push_back("KEY_" + std::to_string(i));
  for (auto _ : state) {
    for (auto& key : keys) store.set(key, 0);
    store.commit();
  }
}
BENCHMARK(BM_SaveByKey);

// A changed frame's commit to a store file on disk: in WAL mode with
// synchronous=NORMAL the commit waits for no sync of the disk.
void BM_CommitChangedValueToFile(benchmark::State& state) {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("karakuri-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  {
    karakuri::SqliteStore store((dir / "store.sqlite3").string());
    karakuri::Store::Slot slot = store.slot("KEY_T1OPEN");
    std::int32_t v = 0;
    for (auto _ : state) {
      store.set(slot, v ^= 1);
      store.commit();
    }
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_CommitChangedValueToFile);

}  // namespace

BENCHMARK_MAIN();
