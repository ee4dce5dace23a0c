// "NOI.DAT" from a small PRENOM (and RESUMEN for the detail mode): the bytes of the file in
// general and detail mode and with a missing concept mapping, the log, and the settings and
// folders that keep the file from being written.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/program/payroll_support.h"
#include "runtime/core/literal.h"

namespace tq {
namespace {
using namespace tq::testing;

// Only the employee number is set; the other totals keep the record's defaults, so a row in seed()
// differs from an empty one just in the fields it names.
PRENOM_RECORD prenom(long emp) {
  PRENOM_RECORD r;
  r.EMP = static_cast<std::int64_t>(emp);
  return r;
}

// Each test prepares the folder and INI first, then calls run(), which returns once the
// procedure's thread has ended; only then are the file, the log and the boxes read.
class Noi : public PayrollEnv {
 protected:
  // The two files need not agree: employee 5 has a day but no totals row, 123456 has totals but no
  // day, and 8 has an absence day while its TFALTA stays 0.
  void seed() {
    PRENOM_RECORD a = prenom(7);
    a.TFALTA = 3;
    a.TRETARDO = 2;
    // Fraction of a shift, kept apart from the count in TRETARDO.
    a.TPROPRET = Dec::parse("0.5");
    a.TANTICIPO = 1;
    a.TPROPANT = Dec::parse("0.25");
    a.TFINDESEMANA = 2;
    a.TFERIADO = 1;
    // Hours and minutes are separate fields: 10 and 20 here mean 620 minutes of double overtime.
    a.TTIEMPOEXTRAHRA = 10;
    a.TTIEMPOEXTRAMIN = 20;
    a.TTIEEXTTRIHRA = 10;
    a.TTIEEXTTRIMIN = 30;
    PRENOM_RECORD big = prenom(123456);  // does not fit the five positions
    big.TFALTA = 1;
    big.TFINDESEMANA = 1;
    PRENOM_RECORD z = prenom(12345);  // late, but no fraction of the shift: amount 0
    z.TFALTA = 1;
    z.TRETARDO = 1;
    PRENOM_RECORD m = prenom(8);  // 45 minutes of double overtime and nothing else
    m.TTIEMPOEXTRAMIN = 45;
    // The number that does not fit stands second, so the rows after it show that refusing one
    // employee does not stop the run.
    seedPrenom({a, big, z, m});
    seedResumen({
        {5, DATE(3, 2, 2026), 0, 0, 0, "S"},
        {7, DATE(3, 2, 2026), 0, 0, 0, "S"},
        {7, DATE(3, 3, 2026), makeTime(0, 10)},
        {7, DATE(3, 4, 2026), 0, 0, 0, "S"},
        {7, DATE(3, 5, 2026), 0, 0, 0, "S", 2},  // slot 2 is not an absence day
        {7, DATE(3, 6, 2026), 0, 0, 0, "S"},
        {8, DATE(3, 2, 2026), 0, 0, 0, "S"},
        {12345, DATE(3, 10, 2026), 0, 0, 0, "S"},
    });
  }
  std::string noiDat() { return readAll(dir / "Data/NOI.DAT"); }
  // Tells an empty file from an absent one.
  bool noiDatExists() { return std::filesystem::exists(dir.path / "Data/NOI.DAT"); }
};

TEST_F(Noi, FileBytesInGeneralAndDetailModeAndWithAMissingMapping) {
  struct Case {
    const char* ini;
    const char* expected;
  };
  for (Case c : {Case{"noi_general.ini", "noi_general.dat"}, Case{"noi_detalle.ini", "noi_detalle.dat"},
                 Case{"noi_sin_mapeo.ini", "noi_sin_mapeo.dat"}}) {
    SCOPED_TRACE(c.ini);
    // The pair gives every case new box recordings and newly created data files. The folder itself
    // stays, so from the second case on the run meets the NOI.DAT of the case before.
    TearDown();
    SetUp();
    seed();
    writeIni(payrollFixture(c.ini));
    run(NOI);
    EXPECT_EQ(noiDat(), payrollFixture(c.expected));
    // SetUp blanks STATUS, so "OK" can only come from this run.
    EXPECT_EQ(GLO.STATUS.clip(), "OK");
    // The six-digit employee is the one stop box.
    ASSERT_EQ(stopTexts().size(), 1u);
    EXPECT_NE(stopTexts()[0].find("PRE:EMP = 123456 no cabe en 5 posiciones"), std::string::npos) << stopTexts()[0];
  }
}

TEST_F(Noi, EveryStepOfAGeneralRunIsLogged) {
  seed();
  writeIni(payrollFixture("noi_general.ini"));
  run(NOI);
  EXPECT_EQ(logText(), payrollFixture("noi_general.log"));
}

TEST_F(Noi, AnEarlierFileIsReplacedAndAnEmptyPrenomLeavesAnEmptyFile) {
  std::ofstream(dir / "Data/NOI.DAT", std::ios::binary) << "OLD RECORDS\r\n";
  // No seed() here: PRENOM exists from SetUp but has no rows.
  writeIni(payrollFixture("noi_general.ini"));
  run(NOI);
  EXPECT_TRUE(noiDatExists());
  EXPECT_EQ(noiDat(), "");
}

TEST_F(Noi, AnotherPayrollSystemLeavesTheFileAloneButStillLogsEachEmployee) {
  seed();
  std::ofstream(dir / "Data/NOI.DAT", std::ios::binary) << "OLD RECORDS\r\n";
  writeIni("[Parameters]\r\nNOMINA=NOMIPAQ\r\n");
  run(NOI);
  EXPECT_EQ(noiDat(), "OLD RECORDS\r\n");
  std::string log = logText();
  EXPECT_EQ(log.find("CreaArchivodeNOI"), std::string::npos);
  // The INI sets nothing but NOMINA, so G is the mode used when none is configured.
  EXPECT_NE(log.find("NOI,Procedure Setup,GLO:GENERAL_O_DETALLE = G\n"), std::string::npos);  // "GEBNERAL"
  std::size_t lines = 0;
  // Stepping p past each hit keeps find from returning the same one; the four hits are the four
  // seeded rows, 123456 included.
  for (std::size_t p = 0; (p = log.find(",ProcesaOriginales,PRE:EMP = ", p)) != std::string::npos; ++p) ++lines;
  EXPECT_EQ(lines, 4u);
  EXPECT_TRUE(stopTexts().empty());  // nothing is written, so no employee number is refused
}

TEST_F(Noi, AMissingDataFolderIsToldAndNothingIsWritten) {
  seed();
  writeIni(payrollFixture("noi_general.ini"));
  // The INI and the log lie in the working folder itself, so both survive this.
  std::filesystem::remove_all(dir.path / "Data");
  run(NOI);
  EXPECT_EQ(messageTexts(), (std::vector<std::string>{"No existe el directorio de Data. .\\Data"}));
  EXPECT_FALSE(std::filesystem::exists(dir.path / "Data"));
  std::string log = logText();
  EXPECT_EQ(log.find("ProcesaOriginales"), std::string::npos);
  EXPECT_NE(log.find("NOI,OpenFiles,PRENOM    = .\\PRENOM.DB\nNOI,Termina,\n,,\n"), std::string::npos) << log;
  // The files it opened are free again.
  files::OPEN(files::PRENOM, files::Exclusive);
  EXPECT_EQ(ERRORCODE(), 0);
  files::OPEN(files::RESUMEN, files::Exclusive);
  EXPECT_EQ(ERRORCODE(), 0);
}

TEST_F(Noi, DataFilesThatCannotBeOpenedEndTheRunWithBad) {
  struct Case {
    const char* name;
    void (*breakIt)();
    const char* expectedLine;
  };
  const Case cases[] = {
      {"day file missing", [] { files::REMOVE(files::RESUMEN); }, "NOI,OpenFiles,Error al abrir RESUMEN:  .\\RESUMEN.DB "},
      {"totals held by a list", [] { files::OPEN(files::PRENOM, files::SharedRead); },
       "NOI,OpenFiles,Error al abrir PRENOM:   .\\PRENOM.DB "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    writeIni(payrollFixture("noi_general.ini"));
    // Must follow SetUp, which creates the very files the case removes or holds.
    c.breakIt();
    run(NOI);
    // Ends the hold the second case took on this thread.
    files::CLOSE(files::PRENOM);
    EXPECT_EQ(GLO.STATUS.clip(), "BAD");
    EXPECT_FALSE(noiDatExists());
    std::string log = logText();
    EXPECT_NE(log.find(c.expectedLine), std::string::npos) << log;
    EXPECT_NE(log.find("NOI,Termina,\n,,\n"), std::string::npos);
    ASSERT_EQ(stopTexts().size(), 1u);
  }
}

TEST_F(Noi, AnOutputFileThatCannotBeOpenedIsToldOnceAndTheRunGoesOn) {
  seed();
  writeIni(payrollFixture("noi_general.ini"));
  std::filesystem::create_directories(dir.path / "Data/NOI.DAT");  // in the way of the file
  run(NOI);
  std::vector<std::string> stops = stopTexts();
  ASSERT_EQ(stops.size(), 2u);
  EXPECT_EQ(stops[0].rfind("Error al abrir NOI : ", 0), 0u) << stops[0];
  EXPECT_NE(stops[1].find("123456"), std::string::npos);
  std::string log = logText();
  EXPECT_EQ(log.find("Abrió NOI.DAT"_t), std::string::npos);
  EXPECT_NE(log.find(",ProcesaOriginales,PRE:EMP = 8 "), std::string::npos);
  EXPECT_NE(log.find("NOI,Termina,"), std::string::npos);
}

}  // namespace
}  // namespace tq
