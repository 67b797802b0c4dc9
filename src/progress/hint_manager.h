// HintManager: the hint button of the menu and its three tiers.
//
// A tap on the hint button closes the menu and asks the solver for the next
// step of progress from the player's own state. The search runs between
// frames, a few milliseconds at a time, so the game keeps drawing; when it
// is done the hint panel shows the first tier (where to go).
//
// On the desktop the search runs on a second engine in a thread of its own
// (HintWorker): the game hands it the player's state and keeps drawing at
// its full rate, and picks the answer up in the first frame after it is
// there. The browser, without threads, searches between frames.
//
// In the game the search runs ahead: once the game is quiet after its state
// moved on (a step of progress, a new game or a continued one, or any other
// change), a search starts from that state in the background of play and its
// answer is kept. A tap then shows the kept answer at once when the game is
// still in the state it was searched from, or lets the running search go on;
// from any other state it searches anew, so a hint is always the solver's
// next step from where the player is. A search from a state the game has
// left is dropped. Nothing runs while nothing changes. Each further
// tap shows the next tier: what to look at or do, then the spot itself (the
// view where it is, with a ring over the object to tap).
//
// The tier texts, the area of each view and the name of each thing come
// from content/hints.json. Hints never change saved game values: the number
// of hints shown is counted under its own key, KEY_HINTS, and the ending's
// link screen shows it.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/scene_object.h"
#include "solver/solver.h"

namespace karakuri {

// What a hint is about, from one step of progress.
struct Hint {
  std::string kind;   // "pickup", "use", "puzzle", "lock", "door"
  std::string view;   // where the object to tap is
  std::string thing;  // scene-object name of the object to tap
  SceneObject* target = nullptr;
};

// The hint for a step found from the engine's state (`view_field` of the
// "MoveManager" object names the view).
Hint hint_for(const ProgressStep& step);

// What a hint's search leaves out of the game's state: the hint count and
// the hint panel's own fields (those of the HintManager of `engine`'s scene).
SolverOptions hint_search_options(Engine& engine);

class HintWorker;
class SearchStart;

// The texts of content/hints.json.
struct HintTexts {
  std::string thinking, none, more, spot, count;
  std::map<std::string, std::vector<std::string>> tiers;  // kind -> 3 templates
  std::map<std::string, std::string> areas;               // view -> area name
  std::map<std::string, std::string> things;              // object name or prefix -> name
  // Loads the table; false with `error` naming the file and the entry.
  bool load(const std::string& path, std::string& error);
  std::string area_of(const std::string& view) const;
  std::string name_of(const std::string& object) const;  // "" when unnamed
  // Tier `tier` (0..2) of `hint`, with {area} and {thing} filled in.
  std::string tier_text(const Hint& hint, int tier) const;
};

class HintManager : public Component {
 public:
  HintManager();
  ~HintManager() override;

  // ---- Fields (the scene data fills the references) ----
  ObjectRef conect;  // "MoveManager"
  ObjectRef Menu_Go;
  ObjectRef Hint_Go;          // the hint panel
  ObjectRef HintText_Go;      // its text
  ObjectRef HintMore_Go;      // the next-tier button (its text names the tier)
  ObjectRef HintRing_Go;      // the ring over the spot
  ObjectRef HintCount_Go;     // the count on the ending's link screen
  std::int32_t tier_In = 0;   // the tier shown, 0..2
  std::int32_t hints_In = 0;  // hints shown in this game (saved as KEY_HINTS)

  void awake() override;
  void start() override;
  void update() override;

  // ---- Handlers ----
  void AAAAHint_open();
  void AAAAHint_more();
  void AAAAHint_close();

