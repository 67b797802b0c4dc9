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

// Plays nothing (a search must not be heard).
class SilentAudio final : public AudioOut {
 public:
  void play(const SceneObject&, Sound, double) override {}
  void restart(const SceneObject&, Sound, double) override {}
  void set_music(Sound) override {}
};

// A hash of 64-bit values taken two at a time: each pair costs one multiply
// of 64 by 64 bits whose two halves are folded together (as wyhash mixes),
// a few times cheaper than mixing each value on its own.
struct Hasher {
  __extension__ using Wide = unsigned __int128;
  std::uint64_t h = 0x9e3779b97f4a7c15ull;
  void add(std::uint64_t a, std::uint64_t b = 0) {
    Wide r = static_cast<Wide>(a ^ h ^ 0xa0761d6478bd642full) * (b ^ 0xe7037ed1a0b428dbull);
    h = static_cast<std::uint64_t>(r) ^ static_cast<std::uint64_t>(r >> 64);
  }
  static std::uint64_t bits(float f) {
    std::uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
  }
  // Two floats as one value.
  static std::uint64_t bits(float f, float g) { return bits(f) | bits(g) << 32; }
  void add_text(std::string_view s) {
    std::size_t at = 0;
    for (; at + 16 <= s.size(); at += 16) {
      std::uint64_t a, b;
      std::memcpy(&a, s.data() + at, 8);
      std::memcpy(&b, s.data() + at + 8, 8);
      add(a, b);
    }
    std::uint64_t rest[2] = {0, 0};
    std::memcpy(rest, s.data() + at, s.size() - at);
    add(rest[0] ^ s.size(), rest[1]);
  }
};

// Subtrees of at most this many objects are placed rather than looked up.
constexpr std::uint32_t kPlacedAtOnce = 8;

constexpr Rect kCanvas{-Engine::kCanvasWidth / 2, -Engine::kCanvasHeight / 2, Engine::kCanvasWidth / 2,
                       Engine::kCanvasHeight / 2};

// What a tap test needs of the objects that take touches, and the buttons
// a tap may be meant for, gathered in one walk in draw order. A tap goes to
// the last object in draw order that takes touches and holds the point
// inside the masks above it, as Engine::hit_test finds it.
struct TouchTaker {
  SceneObject* object;
  Rect rect;                 // where it takes taps: its button's hit area, at least its size
  std::optional<Rect> clip;  // the masks above it, as hit testing applies them
  bool holds(const Vec3& p) const { return rect.contains(p.x, p.y) && (!clip || clip->contains(p.x, p.y)); }
};

// The subtrees where nothing takes touches, by object in draw order.
struct QuietSubtrees {
  const std::vector<std::uint32_t>& ends;  // the end of each object's subtree
  const std::vector<bool>& quiet;          // by object: nothing in its subtree takes touches
  // By object: where its descendants that take touches lie at the start,
  // from its own place (every one, shown or not), and whether one of them
  // has moved or shows another picture since (then `below` is not known).
  const std::vector<std::optional<Rect>>& below;
  const std::vector<bool>& moved_below;
  std::uint32_t at = 0;  // the object the walk is at
};

// Whether `rect`, placed at `at`, lies wholly outside the canvas, with a
// margin for the sums rounding otherwise than the walk's.
bool off_canvas(const Rect& rect, const Vec3& at) {
  constexpr float w = Engine::kCanvasWidth / 2 + 1, h = Engine::kCanvasHeight / 2 + 1;
  return rect.right + at.x < -w || rect.left + at.x > w || rect.top + at.y < -h || rect.bottom + at.y > h;
}

// `hit_clip` is the clip of hit testing (none at the root); `shown_clip`
// the one that says whether any of an object is inside the canvas and the
// masks above it (objects without a size count as inside).
// `above` is the world position of the parent: the walk carries it down
// rather than summing each object's chain of parents again.
// `skip`, when given, follows the walk through the tree flattened in draw
// order and passes over the subtrees where nothing takes touches.

