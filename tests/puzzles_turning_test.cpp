// Symbol dials (Change1..5) and selector boards (Iroiro1..4): a press turns
// one position to the next face of its cycle; when every position shows its
// target face the solved signal becomes 1. Both families are tested over one
// table, a dial set using its shared face list for every dial.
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

struct Puzzle {
  const char* name;
  const char* prefix;  // handler of position p (from 1) is prefix + p
  int positions;
  int faces;
  std::array<int, 4> target;
  int lock;  // the lock that gates it
  const char* sound;
  bool dial;  // a dial set (Change<set>) or a selector board (Iroiro<set>)
  int set;
};

// clang-format off
const Puzzle kPuzzles[] = {
    {"Change1", "APush_Change1_", 4, 4, {3, 0, 2, 1}, 14, "push1", true, 1},
    {"Change2", "APush_Change2_", 3, 7, {4, 2, 1}, 16, "push1", true, 2},
    {"Change3", "Push_Change3_", 4, 6, {5, 5, 5, 5}, 1, "push2", true, 3},
    {"Change4", "Push_Change4_", 4, 6, {5, 5, 5, 5}, 1, "push2", true, 4},
    {"Change5", "Push_Change5_", 4, 6, {5, 5, 5, 5}, 1, "push2", true, 5},
    {"Iroiro1", "APush_Iroiro1_", 4, 3, {2, 1, 1, 2}, 2, "ki_Oto", false, 1},
    {"Iroiro2", "APush_Iroiro2_", 3, 5, {0, 3, 1}, 5, "push1", false, 2},
    {"Iroiro3", "APush_Iroiro3_", 4, 4, {3, 1, 2, 0}, 11, "ki_Oto", false, 3},
    {"Iroiro4", "APush_Iroiro4_", 3, 4, {0, 3, 2}, 12, "ki_Oto", false, 4},
};
// clang-format on

class TurningTest : public ::testing::Test {
 protected:
  // Every position starts on face 0 of its list.
  TurningTest() {
    for (const Puzzle& z : kPuzzles)
      for (int p = 0; p < z.positions; ++p) set_face(z, p, 0);
  }

  SceneObject* position(const Puzzle& z, int p) { return (z.dial ? bp.Change_Go[z.set] : bp.Iroiro_Go[z.set])[p]; }
  // A dial set shares one face list between its dials.
  ImageList& list(const Puzzle& z, int p) { return z.dial ? bp.Change_Sp[z.set] : bp.Iroiro_Sp[z.set][p + 1]; }
  void set_face(const Puzzle& z, int p, int face) { position(z, p)->set_picture(list(z, p).at(face)); }
  int face(const Puzzle& z, int p) { return list(z, p).index_of(position(z, p)->picture()); }
  void press(const Puzzle& z, int p) { h.press("ButtonPassManager", z.prefix + std::to_string(p + 1)); }

  testing::Harness h;
  ButtonPassManager& bp = h.add_as<ButtonPassManager>("ButtonPassManager");
  MoveManager& mm = h.add_as<MoveManager>("MoveManager");
};

TEST_F(TurningTest, ReachingTheTargetRaisesTheSignalAndTurningAwayKeepsIt) {
  h.start();
  for (const Puzzle& z : kPuzzles) {
    SCOPED_TRACE(z.name);
    bp.buttonNo = 0;
    h.sounds();
    std::vector<int> presses;
    for (int p = 0; p < z.positions; ++p) presses.insert(presses.end(), z.target[p], p);
    for (std::size_t i = 0; i < presses.size(); ++i) {
      press(z, presses[i]);
      EXPECT_EQ(bp.buttonNo, i + 1 == presses.size() ? 1 : 0) << "press " << i + 1;
      EXPECT_EQ(h.sounds(), Sounds{z.sound});
    }
    for (int p = 0; p < z.positions; ++p) EXPECT_EQ(face(z, p), z.target[p]);
    for (int p = 0; p < z.positions; ++p) {
      press(z, p);
      EXPECT_EQ(bp.buttonNo, 1);
    }
  }
}

