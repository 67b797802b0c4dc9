/*
 * Wraps SQLite's default VFS and turns chosen file calls into errors. v_open lays a small wrapper
 * in front of the real file and gives it kMethods, so that later calls on the file reach the x_
 * functions, which pass them on. Open, read, write and sync first ask fails(), which counts the
 * call and checks it against the plan. Plan and counters sit in one state shared by all files
 * opened this way, be it database, journal or WAL.
 */
#include "support/faulty_vfs.h"

#include <sqlite3.h>

#include <array>
#include <cstring>

namespace karakuri::testing {

namespace {

struct State {
  bool active = false;
  FaultPlan plan;
  // Indexed by the value of Call, so a new kind there needs a larger array here.
  std::array<int, 4> calls{};
  int injected = 0;
};
State state;

// Whether this call of kind `c` fails.
bool fails(Call c) {
  // Counted before any check, so calls add up without an active plan too. n is the number of
  // earlier calls of this kind: with pass 2 and fail 1, n = 0 and 1 go through, 2 fails and 3
  // works again.
  int n = state.calls[static_cast<int>(c)]++;
  if (!state.active || state.plan.call != c) return false;
  // The subtraction stays in range, while pass + fail would overflow for a pass above zero and the
  // default fail of INT_MAX.
  if (n < state.plan.pass || n - state.plan.pass >= state.plan.fail) return false;
  ++state.injected;
  return true;
}

sqlite3_vfs* real_vfs() { return sqlite3_vfs_find(nullptr); }

struct File {
  sqlite3_file base;
  sqlite3_file* real;  // right after this struct
};

sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

int x_close(sqlite3_file* f) { return real(f)->pMethods->xClose(real(f)); }
int x_read(sqlite3_file* f, void* buf, int n, sqlite3_int64 off) {
  if (fails(Call::Read)) return SQLITE_IOERR_READ;
  return real(f)->pMethods->xRead(real(f), buf, n, off);
}
int x_write(sqlite3_file* f, const void* buf, int n, sqlite3_int64 off) {
  // Only a failed write takes its code from the plan; open, read and sync return fixed ones.
  if (fails(Call::Write)) return state.plan.code;
  return real(f)->pMethods->xWrite(real(f), buf, n, off);
}
int x_truncate(sqlite3_file* f, sqlite3_int64 size) { return real(f)->pMethods->xTruncate(real(f), size); }
int x_sync(sqlite3_file* f, int flags) {
  if (fails(Call::Sync)) return SQLITE_IOERR_FSYNC;
  return real(f)->pMethods->xSync(real(f), flags);
}
int x_file_size(sqlite3_file* f, sqlite3_int64* size) { return real(f)->pMethods->xFileSize(real(f), size); }
int x_lock(sqlite3_file* f, int level) { return real(f)->pMethods->xLock(real(f), level); }
int x_unlock(sqlite3_file* f, int level) { return real(f)->pMethods->xUnlock(real(f), level); }
int x_check_reserved(sqlite3_file* f, int* out) { return real(f)->pMethods->xCheckReservedLock(real(f), out); }
int x_file_control(sqlite3_file* f, int op, void* arg) { return real(f)->pMethods->xFileControl(real(f), op, arg); }
int x_sector_size(sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); }
int x_device(sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); }
int x_shm_map(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
  return real(f)->pMethods->xShmMap(real(f), region, size, extend, out);
}
int x_shm_lock(sqlite3_file* f, int offset, int n, int flags) {
  return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
}
void x_shm_barrier(sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); }
int x_shm_unmap(sqlite3_file* f, int del) { return real(f)->pMethods->xShmUnmap(real(f), del); }
// Memory-mapped reads come this way and are not counted as Call::Read.
int x_fetch(sqlite3_file* f, sqlite3_int64 off, int n, void** out) {
  return real(f)->pMethods->xFetch(real(f), off, n, out);
}
int x_unfetch(sqlite3_file* f, sqlite3_int64 off, void* p) { return real(f)->pMethods->xUnfetch(real(f), off, p); }

const sqlite3_io_methods kMethods = {
    3,          x_close,       x_read,           x_write,        x_truncate,    x_sync,   x_file_size,
    x_lock,     x_unlock,      x_check_reserved, x_file_control, x_sector_size, x_device, x_shm_map,
    x_shm_lock, x_shm_barrier, x_shm_unmap,      x_fetch,        x_unfetch};

