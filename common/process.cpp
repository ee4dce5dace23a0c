// The process family's machinery, the same in every member.
#include "common/process.h"

#include <cstdio>

#include "data/warnings.h"
#include "runtime/core/error.h"
#include "runtime/ui/thread.h"

namespace tq {

WindowDef PROGRESSWINDOW() {
  return ui::dialog("Progress...", {0, 0, 142, 59})
      .centered()
      .timer(1)
      .add(ui::progress(PROGRESS_THERMOMETER, {15, 15, 111, 12}).range(0, 100).named("PROGRESS:THERMOMETER"))
      .add(ui::string(PROGRESS_USERSTRING, "", {0, 3, 141, 10}).centered().named("PROGRESS:USERSTRING"))
      .add(ui::string(PROGRESS_PCTTEXT, "0% Completed", {0, 30, 141, 10}).centered().named("PROGRESS:PCTTEXT"))
      .add(ui::button(PROGRESS_CANCEL, "Cancel", {45, 42, 50, 15}).named("PROGRESS:CANCEL"));
}

std::string percentText(int percent) {
  char buf[32];
  // The widest int takes 11 characters and the rest of the text 11 more, so with the final zero 23
  // of the 32 bytes are used at most.
  std::snprintf(buf, sizeof buf, "%3d%% Completed", percent);
  return buf;
}

namespace {

// Reads one record and reports through LOCALRESPONSE: 1 for a record, 2 for the end or an error.
// The end of the file is silent; another error shows warning 35 and sets readError, which later
// tells the two endings apart.
void getNextRecord(ProcessMember& m, ProcessRun& r) {
  std::int64_t size = 0;
  int rc = m.source->next(&size);
  if (rc == RecordNotAvailableErr) {
    r.LOCALRESPONSE = 2;
    return;
  }
  if (rc != 0) {
    STANDARDWARNING(35, m.source->name());
    r.LOCALRESPONSE = 2;
    r.readError = true;
    return;
  }
  r.LOCALRESPONSE = 1;
  std::int64_t step = m.keyed ? 1 : size;
  r.RECORDSPROCESSED += step;
  r.RECORDSTHISCYCLE += step;
  if (r.PERCENTPROGRESS < 100) {
    // With 2000 bytes in all, a first record of 250 gives 250 * 100 / 2000 = 12. An unknown total
    // of 0 keeps the bar at 0, and a count beyond the total stops at 100.
    std::int64_t pct = r.RECORDSTOPROCESS > 0 ? r.RECORDSPROCESSED * 100 / r.RECORDSTOPROCESS : 0;
    r.PERCENTPROGRESS = static_cast<BYTE>(pct > 100 ? 100 : pct);
    // The window is redrawn when the whole percentage moves, not for each record.
    if (r.PERCENTPROGRESS != r.PROGRESS_THERMOMETER) {
      r.PROGRESS_THERMOMETER = r.PERCENTPROGRESS;
      if (r.window) {
        r.window->setText(PROGRESS_PCTTEXT, percentText(r.PERCENTPROGRESS));
        r.window->display();
      }
    }
  }
}

void validateRecord(ProcessRun& r) { r.RECORDSTATUS = r.LOCALRESPONSE == 2 ? 1 : 0; }

// Reads on until a record is accepted (status 0) or the pass is over (status 1).
void readAccepted(ProcessMember& m, ProcessRun& r) {
  for (;;) {
    getNextRecord(m, r);
    validateRecord(r);
    if (r.RECORDSTATUS != 2) return;
  }
}

}  // namespace

LONG PROCESS(ProcessMember& m) {
  ProcessRun r;
  r.LOCALREQUEST = GlobalRequest;
  r.LOCALRESPONSE = 2;
  GlobalRequest = 0;
  GlobalResponse = 0;
  // Nothing has been opened yet, so a refusal can return without running either closing hook.
  if (m.prepare && !m.prepare(r)) {
    GlobalResponse = 2;
    return 2;
  }
  if (m.openFiles) m.openFiles(r);
  r.FILESOPENED = 1;
  r.RECORDSTOPROCESS = m.source ? m.source->total() : 0;
  r.RECORDSPERCYCLE = m.slice > 0 ? m.slice : m.keyed ? 25
                                                      : 1000;
  r.RECORDSPROCESSED = 0;
  r.PERCENTPROGRESS = 0;

  if (m.source) {
    Window w(PROGRESSWINDOW());
    w.use(PROGRESS_THERMOMETER, r.PROGRESS_THERMOMETER);
    r.window = &w;
    w.open();
    w.setCaption(m.title);
    w.setText(PROGRESS_PCTTEXT, "0% Completed");
    w.setText(PROGRESS_USERSTRING, "");
    m.source->send("QUICKSCAN=on");
    while (w.accept()) {
      switch (w.event()) {
        case Event::OpenWindow: {
          if (!m.source->start()) STANDARDWARNING(36);
          // Reads ahead: the first record waits in the buffer for the first timer event, and an
          // empty file closes the window before takeRecord is called.
          readAccepted(m, r);
          if (r.RECORDSTATUS == 1) {
            r.LOCALRESPONSE = 2;
            w.close();
          }
          break;
        }
        case Event::Timer: {
          r.RECORDSTHISCYCLE = 0;
          // The slice ends once the sum reaches the limit, so the last record may pass it:
          // 300-byte records against 1000 make four, 1200 bytes. The record is used before the
          // next read replaces it in the buffer.
          while (r.RECORDSTHISCYCLE < r.RECORDSPERCYCLE) {
            if (m.takeRecord) m.takeRecord(r);
            readAccepted(m, r);
            if (r.RECORDSTATUS == 1) {
              // At the end of the file the pass is completed; a record that cannot be read
              // ends it as cancelled, and the warning has told the user why.
              r.LOCALRESPONSE = r.readError ? 2 : 1;
              break;
            }
            // The successful read left 1 here; going back to 2 makes a window closed after this
            // slice return cancelled, not completed.
            r.LOCALRESPONSE = 2;
          }
          // The break above leaves just the inner loop, so the end of the pass is tested again
          // here to close the window.
          if (r.RECORDSTATUS == 1) {
            if (r.LOCALRESPONSE == 1) {
              w.setText(PROGRESS_PCTTEXT, "Process Completed");
              w.display(PROGRESS_PCTTEXT);
            }
            w.close();
          }
          break;
        }
        case Event::Accepted:
          if (w.field() == PROGRESS_CANCEL) {
            r.LOCALRESPONSE = 2;
            w.close();
          }
          break;
        default: break;
      }
    }
    r.window = nullptr;
    m.source->send("QUICKSCAN=off");
  }

  // PROCEDURERETURN
  if (r.FILESOPENED && m.closeFiles) m.closeFiles(r);
  if (m.closing) m.closing(r);
  GlobalResponse = r.LOCALRESPONSE ? r.LOCALRESPONSE : 2;
  return GlobalResponse;
}

}  // namespace tq
