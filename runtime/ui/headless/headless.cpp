// The headless backend and its driver.
#include "runtime/ui/headless/headless.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <sstream>

#include "runtime/core/text.h"
#include "runtime/os/path.h"
#include "runtime/ui/thread.h"

namespace tq {

namespace {

// Keeps a screen of windows and requests in memory and acts on it as a user would. Procedure
// threads change the map of shown windows through the backend's methods, under one mutex, and
// readers take copies. The driver waits for the program to settle, finds a window and a control in
// such a copy, and delivers an Input for accept() to pick up. The copy can be out of date by then,
// so deliver has the last word on whether the input is taken. The text listings are made from the
// same copies and also go into failure messages.
std::string plain(std::string_view s) {
  std::string t;
  for (char c : s)
    if (c != '&') t += c;
  return t;
}

// Strips trailing blanks only; leading ones still count in a comparison.
std::string rtrim(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return std::string(s);
}

const char* kindName(const ShownWindow& w) {
  if (w.isRequest) {
    switch (w.request.kind) {
      case RequestKind::Message: return "message box";
      case RequestKind::Stop: return "stop box";
      case RequestKind::Popup: return "popup menu";
      case RequestKind::File: return "file dialog";
      case RequestKind::Printer: return "printer set-up";
    }
  }
  switch (w.state.kind) {
    case WindowKind::Frame: return "frame";
    case WindowKind::MdiChild: return "MDI child";
    case WindowKind::Window: return "window";
    case WindowKind::Dialog: return "dialog";
  }
  return "window";
}

const char* controlKindName(ControlKind k) {
  switch (k) {
    case ControlKind::Button: return "button";
    case ControlKind::Prompt: return "prompt";
    case ControlKind::String: return "string";
    case ControlKind::Entry: return "entry";
    case ControlKind::Check: return "check";
    case ControlKind::Option: return "option";
    case ControlKind::Radio: return "radio";
    case ControlKind::DropList: return "droplist";
    case ControlKind::Spin: return "spin";
    case ControlKind::List: return "list";
    case ControlKind::Sheet: return "sheet";
    case ControlKind::Tab: return "tab";
    case ControlKind::Progress: return "progress";
    case ControlKind::Image: return "image";
    case ControlKind::Group: return "group";
    case ControlKind::Box: return "box";
    case ControlKind::Line: return "line";
  }
  return "control";
}

// Also converts to UTF-8, so callers pass the program's own text unconverted.
std::string quoted(std::string_view s) { return "\"" + toUtf8(s) + "\""; }

}  // namespace

// Ignores case and trailing blanks; a final '*' turns the rest into a prefix. "Cust*" matches
// "Customers", and "*" alone matches every caption.
bool captionMatches(std::string_view shown, std::string_view want) {
  std::string w = rtrim(want);
  if (!w.empty() && w.back() == '*') {
    // A blank before the '*' stays in the prefix: "Edit *" matches "Edit Order" but not "Editor".
    w.pop_back();
    return shown.size() >= w.size() && compareNoCase(shown.substr(0, w.size()), w) == 0;
  }
  return compareNoCase(rtrim(shown), w) == 0;
}

// Walks from the end of the list, so of two equal captions the later entry wins. The result points
// into `all` and is valid only while that vector lives unchanged.
const ShownWindow* findShown(const std::vector<ShownWindow>& all, std::string_view caption) {
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    if (captionMatches(it->caption(), caption)) return &*it;
    // A box can be found by its message too, which helps when it has no caption.
    if (it->isRequest && captionMatches(it->request.box.text, caption)) return &*it;
  }
  return nullptr;
}

// Gives every kind of request something to be found by: a popup has no title and goes by "Popup",
// and an untitled file dialog goes by "Save" or "Open" according to its mode.
std::string ShownWindow::caption() const {
  if (!isRequest) return state.caption;
  switch (request.kind) {
    case RequestKind::Message:
    case RequestKind::Stop: return request.box.caption;
    case RequestKind::Popup: return "Popup";
    case RequestKind::File: return !request.file.title.empty() ? request.file.title : (request.file.save ? "Save" : "Open");
    case RequestKind::Printer: return request.file.title;
  }
  return {};
}

