// The reports over the day records, run headless on a small seeded folder: employees, day
// records and the company record written through the file layer, the report started on a
// procedure thread, its pages read from the preview.
#pragma once
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "preview_support.h"
#include "data/dictionary.h"
#include "data/globals.h"
#include "runtime/core/datetime.h"
#include "runtime/core/error.h"
#include "runtime/files/share.h"
#include "runtime/os/path.h"
#include "runtime/report/pdf.h"
#include "runtime/report/preview.h"
#include "runtime/report/print.h"
#include "runtime/ui/backend.h"
#include "runtime/ui/headless/headless.h"
#include "runtime/ui/thread.h"
#include "tests/program/box_recorder.h"

namespace tq::testing {

struct Empleado {
  long emp;
  const char* nombres;
  const char* paterno;
  const char* materno;
  const char* depto = "";
  const char* puesto = "";
  double hora = 0;
};

// A day record of employee `emp`; the test fills in what it needs.
inline RESUMEN_RECORD day(long emp, Date fecha, const char* depto = "PRODUCCION") {
  RESUMEN_RECORD r;
  r.EMP = static_cast<std::int64_t>(emp);
  r.FECHA = fecha;
  r.DEPTO = depto;
  return r;
}

// The texts of one named item on a page, top to bottom.
inline std::vector<std::string> column(const PageImage& p, std::string_view name) {
  std::vector<std::string> out;
  for (const PageText* t : p.inReadingOrder())
    if (t->name == name) out.push_back(t->text);
  return out;
}

// The first text of a named item on the row of `anchor`.
inline const PageText* onRow(const PageImage& p, const PageText* anchor, std::string_view name) {
  if (!anchor) return nullptr;
  for (const PageText* t : p.row(anchor->y))
    if (t->name == name) return t;
  return nullptr;
}

class ResumenReports : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("TQ_PWHASH_LIMITS", "min", 1);
    be = std::make_shared<HeadlessBackend>();
    setBackend(be);
    drv = std::make_unique<Driver>(be);
    boxes = std::make_unique<RecordBoxes>();
    setWorkingFolder(dir.path.string());
    clearGlobals();
    GLO.FIL = ".";
    buildFileNames();
    clearPrintedJobs();
  }
  void TearDown() override {
    drv->waitEnd();
    holdTimers(false);
    joinAllThreads();
    for (files::File* f : files::dictionary())
      if (f->isOpen()) f->close();
    files::endThread();
    boxes.reset();
    setBackend(nullptr);
    clearGlobals();
  }

  void period(Date from, Date to) {
    GLO.FECINI = from;
    GLO.FECFIN = to;
  }
  void seedEmpleados(const std::vector<Empleado>& rows) {
    files::CREATE(files::EMPLEADO);
    ASSERT_EQ(ERRORCODE(), 0) << ERROR();
    files::OPEN(files::EMPLEADO, files::Exclusive);
    ASSERT_EQ(ERRORCODE(), 0) << ERROR();
    for (const Empleado& e : rows) {
      EMP = EMPLEADO_RECORD{};
      EMP.EMP = static_cast<std::int64_t>(e.emp);
      EMP.NOMBRES = e.nombres;
      EMP.NOMAPELLIDOPATERNO = e.paterno;
      EMP.NOMAPELLIDOMATERNO = e.materno;
      EMP.DEPTO = e.depto;
      EMP.PUESTO = e.puesto;
      EMP.SUELDO_PORHORA = Dec::fromDouble(e.hora);
      files::ADD(files::EMPLEADO);
      ASSERT_EQ(ERRORCODE(), 0) << ERROR();
    }
    files::CLOSE(files::EMPLEADO);
  }
  void seedDias(const std::vector<RESUMEN_RECORD>& rows) {
    files::CREATE(files::RESUMEN);
    ASSERT_EQ(ERRORCODE(), 0) << ERROR();
    files::OPEN(files::RESUMEN, files::Exclusive);
    ASSERT_EQ(ERRORCODE(), 0) << ERROR();
    for (const RESUMEN_RECORD& r : rows) {
      RES = r;
      files::ADD(files::RESUMEN);
      ASSERT_EQ(ERRORCODE(), 0) << ERROR();
    }
    files::CLOSE(files::RESUMEN);
  }
  void seedCompany(const GENERALES_RECORD& g) {
    files::CREATE(files::GENERALES);
    ASSERT_EQ(ERRORCODE(), 0) << ERROR();
    files::OPEN(files::GENERALES, files::SharedAll);
    ASSERT_EQ(ERRORCODE(), 0) << ERROR();
    GEN = g;
    files::ADD(files::GENERALES);
    ASSERT_EQ(ERRORCODE(), 0) << ERROR();
    files::CLOSE(files::GENERALES);
  }
  // Makes the n-th stored day record unreadable.
  void damageDay(int rowid) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(files::RESUMEN.path().c_str(), &db), SQLITE_OK);
    std::string sql = "UPDATE RESUMEN SET rec = x'00' WHERE id = " + std::to_string(rowid);
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
  }

  void start(std::function<void()> report) {
    START([this, report] {
      report();
      response = GlobalResponse;
    });
  }
  std::vector<std::shared_ptr<const PageImage>> previewAll() { return previewAllPages(*drv); }
  // With TQ_LISTADO_PNG set to a folder, the pages are also written there as PNG files
  // (<name>-<page>.png), to look at the layout.
  static void savePng(const std::vector<std::shared_ptr<const PageImage>>& pages, const std::string& name) {
    const char* folder = std::getenv("TQ_LISTADO_PNG");
    if (!folder || !*folder) return;
    PageList list;
    for (const auto& p : pages) list.push_back(*p);
    for (std::size_t i = 1; i <= list.size(); ++i)
      writePng(list, static_cast<int>(i), std::string(folder) + "/" + name + "-" + std::to_string(i) + ".png", 110);
  }
  // Leaves the preview without printing and waits for the report to end.
  void exitPreview() {
    ASSERT_TRUE(drv->press("Report Preview", "E&xit")) << drv->error();
    ASSERT_TRUE(drv->waitEnd()) << drv->dump();
  }
  // Every text of a named item over all pages.
  static std::vector<std::string> all(const std::vector<std::shared_ptr<const PageImage>>& pages,
                                      std::string_view name) {
    std::vector<std::string> out;
    for (const auto& p : pages) {
      auto c = column(*p, name);
      out.insert(out.end(), c.begin(), c.end());
    }
    return out;
  }

  TempFolder dir;
  std::shared_ptr<HeadlessBackend> be;
  std::unique_ptr<Driver> drv;
  std::unique_ptr<RecordBoxes> boxes;
  std::atomic<LONG> response{-1};
};

}  // namespace tq::testing
