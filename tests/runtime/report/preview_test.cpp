// The print preview under the headless backend: the pages it shows, paging, the page jump,
// pages across and down, zoom, and how it closes (Print after the printer set-up, Exit).
#include "runtime/report/preview.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#include "runtime/report/print.h"
#include "runtime/ui/headless/headless.h"
#include "runtime/ui/thread.h"

namespace tq {
namespace {

// Builds pages by hand, without the layout engine. Page i has the number i and the single text
// "page i", so a test can tell from either which page it was given.
SharedPages numberedPages(int n) {
  auto pages = std::make_shared<PageList>();
  for (int i = 1; i <= n; ++i) {
    PageImage p;
    p.number = i;
    PageText t;
    t.text = "page " + std::to_string(i);
    p.texts.push_back(t);
    pages->push_back(p);
  }
  return pages;
}

std::string trimmed(std::string s) {
  // For a string of blanks only, find_first_not_of gives npos and erase removes everything, so the
  // result is empty.
  s.erase(0, s.find_first_not_of(' '));
  return s;
}

// Reads the numbers from the pages in the window's state, in the order the preview gives them, so
// the tests check what is displayed and not just the status text. With no preview window open the
// list is empty.
std::vector<int> shownNumbers(Driver& d) {
  std::vector<int> out;
  auto w = d.find("Report Preview");
  if (!w) return out;
  for (auto& p : previewPages(w->state)) out.push_back(p->number);
  return out;
}

// Runs PRINTPREVIEW in a thread of its own while the test drives the window through d. The backend
// is declared first because the driver is built from it. Both outcomes start at -1, meaning that
// the call has not returned yet, and they are atomic because the preview's thread writes them
// while the test reads.
struct PreviewRun {
  std::shared_ptr<HeadlessBackend> be = installHeadless();
  Driver d{be};
  std::vector<std::string> names;
  std::atomic<int> result{-1};
  std::atomic<int> response{-1};
  explicit PreviewRun(int pages) {
    names = registerPages(numberedPages(pages));
    // The lambda works on this object, so the object must outlive the thread. Tests wait for the
    // end before they compare the final values: response is stored after result.
    START([this] {
      result = PRINTPREVIEW(names) ? 1 : 0;
      response = GlobalResponse;
    });
  }
  ~PreviewRun() {
    // The order matters: the thread has to be over before its page names are released and the
    // members it writes to disappear.
    d.waitEnd();
    joinAllThreads();
    releasePages(names);
  }
  // Tells whether the control is disabled. A missing window or control also gives false.
  bool flag(int id) {
    auto w = d.find("Report Preview");
    const ControlState* c = w ? w->state.find(id) : nullptr;
    return c && c->disabled;
  }
};

TEST(Preview, PagingJumpingAndLayout) {
  PreviewRun run(5);
  Driver& d = run.d;
  ASSERT_TRUE(d.waitWindow("Report Preview")) << d.error();
  EXPECT_EQ(shownNumbers(d), std::vector<int>{1});
  EXPECT_EQ(d.text("Report Preview", "PREVIEW:PROMPT"), "Enter a page number from 1 to 5");
  EXPECT_EQ(d.text("Report Preview", "PREVIEW:STATUS"), "Page 1 of 5");
  // The first page has nothing before it, so only the way forward is open.
  EXPECT_TRUE(run.flag(PREVIEW_PREVIOUS));
  EXPECT_FALSE(run.flag(PREVIEW_NEXT));
  auto w = d.find("Report Preview");
  ASSERT_TRUE(w);
  auto page1 = previewPages(w->state);
  ASSERT_EQ(page1.size(), 1u);
  EXPECT_EQ(page1[0]->texts[0].text, "page 1");

  ASSERT_TRUE(d.press("Report Preview", "PREVIEW:NEXT")) << d.error();
  // The button is handled in the preview's thread; idle() comes before each check so that the
  // change has been made when the state is read.
  ASSERT_TRUE(d.idle());
  EXPECT_EQ(shownNumbers(d), std::vector<int>{2});
  EXPECT_FALSE(run.flag(PREVIEW_PREVIOUS));

  // Typing a number is enough to jump; no button is pressed after it.
  ASSERT_TRUE(d.type("Report Preview", "PREVIEW:PAGE", "4")) << d.error();
  ASSERT_TRUE(d.idle());
  EXPECT_EQ(shownNumbers(d), std::vector<int>{4});

  // Out of range: a beep, and the page shown stays.
  int beeps = run.be->beeps();
  ASSERT_TRUE(d.type("Report Preview", "PREVIEW:PAGE", "9"));
  ASSERT_TRUE(d.idle());
  EXPECT_EQ(shownNumbers(d), std::vector<int>{4});
  // Exactly one beep more than before the bad number, whatever was counted earlier.
  EXPECT_EQ(run.be->beeps(), beeps + 1);
  ASSERT_TRUE(d.press("Report Preview", "PREVIEW:PREVIOUS"));
  ASSERT_TRUE(d.idle());
  EXPECT_EQ(shownNumbers(d), std::vector<int>{3});
  // The page entry follows the buttons. Its text can be padded with blanks in front, hence
  // trimmed().
  EXPECT_EQ(trimmed(d.text("Report Preview", "PREVIEW:PAGE")), "3");

  // Two across, two down: four pages from the current one, cut at the last page.
  ASSERT_TRUE(d.type("Report Preview", "PREVIEW:ACROSS", "2"));
  ASSERT_TRUE(d.type("Report Preview", "PREVIEW:DOWN", "2"));
  ASSERT_TRUE(d.idle());
  EXPECT_EQ(shownNumbers(d), (std::vector<int>{3, 4, 5}));
  // The last page is already in view, so Next is disabled although the current page is 3.
  EXPECT_TRUE(run.flag(PREVIEW_NEXT));
  ASSERT_TRUE(d.press("Report Preview", "PREVIEW:FIRST"));
  ASSERT_TRUE(d.idle());
  EXPECT_EQ(shownNumbers(d), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(d.text("Report Preview", "PREVIEW:STATUS"), "Pages 1-4 of 5");
  ASSERT_TRUE(d.press("Report Preview", "&Next Page")) << d.error();  // the menu does the same
  ASSERT_TRUE(d.idle());
  // Next moves by a whole screen: from page 1 with four slots it goes to page 5, the only one
  // left.
  EXPECT_EQ(shownNumbers(d), std::vector<int>{5});

  // The slots sit side by side inside the page area and keep the page's proportions.
  w = d.find("Report Preview");
  const ControlState* s1 = w->state.find(PREVIEW_IMAGE1);
  ASSERT_TRUE(s1);
  EXPECT_FALSE(s1->hidden);
  // A letter page is 11 / 8.5 = 1.294 times as high as wide. The tolerance covers the rounding of
  // the slot to whole dialog units.
  EXPECT_NEAR(static_cast<double>(s1->at.h) / s1->at.w, 11.0 / 8.5, 0.02);
  // Slot ids are consecutive. Only page 5 is in view, so the second of the four slots is hidden.
  EXPECT_TRUE(w->state.find(PREVIEW_IMAGE1 + 1)->hidden);

  // Zoom to 100%: a letter page is 8.5 inches of 60 dialog units.
  ASSERT_TRUE(d.chooseItem("Report Preview", "PREVIEW:ZOOM", "100%")) << d.error();
  ASSERT_TRUE(d.idle());
  // The window is looked up again so that the sizes are those after the zoom.
  w = d.find("Report Preview");
  EXPECT_EQ(w->state.find(PREVIEW_IMAGE1)->at.w, 510);
  // Past the page area, the area scrolls: the page sits in it and reaches beyond it.
  const ControlState* area = w->state.find(PREVIEW_AREA);
  ASSERT_TRUE(area);
  EXPECT_TRUE(area->scrolls);
  EXPECT_EQ(w->state.find(PREVIEW_IMAGE1)->parent, PREVIEW_AREA);
  EXPECT_GT(w->state.find(PREVIEW_IMAGE1)->at.h, area->at.h);

  ASSERT_TRUE(d.press("Report Preview", "E&xit"));
  ASSERT_TRUE(d.waitEnd());
  // Leaving without printing counts as false with a cancelled response.
  EXPECT_EQ(run.result, 0);
  EXPECT_EQ(run.response, RequestCancelled);
}

TEST(Preview, OnePageDisablesNavigation) {
  PreviewRun run(1);
  ASSERT_TRUE(run.d.waitWindow("Report Preview"));
  // With one page there is nowhere to go, so even the page entry is disabled. Printing stays
  // possible.
  for (int id : {PREVIEW_FIRST, PREVIEW_PREVIOUS, PREVIEW_NEXT, PREVIEW_LAST, PREVIEW_PAGE})
    EXPECT_TRUE(run.flag(id)) << id;
  EXPECT_FALSE(run.flag(PREVIEW_PRINT));
  ASSERT_TRUE(run.d.closeWindow("Report Preview"));  // the close box is Exit
  ASSERT_TRUE(run.d.waitEnd());
  EXPECT_EQ(run.result, 0);
}

TEST(Preview, PrintAsksForThePrinterFirst) {
  PreviewRun run(2);
  Driver& d = run.d;
  ASSERT_TRUE(d.waitWindow("Report Preview"));
  ASSERT_TRUE(d.press("Report Preview", "&Print"));
  ASSERT_TRUE(d.waitWindow("Printer Setup")) << d.listing();
  ASSERT_TRUE(d.answer("Cancel"));  // no printer chosen: the preview stays
  ASSERT_TRUE(d.waitWindow("Report Preview"));
  // Still -1: the call has not returned, so cancelling the printer choice did not end the preview.
  EXPECT_EQ(run.result, -1);
  ASSERT_TRUE(d.press("Report Preview", "&Print"));
  ASSERT_TRUE(d.waitWindow("Printer Setup"));
  ASSERT_TRUE(d.answer("Office Laser"));
  ASSERT_TRUE(d.waitEnd());
  EXPECT_EQ(run.result, 1);
  EXPECT_EQ(run.response, RequestCompleted);
  // The printer picked in the set-up has become the current one.
  EXPECT_EQ(currentPrinter(), "Office Laser");
}

TEST(Preview, NoPagesNoWindow) {
  // Cleared first, so that the value checked below must come from this call. No backend is
  // installed here, as an empty list needs no window.
  GlobalResponse = 0;
  EXPECT_FALSE(PRINTPREVIEW({}));
  EXPECT_EQ(GlobalResponse, RequestCancelled);
}

TEST(Print, JobsAreRecordedAndPdfPrintersWriteFiles) {
  // The record of jobs outlives a single test, so it is emptied before and after.
  clearPrintedJobs();
  auto pages = numberedPages(2);
  std::string why;
  EXPECT_FALSE(printPages(nullptr, "X", {}, &why));
  EXPECT_FALSE(why.empty());
  // Emptied so that the next message can only come from the next call.
  why.clear();
  EXPECT_FALSE(printPages(pages, "Office Laser", "Reporte", &why)) << "no sink is no printer";
  EXPECT_NE(why.find("No printer"), std::string::npos) << why;
  int printed = 0;
  // The sink stands in for the printer, and its return value says whether the job went through. It
  // refers to the local counter, so it has to be removed before this test returns.
  setPrintSink([&](const PrintJob& j) {
    printed += static_cast<int>(j.pages->size());
    return j.printer != "Broken";
  });
  EXPECT_TRUE(printPages(pages, "Office Laser", "Reporte"));
  EXPECT_FALSE(printPages(pages, "Broken", {}, &why));
  // The message names the printer that failed.
  EXPECT_NE(why.find("\"Broken\""), std::string::npos) << why;
  setPrintSink(nullptr);
  // Both jobs reached the sink with two pages each, the refused one included, while only the first
  // is on record.
  EXPECT_EQ(printed, 4);
  auto jobs = printedJobs();
  ASSERT_EQ(jobs.size(), 1u) << "only what printed is recorded";
  EXPECT_EQ(jobs[0].printer, "Office Laser");
  EXPECT_EQ(jobs[0].title, "Reporte");
  EXPECT_EQ(jobs[0].pages->size(), 2u);
  // A printer that is a PDF file name gets the pages as PDF.
  std::string pdf = (std::filesystem::temp_directory_path() / ("tq_print_" + std::to_string(::getpid()) + ".pdf")).string();
  // No sink is set any more, so this success shows that a PDF file name does not need one. The
  // process id in the name keeps runs side by side from writing the same file.
  EXPECT_TRUE(printPages(pages, pdf));
  std::ifstream in(pdf, std::ios::binary);
  // Starts as eight zero bytes, so a missing or short file fails the comparison.
  std::string head(8, '\0');
  in.read(head.data(), 8);
  EXPECT_EQ(head, "%PDF-1.4");
  std::filesystem::remove(pdf);
  clearPrintedJobs();
}

}  // namespace
}  // namespace tq
