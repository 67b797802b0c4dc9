// Controllers reach one another through their object references and read
// (or write) the other's fields at the moment of use: pointing a reference at
// another controller after scene start, and setting that controller's field
// only then, changes what the next tap does. The controllers the reference
// pointed to before hold the opposite values, so a copy taken at scene
// start, or a controller looked up once, would give the other outcome.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ads/ad_holders.h"
#include "explore/move_manager.h"
#include "inventory/item_manager.h"
#include "puzzles/button_pass_manager.h"
#include "support/fixture.h"
#include "title/title_manager.h"

namespace karakuri {
namespace {

// A fresh scene for one row of kLinks. Member initialisers run before the constructor body, so all
// eleven controllers are already in the harness when it starts. The single frame that follows lets
// a controller that caches values early do so before a row re-points anything.
struct Scene {
  Scene() {
    h.start();
    h.frames(1);
  }
  void press(const std::string& object, const std::string& method) { h.press(object, method); }

  // Must stay the first member: the references below are initialised from it in declaration order.
  testing::Harness h;
  // With one argument the object goes by its type name, which is the name press() is given; a
  // second argument names the object itself, as in "OtherMove".
  MoveManager& mm = h.add_as<MoveManager>("MoveManager");
  ItemManager& im = h.add_as<ItemManager>("ItemManager");
  ButtonPassManager& bp = h.add_as<ButtonPassManager>("ButtonPassManager");
  AdMobBanner& banner = h.add_as<AdMobBanner>("AdMobBanner");
  ReviewManager& review = h.add_as<ReviewManager>("ReviewManager");
  TitleManager& title = h.add_as<TitleManager>("TitleManager");
  AdMobinterstitial& advert = h.add_as<AdMobinterstitial>("AdMobinterstitial");
  // The stand-ins the references are pointed at after scene start.
  MoveManager& other_mm = h.add_as<MoveManager>("MoveManager", "OtherMove");
  ItemManager& other_im = h.add_as<ItemManager>("ItemManager", "OtherItems");
  ButtonPassManager& other_bp = h.add_as<ButtonPassManager>("ButtonPassManager", "OtherPuzzles");
  TitleManager& other_title = h.add_as<TitleManager>("TitleManager", "OtherTitle");
};

// One row: act changes a started scene and triggers the behaviour, holds judges the result
// afterwards, and what is the text printed when it fails.
struct Link {
  const char* what;
  std::function<void(Scene&)> act;
  std::function<bool(Scene&)> holds;
};

// The rows share one order: re-point the reference, set the fields, then press or run a frame. The
// fields go on the controller now referred to, unless the row is about a write or also needs some
// state on the controller being pressed.
const Link kLinks[] = {
    {"back clears the signal of the puzzle controller conect3 names now",
     [](Scene& s) {
       // The reference holds a scene object, not a controller, so the controller has to be found
       // through the object when it is used.
       s.mm.conect3 = &s.h.object("OtherPuzzles");
       // Both signals start at 3, so the result tells which controller was written: the other one
       // drops to 0 and this one keeps its 3.
       s.bp.buttonNo = 3;
       s.other_bp.buttonNo = 3;
       s.press("MoveManager", "PushButtonBack");
     },
     [](Scene& s) { return s.other_bp.buttonNo == 0 && s.bp.buttonNo == 3; }},
    {"a lock reads and clears the signal through conect3",
     [](Scene& s) {
       s.mm.conect3 = &s.h.object("OtherPuzzles");
       // The signal is set only on the other controller, so the lock can open only if that one is
       // read. The check for 0 afterwards shows that the clearing follows the same reference.
       s.other_bp.buttonNo = 5;
       s.press("MoveManager", "AButton_Pass_Open1");
     },
     [](Scene& s) { return s.mm.topen[1] == 1 && s.other_bp.buttonNo == 0; }},
    {"a zoom spot reads Panel2_In through conect2",
     [](Scene& s) {
       s.mm.conect2 = &s.h.object("OtherItems");
       s.other_im.Panel_In[2][0] = 1;
       // A game scene starts on another wall, so the view is put here first. The row passes when
       // the press leaves it unchanged, which is what a set panel flag brings about.
       s.mm.wallNo = "KAKEZIKU";
       s.press("MoveManager", "ADenki1");
     },
     [](Scene& s) { return s.mm.wallNo == "KAKEZIKU"; }},
    {"the key spot reads key_In through conect2",
     [](Scene& s) {
       s.mm.conect2 = &s.h.object("OtherItems");
       s.other_im.key_In = 1;
       s.press("MoveManager", "AAUzumakipassopen");
     },
     [](Scene& s) { return s.mm.wallNo == "UZUMAKIPASSOPEN"; }},
    {"the last gate reads tama_In[4] through conect2",
     [](Scene& s) {
       s.mm.conect2 = &s.h.object("OtherItems");
       s.other_im.tama_In[4] = 1;
       s.press("MoveManager", "AAALastopne");
     },
     [](Scene& s) { return s.mm.NoBack_In == 1; }},
    {"the hidden scroll reads items 12 and 17 and the selection through conect2",
     [](Scene& s) {
       s.mm.conect2 = &s.h.object("OtherItems");
       // Both items and the selection sit in the other inventory; finding just one of the three
       // through an old reference would keep kakure_In at 0.
       s.other_im.haveItem[12] = s.other_im.haveItem[17] = 1;
       s.other_im.item_Flame_Set = 2;
       s.press("MoveManager", "AAAKakeziku2");
     },
     [](Scene& s) { return s.mm.kakure_In == 1; }},
    {"lock 7 reads the coins and the ball through conect2",
     [](Scene& s) {
       s.mm.conect2 = &s.h.object("OtherItems");
       s.other_im.Coin_In = {3, 2, 1};
       s.other_im.tama_In[1] = 1;
       s.press("MoveManager", "AButton_Pass_Open7");
     },
     [](Scene& s) { return s.mm.topen[7] == 1; }},
    {"lock 11 reads item 9 through conect2",
     [](Scene& s) {
       s.mm.conect2 = &s.h.object("OtherItems");
       s.other_im.haveItem[9] = 1;
       // The signal goes on the original puzzle controller because conect3 was not re-pointed. The
       // item comes from one re-pointed reference and the signal from an untouched one, so the two
       // are followed independently.
       s.bp.buttonNo = 1;
       s.press("MoveManager", "AButton_Pass_Open11");
     },
     [](Scene& s) { return s.mm.topen[11] == 1; }},
    {"the last door reads item 18 and the selection through conect2",
     [](Scene& s) {
       s.mm.conect2 = &s.h.object("OtherItems");
       s.other_im.haveItem[18] = 1;
       s.other_im.item_Flame_Set = 8;
       s.press("MoveManager", "AApushButton_Door");
     },
     [](Scene& s) { return s.mm.door == 1; }},
    {"the coin spots read t7open through conect",
     [](Scene& s) {
       s.im.conect = &s.h.object("OtherMove");
       s.other_mm.topen[7] = 1;
       // The selection is made on the inventory being pressed, so only the open lock 7 of the
       // other controller stops the coin. Coin_In[0] staying 0 and the selection staying 6 show
       // that the press did nothing.
       s.im.item_Flame_Set = 6;
       s.press("ItemManager", "Push_Coin_1");
     },
     [](Scene& s) { return s.im.Coin_In[0] == 0 && s.im.item_Flame_Set == 6; }},
    {"the fan raises NoBack_In of the exploration controller conect names now",
     [](Scene& s) {
       s.im.conect = &s.h.object("OtherMove");
       s.im.haveItem[9] = 1;
       s.im.item_Flame_Set = 9;
       // This row tests a write: the flag must rise on the other controller and stay 0 on the one
       // referred to at scene start.
       s.press("ItemManager", "AUtiwa_ari");
     },
     [](Scene& s) { return s.other_mm.NoBack_In == 1 && s.mm.NoBack_In == 0; }},
    {"the used-up mark of slot 8 reads door through conect",
     [](Scene& s) {
       s.im.conect = &s.h.object("OtherMove");
       s.other_mm.door = 1;
       s.im.haveItem[8] = s.im.haveItem[18] = 1;
       // No tap here: the marks are refreshed by the frame itself. Item_Kesi counts from 0, so
       // slot 8 is entry 7, and slot 9 in the next row is entry 8.
       s.h.frames(1);
     },
     [](Scene& s) { return s.im.Item_Kesi[7]->active(); }},
    {"the used-up mark of slot 9 reads t11open through conect",
     [](Scene& s) {
       s.im.conect = &s.h.object("OtherMove");
       s.other_mm.topen[11] = 1;
       s.im.haveItem[17] = 1;
       s.h.frames(1);
     },
     [](Scene& s) { return s.im.Item_Kesi[8]->active(); }},
    {"a puzzle's lock gate reads the lock flag through conect",
     [](Scene& s) {
       s.bp.conect = &s.h.object("OtherMove");
       // An open lock 1 makes the press do nothing, so neither the candle nor the signal may
       // change.
       s.other_mm.topen[1] = 1;
       s.press("ButtonPassManager", "Push_Candle_1");
     },
     [](Scene& s) { return s.bp.Candle_In[0] == 0 && s.bp.buttonNo == 0; }},
    {"the candles read the selection through conect2",
     [](Scene& s) {
       s.bp.conect2 = &s.h.object("OtherItems");
       s.other_im.item_Flame_Set = 3;
       s.press("ButtonPassManager", "Push_Candle_1");
     },
     [](Scene& s) { return s.bp.Candle_In[0] == 0; }},
    {"the banner reads door through conect",
     [](Scene& s) {
       s.banner.conect = &s.h.object("OtherMove");
       s.other_mm.door = 1;
       s.press("AdMobBanner", "PushdestroyButton");
     },
     [](Scene& s) { return s.banner.bannerView == nullptr; }},
    {"the review hook reads door through conect",
     [](Scene& s) {
       s.review.conect = &s.h.object("OtherMove");
       s.other_mm.door = 1;
       s.h.run_for(3);  // the title's own delayed calls are done
       s.press("ReviewManager", "PushButtonReview_0");
     },
     [](Scene& s) { return s.h.engine.pending_calls() == 1; }},
    {"the full-screen advert reads Date2 through conect",
     [](Scene& s) {
       s.advert.conect = &s.h.object("OtherTitle");
       s.other_title.Date2 = 1;
       s.h.run_for(3);
       // The run above lets earlier delayed calls finish, so the one call pending afterwards is
       // the one this press made.
       s.press("AdMobinterstitial", "Push_Interstitial_2");
     },
     [](Scene& s) { return s.h.engine.pending_calls() == 1; }},
};

// Each row gets its own Scene, since rows re-point references and leave flags set. EXPECT rather
// than ASSERT lets the remaining rows run after a failure.
TEST(AuditLinks, ReferencesAreFollowedAtEachUse) {
  for (const Link& link : kLinks) {
    Scene s;
    link.act(s);
    EXPECT_TRUE(link.holds(s)) << link.what;
  }
}

}  // namespace
}  // namespace karakuri
