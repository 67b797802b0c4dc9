/*
 * Taps MoveManager's sixteen locks and checks what opens them. All but lock 7 compare
 * ButtonPassManager::buttonNo with their own signal, and some need a further condition kept in
 * MoveManager or ItemManager. Opening sets the lock's flag, clears the signal, plays a sound,
 * shows a message and, except for lock 4, changes the view at once. One test runs the table in
 * lock_rows() through refused taps, the opening and a second tap; the others cover a short coin
 * list and the delayed effects.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "explore/catalogue.h"
#include "explore/move_manager.h"
#include "inventory/item_manager.h"
#include "platform/texts.h"
#include "puzzles/button_pass_manager.h"
#include "support/fixture.h"

namespace karakuri {
namespace {

using Strings = std::vector<std::string>;

// The game scene's three controllers, started, with the sounds of scene
// start already taken.
struct Game {
  // The member initialisers below run before this body, so all three controllers are in place when
  // the scene starts.
  Game() {
    h.start();
    h.sounds();
  }
  // Finds the flag by its field name, "t12open" for lock 12, and returns a reference to the live
  // value. The cast must match the field's real type.
  std::int32_t& flag(int lock) {
    return *static_cast<std::int32_t*>(mm.field("t" + std::to_string(lock) + "open")->target);
  }
  void tap(int lock) { h.press("MoveManager", "AButton_Pass_Open" + std::to_string(lock)); }

  testing::Harness h;
  MoveManager& mm = h.add_as<MoveManager>("MoveManager");
  ItemManager& im = h.add_as<ItemManager>("ItemManager");
  ButtonPassManager& bp = h.add_as<ButtonPassManager>("ButtonPassManager");
};

// Both halves of lock 7's condition: the coins in exactly this order, and tama_In[1] set.
void coins_321(Game& g) {
  g.im.Coin_In = {3, 2, 1};
  g.im.tama_In[1] = 1;
}

// What one lock needs and what its opening shows. Without meet the signal alone is enough; with
// meet but no unmeet, a fresh Game already fails the condition.
struct LockRow {
  int lock;
  int signal;        // 0: the lock does not read the signal
  const char* view;  // nullptr: lock 4, which reveals objects instead
  const char* sound;
  std::function<void(Game&)> meet;    // makes the further condition hold
  std::function<void(Game&)> unmeet;  // a way for it to fail, if there is one
};

const std::vector<LockRow>& lock_rows() {
  static const std::vector<LockRow> rows = {
      {1, 5, "HIDARI", "unlock", nullptr, nullptr},
      {2, 1, "NANAMEPASSOPEN", "unlock", nullptr, nullptr},
      {3, 6, "SAIKOROPASSOPEN", "unlock", nullptr, nullptr},
      {4, 5, nullptr, "unlock", nullptr, nullptr},
      {5, 1, "HOSIPASSOPEN", "unlock", [](Game& g) { g.mm.topen[4] = 1; }, nullptr},
      {6, 4, "KUSIPASSOPEN", "unlock", [](Game& g) { g.mm.topen[5] = 1; }, nullptr},
      {7, 0, "KIMONOPASSOPEN", "unlock", coins_321,
       [](Game& g) {
         // The coins are right and only tama_In[1] is missing, which shows that the coins alone do
         // not open the lock.
         coins_321(g);
         g.im.tama_In[1] = 0;
       }},
      {8, 5, "MIGI", "unlock", nullptr, nullptr},
      {9, 4, "YUNOMIPASSOPEN", "Husuma_Oto", nullptr, nullptr},
      {10, 6, "KENPASSOPEN", "unlock", nullptr, nullptr},
      {11, 1, "UTIWAPASSOPEN", "unlock", [](Game& g) { g.im.haveItem[9] = 1; }, nullptr},
      {12, 1, "MIGIDENKIPASSOPEN", "unlock", nullptr, nullptr},
      {13, 6, "HURINHAKO", "unlock", [](Game& g) { g.mm.kakure_In = 1; }, nullptr},
      {14, 1, "TOUROUPASSOPEN", "unlock", nullptr, nullptr},
      {15, 5, "ISIDATAMIPASSOPEN", "unlock", nullptr, nullptr},
      {16, 1, "HIRAGANAPASSOPEN", "unlock", [](Game& g) { g.mm.topen[14] = 1; }, nullptr},
  };
  return rows;
}

// Nothing at all happened: flag closed, signal and view as they were, silent.
void expect_untouched(Game& g, const LockRow& row, int signal, const std::string& where) {
  SCOPED_TRACE(where);
  EXPECT_EQ(g.flag(row.lock), 0);
  EXPECT_EQ(g.bp.buttonNo, signal);
  EXPECT_EQ(g.mm.wallNo, "SYOMEN");
  EXPECT_EQ(g.mm.NoBack_In, 0);
  EXPECT_EQ(g.h.sounds(), Strings{});
  // Also rules out an effect that was only scheduled and would come after these checks.
  EXPECT_EQ(g.h.engine.pending_calls(), 0u);
  EXPECT_TRUE(g.h.messages.shown.empty());
}

TEST(Locks, EveryLockOpensOnlyOnItsSignalAndConditionAndOnlyOnce) {
  std::set<std::string> said;  // what each lock says it opened
  for (const LockRow& row : lock_rows()) {
    SCOPED_TRACE("lock " + std::to_string(row.lock));
    int right = row.signal ? row.signal : 4;  // lock 7 opens whatever the signal holds

    // Zero and the four signals the table uses. Lock 2, which wants 1, is tried with 0, 4, 5 and
    // 6.
    for (int wrong : {0, 1, 4, 5, 6}) {
      if (row.signal == 0 || wrong == row.signal) continue;
      Game g;
      // With the condition met, the wrong signal is the only reason left to refuse.
      if (row.meet) row.meet(g);
      g.bp.buttonNo = wrong;
      g.tap(row.lock);
      expect_untouched(g, row, wrong, "wrong signal " + std::to_string(wrong));
    }
    if (row.meet) {
      Game g;
      if (row.unmeet) row.unmeet(g);
      g.bp.buttonNo = right;
      g.tap(row.lock);
      expect_untouched(g, row, right, "further condition unmet");
    }
    if (row.signal == 0) {
      Game g;
      g.im.Coin_In = {1, 2, 3};
      g.im.tama_In[1] = 1;
      g.tap(row.lock);
      expect_untouched(g, row, 0, "coins in the wrong order");
    }

    Game g;
    if (row.meet) row.meet(g);
    g.bp.buttonNo = right;
    g.tap(row.lock);
    EXPECT_EQ(g.flag(row.lock), 1);
    EXPECT_EQ(g.bp.buttonNo, 0);
    EXPECT_EQ(g.mm.wallNo, row.view ? row.view : "SYOMEN");
    EXPECT_EQ(g.h.sounds(), Strings{row.sound});
    EXPECT_EQ(g.h.messages.shown, Strings{text(nth(Text::Lock1, row.lock))}) << "the player is told what opened";
    // A failed EXPECT does not stop the test, so front() must not be reached with an empty list.
    said.insert(g.h.messages.shown.empty() ? "" : g.h.messages.shown.front());
    g.h.frames(1);
    EXPECT_EQ(g.h.store.get("KEY_T" + std::to_string(row.lock) + "OPEN", 0), 1);

    // A second tap with the right signal standing again does nothing.
    g.h.run_for(3);
    g.h.sounds();
    // Read again after the wait, because lock 4 moves to another view about two seconds after its
    // tap.
    std::string view = g.mm.wallNo;
    g.bp.buttonNo = right;
    std::size_t pending = g.h.engine.pending_calls();
    g.tap(row.lock);
    EXPECT_EQ(g.bp.buttonNo, right);
    EXPECT_EQ(g.mm.wallNo, view);
    EXPECT_EQ(g.h.sounds(), Strings{});
    EXPECT_EQ(g.h.engine.pending_calls(), pending);
    EXPECT_EQ(g.h.messages.shown.size(), 1u);
  }
  // A set drops duplicates, so two locks sharing a message would leave it one short.
  EXPECT_EQ(said.size(), lock_rows().size()) << "each lock says something of its own";
}

TEST(Locks, ShortCoinListNeverOpensLockSeven) {
  Game g;
  // The right beginning with the third coin missing must count as unmet.
  g.im.Coin_In = {3, 2};
  g.im.tama_In[1] = 1;
  g.tap(7);
  EXPECT_EQ(g.mm.topen[7], 0);
}

TEST(Locks, StageFollowsTheViewAfterAFraction) {
  Game g;
  Vec3 front = g.mm.move->position();
  g.bp.buttonNo = 5;
  g.tap(1);
  EXPECT_EQ(g.mm.wallNo, "HIDARI");
  g.h.run_for(0.17);
  EXPECT_EQ(g.mm.move->position(), front);
  g.h.run_for(0.02);
  EXPECT_EQ(g.mm.move->position(), *view_position("HIDARI"));
  // If the two places were equal, the checks above could not tell a moved stage from a still one.
  EXPECT_NE(front, *view_position("HIDARI"));
}

TEST(Locks, LockFourRevealsBehindAWipeWithTheShieldUp) {
  Game g;
  g.mm.T4OPEN->hide();
  g.mm.T4OPEN2->hide();
  g.mm.wallNo = "KAKEZIKUPASS";
  g.bp.buttonNo = 5;
  g.tap(4);
  EXPECT_EQ(g.mm.NoBack_In, 1);
  EXPECT_EQ(g.mm.wallNo, "KAKEZIKUPASS");

  g.h.run_for(0.17);
  EXPECT_TRUE(g.mm.No_Back->active());
  EXPECT_EQ(g.mm.NoBack2_In, 0);  // the wipe has not begun
  g.h.run_for(0.02);
  EXPECT_EQ(g.mm.NoBack2_In, 1);

  g.h.run_for(1.95);  // 2.14 s after the tap
  EXPECT_EQ(g.mm.wallNo, "HOSI");
  EXPECT_EQ(g.mm.NoBack_In, 1);
  EXPECT_TRUE(g.mm.No_Back->active());
  EXPECT_FALSE(g.mm.T4OPEN->active());
  g.h.run_for(0.05);  // 2.19 s
  // The shield flag falls in the same step that reveals the objects; the No_Back object follows it
  // a frame later.
  EXPECT_EQ(g.mm.NoBack_In, 0);
  EXPECT_TRUE(g.mm.T4OPEN->active());
  EXPECT_TRUE(g.mm.T4OPEN2->active());
  g.h.frames(1);
  EXPECT_FALSE(g.mm.No_Back->active());
}

}  // namespace
}  // namespace karakuri
