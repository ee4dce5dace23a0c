// What tests and the screenshot tool use to act on the real widgets (main thread only).
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTabBar>
#include <QTabWidget>
#include <QThread>
#include <QToolBar>
#include <QTreeWidget>
#include <algorithm>

#include "runtime/ui/qt/qtbackend.h"
#include "runtime/ui/qt/qt_private.h"

namespace tq::qtui {
namespace {

// Drives the live widgets with synthetic Qt events and reads back what they display, addressing
// windows by handle and controls by id. Lookups go through the single Ui object and give an empty
// or false result when it, the window or the control is absent. Mouse and key input funnels into
// click() and sendKey(), which deliver their events synchronously and then ask Ui whether its
// filter swallowed one for a held window. Effects that wait for an answer from the program appear
// later, so callers run the event loop with pumpUntil() before reading results. The grab functions
// paint the widgets into PNG files.
Ui* ui() { return Ui::instance(); }

// The window is stored in out even when the control is not found, so a caller can tell a missing
// window from a missing control. press() relies on this to go on and look for a menu item.
Ctl* control(WindowHandle h, int id, Win** out = nullptr) {
  Win* w = ui() ? ui()->win(h) : nullptr;
  if (out) *out = w;
  return w ? w->ctl(id) : nullptr;
}

// A real mouse click, through the application's event filters (so held windows refuse it).
bool click(QWidget* w, QPoint at, bool twice = false) {
  if (!w) return false;
  // The event filter sets the swallowed mark but does not clear it, so a refusal left from an
  // earlier call would make this click look refused.
  ui()->clearSwallowed();
  QPointF local(at), global(w->mapToGlobal(at));
  QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(w, &release);
  // A double click is press, release, double click, release. A list needs the first press:
  // listEvent() moves the highlight on it, and the double click then acts on that row.
  if (twice) {
    QMouseEvent dbl(QEvent::MouseButtonDblClick, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &dbl);
    QApplication::sendEvent(w, &release);
  }
  // True means that no event was refused by a held window, not that the widget did anything with
  // the click.
  return !ui()->lastSwallowed();
}

// The text is what editors insert and what keyCodeOf() turns into a character code; keys such as
// Return are sent without one.
bool sendKey(QWidget* w, int key, Qt::KeyboardModifiers mods, const QString& text = {}) {
  if (!w) return false;
  ui()->clearSwallowed();
  QKeyEvent press(QEvent::KeyPress, key, mods, text);
  QApplication::sendEvent(w, &press);
  QKeyEvent release(QEvent::KeyRelease, key, mods, text);
  QApplication::sendEvent(w, &release);
  return !ui()->lastSwallowed();
}

// "&Save " becomes "Save", so callers can name a caption without knowing its mnemonic or padding.
QString plain(QString t) { return t.remove('&').trimmed(); }

// Paints a title bar over a top-level window: under a bare X server nothing else draws one.
void paintTitle(QPainter& p, QWidget* w, QPoint at, int width) {
  QStyleOptionTitleBar o;
  o.initFrom(w);
  o.rect = QRect(at, QSize(width, w->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, w) + 4));
  o.text = w->windowTitle();
  o.icon = w->windowIcon();
  o.titleBarState = Qt::WindowActive;
  o.titleBarFlags = Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  o.subControls = QStyle::SC_TitleBarLabel | QStyle::SC_TitleBarCloseButton | QStyle::SC_TitleBarSysMenu;
  o.state |= QStyle::State_Active;
  o.palette.setCurrentColorGroup(QPalette::Active);
  w->style()->drawComplexControl(QStyle::CC_TitleBar, &o, &p, w);
}

// Must stay equal to the height paintTitle() draws: grabScreen() puts the bar exactly this far
// above the window.
int titleHeight(QWidget* w) { return w->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, w) + 4; }

}  // namespace

// Events are processed once before pred is first tried, so even a zero timeout handles what is
// already queued. After the deadline pred gets one last call, and its result is returned.
bool pumpUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout) {
  QElapsedTimer t;
  t.start();
  for (;;) {
    QApplication::processEvents(QEventLoop::AllEvents, 5);
    if (pred()) return true;
    if (t.elapsed() >= timeout.count()) return pred();
    // Half a millisecond of sleep keeps the wait from spinning on the processor.
    QThread::usleep(500);
  }
}

// The predicate never holds, so events are processed for the whole span.
void pump(std::chrono::milliseconds span) {
  pumpUntil([] { return false; }, span);
}

