// The QUESTRA interface over a small RESUMEN: the bytes of "ZLog.txt", "COA.txt" and "NOI.DAT",
// the discount rules, the settings that change them, the employee number taken from the name,
// and the company file and output files that cannot be used.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "runtime/files/disk.h"
#include "runtime/files/ascii.h"
#include "tests/program/payroll_support.h"
#include "runtime/core/literal.h"

namespace tq {
namespace {
using namespace tq::testing;

// Runs QUESTRA over small, made-up sets of day records and compares the trace, the discount file
// and the absence file with stored fixtures or with lines built here. A test usually adds the
// company record, describes the days as Dia values, writes the settings and runs the procedure, in
// that order, because the run reads all of them from the test's own folder. Afterwards it looks at
// the output files, the boxes shown and whether the data files were released. Tests that need
// several runs call TearDown and SetUp between them, so that no output or setting carries over.
std::string fixture(const std::string& name) { return readAll(std::string(TQ_FIXTURES) + "/questra/" + name); }

// A day of March 2026 with punches at 08:00 and 17:00 unless told otherwise.
struct Dia {
  long emp;
  int dia;
  Time retardo = 0;
  const char* falta = "";
  bool entrada = true, salida = true;
  int slot = 1;  // where the lateness goes
};

// Gives one employee the same lateness on consecutive days: retardos(101, 2, 6, t) covers the 2nd
// to the 7th. A count of 0 gives an empty list, which the rule table relies on. The caller keeps
// desde + cuantos - 1 within March.
std::vector<Dia> retardos(long emp, int desde, int cuantos, Time t) {
  std::vector<Dia> v;
  for (int i = 0; i < cuantos; ++i) v.push_back({emp, desde + i, t});
  return v;
}

// Builds the expected COA.txt line, 95 characters plus CR LF. The employee is padded with zeros to
// 11 digits, so 5 becomes 00000000005, while the code, hours and days are printed as given and
// must arrive already padded. The first and third fields' dates, 01/03/2026 and 15/03/2026, are
// the period that company() stores.
std::string coaLine(long emp, const char* pin, const char* horas, const char* dias) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "%011ld|01/03/2026|%s|15/03/2026|%s|%s|20/03/2026|20/03/2026|0000.00|20/03/2026\r\n",
                emp, pin, horas, dias);
  return buf;
}