void gather_touch(SceneObject& o, const Vec3& above, const std::optional<Rect>& hit_clip, const Rect& shown_clip,
                  std::vector<TouchTaker>& takers, std::vector<std::size_t>& candidates, QuietSubtrees* skip) {
  std::uint32_t here = 0;
  if (skip) {
    here = skip->at;
    if (skip->quiet[here] || !o.active()) {
      skip->at = skip->ends[here];
      return;
    }
    ++skip->at;
  }
  if (!o.active()) return;
  const Vec3 world{above.x + o.position().x, above.y + o.position().y, above.z + o.position().z};
  // Descendants wholly outside the canvas take no tap and cover nothing
  // (the test below holds them outside by the same sides): passed over.
  const bool children_off =
      skip && !skip->moved_below[here] && skip->below[here] && off_canvas(*skip->below[here], world);
  std::optional<Rect> rect;
  if (std::optional<Size> size = o.size())
    rect = Rect{world.x - size->width / 2, world.y - size->height / 2, world.x + size->width / 2,
                world.y + size->height / 2};
  bool shown = !rect || !rect->intersect(shown_clip).empty();
  if (o.takes_touch() && rect) {
    // Taps stay inside the canvas: an object wholly outside it never takes one.
    constexpr float w = Engine::kCanvasWidth / 2, h = Engine::kCanvasHeight / 2;
    bool outside = rect->right < -w || rect->left > w || rect->top < -h || rect->bottom > h;
    const std::optional<Button>& b = o.button();
    // The reach as SceneObject::hit_rect has it.
    Rect reach = *rect;
    if (b && b->hit) {
      float grow_x = std::max(0.0f, b->hit->width - (rect->right - rect->left)) / 2;
      float grow_y = std::max(0.0f, b->hit->height - (rect->top - rect->bottom)) / 2;
      reach = Rect{rect->left - grow_x, rect->bottom - grow_y, rect->right + grow_x, rect->top + grow_y};
    }
    if (shown && b && !b->ignore_touch && !StepSearch::leads_out(*b)) {
      candidates.push_back(takers.size());
      takers.push_back({&o, reach, hit_clip});
    } else if (!outside) {
      takers.push_back({&o, reach, hit_clip});
    }
  }
  std::optional<Rect> child_hit_clip = hit_clip;
  Rect child_shown_clip = shown_clip;
  if (o.masks_children()) {
    Rect own = rect.value_or(Rect{0, 0, 0, 0});
    child_hit_clip = hit_clip ? hit_clip->intersect(own) : own;
    child_shown_clip = shown_clip.intersect(own);
  }
  if (children_off) {
    skip->at = skip->ends[here];
    return;
  }
  for (auto& child : o.children())
    gather_touch(*child, world, child_hit_clip, child_shown_clip, takers, candidates, skip);
}

}  // namespace

void PackedQueue::push(const StateSet& set, const StateSet::State& state) {
  packed_.clear();
  set.pack(state, packed_);
  if (blocks_.empty() || blocks_.back().size() + packed_.size() > blocks_.back().capacity()) {
    blocks_.emplace_back();
    blocks_.back().reserve(std::max(kBlock, packed_.size()));
  }
  blocks_.back().insert(blocks_.back().end(), packed_.begin(), packed_.end());
  ++count_;
}

void PackedQueue::pop(const StateSet& set, StateSet::State& state) {
  const std::vector<std::uint8_t>& first = blocks_.front();
  read_ = static_cast<std::size_t>(set.unpack(first.data() + read_, state) - first.data());
  --count_;
  if (read_ == first.size()) {
    blocks_.pop_front();
    read_ = 0;
  }
}

std::size_t PackedQueue::bytes() const {
  std::size_t n = packed_.capacity() + (blocks_.size() / 16 + 1) * 16 * sizeof(void*);  // the deque's map
  for (const std::vector<std::uint8_t>& b : blocks_) n += b.capacity() + sizeof b;
  return n;
}

bool KeySet::insert(std::uint64_t key) {
  if (key == 0) {
    if (has_zero_) return false;
    has_zero_ = true;
    ++size_;
    return true;
  }
  // At most three quarters full: runs of taken slots stay short, and the
  // room is at most 2.7 times the keys' (a search's largest part but its states).
  if (4 * (size_ + 1) > 3 * slots_.size()) grow();
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t at = key & mask;; at = (at + 1) & mask) {
    if (slots_[at] == key) return false;
    if (slots_[at] == 0) {
      slots_[at] = key;
      ++size_;
      return true;
    }
  }
}

