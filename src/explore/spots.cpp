// The spots of every view: taps that zoom into a close-up, enter a room
// through the wipe, or run a short timed sequence.
#include <array>
#include <string_view>

#include "explore/move_manager.h"
#include "inventory/item_manager.h"
#include "platform/engine.h"
#include "platform/texts.h"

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
  int lock;  // the lock whose flag the need reads, or 0
  View view;
  View closed;
  Sound MoveManager::*sound;
};

using M = MoveManager;

constexpr std::array<Zoom, 63> kZooms{{
    {"AHidari", Need::Nothing, 0, "HIDARI", {}, nullptr},
    {"AKakeziku", Need::Nothing, 0, "KAKEZIKU", {}, nullptr},
    {"ADenki1", Need::PanelFirstClear, 0, "DENKI1", {}, nullptr},
    {"ADenki2", Need::PanelFirstClear, 0, "DENKI2", {}, nullptr},
    {"ADesk", Need::PanelFirstClear, 0, "DESK", {}, nullptr},
    {"ANanamepass", Need::Flag, 2, "NANAMEPASSOPEN", "NANAMEPASS", nullptr},
    {"ANanamepassup", Need::Nothing, 0, "NANAMEPASSUP", {}, nullptr},
    {"ATokonoma", Need::PanelFirstClear, 0, "TOKONOMA", {}, nullptr},
    {"AMaru", Need::Nothing, 0, "MARU", {}, nullptr},
    {"ASaikoro1", Need::Nothing, 0, "SAIKORO1", {}, nullptr},
    {"ASaikoro2", Need::Nothing, 0, "SAIKORO2", {}, nullptr},
    {"ASaikoro3", Need::Nothing, 0, "SAIKORO3", {}, nullptr},
    {"ASaikoro4", Need::Nothing, 0, "SAIKORO4", {}, nullptr},
    {"ANidan", Need::Nothing, 0, "NIDAN", {}, nullptr},
    {"ASaikoropass", Need::Flag, 3, "SAIKOROPASSOPEN", "SAIKOROPASS", nullptr},
    {"AKakezikupass", Need::Nothing, 0, "KAKEZIKUPASS", {}, nullptr},
    {"AHosipass", Need::Flag, 5, "HOSIPASSOPEN", "HOSIPASS", nullptr},
    {"AKusi", Need::Nothing, 0, "KUSI", {}, nullptr},
    {"AKusipass", Need::Flag, 6, "KUSIPASSOPEN", "KUSIPASS", nullptr},
    {"AKusipassup", Need::Nothing, 0, "KUSIPASSUP", {}, nullptr},
    {"AMakimono", Need::Nothing, 0, "MAKIMONO", {}, nullptr},
    {"AMakimonoopen", Need::Nothing, 0, "MAKIMONOOPEN", {}, &M::Husuma_Oto},
    {"AZabuton", Need::Nothing, 0, "ZABUTON", {}, nullptr},
    {"AKimonopass", Need::Flag, 7, "KIMONOPASSOPEN", "KIMONOPASS", nullptr},
    {"AMannaka", Need::Nothing, 0, "MANNAKA", {}, nullptr},
    {"AAMigi", Need::Nothing, 0, "MIGI", {}, nullptr},
    {"AAUzumakipassopen", Need::KeyHeld, 0, "UZUMAKIPASSOPEN", {}, &M::Ki_Oto},
    {"AADesk2", Need::Nothing, 0, "DESK2", {}, nullptr},
    {"AAYunomi1", Need::Nothing, 0, "YUNOMI1", {}, nullptr},
    {"AAYunomi2", Need::Nothing, 0, "YUNOMI2", {}, nullptr},
    {"AAYunomi3", Need::Nothing, 0, "YUNOMI3", {}, nullptr},
    {"AAYunomi4", Need::Nothing, 0, "YUNOMI4", {}, nullptr},
    {"AAMigisp", Need::Nothing, 0, "MIGISP", {}, nullptr},
    {"AAYunomipass", Need::Flag, 9, "YUNOMIPASSOPEN", "YUNOMIPASS", &M::Husuma_Oto},
    {"AAYunomipassup", Need::Nothing, 0, "YUNOMIPASSUP", {}, nullptr},
    {"AAKakeziku2", Need::Nothing, 0, "KAKEZIKU2", {}, nullptr},
    {"AAKen", Need::Nothing, 0, "KEN", {}, nullptr},
    {"AAKenup", Need::Nothing, 0, "KEN2", {}, nullptr},
    {"AAKenpass", Need::Flag, 10, "KENPASSOPEN", "KENPASS", nullptr},
    {"AAUtiwapass", Need::Flag, 11, "UTIWAPASSOPEN", "UTIWAPASS", nullptr},
    {"AAUtiwapassup", Need::Nothing, 0, "UTIWAPASSUP", {}, nullptr},
    {"AAMigiDenki", Need::Nothing, 0, "MIGIDENKI", {}, nullptr},
    {"AAMigiDenkipass", Need::Flag, 12, "MIGIDENKIPASSOPEN", "MIGIDENKIPASS", nullptr},
    {"AAMigiDenkipassup", Need::Nothing, 0, "MIGIDENKIPASSUP", {}, nullptr},
    {"AAHurin", Need::Nothing, 0, "HURIN", {}, nullptr},
    {"AAHurinhako", Need::FlagOnly, 13, "HURINHAKO", {}, nullptr},
    {"AAAWaisu", Need::Nothing, 0, "WAISU", {}, nullptr},
    {"AAAGeta", Need::Nothing, 0, "GETA", {}, nullptr},
    {"AAATourou", Need::Nothing, 0, "TOUROU", {}, nullptr},
    {"AAATouroupass", Need::Flag, 14, "TOUROUPASSOPEN", "TOUROUPASS", nullptr},
    {"AAATouroupassup", Need::Nothing, 0, "TOUROUPASSUP", {}, nullptr},
    {"AAAMon", Need::Nothing, 0, "MON", {}, nullptr},
    {"AAAIsidatami", Need::Nothing, 0, "ISIDATAMI", {}, nullptr},
    {"AAAIsidatamipass", Need::Flag, 15, "ISIDATAMIPASSOPEN", "ISIDATAMIPASS", nullptr},
    {"AAAHiraganapass", Need::Flag, 16, "HIRAGANAPASSOPEN", "HIRAGANAPASS", nullptr},
    {"AAAHiraganapassup", Need::Nothing, 0, "HIRAGANAPASSUP", {}, nullptr},
    {"AAAOrbhako", Need::Nothing, 0, "ORBHAKO", {}, nullptr},
    {"AAAOrbhakoopen", Need::Nothing, 0, "ORBHAKOOPEN", {}, &M::Ki_Oto},
    {"AAASasa", Need::Nothing, 0, "SASA", {}, nullptr},
    {"AAALast", Need::Nothing, 0, "LAST", {}, nullptr},
    {"AAAHosi", Need::Nothing, 0, "HOSI", {}, nullptr},
    {"AAAKakeziku", Need::Nothing, 0, "KAKEZIKUUP", {}, nullptr},
    {"AAAUe", Need::Nothing, 0, "UE", {}, nullptr},
}};

