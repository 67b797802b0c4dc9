// A headless engine with recording services, and a builder for scenes made
// in code: each controller gets a placeholder object for every reference
// field, image lists of their declared minimum length filled with distinct
// pictures, and a sound for every sound field. Controller tests run against
// this before (and besides) the game's real content.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/script_runner.h"
#include "platform/engine.h"

namespace karakuri::testing {

class Harness {
 public:
  // Content is permissive: every picture and sound name exists.
  Harness();
  // Content from `content_dir`; `permissive` as above.
  explicit Harness(const std::string& content_dir, bool permissive = false);

  MemoryStore store;
  RecordingAudio audio;
  RecordingLinks links;
  RecordingAds ads;
  RecordingMessages messages;
  Engine engine;

  // Adds a top-level object `object_name` carrying a new component of
  // `type` (as registered), with placeholders for all its fields. The scene
  // is not started until start().
  Component& add(const std::string& type, const std::string& object_name = "");
  template <class T>
  T& add_as(const std::string& type, const std::string& object_name = "") {
    return dynamic_cast<T&>(add(type, object_name));
  }
  // A plain object under the scene root (or under `parent`).
  SceneObject& add_object(const std::string& name, SceneObject* parent = nullptr);

  // Installs the scene built so far: awake and scene start run.
  void start(const std::string& scene_name = "GameScene");

  SceneObject& object(const std::string& name_or_path);
  // Calls the handler `method` of the component on `object_name` by name,
  // as a button bound to it would.
  void press(const std::string& object_name, const std::string& method);
  // The labels of the sounds played since the last call, in order.
  std::vector<std::string> sounds();
  void run_for(double seconds) { engine.run_for(seconds); }
  void frames(int n) { engine.run_frames(n); }

 private:
  std::unique_ptr<SceneObject> root_ = std::make_unique<SceneObject>("");
  bool started_ = false;
};

// The scene-file text of a top-level object `type` with a component of that
// type whose every field that points into the scene is given: a placeholder
// child for each reference and object-list entry, pictures and sounds named
// after the field (for permissive content). For scratch scenes that need a
// whole controller but look at only a few of its fields.
std::string whole_controller_json(const std::string& type);

}  // namespace karakuri::testing
