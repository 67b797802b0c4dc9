// What the game scene keeps in the store and what it does not: the exact
// set of saved keys, the inventory's write order, and the state that a
// fresh game scene over the same store starts again from nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "explore/move_manager.h"
#include "inventory/item_manager.h"
#include "puzzles/button_pass_manager.h"
#include "support/fixture.h"
#include "support/recording_store.h"

namespace karakuri {
namespace {

// A saved key and the setting it holds: a field, or entry `index` of an
// integer list.
struct Key {
  std::string key;
  std::string field;
  int index = -1;
};

std::vector<Key> exploration_keys() {
  std::vector<Key> keys;
  for (int n = 1; n <= 25; ++n)
    keys.push_back({"KEY_T" + std::to_string(n) + "OPEN", "t" + std::to_string(n) + "open"});
  keys.push_back({"KEY_KAKURE", "kakure_In"});
  keys.push_back({"KEY_LAST", "last_In"});
  return keys;
}

std::vector<Key> inventory_keys() {
  std::vector<Key> keys;
  for (int n = 1; n <= 30; ++n) keys.push_back({"KEY_HAVEITEM" + std::to_string(n), "haveItem" + std::to_string(n)});
  const std::vector<Key> flags = {
      {"KEY_TANAOPEN", "tanaopen_In"}, {"KEY_TANAOPEN2", "tanaopen2_In"}, {"KEY_KEY", "key_In"},
      {"KEY_KEY2", "key2_In"},         {"KEY_FIRE", "fire_In"},           {"KEY_FIRE2", "fire2_In"},
      {"KEY_WATER", "water_In"},       {"KEY_WATER2", "water2_In"},       {"KEY_YOGORE", "yogore_In"},
      {"KEY_TOTTE", "totte_In"},       {"KEY_TOTTE2", "totte2_In"},       {"KEY_CANDLE", "candle_In"},
      {"KEY_TAMA", "tama_In"},         {"KEY_TAMA2", "tama2_In"},         {"KEY_TAMA3", "tama3_In"},
      {"KEY_TAMA4", "tama4_In"},       {"KEY_TAMA5", "tama5_In"},         {"KEY_TAMA6", "tama6_In"},
      {"KEY_TAMA7", "tama7_In"},       {"KEY_TAMA8", "tama8_In"},         {"KEY_TAMA9", "tama9_In"},
      {"KEY_TAMA10", "tama10_In"},     {"KEY_PANEL1A", "Panel1_In", 0},   {"KEY_PANEL1B", "Panel1_In", 1},
      {"KEY_PANEL1C", "Panel1_In", 2}, {"KEY_PANEL2A", "Panel2_In", 0},   {"KEY_PANEL2B", "Panel2_In", 1},
      {"KEY_PANEL2C", "Panel2_In", 2}, {"KEY_PANEL3A", "Panel3_In", 0},   {"KEY_PANEL3B", "Panel3_In", 1},
      {"KEY_RAKUGAKI", "rakugaki_In"}, {"KEY_NEZI", "nezi_In"},           {"KEY_NEZI2", "nezi2_In"},
      {"KEY_WINE", "wine_In"},         {"KEY_PENTI", "penti_In"},         {"KEY_KAMI", "kami_In"},
  };
  keys.insert(keys.end(), flags.begin(), flags.end());
  return keys;
}

std::int32_t& value_of(Component& c, const std::string& field, int index = -1) {
  const Field* f = c.field(field);
  if (!f) {
    ADD_FAILURE() << "no field " << field;
    std::abort();
  }
  if (index < 0) return *static_cast<std::int32_t*>(f->target);
  return static_cast<std::vector<std::int32_t>*>(f->target)->at(static_cast<std::size_t>(index));
}

using testing::RecordingStore;

struct GameScene {
  testing::Harness h;
  Component& mm = h.add("MoveManager");
  Component& im = h.add("ItemManager");
  Component& bp = h.add("ButtonPassManager");
};

TEST(AuditSaved, OneFrameLeavesExactlyTheSavedKeysInTheStore) {
  GameScene s;
  s.h.start();
  s.h.frames(1);
  std::vector<std::string> expected;
  for (const auto& k : exploration_keys()) expected.push_back(k.key);
  for (const auto& k : inventory_keys()) expected.push_back(k.key);
  std::sort(expected.begin(), expected.end());
  std::vector<std::string> stored;
  for (const auto& [key, value] : s.h.store.entries()) {
    stored.push_back(key);
    EXPECT_EQ(value, 0) << key;
  }
  EXPECT_EQ(stored, expected) << "nothing else of the game scene is saved";
}

TEST(AuditSaved, InventoryWritesItsKeysInKeyOrderEveryFrame) {
  GameScene s;
  RecordingStore store;
  s.h.engine.set_store(store);
  s.h.start();
  const auto keys = inventory_keys();
  std::vector<std::string> order;
  order.reserve(keys.size());
  for (const auto& k : keys) order.push_back(k.key);
  // Every value changes from one frame to the next, so every key is part of
  // each frame's transaction, in the order it was written.
  for (std::int32_t value : {1, 0, 1}) {
    SCOPED_TRACE(value);
    for (const auto& k : keys) value_of(s.im, k.field, k.index) = value;
    store.transactions.clear();
    s.h.frames(1);
    ASSERT_EQ(store.transactions.size(), 1u) << "one transaction a frame";
    std::vector<std::string> mine;
    for (const std::string& key : store.transactions.front())
      if (std::find(order.begin(), order.end(), key) != order.end()) mine.push_back(key);
    EXPECT_EQ(mine, order);
    for (const auto& k : keys) EXPECT_EQ(store.get(k.key, -1), value) << k.key;
  }
}

// State that lives only as long as the game scene: set during play, it is
// back at its starting value when the game scene is entered again over the
// same store (title, then continue).
struct Unsaved {
  const char* type;
  const char* field;
  int index;
  std::int32_t during_play;
};

const Unsaved kUnsaved[] = {
    {"MoveManager", "door", -1, 1},
    {"MoveManager", "BGMOFF_In", -1, 1},
    {"MoveManager", "BGM_In", -1, 1},
    {"MoveManager", "Kouryaku_In", -1, 1},
    {"MoveManager", "KouryakuPage_In", -1, 5},
    {"MoveManager", "NoBack_In", -1, 1},
    {"MoveManager", "NoBack2_In", -1, 1},
    {"MoveManager", "Back2_In", -1, 1},
    {"ItemManager", "item_Flame_Set", -1, 8},
    {"ItemManager", "Coin_In", 0, 3},
    {"ItemManager", "Coin_In", 1, 2},
    {"ItemManager", "Coin_In", 2, 1},
    {"ItemManager", "Set_In", 0, 1},
    {"ItemManager", "Set_In", 5, 3},
    {"ButtonPassManager", "buttonNo", -1, 6},
    {"ButtonPassManager", "Candle_In", 0, 1},
    {"ButtonPassManager", "Tentou1_In", 1, 1},
};

TEST(AuditSaved, ReenteringTheGameSceneStartsTheUnsavedStateAfresh) {
  GameScene play;
  play.h.start();
  auto component = [](GameScene& s, const std::string& type) -> Component& {
    return type == "MoveManager" ? s.mm : type == "ItemManager" ? s.im : s.bp;
  };
  for (const Unsaved& u : kUnsaved) value_of(component(play, u.type), u.field, u.index) = u.during_play;
  // Progress that is saved: the door item is held and lock 4 is open.
  value_of(play.im, "haveItem18") = 1;
  value_of(play.mm, "t4open") = 1;
  play.h.frames(1);

  GameScene again;
  for (const auto& [key, value] : play.h.store.entries()) again.h.store.set(key, value);
  ObjectRef* lock4 = &again.mm.field("T4OPEN")->object();
  (*lock4)->hide();
  again.h.start();
  for (const Unsaved& u : kUnsaved)
    EXPECT_EQ(value_of(component(again, u.type), u.field, u.index), 0) << u.type << "." << u.field << " " << u.index;
  EXPECT_EQ(value_of(again.im, "haveItem18"), 1) << "item 18 is still held while the door is locked again";
  EXPECT_TRUE((*lock4)->active()) << "lock 4's objects show at once";
  EXPECT_EQ(again.h.engine.pending_calls(), 0u) << "without the wipe";
  EXPECT_EQ(*static_cast<std::string*>(again.mm.field("wallNo")->target), "SYOMEN");
}

}  // namespace
}  // namespace karakuri
