// Turning around the wall rings and stepping back along the back map, over
// every view of the catalogue.
#include <gtest/gtest.h>

#include <string>

#include "explore/move_manager.h"
#include "inventory/item_manager.h"
#include "puzzles/button_pass_manager.h"
#include "support/fixture.h"
#include "support/views.h"

namespace karakuri {
namespace {

// Where back leads from each view; `wipe` marks the rooms left through the
// room-change wipe, whose midpoint arrives at `to`.
struct Back {
  // The names are string literals, so a row is compared with `wallNo` by content and can also
  // serve as the message of a failed check.
  const char* view;
  const char* to;
  // Rows with two entries leave this false, which means back must arrive within the press itself;
  // a third entry of true makes the test wait for the wipe.
  bool wipe = false;
};

// A row that leads to itself is a view where back changes nothing. Steps chain: KAKEZIKUUP2 goes
// to KAKEZIKUUP, KAKEZIKU, HIDARIHEYA, then by the wipe to HIDARI and on to SYOMEN, where it
// stops. An opened lock leads past its closed view, as NANAMEPASSOPEN goes to DESK and not to
// NANAMEPASS. The turning test also walks this table as its list of views, so a new view needs a
// row here even if back does nothing on it.
const Back kBackMap[] = {{"WALL_FRONT", "WALL_FRONT"},
                         {"SYOMEN", "SYOMEN"},
                         {"HIDARI", "SYOMEN"},
                         {"IROPASS", "HIDARI"},
                         {"HIDARIHEYA", "HIDARI", true},
                         {"KAKEZIKU", "HIDARIHEYA"},
                         {"DENKI1", "KAKEZIKU"},
                         {"DENKI2", "DESK"},
                         {"DESK", "KAKEZIKU"},
                         {"NANAMEPASS", "DESK"},
                         {"NANAMEPASSUP", "NANAMEPASS"},
                         {"NANAMEPASSOPEN", "DESK"},
                         {"SAIKORO1", "MARU"},
                         {"SAIKORO2", "MARU"},
                         {"SAIKORO3", "MARU"},
                         {"SAIKORO4", "MARU"},
                         {"WALL_RIGHT", "WALL_RIGHT"},
                         {"TOKONOMA", "HIDARIHEYA"},
                         {"MARU", "TOKONOMA"},
                         {"NIDAN", "TOKONOMA"},
                         {"SAIKOROPASS", "NIDAN"},
                         {"SAIKOROPASSOPEN", "NIDAN"},
                         {"KAKEZIKUPASS", "TOKONOMA"},
                         {"HOSIPASS", "NIDAN"},
                         {"HOSIPASSOPEN", "NIDAN"},
                         {"KUSI", "HOSIPASSOPEN"},
                         {"KUSIPASS", "MARU"},
                         {"KUSIPASSUP", "KUSIPASS"},
                         {"KUSIPASSOPEN", "MARU"},
                         {"MAKIMONO", "DESK"},
                         {"MAKIMONOOPEN", "DESK"},
                         {"ZABUTON", "DESK"},
                         {"KIMONOPASS", "TOKONOMA"},
                         {"KIMONOPASSOPEN", "TOKONOMA"},
                         {"MANNAKA", "SYOMEN"},
                         {"PANEL", "MANNAKA"},
                         {"2_21", "2_21"},
                         {"WALL_BACK", "WALL_BACK"},
                         {"MIGI", "SYOMEN"},
                         {"UZUMAKIPASS", "MIGI"},
                         {"UZUMAKIPASSOPEN", "MIGI"},
                         {"MIGIHEYA", "MIGI", true},
                         {"DESK2", "MIGIHEYA"},
                         {"YUNOMI1", "DESK2"},
                         {"YUNOMI2", "DESK2"},
                         {"YUNOMI3", "DESK2"},
                         {"YUNOMI4", "DESK2"},
                         {"MIGISP", "MIGIHEYA"},
                         {"YUNOMIPASS", "MIGISP"},
                         {"YUNOMIPASSUP", "YUNOMIPASS"},
                         {"YUNOMIPASSOPEN", "MIGISP"},
                         {"KAKEZIKU2", "MIGIHEYA"},
                         {"KEN", "KAKEZIKU2"},
                         {"KEN2", "KEN"},
                         {"KENPASS", "DESK2"},
                         {"KENPASSOPEN", "DESK2"},
                         {"3_20", "3_20"},
                         {"3_21", "3_21"},
                         {"WALL_LEFT", "WALL_LEFT"},
                         {"UTIWAPASS", "MIGISP"},
                         {"UTIWAPASSUP", "UTIWAPASS"},
                         {"UTIWAPASSOPEN", "MIGISP"},
                         {"MIGIDENKI", "KAKEZIKU2"},
                         {"MIGIDENKIPASS", "YUNOMIPASSOPEN"},
                         {"MIGIDENKIPASSUP", "MIGIDENKIPASS"},
                         {"MIGIDENKIPASSOPEN", "YUNOMIPASSOPEN"},
                         {"HURIN", "MIGISP"},
                         {"HURINHAKO", "HURIN"},
                         {"HURINHAKOOPEN", "HURIN"},
                         {"NIWA", "MANNAKA", true},
                         {"WAISU", "NIWA"},
                         {"GETA", "WAISU"},
                         {"TOUROU", "NIWA"},
                         {"TOUROUPASS", "TOUROU"},
                         {"TOUROUPASSUP", "TOUROUPASS"},
                         {"TOUROUPASSOPEN", "TOUROU"},
                         {"4_19", "4_19"},
                         {"4_20", "4_20"},
                         {"4_21", "4_21"},
                         {"NWALL_FRONT", "NWALL_FRONT"},
                         {"MON", "NIWA"},
                         {"ISIDATAMI", "MON"},
                         {"ISIDATAMIPASS", "WAISU"},
                         {"ISIDATAMIPASSOPEN", "WAISU"},
                         {"HIRAGANAPASS", "WAISU"},
                         {"HIRAGANAPASSUP", "HIRAGANAPASS"},
                         {"HIRAGANAPASSOPEN", "WAISU"},
                         {"ORBHAKO", "WAISU"},
                         {"ORBHAKOOPEN", "WAISU"},
                         {"SASA", "WAISU"},
                         {"LAST", "WAISU"},
                         {"HOSI", "TOKONOMA"},
                         {"KAKEZIKUUP", "KAKEZIKU"},
                         {"KAKEZIKUUP2", "KAKEZIKUUP"},
                         {"UE", "KAKEZIKU"},
                         {"NWALL_RIGHT", "NWALL_RIGHT"},
                         {"22_2", "22_2"},
                         {"22_3", "22_3"},
                         {"22_4", "22_4"},
                         {"22_5", "22_5"},
                         {"22_6", "22_6"},
                         {"22_7", "22_7"},
                         {"22_8", "22_8"},
                         {"22_9", "22_9"},
                         {"22_10", "22_10"},
                         {"22_11", "22_11"},
                         {"22_12", "22_12"},
                         {"22_13", "22_13"},
                         {"22_14", "22_14"},
                         {"22_15", "22_15"},
                         {"22_16", "22_16"},
                         {"NWALL_BACK", "NWALL_BACK"},
                         {"23_2", "23_2"},
                         {"23_3", "23_3"},
                         {"23_4", "23_4"},
                         {"23_5", "23_5"},
                         {"23_6", "23_6"},
                         {"23_7", "23_7"},
                         {"23_8", "23_8"},
                         {"23_9", "23_9"},
                         {"23_10", "23_10"},
                         {"23_11", "23_11"},
                         {"23_12", "23_12"},
                         {"23_13", "23_13"},
                         {"23_14", "23_14"},
                         {"23_15", "23_15"},
                         {"23_16", "23_16"},
                         {"NWALL_LEFT", "NWALL_LEFT"},
                         {"24_2", "24_2"},
                         {"24_3", "24_3"},
                         {"24_4", "24_4"},
                         {"24_5", "24_5"},
                         {"24_6", "24_6"},
                         {"24_7", "24_7"},
                         {"24_8", "24_8"},
                         {"24_9", "24_9"},
                         {"24_10", "24_10"},
                         {"24_11", "24_11"},
                         {"24_12", "24_12"},
                         {"24_13", "24_13"},
                         {"24_14", "24_14"},
                         {"24_15", "24_15"},
                         {"24_16", "24_16"}};

// One wall of a ring with its two neighbours. Views without such a row are expected to stay put
// when the player turns.
struct Turn {
  const char* view;
  const char* right;
  const char* left;
};

// Two separate rings of four, with no turn leading from one to the other. Left must undo right:
// WALL_FRONT turns right to WALL_RIGHT, whose left is WALL_FRONT again. Keep both directions in
// step when changing a row.
const Turn kRings[] = {
    {"WALL_FRONT", "WALL_RIGHT", "WALL_LEFT"},    {"WALL_RIGHT", "WALL_BACK", "WALL_FRONT"},
    {"WALL_BACK", "WALL_LEFT", "WALL_RIGHT"},     {"WALL_LEFT", "WALL_FRONT", "WALL_BACK"},
    {"NWALL_FRONT", "NWALL_RIGHT", "NWALL_LEFT"}, {"NWALL_RIGHT", "NWALL_BACK", "NWALL_FRONT"},
    {"NWALL_BACK", "NWALL_LEFT", "NWALL_RIGHT"},  {"NWALL_LEFT", "NWALL_FRONT", "NWALL_BACK"},
};

// GoogleTest builds a new fixture for each test, so the view, the signal and the sounds do not
// carry over between tests. Inside one test they do, which is why the loops below put the player
// back before a press.
class NavigationTest : public ::testing::Test {
 protected:
  // SetUp runs after the member initialisers, so the three managers are already added when the
  // scene starts.
  void SetUp() override { h.start(); }

