#include "shell/log.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <thread>

#include "runtime/core/datetime.h"
#include "runtime/core/error.h"
#include "runtime/files/ascii.h"
#include "runtime/os/clock.h"
#include "runtime/os/path.h"
#include "runtime/ui/boxes.h"

namespace tq {
namespace {

std::mutex& pathMutex() {
  static std::mutex m;
  return m;
}
std::string& pathValue() {
  static std::string p;
  return p;
}

// One line at a time for the whole process: open, append and close never interleave between
// threads. Other processes are kept out by the deny-writers open.
std::mutex& writeMutex() {
  static std::mutex m;
  return m;
}

// Another copy of the program holds the log only for the moment of its own line; wait that out
// rather than report a failure.
constexpr auto kLockedWait = std::chrono::seconds(2);

std::string clip(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return std::string(s);
}

std::string stamp() {
  Date d = TODAY();
  Time t = CLOCK();
  int hours = 0, minutes = 0;
  if (t > 0) {
    hours = hourOf(t);
    minutes = minuteOf(t);
  }
  char b[64];
  std::snprintf(b, sizeof b, "%02d/%02d/%02d,%02d:%02d", MONTH(d), DAY(d), YEAR(d) % 100, hours,
                minutes);
  return b;
}

std::string buildLine(std::string_view prog, std::string_view rutina, std::string_view mensaje) {
  std::string line = stamp();
  line += ',';
  line += clip(prog);
  line += ',';
  line += clip(rutina);
  line += ',';
  line += clip(mensaje);
  if (line.size() > LOG_LINE_SIZE) line.resize(LOG_LINE_SIZE);
  // One call is one line: a line end inside a text would split it.
  for (char& c : line)
    if (c == '\r' || c == '\n') c = ' ';
  return clip(line);
}

bool openWaiting(files::AsciiFile& f) {
  auto deadline = std::chrono::steady_clock::now() + kLockedWait;
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    if (f.open(files::SharedRead)) return true;
    if (ERRORCODE() != FileLockedErr || std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(pause);
    if (pause < std::chrono::milliseconds(16)) pause *= 2;
  }
}

// Makes a missing log. Another copy of the program may have made it and written its lines since
// our open failed, so an existing file is kept as it is: emptying it would lose those lines.
bool createLog(const std::string& name) {
  if (name.empty()) {
    setError(FileNotFoundErr);
    return false;
  }
  return files::AsciiFile(name, LOG_LINE_SIZE).createIfMissing();
}

// A log that cannot be written fails on every line: the user is told once, the lines that follow
// go to standard error so nothing is lost and no storm of boxes buries the program.
std::atomic<bool>& failureShown() {
  static std::atomic<bool> shown{false};
  return shown;
}

std::string folderOf(const std::string& name) {
  std::string posix = mapPath(name);
  return std::filesystem::path(posix).parent_path().string();
}

}  // namespace

void setLogPath(std::string_view programPath) {
  std::lock_guard<std::mutex> g(pathMutex());
  pathValue() = std::string(programPath);
  failureShown() = false;
}

std::string logPath() {
  std::lock_guard<std::mutex> g(pathMutex());
  return pathValue();
}

void W(std::string_view PROG, std::string_view RUTINA, std::string_view MENSAJE, BYTE MUESTRA) {
  // The caller's error state is its own: logging an error must not change what it then tests.
  ErrorState callerError = saveError();
  const std::string name = logPath();
  const std::string line = buildLine(PROG, RUTINA, MENSAJE);

  std::string createError, appendError, closeError;
  int createCode = 0;
  bool created = true, appendFailed = false, closeFailed = false;
  {
    std::lock_guard<std::mutex> g(writeMutex());
    files::AsciiFile log(name, LOG_LINE_SIZE);
    bool open = openWaiting(log);
    if (!open) {
      // A log still held after the wait exists already: nothing to create.
      if (ERRORCODE() != FileLockedErr && createLog(name)) open = openWaiting(log);
      if (!open) {
        created = false;
        createCode = ERRORCODE();
        createError = clip(ERROR());
      }
    }
    if (open) {
      if (clip(PROG) == "INICIA") log.empty();
      if (!log.append(line)) {
        appendFailed = true;
        appendError = ERROR();
      }
      if (!log.close()) {
        closeFailed = true;
        closeError = ERROR();
      }
    }
  }

  // Boxes wait for the user, so they come once the log is closed and free for other threads.
  if (!created || appendFailed || closeFailed) {
    std::fprintf(stderr, "%s\n", line.c_str());
    if (!failureShown().exchange(true)) {
      if (!created) {
        std::string text = "Error al CREAR el archivo de Log.Glo: Log = " + name + ". Error = " + createError;
        if (createCode == PathNotFoundErr)
          text += ". No existe la carpeta " + folderOf(name) + "; el Log se escribe en la salida de errores";
        MESSAGE(text);
      } else if (appendFailed) {
        STOP("Error al agregar en Log: " + appendError);
      } else {
        STOP("Error al CERRAR Log: " + closeError);
      }
    }
    if (!created) {
      restoreError(callerError);
      return;
    }
  }
  if (MUESTRA == 1)
    STOP(line);
  else if (MUESTRA == 2 || MUESTRA == 3)
    MESSAGE(MENSAJE);
  restoreError(callerError);
}

}  // namespace tq
