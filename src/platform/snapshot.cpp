/*
 * Copies the changing state of a running engine out and back in, in three forms. Snapshot keeps
 * flat lists of every value for the same tree; StateSet keeps a base and, for each state, what
 * differs from it, which pack() squeezes into bytes; PortableState swaps pointers for names and
 * places, so that another engine with the same scene can take it. All three match values to fields
 * by their position in one fixed walk over the tree, so the walk and the field order must be the
 * same on the way out and back. EngineRun carries the engine's own clock, pending calls, taps and
 * music for all of them.
 */
#include "platform/snapshot.h"

#include <algorithm>
#include <cstring>

#include "platform/same_values.h"

namespace karakuri {

EngineRun EngineRun::of(const Engine& engine) {
  EngineRun r;
  r.take(engine);
  return r;
}

// Clears the lists before filling them, so one EngineRun can be filled again and again, as
// StateSet::take_into does with the run of its state.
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

// Replaces the engine's pending calls and taps rather than adding to them: whatever was queued
// since the take is gone afterwards.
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

// A component's field values and remembered state, appended in field order.
// Both kinds of snapshot keep them the same way and differ only in how they
// keep a reference to an object: `to_ref` turns one into what `refs` holds.
template <class Ref, class ToRef>
void take_fields(Component& c, std::vector<std::int32_t>& ints, std::vector<float>& floats,
                 std::vector<std::string>& strings, std::vector<Ref>& refs, ToRef to_ref) {
  for (const Field& f : c.fields()) switch (f.kind) {
      case FieldKind::Int:
        ints.push_back(*static_cast<std::int32_t*>(f.target));
        break;
      case FieldKind::Float:
        floats.push_back(*static_cast<float*>(f.target));
        break;
      case FieldKind::IntList: {
        auto& list = *static_cast<std::vector<std::int32_t>*>(f.target);
        // The length goes in before the items, because put_fields has no other way to tell where
        // the list ends: {7, 9} is stored as 2, 7, 9.
        ints.push_back(static_cast<std::int32_t>(list.size()));
        ints.insert(ints.end(), list.begin(), list.end());
        break;
      }
      case FieldKind::Text:
        strings.push_back(*static_cast<std::string*>(f.target));
        break;
      case FieldKind::Object:
        refs.push_back(to_ref(f.object()));
        break;
      case FieldKind::ObjectList: {
        const ObjectRefList& list = f.objects();
        // The length goes to `ints` but the objects go to `refs`, so reading the list back moves
        // two of the cursor's counters.
        ints.push_back(static_cast<std::int32_t>(list.size()));
        for (SceneObject* o : list) refs.push_back(to_ref(o));
        break;
      }
      case FieldKind::Images:
      case FieldKind::SoundClip:
        break;  // scene data, never changed while playing
    }
  // The remembered values follow the component's own floats in the same list. put_fields must read
  // them at the same point, after the fields, or the floats of every later component would shift.
  for (float* v : c.remembered()) floats.push_back(*v);
}

// Where putting values back has got to in each list.
struct FieldCursor {
  // One cursor lasts for a whole walk over the tree: each component starts reading where the one
  // before it stopped, so no component may be left out.
  std::size_t ints = 0, floats = 0, strings = 0, refs = 0;
};

// The reverse of take_fields: the values from `at` on go back into the
// component's fields; `from_ref` turns what `refs` holds into an object.
template <class Ref, class FromRef>
void put_fields(Component& c, const std::vector<std::int32_t>& ints, const std::vector<float>& floats,
                const std::vector<std::string>& strings, const std::vector<Ref>& refs, FieldCursor& at,
                FromRef from_ref) {
  for (const Field& f : c.fields()) switch (f.kind) {
      case FieldKind::Int:
        *static_cast<std::int32_t*>(f.target) = ints[at.ints++];
        break;
      case FieldKind::Float:
        *static_cast<float*>(f.target) = floats[at.floats++];
        break;
      case FieldKind::IntList: {
        auto& list = *static_cast<std::vector<std::int32_t>*>(f.target);
        // The stored length, then that many items from the same list; with 2, 7, 9 at the cursor
        // the field becomes {7, 9} and the cursor has moved by three. The callers compare the tree
        // with the state's before they get here.
        auto size = static_cast<std::size_t>(ints[at.ints++]);
        list.assign(ints.begin() + static_cast<std::ptrdiff_t>(at.ints),
                    ints.begin() + static_cast<std::ptrdiff_t>(at.ints + size));
        at.ints += size;
        break;
      }
      case FieldKind::Text:
        *static_cast<std::string*>(f.target) = strings[at.strings++];
        break;
      case FieldKind::Object:
        f.object() = from_ref(refs[at.refs++]);
        break;
      case FieldKind::ObjectList: {
        auto size = static_cast<std::size_t>(ints[at.ints++]);
        std::vector<SceneObject*> list;
        for (std::size_t k = 0; k < size; ++k) list.push_back(from_ref(refs[at.refs++]));
        f.objects() = list;
        break;
      }
      case FieldKind::Images:
      case FieldKind::SoundClip:
        break;
    }
  for (float* v : c.remembered()) *v = floats[at.floats++];
}

}  // namespace

