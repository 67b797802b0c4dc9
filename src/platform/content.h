// The content folder: scenes (scenes/NAME.json), picture sources
// (pictures/NAME.svg), sound recipes (sounds/NAME.sound) and the settings
// file (settings.json: links and ad unit ids).
//
// The headless runner draws nothing, so for it a picture or a sound exists
// when its source does. The desktop game loads what the build makes of those
// sources (assets/), and learns which pictures exist and their sizes from
// the build's picture manifest instead of reading any picture source.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/picture_manifest.h"

namespace karakuri {

class Content {
 public:
  Content() = default;
  // `dir` is the content source folder. Reads settings.json if present.
  explicit Content(std::string dir);

  const std::string& dir() const { return dir_; }
  // Scenes come from the build's built scene files in `dir` from now on
  // (DIR/NAME.scene, see platform/built_scene.h), not from scenes/*.json.
  void use_built_scenes(std::string dir) { built_scenes_dir_ = std::move(dir); }
  bool built_scenes() const { return !built_scenes_dir_.empty(); }
  // The file of a scene: scenes/NAME.json, or its built file.
  std::string scene_path(std::string_view scene) const;
  // Whether `scene` names a scene file that can be read: a plain name (no
  // NUL byte, no "..", not absolute), a file and not a folder, inside the
  // content folder (or the built scenes' folder) even through links. `why`
  // says what is wrong.
  bool readable_scene(std::string_view scene, std::string& why) const;
  std::string picture_source(std::string_view picture) const;
  std::string sound_source(std::string_view sound) const;

  // Takes pictures and their sizes from the build's manifest from now on.
  bool use_manifest(const std::string& path, std::string& error);
  // Where pictures are looked up, for messages.
  std::string pictures_place() const;

  bool has_picture(std::string_view picture) const;
  bool has_sound(std::string_view sound) const;
  // Width and height from the manifest, or else from the root element of the
  // picture's SVG, if given, or from its line in a table of layered
  // pictures (pictures/**/*.layers).
  std::optional<std::pair<float, float>> picture_size(std::string_view picture) const;

  // A value of settings.json, or nothing.
  std::optional<std::string> setting(std::string_view key) const;
  // An error from reading settings.json, or empty.
  const std::string& settings_error() const { return settings_error_; }
  // For tests and fixtures: pretend every asset exists.
  void set_permissive(bool permissive) { permissive_ = permissive; }
  void set_setting(std::string key, std::string value) { settings_[std::move(key)] = std::move(value); }

 private:
  std::string dir_;
  std::string built_scenes_dir_;
  std::map<std::string, std::string, std::less<>> settings_;
  std::string settings_error_;
  bool permissive_ = false;
  std::optional<PictureManifest> manifest_;
  std::string manifest_path_;
  // Without a manifest: the layered pictures of the sources and their
  // sizes, read on first need (a table with a fault counts for nothing
  // here; the build names the fault).
  const std::map<std::string, std::pair<float, float>, std::less<>>& layered_sources() const;
  mutable std::optional<std::map<std::string, std::pair<float, float>, std::less<>>> layered_;
};

// Where the game's data is: the content folder (scenes, settings) and the
// rendered assets (pictures, sounds, font).
struct DataPlaces {
  std::string content;
  std::string assets;
};

// Looks, in this order, for: the build's karakuri-data.txt beside the
// executable (a build tree run: the source tree's content/ and the build's
// assets/); EXE_DIR/../share/karakuri/{content,assets} (an installed copy,
// wherever its prefix was moved); DIR/karakuri/... for each absolute DIR of
// `xdg_data_dirs` (colon-separated; empty means /usr/local/share:/usr/share).
// A place counts when its content folder has scenes/TitleScene.json. If none
// does, returns the place beside the executable so that messages name it.
DataPlaces find_data_places(const std::filesystem::path& exe_dir, std::string_view xdg_data_dirs);
// The same for this process: its executable's folder and $XDG_DATA_DIRS.
DataPlaces default_data_places();
std::string default_content_dir();

}  // namespace karakuri
