// The session runner on the real Qt windows: the script's actions become mouse clicks and key
// presses sent through the application's event dispatch (Qt Test), so the hold on a thread's
// other windows, focus and shortcuts take part as they do for the user; checks read the widgets.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <cstdlib>
#include <iostream>
#include <thread>

#include "runtime/core/text.h"
#include "runtime/os/path.h"
#include "runtime/ui/app.h"
#include "runtime/ui/boxes.h"
#include "runtime/ui/headless/runner.h"
#include "runtime/ui/qt/qt_private.h"
#include "runtime/ui/qt/qtbackend.h"
#include "runtime/ui/thread.h"

namespace tq {
namespace {

using qtui::Ctl;
using qtui::qs;
using qtui::Req;
using qtui::Ui;
using qtui::Win;

std::string quote(std::string_view s) { return "\"" + toUtf8(s) + "\""; }

// Each action resolves its names against the snapshot from windows(), then works on the live
// widgets looked up by handle and id. A line that cannot be carried out goes through fail() or
// refused() with the reason.
class QtDriver : public SessionDriver {
 public:
  bool press(std::string_view window, std::string_view control) override {
    Target t;
    if (!reach(window, control, "press", t, true)) return false;
    // The last argument of reach() admits menu items, so after it succeeds exactly one of `c` and
    // `menu` is set.
    int id = t.c ? t.c->id : t.menu->id;
    if (!qtui::press(t.w.handle, id)) return refused(t.w);
    return true;
  }

  bool type(std::string_view window, std::string_view control, std::string_view text) override {
    Target t;
    if (!reach(window, control, "type", t)) return false;
    if (t.c->kind != ControlKind::Entry && t.c->kind != ControlKind::Spin && t.c->kind != ControlKind::DropList)
      return fail("type " + quote(control) + ": the control is no entry");
    if (t.c->readOnly) return fail("type " + quote(control) + ": the control is read-only");
    Ctl* c = ctl(t);
    QLineEdit* edit = c ? qobject_cast<QLineEdit*>(c->w.data()) : nullptr;
    if (!edit && c) {
      // A spin box keeps its line edit as a child. A drop list has one only when it is editable;
      // otherwise `edit` stays null and the line fails below.
      if (auto* sp = qobject_cast<QSpinBox*>(c->w.data())) edit = sp->findChild<QLineEdit*>();
      if (auto* cb = qobject_cast<QComboBox*>(c->w.data())) edit = cb->lineEdit();
    }
    if (!edit) return fail("type " + quote(control) + ": the control takes no typing");
    // Tested before the first key, since a held window could otherwise show up below as an entry
    // that took the wrong text.
    if (t.w.held) return refused(t.w);
    // Into the entry, over what it holds, and out of it with Tab: leaving it confirms it, where
    // Enter would press the window's default button.
    edit->setFocus(Qt::OtherFocusReason);
    // Selecting and deleting empties the entry even when the script types an empty text, where
    // keyClicks() alone would send nothing and leave the old value.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, qs(text));
    // The entry is read back because a length limit or input mask drops characters silently:
    // "abcdef" typed into an entry that takes four reads "abcd" and fails the line.
    if (qtui::bs(edit->text()) != text)
      return fail("type " + quote(control) + ": the entry took " + quote(qtui::bs(edit->text())) + " of " +
                  quote(text));
    QTest::keyClick(edit, Qt::Key_Tab);
    return true;
  }

  bool check(std::string_view window, std::string_view control, bool on) override {
    Target t;
    if (!reach(window, control, "check", t)) return false;
    Ctl* c = ctl(t);
    auto* box = c ? qobject_cast<QCheckBox*>(c->w.data()) : nullptr;
    if (!box) return fail("check " + quote(control) + ": no such check box");
    // A box already in the wanted state is left alone, so the program gets no event from this
    // line.
    if (box->isChecked() == on) return true;
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, box->rect().center());
    return Ui::instance()->lastSwallowed() ? refused(t.w) : true;
  }

