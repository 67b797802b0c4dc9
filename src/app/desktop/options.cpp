/*
 * Turns the argument list into Options in two stages. A loop first lays each argument over a copy
 * of the defaults and stops at the first bad one; then checks across the options refuse
 * combinations that do not belong together. Failures return nothing and leave a one-line message
 * in the error string. The help text is written by hand beside the parser, so an option added to
 * one has to be added to the other.
 */
#include "app/desktop/options.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "platform/content.h"

#ifndef KARAKURI_VERSION
// Used only when the build does not define a version itself.
#define KARAKURI_VERSION "0"
#endif

namespace karakuri::desktop {

// Fills in just the two data folders; the rest keeps the initial values of Options, including an
// empty store path.
Options default_options() {
  Options o;
  DataPlaces places = default_data_places();
  o.content_dir = places.content;
  o.asset_dir = places.assets;
  return o;
}

namespace {

// Leaves `out` untouched on failure.
bool parse_seconds(const std::string& text, double& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  // A character left over after the number makes the text invalid, so "5s" is refused while "1e1"
  // gives 10. The finite test is needed because strtod also reads "inf" and "nan", and a NaN would
  // pass both range comparisons.
  if (*end || !std::isfinite(v) || v < 0 || v > 24 * 3600) return false;
  out = v;
  return true;
}

// Splits at the first x: "720x1280" gives 720 and 1280. In "720x1280x2" the second part is
// "1280x2", which fails the digit test. The width may already be written when the height fails, so
// the caller must drop the result on false, as parse_options() does.
bool parse_window_size(const std::string& text, int& w, int& h) {
  std::size_t x = text.find_first_of("xX");
  if (x == std::string::npos || x == 0 || x + 1 == text.size()) return false;
  auto number = [](const std::string& s, int& out) {
    // Allowing digits alone refuses signs and spaces, and the limit of five characters keeps atoi
    // within the range of int.
    if (s.find_first_not_of("0123456789") != std::string::npos || s.size() > 5) return false;
    out = std::atoi(s.c_str());
    return out >= 90 && out <= 16384;
  };
  return number(text.substr(0, x), w) && number(text.substr(x + 1), h);
}

}  // namespace

std::optional<Options> parse_options(const std::vector<std::string>& args, const Options& defaults,
                                     std::string& error) {
  // Works on a copy, so an option given twice keeps its last value and the defaults stay as they
  // were.
  Options o = defaults;
  bool after_given = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Options that take a value; the value is the next argument.
    auto value = [&](std::string& out) {
      // The next argument is taken as it is, even with a leading dash: "--store --mute" stores to
      // a file named "--mute". An empty one counts as missing.
      if (i + 1 >= args.size() || args[i + 1].empty()) {
        error = arg + " needs a value (see --help)";
        return false;
      }
      // Advances the index of the outer loop, so the value is not read again as an option.
      out = args[++i];
      return true;
    };
    std::string v;
    if (arg == "--help" || arg == "-h") {
      o.help = true;
    } else if (arg == "--version") {
      o.version = true;
    } else if (arg == "--mute") {
      o.mute = true;
    } else if (arg == "--no-ads") {
      o.ads = false;
    } else if (arg == "--dev") {
      o.dev = true;
    } else if (arg == "--content") {
      if (!value(o.content_dir)) return std::nullopt;
    } else if (arg == "--assets") {
      if (!value(o.asset_dir)) return std::nullopt;
    } else if (arg == "--store") {
      if (!value(o.store_path)) return std::nullopt;
    } else if (arg == "--scene") {
      if (!value(o.scene)) return std::nullopt;
    } else if (arg == "--screenshot") {
      if (!value(o.screenshot)) return std::nullopt;
    } else if (arg == "--script") {
      if (!value(o.script)) return std::nullopt;
    } else if (arg == "--contact-sheet") {
      if (!value(o.contact_sheet)) return std::nullopt;
    } else if (arg == "--after") {
      if (!value(v)) return std::nullopt;
      if (!parse_seconds(v, o.after)) {
        error = "--after takes a number of seconds from 0 to 86400, not '" + v + "'";
        return std::nullopt;
      }
      // Remembered separately because 0 is a valid value and also the default, so o.after cannot
      // tell whether the option was given.
      after_given = true;
    } else if (arg == "--lang") {
      if (!value(v)) return std::nullopt;
      if (v != "ja" && v != "en") {
        error = "--lang takes ja or en, not '" + v + "'";
        return std::nullopt;
      }
      o.lang = v;
    } else if (arg == "--windowed") {
      if (!value(v)) return std::nullopt;
      if (!parse_window_size(v, o.window_width, o.window_height)) {
        error = "--windowed takes WIDTHxHEIGHT in pixels (90 to 16384 each), not '" + v + "'";
        return std::nullopt;
      }
    } else if (arg.empty() || arg[0] != '-') {
      error = "unexpected argument '" + arg + "' (see --help)";
      return std::nullopt;
    } else {
      error = "unknown option '" + arg + "' (see --help)";
      return std::nullopt;
    }
  }
  // Leaves before the checks on combinations, so "--help --after 3" still prints the help. An
  // unknown option has already failed in the loop, with or without --help.
  if (o.help || o.version) return o;
  // A script may end in a screenshot; otherwise the modes exclude each other.
  int modes = !o.screenshot.empty() + !o.script.empty() + !o.contact_sheet.empty();
  // Exactly one pair passes: script with screenshot counts 2 and both are set. Script with contact
  // sheet also counts 2 but lacks the screenshot, and all three together count 3, so both are
  // refused.
  if (modes > 1 && !(modes == 2 && !o.screenshot.empty() && !o.script.empty())) {
    error = "--screenshot, --script and --contact-sheet cannot be combined (but --script with --screenshot)";
    return std::nullopt;
  }
  // Also accepts --after when a script accompanies the screenshot, since only the screenshot is
  // tested.
  if (after_given && o.screenshot.empty()) {
    error = "--after belongs to --screenshot";
    return std::nullopt;
  }
  return o;
}

