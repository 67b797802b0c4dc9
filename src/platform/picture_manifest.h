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
// is the stored file's density, "1x" to "2x" (NAME.webp at that many pixels
// per canvas unit: "1x", "1.5x", "2x"; the word "opaque" may follow when
// every stored pixel is fully opaque),
// "solid" (no file: the whole picture is the colour RRGGBBAA), "empty"
// (nothing visible) or "layers" (no file: the picture is drawn from other
// pictures and coloured rectangles, see below). "1x-patch" to "2x-patch" is
// a picture in another language ("en/views/MIGI") stored as what changes
// from the picture of the same name without the language folder (its
// base): the file holds the changed pixels (the rest clear) in the box,
// which lies within the base's box; the picture is the base with the file
// drawn over it (the two stored at the same density).
//
// A layered picture's line goes on with its layers, back to front, in
// canvas units from the picture's top-left corner:
//   fill RRGGBBAA LEFT TOP WIDTH HEIGHT   a rectangle of one colour
//   picture NAME LEFT TOP                 a picture of the manifest (not a
//                                         layered one) at its own size
// Nothing of a layer is drawn outside the picture's own rectangle. The
// build writes these lines from the tables in content/pictures/**/*.layers,
// whose lines are "NAME WIDTH HEIGHT LAYER..." (see layered_lines).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace karakuri {

// One layer of a layered picture: a rectangle filled with `rgba`, or, where
// `picture` names one, that picture with its top-left corner at
// (left, top) and its own size (which the manifest fills in as the size).
struct PictureLayer {
  std::string picture;
  float left = 0, top = 0, width = 0, height = 0;
  std::uint8_t rgba[4] = {0, 0, 0, 0};
};

struct PictureEntry {
  enum class Files { OneX, TwoX, Solid, Empty, Layers };  // see the file format above
  float width = 0, height = 0;
  float box_left = 0, box_top = 0, box_width = 0, box_height = 0;
  Files files = Files::OneX;            // TwoX: any stored file denser than 1x
  float density = 1;                    // pixels per canvas unit of the stored file
  bool opaque = false;                  // a stored file without see-through pixels
  bool patch = false;                   // drawn over its base (see the file format above)
  std::uint8_t rgba[4] = {0, 0, 0, 0};  // the colour of a solid picture
  std::vector<PictureLayer> layers;     // of a layered picture
};

// Reads one manifest line (not a comment) into `name` and `entry`; on a
// fault `error` says what is wrong (without the line's place).
bool parse_manifest_line(std::string_view line, std::string& name, PictureEntry& entry, std::string& error);

// Turns a table of layered pictures (lines "NAME WIDTH HEIGHT LAYER...",
// comments starting with '#') into manifest lines, a picture without layers
// becoming an empty one. Returns false with `error` naming `label`, the
// line and what is wrong.
bool layered_lines(std::string_view table, const std::string& label, std::vector<std::string>& lines,
                   std::string& error);

class PictureManifest {
 public:
  // Reads `path`. Returns false with `error` naming the file and the line
  // when it cannot be read or a line is not understood.
  bool load(const std::string& path, std::string& error);
  // Reads the manifest from text (for tests); `label` names it in errors.
  // Every picture a layered one draws must be listed, and not be layered.
  bool parse(std::string_view text, const std::string& label, std::string& error);

  const PictureEntry* find(std::string_view name) const;
  // The name of the base of a patch: "en/views/MIGI" -> "views/MIGI".
  static std::string base_of(std::string_view name);
  std::size_t size() const { return entries_.size(); }
  // The largest density a picture is stored at (1 for an empty manifest).
  float largest_density() const;

 private:
  std::unordered_map<std::string, PictureEntry> entries_;
};

}  // namespace karakuri
