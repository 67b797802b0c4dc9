// The store: cache, one transaction per changed frame, delete_all, files
// that survive reopening; failed writes kept and written later; injected
// faults; damaged, foreign and read-only files; a second copy of the game.
#include "platform/store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include "platform/texts.h"
#include "support/faulty_vfs.h"
#include "support/fixture.h"
#include "support/recording_store.h"

namespace karakuri {
namespace {

namespace fs = std::filesystem;

// Gives a test a folder of its own, named by process id and test name, so that test processes
// running at once do not meet in it. Declare it before the stores that use it: locals are
// destroyed in reverse order, so the stores have closed their files by the time the folder is
// removed.
struct TempDir {
  fs::path path;
  TempDir() {
    // A folder in memory where there is one: the store syncs its file, and
    // the fault table opens and closes a hundred stores.
    std::error_code ec;
    fs::path base = fs::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0 ? fs::path("/dev/shm")
                                                                                        : fs::temp_directory_path();
    path = base / ("karakuri-store-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Anything left under the same name, say by a repeated run in this process, would turn a test
    // of a missing file into one of an existing file.
    fs::remove_all(path);
    // The name of a parameterized test contains a slash, as in EachEndsAsItShould/missing, so the
    // path can be two folders deep.
    fs::create_directories(path);
  }
  ~TempDir() { fs::remove_all(path); }
  std::string file(const std::string& name) const { return (path / name).string(); }
};

// The first commit has to write although both values are 0: a key that is absent differs from a
// key that holds 0, even if reading it with a default of 0 gives the same answer.
TEST(Store, UnchangedSetCommitsNothingAndOneCommitPerChangedFrame) {
  TempDir dir;
  SqliteStore store(dir.file("save.db"));
  store.set("KEY_T1OPEN", 0);
  store.set("KEY_T2OPEN", 0);
  store.commit();
  EXPECT_EQ(store.transactions(), 1);  // two keys, one transaction
  store.set("KEY_T1OPEN", 0);
  store.set("KEY_T2OPEN", 0);
  store.commit();
  EXPECT_EQ(store.transactions(), 1);  // nothing changed: nothing written
  store.set("KEY_T1OPEN", 1);
  store.commit();
  EXPECT_EQ(store.transactions(), 2);
}

// The slot is taken before its key has a value, so the first read falls back to the caller's 7. It
// has to stay usable after delete_all, when it reads as absent again while the key itself is gone.
TEST(Store, SlotsReadAndWriteTheSameValuesAsKeys) {
  MemoryStore store;
  Store::Slot slot = store.slot("KEY_LAST");
  EXPECT_EQ(store.get(slot, 7), 7);
  store.set(slot, 1);
  EXPECT_EQ(store.get("KEY_LAST", 0), 1);
  store.delete_all();
  EXPECT_EQ(store.get(slot, 0), 0);
  EXPECT_FALSE(store.contains("KEY_LAST"));
}

// The inner scopes close the store, so the next one reads from the file and not from a shared
// cache.
TEST(Store, ValuesSurviveReopeningAndDeleteAllEmptiesTheFile) {
  TempDir dir;
  std::string path = dir.file("save.db");
  {
    SqliteStore store(path);
    store.set("KEY_DATE2", 1);
    store.set("KEY_T4OPEN", 1);
    store.set("KEY_NEG", -5);
    store.commit();
  }
  {
    SqliteStore store(path);
    EXPECT_EQ(store.get("KEY_DATE2", 0), 1);
    EXPECT_EQ(store.get("KEY_NEG", 0), -5);
    EXPECT_EQ(store.entries().size(), 3u);
    // KEY_DATE2 gets the value it already had in the file. The deletion must make it count as
    // changed all the same, or the commit would leave the file without it.
    store.delete_all();
    store.set("KEY_DATE2", 1);
    store.commit();
  }
  SqliteStore store(path);
  auto expected = std::vector<std::pair<std::string, std::int32_t>>{{"KEY_DATE2", 1}};
  EXPECT_EQ(store.entries(), expected);
}

TEST(Store, KeysWithQuotesAreDataNotSql) {
  TempDir dir;
  std::string path = dir.file("save.db");
  {
    SqliteStore store(path);
    // Pasted into a statement as text, this key would end the string literal and drop the table.
    // KEY_A, written after it, shows that the table is still there.
    store.set("x'); DROP TABLE kv; --", 3);
    store.set("KEY_A", 1);
    store.commit();
  }
  SqliteStore store(path);
  EXPECT_EQ(store.get("x'); DROP TABLE kv; --", 0), 3);
  EXPECT_EQ(store.get("KEY_A", 0), 1);
}

// A file name is never read as URI parameters: "?" and "#" in it name the
// file, and "%" is not an escape.
TEST(Store, FileNamesWithUriCharactersOpenAsThemselves) {
  TempDir dir;
  for (const char* name : {"a?mode=memory.db", "b#frag.db", "c%41.db", "plain.db"}) {
    const std::string path = dir.file(name);
    {
      SqliteStore store(path);
      store.set("KEY_A", 7);
      store.commit();
    }
    sqlite3* db = nullptr;
    // The file is read back through SQLite itself, in a mode that does not create files. Had the
    // store taken "?mode=memory.db" as a parameter, there would be no file of that name and this
    // open would fail.
    ASSERT_EQ(
        sqlite3_open_v2(sqlite_uri(path, "?mode=ro").c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr),
        SQLITE_OK)
        << name;
    sqlite3_stmt* q = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT value FROM kv WHERE key = 'KEY_A'", -1, &q, nullptr), SQLITE_OK) << name;
    ASSERT_EQ(sqlite3_step(q), SQLITE_ROW) << name;
    EXPECT_EQ(sqlite3_column_int(q, 0), 7) << name;
    sqlite3_finalize(q);
    sqlite3_close(db);
  }
}

TEST(Store, ACorruptFileIsMovedAsideAndTheStoreStartsEmpty) {
  TempDir dir;
  std::string path = dir.file("save.db");
  {
    std::ofstream out(path, std::ios::binary);
    out << "this is not a database, but the player's bytes are kept";
  }
  {
    SqliteStore store(path);
    EXPECT_TRUE(store.entries().empty());
    ASSERT_FALSE(store.moved_aside().empty());
    std::ifstream kept(store.moved_aside());
    std::string text((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "this is not a database, but the player's bytes are kept");
    store.set("KEY_DATE2", 1);
    store.commit();
  }
  // The second opening finds the store written in place of the damaged file, so nothing may be
  // moved aside this time.
  SqliteStore again(path);
  EXPECT_EQ(again.get("KEY_DATE2", 0), 1);
  EXPECT_TRUE(again.moved_aside().empty());
}

// ---- Faults, damage and a second copy ----

using Rows = std::vector<std::pair<std::string, std::int32_t>>;

// A file that cannot be opened gives an empty string, the same as an empty file; callers that care
// about the difference test for existence separately.
std::string bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void write_bytes(const std::string& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << data;
}

// A store file holding `rows`, closed (so all of it is in the main file).
void make_store(const std::string& path, const Rows& rows) {
  SqliteStore store(path);
  for (const auto& [k, v] : rows) store.set(k, v);
  // A failed ASSERT leaves this helper but not the test that called it, which runs on with
  // whatever is in the file.
  ASSERT_TRUE(store.commit());
}

// What the file holds, read with SQLite directly; `whole` tells whether it
// passes the integrity check.
Rows read_rows(const std::string& path, bool* whole = nullptr) {
  // If the file cannot be opened the rows stay empty and `whole` is not touched, so a caller must
  // set it to false beforehand.
  Rows rows;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* q = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT key, value FROM kv ORDER BY key", -1, &q, nullptr) == SQLITE_OK)
      while (sqlite3_step(q) == SQLITE_ROW)
        rows.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(q, 0)), sqlite3_column_int(q, 1));
    // A failed prepare leaves the statement null, and finalizing null does nothing, so both paths
    // can share this call.
    sqlite3_finalize(q);
    if (whole) {
      *whole = sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &q, nullptr) == SQLITE_OK &&
               sqlite3_step(q) == SQLITE_ROW &&
               std::string(reinterpret_cast<const char*>(sqlite3_column_text(q, 0))) == "ok";
      sqlite3_finalize(q);
    }
  }
  // SQLite normally hands back a handle even when opening fails, and that handle has to be closed
  // too; hence the call stands outside the condition.
  sqlite3_close(db);
  return rows;
}

