// The spot handlers: the zoom family as one table, the room entries, the
// panel return, the last gate, the hidden scroll and the test shortcut.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "explore/move_manager.h"
#include "inventory/item_manager.h"
#include "puzzles/button_pass_manager.h"
#include "support/fixture.h"
#include "support/views.h"

namespace karakuri {
namespace {

using Sounds = std::vector<std::string>;

// `Flag` and `FlagOnly` both read a lock and differ when it is shut: the first shows the closed
// view, the second leaves the view alone. `PanelFirstClear` is the reverse of the others, as it is
// met while the slot is not 1.
enum class Need { Nothing, PanelFirstClear, KeyHeld, Flag, FlagOnly };

// A zoom spot: what it needs, the view it sets, the view it sets without
// its lock (two-view spots only), and the sound it plays when its need is met.
struct Zoom {
  const char* handler;
  Need need;
  // Used as an index into `topen`, and read just for the two flag needs, so the 0 of other rows is
  // never looked up.
  int lock;  // the lock the need reads, or 0
  const char* view;
  // Must be set for every `Flag` row, because the test builds a string from it when the lock is
  // shut; the other rows leave it null.
  const char* closed;
  // Null means the spot is silent even when its need is met. A refused press is expected to be
  // silent in any case.
  const char* sound;
};

// A row reads like this: AAYunomipass with `topen[9]` at 1 shows YUNOMIPASSOPEN and plays
// Husuma_Oto, and otherwise shows YUNOMIPASS without a sound. AAHurinhako reads lock 13 but has no
// closed view, so a shut lock leaves the player where they were.
const Zoom kZooms[] = {{"AHidari", Need::Nothing, 0, "HIDARI", nullptr, nullptr},
                       {"AKakeziku", Need::Nothing, 0, "KAKEZIKU", nullptr, nullptr},
                       {"ADenki1", Need::PanelFirstClear, 0, "DENKI1", nullptr, nullptr},
                       {"ADenki2", Need::PanelFirstClear, 0, "DENKI2", nullptr, nullptr},
                       {"ADesk", Need::PanelFirstClear, 0, "DESK", nullptr, nullptr},
                       {"ANanamepass", Need::Flag, 2, "NANAMEPASSOPEN", "NANAMEPASS", nullptr},
                       {"ANanamepassup", Need::Nothing, 0, "NANAMEPASSUP", nullptr, nullptr},
                       {"ATokonoma", Need::PanelFirstClear, 0, "TOKONOMA", nullptr, nullptr},
                       {"AMaru", Need::Nothing, 0, "MARU", nullptr, nullptr},
                       {"ASaikoro1", Need::Nothing, 0, "SAIKORO1", nullptr, nullptr},
                       {"ASaikoro2", Need::Nothing, 0, "SAIKORO2", nullptr, nullptr},
                       {"ASaikoro3", Need::Nothing, 0, "SAIKORO3", nullptr, nullptr},
                       {"ASaikoro4", Need::Nothing, 0, "SAIKORO4", nullptr, nullptr},
                       {"ANidan", Need::Nothing, 0, "NIDAN", nullptr, nullptr},
                       {"ASaikoropass", Need::Flag, 3, "SAIKOROPASSOPEN", "SAIKOROPASS", nullptr},
                       {"AKakezikupass", Need::Nothing, 0, "KAKEZIKUPASS", nullptr, nullptr},
                       {"AHosipass", Need::Flag, 5, "HOSIPASSOPEN", "HOSIPASS", nullptr},
                       {"AKusi", Need::Nothing, 0, "KUSI", nullptr, nullptr},
                       {"AKusipass", Need::Flag, 6, "KUSIPASSOPEN", "KUSIPASS", nullptr},
                       {"AKusipassup", Need::Nothing, 0, "KUSIPASSUP", nullptr, nullptr},
                       {"AMakimono", Need::Nothing, 0, "MAKIMONO", nullptr, nullptr},
                       {"AMakimonoopen", Need::Nothing, 0, "MAKIMONOOPEN", nullptr, "Husuma_Oto"},
                       {"AZabuton", Need::Nothing, 0, "ZABUTON", nullptr, nullptr},
                       {"AKimonopass", Need::Flag, 7, "KIMONOPASSOPEN", "KIMONOPASS", nullptr},
                       {"AMannaka", Need::Nothing, 0, "MANNAKA", nullptr, nullptr},
                       {"AAMigi", Need::Nothing, 0, "MIGI", nullptr, nullptr},
                       {"AAUzumakipassopen", Need::KeyHeld, 0, "UZUMAKIPASSOPEN", nullptr, "Ki_Oto"},
                       {"AADesk2", Need::Nothing, 0, "DESK2", nullptr, nullptr},
                       {"AAYunomi1", Need::Nothing, 0, "YUNOMI1", nullptr, nullptr},
                       {"AAYunomi2", Need::Nothing, 0, "YUNOMI2", nullptr, nullptr},
                       {"AAYunomi3", Need::Nothing, 0, "YUNOMI3", nullptr, nullptr},
                       {"AAYunomi4", Need::Nothing, 0, "YUNOMI4", nullptr, nullptr},
                       {"AAMigisp", Need::Nothing, 0, "MIGISP", nullptr, nullptr},
                       {"AAYunomipass", Need::Flag, 9, "YUNOMIPASSOPEN", "YUNOMIPASS", "Husuma_Oto"},
                       {"AAYunomipassup", Need::Nothing, 0, "YUNOMIPASSUP", nullptr, nullptr},
                       {"AAKakeziku2", Need::Nothing, 0, "KAKEZIKU2", nullptr, nullptr},
                       {"AAKen", Need::Nothing, 0, "KEN", nullptr, nullptr},
                       {"AAKenup", Need::Nothing, 0, "KEN2", nullptr, nullptr},
                       {"AAKenpass", Need::Flag, 10, "KENPASSOPEN", "KENPASS", nullptr},
                       {"AAUtiwapass", Need::Flag, 11, "UTIWAPASSOPEN", "UTIWAPASS", nullptr},
                       {"AAUtiwapassup", Need::Nothing, 0, "UTIWAPASSUP", nullptr, nullptr},
                       {"AAMigiDenki", Need::Nothing, 0, "MIGIDENKI", nullptr, nullptr},
                       {"AAMigiDenkipass", Need::Flag, 12, "MIGIDENKIPASSOPEN", "MIGIDENKIPASS", nullptr},
                       {"AAMigiDenkipassup", Need::Nothing, 0, "MIGIDENKIPASSUP", nullptr, nullptr},
                       {"AAHurin", Need::Nothing, 0, "HURIN", nullptr, nullptr},
                       {"AAHurinhako", Need::FlagOnly, 13, "HURINHAKO", nullptr, nullptr},
                       {"AAAWaisu", Need::Nothing, 0, "WAISU", nullptr, nullptr},
                       {"AAAGeta", Need::Nothing, 0, "GETA", nullptr, nullptr},
                       {"AAATourou", Need::Nothing, 0, "TOUROU", nullptr, nullptr},
                       {"AAATouroupass", Need::Flag, 14, "TOUROUPASSOPEN", "TOUROUPASS", nullptr},
                       {"AAATouroupassup", Need::Nothing, 0, "TOUROUPASSUP", nullptr, nullptr},
                       {"AAAMon", Need::Nothing, 0, "MON", nullptr, nullptr},
                       {"AAAIsidatami", Need::Nothing, 0, "ISIDATAMI", nullptr, nullptr},
                       {"AAAIsidatamipass", Need::Flag, 15, "ISIDATAMIPASSOPEN", "ISIDATAMIPASS", nullptr},
                       {"AAAHiraganapass", Need::Flag, 16, "HIRAGANAPASSOPEN", "HIRAGANAPASS", nullptr},
                       {"AAAHiraganapassup", Need::Nothing, 0, "HIRAGANAPASSUP", nullptr, nullptr},
                       {"AAAOrbhako", Need::Nothing, 0, "ORBHAKO", nullptr, nullptr},
                       {"AAAOrbhakoopen", Need::Nothing, 0, "ORBHAKOOPEN", nullptr, "Ki_Oto"},
                       {"AAASasa", Need::Nothing, 0, "SASA", nullptr, nullptr},
                       {"AAALast", Need::Nothing, 0, "LAST", nullptr, nullptr},
                       {"AAAHosi", Need::Nothing, 0, "HOSI", nullptr, nullptr},
                       {"AAAKakeziku", Need::Nothing, 0, "KAKEZIKUUP", nullptr, nullptr},
                       {"AAAUe", Need::Nothing, 0, "UE", nullptr, nullptr}};

// Starts the scene for each test and offers the helpers shared with the room tests, which derive
// from it.
class SpotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    h.start();
    // Reading the sounds also empties the list, so whatever the start played is thrown away here
    // and the tests see just their own.
    h.sounds();
  }

