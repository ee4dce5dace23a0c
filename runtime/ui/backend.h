// The interface between the window runtime and a backend (headless, Qt), and the services the
// runtime offers to backends and drivers.
//
// Direction of travel:
//  - procedure thread -> backend: openWindow / updateWindow / closeWindow / holdWindow /
//    showRequest / closeRequest / focus / beep, with copies of the window's state. These are
//    called on procedure threads, several at once; a backend copies what it needs and hands it
//    to its UI thread. It never calls into a procedure's variables.
//  - backend -> procedure thread: deliver(Input), from any thread. The runtime queues the input
//    on the window's procedure thread; accept() there stores the values and returns the event.
//    deliver() refuses (false) input for a window that is closed or held by its thread's modal
//    window, box or dialog: the backend should show held windows as taking no input.
#pragma once
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "runtime/ui/dialogs.h"
#include "runtime/ui/event.h"
#include "runtime/ui/window.h"

namespace tq {

struct WindowUpdate {
  WindowState state;         // the whole window as it is now
  std::vector<int> changed;  // ids of the controls that changed since the last send
  bool captionChanged = false;
  bool menuChanged = false;
  bool timerChanged = false;
};

class Backend {
 public:
  virtual ~Backend() = default;
  // `thread` is the procedure thread's number; `owner` the window that was on top of that
  // thread when this one opened (0 = none): a backend places a window over its owner.
  virtual void openWindow(WindowHandle h, int thread, WindowHandle owner, const WindowState& s) = 0;
  virtual void updateWindow(WindowHandle h, const WindowUpdate& u) = 0;
  virtual void closeWindow(WindowHandle h) = 0;
  // Held: the thread has a modal window, box or dialog over this one; no input until released.
  virtual void holdWindow(WindowHandle h, bool held) = 0;
  // A message box, stop box, pop-up menu, file dialog or printer set-up for a procedure thread,
  // shown without blocking; the answer comes back as Input{h, Event::Answer, number, text}.
  virtual void showRequest(WindowHandle h, int thread, WindowHandle owner, const Request& r) = 0;
  // The request was answered (or its thread is ending): the backend removes it.
  virtual void closeRequest(WindowHandle h) = 0;
  virtual void focus(WindowHandle h, int control) {
    (void)h;
    (void)control;
  }
  virtual void beep(int thread) { (void)thread; }
  // The wait cursor goes on (busy) or off over every window.
  virtual void waitCursor(bool busy) { (void)busy; }
  // True when timers run on the virtual clock (headless): time moves only when the driver lets it.
  virtual bool virtualTime() const { return false; }
  // The main thread's loop; returns the program's exit code once quit() was called.
  virtual int run() = 0;
  // From any thread: run() returns with this code.
  virtual void quit(int code) = 0;
};

// The backend of this process (installed once by the program entry or a test).
void setBackend(std::shared_ptr<Backend> backend);
std::shared_ptr<Backend> backend();

// From any thread: queues a user action for the window's procedure thread.
bool deliver(Input in);

// What drivers, runners and backends may ask about procedure threads.
struct ThreadInfo {
  int number = 0;
  std::string name;
  bool idle = false;                  // waiting in accept() or a box with nothing to do
  std::vector<WindowHandle> windows;  // its open windows and requests, bottom first
};
std::vector<ThreadInfo> procedureThreads();
// True when every procedure thread is idle (no thread at all counts as idle).
bool allIdle();
// Waits until all are idle; false on time-out.
bool waitAllIdle(std::chrono::milliseconds timeout);
// Waits until something changes in any thread's state (or the time-out passes).
void waitForChange(std::chrono::milliseconds timeout);

// Timers. A window whose interval is 1 hundredth (a process pass) gets its next timer event as
// soon as its queue is empty, in every backend. Longer timers run on the backend's clock: real
// time, or with a virtual clock the virtual time, which moves only by advanceToNextTimer().
// The virtual time in hundredths since the runtime started.
long long virtualNow();
// Moves the virtual time to the earliest pending timer and wakes its thread. False when no timer
// is pending. Call it when every thread is idle.
bool advanceToNextTimer();
// Tests: while held, no timer event is delivered except by fireTimer().
void holdTimers(bool held);
bool fireTimer(WindowHandle window);

}  // namespace tq
