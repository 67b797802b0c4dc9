/*
 * Registers the puzzle controller by name, with a factory whose every call hands its caller a new
 * instance to own.
 */
#include <memory>

#include "game/components.h"
#include "platform/component.h"
#include "puzzles/button_pass_manager.h"

namespace karakuri {

void register_puzzle_components(ComponentRegistry& registry) {
  registry.add("ButtonPassManager", [] { return std::make_unique<ButtonPassManager>(); });
}

}  // namespace karakuri
