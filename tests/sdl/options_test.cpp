// The command line: what each option sets, and a one-line message for
// every bad one.
#include "app/desktop/options.h"

#include <gtest/gtest.h>

namespace karakuri::desktop {
namespace {

// Feeds argument lists to parse_options and checks either the resulting Options or the error text.
// This helper supplies fresh defaults for the two directories on each call, so nothing carries
// over between parses. Good lines are checked field by field; bad ones come from a table of
// arguments and expected message parts.
std::optional<Options> parse(const std::vector<std::string>& args, std::string& error) {
  Options defaults;
  defaults.content_dir = "content";
  defaults.asset_dir = "assets";
  return parse_options(args, defaults, error);
}

TEST(Options, EveryOptionSetsItsValue) {
  std::string error;
  // --mute and --no-ads take no value, so the word after each must be read as the next option.
  // --after is accepted here because --screenshot is present too.
  auto o = parse({"--content", "c", "--assets", "a", "--store", "s.db", "--scene", "GameScene", "--mute", "--no-ads",
                  "--lang", "en", "--windowed", "360x640", "--screenshot", "shot.png", "--after", "2.5"},
                 error);
  // Must be an ASSERT: the lines below dereference `o`, which is empty when parsing fails.
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(o->content_dir, "c");
  EXPECT_EQ(o->asset_dir, "a");
  EXPECT_EQ(o->store_path, "s.db");
  EXPECT_EQ(o->scene, "GameScene");
  EXPECT_TRUE(o->mute);
  EXPECT_FALSE(o->ads);
  EXPECT_EQ(o->lang, "en");
  EXPECT_EQ(o->window_width, 360);
  EXPECT_EQ(o->window_height, 640);
  EXPECT_EQ(o->screenshot, "shot.png");
  EXPECT_DOUBLE_EQ(o->after, 2.5);

  // With no arguments the scene and both switches keep the values Options starts with, since
  // parse() sets only the directories.
  o = parse({}, error);
  ASSERT_TRUE(o);
  EXPECT_EQ(o->scene, "TitleScene");
  EXPECT_TRUE(o->ads);
  EXPECT_FALSE(o->mute);
}

struct BadLine {
  std::vector<std::string> args;
  const char* message;  // part of the error
};
// An empty argument, as in the "--scene" row, prints as nothing but its trailing space.
void PrintTo(const BadLine& c, std::ostream* os) {
  for (const std::string& arg : c.args) *os << arg << " ";
}

class BadOptions : public ::testing::TestWithParam<BadLine> {};

TEST_P(BadOptions, AreRefusedWithOneLine) {
  std::string error;
  EXPECT_FALSE(parse(GetParam().args, error));
  EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
  // Rejects a newline anywhere, including one at the end.
  EXPECT_EQ(error.find('\n'), std::string::npos) << error;
}

// An empty value counts as a missing one. "10x10" is well formed yet refused, while 360x640 passes
// above, so the size is checked as well as the shape. The rows with a bad --after number include
// --screenshot, leaving the number as the only fault; "--after 1" alone has a good number and
// fails for lack of --screenshot.
INSTANTIATE_TEST_SUITE_P(
    Lines, BadOptions,
    ::testing::Values(BadLine{{"--bogus"}, "unknown option '--bogus'"},
                      BadLine{{"game.json"}, "unexpected argument 'game.json'"},
                      BadLine{{"--store"}, "--store needs a value"}, BadLine{{"--scene", ""}, "--scene needs a value"},
                      BadLine{{"--lang", "fr"}, "--lang takes ja or en, not 'fr'"},
                      BadLine{{"--windowed", "720"}, "WIDTHxHEIGHT"}, BadLine{{"--windowed", "x640"}, "WIDTHxHEIGHT"},
                      BadLine{{"--windowed", "10x10"}, "WIDTHxHEIGHT"},
                      BadLine{{"--windowed", "-5x640"}, "WIDTHxHEIGHT"},
                      BadLine{{"--screenshot", "a.png", "--after", "soon"}, "--after takes a number"},
                      BadLine{{"--screenshot", "a.png", "--after", "-1"}, "--after takes a number"},
                      BadLine{{"--screenshot", "a.png", "--after", "nan"}, "--after takes a number"},
                      BadLine{{"--after", "1"}, "--after belongs to --screenshot"},
                      BadLine{{"--screenshot", "a.png", "--contact-sheet", "s.png"}, "cannot be combined"},
                      BadLine{{"--script", "s.sim", "--contact-sheet", "s.png"}, "cannot be combined"}));

}  // namespace
}  // namespace karakuri::desktop
