// The spots of every view: taps that zoom into a close-up, enter a room
// through the wipe, or run a short timed sequence.
#include <array>
#include <string_view>

#include "explore/move_manager.h"
#include "inventory/item_manager.h"

namespace karakuri {

namespace {

// What a zoom spot needs before it changes the view.
enum class Need {
  Nothing,
  PanelFirstClear,  // the first panel slot of the inventory is still empty
  KeyHeld,          // key_In of the inventory is 1
  Flag,             // the lock flag is 1; without it the closed view is set
  FlagOnly,         // the lock flag is 1; without it nothing changes
};

// A zoom spot: the view it sets when its need is met (for Need::Flag, the
// opened view, with `closed` otherwise), and the sound played when the need
// is met.
struct Zoom {
  std::string_view handler;
  Need need;
  std::int32_t MoveManager::*flag;
  std::string_view view;
  std::string_view closed;
  Sound MoveManager::*sound;
};

using M = MoveManager;

constexpr std::array<Zoom, 63> kZooms{{
    {"AHidari", Need::Nothing, nullptr, "HIDARI", {}, nullptr},
    {"AKakeziku", Need::Nothing, nullptr, "KAKEZIKU", {}, nullptr},
    {"ADenki1", Need::PanelFirstClear, nullptr, "DENKI1", {}, nullptr},
    {"ADenki2", Need::PanelFirstClear, nullptr, "DENKI2", {}, nullptr},
    {"ADesk", Need::PanelFirstClear, nullptr, "DESK", {}, nullptr},
    {"ANanamepass", Need::Flag, &M::t2open, "NANAMEPASSOPEN", "NANAMEPASS", nullptr},
    {"ANanamepassup", Need::Nothing, nullptr, "NANAMEPASSUP", {}, nullptr},
    {"ATokonoma", Need::PanelFirstClear, nullptr, "TOKONOMA", {}, nullptr},
    {"AMaru", Need::Nothing, nullptr, "MARU", {}, nullptr},
    {"ASaikoro1", Need::Nothing, nullptr, "SAIKORO1", {}, nullptr},
    {"ASaikoro2", Need::Nothing, nullptr, "SAIKORO2", {}, nullptr},
    {"ASaikoro3", Need::Nothing, nullptr, "SAIKORO3", {}, nullptr},
    {"ASaikoro4", Need::Nothing, nullptr, "SAIKORO4", {}, nullptr},
    {"ANidan", Need::Nothing, nullptr, "NIDAN", {}, nullptr},
    {"ASaikoropass", Need::Flag, &M::t3open, "SAIKOROPASSOPEN", "SAIKOROPASS", nullptr},
    {"AKakezikupass", Need::Nothing, nullptr, "KAKEZIKUPASS", {}, nullptr},
    {"AHosipass", Need::Flag, &M::t5open, "HOSIPASSOPEN", "HOSIPASS", nullptr},
    {"AKusi", Need::Nothing, nullptr, "KUSI", {}, nullptr},
    {"AKusipass", Need::Flag, &M::t6open, "KUSIPASSOPEN", "KUSIPASS", nullptr},
    {"AKusipassup", Need::Nothing, nullptr, "KUSIPASSUP", {}, nullptr},
    {"AMakimono", Need::Nothing, nullptr, "MAKIMONO", {}, nullptr},
    {"AMakimonoopen", Need::Nothing, nullptr, "MAKIMONOOPEN", {}, &M::Husuma_Oto},
    {"AZabuton", Need::Nothing, nullptr, "ZABUTON", {}, nullptr},
    {"AKimonopass", Need::Flag, &M::t7open, "KIMONOPASSOPEN", "KIMONOPASS", nullptr},
    {"AMannaka", Need::Nothing, nullptr, "MANNAKA", {}, nullptr},
    {"AAMigi", Need::Nothing, nullptr, "MIGI", {}, nullptr},
    {"AAUzumakipassopen", Need::KeyHeld, nullptr, "UZUMAKIPASSOPEN", {}, &M::Ki_Oto},
    {"AADesk2", Need::Nothing, nullptr, "DESK2", {}, nullptr},
    {"AAYunomi1", Need::Nothing, nullptr, "YUNOMI1", {}, nullptr},
    {"AAYunomi2", Need::Nothing, nullptr, "YUNOMI2", {}, nullptr},
    {"AAYunomi3", Need::Nothing, nullptr, "YUNOMI3", {}, nullptr},
    {"AAYunomi4", Need::Nothing, nullptr, "YUNOMI4", {}, nullptr},
    {"AAMigisp", Need::Nothing, nullptr, "MIGISP", {}, nullptr},
    {"AAYunomipass", Need::Flag, &M::t9open, "YUNOMIPASSOPEN", "YUNOMIPASS", &M::Husuma_Oto},
    {"AAYunomipassup", Need::Nothing, nullptr, "YUNOMIPASSUP", {}, nullptr},
    {"AAKakeziku2", Need::Nothing, nullptr, "KAKEZIKU2", {}, nullptr},
    {"AAKen", Need::Nothing, nullptr, "KEN", {}, nullptr},
    {"AAKenup", Need::Nothing, nullptr, "KEN2", {}, nullptr},
    {"AAKenpass", Need::Flag, &M::t10open, "KENPASSOPEN", "KENPASS", nullptr},
    {"AAUtiwapass", Need::Flag, &M::t11open, "UTIWAPASSOPEN", "UTIWAPASS", nullptr},
    {"AAUtiwapassup", Need::Nothing, nullptr, "UTIWAPASSUP", {}, nullptr},
    {"AAMigiDenki", Need::Nothing, nullptr, "MIGIDENKI", {}, nullptr},
    {"AAMigiDenkipass", Need::Flag, &M::t12open, "MIGIDENKIPASSOPEN", "MIGIDENKIPASS", nullptr},
    {"AAMigiDenkipassup", Need::Nothing, nullptr, "MIGIDENKIPASSUP", {}, nullptr},
    {"AAHurin", Need::Nothing, nullptr, "HURIN", {}, nullptr},
    {"AAHurinhako", Need::FlagOnly, &M::t13open, "HURINHAKO", {}, nullptr},
    {"AAAWaisu", Need::Nothing, nullptr, "WAISU", {}, nullptr},
    {"AAAGeta", Need::Nothing, nullptr, "GETA", {}, nullptr},
    {"AAATourou", Need::Nothing, nullptr, "TOUROU", {}, nullptr},
    {"AAATouroupass", Need::Flag, &M::t14open, "TOUROUPASSOPEN", "TOUROUPASS", nullptr},
    {"AAATouroupassup", Need::Nothing, nullptr, "TOUROUPASSUP", {}, nullptr},
    {"AAAMon", Need::Nothing, nullptr, "MON", {}, nullptr},
    {"AAAIsidatami", Need::Nothing, nullptr, "ISIDATAMI", {}, nullptr},
    {"AAAIsidatamipass", Need::Flag, &M::t15open, "ISIDATAMIPASSOPEN", "ISIDATAMIPASS", nullptr},
    {"AAAHiraganapass", Need::Flag, &M::t16open, "HIRAGANAPASSOPEN", "HIRAGANAPASS", nullptr},
    {"AAAHiraganapassup", Need::Nothing, nullptr, "HIRAGANAPASSUP", {}, nullptr},
    {"AAAOrbhako", Need::Nothing, nullptr, "ORBHAKO", {}, nullptr},
    {"AAAOrbhakoopen", Need::Nothing, nullptr, "ORBHAKOOPEN", {}, &M::Ki_Oto},
    {"AAASasa", Need::Nothing, nullptr, "SASA", {}, nullptr},
    {"AAALast", Need::Nothing, nullptr, "LAST", {}, nullptr},
    {"AAAHosi", Need::Nothing, nullptr, "HOSI", {}, nullptr},
    {"AAAKakeziku", Need::Nothing, nullptr, "KAKEZIKUUP", {}, nullptr},
    {"AAAUe", Need::Nothing, nullptr, "UE", {}, nullptr},
}};

// Entry `index` of the inventory's panel slots; a slot the list does not
// have counts as empty.
std::int32_t panel_slot(const ItemManager* items, std::size_t index) {
  if (!items || index >= items->Panel2_In.size()) return 0;
  return items->Panel2_In[index];
}

}  // namespace

void MoveManager::zoom(std::size_t index) {
  const Zoom& spot = kZooms[index];
  const ItemManager* items = controller_of<ItemManager>(conect2);
  bool met = true;
  switch (spot.need) {
    case Need::Nothing:
      break;
    case Need::PanelFirstClear:
      met = panel_slot(items, 0) == 0;
      break;
    case Need::KeyHeld:
      met = items && items->key_In == 1;
      break;
    case Need::Flag:
    case Need::FlagOnly:
      met = this->*spot.flag == 1;
      break;
  }
  if (met)
    wallNo = spot.view;
  else if (spot.need == Need::Flag)
    wallNo = spot.closed;
  if (met && spot.sound) play(this->*spot.sound);
  Display();
}

// The passages into the rooms behind the sliding doors: the wipe carries the
// player through once the passage is open; otherwise the spot zooms to the
// closed entrance.
void MoveManager::enter_room(bool passage_open, const char* closed_view) {
  if (passage_open) {
    AAAFADE_0();
    play(Husuma_Oto);
  } else {
    wallNo = closed_view;
  }
  Display();
}

void MoveManager::AIropass() {
  if (panel_slot(controller_of<ItemManager>(conect2), 1) != 0) return;
  enter_room(t1open == 1, "IROPASS");
}

void MoveManager::AAUzumakipass() {
  if (panel_slot(controller_of<ItemManager>(conect2), 1) != 0) return;
  enter_room(t8open == 1, "UZUMAKIPASS");
}

void MoveManager::APanel() {
  const ItemManager* items = controller_of<ItemManager>(conect2);
  enter_room(panel_slot(items, 0) == 1 && panel_slot(items, 1) == 1, "PANEL");
}

// The panel returns the player to the middle: the view name changes at once,
// the stage follows 0.2 s later with back blocked meanwhile.
void MoveManager::AAMannaka_modori() {
  const ItemManager* items = controller_of<ItemManager>(conect2);
  if (panel_slot(items, 0) != 1 || panel_slot(items, 1) != 1) return;
  wallNo = "MANNAKA";
  play(unlock);
  NoBack_In = 1;
  invoke("MANNAKA_MODORU", 0.2);
}

void MoveManager::MANNAKA_MODORU() {
  Display();
  NoBack_In = 0;
}

// The last gate: 1 s after the tap the wipe starts (from "SASA" it leads to
// "LAST"), 3 s after it the gate stays open for good.
void MoveManager::AAALastopne() {
  const ItemManager* items = controller_of<ItemManager>(conect2);
  if (!items || items->tama4_In != 1) return;
  NoBack_In = 1;
  invoke("LASTOPEN_1", 1.0);
}

void MoveManager::LASTOPEN_1() {
  AAAFADE_0();
  invoke("LASTOPEN_2", 2.0);
}

void MoveManager::LASTOPEN_2() {
  last_In = 1;
  NoBack_In = 0;
}

void MoveManager::APanelHuta_1() {
  if (Huta_Go) Huta_Go->show();
  play(Ki_Oto);
}

void MoveManager::APanelHuta_2() {
  if (Huta_Go) Huta_Go->hide();
  play(Ki_Oto);
}

// The hidden scroll shows itself to the player holding items 12 and 17 with
// slot 2 selected.
void MoveManager::AAAKakeziku2() {
  const ItemManager* items = controller_of<ItemManager>(conect2);
  if (items && items->haveItem12 == 1 && items->item_Flame_Set == 2 && items->haveItem17 == 1) {
    kakure_In = 1;
    wallNo = "KAKEZIKUUP2";
  }
  Display();
}

void MoveManager::AAATest() {
  t8open = 1;
  t1open = 1;
}

void MoveManager::add_spot_methods() {
  for (std::size_t i = 0; i < kZooms.size(); ++i) bindable(std::string(kZooms[i].handler), [this, i] { zoom(i); });
  bindable("AIropass", &MoveManager::AIropass);
  bindable("AAUzumakipass", &MoveManager::AAUzumakipass);
  bindable("APanel", &MoveManager::APanel);
  bindable("AAMannaka_modori", &MoveManager::AAMannaka_modori);
  private_step("MANNAKA_MODORU", &MoveManager::MANNAKA_MODORU);
  bindable("AAALastopne", &MoveManager::AAALastopne);
  private_step("LASTOPEN_1", &MoveManager::LASTOPEN_1);
  private_step("LASTOPEN_2", &MoveManager::LASTOPEN_2);
  bindable("APanelHuta_1", &MoveManager::APanelHuta_1);
  bindable("APanelHuta_2", &MoveManager::APanelHuta_2);
  bindable("AAAKakeziku2", &MoveManager::AAAKakeziku2);
  bindable("AAATest", &MoveManager::AAATest);
}

}  // namespace karakuri
