/*
 * Plays one-shot sounds and one music loop through SDL_mixer, keeping decoded clips and opened
 * loops by name. A sound passes through start(), which loads the clip, limits its copies, finds
 * room on the channels, lowers the shared volume, plays, and only then trims the cache. The
 * counter plays_ serves as a clock for both clips and channels, so ages are compared by order and
 * not by time. Nothing is loaded or played until open_device() succeeds; the wanted loop and the
 * muted and background flags are remembered until then.
 */
#include "platform/sdl/audio.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <utility>
#include <vector>

#include "platform/scene_object.h"

namespace karakuri::desktop {

namespace {
constexpr int kInitialChannels = 32;
constexpr int kMoreChannels = 16;

// The peak of a 16-bit buffer in the mixer's own byte order, or full scale
// for a format this code does not read.
double peak_of_buffer(const Uint8* bytes, Uint32 length, SDL_AudioFormat format) {
  if (format != AUDIO_S16SYS) return 1.0;
  // The length is in bytes, two per sample. Samples of both stereo channels lie interleaved, so
  // the result is the louder side's peak.
  return peak_of(reinterpret_cast<const std::int16_t*>(bytes), length / sizeof(std::int16_t));
}
}  // namespace

int mix_volume(double peak_sum) {
  if (peak_sum <= 1.0) return MIX_MAX_VOLUME;
  // Rounded down so the total stays within full scale: a sum of 2.5 gives 128 / 2.5 = 51.2, so 51,
  // and 51 * 2.5 is still below 128.
  return static_cast<int>(std::floor(MIX_MAX_VOLUME / peak_sum));
}

double peak_of(const std::int16_t* samples, std::size_t count) {
  int peak = 0;
  // Worked out in int because the magnitude of -32768 does not fit in 16 bits. That sample gives
  // exactly 1.0; an empty buffer gives 0.
  for (std::size_t i = 0; i < count; ++i) peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
  return static_cast<double>(peak) / 32768.0;
}

MixerAudio::MixerAudio(std::string sound_dir, bool muted, std::ostream& err, bool open_now)
    : sound_dir_(std::move(sound_dir)), err_(err), muted_(muted) {
  if (open_now) open_device();
}

void MixerAudio::open_device() {
  if (open_ || tried_) return;
  // Set before the first attempt, so a failed device is neither retried nor reported again.
  tried_ = true;
  if (SDL_WasInit(SDL_INIT_AUDIO) == 0 && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    err_ << "karakuri: no sound: " << SDL_GetError() << "\n";
    return;
  }
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    err_ << "karakuri: no sound: " << Mix_GetError() << "\n";
    return;
  }
  // Must be set before the calls below, since balance() and set_music() do no mixer work while the
  // device is closed. They apply the remembered mute state and start the loop asked for earlier.
  open_ = true;
  channels_ = Mix_AllocateChannels(kInitialChannels);
  started_.assign(static_cast<std::size_t>(channels_), 0);
  set_muted(muted_);
  if (current_music_) set_music(current_music_);
}

MixerAudio::~MixerAudio() {
  if (!open_) return;
  // Playback is halted before the clips and loops are freed, and the device is closed last. A null
  // entry stands for a load that failed.
  Mix_HaltMusic();
  Mix_HaltChannel(-1);
  for (auto& [name, m] : music_)
    if (m) Mix_FreeMusic(m);
  for (auto& [name, c] : chunks_)
    if (c.chunk) Mix_FreeChunk(c.chunk);
  Mix_CloseAudio();
}

Mix_Chunk* MixerAudio::chunk(const std::string& name, bool ahead) {
  auto it = chunks_.find(name);
  if (it != chunks_.end()) {
    // Decoding ahead does not count as a start, so it leaves the age of a kept clip alone.
    if (!ahead) it->second.last_started = ++plays_;
    return it->second.chunk;
  }
  Mix_Chunk* c = Mix_LoadWAV(path(name).c_str());
  if (!c) err_ << "karakuri: cannot load the sound '" << name << "': " << Mix_GetError() << "\n";
  // Not started yet: the first to go when the budget is full.
  chunks_.emplace(name, Clip{c, ahead ? 0 : ++plays_});
  if (c) {
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    // Mix_LoadWAV converts clips to the device's output format, so that format, and not the
    // file's, tells how to read the buffer.
    Mix_QuerySpec(&frequency, &format, &channels);
    chunk_peaks_[c] = peak_of_buffer(c->abuf, c->alen, format);
    clip_bytes_ += c->alen;
  }
  return c;
}

