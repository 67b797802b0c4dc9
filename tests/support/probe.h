// A small component for engine tests: a field of every kind and handlers
// that record what ran, so tests can see order, timing and bindings.
#pragma once

#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/engine.h"

namespace karakuri::testing {

class Probe : public Component {
 public:
  Probe();

  std::int32_t count = 0;
  float rate = 0;
  std::vector<std::int32_t> log;
  ObjectRef other;
  ObjectRefList others;
  ImageList pics{2};
  Sound beep = nullptr;
  std::string label;
  std::string next_scene = "Next";

  void First() { log.push_back(1); }
  void Second() { log.push_back(2); }
  // Starts a chain of five 0.02 s steps.
  void Chain() { invoke("Step", 0.02); }
  void Step() {
    log.push_back(static_cast<std::int32_t>(engine().frame_index()));
    if (++count < 5) invoke("Step", 0.02);
  }
  void Beep() { play(beep); }
  void Say() { engine().messages().show(label); }
  void Go() { engine().request_scene(next_scene); }
  void ShowOther() { other->show(); }
  void HideOther() { other->hide(); }
  void Secret() { log.push_back(99); }
};

// Registers "Probe" with the component registry.
void register_probe();

}  // namespace karakuri::testing
