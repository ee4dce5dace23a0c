// The whole run through the headless backend: the confirmation, the steps' progress windows, the
// files and the log, compared with the expected files of tests/fixtures/attendance.
// TQ_UPDATE_FIXTURES=1 writes the expected files anew from what the run gives.
#include <gtest/gtest.h>
#include <shapefil.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "attendance/poleo.h"
#include "shell/demo.h"
#include "runtime/ui/app.h"
#include "runtime/ui/headless/headless.h"
#include "runtime/ui/thread.h"
#include "tests/program/attendance_support.h"
#include "runtime/core/literal.h"

namespace tq {
namespace {

using testing::dump;
using testing::joined;
using testing::readAll;

const std::string kConfirma = "¿Procesar la última información generada con el módulo de Reporte?"_t;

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
  // The sample exports and INI file; `prefix` picks another set ("todos_": every switch on).
  void exports(const std::string& prefix = "") {
    copyFixture(prefix + "RESUMEN.CSV", dir.path / "Data" / "RESUMEN.CSV");
    copyFixture(prefix + "CHECADAS.CSV", dir.path / "Data" / "CHECADAS.CSV");
    copyFixture(prefix + "ortavel.ini", dir.path / "ortavel.ini");
  }
  // The rows of the DBF table COMPENSA as another program reads them, one line each.
  std::string compensa() const {
    std::string path = (dir.path / "Data" / "COMPENSA.dbf").string();
    DBFHandle h = DBFOpen(path.c_str(), "rb");
    if (!h) return "(no table)\n";
    std::string out;
    for (int f = 0; f < DBFGetFieldCount(h); ++f) {
      char name[12] = {};
      int width = 0, decimals = 0;
      DBFFieldType t = DBFGetFieldInfo(h, f, name, &width, &decimals);
      out += std::string(f ? ";" : "") + name + ":" + (t == FTString ? "C" : "N") + std::to_string(width) + "." +
             std::to_string(decimals);
    }
    out += "\n";
    for (int i = 0; i < DBFGetRecordCount(h); ++i) {
      for (int f = 0; f < DBFGetFieldCount(h); ++f) out += std::string(f ? ";" : "") + DBFReadStringAttribute(h, i, f);
      out += "\n";
    }
    DBFClose(h);
    return out;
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
  EXPECT_EQ(GLO.STATUS.clip(), "SALIR");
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
  EXPECT_EQ(GLO.STATUS.clip(), "SALIR");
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
    EXPECT_EQ(GLO.STATUS.clip(), "OK");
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

// Every switch on, over exports that reach each step: pairs of out-of-schedule punches on
// scheduled and unscheduled days, a second slot, overtime past the weekly allowance and on a
// Saturday, lateness, early leaving, missing punches and six exception codes for one employee.
// The employee number is also in the name column, as EnNombreTieneCveEmp expects.
TEST_F(AttendancePoleo, ARunWithEverySwitchOnGivesTheExpectedFilesTwice) {
  exports("todos_");
  // One employee already in the catalogue with its surnames: COMPENSA takes its name from them.
  // The others are added by the run with their first names only, so their COMPENSA name is blank.
  files::OPEN(files::EMPLEADO, files::SharedAll);
  EMP = EMPLEADO_RECORD{};
  EMP.EMP = 1001;
  EMP.NOMAPELLIDOPATERNO = "PEREZ";
  EMP.NOMAPELLIDOMATERNO = "GARCIA DE LA FUENTE";
  EMP.NOMBRES = "ANA";
  EMP.EMPRESA = 1;
  files::ADD(files::EMPLEADO);
  ASSERT_EQ(ERRORCODE(), 0) << ERROR();
  files::CLOSE(files::EMPLEADO);
  std::vector<std::string> first;
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    W("INICIA", "", "", 0);
    poleo("Si");
    EXPECT_EQ(GLO.STATUS.clip(), "OK");
    EXPECT_TRUE(shown().empty());
    std::vector<std::string> got{joined(dump(files::RESUMEN)), joined(dump(files::CINOUT)),
                                 joined(dump(files::PRENOM)), joined(dump(files::EXCEPCION)), compensa(),
                                 joined(log())};
    if (run == 1) {
      const char* names[] = {"todos_resumen.txt", "todos_cinout.txt", "todos_prenom.txt",
                             "todos_excepcion.txt", "todos_compensa.txt", "todos_log.txt"};
      for (std::size_t i = 0; i < got.size(); ++i) expectFile(names[i], got[i]);
      first = got;
    } else {
      // The same files again (the log only grows).
      for (std::size_t i = 0; i + 1 < got.size(); ++i) EXPECT_EQ(got[i], first[i]) << i;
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
  EXPECT_EQ(GLO.STATUS.clip(), "OK");
  EXPECT_TRUE(logged("CargaCInCOut,Termina,"));
  EXPECT_TRUE(logged("MakePreNomina,Inicia,"));
  EXPECT_TRUE(logged("POLEO,,Glo:FecFin = 07/04/2024"));
  // Nothing of step 3 was done: no punch reached its day.
  for (const auto& r : dump(files::RESUMEN)) EXPECT_EQ(r.find("INVALIDOS"), std::string::npos) << r;
}

// The program itself, started on a demo folder with the session runner: the start-up run
// answered "Si" leaves day records and period totals, as tqscan lists them.
class PoleoDemoSession : public ::testing::Test {
 protected:
  static std::string tool(const char* name) { return std::string(TQ_BUILD_DIR) + "/app/" + name; }
  static std::string script() {
    std::string here = __FILE__;
    return here.substr(0, here.rfind('/')) + "/scripts/poleo_demo.tqs";
  }
  // Runs `command` in the demo folder; its standard output and exit code.
  std::pair<std::string, int> run(const std::string& command) {
    std::string out;
    std::string full = "cd '" + dir.path.string() + "' && " + command + " 2>&1";
    FILE* p = popen(full.c_str(), "r");
    if (!p) return {"popen failed", -1};
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    int rc = pclose(p);
    return {out, WIFEXITED(rc) ? WEXITSTATUS(rc) : -1};
  }
  // The records tqscan lists for a data file (its CSV lines after the layout and the header).
  std::vector<std::string> records(const char* file) {
    auto [out, rc] = run("'" + tool("tqscan") + "' " + file);
    EXPECT_EQ(rc, 0) << out;
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);)
      if (!l.empty() && l[0] != '#') lines.push_back(l);
    if (!lines.empty()) lines.erase(lines.begin());
    return lines;
  }
  testing::TempFolder dir;
};

TEST_F(PoleoDemoSession, AnsweringSiAtStartUpFillsResumenAndPrenom) {
  ASSERT_TRUE(std::filesystem::exists(tool("tq"))) << tool("tq");
  clearGlobals();
  std::string error;
  ASSERT_TRUE(buildDemoFolder(dir.path.string(), error)) << error;
  clearGlobals();
  auto [out, rc] = run("'" + tool("tq") + "' --ui=headless --script='" + script() + "'");
  ASSERT_EQ(rc, 0) << out;

  std::string log = readAll((dir.path / "Data" / "LOGTQ.TXT").string());
  EXPECT_NE(log.find(",SubeExcepciones,Termina,"), std::string::npos) << log;
  EXPECT_EQ(log.find("CANCELADO el PROCESO"), std::string::npos) << log;
  EXPECT_EQ(log.find("Error al "), std::string::npos) << log;
  // The demo's exports: four employees over five days.
  auto resumen = records("RESUMEN.DB");
  EXPECT_EQ(resumen.size(), 20u) << out;
  auto prenom = records("PRENOM.DB");
  EXPECT_EQ(prenom.size(), 4u);
  for (const auto& l : prenom) EXPECT_TRUE(l.rfind("10", 0) == 0) << l;  // employees 101 to 104
}

}  // namespace
}  // namespace tq