  bool chooseItem(std::string_view window, std::string_view control, std::string_view item) override {
    Target t;
    if (!reach(window, control, "choose", t)) return false;
    Ctl* c = ctl(t);
    if (!c) return fail("choose " + quote(control) + ": the control is not shown");
    if (auto* cb = qobject_cast<QComboBox*>(c->w.data())) {
      // The whole item text has to match, but letter case does not count.
      int n = cb->findText(qs(item), Qt::MatchFixedString);
      if (n < 0) return fail("choose " + quote(item) + ": no such item in " + quote(control));
      // The keyboard walks a closed drop list and each step is the user's choice.
      cb->setFocus(Qt::MouseFocusReason);
      // Home goes to the first item and each Down one further: for the third item n is 2, so Home,
      // Down, Down.
      QTest::keyClick(cb, Qt::Key_Home);
      for (int i = 0; i < n; ++i) QTest::keyClick(cb, Qt::Key_Down);
      // The index shows whether the keys arrived; in a window that takes no input it stays
      // elsewhere.
      return cb->currentIndex() == n ? true : refused(t.w);
    }
    // An option's choices are its radio buttons and a sheet's are its tabs. Both are controls of
    // the window that name the option or sheet as parent.
    ControlKind child = t.c->kind == ControlKind::Option ? ControlKind::Radio : ControlKind::Tab;
    if (t.c->kind != ControlKind::Option && t.c->kind != ControlKind::Sheet)
      return fail("choose " + quote(control) + ": the control is no option, drop list or sheet");
    for (auto& r : t.w.state.controls) {
      // Hidden and disabled choices are passed over, so asking for one ends in "no such choice".
      if (r.kind != child || r.parent != t.c->id || r.hidden || r.disabled) continue;
      // Compared without accelerator marks and letter case: "weekly" finds "&Weekly".
      if (compareNoCase(plainText(r.text), plainText(item)) != 0) continue;
      return qtui::press(t.w.handle, r.id) ? true : refused(t.w);
    }
    return fail("choose " + quote(item) + ": no such choice in " + quote(control));
  }

  bool chooseRow(std::string_view window, std::string_view list, int row) override {
    Target t;
    if (!reach(window, list, "row", t)) return false;
    Ctl* c = ctl(t);
    if (!c || !c->tree) return fail("row " + quote(list) + ": no such list");
    // Rows count from 1 over the lines the tree holds at this moment.
    if (row < 1 || row > c->tree->topLevelItemCount())
      return fail("row " + std::to_string(row) + ": the list " + quote(list) + " shows " +
                  std::to_string(c->tree->topLevelItemCount()) + " rows");
    return qtui::clickRow(t.w.handle, t.c->id, row) ? true : refused(t.w);
  }

  bool scroll(std::string_view window, std::string_view list, Event e, int thumb) override {
    Target t;
    if (!reach(window, list, "scroll", t)) return false;
    Ctl* c = ctl(t);
    if (!c || !c->bar) return fail("scroll " + quote(list) + ": no such list");
    // The calls below act on the bar directly and send no mouse event that could be stopped on the
    // way, so the hold has to be tested here.
    if (t.w.held) return refused(t.w);
    // What a click on the bar's arrows, page areas or a drag of its thumb does.
    QScrollBar* bar = c->bar;
    switch (e) {
      // triggerAction() raises the same signal as a click on the bar, which setting the value
      // would not.
      case Event::ScrollUp: bar->triggerAction(QAbstractSlider::SliderSingleStepSub); break;
      case Event::ScrollDown: bar->triggerAction(QAbstractSlider::SliderSingleStepAdd); break;
      case Event::PageUp: bar->triggerAction(QAbstractSlider::SliderPageStepSub); break;
      case Event::PageDown: bar->triggerAction(QAbstractSlider::SliderPageStepAdd); break;
      case Event::ScrollTop: bar->triggerAction(QAbstractSlider::SliderToMinimum); break;
      case Event::ScrollBottom: bar->triggerAction(QAbstractSlider::SliderToMaximum); break;
      default:
        // The bar reports a moved thumb only while the slider is down, and the release ends the
        // drag. Qt limits `thumb` to the bar's range.
        bar->setSliderDown(true);
        bar->setSliderPosition(thumb);
        bar->setSliderDown(false);
        break;
    }
    return true;
  }