std::string usage_text(const std::string& store_path) {
  std::ostringstream s;
  // The literals join into one string up to the store path, which is put in at run time.
  s << "usage: karakuri [OPTIONS]\n"
       "Plays karakuri, a room-escape game, in a window.\n"
       "\n"
       "  --content DIR          scene data folder (default: the source tree's content/ in a build\n"
       "                         tree, else ../share/karakuri/content beside the executable or\n"
       "                         karakuri/content in $XDG_DATA_DIRS)\n"
       "  --assets DIR           rendered pictures and sounds (default: the build's assets/, or\n"
       "                         assets/ beside the content folder when installed)\n"
       "  --store PATH           the saved game (default: "
    << store_path
    << ")\n"
       "  --scene NAME           start in this scene (default: TitleScene)\n"
       "  --mute                 start silent (M toggles the sound)\n"
       "  --lang ja|en           the game's language, kept for later games (default: the\n"
       "                         system's: Japanese for Japanese, else English)\n"
       "  --no-ads               show no house adverts\n"
       "  --dev                  show the developer overlay (reset progress, open the first\n"
       "                         locks, the name of the current view)\n"
       "  --windowed WxH         window size in pixels (default: fit the display)\n"
       "  --screenshot FILE      run --after SECONDS of game time, save the 720 x 1280 canvas as PNG, exit\n"
       "  --after SECONDS        game time before the screenshot (default 0)\n"
       "  --script FILE          drive the window with a karakuri-sim script (store in memory\n"
       "                         unless --store is given); exits with the script's status; with\n"
       "                         --screenshot FILE it runs at full speed and saves the canvas at its end\n"
       "  --contact-sheet FILE   save every view of the stage and the other screens as one PNG, exit\n"
       "  --version              print the version\n"
       "  --help                 show this text\n"
       "\n"
       "Screenshots, contact sheets and scripts use a fresh store in memory unless --store is given.\n"
       "Keys: F11 or Alt+Enter full screen, Escape or Backspace close what is open or step back, M sound on/off.\n"
       "Exit status: 0 fine, 1 a failed script expectation or a failed screenshot, 2 a bad command line\n"
       "or an unreadable scene or script.\n";
  return s.str();
}

std::string version_text() { return std::string("karakuri ") + KARAKURI_VERSION + "\n"; }

}  // namespace karakuri::desktop