// References are kept as plain pointers, so a snapshot fits the very tree it was taken from and no
// other. The saved values are copied only with `with_store`; without it restore() leaves the store
// as it is.
Snapshot Snapshot::take(Engine& engine, bool with_store) {
  Snapshot s;
  SceneObject& root = engine.root();
  s.root_ = &root;
  for_each_object(root, [&](SceneObject& o) {
    bool has_text = o.text().has_value();
    // Done before the push_back below, while the size is still this object's own index.
    if (has_text) s.texts_.emplace_back(s.objects_.size(), *o.text());
    s.objects_.push_back({o.position(), o.picture(), o.color(), o.active(), has_text});
  });
  s.object_count_ = s.objects_.size();
  for_each_component(root, [&](Component& c) {
    s.started_.push_back(c.started());
    take_fields(c, s.ints_, s.floats_, s.strings_, s.refs_, [](SceneObject* o) { return o; });
  });
  s.run_ = EngineRun::of(engine);
  s.with_store_ = with_store;
  if (with_store) s.store_ = engine.store().values();
  return s;
}

bool Snapshot::restore(Engine& engine) const {
  SceneObject& root = engine.root();
  // Both checks come before the first write, so false means that the engine is as it was. A
  // different root or number of objects would pair the values with the wrong objects.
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
      // `text` moves on only at objects that had a text: with texts on objects 0 and 2, those take
      // texts_[0] and texts_[1], and object 1 loses any text it has gained since.
      if (o.text() != texts_[text].second) o.set_text(texts_[text].second);
      ++text;
    } else if (o.text()) {
      o.set_text(std::nullopt);
    }
    ++i;
  });
  FieldCursor at;
  std::size_t nc = 0;
  for_each_component(root, [&](Component& c) {
    c.mark_started(started_[nc++]);
    put_fields(c, ints_, floats_, strings_, refs_, at, [](SceneObject* o) { return o; });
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
// (A reference counts a write only when it changes.)
void put_value(ObjectRef& target, SceneObject* value) { target = value; }
void put_value(ObjectRefList& target, const std::vector<SceneObject*>& value) { target = value; }

const std::vector<std::int32_t>& items_of(const std::vector<std::int32_t>& list) { return list; }
const std::vector<SceneObject*>& items_of(const ObjectRefList& list) { return list.items(); }

// The fields of one kind: records those that differ from the base.
template <class T, class P>
void take_changes(const std::vector<P*>& fields, const std::vector<T>& base, StateSet::Changes<T>& out) {
  // Going through the fields by index leaves `out` in ascending order. restore_changes,
  // restore_changes_from and the packing of indices as steps all rely on that.
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (!(*fields[i] == base[i])) out.emplace_back(static_cast<std::uint32_t>(i), *fields[i]);
}

// The runs of `fields` whose targets follow one another in memory.
template <class P>
std::vector<std::pair<std::uint32_t, std::uint32_t>> contiguous_runs(const std::vector<P*>& fields) {
  // Each run is a first index and an end index, the end not included. Fields at addresses A, A + 1
  // and B give (0, 2) and (2, 3). For the first field `runs` is empty, so the field before it is
  // not looked at.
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
  for (const auto& [first, end] : runs) {
    // fields[first] stands for the whole run here: contiguous_runs joined only fields that lie
    // next to one another, so end - first values can be compared in one go.
    if (same_values(fields[first], &base[first], end - first)) continue;
    for (std::uint32_t i = first; i < end; ++i)
      if (*fields[i] != base[i]) out.emplace_back(i, *fields[i]);
  }
}

// The same for lists, compared in place (they are short).
template <class T, class L>
void take_list_changes(const std::vector<L*>& fields, const std::vector<std::vector<T>>& base,
                       StateSet::Changes<std::vector<T>>& out) {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const std::vector<T>& live = items_of(*fields[i]);
    const std::vector<T>& was = base[i];
    // The sizes are compared first, so same_values is not asked to read past the end of the
    // shorter list.
    if (live.size() != was.size() || !same_values(live.data(), was.data(), live.size()))
      out.emplace_back(static_cast<std::uint32_t>(i), live);
  }
}

// Puts back the fields of one kind: the state's value where it has one,
// else the base's.
template <class T, class P>
void restore_changes(const std::vector<P*>& fields, const std::vector<T>& base, const StateSet::Changes<T>& changes) {
  // One pass over both lists, which needs `changes` in ascending order. With changes at 2 and 5 of
  // six fields, 0, 1, 3 and 4 get the base's values, and `next` waits at each change until its
  // index comes up.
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
  // First the fields that `now` changed and the target state does not go back to the base, then
  // the target's own values are written. With `now` at 1 and 4 and the target at 1's neighbour 2
  // and 4, field 1 gets the base's value and 2 and 4 get the target's. A field changed since `now`
  // was taken, and named in neither list, would be missed.
  auto own = changes.begin();
  for (const auto& entry : now) {
    while (own != changes.end() && own->first < entry.first) ++own;
    if (own == changes.end() || own->first != entry.first) put_value(*fields[entry.first], base[entry.first]);
  }
  for (const auto& [i, value] : changes) put_value(*fields[i], value);
}

}  // namespace

