// What the engine asks of the machine it runs on: sound output, opening web
// links, an advertising service and short messages to the player. The headless back end records every
// call; the desktop back end plays, opens and draws.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/assets.h"

namespace karakuri {

class SceneObject;

class AudioOut {
 public:
  virtual ~AudioOut() = default;
  // Plays `sound` once on `player`'s audio player, overlapping what plays.
  virtual void play(const SceneObject& player, Sound sound, double time) = 0;
  // Plays `sound` once on `player`'s audio player after stopping the copies
  // of it that still play there (a song started again from its beginning).
  virtual void restart(const SceneObject& player, Sound sound, double time) = 0;
  // The background loop that should be playing now (nullptr for none).
  // Called whenever it changes.
  virtual void set_music(Sound loop) = 0;
};

class WebLinks {
 public:
  virtual ~WebLinks() = default;
  virtual void open(const std::string& url) = 0;
};

// A short line shown over the game for a few seconds ("セーブできません").
// A newer message replaces the one showing. The texts come from the table
// in platform/texts.h.
class Messages {
 public:
  virtual ~Messages() = default;
  virtual void show(const std::string& text) = 0;
};

// Advertising service client. A request carries test-device entries.
struct AdRequest {
  std::vector<std::string> test_devices;
};

enum class BannerPosition { Top, Bottom };

class BannerView {
 public:
  virtual ~BannerView() = default;
  virtual void load(const AdRequest& request) = 0;
  virtual void show() = 0;
  virtual void destroy() = 0;
};

class FullScreenAd {
 public:
  virtual ~FullScreenAd() = default;
  virtual void load(const AdRequest& request) = 0;
  virtual void show() = 0;
};

class AdService {
 public:
  virtual ~AdService() = default;
  // A full-width banner whose height adapts to the screen.
  virtual std::unique_ptr<BannerView> create_banner(const std::string& unit_id, BannerPosition position) = 0;
  virtual std::unique_ptr<FullScreenAd> create_full_screen(const std::string& unit_id) = 0;
};

// ---- Recording implementations (headless back end, tests) ----

struct PlayedSound {
  std::string player;                // scene object name of the audio player
  const SceneObject* player_object;  // valid while its scene lives
  Sound sound;
  double time;
  std::string label;     // the controller field holding the sound, else its name
  bool restart = false;  // it stopped its own earlier copies
};

class RecordingAudio final : public AudioOut {
 public:
  void play(const SceneObject& player, Sound sound, double time) override;
  void restart(const SceneObject& player, Sound sound, double time) override;
  void set_music(Sound loop) override { music = loop; }
  std::vector<PlayedSound> played;
  Sound music = nullptr;
};

class RecordingLinks final : public WebLinks {
 public:
  void open(const std::string& url) override { opened.push_back(url); }
  std::vector<std::string> opened;
};

// Every advertising operation as one line of text, in order:
// "banner create UNIT top", "banner load devices=1", "banner show",
// "banner destroy", "full create UNIT", "full load devices=1", "full show".
class RecordingAds final : public AdService {
 public:
  std::unique_ptr<BannerView> create_banner(const std::string& unit_id, BannerPosition position) override;
  std::unique_ptr<FullScreenAd> create_full_screen(const std::string& unit_id) override;
  std::vector<std::string> log;
  std::vector<AdRequest> requests;
};

// Every message shown, in order.
class RecordingMessages final : public Messages {
 public:
  void show(const std::string& text) override { shown.push_back(text); }
  std::vector<std::string> shown;
};

// What a screen shows of the messages: the newest one, for kSeconds after it
// was shown. Timed by the caller's clock (the engine's game time), so it
// pauses with the game and behaves the same headless, drawn or not.
class MessageBanner final : public Messages {
 public:
  static constexpr double kSeconds = 4;
  explicit MessageBanner(std::function<double()> clock) : clock_(std::move(clock)) {}
  void show(const std::string& text) override;
  // The text to draw at time `now`, or empty when nothing shows.
  const std::string& visible(double now);
  // Changes whenever what visible() returns may change.
  std::uint64_t revision() const { return revision_; }

 private:
  std::function<double()> clock_;
  std::string text_;
  double since_ = 0;
  std::uint64_t revision_ = 0;
};

}  // namespace karakuri
