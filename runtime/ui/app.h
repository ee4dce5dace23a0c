// Starting and ending the program under a backend.
#pragma once
#include <memory>
#include <string>

#include "runtime/ui/backend.h"

namespace tq {

struct ProgramOptions {
  std::string ui;      // "qt" or "headless"; empty = the build's default
  std::string script;  // headless: the session runner's script
};
// Reads `tq [--ui=qt|headless] [--script=FILE]`; false with a message on anything else.
bool parseProgramArgs(int argc, char** argv, ProgramOptions& opts, std::string& error);

// Installs the backend, starts `main` on the first procedure thread and runs the backend's loop
// on this thread. When `main` returns, the other procedure threads are told to close down and
// the loop ends. Returns the exit code.
int runProgram(std::shared_ptr<Backend> backend, void (*main)());
// Starts `main` on the first procedure thread; when it returns, the other procedure threads are
// told to close down and the backend is asked to quit (every backend ends the same way).
void startMain(std::shared_ptr<Backend> backend, void (*main)());

// Closing down: every accept() returns false from now on, boxes and dialogs are answered with
// their defaults, so each procedure unwinds. Waits up to `grace` for the threads to end.
bool closeDown(std::chrono::milliseconds grace);
bool closingDown();

}  // namespace tq
