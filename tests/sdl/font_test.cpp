// The game's font is cut down to the characters the game draws: every line
// of the messages table, in every language, must still be drawable with it,
// or the player reads empty boxes.
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "platform/texts.h"

namespace karakuri {
namespace {

// The code points of a UTF-8 string.
std::u32string code_points(const std::string& s) {
  std::u32string out;
  for (std::size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
    for (int k = 1; k <= extra && i + k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out.push_back(cp);
    i += static_cast<std::size_t>(extra) + 1;
  }
  return out;
}

TEST(GameFont, DrawsEveryCharacterOfTheMessagesTable) {
  ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
  TTF_Font* font = TTF_OpenFont(KARAKURI_GAME_FONT, 32);
  if (!font) GTEST_SKIP() << "the build has no font: " << TTF_GetError();
  for (Language language : {Language::Japanese, Language::English}) {
    Catalogue catalogue;
    std::string error;
    ASSERT_TRUE(read_language(KARAKURI_CONTENT_DIR_FOR_TESTS, language, catalogue, error)) << error;
    set_text_language(language, std::move(catalogue));
    for (int id = 0; id < static_cast<int>(Text::Count); ++id) {
      const std::string& line = text(static_cast<Text>(id));
      for (char32_t cp : code_points(line))
        EXPECT_TRUE(TTF_GlyphIsProvided32(font, static_cast<Uint32>(cp)))
            << "U+" << std::hex << static_cast<unsigned>(cp) << " of \"" << line << "\"";
    }
  }
  set_text_language(Language::Japanese, {});
  TTF_CloseFont(font);
  TTF_Quit();
}

}  // namespace
}  // namespace karakuri
