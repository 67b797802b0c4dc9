#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "measure.h"
#include "synth.h"

using namespace soundsynth;

namespace {

Recipe parse(const std::string& text) {
  Recipe recipe;
  std::string error;
  EXPECT_TRUE(parse_recipe(text, "test.sound", recipe, error)) << error;
  return recipe;
}

std::string parse_error(const std::string& text) {
  Recipe recipe;
  std::string error;
  EXPECT_FALSE(parse_recipe(text, "sounds/bad.sound", recipe, error));
  return error;
}

int rising_zero_crossings(const std::vector<float>& s, std::size_t from, std::size_t to) {
  int n = 0;
  for (std::size_t i = from + 1; i < to; ++i) n += s[i - 1] < 0 && s[i] >= 0;
  return n;
}

}  // namespace

TEST(SoundSynth, ParseErrorsNameTheFileAndLine) {
  EXPECT_EQ(parse_error("sound length=1\n\ntone freq=440 fre=2\n"), "sounds/bad.sound:3: unknown setting 'fre'");
  EXPECT_EQ(parse_error("# a comment\nbeep\n"),
            "sounds/bad.sound:2: unknown command 'beep' (expected sound, tone, noise, crackle, pluck or notes)");
  EXPECT_EQ(parse_error("tone freq=H4\n"), "sounds/bad.sound:1: 'freq' needs Hz or a note name, or A>B, not 'H4'");
  EXPECT_EQ(parse_error("noise amp=loud\n"), "sounds/bad.sound:1: 'amp' needs a number, not 'loud'");
  EXPECT_EQ(parse_error("tone dur=1\n"), "sounds/bad.sound:1: a tone or pluck needs 'freq'");
  EXPECT_EQ(parse_error("notes step=0.5 : C4 X9\n"),
            "sounds/bad.sound:1: 'X9' is not a note name (like D4, F#5 or Bb3) or a rest '-'");
  EXPECT_EQ(parse_error("# nothing\n"), "sounds/bad.sound:0: the recipe has no layers");
  EXPECT_EQ(parse_error("sound kind=loud\ntone freq=440\n"),
            "sounds/bad.sound:1: 'kind' is music, song, tap, interaction, reward or sting, not 'loud'");
  EXPECT_EQ(parse_error("sound kind=tap gain=2\ntone freq=440\n"),
            "sounds/bad.sound:0: a sound with a 'kind' takes its level from it; leave out 'gain'");
  EXPECT_EQ(parse_error("sound length=4\nnoise dur=4 crossfade=1\n"),
            "sounds/bad.sound:2: 'crossfade' blends a layer over the loop point, so it needs 'sound loop=1'");
  EXPECT_EQ(parse_error("notes step=0.5 : C4:loud\n"),
            "sounds/bad.sound:1: bad note level in 'C4:loud' (NAME:LEVEL, a level from 0 to 4)");
}

TEST(SoundSynth, NoteNames) {
  EXPECT_DOUBLE_EQ(parse_frequency("A4"), 440.0);
  EXPECT_NEAR(parse_frequency("C4"), 261.626, 0.001);
  EXPECT_NEAR(parse_frequency("F#5"), 739.989, 0.001);
  EXPECT_NEAR(parse_frequency("Bb3"), 233.082, 0.001);
  EXPECT_DOUBLE_EQ(parse_frequency("123.5"), 123.5);
  EXPECT_LT(parse_frequency("A"), 0);
}

TEST(SoundSynth, ToneHasItsPitchLengthAndLevel) {
  auto s = render(parse("tone freq=440 dur=1 amp=0.5 attack=0.01 release=0.01\n"));
  ASSERT_EQ(s.size(), 44100u);
  EXPECT_NEAR(rising_zero_crossings(s, 0, s.size()), 440, 1);
  float peak = 0;
  for (float v : s) peak = std::max(peak, std::abs(v));
  EXPECT_NEAR(peak, 0.5, 0.01);
  EXPECT_NEAR(s.back(), 0.0f, 1e-6);  // the release ends in silence
}

TEST(SoundSynth, SweepEndsAtItsTarget) {
  auto s = render(parse("tone freq=200>800 dur=2\n"));
  // The last tenth of a second runs near 800 Hz, the first near 200 Hz.
  EXPECT_NEAR(rising_zero_crossings(s, 0, 4410), 20.7, 2);
  EXPECT_NEAR(rising_zero_crossings(s, s.size() - 4410, s.size()), 77.5, 2);
}

