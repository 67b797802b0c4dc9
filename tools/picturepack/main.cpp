// picturepack: turns the PNG rendering of one picture into what the game
// loads, and writes the picture's line of the picture manifest.
//
//   picturepack [--density D] [--hidden L T W H] NAME PNG SCALE QUALITY OUT_BASE LINE_FILE [BASE_PNG]
//   picturepack --layers TABLE LINE_FILE
//
// PNG is the picture rendered at SCALE (1 or 2) pixels per canvas unit.
// QUALITY is a WebP quality 0..100, or "lossless". --density D (1 to SCALE)
// stores the file at D pixels per unit, scaled down from the rendering: a
// smaller file for a screen that shows no more (the browser build's
// pictures); its manifest line says "Dx" ("1.5x", "1.5x-patch").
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
//   English costs the sign, not a second view. With --density the patch is
//   made on the pixels of the base's stored copy (both renderings scaled as
//   that copy was), and its box is whole canvas units that fall on whole
//   pixels of that copy, so it is drawn over the base without scaling.
//
// The manifest line (one line, see src/platform/picture_manifest.h):
//   NAME WIDTH HEIGHT LEFT TOP BOX_WIDTH BOX_HEIGHT FILES [RRGGBBAA]
// in canvas units, FILES being "1x" or "2x" (the stored file's density,
// followed by "opaque" when no stored pixel is see-through, which the game
// copies without blending), "solid" (with the colour) or "empty" (nothing
// visible).
//
// With --hidden, the rectangle L T W H (canvas units from the top-left
// corner) is always covered in play (the backdrop under the viewport): the
// picture is stored as the parts around it, NAME-top, NAME-bottom,
// NAME-left and NAME-right (each a picture of its own, OUT_BASE-top.webp
// and so on, or no file where a part is of one colour), and NAME becomes a
// layered picture of those parts with the hidden rectangle filled with its
// mean colour. The covered pixels then cost no texture memory.
//
// With --layers, TABLE is a table of layered pictures (NAME.layers): each
// of its lines is checked and becomes a manifest line in LINE_FILE; a
// fault names the table's line.
#include <png.h>
#include <webp/encode.h>

#include <algorithm>
#include <cmath>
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

// The part `unit_box` (canvas units) of a picture at `scale`, imported for
// coding and scaled to `density` pixels per unit where that is less.
bool import_part(const Image& im, const Box& unit_box, int scale, float density, WebPPicture& pic,
                 const std::string& path) {
  const Box box{unit_box.left * scale, unit_box.top * scale, unit_box.width * scale, unit_box.height * scale};
  pic.use_argb = 1;
  pic.width = box.width;
  pic.height = box.height;
  if (!WebPPictureImportRGBA(&pic, im.at(box.left, box.top), im.width * 4)) return false;
  if (density > 0 && density < static_cast<float>(scale)) {
    const int width = std::max(1, static_cast<int>(std::lround(unit_box.width * density)));
    const int height = std::max(1, static_cast<int>(std::lround(unit_box.height * density)));
    // Scaled on premultiplied colours, so edges keep their colour.
    if (!WebPPictureRescale(&pic, width, height)) {
      std::cerr << "picturepack: cannot scale " << path << "\n";
      return false;
    }
  }
  return true;
}

// The part `unit_box` of a picture at `scale`, scaled to `density` pixels
// per unit exactly as its stored copy is (see write_webp).
bool scaled_part(const Image& im, const Box& unit_box, int scale, float density, Image& out) {
  WebPPicture pic;
  if (!WebPPictureInit(&pic)) return false;
  const bool ok = import_part(im, unit_box, scale, density, pic, "a picture");
  if (ok) {
    out.width = pic.width;
    out.height = pic.height;
    out.rgba.resize(static_cast<std::size_t>(pic.width) * static_cast<std::size_t>(pic.height) * 4);
    for (int y = 0; y < pic.height; ++y)
      for (int x = 0; x < pic.width; ++x) {
        const std::uint32_t argb = pic.argb[static_cast<std::size_t>(y) * pic.argb_stride + x];
        std::uint8_t* p = &out.rgba[(static_cast<std::size_t>(y) * pic.width + x) * 4];
        p[0] = static_cast<std::uint8_t>(argb >> 16);
        p[1] = static_cast<std::uint8_t>(argb >> 8);
        p[2] = static_cast<std::uint8_t>(argb);
        p[3] = static_cast<std::uint8_t>(argb >> 24);
      }
  }
  WebPPictureFree(&pic);
  return ok;
}

