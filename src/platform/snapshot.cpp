#include "platform/snapshot.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace karakuri {

EngineRun EngineRun::of(const Engine& engine) {
  EngineRun r;
  r.take(engine);
  return r;
}

void EngineRun::take(const Engine& engine) {
  calls.clear();
  for (const auto& call : engine.calls_) calls.push_back({call.due, call.sequence, call.frame, call.method});
  taps.clear();
  for (const auto& tap : engine.queued_taps_) taps.emplace_back(tap.x, tap.y);
  requested_scene = engine.requested_scene_;
  now = engine.now_;
  frame_index = engine.frame_index_;
  next_sequence = engine.next_sequence_;
  music = engine.music_;
}

void EngineRun::put(Engine& engine) const {
  engine.calls_.clear();
  for (const auto& call : calls) engine.calls_.push_back({call.due, call.sequence, call.frame, call.method});
  engine.queued_taps_.clear();
  for (const auto& [x, y] : taps) engine.queued_taps_.push_back({x, y});
  engine.requested_scene_ = requested_scene;
  engine.now_ = now;
  engine.frame_index_ = frame_index;
  engine.next_sequence_ = next_sequence;
  engine.music_ = music;
}

namespace {

// Every component of the tree in draw order, the order both directions use.
template <class F>
void for_each_component(SceneObject& root, F&& f) {
  for_each_object(root, [&](SceneObject& o) {
    for (auto& c : o.components()) f(*c);
  });
}

}  // namespace

Snapshot Snapshot::take(Engine& engine, bool with_store) {
  Snapshot s;
  SceneObject& root = engine.root();
  s.root_ = &root;
  for_each_object(root, [&](SceneObject& o) {
    bool has_text = o.text().has_value();
    if (has_text) s.texts_.emplace_back(s.objects_.size(), *o.text());
    s.objects_.push_back({o.position(), o.picture(), o.color(), o.active(), has_text});
  });
  s.object_count_ = s.objects_.size();
  for_each_component(root, [&](Component& c) {
    s.started_.push_back(c.started());
    for (const Field& f : c.fields()) switch (f.kind) {
        case FieldKind::Int:
          s.ints_.push_back(*static_cast<std::int32_t*>(f.target));
          break;
        case FieldKind::Float:
          s.floats_.push_back(*static_cast<float*>(f.target));
          break;
        case FieldKind::IntList: {
          auto& list = *static_cast<std::vector<std::int32_t>*>(f.target);
          s.ints_.push_back(static_cast<std::int32_t>(list.size()));
          s.ints_.insert(s.ints_.end(), list.begin(), list.end());
          break;
        }
        case FieldKind::Text:
          s.strings_.push_back(*static_cast<std::string*>(f.target));
          break;
        case FieldKind::Object:
          s.refs_.push_back(*static_cast<SceneObject**>(f.target));
          break;
        case FieldKind::ObjectList: {
          auto& list = *static_cast<std::vector<SceneObject*>*>(f.target);
          s.ints_.push_back(static_cast<std::int32_t>(list.size()));
          s.refs_.insert(s.refs_.end(), list.begin(), list.end());
          break;
        }
        case FieldKind::Images:
        case FieldKind::SoundClip:
          break;  // scene data, never changed while playing
      }
    for (float* v : c.remembered()) s.floats_.push_back(*v);
  });
  s.run_ = EngineRun::of(engine);
  s.with_store_ = with_store;
  if (with_store) s.store_ = engine.store().values();
  return s;
}

