/*
 * Builds a scene's tree of objects and components from JSON, in steps that depend on each other.
 * read_scene_document gives the document; parse makes the objects under root_ and their
 * components, but only queues the components' fields in pending_; merge may then put objects
 * handed to it in place of new ones; resolve fills the queued fields and ties button bindings to
 * methods. Fields and bindings name other objects, so resolve needs the whole tree and comes last.
 * parse and resolve return false at the first fault and leave a text in error_ that names the
 * file.
 */
#include "platform/scene_loader.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>

#include "platform/built_scene.h"
#include "platform/component.h"
#include "platform/engine.h"

namespace karakuri {

using nlohmann::json;

// Fields wait here until every object exists, because a field may name an object that comes later
// in the document. The component is owned by its object, so an entry must go when that object does
// (see merge).
struct SceneLoader::PendingFields {
  Component* component;
  json fields;
  std::string file;  // the file (or scene part) that gave the fields
};

// The root is unnamed and has no parent; the scene's top-level objects become its children, and
// fail leaves it out of messages.
SceneLoader::SceneLoader(Engine& engine, std::string label)
    : engine_(engine), label_(std::move(label)), root_(std::make_unique<SceneObject>("")) {}
SceneLoader::~SceneLoader() = default;

// Builds texts such as "LABEL: object 'Menu/Start', field 'size': expected [width, height]". The
// result is false in every case, so callers can return it directly. A null object, or the root,
// leaves the object part out.
bool SceneLoader::fail(const SceneObject* object, const std::string& field, const std::string& what) {
  error_ = label_;
  if (object && object->parent())
    error_ += ": object '" + (object->path().empty() ? object->name() : object->path()) + "'";
  if (!field.empty()) error_ += ", field '" + field + "'";
  error_ += ": " + what;
  return false;
}

namespace {

// `out` needs room for `max` numbers. Entries past the end of a shorter list keep what the caller
// put there, which is how defaults work; after a failure some may be overwritten already.
bool read_floats(const json& j, std::size_t min, std::size_t max, float* out) {
  if (!j.is_array() || j.size() < min || j.size() > max) return false;
  for (std::size_t i = 0; i < j.size(); ++i) {
    if (!j[i].is_number()) return false;
    out[i] = j[i].get<float>();
  }
  return true;
}

bool read_color(const json& j, Color& c) {
  // Three numbers leave alpha at 1: [1, 0, 0] gives opaque red.
  float v[4] = {1, 1, 1, 1};
  if (!read_floats(j, 3, 4, v)) return false;
  c = {v[0], v[1], v[2], v[3]};
  return true;
}

bool read_int32(const json& j, std::int32_t& out) {
  if (!j.is_number_integer()) return false;
  // The range is tested on 64 bits, so 2147483648 is refused instead of being cut to a negative
  // number. 3.0 already failed above, as it is held as a floating-point number.
  auto v = j.get<std::int64_t>();
  if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max()) return false;
  out = static_cast<std::int32_t>(v);
  return true;
}

const std::set<std::string>& object_keys() {
  // A new property needs its name here as well as a branch in parse_object; "name" and "comment"
  // are listed only so that the loop there lets them pass.
  static const std::set<std::string> keys = {
      "name",         "active",       "position", "size",  "picture",    "color",      "mask",     "text",   "button",
      "ignore_touch", "blocks_touch", "audio",    "music", "keep_alive", "components", "children", "comment"};
  return keys;
}

SceneObject* find_in(SceneObject& root, const std::string& name) {
  return name.find('/') != std::string::npos ? root.find_path(name) : root.find(name);
}

}  // namespace

bool SceneLoader::parse(const json& doc) {
  if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array())
    return fail(nullptr, "", "a scene file is an object with an \"objects\" array");
  for (auto& [key, value] : doc.items())
    if (key != "objects" && key != "comment") return fail(nullptr, key, "unknown property of the scene");
  for (const json& j : doc["objects"])
    if (!parse_object(j, *root_)) return false;
  return true;
}

