/*
 * Starts outside programs and, when asked, waits for them to end. RUN splits a command into a name
 * and at most one argument, then chooses the text viewer, a script or runProgram, which finds its
 * file through locate; all three ways end in spawn. Failures pass through fail(), which keeps the
 * reason for the calling thread, and spawn clears it on success. The viewer's name is shared by
 * all threads under its own mutex.
 */
#include "runtime/os/run.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "runtime/core/text.h"
#include "runtime/os/path.h"

extern char** environ;

namespace tq {
namespace {

// One for each thread, so runError() must be asked on the thread that made the call.
thread_local std::string lastError;
std::mutex viewerMutex;
std::string viewerSetting;

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::string_view unquote(std::string_view s) {
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
  return s;
}

bool endsWithNoCase(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && upper(s.substr(s.size() - tail.size())) == upper(tail);
}

bool hasFolder(std::string_view s) { return s.find_first_of("/\\") != std::string_view::npos; }

bool isExecutableFile(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.c_str(), X_OK) == 0;
}

int fail(std::string why) {
  lastError = std::move(why);
  return -1;
}

// The file to execute for `program`: a mapped path, a file in the working folder, or a bare name
// for the PATH search (returned as is, with `search` set).
std::string locate(const std::string& program, bool& search) {
  search = false;
  if (hasFolder(program)) {
    std::string p = mapPath(program);
    // When "bin\tool.exe" cannot be run, the last four characters go and "bin/tool" is tried. If
    // that fails too, the mapped name goes back unchanged for runProgram to report.
    if (!isExecutableFile(p) && endsWithNoCase(p, ".exe")) {
      std::string bare = p.substr(0, p.size() - 4);
      if (isExecutableFile(bare)) return bare;
    }
    return p;
  }
  std::string local = mapPath(program);
  if (isExecutableFile(local)) return local;
  search = true;
  // The working folder is tried with both spellings before PATH: "tool.exe" there, "tool" there,
  // then "tool" in PATH.
  if (endsWithNoCase(program, ".exe")) {
    std::string bare = program.substr(0, program.size() - 4);
    std::string localBare = mapPath(bare);
    if (isExecutableFile(localBare)) {
      search = false;
      return localBare;
    }
    return bare;
  }
  return program;
}

int spawn(const std::string& file, bool search, const std::vector<std::string>& args, bool wait,
          const std::string& shownName) {
  // The list only borrows the characters of `file` and `args`, which must outlive the spawn call,
  // and it must end in a null pointer.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(file.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::string folder = workingFolder();
  // The folder changes in the child alone, so other threads of this process keep their current
  // folder.
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  // The program starts with no signal blocked and every handler at its default, whatever the
  // starting thread had set for itself.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  int rc = search ? posix_spawnp(&pid, file.c_str(), &actions, &attr, argv.data(), environ)
                  : posix_spawn(&pid, file.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return fail("cannot start " + shownName + ": " + std::strerror(rc));

  if (!wait) {
    // Nobody waits for it, so a thread of its own collects its end (no zombie left behind).
    std::thread([pid] {
      int status = 0;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
    lastError.clear();
    return 0;
  }
  int status = 0;
  pid_t w;
  while ((w = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
  }
  if (w < 0) return fail("cannot wait for " + shownName + ": " + std::strerror(errno));
  if (WIFSIGNALED(status))
    return fail(shownName + " was ended by signal " + std::to_string(WTERMSIG(status)));
  lastError.clear();
  // An exit code lies between 0 and 255, so it cannot be mistaken for the -1 of fail().
  return WEXITSTATUS(status);
}

}  // namespace

int runProgram(const std::string& program, const std::vector<std::string>& args, bool wait) {
  if (trim(program).empty()) return fail("no program named");
  bool search = false;
  std::string file = locate(program, search);
  // Checking first lets the message tell a missing file from one that cannot be executed. A name
  // left to the PATH search is not checked here; its error comes from posix_spawnp.
  if (!search && !isExecutableFile(file)) {
    struct stat st;
    if (::stat(file.c_str(), &st) != 0) return fail("cannot start " + program + ": no such file (" + file + ")");
    return fail("cannot start " + program + ": not an executable file (" + file + ")");
  }
  return spawn(file, search, args, wait, program);
}

int RUN(std::string_view command, bool wait) {
  std::string_view cmd = trim(command);
  std::string_view name;
  std::string_view rest;
  if (!cmd.empty() && cmd.front() == '"') {
    std::size_t close = cmd.find('"', 1);
    if (close == std::string_view::npos) return fail("unmatched quote in the program's name");
    name = cmd.substr(1, close - 1);
    rest = cmd.substr(close + 1);
  } else {
    std::size_t blank = cmd.find_first_of(" \t");
    name = cmd.substr(0, blank);
    rest = blank == std::string_view::npos ? std::string_view() : cmd.substr(blank);
  }
  if (name.empty()) return fail("no program named");
  // All the rest is one argument, inner blanks included: "show.exe my file.txt" passes the single
  // file name "my file.txt".
  rest = unquote(trim(rest));
  std::vector<std::string> args;
  // With nothing after the name no argument is passed, since mapPath would turn an empty one into
  // the working folder.
  if (!rest.empty()) args.push_back(mapPath(rest));

  std::string base(name);
  if (std::size_t cut = base.find_last_of("/\\"); cut != std::string::npos) base.erase(0, cut + 1);

  // Compared without its folder, so "c:\windows\notepad.exe" leads to the viewer too.
  if (upper(base) == "NOTEPAD.EXE" || upper(base) == "NOTEPAD") {
    // The viewer is a setting of this platform: a POSIX path, or a name looked up in PATH only
    // (a file of that name in the data's working folder is never run in its place).
    std::string viewer = textViewer();
    return spawn(viewer, viewer.find('/') == std::string::npos, args, wait, viewer);
  }
  if (endsWithNoCase(name, ".bat")) {
    // The ending is replaced before mapping, so letter case is matched against the .sh file
    // itself. The script needs no execute permission, because /bin/sh reads it.
    std::string script = mapPath(std::string(name.substr(0, name.size() - 4)) + ".sh");
    struct stat st;
    if (::stat(script.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
      return fail("cannot run " + std::string(name) + ": no script " + script);
    // The shell takes its first argument as the script, which then sees the file name as $1.
    args.insert(args.begin(), script);
    return spawn("/bin/sh", false, args, wait, std::string(name));
  }
  return runProgram(std::string(name), args, wait);
}

std::string runError() { return lastError; }

void setTextViewer(std::string_view program) {
  std::lock_guard<std::mutex> g(viewerMutex);
  viewerSetting = std::string(trim(program));
}

// Returns a copy, so a caller can go on using the name while another thread sets a new one.
std::string textViewer() {
  {
    std::lock_guard<std::mutex> g(viewerMutex);
    if (!viewerSetting.empty()) return viewerSetting;
  }
  if (const char* env = std::getenv("TQ_TEXT_VIEWER"); env != nullptr && !trim(env).empty())
    return std::string(trim(env));
  return "xdg-open";
}

}  // namespace tq
