// MoveManager: the exploration controller of the game scene.
//
// It owns the current view (`wallNo`), the saved progress flags of the world
// (the lock flags t1open .. t25open, kakure_In, last_In), the no-back flags
// and the references to the stage and the screen furniture of exploration.
//
// Its member functions live in two folders: explore/ (state, frame tick, view
// catalogue, turning and the back map, spots, wipes, door walk) and
// progress/ (locks, menu, walkthrough, book, ending). Every field is public:
// the other controllers and progress/ read and write them directly.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "explore/catalogue.h"
#include "platform/assets.h"
#include "platform/component.h"
#include "platform/numbered.h"
#include "platform/scene_object.h"
#include "platform/store.h"
#include "platform/texts.h"
#include "title/links.h"

namespace karakuri {

class MoveManager : public Component {
 public:
  MoveManager();

  // How many pictures the code shows from each list; the scene must give at
  // least these, and the steps that walk the lists count with them.
  static constexpr int kWalkthroughPages = 24;  // pages 0..23
  static constexpr int kDoorFrames = 6;         // door walk steps 0..5
  static constexpr int kFadeFrames = 14;        // wipe pictures 0..13, then back down
  static constexpr int kBookPages = 10;         // book pages 0..9

  // ---- Fields, in declaration order (the scene data fills the references) ----
  ObjectRef Huta_Go;
  ObjectRef Menu_Go;
  ObjectRef KouryakuCheck_Go;
  ObjectRef Kouryaku_Go;
  ObjectRef BGMON_Go;
  ObjectRef BGMOFF_Go;
  ObjectRef KouryakuPageButton1_Go;
  ObjectRef KouryakuPageButton2_Go;
  ObjectRef T4OPEN;
  ObjectRef T4OPEN2;
  ImageList Kouryaku_Sp;  // walkthrough pages
  std::int32_t BGMOFF_In = 0;
  std::int32_t Kouryaku_In = 0;
  std::int32_t KouryakuPage_In = 0;
  // Lock flags t1open .. t25open: entry n is lock n, 0 closed, 1 open; saved.
  Numbered<std::int32_t, 25> topen;
  std::int32_t kakure_In = 0;
  std::int32_t last_In = 0;
  std::int32_t BGM_In = 0;
  std::int32_t NoBack_In = 0;
  std::int32_t NoBack2_In = 0;
  std::int32_t Back2_In = 0;
  // The controller's own audio player: the object it sits on, taken at scene
  // start (sounds are played through play(), which uses it). Not scene data.
  SceneObject* audioSource = nullptr;
  std::int32_t door = 0;
  std::string wallNo;  // the current view name
  ObjectRef move;      // the stage
  ObjectRef LeftRightBack;
  ObjectRef conect;
  ObjectRef conect2;  // "ItemManager", from the scene
  ObjectRef conect3;  // "ButtonPassManager", from the scene
  ObjectRef Clear_fadeout;
  ObjectRef Clear_fadein;
  ObjectRef Title_Clear;
  ObjectRef OPENURL_Gamen;
  ObjectRef Congratulation;
  ObjectRef BGM;
  ObjectRef BGM2;
  ObjectRef DoorMove_Go;
  ObjectRef No_Back;
  ObjectRef Fade_Go;
  ObjectRef Fade2_Go;
  ObjectRef Book1_Go;
  ObjectRef PMove_Go;
  ObjectRef Last_Go;
  ImageList DoorMove_Sp;
  ImageList Fade_Sp;
  ImageList Fade2_Sp;
  ImageList Book1_Sp;
  Sound unlock = nullptr;
  Sound open = nullptr;
  Sound get = nullptr;
  Sound push1 = nullptr;
  Sound push2 = nullptr;
  Sound lastunlock = nullptr;
  Sound tetugousi_Oto = nullptr;
  Sound clearsong = nullptr;
  Sound book_Oto = nullptr;
  Sound Gi_Oto = nullptr;
  Sound Kusa_Oto = nullptr;
  Sound Kan_Oto = nullptr;
  Sound Kami_Oto = nullptr;
  Sound Husuma_Oto = nullptr;
  Sound Ki_Oto = nullptr;
  // Once the ending has begun its own tune (clearsong, on BGM2) plays in
  // place of the game's loop (1). Not scene data, but a field, so that a
  // snapshot keeps it: a search that tries the ending puts it back.
  std::int32_t ending_tune = 0;
  // The ending's link to the store page, which ignores a burst of taps.
  LinkButton store_page_link;
  // The setting that keeps the music switch through restarts and new games.
  static constexpr const char* kMusicOffSetting = "music_off";
  // The game's page in the app store, opened from the ending (a setting of
  // the scene data).
  std::string store_page_url;

