/*
 * Covers the menu side of MoveManager: the music and language switches, the walkthrough with its
 * question and pages, the book, and the back key that closes them. Tests press handlers by name,
 * then read flags, active objects, pictures and the sounds recorded since the last read. Flags
 * change at the press or when a delayed call comes due, while objects such as BGM and the page
 * buttons follow in the next frame, so some checks run a frame first. The two switches are kept in
 * the settings, apart from the saved game.
 */
#include <gtest/gtest.h>

#include <string>

#include "explore/move_manager.h"
#include "inventory/item_manager.h"
#include "platform/texts.h"
#include "puzzles/button_pass_manager.h"
#include "support/fixture.h"

namespace karakuri {
namespace {

using Strings = std::vector<std::string>;

class MenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The walkthrough and the book turn pages from the picture on show, so both begin on a known
    // page 0.
    mm.Kouryaku_Go->set_picture(mm.Kouryaku_Sp.at(0));
    mm.Book1_Go->set_picture(mm.Book1_Sp.at(0));
    for (SceneObject* o : {mm.Menu_Go, mm.KouryakuCheck_Go, mm.Kouryaku_Go, mm.BGMOFF_Go}) o->hide();
    h.start();
    h.sounds();
  }
  void press(const std::string& method) { h.press("MoveManager", method); }
  int book_page() { return mm.Book1_Sp.index_of(mm.Book1_Go->picture()); }

  testing::Harness h;
  MoveManager& mm = h.add_as<MoveManager>("MoveManager");
  ItemManager& im = h.add_as<ItemManager>("ItemManager");
  ButtonPassManager& bp = h.add_as<ButtonPassManager>("ButtonPassManager");
};

// The music switch is a setting: it outlives the scene and a new game.
TEST_F(MenuTest, MusicSwitchIsKeptInTheSettings) {
  press("AAAABGM_ONOFF");
  // The fallback of -1 is neither switch position, so a setting that was never written cannot
  // pass.
  EXPECT_EQ(h.engine.settings().get(MoveManager::kMusicOffSetting, -1), 1);
  for (std::int32_t off : {1, 0}) {
    testing::Harness again;
    auto& m = again.add_as<MoveManager>("MoveManager");
    m.BGMOFF_Go->hide();
    // Stands for what an earlier run left behind, and is set before start() so that the new scene
    // comes up with it.
    again.engine.settings().set(MoveManager::kMusicOffSetting, off);
    again.store.delete_all();  // a new game wipes the store, not the settings
    again.start();
    again.frames(1);
    EXPECT_EQ(m.BGMOFF_In, off);
    EXPECT_EQ(m.BGMON_Go->active(), off == 0);
    EXPECT_EQ(m.BGMOFF_Go->active(), off == 1);
    EXPECT_EQ(m.BGM->active(), off == 0);
  }
  press("AAAABGM_ONOFF");
  EXPECT_EQ(h.engine.settings().get(MoveManager::kMusicOffSetting, -1), 0);
}

// The language switch turns the other language on and keeps it in the
// settings, outside the saved game.
TEST_F(MenuTest, LanguageSwitchTurnsTheOtherLanguageOnAndKeepsIt) {
  // The language is set through a free function and belongs to no harness, so the test fixes it
  // first instead of relying on what ran before.
  set_text_language(Language::Japanese, {});
  press("AAAALanguage");
  EXPECT_EQ(text_language(), Language::English);
  // English is kept as 2 and Japanese as 1; the fallback of 0 matches neither.
  EXPECT_EQ(h.engine.settings().get(kLanguageSetting, 0), 2);
  press("AAAALanguage");
  EXPECT_EQ(text_language(), Language::Japanese);
  EXPECT_EQ(h.engine.settings().get(kLanguageSetting, 0), 1);
}

TEST_F(MenuTest, MenuOpensAndClosesWithItsSound) {
  press("AAAAMenu_open");
  EXPECT_TRUE(mm.Menu_Go->active());
  press("AAAAMenu_close");
  EXPECT_FALSE(mm.Menu_Go->active());
  EXPECT_EQ(h.sounds(), Strings({"Kan_Oto", "Kan_Oto"}));
}

