#include "platform/snapshot.h"

namespace karakuri {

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
  for (const auto& call : engine.calls_) s.calls_.push_back({call.due, call.sequence, call.frame, call.method});
  for (const auto& tap : engine.queued_taps_) s.taps_.emplace_back(tap.x, tap.y);
  s.requested_scene_ = engine.requested_scene_;
  s.now_ = engine.now_;
  s.frame_index_ = engine.frame_index_;
  s.next_sequence_ = engine.next_sequence_;
  s.music_ = engine.music_;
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
  engine.calls_.clear();
  for (const auto& call : calls_) engine.calls_.push_back({call.due, call.sequence, call.frame, call.method});
  engine.queued_taps_.clear();
  for (const auto& [x, y] : taps_) engine.queued_taps_.push_back({x, y});
  engine.requested_scene_ = requested_scene_;
  engine.now_ = now_;
  engine.frame_index_ = frame_index_;
  engine.next_sequence_ = next_sequence_;
  engine.music_ = music_;
  if (with_store_) engine.store().restore_values(store_);
  return true;
}

}  // namespace karakuri
