// Open modes between threads and processes, on a sidecar lock file beside each data file
// (Linux open-file-description locks, never locks on the data file itself).
#pragma once
#include <memory>
#include <string>

namespace tq::files {

// The program's access codes: low nibble the access asked, high nibble what others are denied.
enum OpenMode : unsigned {
  ReadOnly = 0x00,
  WriteOnly = 0x01,
  ReadWrite = 0x02,
  DenyAll = 0x10,
  DenyWrite = 0x20,
  DenyRead = 0x30,
  DenyNone = 0x40,
  Exclusive = ReadWrite | DenyAll,     // 12h
  SharedRead = ReadWrite | DenyWrite,  // 22h
  SharedAll = ReadWrite | DenyNone,    // 42h
};

// One opener's hold on a data file. While it lives, opens that conflict with its mode fail,
// in this process (other threads) and in every other process.
class ShareLock {
 public:
  // Takes the hold for the data file at `posixPath` (already mapped). Returns null and sets
  // error 32 when another opener's mode or this one's excludes the open.
  static std::unique_ptr<ShareLock> acquire(const std::string& posixPath, unsigned mode);
  ~ShareLock();
  ShareLock(const ShareLock&) = delete;
  ShareLock& operator=(const ShareLock&) = delete;
  unsigned mode() const { return mode_; }

 private:
  ShareLock(int fd, unsigned mode) : fd_(fd), mode_(mode) {}
  int fd_;
  unsigned mode_;
};

// True while any opener, in any process, holds the data file (REMOVE and CREATE refuse then).
bool heldByAnyone(const std::string& posixPath);

// The sidecar's path for a data file.
std::string sidecarPath(const std::string& posixPath);

}  // namespace tq::files