bool SceneLoader::parse_object(const json& j, SceneObject& parent) {
  if (j.is_object() && j.size() == 1 && j.contains("include")) return parse_include(j["include"], parent);
  if (!j.is_object() || !j.contains("name") || !j["name"].is_string())
    return fail(&parent, "children", "every object needs a \"name\" text");
  auto owned = std::make_unique<SceneObject>(j["name"].get<std::string>());
  // Joined to the parent before its properties are read, so that faults in them can name the
  // object by its path.
  SceneObject& o = parent.add_child(std::move(owned));
  Content& content = engine_.content();

  for (auto& [key, value] : j.items()) {
    if (!object_keys().count(key)) return fail(&o, key, "unknown property");
    if (key == "active" || key == "mask" || key == "ignore_touch" || key == "blocks_touch" || key == "audio" ||
        key == "keep_alive") {
      if (!value.is_boolean()) return fail(&o, key, "expected true or false");
      bool b = value.get<bool>();
      if (key == "active") o.set_active(b);
      if (key == "mask") o.set_mask(b);
      if (key == "blocks_touch") o.set_blocks_touch(b);
      if (key == "audio") o.set_audio_player(b);
      if (key == "keep_alive") o.set_keep_alive(b);
      if (key == "ignore_touch") {
        // ignore_touch and button may come in either order; whichever is first makes the Button,
        // and the other adds to it.
        if (!o.button()) o.button() = Button{};
        o.button()->ignore_touch = b;
      }
    } else if (key == "position") {
      float v[3] = {0, 0, 0};
      if (!read_floats(value, 2, 3, v)) return fail(&o, key, "expected [x, y] or [x, y, z]");
      o.set_position(v[0], v[1], v[2]);
    } else if (key == "size") {
      float v[2] = {0, 0};
      if (!read_floats(value, 2, 2, v) || v[0] < 0 || v[1] < 0) return fail(&o, key, "expected [width, height]");
      o.set_size(Size{v[0], v[1]});
    } else if (key == "color") {
      Color c;
      if (!read_color(value, c)) return fail(&o, key, "expected [r, g, b] or [r, g, b, a]");
      o.set_color(c);
    } else if (key == "picture") {
      if (value.is_null()) continue;
      if (!value.is_string()) return fail(&o, key, "expected a picture name");
      Picture p = nullptr;
      std::string name = value.get<std::string>();
      if (!content.has_picture(name)) return fail(&o, key, "no picture '" + name + "' in " + content.pictures_place());
      p = engine_.pictures().intern(name);
      if (p->width == 0)
        if (auto size = content.picture_size(name)) {
          auto* entry = engine_.pictures().mutable_entry(p);
          entry->width = size->first;
          entry->height = size->second;
        }
      o.set_picture(p);
    } else if (key == "music") {
      if (!value.is_string()) return fail(&o, key, "expected a sound name");
      std::string name = value.get<std::string>();
      if (!content.has_sound(name)) return fail(&o, key, "no sound '" + name + "' in " + content.dir() + "/sounds");
      o.set_music(engine_.sounds().intern(name));
    } else if (key == "text") {
      TextStyle t;
      if (value.is_string()) {
        t.string = value.get<std::string>();
      } else if (value.is_object()) {
        for (auto& [tk, tv] : value.items()) {
          if (tk == "string" && tv.is_string())
            t.string = tv.get<std::string>();
          else if (tk == "size" && tv.is_number())
            t.font_size = tv.get<float>();
          else if (tk == "color" && read_color(tv, t.color)) {
          } else
            return fail(&o, "text." + tk, "expected \"string\" (text), \"size\" (number) or \"color\" ([r, g, b, a])");
        }
      } else {
        return fail(&o, key, "expected a text or {\"string\", \"size\", \"color\"}");
      }
      o.set_text(t);
    } else if (key == "button") {
      // Two forms are read: a plain list of handlers, or an object with "handlers" and an optional
      // "hit" size. Past this block `handlers` points at the list in either case.
      const json* handlers = &value;
      if (value.is_object()) {
        for (auto& [bk, bv] : value.items())
          if (bk != "handlers" && bk != "hit") return fail(&o, "button." + bk, "unknown property of a button");
        if (!value.contains("handlers")) return fail(&o, key, "a button needs \"handlers\"");
        handlers = &value["handlers"];
      }
      if (!handlers->is_array()) return fail(&o, key, "expected a list of \"Object.Method\" handlers");
      if (!o.button()) o.button() = Button{};
      if (value.is_object() && value.contains("hit")) {
        float v[2] = {0, 0};
        if (!read_floats(value["hit"], 2, 2, v) || v[0] < 0 || v[1] < 0)
          return fail(&o, "button.hit", "expected [width, height]");
        o.button()->hit = Size{v[0], v[1]};
      }
      for (const json& h : *handlers) {
        std::string text = h.is_string() ? h.get<std::string>() : "";
        // Split at the last dot, so an object's name may hold dots: "Menu.Left.Open" is method
        // "Open" of "Menu.Left". A handler that is not a string becomes empty text and is refused
        // just below.
        std::size_t dot = text.rfind('.');
        if (dot == std::string::npos || dot == 0 || dot + 1 == text.size())
          return fail(&o, key, "a handler is written \"Object.Method\", not " + h.dump());
        // The null handler is filled by resolve_bindings, once the target can be found.
        o.button()->bindings.push_back({text.substr(0, dot), text.substr(dot + 1), nullptr});
      }
    } else if (key == "components") {
      if (!value.is_array()) return fail(&o, key, "expected a list of components");
      for (const json& c : value) {
        if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
          return fail(&o, key, "every component needs a \"type\"");
        for (auto& [ck, cv] : c.items())
          if (ck != "type" && ck != "fields") return fail(&o, key + "." + ck, "unknown property of a component");
        std::string type = c["type"].get<std::string>();
        auto component = ComponentRegistry::instance().create(type);
        if (!component) return fail(&o, key, "no component type '" + type + "'");
        component->attach(&o, &engine_);
        Component& added = o.add_component(std::move(component));
        created_.push_back(&added);
        // A component without fields is queued too, as fill must still notice the required ones
        // that are missing.
        json fields = c.contains("fields") ? c["fields"] : json::object();
        if (!fields.is_object()) return fail(&o, key, "the fields of '" + type + "' must be an object");
        // label_ may change before resolve runs, so the file goes along for the messages.
        pending_.push_back({&added, std::move(fields), label_});
      }
    } else if (key == "children") {
      if (!value.is_array()) return fail(&o, key, "expected a list of objects");
      // Objects nest by recursion here and in every walk of the tree.
      if (depth_ >= kMaxDepth) return fail(&o, key, "objects nest more than " + std::to_string(kMaxDepth) + " deep");
      // depth_ is a member, so the count carries on through included parts; it is taken back on
      // failure too.
      ++depth_;
      for (const json& child : value)
        if (!parse_object(child, o)) {
          --depth_;
          return false;
        }
      --depth_;
    }
  }
  return true;
}

