// Menu windows: a caption, the menu bar item "S A L I R", a column of text buttons and an exit
// button with an icon. Every button calls its procedure modally on the caller's thread; the
// window waits until it returns. The tools menus, the processes menu and the clock-database
// menu are all built on this.
#pragma once
#include <string>
#include <vector>

#include "runtime/core/types.h"
#include "runtime/ui/window.h"

namespace tq {

struct MenuButton {
  std::string text;          // "Bitácora"; empty for the exit button
  void (*call)() = nullptr;  // nullptr: the exit button (closes the window)
  std::string image;         // the program's picture beside the text ("att.GIF"); empty: none
};

// The buttons in their order in the window, the exit button among them where it stands.
struct MenuWindowDecl {
  std::string caption;
  std::vector<MenuButton> buttons;
};

// The exit button of every menu window.
inline MenuButton exitButton() { return {}; }

// Control numbers: the buttons are MENUWINDOW_FIRSTBUTTON + their index.
enum : int { MENUWINDOW_SALIR = 1,
             MENUWINDOW_FIRSTBUTTON = 10 };

// The window structure of a menu window (tests read it).
WindowDef menuWindowStructure(const MenuWindowDecl& decl);

// Runs the menu window until its exit button, "S A L I R" or its close box; leaves GlobalResponse
// 2 (cancelled), as every menu window does.
void MENUWINDOW(const MenuWindowDecl& decl);

}  // namespace tq
