// soundsynth: turns a text recipe into a 16-bit mono 44.1 kHz WAV.
//
// A recipe is one command a line; '#' starts a comment. A command is a word
// followed by key=value settings:
//
//   sound kind=tap length=2 loop=1 reverb=0.3 room=0.6
//       The whole clip. `kind` sets its level (see kKinds below): the clip is
//       scaled to its kind's loudness, so sounds of one kind are equally
//       loud and the kinds stand in a fixed order. Without a kind, `gain`
//       scales it instead. `length` in seconds (default: until the last
//       layer has died away; the silence after it is cut off); `loop=1`
//       folds everything that sounds past the end back onto the start, so
//       the clip repeats without a seam; `reverb` is the wet level of a
//       small room, `room` its size (0..1).
//   tone  at=0 dur=0.3 wave=sine freq=880>440 amp=0.5 ...
//   noise at=0 dur=0.5 color=white|pink|brown amp=0.3 ...
//   crackle at=0 dur=1 density=30 amp=0.4 ...   (random clicks, as of fire)
//   pluck at=0 freq=D4 dur=1.5 amp=0.4 bright=0.5 ...  (a plucked string)
//   notes voice=pluck at=0 step=0.4 amp=0.4 ... : D4 E4 A4*2 - B4:0.6 ...
//       A melody: each token is a note name (C4, F#5, Bb3) or a rest '-',
//       lasting one step, or N steps when written NAME*N; NAME:V or
//       NAME*N:V plays it at V times `amp` (an accent above 1, softer
//       below). The settings before ':' apply to every note; `voice` is
//       pluck or tone; `vary=0.2` lets each note's level fall short of
//       its written level by up to that share, at random (by `seed`),
//       as a player's hand does.
//
// Settings shared by the layers:
//   at, dur          start and length in seconds
//   amp              peak level, 0..1
//   freq             Hz or a note name; A>B sweeps from A to B over the
//                    layer (curve=exp, the default, or curve=lin)
//   wave             sine, square, saw, triangle (tone only); every wave is
//                    built from its harmonics below the Nyquist limit, so
//                    none folds back as aliasing
//   partials         r:a,r:a,...  extra sine partials at ratio r, level a;
//                    each runs at its own frequency, so ratios that are not
//                    whole numbers ring inharmonic, like a bell or a bar
//   fm               ratio:index  a sine modulator on the frequency
//   vibrato          rate:depth   depth as a fraction of the frequency
//   attack, decay, sustain, release
//                    the envelope: a linear rise over `attack`, an
//                    exponential fall with time constant `decay` towards
//                    the level `sustain` (default 1, no fall), and a linear
//                    fade over `release` at the end of `dur`
//   lowpass, highpass  cutoff in Hz, A>B sweeps; q= resonance (default 0.7)
//   bandpass         centre Hz (A>B sweeps), with q
//   pan              ignored (mono); accepted for future use
//   seed             the random seed of noise and crackle
//   bright           pluck only: 0 dark .. 1 bright (default 0.5)
//   density          crackle only: clicks per second
//   tremolo          rate:depth  amplitude wobble
//   crossfade        seconds; in a looping sound, the layer runs on that
//                    much past its end and that overrun is blended into its
//                    own start (equal power), so a layer that fills the loop
//                    (wind, a drone) carries on over the loop point without a
//                    dip or a seam. Give such a layer attack=0 release=0.
//
// The finished clip has no DC offset (a gentle 15 Hz high-pass) and its
// peaks stay below -1 dBFS.
//
// Any fault is reported as FILE:LINE: message.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace soundsynth {

constexpr int kSampleRate = 44100;

// A value that may sweep from `from` to `to` over its layer.
struct Sweep {
  double from = 0;
  double to = 0;
  bool exponential = true;
  bool set = false;
  double at(double fraction) const;
};

enum class Kind { Tone, Noise, Crackle, Pluck };
enum class Wave { Sine, Square, Saw, Triangle };
enum class Color { White, Pink, Brown };

struct Partial {
  double ratio = 1;
  double amp = 1;
};

// The level of each kind of sound, measured as a listener hears it (LUFS).
// Music that plays under everything is measured over its whole length
// (integrated); a short effect by its loudest 400 ms (momentary maximum).
struct KindLevel {
  std::string_view name;
  double lufs;
  bool integrated;
  std::string_view heard;
};
inline constexpr KindLevel kKinds[] = {
    {"music", -25, true, "the background music, under everything"},
    {"song", -20, true, "a tune heard on its own: the title song, the ending"},
    {"tap", -20, false, "a button, a lid, a page: the small answers to a tap"},
    {"interaction", -18, false, "something done in the world: a door, water, grass"},
    {"reward", -16, false, "an item found, a lock opened"},
    {"sting", -14, false, "a game begins, the last door opens"},
};
// The kind of that name, or nullptr.
const KindLevel* find_kind(std::string_view name);

// How far a sound may be from its kind's level (LU) before the build fails.
constexpr double kLevelTolerance = 1.0;
// The highest sample peak a finished clip may have (-1 dBFS).
constexpr double kPeakCeiling = 0.891;

struct Layer {
  Kind kind = Kind::Tone;
  int line = 0;  // recipe line, for messages
  double at = 0;
  double dur = 0.2;
  double amp = 0.5;
  Sweep freq;
  Wave wave = Wave::Sine;
  Color color = Color::White;
  std::vector<Partial> partials;
  double fm_ratio = 0, fm_index = 0;
  double vibrato_rate = 0, vibrato_depth = 0;
  double tremolo_rate = 0, tremolo_depth = 0;
  double attack = 0.005, decay = 0, sustain = 1, release = 0.02;
  Sweep lowpass, highpass, bandpass;
  double q = 0.7;
  double bright = 0.5;
  double density = 30;
  double crossfade = 0;
  std::uint32_t seed = 1;
};

struct Recipe {
  const KindLevel* kind = nullptr;  // none: `gain` sets the level
  double length = 0;                // 0: until the last layer has died away
  double gain = 1;
  bool loop = false;
  double reverb = 0;
  double room = 0.5;
  std::vector<Layer> layers;
};

// Parses a recipe. On a fault returns false and sets `error` to
// "NAME:LINE: message".
bool parse_recipe(std::string_view text, std::string_view name, Recipe& recipe, std::string& error);

// A note name ("A4", "F#5", "Bb3") as Hz, or a number as itself; < 0 if neither.
double parse_frequency(std::string_view token);

// Renders the recipe to samples in -1..1 at kSampleRate, at its kind's level.
std::vector<float> render(const Recipe& recipe);

// A 16-bit mono PCM WAV file of the samples.
std::vector<std::uint8_t> encode_wav(const std::vector<float>& samples);

}  // namespace soundsynth
