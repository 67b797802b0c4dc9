/*
 * Turns PO text into translation entries, looks them up by context and Japanese text, and picks a
 * language from locale names. read loads a file and hands its text to parse, which walks the
 * lines, unquotes strings through read_literal and stores finished entries in entries_, with their
 * positions in index_. find goes through index_, so it yields nothing until one of those two has
 * run. Neither clears earlier entries, so several catalogues add up.
 */
#include "platform/catalogue.h"

#include <cctype>
#include <fstream>
#include <sstream>

namespace karakuri {

const char* language_code(Language language) { return language == Language::English ? "en" : "ja"; }

bool language_from_code(std::string_view code, Language& language) {
  if (code == "ja") {
    language = Language::Japanese;
  } else if (code == "en") {
    language = Language::English;
  } else {
    // `language` is left untouched here, so callers must test the result before using it.
    return false;
  }
  return true;
}

Language language_for_locales(const std::vector<std::string>& locales) {
  for (const std::string& locale : locales) {
    // The language is the part before "_" or "-", in any case.
    std::string code;
    for (char c : locale) {
      // "ja_JP.UTF-8" is cut to "ja"; a bare "C" becomes "c", matches nothing, and the next locale
      // is tried.
      if (c == '_' || c == '-' || c == '.' || c == '@') break;
      code += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    Language language;
    if (language_from_code(code, language)) return language;
  }
  return Language::English;
}

namespace {

// Reads the C-style string literal at the start of `rest` (after spaces)
// into `out`; false when there is none or it does not end on the line.
bool read_literal(std::string_view rest, std::string& out, std::string& why) {
  std::size_t at = rest.find_first_not_of(" \t");
  if (at == std::string_view::npos || rest[at] != '"') {
    why = "a quoted string was expected";
    return false;
  }
  for (++at; at < rest.size(); ++at) {
    char c = rest[at];
    if (c == '"') {
      if (rest.find_first_not_of(" \t\r", at + 1) != std::string_view::npos) {
        why = "text after the closing quote";
        return false;
      }
      return true;
    }
    if (c != '\\') {
      // Characters are appended, never assigned, so a msgid "" followed by quoted lines joins into
      // one text.
      out += c;
      continue;
    }
    // A backslash as the last character has nothing to escape, so the string counts as not closed.
    if (++at == rest.size()) break;
    switch (rest[at]) {
      case 'n':
        out += '\n';
        break;
      case 't':
        out += '\t';
        break;
      case '"':
        out += '"';
        break;
      case '\\':
        out += '\\';
        break;
      default:
        why = std::string("unknown escape \\") + rest[at];
        return false;
    }
  }
  why = "the string is not closed";
  return false;
}

}  // namespace

bool Catalogue::parse(std::string_view po, std::string& error) {
  CatalogueEntry entry;
  std::string* target = nullptr;  // the field that continuation lines extend
  bool has_id = false, has_text = false, fuzzy = false;
  auto finish = [&] {
    // A fuzzy entry is a guess a translator has not confirmed: untranslated.
    if (has_id && !entry.id.empty()) {
      if (fuzzy) entry.text.clear();
      auto key = std::make_pair(entry.context, entry.id);
      // A repeated context and id overwrites the earlier entry in place: the last one wins and the
      // order stays. The index holds positions because growing the vector can move the entries.
      if (auto it = index_.find(key); it != index_.end()) {
        entries_[it->second] = entry;
      } else {
        index_.emplace(key, entries_.size());
        entries_.push_back(entry);
      }
    }
    entry = {};
    target = nullptr;
    has_id = has_text = fuzzy = false;
  };
  int number = 0;
  std::size_t start = 0;
  // With <= a last line without a newline is still read, and empty text makes one harmless pass.
  while (start <= po.size()) {
    std::size_t end = po.find('\n', start);
    if (end == std::string_view::npos) end = po.size();
    std::string_view line = po.substr(start, end - start);
    start = end + 1;
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos) continue;
    line.remove_prefix(first);
    auto fail = [&](const std::string& why) {
      error = "line " + std::to_string(number) + ": " + why;
      return false;
    };
    if (line[0] == '#') {
      if (line.starts_with("#,") && line.find("fuzzy") != std::string_view::npos) {
        // The flag line stands before the entry it marks, so a completed entry is stored first;
        // otherwise it would lose its own text.
        if (has_text) finish();
        fuzzy = true;
      }
      continue;
    }
    std::string why;
    if (line[0] == '"') {
      if (!target) return fail("a string outside any entry");
      if (!read_literal(line, *target, why)) return fail(why);
      continue;
    }
    std::size_t space = line.find_first_of(" \t");
    std::string_view keyword = line.substr(0, space);
    std::string_view rest = space == std::string_view::npos ? std::string_view() : line.substr(space);
    // A msgid closes the previous entry only once that has its msgstr; right after a msgctxt it
    // belongs to the same entry and must keep the context.
    if (keyword == "msgctxt" || (keyword == "msgid" && has_text)) finish();
    if (keyword == "msgctxt") {
      target = &entry.context;
      entry.line = number;
    } else if (keyword == "msgid") {
      if (has_id) return fail("a second msgid in one entry");
      has_id = true;
      if (entry.line == 0) entry.line = number;
      target = &entry.id;
    } else if (keyword == "msgstr") {
      if (!has_id) return fail("msgstr without a msgid");
      if (has_text) return fail("a second msgstr in one entry");
      has_text = true;
      target = &entry.text;
    } else {
      return fail("unknown keyword '" + std::string(keyword) + "' (plural forms are not used)");
    }
    if (!read_literal(rest, *target, why)) return fail(why);
  }
  // Checked before finish, which would otherwise store the cut-off entry as merely untranslated.
  if (has_id && !has_text) {
    error = "line " + std::to_string(number) + ": the last entry has no msgstr";
    return false;
  }
  finish();
  return true;
}

bool Catalogue::read(const std::string& path, std::string& error) {
  // Binary mode leaves line ends as they are; parse strips the carriage returns itself.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read the catalogue " + path;
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (!parse(text.str(), error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

// The pointer refers into entries_, so a later parse or read may invalidate it.
const std::string* Catalogue::find(std::string_view context, std::string_view id) const {
  auto it = index_.find(std::make_pair(std::string(context), std::string(id)));
  if (it == index_.end() || entries_[it->second].text.empty()) return nullptr;
  return &entries_[it->second].text;
}

}  // namespace karakuri