class Questra : public PayrollEnv {
 protected:
  void SetUp() override {
    ::setenv("TQ_PWHASH_LIMITS", "min", 1);
    PayrollEnv::SetUp();
    // Creates the company file without a record. Tests that call company() fill it; the one about
    // a missing record leaves it like this.
    files::CREATE(files::GENERALES);
  }
  void TearDown() override {
    // The cancel test holds the timers and does not release them itself. Releasing them here also
    // covers a test that an ASSERT ended early, and it comes first so that the base class does not
    // tear down with timers held.
    holdTimers(false);
    PayrollEnv::TearDown();
  }
  // Stores the single company record with the period 1 to 15 March 2026. An ASSERT that fails in
  // this helper leaves only the helper: the calling test carries on.
  void company() {
    files::OPEN(files::GENERALES, files::SharedAll);
    ASSERT_EQ(ERRORCODE(), 0) << ERROR();
    GEN = GENERALES_RECORD{};
    GEN.EMPRESA = 1;
    GEN.FECINI = DATE(3, 1, 2026);
    GEN.FECFIN = DATE(3, 15, 2026);
    files::ADD(files::GENERALES);
    ASSERT_EQ(ERRORCODE(), 0) << ERROR();
    files::CLOSE(files::GENERALES);
  }
  void employee(long emp, const char* paterno, const char* materno = "", const char* nombres = "") {
    files::OPEN(files::EMPLEADO, files::SharedAll);
    ASSERT_EQ(ERRORCODE(), 0) << ERROR();
    EMP = EMPLEADO_RECORD{};
    EMP.EMP = static_cast<std::int64_t>(emp);
    EMP.NOMAPELLIDOPATERNO = paterno;
    EMP.NOMAPELLIDOMATERNO = materno;
    EMP.NOMBRES = nombres;
    files::ADD(files::EMPLEADO);
    ASSERT_EQ(ERRORCODE(), 0) << ERROR();
    files::CLOSE(files::EMPLEADO);
  }
  // Turns each Dia into one RESUMEN record, stored in the order given. That order matters, as
  // employee 101 coming back at the end of the list makes a separate stretch. The schedule, 08:00
  // to 17:00, fills all three slots, but only slot 1 gets punches.
  void seedDias(const std::vector<Dia>& dias) {
    files::OPEN(files::RESUMEN, files::Exclusive);
    ASSERT_EQ(ERRORCODE(), 0) << ERROR();
    for (const Dia& d : dias) {
      RES = RESUMEN_RECORD{};
      RES.EMP = static_cast<std::int64_t>(d.emp);
      RES.FECHA = DATE(3, d.dia, 2026);
      for (std::size_t s = 1; s <= 3; ++s) {
        RES.ENTRA[s] = makeTime(8, 0);
        RES.SALE[s] = makeTime(17, 0);
      }
      // A time of 0 stands for a missing punch. With a lateness of 00:05 the clock-in becomes
      // 08:05, to agree with RETARDO.
      RES.ENTRADA[1] = d.entrada ? makeTime(8, 0) + d.retardo : 0;
      RES.SALIDA[1] = d.salida ? makeTime(17, 0) : 0;
      // The lateness may go to another slot than the punches, which is how the first test shows
      // that slot 2 is not counted.
      RES.RETARDO[static_cast<std::size_t>(d.slot)] = d.retardo;
      RES.FALTA[1] = d.falta;
      files::ADD(files::RESUMEN);
      ASSERT_EQ(ERRORCODE(), 0) << ERROR();
    }
    files::CLOSE(files::RESUMEN);
  }
  std::string data(const std::string& name) { return readAll(dir / ("Data/" + name)); }
  std::vector<std::string> zlog() { return crlfLines(data("ZLog.txt")); }
  // Returns the first trace line of the employee's totals, or "" when there is none. The blank
  // after the number is part of the match, so asking for 5 does not find 51.
  std::string grabaInfo(long emp) {
    for (const std::string& l : zlog())
      if (l.rfind("GrabaInfo ROUTINE. EmpAnt = " + std::to_string(emp) + " ", 0) == 0) return l;
    return "";
  }
  // An exclusive open succeeds only when nobody else has the file open, so this shows that the run
  // let go of it. The file is closed again for the checks that follow.
  void expectFree(files::File& f) {
    files::OPEN(f, files::Exclusive);
    EXPECT_EQ(ERRORCODE(), 0) << f.name() << ": " << ERROR();
    files::CLOSE(f);
  }
};

