#include "explore/view_dressing.h"

#include <string_view>

#include "explore/move_manager.h"
#include "inventory/item_manager.h"

namespace karakuri {

namespace {

using M = MoveManager;

// The gate of the garden stands open once its door walk has run to the end.
bool gate_open(const MoveManager& m) { return m.DoorMove_Go->shows(m.DoorMove_Sp, MoveManager::kDoorFrames - 1); }

// A dressing picture: its field name, and either the lock (from 1) whose
// flag it follows or, for 0, a test of the world.
struct Dressing {
  std::string_view field;
  int lock;
  bool (*test)(const MoveManager&, const ItemManager&);
};

constexpr std::array<Dressing, ViewDressing::kCount> kDressings{{
    {"HidariFusuma_Open", 1, nullptr},  // HIDARI: the colour-locked fusuma
    {"DeskDrawer_Open", 2, nullptr},    // DESK: the drawer of slanted tiles
    {"DiceBox_Open", 3, nullptr},       // NIDAN: the dice box
    {"StarBox_Open", 5, nullptr},       // NIDAN: the star box
    {"KnobDrawer_Open", 6, nullptr},    // MARU: the knob cabinet's drawer
    {"Chest_Open", 7, nullptr},         // TOKONOMA: the kimono chest
    {"MigiFusuma_Open", 8, nullptr},    // MIGI: the fusuma into the tea room
    {"TeaFusuma_Open", 9, nullptr},     // MIGISP: the fusuma of the motif buttons
    {"SwordBox_Open", 10, nullptr},     // DESK2: the sword box
    {"FanCabinet_Open", 11, nullptr},   // MIGISP: the fan cabinet
    {"LightBox_Open", 12, nullptr},     // YUNOMIPASSOPEN: the light box
    {"ChimeBox_Open", 13, nullptr},     // HURIN: the box under the chimes
    {"FireBox_Open", 14, nullptr},      // TOUROU: the lantern's fire box
    {"Stone_Open", 15, nullptr},        // WAISU: the lifted triangle stone
    {"KanaPost_Open", 16, nullptr},     // WAISU: the kana post's door
    {"SpiralBox_Open", 0, [](const M&, const ItemManager& i) { return i.key_In == 1; }},  // MIGI: the lid up
    {"Gate_Open", 0, [](const M& m, const ItemManager&) { return gate_open(m); }},        // NIWA: the gate
    {"Gate_Through", 0, [](const M& m, const ItemManager&) { return gate_open(m); }},     // MON: the doorway
}};

}  // namespace

ViewDressing::ViewDressing() : Component("ViewDressing") {
  for (std::size_t i = 0; i < kCount; ++i) declare(std::string(kDressings[i].field), shown[i]);
  declare("conect", conect);
  declare("conect2", conect2);
}

void ViewDressing::watch_inputs(const MoveManager* move, const ItemManager* items) {
  drawn_.clear();
  drawn_.reads_fields(*this);
  move_ = move;
  items_ = items;
  if (move) {
    for (const std::int32_t& lock : move->topen) drawn_.reads(lock);
    drawn_.reads(move->DoorMove_Go);  // its picture: the gate's door walk
  }
  if (items) drawn_.reads(items->key_In);
}

void ViewDressing::update() {
  if (drawn_.same()) return;
  const MoveManager* move = controller_of<MoveManager>(conect);
  const ItemManager* items = controller_of<ItemManager>(conect2);
  if (move != move_ || items != items_ || move_ == nullptr) {
    watch_inputs(move, items);
    drawn_.same();  // takes the values read anew, for ran()
  }
  if (move && items)
    for (std::size_t i = 0; i < kCount; ++i) {
      const Dressing& d = kDressings[i];
      bool on = d.lock != 0 ? move->topen[d.lock] == 1 : d.test(*move, *items);
      shown[i]->set_active(on);
    }
  drawn_.ran();
}

}  // namespace karakuri
