// What one frame of the game scene costs with nothing happening: the three
// controllers' frame ticks (which write all 93 saved keys every frame) and
// the store's end-of-frame commit, plus the saved-key walk on its own.
#include <benchmark/benchmark.h>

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

// The per-frame save of 93 keys through slots resolved once, against the
// same through lookups by key text.
void BM_SaveBySlot(benchmark::State& state) {
  karakuri::MemoryStore store;
  std::vector<karakuri::Store::Slot> slots;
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
  for (int i = 0; i < 93; ++i) keys.push_back("KEY_" + std::to_string(i));
  for (auto _ : state) {
    for (auto& key : keys) store.set(key, 0);
    store.commit();
  }
}
BENCHMARK(BM_SaveByKey);

}  // namespace

BENCHMARK_MAIN();