// Entry `index` of the inventory's panel slots; a slot the list does not
// have counts as empty.
std::int32_t panel_slot(const ItemManager* items, std::size_t index) {
  if (!items || index >= items->Panel_In[2].size()) return 0;
  return items->Panel_In[2][index];
}

}  // namespace

bool MoveManager::zoom_allowed(std::size_t index) const {
  const Zoom& spot = kZooms[index];
  const ItemManager* items = controller_of<ItemManager>(conect2);
  switch (spot.need) {
    case Need::Nothing:
      return true;
    case Need::PanelFirstClear:
      return panel_slot(items, 0) == 0;
    case Need::KeyHeld:
      return items && items->key_In == 1;
    case Need::Flag:
    case Need::FlagOnly:
      return topen[spot.lock] == 1;
  }
  return true;
}

View MoveManager::zoom_view(std::size_t index) const {
  const Zoom& spot = kZooms[index];
  if (zoom_allowed(index)) return spot.view;
  return spot.need == Need::Flag ? spot.closed : View{};
}

View MoveManager::zoom_target(std::string_view handler) const {
  for (std::size_t i = 0; i < kZooms.size(); ++i)
    if (kZooms[i].handler == handler) return zoom_view(i);
  return {};
}

void MoveManager::zoom(std::size_t index) {
  const Zoom& spot = kZooms[index];
  const bool met = zoom_allowed(index);
  if (View view = zoom_view(index); !view.empty()) wallNo = view;
  if (met && spot.sound) play(this->*spot.sound);
  // A refusal says why: the left room's places are done with, the box is shut.
  if (!met && spot.need == Need::PanelFirstClear) cue(Text::CueDone);
  if (!met && spot.need == Need::FlagOnly) cue(Text::CueLocked);
  Display();
}

