/*
 * Reads recipe text into layers, renders and sums them, brings the mix to its level and packs it
 * as a WAV. Parser fills a Recipe line by line and leaves to finish the checks that need the whole
 * text. For each Layer, render_layer takes raw samples from a Source, shapes them with Biquads,
 * envelope and tremolo, and adds them to a shared mix of doubles. render then applies reverb, loop
 * wrapping and DC removal before measuring loudness, an order that matters because each step
 * changes the level. Random sources are seeded from the recipe, so rendering is repeatable.
 */
#include "synth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>

#include "measure.h"

namespace soundsynth {

namespace {

constexpr double kPi = 3.14159265358979323846;

// ---------------------------------------------------------------- parsing

// A deterministic random source (xorshift32).
class Random {
 public:
  // Xorshift never leaves a state of zero, so a zero seed is replaced by a fixed one.
  explicit Random(std::uint32_t seed) : state_(seed ? seed : 0x9e3779b9u) {}
  double uniform() {  // -1 .. 1
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    // The state runs from 1 to 4294967295, which maps to just above -1 up to exactly 1.
    return state_ / 2147483647.5 - 1.0;
  }

 private:
  std::uint32_t state_;
};

// Keeps empty parts: "a,,b" gives three, and an empty text gives one. Callers may therefore read
// parts[0] without a check.
std::vector<std::string> split(std::string_view text, char sep) {
  std::vector<std::string> parts;
  std::size_t begin = 0;
  while (true) {
    std::size_t end = text.find(sep, begin);
    parts.emplace_back(text.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin));
    if (end == std::string_view::npos) break;
    begin = end + 1;
  }
  return parts;
}

// The whole token must be used up, so "12x" fails, and so do values that are not finite, such as
// "1e999". `out` may be overwritten even on failure.
bool parse_number(std::string_view token, double& out) {
  if (token.empty()) return false;
  std::string s(token);
  char* end = nullptr;
  out = std::strtod(s.c_str(), &end);
  return end == s.c_str() + s.size() && std::isfinite(out);
}

// Reads "A" or "A>B", both above zero. A single value fills both ends, so "440" is a sweep that
// stands still. Only a frequency may use note names. The curve type is left alone, as 'curve' sets
// it separately.
bool parse_sweep(std::string_view token, bool frequency, Sweep& out) {
  auto parts = split(token, '>');
  if (parts.size() > 2) return false;
  auto one = [frequency](const std::string& p, double& v) {
    if (frequency) {
      v = parse_frequency(p);
      return v > 0;
    }
    return parse_number(p, v) && v > 0;
  };
  if (!one(parts[0], out.from)) return false;
  // Set before the second part is read, so that a token without '>' needs no further step.
  out.to = out.from;
  if (parts.size() == 2 && !one(parts[1], out.to)) return false;
  out.set = true;
  return true;
}

bool parse_pair(std::string_view token, double& a, double& b) {
  auto parts = split(token, ':');
  return parts.size() == 2 && parse_number(parts[0], a) && parse_number(parts[1], b);
}

// Replaces the earlier list rather than adding to it. A ratio must be above zero, but a level may
// be negative, which inverts that partial.
bool parse_partials(std::string_view token, std::vector<Partial>& out) {
  out.clear();
  for (const auto& item : split(token, ',')) {
    Partial p;
    if (!parse_pair(item, p.ratio, p.amp) || p.ratio <= 0) return false;
    out.push_back(p);
  }
  return true;
}

// Builds the recipe through references to the caller's objects. The methods return false after
// storing one message, and parse_recipe stops at that point, so the first fault is the one
// reported.
class Parser {
 public:
  Parser(std::string_view name, Recipe& recipe, std::string& error) : name_(name), recipe_(recipe), error_(error) {}

  bool line(int number, std::string_view text) {
    line_ = number;
    std::vector<std::string> tokens;
    std::istringstream in{std::string(text)};
    for (std::string t; in >> t;) {
      // Just the first character of a token is tested, so the sharp in "F#5" does not start a
      // comment.
      if (t[0] == '#') break;  // a comment runs to the end of the line
      tokens.push_back(t);
    }
    if (tokens.empty()) return true;
    const std::string& command = tokens[0];
    if (command == "sound") return sound({tokens.begin() + 1, tokens.end()});
    if (command == "tone") return layer(Kind::Tone, {tokens.begin() + 1, tokens.end()});
    if (command == "noise") return layer(Kind::Noise, {tokens.begin() + 1, tokens.end()});
    if (command == "crackle") return layer(Kind::Crackle, {tokens.begin() + 1, tokens.end()});
    if (command == "pluck") return layer(Kind::Pluck, {tokens.begin() + 1, tokens.end()});
    if (command == "notes") return notes({tokens.begin() + 1, tokens.end()});
    return fail("unknown command '" + command + "' (expected sound, tone, noise, crackle, pluck or notes)");
  }

  bool finish() {
    line_ = 0;
    if (recipe_.layers.empty()) return fail("the recipe has no layers");
    if (recipe_.kind && gain_given_) return fail("a sound with a 'kind' takes its level from it; leave out 'gain'");
    for (const auto& l : recipe_.layers) {
      if (l.crossfade > 0 && !recipe_.loop) {
        // Here one layer is to blame, so the message points at the line that was stored with it.
        line_ = l.line;
        return fail("'crossfade' blends a layer over the loop point, so it needs 'sound loop=1'");
      }
    }
    return true;
  }