void RecentKeys::grow() {
  std::vector<std::uint64_t> old = std::move(slots_);
  slots_.assign(std::min(most_, std::max<std::size_t>(1024, old.size() * 4)), 0);
  for (std::uint64_t key : old)
    if (key != 0) slots_[key & (slots_.size() - 1)] = key;
  taken_ = 0;
}

void KeySet::grow() {
  std::vector<std::uint64_t> old = std::move(slots_);
  slots_.assign(std::max<std::size_t>(1024, old.size() * 2), 0);
  const std::size_t mask = slots_.size() - 1;
  for (std::uint64_t key : old)
    if (key != 0) {
      std::size_t at = key & mask;
      while (slots_[at] != 0) at = (at + 1) & mask;
      slots_[at] = key;
    }
}

bool StepSearch::leads_out(const Button& button) {
  for (const Binding& b : button.bindings)
    if (std::find(kNeverTapped.begin(), kNeverTapped.end(), b.method) != kNeverTapped.end()) return true;
  return false;
}

namespace {

std::vector<SceneObject*> tap_targets(Engine& engine, QuietSubtrees* skip) {
  // Their room is kept from walk to walk (a search walks after every state).
  thread_local std::vector<TouchTaker> takers;
  thread_local std::vector<std::size_t> candidates;
  takers.clear();
  candidates.clear();
  gather_touch(engine.root(), Vec3{}, std::nullopt, kCanvas, takers, candidates, skip);
  std::vector<SceneObject*> out;
  for (std::size_t at : candidates) {
    SceneObject& o = *takers[at].object;
    Vec3 p = o.world_position();
    if (std::abs(p.x) > Engine::kCanvasWidth / 2 || std::abs(p.y) > Engine::kCanvasHeight / 2) continue;
    // The button takes a tap on its centre unless an object drawn later does.
    if (!takers[at].holds(p)) continue;
    bool covered = false;
    for (std::size_t later = at + 1; later < takers.size() && !covered; ++later) covered = takers[later].holds(p);
    if (!covered) out.push_back(&o);
  }
  return out;
}

}  // namespace

std::vector<SceneObject*> StepSearch::tappable(Engine& engine) { return tap_targets(engine, nullptr); }

std::vector<SceneObject*> StepSearch::taps_now(const StateSet::State& state) {
  // The objects above those that moved or show another picture since the start.
  moved_below_.assign(moved_below_.size(), false);
  const std::vector<int>& parents = states_.parents();
  for (const auto& [index, now] : state.objects) {
    const StateSet::ObjectState& was = states_.base_object(index);
    if (now.picture == was.picture && now.position == was.position) continue;
    for (int p = parents[index]; p >= 0 && !moved_below_[static_cast<std::size_t>(p)];
         p = parents[static_cast<std::size_t>(p)])
      moved_below_[static_cast<std::size_t>(p)] = true;
  }
  QuietSubtrees skip{states_.subtree_ends(), quiet_, below_, moved_below_};
  return tap_targets(engine_, &skip);
}

// A press calls the bound handlers in order and nothing else (it does not
// tell them which object was pressed), so two buttons bound to the same
// handlers in the same order do the same from any state. Only the first in
// draw order is kept: it is the one whose state a search keeps anyway, the
// later ones' states being the same. Buttons bound to nothing are all alike.
std::vector<SceneObject*> StepSearch::distinct_taps(std::vector<SceneObject*> taps) {
  std::vector<SceneObject*> out;
  out.reserve(taps.size());
  auto same = [](const Button& a, const Button& b) {
    return std::equal(a.bindings.begin(), a.bindings.end(), b.bindings.begin(), b.bindings.end(),
                      [](const Binding& x, const Binding& y) { return x.handler == y.handler; });
  };
  for (SceneObject* o : taps) {
    bool seen = false;
    for (SceneObject* kept : out) seen = seen || same(*kept->button(), *o->button());
    if (!seen) out.push_back(o);
  }
  return out;
}

std::string StepSearch::script_name(Engine& engine, SceneObject& object) {
  if (engine.find(object.name()) == &object) return object.name();
  return object.path();
}

