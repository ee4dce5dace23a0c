// Sending page images to a printer. The printer is the one chosen in the UI layer's printer
// set-up (PRINTERDIALOG); the pages go to the sink installed: the Qt build installs one that
// prints through the platform's printing, tests install their own. Without a sink there is no
// printer and printing fails. A printer name that ends in ".pdf" is a file: the pages are saved
// there as PDF, with any sink.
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
  std::string title;  // the document's name for the spooler
};

// A sink prints one job; false when the printer refused it.
using PrintSink = std::function<bool(const PrintJob&)>;
void setPrintSink(PrintSink sink);  // nullptr: no printer

// Prints the pages on `printer` ("" = the current printer). Only jobs that printed are
// recorded (the last 16 are kept); on failure `error` says why, for the user.
bool printPages(SharedPages pages, std::string_view printer = {}, std::string_view title = {},
                std::string* error = nullptr);

std::vector<PrintJob> printedJobs();
void clearPrintedJobs();

}  // namespace tq
