// The desktop mixer: a burst of one sound plays a few copies at most, a song
// started again plays once, and the voices are turned down so that their sum
// never goes past full scale.
#include "platform/sdl/audio.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/assets.h"
#include "platform/scene_object.h"

namespace karakuri::desktop {
namespace {

TEST(Mixing, VolumeKeepsTheSumWithinFullScale) {
  struct Case {
    double peaks;
    int volume;
  };
  for (Case c : {Case{0, 128}, Case{0.5, 128}, Case{1.0, 128}, Case{1.5, 85}, Case{2.0, 64}, Case{10.0, 12}}) {
    EXPECT_EQ(mix_volume(c.peaks), c.volume) << c.peaks;
    EXPECT_LE(c.peaks * mix_volume(c.peaks), 128.0) << c.peaks;
  }
  const std::vector<std::int16_t> samples = {0, 1000, -16384, 200};
  EXPECT_DOUBLE_EQ(peak_of(samples.data(), samples.size()), 0.5);
}

// A mono 16-bit WAV of `seconds` of a square wave at `amplitude` of full scale.
void write_wav(const std::filesystem::path& path, double amplitude, double seconds) {
  const std::uint32_t rate = 44100;
  const auto count = static_cast<std::uint32_t>(rate * seconds);
  std::ostringstream data;
  for (std::uint32_t i = 0; i < count; ++i) {
    auto v = static_cast<std::int16_t>((i / 50 % 2 ? 1 : -1) * amplitude * 32767);
    data.write(reinterpret_cast<const char*>(&v), 2);
  }
  std::string pcm = data.str();
  auto u32 = [](std::ostream& o, std::uint32_t v) { o.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [](std::ostream& o, std::uint16_t v) { o.write(reinterpret_cast<const char*>(&v), 2); };
  std::ofstream out(path, std::ios::binary);
  out << "RIFF";
  u32(out, static_cast<std::uint32_t>(36 + pcm.size()));
  out << "WAVEfmt ";
  u32(out, 16), u16(out, 1), u16(out, 1), u32(out, rate), u32(out, rate * 2), u16(out, 2), u16(out, 16);
  out << "data";
  u32(out, static_cast<std::uint32_t>(pcm.size()));
  out << pcm;
}

class Mixer : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / ("karakuri-mixer-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // WAV data under the game's file names: the mixer reads the format from
    // the file's header.
    write_wav(dir / "lantern.ogg", 0.5, 5);
    write_wav(dir / "song.ogg", 0.5, 5);
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);  // no sound card needed
    mixer = std::make_unique<MixerAudio>(dir.string(), false, err);
    if (!mixer->open()) GTEST_SKIP() << "no audio device: " << err.str();
  }
  void TearDown() override {
    mixer.reset();
    std::filesystem::remove_all(dir);
  }
  std::filesystem::path dir;
  std::ostringstream err;
  std::unique_ptr<MixerAudio> mixer;
  SoundRegistry sounds;
  SceneObject player{"Player"};
};

TEST_F(Mixer, TwentyTapsPlayAFewCopiesTurnedDown) {
  Sound lantern = sounds.intern("lantern");
  mixer->play(player, lantern, 0);
  EXPECT_EQ(mixer->volume(), 128) << "one copy at half scale fits";
  for (int tap = 1; tap < 20; ++tap) mixer->play(player, lantern, 0);
  EXPECT_EQ(mixer->copies_playing(lantern), MixerAudio::kMaxCopies);
  EXPECT_LE(MixerAudio::kMaxCopies * 0.5 * mixer->volume(), 128.0) << "the sum never clips";
  EXPECT_EQ(err.str(), "");
}

TEST_F(Mixer, ARestartedSongPlaysOnce) {
  Sound song = sounds.intern("song");
  for (int tap = 0; tap < 5; ++tap) mixer->restart(player, song, 0);
  EXPECT_EQ(mixer->copies_playing(song), 1);
}

TEST_F(Mixer, DecodedSoundsBeyondTheBudgetAreReleasedUnlessTheyPlay) {
  // Eight sounds of 5 s, each about 0.9 MB decoded (stereo at 44.1 kHz):
  // twice the budget.
  std::vector<Sound> clips;
  for (int i = 0; i < 8; ++i) {
    write_wav(dir / ("clip" + std::to_string(i) + ".ogg"), 0.1, 5);
    clips.push_back(sounds.intern("clip" + std::to_string(i)));
  }
  for (Sound clip : clips) mixer->play(player, clip, 0);
  EXPECT_GT(mixer->clip_bytes(), MixerAudio::kClipBudget) << "all of them play, so none is released";
  for (Sound clip : clips) EXPECT_EQ(mixer->copies_playing(clip), 1);
  Mix_HaltChannel(-1);  // they have ended
  mixer->play(player, clips[0], 0);
  EXPECT_LE(mixer->clip_bytes(), MixerAudio::kClipBudget);
  EXPECT_EQ(mixer->copies_playing(clips[0]), 1);
  mixer->play(player, clips[1], 0);  // released above: loaded again
  EXPECT_EQ(mixer->copies_playing(clips[1]), 1);
  EXPECT_LE(mixer->clip_bytes(), MixerAudio::kClipBudget);
  EXPECT_EQ(err.str(), "");
}

// The sounds a tap may play, decoded ahead one a call: not a file too large
// to decode in one turn, and not past half the budget; what did not play
// goes first when the budget is full.
TEST_F(Mixer, SoundsAheadAreDecodedOneACallWithinHalfTheBudget) {
  // 0.3 s of mono WAV is 26 KB of file and about 53 KB decoded.
  std::vector<Sound> small;
  for (int i = 0; i < 3; ++i) {
    write_wav(dir / ("tap" + std::to_string(i) + ".ogg"), 0.1, 0.3);
    small.push_back(sounds.intern("tap" + std::to_string(i)));
  }
  Sound lantern = sounds.intern("lantern");  // 5 s: 441 KB of file
  Sound missing = sounds.intern("missing");  // no file: said when it plays
  const std::vector<Sound> next = {lantern, small[0], missing, small[1], small[0], small[2]};
  for (Sound s : small) EXPECT_FALSE(mixer->decoded(s));
  EXPECT_FALSE(mixer->decode_ahead(next));
  EXPECT_TRUE(mixer->decoded(small[0]));
  EXPECT_FALSE(mixer->decoded(small[1]));
  EXPECT_FALSE(mixer->decode_ahead(next));
  EXPECT_FALSE(mixer->decode_ahead(next));
  EXPECT_TRUE(mixer->decode_ahead(next)) << "all of them are decoded";
  for (Sound s : small) EXPECT_TRUE(mixer->decoded(s));
  EXPECT_FALSE(mixer->decoded(lantern));
  EXPECT_EQ(err.str(), "");
  // Playing one decoded ahead decodes nothing more.
  const std::size_t bytes = mixer->clip_bytes();
  mixer->play(player, small[1], 0);
  EXPECT_EQ(mixer->clip_bytes(), bytes);
  EXPECT_EQ(mixer->copies_playing(small[1]), 1);

  // A sound decoded ahead after big0 played, then kept sounds past half
  // the budget: nothing more is decoded ahead.
  auto play_big = [&](const std::string& name, double seconds) {
    write_wav(dir / (name + ".ogg"), 0.1, seconds);
    mixer->play(player, sounds.intern(name), 0);
    return sounds.intern(name);
  };
  Sound big0 = play_big("big0", 5);  // about 0.9 MB decoded
  write_wav(dir / "late.ogg", 0.1, 0.3);
  Sound late = sounds.intern("late");
  EXPECT_FALSE(mixer->decode_ahead({late}));
  EXPECT_TRUE(mixer->decoded(late));
  play_big("big1", 5);
  play_big("big2", 5);
  ASSERT_GT(mixer->clip_bytes(), MixerAudio::kClipBudget / 2);
  write_wav(dir / "later.ogg", 0.1, 0.3);
  EXPECT_TRUE(mixer->decode_ahead({sounds.intern("later")}));
  EXPECT_FALSE(mixer->decoded(sounds.intern("later")));
  // Just past the whole budget (8 s more: about 75 KB over) the sounds
  // decoded ahead that never played go first, even `late`, decoded after
  // big0 played; tap1 and big0, which played, stay.
  Mix_HaltChannel(-1);
  play_big("long", 8);
  EXPECT_LE(mixer->clip_bytes(), MixerAudio::kClipBudget);
  EXPECT_FALSE(mixer->decoded(late));
  EXPECT_TRUE(mixer->decoded(small[1]));
  EXPECT_TRUE(mixer->decoded(big0));
  EXPECT_EQ(err.str(), "");
}

TEST_F(Mixer, TheMusicPeakComesFromTheFileBesideIt) {
  struct Case {
    const char* peak_file;  // nullptr: none
    int volume;             // with the lantern (peak 0.5) playing over it
  };
  mixer.reset();  // one mixer at a time
  // Music is read as what its name says: a real Ogg Vorbis file of the game.
  const std::filesystem::path game_sound = std::filesystem::path(KARAKURI_GAME_SOUNDS) / "GAME.ogg";
  if (!std::filesystem::exists(game_sound)) GTEST_SKIP() << "the game's sounds were not built";
  std::filesystem::copy_file(game_sound, dir / "loop.ogg");
  for (const Case& c : {Case{"0.25\n", 128}, Case{nullptr, 85}, Case{"loud\n", 85}}) {
    std::filesystem::remove(dir / "loop.peak");
    if (c.peak_file) std::ofstream(dir / "loop.peak") << c.peak_file;
    MixerAudio fresh(dir.string(), false, err);
    fresh.set_music(sounds.intern("loop"));
    fresh.play(player, sounds.intern("lantern"), 0);
    EXPECT_EQ(fresh.volume(), c.volume) << (c.peak_file ? c.peak_file : "no peak file");
  }
}

// The browser opens the sound device after the first frame: until then
// nothing plays, and the music the scene asked for starts when it opens.
TEST_F(Mixer, ADeviceOpenedLaterStartsTheMusicWantedMeanwhile) {
  mixer.reset();  // one mixer at a time
  const std::filesystem::path game_sound = std::filesystem::path(KARAKURI_GAME_SOUNDS) / "GAME.ogg";
  if (!std::filesystem::exists(game_sound)) GTEST_SKIP() << "the game's sounds were not built";
  std::filesystem::copy_file(game_sound, dir / "loop.ogg");
  MixerAudio later(dir.string(), false, err, false);
  Sound lantern = sounds.intern("lantern");
  later.set_music(sounds.intern("loop"));
  later.play(player, lantern, 0);
  EXPECT_FALSE(later.open());
  EXPECT_EQ(later.copies_playing(lantern), 0);
  later.open_device();
  ASSERT_TRUE(later.open()) << err.str();
  EXPECT_EQ(Mix_PlayingMusic(), 1);
  later.play(player, lantern, 0);
  EXPECT_EQ(later.copies_playing(lantern), 1);
  later.open_device();  // a second call changes nothing
  EXPECT_EQ(Mix_PlayingMusic(), 1);
  EXPECT_EQ(err.str(), "");
}

}  // namespace
}  // namespace karakuri::desktop
