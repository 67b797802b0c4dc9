// An SQLite VFS that passes every call to the default one, except the calls
// a test asks to fail: opens, reads, writes or syncs, from the n-th one on,
// with a chosen error (a full disk, an I/O error). Stores opened with
// SqliteStore(path, kFaultyVfs) go through it.
#pragma once

#include <climits>

namespace karakuri::testing {

inline constexpr const char* kFaultyVfs = "karakuri-faulty";

enum class Call { Open, Read, Write, Sync };

struct FaultPlan {
  Call call = Call::Write;
  int pass = 0;        // calls of that kind that still work first
  int fail = INT_MAX;  // calls that fail after them
  int code = 13;       // SQLITE_FULL
};

// Registers the VFS (once) and starts `plan`; clear_fault() ends it.
void inject_fault(const FaultPlan& plan);
void clear_fault();
// Calls failed since the last inject_fault().
int faults_injected();
// Calls of a kind made since the last inject_fault() (failed or not).
int calls_made(Call call);
// Registers the VFS without a fault.
void register_faulty_vfs();

}  // namespace karakuri::testing
