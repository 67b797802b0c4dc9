/*
 * Drives the title screen by calling its handlers by name, then checks what they leave behind:
 * visible panels, sounds, messages, opened links, stored keys and the current scene. The store has
 * to be filled and the panels hidden before the scene starts, because the saved-game mark is read
 * by then. Time is run in engine seconds, so the delays are tested just before and at their end.
 */
#include "title/title_manager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/fixture.h"
#include "support/scratch.h"

namespace karakuri {
namespace {

using Strings = std::vector<std::string>;

// A content folder whose only scene is an empty "GameScene", so that the
// hand-over can be seen to happen.
std::string game_scene_content() {
  return testing::scratch_content("title", {{"GameScene", R"({"objects": [{"name": "Marker"}]})"}});
}

class TitleTest : public ::testing::Test {
 protected:
  // `saved` is the stored "KEY_DATE2", or nothing for a fresh install.
  void start(std::optional<int> saved) {
    if (saved) h.store.set("KEY_DATE2", *saved);
    h.store.set("KEY_T1OPEN", 1);
    h.store.set("KEY_HAVEITEM3", 1);
    h.start("TitleScene");
    // Drops any sounds made by the start, so that later checks see only those of the presses.
    h.sounds();
  }
  void press(const std::string& method) { h.press("TitleManager", method); }
  bool shown(const std::string& name) { return h.object(name).active(); }