  bool key(std::string_view window, std::string_view control, int code) override {
    Target t;
    if (!reach(window, control, "key", t)) return false;
    // A key may go to the window itself, with no control named. A control that is named but has no
    // widget record is an error.
    Ctl* c = t.c ? ctl(t) : nullptr;
    if (t.c && !c) return fail("key: the control " + quote(control) + " is not shown");
    // The mouse codes are clicks on the highlighted row of a list.
    if (code == MouseRight || code == MouseLeft2) {
      if (!c || !c->tree) return fail("key " + std::to_string(code) + ": a mouse key needs a list");
      QTreeWidgetItem* it = c->tree->currentItem();
      // Without a highlighted row the first one is clicked, and in an empty list a point near the
      // corner, so the list still gets its mouse key.
      if (!it && c->tree->topLevelItemCount()) it = c->tree->topLevelItem(0);
      QPoint at = it ? c->tree->visualItemRect(it).center() : QPoint(4, 4);
      // The flag stays set from earlier input, so it is cleared to make the test below speak of
      // this click alone.
      Ui::instance()->clearSwallowed();
      if (code == MouseRight) QTest::mouseClick(c->tree->viewport(), Qt::RightButton, Qt::NoModifier, at);
      else QTest::mouseDClick(c->tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
      return Ui::instance()->lastSwallowed() ? refused(t.w) : true;
    }
    int qtKey = 0, mods = 0;
    switch (code) {
      case EnterKey: qtKey = Qt::Key_Return; break;
      case CtrlEnter:
        qtKey = Qt::Key_Return;
        mods = Qt::ControlModifier;
        break;
      case EscKey: qtKey = Qt::Key_Escape; break;
      case InsertKey: qtKey = Qt::Key_Insert; break;
      case DeleteKey: qtKey = Qt::Key_Delete; break;
      case CtrlQuote:
        qtKey = Qt::Key_Apostrophe;
        mods = Qt::ControlModifier;
        break;
      default:
        // Codes from 0x20 to 0xFF are single characters and are typed as such; anything else
        // without a case above fails the line.
        if (code < 0x20 || code > 0xFF) return fail("key " + std::to_string(code) + ": no key of the keyboard");
        return typeChar(t, c, static_cast<char>(code));
    }
    // Control 0 stands for the window as a whole.
    return qtui::key(t.w.handle, t.c ? t.c->id : 0, qtKey, mods) ? true : refused(t.w);
  }

  bool closeWindow(std::string_view window) override {
    auto w = windowFor(window);
    if (!w) return false;
    if (w->isRequest) return fail("close: the top window is a box; use answer");
    Win* x = Ui::instance()->win(w->handle);
    if (!x || !x->top) return fail("close: the window is gone");
    // What the window manager does for a click on the close box.
    x->top->close();
    return true;
  }

  bool answer(std::string_view reply) override {
    if (!idle()) return false;
    auto all = windows();
    // Points into `all`, which therefore has to live until the function ends. The walk from the
    // back finds the open request with the highest handle.
    const ShownWindow* box = nullptr;
    for (auto it = all.rbegin(); it != all.rend() && !box; ++it)
      if (it->isRequest) box = &*it;
    if (!box) return fail("answer " + quote(reply) + ": no box or dialog is open; open windows:\n" + listing());
    Req* q = Ui::instance()->req(box->handle);
    if (!q || !q->w) return fail("answer " + quote(reply) + ": the box is not shown");
    switch (q->r.kind) {
      case RequestKind::Message:
      case RequestKind::Stop: return answerBox(*q, reply);
      case RequestKind::Popup: return answerPopup(*q, reply);
      case RequestKind::File: return answerFile(*q, reply);
      case RequestKind::Printer: return answerDialog(*q, reply);
    }
    return false;
  }

  bool maximize(std::string_view window) override {
    auto w = windowFor(window);
    if (!w) return false;
    Win* x = w->isRequest ? nullptr : Ui::instance()->win(w->handle);
    if (!x || !x->top) return fail("maximize: no such window");
    if (w->held) return refused(*w);
    x->top->showMaximized();
    // Without a window manager (a bare X server) nothing maximizes: fill the screen ourselves.
    QScreen* screen = x->top->screen();
    // An MDI child is not a window of its own: showMaximized() has filled the frame's area with
    // it, and the screen's size does not apply.
    if (!x->top->isWindow() || !screen) return true;
    const QRect avail = screen->availableGeometry();
    // Twenty pixels are allowed for borders: on a screen 1920 wide, 1900 counts as filled. The
    // window manager gets 300 ms to bring that about.
    auto filled = [&] { return x->top->width() >= avail.width() - 20; };
    if (!qtui::pumpUntil(filled, std::chrono::milliseconds(300)))
      x->top->setGeometry(avail.adjusted(0, 30, 0, 0));  // room for the title bar the pictures draw
    return true;
  }

  bool shot(const std::string& name) override {
    if (!idle()) return false;
    qtui::pump(std::chrono::milliseconds(250));  // painted
    const char* folder = std::getenv("TQ_SCREENSHOTS");
    // With TQ_SCREENSHOTS set to "out", the shot "main" goes to out/main.png. Unset or empty means
    // the current folder.
    std::string path = std::string(folder && *folder ? folder : ".") + "/" + name + ".png";
    if (!qtui::grabScreen(path)) return fail("shot: cannot write " + path);
    return true;
  }

  std::string text(std::string_view window, std::string_view control) const override {
    auto w = find(window);
    if (!w) return {};
    // Of the requests only message and stop boxes have a text to read, whatever control is named;
    // pop-ups and dialogs give an empty string.
    if (w->isRequest) {
      Req* q = Ui::instance()->req(w->handle);
      auto* mb = q ? qobject_cast<QMessageBox*>(q->w.data()) : nullptr;
      return mb ? qtui::bs(mb->text()) : std::string();
    }
    const ControlState* c = findControl(w->state, control);
    // An unknown control also reads as empty, so a caller cannot tell it from a control that shows
    // nothing.
    return c ? qtui::text(w->handle, c->id) : std::string();
  }

 protected:
  // Every window as the user sees it: the program's last state, with what the widgets show.
  std::vector<ShownWindow> windows() const override {
    std::vector<ShownWindow> out;
    Ui* ui = Ui::instance();
    if (!ui) return out;
    for (auto& [h, w] : ui->wins()) {
      ShownWindow s;
      s.handle = h;
      s.thread = w->thread;
      s.owner = w->owner;
      s.held = w->held;
      s.state = w->st;
      for (auto& c : s.state.controls) {
        // The state kept beside the widget replaces the one in the window's own list.
        if (Ctl* x = w->ctl(c.id)) c = x->st;
        if (c.kind == ControlKind::List) {
          // Rows and texts are read from the widgets, so a check sees what the user typed before
          // the program has heard of it.
          c.rows = qtui::rows(h, c.id);
        } else if (c.kind == ControlKind::Entry || c.kind == ControlKind::String || c.kind == ControlKind::Prompt) {
          c.text = qtui::text(h, c.id);
        }
      }
      out.push_back(std::move(s));
    }
    for (auto& [h, q] : ui->reqs()) {
      // An answered request stays in the map, hidden, until closeRequest(); for the user it is
      // already gone.
      if (q->answered) continue;
      ShownWindow s;
      s.handle = h;
      s.thread = q->thread;
      s.owner = q->owner;
      s.isRequest = true;
      s.request = q->r;
      out.push_back(std::move(s));
    }
    // Windows and requests come from two maps, so they are merged by handle here. windowFor() and
    // answer() search from the back and depend on this order.
    std::sort(out.begin(), out.end(), [](const ShownWindow& a, const ShownWindow& b) { return a.handle < b.handle; });
    return out;
  }

  // Idle before the loop turns, so everything the threads asked for is queued; done after it.
  bool settled() override {
    bool before = allIdle();
    QApplication::processEvents(QEventLoop::AllEvents, 5);
    // Turning the loop can hand input to the threads and set them working again, so being idle
    // before it is not enough.
    return before && allIdle();
  }

  void pass(bool) override { qtui::pump(std::chrono::milliseconds(5)); }

 private:
  // `c` and `menu` point into the state of `w`, the target's own copy of the window. Copying a
  // Target would leave them pointing into the old one, so it is passed by reference.
  struct Target {
    ShownWindow w;
    const ControlState* c = nullptr;
    const MenuItem* menu = nullptr;
  };

  static std::string plainText(std::string_view s) {
    std::string t;
    for (char ch : s)
      if (ch != '&') t += ch;
    return t;
  }

  // Without a name this is the window with the highest handle that is neither held nor a box. A
  // named window may be either, so callers test for that themselves.
  std::optional<ShownWindow> windowFor(std::string_view window) {
    if (!window.empty()) return waitWindow(window);
    if (!idle()) return std::nullopt;
    auto all = windows();
    for (auto it = all.rbegin(); it != all.rend(); ++it)
      if (!it->held && !it->isRequest) return *it;
    fail("no window is open");
    return std::nullopt;
  }

  // The window and the control (or, with `menus`, menu item) a line names, reachable by the user.
  bool reach(std::string_view window, std::string_view control, const char* verb, Target& t, bool menus = false) {
    auto w = windowFor(window);
    if (!w) return false;
    // Moved into the target before the lookups below, so that the pointers they return refer to
    // the copy that stays.
    t.w = std::move(*w);
    if (t.w.isRequest) return fail(std::string(verb) + " " + quote(control) + ": the top window is a box; use answer");
    // Only a key may go without a control; `c` and `menu` then stay null and the window receives
    // it.
    if (control.empty() && std::string_view(verb) == "key") return true;
    // Controls are searched before the menu, so a button wins over a menu item of the same name.
    t.c = findControl(t.w.state, control);
    if (t.c) {
      // The reason comes back as text; an empty one means the user can reach the control.
      if (auto why = unreachable(t.w.state, *t.c); !why.empty())
        return fail(std::string(verb) + " " + quote(control) + ": the control " + why);
      return true;
    }
    if (menus) t.menu = findMenu(t.w.state.menu, control);
    if (t.menu) {
      if (t.menu->disabled || t.menu->hidden) return fail(std::string(verb) + " " + quote(control) + ": the menu item is disabled");
      return true;
    }
    return fail(std::string(verb) + " " + quote(control) + ": no such control in window " + quote(t.w.caption()));
  }

  Ctl* ctl(const Target& t) const {
    Win* w = Ui::instance()->win(t.w.handle);
    return w && t.c ? w->ctl(t.c->id) : nullptr;
  }

  bool refused(const ShownWindow& w) {
    return fail("window " + quote(w.caption()) + " takes no input (held by a modal window or box, or closed)");
  }

  // A character typed on a control (a list: its locator) or on the window.
  bool typeChar(const Target& t, Ctl* c, char ch) {
    // A list's outer widget only holds the tree and its bar, so the tree gets the key. Without a
    // control it goes to the top window.
    QWidget* target = c ? (c->tree ? static_cast<QWidget*>(c->tree) : c->w.data()) : nullptr;
    if (!target) {
      Win* w = Ui::instance()->win(t.w.handle);
      target = w ? w->top.data() : nullptr;
    }
    if (!target) return fail("key: the window is gone");
    target->setFocus(Qt::OtherFocusReason);
    Ui::instance()->clearSwallowed();
    // A letter goes with its key code, as the keyboard sends it; other characters with none.
    QString s = qs(std::string(1, ch));
    QChar u = s.isEmpty() ? QChar() : s[0];
    // For 'a' the key code is that of 'A', 0x41, while the text sent along stays "a". For 'é' the
    // upper-case letter lies above 0x7F, so the code is 0 and only the text tells what was typed.
    int qtKey = u.toUpper().unicode() < 0x80 ? u.toUpper().unicode() : 0;
    QTest::sendKeyEvent(QTest::Press, target, Qt::Key(qtKey), s, Qt::NoModifier);
    QTest::sendKeyEvent(QTest::Release, target, Qt::Key(qtKey), s, Qt::NoModifier);
    return Ui::instance()->lastSwallowed() ? refused(t.w) : true;
  }

  bool clickButton(QWidget* in, const std::function<bool(QAbstractButton*)>& which, std::string_view reply) {
    for (QAbstractButton* b : in->findChildren<QAbstractButton*>()) {
      // Hidden and disabled buttons are passed over, as the user could not click them either.
      if (!b->isVisible() || !b->isEnabled() || !which(b)) continue;
      QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, b->rect().center());
      return true;
    }
    return fail("answer " + quote(reply) + ": the box has no such button");
  }