// The backend's whole state, guarded by m. Windows and requests share one map ordered by handle,
// and the driver relies on that order when it searches from the end for the window or box to act
// on.
struct HeadlessBackend::Impl {
  mutable std::mutex m;
  std::condition_variable quitCv;
  std::map<WindowHandle, ShownWindow> shown;
  int beeps = 0;
  bool waitCursor = false;
  int waitCursorShows = 0;
  bool quit = false;
  int exitCode = 0;
};

HeadlessBackend::HeadlessBackend() : impl_(std::make_unique<Impl>()) {}
// Defined here, where Impl is complete, because unique_ptr needs the full type to delete it.
HeadlessBackend::~HeadlessBackend() = default;

void HeadlessBackend::openWindow(WindowHandle h, int thread, WindowHandle owner, const WindowState& s) {
  std::lock_guard lk(impl_->m);
  ShownWindow w;
  w.handle = h;
  w.thread = thread;
  w.owner = owner;
  w.state = s;
  impl_->shown[h] = std::move(w);
}

// An update carries the whole window, so it simply replaces the old state and the list of changed
// controls is not needed. An update for a handle that is no longer shown is dropped.
void HeadlessBackend::updateWindow(WindowHandle h, const WindowUpdate& u) {
  std::lock_guard lk(impl_->m);
  auto it = impl_->shown.find(h);
  if (it != impl_->shown.end()) it->second.state = u.state;
}

void HeadlessBackend::closeWindow(WindowHandle h) {
  std::lock_guard lk(impl_->m);
  impl_->shown.erase(h);
}

void HeadlessBackend::holdWindow(WindowHandle h, bool held) {
  std::lock_guard lk(impl_->m);
  auto it = impl_->shown.find(h);
  if (it != impl_->shown.end()) it->second.held = held;
}

// A request is stored like a window, but with isRequest set and `state` left at its defaults. Code
// that looks for controls must therefore test isRequest first.
void HeadlessBackend::showRequest(WindowHandle h, int thread, WindowHandle owner, const Request& r) {
  std::lock_guard lk(impl_->m);
  ShownWindow w;
  w.handle = h;
  w.thread = thread;
  w.owner = owner;
  w.isRequest = true;
  w.request = r;
  impl_->shown[h] = std::move(w);
}

// Windows and requests live in the same map, so erasing by handle serves both; an unknown handle
// does nothing.
void HeadlessBackend::closeRequest(WindowHandle h) { closeWindow(h); }

void HeadlessBackend::focus(WindowHandle h, int control) {
  std::lock_guard lk(impl_->m);
  auto it = impl_->shown.find(h);
  if (it != impl_->shown.end()) it->second.state.focus = control;
}

void HeadlessBackend::beep(int) {
  std::lock_guard lk(impl_->m);
  ++impl_->beeps;
}

void HeadlessBackend::waitCursor(bool busy) {
  std::lock_guard lk(impl_->m);
  // Counts the changes from off to on: busy, busy, not busy, busy adds 2, not 3.
  if (busy && !impl_->waitCursor) ++impl_->waitCursorShows;
  impl_->waitCursor = busy;
}

// Blocks the calling thread until quit. The predicate is tested before sleeping, so a quit that
// came before run is not missed, and a spurious wake-up goes back to waiting.
int HeadlessBackend::run() {
  std::unique_lock lk(impl_->m);
  impl_->quitCv.wait(lk, [&] { return impl_->quit; });
  return impl_->exitCode;
}

// Flag and code are set under one lock, so run sees them together. A second call made before run
// has woken replaces the code.
void HeadlessBackend::quit(int code) {
  std::lock_guard lk(impl_->m);
  impl_->quit = true;
  impl_->exitCode = code;
  impl_->quitCv.notify_all();
}

// Copies each entry, so the caller can read at leisure while procedure threads go on changing the
// originals. The result is in handle order, lowest first.
std::vector<ShownWindow> HeadlessBackend::windows() const {
  std::lock_guard lk(impl_->m);
  std::vector<ShownWindow> out;
  for (auto& [h, w] : impl_->shown) out.push_back(w);
  return out;
}

