// Every line the player reads in a message (Messages::show), in one table
// of Japanese texts; the other languages come from the catalogues
// (content/locale/LANG.po), where each text's msgid is its Japanese.
#pragma once

#include <string>
#include <vector>

#include "platform/catalogue.h"
#include "platform/settings.h"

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
  NoSavedGame,     // continue pressed with no saved game
  ItemFound,       // an item picked up: "{}" is its name
  // The names of items 1 .. 18, in item order.
  Item1,
  Item2,
  Item3,
  Item4,
  Item5,
  Item6,
  Item7,
  Item8,
  Item9,
  Item10,
  Item11,
  Item12,
  Item13,
  Item14,
  Item15,
  Item16,
  Item17,
  Item18,
  // What each of locks 1 .. 16 opened, in lock order.
  Lock1,
  Lock2,
  Lock3,
  Lock4,
  Lock5,
  Lock6,
  Lock7,
  Lock8,
  Lock9,
  Lock10,
  Lock11,
  Lock12,
  Lock13,
  Lock14,
  Lock15,
  Lock16,
  // Cues for a tap that does nothing because something is missing or locked.
  CueLocked,          // a door or box that a lock keeps shut
  CueNeedsItem,       // a place that wants an item (none fitting is selected)
  CueKeyhole,         // the spiral box's keyhole without the key
  CueRingNeedsCord,   // the chest's bare ring
  CueChestNeedsCord,  // the three coins placed, the ring still bare
  CueCoinHollow,      // an empty coin hollow without a coin selected
  CueCoinTakenBack,   // a placed coin taken back out of its hollow
  CueChimeSilent,     // the blue chime without its clapper
  CueDone,            // a place of the left room, closed once its work is done
  CueRoomClosed,      // a side room, closed once the garden is open
  // The game's own adverts (drawn when the build has no advert picture).
  AdName,     // the game's name on the card and the banner
  AdBanner,   // the banner's line
  AdCard,     // the card's line
  AdvertTag,  // the small mark on a full-screen advert
  Count
};

// Entry `n` (from 1) of a numbered run of texts that starts at `first`:
// nth(Text::Item1, 3) is Text::Item3.
constexpr Text nth(Text first, int n) { return static_cast<Text>(static_cast<int>(first) + n - 1); }

// The text in the game's language: the catalogue's translation, or the
// Japanese where it has none. A copy: the language may switch on the game's
// thread while a search in the background reads texts (the language and
// its catalogue are guarded by a lock).
std::string text(Text id);
// The Japanese of a text.
const std::string& japanese_text(Text id);
// The text with its "{}" replaced by `value`.
std::string text(Text id, const std::string& value);
// A Japanese text of the content files (the hint texts) in the game's
// language: its catalogue entry (without a context), or the Japanese.
std::string content_text(const std::string& ja);

// The language the texts are in from now on, with its catalogue (for
// Japanese the catalogue is not needed and may be empty).
void set_text_language(Language language, Catalogue catalogue);
Language text_language();

// The catalogue of `language` in the content folder `content_dir`
// (locale/LANG.po). Japanese needs none: an empty catalogue. On a fault
// returns false with `error` naming the file and line.
// The player's language is a setting (outside the saved game, so saves
// stay the same in every language): 1 Japanese, 2 English; unset, the
// system's preferred locales decide.
inline constexpr const char* kLanguageSetting = "language";
Language chosen_language(const Settings& settings, const std::vector<std::string>& locales);
void keep_language(Settings& settings, Language language);

// The menu's language switch: the other language from now on, kept in
// `settings`, its catalogue read from `content_dir`. On a fault (a catalogue
// that cannot be read) returns false with `error`; what was read serves.
bool switch_language(Settings& settings, const std::string& content_dir, std::string& error);

bool read_language(const std::string& content_dir, Language language, Catalogue& catalogue, std::string& error);

}  // namespace karakuri
