/*
 * Looks up one value in an INI file by reading the whole file anew on each call, so an edit on
 * disk shows at the next lookup. GETINI and INIPROBLEM both go through readIni, which tells a
 * missing file (false, empty reason) from an unreadable one (false, with a reason). GETINI answers
 * both with the default, while INIPROBLEM hands back just the reason.
 */
#include "runtime/os/ini.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "runtime/core/text.h"
#include "runtime/os/path.h"

namespace tq {
namespace {

std::string_view trim(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// The file's text; false (and why, "" for a missing file) when it is missing or cannot be read:
// only a regular file is read (a folder or a device would throw or never end).
bool readIni(std::string_view iniFile, std::string& text, std::string& why) {
  why.clear();
  // O_NONBLOCK keeps the open of a FIFO without a writer from waiting forever; the type check
  // below then turns it away.
  int fd = ::open(mapPath(iniFile).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    // ENOTDIR means that a parent in the path is no folder, so the file counts as missing too.
    if (errno != ENOENT && errno != ENOTDIR) why = std::strerror(errno);
    return false;
  }
  struct stat st;
  bool ok = ::fstat(fd, &st) == 0;
  if (!ok) why = std::strerror(errno);
  else if (!S_ISREG(st.st_mode)) {
    why = S_ISDIR(st.st_mode) ? "it is a folder" : "it is not a regular file";
    ok = false;
  }
  char buf[65536];
  while (ok) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      why = std::strerror(errno);
      ok = false;
    }
    if (n <= 0) break;
    text.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return ok;
}

}  // namespace

std::string INIPROBLEM(std::string_view iniFile) {
  std::string text, why;
  readIni(iniFile, text, why);
  return why;
}

std::string GETINI(std::string_view section, std::string_view key, std::string_view def,
                   std::string_view iniFile) {
  std::string text, why;
  if (!readIni(iniFile, text, why)) return std::string(def);

  const std::string wantSection = upper(trim(section));
  const std::string wantKey = upper(trim(key));
  bool inSection = false;
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = trim(line);
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      // A header without ']' is skipped and leaves the current section in force. A section that
      // appears twice is searched in both places.
      std::size_t close = line.find(']');
      if (close != std::string_view::npos)
        inSection = upper(trim(line.substr(1, close - 1))) == wantSection;
      continue;
    }
    if (!inSection) continue;
    std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    std::string_view k = trim(line.substr(0, eq));
    if (k.empty() || upper(k) != wantKey) continue;
    std::string_view v = trim(line.substr(eq + 1));
    // Quotes go after the trimming, so blanks inside them survive. The size check keeps a value
    // that is a single quote character whole.
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    return std::string(v);
  }
  return std::string(def);
}

}  // namespace tq
