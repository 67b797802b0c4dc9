// karakuri-sim: runs a script against the headless engine.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "app/script_runner.h"
#include "game/components.h"
#include "platform/engine.h"
#include "platform/store.h"
#include "platform/texts.h"
#ifndef KARAKURI_SIM_WITHOUT_GAME
#include <sqlite3.h>

#include <chrono>

#include "solver/solver.h"
#endif

namespace {

const char* kUsage =
    "usage: karakuri-sim [--content DIR] [--frame-time SECONDS] SCRIPT\n"
    "       karakuri-sim [--content DIR] --solve [--store FILE]\n"
    "Runs a karakuri script headless ('-' reads standard input), or finds a\n"
    "shortest way to the ending and prints it as a script.\n"
    "  --content DIR         the content folder (default: the source tree's content/ in\n"
    "                        a build tree, else the installed share/karakuri/content)\n"
    "  --frame-time SECONDS  simulated frame time (default 1/60)\n"
    "  --lang ja|en          the language of the game's messages (default ja)\n"
    "  --solve               search the game from a fresh game for a shortest\n"
    "                        route to the ending's link screen; print it\n"
    "  --store FILE          with --solve: start from this saved game (only read)\n"
    "  --wander SEED         with --solve: first take 40 random taps (seeded),\n"
    "                        which the printed route starts with\n"
    "  --help                show this text\n"
    "Exit status: 0 every line ran and every expect held (--solve: a route was\n"
    "found), 1 an expect or click failed (--solve: the ending cannot be reached;\n"
    "the furthest progress and why are on standard error), 2 an unreadable\n"
    "script, scene or store.\n";

#ifndef KARAKURI_SIM_WITHOUT_GAME
// Reads a saved game without writing to it (not even a journal).
bool read_saved_game(const std::string& path, karakuri::Store& store, std::string& error) {
  // Rows go into `store` as they are read, so after a failure it may hold part of the saved game.
  // `error` must come in empty, because its being empty at the end is what counts as success.
  sqlite3* db = nullptr;
  std::string uri = karakuri::sqlite_uri(path, "?mode=ro");
  // SQLITE_OPEN_URI makes SQLite read the name as a URI, so the mode in it takes effect. With the
  // read-only flag a missing file is an error rather than a new, empty database.
  if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) != SQLITE_OK) {
    error = "cannot open the saved game " + path + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
    // A failed open usually still hands back a connection that has to be closed; closing a null
    // one does nothing.
    sqlite3_close(db);
    return false;
  }
  sqlite3_stmt* query = nullptr;
  bool ok = sqlite3_prepare_v2(db, "SELECT key, value FROM kv", -1, &query, nullptr) == SQLITE_OK;
  int rc = SQLITE_DONE;
  while (ok && (rc = sqlite3_step(query)) == SQLITE_ROW) {
    const unsigned char* key = sqlite3_column_text(query, 0);
    if (!key) continue;
    // A value that is not a 32-bit integer is refused, as the game refuses
    // it, rather than read as some other number.
    const std::int64_t value = sqlite3_column_int64(query, 1);
    if (sqlite3_column_type(query, 1) != SQLITE_INTEGER || value < INT32_MIN || value > INT32_MAX) {
      error =
          "the saved game " + path + " holds a value that is not an integer for " + reinterpret_cast<const char*>(key);
      break;
    }
    // The cast loses nothing because the range was checked on the 64-bit value: 2147483648 would
    // otherwise wrap to -2147483648.
    store.set(reinterpret_cast<const char*>(key), static_cast<std::int32_t>(value));
  }
  // After a refused value rc is still SQLITE_ROW, so the test for an empty error keeps that
  // message from being replaced by a general one. The text has to be fetched before the connection
  // is closed.
  if (error.empty() && (!ok || rc != SQLITE_DONE))
    error = "cannot read the saved game " + path + ": " + sqlite3_errmsg(db);
  sqlite3_finalize(query);
  sqlite3_close(db);
  store.commit();
  return error.empty();
}

