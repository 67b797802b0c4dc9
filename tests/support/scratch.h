// A content folder of a few scene files, written for one test process and
// removed when it ends, so parallel test runs never share files.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace karakuri::testing {

// Writes scenes/NAME.json for every (NAME, text) under a folder named after
// `tag` and this process; returns the folder.
inline std::string scratch_content(const std::string& tag, const std::map<std::string, std::string>& scenes) {
  struct Folder {
    std::filesystem::path path;
    ~Folder() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  };
  static std::map<std::string, Folder> folders;  // removed at exit
  Folder& folder = folders[tag];
  folder.path = std::filesystem::temp_directory_path() / ("karakuri-" + tag + "-" + std::to_string(::getpid()));
  // A process that was killed left its folder behind; a later process given
  // the same id must not build on what that one wrote.
  std::error_code ignored;
  std::filesystem::remove_all(folder.path, ignored);
  std::filesystem::create_directories(folder.path / "scenes");
  for (const auto& [name, text] : scenes) std::ofstream(folder.path / "scenes" / (name + ".json")) << text;
  return folder.path.string();
}

}  // namespace karakuri::testing
