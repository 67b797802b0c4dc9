// The engine: one scene at a time, the frame loop, delayed calls, taps and
// hit testing, and the services the controllers use.
//
// Frame order (the one place it is written down):
//   1. time advances by the frame time;
//   2. input: queued taps go to the topmost object that takes touches, and
//      a button calls its bound handlers in order;
//   3. delayed calls that are due run, earliest first, ties in the order
//      they were scheduled; a call never runs in the frame that scheduled it;
//   4. every active controller's frame tick, in scene (draw) order;
//   5. fade components of shown objects (started on first activation);
//   6. the store commits this frame's changes (the player is told when that
//      starts failing and when it works again); the music follows the scene;
//   7. a requested scene change takes effect.
// Rendering, where there is any, happens after the frame.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/assets.h"
#include "platform/component.h"
#include "platform/content.h"
#include "platform/scene_object.h"
#include "platform/services.h"
#include "platform/settings.h"
#include "platform/store.h"

namespace karakuri {

struct Services {
  Store* store;
  AudioOut* audio;
  WebLinks* links;
  AdService* ads;
  Messages* messages;
  Settings* settings = nullptr;  // nullptr: settings in memory only
};

// Services that keep everything in memory and record what the game asked of
// them, for an engine run with no player: the build's tools and fuzzing.
struct RecordingServices {
  MemoryStore store;
  RecordingAudio audio;
  RecordingLinks links;
  RecordingAds ads;
  RecordingMessages messages;
  Services services() { return {&store, &audio, &links, &ads, &messages}; }
};

class SceneLoader;

// An engine, its scene and its services are used from one thread (a second
// engine may run a search on another thread, on a scene of its own).
class Engine {
 public:
  static constexpr float kCanvasWidth = 720;
  static constexpr float kCanvasHeight = 1280;

  Engine(Content content, Services services);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // ---- Scenes ----
  // Loads content/scenes/NAME.json now and starts it. On failure the current
  // scene stays and `error` names the file, the object and the field.
  bool load_scene(std::string_view name, std::string* error = nullptr);
  // Asks for a scene change at the end of the current frame.
  void request_scene(std::string name);
  // What a scene change waits for: while `ready` says no for the requested
  // scene, the change is held over, frame after frame, with the current
  // scene running on (the browser holds the game scene until its pictures
  // have arrived). Without one, a change never waits.
  void set_scene_gate(std::function<bool(const std::string&)> ready) { scene_gate_ = std::move(ready); }
  // The scene this one hands over to, as its controller expects (the title
  // names the game scene): a back end may build it ahead, in a frame of its
  // choosing, with prepare_next_scene. Forgotten at the next scene change.
  void expect_scene(std::string name) { expected_scene_ = std::move(name); }
  // Whether the expected scene is still to be built ahead.
  bool next_scene_to_prepare() const;
  // Reads and builds the expected scene's objects now, without starting it;
  // loading it later only fills its fields, binds its buttons and starts it.
  // While its file is not there this does nothing; a scene that fails to
  // build is not reported now (its load does that) nor tried again.
  void prepare_next_scene();
  // The objects the player is expected to see next: each controller's
  // shown_next, in scene order, then a prepared scene's whole tree.
  std::vector<const SceneObject*> shown_next();
  // The sounds the player may hear next: those the scene's controllers
  // hold in their sound fields, in scene order, each once (a back end may
  // decode them ahead).
  std::vector<Sound> heard_next();
  // The music loop the prepared next scene starts with, or nullptr (none
  // prepared, or it has none): a back end may open it ahead.
  Sound music_next() const;
  // Whether a requested scene change is waiting for the gate.
  bool scene_change_held() const { return requested_scene_.has_value() && !in_frame_; }
  // Replaces the scene by a tree built in code (test fixtures); the tree's
  // components must be attached already. Runs awake and scene start.
  void set_scene(std::string name, std::unique_ptr<SceneObject> root);
  const std::string& scene_name() const { return scene_name_; }
  SceneObject& root() { return *root_; }
  // An object of the current scene by name, or by a '/'-separated path.
  SceneObject* find(std::string_view name_or_path) const;
  // The message of the last failed scene load (also printed to stderr).
  const std::string& last_error() const { return last_error_; }

  // ---- Time ----
  void frame();
  void run_frames(int count);
  // Runs whole frames until `seconds` have passed (rounded to frames).
  void run_for(double seconds);
  double now() const { return now_; }
  float frame_time() const { return frame_time_; }
  void set_frame_time(float seconds) { frame_time_ = seconds; }
  std::int64_t frame_index() const { return frame_index_; }

  // Work spread over frames (a search the game must not wait for): `job`
  // runs at the start of every frame, before input, until it returns true.
  // It may run frames itself; it does not run again inside them. It is
  // dropped with its scene.
  void run_between_frames(std::function<bool()> job) { between_frames_ = std::move(job); }
  bool has_work_between_frames() const { return static_cast<bool>(between_frames_); }