// Stores the part `box` (canvas units) of a picture at `scale`, at
// `density` pixels per unit where that is less than `scale`.
bool write_webp(const Image& im, const Box& unit_box, int scale, const std::string& quality, const std::string& path,
                bool patch = false, float density = 0) {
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
    // See-through edges in 16 steps of opacity (at most about 10 of 255 off
    // at an anti-aliased edge, which does not show): libwebp then stores the
    // opacity as a palette and decodes it a byte per pixel. With every step
    // kept it decodes it through four bytes per pixel of the whole file
    // (6 MB for the 2x item panel), held for as long as the picture loads.
    config.alpha_quality = 70;
  }
  if (!import_part(im, unit_box, scale, density, pic, path)) {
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

// A patch at `density` pixels per unit, less than the rendering's `scale`:
// made on the pixels of the base's stored copy (both renderings scaled as
// that copy is), so it draws over the base's file without scaling. Its box
// `unit_box` is whole canvas units on whole pixels of that copy (`pixels`
// holds the box's pixels). False when no such patch can be made.
bool scaled_patch(const Image& im, const Image& base, int scale, float density, Box& unit_box, Image& pixels) {
  if (im.width != base.width || im.height != base.height) return false;
  const Box base_box = visible_box(base, scale);
  // The smallest run of pixels that is a whole number of units (3 pixels
  // are 2 units at 1.5x).
  int grid = 0, step = 0;
  for (int g = 1; g <= 16 && grid == 0; ++g) {
    const float units = static_cast<float>(g) / density;
    if (std::fabs(units - std::round(units)) < 1e-4f) {
      grid = g;
      step = static_cast<int>(std::lround(units));
    }
  }
  Image im_s, base_s, patch;
  if (grid == 0 || base_box.width == 0 || !scaled_part(im, base_box, scale, density, im_s) ||
      !scaled_part(base, base_box, scale, density, base_s) ||
      !make_patch(im_s, base_s, static_cast<int>(std::lround(12 * density)), patch))
    return false;
  int x0 = patch.width, y0 = patch.height, x1 = -1, y1 = -1;
  for (int y = 0; y < patch.height; ++y)
    for (int x = 0; x < patch.width; ++x)
      if (patch.at(x, y)[3] != 0) {
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
      }
  if (x1 < 0) return false;
  // Out to the grid; the far edge of the copy ends its last run.
  const int left = x0 / grid * grid, top = y0 / grid * grid;
  const int right = std::min(patch.width, (x1 / grid + 1) * grid);
  const int bottom = std::min(patch.height, (y1 / grid + 1) * grid);
  const int left_u = base_box.left + left / grid * step, top_u = base_box.top + top / grid * step;
  const int right_u = right == patch.width ? base_box.left + base_box.width : base_box.left + right / grid * step;
  const int bottom_u = bottom == patch.height ? base_box.top + base_box.height : base_box.top + bottom / grid * step;
  unit_box = {left_u, top_u, right_u - left_u, bottom_u - top_u};
  // The game decodes the box at lround(units * density) pixels: it must be
  // the stored size exactly.
  if (std::lround(unit_box.width * density) != right - left || std::lround(unit_box.height * density) != bottom - top)
    return false;
  pixels.width = right - left;
  pixels.height = bottom - top;
  pixels.rgba.resize(static_cast<std::size_t>(pixels.width) * static_cast<std::size_t>(pixels.height) * 4);
  for (int y = 0; y < pixels.height; ++y)
    std::copy_n(patch.at(left, top + y), static_cast<std::size_t>(pixels.width) * 4,
                &pixels.rgba[static_cast<std::size_t>(y) * pixels.width * 4]);
  return true;
}

// Stores a picture that is not a patch: no file for one of a single colour,
// else the box of its visible pixels as OUT_BASE.webp. Its manifest line
// goes to `line`. False when the file cannot be written.
bool store_whole(const std::string& name, const Image& im, int scale, const std::string& quality,
                 const std::string& out_base, float density, std::string& line) {
  const int width = im.width / scale, height = im.height / scale;
  char text[512];
  if (one_colour(im)) {
    const std::uint8_t* c = im.at(0, 0);
    const char* files = c[3] == 0 ? "empty" : "solid";
    std::snprintf(text, sizeof text, "%s %d %d 0 0 %d %d %s %02x%02x%02x%02x", name.c_str(), width, height, width,
                  height, files, c[0], c[1], c[2], c[3]);
  } else {
    Box box = visible_box(im, scale);
    if (!write_webp(im, box, scale, quality, out_base + ".webp", false, density)) return false;
    std::snprintf(text, sizeof text, "%s %d %d %d %d %d %d %gx%s", name.c_str(), width, height, box.left, box.top,
                  box.width, box.height, static_cast<double>(density), all_opaque(im, box, scale) ? " opaque" : "");
  }
  line = text;
  return true;
}

// The pixels of `unit_box` (canvas units) of a picture at `scale`.
Image crop(const Image& im, const Box& unit_box, int scale) {
  Image out;
  out.width = unit_box.width * scale;
  out.height = unit_box.height * scale;
  out.rgba.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height) * 4);
  for (int y = 0; y < out.height; ++y)
    std::copy_n(im.at(unit_box.left * scale, unit_box.top * scale + y), static_cast<std::size_t>(out.width) * 4,
                &out.rgba[static_cast<std::size_t>(y) * out.width * 4]);
  return out;
}

