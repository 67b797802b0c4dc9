// karakuri-crash-test: plays a playthrough script on a store file and kills
// the player with SIGKILL at random moments (repeatable by seed). After each
// kill the file must pass SQLite's integrity check, hold exactly what the
// player had saved by the last frame it finished or by the frame in
// progress (nothing older: no one-way flag gone back), and open again as a
// store that the game continues from.
//
//   karakuri-crash-test [--kills N] [--seed S] [--script PATH] [--dir DIR]
//
// The player runs in a forked child; after every frame whose changes are
// committed it writes the store's contents down a pipe, so the harness knows
// what had been saved when the kill came.
#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/script_runner.h"
#include "game/components.h"
#include "platform/engine.h"
#include "platform/store.h"

namespace fs = std::filesystem;
using namespace karakuri;

namespace {

std::string state_of(const Store& store) {
  std::string s;
  for (const auto& [k, v] : store.entries()) s += k + "=" + std::to_string(v) + ";";
  return s;
}

// Runs `script` on the store at `path`; after each committed frame whose
// contents changed, writes them as one line to `report` (if >= 0). Returns
// the script's status.
int play(const std::string& script, const std::string& path, int report) {
  register_components_once();
  SqliteStore store(path);
  RecordingAudio audio;
  RecordingLinks links;
  RecordingAds ads;
  RecordingMessages messages;
  Engine engine(Content(default_content_dir()), {&store, &audio, &links, &ads, &messages});
  ScriptRunner runner(engine, std::cout, std::cerr);
  std::string last = state_of(store);
  auto tell = [&] {
    if (store.unsaved() != 0) return;
    std::string now = state_of(store);
    if (now == last) return;
    last = now;
    now += "\n";
    if (report >= 0 && ::write(report, now.data(), now.size()) < 0) std::_Exit(3);
  };
  runner.set_after_frame(tell);
  std::ifstream in(script);
  int status = runner.run(in, script);
  tell();
  return status;
}

// The store file as SQLite reads it, and whether it is whole. (Read-write:
// a killed writer may leave a journal that reading must roll back.)
std::string read_file(const std::string& path, bool& whole) {
  sqlite3* db = nullptr;
  std::string s;
  whole = false;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
    sqlite3_stmt* q = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &q, nullptr) == SQLITE_OK && sqlite3_step(q) == SQLITE_ROW)
      whole = std::string(reinterpret_cast<const char*>(sqlite3_column_text(q, 0))) == "ok";
    sqlite3_finalize(q);
    if (sqlite3_prepare_v2(db, "SELECT key, value FROM kv ORDER BY key", -1, &q, nullptr) == SQLITE_OK)
      while (sqlite3_step(q) == SQLITE_ROW)
        s += std::string(reinterpret_cast<const char*>(sqlite3_column_text(q, 0))) + "=" +
             std::to_string(sqlite3_column_int(q, 1)) + ";";
    sqlite3_finalize(q);
  }
  sqlite3_close(db);
  return s;
}

std::map<std::string, int> parse(const std::string& state) {
  std::map<std::string, int> out;
  std::istringstream in(state);
  std::string item;
  while (std::getline(in, item, ';')) {
    auto eq = item.find('=');
    if (eq != std::string::npos) out[item.substr(0, eq)] = std::stoi(item.substr(eq + 1));
  }
  return out;
}

// Locks opened and items found never close or go again within one game.
bool one_way(const std::string& key) {
  static const std::regex flag("KEY_T[0-9]+OPEN|KEY_HAVEITEM[0-9]+");
  return std::regex_match(key, flag);
}

void remove_store(const std::string& path) {
  for (const char* suffix : {"", "-wal", "-shm", ".lock"}) fs::remove(path + suffix);
}

}  // namespace

