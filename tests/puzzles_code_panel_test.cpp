// Code panels Button1..Button3: a press shows the pressed picture for 0.2 s,
// ignores every press meanwhile, and moves the solved signal by the panel's
// transition table.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "explore/move_manager.h"
#include "puzzles/button_pass_manager.h"
#include "support/fixture.h"

namespace karakuri {
namespace {

using Sounds = std::vector<std::string>;
using B = ButtonPassManager;

struct Panel {
  std::array<const char*, 4> handlers;
  const char* sound;
};

// clang-format off
const Panel kPanels[] = {
    {{"Button1_1", "ButtonPass1_2", "ButtonPass1_3", "ButtonPass1_4"}, "push1"},
    {{"AButtonPass2_1", "AButtonPass2_2", "AButtonPass2_3", "AButtonPass2_4"},
     "ki_Oto"},
    {{"AButtonPass3_1", "AButtonPass3_2", "AButtonPass3_3", "AButtonPass3_4"},
     "ki_Oto"},
};
// clang-format on

class CodePanelTest : public ::testing::Test {
 protected:
  // The panels are authored at face 0.
  CodePanelTest() {
    for (int n = 1; n <= B::kCodePanels; ++n) bp.Button_Go[n]->set_picture(bp.Button_Sp[n].at(0));
  }

  // Presses button k (from 1) of panel n (from 1) and returns the signal.
  int press(int n, int k) {
    h.press("ButtonPassManager", kPanels[n - 1].handlers[k - 1]);
    return bp.buttonNo;
  }
  int face(int n) { return bp.Button_Sp[n].index_of(bp.Button_Go[n]->picture()); }

  testing::Harness h;
  ButtonPassManager& bp = h.add_as<ButtonPassManager>("ButtonPassManager");
  MoveManager& mm = h.add_as<MoveManager>("MoveManager");
};

struct Entry {
  int panel;
  std::vector<int> presses;
  std::vector<std::int32_t> signals;
};

const Entry kEntries[] = {
    {1, {4, 2, 3, 1, 3, 2}, {1, 2, 3, 4, 5, 6}},
    {2, {1, 3, 4, 2}, {1, 2, 3, 4}},
    {3, {1, 2, 4, 3}, {1, 2, 3, 4}},
    {1, {4, 2, 2, 4, 4}, {1, 2, 0, 1, 1}},
    {2, {1, 3, 3, 1, 1}, {1, 2, 0, 1, 1}},
    {3, {1, 2, 4, 3, 2}, {1, 2, 3, 4, 0}},
};

TEST_F(CodePanelTest, PressesSpacedByTheLockoutFollowTheTable) {
  // The panels test no lock flag: they keep working after their lock opened.
  mm.topen[3] = mm.topen[6] = mm.topen[9] = 1;
  h.start();
  for (const Entry& e : kEntries) {
    SCOPED_TRACE("Button" + std::to_string(e.panel));
    bp.buttonNo = 0;
    for (std::size_t i = 0; i < e.presses.size(); ++i) {
      EXPECT_EQ(press(e.panel, e.presses[i]), e.signals[i]) << "press " << i + 1;
      EXPECT_EQ(face(e.panel), e.presses[i]);
      EXPECT_EQ(h.sounds(), Sounds{kPanels[e.panel - 1].sound});
      h.run_for(0.2);
      EXPECT_EQ(face(e.panel), 0);
    }
  }
}

TEST_F(CodePanelTest, ValuesOutsideTheTableCountAsOther) {
  h.start();
  for (std::int32_t before : {-5, 7, 1000}) {
    bp.buttonNo = before;
    EXPECT_EQ(press(1, 4), 1);
    h.run_for(0.2);
    bp.buttonNo = before;
    EXPECT_EQ(press(2, 2), 0);
    h.run_for(0.2);
  }
}

TEST_F(CodePanelTest, APressDuringThePressedPictureIsIgnored) {
  h.start();
  EXPECT_EQ(press(2, 1), 1);
  h.sounds();
  h.frames(11);  // 0.183 s
  EXPECT_EQ(press(2, 3), 1);
  EXPECT_EQ(face(2), 1);
  EXPECT_EQ(h.sounds(), Sounds{});
  h.frames(1);  // 0.2 s: idle again
  EXPECT_EQ(face(2), 0);
  EXPECT_EQ(press(2, 3), 2);
  EXPECT_EQ(face(2), 3);
}

TEST_F(CodePanelTest, TheDiceBoxWindowsFillWithThePipsPressed) {
  h.start();
  auto pips = [&](int window) {
    SceneObject* w = bp.Button1_Show_Go[static_cast<std::size_t>(window)];
    return w->active() ? bp.Button1_Pips_Sp.index_of(w->picture()) + 1 : 0;
  };
  for (SceneObject* w : bp.Button1_Show_Go) w->set_active(false);
  const std::vector<int> presses = {4, 2, 3, 1, 3, 2};
  for (std::size_t i = 0; i < presses.size(); ++i) {
    press(1, presses[i]);
    for (int w = 0; w < 6; ++w)
      EXPECT_EQ(pips(w), w <= static_cast<int>(i) ? presses[static_cast<std::size_t>(w)] : 0)
          << "after press " << i + 1 << ", window " << w + 1;
    h.run_for(0.2);
  }
  // A press ignored during the pressed picture fills nothing; the press after
  // the sixth starts again in the first window.
  press(1, 1);
  press(1, 2);
  EXPECT_EQ(pips(0), 1);
  for (int w = 1; w < 6; ++w) EXPECT_EQ(pips(w), 0) << "window " << w + 1;
  // The other panels have no windows.
  h.run_for(0.2);
  press(2, 1);
  EXPECT_EQ(pips(1), 0);
}

TEST_F(CodePanelTest, APanelNotAuthoredAtFaceZeroAcceptsNothing) {
  bp.Button_Go[1]->set_picture(bp.Button_Sp[1].at(2));
  bp.Button_Go[3]->set_picture(nullptr);
  h.start();
  for (int k = 1; k <= 4; ++k) {
    press(1, k);
    press(3, k);
    h.run_for(0.3);
  }
  EXPECT_EQ(face(1), 2);
  EXPECT_EQ(bp.Button_Go[3]->picture(), nullptr);
  EXPECT_EQ(h.sounds(), Sounds{});
  EXPECT_EQ(bp.buttonNo, 0);
}

}  // namespace
}  // namespace karakuri
