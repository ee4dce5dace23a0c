// Sending page images to a printer. The printer is the one chosen in the UI layer's printer
// set-up (PRINTERDIALOG); what happens with the pages depends on the sink installed: the Qt build
// installs one that prints through the platform's printing, and without one the pages are
// recorded (tests read them). A printer name that ends in ".pdf" is a file: the pages are
// saved there as PDF, with any sink.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/report/report.h"

namespace tq {

struct PrintJob {
  std::string printer;  // as chosen (Windows-1252)
  SharedPages pages;
  std::string title;    // the document's name for the spooler
};

// A sink prints one job; false when the printer refused it.
using PrintSink = std::function<bool(const PrintJob&)>;
void setPrintSink(PrintSink sink);  // nullptr: record only

// Prints the pages on `printer` ("" = the current printer). Every job is recorded, printed or
// not; the last 16 are kept.
bool printPages(SharedPages pages, std::string_view printer = {}, std::string_view title = {});

std::vector<PrintJob> printedJobs();
void clearPrintedJobs();

}  // namespace tq
