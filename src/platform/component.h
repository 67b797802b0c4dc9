// Components and controllers.
//
// A component declares two tables in its constructor:
//  - fields: name -> member, filled by the scene loader from the scene file
//    (integers, floats, integer lists, object references, object lists,
//    image lists, sounds, texts);
//  - methods: name -> member function without arguments, either bindable
//    (a button may call it) or private (only delayed calls reach it).
//
// A controller is a component that the frame loop starts at scene start and
// ticks every frame. A fade is a component that starts the first time its
// object is shown and ticks after the controllers.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/assets.h"
#include "platform/object_ref.h"
#include "platform/scene_object.h"

namespace karakuri {

class Engine;

enum class FieldKind { Int, Float, IntList, Object, ObjectList, Images, SoundClip, Text };

struct Field {
  std::string name;
  FieldKind kind;
  void* target;              // the member, of the type named by `kind`
  std::size_t min_size = 0;  // lists: the fewest entries the code may index
  bool optional = false;     // the scene data may leave it out
  // The member of an Object or ObjectList field.
  ObjectRef& object() const { return *static_cast<ObjectRef*>(target); }
  ObjectRefList& objects() const { return *static_cast<ObjectRefList*>(target); }
};

enum class Access { Bindable, Private };

struct Method {
  std::string name;
  std::function<void()> run;
  Access access;
};

enum class Phase {
  Controller,  // started at scene start, ticked with the controllers
  Fade,        // started at first activation, ticked after the controllers
};

class Component {
 public:
  explicit Component(std::string type_name) : type_name_(std::move(type_name)) {}
  virtual ~Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  const std::string& type_name() const { return type_name_; }
  virtual Phase phase() const { return Phase::Controller; }

  // Called once after the loader has filled the fields, before scene start.
  virtual void awake() {}
  // Scene start (controllers) or first activation (fades).
  virtual void start() {}
  // Frame tick.
  virtual void update() {}
  // For components on objects that outlive their scene: called after the
  // next scene has started. References into the old scene are cleared by
  // then, so this is the place to find objects again.
  virtual void scene_changed() {}
  // The system back key (Escape on the desktop): close what this component
  // has open over the game and return true, or return false and leave the
  // key to the back button.
  virtual bool back_key() { return false; }
  // The objects this component expects the player to see next (the views a
  // tap can lead to from here), nearest first, so that a back end can
  // decode their pictures ahead while the player looks at this one. Each is
  // meant as it would be shown: placed in the middle of the canvas.
  virtual void shown_next(std::vector<const SceneObject*>& out) const { (void)out; }

  SceneObject& object() const { return *object_; }
  Engine& engine() const { return *engine_; }

  const std::vector<Field>& fields() const { return fields_; }
  const std::vector<Method>& methods() const { return methods_; }
  const Field* field(std::string_view name) const;
  const Method* method(std::string_view name) const;

  // Schedules this component's own method `name` to run after `seconds`.
  void invoke(std::string_view name, double seconds);

  // Plays `sound` once on the audio player of this component's object;
  // sounds overlap. Does nothing for "no sound".
  void play(Sound sound);
  // Plays `sound` from its beginning, stopping the copy of it that still
  // plays on this object's audio player (a song button tapped again).
  void restart(Sound sound);

  // Frame time of the current frame, in seconds.
  float frame_time() const;

  // Looks a scene object up by name in the current scene.
  SceneObject* find_object(std::string_view name) const;

  // Set by the loader.
  void attach(SceneObject* object, Engine* engine) {
    object_ = object;
    engine_ = engine;
  }
  bool started() const { return started_; }
  void mark_started(bool started = true) { started_ = started; }

 public:
  // The tables are filled in the constructor of a component; they are public
  // so that a controller spread over several folders can add its own rows.
  void declare(std::string name, std::int32_t& v) { add(std::move(name), FieldKind::Int, &v); }
  void declare(std::string name, float& v) { add(std::move(name), FieldKind::Float, &v); }
  // An integer list is the component's own state: it starts with at least
  // `min_size` zeros, and a list from the scene must be as long.
  void declare(std::string name, std::vector<std::int32_t>& v, std::size_t min_size = 0) {
    if (v.size() < min_size) v.resize(min_size, 0);
    add(std::move(name), FieldKind::IntList, &v, min_size);
  }
  void declare(std::string name, ObjectRef& v) { add(std::move(name), FieldKind::Object, &v); }
  void declare(std::string name, ObjectRefList& v, std::size_t min_size = 0) {
    add(std::move(name), FieldKind::ObjectList, &v, min_size);
  }
  void declare(std::string name, ImageList& v, std::size_t min_size) {
    add(std::move(name), FieldKind::Images, &v, min_size);
  }
  void declare(std::string name, Sound& v) { add(std::move(name), FieldKind::SoundClip, &v); }
  void declare(std::string name, std::string& v) { add(std::move(name), FieldKind::Text, &v); }
  // State that the scene data does not set but that a snapshot must keep.
  void remember(float& v) { remembered_.push_back(&v); }
  const std::vector<float*>& remembered() const { return remembered_; }
  // Every object reference, object list, image list and sound must be given
  // by the scene data, or loading fails; this lets the scene leave the
  // declared field `name` out (the code then copes with its default).
  void make_optional(std::string_view name);

