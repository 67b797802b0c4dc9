// picturepack: turns the PNG rendering of one picture into what the game
// loads, and writes the picture's line of the picture manifest.
//
//   picturepack NAME PNG SCALE QUALITY OUT_BASE LINE_FILE [BASE_PNG]
//   picturepack --layers TABLE LINE_FILE
//
// PNG is the picture rendered at SCALE (1 or 2) pixels per canvas unit.
// QUALITY is a WebP quality 0..100, or "lossless".
//
// What it writes:
// - a picture of one colour all over (a wall, a dimmer, a wipe frame) needs
//   no file: the game fills its rectangle with that colour;
// - any other picture is cut to the box of its visible (not fully
//   transparent) pixels and stored as OUT_BASE.webp, so a small thing in a
//   large frame costs a small texture. A 2x picture serves both densities:
//   the game decodes it at half size where one pixel per unit is drawn.
//
// - with BASE_PNG (the rendering of the picture in the game's first
//   language, when PNG is the same picture in another), where the two
//   differ only where the base is opaque, only the changed pixels (and,
//   for lossy coding, a rim of opaque ones around them) are stored, the rest left clear, as a
//   patch that the game draws over the base: a view whose sign is in
//   English costs the sign, not a second view.
//
// The manifest line (one line, see src/platform/picture_manifest.h):
//   NAME WIDTH HEIGHT LEFT TOP BOX_WIDTH BOX_HEIGHT FILES [RRGGBBAA]
// in canvas units, FILES being "1x" or "2x" (the stored file's density,
// followed by "opaque" when no stored pixel is see-through, which the game
// copies without blending), "solid" (with the colour) or "empty" (nothing
// visible).
//
// With --layers, TABLE is a table of layered pictures (NAME.layers): each
// of its lines is checked and becomes a manifest line in LINE_FILE; a
// fault names the table's line.
#include <png.h>
#include <webp/encode.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/picture_manifest.h"

namespace {

struct Image {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;  // straight (not premultiplied) alpha
  const std::uint8_t* at(int x, int y) const { return &rgba[(static_cast<std::size_t>(y) * width + x) * 4]; }
};

bool load_png(const std::string& path, Image& out) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    std::cerr << "picturepack: cannot read " << path << ": " << image.message << "\n";
    return false;
  }
  image.format = PNG_FORMAT_RGBA;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) {
    std::cerr << "picturepack: cannot decode " << path << ": " << image.message << "\n";
    png_image_free(&image);
    return false;
  }
  return true;
}

struct Box {
  int left = 0, top = 0, width = 0, height = 0;
};

// The box of the pixels that are not fully transparent, in canvas units of
// a picture at `scale` pixels per unit; empty when none is.
Box visible_box(const Image& im, int scale) {
  int x0 = im.width, y0 = im.height, x1 = -1, y1 = -1;
  for (int y = 0; y < im.height; ++y)
    for (int x = 0; x < im.width; ++x)
      if (im.at(x, y)[3] != 0) {
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
      }
  if (x1 < 0) return {};
  // Whole units, with one more all round (within the picture), so edges
  // that anti-aliasing leaves faint stay in.
  const int w = im.width / scale, h = im.height / scale;
  int left = std::max(0, x0 / scale - 1), top = std::max(0, y0 / scale - 1);
  int right = std::min(w, x1 / scale + 2), bottom = std::min(h, y1 / scale + 2);
  return {left, top, right - left, bottom - top};
}

bool all_opaque(const Image& im, const Box& unit_box, int scale) {
  for (int y = unit_box.top * scale; y < (unit_box.top + unit_box.height) * scale; ++y)
    for (int x = unit_box.left * scale; x < (unit_box.left + unit_box.width) * scale; ++x)
      if (im.at(x, y)[3] != 255) return false;
  return true;
}

bool one_colour(const Image& im) {
  const std::uint8_t* first = im.at(0, 0);
  for (std::size_t i = 0; i < im.rgba.size(); i += 4)
    for (int c = 0; c < 4; ++c)
      if (im.rgba[i + c] != first[c]) return false;
  return true;
}

