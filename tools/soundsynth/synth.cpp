#include "synth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>

namespace soundsynth {

namespace {

constexpr double kPi = 3.14159265358979323846;

// ---------------------------------------------------------------- parsing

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

bool parse_number(std::string_view token, double& out) {
  if (token.empty()) return false;
  std::string s(token);
  char* end = nullptr;
  out = std::strtod(s.c_str(), &end);
  return end == s.c_str() + s.size() && std::isfinite(out);
}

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
  out.to = out.from;
  if (parts.size() == 2 && !one(parts[1], out.to)) return false;
  out.set = true;
  return true;
}

bool parse_pair(std::string_view token, double& a, double& b) {
  auto parts = split(token, ':');
  return parts.size() == 2 && parse_number(parts[0], a) && parse_number(parts[1], b);
}

bool parse_partials(std::string_view token, std::vector<Partial>& out) {
  out.clear();
  for (const auto& item : split(token, ',')) {
    Partial p;
    if (!parse_pair(item, p.ratio, p.amp) || p.ratio <= 0) return false;
    out.push_back(p);
  }
  return true;
}

class Parser {
 public:
  Parser(std::string_view name, Recipe& recipe, std::string& error) : name_(name), recipe_(recipe), error_(error) {}

  bool line(int number, std::string_view text) {
    line_ = number;
    std::vector<std::string> tokens;
    std::istringstream in{std::string(text)};
    for (std::string t; in >> t;) {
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
    if (recipe_.layers.empty()) {
      line_ = 0;
      return fail("the recipe has no layers");
    }
    return true;
  }

 private:
  bool fail(const std::string& message) {
    error_ = std::string(name_) + ":" + std::to_string(line_) + ": " + message;
    return false;
  }

  static bool key_value(const std::string& token, std::string& key, std::string& value) {
    auto eq = token.find('=');
    if (eq == std::string::npos || eq == 0) return false;
    key = token.substr(0, eq);
    value = token.substr(eq + 1);
    return true;
  }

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
      if (key == "length") {
        if (!number(key, value, recipe_.length, 0.01, 600)) return false;
      } else if (key == "gain") {
        if (!number(key, value, recipe_.gain, 0, 10)) return false;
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
    if (key == "pan") return number(key, value, v, -1, 1);
    if (key == "seed") {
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
      if (!parse_partials(value, l.partials)) return fail("'partials' needs ratio:level,ratio:level,..., not '" + value + "'");
      return true;
    }
    if (key == "fm") {
      if (!parse_pair(value, l.fm_ratio, l.fm_index)) return fail("'fm' needs ratio:index, not '" + value + "'");
      return true;
    }
    if (key == "vibrato") {
      if (!parse_pair(value, l.vibrato_rate, l.vibrato_depth)) return fail("'vibrato' needs rate:depth, not '" + value + "'");
      return true;
    }
    if (key == "tremolo") {
      if (!parse_pair(value, l.tremolo_rate, l.tremolo_depth)) return fail("'tremolo' needs rate:depth, not '" + value + "'");
      return true;
    }
    return fail("unknown setting '" + key + "'");
  }

  bool layer(Kind kind, const std::vector<std::string>& settings) {
    Layer l;
    l.kind = kind;
    l.line = line_;
    if (kind == Kind::Pluck) l.dur = 1.5;
    for (const auto& token : settings) {
      std::string key, value;
      if (!key_value(token, key, value)) return fail("expected key=value, not '" + token + "'");
      if (!setting(l, key, value)) return false;
    }
    if ((kind == Kind::Tone || kind == Kind::Pluck) && !l.freq.set) return fail("a tone or pluck needs 'freq'");
    recipe_.layers.push_back(l);
    return true;
  }

  bool notes(const std::vector<std::string>& tokens) {
    auto colon = std::find(tokens.begin(), tokens.end(), ":");
    if (colon == tokens.end()) return fail("'notes' needs ':' before the notes");
    Layer base;
    base.line = line_;
    base.kind = Kind::Pluck;
    base.dur = 1.5;
    base.freq.set = true;
    double step = 0.25;
    bool dur_given = false;
    for (auto it = tokens.begin(); it != colon; ++it) {
      std::string key, value;
      if (!key_value(*it, key, value)) return fail("expected key=value, not '" + *it + "'");
      if (key == "voice") {
        if (value == "pluck") base.kind = Kind::Pluck;
        else if (value == "tone") base.kind = Kind::Tone;
        else return fail("'voice' is pluck or tone, not '" + value + "'");
      } else if (key == "step") {
        if (!number(key, value, step, 0.001, 60)) return false;
      } else if (key == "freq") {
        return fail("'notes' takes its frequencies from the notes after ':'");
      } else {
        if (key == "dur") dur_given = true;
        if (!setting(base, key, value)) return false;
      }
    }
    double t = base.at;
    for (auto it = colon + 1; it != tokens.end(); ++it) {
      std::string token = *it;
      double steps = 1;
      auto star = token.find('*');
      if (star != std::string::npos) {
        if (!parse_number(token.substr(star + 1), steps) || steps <= 0) return fail("bad note length in '" + token + "'");
        token = token.substr(0, star);
      }
      if (token != "-") {
        double f = parse_frequency(token);
        if (f <= 0) return fail("'" + token + "' is not a note name (like D4, F#5 or Bb3) or a rest '-'");
        Layer note = base;
        note.at = t;
        note.freq.from = note.freq.to = f;
        if (!dur_given && base.kind == Kind::Tone) note.dur = step * steps;
        recipe_.layers.push_back(note);
      }
      t += step * steps;
    }
    return true;
  }

  std::string_view name_;
  Recipe& recipe_;
  std::string& error_;
  int line_ = 0;
};

// ---------------------------------------------------------------- rendering

// A deterministic random source (xorshift32).
class Random {
 public:
  explicit Random(std::uint32_t seed) : state_(seed ? seed : 0x9e3779b9u) {}
  double uniform() {  // -1 .. 1
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_ / 2147483647.5 - 1.0;
  }