  // For tests and the benchmark: the hint shown last, whether the player
  // waits for a hint, whether a search runs (asked for or ahead), and the
  // time from the tap to the hint (wall clock and frames).
  const Hint& hint() const { return hint_; }
  bool searching() const { return asked_; }
  bool search_running() const;
  // The frame the kept search started from (-1 when none is kept).
  std::int64_t search_frame() const { return start_ ? search_frame_ : -1; }
  // With the search in its thread: waits until the worker has answered
  // the search in hand (the next frame shows it). At once without one.
  void wait_for_search();
  // The worker, while one is made (for tests).
  HintWorker* worker() const { return worker_.get(); }
  std::uint64_t request() const { return request_; }
  double last_wait_seconds() const { return last_wait_seconds_; }
  std::int64_t last_wait_frames() const { return last_wait_frames_; }
  const HintTexts& texts() const { return texts_; }

  // The search's share of each frame: half a frame at 60 a second, so the
  // game keeps drawing while the panel says it is thinking.
  static constexpr std::chrono::milliseconds kSliceBudget{8};
  // How often (in frames) a quiet game is checked for a state the kept
  // search does not start from.
  static constexpr int kCheckEvery = 10;

  // Whether hints are searched ahead during play. The game turns it on;
  // scripts and tests that do not ask for it play without it.
  static void set_search_ahead(bool on) { search_ahead_ = on; }
  // Whether the search runs in a thread of its own (the desktop game turns
  // it on) rather than between frames.
  static void set_search_thread(bool on) { search_thread_ = on; }
  // The most bytes a search ahead may hold (StepSearch::memory) while no
  // one waits for it; 0 for no bound (the default). One that would need more
  // stops and is not started again from the same state: a tap there
  // searches anew, without the bound, as the player waits for it. The game
  // ties it to its picture budget.
  static void set_search_room(std::size_t bytes) { search_room_ = bytes; }
  // Whether the kept search ahead stopped as its room ran out (for tests).
  bool out_of_room() const { return start_ && out_of_room_; }

 private:
  void show_tier();
  // The player's hint from the finished search.
  void show_answer();
  // A new search from the game's state now: in the worker's thread, or
  // between frames on the game's engine; bounded by the room unless the
  // player waits for it.
  void start_search();
  // Whether the kept search started from the game's state now.
  bool kept_here();
  // The worker's answer, when it is there.
  void collect_answer();
  void drop_search();
  // The game is settled and no hint screen is up: a state a tap would
  // search from.
  bool settled() const;
  void set_text(SceneObject* object, const std::string& text);

  HintTexts texts_;
  // The state the kept search started from (none while no search is kept),
  // to tell whether the game is still there; and the search itself when it
  // runs between frames.
  std::unique_ptr<SearchStart> start_;
  std::unique_ptr<StepSearch> search_;
  std::unique_ptr<HintWorker> worker_;
  std::uint64_t request_ = 0;        // the worker's request for search_'s state (0: none)
  bool answered_ = false;            // the worker answered it
  std::int64_t answer_target_ = -1;  // the place of the answer's object in draw order
  Hint answer_hint_;
  StepSearch::Status answer_status_ = StepSearch::Status::Running;
  bool worker_failed_ = false;  // a state did not pass to the worker: searches run between frames
  bool out_of_room_ = false;    // the kept search ahead stopped short of its room
  Hint hint_;
  bool found_ = false;
  bool asked_ = false;  // the player waits for the running search
  std::int64_t search_frame_ = 0;
  std::uint64_t seen_revision_ = 0;        // the store's revision at the last look
  std::vector<Store::Value> seen_values_;  // saved values then, the hint count left out
  std::vector<Store::Value> values_now_;   // room for the next look
  inline static std::atomic<bool> search_ahead_ = false;
  inline static std::atomic<bool> search_thread_ = false;
  inline static std::atomic<std::size_t> search_room_ = 0;
  std::chrono::steady_clock::time_point asked_at_;
  std::int64_t asked_frame_ = 0;
  double last_wait_seconds_ = 0;
  std::int64_t last_wait_frames_ = 0;
};

}  // namespace karakuri