 private:
  static std::string kind_names() {
    std::string names;
    for (const auto& k : kKinds) {
      // Joins names as "a, b or c": the address comparison finds the last entry of the table.
      if (!names.empty()) names += &k == std::end(kKinds) - 1 ? " or " : ", ";
      names += k.name;
    }
    return names;
  }

  bool fail(const std::string& message) {
    error_ = std::string(name_) + ":" + std::to_string(line_) + ": " + message;
    return false;
  }

  // Splits at the first '='. A token with an empty key is refused, while "amp=" passes with an
  // empty value and is then refused by number.
  static bool key_value(const std::string& token, std::string& key, std::string& value) {
    auto eq = token.find('=');
    if (eq == std::string::npos || eq == 0) return false;
    key = token.substr(0, eq);
    value = token.substr(eq + 1);
    return true;
  }

  // Both limits are inclusive. `out` is written before the range check, so after a failure it may
  // hold a refused value.
  bool number(const std::string& key, const std::string& value, double& out, double min, double max) {
    if (!parse_number(value, out)) return fail("'" + key + "' needs a number, not '" + value + "'");
    if (out < min || out > max) {
      std::ostringstream range;
      range << "'" << key << "' must be between " << min << " and " << max;
      return fail(range.str());
    }
    return true;
  }

  bool sound(const std::vector<std::string>& settings) {
    for (const auto& token : settings) {
      std::string key, value;
      if (!key_value(token, key, value)) return fail("expected key=value, not '" + token + "'");
      double v = 0;
      if (key == "kind") {
        recipe_.kind = find_kind(value);
        if (!recipe_.kind) return fail("'kind' is " + kind_names() + ", not '" + value + "'");
      } else if (key == "length") {
        if (!number(key, value, recipe_.length, 0.01, 600)) return false;
      } else if (key == "gain") {
        if (!number(key, value, recipe_.gain, 0, 10)) return false;
        // Remembers that a gain was written, whatever its value, so that finish can refuse it
        // beside a 'kind' on the same or another 'sound' line.
        gain_given_ = true;
      } else if (key == "loop") {
        if (!number(key, value, v, 0, 1)) return false;
        recipe_.loop = v != 0;
      } else if (key == "reverb") {
        if (!number(key, value, recipe_.reverb, 0, 1)) return false;
      } else if (key == "room") {
        if (!number(key, value, recipe_.room, 0, 1)) return false;
      } else {
        return fail("unknown setting '" + key + "' of sound");
      }
    }
    return true;
  }

  // Applies one key to a layer. Shared by layer lines and by the settings in front of the ':' of a
  // 'notes' line, so a key added here works in both.
  bool setting(Layer& l, const std::string& key, const std::string& value) {
    double v = 0;
    if (key == "at") return number(key, value, l.at, 0, 600);
    if (key == "dur") return number(key, value, l.dur, 0.001, 600);
    if (key == "amp") return number(key, value, l.amp, 0, 4);
    if (key == "attack") return number(key, value, l.attack, 0, 600);
    if (key == "decay") return number(key, value, l.decay, 0, 600);
    if (key == "sustain") return number(key, value, l.sustain, 0, 1);
    if (key == "release") return number(key, value, l.release, 0, 600);
    if (key == "q") return number(key, value, l.q, 0.1, 50);
    if (key == "bright") return number(key, value, l.bright, 0, 1);
    if (key == "density") return number(key, value, l.density, 0, 10000);
    if (key == "crossfade") return number(key, value, l.crossfade, 0, 60);
    if (key == "pan") return number(key, value, v, -1, 1);
    if (key == "seed") {
      // The upper limit is the largest 32-bit value, which keeps the cast below in range, and a
      // double holds such integers exactly.
      if (!number(key, value, v, 0, 4294967295.0)) return false;
      l.seed = static_cast<std::uint32_t>(v);
      return true;
    }
    if (key == "freq") {
      if (!parse_sweep(value, true, l.freq)) return fail("'freq' needs Hz or a note name, or A>B, not '" + value + "'");
      return true;
    }
    if (key == "lowpass" || key == "highpass" || key == "bandpass") {
      Sweep& s = key == "lowpass" ? l.lowpass : key == "highpass" ? l.highpass : l.bandpass;
      if (!parse_sweep(value, false, s)) return fail("'" + key + "' needs Hz or A>B, not '" + value + "'");
      return true;
    }
    if (key == "curve") {
      bool exponential = value == "exp";
      if (!exponential && value != "lin") return fail("'curve' is exp or lin, not '" + value + "'");
      // Sets the curve of all four sweeps at once. parse_sweep does not reset it, so 'curve' may
      // stand before or after the sweeps it shapes.
      l.freq.exponential = l.lowpass.exponential = l.highpass.exponential = l.bandpass.exponential = exponential;
      return true;
    }
    if (key == "wave") {
      static const std::map<std::string, Wave> waves = {
          {"sine", Wave::Sine}, {"square", Wave::Square}, {"saw", Wave::Saw}, {"triangle", Wave::Triangle}};
      auto it = waves.find(value);
      if (it == waves.end()) return fail("'wave' is sine, square, saw or triangle, not '" + value + "'");
      l.wave = it->second;
      return true;
    }
    if (key == "color") {
      static const std::map<std::string, Color> colors = {
          {"white", Color::White}, {"pink", Color::Pink}, {"brown", Color::Brown}};
      auto it = colors.find(value);
      if (it == colors.end()) return fail("'color' is white, pink or brown, not '" + value + "'");
      l.color = it->second;
      return true;
    }
    if (key == "partials") {
      if (!parse_partials(value, l.partials))
        return fail("'partials' needs ratio:level,ratio:level,..., not '" + value + "'");
      return true;
    }
    if (key == "fm") {
      if (!parse_pair(value, l.fm_ratio, l.fm_index)) return fail("'fm' needs ratio:index, not '" + value + "'");
      return true;
    }
    if (key == "vibrato") {
      if (!parse_pair(value, l.vibrato_rate, l.vibrato_depth))
        return fail("'vibrato' needs rate:depth, not '" + value + "'");
      return true;
    }
    if (key == "tremolo") {
      if (!parse_pair(value, l.tremolo_rate, l.tremolo_depth))
        return fail("'tremolo' needs rate:depth, not '" + value + "'");
      return true;
    }
    return fail("unknown setting '" + key + "'");
  }

