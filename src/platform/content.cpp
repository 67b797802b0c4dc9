#include "platform/content.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

namespace karakuri {

Content::Content(std::string dir) : dir_(std::move(dir)) {
  std::string path = dir_ + "/settings.json";
  std::error_code ec;
  if (std::filesystem::exists(path, ec) && !std::filesystem::is_regular_file(path, ec)) {
    settings_error_ = path + ": not a file";
    return;
  }
  std::ifstream in(path);
  if (!in) return;
  try {
    nlohmann::json doc = nlohmann::json::parse(in);
    if (!doc.is_object()) {
      settings_error_ = path + ": expected an object of settings";
      return;
    }
    for (auto& [key, value] : doc.items()) {
      if (!value.is_string()) {
        settings_error_ = path + ": setting '" + key + "' must be a text";
        continue;
      }
      settings_[key] = value.get<std::string>();
    }
  } catch (const std::exception& e) {
    settings_error_ = path + ": " + e.what();
  }
}

std::string Content::scene_path(std::string_view scene) const {
  if (built_scenes()) return built_scenes_dir_ + "/" + std::string(scene) + ".scene";
  return dir_ + "/scenes/" + std::string(scene) + ".json";
}
bool Content::readable_scene(std::string_view scene, std::string& why) const {
  namespace fs = std::filesystem;
  if (scene.empty() || scene.find('\0') != std::string_view::npos || scene.front() == '/' ||
      scene.find("..") != std::string_view::npos || scene.find('\\') != std::string_view::npos) {
    why = "not a scene name: '" + std::string(scene.substr(0, scene.find('\0'))) + "'";
    return false;
  }
  std::string path = scene_path(scene);
  std::error_code ec;
  if (!fs::exists(path, ec)) {
    why = path + ": no such scene file";
    return false;
  }
  if (!fs::is_regular_file(path, ec)) {
    why = path + ": not a file";
    return false;
  }
  // A link may not lead out of the content folder.
  fs::path inside = fs::weakly_canonical(built_scenes() ? built_scenes_dir_ : dir_, ec),
           real = fs::weakly_canonical(path, ec);
  auto mismatch = std::mismatch(inside.begin(), inside.end(), real.begin(), real.end());
  if (ec || mismatch.first != inside.end()) {
    why = path + ": leads out of the content folder";
    return false;
  }
  return true;
}

std::string Content::picture_source(std::string_view p) const { return dir_ + "/pictures/" + std::string(p) + ".svg"; }
std::string Content::sound_source(std::string_view s) const { return dir_ + "/sounds/" + std::string(s) + ".sound"; }

namespace {
// Asset names are plain names or sub/folder paths, never ways out of the
// content folder.
bool safe_asset_name(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.find("..") != std::string_view::npos) return false;
  return name.find('\\') == std::string_view::npos;
}
}  // namespace

bool Content::use_manifest(const std::string& path, std::string& error) {
  PictureManifest m;
  if (!m.load(path, error)) return false;
  manifest_ = std::move(m);
  manifest_path_ = path;
  return true;
}

std::string Content::pictures_place() const { return manifest_ ? manifest_path_ : dir_ + "/pictures"; }

bool Content::has_picture(std::string_view picture) const {
  if (!safe_asset_name(picture)) return false;
  if (permissive_) return true;
  if (manifest_) return manifest_->find(picture) != nullptr;
  std::error_code ec;
  return std::filesystem::is_regular_file(picture_source(picture), ec) || layered_sources().count(picture) > 0;
}

