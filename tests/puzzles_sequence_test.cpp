// Step sequences Tika1..Tika6: the solved signal itself is the memory of a
// sequence; every press maps it through the sequence's transition table and
// flashes the button's highlight for 0.2 s.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "explore/move_manager.h"
#include "puzzles/button_pass_manager.h"
#include "support/fixture.h"

namespace karakuri {
namespace {

using Sounds = std::vector<std::string>;

struct Sequence {
  int number;
  int buttons;
  int lock;  // the lock that gates it
  const char* sound;
};

const Sequence kSequences[] = {
    {1, 3, 1, "ki_Oto"},  {2, 2, 4, "ki_Oto"},     {3, 2, 8, "ki_Oto"},
    {4, 3, 10, "ki_Oto"}, {5, 2, 13, "hurin_Oto"}, {6, 4, 15, "ki_Oto"},
};

class SequenceTest : public ::testing::Test {
 protected:
  SequenceTest() {
    for (const Sequence& s : kSequences)
      for (SceneObject* o : bp.Tika_Go[s.number]) o->hide();
    h.start();
  }

  // Presses button b (from 1) of sequence n and returns the signal afterwards.
  int press(int n, int b) {
    h.press("ButtonPassManager", "APush_Tika" + std::to_string(n) + "_" + std::to_string(b));
    return bp.buttonNo;
  }
  int shown(const Sequence& s) {
    int count = 0;
    for (SceneObject* o : bp.Tika_Go[s.number]) count += o->active() ? 1 : 0;
    return count;
  }

  testing::Harness h;
  ButtonPassManager& bp = h.add_as<ButtonPassManager>("ButtonPassManager");
  MoveManager& mm = h.add_as<MoveManager>("MoveManager");
};

struct PressRun {
  int sequence;
  std::int32_t start;  // the signal before the first press
  std::vector<int> presses;
  std::vector<std::int32_t> signals;  // after each press
};

const PressRun kRuns[] = {
    // The solutions.
    {1, 0, {1, 3, 2, 3, 2}, {1, 2, 3, 4, 5}},
    {2, 0, {1, 2, 1, 2, 2}, {1, 2, 3, 4, 5}},
    {3, 0, {1, 2, 2, 1, 1}, {1, 2, 3, 4, 5}},
    {4, 0, {1, 2, 2, 3, 2, 1}, {1, 2, 3, 4, 5, 6}},
    {5, 0, {1, 2, 1, 1, 1, 2}, {1, 2, 3, 4, 5, 6}},
    {6, 0, {1, 2, 1, 4, 3}, {1, 2, 3, 4, 5}},
    // Wrong steps fall back to 0, the first button starts over at 1.
    {1, 0, {1, 3, 3, 1}, {1, 2, 0, 1}},
    {1, 0, {2, 3, 1, 1}, {0, 0, 1, 1}},
    {2, 0, {1, 1, 2, 2}, {1, 1, 2, 0}},
    {3, 0, {1, 1, 1, 2, 1}, {1, 1, 1, 2, 1}},
    {4, 0, {1, 2, 3, 1, 2, 2, 3, 1}, {1, 2, 0, 1, 2, 3, 4, 1}},
    {5, 0, {1, 2, 1, 1, 1, 2, 1}, {1, 2, 3, 4, 5, 6, 1}},
    {5, 0, {1, 2, 1, 1, 1, 2, 2}, {1, 2, 3, 4, 5, 6, 0}},
    {6, 0, {1, 2, 1, 3, 4}, {1, 2, 3, 0, 0}},
    {6, 0, {1, 2, 1, 4, 4}, {1, 2, 3, 4, 0}},
    // A value left by another writer is the starting point, values outside
    // 0..6 count as "other".
    {1, 2, {2}, {3}},
    {1, -3, {1}, {1}},
    {1, -3, {2}, {0}},
    {2, 7, {1}, {1}},
    {4, 99, {3}, {0}},
};

TEST_F(SequenceTest, PressesMoveTheSignalByTheTable) {
  for (const PressRun& run : kRuns) {
    const Sequence& s = kSequences[run.sequence - 1];
    SCOPED_TRACE("Tika" + std::to_string(run.sequence) + " from " + std::to_string(run.start));
    bp.buttonNo = run.start;
    for (std::size_t i = 0; i < run.presses.size(); ++i) {
      EXPECT_EQ(press(run.sequence, run.presses[i]), run.signals[i]) << "press " << i + 1;
      EXPECT_TRUE((bp.Tika_Go[s.number])[run.presses[i] - 1]->active());
      EXPECT_EQ(h.sounds(), Sounds{s.sound});
      h.run_for(0.25);
      EXPECT_EQ(shown(s), 0);
    }
  }
}

TEST_F(SequenceTest, ALockedSequenceStillMovesTheSignalButStaysDarkAndSilent) {
  for (const Sequence& s : kSequences) {
    SCOPED_TRACE("Tika" + std::to_string(s.number));
    mm.topen[s.lock] = 1;
    bp.buttonNo = 0;
    for (int b = 1; b <= s.buttons; ++b) {
      press(s.number, b);
      EXPECT_EQ(shown(s), 0);
    }
    EXPECT_EQ(h.sounds(), Sounds{});
    bp.buttonNo = 6;
    EXPECT_EQ(press(s.number, 1), 1);
    mm.topen[s.lock] = 0;
  }
  // Locked by t4open only, Tika2 still climbs to its solved value.
  mm.topen[4] = 1;
  bp.buttonNo = 0;
  for (int b : {1, 2, 1, 2, 2}) press(2, b);
  EXPECT_EQ(bp.buttonNo, 5);
  EXPECT_EQ(shown(kSequences[1]), 0);
}

TEST_F(SequenceTest, HighlightsGoOutTogetherAfterTheEarliestPendingPress) {
  const Sequence& tika6 = kSequences[5];
  press(6, 1);
  h.frames(6);  // 0.1 s
  press(6, 2);
  EXPECT_EQ(shown(tika6), 2);
  h.frames(5);  // 0.183 s after the first press
  EXPECT_EQ(shown(tika6), 2);
  h.frames(1);  // 0.2 s: the first reset hides every highlight of the sequence
  EXPECT_EQ(shown(tika6), 0);
  press(6, 4);  // a highlight lit now is put out by the second press's reset at 0.3 s
  h.frames(5);
  EXPECT_EQ(shown(tika6), 1);
  h.frames(1);
  EXPECT_EQ(shown(tika6), 0);
}

TEST_F(SequenceTest, AResetLeavesOtherSequencesAlone) {
  (bp.Tika_Go[kSequences[2].number])[0]->show();
  press(4, 1);
  h.run_for(0.25);
  EXPECT_TRUE((bp.Tika_Go[kSequences[2].number])[0]->active());
}

}  // namespace
}  // namespace karakuri