TEST(SoundSynth, PluckIsInTune) {
  {
    auto s = render(parse("pluck freq=A5 dur=1\n"));
    // Autocorrelation over the first 0.1 s peaks at one period: 44100 / 880 = 50.1 samples.
    int best_lag = 0;
    double best = -1;
    for (int lag = 30; lag < 80; ++lag) {
      double sum = 0;
      for (int i = 500; i < 4910; ++i) sum += s[i] * s[i + lag];
      if (sum > best) best = sum, best_lag = lag;
    }
    EXPECT_EQ(best_lag, 50);
  }
  // Finer: the strongest frequency near the note, to a tenth of a cent, over
  // low and high notes, dark and bright. The string's filter delays the
  // sound by an amount that depends on the brightness and the pitch; it must
  // not pull the note flat.
  for (const char* note : {"D3", "A4", "A5", "D6", "G6"}) {
    for (const char* bright : {"0.2", "0.6", "1"}) {
      auto s = render(parse(std::string("pluck dur=2 freq=") + note + " bright=" + bright + "\n"));
      double hz = parse_frequency(note), best_cents = 0;
      for (double step : {1.0, 0.1}) {  // coarse over +-30 cents, then fine around the best
        double around = best_cents, best = -1;
        for (double cents = around - (step == 1.0 ? 30 : 1); cents <= around + (step == 1.0 ? 30 : 1); cents += step) {
          double p = power_at(s, hz * std::pow(2.0, cents / 1200), 2000, 22050);
          if (p > best) best = p, best_cents = cents;
        }
      }
      EXPECT_NEAR(best_cents, 0, 1.0) << note << " bright=" << bright;
    }
  }
}

TEST(SoundSynth, PartialsRingAtTheirOwnFrequencies) {
  // A bell-like tone: the partial at 2.71 times the fundamental sounds at
  // 2710 Hz; nothing appears at the fundamental's harmonics, as it would if
  // the partial restarted with every period of the fundamental.
  auto s = render(parse("tone freq=1000 dur=1 amp=0.8 attack=0 release=0 partials=2.71:1\n"));
  double each = 0.4 * 0.4 / 4;  // two components of amplitude 0.4
  EXPECT_NEAR(power_at(s, 1000, 0, s.size()), each, each * 0.05);
  EXPECT_NEAR(power_at(s, 2710, 0, s.size()), each, each * 0.05);
  for (double harmonic : {2000.0, 3000.0, 4000.0})
    EXPECT_LT(power_at(s, harmonic, 0, s.size()), each * 1e-6) << harmonic;
  EXPECT_NEAR(s[0], 0.0f, 1e-6);  // every component starts at zero, with no click
}

TEST(SoundSynth, WavesHaveNoAliasing) {
  // At 3 kHz the harmonics of a saw above the Nyquist limit would fold back
  // to 2100, 5100, 8100 ... Hz; a band-limited wave has nothing there.
  for (const char* wave : {"saw", "square", "triangle"}) {
    auto s = render(parse(std::string("tone freq=3000 dur=1 amp=0.8 attack=0 release=0 wave=") + wave + "\n"));
    double fundamental = power_at(s, 3000, 0, s.size());
    EXPECT_GT(fundamental, 0.01) << wave;
    for (double alias : {2100.0, 5100.0, 8100.0, 11100.0})
      EXPECT_LT(power_at(s, alias, 0, s.size()), fundamental * 1e-7) << wave << " " << alias;
  }
  // The saw keeps its 1/k harmonics below the limit.
  auto saw = render(parse("tone freq=3000 dur=1 amp=0.8 attack=0 release=0 wave=saw\n"));
  EXPECT_NEAR(power_at(saw, 6000, 0, saw.size()) / power_at(saw, 3000, 0, saw.size()), 0.25, 0.01);
}

TEST(SoundSynth, ClipsHaveNoDcOffset) {
  // A falling drum stroke starts with a long half-wave; brown noise wanders.
  for (const char* text :
       {"tone freq=78>58 dur=1.2 amp=0.7 attack=0.003 decay=0.25 sustain=0\n", "noise dur=1 amp=0.7 color=brown\n",
        "sound length=2 loop=1\ntone freq=60 at=1.5 dur=1 decay=0.2 sustain=0\n"}) {
    auto s = render(parse(text));
    EXPECT_LT(std::abs(dc_offset(s)), 2e-4) << text;
  }
}

