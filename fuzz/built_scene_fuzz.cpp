// Any bytes as a built scene file (what the game reads) beside the game's
// content folder (so that the controllers, pictures and sounds are the real
// ones): a load error or a scene, never a crash.
#include <cstdint>
#include <iostream>

#include "common.h"

using namespace karakuri;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::filesystem::path dir = [] {
    register_components_once();
    std::cerr.setstate(std::ios::failbit);
    std::filesystem::path d = fuzz::scratch() / "built";
    std::filesystem::create_directories(d);
    return d;
  }();
  fuzz::write_file(dir / "Fuzzed.scene", data, size);
  RecordingServices m;
  Content content(KARAKURI_CONTENT_DIR);
  content.use_built_scenes(dir.string());
  Engine engine(std::move(content), m.services());
  if (engine.load_scene("Fuzzed")) engine.run_frames(3);
  return 0;
}
