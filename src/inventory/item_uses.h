// What every item does where: one row per use of an item, for the spots of
// the inventory itself (one-step uses, the fan, the coin spots, the placing
// board) and for the spots and locks of other controllers that ask for an
// item (the hidden scroll, lock 11, the last door).
//
// A use needs its item held and, unless the row says otherwise, the item's
// slot selected. A slot keeps showing its first item once that is used up,
// so the slot alone never stands in for a later item of the same slot.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/assets.h"

namespace karakuri {

class ItemManager;

namespace items {

// The items of the house by number (slot k holds items k, k + 10, k + 20).
enum Item : int {
  kCranePiece = 1,
  kTurtlePiece = 2,
  kRedCord = 3,
  kGoldCoin = 4,
  kSilverCoin = 5,
  kCopperCoin = 6,
  kPinePiece = 7,
  kIronKey = 8,
  kFan = 9,
  kGlassBall = 10,
  kClapper = 11,
  kHandCandle = 12,
  kBambooPiece = 13,
  kLeftSandal = 14,
  kRightSandal = 15,
  kWishStrip = 16,
  kFoldedNote = 17,
  kGateKey = 18,
};

constexpr int slot_of(int item) { return (item - 1) % 10 + 1; }

enum class Kind {
  Flag,       // a one-step use: raises `flag` and clears the selection
  Fan,        // starts the fan sequence
  Coin,       // puts a coin worth `value` on a coin spot
  Board,      // lays a piece of the slot on the placing board
  Elsewhere,  // another controller's spot or lock; it acts itself
};

enum class Needs {
  Selected,  // the item held and its slot selected
  Held,      // the item held only
  AnyTier,   // the slot selected and holding any of its three items
};

using FlagOf = std::int32_t& (*)(ItemManager&);

struct ItemUse {
  std::string_view handler;  // the spot's handler; coins and board: the family of the handlers
  Kind kind;
  int item;
  Needs needs = Needs::Selected;
  int also_held = 0;       // a further item that must be held, or 0
  FlagOf flag = nullptr;   // Kind::Flag: the world flag, which must still be 0
  std::int32_t value = 0;  // Kind::Coin: what the coin spot holds afterwards
  Sound ItemManager::*sound = nullptr;
  Sound ItemManager::*after = nullptr;  // Kind::Flag: played after the selection is cleared
};

// Rows of one handler are tried in order; the first whose needs hold wins.
extern const std::array<ItemUse, 21> kItemUses;

// The first row of `handler`, or nullptr when no item is used there.
const ItemUse* use_at(std::string_view handler);

}  // namespace items
}  // namespace karakuri
