// Each folder of the game registers the component types it defines.
#pragma once

namespace karakuri {

class ComponentRegistry;

// Registers every game component with the global registry, once; safe to
// call again.
void register_components_once();
// Registers every game component with `registry`.
void register_game_components(ComponentRegistry& registry);

void register_title_components(ComponentRegistry& registry);      // title/
void register_explore_components(ComponentRegistry& registry);    // explore/ (MoveManager, HintManager)
void register_inventory_components(ComponentRegistry& registry);  // inventory/
void register_puzzle_components(ComponentRegistry& registry);     // puzzles/
void register_ad_components(ComponentRegistry& registry);         // ads/

}  // namespace karakuri
