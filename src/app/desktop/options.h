// The command line of the desktop game.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace karakuri::desktop {

struct Options {
  std::string content_dir;       // scene data (scenes/, pictures/ and sounds/ sources, settings.json)
  std::string asset_dir;         // built scenes/, pictures/ (WebP and their manifest), sounds/ (Ogg Vorbis), fonts/
  std::string store_path;        // empty: the default place in the user's data folder
  bool store_in_memory = false;  // keep the store in memory (scripts, tests)
  std::string scene = "TitleScene";
  bool mute = false;
  bool sound_later = false;  // open the sound device at DesktopGame::open_sound(), not in open() (the browser)
  std::string lang;          // "ja" or "en": the language, kept in the settings; empty: as set before or the system's
  bool ads = true;
  bool dev = false;      // show the developer overlay (reset progress, open the first locks, view name)
  int window_width = 0;  // 0: fit the window to the display
  int window_height = 0;
  std::string screenshot;  // write a PNG of the canvas after `after` seconds and exit
  double after = 0;
  std::string script;         // drive the window with a karakuri-sim script
  std::string contact_sheet;  // write a PNG of every view and exit
  // Use the idle time of play for what the player sees next: build the next
  // scene ahead and decode the pictures of the views a tap can lead to. Not
  // a command-line option: the game turns it on, tests leave it off.
  bool work_ahead = false;
  bool help = false;
  bool version = false;
};

// Defaults from the build: the source tree's content/ and the build's assets/.
Options default_options();

// Parses the arguments (without the program name) over `defaults`. On a bad
// command line returns nothing and sets `error` to a one-line message.
std::optional<Options> parse_options(const std::vector<std::string>& args, const Options& defaults, std::string& error);

// The text of --help; `store_path` is where the store lives by default.
std::string usage_text(const std::string& store_path);

std::string version_text();

}  // namespace karakuri::desktop