TEST(SoundSynth, KindsSetTheLevel) {
  // The meter first: a full-scale 997 Hz sine reads -3.01 LUFS.
  std::vector<float> sine(static_cast<std::size_t>(kSampleRate) * 2);
  for (std::size_t i = 0; i < sine.size(); ++i)
    sine[i] = static_cast<float>(std::sin(2 * 3.14159265358979 * 997 * i / kSampleRate));
  EXPECT_NEAR(measure_loudness(sine, false).integrated, -3.01, 0.05);
  EXPECT_NEAR(measure_loudness(sine, false).momentary_max, -3.01, 0.05);
  // Effects are held to their loudest 400 ms, music to its whole length,
  // whatever the recipe's own amplitudes.
  struct Case {
    const char* text;
    double lufs;
    bool integrated;
  };
  for (const Case& c :
       {Case{"sound kind=tap\ntone freq=900 dur=0.2 amp=0.05 decay=0.03 sustain=0\n", -20, false},
        Case{"sound kind=reward\ntone freq=900 dur=0.5 amp=0.9 decay=0.15 sustain=0\n", -16, false},
        Case{"sound kind=sting\nnoise dur=1 amp=0.1 color=pink\n", -14, false},
        Case{"sound kind=music length=8 loop=1\nnotes step=1 amp=0.3 : D4 A4 G4 - D4 Eb4 G4 A4\n", -25, true}}) {
    Recipe recipe = parse(c.text);
    auto heard = measure_loudness(render(recipe), recipe.loop);
    EXPECT_NEAR(c.integrated ? heard.integrated : heard.momentary_max, c.lufs, 0.1) << c.text;
  }
}

TEST(SoundSynth, NoteLevelsAndVariation) {
  auto r = parse("notes step=0.5 amp=0.4 : C4:0.5 D4*2:1.5 E4\n");
  ASSERT_EQ(r.layers.size(), 3u);
  EXPECT_DOUBLE_EQ(r.layers[0].amp, 0.2);
  EXPECT_DOUBLE_EQ(r.layers[1].amp, 0.6);
  EXPECT_DOUBLE_EQ(r.layers[2].at, 1.5);
  EXPECT_NE(r.layers[0].seed, r.layers[2].seed);  // each string is struck differently
  auto varied = parse("notes step=0.5 amp=0.4 vary=0.3 : C4 C4 C4 C4 C4 C4\n");
  double low = 1, high = 0;
  for (const auto& l : varied.layers) low = std::min(low, l.amp), high = std::max(high, l.amp);
  EXPECT_GE(low, 0.4 * 0.7);
  EXPECT_LE(high, 0.4);
  EXPECT_GT(high - low, 0.02);
}

TEST(SoundSynth, CrossfadedLayerRunsOnOverTheLoopPoint) {
  // A layer that fills a loop: faded in and out it dips at the loop point,
  // crossfaded into itself it holds its level all the way round. Noise and a
  // steady tone (which matches itself over the loop point) alike.
  auto spread = [](const std::string& text) {
    auto curve = momentary_curve(render(parse(text)), true, kSampleRate / 100);
    auto [low, high] = std::minmax_element(curve.begin(), curve.end());
    return *high - *low;
  };
  EXPECT_GT(spread("sound length=6 loop=1\nnoise dur=6 amp=0.3 color=pink attack=1 release=1\n"), 6.0);
  EXPECT_LT(spread("sound length=6 loop=1\nnoise dur=6 amp=0.3 color=pink crossfade=1.5\n"), 1.0);
  EXPECT_LT(spread("sound length=6 loop=1\ntone freq=110 dur=6 amp=0.3 crossfade=1.5\n"), 0.3);
}

TEST(SoundSynth, SilenceAfterTheLastSoundIsCut) {
  auto s = render(parse("sound reverb=0.3 room=0.7\npluck freq=D4 dur=3 amp=0.4\n"));
  EXPECT_LT(trailing_silence(s), 0.05);
  EXPECT_LT(s.size(), static_cast<std::size_t>(kSampleRate * 4));
  // A set length stays as it is.
  EXPECT_EQ(render(parse("sound length=2\ntone freq=440 dur=0.1\n")).size(), static_cast<std::size_t>(kSampleRate * 2));
}

TEST(SoundSynth, NotesBecomeOneLayerEach) {
  auto r = parse("notes voice=pluck step=0.5 amp=0.3 : C4 - E4*2 G4\n");
  ASSERT_EQ(r.layers.size(), 3u);
  EXPECT_DOUBLE_EQ(r.layers[0].at, 0.0);
  EXPECT_DOUBLE_EQ(r.layers[1].at, 1.0);
  EXPECT_DOUBLE_EQ(r.layers[2].at, 2.0);
  EXPECT_NEAR(r.layers[2].freq.from, 392.0, 0.1);
  EXPECT_DOUBLE_EQ(r.layers[2].amp, 0.3);
}

