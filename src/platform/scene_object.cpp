/*
 * Implements the scene tree's state changes, searches and geometry. Setters skip values equal to
 * the current one; otherwise they bump the thread's visual counter when the picture may differ,
 * and adding or removing children or components also bumps the structure counter. Changes to the
 * active flag, position, picture, colour and text are reported to the change logs and watches as
 * well. Visibility and world positions are not cached: they are worked out on demand by walking
 * the parent links, which add_child() and remove_child() keep in step with ownership.
 */
#include "platform/scene_object.h"

#include <algorithm>

#include "platform/component.h"

namespace karakuri {

SceneObject::SceneObject(std::string name) : name_(std::move(name)) {}
// Defined here, where component.h is included, because destroying the owned components needs the
// complete Component type.
SceneObject::~SceneObject() = default;

bool SceneObject::active_in_hierarchy() const {
  for (const SceneObject* o = this; o; o = o->parent_)
    if (!o->active_) return false;
  return true;
}

void SceneObject::change_active(bool active) {
  active_ = active;
  mark_visual_change();
  log_change();
}

void SceneObject::change_position(Vec3 position) {
  position_ = position;
  mark_visual_change();
  log_change();
}

Vec3 SceneObject::world_position() const {
  Vec3 p;
  for (const SceneObject* o = this; o; o = o->parent_) {
    p.x += o->position_.x;
    p.y += o->position_.y;
    p.z += o->position_.z;
  }
  return p;
}

void SceneObject::change_picture(Picture picture) {
  picture_ = picture;
  mark_visual_change();
  log_change();
}

void SceneObject::set_color(Color color) {
  if (color_ == color) return;
  // Alpha outside 0..1 draws like its clamped value, so a fade running past
  // its end does not count as a visible change.
  auto clamp = [](float a) { return std::clamp(a, 0.0f, 1.0f); };
  bool visible = color_.r != color.r || color_.g != color.g || color_.b != color.b || clamp(color_.a) != clamp(color.a);
  color_ = color;
  // Logged even when only an out-of-range alpha moved, say from 1.2 to 1.5: the stored value did
  // change, so snapshots and watches must hear of it although no redraw is needed.
  log_change();
  if (visible) mark_visual_change();
}

void SceneObject::set_size(std::optional<Size> size) {
  if (size_ == size) return;
  size_ = size;
  mark_visual_change();
}

std::optional<Rect> SceneObject::world_rect() const {
  auto s = size();
  if (!s) return std::nullopt;
  Vec3 p = world_position();
  return Rect{p.x - s->width / 2, p.y - s->height / 2, p.x + s->width / 2, p.y + s->height / 2};
}

std::optional<Rect> SceneObject::hit_rect() const {
  std::optional<Rect> rect = world_rect();
  // Without a hit size, or without a size of its own, the object's plain rectangle decides. A 40 x
  // 40 object with a hit size of 100 x 30 grows by 30 on the left and right and by 0 vertically,
  // giving 100 x 40; the area never shrinks.
  if (!rect || !button_ || !button_->hit) return rect;
  float grow_x = std::max(0.0f, button_->hit->width - (rect->right - rect->left)) / 2;
  float grow_y = std::max(0.0f, button_->hit->height - (rect->top - rect->bottom)) / 2;
  return Rect{rect->left - grow_x, rect->bottom - grow_y, rect->right + grow_x, rect->top + grow_y};
}

void SceneObject::set_mask(bool mask) {
  if (mask_ == mask) return;
  mask_ = mask;
  mark_visual_change();
}

void SceneObject::set_text(std::optional<TextStyle> text) {
  if (text_ == text) return;
  text_ = std::move(text);
  mark_visual_change();
  log_change();
}

bool SceneObject::takes_touch() const {
  // A button that ignores touch falls through to the blocker flag, so such an object can still
  // absorb taps.
  if (button_ && !button_->ignore_touch) return true;
  return blocks_touch_;
}

SceneObject& SceneObject::add_child(std::unique_ptr<SceneObject> child) {
  child->parent_ = this;
  children_.push_back(std::move(child));
  mark_visual_change();
  mark_structure_change();
  return *children_.back();
}

std::unique_ptr<SceneObject> SceneObject::remove_child(SceneObject* child) {
  auto it = std::find_if(children_.begin(), children_.end(), [&](auto& c) { return c.get() == child; });
  // Only direct children are matched. For any other pointer nothing changes and no counter moves.
  if (it == children_.end()) return nullptr;
  std::unique_ptr<SceneObject> out = std::move(*it);
  children_.erase(it);
  out->parent_ = nullptr;
  mark_visual_change();
  mark_structure_change();
  return out;
}

SceneObject* SceneObject::find(std::string_view name) {
  if (name_ == name) return this;
  for (auto& child : children_)
    if (SceneObject* found = child->find(name)) return found;
  return nullptr;
}

SceneObject* SceneObject::find_path(std::string_view path) {
  SceneObject* at = this;
  while (at && !path.empty()) {
    std::size_t slash = path.find('/');
    std::string_view step = path.substr(0, slash);
    SceneObject* next = nullptr;
    // Takes the first match in draw order and does not go back: if a later step is not below that
    // match, the result is null even when another object of the same name would lead to it. An
    // empty path yields this object.
    for (auto& child : at->children_)
      if ((next = child->find(step))) break;
    at = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return at;
}

std::string SceneObject::path() const {
  std::string out;
  // Stops before the object that has no parent, so the root's name is left out and the root's own
  // path is empty.
  for (const SceneObject* o = this; o && o->parent_; o = o->parent_)
    out = out.empty() ? o->name_ : o->name_ + "/" + out;
  return out;
}

Component& SceneObject::add_component(std::unique_ptr<Component> component) {
  components_.push_back(std::move(component));
  mark_structure_change();
  return *components_.back();
}

}  // namespace karakuri
