/*
 * Builds small scenes around single components and drives the engine with them. add() creates a
 * component by type name on an object of its own and fills its object, image and sound fields with
 * placeholders; start() then links the controllers present and moves the tree into the engine.
 * After that object() and press() work on the engine's scene, and sounds() drains its sound log.
 * whole_controller_json() walks the same field list but writes the object as JSON.
 */
#include "support/fixture.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/component.h"
#ifndef KARAKURI_TEST_WITHOUT_GAME
#include "game/components.h"
#endif

namespace karakuri::testing {

namespace {
Content permissive_content() {
  Content c{std::string(KARAKURI_CONTENT_DIR)};
  c.set_permissive(true);
  return c;
}
}  // namespace

// The engine's own tests link no game: they register their own components.
#ifdef KARAKURI_TEST_WITHOUT_GAME
static void register_components_once() {}
#endif

// Types are registered before the test body runs, because add() looks them up by name and aborts
// on an unknown one.
Harness::Harness() : engine(permissive_content(), {&store, &audio, &links, &ads, &messages}) {
  register_components_once();
  engine.record_sounds(true);
}

namespace {
Content content_from(const std::string& dir, bool permissive) {
  Content c{dir};
  c.set_permissive(permissive);
  return c;
}
}  // namespace

Harness::Harness(const std::string& content_dir, bool permissive)
    : engine(content_from(content_dir, permissive), {&store, &audio, &links, &ads, &messages}) {
  register_components_once();
  engine.record_sounds(true);
}

// A null parent means the root of the scene being built.
SceneObject& Harness::add_object(const std::string& name, SceneObject* parent) {
  return (parent ? *parent : *root_).add_child(std::make_unique<SceneObject>(name));
}

// With an empty object_name the object is named after the type. start() finds link targets by
// object name, so an ItemManager added under another name is not linked to.
Component& Harness::add(const std::string& type, const std::string& object_name) {
  auto component = ComponentRegistry::instance().create(type);
  if (!component) {
    ADD_FAILURE() << "no component type '" << type << "'";
    // There is no component to return a reference to, so the whole test program ends here.
    std::abort();
  }
  SceneObject& holder = add_object(object_name.empty() ? type : object_name);
  holder.set_audio_player(true);
  component->attach(&holder, &engine);
  for (const Field& f : component->fields()) {
    // Makes placeholder names unique per type and field: an image field "icons" of ItemManager
    // with min_size 2 gets "ItemManager.icons[0]" and "ItemManager.icons[1]".
    std::string base = type + "." + f.name;
    switch (f.kind) {
      case FieldKind::Object: {
        SceneObject& placeholder = add_object(f.name, &holder);
        placeholder.set_size(Size{10, 10});
        f.object() = &placeholder;
        break;
      }
      case FieldKind::ObjectList: {
        ObjectRefList& list = f.objects();
        // Drops whatever the constructor put in, so the list ends with exactly min_size entries,
        // or none for 0.
        list.clear();
        for (std::size_t i = 0; i < f.min_size; ++i) {
          SceneObject& placeholder = add_object(f.name + "_" + std::to_string(i), &holder);
          placeholder.set_size(Size{10, 10});
          list.push_back(&placeholder);
        }
        break;
      }
      case FieldKind::Images: {
        std::vector<Picture> pictures;
        for (std::size_t i = 0; i < f.min_size; ++i)
          pictures.push_back(engine.pictures().intern(base + "[" + std::to_string(i) + "]"));
        *static_cast<ImageList*>(f.target) = ImageList(std::move(pictures));
        break;
      }
      case FieldKind::SoundClip:
        *static_cast<Sound*>(f.target) = engine.sounds().intern(base);
        break;
      // Other kinds keep the value the component was created with.
      default:
        break;
    }
  }
  // The holder takes ownership, so the fields have to be filled before this.
  return holder.add_component(std::move(component));
}

namespace {
// The links between controllers, as the game's scenes give them: a
// controller's reference field and the object it names.
struct Link {
  const char* type;
  const char* field;
  const char* target;
};
// Each row sets one field. A row whose component, field or target is absent from the scene is
// skipped without an error.
constexpr Link kLinks[] = {
    {"MoveManager", "conect", "MoveManager"},        {"MoveManager", "conect2", "ItemManager"},
    {"MoveManager", "conect3", "ButtonPassManager"}, {"ItemManager", "conect", "MoveManager"},
    {"ItemManager", "conect2", "ButtonPassManager"}, {"ItemManager", "conect3", "ItemManager"},
    {"ButtonPassManager", "conect", "MoveManager"},  {"ButtonPassManager", "conect2", "ItemManager"},
    {"AdMobBanner", "conect", "MoveManager"},        {"ReviewManager", "conect", "MoveManager"},
    {"AdMobinterstitial", "conect", "TitleManager"}, {"ViewNameReadout", "conect", "MoveManager"},
    {"ViewDressing", "conect", "MoveManager"},       {"ViewDressing", "conect2", "ItemManager"},
};
}  // namespace

void Harness::start(const std::string& scene_name) {
  // Point each link at the controller it names, where the test added one.
  for_each_object(*root_, [&](SceneObject& o) {
    for (auto& c : o.components())
      for (const Link& link : kLinks) {
        if (c->type_name() != link.type) continue;
        const Field* f = c->field(link.field);
        SceneObject* target = root_->find(link.target);
        // Replaces the placeholder from add(). With just MoveManager and ItemManager added,
        // conect2 of MoveManager leads to ItemManager, while conect3 keeps its placeholder.
        if (f && f->kind == FieldKind::Object && target) f->object() = target;
      }
  });
  started_ = true;
  // The tree is given away here, so top-level objects have to be added before this call.
  engine.set_scene(scene_name, std::move(root_));
}

SceneObject& Harness::object(const std::string& name_or_path) {
  // Before start() the scene being built; after it (or after a scene was
  // loaded from content) the engine's current scene.
  SceneObject* o = nullptr;
  // root_ is used only until start() moves it away. A slash in the name selects lookup by path.
  if (!started_)
    o = name_or_path.find('/') != std::string::npos ? root_->find_path(name_or_path) : root_->find(name_or_path);
  if (!o) o = engine.find(name_or_path);
  if (!o) {
    ADD_FAILURE() << "no object '" << name_or_path << "'";
    std::abort();
  }
  return *o;
}

void Harness::press(const std::string& object_name, const std::string& method) {
  SceneObject& o = object(object_name);
  for (auto& c : o.components())
    if (const Method* m = c->method(method)) {
      // A method that is not bindable marks the test as failed but still runs.
      EXPECT_EQ(m->access, Access::Bindable) << method << " is not a handler";
      // The handler may destroy its own component, for instance by changing the scene. The copy
      // outlives that, and the return keeps the loop off the old list.
      auto run = m->run;
      run();
      return;
    }
  ADD_FAILURE() << "'" << object_name << "' has no method '" << method << "'";
}

// Empties the log as well, so each call gives only the sounds since the one before.
std::vector<std::string> Harness::sounds() {
  std::vector<std::string> out;
  for (auto& p : engine.sound_log()) out.push_back(p.label);
  engine.clear_sound_log();
  return out;
}

std::string whole_controller_json(const std::string& type) {
  register_components_once();
  auto component = ComponentRegistry::instance().create(type);
  if (!component) {
    ADD_FAILURE() << "no component type '" << type << "'";
    std::abort();
  }
  nlohmann::json fields = nlohmann::json::object();
  nlohmann::json children = nlohmann::json::array();
  // Adds a child of that name and returns the path to it, such as "ItemManager/rows_0", so that
  // each reference has an object to find.
  auto placeholder = [&](const std::string& name) {
    children.push_back({{"name", name}});
    return type + "/" + name;
  };
  for (const Field& f : component->fields()) {
    // At least one entry even for min_size 0, unlike add(), so every list field appears in the
    // JSON.
    std::size_t entries = std::max<std::size_t>(f.min_size, 1);
    switch (f.kind) {
      case FieldKind::Object:
        fields[f.name] = placeholder(f.name);
        break;
      case FieldKind::ObjectList:
        for (std::size_t i = 0; i < entries; ++i)
          fields[f.name].push_back(placeholder(f.name + "_" + std::to_string(i)));
        break;
      case FieldKind::Images:
        for (std::size_t i = 0; i < entries; ++i) fields[f.name].push_back(f.name + "_" + std::to_string(i));
        break;
      case FieldKind::SoundClip:
        fields[f.name] = f.name;
        break;
      default:
        break;
    }
  }
  nlohmann::json object = {
      {"name", type}, {"components", {{{"type", type}, {"fields", fields}}}}, {"children", children}};
  return object.dump();
}

}  // namespace karakuri::testing
