// Lamp panels Tentou1..Tentou4: each press toggles one of six lamps; the
// pattern off, on, on, on, on, on raises the solved signal to 1.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "explore/move_manager.h"
#include "puzzles/button_pass_manager.h"
#include "support/fixture.h"

namespace karakuri {
namespace {

using Sounds = std::vector<std::string>;

struct Panel {
  int number;
};

const Panel kPanels[] = {{1}, {2}, {3}, {4}};

class LampTest : public ::testing::Test {
 protected:
  LampTest() {
    for (const Panel& p : kPanels)
      for (SceneObject* o : bp.Tentou_Go[p.number]) o->hide();
    h.start();
  }

  // Puts panel p into `states`, with the lights that go with them.
  void set(const Panel& p, const std::vector<std::int32_t>& states) {
    bp.Tentou_In[p.number] = states;
    for (int i = 0; i < 6; ++i) (bp.Tentou_Go[p.number])[i]->set_active(states[i] != 0);
  }
  // Presses lamp i (from 1) and returns the signal afterwards.
  int press(const Panel& p, int i) {
    h.press("ButtonPassManager", "Push_Tentou" + std::to_string(p.number) + "_" + std::to_string(i));
    return bp.buttonNo;
  }
  bool lit(const Panel& p, int i) { return (bp.Tentou_Go[p.number])[i - 1]->active(); }

  testing::Harness h;
  ButtonPassManager& bp = h.add_as<ButtonPassManager>("ButtonPassManager");
  MoveManager& mm = h.add_as<MoveManager>("MoveManager");
};

TEST_F(LampTest, SwitchingOnLampsTwoToSixSolvesFromAllOff) {
  for (const Panel& p : kPanels) {
    SCOPED_TRACE("Tentou" + std::to_string(p.number));
    bp.buttonNo = 0;
    h.sounds();
    for (int i : {6, 3, 5, 2}) EXPECT_EQ(press(p, i), 0);
    EXPECT_EQ(press(p, 4), 1);
    for (int i = 2; i <= 6; ++i) EXPECT_TRUE(lit(p, i));
    EXPECT_EQ(bp.Tentou_In[p.number], (std::vector<std::int32_t>{0, 1, 1, 1, 1, 1}));
    EXPECT_EQ(h.sounds(), Sounds(5, "push2"));
    // Lamp 1 on again breaks the pattern but not the signal.
    EXPECT_EQ(press(p, 1), 1);
    EXPECT_TRUE(lit(p, 1));
  }
}

TEST_F(LampTest, FromAllOnOnePressOnLampOneSolves) {
  for (const Panel& p : kPanels) {
    set(p, {1, 1, 1, 1, 1, 1});
    bp.buttonNo = 0;
    EXPECT_EQ(press(p, 1), 1);
    EXPECT_FALSE(lit(p, 1));
  }
}

TEST_F(LampTest, AStartingStateOtherThanOneTogglesAsOnButNeverCountsAsOn) {
  const Panel& p = kPanels[2];
  set(p, {0, 2, 1, 1, 1, 1});
  EXPECT_EQ(press(p, 3), 0);
  EXPECT_EQ(press(p, 3), 0);
  EXPECT_EQ(press(p, 2), 0);
  EXPECT_FALSE(lit(p, 2));
  EXPECT_EQ((bp.Tentou_In[p.number])[1], 0);
  EXPECT_EQ(press(p, 2), 1);
}

TEST_F(LampTest, WhileLockOneIsOpenNoLampChanges) {
  mm.topen[1] = 1;
  for (const Panel& p : kPanels) {
    for (int i = 1; i <= 6; ++i) press(p, i);
    EXPECT_EQ(bp.Tentou_In[p.number], std::vector<std::int32_t>(6, 0));
    for (int i = 1; i <= 6; ++i) EXPECT_FALSE(lit(p, i));
  }
  EXPECT_EQ(h.sounds(), Sounds{});
  EXPECT_EQ(bp.buttonNo, 0);
}

}  // namespace
}  // namespace karakuri
