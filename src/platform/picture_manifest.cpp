#include "platform/picture_manifest.h"

#include <fstream>
#include <optional>
#include <sstream>

namespace karakuri {

namespace {

// "1x" .. "2x" (a decimal number of pixels per unit, then x), else nothing.
std::optional<float> stored_density(const std::string& files) {
  if (files.size() < 2 || files.back() != 'x') return std::nullopt;
  const std::string number = files.substr(0, files.size() - 1);
  if (number.find_first_not_of("0123456789.") != std::string::npos) return std::nullopt;
  std::istringstream in(number);
  float density = 0;
  if (!(in >> density) || !in.eof() || density < 1 || density > 2) return std::nullopt;
  return density;
}

}  // namespace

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
    if (std::optional<float> density = stored_density(files)) {
      e.files = PictureEntry::Files::Stored;
      e.density = *density;
    } else if (files == "solid" || files == "empty") {
      e.files = files == "solid" ? PictureEntry::Files::Solid : PictureEntry::Files::Empty;
      fields >> colour;
      if (colour.size() != 8 || colour.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return fail("'" + name + "' is " + files + " but has no colour RRGGBBAA");
      for (int i = 0; i < 4; ++i)
        e.rgba[i] =
            static_cast<std::uint8_t>(std::stoi(colour.substr(static_cast<std::size_t>(i) * 2, 2), nullptr, 16));
    } else {
      return fail("unknown FILES '" + files + "' of '" + name + "' (expected a density 1x to 2x, solid or empty)");
    }
    if (!entries_.emplace(name, e).second) return fail("'" + name + "' is listed twice");
  }
  return true;
}

const PictureEntry* PictureManifest::find(std::string_view name) const {
  auto it = entries_.find(std::string(name));
  return it == entries_.end() ? nullptr : &it->second;
}

}  // namespace karakuri
