// The view catalogue: every view name places the stage at its own cell,
// and any other text leaves the stage where it was.
#include <gtest/gtest.h>

#include <string>

#include "explore/move_manager.h"
#include "support/fixture.h"

namespace karakuri {
namespace {

// Checks how the text in wallNo decides where MoveManager::Display puts the stage, using a table
// of expected positions and a harness that runs the scene. The tests share one pattern: write
// wallNo, let Display run by a direct or a delayed call, then compare the position of move.
// Assigning wallNo does not shift the stage by itself; the position follows only when Display
// runs. The table drives the full sweep of names, while the other tests spell out the few
// positions they need, so a change to the layout has to be made in both places.
struct Cell {
  // Must match the text given to wallNo exactly, including case and spaces. It is also printed on
  // failure, to tell which row went wrong.
  const char* view;
  // Expected stage position, with z taken as 0. Columns are 700 apart towards negative x; rows lie
  // at y 0, 716 and then every 600. KEN, fifteen columns after the first in the third row, is
  // therefore at x = -15 * 700 = -10500 and y = 716 + 600 = 1316.
  float x, y;
};

// Every name with its stage position, as laid out on the stage picture.
const Cell kCatalogue[] = {{"WALL_FRONT", 0, 0},
                           {"SYOMEN", -700, 0},
                           {"HIDARI", -1400, 0},
                           {"IROPASS", -2100, 0},
                           {"HIDARIHEYA", -2800, 0},
                           {"KAKEZIKU", -3500, 0},
                           {"DENKI1", -4200, 0},
                           {"DENKI2", -4900, 0},
                           {"DESK", -5600, 0},
                           {"NANAMEPASS", -6300, 0},
                           {"NANAMEPASSUP", -7000, 0},
                           {"NANAMEPASSOPEN", -7700, 0},
                           {"SAIKORO1", -8400, 0},
                           {"SAIKORO2", -9100, 0},
                           {"SAIKORO3", -9800, 0},
                           {"SAIKORO4", -10500, 0},
                           {"WALL_RIGHT", 0, 716},
                           {"TOKONOMA", -700, 716},
                           {"MARU", -1400, 716},
                           {"NIDAN", -2100, 716},
                           {"SAIKOROPASS", -2800, 716},
                           {"SAIKOROPASSOPEN", -3500, 716},
                           {"KAKEZIKUPASS", -4200, 716},
                           {"HOSIPASS", -4900, 716},
                           {"HOSIPASSOPEN", -5600, 716},
                           {"KUSI", -6300, 716},
                           {"KUSIPASS", -7000, 716},
                           {"KUSIPASSUP", -7700, 716},
                           {"KUSIPASSOPEN", -8400, 716},
                           {"MAKIMONO", -9100, 716},
                           {"MAKIMONOOPEN", -9800, 716},
                           {"ZABUTON", -10500, 716},
                           {"KIMONOPASS", -11200, 716},
                           {"KIMONOPASSOPEN", -11900, 716},
                           {"MANNAKA", -12600, 716},
                           {"PANEL", -13300, 716},
                           {"2_21", -14000, 716},
                           {"WALL_BACK", 0, 1316},
                           {"MIGI", -700, 1316},
                           {"UZUMAKIPASS", -1400, 1316},
                           {"UZUMAKIPASSOPEN", -2100, 1316},
                           {"MIGIHEYA", -2800, 1316},
                           {"DESK2", -3500, 1316},
                           {"YUNOMI1", -4200, 1316},
                           {"YUNOMI2", -4900, 1316},
                           {"YUNOMI3", -5600, 1316},
                           {"YUNOMI4", -6300, 1316},
                           {"MIGISP", -7000, 1316},
                           {"YUNOMIPASS", -7700, 1316},
                           {"YUNOMIPASSUP", -8400, 1316},
                           {"YUNOMIPASSOPEN", -9100, 1316},
                           {"KAKEZIKU2", -9800, 1316},
                           {"KEN", -10500, 1316},
                           {"KEN2", -11200, 1316},
                           {"KENPASS", -11900, 1316},
                           {"KENPASSOPEN", -12600, 1316},
                           {"3_20", -13300, 1316},
                           {"3_21", -14000, 1316},
                           {"WALL_LEFT", 0, 1916},
                           {"UTIWAPASS", -700, 1916},
                           {"UTIWAPASSUP", -1400, 1916},
                           {"UTIWAPASSOPEN", -2100, 1916},
                           {"MIGIDENKI", -2800, 1916},
                           {"MIGIDENKIPASS", -3500, 1916},
                           {"MIGIDENKIPASSUP", -4200, 1916},
                           {"MIGIDENKIPASSOPEN", -4900, 1916},
                           {"HURIN", -5600, 1916},
                           {"HURINHAKO", -6300, 1916},
                           {"HURINHAKOOPEN", -7000, 1916},
                           {"NIWA", -7700, 1916},
                           {"WAISU", -8400, 1916},
                           {"GETA", -9100, 1916},
                           {"TOUROU", -9800, 1916},
                           {"TOUROUPASS", -10500, 1916},
                           {"TOUROUPASSUP", -11200, 1916},
                           {"TOUROUPASSOPEN", -11900, 1916},
                           {"4_19", -12600, 1916},
                           {"4_20", -13300, 1916},
                           {"4_21", -14000, 1916},
                           {"NWALL_FRONT", 0, 2516},
                           {"MON", -700, 2516},
                           {"ISIDATAMI", -1400, 2516},
                           {"ISIDATAMIPASS", -2100, 2516},
                           {"ISIDATAMIPASSOPEN", -2800, 2516},
                           {"HIRAGANAPASS", -3500, 2516},
                           {"HIRAGANAPASSUP", -4200, 2516},
                           {"HIRAGANAPASSOPEN", -4900, 2516},
                           {"ORBHAKO", -5600, 2516},
                           {"ORBHAKOOPEN", -6300, 2516},
                           {"SASA", -7000, 2516},
                           {"LAST", -7700, 2516},
                           {"HOSI", -8400, 2516},
                           {"KAKEZIKUUP", -9100, 2516},
                           {"KAKEZIKUUP2", -9800, 2516},
                           {"UE", -10500, 2516},
                           {"NWALL_RIGHT", 0, 3116},
                           {"22_2", -700, 3116},
                           {"22_3", -1400, 3116},
                           {"22_4", -2100, 3116},
                           {"22_5", -2800, 3116},
                           {"22_6", -3500, 3116},
                           {"22_7", -4200, 3116},
                           {"22_8", -4900, 3116},
                           {"22_9", -5600, 3116},
                           {"22_10", -6300, 3116},
                           {"22_11", -7000, 3116},
                           {"22_12", -7700, 3116},
                           {"22_13", -8400, 3116},
                           {"22_14", -9100, 3116},
                           {"22_15", -9800, 3116},
                           {"22_16", -10500, 3116},
                           {"NWALL_BACK", 0, 3716},
                           {"23_2", -700, 3716},
                           {"23_3", -1400, 3716},
                           {"23_4", -2100, 3716},
                           {"23_5", -2800, 3716},
                           {"23_6", -3500, 3716},
                           {"23_7", -4200, 3716},
                           {"23_8", -4900, 3716},
                           {"23_9", -5600, 3716},
                           {"23_10", -6300, 3716},
                           {"23_11", -7000, 3716},
                           {"23_12", -7700, 3716},
                           {"23_13", -8400, 3716},
                           {"23_14", -9100, 3716},
                           {"23_15", -9800, 3716},
                           {"23_16", -10500, 3716},
                           {"NWALL_LEFT", 0, 4316},
                           {"24_2", -700, 4316},
                           {"24_3", -1400, 4316},
                           {"24_4", -2100, 4316},
                           {"24_5", -2800, 4316},
                           {"24_6", -3500, 4316},
                           {"24_7", -4200, 4316},
                           {"24_8", -4900, 4316},
                           {"24_9", -5600, 4316},
                           {"24_10", -6300, 4316},
                           {"24_11", -7000, 4316},
                           {"24_12", -7700, 4316},
                           {"24_13", -8400, 4316},
                           {"24_14", -9100, 4316},
                           {"24_15", -9800, 4316},
                           {"24_16", -10500, 4316}};

// GoogleTest builds a new fixture for each test, so a wallNo or a pending delayed call left by one
// test cannot reach the next.
class CatalogueTest : public ::testing::Test {
 protected:
  // Runs after the members are built, so the MoveManager is already added to the harness when the
  // scene starts.
  void SetUp() override { h.start(); }
  // Has to stay declared above mm: members are initialised in declaration order, and the
  // initialiser of mm calls into h.
  testing::Harness h;
  MoveManager& mm = h.add_as<MoveManager>("MoveManager");
};

TEST_F(CatalogueTest, EveryNameHasItsOwnCell) {
  // The loop below can only check rows that exist, so a row lost from the table would otherwise
  // pass unnoticed. The rows hold 16 + 21 + 21 + 21 + 16 + 16 + 16 + 16 = 143 names. ASSERT ends
  // the test here if the count is off.
  ASSERT_EQ(std::size(kCatalogue), 143u);
  for (const Cell& cell : kCatalogue) {
    // A position that belongs to no cell, so a Display that does nothing fails for every name,
    // WALL_FRONT at the origin included. The 3 also shows that Display brings z back to 0.
    mm.move->set_position(1, 2, 3);
    mm.wallNo = cell.view;
    mm.Display();
    EXPECT_EQ(mm.move->position(), (Vec3{cell.x, cell.y, 0})) << cell.view;
    // A second call from the cell itself shows that placement is absolute. If SYOMEN were applied
    // as a shift of -700, this call would carry the stage on to -1400, the cell of HIDARI.
    mm.Display();
    EXPECT_EQ(mm.move->position(), (Vec3{cell.x, cell.y, 0})) << cell.view << " placed twice";
  }
}

TEST_F(CatalogueTest, SceneStartsOnTheFrontView) {
  // Nothing in this test sets wallNo or calls Display, so both the name and the matching position
  // must come from starting the scene.
  EXPECT_EQ(mm.wallNo, "SYOMEN");
  EXPECT_EQ(mm.move->position(), (Vec3{-700, 0, 0}));
}

TEST_F(CatalogueTest, UnknownOrMiscasedNameLeavesTheStage) {
  // Near misses of real names: wrong case, a trailing space, and numbers just outside the table,
  // such as 2_22 after the last 2_21 or 22_1 before the first 22_2. They show that the whole text
  // must match, not a prefix or a case-folded form.
  for (const char* name : {"1_2", "", "syomen", "Syomen", "SYOMEN ", "wall_front", "25_2", "22_1", "2_22"}) {
    // Each pass starts again from a known cell that is neither the origin nor the starting view,
    // so a fallback to either of those would be noticed.
    mm.wallNo = "MANNAKA";
    mm.Display();
    mm.wallNo = name;
    mm.Display();
    EXPECT_EQ(mm.move->position(), (Vec3{-12600, 716, 0})) << '"' << name << '"';
    // Display leaves the unmatched text in wallNo, so from here the name and the stage position no
    // longer agree until a known name is displayed.
    EXPECT_EQ(mm.wallNo, name);
  }
}

TEST_F(CatalogueTest, DelayedDisplayPlacesTheViewCurrentWhenItRuns) {
  mm.wallNo = "HIDARI";
  mm.invoke("Display", 0.18);
  // Changed while the call is still pending. Had the name been captured when the call was
  // scheduled, the stage would end at HIDARI, (-1400, 0).
  mm.wallNo = "MIGI";
  h.run_for(0.1);
  // Only 0.1 of the 0.18 seconds has passed, so the stage is still at the starting view.
  EXPECT_EQ(mm.move->position(), (Vec3{-700, 0, 0}));
  h.run_for(0.2);
  // At 0.3 seconds in total the call has run. MIGI shares x = -700 with the starting view, so it
  // is y = 1316 that proves the move.
  EXPECT_EQ(mm.move->position(), (Vec3{-700, 1316, 0}));
}

}  // namespace
}  // namespace karakuri
