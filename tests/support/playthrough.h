// Plays the click-only playthrough (tests/playthrough/full.sim) into a
// harness, up to a stage, for tests that start from a state of real play.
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

}  // namespace karakuri::testing