std::optional<ShownWindow> HeadlessBackend::window(WindowHandle h) const {
  std::lock_guard lk(impl_->m);
  auto it = impl_->shown.find(h);
  if (it == impl_->shown.end()) return std::nullopt;
  return it->second;
}

bool HeadlessBackend::waitCursorOn() const {
  std::lock_guard lk(impl_->m);
  return impl_->waitCursor;
}

int HeadlessBackend::waitCursorShows() const {
  std::lock_guard lk(impl_->m);
  return impl_->waitCursorShows;
}

int HeadlessBackend::beeps() const {
  std::lock_guard lk(impl_->m);
  return impl_->beeps;
}

bool HeadlessBackend::quitRequested() const {
  std::lock_guard lk(impl_->m);
  return impl_->quit;
}

// Puts the user's values into the shown state without waiting for the program to send an update.
// Ids the window does not have are skipped.
void HeadlessBackend::noteUserValues(WindowHandle h, const std::vector<ControlValue>& values) {
  std::lock_guard lk(impl_->m);
  auto it = impl_->shown.find(h);
  if (it == impl_->shown.end()) return;
  for (auto& v : values) {
    if (ControlState* c = it->second.state.find(v.id)) {
      // Only these kinds take their text from the value. Others, such as a check box, arrive with
      // an empty text that would wipe out their label.
      if (c->kind == ControlKind::Entry || c->kind == ControlKind::Spin || c->kind == ControlKind::DropList)
        c->text = v.text;
      c->number = v.number;
    }
  }
}

// Returns the concrete type, because a Driver is built on a HeadlessBackend and not on a plain
// Backend.
std::shared_ptr<HeadlessBackend> installHeadless() {
  auto be = std::make_shared<HeadlessBackend>();
  setBackend(be);
  return be;
}

// ---------------------------------------------------------------------------------------------
// The driver.

Driver::Driver(std::shared_ptr<HeadlessBackend> backend) : be_(std::move(backend)) {}

namespace {
// Dividing by 1000.0 keeps the fraction: 1500 ms reads "1.5 s".
std::string seconds(std::chrono::milliseconds t) {
  std::ostringstream o;
  o << static_cast<double>(t.count()) / 1000.0 << " s";
  return o.str();
}
}  // namespace

// Waits until the program settles, for at most timeout_ on the real clock, even when timers run on
// virtual time. It passes false to pass, so waiting for idle does not itself move the virtual time
// and set off a timer.
bool SessionDriver::idle() {
  auto deadline = std::chrono::steady_clock::now() + timeout_;
  while (!settled()) {
    if (std::chrono::steady_clock::now() >= deadline) {
      std::string busy;
      for (auto& t : procedureThreads())
        if (!t.idle) busy += " " + std::to_string(t.number);
      return fail("the program did not become idle within " + seconds(timeout_) + " (busy threads:" + busy +
                  "); open windows:\n" + listing());
    }
    pass(false);
  }
  return true;
}

// Looks once without waiting, and copies the match because the list it points into is local.
std::optional<ShownWindow> SessionDriver::find(std::string_view caption) const {
  auto all = windows();
  if (const ShownWindow* w = findShown(all, caption)) return *w;
  return std::nullopt;
}

// Looks only while the program is settled, so the window is not returned half set up. Settled
// without a match, pass(true) may move time on to the next timer, which may be what opens the
// window.
std::optional<ShownWindow> SessionDriver::waitWindow(std::string_view caption) {
  auto deadline = std::chrono::steady_clock::now() + timeout_;
  for (;;) {
    bool quiet = settled();
    if (quiet)
      if (auto w = find(caption)) return w;
    pass(quiet);
    if (std::chrono::steady_clock::now() >= deadline) {
      fail("wait " + quoted(caption) + ": not met within " + seconds(timeout_) + "; open windows:\n" + listing());
      return std::nullopt;
    }
  }
}

// Absence counts only while the program is settled; a busy program might be just about to open the
// window.
bool SessionDriver::waitGone(std::string_view caption) {
  auto deadline = std::chrono::steady_clock::now() + timeout_;
  for (;;) {
    bool quiet = settled();
    if (quiet && !find(caption)) return true;
    pass(quiet);
    if (std::chrono::steady_clock::now() >= deadline)
      return fail("gone " + quoted(caption) + ": still open after " + seconds(timeout_) + "; open windows:\n" +
                  listing());
  }
}