StepSearch::StepSearch(Engine& engine, SolverOptions options)
    : engine_(engine), options_(std::move(options)), live_store_(&engine.store()), states_(engine) {
  for (const std::string& k : options_.ignored_keys) {
    Store::Slot s = live_store_->slot(k);
    if (ignored_slots_.size() <= s) ignored_slots_.resize(s + 1);
    ignored_slots_[s] = true;
  }
  for (const std::int32_t* field : states_.int_fields())
    ignored_fields_.push_back(std::find(options_.ignored_ints.begin(), options_.ignored_ints.end(), field) !=
                              options_.ignored_ints.end());
  store_ = std::make_unique<MemoryStore>();
  store_->copy_from(*live_store_);
  start_values_ = store_->values();
  // Where everything is at the start; a state's key places anew only the
  // subtrees of the objects that differ from it.
  const std::vector<SceneObject*>& objects = states_.objects();
  places_.resize(objects.size());
  scratch_.resize(objects.size());
  start_marks_ = start_share(0, nullptr, false);
  // The subtrees where nothing takes touches (buttons and blockers are scene
  // data, the same in every state): the tap walk passes over them.
  quiet_.assign(objects.size(), true);
  for (std::size_t i = objects.size(); i-- > 0;) {
    if (objects[i]->takes_touch()) quiet_[i] = false;
    int parent = states_.parents()[i];
    if (!quiet_[i] && parent >= 0) quiet_[static_cast<std::size_t>(parent)] = false;
  }
  // Where each object's descendants that take touches lie at the start,
  // from its own place: built from the last object up, children first.
  below_.assign(objects.size(), std::nullopt);
  moved_below_.assign(objects.size(), false);
  for (std::size_t i = objects.size(); i-- > 0;) {
    int parent = states_.parents()[i];
    if (parent < 0) continue;
    const StateSet::ObjectState& start = states_.base_object(i);
    std::optional<Rect> reach = below_[i];
    if (std::optional<Size> size = objects[i]->size_with(start.picture); size && objects[i]->takes_touch()) {
      Rect own{-size->width / 2, -size->height / 2, size->width / 2, size->height / 2};
      reach = reach ? Rect{std::min(reach->left, own.left), std::min(reach->bottom, own.bottom),
                           std::max(reach->right, own.right), std::max(reach->top, own.top)}
                    : own;
    }
    if (!reach) continue;
    Rect placed{reach->left + start.position.x, reach->bottom + start.position.y, reach->right + start.position.x,
                reach->top + start.position.y};
    std::optional<Rect>& up = below_[static_cast<std::size_t>(parent)];
    up = up ? Rect{std::min(up->left, placed.left), std::min(up->bottom, placed.bottom),
                   std::max(up->right, placed.right), std::max(up->top, placed.top)}
            : placed;
  }
  // Every object as placed at the start, and its subtree's share.
  const std::vector<int>& parents = states_.parents();
  start_places_.resize(objects.size());
  start_sums_.assign(objects.size(), 0);
  for (std::size_t i = 0; i < objects.size(); ++i)
    start_places_[i] =
        place(i, parents[i] < 0 ? nullptr : &start_places_[static_cast<std::size_t>(parents[i])], start_look(i));
  for (std::size_t i = objects.size(); i-- > 0;) {
    start_sums_[i] += start_places_[i].mark;
    if (parents[i] >= 0) start_sums_[static_cast<std::size_t>(parents[i])] += start_sums_[i];
  }
  goal_ = engine_.find(options_.goal);
  if (SceneObject* holder = engine_.find(options_.view_object))
    for (auto& c : holder->components())
      if (const Field* f = c->field(options_.view_field); f && f->kind == FieldKind::Text && !view_)
        view_ = static_cast<const std::string*>(f->target);
  // A node names the object tapped and counts the frames after it in 16 bits.
  options_.max_wait_frames = std::min<int>(options_.max_wait_frames, UINT16_MAX);
  if (objects.size() > UINT16_MAX + 1u) status_ = Status::TooLarge;
  // The search starts from the state now, whatever happens before it runs.
  start_ = states_.take();
  start_key_ = key(start_);
  keys_.insert(start_key_);
  parents_.push_back(0);
  taps_.push_back({});
  frontier_.push(states_, start_);
}

StepSearch::~StepSearch() = default;

namespace {

template <class T>
std::size_t heap_bytes(const std::vector<T>& v) {
  return v.capacity() * sizeof(T);
}
// A deque's room: its blocks (libstdc++'s hold 512 bytes, or one element
// when larger) and their map.
template <class T>
std::size_t deque_bytes(const std::deque<T>& d) {
  constexpr std::size_t per_block = sizeof(T) < 512 ? 512 / sizeof(T) : 1;
  const std::size_t blocks = d.size() / per_block + 1;
  return blocks * (per_block * sizeof(T) + sizeof(void*));
}

}  // namespace

