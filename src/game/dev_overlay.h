// The developer overlay's view-name readout: shows the current view of the
// exploration controller as the text of its own object, so that a designer
// walking the house always knows which view is on screen.
#pragma once

#include "platform/component.h"

namespace karakuri {

class ViewNameReadout : public Component {
 public:
  ViewNameReadout();
  void update() override;

  ObjectRef conect;  // the object carrying MoveManager
};

}  // namespace karakuri
