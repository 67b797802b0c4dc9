/*
 * Appends what the engine asks of sound and adverts to plain lists, so that a caller can read
 * afterwards what was asked and in which order, and keeps the one message on the screen. The views
 * that RecordingAds hands out write to its log and requests through a reference, so the service
 * must outlive them. MessageBanner holds one text with its start time: show() replaces it,
 * visible() expires it, and both raise the revision.
 */
#include "platform/services.h"

#include "platform/scene_object.h"

namespace karakuri {

void RecordingAudio::play(const SceneObject& player, Sound sound, double time) {
  played.push_back({player.name(), &player, sound, time, sound ? sound->name : std::string()});
}

void RecordingAudio::restart(const SceneObject& player, Sound sound, double time) {
  played.push_back({player.name(), &player, sound, time, sound ? sound->name : std::string(), true});
}

namespace {

std::string devices_text(const AdRequest& request) { return "devices=" + std::to_string(request.test_devices.size()); }

class RecordedBanner final : public BannerView {
 public:
  explicit RecordedBanner(RecordingAds& ads) : ads_(ads) {}
  void load(const AdRequest& request) override {
    ads_.requests.push_back(request);
    ads_.log.push_back("banner load " + devices_text(request));
  }
  void show() override { ads_.log.push_back("banner show"); }
  void destroy() override { ads_.log.push_back("banner destroy"); }

 private:
  RecordingAds& ads_;
};

class RecordedFullScreen final : public FullScreenAd {
 public:
  explicit RecordedFullScreen(RecordingAds& ads) : ads_(ads) {}
  void load(const AdRequest& request) override {
    ads_.requests.push_back(request);
    ads_.log.push_back("full load " + devices_text(request));
  }
  void show() override { ads_.log.push_back("full show"); }

 private:
  RecordingAds& ads_;
};

}  // namespace

void MessageBanner::show(const std::string& text) {
  text_ = text;
  since_ = clock_();
  ++revision_;
}

const std::string& MessageBanner::visible(double now) {
  // The text goes at exactly kSeconds: shown at 10, it is still returned at 13.9 and cleared at
  // 14. Later calls find it empty, so the revision rises once per expiry.
  if (!text_.empty() && now - since_ >= kSeconds) {
    text_.clear();
    ++revision_;
  }
  return text_;
}

std::unique_ptr<BannerView> RecordingAds::create_banner(const std::string& unit_id, BannerPosition position) {
  log.push_back("banner create " + unit_id + (position == BannerPosition::Top ? " top" : " bottom"));
  return std::make_unique<RecordedBanner>(*this);
}

std::unique_ptr<FullScreenAd> RecordingAds::create_full_screen(const std::string& unit_id) {
  log.push_back("full create " + unit_id);
  return std::make_unique<RecordedFullScreen>(*this);
}

}  // namespace karakuri
