// The program on the real Qt windows, played with real input (mouse clicks and key presses
// through the application's event dispatch): every session script, the locators and pop-up
// menu of the employee list, a form that opens where it was left, a list that grows.
#include <gtest/gtest.h>
#include <sodium.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "data/dictionary.h"
#include "data/globals.h"
#include "program/box_recorder.h"
#include "program/session_support.h"
#include "runtime/core/error.h"
#include "runtime/os/path.h"
#include "runtime/ui/app.h"
#include "runtime/ui/qt/qtbackend.h"
#include "runtime/ui/thread.h"
#include "shell/demo.h"
#include "shell/main.h"
#include "runtime/core/literal.h"

namespace tq {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

const char* const kPoleoAsks = "¿Procesar*"_t;
const char* const kList = "Lista de EMPLEADOs";
const char* const kChanging = "Changing a EMPLEADO Record";

std::shared_ptr<Backend> qtBackend() {
  static int argc = 1;
  static char name[] = "program_qt_tests";
  static char* argv[] = {name, nullptr};
  // Kept to the end of the process: the widgets go down with it, not in static destruction.
  static auto* be = new std::shared_ptr<Backend>([] {
    // A real X server when there is one (CI runs these under Xvfb); real widgets off screen else.
    if (!getenv("DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return makeQtBackend(argc, argv);
  }());
  return *be;
}

std::string scriptsFolder() {
  std::string here = __FILE__;
  return here.substr(0, here.rfind("/tests/")) + "/tests/program/scripts";
}

void sessionWithHeldList() {
  START(employeeListStandIn, 25000, "LISTA");
  MAIN();
}

class OnQt : public ::testing::Test {
 protected:
  void SetUp() override {
    if (sodium_init() < 0) GTEST_SKIP();
    setenv("TQ_PWHASH_LIMITS", "min", 1);
    qtBackend();
    clearGlobals();
    std::string error;
    ASSERT_TRUE(buildDemoFolder(dir.path.string(), error)) << error;
    setWorkingFolder(dir.path.string());
    clearGlobals();
  }
  void TearDown() override {
    closeDown(std::chrono::seconds(5));
    qtui::pumpUntil([] { return threadCount() == 0; }, std::chrono::seconds(5));
    setBackend(nullptr);
    clearGlobals();
  }
  // More employees than the list shows at its designed size, surnames after the demo's.
  void addEmployees(int n) {
    GLO.FIL = ".";
    buildFileNames();
    files::OPEN(files::EMPLEADO, files::Exclusive);
    ASSERT_EQ(ERRORCODE(), 0) << ERROR();
    for (int i = 0; i < n; ++i) {
      EMP = EMPLEADO_RECORD{};
      EMP.EMP = 200 + i;
      EMP.EMPRESA = 1;
      EMP.STATUS = "Nor";
      EMP.NOMAPELLIDOPATERNO = "VEGA " + std::string(1, static_cast<char>('A' + i));
      EMP.NOMBRES = "PERSONA";
      files::ADD(files::EMPLEADO);
      ASSERT_EQ(ERRORCODE(), 0) << ERROR();
    }
    files::CLOSE(files::EMPLEADO);
    files::endThread();
    clearGlobals();
  }
  // MAIN on the Qt windows, past the start-up question, with the employee list open.
  void openEmployeeList() {
    setBackend(qtBackend());
    startMain(qtBackend(), MAIN);
    d = makeQtDriver();
    d->setTimeout(std::chrono::seconds(20));
    ASSERT_TRUE(d->waitWindow(kPoleoAsks)) << d->error();
    ASSERT_TRUE(d->press(kPoleoAsks, "No")) << d->error();
    ASSERT_TRUE(d->waitWindow("Cronalda")) << d->error();
    ASSERT_TRUE(d->press("Cronalda", "EMPLEADOs")) << d->error();
    auto w = d->waitWindow(kList);
    ASSERT_TRUE(w) << d->error();
    list = w->handle;
    listId = findControl(w->state, "List")->id;
  }
  // The employee number of the row the list's widget highlights.
  std::string highlighted() {
    EXPECT_TRUE(d->idle()) << d->error();
    int row = qtui::currentRow(list, listId);
    auto rows = qtui::rows(list, listId);
    if (row < 1 || row > static_cast<int>(rows.size())) return "none";
    std::string s = rows[static_cast<std::size_t>(row - 1)].at(1);
    return s.substr(s.find_first_not_of(' '), s.find_last_not_of(' ') - s.find_first_not_of(' ') + 1);
  }
  std::size_t rowsShown() {
    EXPECT_TRUE(d->idle()) << d->error();
    return qtui::rows(list, listId).size();
  }

  TempFolder dir;
  std::unique_ptr<SessionDriver> d;
  WindowHandle list = 0;
  int listId = 0;
};

// Every script the headless sessions play also passes on the real windows; a script that needs
// more than the program (a list on a thread of its own) names its start here.
TEST_F(OnQt, EverySessionScriptPlaysOnTheRealWindows) {
  struct Special {
    const char* script;
    void (*main)();
    const char* expectedLog;  // beside the script; null: not compared
  };
  const Special specials[] = {{"session.tqs", sessionWithHeldList, "session.log"}};
  std::vector<fs::path> scripts;
  for (auto& e : fs::directory_iterator(scriptsFolder()))
    if (e.path().extension() == ".tqs") scripts.push_back(e.path());
  std::sort(scripts.begin(), scripts.end());
  ASSERT_FALSE(scripts.empty());
  for (const fs::path& script : scripts) {
    SCOPED_TRACE(script.filename().string());
    const Special* sp = nullptr;
    for (auto& s : specials)
      if (script.filename() == s.script) sp = &s;
    if (script != scripts.front()) {
      // A fresh demo folder for each script.
      fs::remove_all(dir.path);
      std::string error;
      clearGlobals();
      ASSERT_TRUE(buildDemoFolder(dir.path.string(), error)) << error;
      setWorkingFolder(dir.path.string());
      clearGlobals();
    }
    ::testing::internal::CaptureStderr();
    int rc = runQtSession(qtBackend(), sp ? sp->main : MAIN, script.string());
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(rc, 0) << err;
    if (sp && sp->expectedLog) {
      EXPECT_EQ(maskedLog((dir.path / "Data/LOGTQ.TXT").string()), readLines(scriptsFolder() + "/" + sp->expectedLog));
    }
    EXPECT_EQ(threadCount(), 0);
  }
}

TEST_F(OnQt, ATypedLetterMovesTheHighlightByName) {
  openEmployeeList();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(d->chooseItem(kList, "CurrentTab", "Por Nombre")) << d->error();
  EXPECT_EQ(highlighted(), "101");
  for (auto [letter, expected] : {std::pair{'p', "104"}, {'h', "102"}, {'M', "103"}, {'g', "101"}}) {
    ASSERT_TRUE(d->key(kList, "List", letter)) << d->error();
    EXPECT_EQ(highlighted(), expected) << letter;
  }
}

TEST_F(OnQt, ARightClickMovesTheHighlightAndOpensTheListsMenu) {
  openEmployeeList();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(d->chooseRow(kList, "List", 3)) << d->error();
  EXPECT_EQ(highlighted(), "103");
  ASSERT_TRUE(d->key(kList, "List", MouseRight)) << d->error();
  auto pop = d->waitWindow("Popup");
  ASSERT_TRUE(pop && pop->isRequest) << d->error();
  std::vector<std::string> items;
  for (auto& it : pop->request.popup)
    if (!it.separator) items.push_back(it.text);
  EXPECT_EQ(items, (std::vector<std::string>{"&Insertar", "&Cambiar", "&Borrar", "&Elegir"}));
  // The menu acts on the highlighted employee.
  ASSERT_TRUE(d->answer("Cambiar")) << d->error();
  ASSERT_TRUE(d->waitWindow(kChanging)) << d->error();
  EXPECT_NE(d->text(kChanging, "EMP:EMP").find("103"), std::string::npos) << d->text(kChanging, "EMP:EMP");
}

TEST_F(OnQt, AFormOpensWhereItWasLeftAfterEveryMove) {
  openEmployeeList();
  ASSERT_FALSE(HasFatalFailure());
  for (int i = 1; i <= 5; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(d->press(kList, "Change")) << d->error();
    auto form = d->waitWindow(kChanging);
    ASSERT_TRUE(form) << d->error();
    qtui::pump(std::chrono::milliseconds(300));  // opened and at rest before the user moves it
    qtui::Box at = qtui::windowPlace(form->handle);
    qtui::moveWindow(form->handle, at.x + 13 * i, at.y + 7 * i);
    const qtui::Box left = qtui::windowPlace(form->handle);
    qtui::pump(std::chrono::milliseconds(300));  // the move comes to rest
    // Odd times by Cancel, even times by the close box.
    if (i % 2) ASSERT_TRUE(d->press(kChanging, "Cancel")) << d->error();
    else ASSERT_TRUE(d->closeWindow(kChanging)) << d->error();
    ASSERT_TRUE(d->waitGone(kChanging)) << d->error();
    ASSERT_TRUE(d->press(kList, "Change")) << d->error();
    form = d->waitWindow(kChanging);
    ASSERT_TRUE(form) << d->error();
    // The place is kept in dialog units: within one of the place it was left.
    qtui::Box again = qtui::windowPlace(form->handle);
    EXPECT_LE(std::abs(again.x - left.x), 2) << again.x << " " << left.x;
    EXPECT_LE(std::abs(again.y - left.y), 2) << again.y << " " << left.y;
    qtui::pump(std::chrono::milliseconds(300));
    ASSERT_TRUE(d->press(kChanging, "Cancel")) << d->error();
    ASSERT_TRUE(d->waitGone(kChanging)) << d->error();
    // Opening and closing without a move does not creep.
    ASSERT_TRUE(d->press(kList, "Change")) << d->error();
    form = d->waitWindow(kChanging);
    ASSERT_TRUE(form) << d->error();
    qtui::Box still = qtui::windowPlace(form->handle);
    EXPECT_EQ(std::pair(still.x, still.y), std::pair(again.x, again.y));
    ASSERT_TRUE(d->press(kChanging, "Cancel")) << d->error();
    ASSERT_TRUE(d->waitGone(kChanging)) << d->error();
  }
}

TEST_F(OnQt, AListMadeTallerShowsMoreRowsAndItsButtonsFollow) {
  addEmployees(20);
  ASSERT_FALSE(HasFatalFailure());
  openEmployeeList();
  ASSERT_FALSE(HasFatalFailure());
  const std::size_t before = rowsShown();
  auto w = d->find(kList);
  const int close = findControl(w->state, "Close")->id;
  const qtui::Box list0 = qtui::geometry(list, listId), close0 = qtui::geometry(list, close);
  const qtui::Box area = qtui::clientSize(list);
  qtui::resize(list, area.w + 120, area.h + 160);
  ASSERT_TRUE(qtui::pumpUntil([&] { return d->idle() && qtui::rows(list, listId).size() > before; },
                              std::chrono::seconds(5)))
      << before << " rows before and after";
  const qtui::Box list1 = qtui::geometry(list, listId), close1 = qtui::geometry(list, close);
  EXPECT_EQ(list1.h - list0.h, 160);
  EXPECT_EQ(list1.w - list0.w, 120);
  EXPECT_EQ(std::pair(close1.x - close0.x, close1.y - close0.y), std::pair(120, 160));
}

}  // namespace
}  // namespace tq
