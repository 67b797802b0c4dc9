/*
 * Tests the banner, full-screen advert and ReviewManager holders by pressing their buttons by
 * name, then comparing the recorded log of ad calls or the engine's count of pending calls. What a
 * press does hangs on another component: MoveManager's door gates the banner's destruction and
 * ReviewManager's step, while TitleManager's Date2 decides which of two buttons brings up the
 * full-screen advert.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "ads/ad_holders.h"
#include "explore/move_manager.h"
#include "support/fixture.h"
#include "support/scratch.h"
#include "title/title_manager.h"

namespace karakuri {
namespace {

using Strings = std::vector<std::string>;

TEST(Banner, RequestedAtCreationAndDestroyedOnlyOnceTheDoorIsUnlocked) {
  testing::Harness h;
  auto& mm = h.add_as<MoveManager>("MoveManager");
  auto& banner = h.add_as<AdMobBanner>("AdMobBanner");
  banner.Android_Banner = "unit-banner";
  h.start();
  EXPECT_EQ(h.ads.log, Strings({"banner create unit-banner top", "banner load devices=1"}));
  ASSERT_EQ(h.ads.requests.size(), 1u);
  EXPECT_EQ(h.ads.requests[0].test_devices, Strings{""});
  EXPECT_TRUE(h.object("AdMobBanner").keep_alive());
  EXPECT_EQ(banner.conect, &h.object("MoveManager"));

  h.press("AdMobBanner", "PushStartButton");
  // With the door still locked this press must add nothing, so the log still ends with the show.
  h.press("AdMobBanner", "PushdestroyButton");
  EXPECT_EQ(h.ads.log.back(), "banner show");
  mm.door = 1;
  h.press("AdMobBanner", "PushdestroyButton");
  // The second destroy and the show after it must leave no trace: the full log below ends with a
  // single destroy.
  h.press("AdMobBanner", "PushdestroyButton");
  h.press("AdMobBanner", "PushStartButton");
  EXPECT_EQ(h.ads.log,
            Strings({"banner create unit-banner top", "banner load devices=1", "banner show", "banner destroy"}));
}

// Two small scenes on disk, so that the banner holder can outlive its scene.
std::string two_scene_content() {
  return testing::scratch_content("ads", {{"GameScene", R"({"objects": [
    {"name": "AdMobBanner", "components": [{"type": "AdMobBanner", "fields": {"conect": "MoveManager", "Android_Banner": "unit-banner"}}]},
    )" + testing::whole_controller_json("MoveManager") + "]}"},
                                          {"TitleScene", R"({"objects": [{"name": "TitleManager"}]})"}});
}

// The second GameScene load brings its own AdMobBanner object from the file, yet the lookup must
// still give the first holder, with its link to MoveManager dropped in the title scene and found
// again afterwards.
TEST(Banner, LaterGameScenesReuseTheFirstHolder) {
  testing::Harness h{two_scene_content(), true};
  ASSERT_TRUE(h.engine.load_scene("GameScene"));
  AdMobBanner* banner = h.engine.find("AdMobBanner")->component<AdMobBanner>();

  ASSERT_TRUE(h.engine.load_scene("TitleScene"));
  EXPECT_EQ(h.engine.find("AdMobBanner")->component<AdMobBanner>(), banner);
  EXPECT_EQ(banner->conect, nullptr);
  banner->PushdestroyButton();  // no door in the title scene

  ASSERT_TRUE(h.engine.load_scene("GameScene"));
  EXPECT_EQ(h.engine.find("AdMobBanner")->component<AdMobBanner>(), banner);
  ASSERT_EQ(banner->conect, h.engine.find("MoveManager"));
  // Still only the two entries of the first load: no second banner was created, and the press in
  // the title scene destroyed nothing.
  EXPECT_EQ(h.ads.log, Strings({"banner create unit-banner top", "banner load devices=1"}));

  banner->conect->component<MoveManager>()->door = 1;
  banner->PushdestroyButton();
  EXPECT_EQ(h.ads.log.back(), "banner destroy");
}

TEST(FullScreenAdvert, LoadedAtStartAndShownFourAndAHalfSecondsAfterTheMatchingTap) {
  struct Case {
    int date2;
    const char* schedules;
    const char* ignored;
  };
  for (Case c :
       {Case{0, "Push_Interstitial", "Push_Interstitial_2"}, Case{1, "Push_Interstitial_2", "Push_Interstitial"}}) {
    SCOPED_TRACE(c.schedules);
    testing::Harness h;
    auto& title = h.add_as<TitleManager>("TitleManager");
    auto& advert = h.add_as<AdMobinterstitial>("AdMobinterstitial");
    advert.Android_Interstitial = "unit-full";
    h.start("TitleScene");
    // Set after the start, so the case with 1 passes only if the advert looks at Date2 when
    // tapped, not at a copy taken as it started.
    title.Date2 = c.date2;
    EXPECT_EQ(h.ads.log, Strings({"full create unit-full", "full load devices=1"}));
    ASSERT_EQ(h.ads.requests.size(), 1u);
    EXPECT_EQ(h.ads.requests[0].test_devices, Strings{""});

    h.press("AdMobinterstitial", c.ignored);
    // Six seconds is longer than the 4.5 second delay, so a show wrongly scheduled by the ignored
    // button would be in the log by now.
    h.run_for(6);
    EXPECT_EQ(h.ads.log.size(), 2u);

    h.press("AdMobinterstitial", c.schedules);
    // Brackets the delay: nothing new at 4.45 s, then 0.05 s more makes 4.5 s and the advert
    // shows.
    h.run_for(4.45);
    EXPECT_EQ(h.ads.log.size(), 2u);
    h.run_for(0.05);
    EXPECT_EQ(h.ads.log.back(), "full show");
  }
}

TEST(Review, StepIsScheduledOnlyOnceTheDoorIsUnlocked) {
  testing::Harness h;
  auto& mm = h.add_as<MoveManager>("MoveManager");
  h.add_as<ReviewManager>("ReviewManager");
  h.start();
  // Taken as a baseline after the start, so the checks count only what the presses add: none while
  // locked, one once the door is open, and back to the baseline when that call has run within ten
  // seconds.
  std::size_t pending = h.engine.pending_calls();
  h.press("ReviewManager", "PushButtonReview_0");
  EXPECT_EQ(h.engine.pending_calls(), pending);
  mm.door = 1;
  h.press("ReviewManager", "PushButtonReview_0");
  EXPECT_EQ(h.engine.pending_calls(), pending + 1);
  h.run_for(10);
  EXPECT_EQ(h.engine.pending_calls(), pending);
}

}  // namespace
}  // namespace karakuri