int main(int argc, char** argv) {
  int kills = 20;
  unsigned seed = 1;
  std::string script = std::string(KARAKURI_TEST_DIR) + "/playthrough/full.sim";
  std::string dir = (fs::temp_directory_path() / ("karakuri-crash-" + std::to_string(::getpid()))).string();
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string a = argv[i];
    if (a == "--kills")
      kills = std::atoi(argv[i + 1]);
    else if (a == "--seed")
      seed = static_cast<unsigned>(std::atoi(argv[i + 1]));
    else if (a == "--script")
      script = argv[i + 1];
    else if (a == "--dir")
      dir = argv[i + 1];
    else {
      std::cerr << "usage: karakuri-crash-test [--kills N] [--seed S] [--script PATH] [--dir DIR]\n";
      return 2;
    }
  }
  register_components_once();
  fs::create_directories(dir);
  const std::string path = dir + "/store.sqlite3";
  std::cout.setstate(std::ios::failbit);  // the script's prints are not wanted

  // A run without a kill: the states the store passes through, in order,
  // and how long the run takes.
  std::vector<std::string> states;
  double seconds;
  {
    remove_store(path);
    int fds[2];
    if (::pipe(fds) != 0) return 2;
    auto start = std::chrono::steady_clock::now();
    pid_t child = ::fork();
    if (child == 0) {
      ::close(fds[0]);
      std::_Exit(play(script, path, fds[1]));
    }
    ::close(fds[1]);
    std::string all;
    char buf[65536];
    ssize_t n;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0) all.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::cerr << "karakuri-crash-test: the script " << script << " fails without a kill\n";
      return 1;
    }
    std::istringstream lines(all);
    states.push_back("");
    for (std::string line; std::getline(lines, line);) states.push_back(line);
  }
  std::map<std::string, std::vector<std::size_t>> where;
  for (std::size_t i = 0; i < states.size(); ++i) where[states[i]].push_back(i);

  std::mt19937 random(seed);
  int failures = 0, restarts = 0;
  for (int k = 0; k < kills; ++k) {
    remove_store(path);
    int fds[2];
    if (::pipe(fds) != 0) return 2;
    pid_t child = ::fork();
    if (child == 0) {
      ::close(fds[0]);
      std::_Exit(play(script, path, fds[1]));
    }
    ::close(fds[1]);
    ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
    auto delay =
        std::chrono::microseconds(std::uniform_int_distribution<long>(0, static_cast<long>(seconds * 1e6))(random));
    std::this_thread::sleep_for(delay);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    std::string all;
    char buf[65536];
    ssize_t n;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0) all.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    // The last whole line is the last state the player saw saved.
    std::string reported;
    std::size_t end = all.rfind('\n');
    if (end != std::string::npos) {
      std::size_t begin = all.rfind('\n', end - 1);
      reported = all.substr(begin == std::string::npos || end == 0 ? 0 : begin + 1,
                            end - (begin == std::string::npos || end == 0 ? 0 : begin + 1));
    }
    std::size_t lines = static_cast<std::size_t>(std::count(all.begin(), all.end(), '\n'));

    bool whole = false;
    std::string found = fs::exists(path) ? read_file(path, whole) : std::string();
    if (!fs::exists(path)) whole = true;  // killed before the file was made
    std::ostringstream problem;
    if (!whole) problem << "the file fails the integrity check";
    // States are identified by their place in the run without a kill: the
    // file must be the last reported one or the one after it.
    std::size_t at = lines;  // the index of the reported state
    if (states.size() <= at || states[at] != reported) problem << " the reports do not follow the run without a kill";
    bool ok_state = found == reported || (at + 1 < states.size() && found == states[at + 1]);
    if (!ok_state) problem << " the file holds neither the last saved frame nor the one in progress";
    auto before = parse(reported), after = parse(found);
    for (const auto& [key, value] : before)
      if (one_way(key) && value > 0 && after[key] < value) problem << " " << key << " went back";
    // A restart continues: the store opens as it is, and the game runs on it.
    if (fs::exists(path)) {
      SqliteStore again(path);
      if (again.notice() || state_of(again) != found)
        problem << " the store does not open as it was: " << again.problem();
      RecordingAudio audio;
      RecordingLinks links;
      RecordingAds ads;
      RecordingMessages messages;
      Engine engine(Content(default_content_dir()), {&again, &audio, &links, &ads, &messages});
      if (!engine.load_scene("TitleScene")) problem << " the title does not load";
      engine.run_for(1);
      ++restarts;
    }
    if (!problem.str().empty()) {
      ++failures;
      std::cerr << "kill " << k << " after " << delay.count() << " us (seed " << seed << "): " << problem.str() << "\n";
    }
  }
  remove_store(path);
  fs::remove_all(dir);
  std::cerr << "karakuri-crash-test: " << kills << " kills at random moments of a " << states.size() - 1
            << "-save run of " << seconds << " s, " << restarts << " restarts, " << failures << " failures\n";
  return failures == 0 ? 0 : 1;
}