TEST_F(MenuTest, MusicSwitchTurnsTheMusicOffAndOnAgain) {
  press("AAAABGM_ONOFF");
  EXPECT_EQ(mm.BGMOFF_In, 1);
  EXPECT_FALSE(mm.BGMON_Go->active());
  EXPECT_TRUE(mm.BGMOFF_Go->active());
  // The two buttons swap at the press, but BGM follows the flag only when a frame runs.
  h.frames(1);
  EXPECT_FALSE(mm.BGM->active());

  press("AAAABGM_ONOFF");
  EXPECT_EQ(mm.BGMOFF_In, 0);
  EXPECT_TRUE(mm.BGMON_Go->active());
  EXPECT_FALSE(mm.BGMOFF_Go->active());
  h.frames(1);
  EXPECT_TRUE(mm.BGM->active());
  EXPECT_EQ(h.sounds(), Strings{});
}

// BGM_In is separate from BGMOFF_In, the flag that the music follows.
TEST_F(MenuTest, TheOldMusicFlagFlipsAndChangesNothingElse) {
  press("AABgmOnOff");
  EXPECT_EQ(mm.BGM_In, 1);
  press("AABgmOnOff");
  EXPECT_EQ(mm.BGM_In, 0);
  h.frames(1);
  EXPECT_EQ(mm.BGMOFF_In, 0);
  EXPECT_TRUE(mm.BGM->active());
  EXPECT_EQ(h.sounds(), Strings{});
}

TEST_F(MenuTest, WalkthroughAsksUntilConfirmedThenOpensAfterTheWait) {
  press("AAAAKouryaku_Check");
  EXPECT_TRUE(mm.KouryakuCheck_Go->active());
  EXPECT_FALSE(mm.Kouryaku_Go->active());
  EXPECT_EQ(h.sounds(), Strings{"Kami_Oto"});

  press("AAAAKouryaku_Minai");
  EXPECT_FALSE(mm.KouryakuCheck_Go->active());
  // Declining leaves the flag at 0, which is why the next press asks again.
  EXPECT_EQ(mm.Kouryaku_In, 0);
  EXPECT_EQ(h.sounds(), Strings{"Kami_Oto"});
  press("AAAAKouryaku_Check");
  EXPECT_TRUE(mm.KouryakuCheck_Go->active());
  h.sounds();

  // Confirming raises the shield in silence and opens the pages 2.5 s later, checked at 2.45 s and
  // again after 0.05 s more. The question stays up until then.
  press("AAAAKouryaku_Miru");
  EXPECT_EQ(mm.NoBack_In, 1);
  EXPECT_EQ(h.sounds(), Strings{});
  h.run_for(2.45);
  EXPECT_TRUE(mm.No_Back->active());
  EXPECT_TRUE(mm.KouryakuCheck_Go->active());
  EXPECT_FALSE(mm.Kouryaku_Go->active());
  h.run_for(0.05);
  EXPECT_EQ(mm.NoBack_In, 0);
  // Remembers the confirmation, so later presses skip both the question and the wait.
  EXPECT_EQ(mm.Kouryaku_In, 1);
  EXPECT_TRUE(mm.Kouryaku_Go->active());
  EXPECT_FALSE(mm.KouryakuCheck_Go->active());
  EXPECT_EQ(h.sounds(), Strings{"Kami_Oto"});

  press("AAAAKouryaku_Close");
  EXPECT_FALSE(mm.Kouryaku_Go->active());
  EXPECT_EQ(h.sounds(), Strings{"Kami_Oto"});
  press("AAAAKouryaku_Check");  // confirmed: opens at once, the sound twice
  EXPECT_TRUE(mm.Kouryaku_Go->active());
  EXPECT_FALSE(mm.KouryakuCheck_Go->active());
  EXPECT_EQ(h.sounds(), Strings({"Kami_Oto", "Kami_Oto"}));
}

TEST_F(MenuTest, WalkthroughPagesStayWithinTheirTwentyFourPages) {
  h.frames(1);
  EXPECT_FALSE(mm.KouryakuPageButton1_Go->active());
  EXPECT_TRUE(mm.KouryakuPageButton2_Go->active());

  press("AAAAKouryakuPage1");  // a tap that slipped past the hidden button
  EXPECT_EQ(mm.KouryakuPage_In, 0);
  EXPECT_TRUE(mm.Kouryaku_Go->shows(mm.Kouryaku_Sp, 0));
  EXPECT_EQ(h.sounds(), Strings{});

  press("AAAAKouryakuPage2");
  EXPECT_TRUE(mm.Kouryaku_Go->shows(mm.Kouryaku_Sp, 1));
  EXPECT_EQ(h.sounds(), Strings{"Kami_Oto"});
  h.frames(1);
  EXPECT_TRUE(mm.KouryakuPageButton1_Go->active());
  EXPECT_TRUE(mm.KouryakuPageButton2_Go->active());

  // With no frame in between, the button is not hidden in time, so the handler itself must hold
  // the limit. From page 1, 22 presses reach page 23; the other eight change nothing and make no
  // sound.
  for (int i = 0; i < 30; ++i) press("AAAAKouryakuPage2");  // all within one frame
  EXPECT_EQ(mm.KouryakuPage_In, 23);
  EXPECT_TRUE(mm.Kouryaku_Go->shows(mm.Kouryaku_Sp, 23));
  EXPECT_EQ(h.sounds().size(), 22u);
  h.frames(1);
  EXPECT_TRUE(mm.KouryakuPageButton1_Go->active());
  EXPECT_FALSE(mm.KouryakuPageButton2_Go->active());

  press("AAAAKouryakuPage1");
  EXPECT_EQ(mm.KouryakuPage_In, 22);
  EXPECT_TRUE(mm.Kouryaku_Go->shows(mm.Kouryaku_Sp, 22));
}

