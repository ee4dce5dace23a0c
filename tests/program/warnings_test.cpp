/*
 * Checks the numbered warnings against one table of expected captions, texts, buttons and icons,
 * first as data and then as boxes shown through a recorder that answers them. The texts depend on
 * the current error of the thread, or on a saved one, which goes first and is used up by the next
 * warning. The tests therefore set the error before each warning and clear both states around each
 * test. Warnings that end the program are shown only in child processes, where the exit code tells
 * whether the call came back.
 */
#include "data/warnings.h"

#include <gtest/gtest.h>

#include <thread>

#include "runtime/core/error.h"
#include "tests/program/box_recorder.h"

namespace tq {
namespace {

constexpr unsigned YNC = BUTTON_YES | BUTTON_NO | BUTTON_CANCEL;
const BoxIcon EXC = BoxIcon::Exclamation;
const BoxIcon QUE = BoxIcon::Question;

// One expected warning. The same rows serve the check of the data, the check of the halting
// numbers and the check of the boxes shown.
struct Row {
  int number;
  const char* caption;
  const char* text;  // with text 1 "EMPLEADO  ", text 2 "RESUMEN", error 2 current
  unsigned buttons;
  unsigned defaultButton;
  BoxIcon icon;
};

// The blanks after "EMPLEADO  " must not appear in any text. Warning 34 uses text 1 twice, first
// in lower case and then as given. Warnings 16, 18, 32 and 38 show neither the texts nor the
// error.
const Row kRows[] = {
    {11, "Field Contents Error", "The value for EMPLEADO must be found in the RESUMEN file.", BUTTON_OK,
     BUTTON_OK, EXC},
    {14, "Record Insert Error",
     "An error was experienced during the update of record.  Error: File Not Found (2).", BUTTON_OK,
     BUTTON_OK, EXC},
    {15, "Update Operation Error",
     "An error (File Not Found (2)) was experienced when attempting to update a record from the "
     "file.  Probable Cause: EMPLEADO.",
     BUTTON_OK, BUTTON_OK, EXC},
    {16, "Record Update Error",
     "An error was experienced changing this record.  Do you want to try to save again?", YNC,
     BUTTON_CANCEL, EXC},
    {17, "Delete Operation Error",
     "An error (File Not Found (2)) was experienced when attempting to delete a record from the file "
     "EMPLEADO.",
     BUTTON_OK, BUTTON_OK, EXC},
    {18, "Record Update Error",
     "An error was experienced deleting this record.  Do you want to try to save again?", YNC,
     BUTTON_CANCEL, EXC},
    {24, "Duplicate Key Error", "Adding this record creates a duplicate entry for the key:EMPLEADO",
     BUTTON_OK, BUTTON_OK, EXC},
    {32, "Confirm Delete",
     "You've selected to delete the highlighted record.  Press OK to confirm deletion of this record.",
     BUTTON_OK | BUTTON_CANCEL, BUTTON_CANCEL, QUE},
    {34, "Transaction Framing Error",
     "Error: (File Not Found (2)) attempting to frame the empleado transaction on RESUMEN.  EMPLEADO "
     "transaction cancelled.",
     BUTTON_OK, BUTTON_OK, EXC},
    {35, "Record Retrieval Error",
     "Error: (File Not Found (2)) attempting to access a record from the EMPLEADO file.  Returning to "
     "previous window.",
     BUTTON_OK, BUTTON_OK, EXC},
    {36, "View Open Error",
     "Error: (File Not Found (2)) attempting to open the current VIEW. Filter and Range Limits ignored.",
     BUTTON_OK, BUTTON_OK, EXC},
    {38, "Record Was Not Updated",
     "This record was changed by another station. Those changes will now be displayed. Use the Ditto "
     "Button or Ctrl+' to recall your changes.",
     BUTTON_OK, BUTTON_OK, EXC},
    // The warnings that end the program (their boxes are checked in the death tests below).
    {1, "Invalid File",
     "Error: (File Not Found (2)) accessing EMPLEADO.  Press OK to end this application.", BUTTON_OK,
     BUTTON_OK, EXC},
    {2, "Invalid Key", "EMPLEADO key file is invalid.  Do you want to rebuild the key?",
     BUTTON_YES | BUTTON_NO, BUTTON_YES, QUE},
    {3, "Key Rebuild Error",
     "Error: (File Not Found (2)) repairing key for EMPLEADO.  Press OK to end this application.",
     BUTTON_OK, BUTTON_OK, EXC},
    {4, "File Creation Error",
     "Error: (File Not Found (2)) creating EMPLEADO.  Press OK to end this application.", BUTTON_OK,
     BUTTON_OK, EXC},
    {5, "File Creation Error",
     "Error: (File Not Found (2)) opening created file:EMPLEADO.  Press OK to end this application.",
     BUTTON_OK, BUTTON_OK, EXC},
    {30, "File Access Error", "File (EMPLEADO) could not be opened.  Error: File Not Found (2).",
     BUTTON_OK, BUTTON_OK, EXC},
};

class WarningsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A saved error takes the place of the current one, so one left by an earlier test would hide
    // the error set here.
    clearSavedErrorState();
    setError(FileNotFoundErr);
  }
  void TearDown() override {
    clearSavedErrorState();
    clearError();
  }
  // Made anew for each test, so each starts with no boxes recorded and no answer set.
  testing::RecordBoxes boxes;
};

