#include "platform/sdl/links.h"

#include <SDL.h>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <algorithm>
#include <cctype>
#include <ostream>

namespace karakuri::desktop {

bool is_openable_link(const std::string& url) {
  static constexpr std::string_view kScheme = "https://";
  if (url.size() <= kScheme.size()) return false;
  for (std::size_t i = 0; i < kScheme.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(url[i])) != kScheme[i]) return false;
  // Printable ASCII only (so no C1 controls and no right-to-left override:
  // the game's links are punycode and percent-encoded), and none of the
  // characters a shell or a terminal gives meaning to. '&', '=' and '?' stay:
  // a query needs them.
  static constexpr std::string_view kRefused = "\"'`\\<>;|$(){}*!^";
  bool clean = std::all_of(url.begin(), url.end(), [](char c) {
    auto u = static_cast<unsigned char>(c);
    return u > 0x20 && u < 0x7f && kRefused.find(c) == std::string_view::npos;
  });
  if (!clean) return false;
  // The host is what follows the scheme up to the path, query or fragment:
  // no user@ in front of it, and nothing that reads as an option.
  std::string_view rest(url);
  rest.remove_prefix(kScheme.size());
  std::string_view host = rest.substr(0, rest.find_first_of("/?#"));
  return !host.empty() && host.find('@') == std::string_view::npos && host.front() != ':' && host.front() != '-';
}

namespace {
// A refused link is printed with its control characters replaced, so that it
// cannot play tricks on the terminal.
std::string printable(const std::string& text) {
  std::string out = text;
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  return out;
}

bool open_in_browser(const std::string& url, std::string& error) {
#ifdef __EMSCRIPTEN__
  // In a web page: a new tab that cannot reach back to the game's page.
  (void)error;
  EM_ASM({ window.open(UTF8ToString($0), "_blank", "noopener,noreferrer"); }, url.c_str());
  return true;
#else
  if (SDL_OpenURL(url.c_str()) == 0) return true;
  error = SDL_GetError();
  return false;
#endif
}
}  // namespace

BrowserLinks::BrowserLinks(std::ostream& err, Opener opener)
    : err_(err), opener_(opener ? std::move(opener) : Opener(open_in_browser)) {}

void BrowserLinks::open(const std::string& url) {
  if (!is_openable_link(url)) {
    err_ << "karakuri: refused to open the link '" << printable(url) << "': only https links are opened\n";
    return;
  }
  std::string error;
  if (!opener_(url, error)) err_ << "karakuri: could not open " << url << ": " << error << "\n";
}

}  // namespace karakuri::desktop
