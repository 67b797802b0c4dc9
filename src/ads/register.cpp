#include "game/components.h"
#include "platform/component.h"

namespace karakuri {

void register_ad_components(ComponentRegistry& registry) { (void)registry; }

}  // namespace karakuri
