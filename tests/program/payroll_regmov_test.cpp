// The incidence generators over a small RESUMEN: the movements, their order and fields, every
// log line, and the files that cannot be opened or created.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/program/payroll_support.h"

namespace tq {
namespace {
using namespace tq::testing;

TEST(Minutos, WholeMinutesOfADuration) {
  struct Case {
    Time t;
    std::int64_t minutes;
  };
  for (Case c : {Case{0, 0}, Case{60001, 10}, Case{720001, 120}, Case{360000, 60}, Case{354001, 59},
                 Case{3600001, 600}, Case{5901, 0}, Case{makeTime(0, 10, 45), 10}}) {
    SCOPED_TRACE(c.t);
    EXPECT_EQ(MINUTOS(c.t), c.minutes);
  }
}

class Generators : public PayrollEnv {
 protected:
  // Employee 7 before employee 3 in the file: the generator reads in key order, the second
  // generator in file order.
  void seed() {
    seedResumen({
        {7, DATE(3, 2, 2026), makeTime(0, 10), 0, makeTime(1, 30)},
        {7, DATE(3, 3, 2026), makeTime(0, 5), 0, 0, "S"},
        {7, DATE(3, 4, 2026), 0, makeTime(0, 10)},           // early leaving only
        {7, DATE(3, 5, 2026), 60001, 60001, 60001, "S", 2},  // slot 2 never counts
        {3, DATE(3, 2, 2026), 0, 0, makeTime(20, 0)},        // 1200 minutes
        {3, DATE(3, 3, 2026), 0, 0, 354001},
        {3, DATE(3, 4, 2026), 5901},  // late by 59 seconds
    });
  }
};

TEST_F(Generators, GeneraRegMovWritesTheDaysMovementsInKeyOrder) {
  seed();
  run(GENERAREGMOV);
  EXPECT_EQ(regmovDump(), payrollFixture("regmov_genera.txt"));
  EXPECT_EQ(logText(), payrollFixture("regmov_genera.log"));
  // The one capped day is told at the end, in one box.
  EXPECT_TRUE(stopTexts().empty());
  ASSERT_EQ(messageTexts().size(), 1u);
  EXPECT_NE(messageTexts()[0].find("se grabaron como 999"), std::string::npos);
  EXPECT_NE(messageTexts()[0].find("\nEmpleado 3 02/03/2026 TEX: 1200 minutos"), std::string::npos);
  EXPECT_EQ(GLO.STATUS.clip(), "");
  EXPECT_EQ(GLO.PROCESO.clip(), "GeneraRegMov");
}

TEST_F(Generators, ASecondRunDiscardsAdjustmentsAndHandMadeMovements) {
  seed();
  run(GENERAREGMOV);
  files::OPEN(files::REGMOV, files::Exclusive);
  ASSERT_EQ(ERRORCODE(), 0);
  files::SET(files::REGMOV);
  files::NEXT(files::REGMOV);
  ASSERT_EQ(ERRORCODE(), 0);
  RMO.JUSTIFICACION = "PERMISO";
  RMO.MINS = 0;
  files::PUT(files::REGMOV);
  ASSERT_EQ(ERRORCODE(), 0);
  RMO = REGMOV_RECORD{};
  RMO.EMP = 7;
  RMO.TIPMOV = "PPU";
  files::ADD(files::REGMOV);
  ASSERT_EQ(ERRORCODE(), 0);
  files::CLOSE(files::REGMOV);

  run(GENERAREGMOV);
  EXPECT_EQ(regmovDump(), payrollFixture("regmov_genera.txt"));
}

TEST_F(Generators, AnEmptyResumenLeavesAnEmptyRegmov) {
  // A REGMOV left from an earlier run must not survive.
  files::CREATE(files::REGMOV);
  files::OPEN(files::REGMOV, files::Exclusive);
  RMO = REGMOV_RECORD{};
  RMO.EMP = 1;
  RMO.TIPMOV = "FAL";
  files::ADD(files::REGMOV);
  files::CLOSE(files::REGMOV);
  run(GENERAREGMOV);
  EXPECT_EQ(regmovDump(), "");
}

TEST_F(Generators, CancelKeepsTheMovementsWrittenSoFar) {
  std::vector<DiaResumen> dias;
  for (int d = 1; d <= 60; ++d) dias.push_back({5, DATE(1, 1, 2026) + d, makeTime(0, 1)});
  seedResumen(dias);
  holdTimers(true);
  START(GENERAREGMOV);
  ASSERT_TRUE(drv->waitWindow("Processing Records")) << drv->error();
  EXPECT_EQ(drv->text("Processing Records", "PROGRESS:PCTTEXT"), "  1% Completed");
  ASSERT_TRUE(drv->timer("Processing Records")) << drv->error();
  ASSERT_TRUE(drv->press("Processing Records", "Cancel")) << drv->error();
  ASSERT_TRUE(drv->waitEnd()) << drv->error();
  holdTimers(false);
  std::string dump = regmovDump();
  EXPECT_EQ(std::count(dump.begin(), dump.end(), '\n'), 25);  // one slice of 25 days
  EXPECT_NE(logText().find("GeneraRegMov,CloseREGMOV,\nGeneraRegMov,CloseRESUMEN,"), std::string::npos);
}

TEST_F(Generators, ProcMovimientos2AlsoWritesEarlyLeavingButOnlyTypeAndDate) {
  seed();
  run(PROCMOVIMIENTOS2);
  EXPECT_EQ(regmovDump(), payrollFixture("regmov_proc2.txt"));
  EXPECT_EQ(logText(), payrollFixture("regmov_proc2.log"));
  EXPECT_TRUE(boxes->rec->shown().empty());
}

// A file that cannot be opened or created: the line with a stop box, "BAD", the files opened so
// far closed with their lines, "Termina", and the movements of the last run kept byte for byte.
TEST_F(Generators, FilesThatCannotBeOpenedOrCreatedEndTheGeneratorWithBad) {
  struct Case {
    const char* name;
    void (*procedure)();
    void (*breakIt)();
    // The log from the first OpenFiles line on; a line ending in '*' is matched up to it (the
    // runtime's text for a file another opener holds).
    std::vector<std::string> expectedTail;
  };
  const std::string notFound = errorText(FileNotFoundErr);
  const std::string held = "GeneraRegMov,OpenFiles,Error al abrir EMPLEADO:  .\\EMPLEADO.DB *";
  const std::vector<Case> cases = {
      {"employee file missing", GENERAREGMOV, [] { files::REMOVE(files::EMPLEADO); }, {"GeneraRegMov,OpenFiles,RESUMEN    = .\\RESUMEN.DB", "GeneraRegMov,OpenFiles,EMPLEADO    = .\\EMPLEADO.DB", "GeneraRegMov,OpenFiles,Error al abrir EMPLEADO:  .\\EMPLEADO.DB " + notFound, "GeneraRegMov,CloseRESUMEN,", "GeneraRegMov,Termina,", ",,"}},
      {"employee file held by a lookup", GENERAREGMOV, [] { files::OPEN(files::EMPLEADO, files::SharedRead); }, {"GeneraRegMov,OpenFiles,RESUMEN    = .\\RESUMEN.DB", "GeneraRegMov,OpenFiles,EMPLEADO    = .\\EMPLEADO.DB", held, "GeneraRegMov,CloseRESUMEN,", "GeneraRegMov,Termina,", ",,"}},
      {"day file missing", GENERAREGMOV, [] { files::REMOVE(files::RESUMEN); }, {"GeneraRegMov,OpenFiles,RESUMEN    = .\\RESUMEN.DB", "GeneraRegMov,OpenFiles,Error al abrir Resumen:  .\\RESUMEN.DB " + notFound, "GeneraRegMov,Termina,", ",,"}},
      {"movements held by a list", GENERAREGMOV, [] { files::OPEN(files::REGMOV, files::SharedRead); }, {"GeneraRegMov,OpenFiles,RESUMEN    = .\\RESUMEN.DB", "GeneraRegMov,OpenFiles,EMPLEADO    = .\\EMPLEADO.DB", "GeneraRegMov,OpenFiles,REGMOV    = .\\REGMOV.DB", "GeneraRegMov,OpenFiles,Error al abrir REGMOV:   *", "GeneraRegMov,CloseRESUMEN,", "GeneraRegMov,CloseEMPLEADO,", "GeneraRegMov,Termina,", ",,"}},
      {"second generator, movements held", PROCMOVIMIENTOS2, [] { files::OPEN(files::REGMOV, files::SharedRead); }, {"ProcMovimientos2,OpenFiles,EMPLEADO    = .\\EMPLEADO.DB", "ProcMovimientos2,OpenFiles,RESUMEN    = .\\RESUMEN.DB", "ProcMovimientos2,OpenFiles,REGMOV    = .\\REGMOV.DB", "ProcMovimientos2,OpenFiles,Error al abrir REGMOV:   *", "ProcMovimientos2,CloseEMPLEADO,", "ProcMovimientos2,CloseRESUMEN,", "ProcMovimientos2,Termina,", ",,"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    seed();
    run(GENERAREGMOV);
    const std::string before = readAll(dir / "REGMOV.DB");
    ASSERT_FALSE(before.empty());
    newRun();
    c.breakIt();
    run(c.procedure);
    files::CLOSE(files::REGMOV);
    files::CLOSE(files::EMPLEADO);
    EXPECT_TRUE(readAll(dir / "REGMOV.DB") == before) << "REGMOV changed";
    std::vector<std::string> lines;
    std::string log = logText();
    for (std::size_t s = 0, e; (e = log.find('\n', s)) != std::string::npos; s = e + 1)
      lines.push_back(log.substr(s, e - s));
    ASSERT_GE(lines.size(), c.expectedTail.size() + 2);
    std::vector<std::string> tail(lines.begin() + 2, lines.end());
    ASSERT_EQ(tail.size(), c.expectedTail.size()) << log;
    for (std::size_t i = 0; i < tail.size(); ++i) {
      const std::string& e = c.expectedTail[i];
      if (!e.empty() && e.back() == '*')
        EXPECT_EQ(tail[i].substr(0, e.size() - 1), e.substr(0, e.size() - 1));
      else
        EXPECT_EQ(tail[i], e);
    }
    EXPECT_EQ(GLO.STATUS.clip(), "BAD");
    // The stop box shows the error line as the log holds it.
    ASSERT_EQ(stopTexts().size(), 1u);
    EXPECT_NE(stopTexts()[0].find("Error al "), std::string::npos);
  }
}

// REGMOV fills up part way through the new movements: the run is "BAD" with one stop box that
// says the old movements stay, and REGMOV holds them byte for byte.
TEST_F(Generators, AWriteFailingMidwayKeepsTheLastRunsMovements) {
  seed();
  run(GENERAREGMOV);
  const std::string before = readAll(dir / "REGMOV.DB");
  std::vector<DiaResumen> dias;
  for (int d = 1; d <= 1000; ++d) dias.push_back({5 + d % 40, DATE(1, 1, 2020) + d, makeTime(0, 1)});
  seedResumen(dias);
  newRun();
  runOnAFullDisk(files::REGMOV, GENERAREGMOV);
  EXPECT_EQ(GLO.STATUS.clip(), "BAD");
  ASSERT_EQ(stopTexts().size(), 1u);
  EXPECT_NE(stopTexts()[0].find("Error al GRABAR en REGMOV."), std::string::npos);
  EXPECT_NE(stopTexts()[0].find("REGMOV conserva los movimientos anteriores"), std::string::npos);
  EXPECT_TRUE(readAll(dir / "REGMOV.DB") == before) << "REGMOV changed";
  EXPECT_EQ(regmovDump(), payrollFixture("regmov_genera.txt"));
}

}  // namespace
}  // namespace tq
