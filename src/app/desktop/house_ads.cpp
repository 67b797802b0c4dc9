/*
 * Serves the game's own adverts through view objects that the caller owns, while the service keeps
 * plain pointers to the state record inside each view. The link is undone from both ends: a view
 * that goes away calls forget(), and a service that goes away clears the owner in every record it
 * still lists. Requests to show change the shared state, update() runs the countdown of the card,
 * and draw() only reads. Each visible change passes through changed(), so the revision tells a
 * caller when an earlier drawing is out of date.
 */
#include "app/desktop/house_ads.h"

#include <algorithm>
#include <cmath>

#include "platform/sdl/renderer.h"
#include "platform/texts.h"

namespace karakuri::desktop {

namespace {

class HouseBanner final : public BannerView {
 public:
  HouseBanner(HouseAds& owner, std::string unit_id, BannerPosition position) {
    banner_.owner = &owner;
    banner_.unit_id = std::move(unit_id);
    banner_.position = position;
  }
  ~HouseBanner() override {
    // The owner is null after destroy() or once the service is gone, so the record is not
    // forgotten twice.
    if (banner_.owner) banner_.owner->forget(&banner_);
  }
  HouseAds::Banner* state() { return &banner_; }
  // A house advert needs no network: it is ready at once and, like a banner
  // of an advertising network, appears as soon as it is loaded.
  void load(const AdRequest&) override {
    if (!banner_.owner) return;
    banner_.loaded = true;
    banner_.owner->show(&banner_);
  }
  void show() override {
    if (banner_.owner && banner_.loaded) banner_.owner->show(&banner_);
  }
  void destroy() override {
    if (!banner_.owner) return;
    // The owner is needed for this call, so it is cleared afterwards. From then on load() and
    // show() do nothing.
    banner_.owner->forget(&banner_);
    banner_.owner = nullptr;
  }

 private:
  HouseAds::Banner banner_;
};

class HouseCard final : public FullScreenAd {
 public:
  HouseCard(HouseAds& owner, std::string unit_id) {
    card_.owner = &owner;
    card_.unit_id = std::move(unit_id);
  }
  ~HouseCard() override {
    if (card_.owner) card_.owner->forget(&card_);
  }
  HouseAds::Card* state() { return &card_; }
  void load(const AdRequest&) override { card_.loaded = true; }
  // An advert that was never loaded does not show, as with a network.
  void show() override {
    if (card_.owner && card_.loaded) card_.owner->show(&card_);
  }

