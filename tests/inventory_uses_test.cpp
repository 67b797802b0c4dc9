// Using items on spots: the one-step uses, the fan, the coin spots and the
// placing board.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "explore/move_manager.h"
#include "inventory/item_manager.h"
#include "support/fixture.h"

namespace karakuri {
namespace {

using Strings = std::vector<std::string>;
// Covers what happens when a selected item is used on a spot: the press checks the selection and
// the item held, raises a flag or stores a number, plays its sounds and, on success, mostly clears
// the selection. Handlers work on the fields at once, while used-up marks and pictures wait for
// the next frame. A refused press must leave flags, sounds and selection as they were. This
// position is where the selection frame rests when no slot is selected.
const Vec3 kParked{290, -505, 0};

// Hides both fan objects before the start so the fan tests can see them appear, then runs one
// frame and empties the sound list so that each test begins quiet.
struct Scene {
  testing::Harness h;
  ItemManager& im = h.add_as<ItemManager>("ItemManager");
  MoveManager& mm = h.add_as<MoveManager>("MoveManager");
  Scene() {
    im.Utiwa_Go[0]->hide();
    im.Utiwa_Go[1]->hide();
    h.start();
    h.frames(1);
    h.sounds();
  }
  // Selects `slot` as its button would, with an item in it.
  void select(int slot) {
    // Holds the slot's first item, since a slot with nothing in it cannot be selected.
    im.haveItem[slot] = 1;
    h.frames(1);
    h.press("ItemManager", "PushItem" + std::to_string(slot) + "sentaku");
    // A failed ASSERT leaves only this helper; the calling test would carry on.
    ASSERT_EQ(im.item_Flame_Set, slot);
  }
  void press(const std::string& handler) { h.press("ItemManager", handler); }
};

struct OneStep {
  const char* handler;
  int slot;
  // Gives a reference, so the same row can read the flag after a press and raise it before one.
  std::function<std::int32_t&(ItemManager&)> flag;
  Strings sounds;
  int item;  // the item used, held; its used-up mark follows the flag
};

// The item need not be the slot's first: AhHurin_ari wants slot 1 selected but takes item 11, the
// second of that slot. A handler with two places has a row for each, told apart by the slot.
const std::vector<OneStep>& one_step_uses() {
  static const std::vector<OneStep> rows = {
      {"AKagi_ari", 8, [](ItemManager& im) -> std::int32_t& { return im.key_In; }, {"unlock"}, 8},
      {"APaku_ari", 10, [](ItemManager& im) -> std::int32_t& { return im.tama_In[2]; }, {"push1"}, 10},
      {"AhHurin_ari", 1, [](ItemManager& im) -> std::int32_t& { return im.tama_In[3]; }, {"push1"}, 11},
      {"ATanzaku_ari", 6, [](ItemManager& im) -> std::int32_t& { return im.tama_In[4]; }, {"push1"}, 16},
      {"AHimo_ari", 3, [](ItemManager& im) -> std::int32_t& { return im.tama_In[1]; }, {"push1"}, 3},
      {"APanel_ari", 1, [](ItemManager& im) -> std::int32_t& { return im.Panel_In[1][0]; }, {"push1"}, 1},
      {"APanel_ari", 2, [](ItemManager& im) -> std::int32_t& { return im.Panel_In[1][1]; }, {"push1"}, 2},
      {"APanel2_ari", 7, [](ItemManager& im) -> std::int32_t& { return im.Panel_In[2][0]; }, {"push1", "Ki_Oto"}, 7},
      {"APanel2_ari", 3, [](ItemManager& im) -> std::int32_t& { return im.Panel_In[2][1]; }, {"push1"}, 13},
      {"APanel3_ari", 4, [](ItemManager& im) -> std::int32_t& { return im.Panel_In[3][0]; }, {"Ki_Oto"}, 14},
      {"APanel3_ari", 5, [](ItemManager& im) -> std::int32_t& { return im.Panel_In[3][1]; }, {"Ki_Oto"}, 15},
  };
  return rows;
}

// Every flag the one-step uses can raise, summed.
std::int32_t raised(ItemManager& im) {
  std::int32_t sum = 0;
  // Every row has a flag of its own, so a sum of 1 with the row's flag at 1 means that no other
  // was raised.
  for (const OneStep& row : one_step_uses()) sum += row.flag(im);
  return sum;
}

TEST(InventoryUses, OneStepUseWithTheRightSlot) {
  for (const OneStep& row : one_step_uses()) {
    SCOPED_TRACE(std::string(row.handler) + " slot " + std::to_string(row.slot));
    Scene s;
    // Added to the slot's first item, which select() holds: the row for item 11 runs with items 1
    // and 11.
    s.im.haveItem[row.item] = 1;
    s.select(row.slot);
    s.h.sounds();
    s.press(row.handler);
    EXPECT_EQ(row.flag(s.im), 1);
    EXPECT_EQ(raised(s.im), 1) << "only the row's own flag";
    EXPECT_EQ(s.h.sounds(), row.sounds);
    EXPECT_EQ(s.im.item_Flame_Set, 0);
    EXPECT_EQ(s.im.Item_Flame->position(), kParked);
    EXPECT_EQ(s.im.haveItem[row.slot], 1) << "the item stays held";

    // Brings an item back to its slot: 11 gives 1 and 16 gives 6. Taking 1 off first keeps item 10
    // in slot 10, where a plain remainder would give 0.
    const int marked_slot = (row.item - 1) % 10 + 1;
    // No frame has run since the press, so the mark is still off though the flag is up.
    EXPECT_FALSE(s.im.Item_Kesi[marked_slot - 1]->active());
    s.im.haveItem[row.item] = 1;
    s.h.frames(1);
    EXPECT_TRUE(s.im.Item_Kesi[marked_slot - 1]->active()) << "the mark of item " << row.item;
  }
}

TEST(InventoryUses, OneStepUseIgnoredWithAnotherSlotOrTheFlagSet) {
  for (const OneStep& row : one_step_uses()) {
    SCOPED_TRACE(std::string(row.handler) + " slot " + std::to_string(row.slot));
    std::vector<int> slots_of_handler;
    for (const OneStep& other : one_step_uses())
      if (std::string(other.handler) == row.handler) slots_of_handler.push_back(other.slot);
    // Finds the lowest slot the handler does not take in any row: APanel_ari takes 1 and 2, which
    // leaves 3, while AKagi_ari takes only 8, which leaves 1.
    int wrong = 1;
    while (std::count(slots_of_handler.begin(), slots_of_handler.end(), wrong)) ++wrong;

    // Here 0 stands for no selection at all, so select() is skipped for it.
    for (int selected : {0, wrong}) {
      Scene s;
      s.im.haveItem[row.item] = 1;
      if (selected) s.select(selected);
      s.h.sounds();
      s.press(row.handler);
      EXPECT_EQ(raised(s.im), 0) << "selected " << selected;
      EXPECT_TRUE(s.h.sounds().empty());
      EXPECT_EQ(s.im.item_Flame_Set, selected);
    }

    Scene s;
    s.im.haveItem[row.item] = 1;
    s.select(row.slot);
    // The spot is already done; the right slot and item must not set it off again.
    row.flag(s.im) = 1;
    s.h.sounds();
    s.press(row.handler);
    EXPECT_EQ(raised(s.im), 1);
    EXPECT_TRUE(s.h.sounds().empty());
    EXPECT_EQ(s.im.item_Flame_Set, row.slot) << "the selection stays";
  }
}

// A slot keeps showing its first item once that is used up; selected, it
// must not stand in for the later item of the slot that the spot takes. Each
// case holds every item of the house but the one the spot needs.
TEST(InventoryUses, NoUseWithoutItsItemHeld) {
  struct Case {
    const char* handler;
    const char* object;  // the controller whose handler it is
    int slot;
    int missing;
    std::function<bool(ItemManager&, MoveManager&)> happened;
  };
  // Wraps a flag accessor as the yes-or-no test a case needs. It captures f by copy, so the result
  // does not depend on how long the argument lives.
  auto flag = [](const std::function<std::int32_t&(ItemManager&)>& f) {
    return [f](ItemManager& im, MoveManager&) { return f(im) != 0; };
  };
  std::vector<Case> cases;
  for (const OneStep& row : one_step_uses())
    cases.push_back({row.handler, "ItemManager", row.slot, row.item, flag(row.flag)});
  auto coin = [](ItemManager& im, MoveManager&) { return im.Coin_In[0] != 0; };
  cases.push_back({"Push_Coin_1", "ItemManager", 4, 4, coin});
  cases.push_back({"Push_Coin_1", "ItemManager", 5, 5, coin});
  cases.push_back({"Push_Coin_1", "ItemManager", 6, 6, coin});
  cases.push_back({"AUtiwa_ari", "ItemManager", 9, 9, [](ItemManager&, MoveManager& mm) { return mm.NoBack_In != 0; }});
  // Two rows for one spot, as it takes two items: 12 is the second item of slot 2, and 17 comes
  // from slot 7.
  cases.push_back(
      {"AAAKakeziku2", "MoveManager", 2, 12, [](ItemManager&, MoveManager& mm) { return mm.kakure_In != 0; }});
  cases.push_back(
      {"AAAKakeziku2", "MoveManager", 2, 17, [](ItemManager&, MoveManager& mm) { return mm.kakure_In != 0; }});
  cases.push_back(
      {"AApushButton_Door", "MoveManager", 8, 18, [](ItemManager&, MoveManager& mm) { return mm.door != 0; }});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.handler) + " without item " + std::to_string(c.missing));
    Scene s;
    // The slot can still be selected through its other items: without item 4, items 14 and 24 keep
    // slot 4 filled.
    for (int n = 1; n <= 30; ++n) s.im.haveItem[n] = n == c.missing ? 0 : 1;
    s.h.frames(1);
    s.h.press("ItemManager", "PushItem" + std::to_string(c.slot) + "sentaku");
    ASSERT_EQ(s.im.item_Flame_Set, c.slot);
    s.h.sounds();
    s.h.press(c.object, c.handler);
    EXPECT_FALSE(c.happened(s.im, s.mm));
    EXPECT_TRUE(s.h.sounds().empty());
    EXPECT_EQ(s.im.item_Flame_Set, c.slot) << "the selection stays";
  }
}