const std::map<std::string, std::pair<float, float>, std::less<>>& Content::layered_sources() const {
  if (layered_) return *layered_;
  layered_.emplace();
  std::error_code ec;
  const std::filesystem::path root = dir_ + "/pictures";
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (it->path().extension() != ".layers" || !it->is_regular_file(ec)) continue;
    std::ifstream in(it->path(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::vector<std::string> lines;
    std::string error;
    if (!layered_lines(text.str(), it->path().string(), lines, error)) continue;
    for (const std::string& line : lines) {
      std::string name;
      PictureEntry e;
      if (parse_manifest_line(line, name, e, error)) (*layered_)[name] = {e.width, e.height};
    }
  }
  return *layered_;
}

bool Content::has_sound(std::string_view sound) const {
  if (!safe_asset_name(sound)) return false;
  if (permissive_) return true;
  std::error_code ec;
  return std::filesystem::is_regular_file(sound_source(sound), ec);
}

std::optional<std::pair<float, float>> Content::picture_size(std::string_view picture) const {
  if (!safe_asset_name(picture)) return std::nullopt;
  if (manifest_) {
    const PictureEntry* e = manifest_->find(picture);
    if (!e) return std::nullopt;
    return std::make_pair(e->width, e->height);
  }
  std::ifstream in(picture_source(picture));
  if (!in) {
    auto layered = layered_sources().find(picture);
    if (layered != layered_sources().end()) return layered->second;
    return std::nullopt;
  }
  // The root element comes first; 4 KiB is plenty to reach it.
  std::string head(4096, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<std::size_t>(in.gcount()));
  std::size_t svg = head.find("<svg");
  if (svg == std::string::npos) return std::nullopt;
  std::string tag = head.substr(svg, head.find('>', svg) - svg);
  static const std::regex width(R"re(\swidth="([0-9.]+)")re"), height(R"re(\sheight="([0-9.]+)")re");
  std::smatch w, h;
  if (!std::regex_search(tag, w, width) || !std::regex_search(tag, h, height)) return std::nullopt;
  // "." or 41 digits match the pattern too: only a finite number is a size.
  auto number = [](const std::string& text) -> std::optional<float> {
    char* end = nullptr;
    float v = std::strtof(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !std::isfinite(v)) return std::nullopt;
    return v;
  };
  std::optional<float> wv = number(w[1]), hv = number(h[1]);
  if (!wv || !hv) return std::nullopt;
  return std::make_pair(*wv, *hv);
}

std::optional<std::string> Content::setting(std::string_view key) const {
  auto it = settings_.find(key);
  if (it == settings_.end()) return std::nullopt;
  return it->second;
}

namespace {
// The build writes this file beside its executables; an installed game has
// none and finds its data under share/.
constexpr const char* kBuildDataFile = "karakuri-data.txt";

bool has_scenes(const std::filesystem::path& content) {
  std::error_code ec;
  return std::filesystem::is_regular_file(content / "scenes/TitleScene.json", ec);
}

// Reads "content DIR" and "assets DIR" lines; false if the file is missing
// or names no content folder with scenes.
bool read_build_data(const std::filesystem::path& file, DataPlaces& out) {
  std::ifstream in(file);
  if (!in) return false;
  DataPlaces found;
  std::string line;
  while (std::getline(in, line)) {
    std::size_t space = line.find(' ');
    if (space == std::string::npos) continue;
    std::string key = line.substr(0, space), value = line.substr(space + 1);
    if (key == "content") found.content = value;
    if (key == "assets") found.assets = value;
  }
  if (found.content.empty() || !has_scenes(found.content)) return false;
  out = std::move(found);
  return true;
}
}  // namespace

DataPlaces find_data_places(const std::filesystem::path& exe_dir, std::string_view xdg_data_dirs) {
  namespace fs = std::filesystem;
  DataPlaces places;
  if (!exe_dir.empty() && read_build_data(exe_dir / kBuildDataFile, places)) return places;
  auto share = [](const fs::path& data_dir) {
    fs::path base = data_dir / "karakuri";
    return DataPlaces{(base / "content").lexically_normal().string(), (base / "assets").lexically_normal().string()};
  };
  // Beside the executable first, so a copy of an installed prefix runs from
  // where it is; then the desktop's data folders.
  DataPlaces beside = exe_dir.empty() ? DataPlaces{"content", "assets"} : share(exe_dir / ".." / "share");
  if (has_scenes(beside.content)) return beside;
  // An unset or empty XDG_DATA_DIRS means the standard folders.
  std::string dirs(xdg_data_dirs.empty() ? std::string_view("/usr/local/share:/usr/share") : xdg_data_dirs);
  std::size_t start = 0;
  while (start <= dirs.size()) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    // Relative entries are not allowed in XDG_DATA_DIRS; skip them.
    if (!dir.empty() && dir.front() == '/' && has_scenes(share(dir).content)) return share(dir);
    start = end + 1;
  }
  // Nothing found: name the installed place, so the message says where the
  // data should be.
  return beside;
}

DataPlaces default_data_places() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  const char* xdg = std::getenv("XDG_DATA_DIRS");
  return find_data_places(ec ? std::filesystem::path() : exe.parent_path(), xdg ? xdg : "");
}

std::string default_content_dir() { return default_data_places().content; }

}  // namespace karakuri