  bool layer(Kind kind, const std::vector<std::string>& settings) {
    Layer l;
    l.kind = kind;
    l.line = line_;
    // Set before the settings are read, so that a 'dur' on the line still overrides it.
    if (kind == Kind::Pluck) l.dur = 1.5;
    for (const auto& token : settings) {
      std::string key, value;
      if (!key_value(token, key, value)) return fail("expected key=value, not '" + token + "'");
      if (!setting(l, key, value)) return false;
    }
    // Checked after the loop, as the settings may come in any order.
    if ((kind == Kind::Tone || kind == Kind::Pluck) && !l.freq.set) return fail("a tone or pluck needs 'freq'");
    recipe_.layers.push_back(l);
    return true;
  }

  // Turns one line into many layers: tokens before a lone ':' set up a base layer, and each note
  // after it becomes a copy with its own start, pitch, level and seed.
  bool notes(const std::vector<std::string>& tokens) {
    auto colon = std::find(tokens.begin(), tokens.end(), ":");
    if (colon == tokens.end()) return fail("'notes' needs ':' before the notes");
    Layer base;
    base.line = line_;
    base.kind = Kind::Pluck;
    base.dur = 1.5;
    // Marked as set in advance, because the pitch itself is filled in for each note below.
    base.freq.set = true;
    double step = 0.25;
    double vary = 0;
    bool dur_given = false;
    for (auto it = tokens.begin(); it != colon; ++it) {
      std::string key, value;
      if (!key_value(*it, key, value)) return fail("expected key=value, not '" + *it + "'");
      if (key == "voice") {
        if (value == "pluck")
          base.kind = Kind::Pluck;
        else if (value == "tone")
          base.kind = Kind::Tone;
        else
          return fail("'voice' is pluck or tone, not '" + value + "'");
      } else if (key == "step") {
        if (!number(key, value, step, 0.001, 60)) return false;
      } else if (key == "vary") {
        if (!number(key, value, vary, 0, 1)) return false;
      } else if (key == "freq") {
        return fail("'notes' takes its frequencies from the notes after ':'");
      } else {
        if (key == "dur") dur_given = true;
        if (!setting(base, key, value)) return false;
      }
    }
    double t = base.at;
    // Seeded from the layer's seed, so the uneven touch that 'vary' gives is the same on every
    // run.
    Random hand(base.seed * 2246822519u + 7u);
    for (auto it = colon + 1; it != tokens.end(); ++it) {
      std::string token = *it;
      double steps = 1, level = 1;
      // The level is cut off first, then the length. "D4*2:0.5" is D4 at half level lasting 2
      // steps, which is 0.5 s at the default step of 0.25.
      auto colon_at = token.find(':');
      if (colon_at != std::string::npos) {
        if (!parse_number(token.substr(colon_at + 1), level) || level < 0 || level > 4)
          return fail("bad note level in '" + token + "' (NAME:LEVEL, a level from 0 to 4)");
        token = token.substr(0, colon_at);
        if (token == "-") return fail("a rest has no level: '" + *it + "'");
      }
      auto star = token.find('*');
      if (star != std::string::npos) {
        if (!parse_number(token.substr(star + 1), steps) || steps <= 0)
          return fail("bad note length in '" + token + "'");
        token = token.substr(0, star);
      }
      // A rest adds no layer but still moves the time on below.
      if (token != "-") {
        double f = parse_frequency(token);
        if (f <= 0) return fail("'" + token + "' is not a note name (like D4, F#5 or Bb3) or a rest '-'");
        Layer note = base;
        note.at = t;
        note.freq.from = note.freq.to = f;
        // The random part runs from 0 to 1 and can only lower a note: with vary=0.2 the factor
        // lies between 0.8 and 1.
        note.amp = base.amp * level * (1 - vary * 0.5 * (hand.uniform() + 1));
        // The layer count makes each note's noise different. It also means that adding a layer
        // earlier in the recipe changes the seeds of the notes after it.
        note.seed = base.seed + static_cast<std::uint32_t>(recipe_.layers.size());
        // A tone without 'dur' lasts for its steps, so notes follow on from each other. A pluck
        // keeps its default and rings over the next ones.
        if (!dur_given && base.kind == Kind::Tone) note.dur = step * steps;
        recipe_.layers.push_back(note);
      }
      t += step * steps;
    }
    return true;
  }