// Goes by the number of threads and not by open windows, since a thread can still be running with
// nothing open.
bool SessionDriver::waitEnd() {
  auto deadline = std::chrono::steady_clock::now() + timeout_;
  for (;;) {
    if (threadCount() == 0) return true;
    pass(settled());
    if (std::chrono::steady_clock::now() >= deadline)
      return fail("end: the program did not end within " + seconds(timeout_) + "; open windows:\n" + listing());
  }
}

// One step of the waiting loops above. When a timer was pending it returns without sleeping,
// because the woken thread now has work and the loop has to test its condition again.
void Driver::pass(bool settledNow) {
  // Nothing will change by itself: let time move to the next timer.
  if (settledNow && advanceToNextTimer()) return;
  // A change ends the wait early; the times only limit how long a loop goes without looking at its
  // condition and deadline.
  waitForChange(std::chrono::milliseconds(settledNow ? 20 : 50));
}

// Picks the window an action goes to. A given name is waited for; an empty one means the last
// window by handle that is not held, once the program is idle. Windows under an open box are held
// and so passed over.
std::optional<ShownWindow> Driver::target(std::string_view window) {
  if (!window.empty()) return waitWindow(window);
  if (!idle()) return std::nullopt;
  auto all = be_->windows();
  for (auto it = all.rbegin(); it != all.rend(); ++it)
    if (!it->held) return *it;
  fail("no window is open");
  return std::nullopt;
}

// Matches by name, then by label, then by a button's tip. Each pass covers the whole window before
// the next begins, so a name beats an equal label on an earlier control. A leading '?' is ignored,
// and "#12" looks for id 12 alone, the form dumpWindows prints for a control without a name.
const ControlState* findControl(const WindowState& s, std::string_view name) {
  std::string_view n = name;
  if (!n.empty() && n.front() == '?') n.remove_prefix(1);
  if (!n.empty() && n.front() == '#') {
    int id = std::atoi(std::string(n.substr(1)).c_str());
    return s.find(id);
  }
  for (auto& c : s.controls)
    if (!c.name.empty() && compareNoCase(c.name, n) == 0) return &c;
  // Labels are compared without '&', so "Save" finds "&Save". Entries and strings are left out
  // because their text is content, which might happen to equal some label.
  for (auto& c : s.controls)
    if (!c.text.empty() && compareNoCase(plain(c.text), plain(n)) == 0 && c.kind != ControlKind::Entry &&
        c.kind != ControlKind::String)
      return &c;
  for (auto& c : s.controls)
    if ((c.kind == ControlKind::Button) && !c.tip.empty() && compareNoCase(c.tip, n) == 0) return &c;
  return nullptr;
}

// Searches depth first. A separator or an item without an id cannot match, as there would be no id
// to deliver, but the items below it are still searched.
const MenuItem* findMenu(const std::vector<MenuItem>& items, std::string_view name) {
  for (auto& m : items) {
    if (m.id && !m.separator && compareNoCase(plain(m.text), plain(name)) == 0) return &m;
    if (auto* r = findMenu(m.items, name)) return r;
  }
  return nullptr;
}

// A control the user can reach: shown and enabled, and so are the controls it sits in.
std::string unreachable(const WindowState& s, const ControlState& c) {
  // Climbs from the control through its parents and returns the first obstacle met; an empty
  // result means reachable. Parent 0, or a parent id the window does not have, ends the climb.
  for (const ControlState* p = &c; p; p = p->parent ? s.find(p->parent) : nullptr) {
    if (p->hidden) return "is hidden";
    if (p->disabled) return "is disabled";
    if (p->kind == ControlKind::Tab) {
      // A control on a tab that is not shown cannot be reached.
      const ControlState* sheet = s.find(p->parent);
      if (sheet) {
        int i = 0;
        // Tabs are numbered from 1 in control order, to compare with the sheet's number: when that
        // is 2, a button on the third tab is refused. The test p != &c lets the tab itself
        // through, since a tab at the back can still be clicked.
        for (auto& t : s.controls) {
          if (t.kind != ControlKind::Tab || t.parent != sheet->id) continue;
          ++i;
          if (&t == p && i != sheet->number && p != &c) return "is on a tab not shown";
        }
      }
    }
  }
  return {};
}

