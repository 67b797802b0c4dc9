// The content folder: scenes (scenes/NAME.json), picture sources
// (pictures/NAME.svg), sound recipes (sounds/NAME.sound) and the settings
// file (settings.json: links and ad unit ids).
//
// The headless runner draws nothing, so for it a picture or a sound exists
// when its source does. The desktop back end loads the PNG and WAV files
// that the build renders from those sources into `build_dir`.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace karakuri {

class Content {
 public:
  Content() = default;
  // `dir` is the content source folder. Reads settings.json if present.
  explicit Content(std::string dir);

  const std::string& dir() const { return dir_; }
  std::string scene_path(std::string_view scene) const;
  // Whether `scene` names a scene file that can be read: a plain name (no
  // NUL byte, no "..", not absolute), a file and not a folder, inside the
  // content folder even through links. `why` says what is wrong.
  bool readable_scene(std::string_view scene, std::string& why) const;
  std::string picture_source(std::string_view picture) const;
  std::string sound_source(std::string_view sound) const;

  bool has_picture(std::string_view picture) const;
  bool has_sound(std::string_view sound) const;
  // Width and height from the root element of the picture's SVG, if given.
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
  std::map<std::string, std::string, std::less<>> settings_;
  std::string settings_error_;
  bool permissive_ = false;
};

// The content folder of the source tree, fixed at build time.
std::string default_content_dir();

}  // namespace karakuri
