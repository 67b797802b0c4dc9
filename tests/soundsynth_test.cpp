#include <gtest/gtest.h>

#include <cmath>
#include <string>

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
  EXPECT_EQ(once[2000], 0.0f);         // the tone starts at 0.9 s
  EXPECT_NE(looped[2000], 0.0f);       // and rings on into the next turn
}

TEST(SoundSynth, RenderingIsDeterministicAndLimited) {
  const char* text = "noise dur=0.5 amp=3 color=pink\ncrackle dur=0.5 density=200 amp=1\n";
  auto a = render(parse(text));
  auto b = render(parse(text));
  EXPECT_EQ(a, b);
  for (float v : a) ASSERT_LE(std::abs(v), 0.971f);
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
