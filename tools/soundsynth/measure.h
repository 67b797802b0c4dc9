// Measurements of rendered sounds: loudness as a listener hears it
// (K-weighted, in LUFS), peaks, DC, trailing silence, spectra and the
// level around a loop's restart. The build uses them to check every sound
// against the level of its kind; soundcheck --report prints them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace soundsynth {

struct Recipe;

// Loudness of a clip in LUFS. A looping clip is measured as it plays:
// endlessly, so windows run over the loop point into its start.
struct Loudness {
  double integrated = -100;      // gated over the whole clip
  double momentary_max = -100;   // the loudest 400 ms
  double short_term_max = -100;  // the loudest 3 s
};

Loudness measure_loudness(const std::vector<float>& samples, bool loop);

// Momentary loudness (400 ms windows) every `hop` samples; for a loop the
// windows wrap round, otherwise the clip is followed by silence. Entry i is the
// window that ends at sample i * hop.
std::vector<double> momentary_curve(const std::vector<float>& samples, bool loop, std::size_t hop);

double peak_level(const std::vector<float>& samples);  // largest |sample|
double dc_offset(const std::vector<float>& samples);   // mean sample

// Seconds from the last moment the clip is within 60 dB of its peak
// (over 10 ms) to its end.
double trailing_silence(const std::vector<float>& samples);

// Shares (0..1) of the clip's energy in the bands [edges[i], edges[i+1]) Hz.
std::vector<double> band_shares(const std::vector<float>& samples, const std::vector<double>& edges);

// Power of the clip at one frequency (Hann-windowed over the samples from
// `from`, `count` long), for tuning and spectrum checks.
double power_at(const std::vector<float>& samples, double hz, std::size_t from, std::size_t count);

// What the build checks of one rendered sound.
struct SoundFigures {
  Loudness loudness;
  double level = -100;  // the measure its kind is held to
  double peak = 0, dc = 0, trailing = 0;
  double low = 0, mid = 0;     // energy shares below 250 Hz and at 300-1000 Hz
  double seam = 0, quiet = 0;  // loops: quietest 400 ms near the loop point, and the 10th percentile
};
SoundFigures measure_sound(const Recipe& recipe, const std::vector<float>& samples);

// What is wrong with a rendered sound, one message each; empty if nothing.
// It must have a kind, be within kLevelTolerance of its kind's level, peak
// at most at kPeakCeiling, carry no DC offset, end in at most 0.3 s of
// silence, and (a loop) not dip at its loop point below its quiet moments.
std::vector<std::string> sound_faults(const Recipe& recipe, const SoundFigures& figures);

// A 16-bit mono 44.1 kHz PCM WAV back to samples; false with `error` set if
// the bytes are not such a file.
bool decode_wav(const std::vector<std::uint8_t>& bytes, std::vector<float>& samples, std::string& error);

// `v` with `digits` digits after the point, for figures in messages.
std::string fixed(double v, int digits = 1);

}  // namespace soundsynth