// Searches on the live engine and returns the exit status. `store` has to be the one the engine
// was built with, since the scene reads its progress from there. What is done to the engine before
// the search is also noted in `prelude`, so that the printed script reaches the same starting
// point first.
int solve_game(karakuri::Engine& engine, karakuri::MemoryStore& store, const std::string& store_path,
               const std::string& wander) {
  std::vector<std::string> prelude;
  if (!store_path.empty()) {
    std::string error;
    if (!read_saved_game(store_path, store, error)) {
      std::cerr << "karakuri-sim: " << error << "\n";
      return 2;
    }
    prelude.push_back("store-file " + store_path);
  }
  prelude.push_back("scene GameScene");
  std::string error;
  // The saved values must be in the store by now: controllers read them when the scene starts, so
  // loading it earlier would begin from a fresh game.
  if (!engine.load_scene("GameScene", &error)) return 2;
  karakuri::SolverOptions options;
  if (!wander.empty()) {
    char* end = nullptr;
    unsigned long seed = std::strtoul(wander.c_str(), &end, 10);
    if (!end || *end) {
      std::cerr << "karakuri-sim: --wander takes a whole number (the seed)\n";
      return 2;
    }
    // The frame run here is also written to the prelude, so a replay makes its first tap after the
    // same number of frames.
    engine.frame();
    prelude.push_back("frames 1");
    auto walk = karakuri::random_walk(engine, static_cast<std::uint32_t>(seed), 40, options);
    std::cerr << "karakuri-sim: random walk of " << walk.size() << " taps, seed " << seed << "\n";
    for (const std::string& line : karakuri::route_lines(walk)) prelude.push_back(line);
  }
  auto started = std::chrono::steady_clock::now();
  karakuri::SolveResult result = karakuri::solve(engine, options);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::size_t taps = 0;
  for (const auto& step : result.steps) taps += step.route.size();
  std::cerr << "karakuri-sim: " << result.steps.size() << " steps of progress, " << taps << " taps, " << result.states
            << " states in " << seconds << " s\n";
  if (!result.solved) {
    std::cerr << "karakuri-sim: " << result.reason << "\n";
    return 1;
  }
  // Only the script goes to standard output; figures and reasons go to standard error, so the
  // output can be saved and run as it is.
  std::cout << karakuri::route_script(result, prelude, options.goal);
  return 0;
}
#endif

}  // namespace

int main(int argc, char** argv) {
  std::string content_dir = karakuri::default_content_dir();
  std::string script_path;
  std::string store_path;
  std::string wander;
  bool solve = false;
  float frame_time = 1.0f / 60.0f;
  karakuri::Language language = karakuri::Language::Japanese;
  // An option with a value matches only when another argument follows it. A trailing "--store"
  // therefore falls through to the unknown-option branch and ends with status 2, while a lone "-"
  // passes that branch and becomes the script.
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    } else if (arg == "--solve") {
      solve = true;
    } else if (arg == "--wander" && i + 1 < argc) {
      wander = argv[++i];
    } else if (arg == "--store" && i + 1 < argc) {
      store_path = argv[++i];
    } else if (arg == "--lang" && i + 1 < argc) {
      const std::string code = argv[++i];
      if (!karakuri::language_from_code(code, language)) {
        std::cerr << "karakuri-sim: --lang takes ja or en, not '" << code << "'\n";
        return 2;
      }
    } else if (arg == "--content" && i + 1 < argc) {
      content_dir = argv[++i];
    } else if (arg == "--frame-time" && i + 1 < argc) {
      char* end = nullptr;
      frame_time = std::strtof(argv[++i], &end);
      // The range is written as a negation so that NaN, for which both comparisons are false, is
      // refused along with 0 and 2; 0.05 passes.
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
  if (solve && !script_path.empty()) {
    std::cerr << "karakuri-sim: --solve takes no script\n";
    return 2;
  }
  if ((!store_path.empty() || !wander.empty()) && !solve) {
    std::cerr << "karakuri-sim: --store and --wander go with --solve (a script names its store with store-file)\n";
    return 2;
  }
  if (script_path.empty() && !solve) {
    std::cerr << kUsage;
    return 2;
  }
#ifdef KARAKURI_SIM_WITHOUT_GAME
  if (solve) {
    std::cerr << "karakuri-sim: this build has no game to solve\n";
    return 2;
  }
#endif

#ifndef KARAKURI_SIM_WITHOUT_GAME
  karakuri::register_components_once();
#endif
  if (language != karakuri::Language::Japanese) {
    karakuri::Catalogue catalogue;
    std::string error;
    // The catalogue is read after the argument loop because --content may come after --lang.
    if (!karakuri::read_language(content_dir, language, catalogue, error)) {
      std::cerr << "karakuri-sim: " << error << "\n";
      return 2;
    }
    karakuri::set_text_language(language, std::move(catalogue));
  }
  // The engine is given pointers to these services. Being declared before it, they are destroyed
  // after it, so the pointers stay valid for its whole life.
  karakuri::MemoryStore store;
  karakuri::RecordingAudio audio;
  karakuri::RecordingLinks links;
  karakuri::RecordingAds ads;
  karakuri::RecordingMessages messages;
  karakuri::Content content(content_dir);
  // This has to be asked before `content` is moved into the engine. A settings error is only
  // reported; the run goes on.
  if (!content.settings_error().empty()) std::cerr << "karakuri-sim: " << content.settings_error() << "\n";
  karakuri::Engine engine(std::move(content), {&store, &audio, &links, &ads, &messages});
  engine.set_frame_time(frame_time);
#ifndef KARAKURI_SIM_WITHOUT_GAME
  if (solve) return solve_game(engine, store, store_path, wander);
#endif
  karakuri::ScriptRunner runner(engine, std::cout, std::cerr);

  if (script_path == "-") return runner.run(std::cin, "<stdin>");
  std::error_code ec;
  std::ifstream in(script_path);
  // On some systems a directory opens as a stream without an error, hence the second test. The
  // overload with an error code answers false instead of throwing when the path cannot be
  // examined.
  if (!in || !std::filesystem::is_regular_file(script_path, ec)) {
    std::cerr << "karakuri-sim: cannot read the script " << script_path << "\n";
    return 2;
  }
  return runner.run(in, script_path);
}
