// The close-up panel of the selected item.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "explore/move_manager.h"
#include "inventory/item_manager.h"
#include "support/fixture.h"

namespace karakuri {
namespace {

// Opens, turns over and closes the close-up panel through the ItemManager's handlers. The panel is
// never hidden; open and closed are two positions, and About_Item_Modori is shown and hidden along
// with them. The picture is chosen when Push_About_Item is pressed, from the selection at that
// moment, so a test selects a slot first.
const Vec3 kOpen{0, 40, 0};
const Vec3 kClosed{-500, 0, 0};

struct Scene {
  testing::Harness h;
  ItemManager& im = h.add_as<ItemManager>("ItemManager");
  MoveManager& mm = h.add_as<MoveManager>("MoveManager");
  Scene() {
    // Starts from the closed state, so that a check for an open panel can pass only if a handler
    // opened it.
    im.Item_Panel->set_position(kClosed);
    im.About_Item_Modori->hide();
    h.start();
  }
  void open_on(int slot, std::initializer_list<int> items) {
    for (int n : items) im.haveItem[n] = 1;
    h.frames(1);
    h.press("ItemManager", "PushItem" + std::to_string(slot) + "sentaku");
    h.press("ItemManager", "Push_About_Item");
  }
  // Turns the picture on show back into its place in about_Item, where entry n belongs to item n.
  int shown_entry() const { return im.about_Item.index_of(im.About_Item->picture()); }
};

TEST(InventoryCloseUp, ShowsTheHighestTierOfTheSelectedSlot) {
  struct Case {
    int slot;
    std::vector<int> items;
    int entry;
  };
  const std::vector<Case> cases = {
      {1, {1}, 1},   {7, {7, 17}, 17}, {3, {3, 23}, 23}, {10, {10, 20, 30}, 30},
      {5, {15}, 15}, {1, {1}, 1},  // with the mark over the slot (below)
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    Scene s;
    // Only the last case raises the flag that marks slot 1 as used up; the close-up must still
    // show item 1.
    if (i + 1 == cases.size()) s.im.Panel_In[1][0] = 1;
    for (int n : c.items) s.im.haveItem[n] = 1;
    s.h.frames(1);
    s.h.press("ItemManager", "PushItem" + std::to_string(c.slot) + "sentaku");
    s.h.sounds();
    s.h.press("ItemManager", "Push_About_Item");
    EXPECT_EQ(s.shown_entry(), c.entry) << "slot " << c.slot;
    EXPECT_EQ(s.im.Item_Panel->position(), kOpen);
    EXPECT_TRUE(s.im.About_Item_Modori->active());
    EXPECT_EQ(s.im.item_Flame_Set, c.slot);
    EXPECT_TRUE(s.h.sounds().empty());
  }
}

TEST(InventoryCloseUp, NothingSelectedOpensOnTheLastPicture) {
  Scene s;
  s.open_on(2, {2});
  ASSERT_EQ(s.shown_entry(), 2);
  s.h.press("ItemManager", "Push_About_Item_End");
  // Clears the selection behind the handlers' back; opening then has no slot to choose a picture
  // from and leaves entry 2 in place.
  s.im.item_Flame_Set = 0;
  s.h.press("ItemManager", "Push_About_Item");
  EXPECT_EQ(s.im.Item_Panel->position(), kOpen);
  EXPECT_TRUE(s.im.About_Item_Modori->active());
  EXPECT_EQ(s.shown_entry(), 2);
}

TEST(InventoryCloseUp, ItemSeventeenTurnsOverOnce) {
  Scene s;
  s.open_on(7, {7, 17});
  s.h.sounds();
  s.h.press("ItemManager", "Push_About_Item_Change");
  // Entry 39 is the other side of item 17 and lies beyond the 30 item entries.
  EXPECT_EQ(s.shown_entry(), 39);
  EXPECT_EQ(s.h.sounds(), std::vector<std::string>{"Kami_Oto"});
  s.h.press("ItemManager", "Push_About_Item_Change");
  EXPECT_EQ(s.shown_entry(), 39);
  EXPECT_TRUE(s.h.sounds().empty());
  // Opening again picks the picture afresh from the selection, which brings back the first side.
  s.h.press("ItemManager", "Push_About_Item");
  EXPECT_EQ(s.shown_entry(), 17);
}

TEST(InventoryCloseUp, OtherPicturesDoNotTurn) {
  Scene s;
  s.open_on(7, {7});
  s.h.sounds();
  s.h.press("ItemManager", "Push_About_Item_Change");
  EXPECT_EQ(s.shown_entry(), 7);
  EXPECT_TRUE(s.h.sounds().empty());
}

TEST(InventoryCloseUp, Closing) {
  Scene s;
  s.open_on(1, {1});
  // The second round closes a panel that is already closed, which must change nothing.
  for (int i = 0; i < 2; ++i) {
    s.h.press("ItemManager", "Push_About_Item_End");
    EXPECT_EQ(s.im.Item_Panel->position(), kClosed);
    EXPECT_FALSE(s.im.About_Item_Modori->active());
  }
}

TEST(InventoryCloseUp, CloseUpLockKeepsThePanelOpen) {
  Scene s;
  s.open_on(1, {1});
  // This is the ItemManager's own NoBack_In; while it is 1 the closing handler leaves both the
  // panel and About_Item_Modori as they are.
  s.im.NoBack_In = 1;
  s.h.press("ItemManager", "Push_About_Item_End");
  EXPECT_EQ(s.im.Item_Panel->position(), kOpen);
  EXPECT_TRUE(s.im.About_Item_Modori->active());
}

}  // namespace
}  // namespace karakuri
