// The persistent integer key-value store.
//
// All reads and writes go to an in-memory cache. A set that does not change a
// value touches nothing; the changes of a frame are written in one
// transaction by commit(), which the frame loop calls at the end of every
// frame. A key can be resolved once to a slot, so that code saving the same
// keys every frame walks an array instead of looking names up.
//
// A commit that fails keeps its changes pending: they are tried again on
// later commits, waiting a little longer after each failure (1, 2, 4 ... 64
// commits), so that nothing set while the disk was full or locked is lost
// once it works again. A store that cannot be written at all (a read-only
// file, another copy of the game holding it) keeps what it read and writes
// nothing, and says why in notice().
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/texts.h"

struct sqlite3;
struct sqlite3_stmt;

namespace karakuri {

// A file name as an SQLite URI with `query` ("?mode=ro") after it: the
// characters a URI gives meaning to (%, ?, #) are escaped, so that no file
// name can add or cut off URI parameters.
std::string sqlite_uri(const std::string& path, const char* query);

class Store {
 public:
  using Slot = std::size_t;

  virtual ~Store() = default;

  Slot slot(std::string_view key);
  std::int32_t get(std::string_view key, std::int32_t fallback);
  std::int32_t get(Slot slot, std::int32_t fallback) const;
  bool contains(std::string_view key) const;
  void set(std::string_view key, std::int32_t value);
  void set(Slot slot, std::int32_t value) {
    // The same value again, as controllers save theirs every frame: nothing to do.
    if (slot < values_.size() && values_[slot].present && values_[slot].value == value) return;
    change(slot, value);
  }
  // set(slot, *value) for each {slot, value} of `saved` (controllers save
  // theirs every frame; the values are read in place, as change() never
  // moves them).
  template <class Saved>
  void set_each(const Saved& saved) {
    const Value* values = values_.data();
    const std::size_t count = values_.size();
    for (const auto& [slot, value] : saved) {
      if (slot < count && values[slot].present && values[slot].value == *value) continue;
      change(slot, *value);
    }
  }
  // Deletes every key, as one transaction, at once (or as soon as the disk
  // lets it, like a failed commit).
  void delete_all();
  // Writes the changes made since the last commit in one transaction. Does
  // nothing when nothing changed, or while waiting after a failure. Returns
  // false when changes are left unsaved.
  bool commit();
  // Tries the unsaved changes now, without waiting. True when none are left.
  bool flush();

  // Changes not written yet (set, or deleted, since the last good commit).
  std::size_t unsaved() const { return dirty_.size() + (clear_pending_ ? 1 : 0); }
  // The last attempt to write failed (and unsaved changes wait).
  bool failing() const { return failing_; }
  // The store writes nothing this session (see notice()).
  bool read_only() const { return read_only_; }
  // What the player should be told about the store as it was opened.
  std::optional<Text> notice() const { return notice_; }
  // The same for the log: names the file, and the key where one is at fault.
  const std::string& problem() const { return problem_; }

