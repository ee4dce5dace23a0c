/*
 * Opens and closes the data files of the attendance steps, reads their exports line by line,
 * stores the period and gathers failures for the boxes. A step opens its export with openExport,
 * takes lines from ExportReader and passes them through ExportText, which settles the encoding
 * once for the whole file. Errors that must end the run are left in GLO.STATUS. Failures met on
 * single lines go to noteFailure, which logs each one and counts it by kind in a list shared under
 * a mutex. The boxes wait for the end of the outermost run, or of the step when it runs alone.
 */
#include "attendance/stepcommon.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "data/globals.h"
#include "data/dictionary.h"
#include "runtime/core/error.h"
#include "runtime/core/picture.h"
#include "runtime/core/text.h"
#include "runtime/os/path.h"
#include "runtime/ui/boxes.h"
#include "data/ri.h"
#include "shell/log.h"
#include "runtime/core/literal.h"

namespace tq {

std::string joinProgramName(std::string_view folder, std::string_view name) {
  return joinProgramPath(folder, name);
}

// Only blanks are removed, not tabs; a text of blanks alone comes back empty.
std::string trimText(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return std::string(s);
}

// Pads to three places to line up the log: 7 becomes two blanks and a 7, while 1234 stays whole.
std::string right3(long n) {
  std::string s = std::to_string(n);
  if (s.size() < 3) s.insert(0, 3 - s.size(), ' ');
  return s;
}

std::string shortDate(Date d) { return FORMAT(Dec(d), "@D17"); }

bool openDataFile(files::File& f, std::string_view label, std::string_view errorPrefix) {
  std::string P = GLO.PROCESO.str();
  std::string name = f.name();
  W(P, "OpenFiles", std::string(label) + name, 0);
  OPEN(f, files::Exclusive);
  // The driver would only refuse a file it cannot write at the close, after the step's work.
  if (ERRORCODE() == 0 && ::access(mapPath(name).c_str(), W_OK) != 0) {
    // Closed first and the error set afterwards, because CLOSE sets the error itself and the test
    // below must find this one.
    CLOSE(f);
    setError(AccessDeniedErr);
  }
  if (ERRORCODE() != 0) {
    W(P, "OpenFiles", std::string(errorPrefix) + name + " " + ERROR(), 1);
    GLO.STATUS = "BAD";
    return false;
  }
  // Stays in force until closeDataFile calls FLUSH.
  STREAM(f);
  return true;
}

// Goes through all three calls even after an error, so the file is not left open. Returns the
// first error, or an empty text; with log false that return is the only sign of a failure.
std::string closeDataFile(files::File& f, std::string_view rutina, std::string_view errorPrefix,
                          std::string_view okText, bool log) {
  std::string err;
  BUILD(f);
  if (ERRORCODE() != 0) err = ERROR();
  FLUSH(f);
  if (ERRORCODE() != 0 && err.empty()) err = ERROR();
  CLOSE(f);
  if (ERRORCODE() != 0 && err.empty()) err = ERROR();
  if (log) {
    std::string P = GLO.PROCESO.str();
    if (!err.empty())
      W(P, rutina, std::string(errorPrefix) + err, 1);
    else
      W(P, rutina, okText, 0);
  }
  return err;
}

bool openExport(files::AsciiFile& csv) {
  struct stat st {};
  std::string path = mapPath(csv.name());
  // Stops a folder or a device before the open. If stat itself fails, as for a missing file, the
  // open below reports the reason.
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    setDriverError("no es un archivo de texto: " + path, "");
    return false;
  }
  return csv.open(files::Exclusive);
}

namespace {

// A well-formed UTF-8 sequence of two to four bytes starting at s[i]; its length, or 0.
std::size_t utf8Sequence(std::string_view s, std::size_t i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  // The lead byte gives the length: C3 A9 starts with C3, so 2, and A9 is a valid second byte. C0,
  // C1 and the bytes from 80 to BF cannot start a sequence and give 0.
  std::size_t n = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0            ? 3
                                           : c >= 0xC2 && c <= 0xDF ? 2
                                                                    : 0;
  // Bytes above F4 were counted as 3 just above and are refused here; the length test keeps the
  // loop inside the text.
  if (n == 0 || c > 0xF4 || i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k)
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 0;
  return n;
}

}  // namespace

namespace {

// 0 for plain ASCII, 1 for well-formed UTF-8 with accented letters, -1 for anything else.
int utf8Text(std::string_view s) {
  int high = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (static_cast<unsigned char>(s[i]) < 0x80) continue;
    std::size_t n = utf8Sequence(s, i);
    // One bad sequence decides for the whole line.
    if (n == 0) return -1;
    high = 1;
    // The loop adds one more, so this lands on the byte after the sequence.
    i += n - 1;
  }
  return high;
}

}  // namespace