TEST_F(Questra, TheThreeFilesOfARunOverSeveralEmployees) {
  company();
  employee(101, "PEREZ", "LOPEZ", "JUAN");
  // Earlier content that must be gone afterwards: a run replaces the discount file and does not
  // add to it.
  std::ofstream(dir / "Data/COA.txt", std::ios::binary) << "OLD\r\n";
  std::vector<Dia> dias = retardos(101, 2, 6, makeTime(0, 5));
  for (Dia d : std::vector<Dia>{{101, 8, 0, "S"},               // absent although punched: one NOI line
                                {101, 9, 0, "", false},         // no clock-in
                                {101, 10, 0, "", true, false},  // no clock-out
                                {101, 11, makeTime(0, 45)},     // late outside both ranges
                                {101, 12},                      // a plain day
                                {102, 2, makeTime(0, 20)},
                                {102, 3, makeTime(0, 20)},
                                {102, 4, makeTime(0, 12)}})  // in both ranges
    dias.push_back(d);
  for (Dia d : retardos(103, 2, 4, makeTime(0, 5))) dias.push_back(d);
  dias.push_back({103, 6, makeTime(0, 5), "", true, true, 2});  // late in slot 2 only: does not count
  for (Dia d : retardos(104, 2, 9, makeTime(0, 5))) dias.push_back(d);
  dias.push_back({12345, 3, 0, "S"});  // too long for NOI:EMP
  dias.push_back({101, 14, 0, "S"});   // a later stretch of the first employee
  seedDias(dias);
  writeIni(fixture("questra.ini"));
  run(QUESTRA);
  EXPECT_EQ(data("ZLog.txt"), fixture("zlog.txt"));
  EXPECT_EQ(data("COA.txt"), fixture("coa.txt"));
  EXPECT_EQ(data("NOI.DAT"), fixture("noi.dat"));
  std::vector<std::string> stops = stopTexts();
  ASSERT_EQ(stops.size(), 1u);
  EXPECT_EQ(stops[0], "RES:EMP = 12345 no cabe en 5 posiciones de NOI.DAT. No se graban sus faltas");
  EXPECT_EQ(logText(), "");  // the values go to the trace, never to the log
  EXPECT_EQ(GLO.ENNOMBRETIENECVEEMP.clip(), "N");
  expectFree(files::RESUMEN);
  expectFree(files::EMPLEADO);
  expectFree(files::GENERALES);
}

