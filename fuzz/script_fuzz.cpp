// Any bytes as a karakuri-sim script on the game's content: every line runs,
// fails an expect, or is bad input, never a crash or a hang.
#include <cstdint>
#include <iostream>
#include <sstream>

#include "app/script_runner.h"
#include "common.h"

using namespace karakuri;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool once = [] {
    register_components_once();
    std::cerr.setstate(std::ios::failbit);
    return true;
  }();
  (void)once;
  // store-file opens any path it is given, and a damaged file there would be
  // moved aside: fuzzed scripts stay away from the disk (the store has its
  // own target).
  std::string text(reinterpret_cast<const char*>(data), size);
  if (text.find("store-file") != std::string::npos) return 0;
  RecordingServices m;
  Engine engine(Content(KARAKURI_CONTENT_DIR), m.services());
  std::ostringstream out, err;
  ScriptRunner runner(engine, out, err);
  runner.set_max_frames(600);  // a fuzzed wait may not take all the time
  std::istringstream script(text);
  runner.run(script, "fuzzed.sim");
  return 0;
}