TEST_F(WarningsTest, EveryNumberHasItsCaptionTextButtonsAndIcon) {
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.number);
    const WarningSpec* spec = warningSpec(r.number);
    // Must stop the test, because the next lines read through the pointer.
    ASSERT_NE(spec, nullptr);
    EXPECT_STREQ(spec->caption, r.caption);
    EXPECT_EQ(spec->buttons, r.buttons);
    EXPECT_EQ(spec->defaultButton, r.defaultButton);
    EXPECT_EQ(spec->icon, r.icon);
    // The text is built without showing a box, so the halting warnings can be checked here without
    // ending the test program.
    EXPECT_EQ(warningText(r.number, "EMPLEADO  ", "RESUMEN", warningErrorPart(), ERRORCODE()), r.text);
  }
}

TEST_F(WarningsTest, OnlyTheFileOpeningWarningsEndTheProgram) {
  struct Halt {
    int number;
    const char* text;
  } halts[] = {{1, "Invalid File!"}, {2, "Invalid Key!"}, {3, "Error Rebuilding Key!"}, {4, "File Creation Error!"}, {5, "File Creation Error!"}, {30, "Disk Error"}};
  for (const Row& r : kRows) {
    // Stays null for a number missing from the list above, and the warning must then have no halt
    // text at all. A new halting warning needs an entry both there and in the table.
    const char* expected = nullptr;
    for (const Halt& h : halts)
      if (h.number == r.number) expected = h.text;
    const char* got = warningSpec(r.number)->haltText;
    if (expected)
      EXPECT_STREQ(got, expected) << r.number;
    else
      EXPECT_EQ(got, nullptr) << r.number;
  }
}

TEST_F(WarningsTest, ShownBoxIsTheTableRowAndReturnsTheButton) {
  for (const Row& r : kRows) {
    // A halting warning would end the test program itself; those are left to the death tests.
    if (warningSpec(r.number)->haltText) continue;
    SCOPED_TRACE(r.number);
    // The recorder is emptied and the error set again for each row, so that exactly one box is
    // counted and its text does not depend on the row before.
    boxes.rec->clear();
    setError(FileNotFoundErr);
    unsigned pressed = STANDARDWARNING(r.number, "EMPLEADO  ", "RESUMEN");
    // With no answer set, the recorder presses the default button: warning 16 gives Cancel,
    // warning 2 would give Yes.
    EXPECT_EQ(pressed, r.defaultButton);
    auto shown = boxes.rec->shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].box.caption, r.caption);
    EXPECT_EQ(shown[0].box.text, r.text);
    EXPECT_EQ(shown[0].box.buttons, r.buttons);
    EXPECT_EQ(shown[0].box.defaultButton, r.defaultButton);
    EXPECT_EQ(shown[0].box.icon, r.icon);
  }
  // Warning 16 has Cancel as its default, so No can only come back if the button pressed is passed
  // on.
  boxes.rec->answerWith(BUTTON_NO);
  EXPECT_EQ(STANDARDWARNING(16), unsigned(BUTTON_NO));
}

TEST_F(WarningsTest, Warning15ForAChangedRecordOrNoError) {
  // With either code warning 15 drops its usual wording, error part and probable cause included,
  // for one plain sentence. The table holds its text for another error.
  for (int code : {int(RecordChangedErr), int(NoError)}) {
    setError(code);
    EXPECT_EQ(warningText(15, "Record Changed by Another Station", "", warningErrorPart(), ERRORCODE()),
              "This record was changed by another station.");
  }
}

TEST_F(WarningsTest, DriverErrorShowsTheDriversMessageAndCode) {
  // The driver's own message and code stand where the program's error text and number would be:
  // "disk I/O error" and "522" give "disk I/O error (522)".
  setDriverError("disk I/O error", "522");
  EXPECT_EQ(warningErrorPart(), "disk I/O error (522)");
  STANDARDWARNING(14);
  ASSERT_EQ(boxes.rec->shown().size(), 1u);
  EXPECT_EQ(boxes.rec->shown()[0].box.text,
            "An error was experienced during the update of record.  Error: disk I/O error (522).");
}

