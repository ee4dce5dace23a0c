// What the report tests share: every page a report's preview holds.
#pragma once
#include <memory>
#include <vector>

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

}  // namespace tq
