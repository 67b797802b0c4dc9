// The browser's frame pacing: a redraw is left out only after a gap that the
// game's own turn does not explain, never twice in a row, and a display
// that is slow all the time is not taken as one that fell behind.
#include "app/desktop/frame_pacer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace karakuri::desktop {
namespace {

struct Paced {
  const char* what;
  std::vector<double> gaps;  // between turn starts, ms
  std::vector<double> took;  // each turn's own time, ms (the last one's is used)
  std::string drawn;         // per turn: 1 drew, 0 skipped its redraw
};

TEST(FramePacer, LeavesOutARedrawOnlyWhenTheGpuFellBehind) {
  const double f = 1000.0 / 60;
  const std::vector<Paced> cases = {
      {"steady at 60 Hz", {f, f, f, f, f}, {3, 3, 3, 3, 3, 3}, "111111"},
      {"steady at 30 Hz", {2 * f, 2 * f, 2 * f, 2 * f}, {3, 3, 3, 3, 3}, "11111"},
      {"a late frame after short turns", {f, f, 3 * f, f, f}, {3, 3, 3, 3, 3, 3}, "111011"},
      {"late frames in a row: every other one drawn",
       {f, f, 3 * f, 3 * f, 3 * f, 3 * f},
       {3, 3, 3, 3, 3, 3, 3},
       "1110101"},
      {"late after a long turn of its own", {f, f, 3 * f, f}, {3, 3, 40, 3, 3}, "11111"},
      {"a gap just past the period", {f, f, 1.4 * f, f}, {3, 3, 3, 3, 3}, "11111"},
  };
  for (const Paced& c : cases) {
    FramePacer pacer;
    std::string drawn;
    double now = 1000;
    for (std::size_t i = 0; i < c.took.size(); ++i) {
      if (i > 0) now += c.gaps[i - 1];
      drawn += pacer.draw(now, i > 0 ? c.took[i - 1] : 0) ? '1' : '0';
    }
    EXPECT_EQ(drawn, c.drawn) << c.what;
  }
}

}  // namespace
}  // namespace karakuri::desktop
