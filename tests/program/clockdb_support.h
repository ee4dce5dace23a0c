// What the clock-database tests share: a working folder with the log and EMPLEADO, a real ODBC
// data source over a SQLite file shaped like the clock software's database, the headless
// backend with boxes recorded, and the log read back.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "clockdb/clockdb.h"
#include "clockdb/tables.h"
#include "data/dictionary.h"
#include "data/globals.h"
#include "runtime/core/datetime.h"
#include "runtime/core/error.h"
#include "runtime/files/odbc_source.h"
#include "runtime/files/share.h"
#include "data/openfile.h"
#include "runtime/os/clock.h"
#include "runtime/os/path.h"
#include "runtime/ui/app.h"
#include "runtime/ui/backend.h"
#include "runtime/ui/headless/headless.h"
#include "runtime/ui/thread.h"
#include "shell/log.h"
#include "tests/program/box_recorder.h"

namespace tq::testing {

class ClockDbEnv : public ::testing::Test {
 protected:
  void SetUp() override {
    setBackend(nullptr);
    boxes = std::make_unique<RecordBoxes>();
    std::filesystem::create_directories(dir.path / "Data");
    setWorkingFolder(dir.path.string());
    clearGlobals();
    GLO.DIR = ".";
    GLO.FIL = ".";
    GLO.DAT = ".\\Data";
    buildFileNames();
    setFixedClock(DATE(4, 15, 2024), makeTime(7, 30));
    setLogPath(".\\Data\\LOGTQ.TXT");
    W("INICIA", "", "", 0);
    files::CREATE(files::EMPLEADO);
    src.execFile(std::string(TQ_FIXTURES) + "/clockdb/schema.sql");
    setClockDataSource(src.name());
    be = installHeadless();
    setBoxBackend(boxes->rec);  // boxes are recorded, not shown
    drv = std::make_unique<Driver>(be);
    drv->setTimeout(std::chrono::seconds(10));
  }
  void TearDown() override {
    closeDown(std::chrono::seconds(5));
    joinAllThreads();
    setBackend(nullptr);
    for (files::File* f : files::dictionary())
      if (f->isOpen()) f->close();
    for (files::OdbcFile* f : {&files::USERINFO, &files::DEPARTMENTS, &files::SCHCLASS, &files::CHECKINOUT,
                               &files::CHECKINOUT_2011})
      if (f->isOpen()) f->close();
    USERINFO_USED = 0, DEPARTMENTS_USED = 0, SCHCLASS_USED = 0, CHECKINOUT_2011_USED = 0;
    EMPLEADO_USED = 0;
    setClockDataSource(CLOCK_DATA_SOURCE);
    setLogPath("");
    resetClock();
    boxes.reset();
    clearGlobals();
  }

  // Runs a procedure on a procedure thread of its own until it ends.
  void run(void (*procedure)()) {
    START(procedure);
    ASSERT_TRUE(drv->waitEnd()) << drv->error() << "\n"
                                << drv->dump();
  }

  // The log without each line's date and time.
  std::vector<std::string> logText() const {
    std::vector<std::string> out;
    for (const auto& l : crlfLines(readAll(dir / "Data/LOGTQ.TXT"))) out.push_back(l.size() > 15 ? l.substr(15) : l);
    return out;
  }
  std::vector<ShownBox> shown() const { return boxes->rec->shown(); }

  TempFolder dir;
  TempDataSource src;
  std::unique_ptr<RecordBoxes> boxes;
  std::shared_ptr<HeadlessBackend> be;
  std::unique_ptr<Driver> drv;
};

}  // namespace tq::testing
