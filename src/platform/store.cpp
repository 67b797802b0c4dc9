#include "platform/store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>

namespace karakuri {

namespace fs = std::filesystem;

// ---- The cache ----

Store::Slot Store::slot_for(std::string key) {
  auto it = index_.find(key);
  if (it != index_.end()) return it->second;
  Slot s = entries_.size();
  entries_.push_back({key, false});
  values_.push_back({});
  index_.emplace(std::move(key), s);
  changed();
  return s;
}

Store::Slot Store::slot(std::string_view key) { return slot_for(std::string(key)); }

std::int32_t Store::get(std::string_view key, std::int32_t fallback) {
  auto it = index_.find(std::string(key));
  return it == index_.end() ? fallback : get(it->second, fallback);
}

std::int32_t Store::get(Slot s, std::int32_t fallback) const {
  const Value& v = values_.at(s);
  return v.present ? v.value : fallback;
}

bool Store::contains(std::string_view key) const {
  auto it = index_.find(std::string(key));
  return it != index_.end() && values_[it->second].present;
}

void Store::set(std::string_view key, std::int32_t value) { set(slot(key), value); }

void Store::mark_dirty(Slot s) {
  Entry& e = entries_[s];
  if (e.dirty) return;
  e.dirty = true;
  dirty_.push_back(s);
}

void Store::change(Slot s, std::int32_t value) {
  Value& v = values_.at(s);
  v.present = true;
  v.value = value;
  mark_dirty(s);
  changed();
}

void Store::delete_all() {
  for (Entry& e : entries_) e.dirty = false;
  for (Value& v : values_) v.present = false;
  dirty_.clear();
  changed();
  clear_pending_ = true;
  if (!read_only_ && wait_ == 0) attempt();
}

bool Store::commit() {
  if (dirty_.empty() && !clear_pending_) return true;
  if (read_only_) return false;
  if (wait_ > 0) {
    --wait_;
    return false;
  }
  return attempt();
}

bool Store::flush() {
  if (dirty_.empty() && !clear_pending_) return true;
  if (read_only_) return false;
  wait_ = 0;
  return attempt();
}

// One try at writing everything unsaved. The entries stay dirty until the
// back end says they are written, so a failure loses nothing.
bool Store::attempt() {
  bool ok = true;
  if (clear_pending_) {
    ok = clear();
    if (ok) {
      clear_pending_ = false;
      ++transactions_;
    }
  }
  if (ok && !dirty_.empty()) {
    std::vector<Change> changes;
    changes.reserve(dirty_.size());
    for (Slot s : dirty_) changes.push_back({entries_[s].key, values_[s].present, values_[s].value});
    ok = write(changes);
    if (ok) {
      for (Slot s : dirty_) entries_[s].dirty = false;
      dirty_.clear();
      ++transactions_;
    }
  }
  failing_ = !ok;
  if (ok) {
    backoff_ = 0;
  } else {
    backoff_ = backoff_ == 0 ? 1 : std::min(backoff_ * 2, 64);
    wait_ = backoff_;
  }
  return ok;
}

std::vector<Store::Value> Store::values() const {
  std::vector<Value> out;
  values_into(out);
  return out;
}

void Store::values_into(std::vector<Value>& out) const { out.assign(values_.begin(), values_.end()); }

void Store::restore_values(const std::vector<Value>& values) {
  for (Slot s = 0; s < entries_.size(); ++s) {
    Entry& e = entries_[s];
    Value& now = values_[s];
    Value v = s < values.size() ? values[s] : Value{};
    if (now.present == v.present && (!v.present || now.value == v.value)) continue;
    now = v;
    changed();
    if (!e.dirty) {
      e.dirty = true;
      dirty_.push_back(s);
    }
  }
}

void Store::copy_from(const Store& other) {
  entries_ = other.entries_;
  values_ = other.values_;
  index_ = other.index_;
  for (Entry& e : entries_) e.dirty = false;
  dirty_.clear();
  changed();
}

std::vector<std::pair<std::string, std::int32_t>> Store::entries() const {
  std::vector<std::pair<std::string, std::int32_t>> out;
  for (Slot s = 0; s < entries_.size(); ++s)
    if (values_[s].present) out.emplace_back(entries_[s].key, values_[s].value);
  std::sort(out.begin(), out.end());
  return out;
}

void Store::preload(std::string key, std::int32_t value) {
  values_[slot_for(std::move(key))] = {value, true};
  changed();
}

void Store::report(std::optional<Text> notice, std::string problem, bool read_only) {
  notice_ = notice;
  problem_ = std::move(problem);
  read_only_ = read_only;
}

// ---- SQLite ----

namespace {

using Rows = std::vector<std::pair<std::string, std::int32_t>>;

constexpr int kOpenBusyMs = 2000;  // opening may wait for another program
constexpr int kPlayBusyMs = 50;    // a frame's commit must not stall the game

std::uint32_t big_endian(const unsigned char* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

bool damaged_code(int rc) {
  rc &= 0xff;
  return rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT;
}

// Runs a one-row query; the first column as an integer, or nullopt.
std::optional<std::int64_t> query_int(sqlite3* db, const char* sql, int& rc) {
  sqlite3_stmt* st = nullptr;
  rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
  std::optional<std::int64_t> out;
  if (rc == SQLITE_OK) {
    rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
      out = sqlite3_column_int64(st, 0);
      rc = SQLITE_OK;
    }
  }
  sqlite3_finalize(st);
  return out;
}

std::string column_text(sqlite3_stmt* st, int column) {
  const unsigned char* t = sqlite3_column_text(st, column);
  return t ? std::string(reinterpret_cast<const char*>(t), static_cast<std::size_t>(sqlite3_column_bytes(st, column)))
           : std::string();
}

bool writable(const fs::path& p) { return ::access(p.c_str(), W_OK) == 0; }

// From a damaged file, keeps only the rows that the key's index finds with
// the same value: a bit flipped in a key (KEY_T16OPEN read as KEY_T16OPE^)
// leaves the table and the index disagreeing, and such a row is dropped
// rather than restored under a wrong name.
void keep_indexed(sqlite3* db, Rows& rows) {
  sqlite3_stmt* q = nullptr;
  int rc =
      sqlite3_prepare_v2(db, "SELECT value FROM kv INDEXED BY sqlite_autoindex_kv_1 WHERE key = ?1", -1, &q, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(q);
    rows.clear();  // no index to agree with: nothing can be trusted
    return;
  }
  Rows agreed;
  for (auto& [key, value] : rows) {
    sqlite3_bind_text(q, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(q) == SQLITE_ROW && sqlite3_column_int64(q, 0) == value) agreed.emplace_back(key, value);
    sqlite3_reset(q);
  }
  sqlite3_finalize(q);
  rows = std::move(agreed);
}

}  // namespace

std::string sqlite_uri(const std::string& path, const char* query) {
  std::string uri = "file:";
  for (char c : path) {
    if (c == '%' || c == '?' || c == '#') {
      static const char* hex = "0123456789ABCDEF";
      uri += '%';
      uri += hex[(static_cast<unsigned char>(c) >> 4) & 0xf];
      uri += hex[static_cast<unsigned char>(c) & 0xf];
    } else {
      uri += c;
    }
  }
  return uri + query;
}

struct SqliteStore::Found {
  enum Kind { New, Whole, Damaged, Foreign, Newer, Unreadable } kind = New;
  Rows rows;        // the values that could be read
  std::string why;  // for the log
};

SqliteStore::SqliteStore(std::string path, const char* vfs) : path_(std::move(path)), vfs_(vfs) {
  open();
  if (!problem().empty()) std::cerr << "karakuri: " << problem() << "\n";
}

SqliteStore::~SqliteStore() {
  close();
  if (lock_fd_ >= 0) ::close(lock_fd_);
}

void SqliteStore::close() {
  sqlite3_finalize(upsert_);
  sqlite3_finalize(erase_);
  upsert_ = erase_ = nullptr;
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
}

// What the file at the path is, read without changing a byte of it.
SqliteStore::Found SqliteStore::inspect(bool may_write) {
  Found f;
  const fs::path p(path_);
  std::error_code ec;
  fs::file_status st = fs::symlink_status(p, ec);
  if (st.type() == fs::file_type::not_found) return f;
  if (st.type() == fs::file_type::symlink) {
    st = fs::status(p, ec);
    if (st.type() == fs::file_type::not_found) {
      f.kind = Found::Unreadable;
      f.why = "the store " + path_ + " is a link to nothing";
      return f;
    }
  }
  if (st.type() != fs::file_type::regular) {
    f.kind = Found::Unreadable;
    f.why = "the store " + path_ + " is not a file";
    return f;
  }
  std::uintmax_t size = fs::file_size(p, ec);
  std::uintmax_t wal = fs::file_size(path_ + "-wal", ec);
  if (ec) wal = 0;
  if (size == 0 && wal == 0) return f;  // an empty file: a new store

  // The header says whose file it is before SQLite touches it.
  std::array<unsigned char, 100> header{};
  {
    std::ifstream in(p, std::ios::binary);
    if (!in) {
      f.kind = Found::Unreadable;
      f.why = "the store " + path_ + " cannot be read (" + std::strerror(errno) + ")";
      return f;
    }
    in.read(reinterpret_cast<char*>(header.data()), header.size());
    if (in.gcount() < static_cast<std::streamsize>(header.size()) ||
        std::memcmp(header.data(), "SQLite format 3", 16) != 0) {
      f.kind = Found::Damaged;
      f.why = "the store " + path_ + " is not a database";
      return f;
    }
  }
  auto whose = [&](std::int64_t app_id, std::int64_t version) {
    if (app_id != 0 && app_id != static_cast<std::uint32_t>(kApplicationId)) {
      f.kind = Found::Foreign;
      f.why = "the file " + path_ + " belongs to another program (application_id " + std::to_string(app_id) +
              "); it is left as it is";
      return false;
    }
    if (app_id != 0 && version > kSchemaVersion) {
      f.kind = Found::Newer;
      f.why = "the store " + path_ + " was written by a newer version of the game (version " + std::to_string(version) +
              "); it is left as it is";
      return false;
    }
    return true;
  };
  if (!whose(big_endian(&header[68]), static_cast<std::int32_t>(big_endian(&header[60])))) return f;

  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READONLY, vfs_);
  auto fail = [&](int code, const std::string& what) {
    f.kind = damaged_code(code) ? Found::Damaged : Found::Unreadable;
    f.why = "the store " + path_ + (f.kind == Found::Damaged ? " is damaged" : " cannot be read") + " (" + what + ": " +
            (db ? sqlite3_errmsg(db) : sqlite3_errstr(code)) + ")";
    sqlite3_close(db);
    return f;
  };
  if (rc != SQLITE_OK) return fail(rc, "open");
  sqlite3_busy_timeout(db, kOpenBusyMs);

