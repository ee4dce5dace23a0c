// The whole run through the headless backend: the confirmation, the steps' progress windows, the
// files and the log, compared with the expected files of tests/fixtures/attendance.
// TQ_UPDATE_FIXTURES=1 writes the expected files anew from what the run gives.
#include <gtest/gtest.h>

#include <cstdlib>

#include "attendance/poleo.h"
#include "runtime/ui/app.h"
#include "runtime/ui/headless/headless.h"
#include "runtime/ui/thread.h"
#include "tests/program/attendance_support.h"

namespace tq {
namespace {

using testing::dump;
using testing::joined;
using testing::readAll;

const std::string kConfirma = "\277Procesar la \372ltima informaci\363n generada con el m\363dulo de Reporte?";

class AttendancePoleo : public testing::AttendanceEnv {
 protected:
  void SetUp() override {
    AttendanceEnv::SetUp();
    be = installHeadless();
    setBoxBackend(boxes->rec);  // boxes are recorded, not shown
    drv = std::make_unique<Driver>(be);
    drv->setTimeout(std::chrono::seconds(10));
  }
  void TearDown() override {
    closeDown(std::chrono::seconds(5));
    joinAllThreads();
    setBackend(nullptr);
    AttendanceEnv::TearDown();
  }
  void copyFixture(const std::string& name, const std::filesystem::path& to) {
    std::filesystem::copy_file(std::string(TQ_FIXTURES) + "/attendance/" + name, to,
                               std::filesystem::copy_options::overwrite_existing);
  }
  void exports() {
    copyFixture("RESUMEN.CSV", dir.path / "Data" / "RESUMEN.CSV");
    copyFixture("CHECADAS.CSV", dir.path / "Data" / "CHECADAS.CSV");
    copyFixture("ortavel.ini", dir.path / "ortavel.ini");
  }
  // Runs POLEO on its own thread and answers the confirmation.
  void poleo(const std::string& answer) {
    START([] { POLEO(); }, 0, "POLEO");
    ASSERT_TRUE(drv->waitWindow(kConfirma)) << drv->error() << drv->listing();
    if (answer.empty())
      ASSERT_TRUE(drv->closeWindow(kConfirma)) << drv->error();
    else
      ASSERT_TRUE(drv->press(kConfirma, answer)) << drv->error();
    ASSERT_TRUE(drv->waitEnd()) << drv->error() << drv->listing();
  }
  void expectFile(const std::string& name, const std::string& got) {
    std::string path = std::string(TQ_FIXTURES) + "/attendance/" + name;
    if (std::getenv("TQ_UPDATE_FIXTURES")) std::ofstream(path, std::ios::binary) << got;
    EXPECT_EQ(got, readAll(path)) << name;
  }

