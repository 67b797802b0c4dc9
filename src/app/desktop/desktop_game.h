// The desktop game: a window showing the canvas, mouse and touch input as
// taps, keys for full screen and back, sound, the store on disk and house
// adverts; and the non-interactive modes (screenshot, script, contact sheet).
#pragma once

#include <SDL.h>

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "app/desktop/house_ads.h"
#include "app/desktop/options.h"
#include "platform/catalogue.h"
#include "platform/engine.h"
#include "platform/sdl/links.h"

namespace karakuri::desktop {

class MixerAudio;
class SceneRenderer;

class DesktopGame {
 public:
  DesktopGame(Options options, std::ostream& out, std::ostream& err);
  ~DesktopGame();
  DesktopGame(const DesktopGame&) = delete;
  DesktopGame& operator=(const DesktopGame&) = delete;

  // Opens the store, the sound (unless sound_later), the first scene and
  // then the window. Returns the exit status when the game cannot run at all
  // (with a message), else 0. A scene that fails to load is not such a
  // failure: its message is shown.
  int open();
  // With the option sound_later, opens the sound device (once); the music
  // the scene wants meanwhile starts then.
  void open_sound();
  // Does what the options ask for and returns the exit status.
  int run();

  // The interactive game until the window closes: turn() at the display's
  // pace.
  int play();
  // One turn of the play loop: the waiting events, a frame of the time
  // passed since the last turn, and a redraw if anything visible changed.
  // Returns whether it drew. The browser calls it once per animation frame;
  // with `draw` false the frame runs and its redraw waits for a later turn
  // (the browser gives a GPU that fell behind a frame to catch up).
  bool turn(bool draw = true);
  // Where the last turn's time went, in seconds (the browser's figures
  // print the longest turns with it).
  struct TurnTimes {
    double events = 0;  // the waiting events (taps and their handlers)
    double frame = 0;   // the engine's frame (a scene change loads in it)
    double draw = 0;    // drawing and showing the canvas
    double ahead = 0;   // work ahead
    int decodes = 0;    // picture files decoded in the turn, ahead or to draw
  };
  const TurnTimes& last_turn_times() const { return turn_times_; }
  // Writes what is still unsaved; false (with a message) if it cannot.
  bool save_before_exit();
  int screenshot();
  int run_script();
  int contact_sheet();

  // One turn of the game loop: a frame of `seconds`, then (with `draw`) a
  // redraw if anything visible changed, unless the frame started a scene
  // (that scene is drawn once its first frame ticks have run).
  void step(float seconds, bool draw = true);
  void show_dev_overlay();
  // Puts the texts into the player's language: --lang (which is kept),
  // else the setting, else the system's preferred locales.
  void choose_language();
  // Draws the pictures of the texts' language (after the menu's switch).
  void follow_text_language();
  // The picture language as the renderer names it ("" for Japanese).
  std::string picture_language_code() const;
  void handle_event(const SDL_Event& event);
  // Draws the canvas into the window and shows it, when anything visible
  // changed since the last time (or always with `force`).
  bool redraw(bool force = false);
  // Renders the canvas at its own size, 720 x 1280, into a new surface.
  SDL_Surface* capture();

  // The button bound to PushButtonBack when it is shown and a tap at its
  // centre would reach it, else nullptr.
  SceneObject* reachable_back_button() const;
  // Escape, Backspace and the system back key: close the advert card if it
  // shows, else tap the back button if it is reachable. Returns whether
  // anything happened.
  bool press_back();

  // What is left of a turn of which `used` seconds are gone goes to what
  // the player sees next, with Options::work_ahead: the next scene is
  // built, then the pictures of the views ahead are decoded. In a turn that
  // drew nothing (`still`: nothing moves, so a longer piece of work shows no
  // stutter) the sounds a tap may play are decoded first, and the next
  // scene's music opened, one of them a turn. turn() calls it; a program
  // that runs its own frames may too.
  void work_ahead(double used = 0, bool still = false);
  // Whether the pictures ahead are all decoded (until the screen changes).
  bool ahead_done() const { return ahead_done_; }