 private:
  std::uint32_t state_;
};

// RBJ biquad: lowpass, highpass or bandpass (0 dB peak).
class Biquad {
 public:
  enum class Type { Low, High, Band };
  Biquad(Type type, double q) : type_(type), q_(q) {}

  void tune(double hz) {
    hz = std::clamp(hz, 10.0, kSampleRate * 0.45);
    double w = 2 * kPi * hz / kSampleRate;
    double alpha = std::sin(w) / (2 * q_);
    double c = std::cos(w);
    double a0 = 1 + alpha;
    switch (type_) {
      case Type::Low: b0_ = (1 - c) / 2; b1_ = 1 - c; b2_ = (1 - c) / 2; break;
      case Type::High: b0_ = (1 + c) / 2; b1_ = -(1 + c); b2_ = (1 + c) / 2; break;
      case Type::Band: b0_ = alpha; b1_ = 0; b2_ = -alpha; break;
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
  if (t < l.attack) {
    level = t / l.attack;
  } else if (l.decay > 0) {
    level = l.sustain + (1 - l.sustain) * std::exp(-(t - l.attack) / l.decay);
  } else {
    level = l.sustain;
  }
  double left = l.dur - t - 1.0 / kSampleRate;  // the last sample is silent
  if (l.release > 0 && left < l.release) level *= std::max(0.0, left / l.release);
  return level;
}

// Band-limiting correction for the steps of square and saw waves.
double poly_blep(double t, double dt) {
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1;
  }
  if (t > 1 - dt) {
    t = (t - 1) / dt;
    return t * t + t + t + 1;
  }
  return 0;
}

double oscillate(Wave wave, double phase, double dt) {
  switch (wave) {
    case Wave::Sine: return std::sin(2 * kPi * phase);
    case Wave::Saw: return 2 * phase - 1 - poly_blep(phase, dt);
    case Wave::Square: {
      double v = phase < 0.5 ? 1 : -1;
      v += poly_blep(phase, dt);
      v -= poly_blep(std::fmod(phase + 0.5, 1.0), dt);
      return v;
    }
    case Wave::Triangle: return 1 - 4 * std::abs(phase - 0.5);
  }
  return 0;
}

// The raw signal of one layer, before envelope and filters.
class Source {
 public:
  explicit Source(const Layer& l) : l_(l), random_(l.seed * 2654435761u + 12345u) {
    if (l.kind == Kind::Pluck) start_string();
  }

  double next(double t) {
    switch (l_.kind) {
      case Kind::Tone: return tone(t);
      case Kind::Noise: return noise();
      case Kind::Crackle: return crackle();
      case Kind::Pluck: return string_sample();
    }
    return 0;
  }