// Walks the tree once and keeps a pointer to each object, component and field, so that later takes
// and restores run over flat lists. The values found now become the base that every state is
// measured against. The pointers hold as long as the tree and its components stay as they are,
// which is why the other methods check the root.
StateSet::StateSet(Engine& engine) : engine_(engine), root_(&engine.root()) {
  // From here on the log names the objects written to, which lets touched() avoid comparing the
  // whole tree.
  SceneObject::keep_change_log(&log_);
  std::vector<std::uint32_t> open;  // the chain of ancestors of the object being added
  for_each_object(engine.root(), [&](SceneObject& o) {
    // The objects under object k are those from k + 1 up to ends_[k]. An ancestor is closed when
    // the first object outside it arrives, with that object's index as its end. For a root 0 with
    // children 1 and 3, and 2 under 1, object 1 ends at 3. Those still open after the walk, here 0
    // and 3, end at the object count, 4.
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
            ref_fields_.push_back(&f.object());
            break;
          case FieldKind::ObjectList:
            object_list_fields_.push_back(&f.objects());
            break;
          case FieldKind::Images:
          case FieldKind::SoundClip:
            break;  // scene data, never changed while playing
        }
      // Remembered values join the float fields, so they are compared, stored and put back like
      // any other float.
      for (float* v : c->remembered()) float_fields_.push_back(v);
    }
  });
  auto count = static_cast<std::uint32_t>(objects_.size());
  for (std::uint32_t i : open) ends_[i] = count;
  // Each base list is filled in the order of its field list, so one index names a field and its
  // base value alike. The changes of a state hold such indices.
  for (auto* f : int_fields_) base_ints_.push_back(*f);
  for (auto* f : float_fields_) base_floats_.push_back(*f);
  for (auto* f : text_fields_) base_texts_.push_back(*f);
  for (auto* f : ref_fields_) base_refs_.push_back(*f);
  for (auto* f : int_list_fields_) base_int_lists_.push_back(*f);
  for (auto* f : object_list_fields_) base_object_lists_.push_back(f->items());
  base_store_ = engine.store().values();
  base_run_ = EngineRun::of(engine);
  mark_.assign(objects_.size(), 0);
  // The fields' addresses are fixed from now on, so the runs are worked out once and used by each
  // take.
  int_runs_ = contiguous_runs(int_fields_);
}

// The log is a member, so SceneObject has to let go of its address before it is destroyed.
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

// Lists the objects that may differ from the base: those that did at the last take or restore, and
// those written to since. An object in neither group still has its base values. After an overflow
// the log is incomplete, so every object is listed. The result lives in touched_ and is
// overwritten by the next call.
const std::vector<std::uint32_t>& StateSet::touched() {
  std::vector<std::uint32_t>& out = touched_;
  out.clear();
  if (log_.overflowed) {
    out.resize(objects_.size());
    for (std::uint32_t i = 0; i < out.size(); ++i) out[i] = i;
    return out;
  }
  // A new pass number makes all earlier marks stale at once, so mark_ need not be cleared. An
  // object that is in differing_ and also several times in the log is added once.
  ++pass_;
  auto add = [&](std::uint32_t i) {
    if (mark_[i] == pass_) return;
    mark_[i] = pass_;
    out.push_back(i);
  };
  for (std::uint32_t i : differing_) add(i);
  // The log may name objects that this set did not find in its walk; they have no index here and
  // are passed over.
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
  // A reference to the member that touched() fills, so the sort below works on its result in
  // place.
  std::vector<std::uint32_t>& candidates = touched_;
  touched();
  // touched() lists objects in the order they were written to, but the state's changes must
  // ascend: packing writes each index as the step from the one before.
  std::sort(candidates.begin(), candidates.end());
  differing_.clear();
  for (std::uint32_t i : candidates) {
    ObjectState now = state_of(*objects_[i]);
    // An object that was moved and moved back was touched but equals its base. It goes into
    // neither the state nor differing_, so the next take does not look at it again.
    if (now == base_objects_[i]) continue;
    differing_.push_back(i);
    s.objects.emplace_back(i, std::move(now));
  }
  // The log can be emptied now, since differing_ holds what is still needed from it. From here on
  // the two together name every object that may differ.
  log_.objects.clear();
  log_.overflowed = false;
  take_run_changes(int_fields_, base_ints_, int_runs_, s.ints);
  take_changes(float_fields_, base_floats_, s.floats);
  take_changes(text_fields_, base_texts_, s.texts);
  take_list_changes(int_list_fields_, base_int_lists_, s.int_lists);
  // The revision tells whether a reference was written since refs_are() last noted the lists. If
  // none was, copying those lists gives what comparing every reference with the base would give.
  if (refs_known_ && refs_revision_ == ObjectRefRevision::now()) {
    s.refs = refs_now_;
    s.object_lists = object_lists_now_;
  } else {
    take_changes(ref_fields_, base_refs_, s.refs);
    take_list_changes(object_list_fields_, base_object_lists_, s.object_lists);
    refs_are(s);
  }
  for (std::size_t i = 0; i < components_.size(); ++i)
    if (components_[i]->started() != base_started_[i])
      s.started.emplace_back(static_cast<std::uint32_t>(i), components_[i]->started());
  engine_.store().values_into(s.store);
  s.run.take(engine_);
  // still_in() recognises the state by this address, together with the revisions noted below.
  last_ = &s;
  store_revision_ = engine_.store().revision();
  structure_revision_ = SceneObject::structure_revision();
}

