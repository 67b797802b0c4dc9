/*
 * Decides whether picture states stay distinguishable under four kinds of vision. run_checks
 * parses the table and hands it to a Checker, which loads the pictures, blends the layers of a
 * state into a grid of packed colours, and turns the samples that differ between two grids into an
 * area. Problems it detects are collected as faults in the Report, and work goes on with the next
 * state or check where it can. Pictures, Lab values and colour verdicts are cached for the life of
 * the Checker.
 */
#include "check.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <sstream>
#include <unordered_map>

namespace karakuri::colourcheck {

namespace {

using nlohmann::json;

constexpr double kApart = 10;         // CIEDE2000
constexpr double kDefaultArea = 150;  // square canvas units
// One sample stands for 0.5 x 0.5 = 0.25 square units, so the default area of 150 takes 600
// differing samples.
constexpr double kStep = 0.5;         // canvas units between samples

std::optional<std::string> read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The canvas width of a picture: the width of its <svg> element.
std::optional<double> svg_width(const std::string& svg) {
  // The whitespace before "width" keeps attributes such as stroke-width from matching, and [^>]*
  // keeps the search inside the opening tag. A value with a unit or a percent sign does not match,
  // because the quote must follow the digits directly.
  static const std::regex width(R"re(<svg[^>]*\swidth="([0-9.]+)")re");
  std::smatch m;
  if (!std::regex_search(svg, m, width)) return std::nullopt;
  return std::stod(m[1].str());
}

// The pointer refers to an entry of Checker::images_, a std::map, whose entries stay in place when
// more pictures are loaded.
struct Layer {
  const Image* image = nullptr;
  double x = 0, y = 0;  // centre, in the base picture's units
};

// The colours run row by row, so in two states of one size the same index means the same place in
// the rectangle.
struct State {
  std::string name, means, mark, top_picture;
  double cx = 0, cy = 0, w = 0, h = 0;
  std::vector<Layer> layers;           // the base picture first
  std::vector<std::uint32_t> colours;  // the blended colour of each sample, 8 bits a channel
};

class Checker {
 public:
  Checker(const Places& places, Report& report) : places_(places), report_(report) {}

  void run(const json& table) {
    if (!table.is_object() || !table.contains("checks") || !table["checks"].is_array()) {
      report_.faults.push_back("the table needs a list \"checks\"");
      return;
    }
    for (const json& check : table["checks"]) run_check(check);
  }

