// The session runner: a script drives a small procedure end to end; a failed wait explains itself.
#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <string>

#include "runtime/ui/app.h"
#include "runtime/ui/boxes.h"
#include "runtime/ui/headless/headless.h"
#include "runtime/ui/headless/runner.h"
#include "runtime/ui/headless/session.h"
#include "runtime/ui/thread.h"
#include "runtime/ui/window.h"
#include "runtime/core/literal.h"

namespace tq {
namespace {

// Looks for the script in the scripts folder beside this source, using the path the compiler
// recorded in __FILE__.
std::string scriptPath(const char* name) {
  std::string here = __FILE__;
  return here.substr(0, here.rfind('/')) + "/scripts/" + name;
}

// Control ids, counted from 1. The prompt in the window has 0x100, well away from them.
enum { NOMBRE = 1,
       RESPUESTA,
       SALUDAR,
       CERRAR,
       FORMAL,
       TRATO,
       TU,
       USTED };

// Greets the name typed, formally when asked.
void greeting() {
  // These variables are declared before the window that uses them, so they are destroyed after it.
  String<20> nombre;
  BYTE formal = 0;
  // An option holds the text of its chosen radio button, so starting with Tu makes that the first
  // choice.
  String<10> trato("Tu");
  Window w(ui::window("Saludo", {0, 0, 160, 90})
               .add(ui::prompt(0x100, "&Nombre:", {5, 5, 40, 10}))
               .add(ui::entry(NOMBRE, "@s20", {50, 5, 80, 10}).named("NOMBRE"))
               .add(ui::string(RESPUESTA, "", {5, 20, 150, 10}).named("RESPUESTA"))
               .add(ui::check(FORMAL, "Formal", {5, 35, 60, 10}))
               .add(ui::option(TRATO, "Trato", {70, 35, 80, 20}))
               .add(ui::radio(TU, "Tu", {75, 40, 30, 10}).in(TRATO))
               .add(ui::radio(USTED, "Usted", {110, 40, 30, 10}).in(TRATO))
               .add(ui::button(SALUDAR, "&Saludar", {5, 60, 50, 14}).isDefault())
               .add(ui::button(CERRAR, "Cerrar", {60, 60, 50, 14})));
  // Ties the entry, the check box and the option to the variables; the loop below reads what was
  // entered directly from them.
  w.use(NOMBRE, nombre);
  w.use(FORMAL, formal);
  w.use(TRATO, trato);
  w.open();
  // The loop runs until accept() returns false, which follows from the CloseWindow event posted by
  // the Cerrar button.
  while (w.accept()) {
    if (w.event() != Event::Accepted) continue;
    if (w.field() == SALUDAR) {
      // Usted counts only when Formal is checked as well; otherwise the greeting is Hola. clip()
      // drops the trailing blanks of the string, so José gives "Hola José".
      std::string text = (formal && trato == "Usted" ? "Buenos días, "_t : "Hola ") + nombre.clip();
      MESSAGE(text, "Aviso");
      w.setText(RESPUESTA, text);
    } else if (w.field() == CERRAR) {
      // Posts the close instead of leaving the loop, so that the window ends through accept() like
      // with any other close.
      w.post(Event::CloseWindow);
    }
  }
}

TEST(Runner, AScriptDrivesAProcedureEndToEnd) {
  ::testing::internal::CaptureStdout();
  int rc = runHeadless(greeting, scriptPath("greeting.tqs"));
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(rc, 0);
  EXPECT_NE(out.find("message box \"Aviso\""), std::string::npos) << out;
  EXPECT_NE(out.find("text \"Hola José\""), std::string::npos) << out;
  EXPECT_NE(out.find("window \"Saludo\" held"), std::string::npos) << out;
  // The procedure has ended and no thread is left over for the next test.
  EXPECT_EQ(threadCount(), 0);
}

TEST(Runner, AFailedWaitNamesWhatWasAwaitedAndEveryOpenWindowWithItsThread) {
  // Static, so that the lambda can use it without a capture. The thread number is known only at
  // run time and is needed for the expected message.
  static std::atomic<int> mainThread{0};
  auto main = [] {
    mainThread = THREAD();
    greeting();
  };
  ::testing::internal::CaptureStderr();
  int rc = runHeadless(main, scriptPath("missing.tqs"));
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(rc, 1);
  // The message gives the line of the script and the command that failed.
  EXPECT_NE(err.find("line 3: wait \"Nunca\""), std::string::npos) << err;
  EXPECT_NE(err.find("wait \"Nunca\": not met within 0.3 s; open windows:"), std::string::npos) << err;
  EXPECT_NE(err.find("  thread " + std::to_string(mainThread) + ": \"Saludo\" (window)"), std::string::npos) << err;
  // The runner closed the program down after the failure.
  EXPECT_EQ(threadCount(), 0);
}

TEST(Runner, WhenMainReturnsTheWindowsOfOtherThreadsCloseDown) {
  auto main = [] {
    // greeting() runs in a second thread with a window of its own, and its loop ends only when
    // that window is closed. The main procedure does not wait for it.
    START(greeting, 0, "OTRO");
    Window w(ui::window("Principal", {0, 0, 80, 40}).add(ui::button(CERRAR, "Salir", {5, 5, 40, 14})));
    w.open();
    while (w.accept())
      if (w.event() == Event::Accepted) w.post(Event::CloseWindow);
  };
  ::testing::internal::CaptureStderr();
  int rc = runHeadless(main, scriptPath("left_open.tqs"));
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(rc, 0) << err;
  // No thread is left, so the loop of greeting() has ended too.
  EXPECT_EQ(threadCount(), 0);
}

TEST(Runner, BadLinesAreReportedWithTheirNumber) {
  auto be = installHeadless();
  Driver d(be);
  struct Case {
    const char* script;
    const char* expected;
  };
  for (const Case& c : {Case{"frobnicate\n", "line 1: frobnicate\nunknown action"},
                        Case{"\n# note\ntype \"x\n", "line 3: type \"x\na quote is not closed"},
                        Case{"timeout 0\n", "timeout: give the seconds"}}) {
    std::istringstream in(c.script);
    std::ostringstream out, err;
    // No program is started here; the driver only gives runScript something to work on, and each
    // script fails at its faulty line.
    EXPECT_EQ(runScript(d, in, out, err), 1) << c.script;
    EXPECT_NE(err.str().find(c.expected), std::string::npos) << err.str();
  }
  // Takes the backend out again, so it does not stay for the tests that follow.
  setBackend(nullptr);
}

TEST(ProgramArgs, ReadsTheBackendAndTheScript) {
  struct Case {
    std::vector<const char*> args;
    bool ok;
    const char* ui;
  };
  // Without arguments no backend is named. A script alone implies headless, but an explicit --ui
  // wins over that. An unknown backend and a stray word are errors.
  for (const Case& c : {Case{{"tq"}, true, ""}, Case{{"tq", "--ui=headless"}, true, "headless"},
                        Case{{"tq", "--script=a.tqs"}, true, "headless"}, Case{{"tq", "--ui=qt", "--script=a"}, true, "qt"},
                        Case{{"tq", "--ui=gtk"}, false, ""}, Case{{"tq", "extra"}, false, ""}}) {
    ProgramOptions o;
    std::string err;
    // The parser takes the arguments as main() receives them, so the literals have to lose their
    // const.
    std::vector<char*> argv;
    for (auto* a : c.args) argv.push_back(const_cast<char*>(a));
    EXPECT_EQ(parseProgramArgs(static_cast<int>(argv.size()), argv.data(), o, err), c.ok) << c.args.back();
    // After a failure the options are not looked at, only the result.
    if (c.ok) {
      EXPECT_EQ(o.ui, c.ui);
    }
  }
}

}  // namespace
}  // namespace tq