// Puts the part's objects straight under `parent`, where the include stood, with no object in
// between. A part may include further parts, since its objects go through parse_object again.
bool SceneLoader::parse_include(const json& name, SceneObject& parent) {
  // The build put the parts of a built scene into it.
  if (engine_.content().built_scenes())
    return fail(&parent, "include", "a built scene holds its parts already, so this file is damaged");
  std::string file = name.is_string() ? name.get<std::string>() : "";
  if (file.empty() || file.front() == '/' || file.find("..") != std::string::npos)
    return fail(&parent, "include", "expected the name of a scene part under scenes/, not " + name.dump());
  // Up to eight parts may be open inside each other; the limit also ends a part that includes
  // itself.
  if (include_depth_ >= 8) return fail(&parent, "include", "parts include each other too deeply");
  std::string path = engine_.content().scene_path(file), why;
  if (!engine_.content().readable_scene(file, why)) return fail(&parent, "include", "no scene part: " + why);
  std::ifstream in(path);
  if (!in) return fail(&parent, "include", "no scene part " + path);
  json doc;
  try {
    doc = json::parse(in);
  } catch (const std::exception& e) {
    // Written directly, because fail would name label_, which is still the including file.
    error_ = path + ": not valid JSON: " + e.what();
    return false;
  }
  if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array()) {
    error_ = path + ": a scene part is an object with an \"objects\" array";
    return false;
  }
  std::string outer = label_;
  // From here on faults and queued fields carry the part's name; the including file's label comes
  // back once all the part's objects are read.
  label_ = path;
  ++include_depth_;
  if (keep_parts_) parts_[file] = doc;
  bool ok = true;
  for (const json& j : doc["objects"])
    if (!(ok = parse_object(j, parent))) break;
  --include_depth_;
  if (ok) label_ = outer;
  return ok;
}

