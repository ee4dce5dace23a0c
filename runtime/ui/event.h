// Events of the accept loop, key codes, and what a backend sends back when the user acts.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace tq {

// A window of a procedure thread, or a box, popup or dialog shown for one; never reused.
using WindowHandle = std::uint64_t;

enum class Event : int {
  None = 0,
  // Field events: `field()` names the control (or menu item, or tool-bar button).
  Accepted,      // a button pressed, a menu item chosen, an entry's text confirmed
  Rejected,      // an entry's text does not fit its picture (the runtime turns Accepted into it)
  Selected,      // a control got the focus
  NewSelection,  // a list's highlighted row, a sheet's tab, an option's choice changed
  TabChanging,   // a sheet is about to show another tab
  AlertKey,      // one of the window's alert keys was pressed; `keyCode()` tells which
  ScrollUp,      // a list: one row up past the top row
  ScrollDown,    // a list: one row down past the bottom row
  PageUp,
  PageDown,
  ScrollTop,     // a list: jump to the start
  ScrollBottom,  // a list: jump to the end
  ScrollDrag,    // a list: the thumb was dragged; `thumb()` gives 0..100
  // Window events: `field()` is 0.
  OpenWindow,
  GainFocus,
  LoseFocus,
  Timer,
  CloseWindow,  // the user (or POST) asks the window to close; it closes unless the loop cycles
  CloseDown,    // the program is ending: every window closes
  Sized,
  Moved,
  // Internal: the answer to a box, popup or dialog.
  Answer,
};

const char* eventName(Event e);

// Key codes for alert keys and AlertKey events.
enum KeyCode : int {
  MouseLeft = 0x01,
  MouseRight = 0x02,
  MouseLeft2 = 0x05,  // double click
  EnterKey = 0x0D,
  EscKey = 0x1B,
  SpaceKey = 0x20,
  // Above the byte range, so a typed '-' or '.' stays a character for the locators.
  InsertKey = 0x12D,
  DeleteKey = 0x12E,
  CtrlEnter = 0x20D,
  CtrlQuote = 0x2DE,  // Ctrl+' (the ditto key)
  // Any printable character: its Windows-1252 byte value (0x20..0xFF).
};

// One control's value as the user left it: typed text, check state, chosen row, tab or item.
struct ControlValue {
  int id = 0;
  std::string text;  // entries, spin boxes, drop lists (the text shown)
  int number = 0;    // check 0/1, option choice, list row, sheet tab, drop-list item (1-based)
};

// What a backend hands to the runtime for a user action. Everything the procedure needs travels
// in here; the runtime stores it into the procedure's variables inside accept(), on its thread.
struct Input {
  WindowHandle window = 0;
  Event event = Event::None;
  int control = 0;                   // the control, menu item or tool-bar button; 0 for window events
  int key = 0;                       // AlertKey: the key code
  int number = 0;                    // ScrollDrag: thumb 0..100; Answer: button, item number or 1 = OK / 0 = cancel
  std::string text;                  // Answer: the file name or printer chosen
  std::vector<ControlValue> values;  // controls the user changed since the last input
  int x = 0, y = 0, w = 0, h = 0;    // Moved / Sized: the window's new place, in dialog units
};

}  // namespace tq
