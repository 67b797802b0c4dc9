/*
 * Turns the text of a picture manifest into a table of entries looked up by name, and tables of
 * layered pictures into manifest lines. Both ways share parse_manifest_line, which checks a line
 * on its own. PictureManifest::parse then goes over the table again for what needs other lines: a
 * patch against its base, a layer's picture against its entry. Faults come back as false with a
 * text in `error`; parse_manifest_line leaves out the place, and its callers put the label and
 * line number in front. A failed parse leaves the table empty.
 */
#include "platform/picture_manifest.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

namespace karakuri {

namespace {

// The words of a line, one after another, split at blanks. The manifest is
// read as the game starts; string streams cost a locale each and were most
// of that time in the browser.
class Words {
 public:
  // Only a view is kept, so the line must outlive the Words made from it.
  explicit Words(std::string_view line) : rest_(line) {}
  bool next(std::string& word) {
    const std::size_t start = rest_.find_first_not_of(kBlanks);
    if (start == std::string_view::npos) {
      rest_ = {};
      return false;
    }
    rest_.remove_prefix(start);
    const std::size_t end = std::min(rest_.find_first_of(kBlanks), rest_.size());
    word.assign(rest_.substr(0, end));
    rest_.remove_prefix(end);
    return true;
  }
  // The next word as a number (all of it), else false.
  bool next(float& number) {
    std::string word;
    if (!next(word)) return false;
    char* end = nullptr;
    number = std::strtof(word.c_str(), &end);
    // strtof stops at the first character it cannot use, so "12px" leaves `end` short of the
    // word's end and is refused.
    return !word.empty() && end == word.c_str() + word.size();
  }
  template <typename First, typename... More>
  bool next(First& first, More&... more) {
    // The fold runs left to right and stops at the first failure, so words are taken in the order
    // of the arguments and the later arguments stay untouched.
    return next(first) && (next(more) && ...);
  }