TEST(InventoryUses, PlacingBoardNeedsAPieceOfTheSlot) {
  Scene s;
  // Set directly, because the button of an empty slot would not select it.
  s.im.item_Flame_Set = 2;  // selected, but nothing of slot 2 is held
  s.press("ASet_1");
  EXPECT_EQ(s.im.Set_In[0], 0);
  s.im.haveItem[22] = 1;  // any of the slot's items will do
  s.press("ASet_1");
  // The board stores the slot number, not the item: item 22 leaves a 2.
  EXPECT_EQ(s.im.Set_In[0], 2);
}

TEST(InventoryUses, SecondPlaceOfPanelTwoNeedsItemThirteen) {
  Scene s;
  s.select(3);
  s.press("APanel2_ari");
  EXPECT_EQ(s.im.Panel_In[2][1], 0);
  EXPECT_EQ(s.im.item_Flame_Set, 3);
  s.im.haveItem[13] = 1;
  // No frame runs between the change and this press, so the handler must read the held item
  // straight from the field.
  s.press("APanel2_ari");
  EXPECT_EQ(s.im.Panel_In[2][1], 1);
}

TEST(InventoryUses, FanTimeline) {
  Scene s;
  s.select(9);
  s.h.sounds();
  s.press("AUtiwa_ari");
  EXPECT_EQ(s.mm.NoBack_In, 1);
  EXPECT_TRUE(s.im.Utiwa_Go[0]->active());
  EXPECT_FALSE(s.im.Utiwa_Go[1]->active());
  EXPECT_EQ(s.im.item_Flame_Set, 9);

  // The checks sit close around each step. The waits add up to 1.95 and 2.05 seconds around the
  // change of picture, then to 3.90 and 4.00 around the arrival of item 17.
  s.h.run_for(1.95);
  EXPECT_FALSE(s.im.Utiwa_Go[1]->active());
  s.h.run_for(0.1);
  EXPECT_TRUE(s.im.Utiwa_Go[1]->active());
  EXPECT_EQ(s.im.haveItem[17], 0);
  // The lock stays on through the change of picture and comes off only when the item arrives.
  EXPECT_EQ(s.mm.NoBack_In, 1);

  s.h.run_for(1.85);
  EXPECT_EQ(s.im.haveItem[17], 0);
  EXPECT_EQ(s.im.Item_Panel->position(), (Vec3{}));
  s.h.run_for(0.1);
  EXPECT_EQ(s.im.haveItem[17], 1);
  EXPECT_EQ(s.mm.NoBack_In, 0);
  // The close-up opens by itself on the new item, without a press on Push_About_Item.
  EXPECT_EQ(s.im.Item_Panel->position(), (Vec3{0, 40, 0}));
  EXPECT_TRUE(s.im.About_Item_Modori->active());
  EXPECT_TRUE(s.im.About_Item->shows(s.im.about_Item, 17));
  EXPECT_TRUE(s.h.sounds().empty()) << "the fan plays no sound, not even the pick-up";
  // Item 17 is the second item of slot 7, hence entry 2 there.
  EXPECT_TRUE(s.im.Item_Icon[7]->shows(s.im.item[7], 2));

  s.press("AUtiwa_ari");
  s.h.run_for(5);
  EXPECT_EQ(s.mm.NoBack_In, 0) << "once item 17 is held the fan spot does nothing";
}