// Stores the part `box` (canvas units) of a picture at `scale`.
bool write_webp(const Image& im, const Box& unit_box, int scale, const std::string& quality, const std::string& path,
                bool patch = false) {
  const Box box{unit_box.left * scale, unit_box.top * scale, unit_box.width * scale, unit_box.height * scale};
  WebPConfig config;
  WebPPicture pic;
  if (!WebPConfigInit(&config) || !WebPPictureInit(&pic)) return false;
  if (quality == "lossless") {
    WebPConfigLosslessPreset(&config, 6);
  } else {
    config.quality = std::strtof(quality.c_str(), nullptr);
    config.method = 6;
    // Keep the colour of transparent pixels, so a picture drawn scaled with
    // linear filtering gets no dark fringe (a patch is drawn into its base's
    // pixels, not scaled on its own).
    config.exact = patch ? 0 : 1;
  }
  pic.use_argb = 1;
  pic.width = box.width;
  pic.height = box.height;
  const std::uint8_t* origin = im.at(box.left, box.top);
  if (!WebPPictureImportRGBA(&pic, origin, im.width * 4)) {
    WebPPictureFree(&pic);
    return false;
  }
  WebPMemoryWriter writer;
  WebPMemoryWriterInit(&writer);
  pic.writer = WebPMemoryWrite;
  pic.custom_ptr = &writer;
  bool ok = WebPEncode(&config, &pic) != 0;
  if (!ok) std::cerr << "picturepack: cannot encode " << path << " (WebP error " << pic.error_code << ")\n";
  WebPPictureFree(&pic);
  if (ok) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(writer.mem), static_cast<std::streamsize>(writer.size));
    ok = static_cast<bool>(out);
    if (!ok) std::cerr << "picturepack: cannot write " << path << "\n";
  }
  WebPMemoryWriterClear(&writer);
  return ok;
}

// The patch that turns `base` into `im`: `im`'s pixels where the two differ
// and within `rim` pixels of such a pixel, clear elsewhere. False when they
// differ where either is not opaque (a patch drawn over a see-through base
// would not give `im` there) or do not differ at all.
bool make_patch(const Image& im, const Image& base, int rim, Image& patch) {
  if (im.width != base.width || im.height != base.height) return false;
  const int w = im.width, h = im.height;
  std::vector<std::uint8_t> changed(static_cast<std::size_t>(w) * h, 0);
  bool any = false;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (!std::equal(im.at(x, y), im.at(x, y) + 4, base.at(x, y))) {
        if (im.at(x, y)[3] != 255 || base.at(x, y)[3] != 255) return false;
        changed[static_cast<std::size_t>(y) * w + x] = 1;
        any = true;
      }
  if (!any) return false;
  patch.width = w;
  patch.height = h;
  patch.rgba.assign(im.rgba.size(), 0);
  // The rim keeps the lossy coding's edges off the changed pixels; only
  // opaque pixels of the base take part, where drawing over is exact.
  std::vector<int> near_row(static_cast<std::size_t>(w) * h, 0);
  for (int y = 0; y < h; ++y) {
    int last = -1 - rim;
    for (int x = 0; x < w; ++x) {
      if (changed[static_cast<std::size_t>(y) * w + x]) last = x;
      near_row[static_cast<std::size_t>(y) * w + x] = x - last <= rim;
    }
    last = w + rim;
    for (int x = w - 1; x >= 0; --x) {
      if (changed[static_cast<std::size_t>(y) * w + x]) last = x;
      if (last - x <= rim) near_row[static_cast<std::size_t>(y) * w + x] = 1;
    }
  }
  for (int x = 0; x < w; ++x)
    for (int y = 0; y < h; ++y) {
      bool near = false;
      for (int dy = -rim; dy <= rim && !near; ++dy) {
        const int yy = y + dy;
        near = yy >= 0 && yy < h && near_row[static_cast<std::size_t>(yy) * w + x];
      }
      if (near && base.at(x, y)[3] == 255)
        std::copy_n(im.at(x, y), 4, &patch.rgba[(static_cast<std::size_t>(y) * w + x) * 4]);
    }
  return true;
}

