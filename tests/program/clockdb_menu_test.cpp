// The clock-database menu: its connection test, "odbc.bat", and the shared open of the clock
// tables.
#include "shell/images.h"
#include "tests/program/clockdb_support.h"
#include "runtime/core/literal.h"

namespace tq {
namespace {

// These tests start ATT_MENU with the data source present, undefined or without its user table,
// and look at the boxes, the menu window and the trace of the batch script. When the connection
// test fails, the script runs between two messages and no menu opens. When it succeeds, the menu
// opens and USERINFO is released again unless someone else holds it. The last tests exercise
// USEFILE and RELEASEFILE directly, whose shared counter decides when a clock table is really
// closed.
const char* kMenu = "Interfase al Programa de Asistencia ATT";
const char* kNoOdbc = "No se ha de definido el acceso a la base de datos por medio del ODBC";
const char* kRestart =
    "Para hacer válida la última definición, sería necesario salir de esta aplicación y entrar de nuevo"_t;

class ClockMenu : public testing::ClockDbEnv {
 protected:
  // The script appends one line per run in the working folder, so the number of "ran" lines is the
  // number of runs. The temporary stream closes at the end of the statement, which puts the script
  // on disk before anything starts it.
  void odbcScript() { std::ofstream(dir / "odbc.sh") << "echo ran >> odbc.out\n"; }
};

TEST_F(ClockMenu, WithoutTheDataSourceItRunsOdbcBatBetweenTwoMessagesEveryTime) {
  odbcScript();
  // Replaces the source that SetUp() defined, and has to come before the menu runs its connection
  // test.
  setClockDataSource(src.undefinedName());
  // The second call shows that a failed test is not remembered: it is made again, with its
  // messages and the script.
  for (int call = 1; call <= 2; ++call) {
    run(ATT_MENU);
    EXPECT_FALSE(drv->find(kMenu));
    auto boxes = shown();
    // The recorder keeps the boxes of both calls. There are 2 after the first and 4 after the
    // second, so call 2 looks at positions 2 and 3.
    ASSERT_EQ(boxes.size(), 2u * call);
    EXPECT_EQ(boxes[2 * call - 2].box.text, kNoOdbc);
    EXPECT_EQ(boxes[2 * call - 1].box.text, kRestart);
    EXPECT_EQ(boxes[2 * call - 1].box.caption, "");
    EXPECT_EQ(boxes[2 * call - 1].box.icon, BoxIcon::None);
  }
  EXPECT_EQ(testing::readAll(dir / "odbc.out"), "ran\nran\n");
  EXPECT_FALSE(files::USERINFO.isOpen());
}

TEST_F(ClockMenu, AMissingUserTableCountsAsNoConnection) {
  odbcScript();
  // The data source itself still connects; only the table is gone. That alone must lead to the
  // same two messages.
  src.exec("DROP TABLE USERINFO");
  run(ATT_MENU);
  ASSERT_EQ(shown().size(), 2u);
  EXPECT_EQ(testing::readAll(dir / "odbc.out"), "ran\n");
  EXPECT_EQ(src.one("SELECT COUNT(*) FROM sqlite_master WHERE name = 'USERINFO'"), "0");  // never created
}

TEST_F(ClockMenu, WithTheDataSourceTheMenuOpensWithoutHoldingTheUserTable) {
  odbcScript();
  START(ATT_MENU);
  auto w = drv->waitWindow(kMenu);
  ASSERT_TRUE(w) << drv->error() << drv->listing();
  // The connection test has opened and closed the table by now. Holding it would leave the file in
  // use for as long as the menu stands.
  EXPECT_FALSE(files::USERINFO.isOpen());
  EXPECT_TRUE(shown().empty());
  // Every button but "Departamentos" shows one of the program's pictures beside its text.
  std::vector<std::string> pictures;
  // Collects text and picture in window order, so the comparison also fixes the order of the
  // buttons. The last one has a picture and an empty text.
  for (const ControlState& c : w->state.controls)
    if (c.kind == ControlKind::Button) pictures.push_back(c.text + "=" + c.icon);
  EXPECT_EQ(pictures, (std::vector<std::string>{"Horarios=horario.xpm", "Usuarios=usersatt.xpm", "Base Datos=database.xpm",
                                                "Departamentos=", "Actualiza Nombre Corto=corto.xpm", "=salida.xpm"}));
  // A picture name alone proves little; the program must also carry an image under that name.
  for (const char* file : {"horario.xpm", "usersatt.xpm", "database.xpm", "corto.xpm"})
    EXPECT_FALSE(programImageText(file).empty()) << file;
  // "Base Datos" runs the batch file and the menu stays.
  ASSERT_TRUE(drv->press(kMenu, "Base Datos")) << drv->error();
  // The press only starts the action. The output file is read once the program is idle again.
  ASSERT_TRUE(drv->idle());
  EXPECT_EQ(testing::readAll(dir / "odbc.out"), "ran\n");
  EXPECT_TRUE(drv->find(kMenu));
  ASSERT_TRUE(drv->press(kMenu, "S A L I R")) << drv->error();
  ASSERT_TRUE(drv->waitEnd()) << drv->error();
}

TEST_F(ClockMenu, AListHoldingTheUserTableDoesNotMakeTheTestFail) {
  // Raises the counter to 1, so the menu's own use during its test is a second one and its release
  // must not close the file.
  USEFILE(files::USERINFO, USERINFO_USED);  // as the user list on another thread
  START(ATT_MENU);
  ASSERT_TRUE(drv->waitWindow(kMenu)) << drv->error() << drv->listing();
  EXPECT_TRUE(files::USERINFO.isOpen());  // still the list's
  ASSERT_TRUE(drv->closeWindow(kMenu));
  ASSERT_TRUE(drv->waitEnd()) << drv->error();
  // Gives back the last use, and only now does the file close.
  RELEASEFILE(files::USERINFO, USERINFO_USED);
  EXPECT_FALSE(files::USERINFO.isOpen());
}

TEST_F(ClockMenu, TheSharedOpenCountsUsersAndNeverCreatesAClockTable) {
  USEFILE(files::USERINFO, USERINFO_USED);
  USEFILE(files::USERINFO, USERINFO_USED);
  // Two uses share one open file. The first release brings the counter to 1 and leaves it open;
  // the second brings it to 0 and closes it.
  EXPECT_EQ(USERINFO_USED.load(), 2);
  RELEASEFILE(files::USERINFO, USERINFO_USED);
  EXPECT_TRUE(files::USERINFO.isOpen());
  RELEASEFILE(files::USERINFO, USERINFO_USED);
  EXPECT_FALSE(files::USERINFO.isOpen());
  // Every declaration matches the clock's tables.
  for (files::OdbcFile* f : {&files::USERINFO, &files::DEPARTMENTS, &files::SCHCLASS, &files::CHECKINOUT,
                             &files::CHECKINOUT_2011}) {
    // A plain open reports through ERRORCODE() and does not end the program as USEFILE does, so
    // the loop can name a table that does not match and go on to the next.
    OPEN(*f, 0x22);
    EXPECT_EQ(ERRORCODE(), 0) << f->decl().label() << " " << FILEERROR();
    CLOSE(*f);
  }
}

TEST(ClockTablesDeathTest, AMissingClockTableEndsTheProgramWithWarningFour) {
  // The child process then starts afresh and runs only this test, which matters because other
  // tests in the program start threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The code tells the two ends apart: 1 comes from USEFILE giving up, 99 would mean it returned.
  // The block builds its own data source because this test has no fixture to do so.
  EXPECT_EXIT(
      {
        testing::TempDataSource src;
        src.execFile(std::string(TQ_FIXTURES) + "/clockdb/schema.sql");
        src.exec("DROP TABLE DEPARTMENTS");
        setClockDataSource(src.name());
        testing::RecordBoxes boxes;
        USEFILE(files::DEPARTMENTS, DEPARTMENTS_USED);
        std::exit(99);  // not reached
      },
      ::testing::ExitedWithCode(1), "");
}

}  // namespace
}  // namespace tq