// Minor lateness is discounted in blocks of five, but only once there are more than five: 5 gives
// nothing, 6 gives one block and leaves 1, and 16 gives three blocks (10.50 hours, 6.00 days) and
// leaves 1. Exactly four left over count as one more major lateness. Three major ones make a
// discount of 7.00 hours, so 4 minor and 2 major reach it as 2 + 1 = 3. Absences have a line of
// their own, at 7.00 hours each.
TEST_F(Questra, DiscountRules) {
  struct Case {
    int menores, mayores, faltas;
    std::string coa;
    const char* cuentas;  // of the employee's trace line
  };
  const char* L = "   10550";
  const char* A = "   10980";
  const Case cases[] = {
      {4, 0, 0, "", "TRetMen = 4 TRetMay = 1 TFaltas = 0"},
      {5, 0, 0, "", "TRetMen = 5 TRetMay = 0 TFaltas = 0"},
      {6, 0, 0, coaLine(5, L, "03.50", "02.00"), "TRetMen = 1 TRetMay = 0 TFaltas = 0"},
      {9, 0, 0, coaLine(5, L, "03.50", "02.00"), "TRetMen = 4 TRetMay = 1 TFaltas = 0"},
      {16, 0, 0, coaLine(5, L, "10.50", "06.00"), "TRetMen = 1 TRetMay = 0 TFaltas = 0"},  // three blocks
      {0, 2, 0, "", "TRetMen = 0 TRetMay = 2 TFaltas = 0"},
      {0, 3, 0, coaLine(5, L, "07.00", "01.00"), "TRetMen = 0 TRetMay = 3 TFaltas = 0"},
      {4, 2, 0, coaLine(5, L, "07.00", "01.00"), "TRetMen = 4 TRetMay = 3 TFaltas = 0"},
      {0, 0, 2, coaLine(5, A, "14.00", "02.00"), "TRetMen = 0 TRetMay = 0 TFaltas = 2"},
      {6, 0, 1, coaLine(5, L, "03.50", "02.00") + coaLine(5, A, "07.00", "01.00"), "TRetMen = 1 TRetMay = 0 TFaltas = 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cuentas);
    // Every case needs an empty folder, so the fixture is rebuilt by hand. The first pass discards
    // the one gtest has just set up, and gtest tears down the last.
    TearDown();
    SetUp();
    company();
    std::vector<Dia> dias = retardos(5, 1, c.menores, makeTime(0, 5));
    // The groups follow one another so that no date repeats: with 4 minor and 2 major, the major
    // ones fall on days 5 and 6, and an absence would start on day 7.
    for (Dia d : retardos(5, 1 + c.menores, c.mayores, makeTime(0, 20))) dias.push_back(d);
    for (int i = 0; i < c.faltas; ++i) dias.push_back({5, 1 + c.menores + c.mayores + i, 0, "S"});
    seedDias(dias);
    writeIni(fixture("questra.ini"));
    run(QUESTRA);
    EXPECT_EQ(data("COA.txt"), c.coa);
    EXPECT_EQ(grabaInfo(5), std::string("GrabaInfo ROUTINE. EmpAnt = 5 ") + c.cuentas);
    EXPECT_TRUE(stopTexts().empty());
  }
}

TEST_F(Questra, AnEmptyResumenWithTheDefaultSettings) {
  company();
  std::ofstream(dir / "Data/NOI.DAT", std::ios::binary) << "OLD\r\n";
  run(QUESTRA);
  EXPECT_EQ(data("ZLog.txt"), fixture("zlog_vacio.txt"));
  EXPECT_EQ(data("COA.txt"), "");
  // Checked apart from the content, to tell a file that was emptied from one that was deleted.
  EXPECT_TRUE(std::filesystem::exists(dir.path / "Data/NOI.DAT"));
  EXPECT_EQ(data("NOI.DAT"), "");
  EXPECT_TRUE(boxes->rec->shown().empty());
}

TEST_F(Questra, TheRangesAndTheEvaluationSettings) {
  company();
  // Lateness on the bounds of each range, and outside both.
  seedDias({{5, 2, makeTime(0, 1)}, {5, 3, makeTime(0, 30)}, {5, 4, makeTime(0, 31)}});
  writeIni(fixture("questra.ini"));
  run(QUESTRA);
  std::vector<std::string> z = zlog();
  ASSERT_GE(z.size(), 14u);
  // The first 11 trace lines are the settings and a blank line, so the days begin at index 11.
  // Both ends, 00:01 and 00:30, still belong to their range, and one minute more is an absence.
  EXPECT_EQ(std::vector<std::string>(z.begin() + 11, z.begin() + 14),
            (std::vector<std::string>{"RetardoMenor 00:01", "RetardoMayor 00:30", "Retardo (Falta) = 00:31"}));

  // With the default ranges every lateness is an absence; the day figures follow the settings.
  TearDown();
  SetUp();
  company();
  seedDias({{5, 2, makeTime(0, 10)}, {5, 3, makeTime(0, 10)}});
  writeIni("[Evaluacion]\r\nDiaEnHoras=8\r\nDesctoRetardoMenor=3\r\nDesctoRetardoMayor=2.25\r\n");
  run(QUESTRA);
  z = zlog();
  ASSERT_GE(z.size(), 13u);
  EXPECT_EQ(z[4], "DiaEnHoras = 8");
  EXPECT_EQ(z[5], "DesctoRetardoMenor =3");
  EXPECT_EQ(z[7], "DesctoRetardoMayor = 2.25");
  EXPECT_EQ(z[11], "Retardo (Falta) = 00:10");
  // Two absences at the configured 8 hours a day: 2 x 8 = 16.00 hours and 2 days.
  EXPECT_EQ(data("COA.txt"), coaLine(5, "   10980", "16.00", "02.00"));

  // Six minor lateness days at 3 hours of a day of 8: a day figure of 8/3.
  TearDown();
  SetUp();
  company();
  seedDias(retardos(5, 1, 6, makeTime(0, 5)));
  writeIni(fixture("questra.ini") + "[Evaluacion]\r\nDiaEnHoras=8\r\nDesctoRetardoMenor=3\r\n");
  run(QUESTRA);
  // Six days make one block, worth 3.00 hours. The day figure is 8 / 3 = 2.666..., rounded to
  // 02.67.
  EXPECT_EQ(data("COA.txt"), coaLine(5, "   10550", "03.00", "02.67"));
}

TEST_F(Questra, TheEmployeeNumberCanComeFromTheName) {
  struct Case {
    const char* valor;
    const char* paterno;
    long emplid;
  };
  // Only the exact value S takes the number from the paternal surname; Si behaves like N and keeps
  // the employee's own 5. With S and a surname that is not a number the line is still written,
  // with employee 0.
  const Case cases[] = {{"S", "1234", 1234}, {"Si", "1234", 5}, {"S", "PEREZ", 0}, {"N", "1234", 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.valor) + " " + c.paterno);
    TearDown();
    SetUp();
    company();
    employee(5, c.paterno);
    seedDias({{5, 2, 0, "S"}});
    writeIni(std::string("[Parameters]\r\nEnNombreTieneCveEmp=") + c.valor + "\r\n");
    run(QUESTRA);
    EXPECT_EQ(data("COA.txt"), coaLine(c.emplid, "   10980", "07.00", "01.00"));
    EXPECT_EQ(GLO.ENNOMBRETIENECVEEMP.clip(), c.valor);
    // Not traced.
    for (const std::string& l : zlog()) EXPECT_EQ(l.find("EnNombre"), std::string::npos) << l;
  }
}

