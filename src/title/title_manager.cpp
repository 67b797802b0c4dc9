/*
 * Runs the title scene's buttons and the delayed steps they set off. A new game and a continue
 * both pass through begin_game(), which plays a sound, shows Fadewall and schedules the scene
 * request. Date2 follows the stored mark and picks the branch: at 0 a new game starts at once,
 * otherwise NewGameCheck is shown first.
 */
#include "title/title_manager.h"

#include "platform/engine.h"
#include "platform/texts.h"
#include "title/links.h"

namespace karakuri {

namespace {
constexpr const char* kDateKey = "KEY_DATE2";
constexpr double kCoverSeconds = 2.5;
constexpr double kHandOverSeconds = 5.0;
}  // namespace

TitleManager::TitleManager() : Component("TitleManager") {
  declare("Date2", Date2);
  declare("Fadewall", Fadewall);
  declare("NewGameCheck", NewGameCheck);
  declare("Fadeinwall", Fadeinwall);
  declare("GAME", GAME);
  declare("push2", push2);
  declare("song1", song1);
  declare("privacy_url", privacy_url);

  bindable("PushNewGame", &TitleManager::PushNewGame);
  bindable("NewGameCheck_Yes", &TitleManager::NewGameCheck_Yes);
  bindable("NewGameCheck_No", &TitleManager::NewGameCheck_No);
  bindable("PushLoadGame", &TitleManager::PushLoadGame);
  bindable("AAPush_Puraibasi", &TitleManager::AAPush_Puraibasi);
  bindable("Song1", &TitleManager::Song1);
  // invoke() names these two steps by string, so the names here must match those passed in start()
  // and begin_game().
  private_step("FadeinDelete", &TitleManager::FadeinDelete);
  private_step("GAMESCENE", &TitleManager::GAMESCENE);
}

void TitleManager::start() {
  if (engine().store().get(kDateKey, 0) == 1) Date2 = 1;
  audioSource = &object();
  invoke("FadeinDelete", kCoverSeconds);
  // The title hands over to the game scene: it may be built ahead.
  engine().expect_scene("GameScene");
}

void TitleManager::begin_game() {
  play(GAME);
  invoke("GAMESCENE", kHandOverSeconds);
  Fadewall->show();
}

void TitleManager::start_new_game() {
  engine().store().delete_all();
  begin_game();
  Date2 = 1;
  // Has to come after delete_all(), which would wipe the mark again; without it start() would find
  // no saved game next time.
  engine().store().set(kDateKey, 1);
}

void TitleManager::PushNewGame() {
  // Any value but 0 asks first, whereas PushLoadGame continues only at exactly 1.
  if (Date2 != 0) {
    NewGameCheck->show();
    play(push2);
    return;
  }
  start_new_game();
}

void TitleManager::NewGameCheck_Yes() {
  start_new_game();
  NewGameCheck->hide();
}

void TitleManager::NewGameCheck_No() {
  NewGameCheck->hide();
  play(push2);
}

bool TitleManager::back_key() {
  // The null test comes first, so an unset field counts as no question showing and the key is left
  // unused.
  if (!NewGameCheck || !NewGameCheck->active_in_hierarchy()) return false;
  NewGameCheck_No();
  return true;
}

void TitleManager::PushLoadGame() {
  if (Date2 != 1) {
    engine().messages().show(text(Text::NoSavedGame));
    return;
  }
  begin_game();
  NewGameCheck->hide();
}

void TitleManager::AAPush_Puraibasi() { privacy_link_.open(engine(), privacy_url); }

// Tapped again, the song starts over instead of playing twice at once.
void TitleManager::Song1() { restart(song1); }

void TitleManager::FadeinDelete() { Fadeinwall->hide(); }

void TitleManager::GAMESCENE() { engine().request_scene("GameScene"); }

}  // namespace karakuri
