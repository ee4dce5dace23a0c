// The clock departments list and form, and the timetable list, through a real data source.
#include "clockdb/screens.h"
#include "tests/program/clockscreens_support.h"

namespace tq {
namespace {

// The tests drive the departments list and its form, and the timetable list, by pressing and
// typing in the headless windows, then compare the columns on screen with the rows in the data
// source. Each starts a browse procedure on its own thread, waits for the window before touching
// it, and closes the list so that the thread can end. Departments are read by number or by name,
// depending on the tab, and the form writes them. The timetable list only shows its rows.
const char* const kList = "Browse the DEPARTMENTS File";
const char* const kAdding = "Adding a DEPARTMENTS Record";
const char* const kChanging = "Changing a DEPARTMENTS Record";
const char* const kTimetables = "Browse Records";

class Departments : public testing::ClockScreens {
 protected:
  // The base set-up comes first because the rows go into the table of its data source. The form's
  // memory is a global and is reset so that nothing from an earlier test shows up in a new form.
  void SetUp() override {
    ClockScreens::SetUp();
    UPDATESDEPARTMENTS_MEMORY.reset();
    // The ids are inserted as 10, 2, 1 and two rows share a name, so neither order can come out
    // right by accident.
    src.exec(
        "INSERT INTO DEPARTMENTS (DEPTID, DEPTNAME, SUPDEPTID, INLATE) VALUES (10, 'VENTAS', 1, 3),"
        " (2, 'ALMACEN', 1, 0), (1, 'VENTAS', 0, 0)");
  }
  // Reads the table past the program, by numeric id, to check what was really written.
  Strings stored() const { return src.rows("SELECT DEPTID, DEPTNAME, SUPDEPTID FROM DEPARTMENTS ORDER BY DEPTID"); }
};

TEST_F(Departments, ListsByNumericIdAndByNameWithItsColumns) {
  START(BROWSEDEPARTMENTS);
  ASSERT_TRUE(drv->waitWindow(kList)) << drv->error();
  EXPECT_EQ(headers(kList), (Strings{"DEPTID", "DEPTNAME", "SUPDEPTID", "InheritParentSch", "InheritDeptSch",
                                     "InheritDeptSchClass", "AutoSchPlan", "InLate", "OutEarly"}));
  EXPECT_EQ(texts(kList, ControlKind::Tab), (Strings{"DEX:KEY_DEPTID", "DEX:KEY_DEPTNAME"}));
  // Ordered as numbers; as text, 10 would stand before 2.
  EXPECT_EQ(column(kList, 0), (Strings{"1", "2", "10"}));
  // The 3 belongs to department 10, the last row, so the columns follow their own row.
  EXPECT_EQ(column(kList, 7), (Strings{"0", "0", "3"}));
  // The list was started by itself and has no caller waiting for a chosen row.
  EXPECT_TRUE(control(kList, "Select")->hidden);
  // The step locator on the numeric key: 2 goes to the first id at or above 2.
  ASSERT_TRUE(drv->key(kList, "List", '2'));
  EXPECT_EQ(highlighted(kList, 0), "2");
  // Changing the tab changes the key the page is read by.
  ASSERT_TRUE(drv->chooseItem(kList, "CurrentTab", "DEX:KEY_DEPTNAME"));
  EXPECT_EQ(column(kList, 1), (Strings{"ALMACEN", "VENTAS", "VENTAS"}));
  EXPECT_EQ(column(kList, 0), (Strings{"2", "1", "10"}));  // equal names in id order
  // Dragging the thumb to the middle leaves the page as it was.
  ASSERT_TRUE(drv->scroll(kList, "List", Event::ScrollDrag, 50));
  EXPECT_EQ(column(kList, 0), (Strings{"2", "1", "10"}));
  ASSERT_TRUE(drv->press(kList, "Close"));
  ASSERT_TRUE(drv->waitEnd()) << drv->error();
  // The list gives back its use of the file when it ends; at 0 the file is closed.
  EXPECT_EQ(DEPARTMENTS_USED.load(), 0);
  EXPECT_FALSE(files::DEPARTMENTS.isOpen());
}

TEST_F(Departments, InsertRefusesARepeatedIdThenChangeAndDeleteWriteTheTable) {
  START(BROWSEDEPARTMENTS);
  ASSERT_TRUE(drv->waitWindow(kList)) << drv->error();
  ASSERT_TRUE(drv->press(kList, "Insert"));
  ASSERT_TRUE(drv->waitWindow(kAdding)) << drv->error() << ::testing::PrintToString(boxTexts());
  EXPECT_EQ(text(kAdding, "DEX:DEPTNAME"), "");
  // 2 is taken by ALMACEN, so the OK below has to fail on the unique key.
  ASSERT_TRUE(drv->type(kAdding, "DEX:DEPTID", "2"));
  ASSERT_TRUE(drv->type(kAdding, "DEX:DEPTNAME", "COMPRAS"));
  ASSERT_TRUE(drv->press(kAdding, "OK"));
  ASSERT_TRUE(drv->waitWindow(kAdding));  // stays open
  // The box names the key that refused the row.
  EXPECT_TRUE(boxWith("DEX:KEY_DEPTID")) << ::testing::PrintToString(boxTexts());
  // Only the id is typed again. The row stored below has the name COMPRAS, so the form kept it
  // through the refusal.
  ASSERT_TRUE(drv->type(kAdding, "DEX:DEPTID", "7"));
  ASSERT_TRUE(drv->press(kAdding, "OK"));
  ASSERT_TRUE(drv->waitGone(kAdding)) << drv->error();
  // After the insert the list stands on the new row, not on the one it had before.
  EXPECT_EQ(highlighted(kList, 1), "COMPRAS");
  EXPECT_EQ(stored(), (Strings{"1|VENTAS|0", "2|ALMACEN|1", "7|COMPRAS|0", "10|VENTAS|1"}));

  // Rows count from 1, so this is department 2.
  ASSERT_TRUE(drv->chooseRow(kList, "List", 2));
  ASSERT_TRUE(drv->press(kList, "Change"));
  ASSERT_TRUE(drv->waitWindow(kChanging)) << drv->error();
  EXPECT_EQ(text(kChanging, "DEX:DEPTNAME"), "ALMACEN");
  ASSERT_TRUE(drv->type(kChanging, "DEX:SUPDEPTID", "10"));
  ASSERT_TRUE(drv->press(kChanging, "OK"));
  ASSERT_TRUE(drv->waitGone(kChanging)) << drv->error();
  // The list shows the new parent as soon as the form has gone, without being reopened.
  EXPECT_EQ(highlighted(kList, 2), "10");

  ASSERT_TRUE(drv->chooseRow(kList, "List", 1));
  // The answer must be waiting before the press, because the question comes up during it.
  boxes->rec->answerWith(BUTTON_OK);  // the confirmation
  ASSERT_TRUE(drv->press(kList, "Delete"));
  ASSERT_TRUE(drv->waitWindow(kList));
  EXPECT_EQ(column(kList, 0), (Strings{"2", "7", "10"}));
  ASSERT_TRUE(drv->press(kList, "Close"));
  ASSERT_TRUE(drv->waitEnd()) << drv->error();
  // Department 10 still names 1 as its parent although 1 is gone: a delete touches no other row.
  EXPECT_EQ(stored(), (Strings{"2|ALMACEN|10", "7|COMPRAS|0", "10|VENTAS|1"}));
}

// A change made by the clock software while the form is open is reported, not overwritten.
TEST_F(Departments, ChangeOfARowChangedMeanwhileIsRefused) {
  // The list opens on department 1, the row the Change button takes and the one altered behind the
  // form's back.
  START(BROWSEDEPARTMENTS);
  ASSERT_TRUE(drv->waitWindow(kList)) << drv->error();
  ASSERT_TRUE(drv->press(kList, "Change"));
  ASSERT_TRUE(drv->waitWindow(kChanging)) << drv->error();
  // Must come after the form has read its row. Done earlier, the form would simply show the new
  // name and there would be no conflict.
  src.exec("UPDATE DEPARTMENTS SET DEPTNAME = 'OTRO' WHERE DEPTID = 1");
  ASSERT_TRUE(drv->type(kChanging, "DEX:DEPTNAME", "MIO"));
  ASSERT_TRUE(drv->press(kChanging, "OK"));
  // The form is still there after OK, which is how the refusal shows.
  ASSERT_TRUE(drv->waitWindow(kChanging));
  EXPECT_EQ(text(kChanging, "DEX:DEPTNAME"), "OTRO");  // the other station's row, shown again
  // "MIO" never reached the table. The user has to type it again over the row now shown.
  EXPECT_EQ(src.one("SELECT DEPTNAME FROM DEPARTMENTS WHERE DEPTID = 1"), "OTRO");
  ASSERT_TRUE(drv->press(kChanging, "Cancel"));
  ASSERT_TRUE(drv->waitGone(kChanging));
  ASSERT_TRUE(drv->press(kList, "Close"));
  ASSERT_TRUE(drv->waitEnd()) << drv->error();
}

TEST_F(Departments, TimetableButtonsWriteNothingAndKeepThePage) {
  src.exec("INSERT INTO SCHCLASS (SCHCLASSID, SCHNAME) VALUES (3, 'NOCHE'), (1, 'MATUTINO'), (2, 'VESPERTINO')");
  START(BROWSESCHCLASS);
  ASSERT_TRUE(drv->waitWindow(kTimetables)) << drv->error();
  auto list = control(kTimetables, "List");
  ASSERT_TRUE(list);
  EXPECT_EQ(list->rows.size(), 3u);
  EXPECT_FALSE(list->scrollBar);  // the page is not full
  EXPECT_EQ(texts(kTimetables, ControlKind::Button), (Strings{"&Insert", "&Change", "&Delete", "&Select", "Close"}));
  // The three buttons are there but open no form; the rows on the page must be the same after
  // each.
  for (const char* b : {"Insert", "Change", "Delete"}) {
    ASSERT_TRUE(drv->press(kTimetables, b)) << drv->error();
    EXPECT_EQ(control(kTimetables, "List")->rows.size(), 3u) << b;
  }
  ASSERT_TRUE(drv->key(kTimetables, "List", 'M'));  // no locator
  EXPECT_EQ(control(kTimetables, "List")->rows.size(), 3u);
  ASSERT_TRUE(drv->press(kTimetables, "Close"));
  ASSERT_TRUE(drv->waitEnd()) << drv->error();
  // The table itself is compared, since an unchanged page would not prove that nothing was
  // written.
  EXPECT_EQ(src.rows("SELECT SCHCLASSID, SCHNAME FROM SCHCLASS ORDER BY SCHCLASSID"),
            (Strings{"1|MATUTINO", "2|VESPERTINO", "3|NOCHE"}));
  EXPECT_EQ(SCHCLASS_USED.load(), 0);
}

}  // namespace
}  // namespace tq
