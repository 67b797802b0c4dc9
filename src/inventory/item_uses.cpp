// ItemManager: using the selected item on a spot, the fan sequence, the
// coin spots and the placing board.
#include <array>
#include <string>
#include <string_view>

#include "explore/move_manager.h"
#include "inventory/item_manager.h"

namespace karakuri {

namespace {

// One way of using an item on a spot: with `slot` selected and the flag
// still 0 (and `needs_item` held, when given), the flag is raised.
struct ItemUse {
  const char* handler;
  int slot;
  std::int32_t ItemManager::*flag;               // a single flag, or
  std::vector<std::int32_t> ItemManager::*list;  // an entry of a list
  int index;
  int needs_item;  // 0: no further condition
  Sound ItemManager::*sound;
  Sound ItemManager::*after;  // played after the selection is cleared, or nullptr
};

// Rows of the same handler are tried in order; the first that matches wins.
constexpr std::array<ItemUse, 11> kItemUses = {{
    {"AKagi_ari", 8, &ItemManager::key_In, nullptr, 0, 0, &ItemManager::unlock, nullptr},
    {"APaku_ari", 10, &ItemManager::tama2_In, nullptr, 0, 0, &ItemManager::push1, nullptr},
    {"AhHurin_ari", 1, &ItemManager::tama3_In, nullptr, 0, 0, &ItemManager::push1, nullptr},
    {"ATanzaku_ari", 6, &ItemManager::tama4_In, nullptr, 0, 0, &ItemManager::push1, nullptr},
    {"AHimo_ari", 3, &ItemManager::tama_In, nullptr, 0, 0, &ItemManager::push1, nullptr},
    {"APanel_ari", 1, nullptr, &ItemManager::Panel1_In, 0, 0, &ItemManager::push1, nullptr},
    {"APanel_ari", 2, nullptr, &ItemManager::Panel1_In, 1, 0, &ItemManager::push1, nullptr},
    {"APanel2_ari", 7, nullptr, &ItemManager::Panel2_In, 0, 0, &ItemManager::push1, &ItemManager::Ki_Oto},
    {"APanel2_ari", 3, nullptr, &ItemManager::Panel2_In, 1, 13, &ItemManager::push1, nullptr},
    {"APanel3_ari", 4, nullptr, &ItemManager::Panel3_In, 0, 0, &ItemManager::Ki_Oto, nullptr},
    {"APanel3_ari", 5, nullptr, &ItemManager::Panel3_In, 1, 0, &ItemManager::Ki_Oto, nullptr},
}};

// What a coin spot holds for the slot whose coin is put there.
constexpr std::array<std::pair<int, std::int32_t>, 3> kCoins = {{{6, 1}, {5, 2}, {4, 3}}};

constexpr double kFanStep = 2.0;

}  // namespace

using inventory::show_if;

void ItemManager::add_use_methods() {
  for (const ItemUse& use : kItemUses)
    if (!method(use.handler)) bindable(use.handler, [this, name = std::string_view(use.handler)] { use_item(name); });
  bindable("AUtiwa_ari", &ItemManager::AUtiwa_ari);
  private_step("UTIWA_1", &ItemManager::UTIWA_1);
  private_step("UTIWA_2", &ItemManager::UTIWA_2);
  for (int n = 1; n <= 3; ++n) bindable("Push_Coin_" + std::to_string(n), [this, n] { Coin_Change(n - 1); });
  for (int n = 1; n <= 6; ++n) bindable("ASet_" + std::to_string(n), [this, n] { SET(n - 1); });
}

void ItemManager::use_item(std::string_view handler) {
  for (const ItemUse& use : kItemUses) {
    if (handler != use.handler || item_Flame_Set != use.slot) continue;
    std::int32_t& flag = use.flag ? this->*use.flag : (this->*use.list)[use.index];
    if (flag != 0 || (use.needs_item && have(use.needs_item) != 1)) continue;
    flag = 1;
    play(this->*use.sound);
    item_Flame_Set = 0;
    Flame_Display();
    if (use.after) play(this->*use.after);
    return;
  }
}

// ---- The fan: two steps of two seconds end in item 17 and its close-up ----

void ItemManager::AUtiwa_ari() {
  if (haveItem17 != 0 || item_Flame_Set != 9) return;
  if (MoveManager* mm = move_manager()) mm->NoBack_In = 1;
  show_if(Utiwa_Go[0], true);
  invoke("UTIWA_1", kFanStep);
}

void ItemManager::UTIWA_1() {
  show_if(Utiwa_Go[1], true);
  invoke("UTIWA_2", kFanStep);
}

void ItemManager::UTIWA_2() {
  if (MoveManager* mm = move_manager()) mm->NoBack_In = 0;
  open_close_up();
  if (About_Item) About_Item->set_picture(about_Item.at(17));
  haveItem17 = 1;
}

// ---- Coin spots: feed lock 7 until it opens ----

void ItemManager::Coin_Change(int coinNo) {
  const MoveManager* mm = move_manager();
  if (mm && mm->t7open != 0) return;
  std::int32_t& spot = Coin_In[coinNo];
  for (auto [slot, coin] : kCoins)
    if (item_Flame_Set == slot && spot == 0) {
      spot = coin;
      play(push1);
      item_Flame_Set = 0;
      Flame_Display();
      return;
    }
  // Taking a coin back keeps the selection.
  if (spot != 0) {
    spot = 0;
    play(push1);
  }
}

// ---- Placing board: pieces of slots 1..3 on six places ----

void ItemManager::SET(int setNo) {
  std::int32_t& place = Set_In[setNo];
  if (place == 0 && item_Flame_Set >= 1 && item_Flame_Set <= 3) {
    place = item_Flame_Set;
  } else if (place != 0) {
    place = 0;
  } else {
    return;
  }
  // The frame is parked by the next frame tick.
  play(push1);
  item_Flame_Set = 0;
}

}  // namespace karakuri
