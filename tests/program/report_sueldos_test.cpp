// The salary report over a small employee file seeded through the file layer: its columns and
// pictures, one page for one record, page breaks in file order, Cancel, Exit and a read error in
// the middle of the pass.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "preview_support.h"
#include "catalog/catalog.h"
#include "data/dictionary.h"
#include "data/globals.h"
#include "runtime/core/datetime.h"
#include "runtime/core/error.h"
#include "runtime/files/share.h"
#include "runtime/os/path.h"
#include "runtime/report/preview.h"
#include "runtime/report/print.h"
#include "runtime/ui/backend.h"
#include "runtime/ui/headless/headless.h"
#include "runtime/ui/thread.h"
#include "tests/program/box_recorder.h"

namespace tq {
namespace {

using testing::RecordBoxes;
using testing::TempFolder;

// One row for seed(). The first four fields have no default, so each row gives them; the rest fall
// back to empty text or zero, which makes {70, "E", "P", "M"} an employee without wages or hire
// date.
struct Empleado {
  long emp;
  const char* nombres;
  const char* paterno;
  const char* materno;
  const char* corto = "";
  Date alta = 0;
  double mensual = 0, diario = 0, hora = 0, quincenal = 0;
  const char* depto = "";
  const char* puesto = "";
};

// The texts a page shows for one named item, top to bottom.
std::vector<std::string> column(const PageImage& p, std::string_view name) {
  // A field that prints blank leaves no entry here, so the size counts only the rows where the
  // item shows: two employees with one hire date between them give a single text.
  std::vector<std::string> out;
  for (const PageText* t : p.inReadingOrder())
    if (t->name == name) out.push_back(t->text);
  return out;
}

// Each test gets its own temporary folder, a headless backend and an empty employee file. The
// report runs on a program thread begun by start(), while the test thread works its windows
// through the driver. Globals, print sink and backend belong to the whole process, so SetUp sets
// them and TearDown puts them back.
class SalaryReport : public ::testing::Test {
 protected:
  // The order matters: the working folder comes before the file names are built, and GLO.FIL is
  // filled in after clearGlobals(), which would wipe it.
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
    setPrintSink([](const PrintJob&) { return true; });  // a printer that takes every job
    // Created here without rows, so seed() only has to open it, and a test that never seeds runs
    // the report over an empty file.
    files::CREATE(files::EMPLEADO);
    ASSERT_EQ(ERRORCODE(), 0) << ERROR();
  }
  // The report has to be finished before anything it uses goes away, so this waits for it, lets
  // held timers run again and joins the threads, and only then closes files, drops the backend and
  // clears the globals.
  void TearDown() override {
    drv->waitEnd();
    holdTimers(false);
    joinAllThreads();
    for (files::File* f : files::dictionary())
      if (f->isOpen()) f->close();
    files::endThread();
    boxes.reset();
    setPrintSink(nullptr);
    setBackend(nullptr);
    clearGlobals();
  }

  // Adds the rows in the order given, which is the order the report later prints them. The file is
  // closed again at the end so that the report opens it itself. A failed ASSERT in here leaves
  // only this helper, not the calling test.
  void seed(const std::vector<Empleado>& rows) {
    files::OPEN(files::EMPLEADO, files::Exclusive);
    ASSERT_EQ(ERRORCODE(), 0) << ERROR();
    for (const Empleado& e : rows) {
      // Starts from an empty record so that no value of the previous row is carried into this one.
      EMP = EMPLEADO_RECORD{};
      EMP.EMP = static_cast<std::int64_t>(e.emp);
      EMP.NOMBRES = e.nombres;
      EMP.NOMAPELLIDOPATERNO = e.paterno;
      EMP.NOMAPELLIDOMATERNO = e.materno;
      EMP.NOMBRE_CORTO = e.corto;
      EMP.FECALTA = e.alta;
      EMP.SUELDO_MENSUAL = Dec::fromDouble(e.mensual);
      EMP.SUELDO_DIARIO = Dec::fromDouble(e.diario);
      EMP.SUELDO_PORHORA = Dec::fromDouble(e.hora);
      EMP.SUELDO_QUINCENAL = Dec::fromDouble(e.quincenal);
      EMP.DEPTO = e.depto;
      EMP.PUESTO = e.puesto;
      files::ADD(files::EMPLEADO);
      ASSERT_EQ(ERRORCODE(), 0) << ERROR();
    }
    files::CLOSE(files::EMPLEADO);
  }
  // Numbers go down while the file grows: n = 3 writes 30, 20, 10. File order and number order
  // therefore differ, and a test can tell which one the report follows.
  void seedNumbers(int n) {
    std::vector<Empleado> rows;
    for (int i = n; i >= 1; --i) rows.push_back({i * 10, "E", "P", "M"});
    seed(rows);
  }