 private:
  double frequency(double t) const {
    double f = l_.freq.at(std::clamp(t / l_.dur, 0.0, 1.0));
    if (l_.vibrato_depth != 0) f *= 1 + l_.vibrato_depth * std::sin(2 * kPi * l_.vibrato_rate * t);
    return f;
  }

  double tone(double t) {
    double f = frequency(t);
    double dt = f / kSampleRate;
    double p = phase_;
    if (l_.fm_index != 0) {
      p += l_.fm_index * std::sin(2 * kPi * mod_phase_) / (2 * kPi);
      mod_phase_ = std::fmod(mod_phase_ + dt * l_.fm_ratio, 1.0);
      p -= std::floor(p);
    }
    double v = oscillate(l_.wave, p, dt);
    double total = 1;
    for (const auto& partial : l_.partials) {
      if (f * partial.ratio < kSampleRate * 0.45) v += partial.amp * std::sin(2 * kPi * p * partial.ratio + partial.ratio);
      total += std::abs(partial.amp);
    }
    phase_ = std::fmod(phase_ + dt, 1.0);
    return v / total;
  }

  double noise() {
    double white = random_.uniform();
    switch (l_.color) {
      case Color::White: return white;
      case Color::Pink: {  // Paul Kellet's economy filter
        b0_ = 0.99765 * b0_ + white * 0.0990460;
        b1_ = 0.96300 * b1_ + white * 0.2965164;
        b2_ = 0.57000 * b2_ + white * 1.0526913;
        return (b0_ + b1_ + b2_ + white * 0.1848) * 0.25;
      }
      case Color::Brown: {
        b0_ = (b0_ + 0.02 * white) / 1.02;
        return b0_ * 3.5;
      }
    }
    return white;
  }

  double crackle() {
    if ((random_.uniform() + 1) * 0.5 < l_.density / kSampleRate) {
      click_ = 0.3 + 0.7 * std::abs(random_.uniform());
      click_decay_ = std::exp(-1.0 / (kSampleRate * (0.0005 + 0.002 * std::abs(random_.uniform()))));
    }
    double v = random_.uniform() * click_;
    click_ *= click_decay_;
    return v;
  }

