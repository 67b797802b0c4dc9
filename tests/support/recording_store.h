// A store that remembers the keys of every transaction, in write order, so
// tests can see what a frame saved and in which order; `broken` makes every
// write fail, as a full disk would.
#pragma once

#include <string>
#include <vector>

#include "platform/store.h"

namespace karakuri::testing {

class RecordingStore final : public Store {
 public:
  std::vector<std::vector<std::string>> transactions;
  bool broken = false;
  int attempts = 0;

 protected:
  bool write(const std::vector<Change>& changes) override {
    ++attempts;
    if (broken) return false;
    auto& keys = transactions.emplace_back();
    for (const Change& c : changes) keys.push_back(c.key);
    return true;
  }
  bool clear() override {
    ++attempts;
    return !broken;
  }
};

}  // namespace karakuri::testing
