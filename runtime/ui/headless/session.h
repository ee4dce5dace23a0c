// Running the whole program headless: `tq --ui=headless [--script=FILE]`.
#pragma once
#include <string>

namespace tq {

// Starts `main` on the first procedure thread under the headless backend. With a script the
// session runner plays the user (and the program closes down when the script ends); without
// one the program runs until MAIN returns, timers jumping on the virtual clock. Returns the
// exit code: 0, or 1 when a script line failed.
int runHeadless(void (*main)(), const std::string& scriptPath);

}  // namespace tq
