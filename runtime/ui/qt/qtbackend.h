// The Qt 6 Widgets backend. This header is free of Qt so that the program entry can choose a
// backend without Qt's headers.
//
//   auto b = tq::makeQtBackend(argc, argv);   // on the main thread, before any window opens
//   tq::setBackend(b);
//   tq::START(MAIN);                          // MAIN ends with tq::backend()->quit(0)
//   return b->run();                          // Qt's loop, on the main thread
//
// Everything a procedure thread asks for is copied and handed to the main thread as a queued
// call; what the user does goes back through tq::deliver(). The backend never uses Qt's own
// modality or a nested event loop: a thread's modal window, box or dialog holds that thread's
// other windows (they swallow input) and leaves every other thread's windows alone.
#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/ui/backend.h"
#include "runtime/ui/headless/headless.h"

namespace tq {

// Creates the QApplication when there is none (argc/argv must outlive the backend).
std::shared_ptr<Backend> makeQtBackend(int& argc, char** argv);

// The whole program on the Qt windows with the session runner playing the user from a script
// (runtime/ui/headless/README.md): every action is real input to the widgets. Returns 0 when
// every line succeeded, 1 otherwise (the failing line on standard error).
int runQtSession(int& argc, char** argv, void (*main)(), const std::string& scriptPath);
// The same on a backend made by makeQtBackend (tests keep one for the whole process).
int runQtSession(std::shared_ptr<Backend> backend, void (*main)(), const std::string& scriptPath);
// The session runner's driver on the Qt windows, for tests on the UI thread.
std::unique_ptr<SessionDriver> makeQtDriver();

// Where the pictures that windows name ("clock.ico", "Persona.JPG") are looked for, in order:
// the folders set here, $TQ_IMAGES (':'-separated), the working folder and its "images"
// folder, the program's folder and its "images" folder. Letter case of names does not matter.
void setImageFolders(std::vector<std::string> folders);

// What tests and the screenshot tool use. Main (UI) thread only; they act through the real
// widgets, so a held window refuses them as it refuses the user.
namespace qtui {

// Runs Qt's loop until pred() holds or the time-out passes; returns pred().
bool pumpUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout);
void pump(std::chrono::milliseconds span);

struct Shown {
  WindowHandle handle = 0;
  int thread = 0;
  std::string caption;   // Windows-1252
  bool request = false;  // a box, pop-up or dialog
  bool held = false;
};
std::vector<Shown> shown();
// The newest shown window or request with this caption (Windows-1252), 0 when none.
WindowHandle find(std::string_view caption);
bool isShown(WindowHandle h);
// False while the window is held by its thread's modal window or box.
bool takesInput(WindowHandle h);

// A mouse click on a button, check, radio, tool-bar button or tab; chooses a menu item.
bool press(WindowHandle h, int control);
// Types into an entry (replacing its text) and confirms it with Enter.
bool type(WindowHandle h, int control, std::string_view cp1252);
// The highlighted row of a list as its widget shows it (1-based), 0 for none.
int currentRow(WindowHandle h, int list);
// Clicks a list row (1-based), or double-clicks it.
bool clickRow(WindowHandle h, int list, int row, bool twice = false);
// A key pressed on a control (0 = the window): Qt key code and modifiers as ints.
bool key(WindowHandle h, int control, int qtKey, int qtModifiers = 0);
// Presses the button of a message box, stop box or dialog by its text ("OK", "&Yes").
bool answer(WindowHandle request, std::string_view buttonText);

// What a control shows (Windows-1252): caption, text, chosen item; list rows by column.
std::string text(WindowHandle h, int control);
std::vector<std::vector<std::string>> rows(WindowHandle h, int list);
bool visible(WindowHandle h, int control);
bool enabled(WindowHandle h, int control);
// Pixel geometry of a control within its window's client area, and of the client area.
struct Box {
  int x = 0, y = 0, w = 0, h = 0;
};
Box geometry(WindowHandle h, int control);
Box clientSize(WindowHandle h);
void resize(WindowHandle h, int w, int hgt);
// Where a window sits (its frame's top-left, as the window manager moves it) and moving it there.
Box windowPlace(WindowHandle h);
void moveWindow(WindowHandle h, int x, int y);

// Saves a picture of a window (its frame included for top-level windows) as PNG.
bool grab(WindowHandle h, const std::string& pngPath);
// Saves the whole screen (Xvfb) as PNG; falls back to the frame's picture off screen.
bool grabScreen(const std::string& pngPath);
// Opens a menu-bar submenu of the frame by its text, for a picture of it; closes with 0.
bool openMenu(WindowHandle frame, std::string_view text);
bool grabMenu(const std::string& pngPath);  // the frame and its open menu

}  // namespace qtui
}  // namespace tq
