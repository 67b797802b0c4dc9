// The view catalogue: the stage position of each of the 143 view names.
//
// The grid below is the one place that defines the view names. Tables in
// the code name views through `View`, which checks the name against the
// grid when the program is compiled: a misspelt view fails the build.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "platform/scene_object.h"

namespace karakuri {

namespace catalogue {

inline constexpr int kColumns = 21;

// The grid, row by row from the top, column 1 first. Cells past the end of a
// shorter row are empty (null). Cells that hold no game view carry
// "<wall>_<column>".
// clang-format off
inline constexpr std::array<std::array<const char*, kColumns>, 8> kGrid{{
    {"WALL_FRONT", "SYOMEN", "HIDARI", "IROPASS", "HIDARIHEYA", "KAKEZIKU", "DENKI1", "DENKI2", "DESK", "NANAMEPASS",
     "NANAMEPASSUP", "NANAMEPASSOPEN", "SAIKORO1", "SAIKORO2", "SAIKORO3", "SAIKORO4"},
    {"WALL_RIGHT", "TOKONOMA", "MARU", "NIDAN", "SAIKOROPASS", "SAIKOROPASSOPEN", "KAKEZIKUPASS", "HOSIPASS",
     "HOSIPASSOPEN", "KUSI", "KUSIPASS", "KUSIPASSUP", "KUSIPASSOPEN", "MAKIMONO", "MAKIMONOOPEN", "ZABUTON",
     "KIMONOPASS", "KIMONOPASSOPEN", "MANNAKA", "PANEL", "2_21"},
    {"WALL_BACK", "MIGI", "UZUMAKIPASS", "UZUMAKIPASSOPEN", "MIGIHEYA", "DESK2", "YUNOMI1", "YUNOMI2", "YUNOMI3",
     "YUNOMI4", "MIGISP", "YUNOMIPASS", "YUNOMIPASSUP", "YUNOMIPASSOPEN", "KAKEZIKU2", "KEN", "KEN2", "KENPASS",
     "KENPASSOPEN", "3_20", "3_21"},
    {"WALL_LEFT", "UTIWAPASS", "UTIWAPASSUP", "UTIWAPASSOPEN", "MIGIDENKI", "MIGIDENKIPASS", "MIGIDENKIPASSUP",
     "MIGIDENKIPASSOPEN", "HURIN", "HURINHAKO", "HURINHAKOOPEN", "NIWA", "WAISU", "GETA", "TOUROU", "TOUROUPASS",
     "TOUROUPASSUP", "TOUROUPASSOPEN", "4_19", "4_20", "4_21"},
    {"NWALL_FRONT", "MON", "ISIDATAMI", "ISIDATAMIPASS", "ISIDATAMIPASSOPEN", "HIRAGANAPASS", "HIRAGANAPASSUP",
     "HIRAGANAPASSOPEN", "ORBHAKO", "ORBHAKOOPEN", "SASA", "LAST", "HOSI", "KAKEZIKUUP", "KAKEZIKUUP2", "UE"},
    {"NWALL_RIGHT", "22_2", "22_3", "22_4", "22_5", "22_6", "22_7", "22_8", "22_9", "22_10", "22_11", "22_12", "22_13",
     "22_14", "22_15", "22_16"},
    {"NWALL_BACK", "23_2", "23_3", "23_4", "23_5", "23_6", "23_7", "23_8", "23_9", "23_10", "23_11", "23_12", "23_13",
     "23_14", "23_15", "23_16"},
    {"NWALL_LEFT", "24_2", "24_3", "24_4", "24_5", "24_6", "24_7", "24_8", "24_9", "24_10", "24_11", "24_12", "24_13",
     "24_14", "24_15", "24_16"},
}};
// clang-format on

constexpr bool has_view(std::string_view name) {
  if (name.empty()) return false;
  for (std::size_t row = 0; row < kGrid.size(); ++row)
    for (std::size_t column = 0; column < kGrid[row].size(); ++column)
      if (kGrid[row][column] && kGrid[row][column] == name) return true;
  return false;
}

// Called only when a View names no view of the grid. It is not constexpr,
// so such a View cannot be built at compile time: the compiler stops there.
void view_name_is_not_in_the_catalogue();

}  // namespace catalogue

// A view name written in the code, checked against the catalogue at compile
// time. The empty View stands for "no view".
class View {
 public:
  constexpr View() = default;
  consteval View(const char* name) : name_(name) {  // NOLINT(google-explicit-constructor): tables write plain names
    if (!catalogue::has_view(name_)) catalogue::view_name_is_not_in_the_catalogue();
  }
  constexpr std::string_view name() const { return name_; }
  constexpr bool empty() const { return name_.empty(); }
  operator std::string() const { return std::string(name_); }  // NOLINT(google-explicit-constructor)
  friend bool operator==(const std::string& view, View v) { return view == v.name_; }
  friend constexpr bool operator==(View a, View b) { return a.name_ == b.name_; }

 private:
  std::string_view name_;
};

// The stage position for `view` (exact, case-sensitive), or nothing for a
// name that is not in the catalogue.
std::optional<Vec3> view_position(std::string_view view);

}  // namespace karakuri
