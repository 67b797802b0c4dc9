// A snapshot of everything that changes while a scene plays: each object's
// active flag, position, picture, colour and text; each component's field
// values, its started flag and the state it remembers; the pending delayed
// calls, queued taps and requested scene change; the clock; and, when asked,
// the store's values. Restoring one puts the engine back exactly where it
// was, so a search can try a tap, look, and go back.
//
// A snapshot belongs to the scene tree it was taken from: restoring it after
// another scene was loaded is refused. References to scene data that never
// changes while playing (image lists, sounds, sizes, bindings) are not kept.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/engine.h"

namespace karakuri {

// The engine's own running state, outside the scene tree: the pending
// delayed calls, queued taps, requested scene change, clock and music. Both
// kinds of snapshot keep it whole.
struct EngineRun {
  struct PendingCall {
    double due;
    std::uint64_t sequence;
    std::int64_t frame;
    const Method* method;
  };
  std::vector<PendingCall> calls;
  std::vector<std::pair<float, float>> taps;
  std::optional<std::string> requested_scene;
  double now = 0;
  std::int64_t frame_index = 0;
  std::uint64_t next_sequence = 0;
  Sound music = nullptr;

  static EngineRun of(const Engine& engine);
  // The same into this one, reusing its room.
  void take(const Engine& engine);
  void put(Engine& engine) const;
};

class Snapshot {
 public:
  // `with_store`: also keep the values of the engine's store now.
  static Snapshot take(Engine& engine, bool with_store = true);
  // False (and nothing changed) when the engine shows another scene tree.
  bool restore(Engine& engine) const;
  double time() const { return run_.now; }

 private:
  struct ObjectState {
    Vec3 position;
    Picture picture;
    Color color;
    bool active;
    bool has_text;
  };

  const SceneObject* root_ = nullptr;
  std::size_t object_count_ = 0;
  std::vector<ObjectState> objects_;
  std::vector<std::pair<std::size_t, TextStyle>> texts_;  // by object index
  std::vector<std::int32_t> ints_;                        // every Int field, then list sizes and entries
  std::vector<float> floats_;                             // Float fields and remembered values
  std::vector<std::string> strings_;                      // Text fields
  std::vector<SceneObject*> refs_;                        // Object and ObjectList fields
  std::vector<bool> started_;
  EngineRun run_;
  bool with_store_ = false;
  std::vector<Store::Value> store_;
};

// The state of a scene (what a Snapshot keeps, with the store) in a form
// that another engine holding the same scene can take: objects by their
// place in draw order, pictures, sounds and pending calls by name, object
// references by place, the store by key. It holds nothing that points into
// the engine it was taken from, so it can be handed to another thread (the
// hints search a copy of the game on a second engine in the background).
struct PortableState {
  struct Object {
    Vec3 position;
    std::string picture;  // its asset name ("" for none)
    bool has_picture = false;
    Color color;
    bool active = true;
    std::optional<TextStyle> text;
    std::string music;  // the loop it carries ("" for none): the ending sets one
    bool operator==(const Object&) const = default;
  };
  struct Call {
    double due;
    std::uint64_t sequence;
    std::int64_t frame;
    std::uint32_t component;  // place among the components in draw order
    std::string method;
    bool operator==(const Call&) const = default;
  };
  struct StoreValue {
    std::string key;
    Store::Value value;
    bool operator==(const StoreValue&) const = default;
  };

  std::string scene;
  std::uint64_t shape = 0;  // the tree's names, components and fields, hashed
  std::vector<Object> objects;
  std::vector<std::int32_t> ints;  // Int fields, then list sizes and entries
  std::vector<float> floats;       // Float fields and remembered values
  std::vector<std::string> strings;
  std::vector<std::int32_t> refs;  // Object and ObjectList fields, as places (-1: none)
  std::vector<bool> started;
  std::vector<Call> calls;
  std::vector<std::pair<float, float>> taps;
  std::optional<std::string> requested_scene;
  double now = 0;
  std::int64_t frame_index = 0;
  std::uint64_t next_sequence = 0;
  std::string music;              // "" for none
  std::vector<StoreValue> store;  // every slot of the store, present or not, by key

  static PortableState of(Engine& engine);
  // Puts the state into `engine`, which must show the same scene tree;
  // otherwise (or for a picture, sound or method it does not know) returns
  // false with `error` saying what differs, and may have changed the engine.
  bool put(Engine& engine, std::string& error) const;
  bool operator==(const PortableState&) const = default;
};

// Many states of one scene tree, kept cheaply: a full copy of the state
// when it was made (the base) and every other state as what differs from
// it. The objects log their own changes (SceneObject::ChangeLog), so taking
// and restoring a state touch only the objects that changed since the last
// restore; the controllers' fields, the store and the engine's own state
// (clock, delayed calls, taps) are compared or copied whole, being small.
// A state belongs to the tree the set was made on; restoring it after
// another scene was loaded is refused.
class StateSet {
 public:
  struct ObjectState {
    Vec3 position;
    Picture picture;
    Color color;
    bool active;
    std::optional<TextStyle> text;
    bool operator==(const ObjectState&) const = default;
  };
  template <class T>
  using Changes = std::vector<std::pair<std::uint32_t, T>>;  // by index, ascending
  struct State {
    Changes<ObjectState> objects;  // index into objects()
    Changes<std::int32_t> ints;    // index into int_fields()
    Changes<float> floats;
    Changes<std::string> texts;  // index into text_fields()
    Changes<SceneObject*> refs;
    Changes<std::vector<std::int32_t>> int_lists;
    Changes<std::vector<SceneObject*>> object_lists;
    Changes<bool> started;
    std::vector<Store::Value> store;
    EngineRun run;
  };

