// Which links the game hands to the system browser.
#pragma once

#include <string>

namespace karakuri {

// True for an https link with something after the scheme. Anything else (an
// empty setting, http, file, javascript, an app scheme) is never opened.
inline bool is_safe_link(const std::string& url) { return url.rfind("https://", 0) == 0 && url.size() > 8; }

}  // namespace karakuri