// Tells whether the engine still is as it was when `s` was last taken or restored, with the cheap
// checks first. True means nothing has changed; false may also mean that something changed and
// changed back, since a written object is in the log whatever its value is now.
bool StateSet::still_in(const State& s) {
  if (&s != last_ || &engine_.root() != root_) return false;
  if (!log_.objects.empty() || log_.overflowed) return false;
  if (engine_.store().revision() != store_revision_) return false;
  if (SceneObject::structure_revision() != structure_revision_) return false;
  if (!refs_known_ || refs_revision_ != ObjectRefRevision::now()) return false;
  // The engine's own state.
  const EngineRun& run = s.run;
  // The sizes are compared before the items, so the two loops below can use one index for the live
  // list and the kept one.
  if (engine_.calls_.size() != run.calls.size() || engine_.queued_taps_.size() != run.taps.size() ||
      engine_.next_sequence_ != run.next_sequence || engine_.now_ != run.now ||
      engine_.frame_index_ != run.frame_index || engine_.music_ != run.music ||
      engine_.requested_scene_ != run.requested_scene)
    return false;
  for (std::size_t k = 0; k < run.calls.size(); ++k) {
    const auto& live = engine_.calls_[k];
    const EngineRun::PendingCall& was = run.calls[k];
    if (live.due != was.due || live.sequence != was.sequence || live.frame != was.frame || live.method != was.method)
      return false;
  }
  for (std::size_t k = 0; k < run.taps.size(); ++k)
    if (engine_.queued_taps_[k].x != run.taps[k].first || engine_.queued_taps_[k].y != run.taps[k].second) return false;
  // The fields, as a take would find them.
  for (std::size_t i = 0; i < components_.size(); ++i) {
    // The state lists only the components whose started flag differs from the base's, so the
    // base's flag is what is expected unless the state names this component.
    bool started = base_started_[i];
    for (const auto& [at, value] : s.started)
      if (at == i) started = value;
    if (components_[i]->started() != started) return false;
  }
  // probe_ is scratch space: each kind of field is compared with the base as a take would do it,
  // and the outcome must equal the list in `s`. References are left out because the revision
  // checked above already shows that none was written.
  probe_.ints.clear();
  take_run_changes(int_fields_, base_ints_, int_runs_, probe_.ints);
  if (probe_.ints != s.ints) return false;
  probe_.floats.clear();
  take_changes(float_fields_, base_floats_, probe_.floats);
  if (probe_.floats != s.floats) return false;
  probe_.texts.clear();
  take_changes(text_fields_, base_texts_, probe_.texts);
  if (probe_.texts != s.texts) return false;
  probe_.int_lists.clear();
  take_list_changes(int_list_fields_, base_int_lists_, probe_.int_lists);
  return probe_.int_lists == s.int_lists;
}

// Notes the reference lists together with the revision they belong to. It must come after the
// references are written, as in restore(), because those writes can raise the revision themselves
// and the note would then look out of date.
void StateSet::refs_are(const State& state) {
  refs_now_ = state.refs;
  object_lists_now_ = state.object_lists;
  refs_revision_ = ObjectRefRevision::now();
  refs_known_ = true;
}

// Puts the engine into state `s`. `now`, where given, must be the state the engine is in at this
// moment: apart from objects and references, which are tracked by the log and the revision, only
// the fields that `now` or `s` names are then written. Without it every field is gone through.
// False means the root is another one, and nothing was written.
bool StateSet::restore(const State& s, const State* now) {
  if (&engine_.root() != root_) return false;
  // Objects that may differ now go back to the base, unless the state has
  // its own value for them.
  const std::vector<std::uint32_t>& candidates = touched();
  // touched() used up its own pass number, so a fresh one is needed here to mark the objects that
  // `s` has values for. The loop after it sends the other candidates back to the base, and the
  // marked ones are written once, further down.
  ++pass_;
  for (const auto& [i, st] : s.objects) mark_[i] = pass_;
  for (std::uint32_t i : candidates)
    if (mark_[i] != pass_) put(*objects_[i], base_objects_[i]);
  differing_.clear();
  for (const auto& [i, st] : s.objects) {
    put(*objects_[i], st);
    differing_.push_back(i);
  }
  // The writes just made need no following up: the objects are now those of `s`, and differing_
  // names the ones that are not at the base.
  log_.objects.clear();
  log_.overflowed = false;
  // While no reference was written since the last take or restore, they
  // are as that left them: only those either state changes are put back.
  if (refs_known_ && refs_revision_ == ObjectRefRevision::now()) {
    restore_changes_from(ref_fields_, base_refs_, s.refs, refs_now_);
    restore_changes_from(object_list_fields_, base_object_lists_, s.object_lists, object_lists_now_);
  } else {
    restore_changes(ref_fields_, base_refs_, s.refs);
    restore_changes(object_list_fields_, base_object_lists_, s.object_lists);
  }
  refs_are(s);
  last_ = &s;
  if (now) {
    restore_changes_from(int_fields_, base_ints_, s.ints, now->ints);
    restore_changes_from(float_fields_, base_floats_, s.floats, now->floats);
    restore_changes_from(text_fields_, base_texts_, s.texts, now->texts);
    restore_changes_from(int_list_fields_, base_int_lists_, s.int_lists, now->int_lists);
    // Two steps, as in restore_changes_from: what `now` changed goes back to the base's flag, then
    // the flags of `s` are set. A component in both lists is written twice, and the second write
    // counts.
    for (const auto& [i, started] : now->started) components_[i]->mark_started(base_started_[i]);
    for (const auto& [i, started] : s.started) components_[i]->mark_started(started);
    if (!Store::same_values(now->store, s.store)) engine_.store().restore_values(s.store);
    s.run.put(engine_);
    // Read after the store was put back, so that a revision raised by that very write does not
    // look like a later change to still_in().
    store_revision_ = engine_.store().revision();
    structure_revision_ = SceneObject::structure_revision();
    return true;
  }
  restore_changes(int_fields_, base_ints_, s.ints);
  restore_changes(float_fields_, base_floats_, s.floats);
  restore_changes(text_fields_, base_texts_, s.texts);
  restore_changes(int_list_fields_, base_int_lists_, s.int_lists);
  {
    // Walks along s.started beside the components, which works because the take listed them by
    // ascending index.
    auto next = s.started.begin();
    for (std::size_t i = 0; i < components_.size(); ++i) {
      bool started = base_started_[i];
      if (next != s.started.end() && next->first == i) started = (next++)->second;
      components_[i]->mark_started(started);
    }
  }
  engine_.store().restore_values(s.store);
  s.run.put(engine_);
  store_revision_ = engine_.store().revision();
  structure_revision_ = SceneObject::structure_revision();
  return true;
}

