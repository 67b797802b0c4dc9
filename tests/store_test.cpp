// The store: cache, one transaction per changed frame, delete_all, files
// that survive reopening, and broken files moved aside rather than lost.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/store.h"

namespace karakuri {
namespace {

namespace fs = std::filesystem;

struct TempDir {
  fs::path path;
  TempDir() {
    path = fs::temp_directory_path() / ("karakuri-store-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~TempDir() { fs::remove_all(path); }
  std::string file(const std::string& name) const { return (path / name).string(); }
};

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
    store.set("x'); DROP TABLE kv; --", 3);
    store.set("KEY_A", 1);
    store.commit();
  }
  SqliteStore store(path);
  EXPECT_EQ(store.get("x'); DROP TABLE kv; --", 0), 3);
  EXPECT_EQ(store.get("KEY_A", 0), 1);
}

TEST(Store, ACorruptFileIsMovedAsideAndTheStoreStartsEmpty) {
  TempDir dir;
  std::string path = dir.file("save.db");
  {
    std::ofstream out(path, std::ios::binary);
    out << "this is not a database, but the player's bytes are kept";
  }
  SqliteStore store(path);
  EXPECT_TRUE(store.entries().empty());
  ASSERT_FALSE(store.moved_aside().empty());
  std::ifstream kept(store.moved_aside());
  std::string text((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "this is not a database, but the player's bytes are kept");
  store.set("KEY_DATE2", 1);
  store.commit();
  SqliteStore again(path);
  EXPECT_EQ(again.get("KEY_DATE2", 0), 1);
  EXPECT_TRUE(again.moved_aside().empty());
}

}  // namespace
}  // namespace karakuri
