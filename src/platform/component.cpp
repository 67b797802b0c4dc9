#include "platform/component.h"

#include <algorithm>

#include "platform/engine.h"

namespace karakuri {

const Field* Component::field(std::string_view name) const {
  for (auto& f : fields_)
    if (f.name == name) return &f;
  return nullptr;
}

const Method* Component::method(std::string_view name) const {
  for (auto& m : methods_)
    if (m.name == name) return &m;
  return nullptr;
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

}  // namespace karakuri