  Vec3 stage_at(const std::string& view) { return testing::stage_at(mm, view); }

  // The player on `view`, the stage moved away so that placing it shows.
  void stand_on(const std::string& view) { testing::stand_on(mm, view); }

  // Meets or fails the need of `spot`. A failed test for 1 uses 2, which
  // must not count as 1.
  void arrange(const Zoom& spot, bool met) {
    switch (spot.need) {
      case Need::Nothing:
        break;
      case Need::PanelFirstClear:
        // Met means 0 here, since a filled first slot is what closes these spots.
        im.Panel_In[2].at(0) = met ? 0 : 1;
        break;
      case Need::KeyHeld:
        im.key_In = met ? 1 : 2;
        break;
      case Need::Flag:
      case Need::FlagOnly:
        // The failing value is 2 and not 0, which catches a handler that merely tests for
        // something other than zero.
        mm.topen[spot.lock] = met ? 1 : 2;
        break;
    }
  }

  testing::Harness h;
  MoveManager& mm = h.add_as<MoveManager>("MoveManager");
  ItemManager& im = h.add_as<ItemManager>("ItemManager");
  ButtonPassManager& bp = h.add_as<ButtonPassManager>("ButtonPassManager");
};

// Presses each spot from SYOMEN, once with its need met and once without, and compares view, stage
// and sound with the row.
TEST_F(SpotTest, ZoomFamily) {
  // Guards against a row lost or added unnoticed; change the number together with the table.
  ASSERT_EQ(std::size(kZooms), 63u);
  for (const Zoom& spot : kZooms) {
    for (bool met : {true, false}) {
      // A spot that needs nothing has no failing case to try.
      if (!met && spot.need == Need::Nothing) continue;
      SCOPED_TRACE(std::string(spot.handler) + (met ? " met" : " not met"));
      arrange(spot, met);
      // Must be repeated for every press, because the one before has moved the player to another
      // view.
      stand_on("SYOMEN");
      h.press("MoveManager", spot.handler);
      // For ANanamepass this gives NANAMEPASSOPEN with the lock at 1 and NANAMEPASS with it at 2.
      // For ADesk with the slot filled, or AAHurinhako with its lock at 2, the view stays SYOMEN.
      std::string expected = met ? spot.view : spot.need == Need::Flag ? spot.closed : "SYOMEN";
      EXPECT_EQ(mm.wallNo, expected);
      // Holds for refused presses too: `stand_on` moved the stage away, so the handler has to
      // place it again even if the view does not change.
      EXPECT_EQ(mm.move->position(), stage_at(expected));
      // This reading also empties the list for the next round of the loop.
      EXPECT_EQ(h.sounds(), met && spot.sound ? Sounds{spot.sound} : Sounds{});
      // Leaves the need failing. After ADenki1 the first panel slot therefore stays 1, and the
      // following spots that need nothing have to work with it filled.
      arrange(spot, false);
      // Locks go back to 0, so that an open lock cannot help a later row.
      if (spot.need == Need::Flag || spot.need == Need::FlagOnly) mm.topen[spot.lock] = 0;
    }
  }
}

