/*
 * Turns a text's id into the line shown to the player: the id picks a Japanese string from a fixed
 * table, and that string is the key into the current catalogue. Language and catalogue are one
 * shared state behind a reader-writer lock, replaced together by set_text_language and read by
 * content_text. Until the first such call texts come out in Japanese. Reading a catalogue from
 * disk is a separate step that leaves the shared state alone; switch_language joins the two and
 * records the choice in the settings.
 */
#include "platform/texts.h"

#include <array>
#include <cstddef>
#include <mutex>
#include <shared_mutex>

namespace karakuri {

namespace {

struct Row {
  Text id;
  std::string ja;
};

// Rows are found by id, not by position, so their order is free. Editing a Japanese string also
// changes its msgid, and the catalogues must follow or the text falls back to Japanese.
const std::array<Row, static_cast<std::size_t>(Text::Count)> kTexts = {{
    {Text::SaveFailed, "セーブできません。あとでもう一度ためします"},
    {Text::SaveWorksAgain, "セーブできるようになりました"},
    {Text::ReadOnly, "セーブデータは読むだけです。進行はセーブされません"},
    {Text::SecondCopy, "ゲームがもう一つ開いています。進行はセーブされません"},
    {Text::StoreDamaged, "セーブデータがこわれていました。別に取っておき、はじめからです"},
    {Text::StoreSalvaged, "セーブデータがこわれていました。読めた所から続けます"},
    {Text::StoreNewer, "新しい版のセーブデータです。進行はセーブされません"},
    {Text::StoreForeign, "セーブの場所に別のファイルがあります。進行はセーブされません"},
    {Text::StoreUnusable, "セーブデータを開けません。進行はセーブされません"},
    {Text::NoSavedGame, "セーブデータがありません。「はじめから」を選んでください"},
    {Text::ItemFound, "「{}」を手に入れた"},
    {Text::Item1, "鶴の駒"},
    {Text::Item2, "亀の駒"},
    {Text::Item3, "赤い紐"},
    {Text::Item4, "小判"},
    {Text::Item5, "銀貨"},
    {Text::Item6, "穴あき銭"},
    {Text::Item7, "松の駒"},
    {Text::Item8, "小さな鍵"},
    {Text::Item9, "団扇"},
    {Text::Item10, "ガラス玉"},
    {Text::Item11, "風鈴の舌"},
    {Text::Item12, "手燭"},
    {Text::Item13, "竹の駒"},
    {Text::Item14, "左の下駄"},
    {Text::Item15, "右の下駄"},
    {Text::Item16, "短冊"},
    {Text::Item17, "折りたたんだ紙"},
    {Text::Item18, "門の鍵"},
    {Text::Lock1, "左の襖が開いた"},
    {Text::Lock2, "机の引き出しが開いた"},
    {Text::Lock3, "さいころの箱が開いた"},
    {Text::Lock4, "掛軸が巻き上がった"},
    {Text::Lock5, "星の箱が開いた"},
    {Text::Lock6, "小さな棚の引き出しが開いた"},
    {Text::Lock7, "箪笥の引き出しが開いた"},
    {Text::Lock8, "右の襖の鍵が開いた"},
    {Text::Lock9, "押入れの襖が開いた"},
    {Text::Lock10, "刀の箱が開いた"},
    {Text::Lock11, "団扇の戸棚が開いた"},
    {Text::Lock12, "光の箱が開いた"},
    {Text::Lock13, "風鈴の下の箱が開いた"},
    {Text::Lock14, "灯籠の火袋が開いた"},
    {Text::Lock15, "敷石の箱が開いた"},
    {Text::Lock16, "かなの柱が開いた"},
    {Text::CueLocked, "鍵がかかっていて開かない"},
    {Text::CueNeedsItem, "何かを使えそうだ"},
    {Text::CueKeyhole, "鍵穴がある。鍵が要る"},
    {Text::CueRingNeedsCord, "輪に紐を結べば引けそうだ"},
    {Text::CueChestNeedsCord, "硬貨ははまった。輪に紐がないと引き出せない"},
    {Text::CueCoinHollow, "硬貨がはまりそうなくぼみだ"},
    {Text::CueCoinTakenBack, "硬貨を取り出した"},
    {Text::CueChimeSilent, "青い風鈴には舌がなくて鳴らない"},
    {Text::CueDone, "ここはもう調べ終えた"},
    {Text::CueRoomClosed, "もうこの部屋に用はない"},
    {Text::AdName, "からくり"},
    {Text::AdBanner, "karakuri  —  謎を解いて屋敷から脱出"},
    {Text::AdCard, "十六の錠を開けて、最後の扉へ。"},
    {Text::AdvertTag, "広告"},
}};

// The game's thread switches the language; a search on another thread
// reads texts as its controllers show messages. Readers share the lock.
struct Current {
  std::shared_mutex lock;
  Language language = Language::Japanese;
  Catalogue catalogue;
};

// Built on the first call, which C++ makes safe even when two threads arrive together.
Current& current() {
  static Current state;
  return state;
}

}  // namespace

const std::string& japanese_text(Text id) {
  for (const Row& row : kTexts)
    if (row.id == id) return row.ja;
  static const std::string missing = "?";
  return missing;
}

std::string text(Text id) { return content_text(japanese_text(id)); }

// Returns a copy made while the lock is held: `translated` points into the catalogue, which a
// language switch may replace as soon as the lock is released.
std::string content_text(const std::string& ja) {
  Current& now = current();
  std::shared_lock reading(now.lock);
  // An empty text returns before the lookup: in a .po file the empty msgid belongs to the header.
  if (now.language == Language::Japanese || ja.empty()) return ja;
  const std::string* translated = now.catalogue.find("", ja);
  return translated ? *translated : ja;
}

// Both fields change under one exclusive lock, so no reader pairs the new language with the old
// catalogue.
void set_text_language(Language language, Catalogue catalogue) {
  Current& now = current();
  std::unique_lock writing(now.lock);
  now.language = language;
  now.catalogue = std::move(catalogue);
}

Language text_language() {
  Current& now = current();
  std::shared_lock reading(now.lock);
  return now.language;
}

// Unset (0) and unknown values such as 3 both fall through to the system's locales.
Language chosen_language(const Settings& settings, const std::vector<std::string>& locales) {
  switch (settings.get(kLanguageSetting, 0)) {
    case 1:
      return Language::Japanese;
    case 2:
      return Language::English;
    default:
      return language_for_locales(locales);
  }
}

void keep_language(Settings& settings, Language language) {
  settings.set(kLanguageSetting, language == Language::English ? 2 : 1);
}

bool switch_language(Settings& settings, const std::string& content_dir, std::string& error) {
  Language next = text_language() == Language::Japanese ? Language::English : Language::Japanese;
  keep_language(settings, next);
  Catalogue catalogue;
  // The file is read before the lock is taken, so readers don't wait for the disk. The switch goes
  // ahead even if this fails; untranslated texts then show in Japanese.
  bool read = read_language(content_dir, next, catalogue, error);
  set_text_language(next, std::move(catalogue));
  return read;
}

bool read_language(const std::string& content_dir, Language language, Catalogue& catalogue, std::string& error) {
  catalogue = {};
  if (language == Language::Japanese) return true;
  return catalogue.read(content_dir + "/locale/" + language_code(language) + ".po", error);
}

// Only the first "{}" is replaced, after translation, and `value` goes in as given: ItemFound with
// "小判" gives "「小判」を手に入れた". A text without "{}" comes back unchanged.
std::string text(Text id, const std::string& value) {
  std::string out = text(id);
  if (auto at = out.find("{}"); at != std::string::npos) out.replace(at, 2, value);
  return out;
}

}  // namespace karakuri
