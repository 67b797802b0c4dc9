/*
 * Ties three component names to factories, each returning a newly made, default-constructed object
 * that the caller owns, so the registry can create them by name.
 */
#include <memory>

#include "explore/move_manager.h"
#include "explore/view_dressing.h"
#include "game/components.h"
#include "platform/component.h"
#include "progress/hint_manager.h"

namespace karakuri {

void register_explore_components(ComponentRegistry& registry) {
  registry.add("MoveManager", [] { return std::make_unique<MoveManager>(); });
  registry.add("HintManager", [] { return std::make_unique<HintManager>(); });
  registry.add("ViewDressing", [] { return std::make_unique<ViewDressing>(); });
}

}  // namespace karakuri
