/*
 * Checks the ending as MoveManager runs it: a qualifying tap unlocks the door, a later tap starts
 * a timed chain of four screens, and two more buttons lead to the title scene or a store page. The
 * fixture hides the screens and puts Title_Clear away from its final place, so a change seen later
 * must come from the ending. Reading the sounds empties the record, so a check covers only what
 * played since the last read.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "explore/move_manager.h"
#include "inventory/item_manager.h"
#include "puzzles/button_pass_manager.h"
#include "support/fixture.h"
#include "support/scratch.h"

namespace karakuri {
namespace {

using Strings = std::vector<std::string>;

// A content folder whose only scene is an empty "TitleScene", so that the
// way back to the title can be seen to happen.
std::string title_scene_content() {
  return testing::scratch_content("ending", {{"TitleScene", R"({"objects": [{"name": "Marker"}]})"}});
}

class EndingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (SceneObject* o : screens()) o->hide();
    mm.Title_Clear->set_position(-40, 300, 2);
    h.start();
    h.sounds();
  }
  std::vector<SceneObject*> screens() {
    return {mm.Clear_fadeout, mm.Clear_fadein, mm.Congratulation, mm.OPENURL_Gamen};
  }
  // Keeps the order of screens(): {true, true, false, false} means Clear_fadeout and Clear_fadein
  // are up and the other two are not.
  std::vector<bool> shown() {
    std::vector<bool> out;
    for (SceneObject* o : screens()) out.push_back(o->active());
    return out;
  }
  void door() { h.press("MoveManager", "AApushButton_Door"); }
  // Meets both conditions of the locked door and spends the tap that unlocks it. Taking the sound
  // leaves the caller an empty record.
  void unlock() {
    im.haveItem[18] = 1;
    im.item_Flame_Set = 8;
    door();
    h.sounds();
  }
  // Runs from a door tap to the link screen and checks each step on time.
  void expect_chain() {
    // The steps are due 4.5, 8.5 and 12.5 s after the tap. Each is checked 0.05 s early and then
    // on time, as in 4.45 + 0.05 = 4.5, so a step that comes too early or too late fails.
    door();
    EXPECT_EQ(shown(), (std::vector<bool>{true, false, false, false}));
    h.run_for(4.45);
    EXPECT_EQ(shown(), (std::vector<bool>{true, false, false, false}));
    EXPECT_NE(mm.Title_Clear->position(), (Vec3{500, 0, 0}));
    h.run_for(0.05);
    EXPECT_EQ(shown(), (std::vector<bool>{true, true, false, false}));
    EXPECT_EQ(mm.Title_Clear->position(), (Vec3{500, 0, 0}));
    h.run_for(3.95);
    EXPECT_FALSE(mm.Congratulation->active());
    h.run_for(0.05);
    EXPECT_EQ(shown(), (std::vector<bool>{true, true, true, false}));
    h.run_for(3.95);
    EXPECT_FALSE(mm.OPENURL_Gamen->active());
    h.run_for(0.05);
    EXPECT_EQ(shown(), (std::vector<bool>{true, true, true, true}));
  }

  // Must stay above the references: members are initialised in declaration order, and add_as() is
  // called on h.
  testing::Harness h{title_scene_content()};
  MoveManager& mm = h.add_as<MoveManager>("MoveManager");
  ItemManager& im = h.add_as<ItemManager>("ItemManager");
  ButtonPassManager& bp = h.add_as<ButtonPassManager>("ButtonPassManager");
};

TEST_F(EndingTest, LockedDoorNeedsItemEighteenSelectedInSlotEight) {
  struct Case {
    int held;
    int slot;
  };
  // Each case breaks one condition: held with slot 7, slot 8 without the item, held with slot 0.
  for (Case c : {Case{1, 7}, Case{0, 8}, Case{1, 0}}) {
    im.haveItem[18] = c.held;
    im.item_Flame_Set = c.slot;
    door();
    EXPECT_EQ(mm.door, 0);
  }
  // Longer than the 12.5 s chain, so an ending started by mistake would show by now.
  h.run_for(13);
  EXPECT_EQ(shown(), (std::vector<bool>(4, false)));
  EXPECT_EQ(h.sounds(), Strings{});
}

TEST_F(EndingTest, QualifyingTapOnlyUnlocks) {
  im.haveItem[18] = 1;
  im.item_Flame_Set = 8;
  door();
  EXPECT_EQ(mm.door, 1);
  EXPECT_EQ(h.sounds(), Strings{"lastunlock"});
  EXPECT_EQ(mm.wallNo, "SYOMEN");
  EXPECT_EQ(im.item_Flame_Set, 8);
  h.run_for(13);
  EXPECT_EQ(shown(), (std::vector<bool>(4, false)));
}

TEST_F(EndingTest, EachTapOnTheUnlockedDoorRunsTheEnding) {
  unlock();
  im.item_Flame_Set = 0;  // no item is needed any more
  expect_chain();
  // The first chain has run its full 12.5 s here, so none of its steps can be mistaken for one of
  // the second run.
  for (SceneObject* o : screens()) o->hide();
  mm.Title_Clear->set_position(0, 0, 0);
  expect_chain();
  EXPECT_EQ(h.sounds(), Strings{});
}

// The ending plays its own tune in place of the game's loop, and keeps to
// the music switch.
TEST_F(EndingTest, EndingPlaysItsOwnTune) {
  for (std::int32_t off : {0, 1}) {
    SCOPED_TRACE(off ? "music off" : "music on");
    testing::Harness g{title_scene_content()};
    auto& m = g.add_as<MoveManager>("MoveManager");
    auto& items = g.add_as<ItemManager>("ItemManager");
    g.add_as<ButtonPassManager>("ButtonPassManager");
    m.BGM->set_music(g.engine.sounds().intern("bgm_loop"));
    m.BGM2->hide();
    g.engine.settings().set(MoveManager::kMusicOffSetting, off);
    g.start();
    g.frames(1);
    EXPECT_EQ(g.audio.music, off ? nullptr : m.BGM->music());
    items.haveItem[18] = 1;
    items.item_Flame_Set = 8;
    g.press("MoveManager", "AApushButton_Door");
    g.frames(1);
    EXPECT_EQ(g.audio.music, off ? nullptr : m.BGM->music()) << "the unlocked door is not the ending yet";
    g.press("MoveManager", "AApushButton_Door");
    g.frames(1);
    // With music on, a null clearsong would match a silent player and let the next check pass.
    ASSERT_NE(m.clearsong, nullptr);
    EXPECT_EQ(g.audio.music, off ? nullptr : m.clearsong);
    EXPECT_EQ(m.BGM->active(), false);
  }
}

TEST_F(EndingTest, LinkScreenLeadsBackToTheTitle) {
  h.press("MoveManager", "AAPush_Another");
  // The press only asks for the change; the scene is swapped in the next frame.
  EXPECT_EQ(h.engine.scene_name(), "GameScene");
  h.frames(1);
  EXPECT_EQ(h.engine.scene_name(), "TitleScene");
}

TEST_F(EndingTest, StorePageOpensOnlyAnHttpsLink) {
  auto& url = *static_cast<std::string*>(mm.field("store_page_url")->target);
  for (const char* bad : {"", "http://example.com/app", "market://details?id=x", "javascript:alert(1)"}) {
    url = bad;
    h.press("MoveManager", "AAPush_Review");
  }
  EXPECT_EQ(h.links.opened, Strings{});
  url = "https://example.com/app";
  h.press("MoveManager", "AAPush_Review");
  EXPECT_EQ(h.links.opened, Strings{"https://example.com/app"});
}

// Twenty taps in 100 ms open one browser window; a tap a second later opens
// the page again.
TEST_F(EndingTest, BurstOfTapsOnTheStorePageOpensItOnce) {
  *static_cast<std::string*>(mm.field("store_page_url")->target) = "https://example.com/app";
  for (int tap = 0; tap < 20; ++tap) {
    h.press("MoveManager", "AAPush_Review");
    h.run_for(0.005);
  }
  EXPECT_EQ(h.links.opened.size(), 1u);
  h.run_for(0.9);
  h.press("MoveManager", "AAPush_Review");
  EXPECT_EQ(h.links.opened.size(), 1u) << "still within the second";
  h.run_for(0.1);
  // About 1.1 s after the page opened but only 0.1 s after a refused tap: refused taps do not
  // restart the wait.
  h.press("MoveManager", "AAPush_Review");
  EXPECT_EQ(h.links.opened.size(), 2u);
}

}  // namespace
}  // namespace karakuri
