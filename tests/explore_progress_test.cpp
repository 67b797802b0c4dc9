// Saved progress: restored once at scene start (only a stored 1 counts),
// written every frame in key order; the frame tick's screen furniture; All.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "explore/move_manager.h"
#include "inventory/item_manager.h"
#include "puzzles/button_pass_manager.h"
#include "support/fixture.h"
#include "support/recording_store.h"

namespace karakuri {
namespace {

// Ties a store key to the field it saves, so the tests can loop over all saved progress in place
// of naming each field.
struct Saved {
  std::string key;
  // Returns a reference, so one entry serves for reading and writing. The manager is a parameter
  // because some tests apply it to a manager in a second harness.
  std::function<std::int32_t&(MoveManager&)> field;
};

// "KEY_T1OPEN" .. "KEY_T25OPEN" for the lock flags, then the hidden scroll
// and the last gate.
const std::vector<Saved> kSaved = [] {
  std::vector<Saved> keys;
  // Counts from 1, so `topen[0]` has no entry. The number is captured by value, since the lambda
  // is called long after the loop variable is gone.
  for (int n = 1; n <= 25; ++n)
    keys.push_back({"KEY_T" + std::to_string(n) + "OPEN", [n](MoveManager& m) -> std::int32_t& { return m.topen[n]; }});
  // These two go last: the write-order test takes the order of this list as the expected one, 27
  // keys in all.
  keys.push_back({"KEY_KAKURE", [](MoveManager& m) -> std::int32_t& { return m.kakure_In; }});
  keys.push_back({"KEY_LAST", [](MoveManager& m) -> std::int32_t& { return m.last_In; }});
  return keys;
}();

using testing::RecordingStore;

// There is no SetUp that starts the scene, because most tests must fill the store or hide objects
// before `start`.
class ProgressTest : public ::testing::Test {
 protected:
  testing::Harness h;
  MoveManager& mm = h.add_as<MoveManager>("MoveManager");
  ItemManager& im = h.add_as<ItemManager>("ItemManager");
  ButtonPassManager& bp = h.add_as<ButtonPassManager>("ButtonPassManager");
};

TEST_F(ProgressTest, EmptyStoreStartsClosedOnTheFrontView) {
  // Hidden first, so that a start that wrongly showed it would be noticed.
  mm.T4OPEN->hide();
  h.start();
  for (const Saved& s : kSaved) EXPECT_EQ(s.field(mm), 0) << s.key;
  EXPECT_EQ(mm.wallNo, "SYOMEN");
  EXPECT_FALSE(mm.T4OPEN->active());
  h.frames(1);
  for (const Saved& s : kSaved) {
    EXPECT_TRUE(h.store.contains(s.key)) << s.key;
    // The default of -1 separates a written 0 from a key that is missing.
    EXPECT_EQ(h.store.get(s.key, -1), 0) << s.key;
  }
  EXPECT_EQ(mm.conect2, &h.object("ItemManager"));
  EXPECT_EQ(mm.conect3, &h.object("ButtonPassManager"));
}

// Runs 27 keys with four values, 108 scene starts, and checks that a stored value reaches its own
// field and no other.
TEST_F(ProgressTest, OnlyAStoredOneIsRestored) {
  for (const Saved& s : kSaved) {
    for (int stored : {1, 2, -1, 0}) {
      SCOPED_TRACE(::testing::Message() << s.key << " = " << stored);
      // Progress is restored at the start of a scene, so each value needs a harness that has not
      // started yet.
      testing::Harness fresh;
      auto& m = fresh.add_as<MoveManager>("MoveManager");
      // Has to come before `start`, which is when the store is read.
      fresh.store.set(s.key, stored);
      fresh.start();
      EXPECT_EQ(s.field(m), stored == 1 ? 1 : 0);
      for (const Saved& other : kSaved) {
        if (other.key != s.key) {
          EXPECT_EQ(other.field(m), 0) << other.key;
        }
      }
      fresh.frames(1);
      // The first frame writes the field back, so a stored 2 or -1 is replaced by 0 in the store.
      EXPECT_EQ(fresh.store.get(s.key, -1), stored == 1 ? 1 : 0);
    }
  }
}

TEST_F(ProgressTest, RestoredLockFourShowsItsObjects) {
  mm.T4OPEN->hide();
  mm.T4OPEN2->hide();
  h.store.set("KEY_T4OPEN", 1);
  h.start();
  EXPECT_EQ(mm.topen[4], 1);
  EXPECT_TRUE(mm.T4OPEN->active());
  EXPECT_TRUE(mm.T4OPEN2->active());
  EXPECT_EQ(mm.wallNo, "SYOMEN") << "the game always starts on the front view";
}

TEST_F(ProgressTest, RestoredLastGateShowsFromTheFirstFrame) {
  h.store.set("KEY_LAST", 1);
  // Hidden beforehand, so its being active below has to come from the restored value.
  mm.Last_Go->hide();
  h.start();
  h.frames(1);
  EXPECT_TRUE(mm.Last_Go->active());
}

TEST_F(ProgressTest, EveryFrameWritesEveryKeyInOrder) {
  RecordingStore store;
  // The store is swapped before the start, so that restoring and saving both use the recording
  // one.
  h.engine.set_store(store);
  h.start();
  std::vector<std::string> order;
  order.reserve(kSaved.size());
  for (const Saved& s : kSaved) order.push_back(s.key);
  // Each frame's values differ from the last, so every key shows up in that
  // frame's transaction, in the order it was written.
  for (int value : {1, 0, 7}) {
    // The 7 shows that a frame saves the field as it stands, while restoring accepts nothing but
    // 1.
    for (const Saved& s : kSaved) s.field(mm) = value;
    // Drops what earlier frames recorded, so `front` below is the first transaction of this frame.
    store.transactions.clear();
    h.frames(1);
    // An assertion that ends the test, because `front` on an empty vector is undefined.
    ASSERT_FALSE(store.transactions.empty());
    std::vector<std::string> mine;
    // Other keys may share the transaction, so they are filtered out while the recorded order is
    // kept.
    for (const std::string& key : store.transactions.front())
      if (std::find(order.begin(), order.end(), key) != order.end()) mine.push_back(key);
    // Comparing whole vectors catches a missing key and a repeated one as well as a wrong order.
    EXPECT_EQ(mine, order) << "value " << value;
    for (const Saved& s : kSaved) EXPECT_EQ(store.get(s.key, -1), value) << s.key;
  }
}

TEST_F(ProgressTest, AllClearsTheSavedFieldsOnly) {
  h.store.set("KEY_T4OPEN", 1);
  h.store.set("KEY_LAST", 1);
  h.start();
  for (const Saved& s : kSaved) s.field(mm) = 1;
  // These four are not saved progress. They get values other than their defaults, so that a reset
  // reaching too far would be seen.
  mm.NoBack_In = 1;
  mm.door = 1;
  mm.BGMOFF_In = 1;
  mm.wallNo = "MIGI";
  h.frames(1);
  EXPECT_TRUE(mm.Last_Go->active());
  h.press("MoveManager", "All");
  for (const Saved& s : kSaved) EXPECT_EQ(s.field(mm), 0) << s.key;
  EXPECT_EQ(h.store.get("KEY_T4OPEN", 0), 1) << "the store follows at the next frame";
  EXPECT_EQ(mm.NoBack_In, 1);
  EXPECT_EQ(mm.door, 1);
  EXPECT_EQ(mm.BGMOFF_In, 1);
  EXPECT_EQ(mm.wallNo, "MIGI");
  // The lock's object stays visible although its flag is 0 again, and the next frame does not hide
  // it either. `Last_Go` differs: it follows `last_In` at the frame tick.
  EXPECT_TRUE(mm.T4OPEN->active());
  h.frames(1);
  for (const Saved& s : kSaved) EXPECT_EQ(h.store.get(s.key, -1), 0) << s.key;
  EXPECT_FALSE(mm.Last_Go->active());
  EXPECT_TRUE(mm.T4OPEN->active());
}

TEST_F(ProgressTest, SecondBackButtonOnlyRaisesItsFlag) {
  h.start();
  h.press("MoveManager", "AAABack2");
  EXPECT_EQ(mm.Back2_In, 1);
  EXPECT_EQ(mm.wallNo, "SYOMEN");
}

TEST_F(ProgressTest, FrameTickPlacesAndShowsTheFurniture) {
  h.start();
  struct Case {
    const char* view;
    bool buttons_shown;
    float buttons_x;
  };
  // The lower-case name shows that the wall names are matched by exact case: it gets x -500 like
  // an ordinary view. SYOMEN is hidden but still placed.
  for (Case c : {Case{"SYOMEN", false, -500}, Case{"HIDARI", true, -500}, Case{"WALL_FRONT", true, 0},
                 Case{"NWALL_LEFT", true, 0}, Case{"wall_front", true, -500}}) {
    mm.wallNo = c.view;
    // Moved away for each case, so the tick has to set the position again every time.
    mm.PMove_Go->set_position(0, 0, 0);
    h.frames(1);
    EXPECT_EQ(mm.LeftRightBack->active(), c.buttons_shown) << c.view;
    EXPECT_EQ(mm.LeftRightBack->position(), (Vec3{c.buttons_x, -170, 0})) << c.view;
    EXPECT_EQ(mm.PMove_Go->position(), (Vec3{2000, 312, 0}));
  }

  struct Music {
    int off;
    bool before, after;
  };
  // 1 switches the music off and 0 switches it on; 2 is tried from both states and must leave each
  // as it was.
  for (Music m : {Music{1, true, false}, Music{0, false, true}, Music{2, true, true}, Music{2, false, false}}) {
    mm.BGMOFF_In = m.off;
    mm.BGM->set_active(m.before);
    h.frames(1);
    EXPECT_EQ(mm.BGM->active(), m.after) << "BGMOFF_In " << m.off;
  }

  struct Shield {
    int first, second;
    bool shown;
  };
  // Either flag alone raises the shield, but the value has to be 1: a 2 leaves it down.
  for (Shield c : {Shield{0, 0, false}, Shield{1, 0, true}, Shield{0, 1, true}, Shield{2, 0, false}}) {
    mm.NoBack_In = c.first;
    mm.NoBack2_In = c.second;
    h.frames(1);
    EXPECT_EQ(mm.No_Back->active(), c.shown) << c.first << " " << c.second;
  }
}

TEST_F(ProgressTest, WalkthroughPageButtonsFollowThePageShown) {
  h.start();
  struct Case {
    int page;
    bool back_shown, forward_shown;
  };
  // Pages 0 and 23 are the two ends, where one button disappears; 1 and 22 are their neighbours,
  // where both must show.
  for (Case c : {Case{0, false, true}, Case{1, true, true}, Case{22, true, true}, Case{23, true, false}}) {
    // Just the picture is changed, so the tick has to work out the page from the picture on
    // display.
    mm.Kouryaku_Go->set_picture(mm.Kouryaku_Sp.at(c.page));
    h.frames(1);
    EXPECT_EQ(mm.KouryakuPageButton1_Go->active(), c.back_shown) << c.page;
    EXPECT_EQ(mm.KouryakuPageButton2_Go->active(), c.forward_shown) << c.page;
  }
}

}  // namespace
}  // namespace karakuri