 private:
  HouseAds::Card card_;
};

const Color kInk{1, 1, 1, 1};
const Color kNight{0.09f, 0.10f, 0.16f, 1};
const Color kVermilion{0.80f, 0.22f, 0.14f, 1};
const Color kGold{0.93f, 0.76f, 0.35f, 1};

}  // namespace

HouseAds::~HouseAds() {
  // Views may outlive the service; without this their destructors would call forget() on a dead
  // object.
  for (Banner* b : banners_) b->owner = nullptr;
  for (Card* c : cards_) c->owner = nullptr;
}

std::unique_ptr<BannerView> HouseAds::create_banner(const std::string& unit_id, BannerPosition position) {
  auto view = std::make_unique<HouseBanner>(*this, unit_id, position);
  // The pointer leads into the heap object, so it stays valid when the unique_ptr is moved to the
  // caller.
  banners_.push_back(view->state());
  return view;
}

std::unique_ptr<FullScreenAd> HouseAds::create_full_screen(const std::string& unit_id) {
  auto ad = std::make_unique<HouseCard>(*this, unit_id);
  cards_.push_back(ad->state());
  return ad;
}

void HouseAds::forget(Banner* banner) {
  if (banner->shown) changed();
  banners_.erase(std::remove(banners_.begin(), banners_.end(), banner), banners_.end());
}

void HouseAds::forget(Card* card) {
  cards_.erase(std::remove(cards_.begin(), cards_.end(), card), cards_.end());
  // A card destroyed while on screen must be closed here, or card_ would keep pointing at freed
  // memory.
  if (card_ == card) close_card();
}

void HouseAds::show(Banner* banner) {
  // A banner already appears on load, so a later show() ends here without bumping the revision.
  if (banner->shown) return;
  banner->shown = true;
  changed();
}

void HouseAds::show(Card* card) {
  // A card asked for while another is up is dropped, not queued.
  if (!enabled_ || card_) return;
  card_ = card;
  // The countdown starts at the next update(), so time before that does not count. Until then a
  // drawing shows the full 5 seconds.
  card_shown_at_ = -1;
  seconds_left_ = static_cast<int>(kCardSeconds);
  changed();
}

void HouseAds::close_card() {
  if (!card_) return;
  card_ = nullptr;
  changed();
}

void HouseAds::update(double now) {
  now_ = now;
  if (!card_) return;
  if (card_shown_at_ < 0) card_shown_at_ = now;
  double left = kCardSeconds - (now - card_shown_at_);
  if (left <= 1e-9) {
    close_card();
    return;
  }
  // Rounds up, so 2.7 seconds left reads as 3. The small tolerance keeps a remainder such as
  // 2.0000000001 from reading as 3 as well.
  int shown = static_cast<int>(std::ceil(left - 1e-9));
  // The revision moves only when the displayed number does, not on each update.
  if (shown != seconds_left_) {
    seconds_left_ = shown;
    changed();
  }
}

Rect HouseAds::close_button() { return {200, 500, 340, 640}; }

std::optional<Rect> HouseAds::banner_rect() const {
  if (!enabled_) return std::nullopt;
  // Only the oldest shown banner gets a strip, even if several are shown.
  for (const Banner* b : banners_)
    if (b->shown) {
      Rect canvas = canvas_rect();
      if (b->position == BannerPosition::Top)
        return Rect{canvas.left, canvas.top - kBannerHeight, canvas.right, canvas.top};
      // The y axis points up: with the canvas bottom at -640 the strip runs from -640 to -540.
      return Rect{canvas.left, canvas.bottom, canvas.right, canvas.bottom + kBannerHeight};
    }
  return std::nullopt;
}

void HouseAds::draw(SceneRenderer& r) const {
  if (!enabled_) return;
  if (auto strip = banner_rect()) {
    float cy = (strip->top + strip->bottom) / 2;
    // The game's own artwork when the build has it, else a drawn strip.
    if (!r.draw_picture("house_ad/banner", *strip, Color{}, true)) {
      r.fill_rect(*strip, kNight);
      r.fill_rect({strip->left, strip->bottom, strip->right, strip->bottom + 4}, kGold);
      r.fill_rect({strip->left + 16, cy - 34, strip->left + 124, cy + 34}, kVermilion);
      r.draw_text(text(Text::AdName), 24, kInk, strip->left + 70, cy);
      r.draw_text(text(Text::AdBanner), 30, kInk, 60, cy + 10);
    }
  }
  if (!card_) return;
  Rect screen = canvas_rect();
  r.fill_rect(screen, Color{0, 0, 0, 0.85f});
  // The game's own artwork: a card picture if the build has one, else the
  // title art, else a card drawn here.
  Rect card{-270, -480, 270, 480};
  // Each draw_picture() that returns false passes on to the next choice.
  if (!r.draw_picture("house_ad/card", card, Color{}, true) && !r.draw_picture("title/title_bg", card, Color{}, true)) {
    r.fill_rect(card, kNight);
    r.fill_rect({-200, 100, 200, 340}, kVermilion);
    r.draw_text(text(Text::AdName), 80, kInk, 0, 220);
    r.draw_text("karakuri", 56, kGold, 0, -20);
    r.draw_text(text(Text::AdCard), 32, kInk, 0, -120);
  }
  r.outline_rect(card, kGold, 6);
  // What a player sees of an advert's bookkeeping: only that it is one.
  Rect tag{card.left + 6, card.bottom + 6, card.left + 126, card.bottom + 60};
  r.fill_rect(tag, Color{0, 0, 0, 0.6f});
  r.draw_text(text(Text::AdvertTag), 28, Color{1, 1, 1, 0.9f}, (tag.left + tag.right) / 2, (tag.bottom + tag.top) / 2);
  // The close button is large and sits in the corner where people look for it.
  Rect close = close_button();
  float cx = (close.left + close.right) / 2, cy = (close.bottom + close.top) / 2;
  r.fill_rect(close, Color{1, 1, 1, 0.95f});
  r.outline_rect(close, kNight, 4);
  r.draw_text("×", 80, kNight, cx, cy + 4);
  r.draw_text(std::to_string(seconds_left_), 28, kGold, close.left - 30, cy);
}

}  // namespace karakuri::desktop