std::vector<Shown> shown() {
  std::vector<Shown> out;
  if (!ui()) return out;
  for (auto& [h, w] : ui()->wins()) out.push_back({h, w->thread, w->st.caption, false, w->held});
  for (auto& [h, q] : ui()->reqs()) {
    std::string cap = q->r.box.caption;
    if (q->r.kind == RequestKind::File || q->r.kind == RequestKind::Printer) cap = q->r.file.title;
    if (q->r.kind == RequestKind::Popup) cap = "Popup";
    out.push_back({h, q->thread, cap, true, false});
  }
  // Windows and requests come from two separate maps, so the joined list needs its own sort;
  // find() and grabScreen() depend on ascending handles.
  std::sort(out.begin(), out.end(), [](const Shown& a, const Shown& b) { return a.handle < b.handle; });
  return out;
}

// Later matches overwrite earlier ones in the sorted list, so of two windows with the same caption
// the one with the higher handle is returned; 0 means none.
WindowHandle find(std::string_view caption) {
  WindowHandle best = 0;
  for (auto& s : shown())
    if (s.caption == caption) best = s.handle;
  return best;
}

bool isShown(WindowHandle h) {
  if (!ui()) return false;
  if (Win* w = ui()->win(h)) return w->top && w->top->isVisible();
  if (Req* q = ui()->req(h)) return q->w && q->w->isVisible();
  return false;
}

// A request has no held state, so it takes input for as long as it exists.
bool takesInput(WindowHandle h) {
  Win* w = ui() ? ui()->win(h) : nullptr;
  if (w) return !w->held;
  return ui() && ui()->req(h);
}

bool press(WindowHandle h, int id) {
  Win* w = nullptr;
  Ctl* c = control(h, id, &w);
  if (!w) return false;
  if (!c) {
    // A menu item: click its way down through the menu bar.
    if (!w->menuBar) return false;
    // Depth-first search through the submenus. buildMenu() stores the program's id as the action's
    // data; an action that opens a submenu is searched, not matched.
    std::function<QAction*(QWidget*)> findAct = [&](QWidget* m) -> QAction* {
      for (QAction* a : m->actions()) {
        if (a->menu()) {
          if (QAction* x = findAct(a->menu())) return x;
        } else if (a->data().toInt() == id) {
          return a;
        }
      }
      return nullptr;
    };
    QAction* a = findAct(w->menuBar);
    if (!a || !a->isEnabled()) return false;
    // The menu bar is where the user's click lands; a held window refuses it there.
    if (!click(w->menuBar, QPoint(1, 1))) return false;
    // The click may have opened a menu, which would stay on screen after the item is triggered.
    for (QMenu* m : w->menuBar->findChildren<QMenu*>()) m->hide();
    a->trigger();
    return true;
  }
  // A tab has no widget of its own. Its index was assigned when the sheet was built, and the click
  // lands on that place in the sheet's tab bar.
  if (c->st.kind == ControlKind::Tab) {
    Ctl* sheet = w->ctl(c->st.parent);
    if (!sheet || !sheet->tabs) return false;
    QTabBar* bar = sheet->tabs->tabBar();
    return click(bar, bar->tabRect(c->index).center());
  }
  if (!c->w || !c->w->isEnabled()) return false;
  QWidget* target = c->w;
  return click(target, target->rect().center());
}

bool type(WindowHandle h, int id, std::string_view text) {
  Win* w = nullptr;
  Ctl* c = control(h, id, &w);
  if (!c || !c->w || w->held) {
    if (w && w->held) return false;
    if (!c) return false;
  }
  QWidget* target = c->w;
  if (auto* e = qobject_cast<QLineEdit*>(target)) {
    if (e->isReadOnly()) return false;
    e->setFocus(Qt::OtherFocusReason);
    e->selectAll();
    e->insert(qs(text));
    // Marked directly, so that the Accepted event that Return causes carries the new text whatever
    // signals insert() emitted.
    ui()->markDirty(*w, id);
    return sendKey(e, Qt::Key_Return, Qt::NoModifier);
  }
  if (auto* sp = qobject_cast<QSpinBox*>(target)) {
    sp->setFocus(Qt::OtherFocusReason);
    // A spin box edits through an inner line edit. Selecting all before inserting replaces the old
    // value rather than adding to it.
    QLineEdit* le = sp->findChild<QLineEdit*>();
    if (le) {
      le->selectAll();
      le->insert(qs(text));
    }
    ui()->markDirty(*w, id);
    return sendKey(sp, Qt::Key_Return, Qt::NoModifier);
  }
  return false;
}

