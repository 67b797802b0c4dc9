// Every line the player reads in a message (Messages::show), in one table,
// so that another language is one more column of it.
#pragma once

#include <string>

namespace karakuri {

enum class Text {
  SaveFailed,      // a save did not reach the disk; it is tried again
  SaveWorksAgain,  // the saves that failed are written now
  ReadOnly,        // the store can be read but not written
  SecondCopy,      // another copy of the game holds the store
  StoreDamaged,    // the store was damaged: kept aside, started anew
  StoreSalvaged,   // the store was damaged: kept aside, its values read
  StoreNewer,      // a newer version of the game wrote the store
  StoreForeign,    // the store's file belongs to another program
  StoreUnusable,   // the store cannot be opened at all
  Count
};

// The text in the game's language.
const std::string& text(Text id);

}  // namespace karakuri
