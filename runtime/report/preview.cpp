// The print preview window.
#include "runtime/report/preview.h"

#include <algorithm>

#include "runtime/core/types.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/thread.h"

namespace tq {

// Shows named page images in a modal window with a fixed set of image controls, and reports
// whether the user asked to print. PRINTPREVIEW() builds a Preview and runs its event loop; there
// each command changes the first page, the counts or the zoom and then calls show(), which derives
// the whole window again from those fields. previewSlots() does the geometry without touching the
// window. previewPages() goes the other way and finds the visible pages from the names in the
// image controls.
const std::vector<std::string> kZoomChoices = {"Whole Page", "50%", "75%", "100%", "150%", "200%"};

namespace {

// The window has all 12 image controls from the start, and show() hides those that the current
// counts do not need.
constexpr int kSlots = kPreviewMaxAcross * kPreviewMaxDown;
constexpr int kGap = 4;
constexpr int kBarHeight = 20;
// Dialog units to an inch of paper at 100%: a screen of 96 pixels to the inch with dialog units
// of about 1.6 pixels.
constexpr int kDluPerInch = 60;
constexpr Rect kInitial{0, 0, 520, 340};

// Gives 0 for the whole-page choice and for numbers outside the list, which previewSlots() takes
// as fitting the page. Otherwise stoi() stops at the percent sign, so choice 4, "100%", gives 100.
// New choices after the first must therefore begin with a number.
int zoomPercent(int zoom) {
  if (zoom <= 1 || zoom > static_cast<int>(kZoomChoices.size())) return 0;
  return std::stoi(kZoomChoices[static_cast<std::size_t>(zoom - 1)]);
}

// What remains below the button bar, with a gap on each side: a window of 520 by 340 leaves 512 by
// 312 at (4, 24). The minimum of 20 keeps the size positive in a very small window.
Rect pageArea(Rect window) {
  return {kGap, kBarHeight + kGap, std::max(20, window.w - 2 * kGap), std::max(20, window.h - kBarHeight - 2 * kGap)};
}

WindowDef previewDef(int pages) {
  std::string prompt = "Enter a page number from 1 to " + std::to_string(pages);
  WindowDef d = ui::window("Report Preview", kInitial).centered().resizable().modal();
  d.menu({ui::submenu("&File", {ui::item(PREVIEW_MENU_PRINT, "&Print", "Print the report"),
                                ui::item(PREVIEW_MENU_EXIT, "E&xit", "Exit without printing the report")}),
          ui::submenu("&View", {ui::item(PREVIEW_MENU_FIRST, "&First Page"), ui::item(PREVIEW_MENU_PREVIOUS, "P&revious Page"),
                                ui::item(PREVIEW_MENU_NEXT, "&Next Page"), ui::item(PREVIEW_MENU_LAST, "&Last Page")})});
  d.add(ui::button(PREVIEW_PRINT, "&Print", {2, 2, 34, 14}).named("PREVIEW:PRINT").tip("Print the report"));
  d.add(ui::button(PREVIEW_EXIT, "E&xit", {38, 2, 34, 14}).named("PREVIEW:EXIT").tip("Exit without printing the report"));
  d.add(ui::button(PREVIEW_FIRST, "|<", {78, 2, 16, 14}).named("PREVIEW:FIRST").tip("First page"));
  d.add(ui::button(PREVIEW_PREVIOUS, "<", {95, 2, 16, 14}).named("PREVIEW:PREVIOUS").tip("Previous page"));
  d.add(ui::button(PREVIEW_NEXT, ">", {112, 2, 16, 14}).named("PREVIEW:NEXT").tip("Next page"));
  d.add(ui::button(PREVIEW_LAST, ">|", {129, 2, 16, 14}).named("PREVIEW:LAST").tip("Last page"));
  d.add(ui::prompt(PREVIEW_PROMPT, prompt, {150, 5, 110, 10}).named("PREVIEW:PROMPT"));
  d.add(ui::entry(PREVIEW_PAGE, "@n5", {262, 3, 26, 12}).named("PREVIEW:PAGE").right().tip(prompt));
  d.add(ui::prompt(0x7001, "Across", {294, 5, 24, 10}));
  d.add(ui::spin(PREVIEW_ACROSS, "@n1", {318, 3, 22, 12}).named("PREVIEW:ACROSS").range(1, kPreviewMaxAcross).tip("Pages across"));
  d.add(ui::prompt(0x7002, "Down", {344, 5, 20, 10}));
  d.add(ui::spin(PREVIEW_DOWN, "@n1", {364, 3, 22, 12}).named("PREVIEW:DOWN").range(1, kPreviewMaxDown).tip("Pages down"));
  d.add(ui::dropList(PREVIEW_ZOOM, {390, 3, 56, 60}).named("PREVIEW:ZOOM").items(kZoomChoices).tip("Zoom"));
  d.add(ui::string(PREVIEW_STATUS, "", {450, 5, 68, 10}).named("PREVIEW:STATUS"));
  d.add(ui::group(PREVIEW_AREA, "", pageArea(kInitial)).named("PREVIEW:AREA").scrolling());
  // The image numbers must run on without a break, as show() and previewPages() reach them by
  // adding to PREVIEW_IMAGE1. They have no size until show() places them.
  for (int i = 0; i < kSlots; ++i)
    d.add(ui::image(PREVIEW_IMAGE1 + i, "", {0, 0, 0, 0}).named("PREVIEW:IMAGE" + std::to_string(i + 1)).in(PREVIEW_AREA).hidden());
  return d;
}

struct Preview {
  // Only a reference, so the caller's list must outlive the window. It must not be empty either,
  // because the constructor reads the first name.
  const std::vector<std::string>& names;
  Window w;
  // The entry fields work on this and the two counts below; first is the page really shown, and a
  // typed number reaches it only after run() has checked it.
  LONG pageEntry = 1;
  LONG across = 1, down = 1;
  int zoom = 1;
  int first = 1;
  int pageW = 8500, pageH = 11000;

