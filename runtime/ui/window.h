// Windows declared as data, and the procedure side of a window: its accept loop, properties,
// USE variables and list sources. Everything here runs on the procedure thread that opened the
// window; backends only ever see the WindowState copies that the runtime sends them.
//
//   WindowDef def = ui::dialog("Progress...", {0, 0, 142, 59}).centered().timer(1)
//       .add(ui::progress(THERMOMETER, {15, 15, 111, 12}).range(0, 100))
//       .add(ui::button(CANCEL, "Cancel", {45, 42, 50, 15}).named("PROGRESS:CANCEL"));
//   Window w(def);
//   w.use(THERMOMETER, percent);        // a variable of this procedure
//   w.open();
//   while (w.accept()) {
//     switch (w.event()) { case Event::Accepted: if (w.field() == CANCEL) w.post(Event::CloseWindow); ... }
//   }
#pragma once
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "runtime/core/decimal.h"
#include "runtime/core/picture.h"
#include "runtime/core/text.h"
#include "runtime/ui/event.h"
#include "runtime/ui/queue.h"

namespace tq {

// Positions and sizes in dialog units: 1 DLU = 1/4 of the average character width and 1/8 of the
// character height of the window's font. x and y are from the window's client area.
struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

enum class WindowKind { Frame,
                        MdiChild,
                        Window,
                        Dialog };

enum class ControlKind {
  Button,  // text and/or icon, tip; `isDefault` for Enter
  Prompt,  // a label for the control after it
  String,  // a text shown; USE-bound or set by `setText`
  Entry,   // typed text checked against `picture`
  Check,   // value 0/1
  Option,  // a group of Radio children; value = the chosen radio (1-based)
  Radio,
  DropList,  // `items` to choose from; text = the chosen item, value = its number
  Spin,      // text; `low`..`high`, `step`
  List,      // rows over a queue, `columns` with pictures; value = highlighted row (1-based)
  Sheet,     // Tab children; value = the chosen tab (1-based)
  Tab,
  Progress,  // value in `low`..`high`
  Image,     // `icon` names the picture file
  Group,     // a frame with a caption around other controls
  Box,
  Line,
};

enum class Align { Left,
                   Center,
                   Right };

// Colours are Windows colour numbers as window definitions hold them: 0x00BBGGRR.
constexpr int kNoColor = -1;
constexpr int bgr(int r, int g, int b) { return (b << 16) | (g << 8) | r; }

struct ListColumn {
  std::string header;
  std::string picture;  // "@s8", "@n9.2", "@d6"
  int width = 0;        // dialog units; 0 = from the picture
  Align align = Align::Left;
  int textColor = kNoColor, backColor = kNoColor;
  int frame = 0;  // columns side by side with the same number > 0 are framed together
  friend bool operator==(const ListColumn&, const ListColumn&) = default;
};

struct MenuItem {
  int id = 0;          // the event's field() when chosen; 0 for a submenu or separator
  std::string text;    // "&Catalogos"
  std::string status;  // status-bar text while highlighted
  bool separator = false;
  bool disabled = false;
  bool hidden = false;
  std::vector<MenuItem> items;  // a submenu when not empty
};

// The edges of a resizable window that a control keeps its distance to; Left|Right stretches it,
// Right alone moves it. 0 (the default) is Left|Top: it stays where it was designed.
enum Anchor : unsigned { AnchorLeft = 1,
                         AnchorTop = 2,
                         AnchorRight = 4,
                         AnchorBottom = 8 };

// One control as the backend shows it.
struct ControlState {
  int id = 0;  // the program's control number; unique in its window, never 0
  ControlKind kind = ControlKind::String;
  std::string name;      // "PROGRESS:CANCEL": how tests and scripts may name it
  int parent = 0;        // the sheet of a tab, the tab/group/option a control sits in; 0 = window
  bool toolbar = false;  // a control of the frame's tool bar (positions then are within the bar)
  Rect at;
  std::string text;     // caption, shown text, typed text or chosen item
  std::string picture;  // entries and strings
  std::string icon;     // buttons and images: a picture file of the program
  std::string tip;
  std::string value;  // radio: the text stored in a text USE variable when chosen
  Align align = Align::Left;
  bool hidden = false;
  bool disabled = false;
  bool readOnly = false;
  bool isDefault = false;
  bool required = false;
  int number = 0;  // check, option, drop list, list row, sheet tab, progress, spin value
  int low = 0, high = 100, step = 1;
  std::vector<std::string> items;                  // drop list / spin choices
  std::vector<ListColumn> columns;                 // list
  std::vector<std::vector<std::string>> rows;      // list: the page, formatted by the columns
  bool scrollBar = true;                           // list: vertical scroll bar shown
  int thumb = 0;                                   // list: 0..100
  int visibleRows = 0;                             // list: rows it shows (from its height unless set)
  bool immediate = true;                           // list: scroll events go to the program
  unsigned anchor = 0;                             // Anchor bits, for windows that may grow
  int textColor = kNoColor, backColor = kNoColor;  // the control's own colours
  bool masked = false;                             // entry: the characters typed and shown are hidden
  bool multiLine = false;                          // entry: a text box of several lines
  bool scrolls = false;                            // group: controls placed past its box are reached by scrolling it
};

// What a control shows to the user: a masked entry shows one '*' per character.
std::string shownText(const ControlState& c);

// The whole window as the backend shows it.
struct WindowState {
  WindowKind kind = WindowKind::Window;
  std::string caption;
  Rect at;  // x, y ignored when centered
  bool centered = false;
  bool resizable = false;  // may grow, never below its designed size
  bool modal = false;      // holds the thread's other windows (dialogs always do)
  bool systemMenu = true;  // a close box
  std::string icon;
  std::string font;  // empty = the backend's default
  int timer = 0;     // hundredths of a second; 0 = none
  int focus = 0;     // the control with the focus
  std::vector<MenuItem> menu;
  std::vector<ControlState> controls;
  std::vector<std::string> status;  // status-bar texts (the frame)
  std::vector<int> alertKeys;       // key codes the backend turns into AlertKey events
  const ControlState* find(int id) const;
  ControlState* find(int id);
};

// A USE variable of the procedure, reached through small closures made on its thread.
struct Binding {
  std::function<std::string(const Picture&)> show;              // the value formatted by the picture
  std::function<bool(std::string_view, const Picture&)> store;  // false: the text does not fit
  std::function<int()> number;
  std::function<void(int)> setNumber;
  bool textual = false;  // the variable is text (an option group stores the radio's value then)
  explicit operator bool() const { return static_cast<bool>(show); }
};

namespace uidetail {
template <class T>
struct IsFixedText : std::false_type {};
template <std::size_t N>
struct IsFixedText<String<N>> : std::true_type {};
template <std::size_t N>
struct IsFixedText<CString<N>> : std::true_type {};
template <class T>
struct IsDecimalT : std::false_type {};
template <int D, int P>
struct IsDecimalT<Decimal<D, P>> : std::true_type {};

std::string showText(std::string_view v, const Picture& p);
std::string showNumber(Dec v, const Picture& p);
bool readNumber(std::string_view text, const Picture& p, Dec* out);

template <class T>
std::string show(const T& v, const Picture& p) {
  if constexpr (IsFixedText<T>::value) return showText(v.view(), p);
  else if constexpr (std::is_same_v<T, std::string>) return showText(v, p);
  else if constexpr (IsDecimalT<T>::value) return showNumber(v.value(), p);
  else if constexpr (std::is_same_v<T, Dec>) return showNumber(v, p);
  else if constexpr (std::is_floating_point_v<T>) return showNumber(Dec::fromDouble(v), p);
  else return showNumber(Dec(static_cast<std::int64_t>(v)), p);
}
}  // namespace uidetail

template <class T>
Binding bind(T& var) {
  Binding b;
  b.show = [&var](const Picture& p) { return uidetail::show(var, p); };
  constexpr bool text = uidetail::IsFixedText<T>::value || std::is_same_v<T, std::string>;
  b.textual = text;
  b.store = [&var](std::string_view s, const Picture& p) {
    if constexpr (text) {
      var = s;
      (void)p;
      return true;
    } else {
      Dec d;
      if (!uidetail::readNumber(s, p, &d)) return false;
      if constexpr (uidetail::IsDecimalT<T>::value || std::is_same_v<T, Dec>) var = d;
      else if constexpr (std::is_floating_point_v<T>) var = static_cast<T>(d.toDouble());
      else {
        // A number the variable cannot hold is refused, never wrapped into another one.
        std::int64_t n = d.roundToInt();
        if (n < std::int64_t(std::numeric_limits<T>::min()) || n > std::int64_t(std::numeric_limits<T>::max()))
          return false;
        var = static_cast<T>(n);
      }
      return true;
    }
  };
  b.number = [&var]() -> int {
    if constexpr (text) {
      bool ok = false;
      Dec d = Dec::parse(std::string_view(var), &ok);
      return ok ? static_cast<int>(d.toInt()) : 0;
    } else if constexpr (uidetail::IsDecimalT<T>::value || std::is_same_v<T, Dec>) {
      return static_cast<int>(Dec(var).toInt());
    } else {
      return static_cast<int>(var);
    }
  };
  b.setNumber = [&var](int n) {
    if constexpr (text) var = std::to_string(n);
    else if constexpr (uidetail::IsDecimalT<T>::value || std::is_same_v<T, Dec>) var = Dec(n);
    else var = static_cast<T>(n);
  };
  return b;
}

// The rows of a list: a count and one formatted cell at a time (row and column 1-based).
struct ListSource {
  std::function<std::size_t()> rows;
  std::function<std::string(std::size_t row, std::size_t col, const Picture&)> cell;
};

// A control of a window declaration.
struct ControlDef {
  ControlState state;
  Binding binding;
  ControlDef& named(std::string_view n) {
    state.name = n;
    return *this;
  }
  ControlDef& in(int parentId) {
    state.parent = parentId;
    return *this;
  }
  ControlDef& tip(std::string_view t) {
    state.tip = t;
    return *this;
  }
  ControlDef& icon(std::string_view i) {
    state.icon = i;
    return *this;
  }
  ControlDef& picture(std::string_view p) {
    state.picture = p;
    return *this;
  }
  ControlDef& hidden(bool h = true) {
    state.hidden = h;
    return *this;
  }
  ControlDef& disabled(bool d = true) {
    state.disabled = d;
    return *this;
  }
  ControlDef& readOnly(bool r = true) {
    state.readOnly = r;
    return *this;
  }
  ControlDef& isDefault(bool d = true) {
    state.isDefault = d;
    return *this;
  }
  ControlDef& required(bool r = true) {
    state.required = r;
    return *this;
  }
  ControlDef& centered() {
    state.align = Align::Center;
    return *this;
  }
  ControlDef& right() {
    state.align = Align::Right;
    return *this;
  }
  ControlDef& range(int lo, int hi) {
    state.low = lo;
    state.high = hi;
    return *this;
  }
  ControlDef& step(int s) {
    state.step = s;
    return *this;
  }
  ControlDef& items(std::vector<std::string> i) {
    state.items = std::move(i);
    return *this;
  }
  ControlDef& column(std::string_view header, std::string_view pic, int width = 0, Align a = Align::Left) {
    state.columns.push_back({std::string(header), std::string(pic), width, a});
    return *this;
  }
  ControlDef& rowsShown(int n) {
    state.visibleRows = n;
    return *this;
  }
  ControlDef& value(std::string_view v) {
    state.value = v;
    return *this;
  }
  ControlDef& inToolbar() {
    state.toolbar = true;
    return *this;
  }
  ControlDef& anchored(unsigned edges) {
    state.anchor = edges;
    return *this;
  }
  ControlDef& colors(int text, int back = kNoColor) {
    state.textColor = text;
    state.backColor = back;
    return *this;
  }
  ControlDef& masked(bool m = true) {
    state.masked = m;
    return *this;
  }
  ControlDef& scrolling(bool s = true) {
    state.scrolls = s;
    return *this;
  }
  // The colours and frame group of the column declared last.
  ControlDef& columnColors(int text, int back = kNoColor) {
    if (!state.columns.empty()) state.columns.back().textColor = text, state.columns.back().backColor = back;
    return *this;
  }
  ControlDef& columnFrame(int group) {
    if (!state.columns.empty()) state.columns.back().frame = group;
    return *this;
  }
  template <class T>
  ControlDef& use(T& var) {
    binding = bind(var);
    return *this;
  }
};

// A window declaration: plain data, copied into each Window that opens it.
struct WindowDef {
  WindowState state;
  std::vector<ControlDef> controls;
  std::vector<int> alertKeys;
  WindowDef& add(ControlDef c) {
    controls.push_back(std::move(c));
    return *this;
  }
  WindowDef& menu(std::vector<MenuItem> m) {
    state.menu = std::move(m);
    return *this;
  }
  WindowDef& centered() {
    state.centered = true;
    return *this;
  }
  WindowDef& resizable() {
    state.resizable = true;
    return *this;
  }
  WindowDef& modal() {
    state.modal = true;
    return *this;
  }
  WindowDef& timer(int hundredths) {
    state.timer = hundredths;
    return *this;
  }
  WindowDef& icon(std::string_view i) {
    state.icon = i;
    return *this;
  }
  WindowDef& font(std::string_view f) {
    state.font = f;
    return *this;
  }
  WindowDef& noSystemMenu() {
    state.systemMenu = false;
    return *this;
  }
  WindowDef& alert(int key) {
    alertKeys.push_back(key);
    state.alertKeys.push_back(key);  // the backend needs them too
    return *this;
  }
  WindowDef& status(std::vector<std::string> s) {
    state.status = std::move(s);
    return *this;
  }
  // The shared window resizer: the window may grow, and every control that names no anchors
  // of its own follows as a list or form window should: the largest list (or, with none, the
  // sheet) and whatever encloses it stretch, the controls below it move down (those in its right
  // half also right), the controls beside it move right. Inside a tab the tab's own largest list
  // does the same.
  WindowDef& followResize();
};

// Declaration helpers, one per kind of window and control.
namespace ui {
WindowDef frame(std::string_view caption, Rect at = {});
WindowDef mdiChild(std::string_view caption, Rect at);
WindowDef window(std::string_view caption, Rect at);
WindowDef dialog(std::string_view caption, Rect at);  // modal to its thread

ControlDef button(int id, std::string_view text, Rect at);
ControlDef prompt(int id, std::string_view text, Rect at);
ControlDef string(int id, std::string_view text, Rect at);  // `.picture()` + `.use()` for a variable
ControlDef entry(int id, std::string_view picture, Rect at);
ControlDef textBox(int id, std::string_view picture, Rect at);  // an entry of several lines
ControlDef check(int id, std::string_view text, Rect at);
ControlDef option(int id, std::string_view text, Rect at);
ControlDef radio(int id, std::string_view text, Rect at);  // `.in(optionId)`
ControlDef dropList(int id, Rect at);
ControlDef spin(int id, std::string_view picture, Rect at);
ControlDef list(int id, Rect at);  // `.column(...)` per column
ControlDef sheet(int id, Rect at);
ControlDef tab(int id, std::string_view text);  // `.in(sheetId)`
ControlDef progress(int id, Rect at);
ControlDef image(int id, std::string_view file, Rect at);
ControlDef group(int id, std::string_view text, Rect at);
ControlDef box(int id, Rect at);
ControlDef line(int id, Rect at);

MenuItem item(int id, std::string_view text, std::string_view status = {});
MenuItem submenu(std::string_view text, std::vector<MenuItem> items);
MenuItem separator();
}  // namespace ui

// The wait cursor over the program's windows while a step runs; nested uses show it once.
//   { WaitCursor busy; RIDELETE_CONCEPTOS(); }
class WaitCursor {
 public:
  WaitCursor();
  ~WaitCursor();
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};
bool waitCursorShown();

// A list's rows at a list box's height in dialog units (the backend may report the real count).
int rowsForHeight(int heightDlu);

// The procedure side of one open window.
class Window {
 public:
  explicit Window(WindowDef def);
  ~Window();  // closes the window when still open
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // OPEN: shows the window; its first events are OpenWindow, then (for lists) nothing else.
  void open();
  // CLOSE: the window goes at once; accept() returns false from then on.
  void close();
  bool isOpen() const;
  WindowHandle handle() const;