// Runs statements behind the store's back. Opening creates a missing file, which is how several of
// the damage cases below build theirs.
void sql(const std::string& path, const std::string& statements) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* message = nullptr;
  EXPECT_EQ(sqlite3_exec(db, statements.c_str(), nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
  sqlite3_free(message);
  sqlite3_close(db);
}

// Kept in key order, because it is compared directly with entries() and with rows read ORDER BY
// key. KEY_T16OPEN comes before KEY_T1OPEN since '6' sorts before 'O'.
const Rows kSaved = {{"KEY_DATE2", 1}, {"KEY_T16OPEN", 1}, {"KEY_T1OPEN", 1}};

TEST(StoreFaults, AFailedCommitStaysPendingAndIsWrittenWhenTheDiskRecovers) {
  testing::RecordingStore store;
  store.set("KEY_T1OPEN", 1);
  ASSERT_TRUE(store.commit());
  store.broken = true;
  store.set("KEY_T2OPEN", 1);
  EXPECT_FALSE(store.commit());
  EXPECT_TRUE(store.failing());
  // The controllers set what the cache already holds: still pending.
  for (int frame = 0; frame < 600; ++frame) {
    store.set("KEY_T2OPEN", 1);
    // A change made halfway through the outage joins the one already waiting, which makes the two
    // unsaved keys expected below.
    if (frame == 300) store.set("KEY_T3OPEN", 1);
    store.commit();
  }
  EXPECT_EQ(store.unsaved(), 2u);
  // The loop calls commit 600 times, yet the attempts stay below 20, so most of those calls must
  // return without trying to write.
  EXPECT_LT(store.attempts, 20) << "failing writes wait longer each time";
  store.broken = false;
  // The store may still be waiting when the disk recovers, so commit is called for up to 65
  // frames. This also bounds the wait: however long the outage lasted, a retry has to come within
  // that many frames.
  for (int frame = 0; frame < 65 && store.failing(); ++frame) store.commit();
  EXPECT_FALSE(store.failing());
  EXPECT_EQ(store.unsaved(), 0u);
  // Both keys arrive in one transaction, in key order, and not as one transaction for each failed
  // frame.
  EXPECT_EQ(store.transactions.back(), (std::vector<std::string>{"KEY_T2OPEN", "KEY_T3OPEN"}));
}

TEST(StoreFaults, ANewGameThatCannotBeWrittenIsWrittenLater) {
  testing::RecordingStore store;
  store.set("KEY_T1OPEN", 1);
  ASSERT_TRUE(store.commit());
  store.broken = true;
  store.delete_all();
  store.set("KEY_DATE2", 1);
  EXPECT_EQ(store.unsaved(), 2u);  // the deletion and the new value
  store.broken = false;
  // One flush has to write the deletion together with the value set after it; no frames are run
  // here to wait out a delay.
  EXPECT_TRUE(store.flush());
  EXPECT_EQ(store.unsaved(), 0u);
}

// The test never commits by itself, so the engine's frames must do it. The exact list of messages
// also shows that 100 failing frames produce one message and not a hundred.
TEST(StoreFaults, ThePlayerIsToldWhenSavingFailsAndWhenItWorksAgain) {
  testing::Harness h;
  testing::RecordingStore store;
  h.engine.set_store(store);
  store.broken = true;
  store.set("KEY_T1OPEN", 1);
  h.frames(100);
  store.broken = false;
  h.frames(100);
  EXPECT_EQ(h.messages.shown, (std::vector<std::string>{text(Text::SaveFailed), text(Text::SaveWorksAgain)}));
  EXPECT_EQ(store.unsaved(), 0u);
}

// Each row fails one kind of call of the file system from its n-th call on:
// whatever failed, the old values are intact, nothing reported as saved is
// missing, and once the fault clears everything is written.
TEST(StoreFaults, EveryInjectedFaultKeepsTheOldStoreAndLosesNothing) {
  // Both ends of a range are included, so the rows make 41 + 41 + 9 + 7 + 31 = 129 cases. Each
  // case has its own file, so damage from one cannot reach the next.
  struct Row {
    testing::Call call;
    int first, last;  // the n-th calls to fail
    int code;
  } rows[] = {
      {testing::Call::Write, 0, 40, SQLITE_FULL},      {testing::Call::Write, 0, 40, SQLITE_IOERR_WRITE},
      {testing::Call::Sync, 0, 8, SQLITE_IOERR_FSYNC}, {testing::Call::Open, 0, 6, SQLITE_CANTOPEN},
      {testing::Call::Read, 0, 30, SQLITE_IOERR_READ},
  };
  TempDir dir;
  int cases = 0, injected = 0;
  for (const Row& row : rows)
    for (int n = row.first; n <= row.last; ++n) {
      SCOPED_TRACE("call " + std::to_string(static_cast<int>(row.call)) + " code " + std::to_string(row.code) +
                   " from the " + std::to_string(n) + "th");
      std::string path = dir.file("fault-" + std::to_string(cases++) + ".db");
      make_store(path, kSaved);
      // The rows that must be in the file at the end: those saved before the fault, plus whatever
      // a successful commit has vouched for.
      Rows reported = kSaved;
      bool usable;
      {
        // The fault is set after the old store was written but before this one opens, so opening
        // can be hit as well as the later commits.
        testing::inject_fault({row.call, n, INT_MAX, row.code});
        SqliteStore store(path, testing::kFaultyVfs);
        // A fault during opening can leave the store read-only. Such a store is not expected to
        // write later either, so the checks below split on this.
        usable = !store.read_only();
        for (int frame = 0; frame < 8; ++frame) {
          std::string key = "KEY_F" + std::to_string(frame);
          store.set(key, frame + 1);
          if (store.commit()) {
            // A successful commit also covers keys left over from frames whose commits failed, so
            // the whole cache is gathered and not just this frame's key. The search keeps a row
            // from being added twice.
            for (const auto& [k, v] : store.entries())
              if (k.rfind("KEY_F", 0) == 0 &&
                  std::find(reported.begin(), reported.end(), std::pair{k, v}) == reported.end())
                reported.emplace_back(k, v);
          }
        }
        injected += testing::faults_injected();
        testing::clear_fault();
        if (usable) {
          // With the fault gone, one flush must write what is still pending, without waiting for a
          // retry to fall due.
          EXPECT_TRUE(store.flush());
        }
      }
      bool whole = false;
      // Read after the store has closed and the fault is cleared, so the result shows the file
      // itself and not the injected errors.
      Rows file = read_rows(path, &whole);
      EXPECT_TRUE(whole);
      for (const auto& r : reported) EXPECT_NE(std::find(file.begin(), file.end(), r), file.end()) << r.first;
      // A usable store ends with the 3 old rows and the 8 new ones, 11 in all; a read-only one
      // must have left exactly the old rows.
      if (usable)
        EXPECT_EQ(file.size(), kSaved.size() + 8);
      else
        EXPECT_EQ(file, kSaved);
    }
  // Without this, the test would pass even if no fault ever struck.
  EXPECT_GT(injected, 0);
}

TEST(StoreFiles, ASecondCopyReadsTheStoreAndWritesNothing) {
  TempDir dir;
  std::string path = dir.file("save.db");
  make_store(path, kSaved);
  // Stays open for the whole test; its hold on the file is what makes the next store the second
  // copy.
  SqliteStore first(path);
  {
    SqliteStore second(path);
    EXPECT_TRUE(second.read_only());
    EXPECT_EQ(second.notice(), Text::SecondCopy);
    EXPECT_EQ(second.entries(), kSaved);
    // Emptying the second copy may change what that copy sees, but its commit has to fail and the
    // file must keep its rows.
    second.delete_all();
    EXPECT_FALSE(second.commit());
  }
  first.set("KEY_T2OPEN", 1);
  EXPECT_TRUE(first.commit());
  // The first store is still open here, so its commit must already be visible to another reader: 3
  // old rows and the new one.
  EXPECT_EQ(read_rows(path).size(), kSaved.size() + 1);
}

TEST(StoreFiles, StoresCarryTheGamesMarkAndVersion) {
  TempDir dir;
  std::string path = dir.file("save.db");
  // A store from before the mark: a bare kv table.
  sql(path, "CREATE TABLE kv(key TEXT PRIMARY KEY, value INTEGER NOT NULL); INSERT INTO kv VALUES('KEY_DATE2', 1);");
  {
    SqliteStore store(path);
    EXPECT_FALSE(store.notice());
    EXPECT_EQ(store.get("KEY_DATE2", 0), 1);
  }
  // Read once the store has closed, since opening the unmarked file is what stamps it.
  std::string header = bytes(path);
  ASSERT_GE(header.size(), 100u);
  // Reads a big-endian 32-bit number from the SQLite header, where the user version is at byte 60
  // and the application id at byte 68. Each byte goes through unsigned char first: a negative char
  // would be sign-extended and spoil the higher bytes. The bytes 0, 0, 0, 1 give 1.
  auto field = [&](int at) {
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(header[at])) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(header[at + 1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(header[at + 2])) << 8) |
           static_cast<unsigned char>(header[at + 3]);
  };
  EXPECT_EQ(field(68), static_cast<std::uint32_t>(SqliteStore::kApplicationId));
  EXPECT_EQ(field(60), static_cast<std::uint32_t>(SqliteStore::kSchemaVersion));
}

