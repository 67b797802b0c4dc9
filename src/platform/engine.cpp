/*
 * Runs one scene at a time: builds and starts it, steps it frame by frame, delivers taps, and
 * replaces it on request. A load builds a new tree beside the old one, moves the kept objects
 * across, and only then swaps root_, so a failed load leaves a running scene. Each frame passes
 * taps, delayed calls, controllers and fades in turn, then commits the store, settles the music
 * and applies a requested scene. The component lists, pending calls and between-frames job belong
 * to the current tree, so swapping root_ must also invalidate or clear them.
 */
#include "platform/engine.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>

#include "platform/scene_loader.h"
#include "platform/texts.h"

namespace karakuri {

namespace {
// Due times are sums of frame times; allow for rounding in the last digits.
constexpr double kTimeEpsilon = 1e-6;
}  // namespace

// An empty root stands in until the first scene, so there is a tree to walk from the start. A null
// store is accepted here, but frame() needs one: commit_store uses it unchecked.
Engine::Engine(Content content, Services services)
    : content_(std::move(content)), services_(services), root_(std::make_unique<SceneObject>("")) {
  tell_store_notice();
}

void Engine::set_store(Store& store) {
  services_.store = &store;
  tell_store_notice();
}

void Engine::tell_store_notice() {
  if (!services_.store) return;
  if (std::optional<Text> notice = store().notice()) messages().show(text(*notice));
  // Taking over the new store's state here keeps commit_store from announcing it again; from now
  // on only a change is told.
  told_save_failing_ = store().failing();
}

// A failed commit stays pending and is tried again on later frames; the
// player hears of it once when it starts and once when it ends.
void Engine::commit_store() {
  store().commit();
  // With failing() reading false, true, true, false over four frames, the second shows SaveFailed,
  // the third nothing, the fourth SaveWorksAgain.
  if (store().failing() == told_save_failing_) return;
  told_save_failing_ = store().failing();
  messages().show(text(told_save_failing_ ? Text::SaveFailed : Text::SaveWorksAgain));
}

// Pending calls hold Method pointers obtained from the tree's components, so they go before it.
// Resetting the root here lets the components be destroyed while the engine's other members still
// exist.
Engine::~Engine() {
  calls_.clear();
  between_frames_ = nullptr;
  root_.reset();
}

// ---- Scenes ----

std::vector<std::unique_ptr<SceneObject>> Engine::take_survivors() {
  std::vector<std::unique_ptr<SceneObject>> keep;
  // Marked first and removed afterwards, because remove_child changes the list being walked. Only
  // direct children of the root are asked; an object deeper down stays or goes with its top-level
  // ancestor.
  std::vector<SceneObject*> marked;
  marked.reserve(root_->children().size());
  for (auto& child : root_->children())
    if (child->keep_alive()) marked.push_back(child.get());
  keep.reserve(marked.size());
  for (SceneObject* o : marked) keep.push_back(root_->remove_child(o));
  return keep;
}

// Stops after parsing: merging the survivors and resolving references wait for load_scene, as the
// survivors are not known until the old scene ends. Returns null with `error` filled in when
// reading or parsing fails.
std::unique_ptr<Engine::Built> Engine::build_scene(std::string_view name, std::string& error) {
  nlohmann::json doc;
  if (!read_scene_document(content_, name, doc, error)) return nullptr;
  auto built = std::make_unique<Built>();
  built->name = std::string(name);
  built->loader = std::make_unique<SceneLoader>(*this, content_.scene_path(name));
  if (!built->loader->parse(doc)) {
    error = built->loader->error();
    return nullptr;
  }
  return built;
}

// Also true when a scene is prepared under another name: after preparing "a", expecting "b" asks
// for a new build.
bool Engine::next_scene_to_prepare() const {
  return !expected_scene_.empty() && (!prepared_ || prepared_->name != expected_scene_);
}

void Engine::prepare_next_scene() {
  if (!next_scene_to_prepare()) return;
  std::string error;
  // A scene file still to come (the browser fetches the game scene's part
  // while the title shows) is tried again on a later call.
  if (!content_.readable_scene(expected_scene_, error)) return;
  // This also drops a scene prepared earlier under another name, even if the new build fails.
  prepared_ = build_scene(expected_scene_, error);
  // Tried once: a scene that cannot be built is reported when it loads.
  if (!prepared_) expected_scene_.clear();
}

// Unlike shown_next, this includes controllers on inactive objects, since they may be shown and
// play their sounds later. Fade components are not looked at.
std::vector<Sound> Engine::heard_next() {
  refresh_lists();
  std::vector<Sound> out;
  for (Component* c : controllers_)
    for (const Field& f : c->fields())
      if (f.kind == FieldKind::SoundClip)
        if (Sound s = *static_cast<const Sound*>(f.target); s && std::find(out.begin(), out.end(), s) == out.end())
          out.push_back(s);
  return out;
}

// Reads the prepared tree without starting it, so an object that awake or start would show or hide
// is judged by its state as built.
Sound Engine::music_next() const {
  if (!prepared_) return nullptr;
  // As update_music will choose once the scene starts: the first object
  // that carries music and is active.
  Sound loop = nullptr;
  for_each_object(prepared_->loader->root(), [&](SceneObject& o) {
    if (!loop && o.music() && o.active_in_hierarchy()) loop = o.music();
  });
  return loop;
}

std::vector<const SceneObject*> Engine::shown_next() {
  refresh_lists();
  std::vector<const SceneObject*> out;
  for (Component* c : controllers_)
    if (c->object().active_in_hierarchy()) c->shown_next(out);
  if (prepared_) out.push_back(&prepared_->loader->root());
  return out;
}

bool Engine::load_scene(std::string_view name, std::string* error) {
  auto report = [&](const std::string& message) {
    last_error_ = message;
    std::cerr << "karakuri: " << message << "\n";
    if (error) *error = message;
    return false;
  };
  std::unique_ptr<Built> built;
  // A prepared scene is used up by this load, whether or not it then resolves. One with another
  // name stays until a load succeeds.
  if (prepared_ && prepared_->name == name) built = std::move(prepared_);
  std::string why;
  if (!built) built = build_scene(name, why);
  if (!built) return report(why);
  SceneLoader& loader = *built->loader;
  auto survivors = take_survivors();
  // Plain pointers are noted before the merge hands the survivors to the new tree; they are needed
  // to return them on failure, and to clean their references and notify them on success.
  std::vector<SceneObject*> survivor_objects;
  survivor_objects.reserve(survivors.size());
  for (auto& s : survivors) survivor_objects.push_back(s.get());
  loader.merge(survivors);
  if (!loader.resolve()) {
    // Give the survivors back to the scene that is staying.
    for (SceneObject* s : survivor_objects) {
      auto back = loader.root().remove_child(s);
      if (back) root_->add_child(std::move(back));
    }
    return report(loader.error());
  }
  std::unique_ptr<SceneObject> root = loader.take_root();
  std::vector<Component*> created = loader.created();
  // Survivors may hold references into the scene that just went away.
  auto survives = [&](SceneObject* ref) {
    for (SceneObject* p = ref; p; p = p->parent())
      if (std::find(survivor_objects.begin(), survivor_objects.end(), p) != survivor_objects.end()) return true;
    return false;
  };
  for (SceneObject* s : survivor_objects)
    for_each_object(*s, [&](SceneObject& o) {
      for (auto& c : o.components())
        for (const Field& f : c->fields()) {
          if (f.kind == FieldKind::Object) {
            ObjectRef& ref = f.object();
            if (ref && !survives(ref)) ref = nullptr;
          }
          if (f.kind == FieldKind::ObjectList)
            for (std::size_t k = 0; k < f.objects().size(); ++k)
              if (SceneObject* ref = f.objects()[k]; ref && !survives(ref)) f.objects().set(k, nullptr);
        }
    });
  // Drop the old scene: its pending calls, its objects and its controllers.
  calls_.clear();
  between_frames_ = nullptr;
  // Destroys the old tree. The survivors are already in the new one, but delayed calls they had
  // scheduled were dropped with the rest.
  root_ = std::move(root);
  lists_valid_ = false;
  scene_name_ = std::string(name);
  last_error_.clear();
  // Cleared before awake and start, so a scene that names its successor there with expect_scene
  // keeps that name.
  expected_scene_.clear();
  prepared_.reset();
  // All awake calls come before the first start, so a start may rely on the other new components
  // having been awakened. Fade components are not started here but at their first tick on an
  // active object.
  for (Component* c : created) c->awake();
  for (Component* c : created)
    if (c->phase() == Phase::Controller && !c->started()) {
      c->mark_started();
      c->start();
    }
  for (SceneObject* s : survivor_objects)
    for_each_object(*s, [](SceneObject& o) {
      for (auto& c : o.components()) c->scene_changed();
    });
  update_music();
  return true;
}

// A second request before the change takes effect replaces the first.
void Engine::request_scene(std::string name) { requested_scene_ = std::move(name); }

// Follows the same order as load_scene, with two differences: no object of the old scene is
// carried over, and a binding that fails to resolve is only printed, with the scene starting
// anyway.
void Engine::set_scene(std::string name, std::unique_ptr<SceneObject> root) {
  expected_scene_.clear();
  prepared_.reset();
  calls_.clear();
  between_frames_ = nullptr;
  root_ = std::move(root);
  lists_valid_ = false;
  scene_name_ = std::move(name);
  std::string error;
  if (!resolve_bindings(*root_, scene_name_, error)) std::cerr << "karakuri: " << error << "\n";
  std::vector<Component*> all;
  for_each_object(*root_, [&](SceneObject& o) {
    for (auto& c : o.components()) {
      c->attach(&o, this);
      all.push_back(c.get());
    }
  });
  for (Component* c : all) c->awake();
  for (Component* c : all)
    if (c->phase() == Phase::Controller && !c->started()) {
      c->mark_started();
      c->start();
    }
  update_music();
}

// A plain name is looked up below the root, never matching the root itself; the first child whose
// search succeeds wins.
SceneObject* Engine::find(std::string_view name) const {
  if (name.find('/') != std::string_view::npos) return root_->find_path(name);
  for (auto& child : root_->children())
    if (SceneObject* found = child->find(name)) return found;
  return nullptr;
}

// ---- Time ----

void Engine::frame() {
  if (between_frames_ && !in_between_frames_) {
    in_between_frames_ = true;
    // Runs from a copy because the job may load a scene, which clears between_frames_ while it is
    // still executing. The flag keeps frames run by the job from entering it again.
    std::function<bool()> job = between_frames_;
    if (job()) between_frames_ = nullptr;
    in_between_frames_ = false;
  }
  ++frame_index_;
  now_ += frame_time_;
  in_frame_ = true;
  std::vector<QueuedTap> taps;
  // Swapped out first, so a tap queued by a handler waits for the next frame instead of growing
  // the list being walked.
  taps.swap(queued_taps_);
  for (const QueuedTap& t : taps) tap(t.x, t.y);
  run_due_calls();
  tick_components(Phase::Controller);
  tick_components(Phase::Fade);
  commit_store();
  update_music();
  // Must be cleared before the scene loads: calls scheduled by the new scene's start then count as
  // made in the next frame. Loaded at the end of frame 10, they are stamped 11 and run in frame 12
  // at the earliest.
  in_frame_ = false;
  if (requested_scene_ && (!scene_gate_ || scene_gate_(*requested_scene_))) {
    std::string name = std::move(*requested_scene_);
    // Reset before loading, so a request made while the new scene starts is kept for a later
    // frame.
    requested_scene_.reset();
    load_scene(name);
  }
}

void Engine::run_frames(int count) {
  for (int i = 0; i < count; ++i) frame();
}

// Rounds to the nearest frame: at 1/60 s, 0.5 s gives 30 frames, and 0.005 s gives none.
void Engine::run_for(double seconds) { run_frames(static_cast<int>(std::llround(seconds / frame_time_))); }

void Engine::refresh_lists() {
  // The revision catches objects added or removed within a tree; lists_valid_ is cleared when
  // root_ itself is replaced.
  if (lists_valid_ && lists_revision_ == SceneObject::structure_revision()) return;
  controllers_.clear();
  fades_.clear();
  music_objects_.clear();
  for_each_object(*root_, [&](SceneObject& o) {
    for (auto& c : o.components()) (c->phase() == Phase::Controller ? controllers_ : fades_).push_back(c.get());
    if (o.music()) music_objects_.push_back(&o);
  });
  lists_revision_ = SceneObject::structure_revision();
  lists_valid_ = true;
}

void Engine::tick_components(Phase phase) {
  refresh_lists();
  // A copy: a tick may add or remove objects, which rebuilds the lists.
  std::vector<Component*>& list = phase == Phase::Controller ? controllers_ : fades_;
  due_.assign(list.begin(), list.end());
  for (Component* c : due_) {
    // Checked at each component's turn, so hiding an object earlier in the phase already skips its
    // update in this frame.
    if (!c->object().active_in_hierarchy()) continue;
    // Catches components that no scene load started, such as fades; start runs directly before
    // their first update.
    if (!c->started()) {
      c->mark_started();
      c->start();
    }
    c->update();
  }
}

void Engine::update_music() {
  refresh_lists();
  Sound loop = nullptr;
  for (SceneObject* o : music_objects_)
    if (o->active_in_hierarchy()) {
      loop = o->music();
      break;
    }
  // The audio output hears only of changes, so a new scene with the same loop does not set it
  // again. With no active music object, it is given nullptr.
  if (loop != music_) {
    music_ = loop;
    audio().set_music(loop);
  }
}

// ---- Delayed calls ----

bool Engine::schedule(Component& component, std::string_view method, double seconds) {
  const Method* m = component.method(method);
  if (!m) {
    // A name the code got wrong: said at once, where it was scheduled.
    last_error_ = "delayed call '" + std::string(method) + "' of '" + component.type_name() + "' names no method";
    std::cerr << "karakuri: " << last_error_ << "\n";
    return false;
  }
  calls_.push_back({now_ + seconds, next_sequence_++, scheduling_frame(), m});
  return true;
}

void Engine::run_due_calls() {
  // Searches afresh after every call, since the handler may have added or cleared calls. This ends
  // because calls scheduled meanwhile carry the current frame number and are passed over, even
  // with zero delay.
  for (;;) {
    auto best = calls_.end();
    for (auto it = calls_.begin(); it != calls_.end(); ++it) {
      if (it->frame >= frame_index_ || it->due > now_ + kTimeEpsilon) continue;
      // Due times within kTimeEpsilon count as equal and go by sequence: 2.0000004 scheduled first
      // runs before 2.0 scheduled second.
      if (best == calls_.end() || it->due < best->due - kTimeEpsilon ||
          (std::abs(it->due - best->due) <= kTimeEpsilon && it->sequence < best->sequence))
        best = it;
    }
    if (best == calls_.end()) return;
    PendingCall call = *best;
    // Erased before it runs, as a handler that schedules another call may move the vector's
    // storage and leave `best` invalid.
    calls_.erase(best);
    auto run = call.method->run;  // the call may load nothing, but keep a copy anyway
    run();
  }
}

// ---- Input ----

namespace {
// Goes through children last to first, and before the object itself, so what is drawn later is hit
// first. A mask limits the object's children, not the object, which is held only to the clip of
// its ancestors.
SceneObject* hit(SceneObject& o, float x, float y, const std::optional<Rect>& clip) {
  if (!o.active()) return nullptr;
  std::optional<Rect> rect = o.world_rect();
  std::optional<Rect> child_clip = clip;
  if (o.masks_children()) {
    // A masking object without a rectangle gives its children a clip of zero size.
    Rect own = rect.value_or(Rect{0, 0, 0, 0});
    child_clip = clip ? clip->intersect(own) : own;
  }
  const auto& children = o.children();
  for (auto it = children.rbegin(); it != children.rend(); ++it)
    if (SceneObject* found = hit(**it, x, y, child_clip)) return found;
  if (!o.takes_touch() || (clip && !clip->contains(x, y))) return nullptr;
  std::optional<Rect> reach = o.hit_rect();
  if (reach && reach->contains(x, y)) return &o;
  return nullptr;
}
}  // namespace

SceneObject* Engine::hit_test(float x, float y) const {
  // The canvas origin is its centre: x runs from -360 to 360 and y from -640 to 640, edges
  // included.
  if (std::abs(x) > kCanvasWidth / 2 || std::abs(y) > kCanvasHeight / 2) return nullptr;
  return hit(*root_, x, y, std::nullopt);
}

SceneObject* Engine::tap(float x, float y) {
  SceneObject* target = hit_test(x, y);
  // A target without a button, or whose button ignores touch, still takes the tap; nothing beneath
  // it is tried.
  if (target && target->button() && !target->button()->ignore_touch) press(*target);
  return target;
}

bool Engine::back_key() {
  if (!root_) return false;
  // Collected first: closing something must not disturb the walk.
  std::vector<Component*> started;
  for_each_object(*root_, [&](SceneObject& o) {
    for (const auto& c : o.components())
      if (c->started()) started.push_back(c.get());
  });
  for (Component* c : started)
    if (c->back_key()) return true;
  return false;
}

void Engine::press(SceneObject& object) {
  if (!object.button()) return;
  // The handlers first: a handler must not be able to change the list while
  // it runs. (Their pointers alone, in room of their own for the few most
  // buttons have: a search presses millions of times.)
  const std::vector<Binding>& bindings = object.button()->bindings;
  std::array<const Method*, 8> few{};
  std::vector<const Method*> many;
  const Method** handlers = few.data();
  // Eight bindings fit in the array; a ninth moves all of them to the vector.
  if (bindings.size() > few.size()) {
    many.resize(bindings.size());
    handlers = many.data();
  }
  const std::size_t count = bindings.size();
  for (std::size_t i = 0; i < count; ++i) handlers[i] = bindings[i].handler;
  for (std::size_t i = 0; i < count; ++i) {
    if (!handlers[i]) continue;  // a scene built in code whose bindings failed to resolve
    auto run = handlers[i]->run;
    run();
  }
}

// Logging comes before output and does not depend on it, so a silent audio service still leaves a
// full log. A null sound is neither logged nor played.
void Engine::play(const SceneObject& player, Sound sound, bool restart) {
  if (!sound) return;
  if (record_sounds_) {
    // Name the sound by the field of the player's controller that holds it.
    std::string label = sound->name;
    // The label starts as the sound's own name; once a field's name has replaced it, later fields
    // holding the same sound are passed over.
    for (auto& c : player.components())
      for (const Field& f : c->fields())
        if (f.kind == FieldKind::SoundClip && *static_cast<Sound*>(f.target) == sound && label == sound->name)
          label = f.name;
    sound_log_.push_back({player.name(), &player, sound, now_, label, restart});
  }
  if (restart)
    audio().restart(player, sound, now_);
  else
    audio().play(player, sound, now_);
}

}  // namespace karakuri
