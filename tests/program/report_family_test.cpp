// The report family over a small test file: the progress window, the records per timer event,
// the pages handed to the preview, Exit (nothing printed, response 1), Print, Cancel (no
// preview, response 2) and the empty file.
#include "common/report.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>

#include "runtime/core/error.h"
#include "runtime/files/record.h"
#include "runtime/os/path.h"
#include "runtime/report/preview.h"
#include "runtime/report/print.h"
#include "runtime/ui/headless/headless.h"
#include "runtime/ui/thread.h"

namespace tq {
namespace {

using namespace tq::files;

// Prints a four-field staff file through runReport and follows it from the progress window to the
// preview, the printer or a cancel. The fixture makes the file in a temporary folder, fill() adds
// numbered records, and start() runs the report on its own thread while the test works the windows
// through the driver. The report thread leaves its outcome in result, response and run, which the
// tests read after waiting for the end or while the timers are held.
struct STAFF_RECORD {
  LONG NUM = 0;
  String<20> NAME;
  Decimal<9, 2> WAGE;
  Date HIRED = 0;
};
// Each thread has its own buffer: fill() writes the test thread's, and the report reads into that
// of its own thread.
thread_local STAFF_RECORD STF;
// The offsets follow the field sizes: 4 bytes for NUM, 20 for NAME, 5 for the packed WAGE and 4
// for HIRED, 33 in all. The progress test computes with that length.
const RecordDecl STAFF_DECL = declare<STAFF_RECORD>(
    "STAFF", "STF", 33,
    {F(0, "STF:NUM", &STAFF_RECORD::NUM), F(4, "STF:NAME", &STAFF_RECORD::NAME), F(24, "STF:WAGE", &STAFF_RECORD::WAGE),
     F(29, "STF:HIRED", &STAFF_RECORD::HIRED, DATE_)},
    {K("STF:KEYNUM", {"STF:NUM"}, 0)});
// The buffer's address is asked for through a function, so that the calling thread gets its own
// STF and not that of the thread that built the File.
File STAFF(
    STAFF_DECL, [] { return std::string("STAFF"); }, [] { return static_cast<void*>(&STF); });
const Key STF_KEYNUM(STAFF, "STF:KEYNUM");

thread_local String<30> LOC_LABEL;

// Describes the report. It has to be called on the thread that runs it, because the fields are
// bound to STF and LOC_LABEL, which are separate for each thread.
ReportMember staffReport() {
  ReportMember m;
  m.fileLabel = "STAFF";
  m.file = &STAFF;
  m.title = "Staff";
  m.recordsPerCycle = 2;
  m.layout.header = rpt::band(500)
                        .add(rpt::text("Staff List", {0, 0, 7500, 300}).size(14).bold().centered())
                        .add(rpt::text("Number", {0, 300, 800, 200}).right());
  m.layout.details.push_back(rpt::band(4000, "DETAIL")  // two to a page
                                 .add(rpt::field("@N9", {0, 0, 800, 250}).use(STF.NUM).right())
                                 .add(rpt::field("@s30", {1000, 0, 3000, 250}).use(LOC_LABEL))
                                 .add(rpt::field("@N9.2B", {4100, 0, 1000, 250}).use(STF.WAGE).right())
                                 .add(rpt::field("@D6B", {5200, 0, 1000, 250}).use(STF.HIRED))
                                 .add(rpt::hline(0, 260, 7500)));
  // Runs for each record before its line is printed. The label field was bound earlier, so it
  // shows the value set here: #EMP1 for the first record.
  m.beforeDetail = [] { LOC_LABEL = "#" + STF.NAME.clip(); };
  return m;
}

class ReportFamily : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/tq-reportfamily-XXXXXX";
    dir = ::mkdtemp(tmpl);
    setWorkingFolder(dir);
    CREATE(STAFF);
    ASSERT_EQ(ERRORCODE(), 0) << ERROR();
    be = installHeadless();
    driver = std::make_unique<Driver>(be);
    // The list of printed jobs outlives a test, so it is emptied before the checks on how many
    // there are.
    clearPrintedJobs();
    setPrintSink([](const PrintJob&) { return true; });  // a printer that takes every job
  }
  // Waits for the report and joins its thread before anything else, since that thread writes into
  // this fixture and uses the file. The folder goes last, once the file is closed.
  void TearDown() override {
    driver->waitEnd();
    joinAllThreads();
    setPrintSink(nullptr);
    if (STAFF.isOpen()) STAFF.close();
    endThread();
    std::filesystem::remove_all(dir);
  }
  // Adds records 1 to n with wages of 1000 times the number. Record 1 has no hire date and record
  // 2 no wage, so the blank form of each column can be checked separately.
  void fill(int n) {
    OPEN(STAFF, 0x42);
    for (int i = 1; i <= n; ++i) {
      STF = STAFF_RECORD{};
      STF.NUM = i;
      STF.NAME = "EMP" + std::to_string(i);
      STF.WAGE = i == 2 ? Dec(0) : Dec(1000 * i);
      STF.HIRED = i == 1 ? 0 : 81000 + i;
      ADD(STAFF);
      ASSERT_EQ(ERRORCODE(), 0) << ERROR();
    }
    CLOSE(STAFF);
  }
  void start() {
    START([this] {
      ReportMember m = staffReport();
      result = runReport(m, &run);
      response = GlobalResponse;
    });
  }
  std::string dir;
  std::shared_ptr<HeadlessBackend> be;
  std::unique_ptr<Driver> driver;
  ReportRun run;
  // Starts at -1, so a report that never got as far as setting them is not taken for one that
  // answered.
  std::atomic<LONG> result{-1}, response{-1};
};

