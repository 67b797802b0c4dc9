// The view catalogue: the stage position of each of the 143 view names.
#pragma once

#include <optional>
#include <string_view>

#include "platform/scene_object.h"

namespace karakuri {

// The stage position for `view` (exact, case-sensitive), or nothing for a
// name that is not in the catalogue.
std::optional<Vec3> view_position(std::string_view view);

}  // namespace karakuri