// Stores a picture as the parts around its `hidden` rectangle (see
// --hidden above); its lines, the parts' and the layered picture's, go to
// `lines`.
bool store_around(const std::string& name, const Image& im, const Box& hidden, int scale, const std::string& quality,
                  const std::string& out_base, float density, std::vector<std::string>& lines) {
  const int width = im.width / scale, height = im.height / scale;
  // The parts reach into the covered rectangle up to whole blocks of 16
  // pixels, so lossy coding cuts its blocks where it cuts those of the
  // whole picture and the parts look as the whole did.
  const int grid = std::max(1, 16 / scale);
  const int top = std::min(height, (hidden.top + grid - 1) / grid * grid);
  const int left = std::min(width, (hidden.left + grid - 1) / grid * grid);
  const int bottom = std::max(top, (hidden.top + hidden.height) / grid * grid);
  const int right = std::max(left, (hidden.left + hidden.width) / grid * grid);
  const Box covered{left, top, right - left, bottom - top};
  const struct {
    const char* suffix;
    Box box;
  } parts[] = {{"-top", {0, 0, width, top}},
               {"-bottom", {0, bottom, width, height - bottom}},
               {"-left", {0, top, left, bottom - top}},
               {"-right", {right, top, width - right, bottom - top}}};
  std::string layered = name + " " + std::to_string(width) + " " + std::to_string(height) + " 0 0 " +
                        std::to_string(width) + " " + std::to_string(height) + " layers";
  for (const auto& part : parts) {
    if (part.box.width <= 0 || part.box.height <= 0) continue;
    std::string line;
    if (!store_whole(name + part.suffix, crop(im, part.box, scale), scale, quality, out_base + part.suffix, density,
                     line))
      return false;
    lines.push_back(line);
    layered +=
        " picture " + name + part.suffix + " " + std::to_string(part.box.left) + " " + std::to_string(part.box.top);
  }
  // The covered rectangle as one fill of its mean colour: never seen in
  // play, and no texture.
  const Image under = crop(im, covered, scale);
  std::uint64_t sum[4] = {0, 0, 0, 0};
  for (std::size_t i = 0; i < under.rgba.size(); ++i) sum[i % 4] += under.rgba[i];
  const std::uint64_t n = std::max<std::uint64_t>(1, under.rgba.size() / 4);
  char fill[64];
  std::snprintf(fill, sizeof fill, " fill %02x%02x%02x%02x %d %d %d %d", static_cast<unsigned>(sum[0] / n),
                static_cast<unsigned>(sum[1] / n), static_cast<unsigned>(sum[2] / n), static_cast<unsigned>(sum[3] / n),
                covered.left, covered.top, covered.width, covered.height);
  if (covered.width > 0 && covered.height > 0) layered += fill;
  lines.push_back(layered);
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
  float density = 0;  // the rendering's own
  const bool dense_option = argc > 2 && std::string(argv[1]) == "--density";
  if (dense_option) {
    char* end = nullptr;
    density = std::strtof(argv[2], &end);
    if (end == argv[2] || *end != '\0' || density < 1 || density > 2) {
      std::cerr << "picturepack: the density must be 1 to 2, not '" << argv[2] << "'\n";
      return 2;
    }
    argv += 2;
    argc -= 2;
  }
  Box hidden;
  const bool hidden_option = argc > 5 && std::string(argv[1]) == "--hidden";
  if (hidden_option) {
    int* fields[] = {&hidden.left, &hidden.top, &hidden.width, &hidden.height};
    for (int i = 0; i < 4; ++i) {
      char* end = nullptr;
      const long v = std::strtol(argv[2 + i], &end, 10);
      if (end == argv[2 + i] || *end != '\0' || v < 0 || v > 100000) {
        std::cerr << "picturepack: --hidden takes LEFT TOP WIDTH HEIGHT in canvas units, not '" << argv[2 + i] << "'\n";
        return 2;
      }
      *fields[i] = static_cast<int>(v);
    }
    argv += 5;
    argc -= 5;
  }
  if (argc != 7 && argc != 8) {
    std::cerr << "usage: picturepack [--density D] [--hidden L T W H] NAME PNG SCALE QUALITY OUT_BASE LINE_FILE "
                 "[BASE_PNG]\n"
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
  if (dense_option && density > static_cast<float>(scale)) {
    std::cerr << "picturepack: --density must be at most the scale\n";
    return 2;
  }
  if (density == 0) density = static_cast<float>(scale);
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
  if (hidden_option && (argc == 8 || hidden.width == 0 || hidden.height == 0 || hidden.left + hidden.width > width ||
                        hidden.top + hidden.height > height)) {
    std::cerr << "picturepack: the hidden rectangle of " << name << " must lie within its " << width << "x" << height
              << " and it cannot be a translation\n";
    return 2;
  }
  // A stale file from an earlier build would be loaded otherwise.
  std::error_code ec;
  std::filesystem::remove(out_base + ".webp", ec);
  for (const char* suffix : {"-top", "-bottom", "-left", "-right"})
    std::filesystem::remove(out_base + suffix + ".webp", ec);

  char line[512];
  std::vector<std::string> lines;
  Image base, patch;
  if (argc == 8 && !load_png(argv[7], base)) return 1;
  // The rim: lossy coding keeps its edges off the changed pixels, and
  // lossless coding stores runs of the ground more cheaply than ragged
  // edges between ground and clear (12 units measured smallest).
  const int rim = 12 * scale;
  Box patch_box;
  if (argc == 8 && density < static_cast<float>(scale) && scaled_patch(im, base, scale, density, patch_box, patch)) {
    if (!write_webp(patch, {0, 0, patch.width, patch.height}, 1, quality, out_base + ".webp", true)) return 1;
    std::snprintf(line, sizeof line, "%s %d %d %d %d %d %d %gx-patch", name.c_str(), width, height, patch_box.left,
                  patch_box.top, patch_box.width, patch_box.height, static_cast<double>(density));
    lines.emplace_back(line);
  } else if (argc == 8 && density == static_cast<float>(scale) && make_patch(im, base, rim, patch)) {
    Box box = visible_box(patch, scale);
    if (!write_webp(patch, box, scale, quality, out_base + ".webp", true)) return 1;
    std::snprintf(line, sizeof line, "%s %d %d %d %d %d %d %dx-patch", name.c_str(), width, height, box.left, box.top,
                  box.width, box.height, scale);
    lines.emplace_back(line);
  } else if (hidden_option) {
    if (!store_around(name, im, hidden, scale, quality, out_base, density, lines)) return 1;
  } else {
    if (!store_whole(name, im, scale, quality, out_base, density, lines.emplace_back())) return 1;
  }
  std::ofstream out(line_file);
  for (const std::string& l : lines) out << l << "\n";
  if (!out) {
    std::cerr << "picturepack: cannot write " << line_file << "\n";
    return 1;
  }
  return 0;
}