bool Driver::send(const ShownWindow& w, Input in) {
  in.window = w.handle;
  // What the user typed shows at once, as on a screen; noting it after delivering could overwrite
  // what the procedure has already displayed in answer.
  if (!in.values.empty()) be_->noteUserValues(w.handle, in.values);
  // The handle comes from a copy taken earlier. The window may have closed or been held since, and
  // then the refusal is reported here.
  if (!deliver(std::move(in))) {
    return fail("window " + quoted(w.caption()) + " takes no input (held by a modal window or box, or closed)");
  }
  return true;
}

// Controls are tried before menu items, so a button wins over a menu item with the same text. Both
// go out as Accepted and are told apart by id alone.
bool Driver::press(std::string_view window, std::string_view control) {
  auto w = target(window);
  if (!w) return false;
  if (w->isRequest) return fail("press " + quoted(control) + ": the top window is a box; use answer");
  if (const ControlState* c = findControl(w->state, control)) {
    if (auto why = unreachable(w->state, *c); !why.empty())
      return fail("press " + quoted(control) + ": the control " + why);
    Input in;
    in.event = Event::Accepted;
    in.control = c->id;
    return send(*w, std::move(in));
  }
  if (const MenuItem* m = findMenu(w->state.menu, control)) {
    if (m->disabled || m->hidden) return fail("press " + quoted(control) + ": the menu item is disabled");
    Input in;
    in.event = Event::Accepted;
    in.control = m->id;
    return send(*w, std::move(in));
  }
  return fail("press " + quoted(control) + ": no such control in window " + quoted(w->caption()));
}

// Replaces the control's whole text and confirms it in one Accepted event; no single keystrokes
// are sent. As only the text is known, the value's number goes out as 0.
bool Driver::type(std::string_view window, std::string_view control, std::string_view text) {
  auto w = target(window);
  if (!w) return false;
  // A box has no controls to search, so it ends in the same failure as a name that is not found.
  const ControlState* c = w->isRequest ? nullptr : findControl(w->state, control);
  if (!c) return fail("type " + quoted(control) + ": no such control in window " + quoted(w->caption()));
  if (c->kind != ControlKind::Entry && c->kind != ControlKind::Spin && c->kind != ControlKind::DropList)
    return fail("type " + quoted(control) + ": the control is no entry");
  if (auto why = unreachable(w->state, *c); !why.empty()) return fail("type " + quoted(control) + ": the control " + why);
  if (c->readOnly) return fail("type " + quoted(control) + ": the control is read-only");
  Input in;
  in.event = Event::Accepted;
  in.control = c->id;
  in.values.push_back({c->id, std::string(text), 0});
  return send(*w, std::move(in));
}

// Sets the wanted state and does not toggle, so a repeated call leaves the box as it is. The event
// is sent even when the state was already right.
bool Driver::check(std::string_view window, std::string_view control, bool on) {
  auto w = target(window);
  if (!w) return false;
  const ControlState* c = w->isRequest ? nullptr : findControl(w->state, control);
  if (!c || c->kind != ControlKind::Check) return fail("check " + quoted(control) + ": no such check box");
  if (auto why = unreachable(w->state, *c); !why.empty()) return fail("check " + quoted(control) + ": the control " + why);
  Input in;
  in.event = Event::Accepted;
  in.control = c->id;
  in.values.push_back({c->id, {}, on ? 1 : 0});
  return send(*w, std::move(in));
}

