/*
 * Maps three component type names to factories that build a new object per call; both fades are
 * one class with opposite directions.
 */
#include <memory>

#include "game/components.h"
#include "platform/component.h"
#include "title/fade.h"
#include "title/title_manager.h"

namespace karakuri {

void register_title_components(ComponentRegistry& registry) {
  registry.add("TitleManager", [] { return std::make_unique<TitleManager>(); });
  registry.add("fadein", [] { return std::make_unique<Fade>("fadein", false); });
  registry.add("fadeout", [] { return std::make_unique<Fade>("fadeout", true); });
}

}  // namespace karakuri
