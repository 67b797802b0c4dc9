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
}};

}  // namespace

const std::string& text(Text id) {
  for (const Row& row : kTexts)
    if (row.id == id) return row.ja;
  static const std::string missing = "?";
  return missing;
}

}  // namespace karakuri
