// SearchStart: the state a hint's search started from, kept so that the game
// can tell at little cost, frame after frame, whether it is still there.
//
// It keeps what the search tells states apart by, less what the hint leaves
// out (its own count and fields): the saved values, the controllers' number
// and text fields (the view, the selected slot, the puzzle board's values,
// the signal, ...), the pending delayed calls (by method and frames until
// due) and each object's looks (its active flag, picture and position). The
// store's revision and the objects' visual revision say when neither the
// values nor any object can have changed, so a quiet game costs a few
// comparisons of fields and no allocation.
//
// It is exact where it says Same or Moved. An object whose looks changed
// while it was hidden, at the start and now, cannot change what the search
// sees and is passed over; one that shows now or showed at the start gives
// LooksDiffer: the screen may still be the same to the search (the object
// may lie outside the canvas), which only the search's own key can say.
//
// Like the search, it belongs to the scene tree it was made on (it keeps
// the objects and fields by address): made again after a scene change.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/snapshot.h"
#include "solver/solver.h"

namespace karakuri {

class SearchStart {
 public:
  enum class Result {
    Same,         // the search's start, as the search tells states apart
    Moved,        // another state
    LooksDiffer,  // all else the same, but an object on screen looks different
  };

  // The engine's state now; `options` names what the search leaves out.
  SearchStart(Engine& engine, const SolverOptions& options);

  // The engine's state now against the start.
  Result compare();
  // The room it holds, in bytes.
  std::size_t bytes() const;

 private:
  struct Look {
    SceneObject* object;
    Vec3 position;
    Picture picture;
    bool active;
    bool shown;  // active with all its parents, at the start
  };
  bool same_values();
  bool same_fields() const;
  bool same_calls();
  // Same or LooksDiffer.
  Result compare_looks() const;

  Engine& engine_;
  std::uint64_t store_revision_;
  std::uint64_t visual_revision_;
  std::vector<Store::Value> values_;  // the ignored slots left absent
  std::vector<bool> ignored_slots_;
  std::vector<std::int32_t*> int_fields_;
  std::vector<std::int32_t> ints_;
  std::vector<std::string*> text_fields_;
  std::vector<std::string> texts_;
  std::vector<std::pair<const Method*, long long>> calls_;  // frames until due
  std::vector<Look> looks_;
  // Room reused by each comparison.
  std::vector<Store::Value> values_now_;
  EngineRun run_now_;
};

}  // namespace karakuri