  std::shared_ptr<HeadlessBackend> be;
  std::unique_ptr<Driver> drv;
};

TEST_F(AttendancePoleo, AnsweringNoOrClosingChangesNothing) {
  exports();
  for (const char* answer : {"No", ""}) {
    SCOPED_TRACE(answer);
    W("INICIA", "", "", 0);
    GLO.FECINI = DATE(3, 1, 2024);
    GLO.FECFIN = DATE(3, 15, 2024);
    poleo(answer);
    EXPECT_EQ(logText(), (std::vector<std::string>{"INICIA,,", ",,", "POLEO,Inicia,", "POLEO,CANCELADO el PROCESO,",
                                                   "POLEO,Termina,", ",,"}));
    EXPECT_EQ(GLO.FECINI, DATE(3, 1, 2024));
    EXPECT_EQ(GLO.FECFIN, DATE(3, 15, 2024));
  }
}

TEST_F(AttendancePoleo, AMissingExportStopsTheRun) {
  poleo("Si");
  EXPECT_EQ(GLORUN.STATUS.clip(), "SALIR");
  auto l = logText();
  ASSERT_GE(l.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(l.end() - 3, l.end()),
            (std::vector<std::string>{"POLEO,CANCELADO el PROCESO,", "POLEO,Termina,", ",,"}));
  EXPECT_EQ(shown().size(), 2u);
  EXPECT_NE(dump(files::GENERALES)[0].find("FECINI=01/03/2024"), std::string::npos);

  // With the daily results but no punches the run ends after step 1, without "CANCELADO".
  copyFixture("RESUMEN.CSV", dir.path / "Data" / "RESUMEN.CSV");
  W("INICIA", "", "", 0);
  poleo("Si");
  EXPECT_EQ(GLORUN.STATUS.clip(), "SALIR");
  EXPECT_FALSE(logged("POLEO,CANCELADO el PROCESO,"));
  EXPECT_TRUE(logged("ProcesaRESUMEN,Termina,Glo:FecFin = 07/04/2024"));
  EXPECT_EQ(logText().back(), "ProcesaCInCOut,OpenFiles,NO CONTINUA con el proceso de Poleo, se detiene");
  EXPECT_NE(dump(files::GENERALES)[0].find("FECINI=01/04/2024 FECFIN=07/04/2024"), std::string::npos);
}

TEST_F(AttendancePoleo, ARunOverTheSampleExportsGivesTheExpectedFilesTwice) {
  exports();
  std::string resumen, cinout, bitacora;
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    W("INICIA", "", "", 0);
    poleo("Si");
    EXPECT_EQ(GLORUN.STATUS.clip(), "OK");
    EXPECT_TRUE(shown().empty());
    std::string r = joined(dump(files::RESUMEN));
    std::string c = joined(dump(files::CINOUT));
    std::string g = joined(log());
    if (run == 1) {
      expectFile("poleo_resumen.txt", r);
      expectFile("poleo_cinout.txt", c);
      expectFile("poleo_log.txt", g);
      resumen = r, cinout = c, bitacora = g;
    } else {
      EXPECT_EQ(r, resumen);
      EXPECT_EQ(c, cinout);
      // The employee first met in the punches is on file now: its line is the only change.
      std::string added = "04/15/24,07:30,ProcesaCInCOut,ClasificaReg,no existe en clientes se da de alta al: 1003 NUEVO\n";
      ASSERT_NE(bitacora.find(added), std::string::npos);
      EXPECT_EQ(g, bitacora.erase(bitacora.find(added), added.size()));
    }
  }
  EXPECT_EQ(GLO.FECINI, DATE(4, 1, 2024));
  EXPECT_EQ(GLO.FECFIN, DATE(4, 7, 2024));
}

TEST_F(AttendancePoleo, CancellingStep3LetsTheLaterStepsRun) {
  exports();
  holdTimers(true);
  START([] { POLEO(); }, 0, "POLEO");
  ASSERT_TRUE(drv->waitWindow(kConfirma)) << drv->error();
  ASSERT_TRUE(drv->press(kConfirma, "Si")) << drv->error();
  for (const char* step : {"1/8 Procesa Resumen de Checadas", "2/8 Procesa Checadas fuera de horario"}) {
    ASSERT_TRUE(drv->waitWindow(step)) << drv->error() << drv->listing();
    while (drv->find(step)) {
      ASSERT_TRUE(drv->timer(step)) << drv->error();
      ASSERT_TRUE(drv->idle()) << drv->error();
    }
  }
  const char* step3 = "3/8 Carga en las checadas fuera de Horario";
  ASSERT_TRUE(drv->waitWindow(step3)) << drv->error() << drv->listing();
  ASSERT_TRUE(drv->press(step3, "Cancel")) << drv->error();
  holdTimers(false);
  ASSERT_TRUE(drv->waitEnd()) << drv->error() << drv->listing();
  EXPECT_EQ(GLORUN.STATUS.clip(), "OK");
  EXPECT_TRUE(logged("CargaCInCOut,Termina,"));
  EXPECT_TRUE(logged("MakePreNomina,Inicia,"));
  EXPECT_TRUE(logged("POLEO,,Glo:FecFin = 07/04/2024"));
  // Nothing of step 3 was done: no punch reached its day.
  for (const auto& r : dump(files::RESUMEN)) EXPECT_EQ(r.find("INVALIDOS"), std::string::npos) << r;
}

}  // namespace
}  // namespace tq