namespace {
bool is_include(const json& j) { return j.is_object() && j.size() == 1 && j.contains("include"); }
}  // namespace

// Needs a document that parse accepted while keep_parts_ was set: each part is taken from parts_,
// and a missing one makes at() throw. The recursion ends because parse has already refused parts
// nested too deeply.
json SceneLoader::resolved(const json& doc) const {
  // Objects and lists of objects, as parse() reads them; an include stands
  // for its part's objects.
  auto object = [&](const json& j, auto& list) -> json {
    json out = json::object();
    for (auto& [key, value] : j.items())
      if (key == "children")
        out[key] = list(value, list);
      else if (key != "comment")
        out[key] = value;
    return out;
  };
  auto list = [&](const json& objects, auto& self) -> json {
    json out = json::array();
    for (const json& j : objects) {
      if (!is_include(j)) {
        out.push_back(object(j, self));
        continue;
      }
      // The part's objects take the include's place in order: [A, include P] with P holding B and
      // C gives [A, B, C]. Includes within P are already spread out by the inner call.
      for (json& o : self(parts_.at(j["include"].get<std::string>()).at("objects"), self)) out.push_back(std::move(o));
    }
    return out;
  };
  return json{{"objects", list(doc["objects"], list)}};
}

// Reads the document only; whether its objects make sense is found by SceneLoader::parse. Built
// scenes go through decode_built_scene, others through the JSON parser.
bool read_scene_document(const Content& content, std::string_view name, json& doc, std::string& error) {
  std::string path = content.scene_path(name);
  if (!content.readable_scene(name, error)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot be read";
    return false;
  }
  if (content.built_scenes()) {
    // Read whole in one call.
    std::error_code ec;
    auto size = std::filesystem::file_size(path, ec);
    std::string bytes(ec ? 0 : static_cast<std::size_t>(size), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A short read counts as a failure, so the decoder does not see a cut-off file.
    if (ec || in.gcount() != static_cast<std::streamsize>(bytes.size())) {
      error = path + ": cannot be read";
      return false;
    }
    return decode_built_scene(bytes, path, doc, error);
  }
  try {
    doc = json::parse(in);
  } catch (const std::exception& e) {
    error = path + ": not valid JSON: " + e.what();
    return false;
  }
  return true;
}

// Must run after parse and before resolve, so that fields and bindings which name a replaced
// object find the survivor. Ownership of each survivor passes to root_, and the list is left
// empty.
void SceneLoader::merge(std::vector<std::unique_ptr<SceneObject>>& survivors) {
  for (auto& survivor : survivors) {
    if (!survivor) continue;
    // Drop a new top-level namesake and forget its components.
    for (auto& child : root_->children()) {
      if (child->name() != survivor->name()) continue;
      // Pointers to these components sit in created_ and pending_; they are removed before the
      // object goes, or resolve would fill a component that is no longer in the scene.
      std::vector<Component*> dropped;
      for_each_object(*child, [&](SceneObject& o) {
        for (auto& c : o.components()) dropped.push_back(c.get());
      });
      auto gone = [&](Component* c) { return std::find(dropped.begin(), dropped.end(), c) != dropped.end(); };
      created_.erase(std::remove_if(created_.begin(), created_.end(), gone), created_.end());
      pending_.erase(std::remove_if(pending_.begin(), pending_.end(), [&](auto& p) { return gone(p.component); }),
                     pending_.end());
      root_->remove_child(child.get());
      // remove_child changes the list being walked, so the loop must end here.
      break;
    }
    root_->add_child(std::move(survivor));
  }
  survivors.clear();
}

namespace {
// The kinds of field that point into the scene data: the controller cannot
// work without them, so the scene must give each one unless it is optional.
bool is_reference(FieldKind kind) {
  return kind == FieldKind::Object || kind == FieldKind::ObjectList || kind == FieldKind::Images ||
         kind == FieldKind::SoundClip;
}
}  // namespace

// Writes each given value through the target its Field holds. The casts are not checked, so a
// Field's kind has to match the type of the member it points to. Number and text fields that the
// scene leaves out keep the component's own value.
bool SceneLoader::fill(PendingFields& p) {
  Component& c = *p.component;
  SceneObject* o = &c.object();
  Content& content = engine_.content();
  for (auto& [name, value] : p.fields.items()) {
    const Field* f = c.field(name);
    if (!f) return fail(o, name, "'" + c.type_name() + "' has no field '" + name + "'");
    if (value.is_null() && is_reference(f->kind) && !f->optional)
      return fail(o, name, "'" + c.type_name() + "' needs this field; only an optional one may be null");
    switch (f->kind) {
      case FieldKind::Int:
        if (!read_int32(value, *static_cast<std::int32_t*>(f->target)))
          return fail(o, name, "expected a 32-bit integer");
        break;
      case FieldKind::Float:
        if (!value.is_number()) return fail(o, name, "expected a number");
        *static_cast<float*>(f->target) = value.get<float>();
        break;
      case FieldKind::IntList: {
        if (!value.is_array()) return fail(o, name, "expected a list of integers");
        auto& list = *static_cast<std::vector<std::int32_t>*>(f->target);
        list.clear();
        for (const json& v : value) {
          std::int32_t i;
          if (!read_int32(v, i)) return fail(o, name, "expected a list of integers");
          list.push_back(i);
        }
        if (list.size() < f->min_size)
          return fail(o, name,
                      "has " + std::to_string(list.size()) + " integers; at least " + std::to_string(f->min_size) +
                          " are needed");
        break;
      }
      case FieldKind::Object: {
        ObjectRef& ref = f->object();
        if (value.is_null()) {
          ref = nullptr;
          break;
        }
        if (!value.is_string()) return fail(o, name, "expected an object name");
        ref = find_in(*root_, value.get<std::string>());
        if (!ref) return fail(o, name, "no object named '" + value.get<std::string>() + "'");
        break;
      }
      case FieldKind::ObjectList: {
        if (!value.is_array()) return fail(o, name, "expected a list of object names");
        ObjectRefList& list = f->objects();
        list.clear();
        for (const json& v : value) {
          SceneObject* ref = v.is_string() ? find_in(*root_, v.get<std::string>()) : nullptr;
          if (!ref) return fail(o, name, "no object named " + v.dump());
          list.push_back(ref);
        }
        if (list.size() < f->min_size)
          return fail(o, name,
                      "has " + std::to_string(list.size()) + " objects; at least " + std::to_string(f->min_size) +
                          " are needed");
        break;
      }
      case FieldKind::Images: {
        if (!value.is_array()) return fail(o, name, "expected a list of picture names");
        // Collected apart, so the component's images change only when the whole list is good.
        std::vector<Picture> pictures;
        for (const json& v : value) {
          std::string pic = v.is_string() ? v.get<std::string>() : "";
          if (!content.has_picture(pic))
            return fail(o, name, "no picture " + v.dump() + " in " + content.pictures_place());
          Picture handle = engine_.pictures().intern(pic);
          if (handle->width == 0)
            if (auto size = content.picture_size(pic)) {
              auto* entry = engine_.pictures().mutable_entry(handle);
              entry->width = size->first;
              entry->height = size->second;
            }
          pictures.push_back(handle);
        }
        if (pictures.size() < f->min_size)
          return fail(o, name,
                      "image list has " + std::to_string(pictures.size()) + " entries; at least " +
                          std::to_string(f->min_size) + " are needed");
        *static_cast<ImageList*>(f->target) = ImageList(std::move(pictures));
        break;
      }
      case FieldKind::SoundClip: {
        auto& sound = *static_cast<Sound*>(f->target);
        if (value.is_null()) {
          sound = nullptr;
          break;
        }
        std::string s = value.is_string() ? value.get<std::string>() : "";
        if (!content.has_sound(s))
          return fail(o, name, "no sound " + value.dump() + " in " + content.dir() + "/sounds");
        sound = engine_.sounds().intern(s);
        break;
      }
      case FieldKind::Text: {
        auto& text = *static_cast<std::string*>(f->target);
        if (value.is_string()) {
          text = value.get<std::string>();
        } else if (value.is_object() && value.size() == 1 && value.contains("setting") &&
                   value["setting"].is_string()) {
          std::string key = value["setting"].get<std::string>();
          auto setting = content.setting(key);
          if (!setting) return fail(o, name, "no setting '" + key + "' in " + content.dir() + "/settings.json");
          text = *setting;
        } else {
          return fail(o, name, "expected a text or {\"setting\": NAME}");
        }
        break;
      }
    }
  }
  // The loop above sees only fields the scene gives, so references it leaves out are found here.
  for (const Field& f : c.fields())
    if (is_reference(f.kind) && !f.optional && !p.fields.contains(f.name))
      return fail(o, f.name, "missing: '" + c.type_name() + "' needs this field");
  return true;
}

bool SceneLoader::resolve() {
  std::string outer = label_;
  for (auto& p : pending_) {
    // Faults are reported against the file that gave the fields, which may be an included part.
    label_ = p.file;
    if (!fill(p)) return false;
  }
  // Bindings do not record their file, so faults in them carry the outer label, even for a button
  // from a part.
  label_ = outer;
  return resolve_bindings(*root_, label_, error_);
}

// Ties the bindings in the tree under `root` to methods, stopping at the first fault. Bindings
// that already have a handler are skipped, so it can run again after new objects join the tree.
bool resolve_bindings(SceneObject& root, const std::string& label, std::string& error) {
  bool ok = true;
  for_each_object(root, [&](SceneObject& o) {
    // The visitor cannot stop the walk, so once a fault is found the remaining visits do nothing
    // and the first error stands.
    if (!ok || !o.button()) return;
    for (Binding& b : o.button()->bindings) {
      if (b.handler) continue;
      auto where = label + ": object '" + (o.path().empty() ? o.name() : o.path()) + "', field 'button': ";
      SceneObject* target = find_in(root, b.target);
      if (!target) {
        error = where + "no object named '" + b.target + "'";
        ok = false;
        return;
      }
      // The first component that knows the method decides: a private one is a fault even when a
      // later component has a bindable one of the same name.
      for (auto& c : target->components()) {
        const Method* m = c->method(b.method);
        if (!m) continue;
        if (m->access != Access::Bindable) {
          error = where + "'" + b.method + "' of '" + c->type_name() + "' is a private step, not a handler";
          ok = false;
          return;
        }
        b.handler = m;
        break;
      }
      if (!b.handler) {
        error = where + "'" + b.target + "' has no handler named '" + b.method + "'";
        ok = false;
        return;
      }
    }
  });
  return ok;
}

}  // namespace karakuri
