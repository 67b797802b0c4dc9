// Sound output through SDL2_mixer: one-shot sounds overlap on free channels,
// the music loop follows the scene, and the music pauses while the window is
// minimised or the app is in the background.
#pragma once

#include <SDL_mixer.h>

#include <iosfwd>
#include <string>
#include <unordered_map>

#include "platform/services.h"

namespace karakuri::desktop {

class MixerAudio final : public AudioOut {
 public:
  // `sound_dir` holds NAME.ogg for every sound. When the audio device cannot
  // be opened the game goes on silently (with one message on `err`).
  MixerAudio(std::string sound_dir, bool muted, std::ostream& err);
  ~MixerAudio() override;
  MixerAudio(const MixerAudio&) = delete;
  MixerAudio& operator=(const MixerAudio&) = delete;

  void play(const SceneObject& player, Sound sound, double time) override;
  void set_music(Sound loop) override;

  bool open() const { return open_; }
  bool muted() const { return muted_; }
  void set_muted(bool muted);
  // Pauses the music while the game is not seen, and resumes it.
  void set_in_background(bool background);

 private:
  Mix_Chunk* chunk(const std::string& name);
  Mix_Music* music(const std::string& name);
  std::string path(const std::string& name) const { return sound_dir_ + "/" + name + ".ogg"; }

  std::string sound_dir_;
  std::ostream& err_;
  bool open_ = false;
  bool muted_ = false;
  bool background_ = false;
  int channels_ = 0;
  std::unordered_map<std::string, Mix_Chunk*> chunks_;  // nullptr: failed to load (reported once)
  std::unordered_map<std::string, Mix_Music*> music_;
  Sound current_music_ = nullptr;
};

}  // namespace karakuri::desktop

namespace karakuri::desktop {

// No sound at all: screenshots and contact sheets stay quiet.
class Silence final : public AudioOut {
 public:
  void play(const SceneObject&, Sound, double) override {}
  void set_music(Sound) override {}
};

}  // namespace karakuri::desktop
