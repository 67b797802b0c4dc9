// The solver: searches the real engine with the real scene for a shortest
// sequence of taps (and the waits that timed steps need) that leads from the
// state the engine is in to the ending.
//
// The search goes forward one step of progress at a time: from a state it
// looks, breadth first, for a shortest way to a state where a saved value
// is set that was not set before (and none is lost), then carries on from
// there. Actions are taps on the centre of objects that are on screen, take
// touches and are not covered, exactly as the script runner's `click` checks
// them; after a tap the engine runs frames until no delayed call is pending.
// States are told apart by the whole game state: the saved values, every
// controller field (the view, the selected slot, the signal, coins, ...),
// the pending delayed calls and what is on screen (the faces of puzzles).
//
// Nothing in here knows the route: it only knows which buttons lead out of
// the game world (the menu, the ending's links, the developer's reset).
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/engine.h"
#include "platform/snapshot.h"

namespace karakuri {

// A set of 64-bit keys that are hashes already (well mixed): open
// addressing in one array, cheaper than a set of nodes for the millions of
// keys a search looks up.
class KeySet {
 public:
  // Adds `key`; false when it was there already.
  bool insert(std::uint64_t key);
  std::size_t size() const { return size_; }
  // The room it holds, in bytes.
  std::size_t bytes() const { return slots_.capacity() * sizeof(std::uint64_t); }
  // Gives the room back once no key is to be added (size() stays).
  void release() { std::vector<std::uint64_t>().swap(slots_); }

 private:
  void grow();
  std::vector<std::uint64_t> slots_;  // 0 marks an empty slot
  std::size_t size_ = 0;
  bool has_zero_ = false;  // the key 0, which an empty slot cannot hold
};

// States packed one after another in blocks of bytes (StateSet::pack), read
// back in the order written; a block is freed once read through.
class PackedQueue {
 public:
  bool empty() const { return count_ == 0; }
  std::size_t size() const { return count_; }
  void push(const StateSet& set, const StateSet::State& state);
  // The state written first of those not read yet, into `state`.
  void pop(const StateSet& set, StateSet::State& state);
  // The room it holds, in bytes.
  std::size_t bytes() const;

 private:
  static constexpr std::size_t kBlock = 16 * 1024;
  std::deque<std::vector<std::uint8_t>> blocks_;
  std::size_t read_ = 0;  // where the next state starts in the first block
  std::size_t count_ = 0;
  std::vector<std::uint8_t> packed_;  // the state being pushed
};

// The keys met lately, in a table of fixed size (one key a slot, the slot
// chosen by the key, a newer key taking the slot of an older one): it may
// forget a key, never holds one that was not met. For what only saves work
// when a key comes again, in room that does not grow with the search.
// The table starts small and grows (four times, keeping what it holds)
// each time it has taken twice as many keys as it has slots, up to its
// largest, so a small search keeps small room.
class RecentKeys {
 public:
  explicit RecentKeys(std::size_t most_slots_log2) : most_(std::size_t{1} << most_slots_log2) {}
  // Whether `key` was there; it is from now on.
  bool check_in(std::uint64_t key) {
    if (++taken_ > 2 * slots_.size() && slots_.size() < most_) grow();
    std::uint64_t& slot = slots_[key & (slots_.size() - 1)];
    if (slot == key && key != 0) return true;
    slot = key;
    return false;
  }
  std::size_t bytes() const { return slots_.capacity() * sizeof(std::uint64_t); }
  void release() { std::vector<std::uint64_t>().swap(slots_); }

 private:
  void grow();
  std::size_t most_;
  std::size_t taken_ = 0;             // keys taken since the table last grew
  std::vector<std::uint64_t> slots_;  // 0 marks an empty slot
};

// One action of a route: a tap on an object, then `frames` frames.
struct RouteStep {
  SceneObject* object = nullptr;
  std::string ref;  // how a script names the object (its name, or a path)
  int frames = 0;
  std::string view;  // the view before the tap
};

// A saved value that changed in one step of progress.
struct SavedChange {
  std::string key;
  std::int32_t before = 0;  // 0 when absent
  std::int32_t after = 0;
};

// One step of progress: the taps that lead to it and what it set.
struct ProgressStep {
  std::vector<RouteStep> route;
  std::vector<SavedChange> changes;
  bool reaches_goal = false;
};

struct SolverOptions {
  // The object whose showing is the end of the game.
  std::string goal = "OPENURL_Gamen";
  // Give up a single step after visiting this many states.
  std::size_t max_states = 2'000'000;
  // The text field that names the view: field `view_field` of the object
  // `view_object`.
  std::string view_object = "MoveManager";
  std::string view_field = "wallNo";
  // Frames to run at most after one tap while delayed calls are pending.
  int max_wait_frames = 60 * 30;
  // Saved values and controller fields that are not part of the game's
  // state (the hint count, the hint panel's own fields): states are told
  // apart without them. None of them changes while searching.
  std::vector<std::string> ignored_keys;
  std::vector<const std::int32_t*> ignored_ints;
};

// Searches for the next step of progress from the engine's state now. It can
// run in slices (`run` with a time budget), so a game can spread the search
// over its frames; the engine's state is put back after every slice.
class StepSearch {
 public:
  enum class Status { Running, Found, DeadEnd, TooLarge };

