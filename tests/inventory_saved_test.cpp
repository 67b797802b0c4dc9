// Saved items and world flags: restore at scene start, the per-frame save,
// the world-flag display and the reset.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "explore/move_manager.h"
#include "inventory/item_manager.h"
#include "support/fixture.h"
#include "support/scratch.h"

namespace karakuri {
namespace {

// Checks the way saved values travel: at scene start from the store into the ItemManager's fields,
// and at each frame from the fields back into the store and onto the screen objects. The fixture
// does not start the scene itself, because a test has to fill the store before h.start() for the
// restore to see it. Most tests walk one table that pairs every key with its field, so a key tied
// to the wrong field shows up as a wrong value or a wrong sum.
struct Scene {
  testing::Harness h;
  ItemManager& im = h.add_as<ItemManager>("ItemManager");
  MoveManager& mm = h.add_as<MoveManager>("MoveManager");
};

using Value = std::function<std::int32_t&(ItemManager&)>;
// The accessor takes the ItemManager as an argument, so one table serves any number of scenes, and
// it gives a reference so that tests can write the field as well as read it.
struct Saved {
  std::string key;
  Value value;
};

// The 66 saved keys in the order they are written, with their fields.
std::vector<Saved> saved_keys() {
  // 30 item keys and 36 flags make up the 66. The numbering differs by kind: KEY_TAMA without a
  // number is tama_In[1], and the letters A, B and C of a panel are places 0, 1 and 2. Panel 3 has
  // keys for A and B alone.
  std::vector<Saved> keys;
  for (int n = 1; n <= 30; ++n)
    keys.push_back(
        {"KEY_HAVEITEM" + std::to_string(n), [n](ItemManager& im) -> std::int32_t& { return im.haveItem[n]; }});
// The field is pasted in as text, so an indexed one such as tama_In[1] works too. The written
// return type matters: without it the lambda would return a copy, which does not fit Value.
#define FLAG(key, field) keys.push_back({key, [](ItemManager& im) -> std::int32_t& { return im.field; }})
  FLAG("KEY_TANAOPEN", tanaopen_In);
  FLAG("KEY_TANAOPEN2", tanaopen2_In);
  FLAG("KEY_KEY", key_In);
  FLAG("KEY_KEY2", key2_In);
  FLAG("KEY_FIRE", fire_In);
  FLAG("KEY_FIRE2", fire2_In);
  FLAG("KEY_WATER", water_In);
  FLAG("KEY_WATER2", water2_In);
  FLAG("KEY_YOGORE", yogore_In);
  FLAG("KEY_TOTTE", totte_In);
  FLAG("KEY_TOTTE2", totte2_In);
  FLAG("KEY_CANDLE", candle_In);
  FLAG("KEY_TAMA", tama_In[1]);
  FLAG("KEY_TAMA2", tama_In[2]);
  FLAG("KEY_TAMA3", tama_In[3]);
  FLAG("KEY_TAMA4", tama_In[4]);
  FLAG("KEY_TAMA5", tama_In[5]);
  FLAG("KEY_TAMA6", tama_In[6]);
  FLAG("KEY_TAMA7", tama_In[7]);
  FLAG("KEY_TAMA8", tama_In[8]);
  FLAG("KEY_TAMA9", tama_In[9]);
  FLAG("KEY_TAMA10", tama_In[10]);
  FLAG("KEY_PANEL1A", Panel_In[1][0]);
  FLAG("KEY_PANEL1B", Panel_In[1][1]);
  FLAG("KEY_PANEL1C", Panel_In[1][2]);
  FLAG("KEY_PANEL2A", Panel_In[2][0]);
  FLAG("KEY_PANEL2B", Panel_In[2][1]);
  FLAG("KEY_PANEL2C", Panel_In[2][2]);
  FLAG("KEY_PANEL3A", Panel_In[3][0]);
  FLAG("KEY_PANEL3B", Panel_In[3][1]);
  FLAG("KEY_RAKUGAKI", rakugaki_In);
  FLAG("KEY_NEZI", nezi_In);
  FLAG("KEY_NEZI2", nezi2_In);
  FLAG("KEY_WINE", wine_In);
  FLAG("KEY_PENTI", penti_In);
  FLAG("KEY_KAMI", kami_In);
#undef FLAG
  return keys;
}

// Serves as a check on all fields at once: when one key was stored as 1, a sum of 1 together with
// that field at 1 means no other field was raised.
std::int32_t sum_of_saved(ItemManager& im) {
  std::int32_t sum = 0;
  for (auto& s : saved_keys()) sum += s.value(im);
  return sum;
}

TEST(InventorySaved, EachKeyRestoresItsOwnFieldAndOnlyAStoredOne) {
  for (auto& saved : saved_keys()) {
    SCOPED_TRACE(saved.key);
    Scene one;
    // Stored before the start, since the restore happens there.
    one.h.store.set(saved.key, 1);
    one.h.start();
    EXPECT_EQ(saved.value(one.im), 1);
    EXPECT_EQ(sum_of_saved(one.im), 1);

    Scene two;
    // Only a stored 1 counts as set; 2 stands for any other value and leaves the field at 0.
    two.h.store.set(saved.key, 2);
    two.h.start();
    EXPECT_EQ(sum_of_saved(two.im), 0);
    two.h.frames(1);
    EXPECT_EQ(two.h.store.get(saved.key, -1), 0) << "a value other than 1 is overwritten with 0";
  }
}

TEST(InventorySaved, EmptyStoreGivesAllKeysZeroAfterOneFrameAndHidesWorldObjects) {
  Scene s;
  s.h.start();
  s.h.frames(1);
  // The -1 is what a missing key would give, so a 0 here proves that the key was really written.
  for (auto& saved : saved_keys()) EXPECT_EQ(s.h.store.get(saved.key, -1), 0) << saved.key;
  for (SceneObject* o : std::initializer_list<SceneObject*>{s.im.Rakugaki_Go, s.im.Tama_Go[1], s.im.TamaHiki_Go[10],
                                                            s.im.Nezi2Hiki_Go, s.im.Panel_Go[3][2]})
    EXPECT_FALSE(o->active()) << o->name();
}

TEST(InventorySaved, EveryFrameWritesTheFieldsCurrentValues) {
  Scene s;
  s.h.start();
  auto keys = saved_keys();
  // Raises every second field and leaves its neighbours at 0, so two adjacent keys that were
  // swapped would both come out wrong: KEY_HAVEITEM1 must be 1 and KEY_HAVEITEM2 must be 0.
  for (std::size_t i = 0; i < keys.size(); i += 2) keys[i].value(s.im) = 1;
  s.h.frames(1);
  for (std::size_t i = 0; i < keys.size(); ++i)
    EXPECT_EQ(s.h.store.get(keys[i].key, -1), i % 2 == 0 ? 1 : 0) << keys[i].key;
  // Also unchanged values are written again: a key changed behind the
  // controller's back is put right at the next frame.
  s.h.store.set("KEY_HAVEITEM2", 7);
  s.h.frames(1);
  EXPECT_EQ(s.h.store.get("KEY_HAVEITEM2", -1), 0);
}

// The frame tick passes over its drawing while nothing it draws from has
// changed; whatever changes, what it draws from or an object it draws (as
// a state put back by the hints search would), the next frame draws right.
TEST(InventorySaved, TheDrawFollowsEveryChangeAfterFramesOfNoChange) {
  // Each case pairs a change with a test for the right picture after it. The test must fail
  // straight after the change and hold one frame later.
  struct Case {
    const char* name;
    std::function<void(Scene&)> change;
    std::function<bool(Scene&)> drawn;
  };
  const std::vector<Case> cases = {
      {"a pick-up spot hidden behind its back", [](Scene& s) { s.im.Item_Ari[3]->hide(); },
       [](Scene& s) { return s.im.Item_Ari[3]->active(); }},
      {"the selection frame moved", [](Scene& s) { s.im.Item_Flame->set_position(0, 0, 0); },
       [](Scene& s) {
         // Nothing is selected in this case, so the right place is the resting one.
         return s.im.Item_Flame->position() == Vec3{290, -505, 0};
       }},
      {"a slot selected", [](Scene& s) { s.im.item_Flame_Set = 3; },
       [](Scene& s) {
         // Any place other than the resting one will do here; the exact positions of the slots are
         // not this test's concern.
         return !(s.im.Item_Flame->position() == Vec3{290, -505, 0});
       }},
      {"a slot selected and a pick-up spot hidden",
       [](Scene& s) {
         // Changes a value the drawing reads and an object it draws in the same frame, so handling
         // the first must not hide the second.
         s.im.item_Flame_Set = 3;
         s.im.Item_Ari[3]->hide();
       },
       [](Scene& s) {
         return !(s.im.Item_Flame->position() == Vec3{290, -505, 0}) && s.im.Item_Ari[3]->active();
       }},
      {"a slot's picture changed", [](Scene& s) { s.im.Item_Icon[2]->set_picture(s.im.item[2].at(1)); },
       [](Scene& s) { return s.im.Item_Icon[2]->shows(s.im.item[2], 0); }},
      {"an item found", [](Scene& s) { s.im.haveItem[3] = 1; },
       [](Scene& s) { return !s.im.Item_Ari[3]->active() && s.h.store.get("KEY_HAVEITEM3", -1) == 1; }},
      {"a piece put on the board", [](Scene& s) { s.im.Set_In[2] = 1; },
       [](Scene& s) { return s.im.Set_Go[2]->active(); }},
      {"a coin put on a spot", [](Scene& s) { s.im.Coin_In[1] = 2; },
       [](Scene& s) { return s.im.Coin_Go[1]->picture() == s.im.Coin_Sp[2].at(2); }},
      {"a lock of the exploration controller opened", [](Scene& s) { s.mm.topen[7] = 1; },
       [](Scene& s) { return s.im.Item_Kesi[3]->active(); }},
      {"a saved value changed in the store", [](Scene& s) { s.h.store.set("KEY_HAVEITEM2", 7); },
       [](Scene& s) { return s.h.store.get("KEY_HAVEITEM2", -1) == 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene s;
    s.h.start();
    // Several frames without a change bring the tick to the point where it passes over its
    // drawing; only then does the change put the skipping to the test.
    s.h.frames(3);
    c.change(s);
    // Guards the case itself: if the picture were already right, the check after the frame would
    // pass without any drawing.
    EXPECT_FALSE(c.drawn(s)) << "the change leaves something to draw";
    s.h.frames(1);
    EXPECT_TRUE(c.drawn(s));
  }
}

TEST(InventorySaved, FanEndStateIsShownAgainAtSceneStart) {
  Scene s;
  // Item 17 is what the fan yields, so a saved 1 means the fan has already been used.
  s.h.store.set("KEY_HAVEITEM17", 1);
  // Both objects are hidden before the start, so the one seen afterwards must have been shown by
  // the restore.
  s.im.Utiwa_Go[0]->hide();
  s.im.Utiwa_Go[1]->hide();
  s.h.start();
  EXPECT_TRUE(s.im.Utiwa_Go[1]->active());
  EXPECT_FALSE(s.im.Utiwa_Go[0]->active());
}

TEST(InventorySaved, WorldFlagDisplay) {
  struct Case {
    const char* name;
    std::vector<std::string> keys;
    // A function rather than a list, because the objects belong to a scene that is built anew for
    // each case.
    std::function<std::vector<SceneObject*>(ItemManager&)> shown;
  };
  const std::vector<Case> cases = {
      {"tama",
       {"KEY_TAMA"},
       [](ItemManager& im) -> std::vector<SceneObject*> {
         // KEY_TAMA shows a second object, TamaHiki_Go2, besides the pair with its own number;
         // KEY_TAMA3 has such an extra too, while KEY_TAMA7 shows the pair alone.
         return {im.Tama_Go[1], im.TamaHiki_Go[1], im.TamaHiki_Go2};
       }},
      {"tama3",
       {"KEY_TAMA3"},
       [](ItemManager& im) -> std::vector<SceneObject*> {
         return {im.Tama_Go[3], im.TamaHiki_Go[3], im.Tama3Hiki_Go2};
       }},
      {"tama7",
       {"KEY_TAMA7"},
       [](ItemManager& im) -> std::vector<SceneObject*> {
         return {im.Tama_Go[7], im.TamaHiki_Go[7]};
       }},
      {"panel 1 both",
       {"KEY_PANEL1A", "KEY_PANEL1B"},
       [](ItemManager& im) -> std::vector<SceneObject*> {
         // The third pair of panel 1 appears once both A and B are set, with KEY_PANEL1C still at
         // 0. That key on its own shows nothing, as a later case checks.
         return {im.Panel_Go[1][0],     im.Panel_Go[1][1],     im.Panel_Go[1][2],
                 im.PanelHiki_Go[1][0], im.PanelHiki_Go[1][1], im.PanelHiki_Go[1][2]};
       }},
      {"panel 1 first only",
       {"KEY_PANEL1A"},
       [](ItemManager& im) -> std::vector<SceneObject*> {
         return {im.Panel_Go[1][0], im.PanelHiki_Go[1][0]};
       }},
      {"panel 1 third entry shows nothing", {"KEY_PANEL1C"}, [](ItemManager&) { return std::vector<SceneObject*>{}; }},
      {"panel 2 third",
       {"KEY_PANEL2C"},
       [](ItemManager& im) -> std::vector<SceneObject*> {
         // Panel 2 differs from panel 1 here: the third place follows its own key, even with A and
         // B unset.
         return {im.Panel_Go[2][2], im.PanelHiki_Go[2][2]};
       }},
      {"panel 3 both",
       {"KEY_PANEL3A", "KEY_PANEL3B"},
       [](ItemManager& im) -> std::vector<SceneObject*> {
         // Panel_Go[3][2] has no key of its own and comes with the pair A and B. The third
         // PanelHiki_Go object is left out of the expected ones.
         return {im.Panel_Go[3][0], im.Panel_Go[3][1], im.Panel_Go[3][2], im.PanelHiki_Go[3][0], im.PanelHiki_Go[3][1]};
       }},
      {"nezi2",
       {"KEY_NEZI2"},
       [](ItemManager& im) -> std::vector<SceneObject*> {
         return {im.Nezi2_Go, im.Nezi2Hiki_Go};
       }},
      {"fire",
       {"KEY_FIRE"},
       [](ItemManager& im) -> std::vector<SceneObject*> {
         return {im.Fire_Go, im.FireHiki_Go};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene s;
    for (auto& key : c.keys) s.h.store.set(key, 1);
    s.h.start();
    s.h.frames(1);
    std::vector<SceneObject*> expected = c.shown(s.im);
    // The full set of objects to check, not just the expected ones, so that a key showing
    // something it should not is caught as well. A new world object needs an entry here to be
    // covered.
    std::vector<SceneObject*> world = {s.im.Rakugaki_Go,   s.im.Totte_Go,       s.im.Totte2Hiki_Go,  s.im.Wine_Go,
                                       s.im.PentiHiki_Go,  s.im.Fire_Go,        s.im.FireHiki_Go,    s.im.Fire2_Go,
                                       s.im.YogoreHiki_Go, s.im.Tama_Go[1],     s.im.TamaHiki_Go[1], s.im.TamaHiki_Go2,
                                       s.im.Tama_Go[2],    s.im.Tama_Go[3],     s.im.TamaHiki_Go[3], s.im.Tama3Hiki_Go2,
                                       s.im.Tama_Go[7],    s.im.TamaHiki_Go[7], s.im.Nezi_Go,        s.im.Nezi2_Go,
                                       s.im.Nezi2Hiki_Go};
    for (auto* list : {&s.im.Panel_Go[1], &s.im.PanelHiki_Go[1], &s.im.Panel_Go[2], &s.im.PanelHiki_Go[2],
                       &s.im.Panel_Go[3], &s.im.PanelHiki_Go[3]})
      world.insert(world.end(), list->begin(), list->end());
    for (SceneObject* o : world) {
      // An object is wanted exactly when the case lists it; all others must be hidden.
      bool want = std::find(expected.begin(), expected.end(), o) != expected.end();
      EXPECT_EQ(o->active(), want) << o->name();
    }
  }
}

TEST(InventorySaved, AllClearsTheSavedValuesOnlyAndTheNextFrameRedraws) {
  Scene s;
  // Sets every key, so the reset has each field to clear, and item 4 is held for the selection
  // below.
  for (auto& saved : saved_keys()) s.h.store.set(saved.key, 1);
  s.h.start();
  s.h.frames(1);
  s.h.press("ItemManager", "PushItem4sentaku");
  ASSERT_EQ(s.im.item_Flame_Set, 4);
  // Coins and board pieces are not among the saved keys, so the reset has to leave both of these
  // values alone.
  s.im.Coin_In[1] = 2;
  s.im.Set_In[3] = 1;

  s.h.press("ItemManager", "All");
  EXPECT_EQ(sum_of_saved(s.im), 0);
  EXPECT_EQ(s.h.store.get("KEY_HAVEITEM4", -1), 1) << "the store follows at the next frame";
  EXPECT_FALSE(s.im.Item_Ari[4]->active()) << "the screen follows at the next frame";
  EXPECT_EQ(s.im.item_Flame_Set, 4);
  EXPECT_EQ(s.im.Coin_In, (std::vector<std::int32_t>{0, 2, 0}));
  EXPECT_EQ(s.im.Set_In[3], 1);

  s.h.frames(1);
  for (auto& saved : saved_keys()) EXPECT_EQ(s.h.store.get(saved.key, -1), 0) << saved.key;
  for (int k = 1; k <= 10; ++k) EXPECT_TRUE(s.im.Item_Icon[k]->shows(s.im.item[k], 0)) << "slot " << k;
  for (int n = 1; n <= 30; ++n) EXPECT_TRUE(s.im.Item_Ari[n]->active()) << "item " << n;
  EXPECT_FALSE(s.im.Tama_Go[1]->active());
  // The selection outlives the item: slot 4 is empty by now and still selected.
  EXPECT_EQ(s.im.item_Flame_Set, 4);
}

TEST(InventorySaved, CoinsStartEmptyAfterARestartWithLockSevenOpen) {
  Scene s;
  // The lock is saved but the coins that opened it are not, so after a restart the spots are empty
  // although the lock is open.
  s.h.store.set("KEY_T7OPEN", 1);
  s.h.start();
  EXPECT_EQ(s.im.Coin_In, (std::vector<std::int32_t>{0, 0, 0}));
  EXPECT_EQ(s.im.Set_In, std::vector<std::int32_t>(6, 0));
  EXPECT_EQ(s.im.item_Flame_Set, 0);
}

}  // namespace
}  // namespace karakuri

namespace karakuri {
namespace {

// The code indexes the coin spots, the board and the panels by place: a
// scene that gives fewer places does not load, and says which list is short.
TEST(InventorySaved, ShortListsFromTheSceneAreLoadErrors) {
  struct Case {
    const char* field;
    nlohmann::json value;
  };
  // Each value is shorter than what the code indexes: one coin spot where three are used, for
  // example, or three marks for ten slots.
  for (const Case& c : {Case{"Coin_In", {0}}, Case{"Panel3_In", {1}}, Case{"Set_Go", {"ItemManager"}},
                        Case{"Item_Kesi", {"ItemManager", "ItemManager", "ItemManager"}}}) {
    SCOPED_TRACE(c.field);
    nlohmann::json object = nlohmann::json::parse(testing::whole_controller_json("ItemManager"));
    // Replaces a single field in an otherwise whole controller, so that the error can be traced to
    // that list.
    object["components"][0]["fields"][c.field] = c.value;
    // The JSON library reads a pair that begins with a string as key and value, so this is an
    // object whose "objects" is an array of one.
    nlohmann::json scene = {{"objects", {object}}};
    testing::Harness h{testing::scratch_content("short-lists", {{"Short", scene.dump()}}), true};
    std::string error;
    EXPECT_FALSE(h.engine.load_scene("Short", &error));
    EXPECT_NE(error.find(std::string("field '") + c.field + "'"), std::string::npos) << error;
    EXPECT_NE(error.find("at least"), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace karakuri
