// HintWorker: the next hint's search in a thread of its own (the desktop
// game; the browser build has no threads and searches between frames).
//
// For each request the worker builds a second engine with the game's
// content and scene, on services that keep everything in memory and play
// nothing, on the worker's thread and used only there, and drops it once
// the request is answered or dropped. A request carries the player's
// state as a PortableState; the worker puts it into its engine and runs the
// solver's step search there a slice at a time. Between slices it looks
// whether a newer request came or the requests were dropped (the search is
// stale then and stops) or whether it is to stop altogether. The answer
// names the object to tap by its place in draw order, the same in both
// engines, so nothing of the worker's engine reaches the game's thread.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/content.h"
#include "platform/snapshot.h"
#include "progress/hint_manager.h"
#include "solver/solver.h"

namespace karakuri {

class HintWorker {
 public:
  struct Answer {
    std::uint64_t request = 0;
    StepSearch::Status status = StepSearch::Status::Running;
    Hint hint;                 // its target is nullptr: see `target`
    std::int64_t target = -1;  // the object to tap, by its place in draw order
    std::size_t states = 0;    // states the search visited
    double cpu_seconds = 0;    // the worker's CPU for this search
    std::string error;         // the state could not be put into the worker's engine
    bool out_of_room = false;  // stopped, as its room (set_room) ran out: no answer
  };
  // A search that was stopped because it went stale.
  struct Cancelled {
    std::uint64_t request;
    std::size_t states;  // visited before it stopped
  };

  explicit HintWorker(Content content);
  // Stops the search in hand (within one slice) and joins the thread.
  ~HintWorker();
  HintWorker(const HintWorker&) = delete;
  HintWorker& operator=(const HintWorker&) = delete;

  // Asks for the next step from `state`; a request not yet answered is
  // dropped, and a search running for it stops. Returns the request's number.
  std::uint64_t ask(PortableState state);
  // Drops every request: nothing is answered until the next ask.
  void cancel();
  // The most bytes a search may hold (StepSearch::memory, looked at after
  // each slice) before it stops with no answer (Answer::out_of_room); 0 for
  // no bound. It holds from the next slice on, also for the search in hand.
  void set_room(std::size_t bytes) { room_ = bytes; }
  // The answer to `request`, once there (taken: asked again, it is gone).
  std::optional<Answer> take(std::uint64_t request);

  // ---- For tests and the benchmark ----
  // Waits until `request` is answered (true) or dropped (false), without
  // taking the answer.
  bool wait(std::uint64_t request);
  // While held, the worker stops after each slice of a search until
  // released (or until a newer request, a cancel or the end comes).
  void hold(bool on);
  // Waits until the worker stands held after a slice of `request`.
  void wait_held(std::uint64_t request);
  std::vector<Cancelled> cancelled() const;
  // Worker threads alive in the process.
  static int threads() { return threads_.load(); }

  // The share of the worker's time between looks at its requests.
  static constexpr std::chrono::milliseconds kSlice{10};

 private:
  struct Request {
    std::uint64_t id;
    PortableState state;
  };
  void loop();
  Answer search(const Request& request);
  // After a slice: true when the search is to stop (it is stale, or the
  // worker ends); waits here while held.
  bool stale(std::uint64_t request);

  Content content_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;  // to the worker: a request, a release, the end
  std::condition_variable done_;  // from the worker: an answer, a drop, a hold
  std::optional<Request> next_;
  std::uint64_t asked_ = 0;   // the last request made
  std::uint64_t wanted_ = 0;  // the request whose answer is wanted (0: none)
  std::optional<Answer> answer_;
  std::vector<Cancelled> cancelled_;
  std::uint64_t held_at_ = 0;  // the request the worker is held after (0: not held)
  bool hold_ = false;
  bool stop_ = false;
  std::atomic<std::size_t> room_{0};
  std::thread thread_;
  static inline std::atomic<int> threads_{0};
};

}  // namespace karakuri
