#include "solver/solver.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sstream>
#include <string_view>

namespace karakuri {

namespace {

// Buttons that lead out of the game world: the menu (music, walkthrough,
// hints), the ending's links, and the developer's reset and shortcut. The
// solver never taps them; a menu that is open may still be closed.
constexpr std::array<std::string_view, 8> kNeverTapped = {
    "AAAAMenu_open", "AAPush_Another", "AAPush_Review", "All",
    "AAATest",       "AAAAHint_open",  "AAAAHint_more", "AAAAHint_close",
};

// Integer lists stay out of the key: each one is either saved (and the
// store is in the key) or shown on screen (the puzzle board's lamps and
// candles, the coin spots, the placing board), and what is on screen counts.
bool left_out_of_key(const Field& f) { return f.kind == FieldKind::IntList; }

// Plays nothing (a search must not be heard).
class SilentAudio final : public AudioOut {
 public:
  void play(const SceneObject&, Sound, double) override {}
  void restart(const SceneObject&, Sound, double) override {}
  void set_music(Sound) override {}
};

struct Hasher {
  std::uint64_t h = 0x9e3779b97f4a7c15ull;
  void add(std::uint64_t v) {
    v += 0x9e3779b97f4a7c15ull + h;
    v = (v ^ (v >> 30)) * 0xbf58476d1ce4e5b9ull;
    v = (v ^ (v >> 27)) * 0x94d049bb133111ebull;
    h = v ^ (v >> 31);
  }
  void add_float(float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    add(bits);
  }
  void add_text(std::string_view s) {
    for (char c : s) add(static_cast<unsigned char>(c));
    add(s.size());
  }
};

constexpr Rect kCanvas{-Engine::kCanvasWidth / 2, -Engine::kCanvasHeight / 2, Engine::kCanvasWidth / 2,
                       Engine::kCanvasHeight / 2};

// Walks the active objects with the clip that masks apply to them; calls
// `f(object, visible, index)` where `visible` says whether any of the object
// is inside the clip (objects without a size count as visible).
template <class F>
void walk_shown(SceneObject& o, const Rect& clip, std::size_t& index, F&& f) {
  std::size_t own = index++;
  if (!o.active()) {
    // Skip the hidden subtree but keep the numbering of the whole tree.
    for_each_object(o, [&](SceneObject&) { ++index; });
    --index;
    return;
  }
  std::optional<Rect> rect = o.world_rect();
  bool visible = !rect || !rect->intersect(clip).empty();
  f(o, visible, own);
  Rect child_clip = clip;
  if (o.masks_children()) child_clip = clip.intersect(rect.value_or(Rect{0, 0, 0, 0}));
  for (auto& child : o.children()) walk_shown(*child, child_clip, index, f);
}

bool never_tapped(const Button& button) {
  for (const Binding& b : button.bindings)
    if (std::find(kNeverTapped.begin(), kNeverTapped.end(), b.method) != kNeverTapped.end()) return true;
  return false;
}

}  // namespace

std::vector<SceneObject*> StepSearch::tappable(Engine& engine) {
  std::vector<SceneObject*> out;
  std::size_t index = 0;
  walk_shown(engine.root(), kCanvas, index, [&](SceneObject& o, bool visible, std::size_t) {
    if (!visible || !o.button() || o.button()->ignore_touch || never_tapped(*o.button())) return;
    Vec3 p = o.world_position();
    if (std::abs(p.x) > Engine::kCanvasWidth / 2 || std::abs(p.y) > Engine::kCanvasHeight / 2) return;
    if (engine.hit_test(p.x, p.y) == &o) out.push_back(&o);
  });
  return out;
}

std::string StepSearch::script_name(Engine& engine, SceneObject& object) {
  if (engine.find(object.name()) == &object) return object.name();
  return object.path();
}

StepSearch::StepSearch(Engine& engine, SolverOptions options)
    : engine_(engine), options_(std::move(options)), live_store_(&engine.store()) {
  store_ = std::make_unique<MemoryStore>();
  store_->copy_from(*live_store_);
  start_values_ = store_->values();
  build_layout();
  // The search starts from the state now, whatever happens before it runs.
  keys_.insert(key());
  nodes_.push_back({Snapshot::take(engine_, true), -1, nullptr, 0, {}});
  queue_.push_back(0);
}

StepSearch::~StepSearch() = default;

void StepSearch::build_layout() {
  for_each_object(engine_.root(), [&](SceneObject& o) {
    int parent = -1;
    for (int i = static_cast<int>(objects_.size()) - 1; i >= 0 && o.parent(); --i)
      if (objects_[static_cast<std::size_t>(i)] == o.parent()) {
        parent = i;
        break;
      }
    objects_.push_back(&o);
    parents_.push_back(parent);
    for (auto& c : o.components())
      for (const Field& f : c->fields()) {
        if (left_out_of_key(f)) continue;
        if (f.kind == FieldKind::Int) int_fields_.push_back(static_cast<const std::int32_t*>(f.target));
        if (f.kind == FieldKind::Text) text_fields_.push_back(static_cast<const std::string*>(f.target));
      }
  });
  world_.resize(objects_.size());
  clip_.resize(objects_.size());
  shown_.resize(objects_.size());
}

std::uint64_t StepSearch::key() const {
  Hasher h;
  const Store& store = engine_.store();
  for (std::size_t s = 0, n = store.size(); s < n; ++s) h.add(static_cast<std::uint32_t>(store.get(s, INT32_MIN)));
  for (const std::int32_t* v : int_fields_) h.add(static_cast<std::uint32_t>(*v));
  for (const std::string* t : text_fields_) h.add_text(*t);
  engine_.for_each_pending_call([&](const Method& method, double seconds) {
    h.add(reinterpret_cast<std::uintptr_t>(&method));
    h.add(static_cast<std::uint64_t>(std::llround(seconds / engine_.frame_time())));
  });
  // What is on screen: every shown object that is at least partly inside
  // the canvas and the masks above it, with its picture and place.
  for (std::size_t i = 0; i < objects_.size(); ++i) {
    const SceneObject& o = *objects_[i];
    int parent = parents_[i];
    bool parent_shown = parent < 0 || shown_[static_cast<std::size_t>(parent)];
    shown_[i] = parent_shown && o.active();
    if (!shown_[i]) continue;
    const Vec3& local = o.position();
    Vec3 base = parent < 0 ? Vec3{} : world_[static_cast<std::size_t>(parent)];
    world_[i] = Vec3{base.x + local.x, base.y + local.y, base.z + local.z};
    Rect clip = parent < 0 ? kCanvas : clip_[static_cast<std::size_t>(parent)];
    clip_[i] = clip;
    std::optional<Size> size = o.size();
    bool visible = true;
    if (size) {
      Rect rect{world_[i].x - size->width / 2, world_[i].y - size->height / 2, world_[i].x + size->width / 2,
                world_[i].y + size->height / 2};
      visible = !rect.intersect(clip).empty();
      if (o.masks_children()) clip_[i] = clip.intersect(rect);
    } else if (o.masks_children()) {
      clip_[i] = Rect{0, 0, 0, 0};
    }
    if (!visible) continue;
    h.add(i);
    h.add(reinterpret_cast<std::uintptr_t>(o.picture()));
    h.add_float(local.x);
    h.add_float(local.y);
  }
  return h.h;
}

std::string StepSearch::current_view() const {
  SceneObject* holder = engine_.find(options_.view_object);
  if (!holder) return {};
  for (auto& c : holder->components())
    if (const Field* f = c->field(options_.view_field); f && f->kind == FieldKind::Text)
      return *static_cast<std::string*>(f->target);
  return {};
}

bool StepSearch::is_goal() const {
  SceneObject* goal = engine_.find(options_.goal);
  return goal && goal->active_in_hierarchy();
}

bool StepSearch::is_progress() const {
  std::vector<Store::Value> now = engine_.store().values();
  bool gained = false;
  for (std::size_t s = 0; s < now.size(); ++s) {
    Store::Value before = s < start_values_.size() ? start_values_[s] : Store::Value{};
    bool had = before.present && before.value != 0;
    bool has = now[s].present && now[s].value != 0;
    if (had && (!has || now[s].value != before.value)) return false;  // something was lost
    if (has && !had) gained = true;
  }
  return gained;
}

int StepSearch::run_until_quiet() {
  if (engine_.requested_scene()) return -1;
  int frames = 0;
  do {
    engine_.frame();
    ++frames;
    if (engine_.requested_scene()) return -1;
  } while (engine_.pending_calls() > 0 && frames < options_.max_wait_frames);
  return frames;
}

StepSearch::Status StepSearch::run(std::chrono::nanoseconds budget) {
  if (status_ != Status::Running) return status_;
  using Clock = std::chrono::steady_clock;
  auto until = budget == std::chrono::nanoseconds::max() ? Clock::time_point::max() : Clock::now() + budget;
  // The engine's own state, put back at the end of this slice.
  Snapshot live = Snapshot::take(engine_, false);
  Services live_services = engine_.services();
  SilentAudio silent;
  Services search_services = live_services;
  search_services.store = store_.get();
  search_services.audio = &silent;
  RecordingMessages quiet;  // nothing a search causes is shown to the player
  search_services.messages = &quiet;
  engine_.set_services(search_services);

  if (!started_) {
    started_ = true;
    nodes_[0].state.restore(engine_);
    if (is_goal()) finish(0);
  }
  while (status_ == Status::Running) {
    if (queue_.empty()) {
      status_ = Status::DeadEnd;
      break;
    }
    if (keys_.size() >= options_.max_states) {
      status_ = Status::TooLarge;
      break;
    }
    if (Clock::now() >= until) break;
    int at = queue_.front();
    queue_.pop_front();
    nodes_[static_cast<std::size_t>(at)].state.restore(engine_);
    std::vector<SceneObject*> taps = tappable(engine_);
    std::string view = current_view();
    bool fresh = true;
    for (SceneObject* o : taps) {
      if (!fresh) nodes_[static_cast<std::size_t>(at)].state.restore(engine_);
      fresh = false;
      Vec3 p = o->world_position();
      engine_.tap(p.x, p.y);
      int frames = run_until_quiet();
      if (frames < 0) continue;
      if (!keys_.insert(key()).second) continue;
      nodes_.push_back({Snapshot::take(engine_, true), at, o, frames, view});
      int child = static_cast<int>(nodes_.size()) - 1;
      if (is_goal() || is_progress()) {
        finish(child);
        break;
      }
      queue_.push_back(child);
    }
    // A node's state is not needed once all its children are known.
    if (status_ == Status::Running && at != 0) nodes_[static_cast<std::size_t>(at)].state = Snapshot();
  }
  live.restore(engine_);
  engine_.set_services(live_services);
  return status_;
}

void StepSearch::finish(int node) {
  status_ = Status::Found;
  step_ = {};
  step_.reaches_goal = is_goal();
  std::vector<Store::Value> now = engine_.store().values();
  std::vector<std::pair<std::string, std::int32_t>> keys;
  // Name the changed slots by their keys.
  for (const auto& [name, value] : engine_.store().entries()) {
    Store::Slot s = engine_.store().slot(name);
    Store::Value before = s < start_values_.size() ? start_values_[s] : Store::Value{};
    std::int32_t was = before.present ? before.value : 0;
    if (value != was) step_.changes.push_back({name, was, value});
  }
  for (int n = node; n > 0; n = nodes_[static_cast<std::size_t>(n)].parent) {
    const Node& x = nodes_[static_cast<std::size_t>(n)];
    step_.route.push_back({x.object, script_name(engine_, *x.object), x.frames, x.view});
  }
  std::reverse(step_.route.begin(), step_.route.end());
  result_ = Snapshot::take(engine_, true);
  nodes_.clear();
  queue_.clear();
}

void StepSearch::apply_result() {
  if (status_ != Status::Found) return;
  // The live store holds the same slots as the search's copy.
  result_.restore(engine_);
  live_store_->commit();
}

SolveResult solve(Engine& engine, SolverOptions options) {
  SolveResult result;
  for (;;) {
    StepSearch search(engine, options);
    StepSearch::Status status = search.run();
    result.states += search.states();
    if (status != StepSearch::Status::Found) {
      std::ostringstream why;
      why << "the ending cannot be reached: after " << result.steps.size() << " step(s) of progress";
      if (!result.steps.empty()) {
        const ProgressStep& last = result.steps.back();
        why << " (the last, tapping '" << (last.route.empty() ? std::string("nothing") : last.route.back().ref)
            << "', set";
        for (const SavedChange& c : last.changes) why << " " << c.key << "=" << c.after;
        why << ")";
      }
      if (status == StepSearch::Status::TooLarge)
        why << " the search gave up after " << search.states() << " states";
      else
        why << " none of the " << search.states()
            << " states reachable by tapping sets a saved value that is not set yet, and none shows '" << options.goal
            << "'";
      std::vector<std::string> set;
      for (const auto& [key, value] : engine.store().entries())
        if (value != 0) set.push_back(key + "=" + std::to_string(value));
      why << ". Saved values set: " << set.size();
      for (const std::string& s : set) why << " " << s;
      result.reason = why.str();
      return result;
    }
    search.apply_result();
    result.steps.push_back(search.step());
    if (std::getenv("KARAKURI_SOLVER_TRACE"))
      std::fprintf(stderr, "step %zu: %zu states, %zu taps, %s\n", result.steps.size(), search.states(),
                   search.step().route.size(),
                   search.step().changes.empty() ? "-" : search.step().changes[0].key.c_str());
    if (search.step().reaches_goal) {
      result.solved = true;
      return result;
    }
  }
}

std::vector<RouteStep> random_walk(Engine& engine, std::uint32_t seed, int taps, SolverOptions options) {
  std::mt19937 random(seed);
  std::vector<RouteStep> walk;
  SceneObject* goal = engine.find(options.goal);
  for (int i = 0; i < taps && !(goal && goal->active_in_hierarchy()); ++i) {
    std::vector<SceneObject*> choices = StepSearch::tappable(engine);
    if (choices.empty()) break;
    SceneObject* o = choices[std::uniform_int_distribution<std::size_t>(0, choices.size() - 1)(random)];
    RouteStep step{o, StepSearch::script_name(engine, *o), 0, {}};
    Vec3 p = o->world_position();
    engine.tap(p.x, p.y);
    do {
      engine.frame();
      ++step.frames;
    } while (engine.pending_calls() > 0 && step.frames < options.max_wait_frames);
    walk.push_back(std::move(step));
  }
  return walk;
}

std::vector<std::string> route_lines(const std::vector<RouteStep>& steps) {
  std::vector<std::string> lines;
  for (const RouteStep& r : steps) {
    lines.push_back("click " + r.ref);
    lines.push_back("frames " + std::to_string(r.frames));
  }
  return lines;
}

std::string route_script(const SolveResult& result, const std::vector<std::string>& prelude, const std::string& goal) {
  std::ostringstream out;
  for (const std::string& line : prelude) out << line << "\n";
  for (const ProgressStep& step : result.steps) {
    for (const RouteStep& r : step.route) out << "click " << r.ref << "\nframes " << r.frames << "\n";
    for (const SavedChange& c : step.changes) out << "expect store " << c.key << " " << c.after << "\n";
  }
  if (result.solved) out << "expect shown " << goal << " 1\n";
  return out.str();
}

}  // namespace karakuri
