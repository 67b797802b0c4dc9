// Builds a scene tree from its JSON file and checks every reference in it.
//
// A scene file is {"objects": [OBJECT, ...]}; an OBJECT has a "name" and may
// have "active", "position" [x, y] or [x, y, z], "size" [w, h], "picture",
// "color" [r, g, b, a], "mask", "text" {"string", "size", "color"},
// "button" [ "Object.Method", ... ] (or {"handlers": [...], "hit": [w, h]},
// where "hit" is the least size of the area that takes its taps, centred),
// "ignore_touch", "blocks_touch", "audio", "music", "keep_alive",
// "components" [{"type": NAME, "fields": {...}}] and "children" [...].
//
// In any list of objects, an entry {"include": "game/world"} stands for the
// objects of the scene part scenes/game/world.json ({"objects": [...]}), so a
// large scene can be kept in several files. The build resolves the includes
// and writes each scene as one built file (platform/built_scene.h), which is
// what the game reads; tests and karakuri-sim read the sources.
//
// Any fault is an error that names the file, the object and the field.
#pragma once

#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene_object.h"

namespace karakuri {

class Engine;
class Component;
class Content;

// Reads the document of the scene `name` as `content` keeps its scenes: the
// built scene file, or else the JSON source. False and a message naming the
// file if it is missing, unreadable or damaged.
bool read_scene_document(const Content& content, std::string_view name, nlohmann::json& doc, std::string& error);

class SceneLoader {
 public:
  SceneLoader(Engine& engine, std::string label);
  ~SceneLoader();

  // Builds the objects and creates their components.
  bool parse(const nlohmann::json& doc);
  // Objects that survive from the previous scene join the new one. A new
  // top-level object with the same name as a survivor is dropped, so a
  // holder that outlives its scene is reused instead of piling up.
  void merge(std::vector<std::unique_ptr<SceneObject>>& survivors);
  // Fills the component fields and binds the buttons.
  bool resolve();

  // Keeps each part that parse() includes, for resolved().
  void keep_parts() { keep_parts_ = true; }
  // After a parse() of `doc` with keep_parts(): the same document with each
  // include replaced by the objects of its part, and without comments.
  nlohmann::json resolved(const nlohmann::json& doc) const;

  std::unique_ptr<SceneObject> take_root() { return std::move(root_); }
  SceneObject& root() { return *root_; }
  const std::vector<Component*>& created() const { return created_; }
  const std::string& error() const { return error_; }

 private:
  struct PendingFields;
  bool parse_object(const nlohmann::json& j, SceneObject& parent);
  bool parse_include(const nlohmann::json& name, SceneObject& parent);
  bool fill(PendingFields& pending);
  bool fail(const SceneObject* object, const std::string& field, const std::string& what);

  Engine& engine_;
  std::string label_;
  std::unique_ptr<SceneObject> root_;
  std::vector<Component*> created_;
  std::vector<PendingFields> pending_;
  std::string error_;
  bool keep_parts_ = false;
  std::map<std::string, nlohmann::json> parts_;  // by include name, with keep_parts()
  int include_depth_ = 0;
  static constexpr int kMaxDepth = 64;
  int depth_ = 0;  // of the object being read, in children
};

// Binds every button of `root` whose bindings are not resolved yet: the
// target object by name or path, the method among its components'
// bindable methods. Used by the loader and by scenes built in code.
bool resolve_bindings(SceneObject& root, const std::string& label, std::string& error);

}  // namespace karakuri
