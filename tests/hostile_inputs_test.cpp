// Inputs that once crashed or hung the loader and the script runner: each
// is a load error or a bad script line with a message, never a crash.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/script_runner.h"
#include "support/fixture.h"
#include "support/probe.h"
#include "support/scratch.h"

namespace karakuri::testing {
namespace {

namespace fs = std::filesystem;

// The first loop opens depth objects, each in the children list of the one before, and the second
// closes them all; the innermost list stays empty. nested(1) gives {"objects": [{"name": "n",
// "children": []}]}.
std::string nested(int depth) {
  std::string s = R"({"objects": [)";
  for (int i = 0; i < depth; ++i) s += R"({"name": "n", "children": [)";
  for (int i = 0; i < depth; ++i) s += "]}";
  return s + "]}";
}

// A content folder with the hostile files beside ordinary ones.
std::string hostile_content() {
  // The initializer runs once per process: the first caller writes the files and later callers
  // share the folder, so a test must not change it. If a file system call throws, the next caller
  // starts over.
  static const std::string dir = [] {
    std::string d = scratch_content("hostile", {{"Deep", nested(10000)},
                                                {"Nul", R"({"objects": [{"include": "pa\u0000rt"}]})"},
                                                {"Outside", R"({"objects": [{"include": "escape"}]})"},
                                                {"Dot", R"({"objects": [{"name": "P", "picture": "dot"}]})"},
                                                {"Digits", R"({"objects": [{"name": "P", "picture": "digits"}]})"}});
    fs::create_directories(fs::path(d) / "scenes" / "Folder.json");
    fs::create_directories(fs::path(d) / "pictures");
    std::ofstream(fs::path(d) / "pictures" / "dot.svg") << R"(<svg width="." height="10"></svg>)";
    std::ofstream(fs::path(d) / "pictures" / "digits.svg")
        << R"(<svg width="10" height="99999999999999999999999999999999999999999"></svg>)";
    std::ofstream(fs::path(d).parent_path() / ("karakuri-outside-" + std::to_string(::getpid()) + ".json"))
        << R"({"objects": [{"name": "Out"}]})";
    // The link has an ordinary name inside scenes; only its target lies outside. The target path
    // repeats the expression used to write the file above, and the two must stay equal.
    fs::create_symlink(fs::path(d).parent_path() / ("karakuri-outside-" + std::to_string(::getpid()) + ".json"),
                       fs::path(d) / "scenes" / "escape.json");
    fs::create_directories(fs::path(d) / "settings.json");
    return d;
  }();
  return dir;
}

struct Hostile {
  const char* what;
  // A std::string because one script holds a NUL byte, where a C string would end.
  std::string script;
  const char* message;
  friend void PrintTo(const Hostile& c, std::ostream* os) { *os << c.what; }
};

class HostileInputs : public ::testing::TestWithParam<Hostile> {};

TEST_P(HostileInputs, AreBadInputWithAMessage) {
  Harness h(hostile_content());
  std::istringstream script(GetParam().script);
  std::ostringstream out, err;
  ScriptRunner runner(h.engine, out, err);
  EXPECT_EQ(runner.run(script, "t.sim"), ScriptRunner::BadInput);
  EXPECT_NE(err.str().find(GetParam().message), std::string::npos) << err.str();
}

// The NUL is appended as a char, since a literal holding it would be cut there on conversion.
// 99999999999 is above INT_MAX, 2147483647, and 3e7 seconds is about 347 days.
INSTANTIATE_TEST_SUITE_P(
    Lines, HostileInputs,
    ::testing::Values(Hostile{"a scene name with a NUL byte", std::string("scene ") + '\0' + "\n", "not a scene name"},
                      Hostile{"a scene outside the content", "scene ../x\n", "not a scene name"},
                      Hostile{"a scene file that is a folder", "scene Folder\n", "not a file"},
                      Hostile{"children nested 10000 deep", "scene Deep\n", "nest more than"},
                      Hostile{"an include name with a NUL byte", "scene Nul\n", "not a scene name"},
                      Hostile{"an include linked out of the content", "scene Outside\n", "out of the content folder"},
                      Hostile{"frames past INT_MAX", "frames 99999999999\n", "at most"},
                      Hostile{"a wait of a year", "wait 3e7\n", "at most"},
                      Hostile{"a wait of 1e12 seconds", "wait 1e12\n", "at most"},
                      Hostile{"a store that is a folder", "store-file .\n", "is not a file"}),
    [](const ::testing::TestParamInfo<Hostile>& test) {
      std::string name = test.param.what;
      // Test names may hold only letters, digits and underscores, and must differ within the
      // suite, so two descriptions must not become equal here. The cast is needed because isalnum
      // is undefined for negative char values.
      for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

// A size that is not a number ("." or 41 digits) is no size: the picture
// has none, as when the SVG gives none.
TEST(HostileContent, PictureSizesThatAreNotNumbersAreNoSizes) {
  Content content(hostile_content());
  EXPECT_FALSE(content.picture_size("dot"));
  EXPECT_FALSE(content.picture_size("digits"));
  Harness h(hostile_content());
  // A picture without a size must not stop its scene from loading.
  EXPECT_TRUE(h.engine.load_scene("Dot"));
  EXPECT_TRUE(h.engine.load_scene("Digits"));
}

TEST(HostileContent, ASettingsFileThatIsAFolderIsAnError) {
  Content content(hostile_content());
  EXPECT_NE(content.settings_error().find("not a file"), std::string::npos) << content.settings_error();
}

}  // namespace
}  // namespace karakuri::testing