  // Handles every event waiting in SDL's queue.
  void pump();

  Engine& engine() { return *engine_; }
  Store& store() { return *store_; }
  // Frames shown in the window so far.
  std::uint64_t frames_drawn() const { return frames_drawn_; }
  SceneRenderer& scene_renderer() { return *scene_renderer_; }
  HouseAds& ads() { return ads_; }
  SDL_Window* window() const { return window_; }
  bool quit_requested() const { return quit_; }
  // Messages shown on screen (failed scene loads, missing pictures).
  std::vector<std::string> messages() const;
  // The player's messages (Messages::show) as the screen shows them.
  MessageBanner& banner() { return banner_; }

  // The store's place when --store is not given (the user's data folder).
  static std::string default_store_path();

 private:
  struct Shot {
    std::string label;
    SDL_Surface* image;  // a quarter of the canvas
    int column, row;
  };
  // Adds a shot of every picture of the content, a row for each folder.
  bool take_pictures(std::vector<Shot>& shots);

  struct Point {
    float x, y;
  };
  Point canvas_point(int x, int y) const;
  void press_at(Point p);
  void release_at(Point p);
  void toggle_full_screen();
  void set_background(bool background);
  void render_canvas();
  // What is drawn over the scene: the adverts, the banner and the messages.
  void render_over_scene();
  void draw_messages();
  void draw_banner();
  void follow_clock();
  // Takes new messages from the engine and the renderer; true if any.
  bool collect_messages();
  void fit_density();

  Options options_;
  std::ostream& out_;
  std::ostream& err_;
  bool sdl_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::string font_path_;
  std::unique_ptr<SceneRenderer> scene_renderer_;
  std::unique_ptr<AudioOut> audio_;
  MixerAudio* mixer_ = nullptr;  // audio_ when it is real sound
  BrowserLinks links_;
  HouseAds ads_;
  MessageBanner banner_;
  std::unique_ptr<Store> store_;
  std::unique_ptr<Settings> settings_;  // nullptr with a store in memory
  std::unique_ptr<Engine> engine_;
  bool scene_failed_ = false;

  std::string scene_error_;
  std::vector<std::string> picture_errors_;
  std::uint64_t message_revision_ = 0;

  std::uint64_t drawn_scene_revision_ = ~std::uint64_t{0};
  std::uint64_t drawn_ads_revision_ = ~std::uint64_t{0};
  std::uint64_t drawn_message_revision_ = ~std::uint64_t{0};
  std::uint64_t drawn_banner_revision_ = ~std::uint64_t{0};
  std::uint64_t frames_drawn_ = 0;
  double last_turn_ = 0;  // seconds_now() of the last turn, 0 before the first
  bool force_redraw_ = true;
  Language picture_language_ = Language::Japanese;
  bool pictures_follow_ = false;  // set_picture_language has been called
  bool background_ = false;
  bool scene_started_ = false;  // the last step's frame started a scene
  bool quit_ = false;
  TurnTimes turn_times_;
  bool ahead_done_ = false;  // the pictures ahead were decoded at ahead_revision_
  std::uint64_t ahead_revision_ = 0;
  std::uint64_t ahead_forgotten_ = 0;  // the renderer's forgotten() then
  int trimmed_decodes_ = 0;            // decodes() when memory was last given back
  bool sounds_ahead_done_ = false;     // the sounds ahead were decoded at sounds_revision_
  std::uint64_t sounds_revision_ = 0;

  // The press of a tap in progress: where, and what it would reach.
  bool pressing_ = false;
  Point press_point_{0, 0};
  SceneObject* press_target_ = nullptr;
  std::string press_target_path_;
};

}  // namespace karakuri::desktop
