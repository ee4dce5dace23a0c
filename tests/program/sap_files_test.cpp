// "SAPTEX.DAT" and "SAPFAL.DAT" from a matrix built out of a small REGMOV: the bytes of both
// files, the log, an earlier file replaced, the empty matrix, the missing data folder and the
// file that cannot be opened.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/program/mensual_support.h"
#include "runtime/core/literal.h"

namespace tq {
namespace {
using namespace tq::testing;

class Sap : public MensualEnv {
 protected:
  void SetUp() override {
    MensualEnv::SetUp();
    GLO.FECINI = DATE(3, 1, 2024);
    GLO.FECFIN = DATE(3, 15, 2024);
    GLO.PROCESO = "GeneraRepMens";  // what the last batch step left
  }
  void seed() {
    seedRegmov({
        {1234, "TEX", DATE(3, 5, 2024), 90},
        {1234, "TEX", DATE(3, 6, 2024), 10},  // 0.1666... hours
        {1234, "TEX", DATE(3, 7, 2024), 0},   // overtime adjusted to nothing: blank amount
        {1234, "FAL", DATE(3, 8, 2024), 0, 1},
        {1234, "FAL", DATE(3, 9, 2024), 0, 0},  // excused: still a line
        {1234, "TAR", DATE(3, 10, 2024), 5},
        {123456789, "FAL", DATE(3, 1, 2024), 0, 1},
        {123456789, "TEX", DATE(3, 31, 2024), 999},
    });
    generaRepMens();
  }
  std::string file(const char* name) { return readAll(dir / (std::string("Data/") + name)); }
};

TEST_F(Sap, BothFilesHoldOneFixedWidthLinePerDayOfTheirType) {
  seed();
  run(ARCHIVODETIEMPOEXTRA);
  run(ARCHIVODEFALTAS);
  EXPECT_EQ(file("SAPTEX.DAT"), mensualFixture("saptex.dat"));
  EXPECT_EQ(file("SAPFAL.DAT"), mensualFixture("sapfal.dat"));
  EXPECT_EQ(GLO.STATUS.clip(), "OK");
  // Employee 123456789 does not fit the eight positions: refused in each file, never cut.
  const std::vector<std::string> refused = {"RME:EMP = 123456789 no cabe en 8 posiciones de SAPTEX.DAT. No se graban sus registros",
                                            "RME:EMP = 123456789 no cabe en 8 posiciones de SAPFAL.DAT. No se graban sus registros"};
  ASSERT_EQ(stopTexts().size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_NE(stopTexts()[i].find(refused[i]), std::string::npos) << stopTexts()[i];
    EXPECT_NE(logText().find("GeneraRepMens,AgregaSAP," + refused[i] + "\n"), std::string::npos);
  }
  EXPECT_TRUE(messageTexts().empty());
  std::string log = logText();
  EXPECT_NE(log.find("GeneraRepMens,CreaArchivodeSAP, Creará archivo : .\\Data\\SAPTEX.DAT\n"_t
                     "GeneraRepMens,CreaArchivodeSAP, Abrió SAPTEX.DAT\n"_t
                     "GeneraRepMens,CreaArchivodeSAP,Vació SAPTEX.DAT\n"_t),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("GeneraRepMens,CreaArchivodeSAP, Creará archivo : .\\Data\\SAPFAL.DAT\n"_t), std::string::npos);
  // The matrix is free again.
  files::OPEN(files::REPMENS, files::Exclusive);
  EXPECT_EQ(ERRORCODE(), 0) << ERROR();
  files::CLOSE(files::REPMENS);
}

TEST_F(Sap, TheAmountOfTheOvertimeFile) {
  struct Case {
    std::int64_t minutes;
    const char* text;
  } cases[] = {{90, "        1.50"}, {10, "        0.17"}, {5, "        0.08"}, {3, "        0.05"}, {0, "            "}, {600, "       10.00"}, {999, "       16.65"}};
  for (const Case& c : cases) EXPECT_EQ(montoHoras(c.minutes), c.text) << c.minutes;
}

TEST_F(Sap, AnEmptyMatrixReplacesAnEarlierFileWithAnEmptyOne) {
  std::ofstream(dir / "Data/SAPTEX.DAT", std::ios::binary) << "OLD LINE\r\n";
  generaRepMens();  // from an empty REGMOV: the employee-0 record alone
  run(ARCHIVODETIEMPOEXTRA);
  EXPECT_TRUE(std::filesystem::exists(dir.path / "Data/SAPTEX.DAT"));
  EXPECT_EQ(file("SAPTEX.DAT"), "");
}

TEST_F(Sap, AMissingDataFolderIsToldAndAnEarlierFileStaysAsItWas) {
  seed();
  std::ofstream(dir / "Data/SAPFAL.DAT", std::ios::binary) << "OLD LINE\r\n";
  GLO.DAT = ".\\Datos";
  run(ARCHIVODEFALTAS);
  EXPECT_EQ(messageTexts(), (std::vector<std::string>{"No existe el directorio de Data. .\\Datos"}));
  EXPECT_EQ(file("SAPFAL.DAT"), "OLD LINE\r\n");
  EXPECT_EQ(logText().find("CreaArchivodeSAP"), std::string::npos);
  EXPECT_FALSE(files::REPMENS.isOpen());
}

TEST_F(Sap, AFileThatCannotBeOpenedIsToldOnceAndMarksTheRunBad) {
  seed();
  std::filesystem::create_directories(dir.path / "Data/SAPTEX.DAT");  // in the way of the file
  run(ARCHIVODETIEMPOEXTRA);
  std::vector<std::string> stops = stopTexts();
  ASSERT_EQ(stops.size(), 1u) << "no second box for the lines or the close";
  EXPECT_EQ(stops[0].rfind("Error al abrir SAP : ", 0), 0u) << stops[0];
  EXPECT_EQ(GLO.STATUS.clip(), "BAD");
  std::string log = logText();
  EXPECT_NE(log.find("GeneraRepMens,CreaArchivodeSAP,Error al abrir SAP : "), std::string::npos) << log;
  EXPECT_FALSE(files::REPMENS.isOpen());
}

}  // namespace
}  // namespace tq
