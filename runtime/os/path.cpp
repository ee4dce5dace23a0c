/*
 * Turns the program's Windows-style names into POSIX paths that match what is on disk. mapPath
 * picks a base (the working folder, the drive folder or the root), then walks the parts downward,
 * asking findEntry for another spelling where the exact one is absent. The working folder is a
 * string of this module behind a mutex, not the process's own current folder. Results depend on
 * the disk at the time of the call, so a mapped path can differ once files appear.
 */
#include "runtime/os/path.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "runtime/core/text.h"

namespace tq {
namespace {

std::mutex folderMutex;
// Callers hold folderMutex while they use the reference. The first use takes the process's current
// folder, or "/" when that cannot be read.
std::string& folderSlot() {
  static std::string folder = [] {
    std::string cwd(4096, '\0');
    // ERANGE means the buffer is too short: it doubles from 4096 to 8192 and so on until the path
    // fits.
    while (getcwd(cwd.data(), cwd.size()) == nullptr) {
      if (errno != ERANGE) return std::string("/");
      cwd.resize(cwd.size() * 2);
    }
    cwd.resize(std::char_traits<char>::length(cwd.c_str()));
    return cwd;
  }();
  return folder;
}

// lstat, so a symbolic link with a missing target still counts as a name that is present;
// fileExists follows the link and says no.
bool exists(const std::string& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0;
}

bool hasHighBytes(std::string_view s) {
  return std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// Well-formed UTF-8 with at least one multi-byte sequence: a name the desktop wrote.
bool looksUtf8(std::string_view s) {
  bool multi = false;
  for (std::size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2
                               : (c >> 4) == 0xE   ? 3
                               : (c >> 3) == 0x1E  ? 4
                                                   : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (std::size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    multi = multi || n > 1;
    i += n;
  }
  return multi;
}

// The entry of `dir` that names `part` under another letter case (or in UTF-8), if any.
// Several candidates: the byte-wise smallest, so the choice does not depend on directory order.
bool findEntry(const std::string& dir, const std::string& part, std::string& found) {
  DIR* d = ::opendir(dir.empty() ? "/" : dir.c_str());
  if (d == nullptr) return false;
  const std::string want = upper(part);
  // The UTF-8 reading of an entry is tried just when `part` has bytes from 0x80 up. The entry's
  // own bytes go back to the caller, since those are what opens it.
  const bool wantHigh = hasHighBytes(part);
  std::vector<std::string> hits;
  while (dirent* e = ::readdir(d)) {
    std::string_view name(e->d_name);
    if (name == "." || name == "..") continue;
    if (upper(name) == want || (wantHigh && looksUtf8(name) && upper(fromUtf8(name)) == want))
      hits.emplace_back(name);
  }
  ::closedir(d);
  if (hits.empty()) return false;
  found = *std::min_element(hits.begin(), hits.end());
  return true;
}

}  // namespace

std::string workingFolder() {
  // The mutex is not recursive: code that already holds it must not call workingFolder().
  std::lock_guard<std::mutex> g(folderMutex);
  return folderSlot();
}

void setWorkingFolder(std::string_view posixPath) {
  std::string f(posixPath);
  while (f.size() > 1 && f.back() == '/') f.pop_back();
  std::lock_guard<std::mutex> g(folderMutex);
  folderSlot() = f.empty() ? std::string("/") : f;
}

std::string driveFolder() {
  std::string f;
  if (const char* env = std::getenv("TQ_DRIVES"); env != nullptr) f = env;
  while (f.size() > 1 && f.back() == '/') f.pop_back();
  if (f.empty()) return workingFolder() + "/drives";
  return f[0] == '/' ? f : workingFolder() + "/" + f;
}

// With drive folder "/w/drives", "C:\Dir\f.txt" gives base "/w/drives" and parts "c", "Dir",
// "f.txt". An empty name or a bare "c:" gives the working folder itself. The base is taken as it
// stands; only the parts are matched against the disk.
std::string mapPath(std::string_view programPath) {
  std::string p(programPath);
  std::replace(p.begin(), p.end(), '\\', '/');
  // "c:f" is relative like "f"; "c:/dir/f" is "dir/f" in drive c's folder under driveFolder().
  bool drive = p.size() >= 2 && p[1] == ':' && ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'));
  char letter = drive ? lower1252(p[0]) : 0;
  if (drive) p.erase(0, 2);
  bool driveRoot = drive && !p.empty() && p[0] == '/';

  std::string base;
  if (driveRoot) base = driveFolder();
  else if (p.empty() || p[0] != '/') base = workingFolder();

  std::vector<std::string> parts;
  if (driveRoot) parts.emplace_back(1, letter);
  for (std::size_t i = 0; i <= p.size();) {
    std::size_t j = p.find('/', i);
    if (j == std::string::npos) j = p.size();
    std::string part = p.substr(i, j - i);
    if (!part.empty() && part != ".") parts.push_back(std::move(part));
    i = j + 1;
  }

  // A root base becomes empty so that joining with "/" does not give "//tmp"; the return line
  // restores "/" when there are no parts.
  std::string out = base == "/" ? std::string() : base;
  bool onDisk = true;  // once a part is missing, nothing below it can exist
  for (const std::string& part : parts) {
    std::string next = out + "/" + part;
    // An exact spelling wins over other letter cases. ".." is passed on for the system to resolve,
    // because dropping the part before it would go wrong across symbolic links.
    if (onDisk && part != ".." && !exists(next)) {
      std::string found;
      if (findEntry(out, part, found))
        next = out + "/" + found;
      else
        onDisk = false;
    }
    out = std::move(next);
  }
  return out.empty() ? std::string("/") : out;
}

std::string joinProgramPath(std::string_view folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  std::string r(folder);
  if (r.back() != '\\' && r.back() != '/') r += '\\';
  // Leading separators of the name are dropped: "Data\" and "\x.csv" give "Data\x.csv". With an
  // empty folder the name comes back untouched, separators included.
  std::size_t skip = 0;
  while (skip < name.size() && (name[skip] == '\\' || name[skip] == '/')) ++skip;
  r.append(name.substr(skip));
  return r;
}

bool fileExists(std::string_view programPath) {
  struct stat st;
  return ::stat(mapPath(programPath).c_str(), &st) == 0;
}

}  // namespace tq
