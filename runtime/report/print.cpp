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
// Keeps the installed sink and the recent jobs behind one mutex. printPages records a job first
// and then either writes a PDF or hands it to the sink, so a failed job is listed too.
struct Printing {
  std::mutex m;
  PrintSink sink;
  std::deque<PrintJob> jobs;
};
Printing& printing() {
  // Never freed, so it stays usable while other static objects are destroyed at exit.
  static Printing* p = new Printing;
  return *p;
}
bool endsWithPdf(std::string_view s) {
  return s.size() > 4 && compareNoCase(s.substr(s.size() - 4), ".pdf") == 0;
}
}  // namespace

void setPrintSink(PrintSink sink) {
  std::lock_guard lk(printing().m);
  printing().sink = std::move(sink);
}

bool printPages(SharedPages pages, std::string_view printer, std::string_view title) {
  if (!pages || pages->empty()) return false;
  PrintJob job{printer.empty() ? currentPrinter() : std::string(printer), std::move(pages), std::string(title)};
  PrintSink sink;
  {
    std::lock_guard lk(printing().m);
    // The sink is copied so that it runs after the lock is released; it may then call printedJobs
    // or setPrintSink without deadlock.
    sink = printing().sink;
    auto& q = printing().jobs;
    q.push_back(job);
    while (q.size() > 16) q.pop_front();
  }
  if (endsWithPdf(job.printer)) return writePdf(*job.pages, mapPath(job.printer));
  return sink ? sink(job) : true;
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
