// Translations of the game's texts, read from gettext PO catalogues
// (content/locale/LANG.po beside the template karakuri.pot), the format that
// translators' tools read and write.
//
// The Japanese text is the msgid; a msgctxt tells apart the same Japanese
// in two places (a picture's texts carry the picture's name). An entry whose
// msgstr is empty, or an entry that is missing, is not translated: the game
// shows the Japanese.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace karakuri {

// The languages the game speaks.
enum class Language { Japanese, English };

// "ja" or "en".
const char* language_code(Language language);
// The language of a code "ja" or "en"; false for anything else.
bool language_from_code(std::string_view code, Language& language);
// The language for the system's preferred locales, best first ("ja_JP",
// "en-US", "de"): the first that is Japanese or English decides; English
// when none is.
Language language_for_locales(const std::vector<std::string>& locales);

struct CatalogueEntry {
  std::string context;  // msgctxt, or empty
  std::string id;       // msgid: the Japanese
  std::string text;     // msgstr: the translation, or empty
  int line = 0;         // where the entry starts in its file
};

class Catalogue {
 public:
  // Reads PO text. On a fault returns false and sets `error` to a message
  // naming the line; the entries read before it are kept.
  bool parse(std::string_view po, std::string& error);
  // Reads a PO file; `error` names the file.
  bool read(const std::string& path, std::string& error);

  // The translation of `id` in `context`, or nothing (null) when there is
  // none.
  const std::string* find(std::string_view context, std::string_view id) const;
  // Every entry, in file order (the header entry, whose msgid is empty, is
  // left out).
  const std::vector<CatalogueEntry>& entries() const { return entries_; }

 private:
  std::vector<CatalogueEntry> entries_;
  std::map<std::pair<std::string, std::string>, std::size_t, std::less<>> index_;
};

}  // namespace karakuri
