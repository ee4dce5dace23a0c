// Page images to PDF (our own small writer: the DejaVu files embedded as TrueType simple fonts
// in WinAnsiEncoding, with /Widths from the same metrics the layout used), and to PNG through
// poppler's pdftoppm when it is installed.
#pragma once
#include <string>

#include "runtime/report/report.h"

namespace tq {

// The whole document as bytes; empty when there are no pages.
std::string pdfDocument(const PageList& pages);
// Writes a PDF file (a POSIX path); false when it cannot be written or there are no pages.
bool writePdf(const PageList& pages, const std::string& path);

// The pdftoppm program, or "" when it is not installed.
std::string pdftoppmPath();
// Renders page `page` (1-based) of the pages to a PNG file at `dpi`. False when pdftoppm is
// missing or fails.
bool writePng(const PageList& pages, int page, const std::string& pngPath, int dpi = 96);

}  // namespace tq
