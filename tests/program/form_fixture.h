// The form family's test member over a test file, and another station: a second process (the
// sqlite3 shell) that changes a stored record or holds a data file's write lock.
#pragma once
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "common/form.h"
#include "data/ri.h"
#include "data/warnings.h"
#include "runtime/core/error.h"
#include "runtime/files/indexed.h"
#include "runtime/files/record.h"
#include "runtime/ui/thread.h"

// Builds a small data file with three fields and an update form over it, and lets a test act as a
// second process on that file through the sqlite3 shell. UPDATETFORM describes the form in a
// FormMember whose callbacks capture nothing, so they work on shared state: the record buffer TFO,
// one per thread, and formLog, which the form's thread and the test's thread both touch. Station
// either runs one statement to its end or keeps a shell with an open transaction between hold()
// and release().
extern char** environ;

namespace tq::formtest {

using namespace tq::files;

// ---- another station --------------------------------------------------------------------------

inline std::string hex(std::string_view bytes) {
  static const char* d = "0123456789ABCDEF";
  std::string out;
  // Unsigned, because a plain char of 0x80 or more may be negative and would index before the
  // table. Byte 0x4A gives "4A".
  for (unsigned char c : bytes) {
    out += d[c >> 4];
    out += d[c & 15];
  }
  return out;
}

// A second process on a data file through the sqlite3 shell.
class Station {
 public:
  // A test that stops early still gives the lock back; after an explicit release() pid_ is 0 and
  // nothing happens.
  ~Station() { release(); }

  // Runs one statement in a process of its own and waits for it; true when it succeeded.
  static bool run(const std::string& dbPath, const std::string& sql) {
    std::vector<std::string> args{"sqlite3", "-bail", dbPath, sql};
    pid_t pid = spawn(args, nullptr, nullptr);
    if (pid <= 0) return false;
    int st = 0;
    ::waitpid(pid, &st, 0);
    // Success speaks for the statement, not for its effect: an UPDATE that matches no row also
    // ends with status 0.
    return WIFEXITED(st) && WEXITSTATUS(st) == 0;
  }

  // Takes the write lock of the data file and keeps it until release().
  bool hold(const std::string& dbPath) {
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) return false;
    std::vector<std::string> args{"sqlite3", dbPath};
    // The child's ends are closed here right after the spawn: with out[1] still open in this
    // process, the read below would never see end of file if the shell died.
    pid_ = spawn(args, in, out);
    ::close(in[0]);
    ::close(out[1]);
    toChild_ = in[1];
    fromChild_ = out[0];
    if (pid_ <= 0) return false;
    // BEGIN IMMEDIATE asks for the write lock at once, not at the first write. The shell takes its
    // input in order, so the word comes back after the BEGIN has run.
    say("BEGIN IMMEDIATE;\nSELECT 'held';\n");
    std::string got;
    char c;
    while (got.find("held") == std::string::npos && ::read(fromChild_, &c, 1) == 1) got += c;
    return got.find("held") != std::string::npos;
  }

  void release() {
    if (pid_ <= 0) return;
    say("ROLLBACK;\n.quit\n");
    ::close(toChild_);
    int st = 0;
    ::waitpid(pid_, &st, 0);
    ::close(fromChild_);
    pid_ = 0;
  }

 private:
  void say(std::string_view s) {
    ssize_t n = ::write(toChild_, s.data(), s.size());
    (void)n;
  }

  static pid_t spawn(const std::vector<std::string>& args, int* in, int* out) {
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (in) {
      posix_spawn_file_actions_adddup2(&fa, in[0], 0);
      // The child must not keep the write end of its own input, or it would wait there for an end
      // of file that cannot come.
      posix_spawn_file_actions_addclose(&fa, in[1]);
    }
    if (out) {
      posix_spawn_file_actions_adddup2(&fa, out[1], 1);
      posix_spawn_file_actions_addclose(&fa, out[0]);
    }
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, "sqlite3", &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    return rc == 0 ? pid : -1;
  }

  pid_t pid_ = 0;
  int toChild_ = -1, fromChild_ = -1;
};

// ---- the test file and its form ---------------------------------------------------------------

