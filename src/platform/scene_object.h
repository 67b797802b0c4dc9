// The scene tree: named objects with a local position, an optional picture,
// size, clip mask and text, children in draw order, and components.
//
// Coordinates are canvas units (720 x 1280 portrait), origin at the centre of
// the screen, y pointing up. A local position is relative to the parent.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/assets.h"

namespace karakuri {

class Component;

struct Vec3 {
  float x = 0, y = 0, z = 0;
  bool operator==(const Vec3&) const = default;
};

struct Size {
  float width = 0, height = 0;
  bool operator==(const Size&) const = default;
};

// Alpha is stored as given (a fade may drive it below 0 or above 1); the
// renderer clamps it to 0..1 when drawing.
struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  bool operator==(const Color&) const = default;
};

struct Rect {
  float left = 0, bottom = 0, right = 0, top = 0;
  bool contains(float x, float y) const { return x >= left && x <= right && y >= bottom && y <= top; }
  Rect intersect(const Rect& o) const {
    return {std::max(left, o.left), std::max(bottom, o.bottom), std::min(right, o.right), std::min(top, o.top)};
  }
  bool empty() const { return right <= left || top <= bottom; }
};

struct TextStyle {
  std::string string;
  float font_size = 32;
  Color color{0, 0, 0, 1};
  bool operator==(const TextStyle&) const = default;
};

// One handler bound to a button: the controller object by name and the
// method by name, resolved by the scene loader.
struct Method;

struct Binding {
  std::string target;  // scene object name (or path) that carries the component
  std::string method;
  const Method* handler = nullptr;  // the bindable method, resolved at load
};

struct Button {
  std::vector<Binding> bindings;  // called in this order on a tap
  bool ignore_touch = false;      // IgnoreTouch: never hit, taps pass through
  // The least size of the area a tap reaches, centred on the object: a
  // picture smaller than a finger keeps its drawn size and takes taps over
  // this larger area.
  std::optional<Size> hit{};
};

class SceneObject {
 public:
  explicit SceneObject(std::string name = {});
  ~SceneObject();
  SceneObject(const SceneObject&) = delete;
  SceneObject& operator=(const SceneObject&) = delete;

  const std::string& name() const { return name_; }

  // Active flag of this object alone, and whether it and all its parents are
  // active (a hidden parent hides its children).
  bool active() const { return active_; }
  bool active_in_hierarchy() const;
  // (The checks for no change are here, inline: controllers set the same
  // values frame after frame.)
  void set_active(bool active) {
    if (active_ != active) change_active(active);
  }
  void show() { set_active(true); }
  void hide() { set_active(false); }

  const Vec3& position() const { return position_; }
  void set_position(Vec3 position) {
    if (!(position_ == position)) change_position(position);
  }
  void set_position(float x, float y, float z) { set_position(Vec3{x, y, z}); }
  Vec3 world_position() const;

  Picture picture() const { return picture_; }
  void set_picture(Picture picture) {
    if (picture_ != picture) change_picture(picture);
  }
  // True when the object shows entry `index` of `list` (false past the end).
  bool shows(const ImageList& list, std::size_t index) const { return same_picture(picture_, list.at(index)); }

  const Color& color() const { return color_; }
  void set_color(Color color);

  // Size used for drawing and hit testing: the explicit size, else the
  // picture's natural size, else nothing.
  std::optional<Size> size() const { return size_with(picture_); }
  // The size the object would have showing `picture`.
  std::optional<Size> size_with(Picture picture) const {
    if (size_) return size_;
    if (picture && picture->width > 0 && picture->height > 0) return Size{picture->width, picture->height};
    return std::nullopt;
  }
  void set_size(std::optional<Size> size);

  // The object's rectangle in canvas coordinates, if it has a size.
  std::optional<Rect> world_rect() const;
  // The rectangle a tap reaches: the object's rectangle, grown on each axis
  // to its button's hit size where that is larger.
  std::optional<Rect> hit_rect() const;

  bool masks_children() const { return mask_; }
  void set_mask(bool mask);

  const std::optional<TextStyle>& text() const { return text_; }
  void set_text(std::optional<TextStyle> text);

  bool keep_alive() const { return keep_alive_; }
  void set_keep_alive(bool keep) { keep_alive_ = keep; }

  // Touch handling: a button takes taps (unless it ignores touch); a blocker
  // (a wall or a shield) absorbs them without doing anything.
  std::optional<Button>& button() { return button_; }
  const std::optional<Button>& button() const { return button_; }
  bool blocks_touch() const { return blocks_touch_; }
  void set_blocks_touch(bool blocks) { blocks_touch_ = blocks; }
  bool takes_touch() const;

