// Any bytes as the store file: opened, written and opened again. Whatever
// the file was, no crash, and what a commit reported saved is read back.
#include <cstdint>
#include <cstdlib>
#include <iostream>

#include "common.h"

using namespace karakuri;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool once = [] {
    std::cerr.setstate(std::ios::failbit);
    return true;
  }();
  (void)once;
  const std::filesystem::path dir = fuzz::scratch() / "store";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "store.sqlite3").string();
  fuzz::write_file(path, data, size);
  bool saved;
  {
    SqliteStore store(path);
    store.set("KEY_FUZZ", 7);
    saved = store.commit() && !store.read_only();
  }
  // What a commit said it saved is there when the store opens again.
  SqliteStore again(path);
  if (saved && again.get("KEY_FUZZ", 0) != 7) std::abort();
  return 0;
}
