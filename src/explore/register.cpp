#include "game/components.h"
#include "platform/component.h"

namespace karakuri {

void register_explore_components(ComponentRegistry& registry) { (void)registry; }

}  // namespace karakuri
