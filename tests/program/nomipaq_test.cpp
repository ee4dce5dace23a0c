// The two small interface files in the "Data" folder: "INCIDENCIAS.TXT" (one line per day with an
// incidence in RESUMEN) and "NOMINA.TXT" (two lines per employee of PRENOM): their bytes, the
// employee numbers that do not fit, a missing folder, a file that cannot be made and write errors.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "runtime/files/disk.h"
#include "runtime/core/machine.h"
#include "runtime/files/ascii.h"
#include "runtime/files/share.h"
#include "tests/program/payroll_support.h"
#include "runtime/core/literal.h"

namespace tq {
namespace {
using namespace tq::testing;

std::string fixture(const std::string& name) { return readAll(std::string(TQ_FIXTURES) + "/nomipaq/" + name); }

// A day whose first slot carries what is given.
struct Dia {
  long emp;
  Date fecha;
  Time retardo = 0, anticipo = 0;
  const char* falta = "";
  const char* excepcion = "";
  int slot = 1;
};

class InterfaceFiles : public PayrollEnv {
 protected:
  void SetUp() override {
    PayrollEnv::SetUp();
    setMachineFormats(MachineFormats{});  // short date dd/mm/yyyy
    files::CREATE(files::CONCEPTOS);
  }
  void TearDown() override {
    setMachineFormats(MachineFormats{});
    PayrollEnv::TearDown();
  }
  void seedDias(const std::vector<Dia>& dias) {
    files::OPEN(files::RESUMEN, files::Exclusive);
    ASSERT_EQ(ERRORCODE(), 0) << ERROR();
    for (const Dia& d : dias) {
      RES = RESUMEN_RECORD{};
      RES.EMP = static_cast<std::int64_t>(d.emp);
      RES.FECHA = d.fecha;
      auto s = static_cast<std::size_t>(d.slot);
      RES.RETARDO[s] = d.retardo;
      RES.ANTICIPO[s] = d.anticipo;
      RES.FALTA[s] = d.falta;
      RES.EXCEPCION[s] = d.excepcion;
      files::ADD(files::RESUMEN);
      ASSERT_EQ(ERRORCODE(), 0) << ERROR();
    }
    files::CLOSE(files::RESUMEN);
  }
  void seedEmpleados(std::initializer_list<long> emps) {
    std::vector<PRENOM_RECORD> rows;
    for (long e : emps) {
      PRENOM_RECORD r;
      r.EMP = static_cast<std::int64_t>(e);
      r.TFALTA = 2;  // nothing but the number reaches the file
      rows.push_back(r);
    }
    seedPrenom(rows);
  }
  std::string data(const std::string& name) { return readAll(dir / ("Data/" + name)); }
  bool exists(const std::string& name) { return std::filesystem::exists(dir.path / "Data" / name); }
  // The files the procedure counted itself into are free again.
  void expectFree(files::File& f) {
    files::OPEN(f, files::Exclusive);
    EXPECT_EQ(ERRORCODE(), 0) << f.name() << ": " << ERROR();
    files::CLOSE(f);
  }
  std::string dataFolder() { return mapPath(".\\Data"); }
};

// ---- INCIDENCIAS.TXT --------------------------------------------------------------------------

TEST_F(InterfaceFiles, IncidenciasHoldsOneLinePerDayWithTheCodeThatWins) {
  std::ofstream(dir / "Data/INCIDENCIAS.TXT", std::ios::binary) << "OLD\r\n";
  seedDias({
      {1234, DATE(3, 2, 2026), makeTime(0, 10)},                  // late: 005
      {1234, DATE(3, 3, 2026), makeTime(0, 10), 0, "S"},          // late and absent: 002
      {1234, DATE(3, 4, 2026)},                                   // nothing: no line
      {7, DATE(3, 2, 2026), 0, 0, "", "X123"},                    // the exception's code
      {7, DATE(3, 3, 2026), 0, makeTime(0, 5), "", "X123"},       // early leaving beats it: 006
      {7, DATE(3, 4, 2026), makeTime(0, 10), 0, "S", "X123", 2},  // only slot 1 counts
      {123456, DATE(3, 2, 2026), 0, 0, "S"},                      // does not fit six positions
      {123456, DATE(3, 3, 2026), 0, 0, "S"},
      {99999, DATE(3, 5, 2026), 0, makeTime(0, 5)},
  });
  run(INTERFASEANOI);
  EXPECT_EQ(data("INCIDENCIAS.TXT"), fixture("incidencias.txt"));
  EXPECT_EQ(GLO.STATUS.clip(), "OK");
  EXPECT_EQ(GLO.NAME.clip(), dataFolder() + "\\INCIDENCIAS.TXT");
  // The employee that does not fit is told once and logged.
  std::vector<std::string> stops = stopTexts();
  ASSERT_EQ(stops.size(), 1u);
  EXPECT_NE(stops[0].find("RES:EMP = 123456 no cabe en 6 posiciones de INCIDENCIAS.TXT"), std::string::npos) << stops[0];
  EXPECT_NE(logText().find("INTERFASEANOI,ProcesaRegistro,RES:EMP = 123456 no cabe"), std::string::npos);
  expectFree(files::RESUMEN);
}

TEST_F(InterfaceFiles, IncidenciasDatesFollowTheMachinesShortDate) {
  MachineFormats f;
  f.shortDate = "d/m/yyyy";
  setMachineFormats(f);
  seedDias({{5, DATE(3, 2, 2026), 0, 0, "S"}});
  run(INTERFASEANOI);
  std::string line = data("INCIDENCIAS.TXT");
  ASSERT_EQ(line.size(), 214u);
  EXPECT_EQ(line.substr(142, 20), "  2/3/2026  2/3/2026");
}

TEST_F(InterfaceFiles, AnEmptyResumenGivesAnEmptyFile) {
  std::ofstream(dir / "Data/INCIDENCIAS.TXT", std::ios::binary) << "OLD\r\n";
  run(INTERFASEANOI);
  EXPECT_TRUE(exists("INCIDENCIAS.TXT"));
  EXPECT_EQ(data("INCIDENCIAS.TXT"), "");
  EXPECT_TRUE(boxes->rec->shown().empty());
}

// ---- NOMINA.TXT -------------------------------------------------------------------------------

TEST_F(InterfaceFiles, NominaHoldsAHeaderAndTheDetailLinePerEmployee) {
  std::ofstream(dir / "Data/NOMINA.TXT", std::ios::binary) << "OLD\r\n";
  seedEmpleados({1234, 7, 1000000, 999999});
  run(CREANOMINA);
  EXPECT_EQ(data("NOMINA.TXT"), fixture("nomina.txt"));
  EXPECT_EQ(GLO.STATUS.clip(), "OK");
  EXPECT_EQ(GLO.NAME.clip(), dataFolder() + "\\NOMINA.TXT");
  std::vector<std::string> stops = stopTexts();
  ASSERT_EQ(stops.size(), 1u);
  EXPECT_NE(stops[0].find("PRE:EMP = 1000000 no cabe en 6 posiciones de NOMINA.TXT"), std::string::npos) << stops[0];
  expectFree(files::PRENOM);
  expectFree(files::CONCEPTOS);
}

// ---- both -------------------------------------------------------------------------------------

struct Procedimiento {
  const char* archivo;
  void (*procedure)();
};
const Procedimiento kAmbos[] = {{"INCIDENCIAS.TXT", INTERFASEANOI}, {"NOMINA.TXT", CREANOMINA}};

TEST_F(InterfaceFiles, AMissingDataFolderIsToldAndNothingIsCreated) {
  for (const Procedimiento& p : kAmbos) {
    SCOPED_TRACE(p.archivo);
    TearDown();
    SetUp();
    seedEmpleados({1});
    seedDias({{1, DATE(3, 2, 2026), 0, 0, "S"}});
    std::string carpeta = dataFolder();
    std::filesystem::remove_all(dir.path / "Data");
    run(p.procedure);
    EXPECT_EQ(messageTexts(), (std::vector<std::string>{"No existe el directorio de Data. " + carpeta}));
    EXPECT_FALSE(std::filesystem::exists(dir.path / "Data"));
    expectFree(files::PRENOM);
    expectFree(files::RESUMEN);
    expectFree(files::CONCEPTOS);
  }
}

// The earlier file is held by another reader: one box names the file, says it keeps the earlier
// contents and that the process stops; the file is untouched.
TEST_F(InterfaceFiles, AFileThatCannotBeReplacedStopsTheProcessWithSalir) {
  for (const Procedimiento& p : kAmbos) {
    SCOPED_TRACE(p.archivo);
    TearDown();
    SetUp();
    seedEmpleados({1});
    seedDias({{1, DATE(3, 2, 2026), 0, 0, "S"}});
    std::ofstream(dir / ("Data/" + std::string(p.archivo)), std::ios::binary) << "ANTERIOR\r\n";
    auto held = files::ShareLock::acquire(dir / ("Data/" + std::string(p.archivo)), files::SharedRead);
    ASSERT_TRUE(held);
    run(p.procedure);
    held.reset();
    std::vector<std::string> msgs = messageTexts();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].rfind("Error a al abrir " + std::string(p.archivo) + " ", 0), 0u) << msgs[0];
    EXPECT_NE(msgs[0].find(std::string(p.archivo) + " no se reemplazó: conserva el contenido anterior"_t),
              std::string::npos)
        << msgs[0];
    EXPECT_NE(msgs[0].find("No continua el proceso. se detiene"), std::string::npos);
    EXPECT_NE(logText().find("OpenFiles,Error a al abrir " + std::string(p.archivo)), std::string::npos);
    EXPECT_EQ(GLO.STATUS.clip(), "SALIR");
    EXPECT_TRUE(stopTexts().empty());
    EXPECT_EQ(data(p.archivo), "ANTERIOR\r\n");
    expectFree(files::PRENOM);
    expectFree(files::RESUMEN);
    expectFree(files::CONCEPTOS);
  }
}

