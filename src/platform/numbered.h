// A family of values numbered from 1, such as the fields haveItem1 ..
// haveItem30: the code holds them as one array and indexes it by the number
// in the name, while the scene files, scripts and store keep the numbered
// names (each is registered by a loop over the family).
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace karakuri {

template <class T, int N>
class Numbered {
 public:
  static constexpr int count = N;

  // Entry `n`, 1 .. N. A number outside the family is a fault in the code.
  T& operator[](int n) { return values_.at(static_cast<std::size_t>(n - 1)); }
  const T& operator[](int n) const { return values_.at(static_cast<std::size_t>(n - 1)); }

  auto begin() { return values_.begin(); }
  auto end() { return values_.end(); }
  auto begin() const { return values_.begin(); }
  auto end() const { return values_.end(); }

 private:
  std::array<T, N> values_{};
};

// The name of member `n` of a numbered family: `before` + n + `after`
// ("haveItem" 3 "" gives "haveItem3"). With `first` given, member 1 is
// named `first` instead (the family tama_In, tama2_In, .. starts unnumbered).
inline std::string numbered_name(std::string_view before, int n, std::string_view after, std::string_view first = {}) {
  if (n == 1 && !first.empty()) return std::string(first);
  return std::string(before) + std::to_string(n) + std::string(after);
}

}  // namespace karakuri
