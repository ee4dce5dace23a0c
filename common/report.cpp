// The report family's pass, progress window and hand-over to the print preview.
#include "common/report.h"

#include <algorithm>

#include "data/warnings.h"
#include "runtime/core/error.h"
#include "runtime/core/picture.h"
#include "runtime/report/preview.h"
#include "runtime/report/print.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/thread.h"
#include "runtime/ui/window.h"

namespace tq {

namespace {

constexpr int kEndOfFile = 33;

WindowDef progressWindow() {
  return ui::dialog("Progress...", {0, 0, 142, 59})
      .centered()
      .timer(1)
      .add(ui::progress(PROGRESS_THERMOMETER, {15, 15, 111, 12}).range(0, 100).named("PROGRESS:THERMOMETER"))
      .add(ui::string(PROGRESS_USERSTRING, "", {0, 3, 141, 10}).centered().named("PROGRESS:USERSTRING"))
      .add(ui::string(PROGRESS_PCTTEXT, "", {0, 30, 141, 10}).centered().named("PROGRESS:PCTTEXT"))
      .add(ui::button(PROGRESS_CANCEL, "Cancel", {45, 42, 50, 15}).named("PROGRESS:CANCEL"));
}

struct Pass {
  ReportMember& m;
  ReportRun& s;
  Window& w;