  // ACCEPT: the next event for this window, after storing what the user typed into the USE
  // variables. Returns false once the window has closed (CloseWindow not cycled, close()).
  bool accept();
  Event event() const;
  int field() const;    // FIELD(): the control of a field event, 0 for a window event
  int keyCode() const;  // KEYCODE() of an AlertKey event (and of the last key)
  int thumb() const;    // the thumb position carried by a ScrollDrag event
  // CYCLE on CloseWindow: the window stays open.
  void cycle();

  // Properties. Changes are sent to the backend at the next display(), accept() or box.
  void setCaption(std::string_view text);
  std::string caption() const;
  void setText(int id, std::string_view text);
  std::string text(int id) const;
  void hide(int id, bool hidden = true);
  void unhide(int id) { hide(id, false); }
  bool hidden(int id) const;
  void disable(int id, bool disabled = true);
  void enable(int id) { disable(id, false); }
  bool disabled(int id) const;
  void setValue(int id, int number);  // check, option, sheet tab, progress, drop list item
  int value(int id) const;
  void setSelected(int listId, int row);  // a list's highlighted row (1-based, 0 none)
  int selected(int listId) const;
  void setThumb(int listId, int pos);  // 0..100
  int thumbOf(int listId) const;
  void setScrollBar(int listId, bool shown);
  int visibleRows(int listId) const;  // ITEMS: rows the list shows
  void setItems(int id, std::vector<std::string> items);
  void setColors(int id, int text, int back = kNoColor);
  // An image control's picture (a file name, or a report page image's name).
  void setIcon(int id, std::string_view file);
  // A control's place and size (dialog units).
  void setAt(int id, Rect at);
  void setTimer(int hundredths);
  void setMenuDisabled(int itemId, bool disabled);
  void setStatus(std::size_t index, std::string_view text);
  Rect position() const;
  void setPosition(int x, int y);
  const WindowState& state() const;  // what the backend was (or will be) sent