  // The value of every slot, present or not, in slot order (for snapshots),
  // and putting such values back; changed slots are written at the next commit.
  struct Value {
    std::int32_t value = 0;
    bool present = false;
    // Always zero: the padding is named, so that a value compares as one
    // 64-bit word (snapshots compare every slot after every tap of a search).
    std::array<std::uint8_t, 3> zero{};
    bool operator==(const Value& other) const {
      // memcpy, not std::bit_cast: the browser build's C++ library (Debian's
      // emscripten 3.1.6) has no bit_cast. Compilers make it one load.
      std::uint64_t a = 0, b = 0;
      std::memcpy(&a, this, sizeof a);
      std::memcpy(&b, &other, sizeof b);
      return a == b;
    }
  };
  static_assert(sizeof(Value) == sizeof(std::uint64_t));
  // Whether two lists of values are the same, compared as one block (a
  // search compares the whole store after every tap it tries).
  static bool same_values(const std::vector<Value>& a, const std::vector<Value>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(Value)) == 0);
  }
  std::vector<Value> values() const;
  // The same into `out`, reusing its room.
  void values_into(std::vector<Value>& out) const;
  std::size_t size() const { return entries_.size(); }
  // The key of a slot (slots are made by slot() or a value set by key).
  const std::string& key_of(Slot slot) const { return entries_.at(slot).key; }
  void restore_values(const std::vector<Value>& values);
  // A number that changes with every change of a value or of the slots, and
  // that no two stores share: code that saves the same values every frame
  // can tell that nothing was changed since it last saved them.
  std::uint64_t revision() const { return revision_; }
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
  // Back end: write these changes in one transaction; false if nothing was.
  virtual bool write(const std::vector<Change>& changes) = 0;
  // Back end: delete every key in one transaction; false if nothing was.
  virtual bool clear() = 0;
  // Back end, while opening: what the player is told, and why.
  void report(std::optional<Text> notice, std::string problem, bool read_only);

 private:
  struct Entry {
    std::string key;
    bool dirty = false;
  };
  Slot slot_for(std::string key);
  bool attempt();
  void mark_dirty(Slot s);
  void change(Slot slot, std::int32_t value);
  static std::uint64_t next_revision() { return ++revisions_; }
  void changed() { revision_ = next_revision(); }
  std::vector<Entry> entries_;
  // The values by slot, apart from the keys: read and compared every frame.
  std::vector<Value> values_;
  std::unordered_map<std::string, Slot> index_;
  std::vector<Slot> dirty_;
  bool clear_pending_ = false;  // a delete_all waits to be written
  bool failing_ = false;
  int wait_ = 0;     // commits to skip before the next attempt
  int backoff_ = 0;  // the wait after the next failure
  int transactions_ = 0;
  bool read_only_ = false;
  std::optional<Text> notice_;
  std::string problem_;
  // Stores live on more than one thread (the hints search has its own).
  static inline std::atomic<std::uint64_t> revisions_{0};
  std::uint64_t revision_ = next_revision();
};

// Keeps everything in memory; for tests and the script runner.
class MemoryStore final : public Store {
 protected:
  bool write(const std::vector<Change>&) override { return true; }
  bool clear() override { return true; }
};

// SQLite file: one table kv(key TEXT PRIMARY KEY, value INTEGER NOT NULL),
// WAL journal, marked as this game's by its application_id and user_version.
//
// Opening sorts what is found at the path:
// - nothing, or an empty file: a new store;
// - this game's store, whole (integrity_check) and every value an integer of
//   32 bits: loaded;
// - damaged (not a database, failing the check, a value of the wrong type):
//   the file is moved aside byte for byte as PATH.corrupt, and the values
//   that can still be read are written to a new store;
// - another program's database, or a store written by a newer version of
//   the game: left untouched, and nothing is saved;
// - a store that is read-only (file or folder), busy, or held by another
//   copy of the game: loaded, and nothing is saved;
// - a folder, a link to nothing, an unreadable file: left alone, nothing
//   saved.
// Only a damaged file is ever moved; nothing is ever deleted.
class SqliteStore final : public Store {
 public:
  // `vfs` names an SQLite VFS to use instead of the default one (tests).
  explicit SqliteStore(std::string path, const char* vfs = nullptr);
  ~SqliteStore() override;
  SqliteStore(const SqliteStore&) = delete;
  SqliteStore& operator=(const SqliteStore&) = delete;
  const std::string& path() const { return path_; }
  // Where a damaged file was moved, or empty.
  const std::string& moved_aside() const { return moved_aside_; }

  // What this game writes into the header of its stores.
  static constexpr std::int32_t kApplicationId = 0x4b52414b;  // "KRAK"
  static constexpr std::int32_t kSchemaVersion = 1;

 protected:
  bool write(const std::vector<Change>& changes) override;
  bool clear() override;

 private:
  struct Found;
  void open();
  Found inspect(bool may_write);
  bool create_or_open(const std::vector<std::pair<std::string, std::int32_t>>& rows, bool salvaged);
  bool move_aside();
  bool exec(const char* sql);
  void fail(const char* what);
  void close();
  std::string path_;
  const char* vfs_;
  std::string moved_aside_;
  int lock_fd_ = -1;
  bool logged_failure_ = false;
  ::sqlite3* db_ = nullptr;
  ::sqlite3_stmt* upsert_ = nullptr;
  ::sqlite3_stmt* erase_ = nullptr;
};

}  // namespace karakuri