  // An audio player plays one-shot sounds; it belongs to the object.
  bool has_audio_player() const { return has_audio_; }
  void set_audio_player(bool has) { has_audio_ = has; }
  // A music object plays its loop while active in the hierarchy.
  Sound music() const { return music_; }
  void set_music(Sound music) {
    music_ = music;
    mark_structure_change();
  }

  // Tree.
  SceneObject* parent() const { return parent_; }
  const std::vector<std::unique_ptr<SceneObject>>& children() const { return children_; }
  SceneObject& add_child(std::unique_ptr<SceneObject> child);
  std::unique_ptr<SceneObject> remove_child(SceneObject* child);
  // Depth-first search of the descendants (and this object) by name.
  SceneObject* find(std::string_view name);
  // Path of names separated by '/', each step found among the descendants
  // of the previous one ("Menu/Close").
  SceneObject* find_path(std::string_view path);
  std::string path() const;  // names from the root's child down, '/'-joined

  // Components, in the order they were added.
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  Component& add_component(std::unique_ptr<Component> component);
  template <class T>
  T* component() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }

  // The counters and change logs below are kept per thread: each engine
  // lives on one thread (the game's, or a background search's), builds its
  // scene there and changes its objects only there, so the counters follow
  // the engines of that thread alone and a search in the background neither
  // races with the game nor makes it redraw.
  //
  // Every change that can alter what is drawn bumps this counter, so a
  // renderer can skip frames in which nothing visible changed.
  static std::uint64_t visual_revision() { return revision_; }
  static void mark_visual_change() { ++revision_; }
  // Every change to which objects and components a tree holds (children or
  // components added or removed, music set) bumps this counter, so the
  // engine can keep its lists of what ticks instead of walking the tree
  // every frame.
  static std::uint64_t structure_revision() { return structure_revision_; }
  static void mark_structure_change() { ++structure_revision_; }

  // Every change to an object's active flag, position, picture, colour or
  // text appends the object to each log being kept on this thread (repeats
  // included), so a snapshot can put back only the objects that changed.
  struct ChangeLog {
    static constexpr std::size_t kLimit = 1 << 16;
    std::vector<SceneObject*> objects;
    bool overflowed = false;  // changes were dropped: the log no longer tells all
    void add(SceneObject* o) {
      if (objects.size() < kLimit)
        objects.push_back(o);
      else
        overflowed = true;
    }
  };
  static void keep_change_log(ChangeLog* log) { change_logs_.push_back(log); }
  static void drop_change_log(ChangeLog* log) { std::erase(change_logs_, log); }

  // A count that every change to this object's active flag, position,
  // picture, colour or text adds one to, whoever makes it: a controller
  // that sets objects from its own values can tell that one of them may no
  // longer hold what it set. Shared, so either side may go first.
  using Watch = std::shared_ptr<std::uint64_t>;
  void add_watch(Watch watch) { watches_.push_back(std::move(watch)); }
  void drop_watch(const Watch& watch) { std::erase(watches_, watch); }

 private:
  void change_active(bool active);
  void change_position(Vec3 position);
  void change_picture(Picture picture);

  std::string name_;
  bool active_ = true;
  Vec3 position_;
  Picture picture_ = nullptr;
  Color color_;
  std::optional<Size> size_;
  bool mask_ = false;
  std::optional<TextStyle> text_;
  bool keep_alive_ = false;
  std::optional<Button> button_;
  bool blocks_touch_ = false;
  bool has_audio_ = false;
  Sound music_ = nullptr;
  SceneObject* parent_ = nullptr;
  std::vector<std::unique_ptr<SceneObject>> children_;
  std::vector<std::unique_ptr<Component>> components_;
  static inline thread_local std::uint64_t revision_ = 0;
  static inline thread_local std::vector<ChangeLog*> change_logs_;
  std::vector<Watch> watches_;
  void log_change() {
    for (ChangeLog* log : change_logs_) log->add(this);
    for (const Watch& w : watches_) ++*w;
  }
  static inline thread_local std::uint64_t structure_revision_ = 0;
};

// Walks `root` and its descendants in draw order (parent before children).
template <class F>
void for_each_object(SceneObject& root, F&& f) {
  f(root);
  for (auto& child : root.children()) for_each_object(*child, f);
}

}  // namespace karakuri