// Finds the choice by its text, ignoring '&' and case, and sends its position counted from 1. n
// stays 0 when nothing matched, which is why the positions must not start at 0.
bool Driver::chooseItem(std::string_view window, std::string_view control, std::string_view item) {
  auto w = target(window);
  if (!w) return false;
  const ControlState* c = w->isRequest ? nullptr : findControl(w->state, control);
  if (!c) return fail("choose " + quoted(control) + ": no such control in window " + quoted(w->caption()));
  if (auto why = unreachable(w->state, *c); !why.empty()) return fail("choose " + quoted(control) + ": the control " + why);
  Input in;
  in.control = c->id;
  int n = 0;
  if (c->kind == ControlKind::DropList) {
    // The loop does not stop at a match, so of two equal items the last is taken. With items Red
    // and Green, "green" is found at i = 1 and gives n = 2.
    for (std::size_t i = 0; i < c->items.size(); ++i)
      if (compareNoCase(plain(c->items[i]), plain(item)) == 0) n = static_cast<int>(i) + 1;
    if (!n) return fail("choose " + quoted(item) + ": no such item in " + quoted(control));
    in.event = Event::Accepted;
    // Sends the item's own text and not the caller's spelling, as picking it from the list would.
    in.values.push_back({c->id, c->items[static_cast<std::size_t>(n - 1)], n});
  } else if (c->kind == ControlKind::Option || c->kind == ControlKind::Sheet) {
    ControlKind child = c->kind == ControlKind::Option ? ControlKind::Radio : ControlKind::Tab;
    int i = 0;
    for (auto& r : w->state.controls) {
      if (r.kind != child || r.parent != c->id) continue;
      // Hidden and disabled children are counted although they cannot be chosen: with the first of
      // three radios hidden, the second is still choice 2.
      ++i;
      if (compareNoCase(plain(r.text), plain(item)) == 0 && !r.hidden && !r.disabled) n = i;
    }
    if (!n) return fail("choose " + quoted(item) + ": no such choice in " + quoted(control));
    in.event = c->kind == ControlKind::Option ? Event::Accepted : Event::NewSelection;
    in.values.push_back({c->id, {}, n});
  } else {
    return fail("choose " + quoted(control) + ": the control is no option, drop list or sheet");
  }
  return send(*w, std::move(in));
}

// `row` is a position among the rows the list shows now, counted from 1. A row outside them must
// first be brought in with scroll.
bool Driver::chooseRow(std::string_view window, std::string_view list, int row) {
  auto w = target(window);
  if (!w) return false;
  const ControlState* c = w->isRequest ? nullptr : findControl(w->state, list);
  if (!c || c->kind != ControlKind::List) return fail("row " + quoted(list) + ": no such list");
  if (auto why = unreachable(w->state, *c); !why.empty()) return fail("row " + quoted(list) + ": the list " + why);
  if (row < 1 || row > static_cast<int>(c->rows.size()))
    return fail("row " + std::to_string(row) + ": the list " + quoted(list) + " shows " +
                std::to_string(c->rows.size()) + " rows");
  Input in;
  in.event = Event::NewSelection;
  in.control = c->id;
  in.values.push_back({c->id, {}, row});
  return send(*w, std::move(in));
}

// Passes e on unchecked, so the caller must give one of the list's scroll events. thumbPos matters
// for ScrollDrag, where it runs from 0 to 100.
bool Driver::scroll(std::string_view window, std::string_view list, Event e, int thumbPos) {
  auto w = target(window);
  if (!w) return false;
  const ControlState* c = w->isRequest ? nullptr : findControl(w->state, list);
  if (!c || c->kind != ControlKind::List) return fail("scroll " + quoted(list) + ": no such list");
  Input in;
  in.event = e;
  in.control = c->id;
  in.number = thumbPos;
  return send(*w, std::move(in));
}

// An empty control name sends the key with id 0. A name that is given but not found is a failure
// and does not fall back to 0.
bool Driver::key(std::string_view window, std::string_view control, int keyCode) {
  auto w = target(window);
  if (!w) return false;
  const ControlState* c = control.empty() || w->isRequest ? nullptr : findControl(w->state, control);
  if (!control.empty() && !c) return fail("key: no control " + quoted(control));
  Input in;
  in.event = Event::AlertKey;
  in.control = c ? c->id : 0;
  in.key = keyCode;
  return send(*w, std::move(in));
}

// True means only that the wish to close was queued. The procedure's loop may keep the window
// open, so use waitGone to learn that it went.
bool Driver::closeWindow(std::string_view window) {
  auto w = target(window);
  if (!w) return false;
  if (w->isRequest) return fail("close: the top window is a box; use answer");
  Input in;
  in.event = Event::CloseWindow;
  return send(*w, std::move(in));
}