  StepSearch(Engine& engine, SolverOptions options = {});
  ~StepSearch();

  // Searches until done or until `budget` has passed; returns the status.
  Status run(std::chrono::nanoseconds budget = std::chrono::nanoseconds::max());
  Status status() const { return status_; }
  // The step found (valid when Found).
  const ProgressStep& step() const { return step_; }
  // States visited so far.
  std::size_t states() const { return keys_.size(); }
  // Taps tried and frames played so far (for the trace).
  std::size_t taps_tried() const { return taps_tried_; }
  std::size_t taps_unchanged() const { return taps_unchanged_; }
  std::size_t taps_known() const { return taps_known_; }
  // Taps whose press changed nothing, after the first such from a state
  // (their frames are those of the first, not played again).
  std::size_t taps_idle() const { return taps_idle_; }
  std::size_t frames_played() const { return frames_played_; }
  // The bytes the search holds now, by part: what its containers have room
  // for and the states they keep (for the memory figures).
  struct Memory {
    std::size_t nodes = 0;     // how each state visited was reached
    std::size_t frontier = 0;  // the states still to be searched from
    std::size_t keys = 0;      // the keys of the states visited
    std::size_t seen = 0;      // the keys of the states tried
    std::size_t looks = 0;     // where taps go by the objects' looks
    std::size_t shares = 0;    // the key's shares of subtrees
    std::size_t total() const { return nodes + frontier + keys + seen + looks + shares; }
  };
  Memory memory() const;
  // Leaves the engine in the state the found step ends in.
  void apply_result();
  // Whether the engine's state now is the one the search started from, as
  // the search tells states apart (the clock aside). Cheap: it looks only
  // at what differs from the start.
  bool starts_here();

  // The taps the search tries from the engine's state now (tappable(),
  // found with the subtrees it may pass over passed over), before those
  // bound to the same handlers are left out. For tests.
  std::vector<SceneObject*> taps_here() { return taps_now(states_.take()); }

  // Whether a search is playing frames now on this thread (its own, not the
  // player's).
  static bool searching() { return searching_ > 0; }

  // Whether a press on `button` leads out of the game world (the menu, the
  // ending's links, the developer's reset): never tapped by a search.
  static bool leads_out(const Button& button);
  // The objects a tap may reach in the engine's state now, in draw order.
  static std::vector<SceneObject*> tappable(Engine& engine);
  // Of `taps`, those whose presses can differ in effect: one of each set
  // of buttons bound to the same handlers.
  static std::vector<SceneObject*> distinct_taps(std::vector<SceneObject*> taps);
  // The text a script uses to name `object` (its name, or a path).
  static std::string script_name(Engine& engine, SceneObject& object);

 private:
  // How a state visited was reached, as much as its route needs: the
  // parent's node and the tap from it. Kept in two parts so that neither
  // pads: 4 + 6 bytes a state.
  struct Tap {
    std::uint16_t object;  // the object tapped, by index into the tree in draw order
    std::uint16_t frames;  // frames run after it
    std::uint16_t view;    // the view before it, by index into views_
  };
  // Where one object is and whether it shows, as the key sees it.
  struct Placement {
    Vec3 world;
    Rect clip;
    bool shown = false;
    std::uint64_t mark = 0;  // the object's share of the key when it shows
  };
  // tappable(engine_), passing over the subtrees in quiet_ and those wholly
  // outside the canvas; the engine is in `state`.
  std::vector<SceneObject*> taps_now(const StateSet::State& state);
  std::string current_view() const;
  std::uint64_t key(const StateSet::State& state);
  // The key in two parts: all but the screen, and the looks of the objects
  // that differ from the start (which decide the screen); `whole` holds both.
  // It also lists those objects in looks_changed_, for screen_key.
  struct KeyParts {
    std::uint64_t rest = 0;
    std::uint64_t looks = 0;
    std::uint64_t whole = 0;
  };
  KeyParts key_parts(const StateSet::State& state);
  std::uint64_t screen_key(const KeyParts& parts);
  // What of an object the key looks at: where it is, its picture, whether
  // it is active; now or at the start.
  struct Look {
    Vec3 position;
    Picture picture;
    bool active;
  };
  using ObjectChanges = std::span<const std::uint32_t>;  // objects by index, ascending
  Look live_look(std::size_t index) const;
  Look start_look(std::size_t index) const;
  Placement place(std::size_t index, const Placement* parent, const Look& look) const;
  // The sum of the shares of the objects of the subtree at `first` that
  // show, its parent placed at `above`, when only the objects `changed`
  // (all in the subtree) differ from the start.
  std::uint64_t subtree_marks(std::uint32_t first, const Placement* above, ObjectChanges changed);
  // The same for the subtree as it is at the start (only the descendants of
  // `first`, placed at `above`, with `children_only`); kept by place.
  std::uint64_t start_share(std::uint32_t first, const Placement* above, bool children_only);
  std::uint64_t screen_marks();
  bool same_state(const StateSet::State& a, const StateSet::State& b);
  bool is_goal() const;
  bool is_progress(const StateSet::State& state) const;
  int run_until_quiet();
  std::uint16_t view_index();
  void finish(std::uint32_t node, const StateSet::State& state);
  // Gives back the room of all but the answer, once the search has ended.
  void release();