  // Karplus-Strong string with an all-pass for exact tuning.
  void start_string() {
    double f = l_.freq.from;
    // Reading one sample and averaging it with the next-newer one shortens the
    // loop by half a sample; the all-pass adds the fraction.
    double delay = kSampleRate / f + 0.5;
    int whole = std::max(2, static_cast<int>(std::floor(delay - 0.01)));
    double frac = delay - whole;
    allpass_c_ = (1 - frac) / (1 + frac);
    line_.resize(static_cast<std::size_t>(whole));
    // The excitation: noise softened by the brightness, like a plectrum.
    double smooth = 0;
    double keep = 0.1 + 0.9 * l_.bright;
    for (auto& s : line_) {
      smooth += keep * (random_.uniform() - smooth);
      s = smooth;
    }
    double mean = 0;
    for (double s : line_) mean += s;
    mean /= static_cast<double>(line_.size());
    double peak = 1e-9;
    for (auto& s : line_) {
      s -= mean;
      peak = std::max(peak, std::abs(s));
    }
    for (auto& s : line_) s /= peak;
    // Loss per round trip so that the string rings down 60 dB over dur.
    loss_ = std::pow(10.0, -3.0 / (l_.dur * f));
    blend_ = 0.5 + 0.45 * l_.bright;
  }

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
  double phase_ = 0, mod_phase_ = 0;
  double b0_ = 0, b1_ = 0, b2_ = 0;
  double click_ = 0, click_decay_ = 0;
  std::vector<double> line_;
  std::size_t pos_ = 0;
  double loss_ = 1, blend_ = 0.5, allpass_c_ = 0, allpass_x_ = 0, allpass_y_ = 0;
};

void render_layer(const Layer& l, std::vector<double>& mix) {
  std::size_t start = static_cast<std::size_t>(std::llround(l.at * kSampleRate));
  std::size_t count = static_cast<std::size_t>(std::llround(l.dur * kSampleRate));
  if (mix.size() < start + count) mix.resize(start + count, 0.0);
  Source source(l);
  Biquad low(Biquad::Type::Low, l.q), high(Biquad::Type::High, l.q), band(Biquad::Type::Band, l.q);
  for (std::size_t i = 0; i < count; ++i) {
    double t = static_cast<double>(i) / kSampleRate;
    if (i % 32 == 0) {
      double fraction = t / l.dur;
      if (l.lowpass.set) low.tune(l.lowpass.at(fraction));
      if (l.highpass.set) high.tune(l.highpass.at(fraction));
      if (l.bandpass.set) band.tune(l.bandpass.at(fraction));
    }
    double v = source.next(t);
    if (l.lowpass.set) v = low.process(v);
    if (l.highpass.set) v = high.process(v);
    if (l.bandpass.set) v = band.process(v);
    double level = envelope(l, t) * l.amp;
    if (l.tremolo_depth != 0) level *= 1 - l.tremolo_depth * 0.5 * (1 - std::cos(2 * kPi * l.tremolo_rate * t));
    mix[start + i] += v * level;
  }
}

// A small room: four damped combs in parallel, then two all-passes.
void add_reverb(std::vector<double>& mix, double wet, double room) {
  static constexpr std::array<int, 4> kCombs = {1557, 1617, 1491, 1422};
  static constexpr std::array<int, 2> kAllpasses = {556, 225};
  double feedback = 0.70 + 0.26 * room;
  double damp = 0.3;
  std::vector<double> out(mix.size(), 0.0);
  for (int length : kCombs) {
    std::vector<double> buffer(static_cast<std::size_t>(length), 0.0);
    std::size_t pos = 0;
    double store = 0;
    for (std::size_t i = 0; i < mix.size(); ++i) {
      double y = buffer[pos];
      store = y * (1 - damp) + store * damp;
      buffer[pos] = mix[i] * 0.25 + store * feedback;
      pos = (pos + 1) % buffer.size();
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
  for (std::size_t i = 0; i < mix.size(); ++i) mix[i] += wet * out[i];
}

}  // namespace

double Sweep::at(double fraction) const {
  if (from == to) return from;
  if (exponential) return from * std::pow(to / from, fraction);
  return from + (to - from) * fraction;
}

double parse_frequency(std::string_view token) {
  double number = 0;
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
  if (i >= token.size()) return -1;
  int octave = 0;
  for (; i < token.size(); ++i) {
    if (token[i] < '0' || token[i] > '9') return -1;
    octave = octave * 10 + (token[i] - '0');
  }
  if (octave > 9) return -1;
  int midi = 12 * (octave + 1) + semitone;
  return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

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

std::vector<float> render(const Recipe& recipe) {
  std::vector<double> mix;
  for (const auto& layer : recipe.layers) render_layer(layer, mix);

  std::size_t length = recipe.length > 0 ? static_cast<std::size_t>(std::llround(recipe.length * kSampleRate)) : mix.size();
  if (recipe.reverb > 0) {
    std::size_t tail = static_cast<std::size_t>(kSampleRate * (0.8 + 2.0 * recipe.room));
    if (recipe.length <= 0) length = mix.size() + tail;
    mix.resize(std::max(mix.size(), length) + (recipe.loop ? tail : 0), 0.0);
    add_reverb(mix, recipe.reverb, recipe.room);
  }
  if (mix.size() < length) mix.resize(length, 0.0);

  if (recipe.loop) {
    // Whatever rings on past the end comes round again at the start.
    for (std::size_t i = length; i < mix.size(); ++i) mix[i % length] += mix[i];
  } else {
    // A clip cut short, or cut off in its room's echo, ends without a click.
    std::size_t fade = std::min<std::size_t>(length, kSampleRate / 100);
    for (std::size_t i = 0; i < fade; ++i) mix[length - fade + i] *= 1.0 - static_cast<double>(i + 1) / fade;
  }
  mix.resize(length);

  double peak = 0;
  for (double v : mix) peak = std::max(peak, std::abs(v * recipe.gain));
  double scale = recipe.gain * (peak > 0.97 ? 0.97 / peak : 1.0);
  std::vector<float> samples(mix.size());
  for (std::size_t i = 0; i < mix.size(); ++i) samples[i] = static_cast<float>(mix[i] * scale);
  return samples;
}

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
    long v = std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f);
    put(static_cast<std::uint16_t>(static_cast<std::int16_t>(v)), 2);
  }
  return out;
}

}  // namespace soundsynth
