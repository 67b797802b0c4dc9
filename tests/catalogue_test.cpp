// The catalogues of the game's texts: the PO reader, the choice of
// language, and the content's own catalogues (every text of the game in the
// template, every entry of the template translated in every language).
#include "platform/catalogue.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/texts.h"

namespace karakuri {
namespace {

const std::string kContent = KARAKURI_CONTENT_DIR;

TEST(Catalogue, ReadsEntriesWithContextsContinuationsAndEscapes) {
  Catalogue c;
  std::string error;
  // The same Japanese text appears with and without a context, and the two must stay separate
  // entries. The adjacent strings "Y" and "es, \"sure\"" are joined into one translation.
  ASSERT_TRUE(
      c.parse("# a comment\n"
              "msgid \"\"\n"
              "msgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n"
              "\n"
              "msgid \"はい\"\n"
              "msgstr \"Yes\"\n"
              "\n"
              "msgctxt \"title/button_yes\"\n"
              "msgid \"はい\"\n"
              "msgstr \"\"\n"
              "\"Y\"\n"
              "\"es, \\\"sure\\\"\"\n"
              "\n"
              "#, fuzzy\n"
              "msgid \"いいえ\"\n"
              "msgstr \"No?\"\n"
              "\n"
              "msgid \"鍵\"\n"
              "msgstr \"\"\n",
              error))
      << error;
  // The fuzzy entry and the one with an empty msgstr are counted here, although find() does not
  // return them below.
  ASSERT_EQ(c.entries().size(), 4u);  // the header is not an entry
  // find() gives a pointer that is null when there is no translation, so ASSERT stops the test
  // before the next line follows it.
  ASSERT_TRUE(c.find("", "はい"));
  EXPECT_EQ(*c.find("", "はい"), "Yes");
  ASSERT_TRUE(c.find("title/button_yes", "はい"));
  EXPECT_EQ(*c.find("title/button_yes", "はい"), "Yes, \"sure\"");
  EXPECT_EQ(c.entries()[1].line, 8);
  // A fuzzy guess and an empty msgstr are both untranslated.
  EXPECT_FALSE(c.find("", "いいえ"));
  EXPECT_FALSE(c.find("", "鍵"));
  // A text that is not in the catalogue gives the same null as an untranslated one, so callers
  // need only one check.
  EXPECT_FALSE(c.find("", "ない"));
}

struct BadPo {
  const char* po;
  const char* message;  // part of the error
};
// Found by gtest through the argument's namespace; it labels a row by its expected error instead
// of dumping the struct.
void PrintTo(const BadPo& c, std::ostream* os) { *os << c.message; }

class BadCatalogues : public ::testing::TestWithParam<BadPo> {};

TEST_P(BadCatalogues, AreRefusedNamingTheLine) {
  Catalogue c;
  std::string error;
  EXPECT_FALSE(c.parse(GetParam().po, error));
  EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
}

// Lines are counted from 1, and most faults are on the second line to show that the count moves
// on. Plural forms are refused as an unknown keyword. The last row expects no line number, since
// its fault shows only when the text ends.
INSTANTIATE_TEST_SUITE_P(Faults, BadCatalogues,
                         ::testing::Values(BadPo{"msgid \"a\"\nmsgstr \"b", "line 2: the string is not closed"},
                                           BadPo{"msgid \"a\"\nmsgstr b", "line 2: a quoted string was expected"},
                                           BadPo{"msgid \"a\"\nmsgstr \"b\" x", "line 2: text after the closing quote"},
                                           BadPo{"msgid \"a\"\nmsgstr \"\\q\"", "line 2: unknown escape"},
                                           BadPo{"\"a\"\n", "line 1: a string outside any entry"},
                                           BadPo{"msgstr \"a\"\n", "line 1: msgstr without a msgid"},
                                           BadPo{"msgid \"a\"\nmsgid_plural \"as\"\n",
                                                 "line 2: unknown keyword 'msgid_plural'"},
                                           BadPo{"msgid \"a\"\n", "the last entry has no msgstr"}));

TEST(Catalogue, AMissingFileIsNamed) {
  Catalogue c;
  std::string error;
  EXPECT_FALSE(c.read("/nonexistent/xx.po", error));
  EXPECT_NE(error.find("/nonexistent/xx.po"), std::string::npos) << error;
}

// Locales are tried in order of preference: "de", "ja" gives Japanese because German is passed
// over, while "de", "en", "ja" stops at English. Letter case and region do not matter. English is
// the answer when nothing matches or the list is empty, and "jav" shows that the whole language
// code is compared, not its first two letters.
TEST(Language, FollowsTheFirstPreferredLocaleThatTheGameSpeaks) {
  struct Case {
    std::vector<std::string> locales;
    Language expected;
  };
  const Case cases[] = {
      {{"ja"}, Language::Japanese},         {{"ja_JP"}, Language::Japanese},
      {{"JA-jp"}, Language::Japanese},      {{"en_US"}, Language::English},
      {{"de", "ja"}, Language::Japanese},   {{"de", "en", "ja"}, Language::English},
      {{"fr_FR", "de"}, Language::English}, {{}, Language::English},
      {{"jav"}, Language::English},
  };
  for (const Case& c : cases) {
    // Joins the row's locales for the failure message, as the rows have no names.
    std::string shown;
    for (const std::string& l : c.locales) shown += l + " ";
    EXPECT_EQ(language_for_locales(c.locales), c.expected) << shown;
  }
}

// With nothing kept, the system's locale decides; once a language is kept it wins in both
// directions, over a Japanese and over an English system.
TEST(Language, TheSettingWinsOverTheSystem) {
  Settings settings;
  EXPECT_EQ(chosen_language(settings, {"ja_JP"}), Language::Japanese);
  keep_language(settings, Language::English);
  EXPECT_EQ(chosen_language(settings, {"ja_JP"}), Language::English);
  keep_language(settings, Language::Japanese);
  EXPECT_EQ(chosen_language(settings, {"en_GB"}), Language::Japanese);
}

// The catalogues of the content folder.
struct ContentCatalogues : ::testing::Test {
  // Uses EXPECT because ASSERT works only in functions returning void. After a failed read the
  // test goes on with whatever the catalogue holds, so further failures may follow from the first.
  Catalogue read(const std::string& name) {
    Catalogue c;
    std::string error;
    EXPECT_TRUE(c.read(kContent + "/locale/" + name, error)) << error;
    return c;
  }
  // The text language is shared by the whole program, so it is put back to Japanese after each
  // test here, even one that stopped at an ASSERT.
  void TearDown() override { set_text_language(Language::Japanese, {}); }
};

// Only entries without a context are messages; those with one belong to the picture the context
// names. The loop relies on Text counting up from 0 without gaps, with Count last.
TEST_F(ContentCatalogues, TheTemplateHoldsEveryMessage) {
  Catalogue pot = read("karakuri.pot");
  std::set<std::string> ids;
  for (const CatalogueEntry& e : pot.entries())
    if (e.context.empty()) ids.insert(e.id);
  for (int id = 0; id < static_cast<int>(Text::Count); ++id)
    EXPECT_TRUE(ids.count(japanese_text(static_cast<Text>(id))))
        << "not in karakuri.pot: " << japanese_text(static_cast<Text>(id));
}

// Lists every string of the template that a language lacks (those show in
// Japanese), and every entry a language has that the template does not.
TEST_F(ContentCatalogues, EveryLanguageTranslatesEveryString) {
  // find() returns nothing for fuzzy or empty entries, so these count as lacking too. Japanese is
  // checked like any other language and needs a filled entry for every string.
  Catalogue pot = read("karakuri.pot");
  for (const char* language : {"ja", "en"}) {
    Catalogue po = read(std::string(language) + ".po");
    // Gathers all gaps into one message, so a single run lists everything left to translate.
    std::string missing;
    for (const CatalogueEntry& e : pot.entries())
      if (!po.find(e.context, e.id)) missing += "\n  " + e.context + (e.context.empty() ? "" : ": ") + e.id;
    EXPECT_TRUE(missing.empty()) << language << ".po lacks:" << missing;
    std::string extra;
    // Context and text together identify an entry; comparing the text alone would miss a
    // translation filed under the wrong picture.
    std::set<std::pair<std::string, std::string>> known;
    for (const CatalogueEntry& e : pot.entries()) known.emplace(e.context, e.id);
    for (const CatalogueEntry& e : po.entries())
      if (!known.count({e.context, e.id})) extra += "\n  " + e.context + (e.context.empty() ? "" : ": ") + e.id;
    EXPECT_TRUE(extra.empty()) << language << ".po has entries the template lacks:" << extra;
  }
}

TEST_F(ContentCatalogues, MessagesFollowTheLanguageAndFallBackToJapanese) {
  Catalogue en;
  std::string error;
  ASSERT_TRUE(read_language(kContent, Language::English, en, error)) << error;
  // Copied out because the next line moves the catalogue away, and the pointer from find() leads
  // into it.
  const std::string english_key = *en.find("", japanese_text(Text::Item8));
  set_text_language(Language::English, std::move(en));
  EXPECT_EQ(text(Text::Item8), english_key);
  // Without this difference the fallback check further down would prove nothing, as English and
  // Japanese would look the same.
  EXPECT_NE(text(Text::Item8), japanese_text(Text::Item8));
  // The name goes where the translation puts its "{}".
  std::string found = text(Text::ItemFound, text(Text::Item8));
  EXPECT_NE(found.find(english_key), std::string::npos) << found;
  // The placeholder must be replaced by the name, not left beside it.
  EXPECT_EQ(found.find("{}"), std::string::npos) << found;

  // A text the catalogue lacks shows in Japanese.
  set_text_language(Language::English, Catalogue{});
  EXPECT_EQ(text(Text::Item8), japanese_text(Text::Item8));

  set_text_language(Language::Japanese, {});
  EXPECT_EQ(text(Text::Item8), japanese_text(Text::Item8));
}

// Each call changes to the other language, so two calls lead back to Japanese. The choice is also
// kept in the settings: at the end Japanese wins even though the system asks for English.
TEST_F(ContentCatalogues, TheSwitchReadsTheOtherLanguagesCatalogue) {
  Settings settings;
  set_text_language(Language::Japanese, {});
  std::string error;
  ASSERT_TRUE(switch_language(settings, kContent, error)) << error;
  EXPECT_EQ(text_language(), Language::English);
  EXPECT_NE(text(Text::CueLocked), japanese_text(Text::CueLocked));
  ASSERT_TRUE(switch_language(settings, kContent, error)) << error;
  EXPECT_EQ(text(Text::CueLocked), japanese_text(Text::CueLocked));
  EXPECT_EQ(chosen_language(settings, {"en"}), Language::Japanese);
}

// The English renderings of the pictures (made by the build from the
// picture sources and en.po) hold the catalogue's English in place of the
// Japanese, for every text the catalogue translates.
TEST_F(ContentCatalogues, EnglishPicturesHoldTheCataloguesWords) {
  Catalogue en = read("en.po");
  std::set<std::string> pictures;
  for (const CatalogueEntry& e : en.entries())
    if (!e.context.empty()) pictures.insert(e.context);
  // The loop below runs only over pictures found in the catalogue, so one that lost its entries
  // would go unnoticed without this list.
  for (const char* needed : {"title/title_bg", "title/button_newgame", "title/check_panel", "menu/panel"})
    EXPECT_TRUE(pictures.count(needed)) << needed << " has no English texts";
  for (const std::string& picture : pictures) {
    std::ifstream in(std::string(KARAKURI_RENDER_DIR) + "/svg-en/" + picture + ".svg");
    if (!in) {
      // A rendering that cannot be opened fails the test for that picture, and the others are
      // still checked.
      ADD_FAILURE() << "no English rendering of " << picture << " (were the assets built?)";
      continue;
    }
    std::ostringstream svg;
    svg << in.rdbuf();
    for (const CatalogueEntry& e : en.entries()) {
      if (e.context != picture || e.text.empty()) continue;
      // Words laid out in lines hold each line as a text of its own.
      std::istringstream lines(e.text);
      // A translation "A\nB" is looked for as ">A<" and ">B<". The angle brackets demand that the
      // line is the whole content of an element, not a part of a longer text.
      for (std::string line; std::getline(lines, line);)
        EXPECT_NE(svg.str().find(">" + line + "<"), std::string::npos) << picture << " lacks \"" << line << "\"";
      // The brackets matter here too: the Japanese may still occur inside a longer text, but not
      // as a text of its own.
      EXPECT_EQ(svg.str().find(">" + e.id + "<"), std::string::npos) << picture << " still says \"" << e.id << "\"";
    }
  }
}

}  // namespace
}  // namespace karakuri
