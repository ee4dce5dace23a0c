// What the report tests share: every page a report's preview holds.
#pragma once
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "runtime/report/pdf.h"
#include "runtime/report/preview.h"
#include "runtime/ui/headless/headless.h"

namespace tq {

// Waits for the preview and returns every page it has, paging with its buttons.
inline std::vector<std::shared_ptr<const PageImage>> previewAllPages(Driver& drv) {
  std::vector<std::shared_ptr<const PageImage>> pages;
  auto w = drv.waitWindow("Report Preview");
  if (!w) return pages;
  for (;;) {
    auto shown = previewPages(w->state);
    if (shown.empty()) break;
    pages.push_back(shown[0]);
    if (w->state.find(PREVIEW_NEXT)->disabled) break;
    if (!drv.press("Report Preview", "PREVIEW:NEXT") || !drv.idle()) break;
    w = drv.find("Report Preview");
  }
  return pages;
}

// The text of the pages as a PDF reader extracts it (UTF-8), through the PDF writer and
// pdftotext; "" when pdftotext is missing or the PDF cannot be written.
inline std::string pdfText(const std::vector<std::shared_ptr<const PageImage>>& pages) {
  if (::access("/usr/bin/pdftotext", X_OK) != 0) return "";
  PageList list;
  for (const auto& p : pages) list.push_back(*p);
  std::string pdf = (std::filesystem::temp_directory_path() / ("tq-text-" + std::to_string(::getpid()) + ".pdf")).string();
  if (!writePdf(list, pdf)) return "";
  std::string text;
  if (FILE* f = ::popen(("/usr/bin/pdftotext -layout '" + pdf + "' - 2>/dev/null").c_str(), "r")) {
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
    ::pclose(f);
  }
  std::filesystem::remove(pdf);
  return text;
}

}  // namespace tq