StepSearch::Memory StepSearch::memory() const {
  Memory m;
  m.nodes = deque_bytes(parents_) + deque_bytes(taps_);
  m.frontier = frontier_.bytes();
  m.keys = keys_.bytes();
  m.seen = seen_.bytes();
  // A node of a hash map: its value, a next pointer and the hash kept.
  for (const auto& [looks, taps] : taps_by_looks_)
    m.looks += sizeof(looks) + sizeof(taps) + 2 * sizeof(void*) + heap_bytes(taps);
  m.looks += taps_by_looks_.bucket_count() * sizeof(void*);
  m.shares = shares_.size() * (sizeof(ShareAt) + sizeof(std::uint64_t) + 2 * sizeof(void*)) +
             shares_.bucket_count() * sizeof(void*);
  return m;
}

bool StepSearch::starts_here() { return key(states_.take()) == start_key_; }

StepSearch::Placement StepSearch::place(std::size_t index, const Placement* parent, const Look& look) const {
  const SceneObject& o = *states_.objects()[index];
  Placement p;
  p.shown = (!parent || parent->shown) && look.active;
  if (!p.shown) return p;
  const Vec3& local = look.position;
  Vec3 base = parent ? parent->world : Vec3{};
  p.world = Vec3{base.x + local.x, base.y + local.y, base.z + local.z};
  Rect clip = parent ? parent->clip : kCanvas;
  p.clip = clip;
  std::optional<Size> size = o.size_with(look.picture);
  bool visible = true;
  if (size) {
    Rect rect{p.world.x - size->width / 2, p.world.y - size->height / 2, p.world.x + size->width / 2,
              p.world.y + size->height / 2};
    visible = !rect.intersect(clip).empty();
    if (o.masks_children()) p.clip = clip.intersect(rect);
  } else if (o.masks_children()) {
    p.clip = Rect{0, 0, 0, 0};
  }
  if (!visible) return p;
  Hasher h;
  h.add(index, reinterpret_cast<std::uintptr_t>(look.picture));
  h.add(Hasher::bits(local.x, local.y));
  p.mark = h.h | 1;  // never 0, so an object that shows always counts
  return p;
}

std::uint64_t StepSearch::key(const StateSet::State& state) {
  KeyParts parts = key_parts(state);
  return screen_key(parts);
}

std::uint64_t StepSearch::screen_key(const KeyParts& parts) {
  Hasher h{parts.rest};
  h.add(looks_changed_.empty() ? start_marks_ : screen_marks());
  return h.h;
}

StepSearch::KeyParts StepSearch::key_parts(const StateSet::State& state) {
  Hasher h;
  // The saved values that differ from the start (few do), by slot.
  auto saved = [&](const Store::Value& v, std::size_t s) {
    bool ignored = s < ignored_slots_.size() && ignored_slots_[s];
    return v.present && !ignored ? v.value : INT32_MIN;
  };
  // Blocks of slots that equal the start's are passed over whole.
  constexpr std::size_t kBlock = 8;
  const std::size_t common = std::min(state.store.size(), start_values_.size());
  for (std::size_t s = 0; s < state.store.size(); ++s) {
    if (s % kBlock == 0 && s + kBlock <= common &&
        std::memcmp(&state.store[s], &start_values_[s], kBlock * sizeof(Store::Value)) == 0) {
      s += kBlock - 1;
      continue;
    }
    const Store::Value& v = state.store[s];
    if (s < start_values_.size() && v == start_values_[s]) continue;
    std::int32_t now = saved(v, s);
    if (s < start_values_.size() && now == saved(start_values_[s], s)) continue;
    h.add(s, static_cast<std::uint32_t>(now));
  }
  h.add(state.store.size());
  std::size_t ints = 0;
  for (const auto& [i, v] : state.ints) {
    if (i < ignored_fields_.size() && ignored_fields_[i]) continue;
    h.add(i, static_cast<std::uint32_t>(v));
    ++ints;
  }
  h.add(ints);
  // Integer lists stay out of the key: each one is either saved (and the
  // store is in the key) or shown on screen (the puzzle board's lamps and
  // candles, the coin spots, the placing board), and what is on screen counts.
  for (const auto& [i, t] : state.texts) {
    h.add(i);
    h.add_text(t);
  }
  h.add(state.texts.size());
  for (const EngineRun::PendingCall& c : state.run.calls) {
    h.add(reinterpret_cast<std::uintptr_t>(c.method),
          static_cast<std::uint64_t>(std::llround((c.due - state.run.now) / engine_.frame_time())));
  }
  h.add(state.run.calls.size());
  // What is on screen: every shown object that is at least partly inside
  // the canvas and the masks above it, with its picture and place. Each
  // adds its own share, so only the objects that differ from the start and
  // the subtrees they move are placed anew (the engine is in `state` now).
  // Only what the key looks at counts as a change here (not a colour).
  // The looks as they are, shown or not, say the same and more, at less cost.
  looks_changed_.clear();
  Hasher looks;
  for (const auto& [index, now] : state.objects)
    if (const StateSet::ObjectState& was = states_.base_object(index);
        now.active != was.active || now.picture != was.picture || !(now.position == was.position)) {
      looks_changed_.push_back(index);
      looks.add(index | std::uint64_t{now.active} << 32, reinterpret_cast<std::uintptr_t>(now.picture));
      looks.add(Hasher::bits(now.position.x, now.position.y), Hasher::bits(now.position.z));
    }
  looks.add(looks_changed_.size());
  Hasher whole = h;
  whole.add(looks.h);
  return {h.h, looks.h, whole.h};
}