void ExportText::take(std::string& line, bool first) {
  if (first && line.compare(0, 3, "\xEF\xBB\xBF") == 0) {  // raw bytes: a UTF-8 byte-order mark
    line.erase(0, 3);
    kind_ = Utf8;
  }
  // Once the file is known to be Cp1252 its lines are left as they are, with no further test.
  if (kind_ == Cp1252) return;
  int u = utf8Text(line);
  // Plain ASCII says nothing about the encoding, so the first line with a high byte decides. One
  // that ends in a lone E9 is no valid UTF-8 and makes the file Cp1252 from there on.
  if (kind_ == Unknown && u != 0) kind_ = u > 0 ? Utf8 : Cp1252;
  // A line that is not UTF-8 after all (one edited by hand, say) keeps its bytes.
  if (kind_ == Utf8 && u > 0) line = fromUtf8(line);
}

ExportReader::~ExportReader() {
  if (fd_ >= 0) ::close(fd_);
}

bool ExportReader::header(std::string& line, long& lines) {
  line.clear();
  int rc = next(line, 1);
  lines = rc == 0 ? 1 : 0;
  // An empty export is no failure: the result is true with lines at 0. False means a read error.
  return rc == 0 || rc == RecordNotAvailableErr;
}

// Gives 0 with a line or a piece of one, RecordNotAvailableErr at the end, or the driver's error.
// The buffer, the file offset and skipping_ carry over between calls.
int ExportReader::next(std::string& line, long lineNumber) {
  line.clear();
  piece_ = false;
  firstPiece_ = false;
  bytes_ = 0;
  if (fd_ < 0) {
    // The program's open holds the share lock; the bytes are read through a descriptor of our own.
    fd_ = ::open(mapPath(csv_.name()).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
      setDriverError(std::strerror(errno), std::to_string(errno));
      return ERRORCODE();
    }
  }
  std::int64_t taken = 0;
  bool overflow = false, ended = false;
  for (;;) {
    if (pos_ >= buf_.size()) {
      // offset_ is where the buffer starts in the file, so it moves on by the bytes just used up.
      offset_ += static_cast<std::int64_t>(buf_.size());
      buf_.resize(64 * 1024);
      pos_ = 0;
      ssize_t n;
      while ((n = ::pread(fd_, buf_.data(), buf_.size(), offset_)) < 0 && errno == EINTR) {
      }
      if (n < 0) {
        int e = errno;
        // Without this the 64 KB just made room for would pass for data. Empty, it also leaves
        // offset_ in place for another try.
        buf_.clear();
        setDriverError(std::strerror(e), std::to_string(e));
        return ERRORCODE();
      }
      buf_.resize(static_cast<std::size_t>(n));
      if (n == 0) {
        ended = true;
        break;
      }
    }
    const char* from = buf_.data() + pos_;
    std::size_t avail = buf_.size() - pos_;
    // Never more than the longest export line in one call.
    std::size_t most = static_cast<std::size_t>(EXPORT_LINE_MOST + 1 - taken);
    if (avail > most) avail = most;
    const void* lf = std::memchr(from, '\n', avail);
    std::size_t take = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - from) : avail;
    if (!skipping_) {
      // One byte more than length_ is kept for a '\r'. With length_ 10, ten characters and '\r'
      // fill 11 bytes and come out whole once the '\r' is dropped; eleven characters are cut.
      std::size_t room = length_ + 1 - line.size();
      if (take > room) overflow = true;
      line.append(from, take < room ? take : room);
    }
    pos_ += take;
    taken += static_cast<std::int64_t>(take);
    if (lf) {
      // The line feed is not part of the line but is counted, so the sizes given back add up to
      // the file's.
      ++pos_;
      ++taken;
      break;
    }
    if (taken > EXPORT_LINE_MOST) {
      // skipping_ is still false only at the first piece, so the line is noted once however many
      // pieces follow.
      firstPiece_ = !skipping_;
      if (firstPiece_)
        noteFailure("Lineas demasiado largas: no se procesan", 2, GLO.PROCESO.str(), "Lee Linea",
                    "Linea " + std::to_string(lineNumber) + " de mas de " + std::to_string(EXPORT_LINE_MOST) +
                        " bytes: no se procesa");
      skipping_ = true;
      piece_ = true;
      line.clear();
      bytes_ = taken;
      clearError();
      return 0;
    }
  }
  bytes_ = taken;
  if (skipping_) {
    // The end of a refused line: its last piece.
    skipping_ = false;
    piece_ = true;
    line.clear();
    // The long line ended exactly with its last piece at the end of the file, so there is nothing
    // more to give.
    if (taken == 0 && ended) {
      setError(RecordNotAvailableErr);
      return RecordNotAvailableErr;
    }
    clearError();
    return 0;
  }
  // A last line without a line feed has taken above 0 and is still returned.
  if (ended && taken == 0) {
    setError(RecordNotAvailableErr);
    return RecordNotAvailableErr;
  }
  // After an overflow the last byte kept is not the last of the line, so a '\r' there is not its
  // ending.
  if (!line.empty() && line.back() == '\r' && !overflow) line.pop_back();
  if (line.size() > length_ || overflow) {
    line.resize(length_);
    W(GLO.PROCESO.str(), "Lee Linea",
      "Linea " + std::to_string(lineNumber) + " de mas de " + std::to_string(length_) + " caracteres: se corta", 0);
  }
  clearError();
  return 0;
}

