// The program entry: tq [--ui=qt|headless] [--script=FILE]
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "data/globals.h"
#include "runtime/ui/app.h"
#include "runtime/ui/headless/session.h"
#include "shell/main.h"

#if defined(TQ_WITH_QT) && __has_include("runtime/ui/qt/qtbackend.h")
#include "runtime/report/qt/qt_report.h"
#include "runtime/ui/qt/qtbackend.h"
#define TQ_HAVE_QT_BACKEND 1
#endif

int main(int argc, char** argv) {
  tq::ProgramOptions opts;
  std::string error;
  if (!tq::parseProgramArgs(argc, argv, opts, error)) {
    std::cerr << error << "\n";
    return 2;
  }
#ifdef TQ_HAVE_QT_BACKEND
  if (opts.ui.empty()) opts.ui = "qt";
#else
  if (opts.ui.empty()) opts.ui = "headless";
#endif
  // Every global text blank and every number zero before MAIN; record buffers start cleared.
  tq::clearGlobals();
  int rc = 0;
  if (opts.ui == "headless") {
    rc = tq::runHeadless(tq::MAIN, opts.script);
  } else {
#ifdef TQ_HAVE_QT_BACKEND
    auto qt = tq::makeQtBackend(argc, argv);
    tq::reportqt::installQtPrinting();  // Print goes to the machine's printers
    rc = opts.script.empty() ? tq::runProgram(std::move(qt), tq::MAIN)
                             : tq::runQtSession(std::move(qt), tq::MAIN, opts.script);
#else
    std::cerr << "this build has no Qt backend; use --ui=headless\n";
    return 2;
#endif
  }
  // Threads may still hold the runtime's statics: leave without running their destructors.
  std::fflush(nullptr);
  std::_Exit(rc);
}