  bool answerBox(Req& q, std::string_view reply) {
    unsigned bit = boxButtonFromText(reply);
    if (q.r.kind == RequestKind::Stop) {
      // A stop box can be answered in plain words too: "end" is Abort and "go on" is Ignore. Other
      // buttons are refused before the search.
      if (compareNoCase(reply, "end") == 0) bit = BUTTON_ABORT;
      if (compareNoCase(reply, "go on") == 0) bit = BUTTON_IGNORE;
      if (bit != BUTTON_ABORT && bit != BUTTON_IGNORE) return fail("answer " + quote(reply) + ": a stop box takes Abort or Ignore");
    }
    if (!bit) return fail("answer " + quote(reply) + ": the box has no such button");
    // Matched by the tqBit that showRequest() put on each button, so the label it shows does not
    // matter.
    return clickButton(
        q.w, [bit](QAbstractButton* b) { return b->property("tqBit").toUInt() == bit; }, reply);
  }

  bool answerPopup(Req& q, std::string_view reply) {
    auto* m = qobject_cast<QMenu*>(q.w.data());
    if (!m) return fail("answer: the pop-up menu is not shown");
    // Taken before the items are looked at: Escape closes the menu, and its aboutToHide handler
    // then answers 0.
    if (compareNoCase(reply, "Cancel") == 0) {
      QTest::keyClick(m, Qt::Key_Escape);
      return true;
    }
    for (QAction* a : m->actions()) {
      if (a->isSeparator() || compareNoCase(qtui::bs(a->text().remove('&')), plainText(reply)) != 0) continue;
      if (!a->isEnabled()) return fail("answer " + quote(reply) + ": the menu item is disabled");
      // Clicked where the menu draws the item, so the choice comes back through triggered() with
      // the item's number.
      QTest::mouseClick(m, Qt::LeftButton, Qt::NoModifier, m->actionGeometry(a).center());
      return true;
    }
    return fail("answer " + quote(reply) + ": no such menu item");
  }

