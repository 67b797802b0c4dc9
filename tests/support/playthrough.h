// Plays the click-only playthrough (tests/playthrough/full.sim) into a
// harness, up to a stage, for tests that start from a state of real play;
// and taps an object by name as a player would.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "app/script_runner.h"
#include "support/fixture.h"

namespace karakuri::testing {

// Runs full.sim up to (not including) the line that starts with `stop`; the
// whole script when `stop` is empty.
inline void play_until(Harness& h, const std::string& stop) {
  std::ifstream in(std::string(KARAKURI_TEST_DIR) + "/playthrough/full.sim");
  std::ostringstream out, err;
  ScriptRunner runner(h.engine, out, err);
  std::string line;
  int n = 0;
  while (std::getline(in, line) && (stop.empty() || line.rfind(stop, 0) != 0))
    ASSERT_EQ(runner.run_line(line, ++n, "full.sim"), ScriptRunner::Ok) << err.str();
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