namespace {

// Writes numbers as LEB128 (seven bits a byte: the indices, counts and
// small values a state is mostly made of take one or two), signed ones
// zigzagged first; everything else as its bytes.
struct Packer {
  std::vector<std::uint8_t>& out;
  // The lowest seven bits go first, and the top bit of a byte says that more follow: 300 becomes
  // 0xAC 0x02, and anything below 128 is a single byte.
  void number(std::uint64_t v) {
    for (; v >= 0x80; v >>= 7) out.push_back(static_cast<std::uint8_t>(v | 0x80));
    out.push_back(static_cast<std::uint8_t>(v));
  }
  void signed_number(std::int64_t v) {
    // Zigzag puts the sign in the lowest bit, so small negative numbers stay short: 0, -1, 1, -2
    // become 0, 1, 2, 3. Without it -1 would take ten bytes.
    number((static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63));
  }
  template <class T>
  void bytes(const T& v) {
    // The value is copied as it lies in memory, pointers included, so packed states are for use
    // within the running process.
    static_assert(std::is_trivially_copyable_v<T>);
    const auto* p = reinterpret_cast<const std::uint8_t*>(&v);
    out.insert(out.end(), p, p + sizeof v);
  }
  void text(const std::string& s) {
    number(s.size());
    out.insert(out.end(), s.begin(), s.end());
  }
  // Changes by ascending index: the count, then each index as the step from
  // the one before and its value.
  template <class T, class Put>
  void changes(const StateSet::Changes<T>& c, Put put) {
    // Indices 3, 4 and 9 are written as 3, 1 and 5. The step is unsigned, so the changes must be
    // in ascending order.
    number(c.size());
    std::uint32_t last = 0;
    for (const auto& [i, v] : c) {
      number(i - last);
      last = i;
      put(i, v);
    }
  }
};

struct Unpacker {
  // Reads back what Packer wrote. The bytes do not say which kind of value comes next, so every
  // read must match a write in type and order, and the two structs change together.
  const std::uint8_t* at;
  std::uint64_t number() {
    std::uint64_t v = 0;
    // Each byte adds its seven bits above those already read: 0xAC 0x02 gives 44 + (2 << 7) = 300.
    for (int shift = 0;; shift += 7) {
      std::uint8_t b = *at++;
      v |= static_cast<std::uint64_t>(b & 0x7f) << shift;
      if (!(b & 0x80)) return v;
    }
  }
  std::int64_t signed_number() {
    std::uint64_t u = number();
    // Undoes the zigzag: 3 gives 1 ^ -1 = -2, and 4 gives 2 ^ 0 = 2.
    return static_cast<std::int64_t>(u >> 1) ^ -static_cast<std::int64_t>(u & 1);
  }
  template <class T>
  T bytes() {
    T v;
    // Copied rather than read through a cast pointer, because the packed bytes are not aligned for
    // T.
    std::memcpy(&v, at, sizeof v);
    at += sizeof v;
    return v;
  }
  std::string text() {
    auto n = static_cast<std::size_t>(number());
    std::string s(reinterpret_cast<const char*>(at), n);
    at += n;
    return s;
  }
  template <class T, class Get>
  void changes(StateSet::Changes<T>& c, Get get) {
    c.resize(static_cast<std::size_t>(number()));
    std::uint32_t last = 0;
    for (auto& [i, v] : c) {
      // Sets the running index and this entry's index together: the steps 3, 1 and 5 give 3, 4 and
      // 9.
      i = last += static_cast<std::uint32_t>(number());
      get(i, v);
    }
  }
};

// Equal to the bit (a -0 is not a 0 here: the search's key tells them apart).
template <class T>
bool same_bits(const T& a, const T& b) {
  static_assert(std::is_trivially_copyable_v<T>);
  return std::memcmp(&a, &b, sizeof a) == 0;
}

bool same_text(const std::optional<TextStyle>& a, const std::optional<TextStyle>& b) {
  // Two absent texts are the same; one absent and one present are not, even if the present one is
  // empty.
  if (!a || !b) return !a && !b;
  return a->string == b->string && same_bits(a->font_size, b->font_size) && same_bits(a->color, b->color);
}

// What of an object differs from its base, as the first byte of its packed form.
enum ObjectParts : std::uint8_t { kPosition = 1, kPicture = 2, kColor = 4, kText = 8, kActive = 16 };

}  // namespace