bool Snapshot::restore(Engine& engine) const {
  SceneObject& root = engine.root();
  if (&root != root_) return false;
  std::size_t count = 0;
  for_each_object(root, [&](SceneObject&) { ++count; });
  if (count != object_count_) return false;

  std::size_t i = 0, text = 0;
  for_each_object(root, [&](SceneObject& o) {
    const ObjectState& st = objects_[i];
    o.set_active(st.active);
    o.set_position(st.position);
    o.set_picture(st.picture);
    o.set_color(st.color);
    if (st.has_text) {
      if (o.text() != texts_[text].second) o.set_text(texts_[text].second);
      ++text;
    } else if (o.text()) {
      o.set_text(std::nullopt);
    }
    ++i;
  });
  std::size_t ni = 0, nf = 0, ns = 0, nr = 0, nc = 0;
  for_each_component(root, [&](Component& c) {
    c.mark_started(started_[nc++]);
    for (const Field& f : c.fields()) switch (f.kind) {
        case FieldKind::Int:
          *static_cast<std::int32_t*>(f.target) = ints_[ni++];
          break;
        case FieldKind::Float:
          *static_cast<float*>(f.target) = floats_[nf++];
          break;
        case FieldKind::IntList: {
          auto& list = *static_cast<std::vector<std::int32_t>*>(f.target);
          auto size = static_cast<std::size_t>(ints_[ni++]);
          list.assign(ints_.begin() + static_cast<std::ptrdiff_t>(ni),
                      ints_.begin() + static_cast<std::ptrdiff_t>(ni + size));
          ni += size;
          break;
        }
        case FieldKind::Text:
          *static_cast<std::string*>(f.target) = strings_[ns++];
          break;
        case FieldKind::Object:
          *static_cast<SceneObject**>(f.target) = refs_[nr++];
          break;
        case FieldKind::ObjectList: {
          auto& list = *static_cast<std::vector<SceneObject*>*>(f.target);
          auto size = static_cast<std::size_t>(ints_[ni++]);
          list.assign(refs_.begin() + static_cast<std::ptrdiff_t>(nr),
                      refs_.begin() + static_cast<std::ptrdiff_t>(nr + size));
          nr += size;
          break;
        }
        case FieldKind::Images:
        case FieldKind::SoundClip:
          break;
      }
    for (float* v : c.remembered()) *v = floats_[nf++];
  });
  run_.put(engine);
  if (with_store_) engine.store().restore_values(store_);
  return true;
}

}  // namespace karakuri

namespace karakuri {

namespace {

// Writes `value` where it differs (a string assignment costs more than a
// comparison).
template <class T>
void put_value(T& target, const T& value) {
  if (!(target == value)) target = value;
}

// The fields of one kind: records those that differ from the base.
template <class T, class P>
void take_changes(const std::vector<P*>& fields, const std::vector<T>& base, StateSet::Changes<T>& out) {
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (!(*fields[i] == base[i])) out.emplace_back(static_cast<std::uint32_t>(i), *fields[i]);
}

// The runs of `fields` whose targets follow one another in memory.
template <class P>
std::vector<std::pair<std::uint32_t, std::uint32_t>> contiguous_runs(const std::vector<P*>& fields) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> runs;
  for (std::uint32_t i = 0; i < fields.size(); ++i)
    if (!runs.empty() && runs.back().second == i && fields[i - 1] + 1 == fields[i])
      runs.back().second = i + 1;
    else
      runs.emplace_back(i, i + 1);
  return runs;
}

// The same as take_changes for fields of plain values, a run at a time:
// only a run that differs from the base's copy is looked at field by field.
template <class T>
void take_run_changes(const std::vector<T*>& fields, const std::vector<T>& base,
                      const std::vector<std::pair<std::uint32_t, std::uint32_t>>& runs, StateSet::Changes<T>& out) {
  static_assert(std::is_integral_v<T> || std::is_pointer_v<T>, "compared by their bytes");
  for (const auto& [first, end] : runs) {
    if (std::memcmp(fields[first], &base[first], (end - first) * sizeof(T)) == 0) continue;
    for (std::uint32_t i = first; i < end; ++i)
      if (*fields[i] != base[i]) out.emplace_back(i, *fields[i]);
  }
}

// The same for lists, compared in place (they are short).
template <class T>
void take_list_changes(const std::vector<std::vector<T>*>& fields, const std::vector<std::vector<T>>& base,
                       StateSet::Changes<std::vector<T>>& out) {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const std::vector<T>& live = *fields[i];
    const std::vector<T>& was = base[i];
    bool same = live.size() == was.size();
    for (std::size_t k = 0; same && k < live.size(); ++k) same = live[k] == was[k];
    if (!same) out.emplace_back(static_cast<std::uint32_t>(i), live);
  }
}

