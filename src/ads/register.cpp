/*
 * Pairs the names of the advert and review components with factories that make a new object per
 * call.
 */
#include <memory>

#include "ads/ad_holders.h"
#include "game/components.h"
#include "platform/component.h"

namespace karakuri {

void register_ad_components(ComponentRegistry& registry) {
  // Each name here equals the one the class's constructor passes to Component.
  registry.add("AdMobBanner", [] { return std::make_unique<AdMobBanner>(); });
  registry.add("AdMobinterstitial", [] { return std::make_unique<AdMobinterstitial>(); });
  registry.add("ReviewManager", [] { return std::make_unique<ReviewManager>(); });
}

}  // namespace karakuri
