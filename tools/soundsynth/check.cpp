// soundcheck RECIPE.sound SOUND.wav: measures a rendered sound and fails,
// naming what is wrong, when it is off its kind's level, clips, carries a DC
// offset, ends in a long silence, or (a loop) dips at its loop point.
// soundcheck --report RECIPE.sound SOUND.wav prints the figures instead.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "measure.h"
#include "synth.h"

namespace {

using namespace soundsynth;

constexpr double kMaxDc = 0.001;             // -60 dBFS
constexpr double kMaxTrailingSilence = 0.3;  // seconds
// Around the loop point (2 s each side) the music may not fall further below
// its quiet moments (the 10th percentile of its 400 ms loudness) than this.
constexpr double kMaxSeamDip = 3.0;  // LU

struct Figures {
  Loudness loudness;
  double level = -100;  // the measure its kind is held to
  double peak = 0, dc = 0, trailing = 0;
  double low = 0, mid = 0;  // energy shares below 250 Hz and at 300-1000 Hz
  double seam = 0, quiet = 0;  // loops: quietest 400 ms near the loop point, and the 10th percentile
};

Figures measure(const Recipe& recipe, const std::vector<float>& samples) {
  Figures f;
  f.loudness = measure_loudness(samples, recipe.loop);
  if (recipe.kind) f.level = recipe.kind->integrated ? f.loudness.integrated : f.loudness.momentary_max;
  f.peak = peak_level(samples);
  f.dc = dc_offset(samples);
  f.trailing = recipe.loop ? 0 : trailing_silence(samples);
  auto shares = band_shares(samples, {0, 250, 300, 1000, 30000});
  f.low = shares[0];
  f.mid = shares[2];
  if (recipe.loop) {
    const std::size_t hop = kSampleRate / 100;
    auto curve = momentary_curve(samples, true, hop);
    std::size_t near = 2 * kSampleRate / hop;
    f.seam = 100;
    for (std::size_t i = 0; i < curve.size(); ++i)
      if (i <= near || i + near >= curve.size()) f.seam = std::min(f.seam, curve[i]);
    std::sort(curve.begin(), curve.end());
    f.quiet = curve.empty() ? -100 : curve[curve.size() / 10];
  }
  return f;
}

std::string db(double level) {
  std::ostringstream out;
  out.setf(std::ios::fixed);
  out.precision(1);
  out << (level > 0 ? 20 * std::log10(level) : -100.0);
  return out.str();
}

std::string fixed(double v, int digits = 1) {
  std::ostringstream out;
  out.setf(std::ios::fixed);
  out.precision(digits);
  out << v;
  return out.str();
}

std::vector<std::string> faults(const Recipe& recipe, const Figures& f) {
  std::vector<std::string> out;
  if (!recipe.kind) {
    std::string names;
    for (const auto& k : kKinds) names += std::string(names.empty() ? "" : ", ") + std::string(k.name);
    out.push_back("its 'sound' line names no 'kind' (" + names + "), so its level cannot be checked");
    return out;
  }
  const KindLevel& kind = *recipe.kind;
  if (std::abs(f.level - kind.lufs) > kLevelTolerance) {
    std::string why = f.peak >= kPeakCeiling - 0.001
                          ? "; its peaks already reach -1 dBFS, so soften its sharpest attack or lengthen its body"
                          : "";
    out.push_back("level " + fixed(f.level) + " LUFS (" + (kind.integrated ? "integrated" : "loudest 400 ms") +
                  "), but " + std::string(kind.name) + " sounds are " + fixed(kind.lufs) + " +-" +
                  fixed(kLevelTolerance) + why);
  }
  if (f.peak > kPeakCeiling + 1.0 / 32767) out.push_back("peaks at " + db(f.peak) + " dBFS, above -1 dBFS");
  if (std::abs(f.dc) > kMaxDc) out.push_back("DC offset " + fixed(f.dc, 4) + " (more than 0.001)");
  if (f.trailing > kMaxTrailingSilence)
    out.push_back("ends in " + fixed(f.trailing, 2) + " s of silence (at most " + fixed(kMaxTrailingSilence, 2) + ")");
  if (recipe.loop && f.seam < f.quiet - kMaxSeamDip)
    out.push_back("dips to " + fixed(f.seam) + " LUFS at its loop point, " + fixed(f.quiet - f.seam) +
                  " LU under its quiet moments (" + fixed(f.quiet) + ")");
  return out;
}

bool read(const std::string& path, std::vector<std::uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  bool report = argc == 4 && std::string(argv[1]) == "--report";
  if (argc != 3 && !report) {
    std::cerr << "usage: soundcheck [--report] RECIPE.sound SOUND.wav\n";
    return 2;
  }
  std::string recipe_path = argv[report ? 2 : 1], wav_path = argv[report ? 3 : 2];
  std::vector<std::uint8_t> text, wav;
  if (!read(recipe_path, text)) {
    std::cerr << recipe_path << ": cannot read\n";
    return 1;
  }
  if (!read(wav_path, wav)) {
    std::cerr << wav_path << ": cannot read\n";
    return 1;
  }
  Recipe recipe;
  std::string error;
  if (!parse_recipe(std::string(text.begin(), text.end()), recipe_path, recipe, error)) {
    std::cerr << error << "\n";
    return 1;
  }
  std::vector<float> samples;
  if (!decode_wav(wav, samples, error)) {
    std::cerr << wav_path << ": " << error << "\n";
    return 1;
  }
  Figures f = measure(recipe, samples);
  if (report) {
    std::string name = recipe_path.substr(recipe_path.find_last_of('/') + 1);
    std::printf("%-20s %-12s %6s %7.1f %7.1f %7.1f %6s %7.4f %5.2f %4.0f%% %4.0f%%", name.c_str(),
                recipe.kind ? std::string(recipe.kind->name).c_str() : "-",
                recipe.kind ? fixed(recipe.kind->lufs).c_str() : "-", f.loudness.integrated, f.loudness.momentary_max,
                f.loudness.short_term_max, db(f.peak).c_str(), f.dc, f.trailing, 100 * f.low, 100 * f.mid);
    if (recipe.loop) std::printf("  seam %.1f quiet %.1f", f.seam, f.quiet);
    std::printf("  %.2f s\n", static_cast<double>(samples.size()) / kSampleRate);
    return 0;
  }
  auto found = faults(recipe, f);
  for (const auto& fault : found) std::cerr << wav_path << ": " << fault << "\n";
  return found.empty() ? 0 : 1;
}
