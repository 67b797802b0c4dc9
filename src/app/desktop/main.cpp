// karakuri: the game in a desktop window.
#include <iostream>
#include <string>
#include <vector>

#include "app/desktop/desktop_game.h"
#include "app/desktop/options.h"

int main(int argc, char** argv) {
  using namespace karakuri::desktop;
  // Skips the program name, which parse_options() does not expect.
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  std::optional<Options> options = parse_options(args, default_options(), error);
  if (!options) {
    std::cerr << "karakuri: " << error << "\n";
    return 2;
  }
  // Help and version return before a DesktopGame exists. Help is tested first, so it wins when
  // both are given.
  if (options->help) {
    std::cout << usage_text(DesktopGame::default_store_path());
    return 0;
  }
  if (options->version) {
    std::cout << version_text();
    return 0;
  }
  options->work_ahead = true;
  DesktopGame game(*options, std::cout, std::cerr);
  // A non-zero status from open() becomes the exit status and run() is skipped.
  if (int status = game.open()) return status;
  return game.run();
}
