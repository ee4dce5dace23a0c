// Open modes are kept in a sidecar file "NAME.lck" beside the data file, with Linux
// open-file-description (OFD) locks. An OFD lock belongs to one open of the sidecar, so two
// threads of one process conflict exactly as two processes do, and the kernel drops every lock
// of a holder that dies. Each hold opens the sidecar afresh (close-on-exec, so programs we start
// never inherit a hold) and keeps, for as long as it lives, shared locks on these bytes:
//
//   byte 0  OPEN        every holder
//   byte 1  READS       holders whose access includes reading (every mode but write-only)
//   byte 2  WRITES      holders whose access includes writing
//   byte 3  DENIES_R    holders that deny reading to others (deny read, deny all)
//   byte 4  DENIES_W    holders that deny writing to others (deny write, deny all)
//   byte 8  GATE        taken exclusively, briefly, by each acquire
//
// An acquire takes GATE (waiting for another acquire to finish), then tests with F_OFD_GETLK
// that no other holder has a lock that excludes it: reading needs DENIES_R free, writing needs
// DENIES_W free, denying reading needs READS free, denying writing needs WRITES free. It then
// takes its shared locks and lets GATE go. Under GATE the test and the taking are one step, so
// two openers can never both pass each other's test. Releasing needs no GATE: it only widens what
// others may do.
//
// So a deny-all open (12h) fails while anyone holds the file, and while it holds, every other
// open fails; deny-write (22h) admits readers but no other writer; deny-none opens (42h) coexist.
// OPEN answers heldByAnyone(): a test for an exclusive lock on byte 0 fails while anyone holds.
//
// Sidecars are never removed: a holder's locks live on the sidecar's inode, and a new sidecar
// made after an unlink would let a second opener in beside the first.
#include "runtime/files/share.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "runtime/core/error.h"
#include "runtime/files/disk.h"

namespace tq::files {
namespace {

enum Byte : off_t { kOpen = 0,
                    kReads = 1,
                    kWrites = 2,
                    kDeniesRead = 3,
                    kDeniesWrite = 4,
                    kGate = 8 };

struct flock lockOf(short type, off_t byte) {
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = byte;
  fl.l_len = 1;
  return fl;
}

// True when some other open of the sidecar holds any lock on `byte`.
bool taken(int fd, off_t byte, bool& failed) {
  struct flock fl = lockOf(F_WRLCK, byte);
  if (::fcntl(fd, F_OFD_GETLK, &fl) < 0) {
    failed = true;
    return true;
  }
  return fl.l_type != F_UNLCK;
}

bool lock(int fd, short type, off_t byte, bool wait) {
  struct flock fl = lockOf(type, byte);
  int rc;
  while ((rc = ::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl)) < 0 && errno == EINTR) {
  }
  return rc == 0;
}

void osError(const char* what, int err) {
  if (err == ENOENT || err == ENOTDIR)
    setError(PathNotFoundErr);
  else if (err == EACCES || err == EPERM || err == EROFS)
    setError(AccessDeniedErr, causeOfErrno(err));
  else
    setDriverError(std::string(what) + ": " + std::strerror(err), std::to_string(err), causeOfErrno(err));
}

}  // namespace

std::string sidecarPath(const std::string& posixPath) { return posixPath + ".lck"; }

std::unique_ptr<ShareLock> ShareLock::acquire(const std::string& posixPath, unsigned mode) {
  const unsigned access = mode & 0x0F;
  const unsigned deny = mode & 0xF0;
  if (access > ReadWrite || deny > DenyNone) {
    setDriverError("invalid open mode " + std::to_string(mode), "");
    return nullptr;
  }
  const bool reads = access != WriteOnly;
  const bool writes = access != ReadOnly;
  const bool deniesRead = deny == DenyAll || deny == DenyRead;
  const bool deniesWrite = deny == DenyAll || deny == DenyWrite;

  int fd = ::open(sidecarPath(posixPath).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, kDataFileMode);
  if (fd < 0) {
    osError("cannot open the lock file", errno);
    return nullptr;
  }
  if (!lock(fd, F_WRLCK, kGate, true)) {
    int err = errno;
    ::close(fd);
    osError("cannot lock the lock file", err);
    return nullptr;
  }
  bool failed = false;
  bool conflict = (reads && taken(fd, kDeniesRead, failed)) || (writes && taken(fd, kDeniesWrite, failed)) ||
                  (deniesRead && taken(fd, kReads, failed)) || (deniesWrite && taken(fd, kWrites, failed));
  bool ok = !conflict && lock(fd, F_RDLCK, kOpen, false) && (!reads || lock(fd, F_RDLCK, kReads, false)) &&
            (!writes || lock(fd, F_RDLCK, kWrites, false)) &&
            (!deniesRead || lock(fd, F_RDLCK, kDeniesRead, false)) &&
            (!deniesWrite || lock(fd, F_RDLCK, kDeniesWrite, false));
  int err = errno;
  if (!ok && !conflict && err != EAGAIN && err != EACCES) failed = true;
  if (!ok) {
    ::close(fd);  // drops the gate and any lock taken so far
    if (failed)
      osError("cannot test the lock file", err);
    else
      setError(FileLockedErr);
    return nullptr;
  }
  lock(fd, F_UNLCK, kGate, false);
  clearError();
  return std::unique_ptr<ShareLock>(new ShareLock(fd, mode));
}

ShareLock::~ShareLock() { ::close(fd_); }

bool heldByAnyone(const std::string& posixPath) {
  int fd = ::open(sidecarPath(posixPath).c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) fd = ::open(sidecarPath(posixPath).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;  // no sidecar: nobody ever held it
  bool failed = false;
  bool held = taken(fd, kOpen, failed);  // a failed test counts as held: REMOVE must not guess
  ::close(fd);
  return held;
}

}  // namespace tq::files
