// The player's settings file: kept through a restart, rewritten whole, and
// tolerant of a damaged or missing file.
#include "platform/settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace karakuri {
namespace {

// Checks both the text on disk and the values read back, in a temporary directory set up and
// removed around each fixture test. Those tests build several FileSettings over one path, each new
// one standing in for a restart. The last test uses a plain Settings with no file.
class SettingsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at once out of each other's files.
    dir = std::filesystem::temp_directory_path() / ("karakuri-settings-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    path = (dir / "store.sqlite3.settings").string();
    std::filesystem::remove(path);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string contents() const {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::filesystem::path dir;
  std::string path;
};

TEST_F(SettingsFile, AValueSetIsThereAfterARestart) {
  {
    FileSettings settings(path);
    EXPECT_EQ(settings.get("music_off", 7), 7) << "no file yet";
    settings.set("music_off", 1);
  }
  EXPECT_EQ(contents(), "music_off 1\n");
  FileSettings again(path);
  EXPECT_EQ(again.get("music_off", 0), 1);
  again.set("music_off", 0);
  // `again` is still alive here, so set() itself must have written the 0; the default 5 would mean
  // it was not found.
  EXPECT_EQ(FileSettings(path).get("music_off", 5), 0);
  EXPECT_FALSE(std::filesystem::exists(path + ".new")) << "the temporary file is renamed into place";
}

TEST_F(SettingsFile, LinesThatDoNotReadAreSkipped) {
  // The temporary stream closes at the end of this statement, so the file is complete before it is
  // read.
  std::ofstream(path) << "music_off 1\n"
                         "garbage\n"
                         "bad key 3\n"
                         "too_big 99999999999\n"
                         "volume x\n";
  FileSettings settings(path);
  EXPECT_EQ(settings.get("music_off", 0), 1);
  EXPECT_EQ(settings.get("too_big", -1), -1);
  EXPECT_EQ(settings.get("volume", -1), -1);
}

TEST(Settings, KeysAreNamesOnly) {
  Settings settings;
  // A refused key gives back the default 0, not the 1 just set.
  for (const char* bad : {"", "two words", "line\nbreak", "a=b", "../x"}) {
    settings.set(bad, 1);
    EXPECT_EQ(settings.get(bad, 0), 0) << bad;
  }
  settings.set("music_off", 1);
  EXPECT_EQ(settings.get("music_off", 0), 1);
}

}  // namespace
}  // namespace karakuri
