#include "platform/component.h"

#include <algorithm>
#include <cstring>

#include "platform/engine.h"
#include "platform/same_values.h"

namespace karakuri {

const Field* Component::field(std::string_view name) const {
  for (auto& f : fields_)
    if (f.name == name) return &f;
  return nullptr;
}

const Method* Component::method(std::string_view name) const {
  if (indexed_ != methods_.size()) {
    // The names' text may have moved with the table: indexed anew. The
    // first of a name is the one found, as a walk in order finds it.
    method_index_.clear();
    for (const Method& m : methods_) method_index_.emplace(m.name, &m);
    indexed_ = methods_.size();
  }
  auto it = method_index_.find(name);
  return it == method_index_.end() ? nullptr : it->second;
}

void Component::make_optional(std::string_view name) {
  for (auto& f : fields_)
    if (f.name == name) f.optional = true;
}

void Component::invoke(std::string_view name, double seconds) { engine_->schedule(*this, name, seconds); }

void Component::play(Sound sound) {
  if (sound && engine_) engine_->play(*object_, sound);
}

void Component::restart(Sound sound) {
  if (sound && engine_) engine_->play(*object_, sound, true);
}

float Component::frame_time() const { return engine_->frame_time(); }

SceneObject* Component::find_object(std::string_view name) const { return engine_->find(name); }

ComponentRegistry& ComponentRegistry::instance() {
  static ComponentRegistry registry;
  return registry;
}

void ComponentRegistry::add(std::string type_name, Factory factory) {
  for (auto& [name, f] : factories_)
    if (name == type_name) {
      f = std::move(factory);
      return;
    }
  factories_.emplace_back(std::move(type_name), std::move(factory));
}

std::unique_ptr<Component> ComponentRegistry::create(std::string_view type_name) const {
  for (auto& [name, f] : factories_)
    if (name == type_name) return f();
  return nullptr;
}

bool ComponentRegistry::has(std::string_view type_name) const {
  return std::any_of(factories_.begin(), factories_.end(), [&](auto& e) { return e.first == type_name; });
}

std::vector<std::string> ComponentRegistry::names() const {
  std::vector<std::string> out;
  for (auto& e : factories_) out.push_back(e.first);
  return out;
}

// ---- TickMemo ----

template <class T, class C>
void TickMemo::make_runs(std::vector<const T*>& values, std::vector<Run<T>>& runs, std::vector<C>& copies) {
  std::sort(values.begin(), values.end(), std::less<>());
  values.erase(std::unique(values.begin(), values.end()), values.end());
  runs.clear();
  for (const T* value : values)
    if (!runs.empty() && runs.back().first + runs.back().count == value)
      ++runs.back().count;
    else
      runs.push_back({value, 1, 0});
  std::uint32_t at = 0;
  for (Run<T>& r : runs) r.at = at, at += r.count;
  copies.assign(at, C{});
}

void TickMemo::make_all_runs() {
  make_runs(int_values_, int_runs_, ints_);
  make_runs(ref_values_, ref_runs_, refs_);
  runs_made_ = true;
  refs_synced_ = false;
  valid_ = false;
}

bool TickMemo::sync_runs(const std::vector<Run<std::int32_t>>& runs, std::vector<std::int32_t>& copies) {
  bool same = true;
  for (const Run<std::int32_t>& r : runs)
    if (!same_values(r.first, copies.data() + r.at, r.count)) {
      std::copy(r.first, r.first + r.count, copies.begin() + r.at);
      same = false;
    }
  return same;
}

bool TickMemo::sync_runs(const std::vector<Run<ObjectRef>>& runs, std::vector<SceneObject*>& copies) {
  bool same = true;
  for (const Run<ObjectRef>& r : runs)
    for (std::uint32_t k = 0; k < r.count; ++k)
      if (SceneObject*& copy = copies[r.at + k]; copy != r.first[k].get()) {
        copy = r.first[k].get();
        same = false;
      }
  return same;
}

namespace {
const std::vector<std::int32_t>& items_of(const std::vector<std::int32_t>& list) { return list; }
const std::vector<SceneObject*>& items_of(const ObjectRefList& list) { return list.items(); }
}  // namespace

template <class L>
bool TickMemo::sync_lists(std::vector<L>& lists) {
  bool same = true;
  for (L& l : lists) {
    const auto& live = items_of(*l.list);
    if (live.size() != l.copy.size() || !same_values(live.data(), l.copy.data(), l.copy.size())) {
      l.copy = live;
      same = false;
    }
  }
  return same;
}

void TickMemo::reads(const std::int32_t& value) {
  int_values_.push_back(&value);
  runs_made_ = false;
}

void TickMemo::reads(const std::vector<std::int32_t>& list) { int_lists_.push_back({&list, list}); }

void TickMemo::reads(const std::string& text) { texts_.emplace_back(&text, text); }

void TickMemo::reads(const ObjectRef& ref) {
  ref_values_.push_back(&ref);
  runs_made_ = false;
  watch_all();
}

void TickMemo::reads_fields(const Component& component, std::initializer_list<const void*> except) {
  for (const Field& f : component.fields()) {
    if (std::find(except.begin(), except.end(), f.target) != except.end()) continue;
    switch (f.kind) {
      case FieldKind::Int:
        reads(*static_cast<const std::int32_t*>(f.target));
        break;
      case FieldKind::Float: {
        const auto* v = static_cast<const float*>(f.target);
        floats_.emplace_back(v, *v);
        break;
      }
      case FieldKind::Text:
        reads(*static_cast<const std::string*>(f.target));
        break;
      case FieldKind::IntList:
        reads(*static_cast<const std::vector<std::int32_t>*>(f.target));
        break;
      case FieldKind::Object:
        ref_values_.push_back(static_cast<const ObjectRef*>(f.target));
        runs_made_ = false;
        break;
      case FieldKind::ObjectList: {
        const auto* v = static_cast<const ObjectRefList*>(f.target);
        ref_lists_.push_back({v, v->items()});
        refs_synced_ = false;
        break;
      }
      case FieldKind::Images:
      case FieldKind::SoundClip:
        break;  // scene data, never changed while playing
    }
  }
  watch_all();
}

void TickMemo::watches(SceneObject& object) {
  extra_.push_back(&object);
  watch_all();
}

void TickMemo::watch_all() {
  for (SceneObject* o : watched_) o->drop_watch(changes_);
  watched_.clear();
  auto add = [&](SceneObject* o) {
    if (!o || std::find(watched_.begin(), watched_.end(), o) != watched_.end()) return;
    watched_.push_back(o);
    o->add_watch(changes_);
  };
  for (SceneObject* o : extra_) add(o);
  for (const ObjectRef* ref : ref_values_) add(ref->get());
  for (const RefList& l : ref_lists_)
    for (SceneObject* o : *l.list) add(o);
  ++*changes_;  // what was not watched until now may have changed
}

void TickMemo::clear() {
  for (SceneObject* o : watched_) o->drop_watch(changes_);
  int_values_.clear();
  ref_values_.clear();
  runs_made_ = false;
  int_lists_.clear();
  ref_lists_.clear();
  refs_synced_ = false;
  floats_.clear();
  texts_.clear();
  extra_.clear();
  watched_.clear();
  valid_ = false;
}

bool TickMemo::same() {
  if (!runs_made_) make_all_runs();
  // Each kind is compared with its copy, and a copy that differs is brought
  // up to date at once: kept as read before the tick runs (a tick that
  // changed what it reads runs again at the next check).
  bool same = valid_ && *changes_ == seen_;
  same = sync_runs(int_runs_, ints_) && same;
  same = sync_lists(int_lists_) && same;
  for (auto& [value, copy] : floats_)
    if (std::memcmp(value, &copy, sizeof(float)) != 0) copy = *value, same = false;
  for (auto& [text, copy] : texts_)
    if (*text != copy) copy = *text, same = false;
  // The references name other objects: then watch those instead. While
  // no reference was written since their copies were made, they hold.
  bool same_refs = true;
  if (!refs_synced_ || refs_revision_ != ObjectRefRevision::now()) {
    same_refs = sync_runs(ref_runs_, refs_);
    same_refs = sync_lists(ref_lists_) && same_refs;
    refs_revision_ = ObjectRefRevision::now();
    refs_synced_ = true;
    if (!same_refs) watch_all();
  }
  return same && same_refs;
}

void TickMemo::ran() {
  seen_ = *changes_;
  valid_ = true;
}

}  // namespace karakuri
