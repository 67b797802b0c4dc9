/*
 * Gives the test component's fields and handlers the string names by which scenes, buttons and
 * invoke reach them, and puts its factory in the component registry. Registration has to run
 * before anything creates the type by name.
 */
#include "support/probe.h"

#include <memory>

namespace karakuri::testing {

Probe::Probe() : Component("Probe") {
  declare("count", count);
  declare("rate", rate);
  declare("log", log);
  declare("other", other);
  declare("others", others, 1);
  declare("pics", pics, 2);
  declare("beep", beep);
  declare("label", label);
  declare("next_scene", next_scene);
  bindable("First", &Probe::First);
  bindable("Second", &Probe::Second);
  bindable("Chain", &Probe::Chain);
  bindable("Beep", &Probe::Beep);
  bindable("Say", &Probe::Say);
  bindable("Go", &Probe::Go);
  bindable("ShowOther", &Probe::ShowOther);
  bindable("HideOther", &Probe::HideOther);
  // Chain and Step look this one up by name when they schedule it with invoke.
  private_step("Step", &Probe::Step);
  private_step("Secret", &Probe::Secret);
  // The engine's test scenes each give only the fields they look at.
  for (const char* name : {"other", "others", "pics", "beep"}) make_optional(name);
}

void register_probe() {
  ComponentRegistry::instance().add("Probe", [] { return std::make_unique<Probe>(); });
}

}  // namespace karakuri::testing
