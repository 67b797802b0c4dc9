// The item bar: slot pictures by tier, used-up marks, pick-up spots, the
// selection and the selection frame.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "explore/move_manager.h"
#include "inventory/item_manager.h"
#include "support/fixture.h"

namespace karakuri {
namespace {

// Tests the item bar by putting an ItemManager and a MoveManager in a harness. A test writes held
// items and flags straight into the fields, runs a frame so the screen objects catch up, then
// presses handlers by name and reads back pictures, marks and the frame's place. The harness is
// the first member because both controllers are added to it, and the scene starts after they are.
// Slots count from 1 to 10 and slot k covers items k, k + 10 and k + 20, one for each tier.
struct Scene {
  testing::Harness h;
  ItemManager& im = h.add_as<ItemManager>("ItemManager");
  MoveManager& mm = h.add_as<MoveManager>("MoveManager");
  Scene() { h.start(); }
  void hold(std::initializer_list<int> items) {
    for (int n : items) im.haveItem[n] = 1;
  }
  // Item_Kesi counts from 0 while slots count from 1, so slot 10 reads entry 9.
  bool mark(int slot) { return im.Item_Kesi[slot - 1]->active(); }
};

TEST(InventoryBar, EmptyInventory) {
  Scene s;
  s.h.frames(1);
  for (int k = 1; k <= 10; ++k) {
    EXPECT_TRUE(s.im.Item_Icon[k]->shows(s.im.item[k], 0)) << "slot " << k;
    EXPECT_FALSE(s.mark(k)) << "slot " << k;
    s.h.press("ItemManager", "PushItem" + std::to_string(k) + "sentaku");
    EXPECT_EQ(s.im.item_Flame_Set, 0);
  }
  for (int n = 1; n <= 30; ++n) EXPECT_TRUE(s.im.Item_Ari[n]->active()) << "item " << n;
  // With nothing selected the frame rests at this place, which is outside the ten slot positions.
  EXPECT_EQ(s.im.Item_Flame->position(), (Vec3{290, -505, 0}));
}

TEST(InventoryBar, SlotShowsTheHighestTierHeld) {
  struct Case {
    std::vector<int> tiers;  // 0 first, 1 second, 2 third
    int entry;
  };
  // The entry is the highest tier held plus one, and gaps below it do not matter: {0, 2} gives
  // entry 3 though the second item is missing, and {1} gives entry 2 without the first. Entry 0 is
  // the picture of an empty slot.
  const std::vector<Case> cases = {{{}, 0}, {{0}, 1}, {{0, 1}, 2}, {{1}, 2}, {{0, 2}, 3}, {{2}, 3}, {{0, 1, 2}, 3}};
  for (const Case& c : cases) {
    // A fresh scene for each case, since items held in one case would otherwise still count in the
    // next.
    Scene s;
    for (int k = 1; k <= 10; ++k)
      for (int tier : c.tiers) s.im.haveItem[k + 10 * tier] = 1;
    s.h.frames(1);
    for (int k = 1; k <= 10; ++k)
      EXPECT_TRUE(s.im.Item_Icon[k]->shows(s.im.item[k], c.entry))
          << "slot " << k << " should show entry " << c.entry << " with " << c.tiers.size() << " tiers";
  }
}

TEST(InventoryBar, UsedUpMarkConditions) {
  using Set = std::function<void(ItemManager&, MoveManager&)>;
  struct Case {
    int slot;
    bool second_tier;  // the slot's second item is held
    Set condition;
  };
  // Slots 4 to 6 have two first-tier rows because either cause is enough: the slot's coin lying on
  // a spot, or topen[7]. Coin 3 belongs to slot 4, coin 2 to slot 5 and coin 1 to slot 6; the rows
  // use different spots, as the place does not matter.
  const std::vector<Case> cases = {
      {1, false, [](ItemManager& im, MoveManager&) { im.Panel_In[1][0] = 1; }},
      {1, true, [](ItemManager& im, MoveManager&) { im.tama_In[3] = 1; }},
      {2, false, [](ItemManager& im, MoveManager&) { im.Panel_In[1][1] = 1; }},
      {2, true, [](ItemManager&, MoveManager& mm) { mm.topen[13] = 1; }},
      {3, false, [](ItemManager& im, MoveManager&) { im.tama_In[1] = 1; }},
      {3, true, [](ItemManager& im, MoveManager&) { im.Panel_In[2][1] = 1; }},
      {4, false, [](ItemManager& im, MoveManager&) { im.Coin_In[2] = 3; }},
      {4, false, [](ItemManager&, MoveManager& mm) { mm.topen[7] = 1; }},
      {4, true, [](ItemManager& im, MoveManager&) { im.Panel_In[3][0] = 1; }},
      {5, false, [](ItemManager& im, MoveManager&) { im.Coin_In[0] = 2; }},
      {5, false, [](ItemManager&, MoveManager& mm) { mm.topen[7] = 1; }},
      {5, true, [](ItemManager& im, MoveManager&) { im.Panel_In[3][1] = 1; }},
      {6, false, [](ItemManager& im, MoveManager&) { im.Coin_In[1] = 1; }},
      {6, false, [](ItemManager&, MoveManager& mm) { mm.topen[7] = 1; }},
      {6, true, [](ItemManager& im, MoveManager&) { im.tama_In[4] = 1; }},
      {7, false, [](ItemManager& im, MoveManager&) { im.Panel_In[2][0] = 1; }},
      {7, true, [](ItemManager&, MoveManager& mm) { mm.topen[13] = 1; }},
      {8, false, [](ItemManager& im, MoveManager&) { im.key_In = 1; }},
      {8, true, [](ItemManager&, MoveManager& mm) { mm.door = 1; }},
      {9, false,
       [](ItemManager& im, MoveManager& mm) {
         // Item 17 is the second item of slot 7, so holding it meets the condition without raising
         // the tier of slot 9.
         mm.topen[11] = 1;
         im.haveItem[17] = 1;
       }},
      {10, false, [](ItemManager& im, MoveManager&) { im.tama_In[2] = 1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("slot " + std::to_string(c.slot) + (c.second_tier ? " second tier" : " first tier"));
    const int k = c.slot;
    for (int held = 0; held < 3; ++held) {
      // held: 0 the case's tier only, 1 the other tier instead, 2 the third tier as well. The first-tier
      // condition holds on while the second item is missing, even with the third item held.
      Scene s;
      s.hold({k});
      // Decides on the second item: for held 0 and 2 a second-tier row gets it and a first-tier
      // row does not, and held 1 turns that round.
      if (c.second_tier != (held == 1)) s.hold({k + 10});
      if (held == 2) s.hold({k + 20});
      s.h.frames(1);
      // No mark may show before the condition is raised, or the check after it would prove
      // nothing.
      ASSERT_FALSE(s.mark(k));
      c.condition(s.im, s.mm);
      s.h.frames(1);
      // Slot 1 with items 1 and 21 keeps its first-tier mark, but with 1, 11 and 21 the
      // second-tier condition no longer marks it.
      EXPECT_EQ(s.mark(k), held == 0 || (held == 2 && !c.second_tier)) << "held " << held;
    }
  }
}

TEST(InventoryBar, MarkIgnoresTheFirstItemAndNeedsBothFlagsForSlotNine) {
  Scene s;
  s.im.Panel_In[1][0] = 1;  // item 1 itself is not held
  s.hold({9});
  s.mm.topen[11] = 1;
  s.h.frames(1);
  EXPECT_TRUE(s.mark(1));
  EXPECT_FALSE(s.mark(9)) << "slot 9 also needs item 17";
  s.hold({17});
  s.h.frames(1);
  EXPECT_TRUE(s.mark(9));
  // The second items of slots 9 and 10 never get a mark.
  s.im.tama_In[2] = 1;
  // The conditions that mark the first items of slots 9 and 10 still stand here, so it is the
  // second items, 19 and 20, that keep the marks away.
  s.hold({10, 19, 20});
  s.h.frames(1);
  EXPECT_FALSE(s.mark(9));
  EXPECT_FALSE(s.mark(10));
}

TEST(InventoryBar, PickUpTwice) {
  Scene s;
  s.hold({1});
  s.h.frames(1);
  s.h.press("ItemManager", "PushItem1sentaku");
  // Reading the sounds also empties the list, so the next comparison sees the pick-up alone.
  s.h.sounds();

  s.h.press("ItemManager", "Push_Item3Get");
  EXPECT_EQ(s.im.haveItem[3], 1);
  EXPECT_EQ(s.h.sounds(), std::vector<std::string>{"ItemGet"});
  EXPECT_EQ(s.h.messages.shown, std::vector<std::string>{"「赤い紐」を手に入れた"}) << "the item names itself";
  EXPECT_TRUE(s.im.Item_Ari[3]->active()) << "the screen follows at the next frame";
  s.h.press("ItemManager", "Push_Item3Get");
  EXPECT_EQ(s.im.haveItem[3], 1);
  EXPECT_TRUE(s.h.sounds().empty());
  // The message list is not emptied by reading it, so a size of 1 means the second press added
  // nothing.
  EXPECT_EQ(s.h.messages.shown.size(), 1u) << "nothing new to name";
  EXPECT_EQ(s.im.item_Flame_Set, 1) << "a pick-up keeps the selection";

  s.h.frames(1);
  EXPECT_FALSE(s.im.Item_Ari[3]->active());
  EXPECT_TRUE(s.im.Item_Icon[3]->shows(s.im.item[3], 1));
}

// Every item of the house has a name of its own; the unused items 19 .. 30
// pass silently.
TEST(InventoryBar, EveryFoundItemNamesItself) {
  std::set<std::string> names;
  for (int n = 1; n <= 30; ++n) {
    Scene s;
    s.h.press("ItemManager", "Push_Item" + std::to_string(n) + "Get");
    if (n > 18) {
      EXPECT_TRUE(s.h.messages.shown.empty()) << "item " << n;
      continue;
    }
    ASSERT_EQ(s.h.messages.shown.size(), 1u) << "item " << n;
    // The set drops duplicates, so two items sharing a name would leave fewer than 18 entries.
    names.insert(s.h.messages.shown.front());
  }
  EXPECT_EQ(names.size(), 18u);
}

TEST(InventoryBar, EveryPickUpHandlerServesItsOwnItem) {
  for (int n = 1; n <= 30; ++n) {
    Scene s;
    s.h.press("ItemManager", "Push_Item" + std::to_string(n) + "Get");
    // Checking all 30 fields after each press catches a handler that serves a wrong item as well
    // as one that serves several.
    for (int m = 1; m <= 30; ++m) EXPECT_EQ(s.im.haveItem[m], m == n ? 1 : 0) << "handler " << n << " item " << m;
  }
}

TEST(InventoryBar, SelectionMovesTheFrame) {
  // Two rows of five, 124 apart both across and down: slot 7 is the second of the lower row, at x
  // -124 and y -374.
  const std::vector<Vec3> positions = {{-248, -250, 0}, {-124, -250, 0}, {0, -250, 0}, {124, -250, 0}, {248, -250, 0},
                                       {-248, -374, 0}, {-124, -374, 0}, {0, -374, 0}, {124, -374, 0}, {248, -374, 0}};
  Scene s;
  // Third-tier items alone are enough to make a slot selectable.
  for (int k = 1; k <= 10; ++k) s.hold({k + 20});
  s.h.frames(1);
  for (int k = 1; k <= 10; ++k) {
    s.h.press("ItemManager", "PushItem" + std::to_string(k) + "sentaku");
    EXPECT_EQ(s.im.item_Flame_Set, k);
    EXPECT_EQ(s.im.Item_Flame->position(), positions[k - 1]) << "slot " << k;
    s.h.frames(1);
    EXPECT_EQ(s.im.Item_Flame->position(), positions[k - 1]) << "the frame tick keeps it there";
  }
}

TEST(InventoryBar, SelectingAgainAnotherOrAnEmptySlot) {
  Scene s;
  s.hold({4, 7});
  s.h.frames(1);
  s.h.press("ItemManager", "PushItem4sentaku");
  // A second press on the selected slot does not switch the selection off.
  s.h.press("ItemManager", "PushItem4sentaku");
  EXPECT_EQ(s.im.item_Flame_Set, 4);
  s.h.press("ItemManager", "PushItem7sentaku");
  EXPECT_EQ(s.im.item_Flame_Set, 7);
  EXPECT_EQ(s.im.Item_Flame->position(), (Vec3{-124, -374, 0}));
  s.h.press("ItemManager", "PushItem2sentaku");  // empty slot
  EXPECT_EQ(s.im.item_Flame_Set, 7);
  EXPECT_EQ(s.im.Item_Flame->position(), (Vec3{-124, -374, 0}));
}

TEST(InventoryBar, SelectionOutsideTheTableLeavesTheFrame) {
  Scene s;
  s.h.frames(1);
  // Written straight to the field to get a value past the ten positions; the frame must stay where
  // it was.
  s.im.item_Flame_Set = 11;
  s.h.frames(1);
  EXPECT_EQ(s.im.Item_Flame->position(), (Vec3{290, -505, 0}));
  s.im.item_Flame_Set = -1;
  // Calls the drawing handler directly, so the negative value is tried without a frame tick.
  s.h.press("ItemManager", "Flame_Display");
  EXPECT_EQ(s.im.Item_Flame->position(), (Vec3{290, -505, 0}));
}

}  // namespace
}  // namespace karakuri
