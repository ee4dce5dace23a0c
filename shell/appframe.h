// The application frame: its menu bar and tool bar, and what each of them starts.
#pragma once
#include <cstddef>

#include "runtime/ui/window.h"

namespace tq {

// Menu items and tool-bar buttons (the frame's control numbers).
enum AppFrameControl : int {
  PRINTSETUP = 1,
  BROWSEEMPLEADO_ITEM,  // ?BROWSEEMPLEADO
  ZULMARITEM24,
  ZULMARBROWSEMOVIMIENTOS,
  ZULMARITEM25,
  ZULMARREPORTMENSUALDEFALTAS,
  ZULMARREPORTEMENSUALDERETARDOS,
  ZULMARREPORTEMENSUALDETIEMPOEXTRA,
  ZULMARITEM262,
  ZULMARARCHIVODEFALTAS,
  ZULMARITEM26,
  ZULMARREPMENS,
  ZULMARPROCMOVIMIENTOS,
  ZULMARITEM15,
  UTILERIASITEM23,
  UTILERIASITEM26,
  ITEM17,
  UTILERIASGENERALES,
  UTILERIASPROCUPDCHECKINOUT,
  NOMIPAQCONCEPTOS,
  NOMIPAQPARAMETROS,
  NOMIPAQITEM28,
  QZQZ,
  ACERCADE,
  // the tool bar, left to right
  BUTTON7 = 100,
  BUTTON11,
  BUTTON7_2,
  BUTTON12,
  BUTTON9_2,
  BUTTON4,
  BUTTON14,
  BUTTON5,
  BUTTON13_2,
  BUTTON13,
  BUTTON3,
};

// Stack hints of the procedures the frame starts on threads of their own.
constexpr std::size_t STACK_BROWSEEMPLEADO_MENU = 50000;
constexpr std::size_t STACK_FROM_TOOLBAR = 25000;

// The frame's window structure.
WindowDef APPFRAME();

// What one menu item or tool-bar button does; the frame dispatches through this table.
struct FrameAction {
  int control;
  void (*procedure)();    // nullptr: nothing happens
  std::size_t stack = 0;  // not 0: started on a thread of its own with this stack hint
  const char* name = "";  // the procedure's name, for its thread
};
const FrameAction* frameAction(int control);

}  // namespace tq