  // GETNEXTRECORD: the next record of the view that the member takes, and the progress it makes.
  void getNextRecord() {
    // Goes round again for a filtered record (status 2). readOne() has counted it by then, so the
    // progress bar moves over filtered records as well.
    for (;;) {
      readOne();
      if (s.LOCALRESPONSE != 1 || !m.validate) return;
      BYTE status = m.validate();
      // validateRecord() turns this 2 into RECORDSTATUS 1, the same path as the end of the file.
      // As readError stays false, a range that ends after some records still completes with
      // response 1.
      if (status == 1) s.LOCALRESPONSE = 2;  // out of range: the pass is over
      if (status != 2) return;
    }
  }
  void readOne() {
    NEXT(*m.file);
    if (ERRORCODE() != 0) {
      if (ERRORCODE() != kEndOfFile) {
        STANDARDWARNING(35, m.fileLabel);
        s.readError = true;
      }
      s.LOCALRESPONSE = 2;
      return;
    }
    s.LOCALRESPONSE = 1;
    s.RECORDSPROCESSED += m.key ? 1 : static_cast<LONG>(m.file->decl().recordSize());
    if (s.PERCENTPROGRESS < 100) {
      // Widened before multiplying: 30,000,000 bytes times 100 does not fit in 32 bits. A total of
      // 0 shows 100 at once, and the minimum below keeps the value within a BYTE.
      long long pct = s.RECORDSTOPROCESS > 0 ? static_cast<long long>(s.RECORDSPROCESSED) * 100 / s.RECORDSTOPROCESS : 100;
      s.PERCENTPROGRESS = static_cast<BYTE>(std::min<long long>(pct, 100));
      if (s.PERCENTPROGRESS != w.value(PROGRESS_THERMOMETER)) {
        w.setValue(PROGRESS_THERMOMETER, s.PERCENTPROGRESS);
        w.setText(PROGRESS_PCTTEXT, FORMAT(Dec(s.PERCENTPROGRESS), "@n3") + "% Completed");
        w.display();
      }
    }
  }
  // VALIDATERECORD: out of range when nothing was read.
  void validateRecord() { s.RECORDSTATUS = s.LOCALRESPONSE == 2 ? 1 : 0; }
};

}  // namespace

LONG runReport(ReportMember& m, ReportRun* state) {
  ReportRun local;
  ReportRun& s = state ? *state : local;
  // Clears what a caller's state object still holds from an earlier run.
  s = ReportRun{};
  GlobalRequest = 0;
  GlobalResponse = 0;
  if (!m.file) {
    GlobalResponse = RequestCancelled;
    return GlobalResponse;
  }

  bool openedHere = false;
  bool opened = true;
  if (m.openFiles) {
    opened = m.openFiles();
  } else if (!m.file->isOpen()) {
    OPEN(*m.file, 0x42);
    opened = ERRORCODE() == 0;
    // Remembers who opened the file: one that was already open stays open at the end, unless the
    // member supplies its own closeFiles.
    openedHere = opened;
  }
  if (!opened) {
    GlobalResponse = RequestCancelled;
    return GlobalResponse;
  }
  auto closeFiles = [&] {
    if (m.closeFiles) m.closeFiles();
    else if (openedHere) CLOSE(*m.file);
  };

  // The total must be in the unit readOne() adds up: records with a key, bytes without one.
  s.RECORDSTOPROCESS = static_cast<LONG>(m.key ? RECORDS(*m.file) : BYTES(*m.file));
  // With a slice of 0 the timer loop would never print or read, and the pass would not end.
  s.RECORDSPERCYCLE = std::max<LONG>(1, m.recordsPerCycle);

  Report report(m.layout);
  Queue<PRINTPREVIEWQUEUE_ROW> PRINTPREVIEWQUEUE;
  // The first choice that applies wins: the member's own printRecord, then the first detail band
  // when no name is given, then the named band. beforeDetail comes first so that the band prints
  // computed values.
  auto printOne = [&] {
    if (m.beforeDetail) m.beforeDetail();
    if (m.printRecord) m.printRecord(report);
    else if (m.detail.empty()) report.print(std::size_t{0});
    else report.print(m.detail);
  };

  {
    Window w(progressWindow());
    w.setCaption("Generating Report");
    w.setText(PROGRESS_PCTTEXT, "0% Completed");
    w.setText(PROGRESS_USERSTRING, "");
    w.open();
    SEND(*m.file, "QUICKSCAN=on");
    Pass pass{m, s, w};
    while (w.accept()) {
      switch (w.event()) {
        case Event::OpenWindow: {
          if (m.key) SET(*m.key);
          else SET(*m.file);
          if (ERRORCODE() != 0) STANDARDWARNING(36);
          pass.getNextRecord();
          pass.validateRecord();
          // Nothing to print: the report is never opened and the response 2 skips the preview.
          if (s.RECORDSTATUS == 1) {
            s.LOCALRESPONSE = 2;
            w.post(Event::CloseWindow);
            break;
          }
          report.open();
          break;
        }
        case Event::Timer: {
          // A timer event can still arrive while the posted CloseWindow waits; without this test
          // it would print the last record again.
          if (s.RECORDSTATUS == 1 || !report.isOpen()) break;
          // One read transaction for the slice (one shared lock), ended before the loop waits again.
          files::beginReads();
          for (LONG i = 0; i < s.RECORDSPERCYCLE; ++i) {
            // Prints the record read earlier, then fetches the next, so the buffer always holds
            // one record not yet printed until the pass ends.
            printOne();
            pass.getNextRecord();
            pass.validateRecord();
            if (s.RECORDSTATUS == 1) {
              s.LOCALRESPONSE = s.readError && m.readErrorCancels ? 2 : 1;
              w.post(Event::CloseWindow);
              // Leaves the for loop alone, so endReads() below still closes the read transaction.
              break;
            }
          }
          files::endReads();
          break;
        }
        case Event::Accepted:
          if (w.field() == PROGRESS_CANCEL) {
            s.LOCALRESPONSE = 2;
            // Stops further timer slices. The CloseWindow case then leaves the response as set
            // here.
            s.RECORDSTATUS = 1;
            w.post(Event::CloseWindow);
          }
          break;
        case Event::CloseWindow:
          // The close box in the middle of the pass is a Cancel: only a pass that ran to its end
          // produces a report.
          if (s.RECORDSTATUS != 1) s.LOCALRESPONSE = 2;
          break;
        default: break;
      }
    }
    SEND(*m.file, "QUICKSCAN=off");
  }

  if (s.LOCALRESPONSE == 1) {
    // The order matters: the member's closing band goes onto the last page before that page ends,
    // and the pages are collected after it.
    if (m.lastPage) m.lastPage(report);
    report.endPage();
    SharedPages pages = report.pages();
    s.pages = pages->size();
    // The preview works with names, while printing uses the pages themselves. The names stay
    // registered until the preview has returned and any printing is over.
    std::vector<std::string> names = registerPages(pages);
    for (auto& n : names) PRINTPREVIEWQUEUE.add({String<80>(n)});
    std::vector<std::string> shown;
    for (auto& row : PRINTPREVIEWQUEUE) shown.push_back(row.PRINTPREVIEWIMAGE.clip());
    if (PRINTPREVIEW(shown)) {
      // A print that did not happen is told to the user, never taken for printed.
      std::string why;
      // LOCALRESPONSE stays 1 whatever happens here; a caller that needs to know whether it
      // printed reads `printed` in the state it passed.
      s.printed = printPages(pages, currentPrinter(), m.title, &why);
      if (!s.printed) MESSAGE(why, "Print", BoxIcon::Exclamation);
    }
    releasePages(names);
  }
  report.close();
  PRINTPREVIEWQUEUE.free();
  closeFiles();
  GlobalResponse = s.LOCALRESPONSE ? s.LOCALRESPONSE : RequestCancelled;
  return GlobalResponse;
}

}  // namespace tq