struct TFORM_RECORD {
  String<8> CLAVE;
  String<20> NOMBRE;
  Decimal<5, 0> NUM;
};
inline thread_local TFORM_RECORD TFO;
// Offsets and length belong together: CLAVE fills bytes 0-7, NOMBRE 8-27 and NUM 28-30, 31 in all.
// NOCASE makes b02 and B02 the same key value.
inline const RecordDecl TFORM_DECL = declare<TFORM_RECORD>(
    "TFORM", "TFO", 31,
    {F(0, "TFO:CLAVE", &TFORM_RECORD::CLAVE), F(8, "TFO:NOMBRE", &TFORM_RECORD::NOMBRE),
     F(28, "TFO:NUM", &TFORM_RECORD::NUM)},
    {K("TFO:KEYCLAVE", {"TFO:CLAVE"}, NOCASE)});
// The buffer is given as a function, not as an address, because &TFO differs from thread to
// thread.
inline File TFORM(
    TFORM_DECL, [] { return std::string("TFORM"); }, [] { return static_cast<void*>(&TFO); });
inline const Key TFO_KEYCLAVE(TFORM, "TFO:KEYCLAVE");
inline std::atomic<LONG> TFORM_USED{0};
inline FormMemory UPDATETFORM_MEMORY;

enum : int { SHEET = 1,
             TAB,
             CLAVE_PROMPT,
             CLAVE,
             NOMBRE_PROMPT,
             NOMBRE,
             NUM_PROMPT,
             NUM,
             OK,
             CANCEL,
             HELP };
inline constexpr Rect kDesigned{30, 40, 200, 110};

// What the test form's calls did, and failures to inject into its referential integrity.
struct FormLog {
  std::atomic<int> updates{0}, deletes{0};
  std::atomic<int> failUpdates{0}, failDeletes{0};
};
inline FormLog formLog;

inline void UPDATETFORM() {
  FormMember m;
  m.file = &TFORM;
  m.used = &TFORM_USED;
  m.memory = &UPDATETFORM_MEMORY;
  m.titleWord = "TFORM";
  // This spelling appears in the duplicate-key box, whose text the scenarios compare letter by
  // letter.
  m.uniqueKey = "TFO:KeyCLAVE";
  m.ri.snap = [](RISAV&) {};
  m.ri.update = [](BYTE fromForm, const RISAV&) -> BYTE {
    ++formLog.updates;
    // One call uses up one injected failure: with failUpdates at 1 the first save fails, the retry
    // reaches riUpdate, and updates ends at 2.
    if (formLog.failUpdates > 0) {
      --formLog.failUpdates;
      setError(FileSystemErr);
      SAVEERRORSTATE();
      STANDARDWARNING(15, "TFORM");
      return RiError;
    }
    return riUpdate(TFORM, "TFORM", fromForm);
  };
  m.ri.del = []() -> BYTE {
    ++formLog.deletes;
    if (formLog.failDeletes > 0) {
      --formLog.failDeletes;
      STANDARDWARNING(17, "TFORM");
      return RiError;
    }
    return riDelete(TFORM, TFO_KEYCLAVE, "TFORM");
  };
  m.window = [] {
    return ui::window("Actualiza TFORM", kDesigned)
        .add(ui::sheet(SHEET, {4, 4, 192, 80}))
        .add(ui::tab(TAB, "General").in(SHEET))
        .add(ui::prompt(CLAVE_PROMPT, "&Clave:", {8, 20, 40, 10}).in(TAB))
        .add(ui::entry(CLAVE, "@s8", {50, 20, 40, 10}).named("CLAVE").in(TAB).use(TFO.CLAVE))
        .add(ui::prompt(NOMBRE_PROMPT, "&Nombre:", {8, 34, 40, 10}).in(TAB))
        .add(ui::entry(NOMBRE, "@s20", {50, 34, 90, 10}).named("NOMBRE").in(TAB).use(TFO.NOMBRE))
        .add(ui::prompt(NUM_PROMPT, "N&um:", {8, 48, 40, 10}).in(TAB))
        .add(ui::entry(NUM, "@n5", {50, 48, 30, 10}).named("NUM").in(TAB).use(TFO.NUM))
        .add(ui::button(OK, "OK", {40, 90, 40, 14}).isDefault())
        .add(ui::button(CANCEL, "Cancel", {85, 90, 40, 14}))
        .add(ui::button(HELP, "Help", {130, 90, 40, 14}));
  };
  m.ids = {.ok = OK, .cancel = CANCEL, .help = HELP, .firstEntry = CLAVE, .sheet = SHEET};
  m.ditto = {{CLAVE, "TFO:CLAVE"}, {NOMBRE, "TFO:NOMBRE"}, {NUM, "TFO:NUM"}};
  m.primeFields = [] { TFO.NUM = 7; };
  FORM(m);
}

}  // namespace tq::formtest
