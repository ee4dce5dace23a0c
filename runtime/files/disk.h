// Writes to disk, and a disk that fails on purpose for tests.
//
// The line (ASCII), DBF and interface writers write through writeFully() or ask diskAdmits()
// before a stdio write, so one switch makes every one of them meet a full disk. SQLite files
// meet it too once useFailingDiskForSqlite() has made the failing VFS the default one.
//
//   useFailingDiskForSqlite();
//   failDiskAtWrite(3);   // the fourth write from now, and every one after it, finds no room
//   ...                   // the run under test
//   healDisk();
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tq::files {

// Data files hold names, tax numbers and wages: created for the owner and the group only (under
// the umask), never for others.
constexpr unsigned kDataFileMode = 0660;

// Creates `path` empty with kDataFileMode when it does not exist (so a driver that creates files
// its own way, SQLite or stdio, finds it and keeps its mode). False with errno set.
bool precreate(const std::string& path);

// Writes all n bytes to fd (retrying short writes and EINTR); `path` is the file's, for a failing
// disk that fails only some files. False with errno set.
bool writeFully(int fd, const void* data, std::size_t n, std::string_view path = {});

// How many of n bytes the disk takes now for the file at `path`: n while it is healthy; fewer
// (errno ENOSPC) once it has failed. Counts as one write.
std::size_t diskAdmits(std::size_t n, std::string_view path = {});

// The failing disk. Writes are counted from the last heal; once failed the disk stays full
// until healed.
void failDiskAtWrite(std::int64_t n);  // the nth write from now (0 = the next) fails
// The write crossing n more bytes is cut there; with a suffix only files whose path ends in it
// count and fail (the others are written as on a healthy disk).
void failDiskAfterBytes(std::int64_t n, std::string pathSuffix = {});
void healDisk();
std::int64_t diskWrites();  // writes seen since the last heal (armed or not)
bool diskRefused();         // whether a write was refused since the last heal

// Makes the failing VFS SQLite's default: connections opened from now on write through it.
void useFailingDiskForSqlite();
// Called by the failing VFS before each sync and after each file removal (the points a commit
// becomes durable at), so a test can end the process at one of them. nullptr: none.
void setDiskSyncHook(void (*hook)());

}  // namespace tq::files