  // USE variables and list sources live on this thread; display() formats them here.
  template <class T>
  void use(int id, T& var) { setBinding(id, bind(var)); }
  void setBinding(int id, Binding b);
  // A list over a queue: one member pointer per column, in the columns' order.
  template <class T, class... F>
  void from(int listId, Queue<T>& q, F T::*... members) {
    ListSource src;
    src.rows = [&q] { return q.records(); };
    src.cell = [&q, members...](std::size_t row, std::size_t col, const Picture& p) {
      std::string out;
      std::size_t i = 0;
      const T& r = q.get(row);
      ((++i == col ? (out = uidetail::show(r.*members, p), 0) : 0), ...);
      return out;
    };
    setSource(listId, std::move(src));
  }
  void setSource(int listId, ListSource src);

  // DISPLAY / DISPLAY(id): formats the USE variables (and list rows) and sends what changed.
  void display(int id = 0);
  // UPDATE / UPDATE(id): stores the texts shown into the USE variables (false: one did not fit).
  bool update(int id = 0);
  // SELECT(id): gives the control the focus; a Selected event follows.
  void select(int id);
  // POST(event, id) to this window; the event comes after those already queued.
  void post(Event e, int id = 0);
  // Checks every entry against its picture and stores it, as OK does in a form. Returns the
  // first control that does not accept its text (it gets the focus), or 0 when all accepted.
  int acceptAll();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace tq