  // Returns without waiting for the report. The response is copied on the report's own thread as
  // its last step, so a test reads it only after waitEnd().
  void start() {
    START([this] {
      REPORTEMPLEADOSSUELDOS();
      response = GlobalResponse;
    });
  }
  std::vector<std::shared_ptr<const PageImage>> previewAll() { return previewAllPages(*drv); }

  TempFolder dir;
  std::shared_ptr<HeadlessBackend> be;
  std::unique_ptr<Driver> drv;
  std::unique_ptr<RecordBoxes> boxes;
  // Atomic because one thread writes it and another reads it; -1 stands until a report has
  // returned.
  std::atomic<LONG> response{-1};
};

TEST_F(SalaryReport, ColumnsAndPicturesBlankZeroWagesAndMissingDates) {
  // The first row fills every column and the second leaves all but the number and two names empty.
  // DATE takes month, day, year, so DATE(3, 5, 2019) is 5 March and prints as 05/03/2019.
  seed({{1234, "JUAN CARLOS", "PEREZ", "LOPEZ", "JUANCHO", DATE(3, 5, 2019), 12345.67, 411.52, 51.44, 6172.84,
         "PRODUCCION", "OPERADOR DE PRENSA"},
        {7, "ANA", "RUIZ", "", "", 0, 0, 0, 0, 0, "", ""}});
  start();
  auto w = drv->waitWindow("Report Preview");
  ASSERT_TRUE(w) << drv->error() << drv->listing();
  auto pages = previewPages(w->state);
  ASSERT_EQ(pages.size(), 1u);
  const PageImage& p = *pages[0];
  for (const char* t : {"Reporte de Sueldos", "Empleado", "Nombre Corto", "Nombre Completo del Empleado", "Fec Alta"})
    EXPECT_NE(p.find(t), nullptr) << t << "\n"
                                  << p.dump();

  EXPECT_EQ(column(p, "EMP:EMP"), (std::vector<std::string>{"1,234", "7"}));
  EXPECT_EQ(column(p, "EMP:NOMBRE_CORTO"), (std::vector<std::string>{"JUANCHO"}));
  // The empty second surname of ANA RUIZ must leave no trailing blank in the joined name.
  EXPECT_EQ(column(p, "LOC:NOMBRE"), (std::vector<std::string>{"JUAN CARLOS PEREZ LOPEZ", "ANA RUIZ"}));
  EXPECT_EQ(column(p, "EMP:FECALTA"), (std::vector<std::string>{"05/03/2019"})) << "dd/mm/yyyy; no date prints blank";
  EXPECT_EQ(column(p, "EMP:SUELDO_MENSUAL"), (std::vector<std::string>{"12,345.67"})) << "zero wages print blank";
  EXPECT_EQ(column(p, "EMP:SUELDO_DIARIO"), (std::vector<std::string>{"411.52"}));
  EXPECT_EQ(column(p, "EMP:SUELDO_PORHORA"), (std::vector<std::string>{"51.44"}));
  EXPECT_EQ(column(p, "EMP:SUELDO_QUINCENAL"), (std::vector<std::string>{"6,172.84"}));
  EXPECT_EQ(column(p, "EMP:DEPTO"), (std::vector<std::string>{"PRODUCCION"}));
  EXPECT_EQ(column(p, "EMP:PUESTO"), (std::vector<std::string>{"OPERADOR DE PRENSA"}));
  // The wages line sits under the name line of the same employee, and a line closes each detail.
  const PageText* name = p.find("JUAN CARLOS PEREZ LOPEZ");
  const PageText* wage = p.find("12,345.67");
  ASSERT_TRUE(name && wage);
  // y grows down the page, so the greater value is the lower line.
  EXPECT_GT(wage->y, name->y);
  EXPECT_LT(wage->y, p.find("ANA RUIZ")->y);
  EXPECT_GE(p.lines.size(), 3u) << "the heading's rule and one line under each detail";

  // Exit: nothing printed, and the caller still gets response 1.
  ASSERT_TRUE(drv->press("Report Preview", "E&xit"));
  ASSERT_TRUE(drv->waitEnd()) << drv->dump();
  EXPECT_EQ(response, RequestCompleted);
  EXPECT_TRUE(printedJobs().empty());
  EXPECT_FALSE(files::EMPLEADO.isOpen()) << "counted out and closed";
  EXPECT_EQ(EMPLEADO_USED.load(), 0);
}

TEST_F(SalaryReport, OneRecordIsOnePageWithoutNavigation) {
  seedNumbers(1);
  start();
  auto w = drv->waitWindow("Report Preview");
  ASSERT_TRUE(w) << drv->error();
  EXPECT_EQ(previewPages(w->state).size(), 1u);
  EXPECT_EQ(drv->text("Report Preview", "PREVIEW:PROMPT"), "Enter a page number from 1 to 1");
  EXPECT_TRUE(w->state.find(PREVIEW_NEXT)->disabled);
  ASSERT_TRUE(drv->press("Report Preview", "&Print"));
  ASSERT_TRUE(drv->waitWindow("Printer Setup"));
  ASSERT_TRUE(drv->answer("Oficina"));
  ASSERT_TRUE(drv->waitEnd());
  EXPECT_EQ(response, RequestCompleted);
  auto jobs = printedJobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].pages->size(), 1u);
  EXPECT_EQ(jobs[0].title, "Reporte de Sueldos");
}

