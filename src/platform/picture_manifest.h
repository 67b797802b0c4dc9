// The picture manifest: what the build stored for every picture, read once
// at start-up so that nothing reads a picture's source at run time.
//
// assets/pictures/manifest.txt, written by the build (tools/picturepack),
// is a header line "# karakuri picture manifest 1" and then one line per
// picture:
//   NAME WIDTH HEIGHT LEFT TOP BOX_WIDTH BOX_HEIGHT FILES [RRGGBBAA]
// WIDTH x HEIGHT is the picture's natural size in canvas units; the stored
// file holds only the box LEFT, TOP, BOX_WIDTH x BOX_HEIGHT of it (measured
// from the top-left corner, in canvas units), the rest being clear. FILES
// is "1x" or "2x" (NAME.webp, at one or two pixels per canvas unit),
// "solid" (no file: the whole picture is the colour RRGGBBAA) or "empty"
// (nothing visible).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace karakuri {

struct PictureEntry {
  enum class Files { Stored, Solid, Empty };  // see the file format above
  float width = 0, height = 0;
  float density = 1;  // pixels per canvas unit of a stored file
  float box_left = 0, box_top = 0, box_width = 0, box_height = 0;
  Files files = Files::Stored;
  std::uint8_t rgba[4] = {0, 0, 0, 0};  // the colour of a solid picture
};

class PictureManifest {
 public:
  // Reads `path`. Returns false with `error` naming the file and the line
  // when it cannot be read or a line is not understood.
  bool load(const std::string& path, std::string& error);
  // Reads the manifest from text (for tests); `label` names it in errors.
  bool parse(std::string_view text, const std::string& label, std::string& error);

  const PictureEntry* find(std::string_view name) const;
  std::size_t size() const { return entries_.size(); }

 private:
  std::unordered_map<std::string, PictureEntry> entries_;
};

}  // namespace karakuri
