// karakuri-sim with the engine-test Probe component, for the engine scripts.
#include "support/probe.h"

namespace {
struct RegisterProbe {
  RegisterProbe() { karakuri::testing::register_probe(); }
} register_probe_at_start;
}  // namespace