  template <class T>
  void bindable(std::string name, void (T::*fn)()) {
    methods_.push_back({std::move(name), [this, fn] { (static_cast<T*>(this)->*fn)(); }, Access::Bindable});
  }
  template <class T>
  void private_step(std::string name, void (T::*fn)()) {
    methods_.push_back({std::move(name), [this, fn] { (static_cast<T*>(this)->*fn)(); }, Access::Private});
  }
  // For table-driven handlers: one function serves many names.
  void bindable(std::string name, std::function<void()> run) {
    methods_.push_back({std::move(name), std::move(run), Access::Bindable});
  }
  void private_step(std::string name, std::function<void()> run) {
    methods_.push_back({std::move(name), std::move(run), Access::Private});
  }

 private:
  void add(std::string name, FieldKind kind, void* target, std::size_t min_size = 0) {
    fields_.push_back({std::move(name), kind, target, min_size});
  }

  std::string type_name_;
  SceneObject* object_ = nullptr;
  Engine* engine_ = nullptr;
  std::vector<Field> fields_;
  std::vector<Method> methods_;
  // method() by name, made at the first look-up after the table grew (a
  // wipe schedules its next step by name every few frames).
  mutable std::unordered_map<std::string_view, const Method*> method_index_;
  mutable std::size_t indexed_ = 0;
  std::vector<float*> remembered_;
  bool started_ = false;
};

// Lets a controller pass over a frame tick that would change nothing. It
// is meant for a tick that only sets objects (and saves values) from values
// it reads: it keeps what the tick read at its last full run and watches the
// objects the tick may set. While every value read is the same as then and
// no watched object has changed since (by anyone: a handler, a state put
// back), running the tick again would set each object to what it holds.
class TickMemo {
 public:
  TickMemo() = default;
  TickMemo(const TickMemo&) = delete;
  TickMemo& operator=(const TickMemo&) = delete;

  // What the tick reads: values read where they are at every check.
  void reads(const std::int32_t& value);
  void reads(const std::vector<std::int32_t>& list);
  // A reference: the object it names is watched too.
  void reads(const ObjectRef& ref);
  void reads(const std::string& text);
  // Every field of `component` that holds state (integers, floats, texts,
  // integer lists, object references and object lists). The objects its
  // references name, as they name them at each check, are watched.
  // `except`: fields (by their member) left to another memo.
  void reads_fields(const Component& component, std::initializer_list<const void*> except = {});
  // An object the tick may set (beyond those the references name).
  void watches(SceneObject& object);
  // Forgets what it reads and watches, and the last run (the objects it
  // watches must still be there).
  void clear();

  // Whether the tick may be passed over now. When not, it has kept the
  // values read now, for ran().
  bool same();
  // Call after a full run of the tick that followed same().
  void ran();

 private:
  // Values that lie one after another in memory are compared as one run
  // with their copy (at `at` in the copies) from the last run.
  template <class T>
  struct Run {
    const T* first;
    std::uint32_t count;
    std::uint32_t at;
  };
  // The runs of `values`, sorted by address, with room for their copies.
  template <class T, class C>
  static void make_runs(std::vector<const T*>& values, std::vector<Run<T>>& runs, std::vector<C>& copies);
  // Brings the copies up to date in one pass: false when one differed.
  static bool sync_runs(const std::vector<Run<std::int32_t>>& runs, std::vector<std::int32_t>& copies);
  static bool sync_runs(const std::vector<Run<ObjectRef>>& runs, std::vector<SceneObject*>& copies);
  template <class L>
  static bool sync_lists(std::vector<L>& lists);
  template <class T>
  struct List {
    const std::vector<T>* list;
    std::vector<T> copy;
  };
  void watch_all();

  void make_all_runs();
  std::vector<const std::int32_t*> int_values_;  // by address, in reads() order
  std::vector<const ObjectRef*> ref_values_;
  bool runs_made_ = false;
  std::vector<Run<std::int32_t>> int_runs_;
  std::vector<std::int32_t> ints_;
  std::vector<Run<ObjectRef>> ref_runs_;
  std::vector<SceneObject*> refs_;
  // The references' revision when their copies were last brought up to
  // date: while it holds, no reference was written and they are not compared.
  std::uint64_t refs_revision_ = 0;
  bool refs_synced_ = false;
  std::vector<List<std::int32_t>> int_lists_;
  struct RefList {
    const ObjectRefList* list;
    std::vector<SceneObject*> copy;
  };
  std::vector<RefList> ref_lists_;
  std::vector<std::pair<const float*, float>> floats_;
  std::vector<std::pair<const std::string*, std::string>> texts_;
  std::vector<SceneObject*> extra_;    // watches()
  std::vector<SceneObject*> watched_;  // extra_ and those the references name
  SceneObject::Watch changes_ = std::make_shared<std::uint64_t>(0);
  std::uint64_t seen_ = 0;  // *changes_ after the last run
  bool valid_ = false;      // a run was recorded
};

// Looks up the component of type T on a scene object, or nullptr.
template <class T>
T* controller_of(const SceneObject* object) {
  return object ? object->component<T>() : nullptr;
}

// Creates components by type name for the scene loader.
class ComponentRegistry {
 public:
  using Factory = std::function<std::unique_ptr<Component>()>;
  static ComponentRegistry& instance();
  void add(std::string type_name, Factory factory);
  std::unique_ptr<Component> create(std::string_view type_name) const;
  bool has(std::string_view type_name) const;
  std::vector<std::string> names() const;

 private:
  std::vector<std::pair<std::string, Factory>> factories_;
};

}  // namespace karakuri
