// The room-change wipe, the plain wipe and the door walk, frame by frame on
// the simulated clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "explore/move_manager.h"
#include "support/fixture.h"
#include "support/views.h"

namespace karakuri {
namespace {

using Sounds = std::vector<std::string>;

// Each test presses a start method by name, steps the simulated clock and reads the layer's
// picture back as an index into its sprite list, so progress is judged by what is shown, not by
// elapsed time.
class WipeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    h.start();
    // Reading the sounds also empties the list, so this drops whatever the start played and later
    // checks see only the test's own sounds.
    h.sounds();
  }

  Vec3 stage_at(const std::string& view) { return testing::stage_at(mm, view); }

  // The index is -1 while the layer shows none of the list's pictures.
  int fade_entry() const { return mm.Fade_Sp.index_of(mm.Fade_Go->picture()); }
  int fade2_entry() const { return mm.Fade2_Sp.index_of(mm.Fade2_Go->picture()); }

  // Runs frames until the wipe flag drops, noting each picture change and
  // checking the flag stays up until the last picture.
  std::vector<int> run_wipe(bool room_change) {
    // Starting with the picture already showing keeps back() valid and puts the picture set by the
    // press first in the result.
    std::vector<int> shown{room_change ? fade_entry() : fade2_entry()};
    // The limit of 200 frames ends the loop even if the flag never drops.
    for (int frame = 0; frame < 200 && mm.NoBack2_In == 1; ++frame) {
      h.frames(1);
      int entry = room_change ? fade_entry() : fade2_entry();
      // Frames that repeat a picture are folded into one entry, so the result does not depend on
      // how long each picture stays.
      if (entry != shown.back()) shown.push_back(entry);
      EXPECT_TRUE(mm.No_Back->active() || mm.NoBack2_In == 0);
    }
    return shown;
  }

  // The harness must be declared before mm, because mm is initialised from it.
  testing::Harness h;
  MoveManager& mm = h.add_as<MoveManager>("MoveManager");
};

// There are 27 entries, the start and 26 steps: position 13 is the peak, shown once, and a later
// position n holds 26 - n, so position 20 holds 6.
const std::vector<int> kWipePictures{0,  1,  2,  3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13,
                                     12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2,  1,  0};

TEST_F(WipeTest, RoomChangePicturesRunUpAndDownWithTheFlagUp) {
  // With the picture cleared first, entry 0 after the press can only come from the press itself.
  mm.Fade_Go->set_picture(nullptr);
  mm.wallNo = "TOKONOMA";
  h.press("MoveManager", "AAAFADE_0");
  EXPECT_EQ(mm.NoBack2_In, 1);
  EXPECT_EQ(fade_entry(), 0);
  std::vector<int> shown = run_wipe(true);
  EXPECT_EQ(shown, kWipePictures) << "the flag must stay up until the last picture";
  EXPECT_EQ(mm.NoBack2_In, 0);
  EXPECT_EQ(fade_entry(), 0);
  EXPECT_EQ(mm.wallNo, "TOKONOMA") << "a view outside the swap table stays";
  EXPECT_TRUE(h.sounds().empty());
  // No_Back may stay active in the frame where the flag drops, so it gets one more frame to
  // follow.
  h.frames(1);
  EXPECT_FALSE(mm.No_Back->active());
}

TEST_F(WipeTest, EveryStepIsANamedDelayedCall) {
  for (int step = 1; step <= 26; ++step) {
    for (std::string family : {"FADE_", "FADE2_"}) {
      const Method* m = mm.method(family + std::to_string(step));
      ASSERT_NE(m, nullptr) << family << step;
      EXPECT_EQ(m->access, Access::Private);
    }
  }
  EXPECT_EQ(mm.method("FADE_27"), nullptr);
  // Step 13 alone, run by name: the midpoint picture and the swap.
  mm.wallNo = "NIWA";
  mm.method("FADE_13")->run();
  EXPECT_EQ(fade_entry(), 13);
  EXPECT_EQ(mm.wallNo, "MANNAKA");
  EXPECT_EQ(mm.move->position(), stage_at("MANNAKA"));
}

TEST_F(WipeTest, MidpointSwapReadsTheViewAtThatMoment) {
  struct Swap {
    const char* from;
    const char* to;
  };
  // The room pairs swap both ways, while SASA and KAKEZIKUPASS are tried one way only. The
  // lower-case name must not match, so the comparison is case-sensitive.
  for (Swap s : {Swap{"HIDARI", "HIDARIHEYA"}, Swap{"HIDARIHEYA", "HIDARI"}, Swap{"MIGIHEYA", "MIGI"},
                 Swap{"MIGI", "MIGIHEYA"}, Swap{"MANNAKA", "NIWA"}, Swap{"NIWA", "MANNAKA"}, Swap{"SASA", "LAST"},
                 Swap{"KAKEZIKUPASS", "HOSI"}, Swap{"LAST", "LAST"}, Swap{"hidari", "hidari"}}) {
    SCOPED_TRACE(s.from);
    mm.wallNo = "TOKONOMA";
    h.press("MoveManager", "AAAFADE_0");
    // The view changes under the running wipe before the midpoint.
    while (fade_entry() < 12) h.frames(1);
    mm.wallNo = s.from;
    // A position unlike the expected placing shows whether the midpoint really moves the stage.
    mm.move->set_position(1, 2, 3);
    while (fade_entry() == 12) {
      EXPECT_EQ(mm.wallNo, s.from);
      h.frames(1);
    }
    EXPECT_EQ(fade_entry(), 13);
    EXPECT_EQ(mm.wallNo, s.to);
    // The stage is placed again for the view; a name the catalogue does not
    // know leaves it where it was.
    Vec3 expected = s.to == std::string("hidari") ? Vec3{1, 2, 3} : stage_at(s.to);
    EXPECT_EQ(mm.move->position(), expected);
    run_wipe(true);
    EXPECT_EQ(mm.wallNo, s.to) << "one swap per wipe";
  }
}

