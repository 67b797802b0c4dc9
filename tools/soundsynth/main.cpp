// soundsynth RECIPE.sound OUT.wav: renders a sound recipe (see synth.h).
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "synth.h"

// Parses the whole recipe before rendering, then writes the WAV to a ".part" file beside the
// target and renames it into place, so OUT.wav does not appear while it is still being filled. The
// exit status is 2 for wrong usage and 1 when reading, parsing or writing fails.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: soundsynth RECIPE.sound OUT.wav\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << argv[1] << ": cannot read\n";
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  soundsynth::Recipe recipe;
  std::string error;
  if (!soundsynth::parse_recipe(text.str(), argv[1], recipe, error)) {
    std::cerr << error << "\n";
    return 1;
  }
  auto wav = soundsynth::encode_wav(soundsynth::render(recipe));
  std::string partial = std::string(argv[2]) + ".part";
  {
    std::ofstream out(partial, std::ios::binary);
    out.write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
    if (!out) {
      std::cerr << argv[2] << ": cannot write\n";
      return 1;
    }
  }
  // The stream's block has ended, so the file is closed before it is renamed.
  if (std::rename(partial.c_str(), argv[2]) != 0) {
    std::cerr << argv[2] << ": cannot write\n";
    return 1;
  }
  return 0;
}