// Whether the key of `a` is that of `b` because all the key looks at is the
// same (the clock aside).
bool StepSearch::same_state(const StateSet::State& a, const StateSet::State& b) {
  auto same_call = [&](const EngineRun::PendingCall& x, const EngineRun::PendingCall& y) {
    return x.method == y.method && std::llround((x.due - a.run.now) / engine_.frame_time()) ==
                                       std::llround((y.due - b.run.now) / engine_.frame_time());
  };
  return a.objects == b.objects && a.ints == b.ints && a.texts == b.texts && Store::same_values(a.store, b.store) &&
         std::equal(a.run.calls.begin(), a.run.calls.end(), b.run.calls.begin(), b.run.calls.end(), same_call);
}

std::size_t StepSearch::ShareAtHash::operator()(const ShareAt& a) const {
  Hasher h;
  h.add(a.index, Hasher::bits(a.x, a.y));
  h.add(Hasher::bits(a.left, a.bottom), Hasher::bits(a.right, a.top));
  return static_cast<std::size_t>(h.h);
}

// The key's sum of shares for the objects of looks_changed_: the subtree
// of each changed object that lies in no other's is placed anew under its
// parent as at the start, and its share changes the sum by the difference
// (rather than walking down to it from the root).
std::uint64_t StepSearch::screen_marks() {
  const std::vector<int>& parents = states_.parents();
  const std::vector<std::uint32_t>& ends = states_.subtree_ends();
  ObjectChanges changed = looks_changed_;
  if (changed.front() == 0) return subtree_marks(0, nullptr, changed);
  std::uint64_t marks = start_marks_;
  for (std::size_t k = 0; k < changed.size();) {
    std::uint32_t top = changed[k];
    std::size_t end = k + 1;
    while (end < changed.size() && changed[end] < ends[top]) ++end;
    const Placement& parent = start_places_[static_cast<std::size_t>(parents[top])];
    // Nothing under a parent that does not show shows, now or at the start.
    if (parent.shown) marks += subtree_marks(top, &parent, changed.subspan(k, end - k)) - start_sums_[top];
    k = end;
  }
  return marks;
}

std::uint64_t StepSearch::subtree_marks(std::uint32_t first, const Placement* above, ObjectChanges changed) {
  if (changed.empty()) return start_share(first, above, false);
  const std::vector<int>& parents = states_.parents();
  const std::vector<std::uint32_t>& ends = states_.subtree_ends();
  Placement& here = places_[first];
  here = place(first, above, live_look(first));
  if (!here.shown) return 0;  // nothing under an object that does not show shows
  std::uint64_t marks = here.mark;
  if (ends[first] == first + 1) return marks;
  // The children as at the start, placed under the object as it is now;
  // then those that hold changes are placed anew.
  marks += start_share(first, &here, true);
  std::size_t k = changed.front() == first ? 1 : 0;
  while (k < changed.size()) {
    std::uint32_t child = changed[k];
    while (static_cast<std::uint32_t>(parents[child]) != first) child = static_cast<std::uint32_t>(parents[child]);
    std::size_t end = k;
    while (end < changed.size() && changed[end] < ends[child]) ++end;
    marks -= start_share(child, &here, false);
    marks += subtree_marks(child, &here, changed.subspan(k, end - k));
    k = end;
  }
  return marks;
}

