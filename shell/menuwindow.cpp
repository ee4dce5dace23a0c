/*
 * Turns a list of captions and procedures into a modal window and runs it. The structure builder
 * numbers the buttons by their place in the list, and the event loop turns an accepted number back
 * into that place to find the procedure to call. Both therefore depend on the same, unchanged
 * declaration.
 */
#include "shell/menuwindow.h"

#include "runtime/ui/thread.h"
#include "shell/images.h"

namespace tq {

namespace {
constexpr int kButtonWidth = 130, kButtonHeight = 16, kGap = 5, kMargin = 10;
}

// The height has one gap fewer than there are buttons: six give 20 + 6 * 21 - 5 = 141. The width
// is always 150.
WindowDef menuWindowStructure(const MenuWindowDecl& decl) {
  const int n = static_cast<int>(decl.buttons.size());
  WindowDef def = ui::window(decl.caption, {0, 0, kButtonWidth + 2 * kMargin, kMargin * 2 + n * (kButtonHeight + kGap) - kGap})
                      .centered()
                      .modal()
                      .icon(programImage("clock.ico"))
                      .menu({ui::item(MENUWINDOW_SALIR, "S A L I R")});
  int y = kMargin;
  for (int i = 0; i < n; ++i) {
    const MenuButton& b = decl.buttons[static_cast<std::size_t>(i)];
    const int id = MENUWINDOW_FIRSTBUTTON + i;
    // A button without a procedure is the exit button: 24 wide and centred in the column, at x =
    // 10 + 53 = 63.
    if (!b.call) {
      def.add(ui::button(id, "", {kMargin + (kButtonWidth - 24) / 2, y, 24, kButtonHeight})
                  .icon(programImage("salida.JPG"))
                  .tip("Salir")
                  .named("SALIR"));
    } else {
      ControlDef c = ui::button(id, b.text, {kMargin, y, kButtonWidth, kButtonHeight});
      if (!b.image.empty()) c.icon(programImage(b.image));
      def.add(std::move(c));
    }
    y += kButtonHeight + kGap;
  }
  return def;
}

void MENUWINDOW(const MenuWindowDecl& decl) {
  Window w(menuWindowStructure(decl));
  const LONG ORIGINALREQUEST = GlobalRequest;
  LONG LOCALREQUEST = GlobalRequest;
  const LONG LOCALRESPONSE = RequestCancelled;
  GlobalRequest = 0;
  GlobalResponse = 0;
  bool WINDOWINITIALIZED = false;
  bool FORCEREFRESH = false;
  (void)LOCALREQUEST;

  auto refresh = [&] {
    w.display();
    FORCEREFRESH = false;
  };
  // OpenWindow and GainFocus both call this; the flag keeps the first display from being done
  // twice.
  auto initialize = [&] {
    if (WINDOWINITIALIZED) return;
    refresh();
    WINDOWINITIALIZED = true;
  };

  w.open();
  while (w.accept()) {
    switch (w.event()) {
      case Event::OpenWindow:
        initialize();
        if (!decl.buttons.empty()) w.select(MENUWINDOW_FIRSTBUTTON);
        break;
      case Event::GainFocus:
        FORCEREFRESH = true;
        if (!WINDOWINITIALIZED) initialize();
        else refresh();
        break;
      case Event::Rejected:
        BEEP();
        w.display(w.field());
        w.select(w.field());
        break;
      case Event::Accepted: {
        const int f = w.field();
        if (f == MENUWINDOW_SALIR) {
          w.post(Event::CloseWindow);
          break;
        }
        // The third button has number 12 and gives index 2. The range check drops numbers that
        // belong to no button.
        const int i = f - MENUWINDOW_FIRSTBUTTON;
        if (i < 0 || i >= static_cast<int>(decl.buttons.size())) break;
        const MenuButton& b = decl.buttons[static_cast<std::size_t>(i)];
        if (!b.call) {
          w.post(Event::CloseWindow);
          break;
        }
        b.call();
        LOCALREQUEST = ORIGINALREQUEST;
        // The called procedure may have changed what this window shows, so it is drawn again.
        refresh();
        break;
      }
      default:
        break;
    }
  }
  w.close();
  GlobalResponse = LOCALRESPONSE;
}

}  // namespace tq
