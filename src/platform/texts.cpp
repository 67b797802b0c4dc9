#include "platform/texts.h"

#include <array>
#include <cstddef>

namespace karakuri {

namespace {

struct Row {
  Text id;
  std::string ja;
};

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
}};

}  // namespace

const std::string& text(Text id) {
  for (const Row& row : kTexts)
    if (row.id == id) return row.ja;
  static const std::string missing = "?";
  return missing;
}

}  // namespace karakuri
