/*
 * Keeps the player's view and the progress flags, and shows or hides the scene objects that follow
 * from them. The constructor ties fields and handlers to names; start() then restores the flags
 * from the store, places the first view and registers the fields to watch. After that, update()
 * compares the watched fields, redraws when one has changed and writes the flags back to the
 * store. draw() does not move the stage: that takes a call to Display() once wallNo is set.
 */
#include "explore/move_manager.h"

#include <string_view>

#include "platform/engine.h"
#include "progress/progress.h"

namespace karakuri {

namespace {

// The wall views of the two turning rings; the turn and back buttons sit
// further right on them.
constexpr std::array<View, 8> kWallViews{"WALL_FRONT",  "WALL_RIGHT",  "WALL_BACK",  "WALL_LEFT",
                                         "NWALL_FRONT", "NWALL_RIGHT", "NWALL_BACK", "NWALL_LEFT"};

// Every game scene starts on the front view; it has no back button.
constexpr View kFirstView{"SYOMEN"};

void set_shown(SceneObject* object, bool shown) { object->set_active(shown); }

}  // namespace

MoveManager::MoveManager() : Component("MoveManager") {
  declare("Huta_Go", Huta_Go);
  declare("Menu_Go", Menu_Go);
  declare("KouryakuCheck_Go", KouryakuCheck_Go);
  declare("Kouryaku_Go", Kouryaku_Go);
  declare("BGMON_Go", BGMON_Go);
  declare("BGMOFF_Go", BGMOFF_Go);
  declare("KouryakuPageButton1_Go", KouryakuPageButton1_Go);
  declare("KouryakuPageButton2_Go", KouryakuPageButton2_Go);
  declare("T4OPEN", T4OPEN);
  declare("T4OPEN2", T4OPEN2);
  declare("Kouryaku_Sp", Kouryaku_Sp, kWalkthroughPages);
  declare("BGMOFF_In", BGMOFF_In);
  declare("Kouryaku_In", Kouryaku_In);
  declare("KouryakuPage_In", KouryakuPage_In);
  // topen counts from 1, so topen[4] is declared as "t4open".
  for (int n = 1; n <= topen.count; ++n) declare(numbered_name("t", n, "open"), topen[n]);
  declare("kakure_In", kakure_In);
  declare("last_In", last_In);
  declare("BGM_In", BGM_In);
  declare("NoBack_In", NoBack_In);
  declare("NoBack2_In", NoBack2_In);
  declare("Back2_In", Back2_In);
  declare("door", door);
  declare("ending_tune", ending_tune);
  declare("wallNo", wallNo);
  declare("move", move);
  declare("LeftRightBack", LeftRightBack);
  declare("conect", conect);
  declare("conect2", conect2);
  declare("conect3", conect3);
  declare("Clear_fadeout", Clear_fadeout);
  declare("Clear_fadein", Clear_fadein);
  declare("Title_Clear", Title_Clear);
  declare("OPENURL_Gamen", OPENURL_Gamen);
  declare("Congratulation", Congratulation);
  declare("BGM", BGM);
  declare("BGM2", BGM2);
  declare("DoorMove_Go", DoorMove_Go);
  declare("No_Back", No_Back);
  declare("Fade_Go", Fade_Go);
  declare("Fade2_Go", Fade2_Go);
  declare("Book1_Go", Book1_Go);
  declare("PMove_Go", PMove_Go);
  declare("Last_Go", Last_Go);
  declare("DoorMove_Sp", DoorMove_Sp, kDoorFrames);
  declare("Fade_Sp", Fade_Sp, kFadeFrames);
  declare("Fade2_Sp", Fade2_Sp, kFadeFrames);
  declare("Book1_Sp", Book1_Sp, kBookPages);
  declare("unlock", unlock);
  declare("open", open);
  declare("get", get);
  declare("push1", push1);
  declare("push2", push2);
  declare("lastunlock", lastunlock);
  declare("tetugousi_Oto", tetugousi_Oto);
  declare("clearsong", clearsong);
  declare("book_Oto", book_Oto);
  declare("Gi_Oto", Gi_Oto);
  declare("Kusa_Oto", Kusa_Oto);
  declare("Kan_Oto", Kan_Oto);
  declare("Kami_Oto", Kami_Oto);
  declare("Husuma_Oto", Husuma_Oto);
  declare("Ki_Oto", Ki_Oto);
  declare("store_page_url", store_page_url);

  add_explore_methods();
  add_progress_methods(*this);
}

// The saved progress in the order it is restored and written: the lock
// flags under "KEY_T1OPEN" .. "KEY_T25OPEN", then the hidden scroll and the
// last gate.
std::vector<MoveManager::SavedValue> MoveManager::saved_values() {
  // The entries point at this controller's own fields, so start() and All() change the live flags
  // through them. topen[4], for instance, is paired with "KEY_T4OPEN". A flag added here is
  // restored, saved and cleared with the rest.
  std::vector<SavedValue> saved;
  for (int n = 1; n <= topen.count; ++n) saved.push_back({numbered_name("KEY_T", n, "OPEN"), &topen[n]});
  saved.push_back({"KEY_KAKURE", &kakure_In});
  saved.push_back({"KEY_LAST", &last_In});
  return saved;
}

// The order matters: flags are restored before they are read, and saved_ is filled before
// watch_inputs() goes through it. Clearing saved_ keeps a second start from listing the slots
// twice.
void MoveManager::start() {
  Store& store = engine().store();
  saved_.clear();
  for (auto& [key, value] : saved_values()) {
    saved_.push_back({store.slot(key), value});
    // Only a stored 1 counts.
    if (store.get(saved_.back().slot, 0) == 1) *value = 1;
  }
  // The music switch is a setting of the player's, not of the saved game.
  BGMOFF_In = engine().settings().get(kMusicOffSetting, 0) == 1 ? 1 : 0;
  BGMON_Go->set_active(BGMOFF_In == 0);
  BGMOFF_Go->set_active(BGMOFF_In == 1);
  audioSource = &object();
  wallNo = kFirstView;
  // Display() looks up wallNo, so the view is set first. SYOMEN is in the top row, column 2, which
  // puts the stage at x = -700, y = 0.
  Display();
  if (topen[4] == 1) {
    set_shown(T4OPEN, true);
    set_shown(T4OPEN2, true);
  }
  watch_inputs();
  saved_revision_ = 0;
}

// Lists what decides whether update() has work. Of the saved flags draw() reads just last_In; the
// others are watched because an unchanged set also lets the save be skipped. A field that draw()
// newly depends on belongs here, or its change would not show.
void MoveManager::watch_inputs() {
  drawn_.clear();
  for (const SavedSlot& s : saved_) drawn_.reads(*s.value);
  for (const std::int32_t* v : {&BGMOFF_In, &ending_tune, &NoBack_In, &NoBack2_In, &last_In}) drawn_.reads(*v);
  drawn_.reads(wallNo);
  for (const ObjectRef* ref : {&PMove_Go, &LeftRightBack, &BGM, &BGM2, &No_Back, &Last_Go, &Kouryaku_Go,
                               &KouryakuPageButton1_Go, &KouryakuPageButton2_Go})
    drawn_.reads(*ref);
}

void MoveManager::update() {
  // The draw does not change the fields: when it runs, the fields are as
  // the save below finds them.
  const bool same = drawn_.same();
  if (!same) {
    draw();
    drawn_.ran();
  }
  Store& store = engine().store();
  // The save is skipped only when the watched fields are unchanged and the store still has the
  // revision noted after the last save. Otherwise the fields win: a flag's key written by someone
  // else gets the field's value again.
  if (same && store.revision() == saved_revision_) return;
  store.set_each(saved_);
  saved_revision_ = store.revision();
}

void MoveManager::draw() {
  PMove_Go->set_position(2000, 312, 0);

  bool on_wall = false;
  for (View wall : kWallViews)
    if (wallNo == wall) on_wall = true;
  LeftRightBack->set_position(on_wall ? 0.0f : -500.0f, -170, 0);

  // The game's loop, or the ending's tune once the ending has begun.
  if (BGMOFF_In == 1) {
    set_shown(BGM, false);
    set_shown(BGM2, false);
  }
  if (BGMOFF_In == 0) {
    set_shown(BGM, ending_tune == 0);
    set_shown(BGM2, ending_tune == 1);
  }

  set_shown(No_Back, NoBack_In == 1 || NoBack2_In == 1);
  set_shown(Last_Go, last_In == 1);

  Picture page = Kouryaku_Go ? Kouryaku_Go->picture() : nullptr;
  // The first page hides button 1 and the last page hides button 2; pages between them show both.
  set_shown(KouryakuPageButton1_Go, !same_picture(page, Kouryaku_Sp.at(0)));
  set_shown(KouryakuPageButton2_Go, !same_picture(page, Kouryaku_Sp.at(kWalkthroughPages - 1)));

  set_shown(LeftRightBack, wallNo != kFirstView);
}

// Zeroes the flags in memory only; the next update() notices a change and writes the zeros to the
// store. The music switch is not among them and stays as it is.
void MoveManager::All() {
  for (auto& [key, value] : saved_values()) *value = 0;
}

// Closes at most one thing per call and tells whether it did. The list is in order of precedence:
// with KouryakuCheck_Go and Menu_Go both shown, the first call runs the handler of the former and
// leaves the menu open.
bool MoveManager::back_key() {
  const std::pair<SceneObject*, const char*> kOpen[] = {
      {KouryakuCheck_Go, "AAAAKouryaku_Minai"}, {Kouryaku_Go, "AAAAKouryaku_Close"}, {Menu_Go, "AAAAMenu_close"}};
  for (auto [shown, close] : kOpen)
    if (shown && shown->active_in_hierarchy()) {
      method(close)->run();
      return true;
    }
  return false;
}

void MoveManager::AAABack2() { Back2_In = 1; }

void MoveManager::add_explore_methods() {
  bindable("All", &MoveManager::All);
  bindable("AAABack2", &MoveManager::AAABack2);
  private_step("Display", &MoveManager::Display);
  add_navigation_methods();
  add_wipe_methods();
  add_spot_methods();
}

}  // namespace karakuri