// Puts back the fields of one kind: the state's value where it has one,
// else the base's.
template <class T, class P>
void restore_changes(const std::vector<P*>& fields, const std::vector<T>& base, const StateSet::Changes<T>& changes) {
  auto next = changes.begin();
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (next != changes.end() && next->first == i) {
      put_value(*fields[i], next->second);
      ++next;
    } else {
      put_value(*fields[i], base[i]);
    }
  }
}

// Puts back the fields of one kind when the engine is in the state whose
// changes are `now`: only the fields either list names can differ.
template <class T, class P>
void restore_changes_from(const std::vector<P*>& fields, const std::vector<T>& base,
                          const StateSet::Changes<T>& changes, const StateSet::Changes<T>& now) {
  auto own = changes.begin();
  for (const auto& entry : now) {
    while (own != changes.end() && own->first < entry.first) ++own;
    if (own == changes.end() || own->first != entry.first) put_value(*fields[entry.first], base[entry.first]);
  }
  for (const auto& [i, value] : changes) put_value(*fields[i], value);
}

}  // namespace

StateSet::StateSet(Engine& engine) : engine_(engine), root_(&engine.root()) {
  SceneObject::keep_change_log(&log_);
  std::vector<std::uint32_t> open;  // the chain of ancestors of the object being added
  for_each_object(engine.root(), [&](SceneObject& o) {
    auto at = static_cast<std::uint32_t>(objects_.size());
    while (!open.empty() && objects_[open.back()] != o.parent()) ends_[open.back()] = at, open.pop_back();
    parents_.push_back(open.empty() ? -1 : static_cast<int>(open.back()));
    objects_.push_back(&o);
    ends_.push_back(at + 1);
    open.push_back(at);
    index_.emplace(&o, at);
    base_objects_.push_back(state_of(o));
    for (auto& c : o.components()) {
      components_.push_back(c.get());
      base_started_.push_back(c->started());
      for (const Field& f : c->fields()) switch (f.kind) {
          case FieldKind::Int:
            int_fields_.push_back(static_cast<std::int32_t*>(f.target));
            break;
          case FieldKind::Float:
            float_fields_.push_back(static_cast<float*>(f.target));
            break;
          case FieldKind::IntList:
            int_list_fields_.push_back(static_cast<std::vector<std::int32_t>*>(f.target));
            break;
          case FieldKind::Text:
            text_fields_.push_back(static_cast<std::string*>(f.target));
            break;
          case FieldKind::Object:
            ref_fields_.push_back(static_cast<SceneObject**>(f.target));
            break;
          case FieldKind::ObjectList:
            object_list_fields_.push_back(static_cast<std::vector<SceneObject*>*>(f.target));
            break;
          case FieldKind::Images:
          case FieldKind::SoundClip:
            break;  // scene data, never changed while playing
        }
      for (float* v : c->remembered()) float_fields_.push_back(v);
    }
  });
  auto count = static_cast<std::uint32_t>(objects_.size());
  for (std::uint32_t i : open) ends_[i] = count;
  for (auto* f : int_fields_) base_ints_.push_back(*f);
  for (auto* f : float_fields_) base_floats_.push_back(*f);
  for (auto* f : text_fields_) base_texts_.push_back(*f);
  for (auto* f : ref_fields_) base_refs_.push_back(*f);
  for (auto* f : int_list_fields_) base_int_lists_.push_back(*f);
  for (auto* f : object_list_fields_) base_object_lists_.push_back(*f);
  mark_.assign(objects_.size(), 0);
  int_runs_ = contiguous_runs(int_fields_);
  ref_runs_ = contiguous_runs(ref_fields_);
}

StateSet::~StateSet() { SceneObject::drop_change_log(&log_); }

StateSet::ObjectState StateSet::state_of(const SceneObject& o) {
  return {o.position(), o.picture(), o.color(), o.active(), o.text()};
}

void StateSet::put(SceneObject& o, const ObjectState& s) {
  o.set_active(s.active);
  o.set_position(s.position);
  o.set_picture(s.picture);
  o.set_color(s.color);
  if (o.text() != s.text) o.set_text(s.text);
}

