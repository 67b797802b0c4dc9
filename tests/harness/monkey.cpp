// karakuri-monkey: random taps on the real scenes, repeatable by seed. Most
// taps go to the centre of a button that a tap there would reach (so the
// monkey gets through the title, new game, continue, the menu, the
// walkthrough and the ending), the rest anywhere; time passes between taps,
// and now and then the game is closed and started again on its store.
// Checks after every tap: no lock or found item goes back (except all at
// once, for a new game), no item picture shows in two slots of the bar; and
// at every restart and at the end, the store file holds what the game held.
//
//   karakuri-monkey [--taps N] [--seed S]
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/script_runner.h"
#include "game/components.h"
#include "platform/engine.h"
#include "platform/store.h"

namespace fs = std::filesystem;
using namespace karakuri;

namespace {

bool one_way(const std::string& key) {
  static const std::regex flag("KEY_T[0-9]+OPEN|KEY_HAVEITEM[0-9]+");
  return std::regex_match(key, flag);
}

struct Game {
  explicit Game(const std::string& path)
      : store(path), engine(Content(default_content_dir()), {&store, &audio, &links, &ads, &messages}) {}
  SqliteStore store;
  RecordingAudio audio;
  RecordingLinks links;
  RecordingAds ads;
  RecordingMessages messages;
  Engine engine;
};

// The centres of the buttons a tap would reach now.
std::vector<std::pair<float, float>> reachable_buttons(Engine& engine) {
  std::vector<std::pair<float, float>> out;
  for_each_object(engine.root(), [&](SceneObject& o) {
    if (!o.button() || !o.active_in_hierarchy()) return;
    std::optional<Rect> r = o.world_rect();
    if (!r) return;
    float x = (r->left + r->right) / 2, y = (r->bottom + r->top) / 2;
    if (std::abs(x) > Engine::kCanvasWidth / 2 || std::abs(y) > Engine::kCanvasHeight / 2) return;
    if (engine.hit_test(x, y) == &o) out.emplace_back(x, y);
  });
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  long taps = 2000;
  unsigned seed = 1;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string a = argv[i];
    if (a == "--taps")
      taps = std::atol(argv[i + 1]);
    else if (a == "--seed")
      seed = static_cast<unsigned>(std::atoi(argv[i + 1]));
    else {
      std::cerr << "usage: karakuri-monkey [--taps N] [--seed S]\n";
      return 2;
    }
  }
  register_components_once();
  std::cerr.setstate(std::ios::failbit);  // the game's own notes
  fs::path dir = fs::temp_directory_path() / ("karakuri-monkey-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string path = (dir / "store.sqlite3").string();

  std::mt19937 random(seed);
  auto chance = [&](double p) { return std::uniform_real_distribution<double>(0, 1)(random) < p; };
  auto game = std::make_unique<Game>(path);
  game->engine.load_scene("TitleScene");
  std::map<std::string, int> flags;
  int failures = 0, restarts = 0;
  std::map<std::string, int> scenes;
  auto fail = [&](long tap, const std::string& what) {
    if (++failures > 20) return;
    std::cout << "tap " << tap << " (seed " << seed << "): " << what << "\n";
  };
  auto restart = [&](long tap) {
    auto held = game->store.entries();
    bool saved = game->store.flush();
    game.reset();
    game = std::make_unique<Game>(path);
    if (saved && game->store.entries() != held) fail(tap, "the file does not hold what the game held");
    game->engine.load_scene("TitleScene");
    ++restarts;
  };

  for (long t = 0; t < taps; ++t) {
    Engine& engine = game->engine;
    auto buttons = reachable_buttons(engine);
    if (!buttons.empty() && chance(0.85)) {
      auto [x, y] = buttons[std::uniform_int_distribution<std::size_t>(0, buttons.size() - 1)(random)];
      engine.tap(x, y);
    } else {
      engine.tap(std::uniform_real_distribution<float>(-360, 360)(random),
                 std::uniform_real_distribution<float>(-640, 640)(random));
    }
    engine.run_frames(std::uniform_int_distribution<int>(1, chance(0.1) ? 400 : 40)(random));
    ++scenes[engine.scene_name()];

    // One-way flags: only a new game takes them back, and all at once.
    std::map<std::string, int> now;
    for (const auto& [k, v] : game->store.entries())
      if (one_way(k)) now[k] = v;
    bool any_left = false, any_back = false;
    for (const auto& [k, v] : flags) {
      int after = now.count(k) ? now[k] : 0;
      if (after < v) any_back = true;
      if (v > 0 && after >= v) any_left = true;
    }
    if (any_back && any_left) fail(t, "a lock or a found item went back while others stayed");
    flags = now;

    // No item picture in two slots of the bar.
    if (engine.scene_name() == "GameScene") {
      std::ostringstream out, err;
      ScriptRunner probe(engine, out, err);
      std::map<std::string, int> shown;
      for (int slot = 1; slot <= 10; ++slot) {
        std::string e, n = std::to_string(slot), icon = "ItemManager.Item" + n + "_Icon";
        auto visible = probe.evaluate("shown " + icon, e);
        auto picture = probe.evaluate("picture " + icon, e);
        // Entry 0 of the slot's pictures is the empty slot.
        auto tier = probe.evaluate("index " + icon + " ItemManager.item" + n, e);
        if (visible && *visible == "1" && picture && tier && *tier != "0" && *tier != "-1") ++shown[*picture];
      }
      for (const auto& [picture, count] : shown)
        if (count > 1) fail(t, "the item picture " + picture + " shows in " + std::to_string(count) + " slots");
    }
    if (chance(0.01)) restart(t);
  }
  restart(taps);
  game.reset();
  fs::remove_all(dir);
  std::cerr.clear();
  std::cerr << "karakuri-monkey: " << taps << " taps (seed " << seed << "), " << restarts << " restarts, scenes:";
  for (const auto& [name, n] : scenes) std::cerr << " " << name << " " << n;
  std::cerr << "; " << failures << " failures\n";
  return failures == 0 ? 0 : 1;
}
