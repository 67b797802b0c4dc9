// desktop_figures: memory figures of the desktop game in a real window, at
// full speed (run it under Xvfb; scripts/bench does).
//
//   desktop_figures title WxH            the title for 3 s of game time
//   desktop_figures bare-title WxH       the same without the work ahead
//                                        (the game scene not built, its
//                                        pictures not decoded ahead)
//   desktop_figures playthrough WxH SIM  the title, then the script SIM,
//                                        every frame drawn
//
// With --no-search-ahead (last), the hint is not searched ahead of a tap
// (to see what the search ahead costs).
//
// Prints "peak_rss_kib N" (the process's peak resident memory) and
// "texture_mib N" (picture textures held at the end). A window of
// 1440x2560 draws the 2x pictures.
#include <SDL.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "app/desktop/desktop_game.h"
#include "app/desktop/options.h"
#include "app/script_runner.h"
#include "platform/sdl/renderer.h"
#include "progress/hint_manager.h"

namespace {

long status_kib(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::string(field).size()));
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: desktop_figures title|bare-title|playthrough WxH [SCRIPT] [--no-search-ahead]\n";
    return 2;
  }
  const bool search_ahead = std::string(argv[argc - 1]) != "--no-search-ahead";
  if (!search_ahead) --argc;
  const std::string mode = argv[1];
  karakuri::desktop::Options o = karakuri::desktop::default_options();
  if (std::sscanf(argv[2], "%dx%d", &o.window_width, &o.window_height) != 2) {
    std::cerr << "desktop_figures: the window size is WxH, not '" << argv[2] << "'\n";
    return 2;
  }
  o.store_in_memory = true;
  o.mute = true;
  o.ads = false;
  // As the game plays: idle time decodes the pictures ahead.
  o.work_ahead = mode != "bare-title";
  std::ostringstream out;
  karakuri::desktop::DesktopGame game(o, out, std::cerr);
  if (int status = game.open()) return status;
  if (!search_ahead) karakuri::HintManager::set_search_ahead(false);
  // The title as a player sees it first.
  for (int i = 0; i < 180; ++i) {
    game.step(1.0f / 60.0f);
    game.redraw();
    game.work_ahead();
  }
  int status = 0;
  if (mode == "playthrough") {
    if (argc < 4) {
      std::cerr << "desktop_figures: playthrough needs a script\n";
      return 2;
    }
    // The window shows messages but does not record them, so the lines that
    // check them are left out; everything else runs as written.
    std::ifstream file(argv[3]);
    std::stringstream in;
    for (std::string line; std::getline(file, line);)
      if (line.rfind("expect messages", 0) != 0 && line.rfind("print messages", 0) != 0) in << line << "\n";
    karakuri::ScriptRunner runner(game.engine(), out, std::cerr);
    game.engine().set_frame_time(1.0f / 60.0f);
    // With KARAKURI_TRACE_RSS set, the peak memory so far every 20 frames
    // (to see which step of the playthrough raises it).
    const bool trace = std::getenv("KARAKURI_TRACE_RSS") != nullptr;
    int frame = 0;
    runner.set_after_frame([&] {
      game.pump();
      game.redraw();
      game.work_ahead();
      if (trace && ++frame % 20 == 0)
        std::cerr << "frame " << frame << " hwm_kib " << status_kib("VmHWM:") << " view "
                  << game.scene_renderer().texture_bytes() / 1024 << " texts "
                  << game.scene_renderer().text_bytes() / 1024 << "\n";
    });
    status = runner.run(in, argv[3]);
  } else if (mode != "title" && mode != "bare-title") {
    std::cerr << "desktop_figures: unknown mode '" << mode << "'\n";
    return 2;
  }
  std::cout << "peak_rss_kib " << status_kib("VmHWM:") << "\n";
  std::cout << "texture_mib " << static_cast<double>(game.scene_renderer().texture_bytes()) / (1 << 20) << "\n";
  return status;
}