  // The header again, as SQLite sees it (a newer one may be in the WAL).
  std::optional<std::int64_t> app_id = query_int(db, "PRAGMA application_id", rc);
  const fs::path folder = p.has_parent_path() ? p.parent_path() : fs::path(".");
  if ((rc & 0xff) == SQLITE_READONLY && may_write && writable(folder) && writable(p)) {
    // A program killed while writing leaves a journal to roll back or a WAL
    // index to rebuild, and reading then needs write access. Rolling back
    // restores the last commit; it adds nothing to the file.
    sqlite3_close(db);
    db = nullptr;
    if (sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READWRITE, vfs_) == SQLITE_OK) {
      sqlite3_busy_timeout(db, kOpenBusyMs);
      app_id = query_int(db, "PRAGMA application_id", rc);
    }
  } else if ((rc & 0xff) == SQLITE_READONLY && wal == 0 && !writable(folder)) {
    // A WAL store in a read-only folder: SQLite cannot make the index file
    // it reads through, so read the file as it is, which is all there is.
    sqlite3_close(db);
    db = nullptr;
    if (sqlite3_open_v2(sqlite_uri(path_, "?immutable=1").c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, vfs_) ==
        SQLITE_OK)
      app_id = query_int(db, "PRAGMA application_id", rc);
  }
  if (rc != SQLITE_OK) return fail(rc, "application_id");
  std::optional<std::int64_t> version = query_int(db, "PRAGMA user_version", rc);
  if (rc != SQLITE_OK) return fail(rc, "user_version");
  if (!whose(app_id.value_or(0), version.value_or(0))) {
    sqlite3_close(db);
    return f;
  }
  const bool ours = app_id.value_or(0) != 0;

  // A file without our mark is ours only if it holds nothing but the kv
  // table (the stores written before the mark existed).
  int others = 0;
  bool has_kv = false;
  {
    sqlite3_stmt* q = nullptr;
    rc = sqlite3_prepare_v2(db, "SELECT type, name FROM sqlite_master", -1, &q, nullptr);
    while (rc == SQLITE_OK || rc == SQLITE_ROW) {
      if ((rc = sqlite3_step(q)) != SQLITE_ROW) break;
      std::string type = column_text(q, 0), name = column_text(q, 1);
      if (type == "table" && name == "kv")
        has_kv = true;
      else if (!(type == "index" && name == "sqlite_autoindex_kv_1"))
        ++others;
    }
    sqlite3_finalize(q);
    if (rc != SQLITE_DONE) return fail(rc, "schema");
  }
  if (!ours && others > 0) {
    f.kind = Found::Foreign;
    f.why = "the file " + path_ + " is another program's database; it is left as it is";
    sqlite3_close(db);
    return f;
  }

  // The values: each must be a text key and an integer of 32 bits.
  f.kind = Found::Whole;
  auto damaged = [&](const std::string& why) {
    if (f.kind == Found::Damaged) return;
    f.kind = Found::Damaged;
    f.why = "the store " + path_ + " is damaged (" + why + ")";
  };
  if (others > 0) damaged("unexpected tables");
  if (has_kv) {
    sqlite3_stmt* q = nullptr;
    rc = sqlite3_prepare_v2(db, "SELECT key, value, typeof(key), typeof(value) FROM kv", -1, &q, nullptr);
    if (rc != SQLITE_OK) {
      sqlite3_finalize(q);
      // A kv table of other columns is another program's, or a damaged
      // store of ours; a failing disk is neither.
      if ((rc & 0xff) != SQLITE_ERROR && !damaged_code(rc)) return fail(rc, "reading the values");
      if (!ours) {
        f.kind = Found::Foreign;
        f.why = "the file " + path_ + " is another program's database; it is left as it is";
        sqlite3_close(db);
        return f;
      }
      damaged(std::string("the table of values: ") + sqlite3_errmsg(db));
    } else {
      while ((rc = sqlite3_step(q)) == SQLITE_ROW) {
        std::string key = column_text(q, 0);
        std::string key_type = column_text(q, 2), value_type = column_text(q, 3);
        std::int64_t value = sqlite3_column_int64(q, 1);
        if (key_type != "text") {
          damaged("a key that is not text");
        } else if (value_type != "integer" || value < INT32_MIN || value > INT32_MAX) {
          damaged("the value of " + key + " is not an integer of 32 bits ('" + column_text(q, 1) + "')");
        } else {
          f.rows.emplace_back(std::move(key), static_cast<std::int32_t>(value));
        }
      }
      sqlite3_finalize(q);
      if (rc != SQLITE_DONE) {
        if (!damaged_code(rc)) return fail(rc, "reading the values");
        damaged(std::string("reading the values: ") + sqlite3_errmsg(db));
      }
    }
  }
  // The whole file checked, pages and indexes: a flipped bit shows here.
  {
    sqlite3_stmt* q = nullptr;
    rc = sqlite3_prepare_v2(db, "PRAGMA integrity_check(1)", -1, &q, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(q);
    if (rc == SQLITE_ROW) {
      std::string result = column_text(q, 0);
      if (result != "ok") damaged("integrity check: " + result);
    } else if (damaged_code(rc)) {
      damaged(std::string("integrity check: ") + sqlite3_errmsg(db));
    } else {
      sqlite3_finalize(q);
      return fail(rc, "integrity check");
    }
    sqlite3_finalize(q);
  }
  if (f.kind == Found::Damaged && has_kv) keep_indexed(db, f.rows);
  sqlite3_close(db);
  return f;
}

