// The player's settings: a few integers kept beside the store but outside
// the saved game, so that a new game (which wipes the store) and a restart
// keep them. The music switch lives here.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace karakuri {

// Settings held in memory only (tests, screenshots, a store in memory).
class Settings {
 public:
  virtual ~Settings() = default;
  std::int32_t get(std::string_view key, std::int32_t fallback) const;
  // Keys are letters, digits and '_'; anything else is refused.
  void set(std::string_view key, std::int32_t value);

 protected:
  // Called after a value changed.
  virtual void changed() {}
  std::map<std::string, std::int32_t, std::less<>> values_;
};

// Settings in a small text file, one "key value" line each, rewritten whole
// (through a temporary file) whenever a value changes. The desktop and the
// browser (whose files persist in the page's storage) use the same format.
// A missing file is empty settings; lines that do not read are skipped.
class FileSettings final : public Settings {
 public:
  explicit FileSettings(std::string path);
  const std::string& path() const { return path_; }

 private:
  void changed() override;
  std::string path_;
};

// Whether `key` may name a setting.
bool is_setting_key(std::string_view key);

}  // namespace karakuri
