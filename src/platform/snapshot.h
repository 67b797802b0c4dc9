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
#include <vector>

#include "platform/engine.h"

namespace karakuri {

class Snapshot {
 public:
  // `with_store`: also keep the values of the engine's store now.
  static Snapshot take(Engine& engine, bool with_store = true);
  // False (and nothing changed) when the engine shows another scene tree.
  bool restore(Engine& engine) const;
  double time() const { return now_; }

 private:
  struct ObjectState {
    Vec3 position;
    Picture picture;
    Color color;
    bool active;
    bool has_text;
  };
  struct PendingCall {
    double due;
    std::uint64_t sequence;
    std::int64_t frame;
    const Method* method;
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
  std::vector<PendingCall> calls_;
  std::vector<std::pair<float, float>> taps_;
  std::optional<std::string> requested_scene_;
  double now_ = 0;
  std::int64_t frame_index_ = 0;
  std::uint64_t next_sequence_ = 0;
  Sound music_ = nullptr;
  bool with_store_ = false;
  std::vector<Store::Value> store_;
};

}  // namespace karakuri
