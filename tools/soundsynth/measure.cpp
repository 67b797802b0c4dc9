/*
 * Turns samples into the figures a sound is judged by, and words the faults found in them.
 * Loudness runs through one chain: k_weighted filters the clip, Energy sums its squares,
 * window_curve or the gated blocks of measure_loudness read windows from those sums, and lufs
 * gives the decibel figure. The same loop flag must go all the way down, since it decides whether
 * the filters are run in first and whether windows wrap. measure_sound gathers the results, and
 * sound_faults compares them with the limits without seeing the samples.
 */
#include "measure.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <sstream>

#include "synth.h"

namespace soundsynth {

namespace {

constexpr double kPi = 3.14159265358979323846;

// One biquad section, direct form I.
struct Section {
  // The coefficients are already divided by a0, and the feedback terms a1 and a2 are stored with
  // the sign that process subtracts.
  double b0, b1, b2, a1, a2;
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  double process(double x) {
    double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
  }
};

// The K-weighting of loudness meters: a high shelf of about +4 dB above
// 2 kHz (the head), then a high-pass near 40 Hz (what small ears miss),
// derived for our sample rate from the filters' analogue design.
std::vector<double> k_weighted(const std::vector<float>& samples, bool loop) {
  // The tangent pre-warps the corner frequency for the bilinear transform, so that it lands where
  // intended at this sample rate.
  double k = std::tan(kPi * 1681.974450955533 / kSampleRate);
  double q = 0.7071752369554196;
  // The shelf's gain as an amplitude factor, about 1.58. The coefficients below give a gain of 1
  // at 0 Hz and vh at the Nyquist limit.
  double vh = std::pow(10.0, 3.999843853973347 / 20.0);
  double vb = std::pow(vh, 0.4996667741545416);
  double a0 = 1.0 + k / q + k * k;
  Section shelf{(vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
                2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
  k = std::tan(kPi * 38.13547087602444 / kSampleRate);
  q = 0.5003270373238773;
  a0 = 1.0 + k / q + k * k;
  // The numerator 1, -2, 1 sums to zero, so a constant offset adds nothing to the loudness once
  // the filter has settled.
  Section high{1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
  // A loop plays on from its end into its start: run once to settle the filters.
  if (loop)
    for (float s : samples) high.process(shelf.process(s));
  std::vector<double> out(samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i) out[i] = high.process(shelf.process(samples[i]));
  return out;
}

// Takes a mean square, not an RMS: 0.01 gives -0.691 - 20 = -20.7. Zero would have no logarithm,
// so silence reads -100, which callers use as the floor.
double lufs(double mean_square) { return mean_square > 0 ? -0.691 + 10.0 * std::log10(mean_square) : -100.0; }

// Running sums of the squared signal, so any window's energy is one subtraction.
class Energy {
 public:
  // sum_[i] holds the energy of the first i samples, hence one entry more than there are samples.
  // For 1, 2, 3 the sums are 0, 1, 5, 14, and between(1, 3) is 14 - 1 = 13.
  Energy(const std::vector<double>& x, bool loop) : loop_(loop), n_(x.size()), sum_(x.size() + 1, 0.0) {
    for (std::size_t i = 0; i < n_; ++i) sum_[i + 1] = sum_[i] + x[i] * x[i];
  }
  // Energy of the samples [begin, end), which may lie outside the clip: a loop
  // repeats, anything else is silent there.
  double between(long long begin, long long end) const {
    // The empty case must leave here, because the loop branch divides by n.
    if (n_ == 0 || end <= begin) return 0;
    if (!loop_) {
      auto clamp = [this](long long i) {
        return static_cast<std::size_t>(std::clamp<long long>(i, 0, static_cast<long long>(n_)));
      };
      return sum_[clamp(end)] - sum_[clamp(begin)];
    }
    long long n = static_cast<long long>(n_);
    auto upto = [this, n](long long i) {  // energy of [0, i) over endless repeats, i >= 0
      long long repeats = i / n;          // whole repeats before the rest
      return static_cast<double>(repeats) * sum_[n_] + sum_[static_cast<std::size_t>(i % n)];
    };
    // Integer division truncates towards zero, so a negative begin is first moved up by whole
    // turns. With n = 10, the window [-3, 2) becomes [7, 12): upto(12) is one full turn plus the
    // first 2 samples, less the first 7.
    long long shift = begin < 0 ? ((-begin) / n + 1) * n : 0;
    return upto(end + shift) - upto(begin + shift);
  }

 private:
  bool loop_;
  std::size_t n_;
  std::vector<double> sum_;
};

// Loudness of windows `window` long ending every `hop` samples: for a loop one
// turn of ends, otherwise every window that overlaps the clip.
std::vector<double> window_curve(const std::vector<double>& weighted, bool loop, std::size_t window, std::size_t hop) {
  Energy energy(weighted, loop);
  long long n = static_cast<long long>(weighted.size());
  long long last = loop ? n : n + static_cast<long long>(window);
  std::vector<double> curve;
  for (long long end = 0; end <= last; end += static_cast<long long>(hop)) {
    if (loop && end == n && n > 0) break;  // the same window as end 0
    // The divisor is the full window even where it hangs over silence, so 100 ms of steady sound
    // in a 400 ms window reads 6 dB lower than it would filling it.
    curve.push_back(lufs(energy.between(end - static_cast<long long>(window), end) / static_cast<double>(window)));
  }
  return curve;
}

// In-place, unscaled forward transform. The length must be a power of two, as both the bit
// reversal and the doubling of len depend on it.
void fft(std::vector<std::complex<double>>& a) {
  std::size_t n = a.size();
  // j follows i with its bits reversed. Swapping only when i < j keeps a pair from being swapped
  // back.
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  // Joins transforms of half the length into ones of length len, with wn stepping round the unit
  // circle by w.
  for (std::size_t len = 2; len <= n; len <<= 1) {
    std::complex<double> w(std::cos(-2 * kPi / static_cast<double>(len)),
                           std::sin(-2 * kPi / static_cast<double>(len)));
    for (std::size_t i = 0; i < n; i += len) {
      std::complex<double> wn(1, 0);
      for (std::size_t k = 0; k < len / 2; ++k) {
        auto u = a[i + k], v = a[i + k + len / 2] * wn;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
        wn *= w;
      }
    }
  }
}

}  // namespace

Loudness measure_loudness(const std::vector<float>& samples, bool loop) {
  Loudness out;
  if (samples.empty()) return out;
  auto weighted = k_weighted(samples, loop);
  const std::size_t momentary = static_cast<std::size_t>(kSampleRate) * 4 / 10,
                    short_term = static_cast<std::size_t>(kSampleRate) * 3, step = kSampleRate / 100;
  for (double l : window_curve(weighted, loop, momentary, step)) out.momentary_max = std::max(out.momentary_max, l);
  for (double l : window_curve(weighted, loop, short_term, step)) out.short_term_max = std::max(out.short_term_max, l);

  // Integrated: 400 ms blocks every 100 ms; blocks below -70 LUFS are left
  // out, then those more than 10 LU below the mean of the rest.
  Energy energy(weighted, loop);
  // Blocks keep mean squares rather than decibels, because the gates average energy.
  std::vector<double> blocks;
  const long long hop = kSampleRate / 10;
  // A clip is measured in the blocks that lie within it (a clip shorter than
  // one block, as one block followed by silence); a loop in one turn of blocks.
  long long n = static_cast<long long>(weighted.size()), span = static_cast<long long>(momentary);
  long long last_begin = loop ? n - 1 : std::max(0LL, n - span);
  for (long long begin = 0; begin <= last_begin; begin += hop)
    blocks.push_back(energy.between(begin, begin + static_cast<long long>(momentary)) / static_cast<double>(momentary));
  // Returns 0 when no block passes the gate, which lufs turns into -100.
  auto gated_mean = [&blocks](double gate) {
    double sum = 0;
    int count = 0;
    for (double b : blocks)
      if (lufs(b) > gate) sum += b, ++count;
    return count ? sum / count : 0.0;
  };
  // Two passes: the first mean sets the second gate. With half the blocks at -20 and half at -60,
  // the first mean is about -23, the gate falls at -33, and the result is -20. For silence the
  // relative gate would be -110, so the maximum keeps it at -70.
  double relative = lufs(gated_mean(-70.0)) - 10.0;
  out.integrated = lufs(gated_mean(std::max(-70.0, relative)));
  return out;
}

std::vector<double> momentary_curve(const std::vector<float>& samples, bool loop, std::size_t hop) {
  return window_curve(k_weighted(samples, loop), loop, kSampleRate * 4 / 10, hop);
}

double peak_level(const std::vector<float>& samples) {
  double peak = 0;
  for (float s : samples) peak = std::max(peak, static_cast<double>(std::abs(s)));
  return peak;
}

double dc_offset(const std::vector<float>& samples) {
  double sum = 0;
  for (float s : samples) sum += s;
  return samples.empty() ? 0 : sum / static_cast<double>(samples.size());
}

double trailing_silence(const std::vector<float>& samples) {
  const std::size_t frame = kSampleRate / 100;
  std::vector<double> rms;
  for (std::size_t i = 0; i < samples.size(); i += frame) {
    double sum = 0;
    std::size_t end = std::min(samples.size(), i + frame);
    for (std::size_t j = i; j < end; ++j) sum += static_cast<double>(samples[j]) * samples[j];
    rms.push_back(std::sqrt(sum / static_cast<double>(end - i)));
  }
  if (rms.empty()) return 0;
  // A factor of 1e-3 in RMS is 60 dB. In an all-zero clip the floor is 0 and no frame lies below
  // it, so the trailing silence comes out as 0.
  double floor = *std::max_element(rms.begin(), rms.end()) * 1e-3;
  std::size_t last = rms.size();
  while (last > 0 && rms[last - 1] < floor) --last;
  // The last frame may be shorter than the others, so last * frame can pass the end. The minimum
  // keeps the unsigned subtraction from wrapping.
  return static_cast<double>(samples.size() - std::min(samples.size(), last * frame)) / kSampleRate;
}

// Adds up the power spectra of half-overlapping frames. Shares are of the whole spectrum's energy,
// so they sum to less than 1 if the edges leave part of it out.
std::vector<double> band_shares(const std::vector<float>& samples, const std::vector<double>& edges) {
  const std::size_t size = 8192;
  std::vector<double> power(size / 2 + 1, 0.0);
  for (std::size_t start = 0; start < samples.size(); start += size / 2) {
    std::vector<std::complex<double>> frame(size);
    for (std::size_t i = 0; i < size; ++i) {
      // The Hann window limits leakage between bands. Samples it weakens at the edge of one frame
      // lie near the middle of an overlapping one.
      double w = 0.5 - 0.5 * std::cos(2 * kPi * static_cast<double>(i) / size);
      frame[i] = start + i < samples.size() ? w * samples[start + i] : 0.0;
    }
    fft(frame);
    for (std::size_t k = 0; k < power.size(); ++k) power[k] += std::norm(frame[k]);
  }
  double total = 0;
  for (double p : power) total += p;
  std::vector<double> shares(edges.size() > 1 ? edges.size() - 1 : 0, 0.0);
  for (std::size_t k = 0; k < power.size(); ++k) {
    // Bins are about 5.4 Hz apart: with an edge at 250 Hz, bin 46 (247.6 Hz) falls below it and
    // bin 47 (253.0 Hz) above.
    double hz = static_cast<double>(k) * kSampleRate / size;
    for (std::size_t b = 0; b < shares.size(); ++b)
      if (hz >= edges[b] && hz < edges[b + 1]) shares[b] += total > 0 ? power[k] / total : 0;
  }
  return shares;
}

double power_at(const std::vector<float>& samples, double hz, std::size_t from, std::size_t count) {
  // The size is compared before subtracting, as a start past the end would wrap the unsigned
  // difference.
  count = std::min(count, samples.size() > from ? samples.size() - from : 0);
  if (count == 0) return 0;
  // A single-frequency Fourier sum: `at` turns by one sample's angle each step, so hz need not
  // fall on an FFT bin.
  std::complex<double> sum = 0, turn = std::polar(1.0, -2 * kPi * hz / kSampleRate), at = 1;
  double weights = 0;
  for (std::size_t i = 0; i < count; ++i) {
    // The half-sample shift makes the window symmetric and keeps the weights above zero, even for
    // a single sample, whose weight is 1.
    double w = 0.5 - 0.5 * std::cos(2 * kPi * (static_cast<double>(i) + 0.5) / static_cast<double>(count));
    sum += w * static_cast<double>(samples[from + i]) * at;
    at *= turn;
    weights += w;
  }
  // A sine of amplitude A reads A * A / 4.
  return std::norm(sum) / (weights * weights);
}

namespace {

constexpr double kMaxDc = 0.001;             // -60 dBFS
constexpr double kMaxTrailingSilence = 0.3;  // seconds
// Around the loop point (2 s each side) the music may not fall further below
// its quiet moments (the 10th percentile of its 400 ms loudness) than this.
constexpr double kMaxSeamDip = 3.0;  // LU

}  // namespace

std::string fixed(double v, int digits) {
  std::ostringstream out;
  out.setf(std::ios::fixed);
  out.precision(digits);
  out << v;
  return out.str();
}

SoundFigures measure_sound(const Recipe& recipe, const std::vector<float>& samples) {
  SoundFigures f;
  f.loudness = measure_loudness(samples, recipe.loop);
  // Without a kind, level keeps its default of -100.
  if (recipe.kind) f.level = recipe.kind->integrated ? f.loudness.integrated : f.loudness.momentary_max;
  f.peak = peak_level(samples);
  f.dc = dc_offset(samples);
  f.trailing = recipe.loop ? 0 : trailing_silence(samples);
  // The 250-300 Hz band is a gap between low and mid and is not reported. The top edge lies above
  // the Nyquist limit, so the last band takes in the rest of the spectrum.
  auto shares = band_shares(samples, {0, 250, 300, 1000, 30000});
  f.low = shares[0];
  f.mid = shares[2];
  if (recipe.loop) {
    const std::size_t hop = kSampleRate / 100;
    auto curve = momentary_curve(samples, true, hop);
    // That is 200 curve entries. Entry 0 ends exactly at the loop point, so the seam is sought at
    // both ends of the curve.
    std::size_t near = static_cast<std::size_t>(2) * kSampleRate / hop;
    f.seam = 100;
    for (std::size_t i = 0; i < curve.size(); ++i)
      if (i <= near || i + near >= curve.size()) f.seam = std::min(f.seam, curve[i]);
    // Sorting destroys the time order, so it has to follow the seam search.
    std::sort(curve.begin(), curve.end());
    f.quiet = curve.empty() ? -100 : curve[curve.size() / 10];
  }
  return f;
}

std::vector<std::string> sound_faults(const Recipe& recipe, const SoundFigures& f) {
  std::vector<std::string> out;
  // Without a kind there is no target, so this is the sole fault returned and the other figures go
  // unchecked.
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
  // One 16-bit step of slack, since rounding to 16 bits can lift a peak slightly over the ceiling.
  if (f.peak > kPeakCeiling + 1.0 / 32767)
    out.push_back("peaks at " + fixed(20 * std::log10(f.peak)) + " dBFS, above -1 dBFS");
  if (std::abs(f.dc) > kMaxDc) out.push_back("DC offset " + fixed(f.dc, 4) + " (more than 0.001)");
  if (f.trailing > kMaxTrailingSilence)
    out.push_back("ends in " + fixed(f.trailing, 2) + " s of silence (at most " + fixed(kMaxTrailingSilence, 2) + ")");
  // With quiet moments at -24 LUFS, a seam of -26 passes and one of -28 is a fault.
  if (recipe.loop && f.seam < f.quiet - kMaxSeamDip)
    out.push_back("dips to " + fixed(f.seam) + " LUFS at its loop point, " + fixed(f.quiet - f.seam) +
                  " LU under its quiet moments (" + fixed(f.quiet) + ")");
  return out;
}

// Walks the chunks and returns at the first data chunk that follows an accepted format chunk.
// Other chunks are skipped.
bool decode_wav(const std::vector<std::uint8_t>& bytes, std::vector<float>& samples, std::string& error) {
  // The top byte is cast before its shift, because shifting it as an int would reach the sign bit.
  auto u32 = [&bytes](std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16) |
           static_cast<std::uint32_t>(bytes[at + 3]) << 24;
  };
  auto u16 = [&bytes](std::size_t at) { return static_cast<unsigned>(bytes[at] | bytes[at + 1] << 8); };
  auto tag = [&bytes](std::size_t at, const char* t) {
    return std::equal(t, t + 4, bytes.begin() + static_cast<long>(at));
  };
  if (bytes.size() < 12 || !tag(0, "RIFF") || !tag(8, "WAVE")) {
    error = "not a WAV file";
    return false;
  }
  bool format_ok = false;
  for (std::size_t at = 12; at + 8 <= bytes.size();) {
    std::size_t size = u32(at + 4), body = at + 8;
    // A chunk that claims more bytes than remain ends the walk, so the reads below stay inside the
    // buffer.
    if (body + size > bytes.size()) break;
    if (tag(at, "fmt ")) {
      format_ok =
          size >= 16 && u16(body) == 1 && u16(body + 2) == 1 && u32(body + 4) == kSampleRate && u16(body + 14) == 16;
      if (!format_ok) {
        error = "not 16-bit mono PCM at 44100 Hz";
        return false;
      }
    } else if (tag(at, "data") && format_ok) {
      // Halving drops an odd last byte.
      samples.resize(size / 2);
      for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<float>(static_cast<std::int16_t>(u16(body + 2 * i))) / 32767.0f;
      return true;
    }
    // RIFF pads chunks of odd length with one byte that their size does not count.
    at = body + size + (size & 1);
  }
  error = "no audio data";
  return false;
}

}  // namespace soundsynth
