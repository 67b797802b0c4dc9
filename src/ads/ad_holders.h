// The advert holders and the review hook.
//
// AdMobBanner (game scene) requests a top banner when it is created, lives on
// across scene changes and removes the banner on request once the last door
// is unlocked. AdMobinterstitial (title scene) loads one full-screen advert
// at scene start and shows it 4.5 s after a start tap, half a second before
// the title hands over to the game. ReviewManager (game scene) schedules its
// review step 10 s after a tap once the door is unlocked.
#pragma once

#include <memory>
#include <string>

#include "platform/component.h"
#include "platform/scene_object.h"
#include "platform/services.h"

namespace karakuri {

class AdMobBanner : public Component {
 public:
  AdMobBanner();

  ObjectRef conect;            // "MoveManager" from the scene, found again in every later scene
  std::string Android_Banner;  // ad unit id, a setting
  std::unique_ptr<BannerView> bannerView;

  void awake() override;
  void scene_changed() override;

  void PushStartButton();
  void PushdestroyButton();
};

class AdMobinterstitial : public Component {
 public:
  AdMobinterstitial();

  ObjectRef conect;                  // "TitleManager", from the scene
  std::string Android_Interstitial;  // ad unit id, a setting
  std::unique_ptr<FullScreenAd> _interstitial;

  void start() override;

  void Push_Interstitial();
  void Push_Interstitial_2();
  // Creates and loads the full-screen advert; run at scene start.
  void RequestInterstitial();

 private:
  void INTER();
  // Schedules the advert when the title's saved-game mark equals `date2`.
  void schedule_if_saved_game_is(int date2);
};

class ReviewManager : public Component {
 public:
  ReviewManager();

  ObjectRef conect;  // "MoveManager", from the scene

  void PushButtonReview_0();

 private:
  // The review step itself; nothing happens in it yet.
  void PushButtonReview_1() {}
};

}  // namespace karakuri