// Fifteen absences at 7 hours make 105, which does not fit the two whole digits of the hours
// field. That line is left out and reported with the same text in a stop box and in the trace,
// while employee 6 still gets a line.
TEST_F(Questra, DiscountsTooLargeForTheirFieldAreRefused) {
  company();
  std::vector<Dia> dias;
  for (int i = 1; i <= 15; ++i) dias.push_back({5, i, 0, "S"});  // 105 hours
  for (Dia d : retardos(6, 1, 6, makeTime(0, 5))) dias.push_back(d);
  seedDias(dias);
  writeIni(fixture("questra.ini"));
  run(QUESTRA);
  EXPECT_EQ(data("COA.txt"), coaLine(6, "   10550", "03.50", "02.00"));
  std::string texto = "EmpAnt = 5 PIN_TAKE_NUM = 10980 Horas = 105 Dias = 15 no caben en COA.txt. No se graba la linea";
  EXPECT_EQ(stopTexts(), (std::vector<std::string>{texto}));
  std::vector<std::string> z = zlog();
  EXPECT_NE(std::find(z.begin(), z.end(), texto), z.end());
}

TEST_F(Questra, CancelFinishesTheEmployeeBeingGathered) {
  company();
  seedDias(retardos(5, 1, 20, makeTime(0, 5)));
  writeIni(fixture("questra.ini"));
  // Has to come before the start; otherwise the pass could read all 20 days before Cancel is
  // pressed.
  holdTimers(true);
  START(QUESTRA);
  ASSERT_TRUE(drv->waitWindow("Processing Records")) << drv->error();
  ASSERT_TRUE(drv->timer("Processing Records")) << drv->error();  // one slice: three day records
  ASSERT_TRUE(drv->press("Processing Records", "Cancel")) << drv->error();
  ASSERT_TRUE(drv->waitEnd()) << drv->error();
  // Only the three days of the single slice are counted. Cancel stops the reading, but the totals
  // gathered so far are still closed and traced.
  EXPECT_EQ(grabaInfo(5), "GrabaInfo ROUTINE. EmpAnt = 5 TRetMen = 3 TRetMay = 0 TFaltas = 0");
  EXPECT_EQ(zlog().back(), "");
  expectFree(files::RESUMEN);
}

TEST_F(Questra, ACompanyFileWithoutARecordEndsTheRunBeforeThePass) {
  seedDias({{5, 2, 0, "S"}});
  writeIni(fixture("questra.ini"));
  run(QUESTRA);
  std::vector<std::string> msgs = messageTexts();
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].rfind("Error al LEER Generales. Error = ", 0), 0u) << msgs[0];
  // The message must go on after its fixed beginning, so an error text that came out empty would
  // fail here.
  EXPECT_GT(msgs[0].size(), std::string("Error al LEER Generales. Error = ").size());
  std::vector<std::string> z = zlog();
  EXPECT_EQ(z.size(), 11u);  // the settings and the blank line
  EXPECT_EQ(data("COA.txt"), "");
  EXPECT_EQ(data("NOI.DAT"), "");
  // Nothing stays held: the files can be opened alone, the output files rewritten.
  expectFree(files::RESUMEN);
  expectFree(files::EMPLEADO);
  expectFree(files::GENERALES);
  // 95 is the length of a discount line without its CR LF. The exclusive open fails if the run
  // still holds the file.
  files::AsciiFile coa(".\\Data\\COA.txt", 95);
  EXPECT_TRUE(coa.open(files::Exclusive)) << ERROR();
}