// A doorway that shows its closed entrance at once while shut, and leads into another room through
// the wipe when open.
struct RoomEntry {
  const char* handler;
  const char* from;    // the view the spot sits on
  const char* closed;  // the view set while the passage is shut
  const char* room;    // where the wipe's midpoint arrives
};

// The first two doorways depend on a lock, the third on the panel. Back from each room leads to
// the `from` view of its row, which the double-tap test relies on.
const RoomEntry kRoomEntries[] = {
    {"AIropass", "HIDARI", "IROPASS", "HIDARIHEYA"},
    {"AAUzumakipass", "MIGI", "UZUMAKIPASS", "MIGIHEYA"},
    {"APanel", "MANNAKA", "PANEL", "NIWA"},
};

class RoomEntryTest : public SpotTest {
 protected:
  // Sets whatever the doorway depends on: lock 1, lock 8, or both panel slots together. A handler
  // not named here would be left unchanged without a warning, so a new row in the table needs a
  // line here.
  void open_passage(const RoomEntry& entry, bool open) {
    std::string handler = entry.handler;
    if (handler == "AIropass") mm.topen[1] = open ? 1 : 0;
    if (handler == "AAUzumakipass") mm.topen[8] = open ? 1 : 0;
    // The second slot also blocks the two side rooms, so it must not stay filled while one of
    // those is being tested.
    if (handler == "APanel") im.Panel_In[2].at(0) = im.Panel_In[2].at(1) = open ? 1 : 0;
  }
};

