// The print preview "Report Preview": a window of the window runtime that shows page images
// one or several at a time (pages across and down), pages forward and back, jumps to a page,
// zooms, and closes with "&Print" (after the printer set-up) or "E&xit".
//
// The pages are shown by image controls whose picture names a page image (report.h), so a
// headless test reads them from the window: previewPages(driver.find("Report Preview")->state).
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "runtime/report/report.h"
#include "runtime/ui/window.h"

namespace tq {

// The controls, by number and by name ("PREVIEW:NEXT").
enum PreviewControl : int {
  PREVIEW_PRINT = 1,
  PREVIEW_EXIT,
  PREVIEW_FIRST,
  PREVIEW_PREVIOUS,
  PREVIEW_NEXT,
  PREVIEW_LAST,
  PREVIEW_PROMPT,       // "Enter a page number from 1 to N"
  PREVIEW_PAGE,         // the page number entry
  PREVIEW_ACROSS,       // pages across, 1..4
  PREVIEW_DOWN,         // pages down, 1..3
  PREVIEW_ZOOM,         // drop list of kZoomChoices
  PREVIEW_STATUS,       // "Page 2 of 5" / "Pages 1-4 of 5"
  PREVIEW_AREA,         // the page area: pages zoomed past it are reached by scrolling it
  PREVIEW_IMAGE1 = 20,  // ..PREVIEW_IMAGE1 + 11: the page slots, left to right, then down
  // Menu items.
  PREVIEW_MENU_PRINT = 40,
  PREVIEW_MENU_EXIT,
  PREVIEW_MENU_NEXT,
  PREVIEW_MENU_PREVIOUS,
  PREVIEW_MENU_FIRST,
  PREVIEW_MENU_LAST,
};
constexpr int kPreviewMaxAcross = 4, kPreviewMaxDown = 3;
// Zoom choices: the first fits the pages into the window; the others are % of actual size.
extern const std::vector<std::string> kZoomChoices;  // "Whole Page", "50%", "75%", "100%", "150%", "200%"

// Shows the pages (names from registerPages, in order). True when the user chose Print and
// confirmed the printer set-up; GlobalResponse is left 1 then, else 2. With no pages: false.
bool PRINTPREVIEW(const std::vector<std::string>& pageNames);

// The pages a preview window shows now, in slot order (tests, the session runner).
std::vector<std::shared_ptr<const PageImage>> previewPages(const WindowState& preview);

// Where the slots go, in dialog units (of the window, like every control), for a page area, a page size in mils, the counts and
// a zoom choice (1-based into kZoomChoices). Exposed for tests.
std::vector<Rect> previewSlots(Rect area, int pageW, int pageH, int across, int down, int zoom);

}  // namespace tq
