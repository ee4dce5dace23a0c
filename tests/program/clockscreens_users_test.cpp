// The clock users list and its form with the employee each user stands for.
#include "clockdb/screens.h"
#include "tests/program/clockscreens_support.h"
#include "runtime/core/literal.h"

namespace tq {
namespace {

// A clock user and an employee are two records in two databases, joined by the badge read as a
// number. The tests open the users list, go from there to the form, and check what each step
// writes on either side: USERINFO through SQL and EMPLEADO through givenNames(). Opening the form
// can already add an employee, OK writes both records, and Delete removes the user alone. The
// helpers take and give back the shared use of EMPLEADO, so they work before, during and after a
// list.
const char* const kList = "Lista de Usuarios";
const char* const kAdding = "Adding a USERINFO Record";
const char* const kChanging = "Changing a USERINFO Record";

class Users : public testing::ClockScreens {
 protected:
  void SetUp() override {
    ClockScreens::SetUp();
    // The form's memory is a global; without the reset a new row could start with what an earlier
    // test typed.
    UPDATEUSER_MEMORY.reset();
  }
  // Both go through the use counter: a list may hold the file open meanwhile.
  void employee(int num, const char* nombres, const char* paterno, const char* materno) {
    // Paired with the release below. The file closes only when the last user gives it back, so a
    // list on another thread keeps its own.
    USEFILE(files::EMPLEADO);
    // Clears the global buffer, so fields not set here are stored blank.
    EMP = EMPLEADO_RECORD{};
    EMP.EMP = num;
    EMP.NOMBRES = nombres;
    EMP.NOMAPELLIDOPATERNO = paterno;
    EMP.NOMAPELLIDOMATERNO = materno;
    files::ADD(files::EMPLEADO);
    ASSERT_EQ(ERRORCODE(), 0) << ERROR();
    RELEASEFILE(files::EMPLEADO);
  }
  // The employee's given names, "" when there is none.
  std::string givenNames(int num) {
    USEFILE(files::EMPLEADO);
    // The key is looked up from the record itself: clear it, set the number, then GET by the
    // number key.
    EMP = EMPLEADO_RECORD{};
    EMP.EMP = num;
    files::GET(files::EMPLEADO, EMP_KEYEMP);
    // The text is copied out before the file is released. A failed GET counts as "no employee" and
    // gives an empty text.
    std::string s = ERRORCODE() == 0 ? EMP.NOMBRES.clip() : "";
    RELEASEFILE(files::EMPLEADO);
    return s;
  }
};

TEST_F(Users, ListOrdersBadgesAsTextAndShowsTheEmployeesFullName) {
  // The stray blanks are deliberate: the list has to join the parts as "JUAN PEREZ LOPEZ", with
  // one blank between them.
  employee(123, "  JUAN", "PEREZ ", "LOPEZ");
  employee(12, "ANA", "RUIZ", "");
  src.exec(
      "INSERT INTO USERINFO (USERID, BADGENUMBER, NAME, GENDER, BIRTHDAY, SSN) VALUES"
      " (1, '00123', 'JUANITO', 'Maculino', '1990-05-17 08:30:00', 'N123'), (2, '12', 'ANITA', '', NULL, ''),"
      " (3, '120', 'X', '', NULL, ''), (4, '13', 'Y', '', NULL, ''), (5, '2', 'Z', '', NULL, '')");
  START(BROWSEUSERS);
  ASSERT_TRUE(drv->waitWindow(kList)) << drv->error();
  EXPECT_EQ(headers(kList), (Strings{"Ac No.", "Nombre Corto", "N o m b r e", "Genero", "Título"_t, "Celular",
                                     "Cumpleaños"_t, "Fecha Empleamiento", "USERID", "Otro ID SSN"}));
  EXPECT_EQ(texts(kList, ControlKind::Tab), (Strings{"Por Numero de Empleado"}));
  // Text order compares character by character, so "120" stands before "13" and "2" comes last. By
  // number it would be 2, 12, 13, 120, 123.
  EXPECT_EQ(column(kList, 0), (Strings{"00123", "12", "120", "13", "2"}));
  // Badge "00123" finds employee 123, so the leading zeros do not count. Users without an employee
  // show an empty name, and the list alone adds none.
  EXPECT_EQ(column(kList, 2), (Strings{"JUAN PEREZ LOPEZ", "ANA RUIZ", "", "", ""}));
  EXPECT_EQ(column(kList, 7).front(), "08:30");  // the time part of the birth date
  EXPECT_EQ(column(kList, 8), (Strings{"1", "2", "3", "4", "5"}));
  // Started by itself, the list has nobody to hand a row to; the popup's "Elegir" entry is marked
  // off in the same way.
  EXPECT_TRUE(control(kList, "Select")->hidden);
  EXPECT_EQ(popup(kList), "&Insertar|&Cambiar|&Borrar|-|~&Elegir");
  // The incremental locator: 1 then 2 goes to the first badge at or above "12".
  ASSERT_TRUE(drv->key(kList, "List", '1'));
  // Typed characters add up: "1" and then "3" seek "13", which is there.
  ASSERT_TRUE(drv->key(kList, "List", '3'));
  EXPECT_EQ(highlighted(kList, 0), "13");
  EXPECT_EQ(text(kList, "Locator"), "13");
  // Backspace takes off the last character and leaves "1"; the 2 that follows makes it "12".
  ASSERT_TRUE(drv->key(kList, "List", 0x08));
  ASSERT_TRUE(drv->key(kList, "List", '2'));
  EXPECT_EQ(highlighted(kList, 0), "12");
  // A button without action only fetches the row.
  ASSERT_TRUE(drv->press(kList, "Reporte"));
  // The highlight has not moved and no other window took over.
  EXPECT_EQ(highlighted(kList, 0), "12");
  ASSERT_TRUE(drv->press(kList, "Close"));
  ASSERT_TRUE(drv->waitEnd()) << drv->error();
  // The list uses both files and must give both back.
  EXPECT_EQ(USERINFO_USED.load(), 0);
  EXPECT_EQ(EMPLEADO_USED.load(), 0);
}

// Opening a user without employee creates it as "(Nombre)"; OK stores the employee's fields
// although the clock user did not change; Cancel keeps the created employee but nothing typed.
TEST_F(Users, FormCreatesTheMissingEmployeeAndWritesItsNamesOnOk) {
  // Badge "0045" stands for employee 45, who does not exist yet.
  src.exec("INSERT INTO USERINFO (USERID, BADGENUMBER, NAME, PASSWORD) VALUES (7, '0045', 'PEPE', 'abc')");
  START(BROWSEUSERS);
  ASSERT_TRUE(drv->waitWindow(kList)) << drv->error();
  // Before the form opens the name is blank, so the list has not created the employee.
  EXPECT_EQ(column(kList, 2), (Strings{""}));
  ASSERT_TRUE(drv->press(kList, "Change"));
  ASSERT_TRUE(drv->waitWindow(kChanging)) << drv->error();
  EXPECT_EQ(text(kChanging, "EMP:NOMBRES"), "(Nombre)");
  // One star for each of the three characters.
  EXPECT_EQ(text(kChanging, "USE:PASSWORD"), "***");
  EXPECT_EQ(drv->dump().find("abc"), std::string::npos) << "the password is shown nowhere";
  // The second password field is masked as well and cannot be typed in.
  EXPECT_TRUE(control(kChanging, "USE:MVERIFYPASS")->masked);
  EXPECT_TRUE(control(kChanging, "USE:MVERIFYPASS")->readOnly);
  EXPECT_TRUE(control(kChanging, "USE:NOTES")->multiLine);
  EXPECT_TRUE(control(kChanging, "USE:PHOTO")->multiLine);
  EXPECT_TRUE(control(kChanging, "USE:BADGENUMBER")->readOnly);
  EXPECT_EQ(texts(kChanging, ControlKind::Tab), (Strings{"General", "Otros", "Otros2"}));
  // Already in the file while the form is still open: the employee is added on opening, not on OK.
  EXPECT_EQ(givenNames(45), "(Nombre)");
  ASSERT_TRUE(drv->press(kChanging, "Cancel"));
  ASSERT_TRUE(drv->waitGone(kChanging));
  // Cancel does not take the added employee back, and the list picks up its placeholder name.
  EXPECT_EQ(column(kList, 2), (Strings{"(Nombre)"}));

  ASSERT_TRUE(drv->press(kList, "Change"));
  ASSERT_TRUE(drv->waitWindow(kChanging)) << drv->error();
  ASSERT_TRUE(drv->type(kChanging, "EMP:NOMBRES", "JOSE"));
  ASSERT_TRUE(drv->type(kChanging, "EMP:NOMAPELLIDOPATERNO", "DIAZ"));
  ASSERT_TRUE(drv->press(kChanging, "OK"));
  ASSERT_TRUE(drv->waitGone(kChanging)) << drv->error();
  // The second surname is empty and leaves no blank at the end.
  EXPECT_EQ(column(kList, 2), (Strings{"JOSE DIAZ"}));
  ASSERT_TRUE(drv->press(kList, "Close"));
  ASSERT_TRUE(drv->waitEnd()) << drv->error();
  EXPECT_EQ(givenNames(45), "JOSE");
  // The names typed belong to the employee. The user's own short name and password are the same as
  // at the start.
  EXPECT_EQ(src.one("SELECT NAME, PASSWORD FROM USERINFO WHERE USERID = 7"), "PEPE|abc");  // untouched
}

TEST_F(Users, ChangeWritesTheUserAndInsertRefusesARepeatedBadge) {
  // -1 is none of the known privileges, so the form has to find a choice for it.
  src.exec("INSERT INTO USERINFO (USERID, BADGENUMBER, NAME, PRIVILEGE) VALUES (7, '45', 'PEPE', -1)");
  START(BROWSEUSERS);
  ASSERT_TRUE(drv->waitWindow(kList)) << drv->error();
  ASSERT_TRUE(drv->press(kList, "Change"));
  ASSERT_TRUE(drv->waitWindow(kChanging)) << drv->error();
  // The drop list stands on its fifth entry for the stored -1.
  EXPECT_EQ(control(kChanging, "USE:PRIVILEGE")->number, 5);  // "Inválido"
  ASSERT_TRUE(drv->type(kChanging, "USE:NAME", "JOSE D"));
  ASSERT_TRUE(drv->chooseItem(kChanging, "USE:PRIVILEGE", "Supervisor"));
  ASSERT_TRUE(drv->press(kChanging, "OK"));
  ASSERT_TRUE(drv->waitGone(kChanging)) << drv->error();
  // The choice is stored as its number, 3 for "Supervisor", not as its text.
  EXPECT_EQ(src.one("SELECT NAME, PRIVILEGE FROM USERINFO WHERE USERID = 7"), "JOSE D|3");

  // A new row starts blank; a blank badge stands for no employee, so none is made.
  ASSERT_TRUE(drv->press(kList, "Insert"));
  ASSERT_TRUE(drv->waitWindow(kAdding)) << drv->error();
  EXPECT_EQ(text(kAdding, "USE:NAME"), "");
  // On a blank badge the employee fields stay empty and "(Nombre)" does not appear.
  EXPECT_EQ(text(kAdding, "EMP:NOMBRES"), "");
  ASSERT_TRUE(drv->type(kAdding, "USE:NAME", "OTRO"));
  ASSERT_TRUE(drv->press(kAdding, "OK"));
  ASSERT_TRUE(drv->waitGone(kAdding)) << drv->error();
  // The second blank badge repeats the first one's.
  ASSERT_TRUE(drv->press(kList, "Insert"));
  ASSERT_TRUE(drv->waitWindow(kAdding)) << drv->error();
  ASSERT_TRUE(drv->press(kAdding, "OK"));
  // The form stays open because the badge key allows a blank only once.
  ASSERT_TRUE(drv->waitWindow(kAdding));
  EXPECT_TRUE(boxWith("USE:Key_BADGENUMBER")) << ::testing::PrintToString(boxTexts());
  ASSERT_TRUE(drv->press(kAdding, "Cancel"));
  ASSERT_TRUE(drv->waitGone(kAdding));
  ASSERT_TRUE(drv->press(kList, "Close"));
  ASSERT_TRUE(drv->waitEnd()) << drv->error();
  // Only the first of the two inserts is in the table; its badge is the empty text before the "|".
  EXPECT_EQ(src.rows("SELECT BADGENUMBER, NAME FROM USERINFO ORDER BY USERID"), (Strings{"45|JOSE D", "|OTRO"}));
  // One box in the whole test, so the change and the first insert went through without a message.
  EXPECT_EQ(boxTexts().size(), 1u) << ::testing::PrintToString(boxTexts());  // warning 24 only
  // A blank badge reads as number 0, and no employee 0 was left behind.
  EXPECT_EQ(givenNames(0), "");
}

TEST_F(Users, DeleteAsksAndRemovesOnlyTheUser) {
  employee(45, "ANA", "RUIZ", "");
  src.exec("INSERT INTO USERINFO (USERID, BADGENUMBER, NAME) VALUES (7, '45', 'ANA'), (8, '46', 'LUIS')");
  START(BROWSEUSERS);
  ASSERT_TRUE(drv->waitWindow(kList)) << drv->error();
  // Set before the press, because the question is asked while Delete runs.
  boxes->rec->answerWith(BUTTON_OK);  // the confirmation
  ASSERT_TRUE(drv->press(kList, "Delete"));
  ASSERT_TRUE(drv->waitWindow(kList));
  // The list reads its page again after the delete and user 46 moves up.
  EXPECT_EQ(column(kList, 0), (Strings{"46"}));
  ASSERT_TRUE(drv->press(kList, "Close"));
  ASSERT_TRUE(drv->waitEnd()) << drv->error();
  EXPECT_EQ(src.rows("SELECT USERID FROM USERINFO"), (Strings{"8"}));
  // The employee outlives its clock user.
  EXPECT_EQ(givenNames(45), "ANA");
}

}  // namespace
}  // namespace tq