TEST(InventoryUses, FanNeedsSlotNine) {
  Scene s;
  s.select(8);
  s.press("AUtiwa_ari");
  // Longer than the whole fan sequence, so a late step would show as well.
  s.h.run_for(5);
  EXPECT_FALSE(s.im.Utiwa_Go[0]->active());
  EXPECT_EQ(s.im.haveItem[17], 0);
  EXPECT_EQ(s.mm.NoBack_In, 0);
}

TEST(InventoryUses, CoinsGoOnEmptySpots) {
  // Slot and coin number run opposite ways: the coin is 7 minus the slot, so slot 4 gives coin 3.
  const std::vector<std::pair<int, std::int32_t>> coins = {{6, 1}, {5, 2}, {4, 3}};
  for (auto [slot, coin] : coins) {
    Scene s;
    for (int spot = 1; spot <= 3; ++spot) {
      // Selected anew for each spot, because placing a coin clears the selection. The item stays
      // held, so the same coin can lie on all three spots.
      s.select(slot);
      s.h.sounds();
      s.press("Push_Coin_" + std::to_string(spot));
      EXPECT_EQ(s.im.Coin_In[spot - 1], coin) << "slot " << slot << " spot " << spot;
      EXPECT_EQ(s.h.sounds(), Strings{"push1"});
      EXPECT_EQ(s.im.item_Flame_Set, 0);
      EXPECT_EQ(s.im.Item_Flame->position(), kParked);
    }
    s.h.frames(1);
    // Coin_Go counts its spots from 0 and Coin_Sp from 1, so spot 1 is entry 0 of the one and
    // entry 1 of the other.
    EXPECT_TRUE(s.im.Coin_Go[0]->shows(s.im.Coin_Sp[1], coin));
    EXPECT_TRUE(s.im.Coin_Go[1]->shows(s.im.Coin_Sp[2], coin));
    EXPECT_TRUE(s.im.Coin_Go[2]->shows(s.im.Coin_Sp[3], coin));
  }
}