  bool answerFile(Req& q, std::string_view reply) {
    auto* d = qobject_cast<QFileDialog*>(q.w.data());
    if (!d) return fail("answer: the file dialog is not shown");
    if (compareNoCase(reply, "Cancel") == 0) {
      QTest::keyClick(d, Qt::Key_Escape);
      return true;
    }
    std::string name(reply);
    // A bare name is taken from the dialog's start folder.
    if (name.find('\\') == std::string::npos && name.find('/') == std::string::npos && !q.r.file.folder.empty())
      name = joinProgramPath(q.r.file.folder, name);
    // The object name Qt gives the name entry in its own file dialog.
    auto* edit = d->findChild<QLineEdit*>("fileNameEdit");
    if (!edit) return fail("answer: the file dialog has no name entry");
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
    // The dialog works on the host's file names, so the program's path is mapped before it is
    // typed, as its folder was in showRequest().
    QTest::keyClicks(edit, QString::fromStdString(toUtf8(mapPath(name))));
    QTest::keyClick(edit, Qt::Key_Return);
    return true;
  }

  bool answerDialog(Req& q, std::string_view reply) {
    bool cancel = compareNoCase(reply, "Cancel") == 0;
    if (!cancel && compareNoCase(reply, "OK") != 0) {
      // Any reply but Cancel and OK is a printer's name. The dialog's first combo box is taken as
      // the list of printers, and once the name is chosen there the dialog is confirmed as for OK.
      auto* printers = q.w->findChild<QComboBox*>();
      int n = printers ? printers->findText(qs(reply), Qt::MatchFixedString) : -1;
      if (n < 0) return fail("answer " + quote(reply) + ": no such printer");
      printers->setCurrentIndex(n);
    }
    // Return and Escape end in the dialog's accepted and rejected handlers, which send the answer.
    QTest::keyClick(q.w, cancel ? Qt::Key_Escape : Qt::Key_Return);
    return true;
  }
};

}  // namespace