TEST(SoundSynth, LoopFoldsTheTailOntoTheStart) {
  const char* text = "sound length=1 loop=LOOP\ntone freq=440 at=0.9 dur=0.3 attack=0 release=0\n";
  auto once = render(parse(std::string(text).replace(std::string(text).find("LOOP"), 4, "0")));
  auto looped = render(parse(std::string(text).replace(std::string(text).find("LOOP"), 4, "1")));
  ASSERT_EQ(once.size(), 44100u);
  ASSERT_EQ(looped.size(), 44100u);
  EXPECT_EQ(once[2000], 0.0f);    // the tone starts at 0.9 s
  EXPECT_NE(looped[2000], 0.0f);  // and rings on into the next turn
}

TEST(SoundSynth, RenderingIsDeterministicAndLimited) {
  const char* text = "noise dur=0.5 amp=3 color=pink\ncrackle dur=0.5 density=200 amp=1\n";
  auto a = render(parse(text));
  auto b = render(parse(text));
  EXPECT_EQ(a, b);
  for (float v : a) ASSERT_LE(std::abs(v), 0.971f);
}

TEST(SoundSynth, TheBuildCheckNamesWhatIsWrong) {
  // Each case renders one recipe, may spoil the result, and checks it
  // against a recipe (the same one unless given): the faults it must report.
  struct Case {
    const char* rendered;
    const char* checked_as;  // nullptr: as rendered
    float offset, scale;     // scale 0: lift the peak to 0.99
    const char* fault;       // nullptr: none
  };
  const char* tap = "sound kind=tap\ntone freq=900 dur=0.3 amp=0.3 decay=0.08 sustain=0\n";
  const char* music = "sound kind=music length=8 loop=1\nnoise dur=8 amp=0.3 color=pink crossfade=2\n";
  for (const Case& c : {
           Case{tap, nullptr, 0, 1, nullptr},
           Case{tap, "sound kind=sting\ntone freq=900\n", 0, 1, "but sting sounds are -14.0 +-1.0"},
           Case{tap, "tone freq=900\n", 0, 1, "its 'sound' line names no 'kind'"},
           Case{tap, nullptr, 0.01f, 1, "DC offset 0.0100"},
           Case{tap, nullptr, 0, 0, "peaks at -0.1 dBFS, above -1 dBFS"},
           Case{"sound kind=tap length=2\ntone freq=900 dur=0.3 amp=0.3 decay=0.08 sustain=0\n", nullptr, 0, 1,
                "s of silence (at most 0.30)"},
           Case{music, nullptr, 0, 1, nullptr},
           Case{"sound kind=music length=8 loop=1\nnoise dur=8 amp=0.3 color=pink attack=2 release=2\n", nullptr, 0, 1,
                "at its loop point"},
       }) {
    auto samples = render(parse(c.rendered));
    float scale = c.scale != 0 ? c.scale : static_cast<float>(0.99 / peak_level(samples));
    for (float& v : samples) v = v * scale + c.offset;
    Recipe as = parse(c.checked_as ? c.checked_as : c.rendered);
    auto faults = sound_faults(as, measure_sound(as, samples));
    std::string all;
    for (const auto& f : faults) all += f + "\n";
    if (c.fault) {
      EXPECT_NE(all.find(c.fault), std::string::npos) << c.rendered << "reported:\n" << all;
    } else {
      EXPECT_EQ(all, "") << c.rendered;
    }
  }
}

TEST(SoundSynth, WavReadsBack) {
  std::vector<float> samples = {0.0f, 0.5f, -0.25f, 0.891f};
  std::vector<float> back;
  std::string error;
  ASSERT_TRUE(decode_wav(encode_wav(samples), back, error)) << error;
  ASSERT_EQ(back.size(), samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i) EXPECT_NEAR(back[i], samples[i], 1.0 / 32767);
  EXPECT_FALSE(decode_wav({'R', 'I', 'F', 'F'}, back, error));
  EXPECT_EQ(error, "not a WAV file");
}

TEST(SoundSynth, WavHeader) {
  auto wav = encode_wav({0.0f, 1.0f, -1.0f});
  ASSERT_EQ(wav.size(), 44u + 6u);
  EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
  EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(wav[24] | wav[25] << 8 | wav[26] << 16, 44100);
  EXPECT_EQ(wav[34], 16);  // bits per sample
  EXPECT_EQ(wav[46] | wav[47] << 8, 32767);
  EXPECT_EQ(wav[48] | wav[49] << 8, 0x8001);
}
