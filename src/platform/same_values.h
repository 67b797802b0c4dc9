// Comparing runs of plain values (fields next to each other, copies of
// them) by their bytes, as the snapshots and the tick memos do.
#pragma once

#include <cstddef>
#include <cstring>
#include <type_traits>

namespace karakuri {

// Whether `n` plain values at `a` and `b` are the same: a short span in a
// loop of its own, a longer one by memcmp (a call costs more than a few
// comparisons; most runs of fields and lists are short).
template <class T>
bool same_values(const T* a, const T* b, std::size_t n) {
  static_assert(std::is_integral_v<T> || std::is_pointer_v<T>, "compared by their bytes");
  if (n > 8) return std::memcmp(a, b, n * sizeof(T)) == 0;
  for (std::size_t k = 0; k < n; ++k)
    if (a[k] != b[k]) return false;
  return true;
}

}  // namespace karakuri
