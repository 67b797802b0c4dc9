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
// (nothing visible). "1x-patch" or "2x-patch" is a picture in another
// language ("en/views/MIGI") stored as what changes from the picture of the
// same name without the language folder (its base): the file holds the
// changed pixels (the rest clear) in the box, which lies within the base's
// box; the picture is the base with the file drawn over it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace karakuri {

struct PictureEntry {
  enum class Files { OneX, TwoX, Solid, Empty };  // see the file format above
  float width = 0, height = 0;
  float box_left = 0, box_top = 0, box_width = 0, box_height = 0;
  Files files = Files::OneX;
  bool patch = false;                   // drawn over its base (see the file format above)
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
  // The name of the base of a patch: "en/views/MIGI" -> "views/MIGI".
  static std::string base_of(std::string_view name);
  std::size_t size() const { return entries_.size(); }

 private:
  std::unordered_map<std::string, PictureEntry> entries_;
};

}  // namespace karakuri
