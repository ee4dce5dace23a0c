/*
 * Reads and appends text lines through a raw descriptor, with a share hold kept from open to
 * close. Reading goes through next, which takes bytes from buf_ and calls fill when they run out;
 * bufStart_ + bufPos_ is the file offset of the next unread byte. Writing bypasses that buffer and
 * goes straight to the end of the file, so it does not move the reading position. Errors are set
 * through fail, osError or the share layer, and ok clears them on success.
 */
#include "runtime/files/ascii.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "runtime/core/error.h"
#include "runtime/files/disk.h"
#include "runtime/os/path.h"

namespace tq::files {
namespace {

constexpr std::size_t kChunk = 64 * 1024;

// A path without a slash counts as having its folder; for "/x" the folder is "/" itself, since the
// substring before the slash would be empty.
bool folderExists(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return true;
  struct stat st;
  return ::stat(slash == 0 ? "/" : path.substr(0, slash).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool osError(const char* what, int err) {
  setDriverError(std::string(what) + ": " + std::strerror(err), std::to_string(err), causeOfErrno(err));
  return false;
}

bool fail(int code) {
  setError(code);
  return false;
}

bool ok() {
  clearError();
  return true;
}

}  // namespace

AsciiFile::AsciiFile(std::string name, std::size_t recordLength) : name_(std::move(name)), length_(recordLength) {}

AsciiFile::~AsciiFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool AsciiFile::open(unsigned mode) {
  if (fd_ >= 0) return fail(FileAlreadyOpenErr);
  std::string path = mapPath(name_);
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    int err = errno;
    // ENOENT covers both a missing file and a missing folder, so the folder is checked to tell the
    // two apart.
    if (err == ENOENT) return fail(folderExists(path) ? FileNotFoundErr : PathNotFoundErr);
    if (err == ENOTDIR) return fail(PathNotFoundErr);
    if (err == EACCES) return fail(AccessDeniedErr);
    return osError("cannot open the file", err);
  }
  if (S_ISDIR(st.st_mode)) return fail(AccessDeniedErr);
  // The hold is taken before the file is opened and stays local until success, so an early return
  // below releases it.
  auto lock = ShareLock::acquire(path, mode);
  if (!lock) return false;  // the share layer set the error
  const bool writable = (mode & 0x0F) != ReadOnly;
  int fd = ::open(path.c_str(), (writable ? O_RDWR | O_APPEND : O_RDONLY) | O_CLOEXEC);
  if (fd < 0) {
    int err = errno;
    if (err == ENOENT) return fail(FileNotFoundErr);
    if (err == EACCES || err == EPERM || err == EROFS) return fail(AccessDeniedErr);
    return osError("cannot open the file", err);
  }
  fd_ = fd;
  writable_ = writable;
  lock_ = std::move(lock);
  path_ = std::move(path);
  buf_.clear();
  bufStart_ = 0;
  bufPos_ = 0;
  position_ = 0;
  recordBytes_ = 0;
  cut_ = false;
  return ok();
}

bool AsciiFile::create() {
  if (fd_ >= 0) return fail(FileAlreadyOpenErr);
  std::string path = mapPath(name_);
  if (!folderExists(path)) return fail(PathNotFoundErr);
  // Holding the file exclusively while it is emptied keeps every other opener out meanwhile.
  auto lock = ShareLock::acquire(path, Exclusive);
  if (!lock) return false;
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kDataFileMode);
  if (fd < 0) {
    int err = errno;
    if (err == EACCES || err == EPERM || err == EROFS || err == EISDIR) return fail(AccessDeniedErr);
    return osError("cannot create the file", err);
  }
  if (::close(fd) != 0) return osError("cannot create the file", errno);
  return ok();
}

bool AsciiFile::createIfMissing() {
  if (fd_ >= 0) return fail(FileAlreadyOpenErr);
  std::string path = mapPath(name_);
  if (!folderExists(path)) return fail(PathNotFoundErr);
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, kDataFileMode);
  if (fd < 0) {
    int err = errno;
    if (err == EACCES || err == EPERM || err == EROFS || err == EISDIR) return fail(AccessDeniedErr);
    return osError("cannot create the file", err);
  }
  if (::close(fd) != 0) return osError("cannot create the file", errno);
  return ok();
}

bool AsciiFile::close() {
  if (fd_ < 0) return fail(FileNotOpenErr);
  int rc = ::close(fd_);
  // Kept before lock_.reset() and buf_.clear(), which may change errno. The object counts as
  // closed even when ::close fails.
  int err = errno;
  fd_ = -1;
  lock_.reset();
  buf_.clear();
  if (rc != 0) return osError("cannot close the file", err);
  return ok();
}

