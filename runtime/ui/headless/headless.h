// The headless backend: every window, box and dialog kept in memory, and a driver that plays the
// user. The driver waits until every procedure thread is idle in accept(), reads what the windows
// show and sends events; timers run on the virtual clock, which jumps to the next timer while a
// wait is not yet met, so a 20-second timer takes no time.
#pragma once
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/ui/backend.h"

namespace tq {

// One window, box or dialog as the user would see it.
struct ShownWindow {
  WindowHandle handle = 0;
  int thread = 0;
  WindowHandle owner = 0;
  bool isRequest = false;  // a box, popup or dialog
  bool held = false;
  WindowState state;       // windows
  Request request;         // requests
  // The caption: a window's caption; a box's caption ("" for none); "Popup", the dialog's title.
  std::string caption() const;
};

class HeadlessBackend : public Backend {
 public:
  HeadlessBackend();
  ~HeadlessBackend() override;

  void openWindow(WindowHandle h, int thread, WindowHandle owner, const WindowState& s) override;
  void updateWindow(WindowHandle h, const WindowUpdate& u) override;
  void closeWindow(WindowHandle h) override;
  void holdWindow(WindowHandle h, bool held) override;
  void showRequest(WindowHandle h, int thread, WindowHandle owner, const Request& r) override;
  void closeRequest(WindowHandle h) override;
  void focus(WindowHandle h, int control) override;
  void beep(int thread) override;
  void waitCursor(bool busy) override;
  bool virtualTime() const override { return true; }
  int run() override;  // waits until quit()
  void quit(int code) override;

  // --- the driver's side: callable from any thread but the procedure threads ---
  std::vector<ShownWindow> windows() const;  // in the order they opened
  std::optional<ShownWindow> window(WindowHandle h) const;
  int beeps() const;
  bool waitCursorOn() const;
  int waitCursorShows() const;  // how often the wait cursor went on
  bool quitRequested() const;
  // The driver notes what the user changed, as a real window would show it at once.
  void noteUserValues(WindowHandle h, const std::vector<ControlValue>& values);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// Plays the user against the headless backend. Every action first waits until all threads are
// idle; every failure returns false and leaves the reason in error().
class Driver {
 public:
  explicit Driver(std::shared_ptr<HeadlessBackend> backend);
  void setTimeout(std::chrono::milliseconds t) { timeout_ = t; }
  std::chrono::milliseconds timeout() const { return timeout_; }
  const std::string& error() const { return error_; }

  // Until every procedure thread is idle (timers are not advanced).
  bool idle();
  // Until a window (or box) with this caption is open and all threads are idle. The caption
  // matches whole, ignoring case and trailing blanks, or as a prefix when it ends with '*'.
  // While not met and all threads are idle, the virtual clock jumps to the next timer.
  std::optional<ShownWindow> waitWindow(std::string_view caption);
  // Until no window with this caption is open.
  bool waitGone(std::string_view caption);
  // Until every procedure thread has ended (timers are advanced as needed).
  bool waitEnd();

  // The actions. `window` is a caption as for waitWindow ("" = the topmost window that takes
  // input); `control` a control's name ("PROGRESS:CANCEL", '?' optional), its text without '&'
  // ("Cancel"), a menu item's text, or its number ("#12").
  bool press(std::string_view window, std::string_view control);
  bool type(std::string_view window, std::string_view control, std::string_view text);
  bool check(std::string_view window, std::string_view control, bool on);
  bool chooseItem(std::string_view window, std::string_view control, std::string_view item);  // option / drop list / tab
  bool chooseRow(std::string_view window, std::string_view list, int row);  // NewSelection
  bool scroll(std::string_view window, std::string_view list, Event scrollEvent, int thumb = 0);
  bool key(std::string_view window, std::string_view control, int keyCode);
  bool closeWindow(std::string_view window);  // the close box: CloseWindow
  // Answers the topmost box, popup or dialog: a button text ("OK", "Yes", "Cancel"), a popup
  // item's text, a file name (or "Cancel"), a printer name (or "Cancel").
  bool answer(std::string_view reply);
  // Delivers one timer event to the window now (with holdTimers(true), a test's slices).
  bool timer(std::string_view window);

  // What a window shows.
  std::optional<ShownWindow> find(std::string_view caption) const;
  std::string text(std::string_view window, std::string_view control) const;
  // Every open window with its thread, captions, controls, list rows and boxes.
  std::string dump() const;
  // One line per open window: "thread N: "caption" (kind)".
  std::string listing() const;

 private:
  std::optional<ShownWindow> target(std::string_view window);
  bool fail(std::string msg);
  bool send(const ShownWindow& w, Input in);
  std::shared_ptr<HeadlessBackend> be_;
  std::chrono::milliseconds timeout_{10000};
  std::string error_;
};

// Installs a fresh headless backend as the process's backend (tests) and returns it.
std::shared_ptr<HeadlessBackend> installHeadless();

}  // namespace tq