TEST_F(RoomEntryTest, OpenPassageWipesIntoTheRoom) {
  for (const RoomEntry& entry : kRoomEntries) {
    SCOPED_TRACE(entry.handler);
    open_passage(entry, true);
    stand_on(entry.from);
    h.press("MoveManager", entry.handler);
    EXPECT_EQ(mm.wallNo, entry.from) << "the view changes only half-way through the wipe";
    // The stage has to match the view it started from until the wipe's midpoint, otherwise the new
    // room would be seen too early.
    EXPECT_EQ(mm.move->position(), stage_at(entry.from));
    EXPECT_EQ(mm.NoBack2_In, 1);
    // The sound belongs to the press and is there before any frame has run.
    EXPECT_EQ(h.sounds(), Sounds{"Husuma_Oto"});
    // Long enough for the whole wipe, so the view has changed and the flag has dropped again.
    h.run_for(1.0);
    EXPECT_EQ(mm.wallNo, entry.room);
    EXPECT_EQ(mm.move->position(), stage_at(entry.room));
    EXPECT_EQ(mm.NoBack2_In, 0);
    // Shut again, so that an open passage does not carry over into the next row.
    open_passage(entry, false);
  }
}

// Two taps in one frame on an open doorway, and two back presses in a room,
// cross once: the second start of the running wipe does nothing.
TEST_F(RoomEntryTest, DoubleTapsCrossOnce) {
  // The passages are left open here. That works because the panel row is last; placed earlier, its
  // second slot would block the side rooms that follow.
  for (const RoomEntry& entry : kRoomEntries) {
    SCOPED_TRACE(entry.handler);
    open_passage(entry, true);
    stand_on(entry.from);
    h.press("MoveManager", entry.handler);
    // No frame runs between the two presses, so the second one meets a wipe that has just begun.
    h.press("MoveManager", entry.handler);
    // Exactly one entry is expected, so the second tap must not play the sound again.
    EXPECT_EQ(h.sounds(), Sounds{"Husuma_Oto"});
    h.run_for(1.0);
    EXPECT_EQ(mm.wallNo, entry.room);
    EXPECT_EQ(mm.move->position(), stage_at(entry.room));

    h.press("MoveManager", "PushButtonBack");
    h.press("MoveManager", "PushButtonBack");
    h.run_for(1.0);
    // A second back step would show here: from HIDARI it would lead on to SYOMEN.
    EXPECT_EQ(mm.wallNo, entry.from);
    EXPECT_EQ(mm.NoBack2_In, 0);
  }
}

// The new fixture has locks and slots empty, so nothing needs to be shut first.
TEST_F(RoomEntryTest, ShutPassageShowsTheClosedEntrance) {
  for (const RoomEntry& entry : kRoomEntries) {
    SCOPED_TRACE(entry.handler);
    stand_on(entry.from);
    h.press("MoveManager", entry.handler);
    EXPECT_EQ(mm.wallNo, entry.closed);
    EXPECT_EQ(mm.move->position(), stage_at(entry.closed));
    // The closed entrance is an ordinary zoom, placed at once, with neither the wipe nor its
    // sound.
    EXPECT_EQ(mm.NoBack2_In, 0);
    EXPECT_TRUE(h.sounds().empty());
  }
  // The panel needs both slots; the first alone is not enough.
  im.Panel_In[2].at(0) = 1;
  stand_on("MANNAKA");
  h.press("MoveManager", "APanel");
  EXPECT_EQ(mm.wallNo, "PANEL");
}