 private:
  static constexpr const char* kBlanks = " \t\r\v\f";
  std::string_view rest_;
};

// "1x" .. "2x" (a decimal number of pixels per unit, then x), else nothing.
std::optional<float> stored_density(const std::string& files) {
  if (files.size() < 2 || files.back() != 'x') return std::nullopt;
  const std::string number = files.substr(0, files.size() - 1);
  // strtof would also take a sign or an exponent, so only digits and dots get through to it.
  // "1.2.3x" passes here but fails in next, where strtof stops at the second dot.
  if (number.find_first_not_of("0123456789.") != std::string::npos) return std::nullopt;
  float density = 0;
  if (!Words(number).next(density) || density < 1 || density > 2) return std::nullopt;
  return density;
}

bool read_colour(const std::string& text, std::uint8_t (&rgba)[4]) {
  // Checked before the conversion, since stoi throws on text that is no number. "ff8000c0" becomes
  // 255, 128, 0, 192.
  if (text.size() != 8 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
  for (int i = 0; i < 4; ++i)
    rgba[i] = static_cast<std::uint8_t>(std::stoi(text.substr(static_cast<std::size_t>(i) * 2, 2), nullptr, 16));
  return true;
}

// The layers of a layered picture, from what follows "layers" on its line.
bool read_layers(Words& fields, const std::string& name, PictureEntry& e, std::string& error) {
  std::string kind;
  // Each kind decides how many words its layer takes, and the next kind is read right behind them;
  // running out of words here ends the list normally.
  while (fields.next(kind)) {
    PictureLayer layer;
    if (kind == "fill") {
      std::string colour;
      if (!fields.next(colour, layer.left, layer.top, layer.width, layer.height) || !read_colour(colour, layer.rgba) ||
          layer.width < 0 || layer.height < 0) {
        error = "a fill layer of '" + name + "' is not 'fill RRGGBBAA LEFT TOP WIDTH HEIGHT'";
        return false;
      }
    } else if (kind == "picture") {
      // Width and height stay 0 until PictureManifest::parse knows the named picture's size.
      if (!fields.next(layer.picture, layer.left, layer.top)) {
        error = "a picture layer of '" + name + "' is not 'picture NAME LEFT TOP'";
        return false;
      }
    } else {
      error = "unknown layer '" + kind + "' of '" + name + "' (expected fill or picture)";
      return false;
    }
    e.layers.push_back(std::move(layer));
  }
  if (e.layers.empty()) {
    error = "the layered picture '" + name + "' has no layers";
    return false;
  }
  return true;
}

}  // namespace

bool parse_manifest_line(std::string_view line, std::string& name, PictureEntry& e, std::string& error) {
  Words fields(line);
  std::string files, word;
  e = PictureEntry{};
  if (!fields.next(name, e.width, e.height, e.box_left, e.box_top, e.box_width, e.box_height, files)) {
    error = "expected NAME WIDTH HEIGHT LEFT TOP BOX_WIDTH BOX_HEIGHT FILES";
    return false;
  }
  // A box may touch the edge: in a width of 100, LEFT 20 with BOX_WIDTH 80 ends at 100 and passes,
  // while 81 is refused.
  if (e.width <= 0 || e.height <= 0 || e.box_width < 0 || e.box_height < 0 || e.box_left < 0 || e.box_top < 0 ||
      e.box_left + e.box_width > e.width || e.box_top + e.box_height > e.height) {
    error = "the box of '" + name + "' does not lie within its size";
    return false;
  }
  if (files.size() > 6 && files.compare(files.size() - 6, 6, "-patch") == 0) {
    // With the suffix cut, "1.5x-patch" reads as "1.5x" and goes through the density branch below
    // like other stored files.
    files.resize(files.size() - 6);
    if (!stored_density(files)) {
      error = "a patch is 1x-patch to 2x-patch, not '" + files + "-patch'";
      return false;
    }
    if (PictureManifest::base_of(name).empty()) {
      error = "the patch '" + name + "' has no language folder";
      return false;
    }
    e.patch = true;
  }
  if (std::optional<float> density = stored_density(files)) {
    e.density = *density;
    e.files = e.density == 1 ? PictureEntry::Files::OneX : PictureEntry::Files::TwoX;
    if (fields.next(word)) {
      if (word != "opaque") {
        error = "unknown word '" + word + "' after the FILES of '" + name + "' (expected opaque or nothing)";
        return false;
      }
      e.opaque = true;
    }
  } else if (files == "solid" || files == "empty") {
    e.files = files == "solid" ? PictureEntry::Files::Solid : PictureEntry::Files::Empty;
    // The result can be ignored: without another word `word` stays empty, and read_colour refuses
    // anything but eight digits.
    fields.next(word);
    if (!read_colour(word, e.rgba)) {
      error = "'" + name + "' is " + files + " but has no colour RRGGBBAA";
      return false;
    }
  } else if (files == "layers") {
    e.files = PictureEntry::Files::Layers;
    if (!read_layers(fields, name, e, error)) return false;
  } else {
    error = "unknown FILES '" + files + "' of '" + name + "' (expected a density 1x to 2x, solid, empty or layers)";
    return false;
  }
  return true;
}

bool layered_lines(std::string_view table, const std::string& label, std::vector<std::string>& lines,
                   std::string& error) {
  std::istringstream in{std::string(table)};
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    std::istringstream fields(line);
    std::string name, width, height;
    if (!(fields >> name) || name[0] == '#') continue;
    if (!(fields >> width >> height)) {
      error = label + ":" + std::to_string(number) + ": expected NAME WIDTH HEIGHT, then the layers";
      return false;
    }
    // The box is the whole picture: "a 64 32 fill ..." becomes "a 64 32 0 0 64 32 layers fill
    // ...". Sizes are passed on as text, so their spelling does not change.
    std::string out = name + " " + width + " " + height + " 0 0 " + width + " " + height;
    std::string word, layers;
    while (fields >> word) layers += " " + word;
    out += layers.empty() ? " empty 00000000" : " layers" + layers;
    std::string checked_name;
    PictureEntry e;
    // Reading the made line back finds bad sizes and layers here; whether the named pictures are
    // listed is checked only by PictureManifest::parse.
    if (!parse_manifest_line(out, checked_name, e, error)) {
      error = label + ":" + std::to_string(number) + ": " + error;
      return false;
    }
    lines.push_back(std::move(out));
  }
  return true;
}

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
  int number = 0;
  // Kept for the checks after the loop, which go through the entries in no set order and still
  // have to name a line.
  std::unordered_map<std::string, int> line_of;
  auto fail = [&](int at, const std::string& what) {
    error = label + ":" + std::to_string(at) + ": " + what;
    entries_.clear();
    return false;
  };
  for (std::size_t at = 0; at < text.size();) {
    // A last line without a newline ends at the text's end; `at` then becomes size + 1 and the
    // loop stops.
    const std::size_t end = std::min(text.find('\n', at), text.size());
    const std::string_view line = text.substr(at, end - at);
    at = end + 1;
    ++number;
    if (line.empty() || line[0] == '#') continue;
    std::string name, what;
    PictureEntry e;
    if (!parse_manifest_line(line, name, e, what)) return fail(number, what);
    if (!entries_.emplace(name, std::move(e)).second) return fail(number, "'" + name + "' is listed twice");
    line_of[name] = number;
  }
  // A patch is drawn over its base: the base must be a stored picture of
  // the same size whose box holds the patch's.
  for (const auto& [name, e] : entries_) {
    if (!e.patch) continue;
    // Looked up after all lines are in, so a patch may stand before its base.
    auto base = entries_.find(base_of(name));
    if (base == entries_.end() || base->second.patch ||
        (base->second.files != PictureEntry::Files::OneX && base->second.files != PictureEntry::Files::TwoX) ||
        base->second.width != e.width || base->second.height != e.height || e.box_left < base->second.box_left ||
        e.box_top < base->second.box_top || e.box_left + e.box_width > base->second.box_left + base->second.box_width ||
        e.box_top + e.box_height > base->second.box_top + base->second.box_height)
      return fail(line_of[name], "the patch '" + name + "' does not fit a stored picture '" + base_of(name) + "'");
  }
  // A layered picture's parts, once every line is known.
  for (auto& [name, e] : entries_)
    for (PictureLayer& layer : e.layers) {
      if (layer.picture.empty()) continue;
      auto part = entries_.find(layer.picture);
      if (part == entries_.end())
        return fail(line_of[name], "'" + name + "' draws the picture '" + layer.picture + "', which is not listed");
      // Refusing layered parts keeps drawing to one level and rules out pictures that contain
      // themselves.
      if (part->second.files == PictureEntry::Files::Layers)
        return fail(line_of[name], "'" + name + "' draws the picture '" + layer.picture + "', which is layered itself");
      layer.width = part->second.width;
      layer.height = part->second.height;
    }
  return true;
}

std::string PictureManifest::base_of(std::string_view name) {
  const std::size_t slash = name.find('/');
  // Cuts at the first slash only. No slash gives an empty name, which parse_manifest_line takes as
  // a missing language folder.
  return slash == std::string_view::npos ? std::string() : std::string(name.substr(slash + 1));
}

// The pointer stays good until the table is next parsed, which clears it first.
const PictureEntry* PictureManifest::find(std::string_view name) const {
  auto it = entries_.find(std::string(name));
  return it == entries_.end() ? nullptr : &it->second;
}

}  // namespace karakuri

namespace karakuri {

float PictureManifest::largest_density() const {
  float largest = 1;
  for (const auto& [name, e] : entries_) largest = std::max(largest, e.density);
  return largest;
}

}  // namespace karakuri