// Both cases end alike: one box naming the reason, no recorded job, and a completed response,
// since the report itself did its work.
TEST_F(SalaryReport, APrintThatCannotBeDoneIsToldAndNeverRecordedAsPrinted) {
  struct Case {
    const char* what;
    PrintSink sink;
    const char* told;
  } cases[] = {
      {"no printer at all", nullptr, "No printer is available"},
      {"the printer refuses", [](const PrintJob&) { return false; }, "\"Oficina\" did not accept"},
  };
  // Seeded once, outside the loop, because seeding again would add the same employee a second
  // time.
  seedNumbers(1);
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    setPrintSink(c.sink);
    // Drops the box of the previous case; otherwise the second pass would count two.
    boxes->rec->clear();
    start();
    ASSERT_TRUE(drv->waitWindow("Report Preview")) << drv->error();
    ASSERT_TRUE(drv->press("Report Preview", "&Print"));
    ASSERT_TRUE(drv->waitWindow("Printer Setup"));
    ASSERT_TRUE(drv->answer("Oficina"));
    ASSERT_TRUE(drv->waitEnd());
    EXPECT_EQ(response, RequestCompleted) << "the pass itself ran to its end";
    EXPECT_TRUE(printedJobs().empty());
    auto shown = boxes->rec->shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].box.text.find(c.told), std::string::npos) << shown[0].box.text;
  }
}

