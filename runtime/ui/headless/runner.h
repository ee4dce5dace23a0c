// The session runner: the user's actions, one a line, read from a script (README.md here).
#pragma once
#include <iosfwd>
#include <memory>
#include <string>

#include "runtime/ui/headless/headless.h"

namespace tq {

// Runs the script against the driver. Returns 0 when every line succeeded; otherwise writes the
// failing line's number, the line and the reason to `err` and returns 1. `out` takes dumps.
int runScript(SessionDriver& driver, std::istream& script, std::ostream& out, std::ostream& err);
int runScriptFile(SessionDriver& driver, const std::string& path, std::ostream& out, std::ostream& err);

}  // namespace tq
