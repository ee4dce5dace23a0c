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
  WindowState state;  // windows
  Request request;    // requests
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

std::string listWindows(const std::vector<ShownWindow>& all);  // one line per window
std::string dumpWindows(const std::vector<ShownWindow>& all);

// What the session runner needs of a backend's driver: the script's actions, each returning false
// with the reason in error(). The headless driver sends the runtime's events; the Qt one real input.
class SessionDriver {
 public:
  virtual ~SessionDriver() = default;
  void setTimeout(std::chrono::milliseconds t) { timeout_ = t; }
  std::chrono::milliseconds timeout() const { return timeout_; }
  const std::string& error() const { return error_; }

  // Until every procedure thread is idle.
  bool idle();
  // Until a window (or box) with this caption is open and all threads are idle. The caption
  // matches whole, ignoring case and trailing blanks, or as a prefix when it ends with '*'.
  std::optional<ShownWindow> waitWindow(std::string_view caption);
  // Until no window with this caption is open.
  bool waitGone(std::string_view caption);
  // Until every procedure thread has ended.
  bool waitEnd();

  // The actions. `window` is a caption as for waitWindow ("" = the topmost window that takes
  // input); `control` a control's name ("PROGRESS:CANCEL", '?' optional), its text without '&'
  // ("Cancel"), a menu item's text, or its number ("#12").
  virtual bool press(std::string_view window, std::string_view control) = 0;
  virtual bool type(std::string_view window, std::string_view control, std::string_view text) = 0;
  virtual bool check(std::string_view window, std::string_view control, bool on) = 0;
  // An option's radio, a drop list's item or a sheet's tab.
  virtual bool chooseItem(std::string_view window, std::string_view control, std::string_view item) = 0;
  virtual bool chooseRow(std::string_view window, std::string_view list, int row) = 0;  // NewSelection
  virtual bool scroll(std::string_view window, std::string_view list, Event scrollEvent, int thumb = 0) = 0;
  virtual bool key(std::string_view window, std::string_view control, int keyCode) = 0;
  virtual bool closeWindow(std::string_view window) = 0;  // the close box: CloseWindow
  // Answers the topmost box, popup or dialog: a button text ("OK", "Yes", "Cancel"), a popup
  // item's text, a file name (or "Cancel"), a printer name (or "Cancel").
  virtual bool answer(std::string_view reply) = 0;
  // A picture of the screen as NAME.png in $TQ_SCREENSHOTS (else the working folder); the
  // headless backend has no screen and does nothing.
  virtual bool shot(const std::string&) { return idle(); }
  // The window's maximize button; the headless backend has no screen to fill and does nothing.
  virtual bool maximize(std::string_view) { return idle(); }

  // What a control of a window shows (a box: its text).
  virtual std::string text(std::string_view window, std::string_view control) const = 0;
  // The newest open window with this caption.
  std::optional<ShownWindow> find(std::string_view caption) const;
  // Every open window with its thread, captions, controls, list rows and boxes.
  std::string dump() const { return dumpWindows(windows()); }
  // One line per open window: "thread N: "caption" (kind)".
  std::string listing() const { return listWindows(windows()); }

 protected:
  // Every open window, box and dialog, in the order they opened.
  virtual std::vector<ShownWindow> windows() const = 0;
  // Every procedure thread idle and everything they asked the backend for done.
  virtual bool settled() = 0;
  // Lets a moment pass; `settledNow`: nothing will change unless time moves.
  virtual void pass(bool settledNow) = 0;
  bool fail(std::string msg) {
    error_ = std::move(msg);
    return false;
  }
  std::chrono::milliseconds timeout_{10000};
  std::string error_;
};

// Plays the user against the headless backend. Every action first waits until all threads are
// idle; while a wait is not met and all threads are idle, the virtual clock jumps to the next
// timer.
class Driver : public SessionDriver {
 public:
  explicit Driver(std::shared_ptr<HeadlessBackend> backend);

  bool press(std::string_view window, std::string_view control) override;
  bool type(std::string_view window, std::string_view control, std::string_view text) override;
  bool check(std::string_view window, std::string_view control, bool on) override;
  bool chooseItem(std::string_view window, std::string_view control, std::string_view item) override;
  bool chooseRow(std::string_view window, std::string_view list, int row) override;
  bool scroll(std::string_view window, std::string_view list, Event scrollEvent, int thumb = 0) override;
  bool key(std::string_view window, std::string_view control, int keyCode) override;
  bool closeWindow(std::string_view window) override;
  bool answer(std::string_view reply) override;
  // Delivers one timer event to the window now (with holdTimers(true), a test's slices).
  bool timer(std::string_view window);

  std::string text(std::string_view window, std::string_view control) const override;

 protected:
  std::vector<ShownWindow> windows() const override { return be_->windows(); }
  bool settled() override { return allIdle(); }
  void pass(bool settledNow) override;

 private:
  std::optional<ShownWindow> target(std::string_view window);
  bool send(const ShownWindow& w, Input in);
  std::shared_ptr<HeadlessBackend> be_;
};

// Finding what a script names, the same for every backend's driver.
bool captionMatches(std::string_view shown, std::string_view want);
// The newest window whose caption matches (a box also by its text); null when none.
const ShownWindow* findShown(const std::vector<ShownWindow>& all, std::string_view caption);
const ControlState* findControl(const WindowState& s, std::string_view name);
const MenuItem* findMenu(const std::vector<MenuItem>& items, std::string_view name);
// Why the user cannot reach a control ("is hidden", ...), empty when they can.
std::string unreachable(const WindowState& s, const ControlState& c);

// Installs a fresh headless backend as the process's backend (tests) and returns it.
std::shared_ptr<HeadlessBackend> installHeadless();

}  // namespace tq