  // ---- Scene start and frame tick ----
  void start() override;
  void update() override;
  // The back key closes the walkthrough's question, the walkthrough or the
  // menu, the topmost first, as their close buttons would.
  bool back_key() override;

  // ---- Handlers ----
  // Progress reset and the unused second back button.
  void All();
  void AAABack2();

  // Places the stage for the current view; also the delayed call "Display".
  void Display();

  // Turning and stepping back.
  void PushButtonRight();
  void PushButtonLeft();
  void PushButtonBack();

  // Wipes and the door walk.
  void AAAFADE_0();   // room-change wipe (swaps the view half-way)
  void AAAFADE2_0();  // plain wipe
  void AButton_Move();

  // Spots that are not plain zooms (the zoom family is a table in spots.cpp;
  // the passages into the side rooms and the spiral box are another, whose
  // handlers AIropass, AAUzumakipass, AAMigiFusuma, AAUzumakibako and APanel
  // carry out a SpotStep).
  void AAMannaka_modori();
  void AAALastopne();
  void APanelHuta_1();
  void APanelHuta_2();
  void AAAKakeziku2();
  void AAATest();

  // The cells of the views a tap can lead to from the current one, nearest
  // first: back, the spots shown on it (zooms, passages), the other side of its room
  // change, and turning.
  void shown_next(std::vector<const SceneObject*>& out) const override;

  // The saved fields in store-key order: each key with its value.
  struct SavedValue {
    std::string key;
    std::int32_t* value;
  };
  std::vector<SavedValue> saved_values();

 private:
  // Starts a wipe unless the same wipe is running; false when it was.
  bool start_wipe(bool swap);
  // Drops the solved signal of the puzzle controller.
  void clear_signal();
  // Step `step` (1..26) of a wipe; `swap` is the room-change wipe.
  void fade_step(bool swap, int step);
  // Step `step` (1..5) of the door walk.
  void move_step(int step);
  // Zoom spot `index` of the spot table.
  void zoom(std::size_t index);
  // Whether zoom spot `index` may change the view now, and to which view.
  bool zoom_allowed(std::size_t index) const;
  View zoom_view(std::size_t index) const;
  // The view a tap on a spot bound to `handler` leads to now, if it is a
  // zoom spot that changes the view.
  View zoom_target(std::string_view handler) const;
  // What a tap on a passage or the spiral box does now: a cue that says why
  // nothing happens, the room-change wipe, or another view. One decision,
  // which the handler carries out and the views-ahead walk reads.
  struct SpotStep {
    View view;  // the view shown next (for the wipe, its other side)
    bool wipe = false;
    std::optional<Text> cue;
  };
  SpotStep iropass_step() const;      // into the colour-locked room
  SpotStep uzumakipass_step() const;  // into the tea room
  SpotStep migi_fusuma_step() const;  // the right fusuma: the tea room, or locked
  SpotStep uzumakibako_step() const;  // the spiral box: closed, or its lid raised
  SpotStep panel_step() const;        // the panel into the garden
  struct StepSpot {
    std::string_view handler;
    SpotStep (MoveManager::*step)() const;
  };
  static const std::array<StepSpot, 5>& step_spots();
  void take(const SpotStep& step);
  // A passage into a room: the wipe when it is open, else the closed view.
  SpotStep passage(bool is_open, View closed_view) const;
  // The view a tap on a spot bound to `handler` leads to now (a zoom spot or
  // one of the step spots), or none.
  View leads_to(std::string_view handler) const;
  // The other side of the room-change wipe from `view`, or none.
  static View wipe_partner(const std::string& view);
  // The stage's cell of `view`, or nullptr.
  const SceneObject* cell(View view) const;
  // Shows the player the cue `line` (a tap that does nothing says why).
  void cue(Text line);
  void MANNAKA_MODORU();
  void LASTOPEN_1();
  void LASTOPEN_2();

  void add_explore_methods();
  void add_navigation_methods();
  void add_wipe_methods();
  void add_spot_methods();

  struct SavedSlot {
    Store::Slot slot;
    std::int32_t* value;
  };
  std::vector<SavedSlot> saved_;  // resolved at scene start
  // The frame tick draws from the view, the music switch, the close-up
  // locks, the last door and the walkthrough's page alone: while these and
  // the objects it sets are as its last draw left them, drawing again would
  // change nothing. Nor would saving, while the store has not changed since.
  void watch_inputs();
  void draw();
  TickMemo drawn_;
  std::uint64_t saved_revision_ = 0;    // the store's revision after the last save
  std::string placed_view_;             // the view the stage was last placed for
  std::array<bool, 2> wipe_running_{};  // the plain wipe, the room-change wipe
};

}  // namespace karakuri
