/*
 * Records what a search sees of the engine when it starts, and later tells whether the game is
 * still in that state. The constructor copies the saved values, the components' Int and Text
 * fields, the pending calls and the look of each object; compare() checks the first three, then
 * the looks. Two revision counters, the store's and the visuals', let an unchanged game skip the
 * longer walks. The record points straight at scene objects and fields, so those must outlive it.
 */
#include "progress/search_start.h"

#include <algorithm>
#include <cmath>

namespace karakuri {

namespace {

// Frames from now until a call is due, as the search counts them.
long long frames_until(const EngineRun::PendingCall& call, const EngineRun& run, float frame_time) {
  // Rounds to whole frames, so tiny differences in the clock don't count: with a frame time of
  // 0.02, a call due in 0.18 s is 9 frames away.
  return std::llround((call.due - run.now) / frame_time);
}

}  // namespace

SearchStart::SearchStart(Engine& engine, const SolverOptions& options)
    : engine_(engine), store_revision_(engine.store().revision()), visual_revision_(SceneObject::visual_revision()) {
  for (const std::string& key : options.ignored_keys) {
    Store::Slot s = engine.store().slot(key);
    // Grows only to the highest ignored slot, so loops over the values must check this size too.
    if (ignored_slots_.size() <= s) ignored_slots_.resize(s + 1);
    ignored_slots_[s] = true;
  }
  engine.store().values_into(values_);
  // Blanked here and again in same_values(), so an ignored key compares equal whatever it holds.
  for (std::size_t s = 0; s < values_.size() && s < ignored_slots_.size(); ++s)
    if (ignored_slots_[s]) values_[s] = {};
  auto ignored = [&](const std::int32_t* field) {
    return std::find(options.ignored_ints.begin(), options.ignored_ints.end(), field) != options.ignored_ints.end();
  };
  std::vector<std::size_t> open;  // the chain of ancestors of the object met, by place in looks_
  for_each_object(engine.root(), [&](SceneObject& o) {
    while (!open.empty() && looks_[open.back()].object != o.parent()) open.pop_back();
    bool parent_shown = open.empty() || looks_[open.back()].shown;
    open.push_back(looks_.size());
    looks_.push_back({&o, o.position(), o.picture(), o.active(), parent_shown && o.active()});
    for (auto& c : o.components())
      for (const Field& f : c->fields()) {
        if (f.kind == FieldKind::Int && !ignored(static_cast<std::int32_t*>(f.target)))
          int_fields_.push_back(static_cast<std::int32_t*>(f.target));
        if (f.kind == FieldKind::Text) text_fields_.push_back(static_cast<std::string*>(f.target));
      }
  });
  for (const std::int32_t* f : int_fields_) ints_.push_back(*f);
  for (const std::string* f : text_fields_) texts_.push_back(*f);
  run_now_.take(engine);
  for (const EngineRun::PendingCall& c : run_now_.calls)
    calls_.emplace_back(c.method, frames_until(c, run_now_, engine.frame_time()));
}

SearchStart::Result SearchStart::compare() {
  // A difference here outranks any change of looks, which is examined only once these three agree.
  if (!same_values() || !same_fields() || !same_calls()) return Result::Moved;
  if (SceneObject::visual_revision() == visual_revision_) return Result::Same;
  Result looks = compare_looks();
  // Nothing the search sees changed since: the next look can start here.
  if (looks == Result::Same) visual_revision_ = SceneObject::visual_revision();
  return looks;
}

bool SearchStart::same_values() {
  const Store& store = engine_.store();
  if (store.revision() == store_revision_) return true;
  store.values_into(values_now_);
  for (std::size_t s = 0; s < values_now_.size() && s < ignored_slots_.size(); ++s)
    if (ignored_slots_[s]) values_now_[s] = {};
  if (!Store::same_values(values_now_, values_)) return false;
  // Moves on only after equal values, so a write that changed nothing costs one comparison, while
  // a real difference is found again at each call.
  store_revision_ = store.revision();
  return true;
}

bool SearchStart::same_fields() const {
  for (std::size_t i = 0; i < int_fields_.size(); ++i)
    if (*int_fields_[i] != ints_[i]) return false;
  for (std::size_t i = 0; i < text_fields_.size(); ++i)
    if (*text_fields_[i] != texts_[i]) return false;
  return true;
}

bool SearchStart::same_calls() {
  // Equal counts come first, as the loop below indexes both lists together; order matters too.
  if (engine_.pending_calls() != calls_.size()) return false;
  if (calls_.empty()) return true;
  run_now_.take(engine_);
  for (std::size_t i = 0; i < calls_.size(); ++i) {
    const EngineRun::PendingCall& c = run_now_.calls[i];
    if (c.method != calls_[i].first || frames_until(c, run_now_, engine_.frame_time()) != calls_[i].second)
      return false;
  }
  return true;
}

// Compares each object's own state; a hidden parent shows up at the parent's own entry.
SearchStart::Result SearchStart::compare_looks() const {
  for (const Look& was : looks_) {
    const SceneObject& o = *was.object;
    if (o.active() == was.active && o.picture() == was.picture && o.position() == was.position) continue;
    // Hidden at the start and now, it and all it holds were off the
    // screen both times.
    if (!was.shown && !o.active_in_hierarchy()) continue;
    return Result::LooksDiffer;
  }
  return Result::Same;
}

std::size_t SearchStart::bytes() const {
  std::size_t texts = 0;
  // Short strings sit inside the string object, already counted by sizeof; a capacity of 30 adds
  // 31 bytes with the terminator.
  for (const std::string& t : texts_) texts += t.capacity() > 15 ? t.capacity() + 1 : 0;
  return values_.capacity() * sizeof(Store::Value) + ignored_slots_.capacity() / 8 +
         int_fields_.capacity() * sizeof(std::int32_t*) + ints_.capacity() * sizeof(std::int32_t) +
         text_fields_.capacity() * sizeof(std::string*) + texts_.capacity() * sizeof(std::string) + texts +
         calls_.capacity() * sizeof(calls_[0]) + looks_.capacity() * sizeof(Look) +
         values_now_.capacity() * sizeof(Store::Value) + run_now_.calls.capacity() * sizeof(EngineRun::PendingCall);
}

}  // namespace karakuri