 private:
  // Loads a picture on first use and returns the cached one afterwards. A failure is recorded as a
  // fault and gives null; it is not cached, so every state that names the picture reports it.
  const Image* image(const std::string& name, const std::string& where) {
    if (auto it = images_.find(name); it != images_.end()) return &it->second;
    auto svg = read_text(places_.sources + "/" + name + ".svg");
    if (!svg) return fault(where + ": no picture source " + name + ".svg");
    auto width = svg_width(*svg);
    if (!width || *width <= 0) return fault(where + ": " + name + ".svg has no width");
    std::string png_path = places_.rendered + "/" + name + ".png";
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, png_path.c_str()))
      return fault(where + ": cannot read the rendering " + png_path + " (build the pictures first)");
    // Set between the two read calls: libpng then converts whatever the file holds to 8-bit RGBA,
    // and PNG_IMAGE_SIZE below depends on this format.
    png.format = PNG_FORMAT_RGBA;
    Image img;
    img.width = static_cast<int>(png.width);
    img.height = static_cast<int>(png.height);
    img.rgba.resize(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, img.rgba.data(), 0, nullptr)) {
      png_image_free(&png);
      return fault(where + ": cannot decode " + png_path);
    }
    // For example, a picture 400 units wide rendered at 800 pixels has scale 2.
    img.scale = img.width / *width;
    sources_[name] = *svg;
    return &images_.emplace(name, std::move(img)).first->second;
  }

  // Returns null so that image() can record a fault and fail in one statement; other callers
  // ignore the result.
  const Image* fault(const std::string& what) {
    report_.faults.push_back(what);
    return nullptr;
  }

  // The colour at canvas point (u, v) of the state, the layers drawn over a
  // neutral ground in the order given, blended in sRGB as the renderer does.
  static void sample(const State& s, double u, double v, double out[3]) {
    out[0] = out[1] = out[2] = 0.45;
    for (const Layer& l : s.layers) {
      const Image& im = *l.image;
      // Canvas y points up and pixel rows go down, hence l.y - v. With 800 pixels at scale 2 and
      // the layer at x = 0, u = -200 falls on px 0 and u = 0 on px 400.
      double px = (u - l.x) * im.scale + im.width / 2.0, py = (l.y - v) * im.scale + im.height / 2.0;
      // A plain cast would round -0.3 to 0 and take a point just outside the picture for its first
      // column.
      int ix = static_cast<int>(std::floor(px)), iy = static_cast<int>(std::floor(py));
      if (ix < 0 || iy < 0 || ix >= im.width || iy >= im.height) continue;
      const unsigned char* p = &im.rgba[(static_cast<std::size_t>(iy) * im.width + ix) * 4];
      double a = p[3] / 255.0;
      for (int c = 0; c < 3; ++c) out[c] = out[c] * (1 - a) + p[c] / 255.0 * a;
    }
  }

  // Gives nothing when the state cannot be sampled. A missing mark is only reported, and the state
  // still takes part in the comparisons.
  std::optional<State> read_state(const json& j, const std::string& check) {
    State s;
    s.name = j.value("name", std::string("?"));
    std::string where = check + " / " + s.name;
    if (!j.contains("picture") || !j["picture"].is_string()) {
      fault(where + ": a state needs a \"picture\"");
      return std::nullopt;
    }
    std::string base = j["picture"].get<std::string>();
    const Image* b = image(base, where);
    if (!b) return std::nullopt;
    s.layers.push_back({b, 0, 0});
    s.top_picture = base;
    s.w = b->width / b->scale;
    s.h = b->height / b->scale;
    if (j.contains("rect")) {
      const json& r = j["rect"];
      if (!r.is_array() || r.size() != 4) {
        fault(where + ": \"rect\" is [cx, cy, w, h]");
        return std::nullopt;
      }
      s.cx = r[0].get<double>();
      s.cy = r[1].get<double>();
      s.w = r[2].get<double>();
      s.h = r[3].get<double>();
    }
    // Order matters: later pictures cover earlier ones, and the last one is where the mark is
    // looked for.
    for (const json& o : j.value("over", json::array())) {
      std::string name = o.value("picture", std::string());
      const Image* im = image(name, where);
      if (!im) return std::nullopt;
      json at = o.value("at", json::array({0, 0}));
      s.layers.push_back({im, at[0].get<double>(), at[1].get<double>()});
      s.top_picture = name;
    }
    s.means = j.value("means", std::string());
    s.mark = j.value("mark", std::string());
    // image() has already stored this source. The closing quote is part of the search, so "circle"
    // is not satisfied by "circle2".
    if (!s.mark.empty() && sources_[s.top_picture].find("data-mark=\"" + s.mark + "\"") == std::string::npos)
      fault(where + ": " + s.top_picture + ".svg draws no mark data-mark=\"" + s.mark + "\"");
    // The samples, the rectangle's top left first.
    int nx = static_cast<int>(s.w / kStep), ny = static_cast<int>(s.h / kStep);
    s.colours.reserve(static_cast<std::size_t>(nx) * ny);
    for (int iy = 0; iy < ny; ++iy)
      for (int ix = 0; ix < nx; ++ix) {
        // Samples sit at the centres of their cells: for w = 10 around cx = 0, u runs from -4.75
        // to 4.75 in 20 steps.
        double u = s.cx - s.w / 2 + (ix + 0.5) * kStep, v = s.cy + s.h / 2 - (iy + 0.5) * kStep;
        double c[3];
        sample(s, u, v, c);
        std::uint32_t packed = 0;
        // Red ends up in bits 16 to 23 and blue in the lowest eight, the order in which lab_of
        // unpacks them.
        for (double ch : c) packed = packed << 8 | static_cast<std::uint32_t>(std::lround(ch * 255));
        s.colours.push_back(packed);
      }
    return s;
  }

  void run_check(const json& check) {
    std::string name = check.value("name", std::string("?"));
    double least = check.value("min_area", kDefaultArea);
    std::vector<State> states;
    for (const json& j : check.value("states", json::array()))
      if (auto s = read_state(j, name)) states.push_back(std::move(*s));
    std::size_t before = report_.pairs.size();
    for (std::size_t i = 0; i < states.size(); ++i)
      for (std::size_t k = i + 1; k < states.size(); ++k) compare(name, least, states[i], states[k]);
    // Without this, a check whose states were all rejected, differ in size or share a meaning
    // would pass without comparing anything.
    if (report_.pairs.size() == before) fault(name + ": compares no pair");
  }

  void compare(const std::string& check, double least, const State& a, const State& b) {
    std::string pair = check + " / " + a.name + " and " + b.name;
    // Two states without a meaning count as different, not as equal.
    bool same_meaning = !a.means.empty() && a.means == b.means;
    if (!a.mark.empty() && !b.mark.empty()) {
      if (same_meaning && a.mark != b.mark)
        fault(pair + ": both mean " + a.means + " but carry the marks " + a.mark + " and " + b.mark);
      if (!same_meaning && a.mark == b.mark) fault(pair + ": different states carry the same mark " + a.mark);
    }
    // States of another size are another kind of thing (a lock's keys and
    // the clue that names them): only their marks are compared.
    if (same_meaning || std::abs(a.w - b.w) > 1e-6 || std::abs(a.h - b.h) > 1e-6) return;
    PairResult r{check, a.name, b.name, {}, least};
    std::size_t far[4] = {0, 0, 0, 0};
    for (std::size_t n = 0; n < a.colours.size(); ++n) {
      // A shortcut for the common case: equal colours have distance zero and count under no
      // vision.
      if (a.colours[n] == b.colours[n]) continue;
      unsigned apart = apart_in(a.colours[n], b.colours[n]);
      for (std::size_t k = 0; k < kVisions.size(); ++k)
        if (apart >> k & 1) ++far[k];
    }
    for (std::size_t k = 0; k < kVisions.size(); ++k) r.area[k] = far[k] * kStep * kStep;
    report_.pairs.push_back(r);
  }

  // The colour as each vision sees it, worked out once per colour: flat art
  // repeats its colours many times.
  const std::array<Lab, 4>& lab_of(std::uint32_t packed) {
    auto [it, added] = labs_.try_emplace(packed);
    if (added) {
      Linear lin = linear_from_srgb8(packed >> 16 & 0xff, packed >> 8 & 0xff, packed & 0xff);
      for (std::size_t k = 0; k < kVisions.size(); ++k) it->second[k] = lab_from_linear(simulate(kVisions[k], lin));
    }
    return it->second;
  }

  // Bit k is set when the two colours stay apart under vision k; worked out
  // once per pair of colours.
  unsigned apart_in(std::uint32_t x, std::uint32_t y) {
    // The key keeps the order of the two colours, so (x, y) and (y, x) are separate entries. A new
    // entry starts with no bits set.
    auto [it, added] = apart_.try_emplace(static_cast<std::uint64_t>(x) << 32 | y);
    if (added) {
      // The second call may insert and rehash, yet lx stays valid, because std::unordered_map does
      // not move its elements.
      const std::array<Lab, 4>&lx = lab_of(x), &ly = lab_of(y);
      for (std::size_t k = 0; k < kVisions.size(); ++k)
        if (ciede2000(lx[k], ly[k]) >= kApart) it->second |= 1u << k;
    }
    return it->second;
  }

  // Both references are borrowed and must outlive the Checker; run_checks uses it as a temporary
  // for that one call.
  const Places& places_;
  Report& report_;
  std::unordered_map<std::uint64_t, unsigned> apart_;
  std::unordered_map<std::uint32_t, std::array<Lab, 4>> labs_;
  std::map<std::string, Image> images_;
  std::map<std::string, std::string> sources_;
};

}  // namespace

bool PairResult::apart() const {
  // One vision below the limit fails the pair; an area equal to the limit passes.
  return std::all_of(std::begin(area), std::end(area), [&](double a) { return a >= least; });
}

bool Report::ok() const {
  return faults.empty() && std::all_of(pairs.begin(), pairs.end(), [](const PairResult& p) { return p.apart(); });
}

Report run_checks(const std::string& table_path, const Places& places) {
  Report report;
  auto text = read_text(table_path);
  if (!text) {
    report.faults.push_back("cannot read " + table_path);
    return report;
  }
  // The last two arguments make a syntax error come back as a discarded value instead of an
  // exception, and allow comments in the table.
  json table = json::parse(*text, nullptr, false, true);
  if (table.is_discarded()) {
    report.faults.push_back(table_path + " is not valid JSON");
    return report;
  }
  Checker(places, report).run(table);
  return report;
}

}  // namespace karakuri::colourcheck