// The first three end with a store that can be written; the last two must leave the path as it
// was. ReadOnly still starts from the file's values, whereas the Untouched cases start empty.
enum class Outcome { Fresh, Loaded, MovedAside, Untouched, ReadOnly };

// One way a store file can be found, and what must come of it. `make` prepares the path before the
// store opens it.
struct Damage {
  const char* name;
  std::function<void(const std::string& path)> make;
  Outcome outcome;
  std::optional<Text> notice;
  Rows loaded;          // the values the game starts from
  // An empty string is found in every text, so rows with "" make no demand on the log line.
  const char* problem;  // a part of the log line
  const char* place = "save.db";
  // GoogleTest finds this by argument lookup and prints the name; otherwise a failing case would
  // be shown as the raw bytes of the struct.
  friend void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }
};

class DamagedStores : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedStores, EachEndsAsItShould) {
  const Damage& d = GetParam();
  // Permission bits do not stop root, so the store would be writable and the expectations would
  // not hold.
  if (d.outcome == Outcome::ReadOnly && ::geteuid() == 0) GTEST_SKIP() << "root writes read-only files";
  TempDir dir;
  std::string path = dir.file(d.place);
  d.make(path);
  std::error_code ec;
  // Looks at the path itself without following a link. fs::exists(path) alone would report a link
  // to nothing as missing.
  const bool existed = fs::exists(fs::symlink_status(path, ec));
  // Stays empty for a missing path, a folder or a link to nothing; bytes are compared later only
  // where there is a regular file.
  const std::string before = fs::is_regular_file(path, ec) ? bytes(path) : "";
  {
    SqliteStore store(path);
    EXPECT_EQ(store.notice(), d.notice) << store.problem();
    EXPECT_EQ(store.entries(), d.loaded);
    EXPECT_NE(store.problem().find(d.problem), std::string::npos) << store.problem();
    const bool writes = d.outcome == Outcome::Fresh || d.outcome == Outcome::Loaded || d.outcome == Outcome::MovedAside;
    EXPECT_EQ(store.read_only(), !writes);
    if (d.outcome == Outcome::MovedAside) {
      ASSERT_FALSE(store.moved_aside().empty());
      EXPECT_EQ(bytes(store.moved_aside()), before) << "kept aside byte for byte";
    } else {
      EXPECT_TRUE(store.moved_aside().empty());
    }
    store.set("KEY_AFTER", 1);
    // A store that may not write has to say so: commit returns false and does not quietly drop the
    // value.
    EXPECT_EQ(store.commit(), writes);
  }
  if (d.outcome == Outcome::Untouched || d.outcome == Outcome::ReadOnly) {
    EXPECT_EQ(fs::exists(fs::symlink_status(path, ec)), existed);
    if (fs::is_regular_file(path, ec)) {
      EXPECT_EQ(bytes(path), before);
    }
  } else {
    Rows expected = d.loaded;
    expected.emplace_back("KEY_AFTER", 1);
    // KEY_AFTER was added at the end but sorts before KEY_DATE2, and read_rows returns rows in key
    // order. For a file moved aside, this checks the new store at the old path.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(read_rows(path), expected);
  }
  // The read-only folder must be writable again before TempDir can remove what is in it. Errors go
  // into `ec` and are ignored, because some cases need no repair.
  fs::permissions(dir.path, fs::perms::owner_all, fs::perm_options::add, ec);
}

