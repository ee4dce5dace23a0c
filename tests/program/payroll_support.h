// What the payroll tests share: a working folder laid out like an installation (INI file, Data
// folder, data files seeded through the file layer), the headless backend that plays the progress
// window, recorded boxes, and readable dumps of REGMOV and of the log.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "data/globals.h"
#include "data/dictionary.h"
#include "data/globals.h"
#include "payroll/payroll.h"
#include "runtime/core/datetime.h"
#include "runtime/core/error.h"
#include "runtime/core/picture.h"
#include "runtime/files/share.h"
#include "runtime/os/clock.h"
#include "runtime/os/path.h"
#include "runtime/ui/app.h"
#include "runtime/ui/backend.h"
#include "runtime/ui/headless/headless.h"
#include "runtime/ui/thread.h"
#include "shell/log.h"
#include "tests/program/box_recorder.h"

namespace tq::testing {

inline std::string payrollFixture(const std::string& name) {
  return readAll(std::string(TQ_FIXTURES) + "/payroll/" + name);
}

// A day record with the given first slot; the scheduled shift is 08:00-17:00.
struct DiaResumen {
  long emp;
  Date fecha;
  Time retardo = 0, anticipo = 0, extra = 0;
  const char* falta = "";
  int slot = 1;  // the slot the incidences go to
};

class PayrollEnv : public ::testing::Test {
 protected:
  void SetUp() override {
    be = std::make_shared<HeadlessBackend>();
    setBackend(be);
    drv = std::make_unique<Driver>(be);
    drv->setTimeout(std::chrono::seconds(20));
    boxes = std::make_unique<RecordBoxes>();
    std::filesystem::create_directories(dir.path / "Data");
    setWorkingFolder(dir.path.string());
    clearGlobals();
    GLO.DIR = ".";
    GLO.FIL = ".";
    GLO.DAT = ".\\Data";
    buildFileNames();
    GLO.FECINI = DATE(3, 1, 2026);
    GLO.FECFIN = DATE(3, 15, 2026);
    GLO.STATUS = "";
    GLO.PROCESO = "";
    setFixedClock(DATE(3, 20, 2026), makeTime(9, 15));
    setLogPath(".\\LOGTQ.TXT");
    W("INICIA", "", "", 0);
    files::CREATE(files::EMPLEADO);
    files::CREATE(files::RESUMEN);
    files::CREATE(files::PRENOM);
  }
  void TearDown() override {
    closeDown(std::chrono::seconds(5));
    joinAllThreads();
    for (files::File* f : files::dictionary())
      if (f->isOpen()) f->close();
    files::endThread();
    boxes.reset();
    setBackend(nullptr);
    resetClock();
    setLogPath("");
    clearGlobals();
  }

  // Runs a procedure on a procedure thread, as the frame would, until it has ended.
  void run(void (*procedure)()) {
    START(procedure);
    ASSERT_TRUE(drv->waitEnd()) << drv->error() << "\n"
                                << drv->dump();
  }

  // A fresh log and box record, for a second run in one test.
  void newRun() {
    W("INICIA", "", "", 0);
    boxes.reset();
    boxes = std::make_unique<RecordBoxes>();
  }

  // Runs the procedure with `f` held to a little more than its present size on the procedure's
  // thread, as a disk that fills part way through the run.
  void runOnAFullDisk(files::File& f, void (*procedure)()) {
    static files::File* file;
    static std::int64_t pages;
    static void (*proc)();
    file = &f;
    pages = static_cast<std::int64_t>(std::filesystem::file_size(f.path()) / 4096) + 2;
    proc = procedure;
    run([] {
      files::setMaxPagesForTests(*file, pages);
      proc();
    });
  }

  void seedResumen(const std::vector<DiaResumen>& dias) {
    files::OPEN(files::RESUMEN, files::Exclusive);
    ASSERT_EQ(ERRORCODE(), 0) << ERROR();
    for (const DiaResumen& d : dias) {
      RES = RESUMEN_RECORD{};
      RES.EMP = static_cast<std::int64_t>(d.emp);
      RES.FECHA = d.fecha;
      for (int s = 1; s <= 3; ++s) {
        RES.ENTRA[s] = makeTime(8, 0);
        RES.SALE[s] = makeTime(17, 0);
      }
      auto sl = static_cast<std::size_t>(d.slot);
      RES.RETARDO[sl] = d.retardo;
      RES.ANTICIPO[sl] = d.anticipo;
      RES.TIEMPOEXTRA[sl] = d.extra;
      RES.FALTA[sl] = d.falta;
      files::ADD(files::RESUMEN);
      ASSERT_EQ(ERRORCODE(), 0) << ERROR();
    }
    files::CLOSE(files::RESUMEN);
  }

  void seedPrenom(const std::vector<PRENOM_RECORD>& rows) {
    files::OPEN(files::PRENOM, files::Exclusive);
    ASSERT_EQ(ERRORCODE(), 0) << ERROR();
    for (const PRENOM_RECORD& r : rows) {
      PRE = r;
      files::ADD(files::PRENOM);
      ASSERT_EQ(ERRORCODE(), 0) << ERROR();
    }
    files::CLOSE(files::PRENOM);
  }

  // One line per movement in file order: EMP|TIPMOV|date|JUSTIFICACION|ENTRA|SALE|SNX|SN|MINSX|MINS.
  std::string regmovDump() {
    std::string out;
    files::OPEN(files::REGMOV, files::SharedRead);
    if (ERRORCODE() != 0) return "cannot open REGMOV: " + ERROR();
    files::SET(files::REGMOV);
    for (files::NEXT(files::REGMOV); ERRORCODE() == 0; files::NEXT(files::REGMOV)) {
      out += std::to_string(RMO.EMP.raw()) + "|" + RMO.TIPMOV.str() + "|" + FORMAT(Dec(RMO.FECHA), "@D6") + "|" +
             RMO.JUSTIFICACION.clip() + "|" + FORMAT(Dec(RMO.ENTRA), "@T01") + "|" + FORMAT(Dec(RMO.SALE), "@T01") +
             "|" + std::to_string(RMO.SNX) + "|" + std::to_string(RMO.SN) + "|" + std::to_string(RMO.MINSX.raw()) +
             "|" + std::to_string(RMO.MINS.raw()) + "\n";
    }
    files::CLOSE(files::REGMOV);
    return out;
  }

  // The log after its "INICIA" line, date and time taken off each line.
  std::string logText() {
    std::string out;
    bool first = true;
    for (const std::string& line : crlfLines(readAll(dir / "LOGTQ.TXT"))) {
      if (first) {
        first = false;
        continue;
      }
      out += line.size() >= 15 ? line.substr(15) : line;
      out += "\n";
    }
    return out;
  }

  void writeIni(const std::string& text) {
    std::ofstream(dir / "ortavel.ini", std::ios::binary) << text;
  }

  std::vector<std::string> stopTexts() const {
    std::vector<std::string> r;
    for (const ShownBox& b : boxes->rec->shown())
      if (b.stop) r.push_back(b.box.text);
    return r;
  }
  std::vector<std::string> messageTexts() const {
    std::vector<std::string> r;
    for (const ShownBox& b : boxes->rec->shown())
      if (!b.stop) r.push_back(b.box.text);
    return r;
  }

  TempFolder dir;
  std::shared_ptr<HeadlessBackend> be;
  std::unique_ptr<Driver> drv;
  std::unique_ptr<RecordBoxes> boxes;
};

}  // namespace tq::testing