TEST(InventoryUses, TakingACoinBackKeepsTheSelection) {
  Scene s;
  s.select(6);
  // Coin 2 lies on the spot while slot 6, which gives coin 1, is selected. The press takes the
  // coin off and does not swap it.
  s.im.Coin_In[0] = 2;
  s.h.sounds();
  s.press("Push_Coin_1");
  EXPECT_EQ(s.im.Coin_In[0], 0);
  EXPECT_EQ(s.h.sounds(), Strings{"push1"});
  EXPECT_EQ(s.im.item_Flame_Set, 6);
  s.h.frames(1);
  EXPECT_TRUE(s.im.Coin_Go[0]->shows(s.im.Coin_Sp[1], 0));

  s.im.item_Flame_Set = 0;
  s.press("Push_Coin_1");  // empty spot, nothing selected
  EXPECT_EQ(s.im.Coin_In[0], 0);
  EXPECT_TRUE(s.h.sounds().empty());
}

TEST(InventoryUses, CoinMarkFollowsTheSpot) {
  Scene s;
  s.select(6);
  s.press("Push_Coin_2");
  s.h.frames(1);
  // Entry 5 is the mark of slot 6; it goes on with the coin on the spot and off when the coin is
  // taken back.
  EXPECT_TRUE(s.im.Item_Kesi[5]->active());
  s.press("Push_Coin_2");
  s.h.frames(1);
  EXPECT_FALSE(s.im.Item_Kesi[5]->active());
}