bool AsciiFile::remove() {
  if (fd_ >= 0) return fail(FileAlreadyOpenErr);
  std::string path = mapPath(name_);
  auto lock = ShareLock::acquire(path, Exclusive);
  if (!lock) return false;
  if (::unlink(path.c_str()) != 0) {
    int err = errno;
    if (err == ENOENT) return fail(FileNotFoundErr);
    if (err == ENOTDIR) return fail(PathNotFoundErr);
    if (err == EACCES || err == EPERM || err == EROFS || err == EISDIR) return fail(AccessDeniedErr);
    return osError("cannot remove the file", err);
  }
  return ok();
}

// Reads more bytes after those in buf_; false at the end of the file or on an error (errno set).
bool AsciiFile::fill() {
  // Drops the bytes already read and moves bufStart_ by the same amount: with bufStart_ 0 and
  // bufPos_ 65536 they become 65536 and 0, the same file offset.
  if (bufPos_ > 0) {
    buf_.erase(0, bufPos_);
    bufStart_ += static_cast<std::int64_t>(bufPos_);
    bufPos_ = 0;
  }
  std::size_t have = buf_.size();
  buf_.resize(have + kChunk);
  ssize_t n;
  // pread takes an explicit offset, so appends through the same descriptor do not disturb reading;
  // a call interrupted by a signal is repeated.
  while ((n = ::pread(fd_, buf_.data() + have, kChunk, bufStart_ + static_cast<std::int64_t>(have))) < 0 &&
         errno == EINTR) {
  }
  buf_.resize(have + (n > 0 ? static_cast<std::size_t>(n) : 0));
  // A zero errno is how next tells the end of the file from a read error.
  if (n == 0) errno = 0;
  return n > 0;
}

bool AsciiFile::next(std::string& record) {
  if (fd_ < 0) return fail(FileNotOpenErr);
  cut_ = false;
  const std::int64_t start = bufStart_ + static_cast<std::int64_t>(bufPos_);
  record.clear();
  // Keep at most length_ + 1 bytes (room for a CR before the LF); drop the rest of the line.
  bool any = false;
  bool overflow = false;
  for (;;) {
    if (bufPos_ >= buf_.size() && !fill()) {
      if (errno != 0) return osError("cannot read the file", errno);
      if (!any) return fail(RecordNotAvailableErr);
      break;  // a last line without a line end
    }
    any = true;
    const char* from = buf_.data() + bufPos_;
    std::size_t avail = buf_.size() - bufPos_;
    const void* lf = std::memchr(from, '\n', avail);
    std::size_t take = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - from) : avail;
    // With length_ 5, "ABCDE\r" fills all 6 places and loses its CR below; "ABCDEF" also fills 6
    // but is cut to "ABCDE"; "ABCDEFG" exceeds them and sets overflow.
    std::size_t room = length_ + 1 - record.size();
    if (take > room) overflow = true;
    record.append(from, take < room ? take : room);
    bufPos_ += take;
    if (lf) {
      ++bufPos_;
      break;
    }
  }
  // After an overflow a CR in the last kept place is part of the text, not of the line end.
  if (!record.empty() && record.back() == '\r' && !overflow) record.pop_back();
  if (record.size() > length_ || overflow) {
    cut_ = true;
    record.resize(length_);
  }
  position_ = start;
  recordBytes_ = bufStart_ + static_cast<std::int64_t>(bufPos_) - start;
  return ok();
}

bool AsciiFile::append(std::string_view record) {
  if (fd_ < 0) return fail(FileNotOpenErr);
  if (!writable_) return fail(AccessDeniedErr);
  std::string line(record.substr(0, length_));
  line += "\r\n";
  // One write with O_APPEND: lines of other writers never land inside this one.
  if (!writeFully(fd_, line.data(), line.size(), path_)) return osError("cannot write the file", errno);
  return ok();
}

bool AsciiFile::empty() {
  if (fd_ < 0) return fail(FileNotOpenErr);
  if (!writable_) return fail(AccessDeniedErr);
  if (::ftruncate(fd_, 0) != 0) return osError("cannot empty the file", errno);
  // The read-ahead bytes belong to the old contents and must not be returned by next.
  buf_.clear();
  bufStart_ = 0;
  bufPos_ = 0;
  position_ = 0;
  recordBytes_ = 0;
  return ok();
}

// The offset is not checked against the file: one inside a line makes next return the rest of that
// line, one past the end makes it fail with RecordNotAvailableErr.
bool AsciiFile::reset(std::int64_t position) {
  if (fd_ < 0) return fail(FileNotOpenErr);
  if (position < 0) return fail(RecordNotFoundErr);
  buf_.clear();
  bufStart_ = position;
  bufPos_ = 0;
  position_ = position;
  recordBytes_ = 0;
  return ok();
}

// A failed stat gives 0 as well, the same as an empty file, and leaves the error state alone.
std::int64_t AsciiFile::bytes() const {
  struct stat st;
  if (fd_ >= 0) return ::fstat(fd_, &st) == 0 ? st.st_size : 0;
  return ::stat(mapPath(name_).c_str(), &st) == 0 ? st.st_size : 0;
}

}  // namespace tq::files