std::uint64_t StepSearch::start_share(std::uint32_t first, const Placement* above, bool children_only) {
  ShareAt at{first * 2 + (children_only ? 1u : 0u), 0, 0, 0, 0, 0, 0};
  if (above) {
    if (!above->shown) return 0;
    at = {at.index,           above->world.x,    above->world.y, above->clip.left,
          above->clip.bottom, above->clip.right, above->clip.top};
  }
  // A small subtree is placed at once; a larger one is looked up.
  const std::vector<std::uint32_t>& ends = states_.subtree_ends();
  bool keep = ends[first] - first > kPlacedAtOnce;
  if (keep)
    if (auto it = shares_.find(at); it != shares_.end()) return it->second;
  // Placed from the start's values (the engine may hold others now), in
  // room of their own: `above` may be one of places_.
  const std::vector<int>& parents = states_.parents();
  std::uint32_t from = children_only ? first + 1 : first;
  std::uint32_t top = children_only ? first : static_cast<std::uint32_t>(parents[first]);
  std::uint64_t marks = 0;
  for (std::uint32_t i = from; i < ends[first];) {
    auto parent = static_cast<std::uint32_t>(parents[i]);
    const Placement* over = parent == top ? above : &scratch_[parent];
    scratch_[i] = place(i, over, start_look(i));
    marks += scratch_[i].mark;
    i = scratch_[i].shown ? i + 1 : ends[i];
  }
  if (keep) shares_.emplace(at, marks);
  return marks;
}

StepSearch::Look StepSearch::live_look(std::size_t index) const {
  const SceneObject& o = *states_.objects()[index];
  return {o.position(), o.picture(), o.active()};
}

StepSearch::Look StepSearch::start_look(std::size_t index) const {
  const StateSet::ObjectState& s = states_.base_object(index);
  return {s.position, s.picture, s.active};
}

std::string StepSearch::current_view() const { return view_ ? *view_ : std::string(); }

bool StepSearch::is_goal() const { return goal_ && goal_->active_in_hierarchy(); }

bool StepSearch::is_progress(const StateSet::State& state) const {
  const std::vector<Store::Value>& now = state.store;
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
  // Nor is any sound it plays heard or logged (a script run with the search
  // ahead would otherwise see the search's sounds as the player's).
  const bool recording = engine_.recording_sounds();
  engine_.record_sounds(false);
  ++searching_;

  if (!started_ && status_ == Status::Running) {
    started_ = true;
    states_.restore(start_);
    if (is_goal()) finish(0, start_);
  }
  bool tried_taken = false;  // the engine is in the state `tried_` holds
  while (status_ == Status::Running) {
    if (frontier_.empty()) {
      status_ = Status::DeadEnd;
      break;
    }
    if (keys_.size() >= options_.max_states) {
      status_ = Status::TooLarge;
      break;
    }
    if (Clock::now() >= until) break;
    const std::uint32_t at = next_++;
    // The node's state is not needed once all its children are known.
    frontier_.pop(states_, from_);
    const StateSet::State& from = from_;
    states_.restore(from, tried_taken ? &tried_ : nullptr);
    tried_taken = false;
    // Where taps go follows from the objects' looks alone (their buttons,
    // sizes and masks are scene data): states that look the same share them.
    if (taps_by_looks_.size() >= kLooksKept) taps_by_looks_.clear();
    auto [cached, fresh_looks] = taps_by_looks_.try_emplace(key_parts(from).looks);
    if (fresh_looks) cached->second = distinct_taps(taps_now(from));
    // (Held in place: the cache is only cleared before the next state's look-up.)
    const std::vector<SceneObject*>& taps = cached->second;
    const std::uint16_t view = view_index();
    if (status_ != Status::Running) break;
    bool at_from = true;      // the engine is in `from` exactly
    bool idle_tried = false;  // a tap whose press changed nothing was played on
    for (SceneObject* o : taps) {
      if (!at_from) states_.restore(from, tried_taken ? &tried_ : nullptr);
      at_from = true;
      tried_taken = false;
      // The same as a tap on its centre: nothing else takes one there.
      engine_.press(*o);
      // A press that changed nothing leaves the engine in `from`, clock and
      // all, so the frames after it play as after any other such press from
      // here: the first one is played on, and the state it leads to is
      // known from then on.
      if (states_.still_in(from)) {
        if (idle_tried) {
          ++taps_tried_;
          ++taps_idle_;
          continue;
        }
        idle_tried = true;
      }
      at_from = false;
      int frames = run_until_quiet();
      ++taps_tried_;
      if (frames < 0) continue;
      frames_played_ += static_cast<std::size_t>(frames);
      states_.take_into(tried_);
      tried_taken = true;
      // A tap that changed nothing leads back to where it started, a state
      // known already; told without the key.
      if (same_state(tried_, from)) {
        ++taps_unchanged_;
        continue;
      }
      // A state that holds the same as one met already, looks and all, has
      // its key; only a new one has what is on screen worked out.
      KeyParts parts = key_parts(tried_);
      if (seen_.check_in(parts.whole) || !keys_.insert(screen_key(parts))) {
        ++taps_known_;
        continue;
      }
      bool done = is_goal() || is_progress(tried_);
      parents_.push_back(at);
      taps_.push_back({static_cast<std::uint16_t>(states_.index_of(*o)), static_cast<std::uint16_t>(frames), view});
      const auto child = static_cast<std::uint32_t>(parents_.size() - 1);
      if (done) {
        finish(child, tried_);
        break;
      }
      frontier_.push(states_, tried_);
    }
  }
  if (status_ != Status::Running) release();
  live.restore(engine_);
  engine_.set_services(live_services);
  engine_.record_sounds(recording);
  --searching_;
  return status_;
}

