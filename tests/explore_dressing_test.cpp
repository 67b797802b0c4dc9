// The dressing of the views: each opened place's picture is shown exactly
// while the world flag it stands for is set, every frame, and goes again
// when the flag is cleared (a new game).
#include <gtest/gtest.h>

#include <string>

#include "explore/move_manager.h"
#include "explore/view_dressing.h"
#include "inventory/item_manager.h"
#include "support/fixture.h"

namespace karakuri {
namespace {

class DressingTest : public ::testing::Test {
 protected:
  DressingTest() { h.start(); }
  bool shown(const std::string& name) { return h.object(name).active(); }

  testing::Harness h;
  MoveManager& mm = h.add_as<MoveManager>("MoveManager");
  ItemManager& im = h.add_as<ItemManager>("ItemManager");
  ViewDressing& vd = h.add_as<ViewDressing>("ViewDressing");
};

struct LockCase {
  int lock;
  const char* picture;
};

const LockCase kLocks[] = {
    {1, "HidariFusuma_Open"}, {2, "DeskDrawer_Open"},  {3, "DiceBox_Open"},    {5, "StarBox_Open"},
    {6, "KnobDrawer_Open"},   {7, "Chest_Open"},       {8, "MigiFusuma_Open"}, {9, "TeaFusuma_Open"},
    {10, "SwordBox_Open"},    {11, "FanCabinet_Open"}, {12, "LightBox_Open"},  {13, "ChimeBox_Open"},
    {14, "FireBox_Open"},     {15, "Stone_Open"},      {16, "KanaPost_Open"},
};

TEST_F(DressingTest, EachOpenedLockShowsItsPictureAndOnlyItsOwn) {
  for (const LockCase& c : kLocks) {
    SCOPED_TRACE(c.picture);
    mm.topen[c.lock] = 1;
    h.frames(1);
    for (const LockCase& other : kLocks) EXPECT_EQ(shown(other.picture), other.lock == c.lock) << other.picture;
    mm.topen[c.lock] = 0;
    h.frames(1);
    EXPECT_FALSE(shown(c.picture));
  }
}

// The tick passes over frames where nothing it follows has changed, yet a
// picture changed behind its back (as a state put back by the hints search
// changes it) is put right at the next frame.
TEST_F(DressingTest, APictureChangedBehindItsBackIsPutRightAfterFramesOfNoChange) {
  mm.topen[3] = 1;
  h.frames(3);
  ASSERT_TRUE(shown("DiceBox_Open"));
  h.object("DiceBox_Open").hide();
  h.object("Chest_Open").show();
  h.frames(1);
  EXPECT_TRUE(shown("DiceBox_Open"));
  EXPECT_FALSE(shown("Chest_Open"));
}

// The exploration controller passes over its drawing and saving the same
// way: what changes behind its back is put right at the next frame.
TEST_F(DressingTest, TheExplorationTickPutsRightWhatChangedBehindItsBack) {
  mm.NoBack_In = 1;
  mm.topen[1] = 1;
  h.frames(3);
  ASSERT_TRUE(mm.No_Back->active());
  ASSERT_EQ(h.store.get("KEY_T1OPEN", -1), 1);
  mm.No_Back->hide();
  mm.Last_Go->show();
  h.frames(1);
  EXPECT_TRUE(mm.No_Back->active());
  EXPECT_FALSE(mm.Last_Go->active());
  h.store.set("KEY_T1OPEN", 0);
  h.frames(1);
  EXPECT_EQ(h.store.get("KEY_T1OPEN", -1), 1);
}

TEST_F(DressingTest, TheSpiralBoxLidRisesWithTheKeyInItsKeyhole) {
  h.frames(1);
  EXPECT_FALSE(shown("SpiralBox_Open"));
  im.key_In = 1;
  h.frames(1);
  EXPECT_TRUE(shown("SpiralBox_Open"));
}

TEST_F(DressingTest, TheGardenGateStandsOpenOnceItsDoorWalkHasEnded) {
  mm.DoorMove_Go->set_picture(mm.DoorMove_Sp.at(0));
  h.frames(1);
  EXPECT_FALSE(shown("Gate_Open"));
  EXPECT_FALSE(shown("Gate_Through"));
  h.press("MoveManager", "AButton_Move");
  h.run_for(0.8);  // the door is still swinging
  EXPECT_FALSE(shown("Gate_Open"));
  h.run_for(0.3);
  EXPECT_TRUE(shown("Gate_Open"));
  EXPECT_TRUE(shown("Gate_Through"));
}

}  // namespace
}  // namespace karakuri
