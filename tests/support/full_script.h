// Runs the click-only playthrough (tests/playthrough/full.sim) into a
// harness up to a stage, for tests and benchmarks that start from a state of
// real play.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include "app/script_runner.h"
#include "support/fixture.h"

namespace karakuri::testing {

// Runs full.sim up to (not including) the line that starts with `stop`; the
// whole script when `stop` is empty. False, with the runner's message in
// `error`, when a line fails.
inline bool run_full_until(Harness& h, const std::string& stop, std::string* error = nullptr) {
  std::ifstream in(std::string(KARAKURI_TEST_DIR) + "/playthrough/full.sim");
  std::ostringstream out, err;
  ScriptRunner runner(h.engine, out, err);
  std::string line;
  int n = 0;
  while (std::getline(in, line) && (stop.empty() || line.rfind(stop, 0) != 0))
    if (runner.run_line(line, ++n, "full.sim") != ScriptRunner::Ok) {
      if (error) *error = err.str();
      return false;
    }
  return true;
}

}  // namespace karakuri::testing