  // A view, so the text behind it must outlive the parser.
  std::string_view name_;
  Recipe& recipe_;
  std::string& error_;
  int line_ = 0;
  bool gain_given_ = false;
};

// ---------------------------------------------------------------- rendering

// RBJ biquad: lowpass, highpass or bandpass (0 dB peak).
class Biquad {
 public:
  enum class Type { Low, High, Band };
  Biquad(Type type, double q) : type_(type), q_(q) {}

  // Changes the coefficients but not the stored samples, so a sweep can retune the filter while it
  // runs without restarting it.
  void tune(double hz) {
    // Keeps the corner between 10 Hz and 19845 Hz, away from 0 Hz and the Nyquist limit, where the
    // sine in alpha would vanish.
    hz = std::clamp(hz, 10.0, kSampleRate * 0.45);
    double w = 2 * kPi * hz / kSampleRate;
    double alpha = std::sin(w) / (2 * q_);
    double c = std::cos(w);
    double a0 = 1 + alpha;
    switch (type_) {
      case Type::Low:
        b0_ = (1 - c) / 2;
        b1_ = 1 - c;
        b2_ = (1 - c) / 2;
        break;
      case Type::High:
        b0_ = (1 + c) / 2;
        b1_ = -(1 + c);
        b2_ = (1 + c) / 2;
        break;
      case Type::Band:
        b0_ = alpha;
        b1_ = 0;
        b2_ = -alpha;
        break;
    }
    a1_ = -2 * c / a0;
    a2_ = (1 - alpha) / a0;
    b0_ /= a0;
    b1_ /= a0;
    b2_ /= a0;
  }

  double process(double x) {
    double y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
    x2_ = x1_;
    x1_ = x;
    y2_ = y1_;
    y1_ = y;
    return y;
  }

 private:
  Type type_;
  double q_;
  double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
  double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

double envelope(const Layer& l, double t) {
  double level;
  // With an attack of 0 this is never true for t >= 0, which avoids dividing by zero.
  if (t < l.attack) {
    level = t / l.attack;
  } else if (l.decay > 0) {
    // `decay` is a time constant, not a length: after that time about 37 % of the way down to
    // `sustain` is left. With sustain 0.5 the level is then about 0.68.
    level = l.sustain + (1 - l.sustain) * std::exp(-(t - l.attack) / l.decay);
  } else {
    // Without a decay the level goes straight to `sustain` after the attack.
    level = l.sustain;
  }
  double left = l.dur - t - 1.0 / kSampleRate;  // the last sample is silent
  // The release lies inside `dur` rather than after it, and multiplies whatever level the attack
  // or decay has reached.
  if (l.release > 0 && left < l.release) level *= std::max(0.0, left / l.release);
  return level;
}

// How much of a component at `hz` to keep: all of it well below the Nyquist
// limit, fading to nothing just under it, so nothing folds back as aliasing
// and a sweeping tone gains or loses its top harmonics smoothly.
double below_nyquist(double hz) {
  // At 44100 Hz the fade runs from 17640 Hz to 19845 Hz, so a component halfway between them is
  // kept at half strength.
  constexpr double kFull = kSampleRate * 0.40, kNone = kSampleRate * 0.45;
  hz = std::abs(hz);
  if (hz <= kFull) return 1;
  if (hz >= kNone) return 0;
  return (kNone - hz) / (kNone - kFull);
}

// One sample of a wave at `phase` (radians) and fundamental `hz`, summed
// from its harmonics. Saw rises, square starts high, triangle starts at zero
// rising; each has the shape of the ideal wave with its top cut off.
double oscillate(Wave wave, double phase, double hz) {
  if (wave == Wave::Sine) return std::sin(phase);
  double sum = 0;
  // Uses sin((k+1)x) = 2 cos(x) sin(kx) - sin((k-1)x), so each further harmonic costs one
  // multiplication instead of a sine call.
  double previous = 0, current = std::sin(phase), twice_cos = 2 * std::cos(phase);  // sin(k phase) by recurrence
  for (int k = 1;; ++k) {
    double keep = below_nyquist(k * hz);
    // The loop's one way out, so hz must not be zero. At 1000 Hz the last harmonic summed is the
    // 19th.
    if (keep == 0) break;
    double weight = 0;
    switch (wave) {
      case Wave::Saw:
        weight = -2 / (kPi * k);
        break;
      case Wave::Square:
        // Square and triangle consist of odd harmonics. Even ones get weight 0 but must still pass
        // through the loop to keep the recurrence going.
        weight = k % 2 ? 4 / (kPi * k) : 0;
        break;
      case Wave::Triangle:
        weight = k % 2 ? (k % 4 == 1 ? 8 : -8) / (kPi * kPi * k * k) : 0;
        break;
      case Wave::Sine:
        break;
    }
    sum += keep * weight * current;
    double next = twice_cos * current - previous;
    previous = current;
    current = next;
  }
  return sum;
}

// The raw signal of one layer, before envelope and filters.
class Source {
 public:
  // Keeps a reference to the layer, which must outlive the source. The seed is scrambled so that
  // neighbouring seeds start from distant states.
  explicit Source(const Layer& l)
      : l_(l), random_(l.seed * 2654435761u + 12345u), partial_phases_(l.partials.size(), 0.0) {
    if (l.kind == Kind::Pluck) start_string();
  }

  // Must be called once per sample and in order: phases, filters and the string advance by one
  // sample per call, while t serves the sweep and the vibrato.
  double next(double t) {
    switch (l_.kind) {
      case Kind::Tone:
        return tone(t);
      case Kind::Noise:
        return noise();
      case Kind::Crackle:
        return crackle();
      case Kind::Pluck:
        return string_sample();
    }
    return 0;
  }