TEST_F(ReportFamily, PagesGoToThePreviewAndExitPrintsNothing) {
  fill(5);
  start();
  Driver& d = *driver;
  auto w = d.waitWindow("Report Preview");
  ASSERT_TRUE(w) << d.error() << d.listing();
  // Five records at two to a page make three pages, the last with #EMP5 alone.
  EXPECT_EQ(d.text("Report Preview", "PREVIEW:PROMPT"), "Enter a page number from 1 to 3");
  auto pages = previewPages(w->state);
  ASSERT_EQ(pages.size(), 1u);
  const PageImage& p1 = *pages[0];
  ASSERT_NE(p1.find("Staff List"), nullptr) << p1.dump();
  ASSERT_NE(p1.find("#EMP1"), nullptr) << "the member's value computed before the detail";
  EXPECT_NE(p1.find("#EMP2"), nullptr);
  EXPECT_EQ(p1.find("#EMP3"), nullptr);
  // Record 1: no hire date; record 2: zero wage: both blank.
  auto row1 = p1.row(p1.find("#EMP1")->y);
  // Three texts instead of four, as the blank hire date prints nothing. In row 2 the wage is
  // missing instead, which moves the date into the third place.
  ASSERT_EQ(row1.size(), 3u) << p1.dump();
  EXPECT_EQ(row1[2]->text, "1,000.00");
  auto row2 = p1.row(p1.find("#EMP2")->y);
  ASSERT_EQ(row2.size(), 3u) << p1.dump();
  EXPECT_EQ(row2[2]->text, FORMAT(Dec(81002), "@D6"));

  ASSERT_TRUE(d.press("Report Preview", "PREVIEW:LAST"));
  ASSERT_TRUE(d.idle());
  w = d.find("Report Preview");
  pages = previewPages(w->state);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0]->number, 3);
  EXPECT_NE(pages[0]->find("#EMP5"), nullptr);

  ASSERT_TRUE(d.press("Report Preview", "E&xit"));
  ASSERT_TRUE(d.waitEnd()) << d.listing();
  EXPECT_EQ(result, RequestCompleted);
  // Leaving the preview without printing still counts as completed; only run.printed and the empty
  // job list tell it from a printed report.
  EXPECT_EQ(response, RequestCompleted);
  EXPECT_EQ(run.pages, 3u);
  EXPECT_FALSE(run.printed);
  EXPECT_TRUE(printedJobs().empty());
  EXPECT_FALSE(STAFF.isOpen()) << "the file is closed again";
  EXPECT_EQ(findPageImage("report-page:1:1"), nullptr);
}

TEST_F(ReportFamily, PrintSendsEveryPageToTheChosenPrinter) {
  fill(3);
  start();
  Driver& d = *driver;
  ASSERT_TRUE(d.waitWindow("Report Preview"));
  ASSERT_TRUE(d.press("Report Preview", "&Print"));
  ASSERT_TRUE(d.waitWindow("Printer Setup"));
  ASSERT_TRUE(d.answer("Office Laser"));
  ASSERT_TRUE(d.waitEnd());
  EXPECT_EQ(response, RequestCompleted);
  auto jobs = printedJobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].printer, "Office Laser");
  EXPECT_EQ(jobs[0].title, "Staff");
  ASSERT_EQ(jobs[0].pages->size(), 2u);
  EXPECT_NE((*jobs[0].pages)[1].find("#EMP3"), nullptr);
  EXPECT_TRUE(run.printed);
}

