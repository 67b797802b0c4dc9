#include "platform/sdl/audio.h"

#include <SDL.h>

#include <ostream>

#include "platform/scene_object.h"

namespace karakuri::desktop {

namespace {
constexpr int kInitialChannels = 32;
constexpr int kMoreChannels = 16;
}  // namespace

MixerAudio::MixerAudio(std::string sound_dir, bool muted, std::ostream& err)
    : sound_dir_(std::move(sound_dir)), err_(err), muted_(muted) {
  if (SDL_WasInit(SDL_INIT_AUDIO) == 0 && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    err_ << "karakuri: no sound: " << SDL_GetError() << "\n";
    return;
  }
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    err_ << "karakuri: no sound: " << Mix_GetError() << "\n";
    return;
  }
  open_ = true;
  channels_ = Mix_AllocateChannels(kInitialChannels);
  set_muted(muted);
}

MixerAudio::~MixerAudio() {
  if (!open_) return;
  Mix_HaltMusic();
  Mix_HaltChannel(-1);
  for (auto& [name, m] : music_)
    if (m) Mix_FreeMusic(m);
  for (auto& [name, c] : chunks_)
    if (c) Mix_FreeChunk(c);
  Mix_CloseAudio();
}

Mix_Chunk* MixerAudio::chunk(const std::string& name) {
  auto it = chunks_.find(name);
  if (it != chunks_.end()) return it->second;
  Mix_Chunk* c = Mix_LoadWAV(path(name).c_str());
  if (!c) err_ << "karakuri: cannot load the sound '" << name << "': " << Mix_GetError() << "\n";
  chunks_.emplace(name, c);
  return c;
}

Mix_Music* MixerAudio::music(const std::string& name) {
  auto it = music_.find(name);
  if (it != music_.end()) return it->second;
  Mix_Music* m = Mix_LoadMUS(path(name).c_str());
  if (!m) err_ << "karakuri: cannot load the music '" << name << "': " << Mix_GetError() << "\n";
  music_.emplace(name, m);
  return m;
}

void MixerAudio::play(const SceneObject&, Sound sound, double) {
  if (!open_ || !sound) return;
  Mix_Chunk* c = chunk(sound->name);
  if (!c) return;
  // Never cut a sound that plays: when every channel is busy, add more.
  if (Mix_Playing(-1) >= channels_) {
    channels_ = Mix_AllocateChannels(channels_ + kMoreChannels);
    set_muted(muted_);  // new channels start at full volume
  }
  if (Mix_PlayChannel(-1, c, 0) < 0)
    err_ << "karakuri: cannot play '" << sound->name << "': " << Mix_GetError() << "\n";
}

void MixerAudio::set_music(Sound loop) {
  current_music_ = loop;
  if (!open_) return;
  if (!loop) {
    Mix_HaltMusic();
    return;
  }
  Mix_Music* m = music(loop->name);
  if (!m) {
    Mix_HaltMusic();
    return;
  }
  if (Mix_PlayMusic(m, -1) != 0) {
    err_ << "karakuri: cannot play the music '" << loop->name << "': " << Mix_GetError() << "\n";
    return;
  }
  if (background_) Mix_PauseMusic();
}

void MixerAudio::set_muted(bool muted) {
  muted_ = muted;
  if (!open_) return;
  Mix_Volume(-1, muted ? 0 : MIX_MAX_VOLUME);
  Mix_VolumeMusic(muted ? 0 : MIX_MAX_VOLUME);
}

void MixerAudio::set_in_background(bool background) {
  if (background == background_) return;
  background_ = background;
  if (!open_) return;
  if (background)
    Mix_PauseMusic();
  else
    Mix_ResumeMusic();
}

}  // namespace karakuri::desktop