 private:
  double frequency(double t) const {
    // The clamp holds the final pitch when a crossfade makes the layer run on past `dur`.
    double f = l_.freq.at(std::clamp(t / l_.dur, 0.0, 1.0));
    // The depth is a fraction of the frequency: 0.01 swings the pitch by 1 % either way.
    if (l_.vibrato_depth != 0) f *= 1 + l_.vibrato_depth * std::sin(2 * kPi * l_.vibrato_rate * t);
    return f;
  }

  // Every component keeps its own phase (in turns, 0..1): a partial at a
  // ratio that is not a whole number must not restart with the fundamental's
  // period, or it turns into a buzz of harmonics. FM shifts the phase of the
  // whole tone, each partial in proportion to its ratio.
  double tone(double t) {
    double f = frequency(t);
    double dt = f / kSampleRate;
    double shift = 0;
    if (l_.fm_index != 0) {
      // The index is in radians, so an index of 2 moves the phase by up to 2 radians each way.
      shift = l_.fm_index * std::sin(2 * kPi * mod_phase_);
      mod_phase_ = wrap(mod_phase_ + dt * l_.fm_ratio);
    }
    double v = oscillate(l_.wave, 2 * kPi * phase_ + shift, f);
    phase_ = wrap(phase_ + dt);
    // Starts at 1 for the main wave. Partials of 0.5 and -0.25 make the divisor 1.75, so adding
    // partials does not raise the possible peak.
    double total = 1;
    for (std::size_t i = 0; i < l_.partials.size(); ++i) {
      const Partial& partial = l_.partials[i];
      v += partial.amp * below_nyquist(f * partial.ratio) *
           std::sin(2 * kPi * partial_phases_[i] + partial.ratio * shift);
      partial_phases_[i] = wrap(partial_phases_[i] + dt * partial.ratio);
      total += std::abs(partial.amp);
    }
    return v / total;
  }

  // Brings a phase back into 0..1, negative ones too (-0.25 becomes 0.75), which keeps precision
  // over long sounds.
  static double wrap(double phase) { return phase - std::floor(phase); }

  double noise() {
    double white = random_.uniform();
    switch (l_.color) {
      case Color::White:
        return white;
      case Color::Pink: {  // Paul Kellet's economy filter
        // Three smoothers of different speeds are summed to approach a pink slope. Their state is
        // shared with the brown case, which is fine because a layer keeps one colour.
        b0_ = 0.99765 * b0_ + white * 0.0990460;
        b1_ = 0.96300 * b1_ + white * 0.2965164;
        b2_ = 0.57000 * b2_ + white * 1.0526913;
        return (b0_ + b1_ + b2_ + white * 0.1848) * 0.25;
      }
      case Color::Brown: {
        // A leaky running sum: the division pulls it back towards zero, so it cannot wander beyond
        // -1..1.
        b0_ = (b0_ + 0.02 * white) / 1.02;
        return b0_ * 3.5;
      }
    }
    return white;
  }

  double crackle() {
    // The chance per sample is density / kSampleRate, so a density of 441 starts a click on 1 % of
    // samples, about 441 a second.
    if ((random_.uniform() + 1) * 0.5 < l_.density / kSampleRate) {
      // A new click replaces the one still fading instead of adding to it, so the level stays at
      // most 1.
      click_ = 0.3 + 0.7 * std::abs(random_.uniform());
      // Picks a decay time constant between 0.5 and 2.5 ms for this click.
      click_decay_ = std::exp(-1.0 / (kSampleRate * (0.0005 + 0.002 * std::abs(random_.uniform()))));
    }
    double v = random_.uniform() * click_;
    click_ *= click_decay_;
    return v;
  }

  // Karplus-Strong string with an all-pass for exact tuning. Each trip round
  // the string takes the line's length less one sample, plus the delay of
  // the averaging filter (`blend_` of the older sample, the rest of the newer
  // one), plus the all-pass; all three are reckoned at the note's own
  // frequency, so the trip lasts exactly one period.
  void start_string() {
    // Only the start of the sweep is used, since the length of the line is fixed here once.
    double f = l_.freq.from;
    // From 0.5 for a dull string to 0.95 for a bright one: the more even the blend, the faster
    // high harmonics die.
    blend_ = 0.5 + 0.45 * l_.bright;
    double w = 2 * kPi * f / kSampleRate;
    double period = kSampleRate / f;
    double averaging = std::atan2(blend_ * std::sin(w), (1 - blend_) + blend_ * std::cos(w)) / w;
    double rest = period - averaging;
    // For 441 Hz and bright=0 the period is 100 samples and the averaging takes 0.5, which leaves
    // 99.5: 99 whole samples and 0.5 for the all-pass. The subtracted 0.1 keeps that fraction from
    // getting close to zero.
    int whole = std::max(1, static_cast<int>(std::floor(rest - 0.1)));
    double fraction = rest - whole;  // 0.1 .. 1.1 samples for the all-pass
    // Chosen so that the all-pass delays the note's own frequency by `fraction` samples. It has
    // unit gain, so it tunes the string without changing how it decays.
    allpass_c_ = std::sin((1 - fraction) * w / 2) / std::sin((1 + fraction) * w / 2);
    line_.resize(static_cast<std::size_t>(whole) + 1);
    // The excitation: noise softened by the brightness, like a plectrum.
    double smooth = 0;
    double keep = 0.1 + 0.9 * l_.bright;
    for (auto& s : line_) {
      smooth += keep * (random_.uniform() - smooth);
      s = smooth;
    }
    // The averaging filter does not damp a constant, so an offset in the excitation would linger
    // in the loop. It is taken out before the peak is measured.
    double mean = 0;
    for (double s : line_) mean += s;
    mean /= static_cast<double>(line_.size());
    // Starts just above zero so that the division below is defined even if the line is all zeros.
    double peak = 1e-9;
    for (auto& s : line_) {
      s -= mean;
      peak = std::max(peak, std::abs(s));
    }
    for (auto& s : line_) s /= peak;
    // Loss per round trip so that the string rings down 60 dB over dur.
    loss_ = std::pow(10.0, -3.0 / (l_.dur * f));
  }