  explicit Preview(const std::vector<std::string>& n) : names(n), w(previewDef(static_cast<int>(n.size()))) {
    // The first page's size is used for every slot. If that page is not found, the default of 8500
    // by 11000 stays.
    if (auto p = findPageImage(names.front())) {
      pageW = p->width;
      pageH = p->height;
    }
    w.use(PREVIEW_PAGE, pageEntry);
    w.use(PREVIEW_ACROSS, across);
    w.use(PREVIEW_DOWN, down);
    w.setValue(PREVIEW_ZOOM, zoom);
  }
  int count() const { return static_cast<int>(names.size()); }
  int shown() const { return static_cast<int>(across * down); }

  void show() {
    // The values may come straight from the entry fields, so they are brought into range before
    // anything is worked out from them.
    across = std::clamp<LONG>(across, 1, kPreviewMaxAcross);
    down = std::clamp<LONG>(down, 1, kPreviewMaxDown);
    first = std::clamp(first, 1, count());
    const Rect area = pageArea(w.position());
    w.setAt(PREVIEW_AREA, area);
    std::vector<Rect> slots = previewSlots(area, pageW, pageH, across, down, zoom);
    for (int i = 0; i < kSlots; ++i) {
      int page = first + i;
      // Slots past the counts or past the last page stay dark: with 5 pages, 2 across and 2 down,
      // starting at page 5 fills only the first slot.
      bool on = i < shown() && page <= count();
      if (on) {
        w.setIcon(PREVIEW_IMAGE1 + i, names[static_cast<std::size_t>(page - 1)]);
        w.setAt(PREVIEW_IMAGE1 + i, slots[static_cast<std::size_t>(i)]);
      } else {
        // The name is cleared as well as the control hidden, so that no earlier page stays
        // attached to an unused slot.
        w.setIcon(PREVIEW_IMAGE1 + i, "");
      }
      w.hide(PREVIEW_IMAGE1 + i, !on);
    }
    int last = std::min(count(), first + shown() - 1);
    w.setText(PREVIEW_STATUS, last == first ? "Page " + std::to_string(first) + " of " + std::to_string(count())
                                            : "Pages " + std::to_string(first) + "-" + std::to_string(last) + " of " +
                                                  std::to_string(count()));
    // Puts the current page back into the entry, which also undoes a number that run() refused.
    pageEntry = first;
    // The end is reached when no page follows the shown ones: with 5 pages, two at a time, page 3
    // still has a next step (3 + 2 = 5), but page 4 has none.
    bool atStart = first <= 1, atEnd = first + shown() > count();
    for (int id : {PREVIEW_FIRST, PREVIEW_PREVIOUS}) w.disable(id, atStart);
    for (int id : {PREVIEW_NEXT, PREVIEW_LAST}) w.disable(id, atEnd);
    w.setMenuDisabled(PREVIEW_MENU_FIRST, atStart);
    w.setMenuDisabled(PREVIEW_MENU_PREVIOUS, atStart);
    w.setMenuDisabled(PREVIEW_MENU_NEXT, atEnd);
    w.setMenuDisabled(PREVIEW_MENU_LAST, atEnd);
    w.disable(PREVIEW_PAGE, count() == 1);
    w.display();
  }

