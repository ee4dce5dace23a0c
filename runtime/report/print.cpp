// Printing through the installed sink, and the record of jobs.
#include "runtime/report/print.h"

#include <deque>
#include <mutex>

#include "runtime/core/text.h"
#include "runtime/os/path.h"
#include "runtime/report/pdf.h"
#include "runtime/ui/dialogs.h"

namespace tq {

namespace {
// Sends pages either to a PDF file or to the installed sink, and remembers the jobs that
// succeeded. The sink and the job record sit behind one mutex. printPages() takes that lock twice,
// first to copy the sink and later to append the finished job, and holds it during neither the
// file writing nor the sink call.
struct Printing {
  std::mutex m;
  PrintSink sink;
  std::deque<PrintJob> jobs;
};
Printing& printing() {
  static Printing* p = new Printing;
  return *p;
}
bool endsWithPdf(std::string_view s) {
  // The name must be longer than the extension, so a bare ".pdf" counts as a printer.
  return s.size() > 4 && compareNoCase(s.substr(s.size() - 4), ".pdf") == 0;
}
}  // namespace

void setPrintSink(PrintSink sink) {
  std::lock_guard lk(printing().m);
  printing().sink = std::move(sink);
}

bool printPages(SharedPages pages, std::string_view printer, std::string_view title, std::string* error) {
  auto fail = [&](std::string why) {
    if (error) *error = std::move(why);
    return false;
  };
  if (!pages || pages->empty()) return fail("There are no pages to print.");
  PrintJob job{printer.empty() ? currentPrinter() : std::string(printer), std::move(pages), std::string(title)};
  PrintSink sink;
  {
    std::lock_guard lk(printing().m);
    // Calling a copy outside the lock lets a sink use printedJobs() or setPrintSink() itself; with
    // the non-recursive mutex held, that would deadlock.
    sink = printing().sink;
  }
  bool done = false;
  if (endsWithPdf(job.printer)) {
    done = writePdf(*job.pages, mapPath(job.printer));
    if (!done) return fail("The report could not be written to \"" + job.printer + "\".");
  } else if (!sink) {
    return fail("No printer is available: the report was not printed.");
  } else {
    done = sink(job);
    if (!done)
      return fail(job.printer.empty() ? std::string("The printer did not accept the report: it was not printed.")
                                      : "The printer \"" + job.printer + "\" did not accept the report: it was not printed.");
  }
  std::lock_guard lk(printing().m);
  auto& q = printing().jobs;
  // With 16 jobs kept, a 17th drops the oldest.
  q.push_back(std::move(job));
  while (q.size() > 16) q.pop_front();
  return true;
}

std::vector<PrintJob> printedJobs() {
  std::lock_guard lk(printing().m);
  return {printing().jobs.begin(), printing().jobs.end()};
}

void clearPrintedJobs() {
  std::lock_guard lk(printing().m);
  printing().jobs.clear();
}

}  // namespace tq
