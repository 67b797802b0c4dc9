// karakuri in a web page: the desktop game's own application on SDL's
// browser back end, driven by the page's animation frames.
//
// The page (web/shell.html) mounts the saved game's folder /save from
// IndexedDB before main() runs; the game's content and pictures are in the
// page's file system under /game. After every frame that committed changes
// to the store the page writes /save back to IndexedDB, so a reload or a
// closed tab loses nothing.
//
// The data comes in parts: the title's part before main() runs, the rest
// while the title shows, and a language's own pictures when that language
// is in use. The change to the game scene waits until the rest and the
// language's part are there; meanwhile the page shows that it is loading.
//
// A few functions are exported for the page and its tests: the back gesture,
// and read-only questions about the running game.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cmath>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "app/desktop/desktop_game.h"
#include "app/desktop/frame_pacer.h"
#include "app/desktop/options.h"
#include "app/script_runner.h"
#include "platform/catalogue.h"
#include "platform/sdl/renderer.h"
#include "platform/store.h"
#include "platform/texts.h"

namespace {

using karakuri::desktop::DesktopGame;

std::unique_ptr<DesktopGame> game;
int committed = 0;  // the store's transactions already written to IndexedDB
bool first_turn = true;
int arrivals = 0;           // language parts the page has unpacked so far
bool held = false;          // the scene change is waiting for the data
std::string language_told;  // the language the page was last told of

// Whether the data beyond the title's part is in the file system: the rest
// of the pictures and sounds, and the pictures of the language in use.
bool rest_arrived() {
  const std::string code = karakuri::language_code(karakuri::text_language());
  return EM_ASM_INT({ return Module.partArrived('later') && Module.partArrived(UTF8ToString($0)) ? 1 : 0; },
                    code.c_str()) != 0;
}

// The page fetches the pictures of the language in use.
void tell_language() {
  const std::string code = karakuri::language_code(karakuri::text_language());
  if (code == language_told) return;
  language_told = code;
  EM_ASM({ Module.useLanguage(UTF8ToString($0)); }, code.c_str());
}

// A turn that took longer than this is noted with where its time went, in
// Module.longTurns (at most kNotedTurns of them), for the figures.
constexpr double kLongTurnMs = 20;
constexpr int kNotedTurns = 200;

void note_turn(double started) {
  const double took = emscripten_get_now() - started;
  if (took <= kLongTurnMs) return;
  const DesktopGame::TurnTimes& t = game->last_turn_times();
  EM_ASM(
      {
        var turns = Module.longTurns || (Module.longTurns = []);
        if (turns.length < $7) {
          turns.push({
            at : performance.now(),
            took : $0,
            events : $1 * 1e3,
            frame : $2 * 1e3,
            draw : $3 * 1e3,
            ahead : $4 * 1e3,
            decodes : $5,
            scene : UTF8ToString($6)
          });
        }
      },
      took, t.events, t.frame, t.draw, t.ahead, t.decodes, game->engine().scene_name().c_str(), kNotedTurns);
}

// A GPU that fell behind gets a frame to catch up (app/desktop/frame_pacer.h).
karakuri::desktop::FramePacer pacer;
double last_took = 0;  // ms the last turn took

void frame() {
  const double started = emscripten_get_now();
  const bool draw = pacer.draw(started, last_took);
  if (!draw) EM_ASM({ Module.redrawsLeftOut = (Module.redrawsLeftOut | 0) + 1; });
  if (first_turn) {
    first_turn = false;
    // main() drew the first frame; the browser has shown it by the first
    // animation frame. Milliseconds since the page began to load, for the
    // figures and the tests. Now the rest of the data may come.
    EM_ASM({
      Module.firstFrameAt = performance.now();
      Module.titleShown();
    });
    // The sound device opens now, not before the first frame: nothing can
    // be heard before the player's first touch anyway.
    game->open_sound();
    EM_ASM({ Module.marks.sound = performance.now(); });
  }
  // A language's part that arrived holds its own pictures, which were drawn
  // from another language's meanwhile.
  const int arrived = EM_ASM_INT({ return Module.languagePartsArrived | 0; });
  if (arrived != arrivals) {
    arrivals = arrived;
    game->scene_renderer().forget_textures();
    game->redraw(true);
  }
  game->turn(draw);
  tell_language();
  if (game->engine().scene_change_held() != held) {
    held = !held;
    EM_ASM({ Module.showWaiting($0); }, held ? 1 : 0);
  }
  if (game->store().transactions() != committed) {
    committed = game->store().transactions();
    EM_ASM({ Module.flushSaves(); });
  }
  note_turn(started);
  last_took = emscripten_get_now() - started;
}

// The CSS size of the canvas: the window the game opens fills it.
void canvas_size(int& width, int& height) {
  double w = 0, h = 0;
  emscripten_get_element_css_size("#canvas", &w, &h);
  width = std::max(1, static_cast<int>(std::lround(w)));
  height = std::max(1, static_cast<int>(std::lround(h)));
}

}  // namespace

