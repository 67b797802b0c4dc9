// Plays the click-only playthrough into a harness up to a stage, for tests
// that start from a state of real play; and taps an object by name as a
// player would.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/full_script.h"

namespace karakuri::testing {

// full.sim up to `stop`, as run_full_until; a failing line fails the test.
inline void play_until(Harness& h, const std::string& stop) {
  std::string error;
  ASSERT_TRUE(run_full_until(h, stop, &error)) << error;
}

// Taps the object `name` at its centre, where a tap must reach it (as a
// player's finger on what the screen shows).
inline void tap(Engine& e, const std::string& name) {
  SceneObject* o = e.find(name);
  ASSERT_TRUE(o);
  Vec3 p = o->world_position();
  ASSERT_EQ(e.hit_test(p.x, p.y), o) << name;
  e.tap(p.x, p.y);
}

}  // namespace karakuri::testing