void store_with(const std::string& path, const std::string& statements) {
  make_store(path, kSaved);
  sql(path, statements);
}

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedStores,
    ::testing::Values(
        Damage{"missing", [](const std::string&) {}, Outcome::Fresh, std::nullopt, {}, ""},
        Damage{"empty", [](const std::string& p) { write_bytes(p, ""); }, Outcome::Fresh, std::nullopt, {}, ""},
        Damage{"whole", [](const std::string& p) { make_store(p, kSaved); }, Outcome::Loaded, std::nullopt, kSaved, ""},
        Damage{"not a database",
               [](const std::string& p) { write_bytes(p, "the player's notes"); },
               Outcome::MovedAside,
               Text::StoreDamaged,
               {},
               "is not a database"},
        Damage{"truncated",
               [](const std::string& p) {
                 make_store(p, kSaved);
                 std::string b = bytes(p);
                 // The first half keeps the SQLite header, so the file is still recognised as a
                 // database and must be reported as damaged, unlike the plain text above.
                 write_bytes(p, b.substr(0, b.size() / 2));
               },
               Outcome::MovedAside,
               Text::StoreDamaged,
               {},
               "damaged"},
        Damage{"100 MB of zeros",
               [](const std::string& p) {
                 // resize_file needs an existing file, so an empty one is made first; growing it
                 // fills it with zeros without writing 100 MB from here.
                 write_bytes(p, "");
                 fs::resize_file(p, 100u << 20);
               },
               Outcome::MovedAside,
               Text::StoreDamaged,
               {},
               "is not a database"},
        Damage{"wrong types",
               [](const std::string& p) {
                 // Values a careless read would bend into something plausible: 4294967297 is 2^32
                 // + 1 and cut to 32 bits gives 1, '1abc' and 1.5 convert to 1, NULL to 0. The
                 // column lacks NOT NULL so that the NULL row can exist. Only KEY_DATE2 fits and
                 // may be salvaged.
                 sql(p,
                     "CREATE TABLE kv(key TEXT PRIMARY KEY, value INTEGER);"
                     "INSERT INTO kv VALUES('KEY_DATE2', 1), ('KEY_BIG', 4294967297), ('KEY_TEXT', '1abc'),"
                     "('KEY_MAX', 9223372036854775807), ('KEY_NULL', NULL), ('KEY_REAL', 1.5);");
               },
               Outcome::MovedAside,
               Text::StoreSalvaged,
               {{"KEY_DATE2", 1}},
               "the value of KEY_"},
        Damage{"another program's database",
               [](const std::string& p) { sql(p, "CREATE TABLE notes(body TEXT); INSERT INTO notes VALUES('mine');"); },
               Outcome::Untouched,
               Text::StoreForeign,
               {},
               "another program"},
        Damage{"another program's kv table",
               [](const std::string& p) {
                 // The column names match the game's, so the foreign application_id has to be
                 // enough to keep the store's hands off the file.
                 sql(p, "PRAGMA application_id=1234; CREATE TABLE kv(key TEXT, value INTEGER);");
               },
               Outcome::Untouched,
               Text::StoreForeign,
               {},
               "application_id 1234"},
        Damage{"a table of other columns",
               [](const std::string& p) { sql(p, "CREATE TABLE kv(a, b);"); },
               Outcome::Untouched,
               Text::StoreForeign,
               {},
               "another program"},
        Damage{"a newer version",
               [](const std::string& p) { store_with(p, "PRAGMA user_version=2;"); },
               Outcome::Untouched,
               Text::StoreNewer,
               {},
               "newer version"},
        Damage{"a folder",
               [](const std::string& p) { fs::create_directory(p); },
               Outcome::Untouched,
               Text::StoreUnusable,
               {},
               "is not a file"},
        Damage{"a link to nothing",
               [](const std::string& p) { fs::create_symlink(p + ".gone", p); },
               Outcome::Untouched,
               Text::StoreUnusable,
               {},
               "a link to nothing"},
        Damage{"a missing folder",
               [](const std::string&) {},
               Outcome::Untouched,
               Text::StoreUnusable,
               {},
               "does not exist",
               "gone/save.db"},
        Damage{"a read-only file",
               [](const std::string& p) {
                 make_store(p, kSaved);
                 fs::permissions(p, fs::perms::owner_read);
               },
               Outcome::ReadOnly, Text::ReadOnly, kSaved, "read-only"},
        Damage{"a read-only folder",
               [](const std::string& p) {
                 make_store(p, kSaved);
                 // The file stays writable, but SQLite keeps its journal beside it and cannot
                 // create one here. The execute bit is left so that the file can still be reached.
                 fs::permissions(fs::path(p).parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
               },
               Outcome::ReadOnly, Text::ReadOnly, kSaved, "read-only"}),
    [](const ::testing::TestParamInfo<Damage>& test) {
      // GoogleTest accepts only letters, digits and underscores in these names, so "100 MB of
      // zeros" becomes "100_MB_of_zeros".
      std::string name = test.param.name;
      for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

// Bit flips anywhere in a store: either it loads what was saved, or the
// damage is found, the file kept aside and the player told; what is kept
// from a damaged file is never a key under a wrong name. (A flip inside a
// value's bytes can leave a well-formed record that SQLite's integrity check
// passes; only the keys are checked against the index.)
TEST(StoreFiles, BitFlipsAreFoundOrHarmless) {
  TempDir dir;
  std::string clean = dir.file("clean.db");
  Rows many;
  // Keys run from KEY_T1001OPEN to KEY_T1093OPEN with values 1, 0, 1 and so on. The equal number
  // of digits makes key order the same as number order.
  for (int i = 1; i <= 93; ++i) many.emplace_back("KEY_T" + std::to_string(1000 + i) + "OPEN", i % 2);
  std::sort(many.begin(), many.end());
  make_store(clean, many);
  const std::string original = bytes(clean);
  int found = 0, harmless = 0;
  for (unsigned seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    // Seeding with the loop number makes a failing case repeatable from the seed in the trace.
    std::mt19937 random(seed);
    std::string damaged = original;
    for (int flip = 0; flip < 4; ++flip) {
      std::size_t at = std::uniform_int_distribution<std::size_t>(0, damaged.size() - 1)(random);
      // Flips one bit of one byte. Two of the four flips can hit the same bit and cancel out,
      // which is one way a copy can turn out harmless.
      damaged[at] = static_cast<char>(damaged[at] ^ (1 << std::uniform_int_distribution<int>(0, 7)(random)));
    }
    std::string path = dir.file("flip-" + std::to_string(seed) + ".db");
    write_bytes(path, damaged);
    SqliteStore store(path);
    if (store.notice()) {
      ++found;
      if (!store.moved_aside().empty()) {
        EXPECT_EQ(bytes(store.moved_aside()), damaged);
      }
      // Whatever is salvaged must match a saved row in both key and value; rows may be missing,
      // but none may be altered.
      for (const auto& row : store.entries())
        EXPECT_NE(std::find(many.begin(), many.end(), row), many.end()) << row.first;
    } else {
      ++harmless;
      Rows loaded = store.entries();
      // Has to stop the test on a mismatch, because the loop below indexes `loaded` by the
      // positions in `many`.
      ASSERT_EQ(loaded.size(), many.size());
      for (std::size_t i = 0; i < many.size(); ++i) EXPECT_EQ(loaded[i].first, many[i].first);
    }
  }
  // Guards against a run in which no flip was noticed, which would leave the checks on damaged
  // files untried.
  EXPECT_GT(found, 0);
}

}  // namespace
}  // namespace karakuri
