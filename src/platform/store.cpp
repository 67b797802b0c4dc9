#include "platform/store.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>

namespace karakuri {

Store::Slot Store::slot_for(std::string key) {
  auto it = index_.find(key);
  if (it != index_.end()) return it->second;
  Slot s = entries_.size();
  entries_.push_back({key, 0, false, false});
  index_.emplace(std::move(key), s);
  return s;
}

Store::Slot Store::slot(std::string_view key) { return slot_for(std::string(key)); }

std::int32_t Store::get(std::string_view key, std::int32_t fallback) {
  auto it = index_.find(std::string(key));
  return it == index_.end() ? fallback : get(it->second, fallback);
}

std::int32_t Store::get(Slot s, std::int32_t fallback) const {
  const Entry& e = entries_.at(s);
  return e.present ? e.value : fallback;
}

bool Store::contains(std::string_view key) const {
  auto it = index_.find(std::string(key));
  return it != index_.end() && entries_[it->second].present;
}

void Store::set(std::string_view key, std::int32_t value) { set(slot(key), value); }

void Store::set(Slot s, std::int32_t value) {
  Entry& e = entries_.at(s);
  if (e.present && e.value == value) return;
  e.present = true;
  e.value = value;
  if (!e.dirty) {
    e.dirty = true;
    dirty_.push_back(s);
  }
}

void Store::delete_all() {
  for (Entry& e : entries_) {
    e.present = false;
    e.dirty = false;
  }
  dirty_.clear();
  clear();
  ++transactions_;
}

void Store::commit() {
  if (dirty_.empty()) return;
  std::vector<Change> changes;
  changes.reserve(dirty_.size());
  for (Slot s : dirty_) {
    Entry& e = entries_[s];
    e.dirty = false;
    changes.push_back({e.key, e.present, e.value});
  }
  dirty_.clear();
  write(changes);
  ++transactions_;
}

std::vector<Store::Value> Store::values() const {
  std::vector<Value> out;
  out.reserve(entries_.size());
  for (const Entry& e : entries_) out.push_back({e.value, e.present});
  return out;
}

void Store::restore_values(const std::vector<Value>& values) {
  for (Slot s = 0; s < entries_.size(); ++s) {
    Entry& e = entries_[s];
    Value v = s < values.size() ? values[s] : Value{};
    if (e.present == v.present && (!v.present || e.value == v.value)) continue;
    e.present = v.present;
    e.value = v.value;
    if (!e.dirty) {
      e.dirty = true;
      dirty_.push_back(s);
    }
  }
}

void Store::copy_from(const Store& other) {
  entries_ = other.entries_;
  index_ = other.index_;
  for (Entry& e : entries_) e.dirty = false;
  dirty_.clear();
}

std::vector<std::pair<std::string, std::int32_t>> Store::entries() const {
  std::vector<std::pair<std::string, std::int32_t>> out;
  for (const Entry& e : entries_)
    if (e.present) out.emplace_back(e.key, e.value);
  std::sort(out.begin(), out.end());
  return out;
}

void Store::preload(std::string key, std::int32_t value) {
  Entry& e = entries_[slot_for(std::move(key))];
  e.present = true;
  e.value = value;
}

// ---- SQLite ----

SqliteStore::SqliteStore(std::string path) : path_(std::move(path)) {
  if (open_and_load()) return;
  // Not a store we can read: keep the file for the player, start afresh.
  close();
  std::error_code ec;
  std::string aside = path_ + ".corrupt";
  for (int n = 1; std::filesystem::exists(aside, ec); ++n) aside = path_ + ".corrupt." + std::to_string(n);
  std::filesystem::rename(path_, aside, ec);
  if (ec) {
    std::cerr << "karakuri: the store " << path_ << " cannot be read and cannot be moved aside (" << ec.message()
              << "); progress will not be saved this session\n";
    return;
  }
  for (const char* suffix : {"-wal", "-shm"}) {
    std::error_code ignore;
    if (std::filesystem::exists(path_ + suffix, ignore)) std::filesystem::rename(path_ + suffix, aside + suffix, ignore);
  }
  moved_aside_ = aside;
  std::cerr << "karakuri: the store " << path_ << " is not a valid save file; it was moved to " << aside
            << " and the game starts from an empty store\n";
  if (!open_and_load()) {
    close();
    std::cerr << "karakuri: cannot create the store " << path_ << "; progress will not be saved this session\n";
  }
}

SqliteStore::~SqliteStore() { close(); }

void SqliteStore::close() {
  sqlite3_finalize(upsert_);
  sqlite3_finalize(erase_);
  upsert_ = erase_ = nullptr;
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
}

bool SqliteStore::open_and_load() {
  if (sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) return false;
  sqlite3_busy_timeout(db_, 2000);
  const char* setup =
      "PRAGMA journal_mode=WAL;"
      "CREATE TABLE IF NOT EXISTS kv(key TEXT PRIMARY KEY, value INTEGER NOT NULL);";
  if (sqlite3_exec(db_, setup, nullptr, nullptr, nullptr) != SQLITE_OK) return false;
  sqlite3_stmt* select = nullptr;
  if (sqlite3_prepare_v2(db_, "SELECT key, value FROM kv", -1, &select, nullptr) != SQLITE_OK) return false;
  int rc;
  std::vector<std::pair<std::string, std::int32_t>> rows;
  while ((rc = sqlite3_step(select)) == SQLITE_ROW) {
    const unsigned char* key = sqlite3_column_text(select, 0);
    rows.emplace_back(key ? reinterpret_cast<const char*>(key) : "", static_cast<std::int32_t>(sqlite3_column_int64(select, 1)));
  }
  sqlite3_finalize(select);
  if (rc != SQLITE_DONE) return false;
  if (sqlite3_prepare_v2(db_, "INSERT INTO kv(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = ?2", -1,
                         &upsert_, nullptr) != SQLITE_OK)
    return false;
  if (sqlite3_prepare_v2(db_, "DELETE FROM kv WHERE key = ?1", -1, &erase_, nullptr) != SQLITE_OK) return false;
  for (auto& [k, v] : rows) preload(k, v);
  return true;
}

void SqliteStore::exec(const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
    std::cerr << "karakuri: store " << path_ << ": " << (message ? message : "error") << "\n";
    sqlite3_free(message);
  }
}

void SqliteStore::write(const std::vector<Change>& changes) {
  if (!db_) return;
  exec("BEGIN");
  for (const Change& c : changes) {
    sqlite3_stmt* st = c.present ? upsert_ : erase_;
    sqlite3_bind_text(st, 1, c.key.data(), static_cast<int>(c.key.size()), SQLITE_TRANSIENT);
    if (c.present) sqlite3_bind_int64(st, 2, c.value);
    if (sqlite3_step(st) != SQLITE_DONE) std::cerr << "karakuri: store " << path_ << ": " << sqlite3_errmsg(db_) << "\n";
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
  }
  exec("COMMIT");
}

void SqliteStore::clear() {
  if (!db_) return;
  exec("BEGIN; DELETE FROM kv; COMMIT;");
}

}  // namespace karakuri
