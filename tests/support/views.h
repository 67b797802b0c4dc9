// Helpers for tests of the exploration controller's views.
#pragma once

#include <string>

#include "explore/move_manager.h"

namespace karakuri::testing {

// Where Display places the stage for `view`, leaving the current view and
// the stage as they were.
inline Vec3 stage_at(MoveManager& mm, const std::string& view) {
  std::string current = mm.wallNo;
  Vec3 before = mm.move->position();
  mm.wallNo = view;
  mm.Display();
  Vec3 at = mm.move->position();
  mm.wallNo = current;
  mm.move->set_position(before);
  return at;
}

// Puts the player on `view` with the stage moved away, so that a press that
// places the stage can be seen.
inline void stand_on(MoveManager& mm, const std::string& view) {
  mm.wallNo = view;
  mm.move->set_position(1, 2, 3);
}

}  // namespace karakuri::testing
