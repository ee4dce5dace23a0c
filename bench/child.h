// Runs this benchmark again as a child on one size, so each size has a peak RSS of its own.
#pragma once
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace tq::bench {

// The child's peak RSS in KiB; -1 when it did not end well.
inline long runChild(const char* argv0, long size) {
  std::fflush(stdout);
  pid_t pid = fork();
  if (pid == 0) {
    std::string n = std::to_string(size);
    execl("/proc/self/exe", argv0, n.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage ru{};
  if (pid < 0 || wait4(pid, &status, 0, &ru) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return ru.ru_maxrss;
}

}  // namespace tq::bench