extern "C" {

// The Android back gesture and the browser's back button: as Escape.
// Returns 1 when the game stepped back, 0 when there was nothing to step
// back from.
EMSCRIPTEN_KEEPALIVE int karakuri_back() { return game && game->press_back() ? 1 : 0; }

// What `print EXPR` of a script would print now, or "error: ...".
EMSCRIPTEN_KEEPALIVE const char* karakuri_query(const char* expr) {
  static std::string answer;
  if (!game) return "error: the game is not running";
  std::ostringstream out, err;
  karakuri::ScriptRunner runner(game->engine(), out, err);
  std::string error;
  std::optional<std::string> value = runner.evaluate(expr, error);
  answer = value ? *value : "error: " + error;
  return answer.c_str();
}

// The canvas point "x y" at the centre of OBJECT, if a tap there would reach
// it now; else "".
EMSCRIPTEN_KEEPALIVE const char* karakuri_locate(const char* name) {
  static std::string answer;
  answer.clear();
  if (!game) return "";
  std::ostringstream out, err;
  karakuri::ScriptRunner runner(game->engine(), out, err);
  std::string error;
  karakuri::SceneObject* object = runner.resolve_object(name, error);
  if (!object) return "";
  std::optional<karakuri::Rect> rect = object->world_rect();
  if (!rect) return "";
  float x = (rect->left + rect->right) / 2, y = (rect->bottom + rect->top) / 2;
  if (game->engine().hit_test(x, y) != object) return "";
  answer = karakuri::format_number(x) + " " + karakuri::format_number(y);
  return answer.c_str();
}

// The path of the back button when a tap could reach it now, else "".
EMSCRIPTEN_KEEPALIVE const char* karakuri_back_button() {
  static std::string answer;
  karakuri::SceneObject* back = game ? game->reachable_back_button() : nullptr;
  answer = back ? back->path() : "";
  return answer.c_str();
}

// Every saved key and its value, as a JSON object.
EMSCRIPTEN_KEEPALIVE const char* karakuri_saved() {
  static std::string answer;
  nlohmann::json saved = nlohmann::json::object();
  if (game)
    for (const auto& [key, value] : game->store().entries()) saved[key] = value;
  answer = saved.dump();
  return answer.c_str();
}

}  // extern "C"

int main() {
  EM_ASM({ Module.marks.main = performance.now(); });
  karakuri::desktop::Options options = karakuri::desktop::default_options();
  options.content_dir = "/game/content";
  options.asset_dir = "/game/assets";
  options.store_path = "/save/store.sqlite3";
  options.work_ahead = true;
  options.sound_later = true;
  canvas_size(options.window_width, options.window_height);
  game = std::make_unique<DesktopGame>(options, std::cout, std::cerr);
  if (int status = game->open()) {
    EM_ASM({ Module.onAbort("the game could not start (status " + $0 + ")"); }, status);
    return status;
  }
  EM_ASM({ Module.marks.opened = performance.now(); });
  committed = game->store().transactions();
  // Only the title's part of the data is here yet.
  game->engine().set_scene_gate([](const std::string& scene) { return scene == "TitleScene" || rest_arrived(); });
  game->redraw(true);
  EM_ASM({ Module.marks.drawn = performance.now(); });
  // Frames at the display's pace; main() returns here, the game lives on.
  emscripten_set_main_loop(frame, 0, false);
  return 0;
}
