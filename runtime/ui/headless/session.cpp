// The whole program under the headless backend.
#include "runtime/ui/headless/session.h"

#include <cstdio>
#include <iostream>

#include "runtime/ui/app.h"
#include "runtime/ui/headless/headless.h"
#include "runtime/ui/headless/runner.h"
#include "runtime/ui/thread.h"

namespace tq {

int runHeadless(void (*main)(), const std::string& scriptPath) {
  auto be = installHeadless();
  startMain(be, main);
  Driver d(be);
  int rc = 0;
  if (!scriptPath.empty()) {
    rc = runScriptFile(d, scriptPath, std::cout, std::cerr);
  } else {
    d.setTimeout(std::chrono::hours(24 * 365));
    if (!d.waitEnd()) {
      std::cerr << d.error() << "\n";
      rc = 1;
    }
  }
  // What the script left open closes down: every loop ends, every box takes its default.
  if (!closeDown(std::chrono::seconds(5))) {
    std::cerr << "tq: procedure threads still running after the close-down\n";
    std::fflush(nullptr);
    std::_Exit(rc ? rc : 1);
  }
  return rc;
}

}  // namespace tq
