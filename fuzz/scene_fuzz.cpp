// Any bytes as a scene file of the game's content folder (so that includes
// and controllers are the real ones): a load error or a scene, never a crash.
#include <cstdint>
#include <iostream>

#include "common.h"

using namespace karakuri;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::filesystem::path dir = [] {
    register_components_once();
    std::cerr.setstate(std::ios::failbit);
    std::filesystem::path d = fuzz::scratch() / "content";
    std::filesystem::create_directories(d);
    // The real parts, pictures and sounds, beside the fuzzed scene.
    std::filesystem::path content = KARAKURI_CONTENT_DIR;
    std::error_code ec;
    std::filesystem::copy(content / "scenes", d / "scenes", std::filesystem::copy_options::recursive, ec);
    for (const char* sub : {"pictures", "sounds"})
      std::filesystem::create_directory_symlink(content / sub, d / sub, ec);
    return d;
  }();
  fuzz::write_file(dir / "scenes" / "Fuzzed.json", data, size);
  RecordingServices m;
  Engine engine(Content(dir.string()), m.services());
  if (engine.load_scene("Fuzzed")) engine.run_frames(3);
  return 0;
}
