// The list of every component type the scene files may name.
#include "game/components.h"

#include "platform/component.h"

namespace karakuri {

void register_game_components(ComponentRegistry& registry) {
  register_title_components(registry);
  register_explore_components(registry);
  register_inventory_components(registry);
  register_puzzle_components(registry);
  register_ad_components(registry);
}

}  // namespace karakuri
