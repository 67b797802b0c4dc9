#include "platform/picture_manifest.h"

#include <fstream>
#include <sstream>

namespace karakuri {

bool PictureManifest::load(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot read the picture manifest (were the assets built?)";
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  return parse(text.str(), path, error);
}

bool PictureManifest::parse(std::string_view text, const std::string& label, std::string& error) {
  entries_.clear();
  std::istringstream in{std::string(text)};
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string name, files, colour;
    PictureEntry e;
    auto fail = [&](const std::string& what) {
      error = label + ":" + std::to_string(number) + ": " + what;
      entries_.clear();
      return false;
    };
    if (!(fields >> name >> e.width >> e.height >> e.box_left >> e.box_top >> e.box_width >> e.box_height >> files))
      return fail("expected NAME WIDTH HEIGHT LEFT TOP BOX_WIDTH BOX_HEIGHT FILES");
    if (e.width <= 0 || e.height <= 0 || e.box_width < 0 || e.box_height < 0 || e.box_left < 0 || e.box_top < 0 ||
        e.box_left + e.box_width > e.width || e.box_top + e.box_height > e.height)
      return fail("the box of '" + name + "' does not lie within its size");
    if (files.size() > 6 && files.compare(files.size() - 6, 6, "-patch") == 0) {
      if (base_of(name).empty()) return fail("the patch '" + name + "' has no language folder");
      e.patch = true;
      files.resize(files.size() - 6);
      if (files != "1x" && files != "2x") return fail("a patch is 1x-patch or 2x-patch, not '" + files + "-patch'");
    }
    if (files == "1x") {
      e.files = PictureEntry::Files::OneX;
    } else if (files == "2x") {
      e.files = PictureEntry::Files::TwoX;
    } else if (files == "solid" || files == "empty") {
      e.files = files == "solid" ? PictureEntry::Files::Solid : PictureEntry::Files::Empty;
      fields >> colour;
      if (colour.size() != 8 || colour.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return fail("'" + name + "' is " + files + " but has no colour RRGGBBAA");
      for (int i = 0; i < 4; ++i)
        e.rgba[i] =
            static_cast<std::uint8_t>(std::stoi(colour.substr(static_cast<std::size_t>(i) * 2, 2), nullptr, 16));
    } else {
      return fail("unknown FILES '" + files + "' of '" + name + "' (expected 1x, 2x, solid or empty)");
    }
    if (!entries_.emplace(name, e).second) return fail("'" + name + "' is listed twice");
  }
  // A patch is drawn over its base: the base must be a stored picture of
  // the same size whose box holds the patch's.
  for (const auto& [name, e] : entries_) {
    if (!e.patch) continue;
    const PictureEntry* base = find(base_of(name));
    if (!base || base->patch || base->files == PictureEntry::Files::Solid ||
        base->files == PictureEntry::Files::Empty || base->width != e.width || base->height != e.height ||
        e.box_left < base->box_left || e.box_top < base->box_top ||
        e.box_left + e.box_width > base->box_left + base->box_width ||
        e.box_top + e.box_height > base->box_top + base->box_height) {
      error = label + ": the patch '" + name + "' does not fit a stored picture '" + base_of(name) + "'";
      entries_.clear();
      return false;
    }
  }
  return true;
}

std::string PictureManifest::base_of(std::string_view name) {
  const std::size_t slash = name.find('/');
  return slash == std::string_view::npos ? std::string() : std::string(name.substr(slash + 1));
}

const PictureEntry* PictureManifest::find(std::string_view name) const {
  auto it = entries_.find(std::string(name));
  return it == entries_.end() ? nullptr : &it->second;
}

}  // namespace karakuri