  // Reads the oldest sample as the output, then puts its damped and delayed successor in the same
  // slot, to be read again n calls later. The order matters: both samples are read before the slot
  // is overwritten.
  double string_sample() {
    std::size_t n = line_.size();
    double out = line_[pos_];
    double next = line_[(pos_ + 1) % n];
    double averaged = loss_ * (blend_ * out + (1 - blend_) * next);
    double y = allpass_c_ * averaged + allpass_x_ - allpass_c_ * allpass_y_;
    allpass_x_ = averaged;
    allpass_y_ = y;
    line_[pos_] = y;
    pos_ = (pos_ + 1) % n;
    return out;
  }

  const Layer& l_;
  Random random_;
  std::vector<double> partial_phases_;
  double phase_ = 0, mod_phase_ = 0;
  double b0_ = 0, b1_ = 0, b2_ = 0;
  double click_ = 0, click_decay_ = 0;
  std::vector<double> line_;
  std::size_t pos_ = 0;
  double loss_ = 1, blend_ = 0.5, allpass_c_ = 0, allpass_x_ = 0, allpass_y_ = 0;
};

// Renders one layer into its own buffer and adds it to the mix, which grows to hold the latest end
// so far.
void render_layer(const Layer& l, std::vector<double>& mix) {
  std::size_t start = static_cast<std::size_t>(std::llround(l.at * kSampleRate));
  std::size_t count = static_cast<std::size_t>(std::llround(l.dur * kSampleRate));
  std::size_t overrun = static_cast<std::size_t>(std::llround(l.crossfade * kSampleRate));
  // The crossfade cannot be longer than the layer, because the overrun is blended into its first
  // `count` samples.
  overrun = std::min(overrun, count);
  std::vector<double> out(count + overrun);
  Source source(l);
  Biquad low(Biquad::Type::Low, l.q), high(Biquad::Type::High, l.q), band(Biquad::Type::Band, l.q);
  Layer steady = l;  // a layer blended over the loop point has no fades of its own
  // With a release of 0, envelope also skips the fade that would silence the overrun after `dur`.
  if (overrun > 0) steady.attack = steady.release = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    double t = static_cast<double>(i) / kSampleRate;
    // Retuning every 32 samples, about 0.7 ms, saves the trigonometry per sample. It happens at i
    // = 0 too, so no filter in use runs untuned.
    if (i % 32 == 0) {
      double fraction = std::min(1.0, t / l.dur);
      if (l.lowpass.set) low.tune(l.lowpass.at(fraction));
      if (l.highpass.set) high.tune(l.highpass.at(fraction));
      if (l.bandpass.set) band.tune(l.bandpass.at(fraction));
    }
    double v = source.next(t);
    if (l.lowpass.set) v = low.process(v);
    if (l.highpass.set) v = high.process(v);
    if (l.bandpass.set) v = band.process(v);
    double level = envelope(steady, t) * l.amp;
    // The gain starts at 1 and dips to 1 - depth once per cycle.
    if (l.tremolo_depth != 0) level *= 1 - l.tremolo_depth * 0.5 * (1 - std::cos(2 * kPi * l.tremolo_rate * t));
    out[i] = v * level;
  }
  if (overrun > 0) {
    // Blend the overrun into the start. The gains keep the power steady
    // whether the two stretches are alike (a steady tone: a plain linear
    // fade) or unrelated (noise: an equal-power fade).
    double both = 0, head = 0, tail = 0;
    for (std::size_t i = 0; i < overrun; ++i) {
      both += out[i] * out[count + i];
      head += out[i] * out[i];
      tail += out[count + i] * out[count + i];
    }
    // Correlation of the two stretches: 1 when they are the same shape, near 0 for noise. The
    // lower limit stops short of -1, where the root below would be zero halfway through the fade.
    double alike = head > 0 && tail > 0 ? std::clamp(both / std::sqrt(head * tail), -0.9, 1.0) : 0.0;
    for (std::size_t i = 0; i < overrun; ++i) {
      double x = (static_cast<double>(i) + 0.5) / static_cast<double>(overrun);
      // Halfway, alike = 1 gives a norm of 1 and gains of 0.5 each, while alike = 0 gives 1.41 and
      // gains of 0.71 each.
      double norm = 1 / std::sqrt(x * x + (1 - x) * (1 - x) + 2 * alike * x * (1 - x));
      // The start of the layer is now almost entirely the overrun, which directly follows its last
      // sample, so the repeat continues where the end left off.
      out[i] = norm * (x * out[i] + (1 - x) * out[count + i]);
    }
    out.resize(count);
  }
  if (mix.size() < start + count) mix.resize(start + count, 0.0);
  for (std::size_t i = 0; i < count; ++i) mix[start + i] += out[i];
}

// Takes out any DC offset: a one-pole high-pass at 15 Hz. A loop runs
// through it twice, so its start continues from its own end.
void remove_dc(std::vector<double>& mix, bool loop) {
  const double keep = std::exp(-2 * kPi * 15.0 / kSampleRate);
  double x1 = 0, y1 = 0;
  // For a loop, pass 0 only advances x1 and y1 over one turn and pass 1 writes the result.
  // Otherwise pass 1 runs alone, from silence.
  for (int pass = loop ? 0 : 1; pass < 2; ++pass) {
    for (double& v : mix) {
      double y = v - x1 + keep * y1;
      // Stores the input before v is overwritten, as the next step needs the unfiltered sample.
      x1 = v;
      y1 = y;
      if (pass == 1) v = y;
    }
  }
}

// Where a clip that has no set length ends: 20 ms after the last 10 ms that
// comes within 60 dB of the loudest 10 ms.
std::size_t audible_end(const std::vector<double>& mix) {
  // Frames hold energy, not amplitude, so 60 dB is the factor 1e-6 below. In a silent mix no frame
  // is under the threshold and the full length is returned.
  const std::size_t frame = kSampleRate / 100;
  std::vector<double> power;
  for (std::size_t i = 0; i < mix.size(); i += frame) {
    double sum = 0;
    for (std::size_t j = i; j < std::min(mix.size(), i + frame); ++j) sum += mix[j] * mix[j];
    power.push_back(sum);
  }
  double loudest = power.empty() ? 0 : *std::max_element(power.begin(), power.end());
  std::size_t last = power.size();
  while (last > 0 && power[last - 1] < loudest * 1e-6) --last;
  return std::min(mix.size(), last * frame + 2 * frame);
}

// A small room: four damped combs in parallel, then two all-passes.
void add_reverb(std::vector<double>& mix, double wet, double room) {
  static constexpr std::array<int, 4> kCombs = {1557, 1617, 1491, 1422};
  static constexpr std::array<int, 2> kAllpasses = {556, 225};
  // Runs from 0.70 to 0.96. It must stay below 1, or the echoes would not die away.
  double feedback = 0.70 + 0.26 * room;
  double damp = 0.3;
  std::vector<double> out(mix.size(), 0.0);
  for (int length : kCombs) {
    std::vector<double> buffer(static_cast<std::size_t>(length), 0.0);
    std::size_t pos = 0;
    double store = 0;
    for (std::size_t i = 0; i < mix.size(); ++i) {
      double y = buffer[pos];
      // A smoother inside the feedback path, so high frequencies fade sooner than low ones with
      // each echo.
      store = y * (1 - damp) + store * damp;
      // A quarter of the input goes to each comb, since the four outputs are summed.
      buffer[pos] = mix[i] * 0.25 + store * feedback;
      pos = (pos + 1) % buffer.size();
      // The buffer is read before it is written, so the first echo comes after the shortest comb's
      // 1422 samples, about 32 ms.
      out[i] += y;
    }
  }
  for (int length : kAllpasses) {
    std::vector<double> buffer(static_cast<std::size_t>(length), 0.0);
    std::size_t pos = 0;
    for (double& v : out) {
      double b = buffer[pos];
      double y = -v + b;
      buffer[pos] = v + b * 0.5;
      pos = (pos + 1) % buffer.size();
      v = y;
    }
  }
  // The dry signal stays at full level and the room is added on top, so `wet` raises the sum until
  // render sets the level.
  for (std::size_t i = 0; i < mix.size(); ++i) mix[i] += wet * out[i];
}

}  // namespace

