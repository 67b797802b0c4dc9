// The view catalogue: every view name has one cell of the stage grid, and
// showing a view moves the stage so that its cell fills the screen.
#include "explore/catalogue.h"

#include <array>

#include "explore/move_manager.h"
#include "puzzles/button_pass_manager.h"

namespace karakuri {

namespace {

constexpr int kColumns = 21;

// The grid, row by row from the top, column 1 first. Cells past the end of a
// shorter row are empty. Cells that hold no game view carry "<wall>_<column>".
// clang-format off
constexpr std::array<std::array<std::string_view, kColumns>, 8> kGrid{{
    {"WALL_FRONT", "SYOMEN", "HIDARI", "IROPASS", "HIDARIHEYA", "KAKEZIKU", "DENKI1", "DENKI2", "DESK", "NANAMEPASS",
     "NANAMEPASSUP", "NANAMEPASSOPEN", "SAIKORO1", "SAIKORO2", "SAIKORO3", "SAIKORO4"},
    {"WALL_RIGHT", "TOKONOMA", "MARU", "NIDAN", "SAIKOROPASS", "SAIKOROPASSOPEN", "KAKEZIKUPASS", "HOSIPASS",
     "HOSIPASSOPEN", "KUSI", "KUSIPASS", "KUSIPASSUP", "KUSIPASSOPEN", "MAKIMONO", "MAKIMONOOPEN", "ZABUTON",
     "KIMONOPASS", "KIMONOPASSOPEN", "MANNAKA", "PANEL", "2_21"},
    {"WALL_BACK", "MIGI", "UZUMAKIPASS", "UZUMAKIPASSOPEN", "MIGIHEYA", "DESK2", "YUNOMI1", "YUNOMI2", "YUNOMI3",
     "YUNOMI4", "MIGISP", "YUNOMIPASS", "YUNOMIPASSUP", "YUNOMIPASSOPEN", "KAKEZIKU2", "KEN", "KEN2", "KENPASS",
     "KENPASSOPEN", "3_20", "3_21"},
    {"WALL_LEFT", "UTIWAPASS", "UTIWAPASSUP", "UTIWAPASSOPEN", "MIGIDENKI", "MIGIDENKIPASS", "MIGIDENKIPASSUP",
     "MIGIDENKIPASSOPEN", "HURIN", "HURINHAKO", "HURINHAKOOPEN", "NIWA", "WAISU", "GETA", "TOUROU", "TOUROUPASS",
     "TOUROUPASSUP", "TOUROUPASSOPEN", "4_19", "4_20", "4_21"},
    {"NWALL_FRONT", "MON", "ISIDATAMI", "ISIDATAMIPASS", "ISIDATAMIPASSOPEN", "HIRAGANAPASS", "HIRAGANAPASSUP",
     "HIRAGANAPASSOPEN", "ORBHAKO", "ORBHAKOOPEN", "SASA", "LAST", "HOSI", "KAKEZIKUUP", "KAKEZIKUUP2", "UE"},
    {"NWALL_RIGHT", "22_2", "22_3", "22_4", "22_5", "22_6", "22_7", "22_8", "22_9", "22_10", "22_11", "22_12", "22_13",
     "22_14", "22_15", "22_16"},
    {"NWALL_BACK", "23_2", "23_3", "23_4", "23_5", "23_6", "23_7", "23_8", "23_9", "23_10", "23_11", "23_12", "23_13",
     "23_14", "23_15", "23_16"},
    {"NWALL_LEFT", "24_2", "24_3", "24_4", "24_5", "24_6", "24_7", "24_8", "24_9", "24_10", "24_11", "24_12", "24_13",
     "24_14", "24_15", "24_16"},
}};
// clang-format on

// Column c (from 1) lies at x = -700 (c - 1); row 0 at y = 0, row r >= 1 at
// 716 + 600 (r - 1).
Vec3 cell_position(int row, int column) {
  float x = -700.0f * static_cast<float>(column - 1);
  float y = row == 0 ? 0.0f : 716.0f + 600.0f * static_cast<float>(row - 1);
  return {x, y, 0};
}

}  // namespace

std::optional<Vec3> view_position(std::string_view view) {
  if (view.empty()) return std::nullopt;
  for (int row = 0; row < static_cast<int>(kGrid.size()); ++row)
    for (int column = 1; column <= kColumns; ++column)
      if (kGrid[row][column - 1] == view) return cell_position(row, column);
  return std::nullopt;
}

void MoveManager::Display() {
  auto position = view_position(wallNo);
  if (!position) return;
  if (move) move->set_position(*position);
  // A signal a puzzle left belongs to the place where it was solved: a new
  // view drops it, so it cannot open a lock somewhere else.
  if (wallNo != placed_view_) {
    placed_view_ = wallNo;
    clear_signal();
  }
}

void MoveManager::clear_signal() {
  if (auto* puzzles = controller_of<ButtonPassManager>(conect3)) puzzles->buttonNo = 0;
}

}  // namespace karakuri