// Rows count from 1 among those the widget holds now, so row 3 is item 2. The click goes to the
// viewport because listEvent() ignores mouse presses sent to the tree itself.
bool clickRow(WindowHandle h, int list, int row, bool twice) {
  Ctl* c = control(h, list);
  if (!c || !c->tree || row < 1 || row > c->tree->topLevelItemCount()) return false;
  QRect r = c->tree->visualItemRect(c->tree->topLevelItem(row - 1));
  return click(c->tree->viewport(), r.center(), twice);
}

bool key(WindowHandle h, int id, int qtKey, int mods) {
  Win* w = nullptr;
  Ctl* c = control(h, id, &w);
  if (!w) return false;
  // For a list the keys must go to the inner tree, the object whose key presses listEvent()
  // handles. An id that matches no control sends the key to the window.
  QWidget* target = c ? (c->tree ? static_cast<QWidget*>(c->tree) : c->w.data()) : w->top.data();
  if (!target) return false;
  target->setFocus(Qt::OtherFocusReason);
  QString text;
  // Qt's letter key codes are the capital letters, so Key_A types "A". With Ctrl no text is
  // attached.
  if (qtKey >= 0x20 && qtKey < 0x7f && !(mods & Qt::ControlModifier)) text = QString(QChar(qtKey));
  return sendKey(target, qtKey, Qt::KeyboardModifiers(mods), text);
}

bool answer(WindowHandle h, std::string_view buttonText) {
  Req* q = ui() ? ui()->req(h) : nullptr;
  if (!q || !q->w) return false;
  QString want = plain(qs(buttonText));
  for (QAbstractButton* b : q->w->findChildren<QAbstractButton*>()) {
    if (plain(b->text()).compare(want, Qt::CaseInsensitive) == 0 && b->isVisible()) {
      return click(b, b->rect().center());
    }
  }
  // A pop-up menu has no buttons, so the text is matched against its actions, and the action is
  // triggered without a mouse click.
  if (auto* m = qobject_cast<QMenu*>(q->w.data())) {
    for (QAction* a : m->actions())
      if (plain(a->text()).compare(want, Qt::CaseInsensitive) == 0 && a->isEnabled()) {
        a->trigger();
        return true;
      }
  }
  return false;
}

std::string text(WindowHandle h, int id) {
  Ctl* c = control(h, id);
  if (!c) return {};
  QWidget* w = c->w;
  if (auto* l = qobject_cast<QLabel*>(w)) return bs(l->text());
  if (auto* e = qobject_cast<QLineEdit*>(w)) return bs(e->displayText());  // as seen: masked stays masked
  if (c->st.multiLine) return textBoxValue(*c);
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return bs(b->text());
  if (auto* cb = qobject_cast<QComboBox*>(w)) return bs(cb->currentText());
  if (auto* sp = qobject_cast<QSpinBox*>(w)) return bs(sp->text());
  if (auto* g = qobject_cast<QGroupBox*>(w)) return bs(g->title());
  if (auto* p = qobject_cast<QProgressBar*>(w)) return std::to_string(p->value());
  if (c->tabs) return bs(c->tabs->tabText(c->tabs->currentIndex()));
  return {};
}

std::vector<std::vector<std::string>> rows(WindowHandle h, int list) {
  std::vector<std::vector<std::string>> out;
  Ctl* c = control(h, list);
  if (!c || !c->tree) return out;
  for (int r = 0; r < c->tree->topLevelItemCount(); ++r) {
    std::vector<std::string> row;
    QTreeWidgetItem* it = c->tree->topLevelItem(r);
    for (int k = 0; k < c->tree->columnCount(); ++k) row.push_back(bs(it->text(k)));
    out.push_back(std::move(row));
  }
  return out;
}

// isVisibleTo() tells whether the control would show if its window did, so the answer does not
// depend on the window being on screen. Controls in a tool bar are shown and hidden through their
// action.
bool visible(WindowHandle h, int id) {
  Win* w = nullptr;
  Ctl* c = control(h, id, &w);
  if (!c || !c->w) return false;
  if (c->action) return c->action->isVisible();
  return c->w->isVisibleTo(w->top);
}

bool enabled(WindowHandle h, int id) {
  Ctl* c = control(h, id);
  return c && c->w && c->w->isEnabled();
}

