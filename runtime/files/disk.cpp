/*
 * Keeps one process-wide simulated disk and puts real writes behind it. writeFully() and the
 * SQLite write hook fWrite() both ask diskAdmits() how many bytes may pass, then hand just that
 * many to the system. The arming functions first heal the disk and then set a write number or a
 * byte budget; the first refusal sets a flag that holds until healDisk(). The SQLite side wraps
 * the default VFS: fOpen() places the real file object behind its own, and the other file methods
 * forward to it.
 */
#include "runtime/files/disk.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>

namespace tq::files {
namespace {

std::atomic<std::int64_t> writesSeen{0};
std::atomic<std::int64_t> failAtWrite{-1};  // -1: not armed
std::atomic<std::int64_t> bytesLeft{-1};    // -1: not armed
std::atomic<bool> refused{false};
std::atomic<void (*)()> syncHook{nullptr};
std::mutex suffixMutex;
std::string failingSuffix;  // "": every file fails

// An empty path does not match a non-empty suffix, so a nameless write then goes through
// uncounted.
bool counts(std::string_view path) {
  std::lock_guard<std::mutex> g(suffixMutex);
  return failingSuffix.empty() ||
         (path.size() >= failingSuffix.size() && path.substr(path.size() - failingSuffix.size()) == failingSuffix);
}

}  // namespace

std::size_t diskAdmits(std::size_t n, std::string_view path) {
  if (!counts(path)) return n;
  // The old value is this write's number from 0: after failDiskAtWrite(3), writes 0, 1 and 2 pass
  // and number 3 is refused.
  std::int64_t w = writesSeen++;
  std::int64_t at = failAtWrite.load();
  if (refused || (at >= 0 && w >= at)) {
    refused = true;
    errno = ENOSPC;
    return 0;
  }
  std::int64_t left = bytesLeft.load();
  if (left >= 0) {
    // With 1000 bytes left, a write of 4096 is granted 1000 and sets the flag, so later counted
    // writes get 0. A write of exactly 1000 passes and leaves a budget of 0.
    if (static_cast<std::int64_t>(n) > left) {
      refused = true;
      bytesLeft = 0;
      errno = ENOSPC;
      return static_cast<std::size_t>(left);
    }
    bytesLeft -= static_cast<std::int64_t>(n);
  }
  return n;
}

bool precreate(const std::string& path) {
  // Without O_TRUNC or O_EXCL an existing file keeps its contents and mode; the call then only
  // proves that it can be opened for writing.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, kDataFileMode);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

bool writeFully(int fd, const void* data, std::size_t n, std::string_view path) {
  const char* p = static_cast<const char*>(data);
  std::size_t admitted = diskAdmits(n, path);
  std::size_t done = 0;
  while (done < admitted) {
    ssize_t w = ::write(fd, p + done, admitted - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(w);
  }
  // The admitted part is already in the file at this point, as on a disk that fills mid-write.
  // errno is set again because the writes since diskAdmits() may have changed it.
  if (admitted < n) {
    errno = ENOSPC;
    return false;
  }
  return true;
}

void failDiskAtWrite(std::int64_t n) {
  healDisk();
  failAtWrite = n;
}

void failDiskAfterBytes(std::int64_t n, std::string pathSuffix) {
  // Must come before the lock: healDisk() takes the same non-recursive mutex, and it would also
  // wipe the new settings if called after them.
  healDisk();
  std::lock_guard<std::mutex> g(suffixMutex);
  failingSuffix = std::move(pathSuffix);
  bytesLeft = n;
}

void healDisk() {
  {
    std::lock_guard<std::mutex> g(suffixMutex);
    failingSuffix.clear();
  }
  failAtWrite = -1;
  bytesLeft = -1;
  refused = false;
  writesSeen = 0;
}

std::int64_t diskWrites() { return writesSeen.load(); }
bool diskRefused() { return refused.load(); }

// ---- the failing VFS: the default one with every write asked of the disk first ----

namespace {

struct FailingFile {
  sqlite3_file base;
  sqlite3_file* real;
  const char* name;  // SQLite keeps it for as long as the file is open
};
sqlite3_vfs* realVfs = nullptr;
sqlite3_vfs failingVfs;
sqlite3_io_methods failingMethods;

sqlite3_file* R(sqlite3_file* f) { return reinterpret_cast<FailingFile*>(f)->real; }
// The real file has no methods when its open failed early, and then there is nothing to close.
int fClose(sqlite3_file* f) { return R(f)->pMethods ? R(f)->pMethods->xClose(R(f)) : SQLITE_OK; }
int fRead(sqlite3_file* f, void* b, int n, sqlite3_int64 o) { return R(f)->pMethods->xRead(R(f), b, n, o); }
int fWrite(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
  const char* name = reinterpret_cast<FailingFile*>(f)->name;
  // SQLite opens some temporary files without a name; they are passed on as an empty path.
  std::size_t ok = diskAdmits(static_cast<std::size_t>(n), name ? std::string_view(name) : std::string_view());
  if (ok > 0) {
    int rc = R(f)->pMethods->xWrite(R(f), b, static_cast<int>(ok), o);
    if (rc != SQLITE_OK) return rc;
  }
  // A cut write leaves its first bytes in the file and reports SQLITE_FULL, so SQLite has to roll
  // back over a partly written page.
  return ok == static_cast<std::size_t>(n) ? SQLITE_OK : SQLITE_FULL;
}
int fTruncate(sqlite3_file* f, sqlite3_int64 n) { return R(f)->pMethods->xTruncate(R(f), n); }
int fSync(sqlite3_file* f, int flags) {
  if (auto hook = syncHook.load()) hook();
  return R(f)->pMethods->xSync(R(f), flags);
}
int fDelete(sqlite3_vfs*, const char* name, int dirSync) {
  int rc = realVfs->xDelete(realVfs, name, dirSync);
  // With a rollback journal in DELETE mode, removing the journal is what commits, so the hook runs
  // just past that point.
  if (auto hook = syncHook.load()) hook();
  return rc;
}
int fSize(sqlite3_file* f, sqlite3_int64* n) { return R(f)->pMethods->xFileSize(R(f), n); }
int fLock(sqlite3_file* f, int l) { return R(f)->pMethods->xLock(R(f), l); }
int fUnlock(sqlite3_file* f, int l) { return R(f)->pMethods->xUnlock(R(f), l); }
int fCheck(sqlite3_file* f, int* out) { return R(f)->pMethods->xCheckReservedLock(R(f), out); }
int fControl(sqlite3_file* f, int op, void* arg) { return R(f)->pMethods->xFileControl(R(f), op, arg); }
int fSector(sqlite3_file* f) { return R(f)->pMethods->xSectorSize(R(f)); }
int fCaps(sqlite3_file* f) { return R(f)->pMethods->xDeviceCharacteristics(R(f)); }

int fOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
  auto* ff = reinterpret_cast<FailingFile*>(f);
  // The real object lives directly after the wrapper, in the extra room that szOsFile asks SQLite
  // to allocate.
  ff->real = reinterpret_cast<sqlite3_file*>(ff + 1);
  ff->real->pMethods = nullptr;
  ff->name = name;
  int rc = realVfs->xOpen(realVfs, name, ff->real, flags, outFlags);
  // SQLite calls xClose even after a failed open if pMethods is set, so it is set on failure only
  // when the real file has something to close.
  ff->base.pMethods = rc == SQLITE_OK || ff->real->pMethods ? &failingMethods : nullptr;
  return rc;
}

}  // namespace

void useFailingDiskForSqlite() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Looked up once, before the registration below; a later lookup would find the failing VFS
    // itself and its calls would recurse.
    realVfs = sqlite3_vfs_find(nullptr);
    failingVfs = *realVfs;
    failingVfs.zName = "tqfailingdisk";
    failingVfs.szOsFile = static_cast<int>(sizeof(FailingFile)) + realVfs->szOsFile;
    failingVfs.xOpen = fOpen;
    failingVfs.xDelete = fDelete;
    failingMethods = sqlite3_io_methods{};
    failingMethods.iVersion = 1;  // no shared memory, no memory map: rollback journals only
    failingMethods.xClose = fClose;
    failingMethods.xRead = fRead;
    failingMethods.xWrite = fWrite;
    failingMethods.xTruncate = fTruncate;
    failingMethods.xSync = fSync;
    failingMethods.xFileSize = fSize;
    failingMethods.xLock = fLock;
    failingMethods.xUnlock = fUnlock;
    failingMethods.xCheckReservedLock = fCheck;
    failingMethods.xFileControl = fControl;
    failingMethods.xSectorSize = fSector;
    failingMethods.xDeviceCharacteristics = fCaps;
  });
  // Outside the once block, so a repeated call makes this VFS the default again.
  sqlite3_vfs_register(&failingVfs, 1);
}

void setDiskSyncHook(void (*hook)()) { syncHook = hook; }

}  // namespace tq::files
