// The colour maths of the colour-vision check: CIEDE2000 against the pairs
// Sharma, Wu and Dalal published with their formula, and the simulations
// merging the colours each kind of colour blindness confuses while keeping
// those it does not.
#include <gtest/gtest.h>

#include <cstdint>

#include "colour.h"

namespace karakuri::colourcheck {
namespace {

struct DeltaCase {
  Lab first, second;
  double expected;
};

TEST(ColourCheck, Ciede2000MatchesThePublishedPairs) {
  const DeltaCase cases[] = {
      {{50, 2.6772, -79.7751}, {50, 0, -82.7485}, 2.0425},
      {{50, 0, 0}, {50, -1, 2}, 2.3669},
      {{50, 2.49, -0.001}, {50, -2.49, 0.0009}, 7.1792},
      {{50, 2.5, 0}, {73, 25, -18}, 27.1492},
      {{50, 2.5, 0}, {50, 3.1736, 0.5854}, 1.0000},
      {{60.2574, -34.0099, 36.2677}, {60.4626, -34.1751, 39.4387}, 1.2644},
  };
  for (const DeltaCase& c : cases) {
    EXPECT_NEAR(ciede2000(c.first, c.second), c.expected, 1e-4) << c.expected;
    EXPECT_NEAR(ciede2000(c.second, c.first), c.expected, 1e-4) << c.expected;
  }
}

double delta(Vision v, const Linear& x, const Linear& y) {
  return ciede2000(lab_from_linear(simulate(v, x)), lab_from_linear(simulate(v, y)));
}

struct MergeCase {
  Vision merged_by;
  std::uint32_t first, second;  // sRGB
};

Linear rgb(std::uint32_t c) { return linear_from_srgb8(c >> 16, (c >> 8) & 0xff, c & 0xff); }

TEST(ColourCheck, EachSimulationMergesTheColoursItsEyeConfuses) {
  // Pairs well apart for most eyes that lie on a confusion line of one kind.
  const MergeCase cases[] = {
      {Vision::protanopia, 0xcc4444, 0x4f5a30},    // red and dark olive
      {Vision::deuteranopia, 0xcc4444, 0x6e7a2e},  // red and olive green
      {Vision::tritanopia, 0x5090e0, 0x50a0a0},    // sky blue and teal
  };
  for (const MergeCase& c : cases) {
    EXPECT_GT(delta(Vision::normal, rgb(c.first), rgb(c.second)), 20) << vision_name(c.merged_by);
    EXPECT_LT(delta(c.merged_by, rgb(c.first), rgb(c.second)), 10) << vision_name(c.merged_by);
  }
  // Light and dark stay apart for every eye, and grey stays grey.
  for (Vision v : kVisions) {
    EXPECT_GT(delta(v, rgb(0xf7f1e1), rgb(0x2a1c14)), 60) << vision_name(v);
    EXPECT_LT(delta(Vision::normal, rgb(0x808080), simulate(v, rgb(0x808080))), 1.5) << vision_name(v);
  }
}

}  // namespace
}  // namespace karakuri::colourcheck