TEST_F(SalaryReport, PagesBreakInFileOrderWithTheHeadingsOnEveryPage) {
  seedNumbers(50);  // written from 500 down to 10
  start();
  auto pages = previewAll();
  ASSERT_EQ(pages.size(), 3u) << drv->error();
  std::vector<std::string> all;
  for (const auto& p : pages) {
    EXPECT_NE(p->find("Reporte de Sueldos"), nullptr) << "page " << p->number;
    EXPECT_NE(p->find("Fec Alta"), nullptr);
    auto nums = column(*p, "EMP:EMP");
    EXPECT_FALSE(nums.empty());
    all.insert(all.end(), nums.begin(), nums.end());
    // Every detail fits on its page, above the footer.
    for (const PageText& t : p->texts) EXPECT_LT(t.y + t.h, p->height - 500);
  }
  ASSERT_EQ(all.size(), 50u) << "each employee once";
  EXPECT_EQ(all.front(), "500");
  EXPECT_EQ(all.back(), "10");
  // The first two pages are both full and must hold the same number of employees. The third takes
  // what is left, so it is not compared.
  EXPECT_EQ(column(*pages[0], "EMP:EMP").size(), column(*pages[1], "EMP:EMP").size());
  ASSERT_TRUE(drv->press("Report Preview", "E&xit"));
  ASSERT_TRUE(drv->waitEnd());
  EXPECT_EQ(response, RequestCompleted);
}

TEST_F(SalaryReport, CancelShowsNoPreviewAndPrintsNothing) {
  seedNumbers(5);
  // The pass moves on with the progress window's timer. Holding it keeps that window open until
  // Cancel is pressed; TearDown lifts the hold.
  holdTimers(true);
  start();
  ASSERT_TRUE(drv->waitWindow("Generating Report")) << drv->listing();
  ASSERT_TRUE(drv->press("Generating Report", "Cancel"));
  ASSERT_TRUE(drv->waitEnd());
  EXPECT_EQ(response, RequestCancelled);
  EXPECT_FALSE(drv->find("Report Preview"));
  EXPECT_TRUE(printedJobs().empty());
  EXPECT_EQ(EMPLEADO_USED.load(), 0);
}

// No rows means no pages: the report ends by itself with the cancelled response and without a
// message box.
TEST_F(SalaryReport, EmptyFileGivesNoPreview) {
  start();
  ASSERT_TRUE(drv->waitEnd());
  EXPECT_EQ(response, RequestCancelled);
  EXPECT_TRUE(boxes->rec->shown().empty());
}

TEST_F(SalaryReport, ReadErrorMidPassWarnsThenPreviewsThePagesSoFar) {
  seedNumbers(30);
  // Damage the 27th record so that reading it fails.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(files::EMPLEADO.path().c_str(), &db), SQLITE_OK);
  // Ids follow the order of adding, so id 27 is employee 40 (300 is the first, each next one 10
  // less). The one-byte body cannot be read back as a record.
  ASSERT_EQ(sqlite3_exec(db, "UPDATE EMPLEADO SET rec = x'00' WHERE id = 27", nullptr, nullptr, nullptr), SQLITE_OK);
  // Closed before the report starts, so this direct connection is not left open beside the file
  // layer's own.
  sqlite3_close(db);

  start();
  auto pages = previewAll();
  ASSERT_FALSE(pages.empty()) << drv->error() << drv->dump();
  std::size_t printed = 0;
  // Summed over the pages, since the 26 employees may take more than one.
  for (const auto& p : pages) printed += column(*p, "EMP:EMP").size();
  EXPECT_EQ(printed, 26u) << "the records before the damaged one";
  auto shown = boxes->rec->shown();
  // One box only: the pass stops at the first failed read instead of going on to the 28th record.
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].box.caption, "Record Retrieval Error");
  EXPECT_NE(shown[0].box.text.find("EMPLEADO"), std::string::npos) << shown[0].box.text;
  ASSERT_TRUE(drv->press("Report Preview", "E&xit"));
  ASSERT_TRUE(drv->waitEnd());
  EXPECT_EQ(response, RequestCompleted);
}

}  // namespace
}  // namespace tq
