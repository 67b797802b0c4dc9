// The colour-vision check: every pair of states or clues that a player must
// tell apart stays apart under each simulated vision, and a clue carries the
// same mark as the lock key it stands for.
//
// The table (content/colour_checks.json) is a list of checks, each a list of
// states. A state is what one part of the screen looks like: a rectangle of
// a rendered picture, optionally with other pictures drawn over it:
//   {"name": "red button", "picture": "views/IROPASS", "rect": [cx, cy, w, h],
//    "over": [{"picture": "puzzles/colour_red", "at": [x, y]}],
//    "means": "red", "mark": "circle"}
// Coordinates are canvas units with the origin at the picture's centre and
// y up, as in the scenes; "rect" defaults to the whole picture and "at" to
// its centre.
//
// Every two states of a check whose "means" differ (a state without one
// differs from every other) and whose rectangles have one size (a lock's
// keys and the clue that names them may differ in size; then only their
// marks are compared) are compared sample by sample, twice per canvas
// unit, under normal vision and simulated protanopia, deuteranopia and
// tritanopia: they stay apart when the samples that differ by CIEDE2000 10
// or more cover at least "min_area" square units (the check's, else 150), so
// a colour that still differs or a mark that differs in shape passes, and a
// colour that the simulation merges fails. States that share a "means" must
// share their "mark", states that differ in it must differ in the mark, and
// the source SVG of the topmost picture of a state must hold the mark as
// data-mark="NAME".
#pragma once

#include <map>
#include <string>
#include <vector>

#include "colour.h"

namespace karakuri::colourcheck {

struct Image {
  int width = 0, height = 0;  // pixels
  double scale = 1;           // pixels per canvas unit
  std::vector<unsigned char> rgba;
};

// Where the pictures are: the SVG sources (for their canvas size and marks)
// and their renderings (NAME.png).
struct Places {
  std::string sources;
  std::string rendered;
};

struct PairResult {
  std::string check, first, second;
  double area[4] = {0, 0, 0, 0};  // square units apart, per vision in kVisions order
  double least = 0;               // the least area asked for
  bool apart() const;
};

struct Report {
  std::vector<PairResult> pairs;
  std::vector<std::string> faults;  // marks, table and file faults
  bool ok() const;
};

// Runs every check of the table file; faults name the check and the state.
Report run_checks(const std::string& table_path, const Places& places);

}  // namespace karakuri::colourcheck
