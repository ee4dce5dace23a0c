// The report family: one pass over one data file, one detail band per record into page images,
// the "Generating Report" progress window with its Cancel button while it runs, then the print
// preview, from which the user prints the pages or leaves without printing.
//
// A member declares its file and order, its layout, what it computes before each detail and
// how many records one timer event prints; runReport() does the rest:
//
//   ReportMember m;
//   m.fileLabel = "EMPLEADO";
//   m.file = &EMPLEADO;                        // file order: progress counted in bytes
//   m.layout = salaryLayout();                 // fields bound with .use(EMP.EMP) etc.
//   m.beforeDetail = [] { LOC.NOMBRE = ...; };
//   m.recordsPerCycle = 1000;
//   runReport(m);                              // leaves GlobalResponse 1 or 2
#pragma once
#include <functional>
#include <string>

#include "runtime/core/text.h"
#include "runtime/core/types.h"
#include "runtime/files/indexed.h"
#include "runtime/report/report.h"
#include "runtime/ui/queue.h"

namespace tq {

// The names of the page images of one run, in order.
struct PRINTPREVIEWQUEUE_ROW {
  String<80> PRINTPREVIEWIMAGE;
};

struct ReportMember {
  std::string fileLabel;  // named in warning 35 ("EMPLEADO")
  files::File* file = nullptr;
  const files::Key* key = nullptr;  // nullptr: file order, progress in bytes; else this key's order, in records
  ReportDef layout;
  std::string detail;            // the band printed per record ("" = the first detail)
  LONG recordsPerCycle = 1000;   // records printed per timer event (25 for the keyed members)
  std::string title = "Report";  // the document's name for the printer
  // A record that cannot be read ends the pass: as at the end of the file (the pages so far are
  // previewed), or, when set, as if cancelled (no preview).
  bool readErrorCancels = false;
  // Computes the member's values for the record in the buffer, before its detail prints.
  std::function<void()> beforeDetail;
  // Prints one record; the default prints `detail`. A member with several bands per record
  // prints them here.
  std::function<void(Report&)> printRecord;
  // VALIDATERECORD for the record in the buffer: 0 accept, 1 out of range (the pass ends there),
  // 2 filtered (skip it); empty accepts every record. A pass that takes no record is empty.
  std::function<BYTE()> validate;
  // Runs after the last record of a complete pass, before the last page ends (a member that
  // closes a group with a footer prints it here).
  std::function<void(Report&)> lastPage;
  // Counting into the file and out of it. The defaults open the file read/write shared (42h)
  // when it is closed and close it again at the end when they opened it; the program's
  // members pass their file's use counter here. openFiles returns false when the file cannot
  // be opened: the run ends with response 2.
  std::function<bool()> openFiles;
  std::function<void()> closeFiles;
};

// The state of one run, readable by the member's routines (and tests).
struct ReportRun {
  LONG LOCALRESPONSE = 2;
  LONG RECORDSTOPROCESS = 0;
  LONG RECORDSPROCESSED = 0;
  LONG RECORDSPERCYCLE = 0;
  BYTE PERCENTPROGRESS = 0;
  BYTE RECORDSTATUS = 0;
  bool readError = false;  // the pass stopped at a record that could not be read
  bool printed = false;    // the user chose Print and the pages were sent
  std::size_t pages = 0;   // pages produced
};

// Runs the member on the calling procedure thread; blocks it until the preview closes. Returns
// (and leaves in GlobalResponse) 1 when the pass reached the end of the file, whether or not
// the user then printed, and 2 when it was cancelled or found nothing.
LONG runReport(ReportMember& member, ReportRun* state = nullptr);

// The controls of the progress window.
enum ReportProgressControl : int {
  PROGRESS_THERMOMETER = 1,
  PROGRESS_USERSTRING,
  PROGRESS_PCTTEXT,
  PROGRESS_CANCEL,
};

}  // namespace tq