  // The base is the engine's state now (with its store's values).
  explicit StateSet(Engine& engine);
  ~StateSet();
  StateSet(const StateSet&) = delete;
  StateSet& operator=(const StateSet&) = delete;

  // The engine's state now, as changes from the base.
  State take();
  // The same into `state`, reusing its room (a search takes a state after
  // every tap it tries and keeps few of them).
  void take_into(State& state);
  // False (and nothing changed) when the engine shows another scene tree.
  // `now`, when given, is the state the engine is in exactly (taken last,
  // nothing played since): then only the fields either state changes are
  // put back, not every field.
  bool restore(const State& state, const State* now = nullptr);
  // Whether the engine is still exactly in `state`, the state restored or
  // taken last, nothing in it changed since (a tap whose handlers did
  // nothing). Exact: objects, the store and references count every change
  // of theirs; the fields and the engine's own state are compared.
  bool still_in(const State& state);

  // `state` in a compact form of bytes, appended to `out`: each part as what
  // differs from the base (the store's values and the engine's clock too),
  // numbers in as few bytes as they need, pictures by number. A search
  // keeps the many states it has yet to search from so.
  void pack(const State& state, std::vector<std::uint8_t>& out) const;
  // Reads into `state` (reusing its room) a state that pack() wrote from
  // `bytes` on; returns the end of what it read.
  const std::uint8_t* unpack(const std::uint8_t* bytes, State& state) const;

  // The tree flattened in draw order, with each object's parent (-1 for the
  // root) and the end of its subtree (its descendants follow it).
  const std::vector<SceneObject*>& objects() const { return objects_; }
  const std::vector<int>& parents() const { return parents_; }
  const std::vector<std::uint32_t>& subtree_ends() const { return ends_; }
  // The place of `o` (an object of the tree) in objects().
  std::uint32_t index_of(const SceneObject& o) const { return index_.at(&o); }
  const std::vector<std::int32_t*>& int_fields() const { return int_fields_; }
  const std::vector<std::string*>& text_fields() const { return text_fields_; }
  const ObjectState& base_object(std::size_t index) const { return base_objects_[index]; }
  const std::vector<std::int32_t>& base_ints() const { return base_ints_; }
  const std::vector<std::string>& base_texts() const { return base_texts_; }

 private:
  static ObjectState state_of(const SceneObject& o);
  static void put(SceneObject& o, const ObjectState& s);
  // Objects that may differ from the base now: those of the last state
  // taken or restored and those logged since.
  // (In touched_, whose room is kept.)
  const std::vector<std::uint32_t>& touched();

  Engine& engine_;
  const SceneObject* root_;
  SceneObject::ChangeLog log_;
  std::vector<SceneObject*> objects_;
  std::vector<int> parents_;
  std::vector<std::uint32_t> ends_;
  std::unordered_map<const SceneObject*, std::uint32_t> index_;
  std::vector<ObjectState> base_objects_;
  std::vector<std::int32_t*> int_fields_;
  std::vector<float*> float_fields_;  // Float fields and remembered values
  std::vector<std::string*> text_fields_;
  std::vector<ObjectRef*> ref_fields_;
  std::vector<std::vector<std::int32_t>*> int_list_fields_;
  std::vector<ObjectRefList*> object_list_fields_;
  std::vector<Component*> components_;
  std::vector<std::int32_t> base_ints_;
  std::vector<float> base_floats_;
  std::vector<std::string> base_texts_;
  std::vector<SceneObject*> base_refs_;
  std::vector<std::vector<std::int32_t>> base_int_lists_;
  std::vector<std::vector<SceneObject*>> base_object_lists_;
  std::vector<bool> base_started_;
  std::vector<Store::Value> base_store_;
  EngineRun base_run_;
  // The pictures packed states name, by number (as met).
  mutable std::vector<Picture> pictures_;
  mutable std::unordered_map<Picture, std::uint32_t> picture_numbers_;
  // Runs of fields that lie one after another in memory, as [first, end)
  // indices into int_fields_: a run that equals the base's copy is passed
  // over with one comparison.
  using Runs = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
  Runs int_runs_;
  // The object references as the last state taken or restored has them,
  // and the references' revision then: while it holds, no reference was
  // written since, and a take copies these instead of going through them.
  bool refs_known_ = false;
  std::uint64_t refs_revision_ = 0;
  Changes<SceneObject*> refs_now_;
  Changes<std::vector<SceneObject*>> object_lists_now_;
  void refs_are(const State& state);
  // The state restored or taken last, and the store's revision and the
  // trees' structure revision (objects or components added or removed, a
  // music loop set) then.
  const State* last_ = nullptr;
  std::uint64_t store_revision_ = 0;
  std::uint64_t structure_revision_ = 0;
  State probe_;  // room for still_in()
  std::vector<std::uint32_t> touched_;
  std::vector<std::uint32_t> differing_;  // objects that differed at the last take or restore
  std::vector<std::uint32_t> mark_;       // per object: the pass that last saw it
  std::uint32_t pass_ = 0;
};

}  // namespace karakuri