TEST_F(WarningsTest, SavedErrorIsShownOnceThenTheCurrentOne) {
  // Error 89 is saved and 40 becomes current. The first warning shows 89 and uses up the saved
  // state, so the second, with the same arguments, shows 40.
  setError(RecordChangedErr);
  SAVEERRORSTATE();
  setError(DupKeyErr);  // work after the save changes the current error
  STANDARDWARNING(17, "CINOUT");
  STANDARDWARNING(17, "CINOUT");
  auto shown = boxes.rec->shown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].box.text,
            "An error (Record Changed by Another Station (89)) was experienced when attempting to "
            "delete a record from the file CINOUT.");
  EXPECT_EQ(shown[1].box.text,
            "An error (Creates Duplicate Key (40)) was experienced when attempting to delete a "
            "record from the file CINOUT.");
  // A saved driver error keeps the driver's text.
  setDriverError("database is locked", "5");
  SAVEERRORSTATE();
  // With the current error cleared, the driver's text can only come from the saved state.
  clearError();
  EXPECT_EQ(warningErrorPart(), "database is locked (5)");
  // Even a warning without an error part uses up the saved state.
  STANDARDWARNING(32);
  EXPECT_FALSE(savedErrorState().saved);
}

TEST_F(WarningsTest, OneThreadsSavedErrorNeverShowsInAnother) {
  setError(DupKeyErr);
  SAVEERRORSTATE();
  std::string other;
  // The second thread shares the recorder but not the error state. It sees its own error 47
  // although 40 is saved in the first thread, and its warning must not use up that saved state.
  std::thread t([&] {
    setError(LayoutChangedErr);
    STANDARDWARNING(35, "RESUMEN");
    EXPECT_FALSE(savedErrorState().saved);
  });
  // The join puts the RESUMEN box first in the record and makes the order of the two boxes
  // certain.
  t.join();
  ASSERT_TRUE(savedErrorState().saved);
  STANDARDWARNING(35, "EMPLEADO");
  auto shown = boxes.rec->shown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].box.text,
            "Error: (Record Layout Changed (47)) attempting to access a record from the RESUMEN file.  "
            "Returning to previous window.");
  EXPECT_EQ(shown[1].box.text,
            "Error: (Creates Duplicate Key (40)) attempting to access a record from the EMPLEADO file.  "
            "Returning to previous window.");
}

TEST_F(WarningsTest, UnknownNumberIsShownPlainly) {
  EXPECT_EQ(warningSpec(99), nullptr);
  // A number outside the table does not halt: the box shows the number and both texts, and OK
  // comes back.
  EXPECT_EQ(STANDARDWARNING(99, "a", "b"), unsigned(BUTTON_OK));
  ASSERT_EQ(boxes.rec->shown().size(), 1u);
  EXPECT_EQ(boxes.rec->shown()[0].box.text, "Warning 99: a b");
}

TEST_F(WarningsTest, KeyRebuildQuestionGoesOnWithYes) {
  // Warning 2 has a halt text, yet Yes must return to the caller. If it halted, the whole test
  // program would end here.
  boxes.rec->answerWith(BUTTON_YES);
  EXPECT_EQ(STANDARDWARNING(2, "EMPLEADO"), unsigned(BUTTON_YES));
}

// The halting warnings end the process once their box is closed.
void showAndReturn(int number, unsigned answer) {
  // Runs in the child process of a death test and without the fixture, so it makes its own
  // recorder and sets its own error.
  testing::RecordBoxes b;
  b.rec->answerWith(answer);
  setError(FileNotFoundErr);
  STANDARDWARNING(number, "EMPLEADO");
  // 77 tells a warning that came back from one that halted with code 1. _Exit ends the process at
  // once, without running destructors or exit handlers.
  std::_Exit(77);  // not reached when the warning halts
}

TEST(WarningsHaltTest, HaltingWarningsEndTheProgram) {
  // In this style each child starts the test program afresh instead of going on from a fork, which
  // matters in a process where other tests have used threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (int n : {1, 3, 4, 5, 30})
    EXPECT_EXIT(showAndReturn(n, 0), ::testing::ExitedWithCode(1), "") << n;
  // For warning 2 the answer decides: No halts with code 1, Yes comes back and reaches 77. Warning
  // 35 is the counter-check, an ordinary warning that must come back.
  EXPECT_EXIT(showAndReturn(2, BUTTON_NO), ::testing::ExitedWithCode(1), "");
  EXPECT_EXIT(showAndReturn(2, BUTTON_YES), ::testing::ExitedWithCode(77), "");
  EXPECT_EXIT(showAndReturn(35, 0), ::testing::ExitedWithCode(77), "");
}

}  // namespace
}  // namespace tq
