// Finding the game's data: the build tree's data file beside the executable,
// an installed prefix (wherever it was moved), then XDG_DATA_DIRS.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/content.h"

namespace karakuri {
namespace {

namespace fs = std::filesystem;

// A temporary tree:
//   build/       an executable's folder with karakuri-data.txt
//   src/content  a content folder with scenes
//   prefix/bin, prefix/share/karakuri/{content,assets}
//   xdg/karakuri/{content,assets}
//   empty/bin    an executable's folder with nothing around it
class DataPlacesTest : public ::testing::Test {
 protected:
  fs::path root;
  void SetUp() override {
    root = fs::temp_directory_path() / ("karakuri-data-places-" + std::to_string(::getpid()));
    // A run that died before TearDown may have left a folder under the same process number, and
    // its files would change what is found.
    fs::remove_all(root);
    make_content(root / "src/content");
    make_content(root / "prefix/share/karakuri/content");
    make_content(root / "xdg/karakuri/content");
    fs::create_directories(root / "build");
    fs::create_directories(root / "prefix/bin");
    fs::create_directories(root / "empty/bin");
  }
  void TearDown() override { fs::remove_all(root); }
  // Only a scene file is written. No test creates an assets folder, yet the tests expect assets
  // paths, so a place is chosen by its content alone.
  static void make_content(const fs::path& dir) {
    fs::create_directories(dir / "scenes");
    std::ofstream(dir / "scenes/TitleScene.json") << "{}";
  }
  void write_build_data(const std::string& text) { std::ofstream(root / "build/karakuri-data.txt") << text; }
  // Normalising works on the text without asking the disk, so it also gives paths for places that
  // do not exist, such as gone/content.
  std::string at(const std::string& relative) const { return (root / relative).lexically_normal().string(); }
};

TEST_F(DataPlacesTest, BuildTreeUsesTheDataFileBesideTheExecutable) {
  write_build_data("content " + at("src/content") + "\nassets " + at("build/assets") + "\n");
  DataPlaces p = find_data_places(root / "build", "");
  EXPECT_EQ(p.content, at("src/content"));
  EXPECT_EQ(p.assets, at("build/assets"));
}

TEST_F(DataPlacesTest, ADataFileNamingNoScenesIsPassedOver) {
  // The assets line goes unused along with the content line: both paths must come from the same
  // place, here xdg, and never be mixed.
  write_build_data("content " + at("gone/content") + "\nassets " + at("build/assets") + "\n");
  DataPlaces p = find_data_places(root / "build", at("xdg"));
  EXPECT_EQ(p.content, at("xdg/karakuri/content"));
  EXPECT_EQ(p.assets, at("xdg/karakuri/assets"));
}

TEST_F(DataPlacesTest, InstalledPrefixFindsShareBesideItsBin) {
  // The xdg tree is a valid answer too, so this also proves that the prefix is tried before the
  // XDG folders.
  DataPlaces p = find_data_places(root / "prefix/bin", at("xdg"));
  EXPECT_EQ(p.content, at("prefix/share/karakuri/content"));
  EXPECT_EQ(p.assets, at("prefix/share/karakuri/assets"));
}

TEST_F(DataPlacesTest, XdgDataDirsAreSearchedInOrderSkippingRelativeAndMissingOnes) {
  struct Case {
    std::string dirs, content;
  } cases[] = {
      {at("nothing") + ":" + at("xdg"), "xdg/karakuri/content"},
      {"xdg:" + at("xdg"), "xdg/karakuri/content"},
      {at("xdg") + "::" + at("prefix/share"), "xdg/karakuri/content"},
      {at("prefix/share") + ":" + at("xdg"), "prefix/share/karakuri/content"},
  };
  for (const Case& c : cases) {
    // Nothing lies around empty/bin, so the list alone decides. In the first case "nothing" does
    // not exist and the search goes on to xdg.
    DataPlaces p = find_data_places(root / "empty/bin", c.dirs);
    EXPECT_EQ(p.content, at(c.content)) << c.dirs;
  }
}

TEST_F(DataPlacesTest, NothingFoundNamesThePlaceBesideTheExecutable) {
  // Both paths are returned although neither exists, so a caller cannot take an answer as proof
  // that the data is there.
  DataPlaces p = find_data_places(root / "empty/bin", at("nothing"));
  EXPECT_EQ(p.content, at("empty/share/karakuri/content"));
  EXPECT_EQ(p.assets, at("empty/share/karakuri/assets"));
}

}  // namespace
}  // namespace karakuri