TEST_F(TurningTest, EveryPositionCyclesThroughItsFacesBackToZero) {
  h.start();
  for (const Puzzle& z : kPuzzles)
    for (int p = 0; p < z.positions; ++p) {
      SCOPED_TRACE(std::string(z.name) + " position " + std::to_string(p + 1));
      for (int k = 1; k <= z.faces; ++k) {
        press(z, p);
        EXPECT_EQ(face(z, p), k % z.faces);
      }
    }
}

TEST_F(TurningTest, APictureOutsideTheCycleDoesNotTurnButThePressStillSounds) {
  Picture stranger = h.engine.pictures().intern("not a face");
  for (const Puzzle& z : kPuzzles) {
    // Position 1 shows an entry of its list past the cycle, position 2 a
    // picture from no list at all.
    ImageList& own = list(z, 0);
    own.entries().resize(static_cast<std::size_t>(z.faces) + 1);
    own.entries()[z.faces] = h.engine.pictures().intern(std::string(z.name) + " spare face");
    set_face(z, 0, z.faces);
    position(z, 1)->set_picture(stranger);
  }
  h.start();
  for (const Puzzle& z : kPuzzles) {
    SCOPED_TRACE(z.name);
    for (std::int32_t before : {0, 1}) {
      bp.buttonNo = before;
      press(z, 0);
      EXPECT_EQ(face(z, 0), z.faces);
      press(z, 1);
      EXPECT_EQ(position(z, 1)->picture(), stranger);
      EXPECT_EQ(h.sounds(), (Sounds{z.sound, z.sound}));
      EXPECT_EQ(bp.buttonNo, before);
    }
  }
}

TEST_F(TurningTest, TheLockFlagStopsEveryPress) {
  h.start();
  for (const Puzzle& z : kPuzzles) {
    SCOPED_TRACE(z.name);
    // One press on position 1 away from the target.
    set_face(z, 0, (z.target[0] + z.faces - 1) % z.faces);
    for (int p = 1; p < z.positions; ++p) set_face(z, p, z.target[p]);
    bp.buttonNo = 0;
    mm.topen[z.lock] = 1;
    h.messages.shown.clear();
    for (int p = 0; p < z.positions; ++p) press(z, p);
    EXPECT_EQ(face(z, 0), (z.target[0] + z.faces - 1) % z.faces);
    for (int p = 1; p < z.positions; ++p) EXPECT_EQ(face(z, p), z.target[p]);
    EXPECT_EQ(h.sounds(), Sounds{});
    EXPECT_EQ(bp.buttonNo, 0);
    // Each refused press says that the place is done.
    EXPECT_EQ(h.messages.shown,
              std::vector<std::string>(static_cast<std::size_t>(z.positions), "ここはもう調べ終えた"));
    mm.topen[z.lock] = 0;
    h.messages.shown.clear();
    press(z, 0);
    EXPECT_EQ(bp.buttonNo, 1);
    EXPECT_TRUE(h.messages.shown.empty());
    h.sounds();
  }
}

TEST_F(TurningTest, BoardsThreeAndFourResetToFaceZeroEvenWhileLocked) {
  struct Reset {
    const Puzzle& board;
    const char* handler;
  };
  h.start();
  for (const Reset& r : {Reset{kPuzzles[7], "AIroiro_Miss"}, Reset{kPuzzles[8], "Iroiro4_Miss"}}) {
    SCOPED_TRACE(r.handler);
    const Puzzle& z = r.board;
    for (int p = 0; p < z.positions; ++p) set_face(z, p, z.target[p]);
    position(z, 0)->set_picture(nullptr);  // even a position showing nothing is put back
    mm.topen[z.lock] = 1;
    bp.buttonNo = 3;
    h.sounds();
    h.press("ButtonPassManager", r.handler);
    for (int p = 0; p < z.positions; ++p) EXPECT_EQ(face(z, p), 0);
    EXPECT_EQ(h.sounds(), Sounds{});
    EXPECT_EQ(bp.buttonNo, 3);
    mm.topen[z.lock] = 0;
    for (int p = 0; p < z.positions; ++p) {
      press(z, p);
      EXPECT_EQ(face(z, p), 1);
    }
  }
}

}  // namespace
}  // namespace karakuri
