// Web links open only when they are https links; anything else is refused
// with a message and never reaches the system's opener.
#include "platform/sdl/links.h"

#include <gtest/gtest.h>

#include <sstream>

namespace karakuri::desktop {
namespace {

// Drives BrowserLinks with a lambda in place of the system's opener and a string stream for its
// messages, so no real browser starts. Each table row pairs a URL with the expected verdict, which
// is checked against both is_openable_link and what open() does. A separate test covers an
// accepted link whose opener fails.
struct LinkCase {
  const char* url;
  bool opens;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in LinkCase's namespace.
void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.url; }

class Links : public ::testing::TestWithParam<LinkCase> {};

TEST_P(Links, OnlyHttpsLinksReachTheBrowser) {
  const LinkCase& c = GetParam();
  std::vector<std::string> opened;
  std::ostringstream err;
  // The lambda holds a reference to `opened`, so `opened` must outlive `links`. It returns true
  // and leaves the error text alone, which is the success case.
  BrowserLinks links(err, [&](const std::string& url, std::string&) {
    opened.push_back(url);
    return true;
  });
  links.open(c.url);
  EXPECT_EQ(is_openable_link(c.url), c.opens);
  if (c.opens) {
    EXPECT_EQ(opened, std::vector<std::string>{c.url});
    EXPECT_EQ(err.str(), "");
  } else {
    EXPECT_TRUE(opened.empty());
    EXPECT_NE(err.str().find("only https links are opened"), std::string::npos) << err.str();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Schemes, Links,
    ::testing::Values(LinkCase{"https://example.com/privacy", true}, LinkCase{"HTTPS://example.com", true},
                      LinkCase{"https://example.com:8443/a?b=c#d", true}, LinkCase{"http://example.com", false},
                      LinkCase{"file:///etc/passwd", false}, LinkCase{"javascript:alert(1)", false},
                      LinkCase{"mailto:someone@example.com", false}, LinkCase{"ftp://example.com", false},
                      LinkCase{"market://details?id=x", false}, LinkCase{"intent://x#Intent;end", false},
                      LinkCase{"data:text/html,hi", false}, LinkCase{"//example.com", false},
                      LinkCase{"example.com", false}, LinkCase{"", false}, LinkCase{"https://", false},
                      LinkCase{"https:///path", false}, LinkCase{"https:example.com", false},
                      LinkCase{" https://example.com", false}, LinkCase{"https://exa mple.com", false},
                      LinkCase{"https://example.com\n--flag", false}, LinkCase{"https://example.com\"&calc", false},
                      LinkCase{"https://example.com/a;rm", false}, LinkCase{"https://example.com/$(id)", false},
                      LinkCase{"https://example.com/a|b", false}, LinkCase{"https://user@example.com", false},
                      LinkCase{"https://-oProxyCommand=x", false}, LinkCase{"https://example.com/\xc2\x85", false},
                      LinkCase{"https://example.com/\xe2\x80\xaegpj.exe", false},
                      LinkCase{"https://example.com/?a=1&b=2", true}));

TEST(Links, AFailingOpenerIsReported) {
  std::ostringstream err;
  // Returning false marks the failure; the text put in `error` must come out after the URL in the
  // message.
  BrowserLinks links(err, [](const std::string&, std::string& error) {
    error = "no browser";
    return false;
  });
  links.open("https://example.com");
  EXPECT_NE(err.str().find("could not open https://example.com: no browser"), std::string::npos) << err.str();
}

}  // namespace
}  // namespace karakuri::desktop