const std::vector<std::uint32_t>& StateSet::touched() {
  std::vector<std::uint32_t>& out = touched_;
  out.clear();
  if (log_.overflowed) {
    out.resize(objects_.size());
    for (std::uint32_t i = 0; i < out.size(); ++i) out[i] = i;
    return out;
  }
  ++pass_;
  auto add = [&](std::uint32_t i) {
    if (mark_[i] == pass_) return;
    mark_[i] = pass_;
    out.push_back(i);
  };
  for (std::uint32_t i : differing_) add(i);
  for (SceneObject* o : log_.objects)
    if (auto it = index_.find(o); it != index_.end()) add(it->second);
  return out;
}

StateSet::State StateSet::take() {
  State s;
  take_into(s);
  return s;
}

void StateSet::take_into(State& s) {
  s.objects.clear();
  s.ints.clear();
  s.floats.clear();
  s.texts.clear();
  s.refs.clear();
  s.int_lists.clear();
  s.object_lists.clear();
  s.started.clear();
  std::vector<std::uint32_t>& candidates = touched_;
  touched();
  std::sort(candidates.begin(), candidates.end());
  differing_.clear();
  for (std::uint32_t i : candidates) {
    ObjectState now = state_of(*objects_[i]);
    if (now == base_objects_[i]) continue;
    differing_.push_back(i);
    s.objects.emplace_back(i, std::move(now));
  }
  log_.objects.clear();
  log_.overflowed = false;
  take_run_changes(int_fields_, base_ints_, int_runs_, s.ints);
  take_changes(float_fields_, base_floats_, s.floats);
  take_changes(text_fields_, base_texts_, s.texts);
  take_run_changes(ref_fields_, base_refs_, ref_runs_, s.refs);
  take_list_changes(int_list_fields_, base_int_lists_, s.int_lists);
  take_list_changes(object_list_fields_, base_object_lists_, s.object_lists);
  for (std::size_t i = 0; i < components_.size(); ++i)
    if (components_[i]->started() != base_started_[i])
      s.started.emplace_back(static_cast<std::uint32_t>(i), components_[i]->started());
  engine_.store().values_into(s.store);
  s.run.take(engine_);
}

bool StateSet::restore(const State& s, const State* now) {
  if (&engine_.root() != root_) return false;
  // Objects that may differ now go back to the base, unless the state has
  // its own value for them.
  const std::vector<std::uint32_t>& candidates = touched();
  ++pass_;
  for (const auto& [i, st] : s.objects) mark_[i] = pass_;
  for (std::uint32_t i : candidates)
    if (mark_[i] != pass_) put(*objects_[i], base_objects_[i]);
  differing_.clear();
  for (const auto& [i, st] : s.objects) {
    put(*objects_[i], st);
    differing_.push_back(i);
  }
  log_.objects.clear();
  log_.overflowed = false;
  if (now) {
    restore_changes_from(int_fields_, base_ints_, s.ints, now->ints);
    restore_changes_from(float_fields_, base_floats_, s.floats, now->floats);
    restore_changes_from(text_fields_, base_texts_, s.texts, now->texts);
    restore_changes_from(ref_fields_, base_refs_, s.refs, now->refs);
    restore_changes_from(int_list_fields_, base_int_lists_, s.int_lists, now->int_lists);
    restore_changes_from(object_list_fields_, base_object_lists_, s.object_lists, now->object_lists);
    for (const auto& [i, started] : now->started) components_[i]->mark_started(base_started_[i]);
    for (const auto& [i, started] : s.started) components_[i]->mark_started(started);
    if (now->store != s.store) engine_.store().restore_values(s.store);
    s.run.put(engine_);
    return true;
  }
  restore_changes(int_fields_, base_ints_, s.ints);
  restore_changes(float_fields_, base_floats_, s.floats);
  restore_changes(text_fields_, base_texts_, s.texts);
  restore_changes(ref_fields_, base_refs_, s.refs);
  restore_changes(int_list_fields_, base_int_lists_, s.int_lists);
  restore_changes(object_list_fields_, base_object_lists_, s.object_lists);
  {
    auto next = s.started.begin();
    for (std::size_t i = 0; i < components_.size(); ++i) {
      bool started = base_started_[i];
      if (next != s.started.end() && next->first == i) started = (next++)->second;
      components_[i]->mark_started(started);
    }
  }
  engine_.store().restore_values(s.store);
  s.run.put(engine_);
  return true;
}

}  // namespace karakuri