void MoveManager::cue(Text line) { engine().messages().show(text(line)); }

// The passages into the rooms behind the sliding doors: the wipe carries the
// player through once the passage is open; otherwise the spot zooms to the
// closed entrance.
MoveManager::SpotStep MoveManager::passage(bool is_open, View closed_view) const {
  if (is_open) return {wipe_partner(wallNo), true, std::nullopt};
  return {closed_view, false, std::nullopt};
}

MoveManager::SpotStep MoveManager::iropass_step() const {
  if (panel_slot(controller_of<ItemManager>(conect2), 1) != 0) return {{}, false, Text::CueRoomClosed};
  return passage(topen[1] == 1, "IROPASS");
}

MoveManager::SpotStep MoveManager::uzumakipass_step() const {
  if (panel_slot(controller_of<ItemManager>(conect2), 1) != 0) return {{}, false, Text::CueRoomClosed};
  return passage(topen[8] == 1, "UZUMAKIPASS");
}

// The right side has two spots of its own: the fusuma leads into the tea room
// once lock 8 is open and says it is locked before; the spiral box always
// shows the box, its lid raised once the key has turned in it.
MoveManager::SpotStep MoveManager::migi_fusuma_step() const {
  if (topen[8] != 1 && panel_slot(controller_of<ItemManager>(conect2), 1) == 0) return {{}, false, Text::CueLocked};
  return uzumakipass_step();
}

MoveManager::SpotStep MoveManager::uzumakibako_step() const {
  const ItemManager* items = controller_of<ItemManager>(conect2);
  return {items && items->key_In == 1 ? View("UZUMAKIPASSOPEN") : View("UZUMAKIPASS"), false, std::nullopt};
}

MoveManager::SpotStep MoveManager::panel_step() const {
  const ItemManager* items = controller_of<ItemManager>(conect2);
  return passage(panel_slot(items, 0) == 1 && panel_slot(items, 1) == 1, "PANEL");
}

const std::array<MoveManager::StepSpot, 5>& MoveManager::step_spots() {
  static const std::array<StepSpot, 5> spots{{
      {"AIropass", &MoveManager::iropass_step},
      {"AAUzumakipass", &MoveManager::uzumakipass_step},
      {"AAMigiFusuma", &MoveManager::migi_fusuma_step},
      {"AAUzumakibako", &MoveManager::uzumakibako_step},
      {"APanel", &MoveManager::panel_step},
  }};
  return spots;
}

void MoveManager::take(const SpotStep& step) {
  if (step.cue) return cue(*step.cue);
  if (step.wipe) {
    if (!start_wipe(true)) return;  // already on the way
    play(Husuma_Oto);
  } else {
    wallNo = step.view;
  }
  Display();
}

View MoveManager::leads_to(std::string_view handler) const {
  if (View view = zoom_target(handler); !view.empty()) return view;
  for (const StepSpot& spot : step_spots())
    if (spot.handler == handler) return (this->*spot.step)().view;
  return {};
}

// The panel returns the player to the middle: the view name changes at once,
// the stage follows 0.2 s later with back blocked meanwhile.
void MoveManager::AAMannaka_modori() {
  const ItemManager* items = controller_of<ItemManager>(conect2);
  if (panel_slot(items, 0) != 1 || panel_slot(items, 1) != 1) return;
  wallNo = View("MANNAKA");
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
  if (!items || items->tama_In[4] != 1) return;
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
  Huta_Go->show();
  play(Ki_Oto);
}

void MoveManager::APanelHuta_2() {
  Huta_Go->hide();
  play(Ki_Oto);
}

// The hidden scroll shows itself to the player who warms it with the hand
// candle (the inventory's use table says which items it takes).
void MoveManager::AAAKakeziku2() {
  const ItemManager* items = controller_of<ItemManager>(conect2);
  if (items && items->ready_for("AAAKakeziku2")) {
    kakure_In = 1;
    wallNo = View("KAKEZIKUUP2");
  } else if (kakure_In == 0) {
    cue(Text::CueNeedsItem);
  }
  Display();
}

void MoveManager::AAATest() {
  topen[8] = 1;
  topen[1] = 1;
}

void MoveManager::add_spot_methods() {
  for (std::size_t i = 0; i < kZooms.size(); ++i) bindable(std::string(kZooms[i].handler), [this, i] { zoom(i); });
  for (const StepSpot& spot : step_spots())
    bindable(std::string(spot.handler), [this, step = spot.step] { take((this->*step)()); });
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