int layers(const std::string& table, const std::string& line_file) {
  std::ifstream in(table, std::ios::binary);
  if (!in) {
    std::cerr << "picturepack: cannot read " << table << "\n";
    return 1;
  }
  std::ostringstream text;
  text << in.rdbuf();
  std::vector<std::string> lines;
  std::string error;
  if (!karakuri::layered_lines(text.str(), table, lines, error)) {
    std::cerr << error << "\n";
    return 1;
  }
  std::ofstream out(line_file);
  for (const std::string& line : lines) out << line << "\n";
  if (!out) {
    std::cerr << "picturepack: cannot write " << line_file << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--layers") return layers(argv[2], argv[3]);
  if (argc != 7 && argc != 8) {
    std::cerr << "usage: picturepack NAME PNG SCALE QUALITY OUT_BASE LINE_FILE [BASE_PNG]\n"
                 "       picturepack --layers TABLE LINE_FILE\n";
    return 2;
  }
  const std::string name = argv[1], png = argv[2], scale_arg = argv[3], quality = argv[4], out_base = argv[5],
                    line_file = argv[6];
  if (scale_arg != "1" && scale_arg != "2") {
    std::cerr << "picturepack: the scale must be 1 or 2, not '" << scale_arg << "'\n";
    return 2;
  }
  const int scale = scale_arg == "2" ? 2 : 1;
  if (quality != "lossless") {
    char* end = nullptr;
    float q = std::strtof(quality.c_str(), &end);
    if (end == quality.c_str() || *end != '\0' || q < 0 || q > 100) {
      std::cerr << "picturepack: quality must be 0..100 or lossless, not '" << quality << "'\n";
      return 2;
    }
  }
  Image im;
  if (!load_png(png, im)) return 1;
  if (im.width == 0 || im.height == 0 || im.width % scale != 0 || im.height % scale != 0) {
    std::cerr << "picturepack: " << png << " is " << im.width << "x" << im.height << ", not a picture at " << scale
              << " pixels per unit\n";
    return 1;
  }
  const int width = im.width / scale, height = im.height / scale;
  // A stale file from an earlier build would be loaded otherwise.
  std::error_code ec;
  std::filesystem::remove(out_base + ".webp", ec);

  char line[512];
  Image base, patch;
  if (argc == 8 && !load_png(argv[7], base)) return 1;
  // The rim: lossy coding keeps its edges off the changed pixels, and
  // lossless coding stores runs of the ground more cheaply than ragged
  // edges between ground and clear (12 units measured smallest).
  const int rim = 12 * scale;
  if (argc == 8 && make_patch(im, base, rim, patch)) {
    Box box = visible_box(patch, scale);
    if (!write_webp(patch, box, scale, quality, out_base + ".webp", true)) return 1;
    std::snprintf(line, sizeof line, "%s %d %d %d %d %d %d %dx-patch", name.c_str(), width, height, box.left, box.top,
                  box.width, box.height, scale);
  } else if (one_colour(im)) {
    const std::uint8_t* c = im.at(0, 0);
    const char* files = c[3] == 0 ? "empty" : "solid";
    std::snprintf(line, sizeof line, "%s %d %d 0 0 %d %d %s %02x%02x%02x%02x", name.c_str(), width, height, width,
                  height, files, c[0], c[1], c[2], c[3]);
  } else {
    Box box = visible_box(im, scale);
    if (!write_webp(im, box, scale, quality, out_base + ".webp")) return 1;
    std::snprintf(line, sizeof line, "%s %d %d %d %d %d %d %dx%s", name.c_str(), width, height, box.left, box.top,
                  box.width, box.height, scale, all_opaque(im, box, scale) ? " opaque" : "");
  }
  std::ofstream out(line_file);
  out << line << "\n";
  if (!out) {
    std::cerr << "picturepack: cannot write " << line_file << "\n";
    return 1;
  }
  return 0;
}