TEST_F(WipeTest, SecondStartDuringAWipeDoesNothing) {
  for (const char* start : {"AAAFADE_0", "AAAFADE2_0"}) {
    SCOPED_TRACE(start);
    bool room_change = std::string(start) == "AAAFADE_0";
    // HIDARI swaps both ways, so a second crossing would bring it back to HIDARI and be noticed.
    mm.wallNo = "HIDARI";
    h.press("MoveManager", start);
    h.run_for(0.1);
    h.press("MoveManager", start);
    std::vector<int> shown = run_wipe(room_change);
    // A longer list would make the subtraction below point before the start of kWipePictures.
    ASSERT_LE(shown.size(), kWipePictures.size());
    // Recording begins 0.1 s into the wipe, so only the end of the list is seen: if the first
    // picture is 3 on the way up, 24 entries remain, positions 3 to 26.
    std::vector<int> tail(kWipePictures.end() - static_cast<long>(shown.size()), kWipePictures.end());
    EXPECT_EQ(shown, tail) << "one chain of pictures";
    EXPECT_EQ(mm.wallNo, room_change ? "HIDARIHEYA" : "HIDARI");
    h.run_for(0.6);
    EXPECT_EQ(mm.wallNo, room_change ? "HIDARIHEYA" : "HIDARI") << "no second crossing";
    EXPECT_EQ(mm.NoBack2_In, 0);
    // Once it has ended, the wipe starts again.
    h.press("MoveManager", start);
    EXPECT_EQ(mm.NoBack2_In, 1);
    h.run_for(1.0);
  }
}

TEST_F(WipeTest, PlainWipeNeverChangesTheView) {
  // HIDARI and NIWA would both change in a room-change wipe, so their staying put shows that this
  // wipe has no swap.
  for (const char* view : {"HIDARI", "NIWA", "TOKONOMA"}) {
    mm.wallNo = view;
    h.press("MoveManager", "AAAFADE2_0");
    EXPECT_EQ(mm.NoBack2_In, 1);
    EXPECT_EQ(fade2_entry(), 0);
    while (fade2_entry() < 13) h.frames(1);
    mm.move->set_position(1, 2, 3);
    // Any later frame of the wipe leaves the stage alone; step 13 placed it.
    EXPECT_EQ(mm.wallNo, view);
    std::vector<int> rest = run_wipe(false);
    EXPECT_EQ(rest.front(), 13);
    EXPECT_EQ(rest.back(), 0);
    EXPECT_EQ(mm.wallNo, view);
    EXPECT_EQ(mm.NoBack2_In, 0);
  }
  EXPECT_EQ(mm.Fade_Sp.index_of(mm.Fade_Go->picture()), -1) << "the room-change layer is untouched";
}

TEST_F(WipeTest, PlainWipePicturesAndMidpointPlacement) {
  mm.wallNo = "MIGI";
  h.press("MoveManager", "AAAFADE2_0");
  while (fade2_entry() < 12) h.frames(1);
  mm.move->set_position(1, 2, 3);
  while (fade2_entry() == 12) h.frames(1);
  EXPECT_EQ(mm.move->position(), stage_at("MIGI"));
  EXPECT_EQ(mm.wallNo, "MIGI");
  run_wipe(false);

  mm.wallNo = "SASA";
  // The wipe before this one left entry 0 showing, so it is cleared to make the press set it
  // again.
  mm.Fade2_Go->set_picture(nullptr);
  h.press("MoveManager", "AAAFADE2_0");
  EXPECT_EQ(run_wipe(false), kWipePictures);
}

TEST_F(WipeTest, DoorWalk) {
  auto door_entry = [&] { return mm.DoorMove_Sp.index_of(mm.DoorMove_Go->picture()); };
  mm.DoorMove_Go->set_picture(mm.DoorMove_Sp.at(0));
  // The second round starts with the door left at entry 5: the press does not reset the picture,
  // and the first step 0.2 s later shows entry 1.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    mm.wallNo = "HIDARI";
    mm.move->set_position(1, 2, 3);
    h.press("MoveManager", "AButton_Move");
    EXPECT_EQ(h.sounds(), Sounds{"open"});
    EXPECT_EQ(door_entry(), round == 0 ? 0 : 5);
    h.run_for(0.15);
    EXPECT_EQ(mm.move->position(), (Vec3{1, 2, 3}));
    h.run_for(0.05);  // 0.2 s
    EXPECT_EQ(door_entry(), 1);
    EXPECT_EQ(mm.move->position(), stage_at("HIDARI"));
    EXPECT_EQ(h.sounds(), Sounds{"Gi_Oto"});
    // Entries 2 to 5 follow at 0.4, 0.6, 0.8 and 1.0 s after the press.
    for (int entry = 2; entry <= 5; ++entry) {
      h.run_for(0.2);
      EXPECT_EQ(door_entry(), entry);
    }
    h.run_for(1);
    EXPECT_EQ(door_entry(), 5) << "the door stays open";
    EXPECT_EQ(mm.NoBack2_In, 0);
    EXPECT_EQ(mm.NoBack_In, 0);
    EXPECT_EQ(mm.wallNo, "HIDARI");
    EXPECT_TRUE(h.sounds().empty());
  }
}

}  // namespace
}  // namespace karakuri
