// The candle row: lighting candles 1..6 in order counts the solved signal up
// to 6; lighting all six any other way puts them all out again 0.38 s later.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "explore/move_manager.h"
#include "inventory/item_manager.h"
#include "puzzles/button_pass_manager.h"
#include "support/fixture.h"

namespace karakuri {
namespace {

using Sounds = std::vector<std::string>;

class CandleTest : public ::testing::Test {
 protected:
  CandleTest() {
    for (SceneObject* flame : bp.Candle_Go) flame->hide();
    h.start();
  }

  // Lights candle n (1..6) and returns the signal afterwards.
  int light(int n) {
    h.press("ButtonPassManager", "Push_Candle_" + std::to_string(n));
    return bp.buttonNo;
  }
  int lit_count() const {
    int lit = 0;
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(bp.Candle_Go[i]->active(), bp.Candle_In[i] == 1) << "flame " << i + 1 << " out of step";
      lit += bp.Candle_In[i];
    }
    return lit;
  }

  testing::Harness h;
  ButtonPassManager& bp = h.add_as<ButtonPassManager>("ButtonPassManager");
  MoveManager& mm = h.add_as<MoveManager>("MoveManager");
  ItemManager& im = h.add_as<ItemManager>("ItemManager");
};

TEST_F(CandleTest, LightingInOrderCountsUpToSix) {
  for (int n = 1; n <= 6; ++n) {
    EXPECT_EQ(light(n), n);
    EXPECT_EQ(h.sounds(), Sounds{"fire"});
    EXPECT_EQ(lit_count(), n);
  }
  h.run_for(1.0);  // no miss follows a solved row
  EXPECT_EQ(bp.buttonNo, 6);
  EXPECT_EQ(lit_count(), 6);
}

TEST_F(CandleTest, OutOfOrderStopsTheCountAndTheMissPutsEverythingOut) {
  EXPECT_EQ(light(2), 0);
  for (int n : {1, 3, 4, 5}) EXPECT_EQ(light(n), 0);
  EXPECT_EQ(light(6), 0);
  EXPECT_EQ(h.sounds().size(), 6u);
  h.frames(22);  // 0.367 s: the miss is not due yet
  EXPECT_EQ(lit_count(), 6);
  h.frames(2);
  EXPECT_EQ(lit_count(), 0);
  EXPECT_EQ(bp.buttonNo, 0);
}

TEST_F(CandleTest, ABurningCandleStaysLitSilentlyAndRestartsTheCountOnlyAsTheFirst) {
  EXPECT_EQ(light(1), 1);
  h.sounds();
  bp.buttonNo = 4;  // another puzzle wrote the signal
  EXPECT_EQ(light(1), 1);
  EXPECT_EQ(h.sounds(), Sounds{});
  EXPECT_EQ(light(2), 2);
  bp.buttonNo = 0;  // the back button clears the signal; the flames stay
  EXPECT_EQ(light(3), 0);
  EXPECT_EQ(lit_count(), 3);
  for (int n : {4, 5, 6}) light(n);
  h.run_for(0.4);
  EXPECT_EQ(lit_count(), 0);
}

TEST_F(CandleTest, EachPressOnAFullRowSchedulesItsOwnMiss) {
  for (int n = 1; n <= 6; ++n) light(n);
  EXPECT_EQ(light(1), 6);  // schedules a miss at 0.38 s
  h.run_for(0.2);
  light(3);  // and another at 0.58 s
  h.run_for(0.2);
  EXPECT_EQ(lit_count(), 0);
  EXPECT_EQ(bp.buttonNo, 0);
  EXPECT_EQ(light(1), 1);  // lit between the two misses
  h.run_for(0.2);
  EXPECT_EQ(lit_count(), 0);
  EXPECT_EQ(bp.buttonNo, 0);
}

TEST_F(CandleTest, LockOrSelectedItemKeepsTheCandlesDark) {
  struct Case {
    const char* what;
    std::int32_t* flag;
  };
  for (const Case& c : {Case{"t1open", &mm.topen[1]}, Case{"item_Flame_Set", &im.item_Flame_Set}}) {
    SCOPED_TRACE(c.what);
    *c.flag = 1;
    h.sounds();
    for (int n = 1; n <= 6; ++n) EXPECT_EQ(light(n), 0);
    EXPECT_EQ(h.sounds(), Sounds{});
    EXPECT_EQ(lit_count(), 0);
    *c.flag = 0;
  }
  EXPECT_EQ(light(1), 1);
}

TEST_F(CandleTest, CandleMissHandlerClearsAtOnce) {
  light(1);
  light(2);
  h.press("ButtonPassManager", "Candle_Miss");
  EXPECT_EQ(lit_count(), 0);
  EXPECT_EQ(bp.buttonNo, 0);
}

}  // namespace
}  // namespace karakuri