TEST_F(Questra, AnOutputFileThatCannotBeOpenedIsToldAndTheRunGoesOn) {
  company();
  seedDias({{5, 2, 0, "S"}});
  writeIni(fixture("questra.ini"));
  // A folder that is not empty takes the file's name, so it can neither be opened as a file nor
  // simply removed.
  std::filesystem::create_directories(dir.path / "Data/COA.txt/x");  // in the way of the file
  run(QUESTRA);
  std::vector<std::string> stops = stopTexts();
  ASSERT_EQ(stops.size(), 1u);
  EXPECT_EQ(stops[0].rfind("Error al abrir COA : ", 0), 0u) << stops[0];
  EXPECT_GT(stops[0].size(), std::string("Error al abrir COA : ").size());
  EXPECT_EQ(data("NOI.DAT").size(), 78u);  // one record and CR LF
  EXPECT_EQ(grabaInfo(5), "GrabaInfo ROUTINE. EmpAnt = 5 TRetMen = 0 TRetMay = 0 TFaltas = 1");

  // Without the Data folder each of the three says so, and nothing is made.
  TearDown();
  SetUp();
  company();
  seedDias({{5, 2, 0, "S"}});
  std::filesystem::remove_all(dir.path / "Data");
  run(QUESTRA);
  stops = stopTexts();
  ASSERT_EQ(stops.size(), 3u);
  EXPECT_EQ(stops[0].rfind("Error al abrir LOG : ", 0), 0u) << stops[0];
  EXPECT_EQ(stops[1].rfind("Error al abrir COA : ", 0), 0u) << stops[1];
  EXPECT_EQ(stops[2].rfind("Error al abrir NOI : ", 0), 0u) << stops[2];
  EXPECT_FALSE(std::filesystem::exists(dir.path / "Data"));
}

}  // namespace
// The disk fills while COA.txt is written: the earlier COA.txt stays byte for byte, the run is
// "BAD" and logs it with one stop box; the other two files are still made.
TEST_F(Questra, AWriteFailingMidwayKeepsTheEarlierDiscountFile) {
  company();
  employee(101, "PEREZ", "LOPEZ", "JUAN");
  seedDias(retardos(101, 2, 6, makeTime(0, 5)));
  writeIni(fixture("questra.ini"));
  std::ofstream(dir / "Data/COA.txt", std::ios::binary) << "ANTERIOR\r\n";
  // The new content goes to a temporary file first. One discount line takes 97 bytes, so a limit
  // of 10 breaks the write in the middle of the line, before anything could replace the earlier
  // file.
  files::failDiskAfterBytes(10, "COA.txt.tmp");
  run(QUESTRA);
  // Done before the checks, because an ASSERT that fails returns at once and would leave the
  // simulated full disk to later tests.
  files::healDisk();
  EXPECT_EQ(data("COA.txt"), "ANTERIOR\r\n");
  EXPECT_FALSE(std::filesystem::exists(dir.path / "Data/COA.txt.tmp"));
  EXPECT_EQ(GLO.STATUS.clip(), "BAD");
  std::vector<std::string> stops = stopTexts();
  ASSERT_EQ(stops.size(), 1u);
  EXPECT_EQ(stops[0].rfind("Error al escribir en COA : ", 0), 0u) << stops[0];
  EXPECT_NE(stops[0].find("COA.txt no se reemplazó: conserva el contenido anterior"_t), std::string::npos);
  EXPECT_NE(logText().find("QUESTRA,Graba,Error al escribir en COA : "), std::string::npos) << logText();
  EXPECT_FALSE(data("ZLog.txt").empty());
}

}  // namespace tq
