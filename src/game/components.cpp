// The list of every component type the scene files may name.
#include "game/components.h"

#include <memory>

#include "game/dev_overlay.h"
#include "platform/component.h"

namespace karakuri {

void register_game_components(ComponentRegistry& registry) {
  register_title_components(registry);
  register_explore_components(registry);
  register_inventory_components(registry);
  register_puzzle_components(registry);
  register_ad_components(registry);
  registry.add("ViewNameReadout", [] { return std::make_unique<ViewNameReadout>(); });
}

void register_components_once() {
  static bool done = false;
  if (done) return;
  register_game_components(ComponentRegistry::instance());
  done = true;
}

}  // namespace karakuri