// Goes through fireTimer and not send, because that is the one way to a timer event while
// holdTimers is on.
bool Driver::timer(std::string_view window) {
  auto w = target(window);
  if (!w) return false;
  if (!fireTimer(w->handle)) return fail("timer: window " + quoted(w->caption()) + " takes no timer now");
  return true;
}

// Replies to the last request by handle, whichever thread it belongs to. With boxes open on two
// threads the caller cannot say which is meant. The reply is checked against what the request
// offers before anything is delivered.
bool Driver::answer(std::string_view reply) {
  if (!idle()) return false;
  auto all = be_->windows();
  const ShownWindow* box = nullptr;
  for (auto it = all.rbegin(); it != all.rend() && !box; ++it)
    if (it->isRequest) box = &*it;
  if (!box) return fail("answer " + quoted(reply) + ": no box or dialog is open; open windows:\n" + listing());
  Input in;
  in.event = Event::Answer;
  const Request& r = box->request;
  switch (r.kind) {
    case RequestKind::Message: {
      unsigned b = boxButtonFromText(reply);
      // The button must be one this box has: for Yes and No the set is 2 + 4 = 6, "Cancel" gives
      // 64, and 6 & 64 is 0, so the reply is refused.
      if (!b || !(r.box.buttons & b)) return fail("answer " + quoted(reply) + ": the box has no such button");
      in.number = static_cast<int>(b);
      break;
    }
    case RequestKind::Stop: {
      unsigned b = boxButtonFromText(reply);
      if (b == BUTTON_ABORT || compareNoCase(reply, "end") == 0) in.number = 1;
      else if (b == BUTTON_IGNORE || compareNoCase(reply, "go on") == 0) in.number = 0;
      else return fail("answer " + quoted(reply) + ": a stop box takes Abort or Ignore");
      break;
    }
    case RequestKind::Popup: {
      int k = 0, n = 0;
      for (auto& it : r.popup) {
        if (it.separator) continue;
        // Must count as POPUP does, without separators but with disabled items: in "A|-|B" the
        // reply "B" gives 2.
        ++k;
        if (compareNoCase(plain(it.text), plain(reply)) == 0) {
          if (it.disabled) return fail("answer " + quoted(reply) + ": the menu item is disabled");
          n = k;
        }
      }
      // "Cancel" dismisses the menu with 0 only when no item has that text; otherwise the item was
      // already chosen above.
      if (!n && compareNoCase(reply, "Cancel") != 0) return fail("answer " + quoted(reply) + ": no such menu item");
      in.number = n;
      break;
    }
    case RequestKind::File:
    case RequestKind::Printer: {
      if (compareNoCase(reply, "Cancel") == 0) {
        in.number = 0;
      } else {
        in.number = 1;
        std::string name(reply);
        // "OK" accepts the printer the dialog was opened with, so its name is sent back and not
        // the word itself.
        if (r.kind == RequestKind::Printer && compareNoCase(reply, "OK") == 0) name = r.file.name;
        // A bare name is taken from the dialog's start folder.
        if (r.kind == RequestKind::File && name.find('\\') == std::string::npos && name.find('/') == std::string::npos &&
            !r.file.folder.empty())
          name = joinProgramPath(r.file.folder, name);
        in.text = name;
      }
      break;
    }
  }
  return send(*box, std::move(in));
}

// Reads what is shown now without waiting, so call idle or waitWindow first when the text depends
// on an earlier action. For a request it returns the box text whatever control is named. A missing
// window or control gives an empty string, just like an empty control.
std::string Driver::text(std::string_view window, std::string_view control) const {
  auto w = find(window);
  if (!w) return {};
  if (w->isRequest) return w->request.box.text;
  const ControlState* c = findControl(w->state, control);
  return c ? shownText(*c) : std::string();
}

std::string listWindows(const std::vector<ShownWindow>& all) {
  std::string out;
  if (all.empty()) return "  (none)\n";
  for (auto& w : all) {
    out += "  thread " + std::to_string(w.thread) + ": " + quoted(w.caption()) + " (" + kindName(w) + ")";
    if (w.held) out += " held";
    out += "\n";
  }
  return out;
}

