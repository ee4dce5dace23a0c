// Sending the employees to the clock's users, end to end through the data source.
#include "tests/program/clockdb_support.h"
#include "runtime/core/literal.h"

namespace tq {
namespace {

// Each test writes employees into the global EMPLEADO file, runs PROCACTNOMCORTOBD on its own
// thread and then reads what reached the clock's USERINFO table. employee() adds the rows, send()
// starts the procedure and answers its confirmation, and user() and logged() read back the table
// and the log. All rows a run needs, in either database, have to be there before send(), which
// returns only when the procedure has ended. Boxes are recorded and not shown, so an error box
// does not stop a run.
const char* kConfirm = "¿Envia la información de Empleados a la BD del Tremalux?"_t;
const char* kProgress = "3/3 Actualiza Empleados en Orvessa de Asistencia";

class SendEmployees : public testing::ClockDbEnv {
 protected:
  // The first call opens the file and leaves it open, so several employees can be added in a row;
  // send() closes it.
  void employee(int num, const char* paterno, const char* materno, const char* nombres, const char* sexo,
                const char* depto, const char* rfcFecha = "", const char* puesto = "") {
    if (!files::EMPLEADO.isOpen()) files::OPEN(files::EMPLEADO, files::SharedAll);
    // EMP is one global buffer. Clearing it keeps the fields of the employee before out of this
    // one.
    EMP = EMPLEADO_RECORD{};
    EMP.EMP = num;
    EMP.NUMEMP = "N" + std::to_string(num);
    EMP.NOMAPELLIDOPATERNO = paterno;
    EMP.NOMAPELLIDOMATERNO = materno;
    EMP.NOMBRES = nombres;
    EMP.SEXO = sexo;
    EMP.DEPTO = depto;
    EMP.RFCFECHANACIMINETO = rfcFecha;
    EMP.PUESTO = puesto;
    EMP.FECALTA = DATE(1, 15, 2020);
    files::ADD(files::EMPLEADO);
    ASSERT_EQ(ERRORCODE(), 0) << ERROR();
  }
  // Runs the confirmation and answers it ("OK", "CANCEL" or "" for the close box).
  void send(const std::string& answer) {
    // The file may still be open from employee(). It is closed here so that the procedure opens it
    // by itself and its state afterwards is the procedure's own doing.
    if (files::EMPLEADO.isOpen()) files::CLOSE(files::EMPLEADO);
    START(PROCACTNOMCORTOBD);
    ASSERT_TRUE(drv->waitWindow(kConfirm)) << drv->error() << drv->listing();
    if (answer.empty()) ASSERT_TRUE(drv->closeWindow(kConfirm)) << drv->error();
    else ASSERT_TRUE(drv->press(kConfirm, answer)) << drv->error();
    ASSERT_TRUE(drv->waitEnd()) << drv->error() << drv->dump();
  }
  // Gives the row as one text with the columns in SELECT order, joined by "|". An SQL NULL reads
  // "NULL" and an empty text reads as nothing, so the two can be told apart.
  std::string user(const std::string& badge) const {
    return src.one(
        "SELECT USERID, NAME, GENDER, DEFAULTDEPTID, SSN, TITLE, BIRTHDAY, HIREDDAY, PASSWORD, PRIVILEGE,"
        " CARDNO FROM USERINFO WHERE BADGENUMBER = '" +
        badge + "'");
  }
  // Compares whole lines, after logText() has cut the 15 characters of date and time; a part of a
  // line does not match.
  bool logged(const std::string& line) const {
    for (const auto& l : logText())
      if (l == line) return true;
    return false;
  }
};

TEST_F(SendEmployees, NewEmployeesBecomeUsersAndKnownOnesKeepTheClocksOwnSettings) {
  employee(123, "RUIZ", "DIAZ", "ANA", "F", "12", "850317", "CAJERA");
  employee(124, "LOPEZ", "MARTINEZ", "JOSE", "M", "7");
  // The full name has 47 characters: the surnames with their spaces take 32, "MARIA " takes 6 and
  // "GUADALUPE" 9. The cut at 40 therefore leaves "GU" of the last word.
  employee(125, "DE LA ROSA SANTIBAÑEZ"_t, "HERNANDEZ", "MARIA GUADALUPE", " ", "VENTAS", "85133X");
  // Known to the clock already: moved by the clock software to department 7, with its own
  // password, privilege and card.
  src.exec(
      "INSERT INTO USERINFO (USERID, BADGENUMBER, NAME, DEFAULTDEPTID, PASSWORD, PRIVILEGE, CARDNO) VALUES"
      " (50, '124', 'VIEJO', 7, 'secreto', 2, 'C-77')");
  // One run has to do both: add 123 and 125, and update the row that already carries badge 124.
  send("OK");

  // The new user gets 51, one above the highest USERID in the table. Department "12" is not used
  // on the add: the row starts in department 1 and gets its number in the second run below.
  EXPECT_EQ(user("123"),
            "51|RUIZ DIAZ ANA|Femenino|1|N123|CAJERA|1985-03-17 00:00:00.000|2020-01-15 00:00:00.000|"
            "|0|");
  // The name, sex, SSN and hiring date come from the employee, while USERID 50, password,
  // privilege and card stay. Title and birthday remain NULL because this employee has neither.
  EXPECT_EQ(user("124"), "50|LOPEZ MARTINEZ JOSE|Masculin|7|N124|NULL|NULL|2020-01-15 00:00:00.000|secreto|2|C-77");
  // Cut at 40; a birth part that is no date gives none; blank sex is "Masculin".
  EXPECT_EQ(user("125"),
            "52|DE LA ROSA SANTIBA\xC3\x91"  // raw bytes: UTF-8, as it stands outside the program
            "EZ HERNANDEZ MARIA GU|Masculin|1|N125||NULL|"
            "2020-01-15 00:00:00.000||0|");
  EXPECT_TRUE(logged("ActualizaNombreCortoenBD,Inicia,"));
  // The log shows the fields at full width, so the blanks are part of the match: badge 3 + 21 =
  // 24, name 13 + 27 = 40, SSN 4 + 16 = 20.
  EXPECT_TRUE(logged("Agrego   NombreCortoenBD,EachRecord,Agrega en USERINFO. USE:Badgenumber  = 123" +
                     std::string(21, ' ') + " USE:NAME = RUIZ DIAZ ANA" + std::string(27, ' ') + " USE:SSN = N123" +
                     std::string(16, ' ') + " USE:DEFAULTDEPTID = 1"));
  // Same widths with a longer name: 19 + 21 = 40. The wording "Actualizo" tells the update from
  // the add.
  EXPECT_TRUE(logged("ActualizaNombreCortoenBD,EachRecord,Actualizo USERINFO. USE:Badgenumber  = 124" +
                     std::string(21, ' ') + " USE:NAME = LOPEZ MARTINEZ JOSE" + std::string(21, ' ') +
                     " USE:SSN = N124" + std::string(16, ' ') + " USE:DEFAULTDEPTID = 7"));
  EXPECT_TRUE(logged("ActualizaNombreCortoenBD,Termina,"));
  EXPECT_TRUE(shown().empty());

  // A second run moves the rows still in department 1 to a department that reads as a number.
  src.exec("UPDATE USERINFO SET PASSWORD = 'nuevo' WHERE BADGENUMBER = '123'");
  // The password was set between the runs, so finding it afterwards shows that an update leaves it
  // alone.
  send("OK");
  EXPECT_EQ(user("123"),
            "51|RUIZ DIAZ ANA|Femenino|12|N123|CAJERA|1985-03-17 00:00:00.000|2020-01-15 00:00:00.000|"
            "nuevo|0|");
  EXPECT_EQ(src.one("SELECT DEFAULTDEPTID FROM USERINFO WHERE BADGENUMBER = '125'"), "1");  // "VENTAS"
  // Still three: the second run found each badge and added no row twice.
  EXPECT_EQ(src.one("SELECT COUNT(*) FROM USERINFO"), "3");
  // The procedure must leave both files closed, whichever of them it opened.
  EXPECT_FALSE(files::USERINFO.isOpen());
  EXPECT_FALSE(files::EMPLEADO.isOpen());
}

TEST_F(SendEmployees, ADepartmentTheClockCannotHoldIsAnErrorNotAnotherDepartment) {
  // 70000 lies above 32767, the top of a signed 16-bit number. The other employee has exactly
  // 32767, the last value that fits.
  employee(123, "RUIZ", "DIAZ", "ANA", "F", "70000");
  employee(124, "LOPEZ", "MARTINEZ", "JOSE", "M", "32767");
  src.exec(
      "INSERT INTO USERINFO (USERID, BADGENUMBER, NAME, DEFAULTDEPTID) VALUES (50, '123', 'VIEJO', 1),"
      " (51, '124', 'VIEJA', 1)");
  send("OK");
  // The refused row keeps its old name too, so the update is written whole or not at all. The run
  // still goes on to 124.
  EXPECT_EQ(src.rows("SELECT BADGENUMBER, NAME, DEFAULTDEPTID FROM USERINFO ORDER BY USERID"),
            (std::vector<std::string>{"123|VIEJO|1", "124|LOPEZ MARTINEZ JOSE|32767"}));
  // The line shows the row as it stands in the table: the old name (5 + 35 = 40), an SSN of 20
  // blanks and department 1, not the values that were refused.
  EXPECT_TRUE(logged("ActualizaNombreCortoenBD,EachRecord,Error al Actualizar USERINFO. USE:Badgenumber  = 123" +
                     std::string(21, ' ') + " USE:NAME = VIEJO" + std::string(35, ' ') + " USE:SSN = " +
                     std::string(20, ' ') + " USE:DEFAULTDEPTID = 1"));
  // The refused value appears in a second line, which is the place to find the 70000.
  EXPECT_TRUE(logged(",,Error = Numeric value out of range: DEFAULTDEPTID = 70000"));
}

TEST_F(SendEmployees, AnEmployeeWithoutSurnamesIsNamedByItsGivenNames) {
  employee(126, "", "", "PEDRO SOLIS", "M", "7");  // as the attendance run adds one
  send("OK");
  // The first 15 characters reach just past the sex letter: 1 + 1 + 11 + 1 + 1. They show that the
  // missing surnames leave no blanks before the name, and that numbering starts at 1 in an empty
  // table.
  EXPECT_EQ(user("126").substr(0, 15), "1|PEDRO SOLIS|M");
}

TEST_F(SendEmployees, CancellingWritesNothing) {
  employee(123, "RUIZ", "DIAZ", "ANA", "F", "12");
  // The button and the close box must act alike, so both go through the same checks in one log.
  for (const char* answer : {"CANCEL", ""}) {
    send(answer);
    EXPECT_EQ(src.one("SELECT COUNT(*) FROM USERINFO"), "0");
    EXPECT_FALSE(drv->find(kProgress));
  }
  std::vector<std::string> expect = {",,",
                                     "ProcActNomCortoBD,Inicia,",
                                     "ProcActNomCortoBD,CANCELADO el PROCESO,",
                                     "ProcActNomCortoBD,Termina,",
                                     ",,"};
  auto log = logText();
  // An assertion that ends the test, because the ranges below would run past the end of a shorter
  // log.
  ASSERT_EQ(log.size(), 11u);  // INICIA and twice the five lines
  EXPECT_EQ(std::vector<std::string>(log.begin() + 1, log.begin() + 6), expect);
  EXPECT_EQ(std::vector<std::string>(log.begin() + 6, log.end()), expect);
}

TEST_F(SendEmployees, AnEmptyEmployeeFileLogsTheStartAndTheEnd) {
  send("OK");
  // With no employee to send, the run is no error: nothing is added and both log lines are still
  // written.
  EXPECT_EQ(src.one("SELECT COUNT(*) FROM USERINFO"), "0");
  EXPECT_TRUE(logged("ActualizaNombreCortoenBD,Inicia,"));
  EXPECT_TRUE(logged("ActualizaNombreCortoenBD,Termina,"));
}

TEST_F(SendEmployees, AFailedAddShowsTheErrorAndGoesOnWithTheNextEmployee) {
  employee(123, "RUIZ", "DIAZ", "ANA", "F", "12");
  employee(124, "LOPEZ", "MARTINEZ", "JOSE", "M", "7");
  // The clock's database refuses one name (a rule of its own).
  src.exec(
      "CREATE TRIGGER NOANA BEFORE INSERT ON USERINFO WHEN NEW.NAME LIKE '%ANA' BEGIN"
      " SELECT RAISE(ABORT, 'rechazado'); END");
  // "RUIZ DIAZ ANA" ends in ANA and is refused by the trigger; "LOPEZ MARTINEZ JOSE" is not.
  send("OK");
  // group_concat lists every badge in the table, so "124" alone shows both that 123 was not stored
  // and that the next employee was.
  EXPECT_EQ(src.one("SELECT group_concat(BADGENUMBER) FROM USERINFO"), "124");
  auto boxes = shown();
  // Must hold before boxes[0] is read. One box also means that the second employee raised none.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(boxes[0].stop);
  EXPECT_EQ(boxes[0].box.text, "error = File System Error");
  EXPECT_TRUE(logged(",,Error = File System Error"));
}

}  // namespace
}  // namespace tq