  // True when the user chose Print and confirmed the printer set-up.
  bool run() {
    w.open();
    show();
    bool print = false;
    while (w.accept()) {
      Event e = w.event();
      // Resizing changes the page area, so every slot is placed again.
      if (e == Event::Sized) {
        show();
        continue;
      }
      if (e != Event::Accepted && e != Event::NewSelection && e != Event::Rejected) continue;
      switch (w.field()) {
        case PREVIEW_PRINT:
        case PREVIEW_MENU_PRINT:
          // If the user cancels the printer set-up, the preview stays open and print stays false.
          if (PRINTERDIALOG()) {
            print = true;
            w.post(Event::CloseWindow);
          }
          break;
        case PREVIEW_EXIT:
        case PREVIEW_MENU_EXIT: w.post(Event::CloseWindow); break;
        case PREVIEW_FIRST:
        case PREVIEW_MENU_FIRST:
          first = 1;
          show();
          break;
        case PREVIEW_PREVIOUS:
        case PREVIEW_MENU_PREVIOUS:
          first = std::max(1, first - shown());
          show();
          break;
        case PREVIEW_NEXT:
        case PREVIEW_MENU_NEXT:
          // Moves by a whole window of pages and stays put when nothing follows: 5 pages shown in
          // twos go 1, 3, 5.
          if (first + shown() <= count()) first += shown();
          show();
          break;
        case PREVIEW_LAST:
        case PREVIEW_MENU_LAST:
          // Fills the window with the last pages, so 5 pages in twos start at 4, where stepping
          // forward from page 1 would end at 5. With more slots than pages it starts at 1.
          first = std::max(1, count() - shown() + 1);
          show();
          break;
        case PREVIEW_PAGE:
          // Only an accepted number within the report moves the view. Otherwise there is a beep,
          // the entry is selected again and show() restores its number.
          if (e == Event::Accepted && pageEntry >= 1 && pageEntry <= count()) {
            first = pageEntry;
          } else {
            BEEP();
            w.select(PREVIEW_PAGE);
          }
          show();
          break;
        case PREVIEW_ACROSS:
        // The new count is already in across or down, and show() brings it into range.
        case PREVIEW_DOWN: show(); break;
        case PREVIEW_ZOOM:
          zoom = std::clamp(w.value(PREVIEW_ZOOM), 1, static_cast<int>(kZoomChoices.size()));
          show();
          break;
        default: break;
      }
    }
    return print;
  }
};

}  // namespace

// Always returns kSlots rectangles, so a caller can index any slot whatever the counts are. Page
// sizes below 1 are raised to 1, which keeps the divisions below from dividing by zero.
std::vector<Rect> previewSlots(Rect area, int pageW, int pageH, int across, int down, int zoom) {
  across = std::clamp(across, 1, kPreviewMaxAcross);
  down = std::clamp(down, 1, kPreviewMaxDown);
  pageW = std::max(pageW, 1);
  pageH = std::max(pageH, 1);
  int w = 0, h = 0;
  if (int pct = zoomPercent(zoom)) {
    // A page 8.5 inches wide at 100% becomes 8.5 * 60 = 510 units. The window's size plays no part
    // here, so pages may reach past the area. The wider type keeps the product from overflowing
    // before the divisions.
    w = static_cast<int>(static_cast<long long>(pageW) * kDluPerInch * pct / 100 / kReportUnitsPerInch);
    h = static_cast<int>(static_cast<long long>(pageH) * kDluPerInch * pct / 100 / kReportUnitsPerInch);
  } else {
    int slotW = std::max(1, (area.w - kGap * (across - 1)) / across);
    int slotH = std::max(1, (area.h - kGap * (down - 1)) / down);
    // The page keeps its proportions inside its slot.
    if (static_cast<long long>(slotW) * pageH <= static_cast<long long>(slotH) * pageW) {
      w = slotW;
      h = static_cast<int>(static_cast<long long>(slotW) * pageH / pageW);
    } else {
      h = slotH;
      w = static_cast<int>(static_cast<long long>(slotH) * pageW / pageH);
    }
  }
  std::vector<Rect> out;
  for (int i = 0; i < kSlots; ++i) {
    // Slots fill a row from left to right before the next one begins: with 3 across, slot 4 is in
    // column 1 of row 1, both counted from 0.
    int col = i % across, row = i / across;
    if (row >= down) {
      // Slots beyond the chosen counts get a rectangle at the area's corner just to keep the list
      // complete; show() hides them.
      out.push_back({area.x, area.y, w, h});
      continue;
    }
    out.push_back({area.x + col * (w + kGap), area.y + row * (h + kGap), w, h});
  }
  return out;
}

bool PRINTPREVIEW(const std::vector<std::string>& pageNames) {
  if (pageNames.empty()) {
    // GlobalResponse is set on this way out too, so a caller never reads a value left from an
    // earlier window.
    GlobalResponse = RequestCancelled;
    return false;
  }
  Preview p(pageNames);
  bool print = p.run();
  GlobalResponse = print ? RequestCompleted : RequestCancelled;
  return print;
}

std::vector<std::shared_ptr<const PageImage>> previewPages(const WindowState& s) {
  std::vector<std::shared_ptr<const PageImage>> out;
  for (int i = 0; i < kSlots; ++i) {
    const ControlState* c = s.find(PREVIEW_IMAGE1 + i);
    // Hidden or unnamed slots are not being shown. A name that no longer leads to a page image is
    // passed over as well, so the result can be shorter than the number of visible slots.
    if (!c || c->hidden || c->icon.empty()) continue;
    if (auto p = findPageImage(c->icon)) out.push_back(std::move(p));
  }
  return out;
}

}  // namespace tq
