// A store that remembers the keys of every transaction, in write order, so
// tests can see what a frame saved and in which order.
#pragma once

#include <string>
#include <vector>

#include "platform/store.h"

namespace karakuri::testing {

class RecordingStore final : public Store {
 public:
  std::vector<std::vector<std::string>> transactions;

 protected:
  void write(const std::vector<Change>& changes) override {
    auto& keys = transactions.emplace_back();
    for (const Change& c : changes) keys.push_back(c.key);
  }
  void clear() override {}
};

}  // namespace karakuri::testing
