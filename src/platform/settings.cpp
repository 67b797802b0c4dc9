/*
 * Keeps integers by key in memory and, for FileSettings, in a text file read once on construction.
 * set() turns away bad keys and unchanged values before it calls changed(), which rewrites the
 * file; the constructor fills the map directly and so writes nothing.
 */
#include "platform/settings.h"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace karakuri {

bool is_setting_key(std::string_view key) {
  if (key.empty() || key.size() > 64) return false;
  for (char c : key)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  return true;
}

std::int32_t Settings::get(std::string_view key, std::int32_t fallback) const {
  auto it = values_.find(key);
  return it == values_.end() ? fallback : it->second;
}

void Settings::set(std::string_view key, std::int32_t value) {
  if (!is_setting_key(key)) return;
  auto it = values_.find(key);
  if (it != values_.end() && it->second == value) return;
  values_[std::string(key)] = value;
  changed();
}

FileSettings::FileSettings(std::string path) : path_(std::move(path)) {
  std::ifstream in(path_);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string key;
    long long value = 0;
    if (!(fields >> key >> value) || !is_setting_key(key)) continue;
    // Read as long long so that a number beyond 32 bits drops its line instead of wrapping, as
    // 2147483648 does.
    if (value < INT32_MIN || value > INT32_MAX) continue;
    values_[key] = static_cast<std::int32_t>(value);
  }
}

void FileSettings::changed() {
  // A new file next to the old one, then one rename: a crash leaves the old
  // settings or the new ones, never half a file.
  std::string temporary = path_ + ".new";
  {
    // The inner block closes the stream before the rename below.
    std::ofstream out(temporary, std::ios::trunc);
    for (const auto& [key, value] : values_) out << key << ' ' << value << '\n';
    // After a failed write the rename is not reached, so the old file stays.
    if (!out.flush()) {
      std::remove(temporary.c_str());
      return;
    }
  }
  if (std::rename(temporary.c_str(), path_.c_str()) != 0) std::remove(temporary.c_str());
}

}  // namespace karakuri