bool MixerAudio::decode_ahead(const std::vector<Sound>& sounds) {
  if (!open_) return true;
  for (Sound sound : sounds) {
    if (!sound || chunks_.count(sound->name) || not_ahead_.count(sound->name)) continue;
    // Checked before the load, so one clip may still carry the total past half the budget. True
    // here means there is nothing more to do for now, not that each sound is decoded.
    if (clip_bytes_ > kClipBudget / 2) return true;
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path(sound->name), ec);
    if (ec || size > kAheadFileBytes) {
      // A missing file is reported when the sound plays.
      not_ahead_.insert(sound->name);
      continue;
    }
    chunk(sound->name, true);
    // One clip per call keeps each turn short; false asks the caller to come again.
    return false;
  }
  return true;
}

bool MixerAudio::decoded(Sound sound) const {
  auto it = sound ? chunks_.find(sound->name) : chunks_.end();
  return it != chunks_.end() && it->second.chunk;
}

bool MixerAudio::open_music_ahead(Sound loop) {
  if (!open_ || !loop || music_.count(loop->name)) return false;
  music(loop->name);
  return true;
}

void MixerAudio::trim_clips() {
  if (clip_bytes_ <= kClipBudget) return;
  // Works on a sorted copy of the names because entries are erased from the map on the way. Clips
  // decoded ahead and never started have age 0 and go first.
  std::vector<std::pair<std::uint64_t, std::string>> by_age;
  for (auto& [name, clip] : chunks_)
    if (clip.chunk) by_age.emplace_back(clip.last_started, name);
  std::sort(by_age.begin(), by_age.end());
  for (auto& [age, name] : by_age) {
    if (clip_bytes_ <= kClipBudget) break;
    Mix_Chunk* c = chunks_[name].chunk;
    bool playing = false;
    // Mix_GetChunk can still return the last clip of a channel that has finished, so Mix_Playing
    // is needed too. Clips in use are skipped, which can leave the total over the budget until a
    // later start.
    for (int ch = 0; ch < channels_ && !playing; ++ch) playing = Mix_Playing(ch) && Mix_GetChunk(ch) == c;
    if (playing) continue;
    clip_bytes_ -= c->alen;
    chunk_peaks_.erase(c);
    Mix_FreeChunk(c);
    chunks_.erase(name);
  }
}

Mix_Music* MixerAudio::music(const std::string& name) {
  auto it = music_.find(name);
  if (it != music_.end()) return it->second;
  Mix_Music* m = Mix_LoadMUS(path(name).c_str());
  if (!m) err_ << "karakuri: cannot load the music '" << name << "': " << Mix_GetError() << "\n";
  music_.emplace(name, m);
  // The loop's peak, measured by the build; full scale (every other voice
  // turned down the most) when it is not there.
  double peak = 1.0;
  std::ifstream in(sound_dir_ + "/" + name + ".peak");
  if (double measured = 0; in >> measured && measured >= 0 && measured <= 2) peak = measured;
  music_peaks_[name] = peak;
  return m;
}

void MixerAudio::play(const SceneObject&, Sound sound, double) { start(sound, false); }

void MixerAudio::restart(const SceneObject&, Sound sound, double) { start(sound, true); }

