// Window declarations: the helpers that build them, and formatting of USE variables.
#include "runtime/ui/window.h"

#include <algorithm>
#include <atomic>
#include <set>

#include "runtime/ui/backend.h"

namespace tq {

// Scans linearly and returns the first control with this id, or null when there is none, so
// callers must test the result. The pointer leads into the controls vector, and adding or removing
// controls there can leave it dangling.
const ControlState* WindowState::find(int id) const {
  for (const auto& c : controls)
    if (c.id == id) return &c;
  return nullptr;
}
ControlState* WindowState::find(int id) {
  for (auto& c : controls)
    if (c.id == id) return &c;
  return nullptr;
}

// Returns string literals, so the pointer stays valid for the whole run. The switch has no default
// label; a value without a case falls through to "?".
const char* eventName(Event e) {
  switch (e) {
    case Event::None: return "None";
    case Event::Accepted: return "Accepted";
    case Event::Rejected: return "Rejected";
    case Event::Selected: return "Selected";
    case Event::NewSelection: return "NewSelection";
    case Event::TabChanging: return "TabChanging";
    case Event::AlertKey: return "AlertKey";
    case Event::ScrollUp: return "ScrollUp";
    case Event::ScrollDown: return "ScrollDown";
    case Event::PageUp: return "PageUp";
    case Event::PageDown: return "PageDown";
    case Event::ScrollTop: return "ScrollTop";
    case Event::ScrollBottom: return "ScrollBottom";
    case Event::ScrollDrag: return "ScrollDrag";
    case Event::OpenWindow: return "OpenWindow";
    case Event::GainFocus: return "GainFocus";
    case Event::LoseFocus: return "LoseFocus";
    case Event::Timer: return "Timer";
    case Event::CloseWindow: return "CloseWindow";
    case Event::CloseDown: return "CloseDown";
    case Event::Sized: return "Sized";
    case Event::Moved: return "Moved";
    case Event::Answer: return "Answer";
  }
  return "?";
}

// Integer division drops a partial row: a height of 59 gives 59 / 10 - 1 = 4 rows. Heights under
// 30, zero included, still give 1.
int rowsForHeight(int heightDlu) {
  // A row is one line of the font (8 DLU) plus its spacing; the header takes one row.
  return std::max(1, heightDlu / 10 - 1);
}

// Reads the controls added so far, so call it after the last add(); later ones get no anchors from
// it. Anchors already set are kept, which also means a second call does not recompute those given
// by the first.
WindowDef& WindowDef::followResize() {
  state.resizable = true;
  // Shared edges count as enclosing, so a box exactly the size of the body stretches too.
  auto encloses = [](const Rect& a, const Rect& b) {
    return a.x <= b.x && a.y <= b.y && a.x + a.w >= b.x + b.w && a.y + a.h >= b.y + b.h;
  };
  // Controls are handled per distinct parent, so positions are only ever compared between
  // siblings.
  std::set<int> parents;
  for (auto& c : controls) parents.insert(c.state.parent);
  for (int p : parents) {
    const ControlState* body = nullptr;
    // Lists are tried first; a sheet is considered only for the window itself (parent 0) when it
    // has no list. On equal areas the earlier control stays the body.
    for (ControlKind k : {ControlKind::List, ControlKind::Sheet}) {
      for (auto& c : controls)
        if (c.state.parent == p && c.state.kind == k && (!body || c.state.at.w * c.state.at.h > body->at.w * body->at.h))
          body = &c.state;
      if (body || p != 0) break;  // inside a tab only a list leads
    }
    // With neither a list nor a usable sheet, this group keeps its anchors as they are.
    if (!body) continue;
    const Rect b = body->at;
    // Below means under the outermost enclosing box, not just under the body. A list at {10, 20,
    // 200, 100} ends at 120, but a sibling sheet at {5, 5, 210, 140} around it moves the limit to
    // 145.
    int bottom = b.y + b.h;
    for (auto& c : controls)  // what encloses the body (the sheet round a list) stretches with it
      if (c.state.parent == p && &c.state != body && encloses(c.state.at, b)) bottom = std::max(bottom, c.state.at.y + c.state.at.h);
    for (auto& c : controls) {
      ControlState& s = c.state;
      // A control with its own anchors is left alone here, yet may still have served as the body
      // the others follow.
      if (s.parent != p || s.anchor || s.kind == ControlKind::Tab) continue;
      const Rect& r = s.at;
      // For a body at {10, 20, 200, 100} with nothing around it, a button at y 125 moves down, and
      // also right from x 110 on. One at y 30 moves right only from x 210 on. Whatever matches no
      // branch keeps 0, which is left and top.
      if (&s == body || encloses(r, b)) s.anchor = AnchorLeft | AnchorTop | AnchorRight | AnchorBottom;
      else if (r.y >= bottom) s.anchor = AnchorBottom | (r.x >= b.x + b.w / 2 ? AnchorRight : AnchorLeft);
      else if (r.x >= b.x + b.w) s.anchor = AnchorTop | AnchorRight;
    }
  }
  return *this;
}

namespace uidetail {
// Without a valid picture the text is shown as it is, minus the trailing spaces that pad
// fixed-length strings.
std::string showText(std::string_view v, const Picture& p) {
  if (p.kind() == Picture::Kind::Invalid) {
    while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
    return std::string(v);
  }
  return p.format(v);
}
std::string showNumber(Dec v, const Picture& p) {
  if (p.kind() == Picture::Kind::Invalid) return v.str();
  return p.format(v);
}
// Writes *out even when it returns false, so callers must check the result before using the
// number, as the store closure in bind() does.
bool readNumber(std::string_view text, const Picture& p, Dec* out) {
  bool ok = true;
  // A text picture has no numeric layout to undo, so the text is parsed as a plain number once
  // outer spaces are gone.
  if (p.kind() == Picture::Kind::Invalid || p.kind() == Picture::Kind::String) {
    std::string_view t = text;
    while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
    while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
    // Blank text counts as zero and succeeds, so clearing a field stores 0 instead of being
    // refused.
    if (t.empty()) {
      *out = Dec(0);
      return true;
    }
    *out = Dec::parse(t, &ok);
    return ok;
  }
  *out = p.deformat(text, &ok);
  return ok;
}
}  // namespace uidetail

namespace ui {
namespace {
WindowDef makeWindow(WindowKind k, std::string_view caption, Rect at) {
  WindowDef d;
  d.state.kind = k;
  d.state.caption = caption;
  d.state.at = at;
  // Only dialogs start out modal; other kinds become so through modal().
  d.state.modal = k == WindowKind::Dialog;
  return d;
}
// Leaves the binding empty, so the control is tied to no variable until use() is called.
ControlDef make(ControlKind k, int id, std::string_view text, Rect at) {
  ControlDef c;
  c.state.kind = k;
  c.state.id = id;
  c.state.text = text;
  c.state.at = at;
  return c;
}
}  // namespace

WindowDef frame(std::string_view caption, Rect at) { return makeWindow(WindowKind::Frame, caption, at); }
WindowDef mdiChild(std::string_view caption, Rect at) { return makeWindow(WindowKind::MdiChild, caption, at); }
WindowDef window(std::string_view caption, Rect at) { return makeWindow(WindowKind::Window, caption, at); }
WindowDef dialog(std::string_view caption, Rect at) { return makeWindow(WindowKind::Dialog, caption, at); }

ControlDef button(int id, std::string_view text, Rect at) { return make(ControlKind::Button, id, text, at); }
ControlDef prompt(int id, std::string_view text, Rect at) { return make(ControlKind::Prompt, id, text, at); }
ControlDef string(int id, std::string_view text, Rect at) { return make(ControlKind::String, id, text, at); }
// The second argument is the picture, not a caption; the text starts empty.
ControlDef entry(int id, std::string_view picture, Rect at) {
  ControlDef c = make(ControlKind::Entry, id, {}, at);
  c.state.picture = picture;
  return c;
}
ControlDef textBox(int id, std::string_view picture, Rect at) {
  ControlDef c = entry(id, picture, at);
  c.state.multiLine = true;
  return c;
}
ControlDef check(int id, std::string_view text, Rect at) { return make(ControlKind::Check, id, text, at); }
ControlDef option(int id, std::string_view text, Rect at) { return make(ControlKind::Option, id, text, at); }
ControlDef radio(int id, std::string_view text, Rect at) { return make(ControlKind::Radio, id, text, at); }
ControlDef dropList(int id, Rect at) { return make(ControlKind::DropList, id, {}, at); }
ControlDef spin(int id, std::string_view picture, Rect at) {
  ControlDef c = make(ControlKind::Spin, id, {}, at);
  c.state.picture = picture;
  return c;
}
ControlDef list(int id, Rect at) { return make(ControlKind::List, id, {}, at); }
ControlDef sheet(int id, Rect at) {
  ControlDef c = make(ControlKind::Sheet, id, {}, at);
  // Tabs count from 1, so a new sheet starts on its first tab.
  c.state.number = 1;
  return c;
}
// A tab has an empty rectangle of its own and needs in() to name its sheet.
ControlDef tab(int id, std::string_view text) { return make(ControlKind::Tab, id, text, {}); }
ControlDef progress(int id, Rect at) { return make(ControlKind::Progress, id, {}, at); }
ControlDef image(int id, std::string_view file, Rect at) {
  ControlDef c = make(ControlKind::Image, id, {}, at);
  c.state.icon = file;
  return c;
}
ControlDef group(int id, std::string_view text, Rect at) { return make(ControlKind::Group, id, text, at); }
ControlDef box(int id, Rect at) { return make(ControlKind::Box, id, {}, at); }
ControlDef line(int id, Rect at) { return make(ControlKind::Line, id, {}, at); }

MenuItem item(int id, std::string_view text, std::string_view status) {
  MenuItem m;
  m.id = id;
  m.text = text;
  m.status = status;
  return m;
}
// The id stays 0, since choosing a submenu is no event of its own.
MenuItem submenu(std::string_view text, std::vector<MenuItem> items) {
  MenuItem m;
  m.text = text;
  m.items = std::move(items);
  return m;
}
MenuItem separator() {
  MenuItem m;
  m.separator = true;
  return m;
}
}  // namespace ui

// Trailing spaces get no star but inner ones do: "ab c  " shows four stars, and an all-blank text
// shows none.
std::string shownText(const ControlState& c) {
  if (!c.masked) return c.text;
  std::size_t n = c.text.find_last_not_of(' ');
  return std::string(n == std::string::npos ? 0 : n + 1, '*');
}

namespace {
// One count for all threads, hence atomic.
std::atomic<int> g_waitCursors{0};
}  // namespace

// The backend hears only the first and the last of nested uses.
WaitCursor::WaitCursor() {
  // fetch_add returns the count before the increment, so 0 marks the outermost use. With two
  // nested uses the count runs 0, 1, 2, 1, 0 and the backend is called twice.
  if (g_waitCursors.fetch_add(1) == 0)
    if (auto b = backend()) b->waitCursor(true);
}
WaitCursor::~WaitCursor() {
  // The old value 1 means this was the last use still alive, on whichever thread it ends.
  if (g_waitCursors.fetch_sub(1) == 1)
    if (auto b = backend()) b->waitCursor(false);
}
bool waitCursorShown() { return g_waitCursors.load() > 0; }

}  // namespace tq