  // Gives the stage position that belongs to a view, for comparison with where a press really left
  // the stage.
  Vec3 stage_at(const std::string& view) { return testing::stage_at(mm, view); }

  // Puts the player on `view` with the stage somewhere else, so that a
  // press that places the stage can be seen.
  void stand_on(const std::string& view) { testing::stand_on(mm, view); }

  // Members are initialised in the order they are declared, so the harness has to stay above the
  // references that are filled by calling it.
  testing::Harness h;
  // The name given here is the one the tests pass to `press`, so the two must match.
  MoveManager& mm = h.add_as<MoveManager>("MoveManager");
  ItemManager& im = h.add_as<ItemManager>("ItemManager");
  ButtonPassManager& bp = h.add_as<ButtonPassManager>("ButtonPassManager");
};

// Presses back once on each row. Plain rows are checked straight after the press, wiped rows both
// before and after the wipe.
TEST_F(NavigationTest, BackFromEveryView) {
  // The exact count makes a dropped or added row fail at once, before the loop could pass with a
  // view missing.
  ASSERT_EQ(std::size(kBackMap), 143u);
  for (const Back& row : kBackMap) {
    stand_on(row.view);
    // Any value but 0 would do; it has to be set again for each row because the press before
    // cleared it.
    bp.buttonNo = 3;
    h.press("MoveManager", "PushButtonBack");
    // Checked before the split below, so the signal must be gone at the press even for a wiped
    // row, not when the wipe ends.
    EXPECT_EQ(bp.buttonNo, 0) << row.view;
    if (!row.wipe) {
      EXPECT_EQ(mm.wallNo, row.to) << row.view;
      // `stand_on` left the stage elsewhere, so this also proves that a view leading to itself,
      // such as SYOMEN, gets its stage placed again.
      EXPECT_EQ(mm.move->position(), stage_at(row.to)) << row.view;
      // The flag stays 0 on a direct step, which tells it apart from a wipe that happened to
      // finish early.
      EXPECT_EQ(mm.NoBack2_In, 0) << row.view;
      continue;
    }
    // The room stays until the wipe covers the screen.
    EXPECT_EQ(mm.wallNo, row.view);
    EXPECT_EQ(mm.move->position(), stage_at(row.view)) << row.view;
    // The flag is raised by the press itself and is still up here because no frame has run yet.
    EXPECT_EQ(mm.NoBack2_In, 1) << row.view;
    // At two frames a step, 26 steps take 52 frames or about 0.87 s, so one second covers the
    // whole wipe with little to spare. A longer wipe needs a longer run here.
    h.run_for(1.0);  // 26 steps, each at least two frames apart at 60 frames a second
    EXPECT_EQ(mm.wallNo, row.to) << row.view;
    EXPECT_EQ(mm.move->position(), stage_at(row.to)) << row.view;
    // The flag has to drop again at the end, otherwise the following rows would begin with a wipe
    // still marked as running.
    EXPECT_EQ(mm.NoBack2_In, 0) << row.view;
  }
}

// Stays on SYOMEN, the view the scene starts on, whose back step leads to itself. The clearing
// therefore cannot depend on a change of view.
TEST_F(NavigationTest, BackClearsTheSignalEvenWhereTheViewStays) {
  // Several values, one of them negative, show that the signal is cleared whatever it holds.
  for (int signal : {1, 5, 6, -2}) {
    bp.buttonNo = signal;
    h.press("MoveManager", "PushButtonBack");
    EXPECT_EQ(bp.buttonNo, 0);
    EXPECT_EQ(mm.wallNo, "SYOMEN");
  }
}

// Turns right and left from each view, with the rings as the exceptions and staying put as the
// rule.
TEST_F(NavigationTest, TurningFromEveryView) {
  for (const Back& row : kBackMap) {
    // Both directions default to the view itself and are replaced only if a ring row matches. MIGI
    // keeps MIGI twice, while WALL_BACK gets WALL_LEFT and WALL_RIGHT.
    const char* right = row.view;
    const char* left = row.view;
    for (const Turn& turn : kRings)
      if (std::string(turn.view) == row.view) {
        right = turn.right;
        left = turn.left;
      }
    stand_on(row.view);
    h.press("MoveManager", "PushButtonRight");
    EXPECT_EQ(mm.wallNo, right) << row.view;
    EXPECT_EQ(mm.move->position(), stage_at(right)) << row.view;
    // The right turn may have changed the view, so the player is put back before the left turn is
    // tried.
    stand_on(row.view);
    mm.Display();  // the player stands there with a signal left on this view
    // Set after `Display`, so that the value the press meets is 4 whatever the display call does
    // to the signal.
    bp.buttonNo = 4;
    h.press("MoveManager", "PushButtonLeft");
    EXPECT_EQ(mm.wallNo, left) << row.view;
    EXPECT_EQ(mm.move->position(), stage_at(left)) << row.view;
    // The string makes this a comparison of content, not of pointers. From MIGI the view stays and
    // 4 must survive; from WALL_FRONT it becomes WALL_LEFT and the signal must be 0. Back differs,
    // as it clears the signal in both cases.
    EXPECT_EQ(bp.buttonNo, left == std::string(row.view) ? 4 : 0) << "a turn to another view drops the signal";
  }
  // Read once after the loop, so a sound from any of the 286 presses would show up here.
  EXPECT_TRUE(h.sounds().empty());
}

// Follows the real view from press to press without resetting it, which the table test above does
// not do.
TEST_F(NavigationTest, FourRightTurnsComeRound) {
  // Setting the view directly is enough, because the stage position is not checked here.
  mm.wallNo = "WALL_FRONT";
  for (const char* next : {"WALL_RIGHT", "WALL_BACK", "WALL_LEFT", "WALL_FRONT"}) {
    h.press("MoveManager", "PushButtonRight");
    EXPECT_EQ(mm.wallNo, next);
  }
}

}  // namespace
}  // namespace karakuri