void MixerAudio::start(Sound sound, bool restart) {
  if (!open_ || !sound) return;
  Mix_Chunk* c = chunk(sound->name);
  if (!c) return;
  // The copies of this sound that play: stopped for a restart, else the
  // oldest gives way once there are kMaxCopies.
  int copies = 0, oldest = -1;
  for (int ch = 0; ch < channels_; ++ch) {
    if (!Mix_Playing(ch) || Mix_GetChunk(ch) != c) continue;
    if (restart) {
      Mix_HaltChannel(ch);
      continue;
    }
    ++copies;
    // With copies started at 5, 9 and 7, the one numbered 5 gives way to the new sound.
    if (oldest < 0 || started_[static_cast<std::size_t>(ch)] < started_[static_cast<std::size_t>(oldest)]) oldest = ch;
  }
  if (copies >= kMaxCopies) Mix_HaltChannel(oldest);
  // Never cut another sound that plays: when every channel is busy, add more.
  if (Mix_Playing(-1) >= channels_) {
    channels_ = Mix_AllocateChannels(channels_ + kMoreChannels);
    started_.resize(static_cast<std::size_t>(channels_), 0);
  }
  // Turned down first, counting the new voice, so it never starts too loud.
  balance(c);
  int channel = Mix_PlayChannel(-1, c, 0);
  if (channel < 0) {
    err_ << "karakuri: cannot play '" << sound->name << "': " << Mix_GetError() << "\n";
    return;
  }
  started_[static_cast<std::size_t>(channel)] = ++plays_;
  // Runs after the new sound has its channel, so its own clip counts as playing and is not
  // released.
  trim_clips();
}

double MixerAudio::chunk_peak(const Mix_Chunk* c) const {
  auto it = chunk_peaks_.find(c);
  return it == chunk_peaks_.end() ? 1.0 : it->second;
}

void MixerAudio::balance(const Mix_Chunk* starting) {
  if (!open_) return;
  // For a loop peaking at 0.6, playing clips at 0.5 and 0.4 and a starting one at 0.5, the sum is
  // 2.0 and every voice gets volume 64.
  double sum = current_music_ ? music_peak_ : 0;
  for (int ch = 0; ch < channels_; ++ch)
    if (Mix_Playing(ch)) sum += chunk_peak(Mix_GetChunk(ch));
  if (starting) sum += chunk_peak(starting);
  volume_ = mix_volume(sum);
  // Muting only sets the output to 0: sounds and music keep running, and volume_ keeps the
  // balanced value for when the sound returns.
  int v = muted_ ? 0 : volume_;
  Mix_Volume(-1, v);
  Mix_VolumeMusic(v);
}

void MixerAudio::refresh() { balance(nullptr); }

int MixerAudio::copies_playing(Sound sound) const {
  if (!open_ || !sound) return 0;
  auto it = chunks_.find(sound->name);
  if (it == chunks_.end() || !it->second.chunk) return 0;
  int copies = 0;
  for (int ch = 0; ch < channels_; ++ch)
    if (Mix_Playing(ch) && Mix_GetChunk(ch) == it->second.chunk) ++copies;
  return copies;
}

void MixerAudio::set_music(Sound loop) {
  current_music_ = loop;
  music_peak_ = 0;
  if (!open_) return;
  if (!loop) {
    Mix_HaltMusic();
    return;
  }
  Mix_Music* m = music(loop->name);
  if (!m) {
    current_music_ = nullptr;
    Mix_HaltMusic();
    return;
  }
  music_peak_ = music_peaks_[loop->name];
  // Comes after the loop's peak is known and before it plays, so the loop starts at the lowered
  // volume.
  balance(nullptr);
  if (Mix_PlayMusic(m, -1) != 0) {
    err_ << "karakuri: cannot play the music '" << loop->name << "': " << Mix_GetError() << "\n";
    return;
  }
  // set_in_background() acts only when its flag changes, so a loop started in the background has
  // to be paused here.
  if (background_) Mix_PauseMusic();
}

void MixerAudio::set_muted(bool muted) {
  muted_ = muted;
  balance(nullptr);
}

void MixerAudio::set_in_background(bool background) {
  if (background == background_) return;
  // Kept even while the device is closed, so a loop started by a later open_device() begins
  // paused. Only the music is paused; one-shot sounds play on to their end.
  background_ = background;
  if (!open_) return;
  if (background)
    Mix_PauseMusic();
  else
    Mix_ResumeMusic();
}

}  // namespace karakuri::desktop