// The disk fills part way through the new file: "BAD", one stop box that says the earlier file
// stays, and that file byte for byte with no half-made file beside it.
TEST_F(InterfaceFiles, AWriteFailingMidwayKeepsTheEarlierFile) {
  for (const Procedimiento& p : kAmbos) {
    SCOPED_TRACE(p.archivo);
    TearDown();
    SetUp();
    seedEmpleados({1, 2, 3});
    seedDias({{1, DATE(3, 2, 2026), 0, 0, "S"}, {2, DATE(3, 2, 2026), 0, 0, "S"}, {3, DATE(3, 2, 2026), 0, 0, "S"}});
    std::ofstream(dir / ("Data/" + std::string(p.archivo)), std::ios::binary) << "ANTERIOR\r\n";
    files::failDiskAfterBytes(300, std::string(p.archivo) + ".tmp");
    run(p.procedure);
    files::healDisk();
    EXPECT_EQ(GLO.STATUS.clip(), "BAD");
    std::vector<std::string> stops = stopTexts();
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(stops[0].rfind("Error al escribir en ", 0), 0u) << stops[0];
    EXPECT_NE(stops[0].find("conserva el contenido anterior"), std::string::npos) << stops[0];
    EXPECT_NE(logText().find("Error al escribir en "), std::string::npos);
    EXPECT_EQ(data(p.archivo), "ANTERIOR\r\n");
    EXPECT_FALSE(exists(std::string(p.archivo) + ".tmp"));
  }
}

}  // namespace
}  // namespace tq
