#include "explore/view_dressing.h"

#include <string_view>

#include "explore/move_manager.h"
#include "inventory/item_manager.h"

namespace karakuri {

namespace {

using M = MoveManager;

// The gate of the garden stands open once its door walk has run to the end.
bool gate_open(const MoveManager& m) {
  return m.DoorMove_Go && m.DoorMove_Sp.size() > 5 && m.DoorMove_Go->shows(m.DoorMove_Sp, 5);
}

// A dressing picture: its field name, and either the lock flag of
// MoveManager it follows or a test of the world.
struct Dressing {
  std::string_view field;
  std::int32_t MoveManager::*flag;
  bool (*test)(const MoveManager&, const ItemManager&);
};

constexpr std::array<Dressing, ViewDressing::kCount> kDressings{{
    {"HidariFusuma_Open", &M::t1open, nullptr},   // HIDARI: the colour-locked fusuma
    {"DeskDrawer_Open", &M::t2open, nullptr},     // DESK: the drawer of slanted tiles
    {"DiceBox_Open", &M::t3open, nullptr},        // NIDAN: the dice box
    {"StarBox_Open", &M::t5open, nullptr},        // NIDAN: the star box
    {"KnobDrawer_Open", &M::t6open, nullptr},     // MARU: the knob cabinet's drawer
    {"Chest_Open", &M::t7open, nullptr},          // TOKONOMA: the kimono chest
    {"MigiFusuma_Open", &M::t8open, nullptr},     // MIGI: the fusuma into the tea room
    {"TeaFusuma_Open", &M::t9open, nullptr},      // MIGISP: the fusuma of the motif buttons
    {"SwordBox_Open", &M::t10open, nullptr},      // DESK2: the sword box
    {"FanCabinet_Open", &M::t11open, nullptr},    // MIGISP: the fan cabinet
    {"LightBox_Open", &M::t12open, nullptr},      // YUNOMIPASSOPEN: the light box
    {"ChimeBox_Open", &M::t13open, nullptr},      // HURIN: the box under the chimes
    {"FireBox_Open", &M::t14open, nullptr},       // TOUROU: the lantern's fire box
    {"Stone_Open", &M::t15open, nullptr},         // WAISU: the lifted triangle stone
    {"KanaPost_Open", &M::t16open, nullptr},      // WAISU: the kana post's door
    {"SpiralBox_Open", nullptr, [](const M&, const ItemManager& i) { return i.key_In == 1; }},  // MIGI: the lid up
    {"Gate_Open", nullptr, [](const M& m, const ItemManager&) { return gate_open(m); }},       // NIWA: the gate
    {"Gate_Through", nullptr, [](const M& m, const ItemManager&) { return gate_open(m); }},    // MON: the doorway
}};

}  // namespace

ViewDressing::ViewDressing() : Component("ViewDressing") {
  for (std::size_t i = 0; i < kCount; ++i) declare(std::string(kDressings[i].field), shown[i]);
  declare("conect", conect);
  declare("conect2", conect2);
}

void ViewDressing::start() {
  conect = find_object("MoveManager");
  conect2 = find_object("ItemManager");
}

void ViewDressing::update() {
  const MoveManager* move = controller_of<MoveManager>(conect);
  const ItemManager* items = controller_of<ItemManager>(conect2);
  if (!move || !items) return;
  for (std::size_t i = 0; i < kCount; ++i) {
    const Dressing& d = kDressings[i];
    bool on = d.flag ? move->*d.flag == 1 : d.test(*move, *items);
    if (shown[i]) shown[i]->set_active(on);
  }
}

}  // namespace karakuri