  Engine& engine_;
  SolverOptions options_;
  Store* live_store_;
  std::unique_ptr<Store> store_;
  std::vector<Store::Value> start_values_;
  StateSet states_;
  // Every state visited, by node: the start is node 0, which has no parent
  // and no tap. Blocks of a deque, so the room grows without copies or
  // doubling.
  std::deque<std::uint32_t> parents_;
  std::deque<Tap> taps_;
  std::vector<std::string> views_;
  // The search is breadth first, so the nodes not yet searched from are the
  // last ones, from next_ on; frontier_ holds their states in that order
  // (a state is dropped once its node is searched from), packed.
  std::uint32_t next_ = 0;
  PackedQueue frontier_;
  StateSet::State from_;  // the state searched from now
  StateSet::State start_;
  KeySet keys_;
  // The whole KeyParts of states tried lately (equal ones have equal keys,
  // so one met again is known without its screen worked out), and where
  // taps go by the objects' looks for those met lately (emptied when full).
  // Both only save work: what they forget is worked out again.
  RecentKeys seen_{15};
  std::unordered_map<std::uint64_t, std::vector<SceneObject*>> taps_by_looks_;
  static constexpr std::size_t kLooksKept = 1024;
  Status status_ = Status::Running;
  bool started_ = false;
  // The key's sum of shares at the start, room for the objects placed
  // anew, and the shares of subtrees as at the start by where they are put.
  std::uint64_t start_marks_ = 0;
  std::vector<Placement> places_;
  std::vector<Placement> scratch_;
  std::vector<bool> quiet_;                 // by object: nothing in its subtree takes touches
  std::vector<std::optional<Rect>> below_;  // by object: its descendants that take touches, at the start
  std::vector<bool> moved_below_;           // by object: one of them moved or changed picture since
  std::vector<Placement> start_places_;     // every object as placed at the start
  std::vector<std::uint64_t> start_sums_;   // the share of each object's subtree at the start
  struct ShareAt {
    std::uint32_t index;  // twice the object's, plus one for its descendants only
    float x, y, left, bottom, right, top;
    bool operator==(const ShareAt&) const = default;
  };
  struct ShareAtHash {
    std::size_t operator()(const ShareAt& a) const;
  };
  std::unordered_map<ShareAt, std::uint64_t, ShareAtHash> shares_;
  std::vector<std::uint32_t> looks_changed_;  // the objects whose looks differ from the start
  SceneObject* goal_ = nullptr;
  const std::string* view_ = nullptr;
  std::vector<bool> ignored_slots_;   // by store slot
  std::vector<bool> ignored_fields_;  // by index into the int fields
  std::uint64_t start_key_ = 0;
  std::size_t taps_tried_ = 0;
  std::size_t taps_unchanged_ = 0;
  std::size_t taps_known_ = 0;
  std::size_t taps_idle_ = 0;
  std::size_t frames_played_ = 0;
  inline static thread_local int searching_ = 0;
  ProgressStep step_;
  StateSet::State result_;
  StateSet::State tried_;  // the state after the tap tried last
};

struct SolveResult {
  bool solved = false;
  std::vector<ProgressStep> steps;  // in order; the last reaches the goal when solved
  std::size_t states = 0;           // states visited in all steps
  std::string reason;               // why the ending cannot be reached
};

// Solves from the engine's state now to the goal, step by step.
SolveResult solve(Engine& engine, SolverOptions options = {});

// A seeded random walk: `taps` taps, each on one of the objects a tap may
// reach (never one that leads out of the game world), each followed by
// frames until no delayed call is pending. Stops early at the goal.
std::vector<RouteStep> random_walk(Engine& engine, std::uint32_t seed, int taps, SolverOptions options = {});

// The route as a script: `prelude` lines first, then one `click` and one
// `frames` line per action, and an `expect` of the goal at the end.
std::string route_script(const SolveResult& result, const std::vector<std::string>& prelude, const std::string& goal);
// The lines of `steps` as a script would write them (click, then frames).
std::vector<std::string> route_lines(const std::vector<RouteStep>& steps);

}  // namespace karakuri