int v_open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* out_flags) {
  File* file = reinterpret_cast<File*>(f);
  // SQLite calls xClose even after a failed open if pMethods is set. It stays null for an injected
  // failure, where there is no real file to close.
  file->base.pMethods = nullptr;
  file->real = reinterpret_cast<sqlite3_file*>(file + 1);
  if (fails(Call::Open)) return SQLITE_CANTOPEN;
  int rc = real_vfs()->xOpen(real_vfs(), name, file->real, flags, out_flags);
  // Follows the real file and not rc, so that a file the real VFS wants closed after an error
  // still gets its xClose.
  if (file->real->pMethods) file->base.pMethods = &kMethods;
  return rc;
}
int v_delete(sqlite3_vfs*, const char* name, int sync) { return real_vfs()->xDelete(real_vfs(), name, sync); }
int v_access(sqlite3_vfs*, const char* name, int flags, int* out) {
  return real_vfs()->xAccess(real_vfs(), name, flags, out);
}
int v_full(sqlite3_vfs*, const char* name, int n, char* out) {
  return real_vfs()->xFullPathname(real_vfs(), name, n, out);
}
void* v_dlopen(sqlite3_vfs*, const char* name) { return real_vfs()->xDlOpen(real_vfs(), name); }
void v_dlerror(sqlite3_vfs*, int n, char* out) { real_vfs()->xDlError(real_vfs(), n, out); }
void (*v_dlsym(sqlite3_vfs*, void* h, const char* sym))(void) { return real_vfs()->xDlSym(real_vfs(), h, sym); }
void v_dlclose(sqlite3_vfs*, void* h) { real_vfs()->xDlClose(real_vfs(), h); }
int v_random(sqlite3_vfs*, int n, char* out) { return real_vfs()->xRandomness(real_vfs(), n, out); }
int v_sleep(sqlite3_vfs*, int us) { return real_vfs()->xSleep(real_vfs(), us); }
int v_time(sqlite3_vfs*, double* out) { return real_vfs()->xCurrentTime(real_vfs(), out); }
int v_error(sqlite3_vfs*, int n, char* out) { return real_vfs()->xGetLastError(real_vfs(), n, out); }
int v_time64(sqlite3_vfs*, sqlite3_int64* out) { return real_vfs()->xCurrentTimeInt64(real_vfs(), out); }

}  // namespace

void register_faulty_vfs() {
  static bool done = [] {
    // Static because SQLite keeps the pointer to it after registration.
    static sqlite3_vfs vfs{};
    sqlite3_vfs* base = real_vfs();
    vfs.iVersion = 2;
    // SQLite allocates this many bytes per file: File first, then the real VFS's own data, which
    // v_open finds at file + 1.
    vfs.szOsFile = static_cast<int>(sizeof(File)) + base->szOsFile;
    vfs.mxPathname = base->mxPathname;
    vfs.zName = kFaultyVfs;
    vfs.xOpen = v_open;
    vfs.xDelete = v_delete;
    vfs.xAccess = v_access;
    vfs.xFullPathname = v_full;
    vfs.xDlOpen = v_dlopen;
    vfs.xDlError = v_dlerror;
    vfs.xDlSym = v_dlsym;
    vfs.xDlClose = v_dlclose;
    vfs.xRandomness = v_random;
    vfs.xSleep = v_sleep;
    vfs.xCurrentTime = v_time;
    vfs.xGetLastError = v_error;
    vfs.xCurrentTimeInt64 = v_time64;
    // The 0 leaves the default VFS in place. Were this one the default, real_vfs() would find it
    // and each call would forward to itself without end.
    return sqlite3_vfs_register(&vfs, 0) == SQLITE_OK;
  }();
  (void)done;
}

void inject_fault(const FaultPlan& plan) {
  register_faulty_vfs();
  // Zeroes the counters, so pass counts from here even for files already open.
  state = State{};
  state.active = true;
  state.plan = plan;
}

// Stops the failures only: the counts stay readable, and calls_made() goes on rising.
void clear_fault() { state.active = false; }
int faults_injected() { return state.injected; }
int calls_made(Call call) { return state.calls[static_cast<int>(call)]; }

}  // namespace karakuri::testing
