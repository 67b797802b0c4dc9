#include "progress/hint_worker.h"

#include <time.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <memory>

#include "platform/engine.h"

namespace karakuri {

namespace {

double thread_cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The place of `object` in draw order under `root`, or -1.
std::int64_t place_of(SceneObject& root, const SceneObject* object) {
  std::int64_t at = 0, found = -1;
  for_each_object(root, [&](SceneObject& o) {
    if (&o == object) found = at;
    ++at;
  });
  return found;
}

}  // namespace

HintWorker::HintWorker(Content content) : content_(std::move(content)) {
  thread_ = std::thread([this] { loop(); });
}

HintWorker::~HintWorker() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
    wanted_ = 0;
  }
  wake_.notify_all();
  thread_.join();
}

std::uint64_t HintWorker::ask(PortableState state) {
  std::uint64_t id;
  {
    std::lock_guard lock(mutex_);
    id = ++asked_;
    next_ = Request{id, std::move(state)};
    wanted_ = id;
    answer_.reset();
  }
  wake_.notify_all();
  done_.notify_all();
  return id;
}

void HintWorker::cancel() {
  {
    std::lock_guard lock(mutex_);
    next_.reset();
    wanted_ = 0;
    answer_.reset();
  }
  wake_.notify_all();
  done_.notify_all();
}

std::optional<HintWorker::Answer> HintWorker::take(std::uint64_t request) {
  std::lock_guard lock(mutex_);
  if (!answer_ || answer_->request != request) return std::nullopt;
  std::optional<Answer> out = std::move(answer_);
  answer_.reset();
  return out;
}

bool HintWorker::wait(std::uint64_t request) {
  std::unique_lock lock(mutex_);
  done_.wait(lock, [&] { return (answer_ && answer_->request == request) || wanted_ != request; });
  return answer_ && answer_->request == request;
}

void HintWorker::hold(bool on) {
  {
    std::lock_guard lock(mutex_);
    hold_ = on;
  }
  wake_.notify_all();
}

void HintWorker::wait_held(std::uint64_t request) {
  std::unique_lock lock(mutex_);
  done_.wait(lock, [&] { return held_at_ == request || wanted_ != request; });
}

std::vector<HintWorker::Cancelled> HintWorker::cancelled() const {
  std::lock_guard lock(mutex_);
  return cancelled_;
}

void HintWorker::loop() {
  ++threads_;
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stop_ || next_.has_value(); });
    if (stop_) break;
    Request request = std::move(*next_);
    next_.reset();
    lock.unlock();
    Answer answer;
    answer.request = request.id;
    // The worker's engine lives on this thread only, built for each request
    // and dropped after it: between searches the worker holds nothing but
    // its content. (An engine with the game scene holds about 0.4 MiB;
    // building it takes 5-9 ms of the worker's time.)
    auto services = std::make_unique<RecordingServices>();
    auto engine = std::make_unique<Engine>(content_, services->services());
    if (!engine->load_scene(request.state.scene, &answer.error)) engine.reset();
    bool stopped = false;
    if (engine && request.state.put(*engine, answer.error)) {
      double cpu_at = thread_cpu_seconds();
      StepSearch search(*engine, hint_search_options(*engine));
      while (search.run(kSlice) == StepSearch::Status::Running) {
        if ((stopped = stale(request.id))) break;
        const std::size_t room = room_;
        if ((answer.out_of_room = room > 0 && search.memory().total() > room)) break;
      }
      answer.states = search.states();
      answer.status = search.status();
      answer.cpu_seconds = thread_cpu_seconds() - cpu_at;
      if (answer.status == StepSearch::Status::Found) {
        answer.hint = hint_for(search.step());
        answer.target = place_of(engine->root(), answer.hint.target);
        answer.hint.target = nullptr;
      }
    } else {
      answer.status = StepSearch::Status::DeadEnd;
    }
    engine.reset();
    services.reset();
#if defined(__GLIBC__)
    // The search's and the engine's room goes back to the system: glibc keeps what a thread
    // freed in that thread's own arena, where the game's thread cannot use it.
    malloc_trim(0);
#endif
    lock.lock();
    if (stopped)
      cancelled_.push_back({request.id, answer.states});
    else if (wanted_ == request.id)
      answer_ = std::move(answer);
    done_.notify_all();
  }
  lock.unlock();
  --threads_;
}

bool HintWorker::stale(std::uint64_t request) {
  std::unique_lock lock(mutex_);
  auto gone = [&] { return stop_ || wanted_ != request; };
  if (hold_ && !gone()) {
    held_at_ = request;
    done_.notify_all();
    wake_.wait(lock, [&] { return !hold_ || gone(); });
    held_at_ = 0;
  }
  return gone();
}

}  // namespace karakuri