void StateSet::pack(const State& s, std::vector<std::uint8_t>& out) const {
  Packer p{out};
  p.changes(s.objects, [&](std::uint32_t i, const ObjectState& o) {
    const ObjectState& base = base_objects_[i];
    // kActive holds the flag itself, while the other bits say that a part differs from the base
    // and follows in the bytes. An active object that has only moved gives 16 + 1 = 17 and then
    // its position; an inactive one with a new colour gives 4 and then the colour.
    std::uint8_t parts = (o.active ? kActive : 0) | (same_bits(o.position, base.position) ? 0 : kPosition) |
                         (o.picture == base.picture ? 0 : kPicture) | (same_bits(o.color, base.color) ? 0 : kColor) |
                         (same_text(o.text, base.text) ? 0 : kText);
    p.bytes(parts);
    if (parts & kPosition) p.bytes(o.position);
    if (parts & kPicture) {
      // A picture gets its number the first time any state with it is packed: the size before the
      // push_back is the index where it then lies. The table belongs to this StateSet and grows
      // from one pack to the next, so bytes packed here can be unpacked by this set only.
      auto [at, added] = picture_numbers_.try_emplace(o.picture, static_cast<std::uint32_t>(pictures_.size()));
      if (added) pictures_.push_back(o.picture);
      p.number(at->second);
    }
    if (parts & kColor) p.bytes(o.color);
    if (parts & kText) {
      // A text can also differ by having gone, so a flag comes first: 0 for no text, 1 when its
      // string, size and colour follow.
      p.number(o.text ? 1 : 0);
      if (o.text) {
        p.text(o.text->string);
        p.bytes(o.text->font_size);
        p.bytes(o.text->color);
      }
    }
  });
  p.changes(s.ints, [&](std::uint32_t, std::int32_t v) { p.signed_number(v); });
  p.changes(s.floats, [&](std::uint32_t, float v) { p.bytes(v); });
  p.changes(s.texts, [&](std::uint32_t, const std::string& v) { p.text(v); });
  // Objects are written as their addresses, which holds as long as the tree this set was built on.
  p.changes(s.refs, [&](std::uint32_t, SceneObject* v) { p.bytes(v); });
  p.changes(s.int_lists, [&](std::uint32_t, const std::vector<std::int32_t>& v) {
    p.number(v.size());
    for (std::int32_t x : v) p.signed_number(x);
  });
  p.changes(s.object_lists, [&](std::uint32_t, const std::vector<SceneObject*>& v) {
    p.number(v.size());
    for (SceneObject* x : v) p.bytes(x);
  });
  p.changes(s.started, [&](std::uint32_t, bool v) { p.number(v ? 1 : 0); });
  // The saved values that differ from the base's: the count of slots, then
  // as changes (a value and whether it is present in one number).
  p.number(s.store.size());
  std::size_t differing = 0;
  // The store may have gained slots since the base was taken. Those are compared with an empty
  // value, the same one unpack() fills in for them.
  auto base_value = [&](std::size_t slot) { return slot < base_store_.size() ? base_store_[slot] : Store::Value{}; };
  for (std::size_t slot = 0; slot < s.store.size(); ++slot) differing += s.store[slot] == base_value(slot) ? 0 : 1;
  p.number(differing);
  std::size_t last = 0;
  for (std::size_t slot = 0; slot < s.store.size(); ++slot) {
    const Store::Value& v = s.store[slot];
    if (v == base_value(slot)) continue;
    p.number(slot - last);
    last = slot;
    // The value is zigzagged and moved up one bit to make room for `present`: 5 and present
    // becomes 10, then 21; -3 and present becomes 5, then 11.
    p.number((static_cast<std::uint64_t>(static_cast<std::int64_t>(v.value) << 1 ^ (v.value >> 31)) << 1) |
             (v.present ? 1 : 0));
  }
  // The engine's running state; the clock's counts from the base's.
  const EngineRun& r = s.run;
  p.number(r.calls.size());
  for (const EngineRun::PendingCall& c : r.calls) p.bytes(c);
  p.number(r.taps.size());
  for (const auto& [x, y] : r.taps) {
    p.bytes(x);
    p.bytes(y);
  }
  p.number(r.requested_scene ? 1 : 0);
  if (r.requested_scene) p.text(*r.requested_scene);
  p.bytes(r.now);
  // Counted from the base, the frame index is usually a small number even late in a game. The
  // difference is signed, so a state from before the base can be packed too.
  p.signed_number(r.frame_index - base_run_.frame_index);
  // The subtraction may wrap below zero; read as signed it is the small negative difference, and
  // adding it in unpack() wraps back to the same sequence number.
  p.signed_number(static_cast<std::int64_t>(r.next_sequence - base_run_.next_sequence));
  // The base's music takes one byte, and another one, or none, a flag and the pointer.
  p.number(r.music == base_run_.music ? 0 : 1);
  if (r.music != base_run_.music) p.bytes(r.music);
}