// Has to run on the thread that owns the Qt objects. The backend is installed before `main`
// starts, so the program's first window already finds it.
int runQtSession(std::shared_ptr<Backend> be, void (*main)(), const std::string& scriptPath) {
  setBackend(be);
  startMain(be, main);
  QtDriver d;
  int rc = runScriptFile(d, scriptPath, std::cout, std::cerr);
  // What the script left open closes down: every loop ends, every box takes its default. The
  // UI thread goes on turning meanwhile, so windows close as they would for the user.
  bool ended = false;
  // closeDown() waits for the procedure threads, and they may need the UI thread to go on. Called
  // from here it would stop the loop they depend on, so it waits on a thread of its own.
  std::thread waiter([&] { ended = closeDown(std::chrono::seconds(5)); });
  // One second longer than closeDown() is given, so its verdict normally comes first. The loop
  // stops early once no procedure thread is left.
  qtui::pumpUntil([&] { return threadCount() == 0; }, std::chrono::seconds(6));
  // `ended` is written by the other thread and may only be read after the join.
  waiter.join();
  // Lets the loop handle what the threads queued last, such as closing their windows.
  qtui::pump(std::chrono::milliseconds(20));
  if (!ended) {
    std::cerr << "tq: procedure threads still running after the close-down\n";
    // A failure of the script keeps its own code; a script that passed still returns 1 when
    // threads are left running.
    return rc ? rc : 1;
  }
  return rc;
}

