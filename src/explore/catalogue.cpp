// The view catalogue: every view name has one cell of the stage grid, and
// showing a view moves the stage so that its cell fills the screen.
#include "explore/catalogue.h"

#include "explore/move_manager.h"
#include "puzzles/button_pass_manager.h"

namespace karakuri {

namespace {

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
  for (int row = 0; row < static_cast<int>(catalogue::kGrid.size()); ++row)
    for (int column = 1; column <= catalogue::kColumns; ++column)
      if (const char* cell = catalogue::kGrid[row][column - 1]; cell && cell == view) return cell_position(row, column);
  return std::nullopt;
}

void MoveManager::Display() {
  auto position = view_position(wallNo);
  if (!position) return;
  move->set_position(*position);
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
