// The advertising service of the desktop game: no network, only "house
// adverts" for the game itself. A banner is a strip at the top of the canvas
// of the game's own art; a full-screen advert is a card over the
// whole screen with a large close button, closing by itself after 5 s.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/scene_object.h"
#include "platform/services.h"

namespace karakuri::desktop {

class SceneRenderer;

class HouseAds final : public AdService {
 public:
  static constexpr float kBannerHeight = 100;
  static constexpr double kCardSeconds = 5;

  // When disabled, adverts are created, loaded and shown as asked, but never
  // appear.
  explicit HouseAds(bool enabled) : enabled_(enabled) {}
  ~HouseAds() override;

  std::unique_ptr<BannerView> create_banner(const std::string& unit_id, BannerPosition position) override;
  std::unique_ptr<FullScreenAd> create_full_screen(const std::string& unit_id) override;

  // Follows the game clock: a card closes 5 s after it was shown.
  void update(double now);
  void draw(SceneRenderer& renderer) const;
  // Bumped whenever what the adverts draw changes.
  std::uint64_t revision() const { return revision_; }

  bool card_showing() const { return card_ != nullptr; }
  // The close button of the card, in canvas units.
  static Rect close_button();
  void close_card();
  // The rectangle a shown banner covers, if one is shown.
  std::optional<Rect> banner_rect() const;

  // Used by the adverts themselves.
  struct Banner {
    HouseAds* owner = nullptr;  // cleared if the service goes first
    std::string unit_id;
    BannerPosition position = BannerPosition::Top;
    bool loaded = false;
    bool shown = false;
  };
  struct Card {
    HouseAds* owner = nullptr;
    std::string unit_id;
    bool loaded = false;
  };
  void forget(Banner* banner);
  void forget(Card* card);
  void show(Banner* banner);
  void show(Card* card);
  void changed() { ++revision_; }

 private:
  bool enabled_;
  std::vector<Banner*> banners_;  // alive banner views, oldest first
  std::vector<Card*> cards_;      // alive full-screen adverts
  const Card* card_ = nullptr;    // the one on screen
  double card_shown_at_ = -1;     // game time it appeared; -1 until the next update
  double now_ = 0;
  int seconds_left_ = 0;
  std::uint64_t revision_ = 0;
};

}  // namespace karakuri::desktop
