/*
 * Registers a factory under the name "ItemManager" that builds a new ItemManager on every call.
 */
#include <memory>

#include "game/components.h"
#include "inventory/item_manager.h"
#include "platform/component.h"

namespace karakuri {

void register_inventory_components(ComponentRegistry& registry) {
  registry.add("ItemManager", [] { return std::make_unique<ItemManager>(); });
}

}  // namespace karakuri
