// Which links the game hands to the system browser.
#pragma once

#include <string>

#include "platform/engine.h"

namespace karakuri {

// True for an https link with something after the scheme. Anything else (an
// empty setting, http, file, javascript, an app scheme) is never opened.
inline bool is_safe_link(const std::string& url) { return url.rfind("https://", 0) == 0 && url.size() > 8; }

// A button that opens a link. A burst of taps opens one browser window: once
// the link has opened, taps within kRepeatSeconds of game time are ignored.
class LinkButton {
 public:
  static constexpr double kRepeatSeconds = 1.0;
  void open(Engine& engine, const std::string& url) {
    if (!is_safe_link(url)) return;
    if (opened_ && engine.now() - last_ < kRepeatSeconds) return;
    opened_ = true;
    last_ = engine.now();
    engine.links().open(url);
  }

 private:
  bool opened_ = false;
  double last_ = 0;
};

}  // namespace karakuri
