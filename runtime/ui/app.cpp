// Starting and ending the program under a backend.
#include "runtime/ui/app.h"

#include <string_view>

#include "runtime/ui/thread.h"

namespace tq {

// Turns the command line into options and runs the program's main routine under a backend.
// runProgram installs the backend first, so that the procedure thread startMain starts can use it
// at once, then lends the calling thread to the backend's loop until quit ends it.
bool parseProgramArgs(int argc, char** argv, ProgramOptions& opts, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    if (a.starts_with("--ui=")) {
      opts.ui = a.substr(5);
      if (opts.ui != "qt" && opts.ui != "headless") {
        error = "--ui takes qt or headless";
        return false;
      }
    } else if (a.starts_with("--script=")) {
      opts.script = a.substr(9);
      if (opts.script.empty()) {
        error = "--script needs a file";
        return false;
      }
    } else {
      error = "unknown argument: " + std::string(a) + "\nusage: tq [--ui=qt|headless] [--script=FILE]";
      return false;
    }
  }
  // A script without --ui selects headless; an explicit --ui=qt is kept.
  if (!opts.script.empty() && opts.ui.empty()) opts.ui = "headless";
  return true;
}

void startMain(std::shared_ptr<Backend> be, void (*main)()) {
  START(
      [main, be] {
        main();
        closeDown(std::chrono::seconds(5));
        be->quit(0);
      },
      0, "MAIN");
}

int runProgram(std::shared_ptr<Backend> be, void (*main)()) {
  setBackend(be);
  startMain(be, main);
  int rc = be->run();
  // The loop can also end by a quit from elsewhere while procedures still run, so they get up to
  // five seconds here to unwind.
  closeDown(std::chrono::seconds(5));
  return rc;
}

}  // namespace tq