// Ten pages, 0 to 9: forward from 9 gives 0, and back from 0 gives 9.
TEST_F(MenuTest, BookWrapsBothWays) {
  for (int page = 1; page <= 9; ++page) {
    press("AAPush_Book1_1");
    EXPECT_EQ(book_page(), page);
  }
  press("AAPush_Book1_1");
  EXPECT_EQ(book_page(), 0);
  press("AAPush_Book1_2");
  EXPECT_EQ(book_page(), 9);
  // Put on page 1 to check a plain step back as well as the wrap.
  mm.Book1_Go->set_picture(mm.Book1_Sp.at(1));
  press("AAPush_Book1_2");
  EXPECT_EQ(book_page(), 0);
  // Nine presses in the loop and three after it, each with its sound.
  EXPECT_EQ(h.sounds(), Strings(12, "book_Oto"));
}

TEST_F(MenuTest, BookShowingNoPageIsLeftAloneButSounds) {
  // A picture outside Book1_Sp has no next or previous page, so both handlers must leave it in
  // place.
  Picture other = h.engine.pictures().intern("not a page");
  mm.Book1_Go->set_picture(other);
  press("AAPush_Book1_1");
  press("AAPush_Book1_2");
  EXPECT_EQ(mm.Book1_Go->picture(), other);
  EXPECT_EQ(h.sounds(), Strings(2, "book_Oto"));
}

}  // namespace
}  // namespace karakuri

namespace karakuri {
namespace {

// The back key closes what is open, the topmost first, each as its own close
// button would; with nothing open it is left to the back button.
TEST_F(MenuTest, BackKeyClosesWhatIsOpenBeforeTheViewStepsBack) {
  // A named starting view, so the last check can show that the key never moved it.
  mm.wallNo = "DESK";
  press("AAAAMenu_open");
  press("AAAAKouryaku_Check");
  ASSERT_TRUE(mm.KouryakuCheck_Go->active());
  h.sounds();
  // True means the key was used up by closing something.
  EXPECT_TRUE(h.engine.back_key());
  EXPECT_FALSE(mm.KouryakuCheck_Go->active()) << "the question first";
  EXPECT_TRUE(mm.Menu_Go->active());
  EXPECT_EQ(h.sounds(), Strings{"Kami_Oto"});

  // Set as already confirmed, so the next press opens the walkthrough at once instead of asking.
  mm.Kouryaku_In = 1;
  press("AAAAKouryaku_Check");
  ASSERT_TRUE(mm.Kouryaku_Go->active());
  EXPECT_TRUE(h.engine.back_key());
  EXPECT_FALSE(mm.Kouryaku_Go->active()) << "then the walkthrough";
  EXPECT_TRUE(mm.Menu_Go->active());
  EXPECT_TRUE(h.engine.back_key());
  EXPECT_FALSE(mm.Menu_Go->active()) << "then the menu";

  // The close-up is reached as a player would: item 3 is held, then selected, then looked at.
  im.haveItem[3] = 1;
  h.frames(1);
  h.press("ItemManager", "PushItem3sentaku");
  h.press("ItemManager", "Push_About_Item");
  ASSERT_TRUE(im.About_Item_Modori->active());
  EXPECT_TRUE(h.engine.back_key());
  EXPECT_FALSE(im.About_Item_Modori->active()) << "and the item close-up";
  // Closing must also put the panel back in this place, not only hide About_Item_Modori.
  EXPECT_EQ(im.Item_Panel->position(), (Vec3{-500, 0, 0}));

  EXPECT_FALSE(h.engine.back_key()) << "nothing open: the back button's turn";
  EXPECT_EQ(mm.wallNo, "DESK");
}

}  // namespace
}  // namespace karakuri