double Sweep::at(double fraction) const {
  if (from == to) return from;
  // Equal steps in ratio: from 200 to 800 the middle is 400, where the linear sweep gives 500.
  // Both ends must be above zero, which parse_sweep ensures.
  if (exponential) return from * std::pow(to / from, fraction);
  return from + (to - from) * fraction;
}

double parse_frequency(std::string_view token) {
  double number = 0;
  // A plain number counts as Hz and is tried before note names. Anything invalid returns -1, which
  // callers recognise by testing for a value above zero.
  if (parse_number(token, number)) return number > 0 ? number : -1;
  if (token.size() < 2) return -1;
  static const std::map<char, int> steps = {{'C', 0}, {'D', 2}, {'E', 4}, {'F', 5}, {'G', 7}, {'A', 9}, {'B', 11}};
  auto it = steps.find(token[0]);
  if (it == steps.end()) return -1;
  int semitone = it->second;
  std::size_t i = 1;
  if (token[i] == '#') {
    ++semitone;
    ++i;
  } else if (token[i] == 'b') {
    --semitone;
    ++i;
  }
  // A name without an octave, such as "C#", is refused.
  if (i >= token.size()) return -1;
  int octave = 0;
  for (; i < token.size(); ++i) {
    if (token[i] < '0' || token[i] > '9') return -1;
    octave = octave * 10 + (token[i] - '0');
  }
  if (octave > 9) return -1;
  // Counts semitones so that A4 is 12 * 5 + 9 = 69, the 440 Hz reference below. A flat can cross
  // the octave: Cb4 gives 59, the same as B3.
  int midi = 12 * (octave + 1) + semitone;
  return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

// Starts from a fresh Recipe, so nothing of an earlier one remains. After a failure it holds
// whatever was read up to the faulty line and should not be rendered.
bool parse_recipe(std::string_view text, std::string_view name, Recipe& recipe, std::string& error) {
  recipe = Recipe{};
  Parser parser(name, recipe, error);
  int number = 0;
  for (const auto& line : split(text, '\n')) {
    ++number;
    if (!parser.line(number, line)) return false;
  }
  return parser.finish();
}

// Points into the shared kKinds table, so the caller does not own the result. An unknown name
// gives null.
const KindLevel* find_kind(std::string_view name) {
  for (const auto& kind : kKinds)
    if (kind.name == name) return &kind;
  return nullptr;
}

// Needs a recipe that parse_recipe accepted. The layers are summed first, so the effects and the
// level apply to the sound as a whole.
std::vector<float> render(const Recipe& recipe) {
  std::vector<double> mix;
  for (const auto& layer : recipe.layers) render_layer(layer, mix);

  std::size_t length =
      recipe.length > 0 ? static_cast<std::size_t>(std::llround(recipe.length * kSampleRate)) : mix.size();
  if (recipe.reverb > 0) {
    // Room for the echo to die away: 0.8 s for the smallest room up to 2.8 s for the largest.
    std::size_t tail = static_cast<std::size_t>(kSampleRate * (0.8 + 2.0 * recipe.room));
    if (recipe.length <= 0) length = mix.size() + tail;
    // The echo needs space before it is computed. A loop gets the tail beyond its length so that
    // it can be folded back, while a clip of set length keeps that length.
    mix.resize(std::max(mix.size(), length) + (recipe.loop ? tail : 0), 0.0);
    add_reverb(mix, recipe.reverb, recipe.room);
  }
  if (mix.size() < length) mix.resize(length, 0.0);

  if (recipe.loop) {
    // Whatever rings on past the end comes round again at the start.
    for (std::size_t i = length; i < mix.size(); ++i) mix[i % length] += mix[i];
    // Cut only after the folding above, which reads the part beyond the end.
    mix.resize(length);
    remove_dc(mix, true);
  } else {
    remove_dc(mix, false);
    // Measured after the DC removal, since a steady offset would count as sound and hide the real
    // end.
    if (recipe.length <= 0) length = std::min(length, audible_end(mix));
    // A clip cut short, or cut off in its room's echo, ends without a click.
    std::size_t fade = std::min<std::size_t>(length, kSampleRate / 100);
    // The factor falls from 440/441 to exactly 0 over 10 ms, so the last sample is silent. Very
    // short clips fade over their whole length.
    for (std::size_t i = 0; i < fade; ++i) mix[length - fade + i] *= 1.0 - static_cast<double>(i + 1) / fade;
    mix.resize(length);
  }

  std::vector<float> samples(mix.begin(), mix.end());
  double scale = recipe.gain;
  if (recipe.kind) {
    // Measured on the finished but unscaled mix, so the decibel difference to the target is the
    // gain: 6 dB short gives a factor of about 2. A reading of -100 means silence and leaves the
    // scale at 1.
    Loudness heard = measure_loudness(samples, recipe.loop);
    double level = recipe.kind->integrated ? heard.integrated : heard.momentary_max;
    scale = level > -100 ? std::pow(10.0, (recipe.kind->lufs - level) / 20.0) : 1.0;
  }
  // Peaks stay under the ceiling; a sound that cannot reach its kind's level
  // below it is reported by the level check of the build.
  double peak = peak_level(samples) * scale;
  // Lowers the whole sound evenly instead of clipping its peaks, even where that leaves it under
  // its kind's level.
  if (peak > kPeakCeiling) scale *= kPeakCeiling / peak;
  for (std::size_t i = 0; i < mix.size(); ++i) samples[i] = static_cast<float>(mix[i] * scale);
  return samples;
}

// Writes a 44-byte header and 16-bit samples. `put` emits the low byte first by shifting, so the
// file is little-endian whatever the machine's byte order.
std::vector<std::uint8_t> encode_wav(const std::vector<float>& samples) {
  std::uint32_t data_bytes = static_cast<std::uint32_t>(samples.size() * 2);
  std::vector<std::uint8_t> out(44 + data_bytes);
  std::size_t at = 0;
  auto put = [&out, &at](std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out[at++] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  auto tag = [&out, &at](const char* t) {
    for (int i = 0; i < 4; ++i) out[at++] = static_cast<std::uint8_t>(t[i]);
  };
  tag("RIFF");
  // The RIFF size leaves out its own 8 leading bytes, hence 44 - 8 = 36 plus the data.
  put(36 + data_bytes, 4);
  tag("WAVE");
  tag("fmt ");
  put(16, 4);
  put(1, 2);  // PCM
  put(1, 2);  // mono
  put(kSampleRate, 4);
  put(kSampleRate * 2, 4);
  put(2, 2);
  put(16, 2);
  tag("data");
  put(data_bytes, 4);
  for (float s : samples) {
    // Scales by 32767 both ways, so 1 and -1 become 32767 and -32767. decode_wav divides by the
    // same number, which keeps a round trip within rounding.
    long v = std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f);
    // Going through the signed 16-bit type keeps the two's complement bits: -1 is written as
    // 65535, bytes FF FF.
    put(static_cast<std::uint16_t>(static_cast<std::int16_t>(v)), 2);
  }
  return out;
}

}  // namespace soundsynth