// With the second slot filled, the side doorways ignore the press altogether, showing neither the
// room nor the closed entrance.
TEST_F(RoomEntryTest, SecondPanelSlotBlocksTheSideRoomsEntirely) {
  im.Panel_In[2].at(1) = 1;
  // Both locks are open, so nothing but the slot can be the reason for the refusal.
  mm.topen[1] = mm.topen[8] = 1;
  for (const char* handler : {"AIropass", "AAUzumakipass"}) {
    stand_on("HIDARI");
    h.press("MoveManager", handler);
    EXPECT_EQ(mm.wallNo, "HIDARI") << handler;
    // The stage is still where `stand_on` put it. A refused zoom spot, by contrast, does place the
    // stage again.
    EXPECT_EQ(mm.move->position(), (Vec3{1, 2, 3})) << handler << " must not place the stage";
    EXPECT_EQ(mm.NoBack2_In, 0) << handler;
  }
  EXPECT_TRUE(h.sounds().empty());
}

// The view name changes at the press while the stage follows 0.2 s later; the first shield flag is
// up in between.
TEST_F(SpotTest, PanelReturnMovesTheStageAfterAFifthOfASecond) {
  stand_on("PANEL");
  // One slot alone must do nothing, which is tried before the second is filled.
  im.Panel_In[2].at(0) = 1;
  h.press("MoveManager", "AAMannaka_modori");
  EXPECT_EQ(mm.wallNo, "PANEL") << "needs both slots";
  EXPECT_TRUE(h.sounds().empty());

  im.Panel_In[2].at(1) = 1;
  // Brings the stage onto the panel view, so that the position saved next is the real one and not
  // the one `stand_on` chose.
  mm.Display();
  Vec3 panel = mm.move->position();
  h.press("MoveManager", "AAMannaka_modori");
  EXPECT_EQ(mm.wallNo, "MANNAKA");
  EXPECT_EQ(mm.move->position(), panel);
  EXPECT_EQ(mm.NoBack_In, 1);
  EXPECT_EQ(h.sounds(), Sounds{"unlock"});
  // Still short of 0.2 s. The frames run here also let the tick show `No_Back` for the raised
  // flag.
  h.run_for(0.15);
  EXPECT_EQ(mm.move->position(), panel);
  EXPECT_EQ(mm.NoBack_In, 1);
  EXPECT_TRUE(mm.No_Back->active());
  // Brings the total to 0.25 s, just past the delay, so the stage must have moved and the flag
  // dropped.
  h.run_for(0.1);
  EXPECT_EQ(mm.move->position(), stage_at("MANNAKA"));
  EXPECT_EQ(mm.NoBack_In, 0);
}

// Follows one tap along its timeline: shield at once, wipe after 1 s, view LAST by 1.55 s, gate
// open after 3 s.
TEST_F(SpotTest, LastGateOpensThreeSecondsAfterTheTap) {
  stand_on("SASA");
  h.press("MoveManager", "AAALastopne");
  // Longer than the full three seconds, so a refused tap that had still started the sequence would
  // have finished it by now.
  h.run_for(4);
  EXPECT_EQ(mm.NoBack_In, 0);
  EXPECT_EQ(mm.last_In, 0) << "needs the fourth ball";
  EXPECT_EQ(mm.wallNo, "SASA");

  im.tama_In[4] = 1;
  h.press("MoveManager", "AAALastopne");
  EXPECT_EQ(mm.NoBack_In, 1);
  EXPECT_EQ(mm.wallNo, "SASA");
  EXPECT_EQ(mm.move->position(), (Vec3{1, 2, 3})) << "the stage stays until the wipe";
  // Stops just short of the 1 s mark, and the next run goes to 1.05 s, so the start of the wipe is
  // pinned to a tenth of a second.
  h.run_for(0.95);
  EXPECT_EQ(mm.NoBack2_In, 0) << "the wipe starts after 1 s";
  h.run_for(0.1);
  EXPECT_EQ(mm.NoBack2_In, 1);
  EXPECT_EQ(mm.wallNo, "SASA");
  // At 1.55 s the midpoint of the wipe has passed, though the gate itself is still closed.
  h.run_for(0.5);
  EXPECT_EQ(mm.wallNo, "LAST");
  EXPECT_EQ(mm.move->position(), stage_at("LAST"));
  h.run_for(1.3);  // 2.85 s after the tap
  EXPECT_EQ(mm.NoBack2_In, 0);
  // The wipe has ended but the first flag holds until the gate opens, so the shield stays up
  // throughout.
  EXPECT_EQ(mm.NoBack_In, 1);
  EXPECT_EQ(mm.last_In, 0);
  EXPECT_FALSE(mm.Last_Go->active());
  // Reaches 3.05 s. The gate's object and the stored key follow `last_In` at the frame tick, which
  // these frames supply.
  h.run_for(0.2);
  EXPECT_EQ(mm.NoBack_In, 0);
  EXPECT_EQ(mm.last_In, 1);
  EXPECT_TRUE(mm.Last_Go->active());
  EXPECT_EQ(h.store.get("KEY_LAST", 0), 1);
  EXPECT_TRUE(h.sounds().empty());
}

