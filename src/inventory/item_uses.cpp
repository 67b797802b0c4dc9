// ItemManager: using the selected item on a spot, the fan sequence, the
// coin spots and the placing board.
#include <array>
#include <string>
#include <string_view>

#include "explore/move_manager.h"
#include "inventory/item_manager.h"
#include "platform/engine.h"
#include "platform/texts.h"

namespace karakuri {

namespace items {

namespace {
template <std::int32_t ItemManager::*member>
std::int32_t& flag(ItemManager& im) {
  return im.*member;
}
template <int n>
std::int32_t& ball(ItemManager& im) {
  return im.tama_In[n];
}
template <int panel, std::size_t place>
std::int32_t& panel_place(ItemManager& im) {
  return im.Panel_In[panel][place];
}
using IM = ItemManager;
}  // namespace

// clang-format off
const std::array<ItemUse, 21> kItemUses = {{
    // One-step uses: the item raises a world flag once.
    {"AKagi_ari", Kind::Flag, kIronKey, Needs::Selected, 0, flag<&IM::key_In>, 0, &IM::unlock},
    {"APaku_ari", Kind::Flag, kGlassBall, Needs::Selected, 0, ball<2>, 0, &IM::push1},
    {"AhHurin_ari", Kind::Flag, kClapper, Needs::Selected, 0, ball<3>, 0, &IM::push1},
    {"ATanzaku_ari", Kind::Flag, kWishStrip, Needs::Selected, 0, ball<4>, 0, &IM::push1},
    {"AHimo_ari", Kind::Flag, kRedCord, Needs::Selected, 0, ball<1>, 0, &IM::push1},
    {"APanel_ari", Kind::Flag, kCranePiece, Needs::Selected, 0, panel_place<1, 0>, 0, &IM::push1},
    {"APanel_ari", Kind::Flag, kTurtlePiece, Needs::Selected, 0, panel_place<1, 1>, 0, &IM::push1},
    {"APanel2_ari", Kind::Flag, kPinePiece, Needs::Selected, 0, panel_place<2, 0>, 0, &IM::push1, &IM::Ki_Oto},
    {"APanel2_ari", Kind::Flag, kBambooPiece, Needs::Selected, 0, panel_place<2, 1>, 0, &IM::push1},
    {"APanel3_ari", Kind::Flag, kLeftSandal, Needs::Selected, 0, panel_place<3, 0>, 0, &IM::Ki_Oto},
    {"APanel3_ari", Kind::Flag, kRightSandal, Needs::Selected, 0, panel_place<3, 1>, 0, &IM::Ki_Oto},
    // The fan on the ash starts the sequence that gives the folded note.
    {"AUtiwa_ari", Kind::Fan, kFan},
    // The three coins on the coin spots (Push_Coin_1 .. Push_Coin_3).
    {"Push_Coin_", Kind::Coin, kCopperCoin, Needs::Selected, 0, nullptr, 1, &IM::push1},
    {"Push_Coin_", Kind::Coin, kSilverCoin, Needs::Selected, 0, nullptr, 2, &IM::push1},
    {"Push_Coin_", Kind::Coin, kGoldCoin, Needs::Selected, 0, nullptr, 3, &IM::push1},
    // Anything from slots 1 to 3 on the placing board (ASet_1 .. ASet_6).
    {"ASet_", Kind::Board, 1, Needs::AnyTier, 0, nullptr, 0, &IM::push1},
    {"ASet_", Kind::Board, 2, Needs::AnyTier, 0, nullptr, 0, &IM::push1},
    {"ASet_", Kind::Board, 3, Needs::AnyTier, 0, nullptr, 0, &IM::push1},
    // Other controllers' spots and locks.
    {"AAAKakeziku2", Kind::Elsewhere, kHandCandle, Needs::Selected, kFoldedNote},  // the hidden scroll
    {"AButton_Pass_Open11", Kind::Elsewhere, kFan, Needs::Held},                   // lock 11
    {"AApushButton_Door", Kind::Elsewhere, kGateKey},                              // the last door
}};
// clang-format on

// What a tap on an item spot says when no fitting item is selected and the
// place still waits for one.
struct Cue {
  std::string_view handler;
  Text text;
};
constexpr std::array<Cue, 3> kCues{{
    {"AKagi_ari", Text::CueKeyhole},
    {"AHimo_ari", Text::CueRingNeedsCord},
    {"AhHurin_ari", Text::CueChimeSilent},
}};

Text cue_for(std::string_view handler) {
  for (const Cue& cue : kCues)
    if (cue.handler == handler) return cue.text;
  return Text::CueNeedsItem;
}

const ItemUse* use_at(std::string_view handler) {
  for (const ItemUse& use : kItemUses)
    if (use.handler == handler) return &use;
  return nullptr;
}

}  // namespace items

namespace {
constexpr double kFanStep = 2.0;
}  // namespace

using inventory::show_if;
using items::ItemUse;
using items::Kind;
using items::kItemUses;

bool ItemManager::can_use(const ItemUse& use) const {
  if (use.needs == items::Needs::AnyTier) {
    int slot = use.item;
    bool held = haveItem[slot] == 1 || haveItem[slot + 10] == 1 || haveItem[slot + 20] == 1;
    return held && item_Flame_Set == slot;
  }
  if (haveItem[use.item] != 1) return false;
  if (use.needs == items::Needs::Selected && item_Flame_Set != items::slot_of(use.item)) return false;
  return use.also_held == 0 || haveItem[use.also_held] == 1;
}

bool ItemManager::ready_for(std::string_view handler) const {
  const ItemUse* use = items::use_at(handler);
  return use && can_use(*use);
}

void ItemManager::add_use_methods() {
  for (const ItemUse& use : kItemUses)
    if (use.kind == Kind::Flag && !method(use.handler))
      bindable(std::string(use.handler), [this, name = use.handler] { use_item(name); });
  bindable("AUtiwa_ari", &ItemManager::AUtiwa_ari);
  private_step("UTIWA_1", &ItemManager::UTIWA_1);
  private_step("UTIWA_2", &ItemManager::UTIWA_2);
  for (int n = 1; n <= 3; ++n) bindable("Push_Coin_" + std::to_string(n), [this, n] { Coin_Change(n - 1); });
  for (int n = 1; n <= 6; ++n) bindable("ASet_" + std::to_string(n), [this, n] { SET(n - 1); });
}

void ItemManager::use_item(std::string_view handler) {
  bool waiting = false;  // a place of this spot still waits for its item
  for (const ItemUse& use : kItemUses) {
    if (handler != use.handler) continue;
    std::int32_t& flag = use.flag(*this);
    if (flag == 0) waiting = true;
    if (!can_use(use) || flag != 0) continue;
    flag = 1;
    play(this->*use.sound);
    item_Flame_Set = 0;
    Flame_Display();
    if (use.after) play(this->*use.after);
    return;
  }
  if (waiting) engine().messages().show(text(items::cue_for(handler)));
}

// ---- The fan: two steps of two seconds end in item 17 and its close-up ----

void ItemManager::AUtiwa_ari() {
  // The swept tray has nothing more to give.
  if (haveItem[items::kFoldedNote] != 0) {
    engine().messages().show(text(Text::CueDone));
    return;
  }
  if (!ready_for("AUtiwa_ari")) {
    engine().messages().show(text(items::cue_for("AUtiwa_ari")));
    return;
  }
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
  About_Item->set_picture(about_Item.at(items::kFoldedNote));
  haveItem[items::kFoldedNote] = 1;
  announce(items::kFoldedNote);
}

// ---- Coin spots: feed lock 7 until it opens ----

void ItemManager::Coin_Change(int coinNo) {
  const MoveManager* mm = move_manager();
  if (mm && mm->topen[7] != 0) return;
  std::int32_t& spot = Coin_In[coinNo];
  if (spot == 0)
    for (const ItemUse& use : kItemUses)
      if (use.kind == Kind::Coin && can_use(use)) {
        spot = use.value;
        play(this->*use.sound);
        item_Flame_Set = 0;
        Flame_Display();
        bool all_placed = Coin_In[0] != 0 && Coin_In[1] != 0 && Coin_In[2] != 0;
        if (all_placed && tama_In[1] == 0) engine().messages().show(text(Text::CueChestNeedsCord));
        return;
      }
  // Taking a coin back keeps the selection.
  if (spot != 0) {
    spot = 0;
    play(push1);
    engine().messages().show(text(Text::CueCoinTakenBack));
  } else {
    engine().messages().show(text(Text::CueCoinHollow));
  }
}

// ---- Placing board: pieces of slots 1..3 on six places ----

void ItemManager::SET(int setNo) {
  std::int32_t& place = Set_In[setNo];
  const ItemUse* laid = nullptr;
  if (place == 0)
    for (const ItemUse& use : kItemUses)
      if (use.kind == Kind::Board && can_use(use)) laid = &use;
  if (laid) {
    place = laid->item;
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
