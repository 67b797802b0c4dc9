// Web links from the scene data open in the system browser, https only.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>

#include "platform/services.h"

namespace karakuri::desktop {

// True for an https link with a host and nothing that could confuse the
// system's opener (spaces, control characters, quotes).
bool is_openable_link(const std::string& url);

class BrowserLinks final : public WebLinks {
 public:
  using Opener = std::function<bool(const std::string& url, std::string& error)>;
  // `opener` defaults to the system browser (SDL_OpenURL).
  explicit BrowserLinks(std::ostream& err, Opener opener = {});
  // Opens https links; anything else is refused with a message on `err`.
  void open(const std::string& url) override;

 private:
  std::ostream& err_;
  Opener opener_;
};

}  // namespace karakuri::desktop