TEST_F(ReportFamily, ProgressSlicesAndCancelShowsNoPreview) {
  fill(8);
  holdTimers(true);
  start();
  Driver& d = *driver;
  auto w = d.waitWindow("Generating Report");
  ASSERT_TRUE(w) << d.listing();
  // The first record is read when the window opens: 1 of 8 records' bytes.
  EXPECT_EQ(d.text("Generating Report", "PROGRESS:PCTTEXT"), " 12% Completed");
  EXPECT_EQ(d.text("Generating Report", "PROGRESS:USERSTRING"), "");
  ASSERT_TRUE(d.timer("Generating Report"));  // two records printed, the third read
  ASSERT_TRUE(d.idle());
  EXPECT_EQ(d.text("Generating Report", "PROGRESS:PCTTEXT"), " 37% Completed");
  EXPECT_EQ(d.find("Generating Report")->state.find(PROGRESS_THERMOMETER)->number, 37);
  EXPECT_EQ(run.RECORDSTOPROCESS, 8 * 33);
  ASSERT_TRUE(d.press("Generating Report", "Cancel"));
  ASSERT_TRUE(d.waitEnd());
  holdTimers(false);
  EXPECT_EQ(response, RequestCancelled);
  EXPECT_EQ(run.pages, 0u) << "no preview";
  EXPECT_TRUE(printedJobs().empty());
}

TEST_F(ReportFamily, CloseBoxInTheMiddleIsACancel) {
  fill(8);
  holdTimers(true);
  start();
  Driver& d = *driver;
  ASSERT_TRUE(d.waitWindow("Generating Report"));
  ASSERT_TRUE(d.timer("Generating Report"));
  ASSERT_TRUE(d.closeWindow("Generating Report"));
  ASSERT_TRUE(d.waitEnd());
  holdTimers(false);
  EXPECT_EQ(response, RequestCancelled);
  EXPECT_EQ(run.pages, 0u);
}

// The file is created but not filled, so the report ends by itself with no window to answer, and
// its response is that of a cancel.
TEST_F(ReportFamily, EmptyFileOpensAndClosesTheWindowOnly) {
  start();
  ASSERT_TRUE(driver->waitEnd());
  EXPECT_EQ(response, RequestCancelled);
  EXPECT_EQ(run.pages, 0u);
  EXPECT_EQ(run.RECORDSTOPROCESS, 0);
}

TEST_F(ReportFamily, OneRecordOnePageWithoutNavigation) {
  fill(1);
  start();
  Driver& d = *driver;
  auto w = d.waitWindow("Report Preview");
  ASSERT_TRUE(w);
  EXPECT_EQ(previewPages(w->state).size(), 1u);
  EXPECT_TRUE(w->state.find(PREVIEW_NEXT)->disabled);
  EXPECT_TRUE(w->state.find(PREVIEW_PAGE)->disabled);
  ASSERT_TRUE(d.press("Report Preview", "E&xit"));
  ASSERT_TRUE(d.waitEnd());
  EXPECT_EQ(response, RequestCompleted);
  EXPECT_EQ(run.pages, 1u);
}

// With a key the progress is counted in records, 4, where reading without one would count 4 x 33 =
// 132 bytes. The limit of 25 records per cycle is more than the file holds, so one cycle reads it
// all. The member is changed before runReport, which is why start() is not used.
TEST_F(ReportFamily, KeyedMemberCountsRecords) {
  fill(4);
  START([this] {
    ReportMember m = staffReport();
    m.key = &STF_KEYNUM;
    m.recordsPerCycle = 25;
    result = runReport(m, &run);
    response = GlobalResponse;
  });
  ASSERT_TRUE(driver->waitWindow("Report Preview"));
  ASSERT_TRUE(driver->press("Report Preview", "E&xit"));
  ASSERT_TRUE(driver->waitEnd());
  EXPECT_EQ(run.RECORDSTOPROCESS, 4);
  EXPECT_EQ(run.RECORDSPROCESSED, 4);
  EXPECT_EQ(run.PERCENTPROGRESS, 100);
  EXPECT_EQ(run.pages, 2u);
}

}  // namespace
}  // namespace tq