  // ---- Delayed calls ----
  // Resolves `method` among the component's methods now; a name it does not
  // have schedules nothing, is reported and returns false.
  bool schedule(Component& component, std::string_view method, double seconds);
  std::size_t pending_calls() const { return calls_.size(); }
  // Calls `f(method, seconds until due)` for each pending call.
  void for_each_pending_call(const std::function<void(const Method&, double)>& f) const {
    for (const PendingCall& c : calls_) f(*c.method, c.due - now_);
  }

  // ---- Input ----
  // The topmost object at a canvas point that takes touches, or nullptr.
  SceneObject* hit_test(float x, float y) const;
  // Delivers a tap now (as the input phase of the next frame would) and
  // returns the object that took it, or nullptr.
  SceneObject* tap(float x, float y);
  // Queues a tap for the input phase of the next frame.
  void queue_tap(float x, float y) { queued_taps_.push_back({x, y}); }
  // Calls the handlers bound to `object`'s button in order.
  void press(SceneObject& object);
  // The system back key: the first started component, in scene order, that
  // closes something open takes it. False when none had anything open.
  bool back_key();

  // ---- Services ----
  Store& store() { return *services_.store; }
  AudioOut& audio() { return *services_.audio; }
  WebLinks& links() { return *services_.links; }
  AdService& ads() { return *services_.ads; }
  // Short lines to the player ("セーブできません"), shown over the game.
  Messages& messages() { return services_.messages ? *services_.messages : unseen_messages_; }
  Settings& settings() { return services_.settings ? *services_.settings : memory_settings_; }
  Content& content() { return content_; }
  PictureRegistry& pictures() { return pictures_; }
  SoundRegistry& sounds() { return sounds_; }
  // Plays `sound` on `player`'s audio player; with `restart`, its copies
  // still playing there stop first.
  void play(const SceneObject& player, Sound sound, bool restart = false);
  // Uses `store` from now on; what it says about itself as it was opened
  // (read-only, damaged) is shown to the player.
  void set_store(Store& store);
  const Services& services() const { return services_; }
  // Swaps every service at once (a search works on its own store, silent).
  void set_services(Services services) { services_ = services; }
  // The scene change asked for in this frame, if any.
  const std::optional<std::string>& requested_scene() const { return requested_scene_; }
  // Every sound played since the last clear, when recording is on (the
  // script runner and tests use it; the game leaves it off).
  void record_sounds(bool on) { record_sounds_ = on; }
  bool recording_sounds() const { return record_sounds_; }
  const std::vector<PlayedSound>& sound_log() const { return sound_log_; }
  void clear_sound_log() { sound_log_.clear(); }

 private:
  friend class Snapshot;  // platform/snapshot.h reads and writes the state below
  friend class StateSet;
  friend struct EngineRun;
  friend struct PortableState;
  struct PendingCall {
    double due;
    std::uint64_t sequence;
    std::int64_t frame;    // the frame it was scheduled in
    const Method* method;  // resolved when scheduled
  };
  struct QueuedTap {
    float x, y;
  };

  // A scene read and built, not yet resolved and started.
  struct Built {
    std::string name;
    std::unique_ptr<SceneLoader> loader;
  };
  std::unique_ptr<Built> build_scene(std::string_view name, std::string& error);
  void install(std::string name, std::unique_ptr<SceneObject> root, std::vector<std::unique_ptr<SceneObject>> keep);
  std::vector<std::unique_ptr<SceneObject>> take_survivors();
  void run_due_calls();
  void tick_components(Phase phase);
  void update_music();
  void commit_store();
  void tell_store_notice();
  // The lists below follow the tree; rebuilt only when its structure changed.
  void refresh_lists();
  std::int64_t scheduling_frame() const { return in_frame_ ? frame_index_ : frame_index_ + 1; }

  Content content_;
  Services services_;
  RecordingMessages unseen_messages_;  // where messages go without a screen
  Settings memory_settings_;           // where settings go without a file
  PictureRegistry pictures_;
  SoundRegistry sounds_;
  std::unique_ptr<SceneObject> root_;
  std::string scene_name_;
  std::string last_error_;
  std::optional<std::string> requested_scene_;
  std::vector<PendingCall> calls_;
  std::vector<QueuedTap> queued_taps_;
  std::uint64_t next_sequence_ = 0;
  double now_ = 0;
  float frame_time_ = 1.0f / 60.0f;
  std::int64_t frame_index_ = 0;
  bool in_frame_ = false;
  Sound music_ = nullptr;
  // Components in scene (draw) order, by phase, and the objects that carry
  // music, in scene order; valid while lists_revision_ matches the tree's.
  std::vector<Component*> controllers_;
  std::vector<Component*> fades_;
  std::vector<SceneObject*> music_objects_;
  std::vector<Component*> due_;  // this phase's tick list, reused
  std::uint64_t lists_revision_ = 0;
  bool lists_valid_ = false;
  bool record_sounds_ = false;
  bool told_save_failing_ = false;  // the player was told saving fails
  std::vector<PlayedSound> sound_log_;
  std::function<bool()> between_frames_;
  std::function<bool(const std::string&)> scene_gate_;
  bool in_between_frames_ = false;
  std::string expected_scene_;
  std::unique_ptr<Built> prepared_;
};

}  // namespace karakuri
