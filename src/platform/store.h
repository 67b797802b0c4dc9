// The persistent integer key-value store.
//
// All reads and writes go to an in-memory cache. A set that does not change a
// value touches nothing; the changes of a frame are written in one
// transaction by commit(), which the frame loop calls at the end of every
// frame. A key can be resolved once to a slot, so that code saving the same
// keys every frame walks an array instead of looking names up.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace karakuri {

class Store {
 public:
  using Slot = std::size_t;

  virtual ~Store() = default;

  Slot slot(std::string_view key);
  std::int32_t get(std::string_view key, std::int32_t fallback);
  std::int32_t get(Slot slot, std::int32_t fallback) const;
  bool contains(std::string_view key) const;
  void set(std::string_view key, std::int32_t value);
  void set(Slot slot, std::int32_t value);
  // Deletes every key, as one transaction, at once.
  void delete_all();
  // Writes the changes made since the last commit in one transaction.
  // Does nothing when nothing changed.
  void commit();

  // The value of every slot, present or not, in slot order (for snapshots),
  // and putting such values back; changed slots are written at the next commit.
  struct Value {
    std::int32_t value = 0;
    bool present = false;
  };
  std::vector<Value> values() const;
  std::size_t size() const { return entries_.size(); }
  void restore_values(const std::vector<Value>& values);
  // Holds the same keys in the same slots with the same values as `other`,
  // nothing pending (a search works on a copy under the slots the
  // controllers resolved at scene start).
  void copy_from(const Store& other);

  // Every key present, sorted by key.
  std::vector<std::pair<std::string, std::int32_t>> entries() const;
  // Transactions written so far (for tests).
  int transactions() const { return transactions_; }

 protected:
  struct Change {
    std::string key;
    bool present;
    std::int32_t value;
  };
  // Called by the constructor of a back end with what it holds.
  void preload(std::string key, std::int32_t value);
  // Back end: write these changes in one transaction.
  virtual void write(const std::vector<Change>& changes) = 0;
  // Back end: delete every key in one transaction.
  virtual void clear() = 0;

 private:
  struct Entry {
    std::string key;
    std::int32_t value = 0;
    bool present = false;
    bool dirty = false;
  };
  Slot slot_for(std::string key);
  std::vector<Entry> entries_;
  std::unordered_map<std::string, Slot> index_;
  std::vector<Slot> dirty_;
  int transactions_ = 0;
};

// Keeps everything in memory; for tests and the script runner.
class MemoryStore final : public Store {
 protected:
  void write(const std::vector<Change>&) override {}
  void clear() override {}
};

// SQLite file: one table kv(key TEXT PRIMARY KEY, value INTEGER NOT NULL),
// WAL journal. A file that is not a valid store is moved aside (never
// overwritten), a message names both files, and the store starts empty.
class SqliteStore final : public Store {
 public:
  explicit SqliteStore(std::string path);
  ~SqliteStore() override;
  const std::string& path() const { return path_; }
  // Where a broken file was moved, or empty.
  const std::string& moved_aside() const { return moved_aside_; }

 protected:
  void write(const std::vector<Change>& changes) override;
  void clear() override;

 private:
  bool open_and_load();
  void close();
  void exec(const char* sql);
  std::string path_;
  std::string moved_aside_;
  ::sqlite3* db_ = nullptr;
  ::sqlite3_stmt* upsert_ = nullptr;
  ::sqlite3_stmt* erase_ = nullptr;
};

}  // namespace karakuri