Box geometry(WindowHandle h, int id) {
  Ctl* c = control(h, id);
  if (!c || !c->w) return {};
  QRect r = c->w->geometry();
  return {r.x(), r.y(), r.width(), r.height()};
}

Box clientSize(WindowHandle h) {
  Win* w = ui() ? ui()->win(h) : nullptr;
  if (!w || !w->canvas) return {};
  return {0, 0, w->canvas->width(), w->canvas->height()};
}

// The size asked for is that of the canvas. With a 420x340 window around a 400x300 canvas the
// extra is 20x40, so asking for 500x400 makes the window 520x440.
void resize(WindowHandle h, int wd, int ht) {
  Win* w = ui() ? ui()->win(h) : nullptr;
  if (!w || !w->top || !w->canvas) return;
  QSize extra = w->top->size() - w->canvas->size();
  w->top->resize(QSize(wd, ht) + extra);
}

bool grab(WindowHandle h, const std::string& path) {
  QWidget* w = nullptr;
  if (Win* x = ui() ? ui()->win(h) : nullptr) w = x->top;
  else if (Req* q = ui() ? ui()->req(h) : nullptr) w = q->w;
  if (!w) return false;
  return w->grab().save(QString::fromStdString(path), "PNG");
}

// The screen as the user would see it: the frame, then every other top-level window in the
// order they opened, popups last, each top-level window under a drawn title bar.
bool grabScreen(const std::string& path) {
  QScreen* screen = QGuiApplication::primaryScreen();
  QRect area = screen ? screen->geometry() : QRect(0, 0, 1280, 800);
  QImage img(area.size(), QImage::Format_RGB32);
  img.fill(QColor(0x3a, 0x6e, 0xa5));
  QPainter p(&img);
  std::vector<QWidget*> tops;
  Win* f = ui() ? ui()->frame() : nullptr;
  if (f && f->top && f->top->isVisible()) tops.push_back(f->top);
  for (auto& s : shown()) {
    QWidget* w = nullptr;
    if (Win* x = ui()->win(s.handle)) w = x->top;
    else if (Req* q = ui()->req(s.handle)) w = q->w;
    // MDI children are not top-level windows and already appear in the frame's own picture; the
    // frame was added first and must not be painted twice.
    if (!w || !w->isWindow() || !w->isVisible() || (f && w == f->top.data())) continue;
    if (w->windowType() == Qt::Popup) continue;
    tops.push_back(w);
  }
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->windowType() == Qt::Popup) tops.push_back(w);
  for (QWidget* w : tops) {
    // Window positions are relative to the desktop, while the image starts at the screen's corner.
    QPoint at = w->geometry().topLeft() - area.topLeft();
    if (w->windowType() != Qt::Popup) {
      int th = titleHeight(w);
      paintTitle(p, w, at - QPoint(0, th), w->width());
    }
    p.drawPixmap(at, w->grab());
  }
  p.end();
  return img.save(QString::fromStdString(path), "PNG");
}

bool openMenu(WindowHandle frameHandle, std::string_view menuText) {
  Win* w = ui() ? ui()->win(frameHandle) : nullptr;
  if (!w || !w->menuBar) return false;
  for (QMenu* m : w->menuBar->findChildren<QMenu*>()) m->hide();
  if (menuText.empty()) return true;
  QString want = plain(qs(menuText));
  for (QAction* a : w->menuBar->actions()) {
    if (a->menu() && plain(a->text()).compare(want, Qt::CaseInsensitive) == 0) {
      QRect r = w->menuBar->actionGeometry(a);
      // popup() returns at once, unlike exec(), so the menu is still open when the caller takes
      // its picture.
      a->menu()->popup(w->menuBar->mapToGlobal(r.bottomLeft()));
      if (!a->menu()->actions().isEmpty()) {
        for (QAction* x : a->menu()->actions())
          if (!x->isSeparator() && x->isEnabled()) {
            // Highlights the first entry that can be chosen and shows its status text, as hovering
            // over it would.
            a->menu()->setActiveAction(x);
            if (w->statusBar && !x->statusTip().isEmpty()) w->statusBar->showMessage(x->statusTip());
            break;
          }
      }
      return true;
    }
  }
  return false;
}

// An open menu is a top-level popup, which grabScreen() paints after the other windows.
bool grabMenu(const std::string& path) { return grabScreen(path); }

}  // namespace tq::qtui
