// soundcheck RECIPE.sound SOUND.wav: measures a rendered sound and fails,
// naming what is wrong, when it is off its kind's level, clips, carries a DC
// offset, ends in a long silence, or (a loop) dips at its loop point.
// soundcheck --report RECIPE.sound SOUND.wav prints the figures instead.
// soundcheck --peak SOUND.wav prints the largest sample, 0 .. 1 of full
// scale (the game reads it for the music, whose decoded loop it never holds
// whole).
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

std::string db(double level) { return fixed(level > 0 ? 20 * std::log10(level) : -100.0); }

bool read(const std::string& path, std::vector<std::uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--peak") {
    std::vector<std::uint8_t> wav;
    std::vector<float> samples;
    std::string error;
    if (!read(argv[2], wav) || !decode_wav(wav, samples, error)) {
      std::cerr << argv[2] << ": " << (error.empty() ? "cannot read" : error) << "\n";
      return 1;
    }
    float peak = 0;
    for (float v : samples) peak = std::max(peak, std::abs(v));
    std::printf("%.6f\n", static_cast<double>(peak));
    return 0;
  }
  bool report = argc == 4 && std::string(argv[1]) == "--report";
  if (argc != 3 && !report) {
    std::cerr << "usage: soundcheck [--report] RECIPE.sound SOUND.wav\n"
                 "       soundcheck --peak SOUND.wav\n";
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
  SoundFigures f = measure_sound(recipe, samples);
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
  auto found = sound_faults(recipe, f);
  for (const auto& fault : found) std::cerr << wav_path << ": " << fault << "\n";
  return found.empty() ? 0 : 1;
}