// The reverse of pack(), reading in exactly its order. It replaces everything `s` held, so a State
// can be used again, and returns the place after the last byte read, where a further packed state
// may begin.
const std::uint8_t* StateSet::unpack(const std::uint8_t* bytes, State& s) const {
  Unpacker u{bytes};
  u.changes(s.objects, [&](std::uint32_t i, ObjectState& o) {
    // Starts from the base, since only the parts named in the first byte follow; `active` comes
    // straight from its bit.
    o = base_objects_[i];
    const auto parts = u.bytes<std::uint8_t>();
    o.active = (parts & kActive) != 0;
    if (parts & kPosition) o.position = u.bytes<Vec3>();
    if (parts & kPicture) o.picture = pictures_[static_cast<std::size_t>(u.number())];
    if (parts & kColor) o.color = u.bytes<Color>();
    if (parts & kText) {
      o.text.reset();
      if (u.number()) {
        TextStyle t;
        t.string = u.text();
        t.font_size = u.bytes<float>();
        t.color = u.bytes<Color>();
        o.text = std::move(t);
      }
    }
  });
  u.changes(s.ints, [&](std::uint32_t, std::int32_t& v) { v = static_cast<std::int32_t>(u.signed_number()); });
  u.changes(s.floats, [&](std::uint32_t, float& v) { v = u.bytes<float>(); });
  u.changes(s.texts, [&](std::uint32_t, std::string& v) { v = u.text(); });
  u.changes(s.refs, [&](std::uint32_t, SceneObject*& v) { v = u.bytes<SceneObject*>(); });
  u.changes(s.int_lists, [&](std::uint32_t, std::vector<std::int32_t>& v) {
    v.resize(static_cast<std::size_t>(u.number()));
    for (std::int32_t& x : v) x = static_cast<std::int32_t>(u.signed_number());
  });
  u.changes(s.object_lists, [&](std::uint32_t, std::vector<SceneObject*>& v) {
    v.resize(static_cast<std::size_t>(u.number()));
    for (SceneObject*& x : v) x = u.bytes<SceneObject*>();
  });
  u.changes(s.started, [&](std::uint32_t, bool& v) { v = u.number() != 0; });
  s.store.resize(static_cast<std::size_t>(u.number()));
  // Every slot is given its base value first: the bytes name only those that differ, and a reused
  // `s` would otherwise keep values of its earlier state.
  for (std::size_t slot = 0; slot < s.store.size(); ++slot)
    s.store[slot] = slot < base_store_.size() ? base_store_[slot] : Store::Value{};
  std::size_t slot = 0;
  for (auto differing = u.number(); differing > 0; --differing) {
    slot += static_cast<std::size_t>(u.number());
    const std::uint64_t v = u.number();
    // The lowest bit is `present`, the rest the zigzagged value: 21 gives 10 and then 5, present;
    // 11 gives 5 and then -3, present.
    const std::uint64_t zigzag = v >> 1;
    Store::Value& value = s.store[slot];
    value.value =
        static_cast<std::int32_t>(static_cast<std::int64_t>(zigzag >> 1) ^ -static_cast<std::int64_t>(zigzag & 1));
    value.present = (v & 1) != 0;
  }
  EngineRun& r = s.run;
  r.calls.resize(static_cast<std::size_t>(u.number()));
  for (EngineRun::PendingCall& c : r.calls) c = u.bytes<EngineRun::PendingCall>();
  r.taps.resize(static_cast<std::size_t>(u.number()));
  for (auto& [x, y] : r.taps) {
    x = u.bytes<float>();
    y = u.bytes<float>();
  }
  r.requested_scene.reset();
  if (u.number()) r.requested_scene = u.text();
  r.now = u.bytes<double>();
  r.frame_index = base_run_.frame_index + u.signed_number();
  r.next_sequence = base_run_.next_sequence + static_cast<std::uint64_t>(u.signed_number());
  r.music = u.number() ? u.bytes<Sound>() : base_run_.music;
  return u.at;
}

namespace {

// A hash of what both engines must share for a state to pass between them:
// every object's name and place, its components' types and their fields'
// names and kinds, in draw order.
std::uint64_t shape_of(SceneObject& root) {
  std::uint64_t h = 1469598103934665603ull;
  auto add = [&](std::string_view s) {
    for (char c : s) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    // Ends each string, so that "ab" followed by "c" does not hash like "a" followed by "bc".
    h = (h ^ 0xff) * 1099511628211ull;
  };
  for_each_object(root, [&](SceneObject& o) {
    add(o.name());
    // With the number of children of each object, the draw order also fixes who is whose parent;
    // the names alone would not.
    add(std::to_string(o.children().size()));
    for (auto& c : o.components()) {
      add(c->type_name());
      for (const Field& f : c->fields()) {
        add(f.name);
        add(std::to_string(static_cast<int>(f.kind)));
      }
      // The remembered values have no names, but their number decides how the list of floats is
      // split among the components.
      add(std::to_string(c->remembered().size()));
    }
  });
  return h;
}

}  // namespace