void StepSearch::release() {
  // (Assigning {} would keep a vector's or deque's room: each is swapped
  // with a new one instead.)
  std::deque<std::uint32_t>().swap(parents_);
  std::deque<Tap>().swap(taps_);
  frontier_ = PackedQueue();
  keys_.release();
  seen_.release();
  decltype(taps_by_looks_)().swap(taps_by_looks_);
  from_ = StateSet::State();
  tried_ = StateSet::State();
}

std::uint16_t StepSearch::view_index() {
  static const std::string none;
  const std::string& view = view_ ? *view_ : none;
  auto it = std::find(views_.begin(), views_.end(), view);
  if (it == views_.end()) {
    // More views than a node can name (no scene has near so many): the
    // search stops rather than name a wrong one.
    if (views_.size() > UINT16_MAX) status_ = Status::TooLarge;
    it = views_.insert(views_.end(), view);
  }
  return static_cast<std::uint16_t>(it - views_.begin());
}

void StepSearch::finish(std::uint32_t node, const StateSet::State& state) {
  status_ = Status::Found;
  step_ = {};
  step_.reaches_goal = is_goal();
  std::vector<std::pair<std::string, std::int32_t>> keys;
  // Name the changed slots by their keys.
  for (const auto& [name, value] : engine_.store().entries()) {
    Store::Slot s = engine_.store().slot(name);
    Store::Value before = s < start_values_.size() ? start_values_[s] : Store::Value{};
    std::int32_t was = before.present ? before.value : 0;
    if (value != was) step_.changes.push_back({name, was, value});
  }
  for (std::uint32_t n = node; n > 0; n = parents_[n]) {
    const Tap& tap = taps_[n];
    SceneObject* object = states_.objects()[tap.object];
    step_.route.push_back({object, script_name(engine_, *object), tap.frames, views_[tap.view]});
  }
  std::reverse(step_.route.begin(), step_.route.end());
  result_ = state;
}

void StepSearch::apply_result() {
  if (status_ != Status::Found) return;
  // The live store holds the same slots as the search's copy.
  states_.restore(result_);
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
      std::fprintf(stderr,
                   "step %zu: %zu states, %zu taps tried (%zu changed nothing, %zu led to known states, %zu pressed "
                   "to no change after one such), %zu frames, %zu taps, %s\n",
                   result.steps.size(), search.states(), search.taps_tried(), search.taps_unchanged(),
                   search.taps_known(), search.taps_idle(), search.frames_played(), search.step().route.size(),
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
