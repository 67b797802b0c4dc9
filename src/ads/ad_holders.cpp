#include "ads/ad_holders.h"

#include "explore/move_manager.h"
#include "platform/engine.h"
#include "title/title_manager.h"

namespace karakuri {

namespace {

constexpr double kInterstitialDelay = 4.5;  // half a second before the title's hand-over
constexpr double kReviewDelay = 10;

// Every request carries one test-device entry, the empty text.
AdRequest ad_request() { return AdRequest{{""}}; }

bool door_unlocked(const SceneObject* move_manager) {
  const MoveManager* manager = controller_of<MoveManager>(move_manager);
  return manager && manager->door == 1;
}

}  // namespace

// ---- Banner ----

AdMobBanner::AdMobBanner() : Component("AdMobBanner") {
  declare("conect", conect);
  declare("Android_Banner", Android_Banner);
  bindable("PushStartButton", &AdMobBanner::PushStartButton);
  bindable("PushdestroyButton", &AdMobBanner::PushdestroyButton);
}

void AdMobBanner::awake() {
  // The holder outlives its scene; a later game scene that brings its own
  // holder of the same name has that one dropped, so only this banner exists.
  object().set_keep_alive(true);
  bannerView = engine().ads().create_banner(Android_Banner, BannerPosition::Top);
  if (bannerView) bannerView->load(ad_request());
}

// The holder survives into later scenes, where the link the first scene gave
// points nowhere (a namesake holder of the new scene, with its own link, is
// dropped): the exploration controller of the new scene is found again.
void AdMobBanner::scene_changed() { conect = find_object("MoveManager"); }

void AdMobBanner::PushStartButton() {
  if (bannerView) bannerView->show();
}

void AdMobBanner::PushdestroyButton() {
  if (!door_unlocked(conect) || !bannerView) return;
  bannerView->destroy();
  bannerView.reset();  // a destroyed banner is never touched again
}

// ---- Full-screen advert ----

AdMobinterstitial::AdMobinterstitial() : Component("AdMobinterstitial") {
  declare("conect", conect);
  declare("Android_Interstitial", Android_Interstitial);
  bindable("Push_Interstitial", &AdMobinterstitial::Push_Interstitial);
  bindable("Push_Interstitial_2", &AdMobinterstitial::Push_Interstitial_2);
  private_step("INTER", &AdMobinterstitial::INTER);
}

void AdMobinterstitial::start() { RequestInterstitial(); }

void AdMobinterstitial::RequestInterstitial() {
  _interstitial = engine().ads().create_full_screen(Android_Interstitial);
  if (_interstitial) _interstitial->load(ad_request());
}

void AdMobinterstitial::schedule_if_saved_game_is(int date2) {
  const TitleManager* title = controller_of<TitleManager>(conect);
  if (title && title->Date2 == date2) invoke("INTER", kInterstitialDelay);
}

void AdMobinterstitial::Push_Interstitial() { schedule_if_saved_game_is(0); }

void AdMobinterstitial::Push_Interstitial_2() { schedule_if_saved_game_is(1); }

void AdMobinterstitial::INTER() {
  if (_interstitial) _interstitial->show();
}

// ---- Review hook ----

ReviewManager::ReviewManager() : Component("ReviewManager") {
  declare("conect", conect);
  bindable("PushButtonReview_0", &ReviewManager::PushButtonReview_0);
  private_step("PushButtonReview_1", &ReviewManager::PushButtonReview_1);
}

void ReviewManager::PushButtonReview_0() {
  if (door_unlocked(conect)) invoke("PushButtonReview_1", kReviewDelay);
}

}  // namespace karakuri