  testing::Harness h{game_scene_content()};
  // Must be declared after h, since its initialiser adds the component to h.
  TitleManager& t = h.add_as<TitleManager>("TitleManager");
};

TEST_F(TitleTest, WithoutSavedGameNewGameStartsAtOnceAndContinueIsSilent) {
  for (std::optional<int> saved : {std::optional<int>{}, std::optional<int>{0}, std::optional<int>{2}}) {
    // Each stored value needs its own harness, because the started scene and the store would carry
    // over to the next round.
    testing::Harness fresh{game_scene_content()};
    auto& title = fresh.add_as<TitleManager>("TitleManager");
    fresh.object("Fadewall").hide();
    fresh.object("NewGameCheck").hide();
    if (saved) fresh.store.set("KEY_DATE2", *saved);
    fresh.start("TitleScene");
    // A stored 2 also reads as 0: of the values these tests try, only 1 counts as a saved game.
    EXPECT_EQ(title.Date2, 0);

    // Continue has to be tried first, since New Game sets the mark to 1.
    fresh.press("TitleManager", "PushLoadGame");
    EXPECT_EQ(fresh.sounds(), Strings{});
    EXPECT_FALSE(fresh.object("Fadewall").active());

    fresh.press("TitleManager", "PushNewGame");
    EXPECT_EQ(fresh.sounds(), Strings{"GAME"});
    EXPECT_FALSE(fresh.object("NewGameCheck").active());
    EXPECT_TRUE(fresh.object("Fadewall").active());
    EXPECT_EQ(title.Date2, 1);
    EXPECT_EQ(fresh.store.get("KEY_DATE2", 0), 1);
  }
}

TEST_F(TitleTest, SavedGameAsksBeforeWipingAndNoKeepsTheStore) {
  h.object("NewGameCheck").hide();
  h.object("Fadewall").hide();
  start(1);
  EXPECT_EQ(t.Date2, 1);
  auto before = h.store.entries();

  press("PushNewGame");
  EXPECT_TRUE(shown("NewGameCheck"));
  EXPECT_FALSE(shown("Fadewall"));
  EXPECT_EQ(h.sounds(), Strings{"push2"});
  EXPECT_EQ(h.store.entries(), before);

  press("NewGameCheck_No");
  EXPECT_FALSE(shown("NewGameCheck"));
  EXPECT_EQ(h.sounds(), Strings{"push2"});
  EXPECT_EQ(h.store.entries(), before);
  // Longer than the five-second hand-over, so one started by mistake would show here.
  h.run_for(6);
  EXPECT_EQ(h.engine.scene_name(), "TitleScene");
}

TEST_F(TitleTest, ContinueWithoutASavedGameSaysSo) {
  h.object("Fadewall").hide();
  start(std::nullopt);
  press("PushLoadGame");
  EXPECT_EQ(h.messages.shown, Strings{"セーブデータがありません。「はじめから」を選んでください"});
  EXPECT_FALSE(shown("Fadewall"));
}

TEST_F(TitleTest, BackKeyAnswersTheNewGameQuestionWithNo) {
  h.object("NewGameCheck").hide();
  h.object("Fadewall").hide();
  start(1);
  // The result tells whether the key was used: false with no question open, true once it has
  // closed one.
  EXPECT_FALSE(h.engine.back_key()) << "nothing open";
  auto before = h.store.entries();
  press("PushNewGame");
  // Discards the sound of opening the question, so the next "push2" can only come from the back
  // key.
  h.sounds();
  EXPECT_TRUE(h.engine.back_key());
  EXPECT_FALSE(shown("NewGameCheck"));
  EXPECT_EQ(h.sounds(), Strings{"push2"});
  EXPECT_EQ(h.store.entries(), before);
  h.run_for(6);
  EXPECT_EQ(h.engine.scene_name(), "TitleScene");
}

TEST_F(TitleTest, YesLeavesOnlyTheSavedGameMarkAndHandsOverAfterFiveSeconds) {
  h.object("Fadewall").hide();
  start(1);
  // Lets a second pass first, so that the five seconds are measured from the answer and not from
  // the scene start.
  h.run_for(1);
  press("PushNewGame");
  press("NewGameCheck_Yes");
  EXPECT_FALSE(shown("NewGameCheck"));
  EXPECT_TRUE(shown("Fadewall"));
  EXPECT_EQ(h.sounds(), Strings({"push2", "GAME"}));
  using Entries = std::vector<std::pair<std::string, std::int32_t>>;
  // Compares the whole store, so any key left over from the old game fails the test.
  EXPECT_EQ(h.store.entries(), (Entries{{"KEY_DATE2", 1}}));

  h.run_for(4.9);
  EXPECT_EQ(h.engine.scene_name(), "TitleScene");
  h.run_for(0.1);
  EXPECT_EQ(h.engine.scene_name(), "GameScene");
}

TEST_F(TitleTest, ContinueKeepsTheStoreHidesThePanelAndHandsOver) {
  start(1);
  auto before = h.store.entries();
  press("PushNewGame");
  // Continue is pressed while the question is still open, so it has to close the panel as well as
  // start the game.
  press("PushLoadGame");
  EXPECT_FALSE(shown("NewGameCheck"));
  EXPECT_TRUE(shown("Fadewall"));
  EXPECT_EQ(h.sounds(), Strings({"push2", "GAME"}));
  EXPECT_EQ(h.store.entries(), before);
  h.run_for(5);
  EXPECT_EQ(h.engine.scene_name(), "GameScene");
}

TEST_F(TitleTest, CoverIsRemovedAfterTwoAndAHalfSecondsWhateverHappens) {
  start({});
  // With nothing saved this starts the game at once; the pending hand-over must not delay the
  // removal of the cover.
  press("PushNewGame");
  h.run_for(2.4);
  EXPECT_TRUE(shown("Fadeinwall"));
  h.run_for(0.1);
  EXPECT_FALSE(shown("Fadeinwall"));
}

TEST_F(TitleTest, SongAndPrivacyLink) {
  start({});
  press("Song1");
  press("Song1");
  EXPECT_EQ(h.sounds(), Strings({"song1", "song1"}));
  ASSERT_EQ(h.audio.played.size(), 2u);
  for (const PlayedSound& p : h.audio.played) EXPECT_TRUE(p.restart) << "each tap starts the song over";

  // None of these may open: empty, plain http, other schemes, and https without a host. No time
  // passes before the valid address is tried, so a refused tap must not start the one-second pause
  // either.
  for (const char* url : {"", "http://example.com/privacy", "javascript:alert(1)", "file:///etc/passwd", "https://"})
    t.privacy_url = url, press("AAPush_Puraibasi");
  EXPECT_EQ(h.links.opened, Strings{});
  t.privacy_url = "https://example.com/privacy";
  press("AAPush_Puraibasi");
  EXPECT_EQ(h.links.opened, Strings{"https://example.com/privacy"});
  // A burst of taps opens no further windows; after a second it opens again.
  for (int tap = 0; tap < 20; ++tap) press("AAPush_Puraibasi"), h.run_for(0.005);
  // Twenty taps 0.005 s apart span only 0.1 s, so the count stays at the one window opened before
  // the burst.
  EXPECT_EQ(h.links.opened.size(), 1u);
  h.run_for(1.0);
  press("AAPush_Puraibasi");
  EXPECT_EQ(h.links.opened.size(), 2u);
}

}  // namespace
}  // namespace karakuri