// The calling thread makes the QApplication and so becomes the UI thread. QApplication keeps the
// reference to `argc`, which must therefore outlive the backend.
int runQtSession(int& argc, char** argv, void (*main)(), const std::string& scriptPath) {
  return runQtSession(makeQtBackend(argc, argv), main, scriptPath);
}

std::unique_ptr<SessionDriver> makeQtDriver() { return std::make_unique<QtDriver>(); }

namespace qtui {
// In pixels and with the window's frame; an MDI child counts from its parent widget. A window that
// is gone gives an empty box.
Box windowPlace(WindowHandle h) {
  Win* w = Ui::instance() ? Ui::instance()->win(h) : nullptr;
  if (!w || !w->top) return {};
  QRect r = w->top->frameGeometry();
  return {r.x(), r.y(), r.width(), r.height()};
}

void moveWindow(WindowHandle h, int x, int y) {
  Win* w = Ui::instance() ? Ui::instance()->win(h) : nullptr;
  // move() also places the outer frame, so the position from windowPlace() can be passed back
  // unchanged.
  if (w && w->top) w->top->move(x, y);
}

int currentRow(WindowHandle h, int list) {
  Win* w = Ui::instance() ? Ui::instance()->win(h) : nullptr;
  Ctl* c = w ? w->ctl(list) : nullptr;
  if (!c || !c->tree || !c->tree->currentItem()) return 0;
  // Counts from 1 like chooseRow(), which leaves 0 for no list or no highlighted row.
  return c->tree->indexOfTopLevelItem(c->tree->currentItem()) + 1;
}
}  // namespace qtui

}  // namespace tq