// Writes every window with its menus, controls and list rows as indented text, in the order given.
// Markers such as "held" or "hidden" appear only when they apply, so a plain control stays a short
// line.
std::string dumpWindows(const std::vector<ShownWindow>& all) {
  std::ostringstream o;
  if (all.empty()) o << "no windows open\n";
  for (auto& w : all) {
    o << "thread " << w.thread << ": " << kindName(w) << " " << quoted(w.caption());
    if (w.held) o << " held";
    o << "\n";
    if (w.isRequest) {
      const Request& r = w.request;
      switch (r.kind) {
        case RequestKind::Message:
        case RequestKind::Stop: {
          o << "  text " << quoted(r.box.text) << "\n  buttons";
          for (auto& b : boxButtonTexts(r.box.buttons)) o << " [" << b << "]";
          o << "\n";
          break;
        }
        case RequestKind::Popup:
          // The '~' stands outside the quotes, so a disabled Change prints as ~"Change".
          for (auto& it : r.popup) o << "  " << (it.separator ? "-" : (it.disabled ? "~" : "") + quoted(it.text)) << "\n";
          break;
        case RequestKind::File:
          o << "  folder " << quoted(r.file.folder) << " filter " << quoted(r.file.filter) << " name "
            << quoted(r.file.name) << "\n";
          break;
        case RequestKind::Printer: o << "  printer " << quoted(r.file.name) << "\n"; break;
      }
      // The state of a request holds only defaults, so the menu and control parts are skipped.
      continue;
    }
    for (auto& m : w.state.menu) {
      // A std::function, because the lambda has to call itself by name for submenus. Each level
      // adds two blanks: depth 0 is indented by 2, depth 1 by 4.
      std::function<void(const MenuItem&, int)> show = [&](const MenuItem& it, int depth) {
        o << std::string(static_cast<std::size_t>(2 + 2 * depth), ' ') << "menu "
          << (it.separator ? std::string("-") : quoted(it.text)) << (it.disabled ? " disabled" : "") << "\n";
        for (auto& sub : it.items) show(sub, depth + 1);
      };
      show(m, 0);
    }
    for (auto& c : w.state.controls) {
      o << "  " << controlKindName(c.kind);
      if (!c.name.empty()) o << " " << c.name;
      else o << " #" << c.id;
      // Entries and strings print their text even when it is empty, so an empty field shows as ""
      // and is not mistaken for a control without text.
      if (!c.text.empty() || c.kind == ControlKind::Entry || c.kind == ControlKind::String) o << " " << quoted(shownText(c));
      if (c.masked) o << " masked";
      if (c.multiLine) o << " multi-line";
      if (c.textColor != kNoColor || c.backColor != kNoColor) o << " colours " << c.textColor << "/" << c.backColor;
      if (!c.tip.empty()) o << " tip " << quoted(c.tip);
      // A list is not among these kinds because its number shows as the row mark further down.
      switch (c.kind) {
        case ControlKind::Check:
        case ControlKind::Option:
        case ControlKind::Sheet:
        case ControlKind::Progress:
        case ControlKind::DropList: o << " value " << c.number; break;
        default: break;
      }
      if (c.hidden) o << " hidden";
      if (c.disabled) o << " disabled";
      if (c.toolbar) o << " toolbar";
      o << "\n";
      if (c.kind == ControlKind::List) {
        o << "    columns";
        for (auto& col : c.columns) o << " " << quoted(col.header);
        o << "\n";
        for (std::size_t i = 0; i < c.rows.size(); ++i) {
          // The list's number counts from 1 and i from 0, so number 2 puts the mark on the row at
          // i = 1; number 0 marks none.
          o << "    " << (static_cast<int>(i) + 1 == c.number ? "> " : "  ") << (i + 1) << ":";
          for (auto& cell : c.rows[i]) o << " " << quoted(cell);
          o << "\n";
        }
        o << "    thumb " << c.thumb << (c.scrollBar ? "" : " (no scroll bar)") << "\n";
      }
    }
  }
  return o.str();
}

}  // namespace tq
