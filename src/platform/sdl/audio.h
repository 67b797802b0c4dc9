// Sound output through SDL2_mixer: one-shot sounds overlap on free channels,
// the music loop follows the scene, and the music pauses while the window is
// minimised or the app is in the background.
//
// Bursts stay clean: at most kMaxCopies copies of one sound play at once
// (a further one replaces the oldest), and every voice, music included, is
// turned down together so that the loudest possible sum of what plays never
// goes past full scale. Each sound's peak is measured when it is loaded; a
// music loop's comes from NAME.peak beside it (written by the build), as the
// loop is streamed and never decoded whole.
//
// Decoded sounds are kept for the next time they play, within a budget
// (kClipBudget bytes): beyond it the least recently started sounds that
// do not play are released. A sound is decoded whole (the game's "GAME"
// jingle takes 15-60 ms in the browser), so the game decodes the sounds a
// tap may play ahead, in a turn when nothing moves on screen.
#pragma once

#include <SDL_mixer.h>

#include <cstdint>
#include <iosfwd>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/services.h"

namespace karakuri::desktop {

// The volume (0 .. MIX_MAX_VOLUME) for every voice when voices whose peaks
// (0 .. 1 of full scale) add up to `peak_sum` play together: full volume
// while the sum fits, else turned down just enough that it never clips.
int mix_volume(double peak_sum);

// The peak of 16-bit signed samples, 0 .. 1 of full scale.
double peak_of(const std::int16_t* samples, std::size_t count);

class MixerAudio final : public AudioOut {
 public:
  static constexpr int kMaxCopies = 3;
  static constexpr std::size_t kClipBudget = std::size_t{4} << 20;

  // `sound_dir` holds NAME.ogg for every sound. When the audio device cannot
  // be opened the game goes on silently (with one message on `err`). With
  // `open_now` false the device opens only at open_device(): until then
  // sounds are not played and the music wanted is remembered.
  MixerAudio(std::string sound_dir, bool muted, std::ostream& err, bool open_now = true);
  ~MixerAudio() override;
  MixerAudio(const MixerAudio&) = delete;
  MixerAudio& operator=(const MixerAudio&) = delete;

  void play(const SceneObject& player, Sound sound, double time) override;
  void restart(const SceneObject& player, Sound sound, double time) override;
  void set_music(Sound loop) override;
  // Turns the voices up again as sounds end; called once a frame.
  void refresh();
  // How many copies of `sound` play now, and the volume every voice has.
  int copies_playing(Sound sound) const;
  int volume() const { return volume_; }
  // Bytes of decoded sounds kept now.
  std::size_t clip_bytes() const { return clip_bytes_; }

  // Decodes ahead the first of `sounds` not decoded yet whose file is at
  // most kAheadFileBytes (a song is left for when it plays: decoding it
  // whole takes too long for one turn), while the sounds kept fill at most
  // half the budget, so sounds ahead never push out ones that played. A
  // sound decoded ahead that has not played is the first to be released.
  // Returns true when nothing is left to decode of `sounds`.
  static constexpr std::size_t kAheadFileBytes = std::size_t{32} << 10;
  bool decode_ahead(const std::vector<Sound>& sounds);
  // Opens a music loop ahead (its stream; nothing is decoded), so starting
  // it later costs nothing. Returns whether it was opened now.
  bool open_music_ahead(Sound loop);
  // Whether a sound is decoded and kept now.
  bool decoded(Sound sound) const;

  bool open() const { return open_; }
  // Opens the audio device (once) and starts the music wanted meanwhile.
  void open_device();
  bool muted() const { return muted_; }
  void set_muted(bool muted);
  // Pauses the music while the game is not seen, and resumes it.
  void set_in_background(bool background);

 private:
  // The decoded sound, loaded now where it is not kept; `ahead` loads it
  // as not yet started.
  Mix_Chunk* chunk(const std::string& name, bool ahead = false);
  // Releases the least recently started sounds that do not play while the
  // kept ones are over the budget.
  void trim_clips();
  Mix_Music* music(const std::string& name);
  void start(Sound sound, bool restart);
  // Sets every voice to the volume that keeps what plays from clipping.
  void balance(const Mix_Chunk* starting);
  double chunk_peak(const Mix_Chunk* chunk) const;
  std::string path(const std::string& name) const { return sound_dir_ + "/" + name + ".ogg"; }

  std::string sound_dir_;
  std::ostream& err_;
  bool open_ = false;
  bool tried_ = false;  // open_device() ran
  bool muted_ = false;
  bool background_ = false;
  int channels_ = 0;
  struct Clip {
    Mix_Chunk* chunk = nullptr;  // nullptr: failed to load (reported once)
    std::uint64_t last_started = 0;
  };
  std::unordered_map<std::string, Clip> chunks_;
  std::unordered_set<std::string> not_ahead_;  // files too large to decode ahead
  std::size_t clip_bytes_ = 0;
  std::unordered_map<std::string, Mix_Music*> music_;
  std::unordered_map<const Mix_Chunk*, double> chunk_peaks_;
  std::unordered_map<std::string, double> music_peaks_;
  Sound current_music_ = nullptr;
  double music_peak_ = 0;               // the peak of the loop that plays
  std::vector<std::uint64_t> started_;  // per channel: when its sound began, in play order
  std::uint64_t plays_ = 0;
  int volume_ = MIX_MAX_VOLUME;
};

}  // namespace karakuri::desktop

namespace karakuri::desktop {

// No sound at all: screenshots and contact sheets stay quiet.
class Silence final : public AudioOut {
 public:
  void play(const SceneObject&, Sound, double) override {}
  void restart(const SceneObject&, Sound, double) override {}
  void set_music(Sound) override {}
};

}  // namespace karakuri::desktop
