#include "progress/progress.h"

#include <array>
#include <cstdint>
#include <iostream>
#include <memory>
#include <string>

#include "explore/move_manager.h"
#include "inventory/item_manager.h"
#include "platform/engine.h"
#include "platform/texts.h"
#include "puzzles/button_pass_manager.h"
#include "title/links.h"

namespace karakuri {

namespace {

using Flag = std::int32_t MoveManager::*;

constexpr double kStageDelay = 0.18;      // an opened lock's view follows this long after the tap
constexpr double kRevealDelay = 2;        // lock 4: wipe start to the reveal
constexpr double kWalkthroughWait = 2.5;  // "look" to the walkthrough opening
constexpr double kClearTitleDelay = 4.5;  // ending: door tap to the game-clear title
constexpr double kEndingStepDelay = 4;    // ending: between its later screens
constexpr std::int32_t kLastPage = MoveManager::kWalkthroughPages - 1;
constexpr std::int32_t kBookPages = MoveManager::kBookPages;

// One lock: the solved signal it expects, what else must hold, the view it
// opens onto and its sound. A lock that needs an item has a row in the
// inventory's use table under its handler's name.
struct Lock {
  std::int32_t signal;  // ignored when `coins` is set
  bool coins;           // lock 7: the coin spots and the ball instead of the signal
  int needs_lock;       // another lock that must be open first, or 0
  Flag needs_open;      // a world flag of exploration that must be 1 (the hidden scroll), or nullptr
  View view;            // empty: lock 4 reveals two objects behind a wipe instead
  Sound MoveManager::*sound;
};

// Lock n is row n - 1 and sets the flag of lock n.
constexpr std::array<Lock, 16> kLocks{{
    {5, false, 0, nullptr, "HIDARI", &MoveManager::unlock},
    {1, false, 0, nullptr, "NANAMEPASSOPEN", &MoveManager::unlock},
    {6, false, 0, nullptr, "SAIKOROPASSOPEN", &MoveManager::unlock},
    {5, false, 0, nullptr, {}, &MoveManager::unlock},
    {1, false, 4, nullptr, "HOSIPASSOPEN", &MoveManager::unlock},
    {4, false, 5, nullptr, "KUSIPASSOPEN", &MoveManager::unlock},
    {0, true, 0, nullptr, "KIMONOPASSOPEN", &MoveManager::unlock},
    {5, false, 0, nullptr, "MIGI", &MoveManager::unlock},
    {4, false, 0, nullptr, "YUNOMIPASSOPEN", &MoveManager::Husuma_Oto},
    {6, false, 0, nullptr, "KENPASSOPEN", &MoveManager::unlock},
    {1, false, 0, nullptr, "UTIWAPASSOPEN", &MoveManager::unlock},
    {1, false, 0, nullptr, "MIGIDENKIPASSOPEN", &MoveManager::unlock},
    {6, false, 0, &MoveManager::kakure_In, "HURINHAKO", &MoveManager::unlock},
    {1, false, 0, nullptr, "TOUROUPASSOPEN", &MoveManager::unlock},
    {5, false, 0, nullptr, "ISIDATAMIPASSOPEN", &MoveManager::unlock},
    {1, false, 14, nullptr, "HIRAGANAPASSOPEN", &MoveManager::unlock},
}};

ItemManager* items(const MoveManager& m) { return controller_of<ItemManager>(m.conect2); }
ButtonPassManager* puzzles(const MoveManager& m) { return controller_of<ButtonPassManager>(m.conect3); }

void show(SceneObject* object) { object->show(); }
void hide(SceneObject* object) { object->hide(); }

// Lock 7 opens when the coin spots 1, 2, 3 hold the coins 3, 2, 1 and the
// ball has been placed.
bool coins_in_place(const ItemManager* inventory) {
  if (!inventory || inventory->Coin_In.size() < 3) return false;
  const auto& coin = inventory->Coin_In;
  return coin[0] == 3 && coin[1] == 2 && coin[2] == 1 && inventory->tama_In[1] == 1;
}

std::string lock_handler(int n) { return "AButton_Pass_Open" + std::to_string(n); }

void open_lock(MoveManager& m, int n) {
  const Lock& lock = kLocks[static_cast<std::size_t>(n - 1)];
  ButtonPassManager* board = puzzles(m);
  ItemManager* inventory = items(m);
  if (m.topen[n] != 0) return;
  if (lock.coins) {
    if (!coins_in_place(inventory)) return;
  } else if (!board || board->buttonNo != lock.signal) {
    return;
  }
  if (lock.needs_lock && m.topen[lock.needs_lock] != 1) return;
  if (lock.needs_open && m.*lock.needs_open != 1) return;
  std::string handler = lock_handler(n);
  if (items::use_at(handler) && (!inventory || !inventory->ready_for(handler))) return;

  if (!lock.view.empty()) {
    m.wallNo = lock.view;
    m.invoke("Display", kStageDelay);
  } else {
    m.invoke("T4OPEN_1", kStageDelay);
  }
  m.play(m.*lock.sound);
  m.engine().messages().show(text(nth(Text::Lock1, n)));
  m.topen[n] = 1;
  if (board) board->buttonNo = 0;
  if (lock.view.empty()) m.NoBack_In = 1;
}

void add_lock_methods(MoveManager& m) {
  for (int n = 1; n <= static_cast<int>(kLocks.size()); ++n) m.bindable(lock_handler(n), [&m, n] { open_lock(m, n); });
  m.private_step("T4OPEN_1", [&m] {
    m.AAAFADE_0();
    m.invoke("T4OPEN_2", kRevealDelay);
  });
  m.private_step("T4OPEN_2", [&m] {
    m.NoBack_In = 0;
    show(m.T4OPEN);
    show(m.T4OPEN2);
  });
}

void add_menu_methods(MoveManager& m) {
  m.bindable("AAAAMenu_open", [&m] {
    show(m.Menu_Go);
    m.play(m.Kan_Oto);
  });
  m.bindable("AAAAMenu_close", [&m] {
    hide(m.Menu_Go);
    m.play(m.Kan_Oto);
  });
  m.bindable("AAAABGM_ONOFF", [&m] {
    bool was_off = m.BGMOFF_In != 0;
    m.BGMOFF_In = was_off ? 0 : 1;
    m.BGMON_Go->set_active(was_off);
    m.BGMOFF_Go->set_active(!was_off);
    m.engine().settings().set(MoveManager::kMusicOffSetting, m.BGMOFF_In);
  });
  // The language switch: the messages change at once; the desktop game sees
  // the new language and draws the pictures of it.
  m.bindable("AAAALanguage", [&m] {
    std::string error;
    if (!switch_language(m.engine().settings(), m.engine().content().dir(), error))
      std::cerr << "karakuri: " << error << "\n";
    m.play(m.Kan_Oto);
  });
  // An older music switch: it only flips its own flag, which nothing reads.
  m.bindable("AABgmOnOff", [&m] { m.BGM_In = m.BGM_In == 0 ? 1 : 0; });
}

void open_walkthrough(MoveManager& m) {
  show(m.Kouryaku_Go);
  m.play(m.Kami_Oto);
}

// Turns the walkthrough by `step` pages. The page buttons are hidden on the
// first and last page, but two taps within one frame both arrive before the
// frame tick hides a button, so the page is kept within 0..23 here as well.
void turn_walkthrough(MoveManager& m, std::int32_t step) {
  std::int32_t page = m.KouryakuPage_In + step;
  if (page < 0 || page > kLastPage) return;
  m.KouryakuPage_In = page;
  m.Kouryaku_Go->set_picture(m.Kouryaku_Sp.at(static_cast<std::size_t>(page)));
  m.play(m.Kami_Oto);
}

void add_walkthrough_methods(MoveManager& m) {
  m.bindable("AAAAKouryaku_Check", [&m] {
    if (m.Kouryaku_In == 1)
      open_walkthrough(m);
    else
      show(m.KouryakuCheck_Go);
    m.play(m.Kami_Oto);
  });
  m.bindable("AAAAKouryaku_Miru", [&m] {
    m.NoBack_In = 1;
    m.invoke("KOURYAKU", kWalkthroughWait);
  });
  m.private_step("KOURYAKU", [&m] {
    m.NoBack_In = 0;
    m.Kouryaku_In = 1;
    open_walkthrough(m);
    hide(m.KouryakuCheck_Go);
  });
  m.bindable("AAAAKouryaku_Minai", [&m] {
    hide(m.KouryakuCheck_Go);
    m.play(m.Kami_Oto);
  });
  m.bindable("AAAAKouryaku_Open", [&m] { open_walkthrough(m); });
  m.bindable("AAAAKouryaku_Close", [&m] {
    hide(m.Kouryaku_Go);
    m.play(m.Kami_Oto);
  });
  m.bindable("AAAAKouryakuPage1", [&m] { turn_walkthrough(m, -1); });
  m.bindable("AAAAKouryakuPage2", [&m] { turn_walkthrough(m, +1); });
}

// The book keeps no page number: the page is whichever entry is shown. A
// picture that is none of the pages is left alone.
void turn_book(MoveManager& m, std::int32_t step) {
  for (std::int32_t page = 0; page < kBookPages; ++page)
    if (m.Book1_Go->shows(m.Book1_Sp, static_cast<std::size_t>(page))) {
      std::int32_t next = (page + step + kBookPages) % kBookPages;
      m.Book1_Go->set_picture(m.Book1_Sp.at(static_cast<std::size_t>(next)));
      break;
    }
  m.play(m.book_Oto);
}

void add_book_methods(MoveManager& m) {
  m.bindable("AAPush_Book1_1", [&m] { turn_book(m, +1); });
  m.bindable("AAPush_Book1_2", [&m] { turn_book(m, -1); });
}

// The last door opens with the gate key held and selected.
bool holds_door_item(const MoveManager& m) {
  const ItemManager* inventory = items(m);
  return inventory && inventory->ready_for("AApushButton_Door");
}

void add_ending_methods(MoveManager& m) {
  m.bindable("AApushButton_Door", [&m] {
    if (m.door == 0 && holds_door_item(m)) {
      m.door = 1;
      m.play(m.lastunlock);
    } else if (m.door == 1) {
      if (m.ending_tune == 0) {
        m.BGM2->set_music(m.clearsong);
        m.ending_tune = 1;
      }
      show(m.Clear_fadeout);
      m.invoke("CLEAR_Display", kClearTitleDelay);
    }
  });
  m.private_step("CLEAR_Display", [&m] {
    m.Title_Clear->set_position(500, 0, 0);
    show(m.Clear_fadein);
    m.invoke("congratulation", kEndingStepDelay);
  });
  m.private_step("congratulation", [&m] {
    show(m.Congratulation);
    m.invoke("OPENURL", kEndingStepDelay);
  });
  m.private_step("OPENURL", [&m] { show(m.OPENURL_Gamen); });
  m.bindable("AAPush_Another", [&m] { m.engine().request_scene("TitleScene"); });

  m.bindable("AAPush_Review", [&m] { m.store_page_link.open(m.engine(), m.store_page_url); });
}

}  // namespace

void add_progress_methods(MoveManager& manager) {
  add_lock_methods(manager);
  add_menu_methods(manager);
  add_walkthrough_methods(manager);
  add_book_methods(manager);
  add_ending_methods(manager);
}

}  // namespace karakuri
