// What one frame of the game scene costs with nothing happening: the three
// controllers' frame ticks (which write all 93 saved keys every frame) and
// the store's end-of-frame commit, on a bare fixture and on the real game
// scene, idle and with one saved value changing; plus the saved-key walk on
// its own. And what loading the game scene costs: the whole load (reading
// and checking every scene file and building the tree) from the sources and
// from the built scene file, and the JSON parse of the sources and the
// decoding of the built file alone.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

#include "explore/move_manager.h"
#include "inventory/item_manager.h"
#include "platform/built_scene.h"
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

// The bytes and read calls of this process so far (/proc/self/io), to count
// what a load reads.
struct ReadCount {
  double bytes = 0, calls = 0;
  static ReadCount now() {
    ReadCount c;
    std::ifstream io("/proc/self/io");
    std::string key;
    double value = 0;
    while (io >> key >> value) {
      if (key == "rchar:") c.bytes = value;
      if (key == "syscr:") c.calls = value;
    }
    return c;
  }
};

// The whole load of the game scene: reading its files, checking and
// building the tree. From the sources (scene file and parts, as
// karakuri-sim and the tests load it) or from the build's one built scene
// file (as the game loads it). Counters: what one load reads.
void load_game_scene(benchmark::State& state, bool built) {
  Harness h{std::string(KARAKURI_CONTENT_DIR)};
  std::string error;
  // Picture sizes from the manifest, as in the game, so only the scene
  // files are read.
  if (!h.engine.content().use_manifest(std::string(KARAKURI_BENCH_ASSETS) + "/pictures/manifest.txt", error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  if (built) h.engine.content().use_built_scenes(std::string(KARAKURI_BENCH_ASSETS) + "/scenes");
  ReadCount before = ReadCount::now();
  std::size_t loads = 0;
  for (auto _ : state) {
    if (!h.engine.load_scene("GameScene", &error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    ++loads;
  }
  ReadCount after = ReadCount::now();
  state.counters["KiB_read"] = (after.bytes - before.bytes) / 1024 / static_cast<double>(loads);
  state.counters["read_calls"] = (after.calls - before.calls) / static_cast<double>(loads);
}
void BM_LoadGameScene(benchmark::State& state) { load_game_scene(state, false); }
BENCHMARK(BM_LoadGameScene)->Unit(benchmark::kMillisecond);
void BM_LoadBuiltGameScene(benchmark::State& state) { load_game_scene(state, true); }
BENCHMARK(BM_LoadBuiltGameScene)->Unit(benchmark::kMillisecond);

// The decoding of the built game scene file from memory (the file read
// once before), against the JSON parse of its sources below.
void BM_DecodeBuiltGameScene(benchmark::State& state) {
  std::ifstream in(std::string(KARAKURI_BENCH_ASSETS) + "/scenes/GameScene.scene", std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  std::string error;
  for (auto _ : state) {
    nlohmann::json doc;
    if (!karakuri::decode_built_scene(bytes.str(), "GameScene.scene", doc, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    benchmark::DoNotOptimize(doc);
  }
  state.counters["KiB"] = static_cast<double>(bytes.str().size()) / 1024;
}
BENCHMARK(BM_DecodeBuiltGameScene)->Unit(benchmark::kMillisecond);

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
