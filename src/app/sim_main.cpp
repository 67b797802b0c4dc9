// karakuri-sim: runs a script against the headless engine.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "app/script_runner.h"
#include "game/components.h"
#include "platform/engine.h"

namespace {

const char* kUsage =
    "usage: karakuri-sim [--content DIR] [--frame-time SECONDS] SCRIPT\n"
    "Runs a karakuri script headless ('-' reads standard input).\n"
    "  --content DIR         the content folder (default: the source tree's content/ in\n"
    "                        a build tree, else the installed share/karakuri/content)\n"
    "  --frame-time SECONDS  simulated frame time (default 1/60)\n"
    "  --help                show this text\n"
    "Exit status: 0 every line ran and every expect held, 1 an expect or click\n"
    "failed, 2 an unreadable script or scene.\n";

}  // namespace

int main(int argc, char** argv) {
  std::string content_dir = karakuri::default_content_dir();
  std::string script_path;
  float frame_time = 1.0f / 60.0f;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    } else if (arg == "--content" && i + 1 < argc) {
      content_dir = argv[++i];
    } else if (arg == "--frame-time" && i + 1 < argc) {
      char* end = nullptr;
      frame_time = std::strtof(argv[++i], &end);
      if (!end || *end || !(frame_time > 0 && frame_time <= 1)) {
        std::cerr << "karakuri-sim: --frame-time takes a number of seconds above 0 and at most 1\n";
        return 2;
      }
    } else if (!arg.empty() && arg[0] == '-' && arg != "-") {
      std::cerr << "karakuri-sim: unknown option '" << arg << "' (see --help)\n";
      return 2;
    } else if (script_path.empty()) {
      script_path = arg;
    } else {
      std::cerr << "karakuri-sim: only one script may be given\n";
      return 2;
    }
  }
  if (script_path.empty()) {
    std::cerr << kUsage;
    return 2;
  }

#ifndef KARAKURI_SIM_WITHOUT_GAME
  karakuri::register_components_once();
#endif
  karakuri::MemoryStore store;
  karakuri::RecordingAudio audio;
  karakuri::RecordingLinks links;
  karakuri::RecordingAds ads;
  karakuri::RecordingMessages messages;
  karakuri::Content content(content_dir);
  if (!content.settings_error().empty()) std::cerr << "karakuri-sim: " << content.settings_error() << "\n";
  karakuri::Engine engine(std::move(content), {&store, &audio, &links, &ads, &messages});
  engine.set_frame_time(frame_time);
  karakuri::ScriptRunner runner(engine, std::cout, std::cerr);

  if (script_path == "-") return runner.run(std::cin, "<stdin>");
  std::error_code ec;
  std::ifstream in(script_path);
  if (!in || !std::filesystem::is_regular_file(script_path, ec)) {
    std::cerr << "karakuri-sim: cannot read the script " << script_path << "\n";
    return 2;
  }
  return runner.run(in, script_path);
}
