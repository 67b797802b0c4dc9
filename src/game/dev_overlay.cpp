/*
 * Each update copies the controller's wallNo into this object's text, changing nothing while no
 * controller is found.
 */
#include "game/dev_overlay.h"

#include "explore/move_manager.h"

namespace karakuri {

ViewNameReadout::ViewNameReadout() : Component("ViewNameReadout") { declare("conect", conect); }

void ViewNameReadout::update() {
  auto* manager = controller_of<MoveManager>(conect);
  if (!manager) return;
  // Only the string is replaced below, so an existing style survives; the defaults serve an object
  // without text.
  TextStyle text = object().text().value_or(TextStyle{"", 28, Color{1, 1, 1, 1}});
  text.string = manager->wallNo;
  object().set_text(text);
}

}  // namespace karakuri