// Needs items 12 and 17 both at exactly 1 and the frame on slot 2.
TEST_F(SpotTest, HiddenScrollNeedsBothItemsAndTheSecondSlot) {
  struct Case {
    int item12, slot, item17;
    bool reveals;
  };
  // Each failing case breaks one condition, the 2 for item 17 among them. The case that reveals
  // has to be last, because nothing resets `kakure_In` and later cases would find it at 1.
  for (Case c :
       {Case{1, 3, 1, false}, Case{0, 2, 1, false}, Case{1, 2, 0, false}, Case{1, 2, 2, false}, Case{1, 2, 1, true}}) {
    SCOPED_TRACE(::testing::Message() << c.item12 << " " << c.slot << " " << c.item17);
    im.haveItem[12] = c.item12;
    im.item_Flame_Set = c.slot;
    im.haveItem[17] = c.item17;
    stand_on("KAKEZIKUUP");
    h.press("MoveManager", "AAAKakeziku2");
    const char* view = c.reveals ? "KAKEZIKUUP2" : "KAKEZIKUUP";
    EXPECT_EQ(mm.wallNo, view);
    // The stage is placed in the refused cases too, on the view the player already had.
    EXPECT_EQ(mm.move->position(), stage_at(view));
    EXPECT_EQ(mm.kakure_In, c.reveals ? 1 : 0);
    // Neither the selection nor item 12 is used up by revealing the scroll.
    EXPECT_EQ(im.item_Flame_Set, c.slot);
    EXPECT_EQ(im.haveItem[12], c.item12);
    EXPECT_TRUE(h.sounds().empty());
  }
  // The flag reaches the store with the next frame, not at the press.
  h.frames(1);
  EXPECT_EQ(h.store.get("KEY_KAKURE", 0), 1);
}

TEST_F(SpotTest, PanelLid) {
  // Starts hidden, so that the first press has a visible effect.
  mm.Huta_Go->hide();
  stand_on("MANNAKA");
  h.press("MoveManager", "APanelHuta_1");
  EXPECT_TRUE(mm.Huta_Go->active());
  h.press("MoveManager", "APanelHuta_2");
  EXPECT_FALSE(mm.Huta_Go->active());
  // Opening and closing play the same sound, one entry for each press.
  EXPECT_EQ(h.sounds(), (Sounds{"Ki_Oto", "Ki_Oto"}));
  // The lid is an object shown over the current view, so neither the stage nor the view may
  // change.
  EXPECT_EQ(mm.move->position(), (Vec3{1, 2, 3}));
  EXPECT_EQ(mm.wallNo, "MANNAKA");
}

TEST_F(SpotTest, TestShortcutOpensLocksOneAndEight) {
  stand_on("HIDARI");
  h.press("MoveManager", "AAATest");
  EXPECT_EQ(mm.topen[1], 1);
  EXPECT_EQ(mm.topen[8], 1);
  EXPECT_EQ(mm.wallNo, "HIDARI");
  EXPECT_EQ(mm.move->position(), (Vec3{1, 2, 3}));
  EXPECT_TRUE(h.sounds().empty());
  // The shortcut sets just the fields; the frame after it saves them like progress earned in play.
  h.frames(1);
  EXPECT_EQ(h.store.get("KEY_T1OPEN", 0), 1);
  EXPECT_EQ(h.store.get("KEY_T8OPEN", 0), 1);
  // Pressing the doorway proves that lock 1 really counts as open: the wipe flag goes up, where a
  // shut lock would have shown IROPASS.
  h.press("MoveManager", "AIropass");
  EXPECT_EQ(mm.NoBack2_In, 1);
}

}  // namespace
}  // namespace karakuri