TEST(InventoryUses, CoinSpotsIgnoreTapsOnceLockSevenIsOpen) {
  Scene s;
  // One filled and one empty spot, so both taking off and putting on are tried against the open
  // lock.
  s.im.Coin_In = {3, 0, 0};
  s.mm.topen[7] = 1;
  s.select(6);
  s.h.sounds();
  s.press("Push_Coin_1");
  s.press("Push_Coin_2");
  EXPECT_EQ(s.im.Coin_In, (std::vector<std::int32_t>{3, 0, 0}));
  EXPECT_TRUE(s.h.sounds().empty());
  EXPECT_EQ(s.im.item_Flame_Set, 6);
}

TEST(InventoryUses, CoinPictureKeepsItsPictureForAnUnknownValue) {
  Scene s;
  s.im.Coin_In[0] = 1;
  s.h.frames(1);
  // There is no picture for 7, so the one for 1 stays on show.
  s.im.Coin_In[0] = 7;
  s.h.frames(1);
  EXPECT_TRUE(s.im.Coin_Go[0]->shows(s.im.Coin_Sp[1], 1));
}

TEST(InventoryUses, PlacingBoardPutsPiecesOfSlotsOneToThree) {
  for (int slot = 1; slot <= 3; ++slot) {
    Scene s;
    s.select(slot);
    s.h.sounds();
    s.press("ASet_5");
    EXPECT_EQ(s.im.Set_In, (std::vector<std::int32_t>{0, 0, 0, 0, slot, 0}));
    EXPECT_EQ(s.h.sounds(), Strings{"push1"});
    EXPECT_EQ(s.im.item_Flame_Set, 0);
    EXPECT_NE(s.im.Item_Flame->position(), kParked) << "the frame waits for the frame tick";
    s.h.frames(1);
    EXPECT_EQ(s.im.Item_Flame->position(), kParked);
    // Only the object of place 5 may show; Set_Go counts from 0, so that is entry 4.
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(s.im.Set_Go[i]->active(), i == 4);
  }
}

TEST(InventoryUses, PlacingBoardTakeOffClearsTheSelection) {
  Scene s;
  // A piece already lies here while slot 1 is selected: the press takes it off without putting a 1
  // in its place. Unlike taking back a coin, it also clears the selection.
  s.im.Set_In[3] = 2;
  s.select(1);
  s.h.sounds();
  s.press("ASet_4");
  EXPECT_EQ(s.im.Set_In[3], 0);
  EXPECT_EQ(s.h.sounds(), Strings{"push1"});
  EXPECT_EQ(s.im.item_Flame_Set, 0);

  s.im.Set_In[0] = 3;
  s.press("ASet_1");  // nothing selected: the piece comes off too
  EXPECT_EQ(s.im.Set_In[0], 0);
  EXPECT_EQ(s.h.sounds(), Strings{"push1"});
}

TEST(InventoryUses, PlacingBoardIgnoresOtherSlotsOnEmptyPlaces) {
  Scene s;
  // Slot 4 is the first one past the three whose pieces the board takes.
  s.select(4);
  s.h.sounds();
  s.press("ASet_2");
  EXPECT_EQ(s.im.Set_In, std::vector<std::int32_t>(6, 0));
  EXPECT_TRUE(s.h.sounds().empty());
  EXPECT_EQ(s.im.item_Flame_Set, 4);
}

}  // namespace
}  // namespace karakuri

namespace karakuri {
namespace {

// Every row of the use table names a handler that a button can reach: the
// inventory's own, or the spot or lock of the exploration controller.
TEST(InventoryUses, EveryRowOfTheUseTableNamesABoundHandler) {
  Scene s;
  for (const items::ItemUse& use : items::kItemUses) {
    std::string name(use.handler);
    if (name.back() == '_') name += "1";  // a family: Push_Coin_1 .., ASet_1 ..
    // Looks in the inventory first and then in the exploration controller, as either may own the
    // handler.
    const Method* m = s.im.method(name) ? s.im.method(name) : s.mm.method(name);
    // Has to stop the test on a missing handler, since the next line reads through the pointer.
    ASSERT_NE(m, nullptr) << name;
    EXPECT_EQ(m->access, Access::Bindable) << name;
  }
}

}  // namespace
}  // namespace karakuri
