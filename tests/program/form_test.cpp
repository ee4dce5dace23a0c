// The form family through the headless backend, on a test form over a test file: scenario
// tables of what the user does and what the file holds afterwards; the remembered window
// position; a list calling its form.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include "common/browse.h"
#include "data/openfile.h"
#include "form_fixture.h"
#include "runtime/core/error.h"
#include "runtime/os/path.h"
#include "runtime/ui/app.h"
#include "runtime/ui/backend.h"
#include "runtime/ui/headless/headless.h"

namespace tq::formtest {
namespace {

// Plays a user at the form: the form runs on a procedure thread over the headless backend, while
// the test's thread types, presses and answers through the Driver and, through Station, acts as
// another process. FormFamily gives a test its own folder with three seeded records, start()
// launches the form, and play() turns one Step into driver calls or checks, so the scenario table
// is plain data. The form's thread leaves its outcome in response_ and VCR_ when the form returns,
// so they are read after waitEnd(). File contents are then read back through the test thread's own
// TFO.
enum class Do {
  Type,     // a control, a text
  Press,    // a control
  Close,    // the window's close box
  Box,      // a box by caption, a piece of its text ("" any), the answer
  Ditto,    // Ctrl+' on a control
  Expect,   // a control shows a text
  Caption,  // the form's caption
  Station,  // another process gives record `a` the name `b`
  Hold,     // another process holds the file's write lock
  Release,
};
struct Step {
  Do what;
  std::string a, b, c;
};

// The table fills this by position, so a new field belongs at the end with a default, and a row
// that sets a late field must spell out those before it. The tail "-1, 1, 0, 1" means: any number
// of updates, one delete, no injected update failure, one injected delete failure.
struct Scenario {
  const char* name;
  LONG request;
  const char* record;  // the record the list hands over (change, delete)
  std::vector<Step> steps;
  LONG response;
  std::vector<std::string> after;  // "CLAVE|NOMBRE|NUM" in key order
  int updates = -1, deletes = -1;  // calls of the referential-integrity functions (-1: any)
  int failUpdates = 0, failDeletes = 0;
};

// gtest finds this by argument-dependent lookup; without it a failing row would be printed as a
// dump of its bytes.
void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

// Kept in key order, since contents() reads by key and the two lists are compared whole.
const std::vector<std::string> kSeed{"A01|Uno|1", "B02|Dos|2", "C03|Tres|3"};

// The caption depends on the request, and it is also the name by which the driver finds the
// window.
const char* kChanging = "Changing a TFORM Record";
const char* kAdding = "Adding a TFORM Record";

std::vector<Scenario> scenarios() {
  using D = Do;
  // The counts follow the retries. In the row with the other station, the first OK calls the
  // update and is refused, the form shows Suyo and 2, Ctrl+' brings back Mio alone, and the second
  // OK saves: two updates and B02|Mio|2, the typed 22 being dropped. In the delete under a lock,
  // two attempts meet the lock and the third, after Release, succeeds. An insert leaves the update
  // count at 0, because adding does not go through that function.
  return {
      {"ChangeOkWithoutChangeWritesNothing", ChangeRecord, "B02", {{D::Caption, kChanging}, {D::Expect, "NOMBRE", "Dos"}, {D::Press, "OK"}}, RequestCompleted, kSeed, 0},
      {"ChangeWritesTheRecord", ChangeRecord, "B02", {{D::Type, "NOMBRE", "Doce"}, {D::Press, "OK"}}, RequestCompleted, {"A01|Uno|1", "B02|Doce|2", "C03|Tres|3"}, 1},
      {"RetypingTheSameValueIsNoChange", ChangeRecord, "B02", {{D::Type, "NOMBRE", "Dos"}, {D::Press, "OK"}}, RequestCompleted, kSeed, 0},
      {"InsertPrimesItsFieldsAndAdds", InsertRecord, "", {{D::Caption, kAdding}, {D::Expect, "NUM", "7"}, {D::Type, "CLAVE", "D04"}, {D::Type, "NOMBRE", "Cuatro"}, {D::Press, "OK"}}, RequestCompleted, {"A01|Uno|1", "B02|Dos|2", "C03|Tres|3", "D04|Cuatro|7"}, 0},
      {"InsertDuplicateKeyKeepsTheValuesAndRetries", InsertRecord, "", {{D::Type, "CLAVE", "b02"}, {D::Type, "NOMBRE", "Otro"}, {D::Press, "OK"}, {D::Box, "Duplicate Key Error", "Adding this record creates a duplicate entry for the key:TFO:KeyCLAVE", "OK"}, {D::Expect, "CLAVE", "b02"}, {D::Expect, "NOMBRE", "Otro"}, {D::Type, "CLAVE", "D04"}, {D::Press, "OK"}}, RequestCompleted, {"A01|Uno|1", "B02|Dos|2", "C03|Tres|3", "D04|Otro|7"}},
      {"InsertCancelledAddsNothing", InsertRecord, "", {{D::Type, "CLAVE", "D04"}, {D::Press, "Cancel"}}, RequestCancelled, kSeed},
      {"ChangedByAnotherStationShowsItsValuesAndDittoRestoresTheTypedOne", ChangeRecord, "B02", {{D::Type, "NOMBRE", "Mio"}, {D::Type, "NUM", "22"}, {D::Station, "B02", "Suyo"}, {D::Press, "OK"}, {D::Box, "Record Was Not Updated", "Use the Ditto Button or Ctrl+' to recall your changes.", "OK"}, {D::Caption, kChanging}, {D::Expect, "NOMBRE", "Suyo"}, {D::Expect, "NUM", "2"}, {D::Ditto, "NOMBRE"}, {D::Expect, "NOMBRE", "Mio"}, {D::Expect, "NUM", "2"}, {D::Press, "OK"}}, RequestCompleted, {"A01|Uno|1", "B02|Mio|2", "C03|Tres|3"}, 2},
      {"ChangeFailsAndYesWritesAgain", ChangeRecord, "B02", {{D::Type, "NOMBRE", "Otra"}, {D::Press, "OK"}, {D::Box, "Update Operation Error", "", "OK"}, {D::Box, "Record Update Error", "Do you want to try to save again?", "Yes"}}, RequestCompleted, {"A01|Uno|1", "B02|Otra|2", "C03|Tres|3"}, 2, -1, 1},
      {"ChangeFailsAndNoGivesUp", ChangeRecord, "B02", {{D::Type, "NOMBRE", "Otra"}, {D::Press, "OK"}, {D::Box, "Update Operation Error", "", "OK"}, {D::Box, "Record Update Error", "", "No"}}, RequestCancelled, kSeed, 1, -1, 1},
      {"ChangeFailsAndCancelKeepsTheWindowOpen", ChangeRecord, "B02", {{D::Type, "NOMBRE", "Otra"}, {D::Press, "OK"}, {D::Box, "Update Operation Error", "", "OK"}, {D::Box, "Record Update Error", "", "Cancel"}, {D::Expect, "NOMBRE", "Otra"}, {D::Press, "OK"}}, RequestCompleted, {"A01|Uno|1", "B02|Otra|2", "C03|Tres|3"}, 2, -1, 1},
      {"RejectedEntryIsRedisplayed", ChangeRecord, "B02", {{D::Type, "NUM", "abc"}, {D::Expect, "NUM", "2"}, {D::Type, "NUM", "9"}, {D::Press, "OK"}}, RequestCompleted, {"A01|Uno|1", "B02|Dos|9", "C03|Tres|3"}, 1},
      {"CancelDiscardsTheChange", ChangeRecord, "B02", {{D::Type, "NOMBRE", "Nada"}, {D::Press, "Cancel"}}, RequestCancelled, kSeed, 0},
      {"CloseBoxIsCancel", ChangeRecord, "B02", {{D::Type, "NOMBRE", "Nada"}, {D::Close}}, RequestCancelled, kSeed, 0},
      {"DittoOnTheFirstOpenPutsBackBlank", ChangeRecord, "B02", {{D::Ditto, "NOMBRE"}, {D::Expect, "NOMBRE", ""}, {D::Expect, "CLAVE", "B02"}, {D::Press, "Cancel"}}, RequestCancelled, kSeed, 0},
      {"DeleteConfirmed", DeleteRecord, "B02", {{D::Box, "Confirm Delete", "Press OK to confirm deletion of this record.", "OK"}}, RequestCompleted, {"A01|Uno|1", "C03|Tres|3"}, -1, 1},
      {"DeleteNotConfirmed", DeleteRecord, "B02", {{D::Box, "Confirm Delete", "", "Cancel"}}, RequestCancelled, kSeed, -1, 0},
      {"DeleteFailsAndYesTriesAgain", DeleteRecord, "B02", {{D::Box, "Confirm Delete", "", "OK"}, {D::Box, "Delete Operation Error", "", "OK"}, {D::Box, "Record Update Error", "An error was experienced deleting this record.", "Yes"}}, RequestCompleted, {"A01|Uno|1", "C03|Tres|3"}, -1, 2, 0, 1},
      {"DeleteFailsAndNoGivesUp", DeleteRecord, "B02", {{D::Box, "Confirm Delete", "", "OK"}, {D::Box, "Delete Operation Error", "", "OK"}, {D::Box, "Record Update Error", "", "No"}}, RequestCancelled, kSeed, -1, 1, 0, 1},
      {"DeleteWhileAnotherProcessHoldsTheLock", DeleteRecord, "B02", {{D::Hold}, {D::Box, "Confirm Delete", "", "OK"}, {D::Box, "Transaction Framing Error", "attempting to frame the delete transaction on TFORM.  Delete transaction cancelled.", "OK"}, {D::Box, "Record Update Error", "", "Yes"}, {D::Box, "Transaction Framing Error", "", "OK"}, {D::Release}, {D::Box, "Record Update Error", "", "Yes"}}, RequestCompleted, {"A01|Uno|1", "C03|Tres|3"}, -1, 3},
      {"ChangeWhileAnotherProcessHoldsTheLockChangesNothing", ChangeRecord, "B02", {{D::Hold}, {D::Type, "NOMBRE", "Bloqueo"}, {D::Press, "OK"}, {D::Box, "Transaction Framing Error", "the update transaction on TFORM.  Update transaction cancelled.", "OK"}, {D::Box, "Record Update Error", "", "No"}, {D::Release}}, RequestCancelled, kSeed, 1},
  };
}

// A test calls start(), acts on the window, and calls waitEnd() before it looks at results;
// TearDown also copes with a test that stopped halfway.
class FormFamily : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TQ_PWHASH_LIMITS", "min", 1);
    // Process id and test name keep tests that run side by side apart. A parameterised test's name
    // holds a slash, as in Plays/DeleteConfirmed, so the path has one more level and
    // create_directories is needed to make both.
    dir_ = std::filesystem::temp_directory_path() / ("tq-form-" + std::to_string(::getpid()) + "-" +
                                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    // TFORM names its file without a folder, so this has to come before USEFILE opens it.
    setWorkingFolder(dir_.string());
    be_ = installHeadless();
    drv_ = std::make_unique<Driver>(be_);
    drv_->setTimeout(std::chrono::seconds(20));
    // The form's memory and formLog are globals that outlast a test. Without a reset, an earlier
    // test's window position or typed values would reach the checks that expect the designed place
    // or a blank.
    UPDATETFORM_MEMORY.reset();
    formLog.updates = formLog.deletes = formLog.failUpdates = formLog.failDeletes = 0;
    USEFILE(TFORM, TFORM_USED);  // the test's own hold, as a list would have it
    for (const auto& r : kSeed) add(r);
  }
  void TearDown() override {
    // The lock goes first, so that a form still running after a failed test is not held up by it.
    // The file is released after the threads have been joined, since they may still use it, and
    // the folder goes last.
    station_.release();
    closeDown(std::chrono::seconds(5));
    joinAllThreads();
    RELEASEFILE(TFORM, TFORM_USED);
    files::endThread();
    // With an error code, a folder that cannot be removed does not throw out of TearDown.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // Needs two bars and a number after the second. In "A01|Uno|1" the bars are at 3 and 7, so
  // NOMBRE is the 3 characters from 4 and NUM is read from 8.
  static TFORM_RECORD parse(const std::string& row) {
    TFORM_RECORD r;
    auto a = row.find('|'), b = row.find('|', a + 1);
    r.CLAVE = row.substr(0, a);
    r.NOMBRE = row.substr(a + 1, b - a - 1);
    r.NUM = std::stol(row.substr(b + 1));
    return r;
  }
  static void add(const std::string& row) {
    TFO = parse(row);
    ADD(TFORM);
    ASSERT_EQ(ERRORCODE(), 0) << row;
  }
  // SET on the key starts before the first record, and NEXT then goes in key order until it
  // reports an error, end of file included. The calling thread's TFO is overwritten on the way.
  static std::vector<std::string> contents() {
    std::vector<std::string> v;
    SET(TFO_KEYCLAVE);
    for (NEXT(TFORM); ERRORCODE() == 0; NEXT(TFORM))
      v.push_back(TFO.CLAVE.clip() + "|" + TFO.NOMBRE.clip() + "|" + std::to_string(TFO.NUM.raw()));
    return v;
  }
  // `out` is filled even when the key is not found, so the return value decides whether it may be
  // used.
  static bool read(const std::string& clave, TFORM_RECORD& out) {
    TFO = TFORM_RECORD{};
    TFO.CLAVE = clave;
    GET(TFORM, TFO_KEYCLAVE);
    out = TFO;
    return ERRORCODE() == 0;
  }

  // Starts the form on a procedure thread of its own, as a list would call it: the record read
  // by its key (the fetch that watches it), the request in GlobalRequest.
  void start(LONG request, std::string record) {
    // A delete gets the change caption too, but the delete tests name just their boxes and do not
    // use it.
    caption_ = request == InsertRecord ? kAdding : kChanging;
    // `record` is captured by value because the thread runs on after start() has returned; `this`
    // stays valid because TearDown joins the threads.
    START([this, request, record] {
      // This is the new thread's own buffer. A record read on the test's thread would not be seen
      // by the form, so it is fetched here.
      TFO = TFORM_RECORD{};
      if (!record.empty()) {
        TFO.CLAVE = record;
        GET(TFORM, TFO_KEYCLAVE);
      }
      GlobalRequest = request;
      UPDATETFORM();
      response_ = GlobalResponse;
      VCR_ = VCRRequest;
    });
  }

  std::string form() const { return caption_; }

  void play(const Step& s) {
    // The kind is shown as its position in Do, counted from 0: "step 3 Confirm Delete" is a Box
    // step.
    SCOPED_TRACE(std::string("step ") + std::to_string(static_cast<int>(s.what)) + " " + s.a + " " + s.b);
    switch (s.what) {
      case Do::Type:
        ASSERT_TRUE(drv_->type(form(), s.a, s.b)) << drv_->error();
        break;
      case Do::Press:
        ASSERT_TRUE(drv_->press(form(), s.a)) << drv_->error();
        break;
      case Do::Close:
        ASSERT_TRUE(drv_->closeWindow(form())) << drv_->error();
        break;
      case Do::Ditto:
        ASSERT_TRUE(drv_->key(form(), s.a, CtrlQuote)) << drv_->error();
        break;
      case Do::Box: {
        auto box = drv_->waitWindow(s.a);
        ASSERT_TRUE(box && box->isRequest) << drv_->error() << "\n"
                                           << drv_->dump();
        // Caption and text are checked without stopping, so that a wrong text still gets its
        // answer and the form is not left waiting in the box.
        EXPECT_EQ(box->request.box.caption, s.a);
        // An empty piece is found at position 0 of whatever text there is, which is how "" accepts
        // any.
        EXPECT_NE(box->request.box.text.find(s.b), std::string::npos) << box->request.box.text;
        ASSERT_TRUE(drv_->answer(s.c)) << drv_->error();
        break;
      }
      case Do::Expect: {
        ASSERT_TRUE(drv_->waitWindow(form())) << drv_->error() << "\n"
                                              << drv_->dump();
        // The control's text may carry blanks on either side from its picture; they are trimmed so
        // that a number in an @n5 entry compares equal to "7".
        std::string t = drv_->text(form(), s.a);
        while (!t.empty() && t.back() == ' ') t.pop_back();
        while (!t.empty() && t.front() == ' ') t.erase(0, 1);
        EXPECT_EQ(t, s.b) << s.a;
        break;
      }
      case Do::Caption:
        EXPECT_TRUE(drv_->waitWindow(s.a)) << drv_->error() << "\n"
                                           << drv_->dump();
        break;
      case Do::Station: {
        // Waits for the form to settle, so that the change lands after the form has read its
        // record and taken what was typed before this step.
        ASSERT_TRUE(drv_->idle());
        TFORM_RECORD old;
        ASSERT_TRUE(read(s.a, old));
        TFORM_RECORD now = old;
        now.NOMBRE = s.b;
        // The shell sees a record as one blob in the column rec, not as fields. So the whole
        // record is encoded, 31 bytes or 62 hex digits, and the row is found by its complete old
        // bytes, which must be exactly those read() just fetched.
        std::string sql = "UPDATE \"TFORM\" SET rec = X'" + hex(TFORM_DECL.encode(&now)) + "' WHERE rec = X'" +
                          hex(TFORM_DECL.encode(&old)) + "'";
        ASSERT_TRUE(Station::run(TFORM.path(), sql));
        break;
      }
      case Do::Hold:
        ASSERT_TRUE(station_.hold(TFORM.path()));
        break;
      case Do::Release:
        // The lock is given back once the form has gone quiet, so it covers the attempt before
        // this step and not the one after.
        ASSERT_TRUE(drv_->idle());
        station_.release();
        break;
    }
  }

  std::filesystem::path dir_;
  std::shared_ptr<HeadlessBackend> be_;
  std::unique_ptr<Driver> drv_;
  Station station_;
  std::string caption_;
  // -1 stands until the form has returned.
  std::atomic<LONG> response_{-1}, VCR_{-1};
};

class FormScenario : public FormFamily, public ::testing::WithParamInterface<Scenario> {};

TEST_P(FormScenario, Plays) {
  const Scenario& s = GetParam();
  // Set before start(), because the form's thread consumes these counts as soon as it saves or
  // deletes.
  formLog.failUpdates = s.failUpdates;
  formLog.failDeletes = s.failDeletes;
  start(s.request, s.record);
  for (const Step& step : s.steps) {
    play(step);
    // A failed ASSERT_ inside play() returns from play() alone; without this check the remaining
    // steps would run against a form in the wrong state.
    if (HasFatalFailure()) return;
  }
  ASSERT_TRUE(drv_->waitEnd()) << drv_->error() << "\n"
                               << drv_->dump();
  EXPECT_EQ(response_, s.response);
  EXPECT_EQ(VCR_, 0);
  EXPECT_EQ(contents(), s.after);
  if (s.updates >= 0) {
    EXPECT_EQ(formLog.updates, s.updates);
  }
  if (s.deletes >= 0) {
    EXPECT_EQ(formLog.deletes, s.deletes);
  }
  // The 1 is the use taken in SetUp; 2 would mean that the form kept its own.
  EXPECT_EQ(TFORM_USED, 1) << "the form gave its use back";
}

// The row's name becomes part of the test's name, so it must be unique and hold nothing but
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, FormScenario, ::testing::ValuesIn(scenarios()),
                         [](const ::testing::TestParamInfo<Scenario>& p) { return std::string(p.param.name); });

// After an insert or a change the buffer holds the saved record; the lock time-out is the
// 2 seconds of every transaction.
TEST_F(FormFamily, LockHeldElsewhereWaitsTwoSecondsThenWarns) {
  ASSERT_TRUE(station_.hold(TFORM.path()));
  start(DeleteRecord, "B02");
  auto box = drv_->waitWindow("Confirm Delete");
  ASSERT_TRUE(box) << drv_->error();
  // Taken before the answer, because the delete attempt can start as soon as the box is gone; a
  // later start would miss part of the wait and could fall under the 1900 ms limit.
  const auto t0 = std::chrono::steady_clock::now();
  ASSERT_TRUE(drv_->answer("OK"));
  box = drv_->waitWindow("Transaction Framing Error");
  const auto waited = std::chrono::steady_clock::now() - t0;
  ASSERT_TRUE(box) << drv_->error();
  EXPECT_GE(waited, std::chrono::milliseconds(1900));
  EXPECT_LT(waited, std::chrono::seconds(8));
  ASSERT_TRUE(drv_->answer("OK"));
  ASSERT_TRUE(drv_->waitWindow("Record Update Error"));
  // Cancel ends a delete, whereas in a change it leaves the window open for another try.
  ASSERT_TRUE(drv_->answer("Cancel"));
  ASSERT_TRUE(drv_->waitEnd());
  EXPECT_EQ(response_, RequestCancelled);
  station_.release();
  EXPECT_EQ(contents(), kSeed);
}

// The form opens at its designed place the first time in the run, and afterwards, from any
// thread, where the user last moved it.
TEST_F(FormFamily, RemembersItsWindowPositionAcrossCalls) {
  auto formWindow = [this]() { return drv_->waitWindow(kChanging); };
  start(ChangeRecord, "A01");
  auto w = formWindow();
  ASSERT_TRUE(w) << drv_->error();
  EXPECT_EQ(w->state.at.x, kDesigned.x);
  EXPECT_EQ(w->state.at.y, kDesigned.y);
  // The move goes in as a raw input event for the window's handle, as a backend would report it.
  Input mv;
  mv.window = w->handle;
  mv.event = Event::Moved;
  mv.x = 111;
  mv.y = 77;
  ASSERT_TRUE(deliver(mv));
  ASSERT_TRUE(drv_->idle());
  // The position has to outlast a cancelled call, not just one that saved.
  ASSERT_TRUE(drv_->press(kChanging, "Cancel"));
  ASSERT_TRUE(drv_->waitEnd());

  // Another record on a new thread: the position must come back while the record must not, hence
  // the check for C03 below.
  start(ChangeRecord, "C03");
  w = formWindow();
  ASSERT_TRUE(w) << drv_->error();
  EXPECT_EQ(w->state.at.x, 111);
  EXPECT_EQ(w->state.at.y, 77);
  EXPECT_EQ(drv_->text(kChanging, "CLAVE").substr(0, 3), "C03");
  ASSERT_TRUE(drv_->press(kChanging, "Cancel"));
  ASSERT_TRUE(drv_->waitEnd());
}

// The history copy is the program's, not the call's: what was typed in one call comes back
// with Ctrl+' in the next, on another thread.
TEST_F(FormFamily, DittoReachesTheLastCompletionOfAnyCall) {
  start(ChangeRecord, "A01");
  ASSERT_TRUE(drv_->type(kChanging, "NOMBRE", "Recordado")) << drv_->error();
  ASSERT_TRUE(drv_->press(kChanging, "OK"));
  ASSERT_TRUE(drv_->waitEnd());
  // The insert starts from a cleared record on a new thread, so the name found below can only come
  // from the copy the first call left behind.
  start(InsertRecord, "");
  ASSERT_TRUE(drv_->waitWindow(kAdding)) << drv_->error();
  ASSERT_TRUE(drv_->key(kAdding, "NOMBRE", CtrlQuote));
  ASSERT_TRUE(drv_->idle());
  EXPECT_EQ(drv_->text(kAdding, "NOMBRE").substr(0, 9), "Recordado");
  ASSERT_TRUE(drv_->press(kAdding, "Cancel"));
  ASSERT_TRUE(drv_->waitEnd());
}

// A list calls its form with the request and re-reads its page when the form returns.
TEST_F(FormFamily, ListCallsItsFormAndShowsTheSavedRecord) {
  // Numbered from 50, clear of the form's controls, which run from 1 to 11.
  enum : int { LIST = 50,
               INS,
               CHG,
               DEL,
               SEL,
               CLS };
  // Shared with the thread's lambda, so the window's data lives on if a failed assertion leaves
  // the test body while the list is still open.
  auto m = std::make_shared<BrowseWindow>();
  m->window = ui::window("Browse the TFORM File", {0, 0, 300, 180})
                  .add(ui::list(LIST, {4, 4, 290, 120}).named("LIST").rowsShown(5))
                  .add(ui::button(SEL, "&Select", {4, 150, 40, 14}))
                  .add(ui::button(INS, "&Insert", {50, 150, 40, 14}))
                  .add(ui::button(CHG, "&Change", {96, 150, 40, 14}))
                  .add(ui::button(DEL, "&Delete", {142, 150, 40, 14}))
                  .add(ui::button(CLS, "Close", {188, 150, 40, 14}));
  m->ids = {LIST, INS, CHG, DEL, SEL, CLS, 0, 0};
  m->list.file = &TFORM;
  m->list.used = &TFORM_USED;
  m->list.column("Clave", "@s8", "TFO:CLAVE").column("Nombre", "@s20", "TFO:NOMBRE");
  m->list.sort("", TFO_KEYCLAVE);
  m->list.update = UPDATETFORM;
  START([m] { BROWSE(*m); });
  const char* list = "Browse the TFORM File";
  ASSERT_TRUE(drv_->waitWindow(list)) << drv_->error();
  // Rows count from 1: the second in key order is B02, as the form's CLAVE then confirms.
  ASSERT_TRUE(drv_->chooseRow(list, "LIST", 2));
  ASSERT_TRUE(drv_->press(list, "Change"));
  ASSERT_TRUE(drv_->waitWindow(kChanging)) << drv_->error();
  EXPECT_EQ(drv_->text(kChanging, "CLAVE").substr(0, 3), "B02");
  ASSERT_TRUE(drv_->type(kChanging, "NOMBRE", "Cambiado"));
  ASSERT_TRUE(drv_->press(kChanging, "OK"));
  // The list is looked at after the form has gone; before that its page could still show the old
  // name.
  ASSERT_TRUE(drv_->waitGone(kChanging));
  auto w = drv_->waitWindow(list);
  ASSERT_TRUE(w);
  const ControlState* l = w->state.find(LIST);
  // `number` is the chosen row counted from 1, so it is checked before 1 is taken off to index the
  // rows. Column 1 is Nombre, the second one, since cells count from 0.
  ASSERT_TRUE(l && l->number >= 1);
  EXPECT_EQ(l->rows[static_cast<std::size_t>(l->number - 1)].at(1).substr(0, 8), "Cambiado");
  ASSERT_TRUE(drv_->press(list, "Close"));
  ASSERT_TRUE(drv_->waitEnd());
  EXPECT_EQ(contents(), (std::vector<std::string>{"A01|Uno|1", "B02|Cambiado|2", "C03|Tres|3"}));
}

}  // namespace
}  // namespace tq::formtest