void SqliteStore::open() {
  // One copy of the game writes a store: the first holds a lock on a file
  // beside it for as long as it runs; a second one only reads.
  bool second_copy = false;
  const fs::path p(path_);
  const fs::path folder = p.has_parent_path() ? p.parent_path() : fs::path(".");
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    report(Text::StoreUnusable, "the folder of the store " + path_ + " does not exist; progress will not be saved",
           true);
    return;
  }
  lock_fd_ = ::open((path_ + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (lock_fd_ >= 0 && ::flock(lock_fd_, LOCK_EX | LOCK_NB) != 0) {
    second_copy = errno == EWOULDBLOCK;
    ::close(lock_fd_);
    lock_fd_ = -1;
  }

  Found f = inspect(!second_copy);
  auto keep = [&](const Rows& rows) {
    for (const auto& [k, v] : rows) preload(k, v);
  };
  switch (f.kind) {
    case Found::Unreadable:
      report(Text::StoreUnusable, f.why + "; progress will not be saved", true);
      return;
    case Found::Foreign:
      report(Text::StoreForeign, f.why + "; progress will not be saved", true);
      return;
    case Found::Newer:
      report(Text::StoreNewer, f.why + "; progress will not be saved", true);
      return;
    default:
      break;
  }
  const std::string damage = f.kind == Found::Damaged ? f.why + "; " : std::string();
  if (second_copy) {
    keep(f.rows);
    report(Text::SecondCopy,
           damage + "another copy of the game uses the store " + path_ + "; progress will not be saved", true);
    return;
  }
  if (!writable(folder) || (fs::exists(p, ec) && !writable(p))) {
    keep(f.rows);
    report(Text::ReadOnly, damage + "the store " + path_ + " is read-only; progress will not be saved", true);
    return;
  }
  if (f.kind == Found::Damaged) {
    if (!move_aside()) {
      keep(f.rows);
      report(Text::StoreUnusable, damage + "it cannot be moved aside; progress will not be saved", true);
      return;
    }
    if (!create_or_open(f.rows, true)) {
      // No new store can be made: put the old file back as it was (the
      // damage may be the disk's, not the file's) and play from what it held.
      std::error_code ignore;
      for (const char* suffix : {"", "-wal", "-shm"}) {
        fs::remove(path_ + suffix, ignore);
        if (fs::exists(moved_aside_ + suffix, ignore)) fs::rename(moved_aside_ + suffix, path_ + suffix, ignore);
      }
      moved_aside_.clear();
      keep(f.rows);
      report(Text::StoreUnusable, damage + "no new store can be made (" + problem() + ")", true);
      return;
    }
    keep(f.rows);
    report(f.rows.empty() ? Text::StoreDamaged : Text::StoreSalvaged,
           damage + "it was moved to " + moved_aside_ + " and " +
               (f.rows.empty() ? std::string("the game starts from an empty store")
                               : std::to_string(f.rows.size()) + " values read from it were kept"),
           false);
    return;
  }
  if (!create_or_open({}, false)) {
    keep(f.rows);
    return;
  }
  keep(f.rows);
}

// In the browser the page copies every changed file to IndexedDB after each
// committed frame, so the log is kept to 16 pages (64 KiB): each commit adds
// a page or two, and a log left to SQLite's 1000-page default would make
// every copy grow towards 4 MB. Elsewhere the default holds.
#ifdef __EMSCRIPTEN__
constexpr const char* kWalLimits = " PRAGMA wal_autocheckpoint=16; PRAGMA journal_size_limit=65536; ";
#else
constexpr const char* kWalLimits = " ";
#endif

// Opens the file for writing (creating it if needed), marks it as ours, and
// writes `rows` into it when they were salvaged from a damaged file.
bool SqliteStore::create_or_open(const Rows& rows, bool salvaged) {
  int rc = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, vfs_);
  bool ok = rc == SQLITE_OK;
  if (ok) {
    sqlite3_busy_timeout(db_, kOpenBusyMs);
    // synchronous=NORMAL: in WAL mode a commit is not synced to the disk, only
    // a checkpoint is. A crash of the program loses nothing (the commit is in
    // the system's cache); a power cut may lose the last commits, never the
    // file. It keeps the disk's sync out of the frame.
    const std::string setup = "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;" + std::string(kWalLimits) +
                              "BEGIN IMMEDIATE;"
                              "CREATE TABLE IF NOT EXISTS kv(key TEXT PRIMARY KEY, value INTEGER NOT NULL);"
                              "PRAGMA application_id=" +
                              std::to_string(kApplicationId) +
                              "; PRAGMA user_version=" + std::to_string(kSchemaVersion) + ";";
    ok = exec(setup.c_str()) &&
         sqlite3_prepare_v2(db_, "INSERT INTO kv(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = ?2",
                            -1, &upsert_, nullptr) == SQLITE_OK &&
         sqlite3_prepare_v2(db_, "DELETE FROM kv WHERE key = ?1", -1, &erase_, nullptr) == SQLITE_OK;
    if (ok && salvaged) {
      std::vector<Change> changes;
      for (const auto& [k, v] : rows) changes.push_back({k, true, v});
      for (const Change& c : changes) {
        sqlite3_bind_text(upsert_, 1, c.key.data(), static_cast<int>(c.key.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(upsert_, 2, c.value);
        ok = ok && sqlite3_step(upsert_) == SQLITE_DONE;
        sqlite3_reset(upsert_);
      }
    }
    ok = ok && exec("COMMIT");
  }
  if (!ok) {
    std::string why = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    if (db_ && !sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    close();
    report(Text::StoreUnusable,
           "the store " + path_ + " cannot be opened for writing (" + why + "); progress will not be saved", true);
    return false;
  }
  sqlite3_busy_timeout(db_, kPlayBusyMs);
  return true;
}

// Moves a damaged file, and its journal files, aside as they are.
bool SqliteStore::move_aside() {
  std::error_code ec;
  std::string aside = path_ + ".corrupt";
  for (int n = 1; fs::exists(aside, ec) || fs::exists(aside + "-wal", ec); ++n)
    aside = path_ + ".corrupt." + std::to_string(n);
  fs::rename(path_, aside, ec);
  if (ec) return false;
  for (const char* suffix : {"-wal", "-shm"}) {
    std::error_code ignore;
    if (fs::exists(path_ + suffix, ignore)) fs::rename(path_ + suffix, aside + suffix, ignore);
  }
  moved_aside_ = aside;
  return true;
}

bool SqliteStore::exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// A write that failed: undo what it began, and say so once until one works.
void SqliteStore::fail(const char* what) {
  if (!logged_failure_)
    std::cerr << "karakuri: cannot save to " << path_ << " (" << what << ": " << sqlite3_errmsg(db_)
              << "); trying again\n";
  logged_failure_ = true;
  if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

bool SqliteStore::write(const std::vector<Change>& changes) {
  if (!db_) return false;
  if (!exec("BEGIN IMMEDIATE")) {
    fail("begin");
    return false;
  }
  for (const Change& c : changes) {
    sqlite3_stmt* st = c.present ? upsert_ : erase_;
    sqlite3_bind_text(st, 1, c.key.data(), static_cast<int>(c.key.size()), SQLITE_TRANSIENT);
    if (c.present) sqlite3_bind_int64(st, 2, c.value);
    int rc = sqlite3_step(st);
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    if (rc != SQLITE_DONE) {
      fail("write");
      return false;
    }
  }
  if (!exec("COMMIT")) {
    fail("commit");
    return false;
  }
  if (logged_failure_) std::cerr << "karakuri: saving to " << path_ << " works again\n";
  logged_failure_ = false;
  return true;
}

bool SqliteStore::clear() {
  if (!db_) return false;
  if (!exec("BEGIN IMMEDIATE; DELETE FROM kv; COMMIT;")) {
    fail("new game");
    return false;
  }
  return true;
}

}  // namespace karakuri