// Writes the period into every record of GENERALES inside one transaction, so either all of them
// get it or none. Any failure starts the whole attempt again until the time is up.
bool storePeriod(const std::string& P) {
  // Another station may hold the company file for a moment (one that is starting, say).
  auto until = std::chrono::steady_clock::now() + RiLockTimeout;
  std::string err;
  for (;;) {
    err.clear();
    OPEN(files::GENERALES, files::SharedRead);
    if (ERRORCODE() != 0) {
      err = "Al Abrir Generales. Error = " + ERROR();
    } else {
      LOGOUT(static_cast<double>(RiLockTimeout.count()), files::GENERALES);
      if (ERRORCODE() != 0) err = "Al Abrir Generales. Error = " + ERROR();
      if (err.empty()) {
        SET(files::GENERALES);
        if (ERRORCODE() != 0) err = "Al poner SET en Generales. Error = " + ERROR();
      }
      while (err.empty()) {
        NEXT(files::GENERALES);
        if (ERRORCODE() != 0) {
          // Running out of records is the normal end of the loop and not an error.
          if (ERRORCODE() != RecordNotAvailableErr) err = "Al leer Generales. Error = " + ERROR();
          break;
        }
        GEN.FECINI = GLO.FECINI;
        GEN.FECFIN = GLO.FECFIN;
        PUT(files::GENERALES);
        if (ERRORCODE() != 0) err = "Al grabar en Generales. Error = " + ERROR();
      }
      if (err.empty()) {
        COMMIT();
        if (ERRORCODE() != 0) err = "Al grabar en Generales. Error = " + ERROR();
      } else if (files::inTransaction()) {
        ROLLBACK();
      }
      CLOSE(files::GENERALES);
    }
    if (err.empty()) return true;
    // Tested after an attempt, so at least one is made.
    if (std::chrono::steady_clock::now() >= until) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  W(P, "Termina", err, 0);
  // The next start would show the old period as if nothing had happened.
  STOP("No se pudo guardar el periodo en Generales: " + err);
  GLO.STATUS = "BAD";
  return false;
}

namespace {

// One kind of failure and how often it came. muestra is the one given with the first note of the
// kind: 1 shows a stop box, other values a message.
struct NotedKind {
  std::string kind;
  BYTE muestra;
  long count;
};

std::mutex gNotedMutex;
std::vector<NotedKind> gNoted;
// How many runs are open; guarded by gNotedMutex like the list.
int gRunDepth = 0;

void showNoted() {
  std::vector<NotedKind> kinds;
  {
    std::lock_guard<std::mutex> g(gNotedMutex);
    // The list is emptied under the lock and shown after it is released, so a box waiting for an
    // answer does not block another thread's noteFailure. It also means that no count is shown
    // twice.
    kinds.swap(gNoted);
  }
  for (const NotedKind& k : kinds) {
    std::string text = k.kind + " (" + std::to_string(k.count) + (k.count == 1 ? " vez" : " veces") +
                       "; cada una está en el log)"_t;
    if (k.muestra == 1)
      STOP(text);
    else
      MESSAGE(text);
  }
}

}  // namespace

void noteFailure(std::string_view kind, BYTE MUESTRA, std::string_view PROG, std::string_view RUTINA,
                 std::string_view MENSAJE) {
  // Every failure gets its own log line with level 0; only the box at the end is shared by the
  // kind.
  W(PROG, RUTINA, MENSAJE, 0);
  std::lock_guard<std::mutex> g(gNotedMutex);
  for (NotedKind& k : gNoted)
    if (k.kind == kind) {
      ++k.count;
      return;
    }
  gNoted.push_back({std::string(kind), MUESTRA, 1});
}

void beginRunBoxes() {
  std::lock_guard<std::mutex> g(gNotedMutex);
  ++gRunDepth;
}

void endRunBoxes() {
  {
    std::lock_guard<std::mutex> g(gNotedMutex);
    if (gRunDepth > 0) --gRunDepth;
    // Of nested runs only the outermost shows the boxes.
    if (gRunDepth > 0) return;
  }
  // Called with the lock released, since showNoted takes the same mutex and a std::mutex cannot be
  // locked twice by one thread.
  showNoted();
}

void stepBoxes() {
  {
    std::lock_guard<std::mutex> g(gNotedMutex);
    // Inside a run the failures stay in the list for endRunBoxes; a step started on its own shows
    // them here.
    if (gRunDepth > 0) return;
  }
  showNoted();
}

}  // namespace tq