// Takes the state in a form without pointers: objects become their places in draw order, pictures,
// sounds and methods their names, and saved values go by key. `shape` lets put() check that the
// places mean the same in the other engine.
PortableState PortableState::of(Engine& engine) {
  PortableState s;
  SceneObject& root = engine.root();
  s.scene = engine.scene_name();
  s.shape = shape_of(root);
  std::unordered_map<const SceneObject*, std::int32_t> place;
  std::unordered_map<const Method*, std::uint32_t> owner;  // pending calls' methods
  // Enters the methods with a pending call; the walk over the components below then fills in which
  // component owns each one. Component number and method name together identify the call in
  // another engine.
  for (const auto& call : engine.calls_) owner.emplace(call.method, 0);
  for_each_object(root, [&](SceneObject& o) {
    place.emplace(&o, static_cast<std::int32_t>(s.objects.size()));
    Picture p = o.picture();
    s.objects.push_back({o.position(), p ? p->name : std::string(), p != nullptr, o.color(), o.active(), o.text(),
                         o.music() ? o.music()->name : std::string()});
  });
  auto place_of = [&](const SceneObject* o) -> std::int32_t {
    if (!o) return -1;
    // A reference to an object outside this tree has no place and is stored as -1, like no object
    // at all; put() turns both into nullptr.
    auto it = place.find(o);
    return it == place.end() ? -1 : it->second;
  };
  std::uint32_t component = 0;
  for_each_component(root, [&](Component& c) {
    s.started.push_back(c.started());
    for (const Method& m : c.methods())
      if (auto it = owner.find(&m); it != owner.end()) it->second = component;
    ++component;
    take_fields(c, s.ints, s.floats, s.strings, s.refs, place_of);
  });
  // The running state as the engine keeps it, with its methods and music
  // turned into names another engine can find.
  EngineRun run = EngineRun::of(engine);
  for (const auto& call : run.calls)
    s.calls.push_back({call.due, call.sequence, call.frame, owner[call.method], call.method->name});
  s.taps = std::move(run.taps);
  s.requested_scene = std::move(run.requested_scene);
  s.now = run.now;
  s.frame_index = run.frame_index;
  s.next_sequence = run.next_sequence;
  s.music = run.music ? run.music->name : std::string();
  Store& store = engine.store();
  std::vector<Store::Value> values = store.values();
  for (Store::Slot slot = 0; slot < values.size(); ++slot) s.store.push_back({store.key_of(slot), values[slot]});
  // By key: each store numbers its slots in its own order.
  std::sort(s.store.begin(), s.store.end(), [](const StoreValue& a, const StoreValue& b) { return a.key < b.key; });
  return s;
}

// Puts the state into an engine that runs the same scene. On false, `error` says what did not fit.
// The scene and shape are compared before the first write; the names are looked up while the state
// is being put.
bool PortableState::put(Engine& engine, std::string& error) const {
  SceneObject& root = engine.root();
  if (engine.scene_name() != scene || shape_of(root) != shape) {
    error = "the state of scene '" + scene + "' does not fit the scene tree of '" + engine.scene_name() + "'";
    return false;
  }
  // Turns places back into objects: the walk is the one of() counted them in, so index k is the
  // object with place k.
  std::vector<SceneObject*> objects_at;
  objects_at.reserve(objects.size());
  for_each_object(root, [&](SceneObject& o) { objects_at.push_back(&o); });
  // A component started in the state but not yet here (a fade starts the
  // first time its object shows) starts now, before anything is put: its
  // start sets up what it keeps outside its fields (the object it fades),
  // and all it sets in the fields and the tree is then overwritten.
  {
    std::size_t at = 0;
    for_each_component(root, [&](Component& c) {
      // `at` is raised on the left of &&, so it moves on for every component, also for those that
      // have not started in the state.
      if (started[at++] && !c.started()) {
        c.mark_started();
        c.start();
      }
    });
  }
  for (std::size_t i = 0; i < objects.size(); ++i) {
    const Object& st = objects[i];
    Picture picture = nullptr;
    // has_picture keeps "no picture" apart from a picture whose name was not found: the first is
    // put as nullptr, the second ends with an error.
    if (st.has_picture && !(picture = engine.pictures().find(st.picture))) {
      error = "no picture '" + st.picture + "' in this engine";
      return false;
    }
    Sound loop = nullptr;
    if (!st.music.empty() && !(loop = engine.sounds().find(st.music))) {
      error = "no sound '" + st.music + "' in this engine";
      return false;
    }
    SceneObject& o = *objects_at[i];
    if (o.music() != loop) o.set_music(loop);
    o.set_active(st.active);
    o.set_position(st.position);
    o.set_picture(picture);
    o.set_color(st.color);
    if (o.text() != st.text) o.set_text(st.text);
  }
  auto object_at = [&](std::int32_t place) {
    return place < 0 ? nullptr : objects_at[static_cast<std::size_t>(place)];
  };
  std::vector<Component*> components;
  FieldCursor at;
  for_each_component(root, [&](Component& c) {
    // The size before the push_back is this component's number in draw order. The finished list is
    // then indexed by the component numbers of the pending calls.
    c.mark_started(started[components.size()]);
    components.push_back(&c);
    put_fields(c, ints, floats, strings, refs, at, object_at);
  });
  // The running state, its methods and music found by name in this engine.
  EngineRun run;
  // The run is put together completely before it goes into the engine, so a method or sound that
  // is not found leaves the engine's own calls, clock and taps in place.
  for (const Call& call : calls) {
    const Method* method =
        call.component < components.size() ? components[call.component]->method(call.method) : nullptr;
    if (!method) {
      error = "no method '" + call.method + "' for a pending call in this engine";
      return false;
    }
    run.calls.push_back({call.due, call.sequence, call.frame, method});
  }
  if (!music.empty() && !(run.music = engine.sounds().find(music))) {
    error = "no sound '" + music + "' in this engine";
    return false;
  }
  run.taps = taps;
  run.requested_scene = requested_scene;
  run.now = now;
  run.frame_index = frame_index;
  run.next_sequence = next_sequence;
  run.put(engine);
  // By key: the slots of this engine's store are its own (its controllers
  // resolved them at scene start), and it may hold keys the other lacks.
  Store& target = engine.store();
  // Asks for every key's slot before size() is read, because a key new to this store may add one,
  // and the list below must have room for it. Keys that the state does not have keep the empty
  // value from that list.
  for (const StoreValue& v : store) target.slot(v.key);
  std::vector<Store::Value> values(target.size());
  for (const StoreValue& v : store) values[target.slot(v.key)] = v.value;
  target.restore_values(values);
  target.commit();
  return true;
}

}  // namespace karakuri
