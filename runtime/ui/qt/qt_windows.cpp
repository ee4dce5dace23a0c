// The UI-thread side of the Qt backend: windows built from their declared state, controls kept
// in step with what the procedure thread sends, and the user's actions sent back as input.
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>

#include "runtime/core/picture.h"
#include "runtime/core/text.h"
#include "runtime/os/path.h"
#include "runtime/ui/qt/qtbackend.h"
#include "runtime/ui/qt/qt_private.h"

namespace tq {

namespace {
// Builds Qt widgets from declared window states and keeps them matched to the states the program
// sends later. open() creates a window with its bars and controls, update() compares incoming
// states with the stored ones and applies the differences, and close() takes the window down. User
// actions go the other way: signals and event hooks mark controls dirty, and send() packs an event
// with the dirty controls' values and passes it to deliver(). An application-wide filter swallows
// mouse and key input to held windows. Window callbacks keep a handle, not a pointer, and look the
// window up again, since it may have closed meanwhile.
std::mutex g_imageMutex;
// Guarded by g_imageMutex. findImage() copies the list under the lock and searches the copy, so
// the lock is not held during disk access.
std::vector<std::string> g_imageFolders;
}  // namespace

void setImageFolders(std::vector<std::string> folders) {
  std::lock_guard lk(g_imageMutex);
  g_imageFolders = std::move(folders);
}

namespace qtui {

// QString::fromStdString() expects UTF-8, so text from the program is converted first; bs() is the
// way back. Text passed to Qt around these two would lose its non-ASCII characters.
QString qs(std::string_view s) { return QString::fromStdString(toUtf8(s)); }
std::string bs(const QString& s) { return fromUtf8(s.toStdString()); }

// A horizontal unit is a quarter of the average character width and a vertical one an eighth of
// the character height. With charW 6, x(40) is 60 pixels and toX(60) is 40 again; with charH 13,
// y(8) is 13.
int Dlu::x(int d) const { return static_cast<int>(std::lround(d * charW / 4.0)); }
int Dlu::y(int d) const { return static_cast<int>(std::lround(d * charH / 8.0)); }
int Dlu::toX(int px) const { return static_cast<int>(std::lround(px * 4.0 / charW)); }
int Dlu::toY(int px) const { return static_cast<int>(std::lround(px * 8.0 / charH)); }

// The width is the average over the 52 letters, the height is rounded up to whole pixels.
Dlu dluOf(const QFont& f) {
  QFontMetricsF fm(f);
  Dlu d;
  d.charW = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52.0;
  d.charH = std::ceil(fm.height());
  // toX() and toY() divide by these values, so a font that reports no size must not leave them at
  // zero.
  if (d.charW < 1) d.charW = 6;
  if (d.charH < 1) d.charH = 13;
  return d;
}

// The form is family, size, then styles, and any part left out keeps the application font's value:
// "Sans,9,bold" sets all three, ",9" changes the size alone. A size that is not a positive number
// is ignored.
QFont fontFrom(const std::string& spec) {
  QFont f = QApplication::font();
  if (spec.empty()) return f;
  QStringList parts = qs(spec).split(',');
  if (!parts.isEmpty() && !parts[0].trimmed().isEmpty()) f.setFamily(parts[0].trimmed());
  if (parts.size() > 1) {
    bool ok = false;
    double pt = parts[1].trimmed().toDouble(&ok);
    if (ok && pt > 0) f.setPointSizeF(pt);
  }
  for (int i = 2; i < parts.size(); ++i) {
    QString p = parts[i].trimmed().toLower();
    if (p == "bold") f.setBold(true);
    if (p == "italic") f.setItalic(true);
  }
  return f;
}

QString findImage(const std::string& name) {
  if (name.empty()) return {};
  // The lock covers the folder list, not this cache, so the function must be called on the UI
  // thread.
  static std::map<std::string, QString> cache;
  std::vector<std::string> folders;
  {
    std::lock_guard lk(g_imageMutex);
    folders = g_imageFolders;
  }
  // The configured folders are part of the key, so a call to setImageFolders() makes earlier
  // results, misses included, stop applying.
  std::string key = name;
  for (auto& f : folders) key += "|" + f;
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  // Folders are tried in order: those configured, then TQ_IMAGES, the working folder and its
  // images folder, and last the application's folder and its images folder. The first match wins.
  if (const char* env = std::getenv("TQ_IMAGES")) {
    for (const QString& p : QString::fromLocal8Bit(env).split(':', Qt::SkipEmptyParts)) folders.push_back(p.toStdString());
  }
  std::string wf = workingFolder();
  folders.push_back(wf);
  folders.push_back(wf + "/images");
  std::string app = QCoreApplication::applicationDirPath().toStdString();
  folders.push_back(app);
  folders.push_back(app + "/images");
  // The program may name a picture with a folder; only its own name counts.
  std::string base = name;
  // Both kinds of slash count, so "icons\save.png" and "icons/save.png" are both looked up as
  // "save.png".
  if (auto cut = base.find_last_of("\\/"); cut != std::string::npos) base = base.substr(cut + 1);
  QString want = qs(base);
  QString found;
  for (auto& folder : folders) {
    QDir d(QString::fromStdString(folder));
    if (!d.exists()) continue;
    // The folder is listed and compared without regard to case, so "SAVE.PNG" finds "save.png" on
    // a file system that tells them apart.
    for (const QString& e : d.entryList(QDir::Files)) {
      if (e.compare(want, Qt::CaseInsensitive) == 0) {
        found = d.filePath(e);
        break;
      }
    }
    if (!found.isEmpty()) break;
  }
  // Misses are stored too, as an empty string. A picture added to a folder later stays unknown
  // until the configured folders change or the program restarts.
  cache[key] = found;
  return found;
}

void Canvas::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  if (onResize) onResize();
}

// A false result from onClose keeps the window open. The handlers open() installs forward the wish
// to the program and answer false; the window goes when the program has close() called.
void TopWindow::closeEvent(QCloseEvent* e) {
  if (!onClose || onClose()) e->accept();
  else e->ignore();
}
void TopWindow::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  // The event comes both when activation is gained and when it is lost; isActiveWindow() lets only
  // the gain through.
  if (e->type() == QEvent::ActivationChange && isActiveWindow() && onActivate) onActivate();
}
void FrameWindow::closeEvent(QCloseEvent* e) {
  if (!onClose || onClose()) e->accept();
  else e->ignore();
}
void FrameWindow::changeEvent(QEvent* e) {
  QMainWindow::changeEvent(e);
  if (e->type() == QEvent::ActivationChange && isActiveWindow() && onActivate) onActivate();
}
void MdiChild::closeEvent(QCloseEvent* e) {
  if (!onClose || onClose()) e->accept();
  else e->ignore();
}

namespace {

// Set by the constructor and cleared by the destructor, so Ui::instance() gives null before and
// after the object's life.
Ui* g_ui = nullptr;

// A per-object filter without meta-object code.
class Hook : public QObject {
 public:
  // The hook is owned by the parent it is given and dies with it. When fn returns true the event
  // goes no further; a hook that only watches must return false.
  Hook(QObject* parent, std::function<bool(QObject*, QEvent*)> fn) : QObject(parent), fn_(std::move(fn)) {}

 protected:
  bool eventFilter(QObject* o, QEvent* e) override { return fn_(o, e); }

 private:
  std::function<bool(QObject*, QEvent*)> fn_;
};

// Lists show exactly the rows their height was designed for.
class RowDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // Written by layoutControls(), which must then have the tree lay its items out again, as the
  // delegate does not announce the change.
  int height = 18;
  QSize sizeHint(const QStyleOptionViewItem& o, const QModelIndex& i) const override {
    QSize s = QStyledItemDelegate::sizeHint(o, i);
    s.setHeight(height);
    return s;
  }
};

// A spin box over a list of choices, or over numbers.
class SpinBox : public QSpinBox {
 public:
  using QSpinBox::QSpinBox;
  // When filled, the value is a position counted from 1: value 2 shows items[1]. Empty means a
  // plain number box.
  std::vector<QString> items;
  std::function<void()> onStep;
  void stepBy(int steps) override {
    // The base class changes the value first, which marks the control dirty, so the event sent by
    // onStep carries the new value and not the old one.
    QSpinBox::stepBy(steps);
    if (onStep) onStep();
  }

 protected:
  QString textFromValue(int v) const override {
    if (!items.empty() && v >= 1 && v <= static_cast<int>(items.size())) return items[static_cast<std::size_t>(v - 1)];
    return QSpinBox::textFromValue(v);
  }
  int valueFromText(const QString& t) const override {
    for (std::size_t i = 0; i < items.size(); ++i)
      if (items[i].compare(t.trimmed(), Qt::CaseInsensitive) == 0) return static_cast<int>(i) + 1;
    return QSpinBox::valueFromText(t);
  }
  QValidator::State validate(QString& t, int& pos) const override {
    // The numeric check of the base class would refuse letters, so with choices any text may be
    // typed, half-finished names included.
    if (!items.empty()) return QValidator::Acceptable;
    return QSpinBox::validate(t, pos);
  }
};

// "&Nombre" without a control to jump to shows no mnemonic.
QString stripMnemonic(QString t) {
  QString out;
  for (int i = 0; i < t.size(); ++i) {
    if (t[i] == '&') {
      // A doubled ampersand stands for a real one: "&Save && exit" becomes "Save & exit".
      if (i + 1 < t.size() && t[i + 1] == '&') {
        out += '&';
        ++i;
      }
      continue;
    }
    out += t[i];
  }
  return out;
}

Qt::Alignment alignOf(Align a) {
  switch (a) {
    case Align::Center: return Qt::AlignHCenter | Qt::AlignVCenter;
    case Align::Right: return Qt::AlignRight | Qt::AlignVCenter;
    case Align::Left: break;
  }
  return Qt::AlignLeft | Qt::AlignVCenter;
}

// These kinds lie under other controls in buildBody() and bound the free room for captions in
// roomRight().
bool isContainer(ControlKind k) {
  return k == ControlKind::Sheet || k == ControlKind::Group || k == ControlKind::Option || k == ControlKind::Box;
}

// These kinds can be the target of a prompt's mnemonic and get the hook that watches for focus in
// buildControl().
bool focusable(ControlKind k) {
  switch (k) {
    case ControlKind::Entry:
    case ControlKind::Spin:
    case ControlKind::DropList:
    case ControlKind::List:
    case ControlKind::Check:
    case ControlKind::Radio:
    case ControlKind::Button: return true;
    default: return false;
  }
}

// Which edges a control keeps its distance to when its window grows (see ControlState::anchor).
unsigned anchorsOf(const ControlState& c) { return c.anchor; }

// Whether a key reaches the program as an AlertKey event. A window that names no alert keys
// gets the keys every list of the program reacts to. On a list the right click (its pop-up menu)
// always reaches it, and so do typed characters (see listEvent), whatever keys the window names.
bool alerted(const Win& w, int code, bool onList) {
  if (onList && code == MouseRight) return true;
  // Without declared keys the defaults apply to lists alone; elsewhere a key goes on to the Enter
  // and Escape rules in handleKey().
  if (w.st.alertKeys.empty()) {
    if (!onList) return false;
    return code == InsertKey || code == DeleteKey || code == CtrlEnter || code == MouseLeft2 ||
           (code >= 0x20 && code <= 0xFF);
  }
  return std::find(w.st.alertKeys.begin(), w.st.alertKeys.end(), code) != w.st.alertKeys.end();
}

// The program's key code of a key press; 0 for keys it has no code for.
int keyCodeOf(const QKeyEvent* k) {
  bool ctrl = k->modifiers() & Qt::ControlModifier;
  switch (k->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return ctrl ? CtrlEnter : EnterKey;
    case Qt::Key_Escape: return EscKey;
    case Qt::Key_Insert: return InsertKey;
    case Qt::Key_Delete: return DeleteKey;
    // The apostrophe has a code of its own with Ctrl. It has to be caught here, since other Ctrl
    // combinations give 0 below.
    case Qt::Key_Apostrophe: return ctrl ? CtrlQuote : 0x27;
    default: break;
  }
  if (ctrl || (k->modifiers() & Qt::AltModifier) || k->text().isEmpty() || k->text()[0] < QChar(0x20)) return 0;
  std::string b = bs(k->text());
  // The cast keeps the code positive: a byte of 0xE9 gives 233, where a signed char would give -23
  // and fail the range tests of the callers.
  return b.empty() ? 0 : static_cast<unsigned char>(b[0]);
}

// Covers the column fields from which applyControl() sets up the header. A new field used there
// must be compared here too, or a change to it alone would go unseen.
bool sameColumns(const std::vector<ListColumn>& a, const std::vector<ListColumn>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].header != b[i].header || a[i].picture != b[i].picture || a[i].width != b[i].width ||
        a[i].align != b[i].align)
      return false;
  return true;
}

}  // namespace

Req::~Req() {
  // Deferred, because the request may be destroyed while one of its widget's own signals is still
  // being handled.
  if (w) w->deleteLater();
}

Ui::Ui() {
  g_ui = this;
  // The filter sees events for every object in the application before the object does, so the
  // application object must exist before this constructor runs.
  qApp->installEventFilter(this);
}

Ui::~Ui() {
  if (qApp) qApp->removeEventFilter(this);
  for (auto& [h, q] : reqs_)
    if (q->w) delete q->w.data();
  reqs_.clear();
  // Children first, so that no widget is deleted twice through its parent.
  for (auto it = wins_.rbegin(); it != wins_.rend(); ++it)
    if (it->second->top) delete it->second->top.data();
  wins_.clear();
  if (g_ui == this) g_ui = nullptr;
}

Ui* Ui::instance() { return g_ui; }

Win* Ui::win(WindowHandle h) {
  auto it = wins_.find(h);
  return it == wins_.end() ? nullptr : it->second.get();
}
Req* Ui::req(WindowHandle h) {
  auto it = reqs_.find(h);
  return it == reqs_.end() ? nullptr : it->second.get();
}
Win* Ui::frame() { return frame_ ? win(frame_) : nullptr; }

// Walks up the parents to the nearest tagged object. A request box whose parent is a window is
// therefore recognised as a request before the window's tag is reached; 0 means nothing on the way
// is tagged.
WindowHandle Ui::ownerOf(QObject* o, bool* isRequest) const {
  for (QObject* p = o; p; p = p->parent()) {
    QVariant r = p->property("tqReq");
    if (r.isValid()) {
      if (isRequest) *isRequest = true;
      return r.toULongLong();
    }
    QVariant v = p->property("tqWin");
    if (v.isValid()) {
      if (isRequest) *isRequest = false;
      return v.toULongLong();
    }
  }
  return 0;
}

// For an MDI child, window() gives the frame, so boxes are parented to a real top-level window. An
// unknown handle falls back to the frame, and without a frame to null.
QWidget* Ui::topOf(WindowHandle h) {
  if (Win* w = win(h); w && w->top) return w->top->window();
  if (Req* q = req(h); q && q->w) return q->w->window();
  if (Win* f = frame(); f && f->top) return f->top.data();
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Opening.

void Ui::open(WindowHandle h, int thread, WindowHandle owner, WindowState s) {
  // Opening a handle twice leaves the first window as it is.
  if (wins_.count(h)) return;
  auto wp = std::make_unique<Win>();
  Win& w = *wp;
  w.h = h;
  w.thread = thread;
  w.owner = owner;
  w.st = std::move(s);
  w.font = fontFrom(w.st.font);
  w.dlu = dluOf(w.font);
  for (auto& c : w.st.controls) {
    // The order vector keeps the declared sequence, which tab indexes, radio numbers and prompt
    // labels depend on; ctls is for lookup by id.
    w.order.push_back(c.id);
    w.ctls[c.id].st = c;
  }
  // Registered before anything is built, because building already finds the window by its handle.
  // Moving the pointer does not move the Win, so the reference w stays valid.
  wins_[h] = std::move(wp);

  // The first frame becomes the main window. A further frame, or an MDI child without a frame, is
  // opened as an ordinary top-level window by the last branch.
  if (w.st.kind == WindowKind::Frame && !frame()) {
    buildFrame(w);
  } else if (w.st.kind == WindowKind::MdiChild && frame()) {
    auto* sub = new MdiChild;
    auto* body = new QWidget;
    sub->setWidget(body);
    Qt::WindowFlags fl = Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowMinimizeButtonHint;
    if (w.st.resizable) fl |= Qt::WindowMaximizeButtonHint;
    if (w.st.systemMenu) fl |= Qt::WindowCloseButtonHint;
    sub->setWindowFlags(fl);
    // Ui::close() deletes the widget, so Qt must not do it as well when the window closes.
    sub->setAttribute(Qt::WA_DeleteOnClose, false);
    frame()->mdi->addSubWindow(sub);
    sub->onClose = [this, h] {
      Win* me = win(h);
      if (!me || me->closing) return true;
      // A move still waiting for its timer is reported first, so that the program knows the final
      // position before it handles the close.
      if (!me->held && me->movedTimer && me->movedTimer->isActive()) sendMoved(*me);
      if (!me->held && me->st.systemMenu) send(*me, Event::CloseWindow, 0);
      else raiseTop(me->thread);
      return false;
    };
    w.top = sub;
    buildBody(w, body);
  } else {
    QWidget* parent = topOf(owner);
    bool dialog = w.st.kind == WindowKind::Dialog || w.st.modal;
    Qt::WindowFlags fl = dialog ? Qt::Dialog : Qt::Window;
    // The customize hint replaces the default title bar buttons, so a window without a system menu
    // gets a title and no close button.
    if (!w.st.systemMenu) fl |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    auto* t = new TopWindow(parent, fl);
    t->onClose = [this, h] {
      Win* me = win(h);
      if (!me || me->closing) return true;
      if (!me->held && me->movedTimer && me->movedTimer->isActive()) sendMoved(*me);
      if (!me->held && me->st.systemMenu) send(*me, Event::CloseWindow, 0);
      else raiseTop(me->thread);
      return false;
    };
    t->onActivate = [this, h] {
      if (Win* me = win(h)) activated(*me);
    };
    w.top = t;
    buildBody(w, t);
  }
  // ownerOf() finds a window from any widget inside it through this property. Without it the event
  // filter would let input to a held window pass.
  w.top->setProperty("tqWin", QVariant::fromValue<qulonglong>(h));
  w.top->setWindowTitle(qs(w.st.caption));
  if (QString icon = findImage(w.st.icon); !icon.isEmpty()) {
    w.top->setWindowIcon(QIcon(icon));
    // The frame's icon stands for the program: every window without one of its own shows it.
    if (frame_ == h) QApplication::setWindowIcon(QIcon(icon));
  } else if (Win* f = frame(); f && f != &w && f->top) {
    w.top->setWindowIcon(f->top->windowIcon());
  }
  place(w);
  watchMoves(w);
  w.shown = true;
  if (w.st.kind == WindowKind::MdiChild && frame() && w.top != frame()->top) {
    w.top->show();
    frame()->mdi->setActiveSubWindow(static_cast<QMdiSubWindow*>(w.top.data()));
  } else {
    w.top->show();
    w.top->raise();
    w.top->activateWindow();
  }
  // Comes last because the control must exist and the window be shown to take the focus; 0 names
  // no control.
  if (w.st.focus) focus(h, w.st.focus);
}

void Ui::buildFrame(Win& w) {
  auto* f = new FrameWindow;
  w.top = f;
  // Set before the bars are built, so that frame() already answers while the rest of the window is
  // put together.
  frame_ = w.h;
  w.mdi = new QMdiArea(f);
  w.mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  w.mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  f->setCentralWidget(w.mdi);
  WindowHandle h = w.h;
  QObject::connect(w.mdi, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* s) {
    // Qt also emits this signal with null, when no child is active any more.
    if (!s) return;
    if (Win* child = win(ownerOf(s))) activated(*child);
  });
  f->onClose = [this, h] {
    Win* me = win(h);
    if (!me || me->closing) return true;
    if (!me->held) send(*me, Event::CloseWindow, 0);
    else raiseTop(me->thread);
    return false;
  };
  f->onActivate = [this, h] {
    Win* me = win(h);
    if (!me) return;
    // When the frame gains activation, the child active inside it is what the user returns to, so
    // that child is reported; the frame itself counts only when there is none.
    if (QMdiSubWindow* s = me->mdi ? me->mdi->activeSubWindow() : nullptr)
      if (Win* child = win(ownerOf(s))) return activated(*child);
    activated(*me);
  };
  w.menuBar = f->menuBar();
  buildMenu(w, w.menuBar);
  w.toolBar = f->addToolBar(QStringLiteral("tools"));
  w.toolBar->setMovable(false);
  w.toolBar->setFloatable(false);
  w.toolBar->setIconSize(QSize(24, 24));
  w.toolBar->setContextMenuPolicy(Qt::PreventContextMenu);
  f->setContextMenuPolicy(Qt::NoContextMenu);
  // The frame has no canvas: buildToolBar() takes all of its controls, whether or not they are
  // marked for the tool bar.
  buildToolBar(w);
  w.statusBar = f->statusBar();
  buildStatus(w);
  applyVisibility(w);
}

void Ui::buildBody(Win& w, QWidget* body) {
  body->setFont(w.font);
  auto* lay = new QVBoxLayout(body);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(0);
  if (!w.st.menu.empty()) {
    w.menuBar = new QMenuBar(body);
    buildMenu(w, w.menuBar);
    lay->setMenuBar(w.menuBar);
  }
  bool anyTool = std::any_of(w.st.controls.begin(), w.st.controls.end(), [](auto& c) { return c.toolbar; });
  if (anyTool) {
    w.toolBar = new QToolBar(body);
    w.toolBar->setIconSize(QSize(24, 24));
    lay->addWidget(w.toolBar);
    buildToolBar(w);
  }
  w.canvas = new Canvas(body);
  // The declared size in pixels. layoutControls() measures growth against it, and roomRight()
  // takes its width as the outer edge for captions.
  w.canvas->design = QSize(w.dlu.x(w.st.at.w), w.dlu.y(w.st.at.h));
  lay->addWidget(w.canvas, 1);
  if (!w.st.status.empty()) {
    w.statusBar = new QStatusBar(body);
    w.statusBar->setSizeGripEnabled(w.st.resizable);
    lay->addWidget(w.statusBar);
    buildStatus(w);
  }
  // A window that cannot be resized is locked to the layout's size; one that can may grow but not
  // shrink below its minimum.
  lay->setSizeConstraint(w.st.resizable ? QLayout::SetMinimumSize : QLayout::SetFixedSize);
  for (int id : w.order) {
    Ctl& c = w.ctls[id];
    // Controls of the tool bar were already built by buildToolBar(); building them here would
    // create a second widget.
    if (!c.st.toolbar) buildControl(w, c);
  }
  // Radios join their option as they are built: show the option's choice now that they exist.
  for (int id : w.order) {
    Ctl& c = w.ctls[id];
    if (c.st.kind == ControlKind::Option && c.radios)
      if (QAbstractButton* r = c.radios->button(c.st.number)) r->setChecked(true);
  }
  // Frames, boxes and sheets lie under the controls placed on them.
  for (auto it = w.order.rbegin(); it != w.order.rend(); ++it) {
    Ctl& c = w.ctls[*it];
    // Walking backwards while lowering leaves the container declared first at the very bottom, so
    // one declared later, such as a group on a sheet, stays above it.
    if (isContainer(c.st.kind) && c.w && !c.st.toolbar) c.w->lower();
  }
  // A prompt is the label of the control after it.
  for (std::size_t i = 0; i < w.order.size(); ++i) {
    Ctl& c = w.ctls[w.order[i]];
    if (c.st.kind != ControlKind::Prompt || !c.w) continue;
    auto* label = static_cast<QLabel*>(c.w.data());
    QWidget* buddy = nullptr;
    // The search stops at the next prompt, so a label does not take a control that belongs to
    // another one. In the order prompt, string, entry, the string is passed over and the entry is
    // chosen.
    for (std::size_t j = i + 1; j < w.order.size() && !buddy; ++j) {
      Ctl& n = w.ctls[w.order[j]];
      if (n.st.kind == ControlKind::Prompt) break;
      if (focusable(n.st.kind) && n.w) buddy = n.tree ? static_cast<QWidget*>(n.tree) : n.w.data();
    }
    if (buddy) label->setBuddy(buddy);
    else label->setText(stripMnemonic(qs(c.st.text)));
  }
  applyVisibility(w);
  layoutControls(w);
  WindowHandle h = w.h;
  w.canvas->onResize = [this, h] {
    Win* me = win(h);
    if (!me) return;
    layoutControls(*me);
    // Sizes set while the window is being built are not the user's doing; the shown mark keeps
    // them from starting the timer.
    if (me->shown && me->st.resizable && me->sizedTimer) me->sizedTimer->start();
  };
  if (w.st.resizable) {
    w.sizedTimer = new QTimer(body);
    w.sizedTimer->setSingleShot(true);
    // Each resize restarts the timer, so dragging an edge gives one Sized event after 150 ms of
    // rest instead of a stream of them.
    w.sizedTimer->setInterval(150);
    QObject::connect(w.sizedTimer, &QTimer::timeout, this, [this, h] {
      Win* me = win(h);
      if (!me || !me->canvas || me->held) return;
      Input in;
      in.window = h;
      in.event = Event::Sized;
      QPoint p = storedPos(*me);
      in.x = p.x();
      in.y = p.y();
      // The canvas is reported rather than the whole window, in dialog units, which are the terms
      // in which the window's size was declared.
      in.w = me->dlu.toX(me->canvas->width());
      in.h = me->dlu.toY(me->canvas->height());
      deliver(std::move(in));
    });
  }
}

void Ui::buildMenu(Win& w, QMenuBar* bar) {
  bar->clear();
  WindowHandle h = w.h;
  std::function<void(QWidget*, const std::vector<MenuItem>&, bool)> add = [&](QWidget* into,
                                                                              const std::vector<MenuItem>& items,
                                                                              bool isBar) {
    for (const MenuItem& m : items) {
      // Hidden items are left out altogether, so showing one again takes a rebuild of the menu.
      if (m.hidden) continue;
      if (m.separator) {
        // Separators apply inside menus only; on the bar itself the target is not a QMenu and the
        // cast would be wrong.
        if (!isBar) static_cast<QMenu*>(into)->addSeparator();
        continue;
      }
      if (!m.items.empty()) {
        auto* sub = new QMenu(qs(m.text), into);
        add(sub, m.items, false);
        sub->menuAction()->setEnabled(!m.disabled);
        if (!m.status.empty()) sub->menuAction()->setStatusTip(qs(m.status));
        into->addAction(sub->menuAction());
        continue;
      }
      auto* a = new QAction(qs(m.text), into);
      a->setEnabled(!m.disabled);
      if (!m.status.empty()) a->setStatusTip(qs(m.status));
      // The id travels with the action as its data; searches through the menus identify an item by
      // it.
      a->setData(m.id);
      int id = m.id;
      QObject::connect(a, &QAction::triggered, this, [this, h, id] {
        if (Win* me = win(h); me && !me->held) send(*me, Event::Accepted, id);
      });
      into->addAction(a);
    }
  };
  add(bar, w.st.menu, true);
}

void Ui::buildToolBar(Win& w) {
  std::vector<int> ids;
  for (int id : w.order) {
    Ctl& c = w.ctls[id];
    if (c.st.toolbar || w.st.kind == WindowKind::Frame) ids.push_back(id);
  }
  // The tool bar has no free placement, so the declared x decides the sequence. The sort is
  // stable: controls with equal x keep their declared order.
  std::stable_sort(ids.begin(), ids.end(), [&](int a, int b) { return w.ctls[a].st.at.x < w.ctls[b].st.at.x; });
  WindowHandle h = w.h;
  for (int id : ids) {
    Ctl& c = w.ctls[id];
    if (c.st.kind == ControlKind::Button) {
      auto* b = new QToolButton(w.toolBar);
      b->setAutoRaise(true);
      // A click here leaves the focus in the field being edited, whose unsent text goes along with
      // the button's event through the dirty set.
      b->setFocusPolicy(Qt::NoFocus);
      QObject::connect(b, &QToolButton::clicked, this, [this, h, id] {
        if (Win* me = win(h); me && !me->held) send(*me, Event::Accepted, id);
      });
      c.w = b;
      // A widget in a tool bar is shown and hidden through the action addWidget() returns;
      // applyVisibility() uses it in place of the widget.
      c.action = w.toolBar->addWidget(b);
    } else {
      // In a frame the control may not have been declared for the tool bar. The mark makes
      // layoutControls() leave its geometry alone.
      c.st.toolbar = true;
      buildControl(w, c);
      // A tab gets no widget, so there is nothing to add.
      if (!c.w) continue;
      c.w->setParent(w.toolBar);
      QRect r = rectOf(w, c.st);
      c.w->setFixedSize(r.size());
      c.action = w.toolBar->addWidget(c.w);
    }
    c.w->setProperty("tqCtl", id);
    applyControl(w, c, c.st, true);
  }
}

void Ui::buildStatus(Win& w) {
  for (QLabel* l : w.statusLabels) delete l;
  w.statusLabels.clear();
  for (std::size_t i = 0; i < w.st.status.size(); ++i) {
    auto* l = new QLabel(qs(w.st.status[i]), w.statusBar);
    l->setTextFormat(Qt::PlainText);
    l->setContentsMargins(4, 0, 4, 0);
    // The first field stretches and may be covered by a temporary message such as a menu item's
    // status text. The others are permanent, sit at the right and remain visible.
    if (i == 0) w.statusBar->addWidget(l, 1);
    else w.statusBar->addPermanentWidget(l);
    w.statusLabels.push_back(l);
  }
}

QRect Ui::rectOf(const Win& w, const ControlState& c) const {
  int x = w.dlu.x(c.at.x), y = w.dlu.y(c.at.y);
  int wd = w.dlu.x(c.at.w), ht = w.dlu.y(c.at.h);
  auto it = w.ctls.find(c.id);
  QWidget* wg = it != w.ctls.end() ? it->second.w.data() : nullptr;
  QSize hint = wg ? wg->sizeHint() : QSize(0, 0);
  // A width or height of zero or less means it was not declared, and the widget's own preferred
  // size is used.
  if (c.at.w <= 0) wd = hint.width();
  if (c.at.h <= 0) ht = hint.height();
  // A line of text is never cut below the font's height.
  switch (c.kind) {
    case ControlKind::DropList:
    case ControlKind::Spin:
      // A drop list's declared height is that of its open list; closed it is one line.
      if (wg) ht = hint.height();
      break;
    case ControlKind::Prompt:
    case ControlKind::String:
    case ControlKind::Check:
    case ControlKind::Radio: {
      int need = QFontMetrics(w.font).height();
      if (ht < need) {
        // The control grows evenly around its middle: a height of 10 where 16 is needed moves y up
        // by 3, so the text stays in line with its neighbours.
        y -= (need - ht) / 2;
        ht = need;
      }
      // A caption wider than its box (our font is not the one the window was drawn for) takes
      // the free room to its right; layoutControls() narrows the face of what still does not fit.
      if (wg && c.kind != ControlKind::String && c.at.w > 0) {
        int text = textWidth(w, wg);
        // Widened up to the free room but never made narrower: with a box of 60, a text of 80 and
        // room for 70 the result is 70.
        if (text > wd) wd = std::max(wd, std::min(text, roomRight(w, c, x, y, ht) - x));
      }
      break;
    }
    case ControlKind::Line:
      // The longer side tells a horizontal from a vertical line; the thin side gets at least two
      // pixels.
      if (c.at.w >= c.at.h) ht = std::max(ht, 2);
      else wd = std::max(wd, 2);
      break;
    default: break;
  }
  return {x, y, std::max(wd, 1), std::max(ht, 1)};
}

// The width a caption control needs for its text in the window's font (whatever face it has now).
int Ui::textWidth(const Win& w, QWidget* wg) const {
  QString t;
  if (auto* l = qobject_cast<QLabel*>(wg)) t = l->text();
  else if (auto* b = qobject_cast<QAbstractButton*>(wg)) t = b->text();
  else return 0;
  t = stripMnemonic(t);
  // Takes the text's width in the present face out of the size hint and puts in its width in the
  // window's font: 100 - 80 + 90 gives 110. Measuring the present face would go wrong after
  // layoutControls() has condensed it, since the caption would then seem to fit and switch back.
  return wg->sizeHint().width() - QFontMetrics(wg->font()).horizontalAdvance(t) + QFontMetrics(w.font).horizontalAdvance(t);
}

// Where the room to the right of a control at (x, y) ends: the next shown control beside it in
// the same container, or the container's own edge.
int Ui::roomRight(const Win& w, const ControlState& c, int x, int y, int ht) const {
  int limit = w.canvas ? w.canvas->design.width() : x + 10000;
  int guard = 0;
  // Looks for the nearest enclosing control with a width. Tabs are passed over in favour of their
  // sheet, and the step limit ends the walk if parents form a loop.
  for (int p = c.parent; p && guard < 32; ++guard) {
    auto it = w.ctls.find(p);
    if (it == w.ctls.end()) break;
    const ControlState& ps = it->second.st;
    if (ps.kind != ControlKind::Tab && ps.at.w > 0) {
      limit = std::min(limit, w.dlu.x(ps.at.x + ps.at.w) - w.dlu.x(3));
      break;
    }
    p = ps.parent;
  }
  for (const auto& [id, o] : w.ctls) {
    const ControlState& os = o.st;
    if (id == c.id || os.toolbar || os.hidden || os.kind == ControlKind::Tab) continue;
    int ox = w.dlu.x(os.at.x), oy = w.dlu.y(os.at.y), oh = std::max(1, w.dlu.y(os.at.h));
    int ow = w.dlu.x(os.at.w), mid = y + ht / 2;
    // A frame drawn around it, whether or not the window says the control is inside.
    if (isContainer(os.kind) && os.at.w > 0 && ox <= x && x < ox + ow && oy <= mid && mid < oy + oh)
      limit = std::min(limit, ox + ow - w.dlu.x(3));
    // Only a control with the same parent that starts further right and overlaps in height stands
    // in the way; things above or below do not limit the caption.
    if (os.parent != c.parent || ox <= x || oy >= y + ht || oy + oh <= y) continue;
    limit = std::min(limit, ox - w.dlu.x(1));
  }
  return limit;
}

void Ui::layoutControls(Win& w) {
  if (!w.canvas) return;
  // Growth beyond the declared size, never negative: on a canvas smaller than the design the
  // controls keep their places.
  int dx = std::max(0, w.canvas->width() - w.canvas->design.width());
  int dy = std::max(0, w.canvas->height() - w.canvas->design.height());
  if (!w.st.resizable) dx = dy = 0;
  for (int id : w.order) {
    Ctl& c = w.ctls[id];
    if (!c.w || c.st.toolbar || c.w->parentWidget() != w.canvas) continue;
    QRect r = rectOf(w, c.st);
    unsigned a = anchorsOf(c.st);
    bool left = a & AnchorLeft, right = a & AnchorRight, top = a & AnchorTop, bottom = a & AnchorBottom;
    // Anchored to both sides a control stretches, to the right alone it moves, otherwise it stays.
    // With dx 40, a control at 100 that is 50 wide becomes 90 wide in the first case and moves to
    // 140 in the second. Top and bottom work the same way.
    if (right && left) r.setWidth(r.width() + dx);
    else if (right) r.translate(dx, 0);
    if (bottom && top) r.setHeight(r.height() + dy);
    else if (bottom) r.translate(0, dy);
    c.w->setGeometry(r);
    if (c.st.kind == ControlKind::Prompt || c.st.kind == ControlKind::Check || c.st.kind == ControlKind::Radio) {
      QFont face = w.font;
      // Measured again on each layout, so the caption returns to the normal face once it has the
      // room.
      if (textWidth(w, c.w) > r.width()) face.setStretch(QFont::SemiCondensed);
      if (c.w->font() != face) c.w->setFont(face);
    }
    if (c.st.kind == ControlKind::List && c.tree) {
      // Rows share the height the list was designed with (the program pages by that count).
      int rows = std::max(1, c.st.visibleRows);
      int header = c.tree->header()->isHidden() ? 0 : c.tree->header()->sizeHint().height();
      int inner = r.height() - header - 2 * c.tree->frameWidth();
      if (c.tree->horizontalScrollBar()->isVisible()) inner -= c.tree->horizontalScrollBar()->height();
      int fh = QFontMetrics(w.font).height() + 2;
      // An inner height of 200 for 10 rows gives 20 each. A row is never lower than the font
      // needs, so 150 for 10 rows with a need of 17 gives 17, and the last rows then reach below
      // the edge.
      int rh = std::max(fh, inner / rows);
      // Laying the items out again is done only when the height really changed, as this runs on
      // every resize.
      if (rh != c.rowHeight) {
        c.rowHeight = rh;
        static_cast<RowDelegate*>(c.tree->itemDelegate())->height = rh;
        c.tree->doItemsLayout();
      }
    }
  }
  layoutScrollers(w);
}

void Ui::place(Win& w) {
  QScreen* screen = QGuiApplication::primaryScreen();
  QRect avail = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
  if (w.st.kind == WindowKind::Frame && frame_ == w.h) {
    QSize sz(w.dlu.x(w.st.at.w), w.dlu.y(w.st.at.h));
    if (w.st.at.w <= 0 || w.st.at.h <= 0) sz = QSize(1000, 700);
    // The frame takes at most 95 percent of the screen's usable area in either direction.
    sz = sz.boundedTo(avail.size() * 0.95);
    w.top->resize(sz);
    QRect g(QPoint(0, 0), sz);
    g.moveCenter(avail.center());
    w.top->move(g.topLeft());
    return;
  }
  w.top->adjustSize();
  QSize sz = w.top->size();
  // A child's position counts from the corner of the MDI area, and negative values are raised to 0
  // so that its title bar stays within reach.
  if (auto* sub = qobject_cast<QMdiSubWindow*>(w.top.data()); sub && frame() && frame()->mdi) {
    QRect area = frame()->mdi->viewport()->rect();
    QPoint p(w.dlu.x(w.st.at.x), w.dlu.y(w.st.at.y));
    if (w.st.centered) p = area.center() - QPoint(sz.width() / 2, sz.height() / 2);
    p.setX(std::max(0, p.x()));
    p.setY(std::max(0, p.y()));
    sub->move(p);
    return;
  }
  QWidget* over = topOf(w.owner);
  QRect ref = over ? over->frameGeometry() : avail;
  QPoint p;
  // A position of 0,0 is taken as none given, so the window is centred over its owner, or on the
  // screen when it has none.
  if (w.st.centered || (w.st.at.x == 0 && w.st.at.y == 0) || !over) {
    p = ref.center() - QPoint(sz.width() / 2, sz.height() / 2);
  } else {
    p = placeOrigin(w) + QPoint(w.dlu.x(w.st.at.x), w.dlu.y(w.st.at.y));
  }
  // The upper bound is raised to the lower one because std::clamp() needs them in order. A window
  // larger than the screen then starts at the left or top edge.
  p.setX(std::clamp(p.x(), avail.left(), std::max(avail.left(), avail.right() - sz.width())));
  p.setY(std::clamp(p.y(), avail.top(), std::max(avail.top(), avail.bottom() - sz.height())));
  w.top->move(p);
}

QPoint Ui::placeOrigin(Win& w) {
  // The position of an MDI child is already relative to the area, so nothing is to be subtracted.
  if (qobject_cast<QMdiSubWindow*>(w.top.data())) return {};
  QWidget* over = topOf(w.owner);
  if (!over) return {};
  // Over a main window positions count from its central area, so its menu and tool bars do not
  // shift them.
  if (auto* mw = qobject_cast<QMainWindow*>(over); mw && mw->centralWidget())
    return mw->centralWidget()->mapToGlobal(QPoint(0, 0));
  return over->mapToGlobal(QPoint(0, 0));
}

// The reverse of what place() computes, so a position the program stores and declares again opens
// the window in the same spot. A window at x 160 whose origin is 100 reports 60 pixels, which is
// 40 units with charW 6.
QPoint Ui::storedPos(Win& w) {
  QPoint p = w.top->pos() - placeOrigin(w);
  return {w.dlu.toX(p.x()), w.dlu.toY(p.y())};
}

// Every move the user makes is told to the program once the window comes to rest.
void Ui::watchMoves(Win& w) {
  if (!w.top || w.st.kind == WindowKind::Frame) return;
  WindowHandle h = w.h;
  w.movedTimer = new QTimer(w.top);
  w.movedTimer->setSingleShot(true);
  w.movedTimer->setInterval(150);
  QObject::connect(w.movedTimer, &QTimer::timeout, this, [this, h] {
    if (Win* me = win(h)) sendMoved(*me);
  });
  w.top->installEventFilter(new Hook(w.top, [this, h](QObject*, QEvent* e) {
    Win* me = win(h);
    // Each move restarts the timer, and moves before the window is marked as shown or while it is
    // closing are not counted.
    if (e->type() == QEvent::Move && me && me->shown && !me->closing && me->movedTimer) me->movedTimer->start();
    return false;
  }));
}

void Ui::sendMoved(Win& w) {
  // The close handlers call this directly to report a move early; stopping the timer keeps the
  // same move from being sent a second time.
  if (w.movedTimer) w.movedTimer->stop();
  if (!w.top || w.held || w.closing) return;
  Input in;
  in.window = w.h;
  in.event = Event::Moved;
  QPoint p = storedPos(w);
  in.x = p.x();
  in.y = p.y();
  deliver(std::move(in));
}

// ---------------------------------------------------------------------------------------------
// Controls.

void Ui::buildControl(Win& w, Ctl& c) {
  // A frame has no canvas, so its controls start out on the tool bar.
  QWidget* parent = w.canvas ? static_cast<QWidget*>(w.canvas) : static_cast<QWidget*>(w.toolBar);
  WindowHandle h = w.h;
  int id = c.st.id;
  auto sendIt = [this, h](Event e, int control, int key = 0, int number = 0) {
    // The held state is tested when the signal arrives, not when the control is built, because it
    // changes during the window's life.
    if (Win* me = win(h); me && !me->held) send(*me, e, control, key, number);
  };
  auto dirtyIt = [this, h](int control) {
    if (Win* me = win(h)) markDirty(*me, control);
  };
  switch (c.st.kind) {
    case ControlKind::Button: {
      auto* b = new QPushButton(parent);
      // Enter is resolved by handleKey() from the declared default button, so a button must not
      // claim it just by having the focus.
      b->setAutoDefault(false);
      QObject::connect(b, &QPushButton::clicked, this, [sendIt, id] { sendIt(Event::Accepted, id); });
      c.w = b;
      break;
    }
    case ControlKind::Prompt:
    case ControlKind::String: {
      auto* l = new QLabel(parent);
      // Plain text keeps program data containing angle brackets from being read as markup.
      l->setTextFormat(Qt::PlainText);
      c.w = l;
      break;
    }
    case ControlKind::Entry: {
      if (c.st.multiLine) {
        c.w = makeTextBox(*this, h, id, parent);
        break;
      }
      auto* e = new QLineEdit(parent);
      Picture p = Picture::parse(c.st.picture);
      // The picture's width limits how much can be typed.
      if (p.kind() != Picture::Kind::Invalid && p.width() > 0) e->setMaxLength(p.width());
      QString allowed;
      // The patterns limit the characters alone: "12/" passes for a date. Whether the whole is a
      // proper value is not decided here.
      switch (p.kind()) {
        case Picture::Kind::Number: allowed = QStringLiteral("[-+0-9., $]*"); break;
        case Picture::Kind::Date: allowed = QStringLiteral("[0-9/.\\- ]*"); break;
        case Picture::Kind::Time: allowed = QStringLiteral("[0-9:. ]*"); break;
        default: break;
      }
      if (!allowed.isEmpty()) e->setValidator(new QRegularExpressionValidator(QRegularExpression(allowed), e));
      // Left is treated as no alignment declared, so numbers go to the right unless something else
      // is named; applyControl() likewise leaves the widget alone for Left.
      if (p.kind() == Picture::Kind::Number && c.st.align == Align::Left) e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      // Emitted for edits by the user and not for setText(), so a value set by the program does
      // not mark the entry dirty.
      QObject::connect(e, &QLineEdit::textEdited, this, [dirtyIt, id] { dirtyIt(id); });
      // Leaving a changed entry confirms it, as Enter does.
      auto* leave = new Hook(e, [this, h, id](QObject*, QEvent* ev) {
        if (ev->type() == QEvent::FocusOut) {
          Win* me = win(h);
          auto* fe = static_cast<QFocusEvent*>(ev);
          // Opening a popup or switching to another window does not count as leaving. After Enter
          // the dirty mark is already gone, so moving on does not confirm the same text twice.
          if (me && !me->held && me->dirty.count(id) && fe->reason() != Qt::PopupFocusReason &&
              fe->reason() != Qt::ActiveWindowFocusReason)
            send(*me, Event::Accepted, id);
        }
        return false;
      });
      e->installEventFilter(leave);
      c.w = e;
      break;
    }
    case ControlKind::Check: {
      auto* b = new QCheckBox(parent);
      QObject::connect(b, &QCheckBox::clicked, this, [sendIt, dirtyIt, id] {
        // Marked before sending, because send() collects values from the dirty controls at that
        // moment.
        dirtyIt(id);
        sendIt(Event::Accepted, id);
      });
      c.w = b;
      break;
    }
    case ControlKind::Option: {
      auto* g = new QGroupBox(parent);
      if (c.st.text.empty()) g->setFlat(true);
      c.radios = new QButtonGroup(g);
      c.radios->setExclusive(true);
      c.w = g;
      break;
    }
    case ControlKind::Radio: {
      auto* r = new QRadioButton(parent);
      // The option has to be built before its radios, which means declared before them; otherwise
      // the radio joins no group and reports nothing.
      if (Ctl* opt = w.ctl(c.st.parent); opt && opt->radios) {
        // Radios are numbered from 1 in the order they are built, and that number is the option's
        // value.
        c.index = static_cast<int>(opt->radios->buttons().size()) + 1;
        opt->radios->addButton(r, c.index);
        int oid = opt->st.id;
        QObject::connect(r, &QRadioButton::clicked, this, [sendIt, dirtyIt, oid] {
          // The option is the control that holds the value, so the event names it and not the
          // radio clicked.
          dirtyIt(oid);
          sendIt(Event::Accepted, oid);
        });
      }
      c.w = r;
      break;
    }
    case ControlKind::DropList: {
      auto* cb = new QComboBox(parent);
      cb->setEditable(false);
      QObject::connect(cb, &QComboBox::activated, this, [sendIt, dirtyIt, id] {
        dirtyIt(id);
        sendIt(Event::Accepted, id);
      });
      c.w = cb;
      break;
    }
    case ControlKind::Spin: {
      auto* sp = new SpinBox(parent);
      QObject::connect(sp, &QSpinBox::valueChanged, this, [this, dirtyIt, id] {
        // The signal also fires while applyControl() sets the range or value; applying_ tells
        // those changes from the user's.
        if (!applying_) dirtyIt(id);
      });
      sp->onStep = [sendIt, id] { sendIt(Event::Accepted, id); };
      QObject::connect(sp, &QSpinBox::editingFinished, this, [this, h, id] {
        // Comes on Enter and on loss of focus. Steps have already sent their value and cleared the
        // mark, so only typed changes are confirmed here.
        if (Win* me = win(h); me && !me->held && me->dirty.count(id)) send(*me, Event::Accepted, id);
      });
      c.w = sp;
      break;
    }
    case ControlKind::List: {
      auto* box = new QWidget(parent);
      auto* lay = new QHBoxLayout(box);
      lay->setContentsMargins(0, 0, 0, 0);
      lay->setSpacing(0);
      auto* tree = new QTreeWidget(box);
      tree->setRootIsDecorated(false);
      tree->setItemsExpandable(false);
      tree->setUniformRowHeights(true);
      tree->setAllColumnsShowFocus(true);
      tree->setSelectionMode(QAbstractItemView::SingleSelection);
      tree->setSelectionBehavior(QAbstractItemView::SelectRows);
      // The tree holds just the rows the program sent, so its own bar could not show the place in
      // the whole list. The separate bar does, as a position from 0 to 100 set by the program.
      tree->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
      tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
      tree->setItemDelegate(new RowDelegate(tree));
      tree->setContextMenuPolicy(Qt::PreventContextMenu);
      tree->header()->setSectionsMovable(false);
      tree->header()->setStretchLastSection(true);
      auto* bar = new QScrollBar(Qt::Vertical, box);
      bar->setRange(0, 100);
      bar->setPageStep(10);
      bar->setSingleStep(1);
      lay->addWidget(tree, 1);
      lay->addWidget(bar);
      c.w = box;
      c.tree = tree;
      c.bar = bar;
      auto* hook = new Hook(tree, [this, h, id](QObject* o, QEvent* e) {
        Win* me = win(h);
        Ctl* cc = me ? me->ctl(id) : nullptr;
        return me && cc ? listEvent(*me, *cc, o, e) : false;
      });
      tree->installEventFilter(hook);
      // Mouse events arrive at the viewport and key presses at the tree, so the same hook watches
      // both.
      tree->viewport()->installEventFilter(hook);
      QObject::connect(bar, &QAbstractSlider::actionTriggered, this, [this, h, id](int action) {
        Event e = Event::None;
        switch (action) {
          case QAbstractSlider::SliderSingleStepAdd: e = Event::ScrollDown; break;
          case QAbstractSlider::SliderSingleStepSub: e = Event::ScrollUp; break;
          case QAbstractSlider::SliderPageStepAdd: e = Event::PageDown; break;
          case QAbstractSlider::SliderPageStepSub: e = Event::PageUp; break;
          case QAbstractSlider::SliderToMinimum: e = Event::ScrollTop; break;
          case QAbstractSlider::SliderToMaximum: e = Event::ScrollBottom; break;
          // Dragging the thumb is not reported step by step; sliderReleased sends the final
          // position.
          default: return;
        }
        Win* me = win(h);
        if (!me || me->held) return;
        send(*me, e, id);
        // The program moves the thumb; until it does, it stays where the program left it.
        QTimer::singleShot(0, this, [this, h, id] {
          Win* w2 = win(h);
          Ctl* c2 = w2 ? w2->ctl(id) : nullptr;
          if (c2 && c2->bar && !c2->bar->isSliderDown()) {
            QSignalBlocker b(c2->bar);
            c2->bar->setValue(c2->progThumb);
          }
        });
      });
      QObject::connect(bar, &QAbstractSlider::sliderReleased, this, [this, h, id] {
        Win* me = win(h);
        Ctl* cc = me ? me->ctl(id) : nullptr;
        if (!me || !cc || me->held) return;
        send(*me, Event::ScrollDrag, id, 0, cc->bar->value());
      });
      break;
    }
    case ControlKind::Sheet: {
      auto* t = new QTabWidget(parent);
      t->setUsesScrollButtons(true);
      c.tabs = t;
      c.w = t;
      int n = 0;
      for (int cid : w.order) {
        Ctl& tab = w.ctls[cid];
        if (tab.st.kind != ControlKind::Tab || tab.st.parent != id) continue;
        // The sheet numbers its tabs from 0 in declared order. The pages stay empty: the controls
        // of a tab are laid over the sheet on the canvas, and applyVisibility() picks those to
        // show.
        tab.index = n++;
        auto* page = new QWidget(t);
        t->addTab(page, qs(tab.st.text));
      }
      QObject::connect(t, &QTabWidget::currentChanged, this, [this, h, id](int) {
        Win* me = win(h);
        if (!me) return;
        applyVisibility(*me);  // the program's choice of tab shows its controls too
        // A change made by the program must not be reported back to it as the user's choice.
        if (applying_ || me->held) return;
        markDirty(*me, id);
        send(*me, Event::NewSelection, id);
      });
      break;
    }
    case ControlKind::Tab: break;  // a page of its sheet
    case ControlKind::Progress: {
      auto* p = new QProgressBar(parent);
      p->setTextVisible(false);
      c.w = p;
      break;
    }
    case ControlKind::Image: c.w = makeImageView(parent); break;
    case ControlKind::Group: {
      c.w = c.st.scrolls ? makeScroller(parent) : new QGroupBox(parent);
      break;
    }
    case ControlKind::Box: {
      auto* f = new QFrame(parent);
      f->setFrameShape(QFrame::Box);
      f->setFrameShadow(QFrame::Sunken);
      c.w = f;
      break;
    }
    case ControlKind::Line: {
      auto* f = new QFrame(parent);
      f->setFrameShape(c.st.at.w >= c.st.at.h ? QFrame::HLine : QFrame::VLine);
      f->setFrameShadow(QFrame::Sunken);
      c.w = f;
      break;
    }
  }
  if (c.w) {
    // handleKey() climbs from the focused widget to this property to learn which control has the
    // focus, so inner editors need no tag of their own.
    c.w->setProperty("tqCtl", id);
    if (c.tree) c.tree->setProperty("tqCtl", id);
    if (focusable(c.st.kind)) {
      QWidget* fw = c.tree ? static_cast<QWidget*>(c.tree) : c.w.data();
      auto* sel = new Hook(fw, [this, h, id](QObject* o, QEvent* e) {
        if (e->type() != QEvent::FocusIn) return false;
        auto* fe = static_cast<QFocusEvent*>(e);
        // Only focus moved by Tab, Shift+Tab or the mouse is reported. focus() uses another
        // reason, so a request from the program does not come back to it as an event.
        if (fe->reason() != Qt::TabFocusReason && fe->reason() != Qt::BacktabFocusReason &&
            fe->reason() != Qt::MouseFocusReason)
          return false;
        Win* me = win(h);
        Ctl* cc = me ? me->ctl(id) : nullptr;
        if (!me || me->held || !cc) return false;
        // These kinds report their click; being given the focus says nothing on its own.
        if (cc->st.kind == ControlKind::Button || cc->st.kind == ControlKind::Check || cc->st.kind == ControlKind::Radio)
          return false;
        me->st.focus = id;
        send(*me, Event::Selected, id);
        (void)o;
        return false;
      });
      fw->installEventFilter(sel);
    }
  }
  // The state passed is the control's own, so nothing differs; the first flag is what gets every
  // property applied.
  applyControl(w, c, c.st, true);
}

void Ui::applyControl(Win& w, Ctl& c, const ControlState& n, bool first, bool force) {
  // A counter rather than a flag, because applying one control can lead to applying another. The
  // function must reach the matching decrement, so branches leave with break, never with return.
  ++applying_;
  ControlState old = c.st;
  // Stored before the widget is touched, so signals raised by the changes below already find the
  // new state.
  c.st = n;
  auto changed = [&](auto member) { return first || force || old.*member != n.*member; };
  QWidget* wg = c.w.data();
  bool textChanged = changed(&ControlState::text);
  switch (n.kind) {
    case ControlKind::Button: {
      auto* b = qobject_cast<QAbstractButton*>(wg);
      if (!b) break;
      if (textChanged || changed(&ControlState::icon) || changed(&ControlState::tip)) {
        QString icon = findImage(n.icon);
        if (!icon.isEmpty()) {
          b->setIcon(QIcon(icon));
          if (!qobject_cast<QToolButton*>(b) && n.text.empty() && n.at.w > 0 && n.at.h > 0) {
            // The picture fills the shorter side less a margin: a button of 40x30 pixels gets one
            // of 20, and 16 is the least.
            int side = std::max(16, std::min(w.dlu.x(n.at.w), w.dlu.y(n.at.h)) - 10);
            b->setIconSize(QSize(side, side));
          }
        }
        QString text = qs(n.text);
        if (auto* tb = qobject_cast<QToolButton*>(b)) {
          if (icon.isEmpty() && text.isEmpty()) text = qs(n.tip.empty() ? n.name : n.tip);
          tb->setToolButtonStyle(icon.isEmpty()   ? Qt::ToolButtonTextOnly
                                 : text.isEmpty() ? Qt::ToolButtonIconOnly
                                                  : Qt::ToolButtonTextBesideIcon);
        } else if (icon.isEmpty() && text.isEmpty()) {
          text = qs(n.tip.empty() ? n.name : n.tip);  // a picture we lack leaves no blank button
        }
        b->setText(text);
      }
      if (auto* pb = qobject_cast<QPushButton*>(b); pb && changed(&ControlState::isDefault)) pb->setDefault(n.isDefault);
      break;
    }
    case ControlKind::Prompt:
      if (textChanged && wg) {
        auto* l = static_cast<QLabel*>(wg);
        // On first build the label has no buddy yet, so the mnemonic is kept; buildBody() links
        // the labels afterwards and strips the mark where no control follows.
        l->setText(l->buddy() || first ? qs(n.text) : stripMnemonic(qs(n.text)));
        l->setAlignment(alignOf(n.align));
      }
      break;
    case ControlKind::String:
      if ((textChanged || changed(&ControlState::align)) && wg) {
        auto* l = static_cast<QLabel*>(wg);
        l->setText(qs(n.text));
        l->setAlignment(alignOf(n.align));
      }
      break;
    case ControlKind::Entry:
      if (auto* e = qobject_cast<QLineEdit*>(wg)) {
        if (textChanged) {
          QString t = qs(n.text);
          // Text is shown without its padding, so that typing at the end is not refused by the
          // width; the runtime pads it again when it stores it.
          if (Picture::parse(n.picture).kind() == Picture::Kind::String) {
            while (t.endsWith(' ')) t.chop(1);
          }
          // Setting the same text again would move the cursor to the end while the user is typing.
          if (e->text() != t) e->setText(t);
          // The program's value has replaced the user's edit, so there is nothing left to send.
          w.dirty.erase(n.id);
        }
        if (changed(&ControlState::readOnly)) e->setReadOnly(n.readOnly);
        if (changed(&ControlState::align) && n.align != Align::Left) e->setAlignment(alignOf(n.align));
        if (changed(&ControlState::masked)) e->setEchoMode(n.masked ? QLineEdit::Password : QLineEdit::Normal);
      } else {
        applyTextBox(w, c, textChanged);
      }
      break;
    case ControlKind::Check:
      if (auto* b = qobject_cast<QCheckBox*>(wg)) {
        if (textChanged) b->setText(qs(n.text));
        if (changed(&ControlState::number)) {
          // Blocked so that setting the box causes no signal that looks like a change.
          QSignalBlocker blk(b);
          b->setChecked(n.number != 0);
          w.dirty.erase(n.id);
        }
      }
      break;
    case ControlKind::Option:
      if (auto* g = qobject_cast<QGroupBox*>(wg)) {
        if (textChanged) g->setTitle(qs(n.text));
        if (changed(&ControlState::number) && c.radios) {
          if (QAbstractButton* r = c.radios->button(n.number)) {
            r->setChecked(true);
          } else if (QAbstractButton* on = c.radios->checkedButton()) {
            // An exclusive group does not let its checked button be cleared, so the rule is lifted
            // for a moment when the number matches no radio.
            c.radios->setExclusive(false);
            on->setChecked(false);
            c.radios->setExclusive(true);
          }
          w.dirty.erase(n.id);
        }
      }
      break;
    case ControlKind::Radio:
      if (auto* r = qobject_cast<QRadioButton*>(wg); r && textChanged) r->setText(qs(n.text));
      break;
    case ControlKind::DropList:
      if (auto* cb = qobject_cast<QComboBox*>(wg)) {
        QSignalBlocker blk(cb);
        if (changed(&ControlState::items)) {
          cb->clear();
          for (auto& i : n.items) cb->addItem(qs(i));
        }
        if (changed(&ControlState::items) || changed(&ControlState::number) || textChanged) {
          int i = n.number - 1;
          // The number counts from 1. When it is out of range the text decides: number 0 with the
          // text of the second entry selects index 1, and a text that is not found leaves -1, no
          // selection.
          if (i < 0 || i >= cb->count()) i = cb->findText(qs(n.text).trimmed());
          cb->setCurrentIndex(i);
          w.dirty.erase(n.id);
        }
      }
      break;
    case ControlKind::Spin:
      if (auto* sp = dynamic_cast<SpinBox*>(wg)) {
        QSignalBlocker blk(sp);
        if (changed(&ControlState::items)) {
          sp->items.clear();
          for (auto& i : n.items) sp->items.push_back(qs(i));
        }
        // The range must be right before the value is set, since setValue() forces the value into
        // it.
        if (!sp->items.empty()) sp->setRange(1, static_cast<int>(sp->items.size()));
        else sp->setRange(n.low, n.high);
        sp->setSingleStep(std::max(1, n.step));
        if (changed(&ControlState::number) || textChanged || changed(&ControlState::items)) {
          int v = n.number;
          if (!n.text.empty()) {
            int fromText = sp->items.empty() ? qs(n.text).trimmed().toInt() : 0;
            for (std::size_t i = 0; i < sp->items.size(); ++i)
              if (sp->items[i].compare(qs(n.text).trimmed(), Qt::CaseInsensitive) == 0) fromText = static_cast<int>(i) + 1;
            // The text wins over the number when it names a choice or reads as a number other than
            // 0; otherwise the number stands.
            if (fromText) v = fromText;
          }
          sp->setValue(v);
          w.dirty.erase(n.id);
        }
        if (changed(&ControlState::readOnly)) sp->setReadOnly(n.readOnly);
      }
      break;
    case ControlKind::List:
      if (c.tree) {
        if (first || !sameColumns(old.columns, n.columns)) {
          QStringList heads;
          bool anyHead = false;
          for (auto& col : n.columns) {
            heads << qs(col.header);
            anyHead = anyHead || !col.header.empty();
          }
          c.tree->setColumnCount(std::max<int>(1, static_cast<int>(n.columns.size())));
          c.tree->setHeaderLabels(heads);
          c.tree->header()->setVisible(anyHead);
          QFontMetrics fm(w.font);
          for (std::size_t i = 0; i < n.columns.size(); ++i) {
            const ListColumn& col = n.columns[i];
            int px = col.width > 0 ? w.dlu.x(col.width) : 0;
            // Without a declared width the column is sized for its picture: ten characters at 7
            // pixels each plus 12 gives 82.
            if (px <= 0) {
              int chars = std::max(1, Picture::parse(col.picture).width());
              px = fm.horizontalAdvance(QString(chars, QChar('0'))) + 12;
            }
            // A heading is never cut: the list scrolls sideways instead.
            px = std::max(px, fm.horizontalAdvance(qs(col.header)) + 16);
            c.tree->header()->resizeSection(static_cast<int>(i), px);
            Qt::Alignment al = alignOf(col.align);
            c.tree->headerItem()->setTextAlignment(static_cast<int>(i), al);
          }
          frameColumns(c);
        }
        // Runs on every call, not only when rows changed, so a highlight the program refused is
        // set back to its own.
        fillList(w, c);
      }
      break;
    case ControlKind::Sheet:
      if (c.tabs && (changed(&ControlState::number) || first)) {
        int i = n.number - 1;
        // Signals are not blocked here, because currentChanged has to run applyVisibility() for
        // the new tab; applying_ keeps it from sending an event.
        if (i >= 0 && i < c.tabs->count() && c.tabs->currentIndex() != i) c.tabs->setCurrentIndex(i);
        w.dirty.erase(n.id);
      }
      break;
    case ControlKind::Tab:
      // A tab has no widget, so its state goes to the sheet's tab bar, and the common steps after
      // the switch are skipped.
      if (Ctl* sheet = w.ctl(n.parent); sheet && sheet->tabs) {
        if (textChanged) sheet->tabs->setTabText(c.index, qs(n.text));
        sheet->tabs->setTabEnabled(c.index, !n.disabled);
        sheet->tabs->setTabVisible(c.index, !n.hidden);
      }
      break;
    case ControlKind::Progress:
      if (auto* p = qobject_cast<QProgressBar*>(wg)) {
        if (changed(&ControlState::low) || changed(&ControlState::high)) p->setRange(n.low, std::max(n.low, n.high));
        // QProgressBar ignores values outside its range, so they are brought to the nearest end.
        p->setValue(std::clamp(n.number, p->minimum(), p->maximum()));
      }
      break;
    case ControlKind::Image:
      if (changed(&ControlState::icon) || changed(&ControlState::at)) showImage(w, c);
      break;
    case ControlKind::Group:
      if (auto* g = qobject_cast<QGroupBox*>(wg); g && textChanged) g->setTitle(qs(n.text));
      break;
    case ControlKind::Box:
    case ControlKind::Line: break;
  }
  if (wg) {
    if (changed(&ControlState::textColor) || changed(&ControlState::backColor)) applyColors(c);
    if (changed(&ControlState::disabled)) {
      if (c.action) c.action->setEnabled(!n.disabled);
      else wg->setEnabled(!n.disabled);
    }
    if (changed(&ControlState::tip)) {
      QWidget* tw = c.tree ? static_cast<QWidget*>(c.tree) : wg;
      tw->setToolTip(qs(n.tip));
    }
    bool caption = n.kind == ControlKind::Prompt || n.kind == ControlKind::Check || n.kind == ControlKind::Radio;
    // A caption's room changes with its text and with what is shown beside it.
    if (!first && (old.at != n.at || old.hidden != n.hidden || (caption && textChanged))) layoutControls(w);
  }
  --applying_;
}

void Ui::fillList(Win& w, Ctl& c) {
  QTreeWidget* t = c.tree;
  // Rebuilding the rows moves the current item, which must not be signalled as a choice by the
  // user.
  QSignalBlocker blk(t);
  int want = static_cast<int>(c.st.rows.size());
  while (t->topLevelItemCount() > want) delete t->takeTopLevelItem(t->topLevelItemCount() - 1);
  while (t->topLevelItemCount() < want) t->addTopLevelItem(new QTreeWidgetItem);
  int cols = static_cast<int>(c.st.columns.size());
  for (int r = 0; r < want; ++r) {
    QTreeWidgetItem* it = t->topLevelItem(r);
    const auto& row = c.st.rows[static_cast<std::size_t>(r)];
    // Runs to the longer of the columns and the row, so cells the new row lacks are emptied
    // instead of keeping old text in a reused item.
    for (int k = 0; k < std::max(cols, static_cast<int>(row.size())); ++k) {
      QString text = k < static_cast<int>(row.size()) ? qs(row[static_cast<std::size_t>(k)]) : QString();
      if (it->text(k) != text) it->setText(k, text);
      if (k < cols) it->setTextAlignment(k, alignOf(c.st.columns[static_cast<std::size_t>(k)].align));
    }
    colorRow(c, it);
  }
  int cur = c.st.number;
  // The highlight counts from 1. A value outside the rows, such as 0, clears it.
  if (cur >= 1 && cur <= want) {
    QTreeWidgetItem* it = t->topLevelItem(cur - 1);
    t->setCurrentItem(it);
    it->setSelected(true);
  } else {
    t->clearSelection();
    t->setCurrentItem(nullptr);
  }
  w.dirty.erase(c.st.id);
  // Remembered even while the user drags the thumb, so the bar can be put back to the program's
  // position later.
  c.progThumb = std::clamp(c.st.thumb, 0, 100);
  if (c.bar) {
    c.bar->setVisible(c.st.scrollBar);
    // Moving the bar during a drag would pull the thumb out of the user's hand.
    if (!c.bar->isSliderDown()) {
      QSignalBlocker b(c.bar);
      c.bar->setValue(c.progThumb);
    }
  }
}

void Ui::applyVisibility(Win& w) {
  for (int id : w.order) {
    Ctl& c = w.ctls[id];
    if (!c.w) continue;
    bool vis = !c.st.hidden;
    int guard = 0;
    // A control shows only if no ancestor is hidden and each tab above it is the current one of
    // its sheet. Qt cannot work this out, as the controls are siblings on the canvas; the step
    // limit ends a loop of parents.
    for (int p = c.st.parent; vis && p && guard < 32; ++guard) {
      Ctl* pc = w.ctl(p);
      if (!pc) break;
      if (pc->st.hidden) vis = false;
      if (pc->st.kind == ControlKind::Tab) {
        Ctl* sheet = w.ctl(pc->st.parent);
        if (sheet && sheet->tabs && sheet->tabs->currentIndex() != pc->index) vis = false;
      }
      p = pc->st.parent;
    }
    if (c.action) c.action->setVisible(vis);
    else c.w->setVisible(vis);
  }
}

// ---------------------------------------------------------------------------------------------
// Updates from the procedure thread.

void Ui::update(WindowHandle h, const WindowUpdate& u) {
  Win* w = win(h);
  if (!w) return;
  const WindowState& n = u.state;
  if (n.caption != w->st.caption && w->top) w->top->setWindowTitle(qs(n.caption));
  bool menu = u.menuChanged || n.menu.size() != w->st.menu.size();
  std::vector<int> changedIds;
  bool relayout = false;  // a list shows another number of rows
  for (const ControlState& cs : n.controls) {
    Ctl* c = w->ctl(cs.id);
    // Controls unknown to the window are skipped: an update changes those that exist but creates
    // none.
    if (!c) continue;
    const ControlState& o = c->st;
    bool differs = o.text != cs.text || o.hidden != cs.hidden || o.disabled != cs.disabled || o.number != cs.number ||
                   o.readOnly != cs.readOnly || o.rows != cs.rows || o.thumb != cs.thumb ||
                   o.scrollBar != cs.scrollBar || o.items != cs.items || o.low != cs.low || o.high != cs.high ||
                   o.icon != cs.icon || o.tip != cs.tip || o.at != cs.at || o.isDefault != cs.isDefault ||
                   o.align != cs.align || o.visibleRows != cs.visibleRows || !sameColumns(o.columns, cs.columns);
    // A control named by the program is applied even when its state is equal, since the widget may
    // differ: the user typed something and the program answers with the old value.
    bool named = std::find(u.changed.begin(), u.changed.end(), cs.id) != u.changed.end();
    if (!differs && !named) continue;
    // Both comparisons must come before applyControl(), because o refers to the stored state,
    // which that call overwrites.
    bool vis = o.hidden != cs.hidden;
    relayout |= o.visibleRows != cs.visibleRows;
    ControlState next = cs;
    next.toolbar = o.toolbar;  // the place of a control never moves between bar and window
    applyControl(*w, *c, next, false, named);
    if (vis) changedIds.push_back(cs.id);
  }
  bool anyVis = !changedIds.empty();
  std::vector<std::string> oldStatus = w->st.status;
  w->st.caption = n.caption;
  w->st.menu = n.menu;
  w->st.status = n.status;
  w->st.timer = n.timer;
  if (menu && w->menuBar) buildMenu(*w, w->menuBar);
  if (w->statusBar && oldStatus != n.status) {
    // With the same number of fields the labels are kept and only changed texts are set; another
    // number needs new labels.
    if (oldStatus.size() != n.status.size()) {
      buildStatus(*w);
    } else {
      for (std::size_t i = 0; i < n.status.size() && i < w->statusLabels.size(); ++i)
        if (oldStatus[i] != n.status[i]) w->statusLabels[i]->setText(qs(n.status[i]));
    }
  }
  // Done once after all controls are updated, because hiding a container affects the controls
  // inside it.
  if (anyVis) applyVisibility(*w);
  if (relayout) layoutControls(*w);
}

void Ui::close(WindowHandle h) {
  auto it = wins_.find(h);
  if (it == wins_.end()) return;
  Win& w = *it->second;
  // Set first, so that the close handlers let the widget go and no further moves are reported.
  w.closing = true;
  if (w.top) {
    // Windows and boxes of other threads that sit on this one move to the frame.
    QWidget* home = frame_ && frame_ != h ? frame()->top.data() : nullptr;
    auto rehome = [&](QWidget* top) {
      if (!top || top == w.top || top->parentWidget() != w.top) return;
      bool vis = top->isVisible();
      // Qt deletes child windows together with their parent, so they have to move. setParent()
      // hides a widget and resets its flags, hence the flags are passed on and the window is shown
      // again.
      Qt::WindowFlags fl = top->windowFlags();
      top->setParent(home, fl);
      if (vis) top->show();
    };
    for (auto& [oh, ow] : wins_)
      if (oh != h && ow->top && ow->top->isWindow()) rehome(ow->top.data());
    for (auto& [qh, q] : reqs_)
      if (q->w) rehome(q->w.data());
    w.top->hide();
    // Deferred, as the call may come from within an event of this very window.
    w.top->deleteLater();
  }
  if (frame_ == h) frame_ = 0;
  if (lastActive_ == h) lastActive_ = 0;
  // Comes last: it destroys the Win, and w must not be used after it.
  wins_.erase(it);
}

void Ui::hold(WindowHandle h, bool held) {
  Win* w = win(h);
  if (!w) return;
  w->held = held;
  // Edits not yet sent are forgotten when the window is held, so they do not go out with a later
  // event.
  if (held) w->dirty.clear();
}

void Ui::focus(WindowHandle h, int control) {
  Win* w = win(h);
  if (!w) return;
  Ctl* c = w->ctl(control);
  if (!c || !c->w) return;
  QWidget* fw = c->tree ? static_cast<QWidget*>(c->tree) : c->w.data();
  fw->setFocus(Qt::OtherFocusReason);
  w->st.focus = control;
}

void Ui::activated(Win& w) {
  // Several signals can report the same activation; only a change of window counts.
  if (lastActive_ == w.h) return;
  WindowHandle prev = lastActive_;
  lastActive_ = w.h;
  if (w.held) {
    // The user reached a window that waits behind another of its thread, so the one that can take
    // input is brought forward.
    raiseTop(w.thread);
    return;
  }
  // Within one thread the runtime tells a window it is on top again; between threads, we do.
  int prevThread = 0;
  if (Win* p = win(prev)) prevThread = p->thread;
  else if (Req* q = req(prev)) prevThread = q->thread;
  // No event when the window left belongs to the same thread, nor when there was none before, as
  // after its closing.
  if (prev && prevThread == w.thread) return;
  if (!prev) return;
  send(w, Event::GainFocus, 0);
}

void Ui::raiseTop(int thread) {
  WindowHandle best = 0;
  // Takes the highest handle among the thread's requests and its windows that are not held.
  for (auto& [h, w] : wins_)
    if (w->thread == thread && !w->held && h > best) best = h;
  for (auto& [h, q] : reqs_)
    if (q->thread == thread && h > best) best = h;
  if (!best) return;
  if (Req* q = req(best); q && q->w) {
    q->w->raise();
    q->w->activateWindow();
    return;
  }
  Win* w = win(best);
  if (!w || !w->top) return;
  if (auto* sub = qobject_cast<QMdiSubWindow*>(w->top.data()); sub && frame() && frame()->mdi) {
    // An MDI child cannot come forward by itself: the frame is raised first, then the child is
    // activated within it.
    frame()->top->raise();
    frame()->top->activateWindow();
    frame()->mdi->setActiveSubWindow(sub);
    return;
  }
  w->top->raise();
  w->top->activateWindow();
}

// ---------------------------------------------------------------------------------------------
// Input.

ControlValue Ui::valueOf(Win&, Ctl& c) {
  ControlValue v;
  v.id = c.st.id;
  QWidget* wg = c.w.data();
  switch (c.st.kind) {
    case ControlKind::Entry:
      if (auto* e = qobject_cast<QLineEdit*>(wg)) v.text = bs(e->text());
      else if (c.st.multiLine) v.text = textBoxValue(c);
      break;
    case ControlKind::Spin:
      if (auto* sp = qobject_cast<QSpinBox*>(wg)) {
        v.text = bs(sp->text());
        v.number = sp->value();
      }
      break;
    case ControlKind::DropList:
      if (auto* cb = qobject_cast<QComboBox*>(wg)) {
        v.text = bs(cb->currentText());
        // Qt counts from 0 and uses -1 for nothing chosen, so adding one gives the program's
        // numbering with 0 for none.
        v.number = cb->currentIndex() + 1;
      }
      break;
    case ControlKind::Check:
      if (auto* b = qobject_cast<QCheckBox*>(wg)) v.number = b->isChecked() ? 1 : 0;
      break;
    case ControlKind::Option:
      // checkedId() is -1 when no radio is on, which is reported as 0.
      if (c.radios) v.number = std::max(0, c.radios->checkedId());
      break;
    case ControlKind::List:
      if (c.tree) {
        QTreeWidgetItem* it = c.tree->currentItem();
        v.number = it ? c.tree->indexOfTopLevelItem(it) + 1 : 0;
      }
      break;
    case ControlKind::Sheet:
      if (c.tabs) v.number = c.tabs->currentIndex() + 1;
      break;
    default:
      // Kinds the user cannot edit return the state the program last gave.
      v.text = c.st.text;
      v.number = c.st.number;
      break;
  }
  return v;
}

bool Ui::send(Win& w, Event e, int control, int key, int number) {
  Input in;
  in.window = w.h;
  in.event = e;
  in.control = control;
  in.key = key;
  in.number = number;
  // Values of all changed controls go along with any event, so the program has the latest entries
  // before it reacts. Clearing the marks afterwards means each change is sent once.
  for (int id : w.dirty)
    if (Ctl* c = w.ctl(id)) in.values.push_back(valueOf(w, *c));
  w.dirty.clear();
  return deliver(std::move(in));
}

bool Ui::listEvent(Win& w, Ctl& c, QObject* o, QEvent* e) {
  QTreeWidget* t = c.tree;
  int rows = t->topLevelItemCount();
  auto current = [&] {
    QTreeWidgetItem* it = t->currentItem();
    return it ? t->indexOfTopLevelItem(it) + 1 : 0;
  };
  auto choose = [&](int row, int key) {
    if (row >= 1 && row <= rows) {
      // The highlight moves at once for the user; blocking keeps the tree from signalling a change
      // that is sent explicitly below.
      QSignalBlocker b(t);
      t->setCurrentItem(t->topLevelItem(row - 1));
      t->topLevelItem(row - 1)->setSelected(true);
    }
    // No real row has this number, so the program's next update differs from it and is applied. If
    // the program refuses the move and repeats row 3, an unchanged 3 here would make the update
    // look like nothing new.
    c.st.number = -1;  // the program confirms the highlight
    markDirty(w, c.st.id);
    send(w, Event::NewSelection, c.st.id, key);
  };
  switch (e->type()) {
    case QEvent::MouseButtonPress: {
      if (o != t->viewport()) return false;
      auto* m = static_cast<QMouseEvent*>(e);
      QTreeWidgetItem* it = t->itemAt(m->position().toPoint());
      int row = it ? t->indexOfTopLevelItem(it) + 1 : 0;
      t->setFocus(Qt::MouseFocusReason);
      if (m->button() == Qt::RightButton) {
        // The highlight moves to the row clicked, then the list is asked for its menu.
        if (row && row != current()) choose(row, MouseRight);
        send(w, Event::AlertKey, c.st.id, MouseRight);
        return true;
      }
      if (m->button() == Qt::LeftButton) {
        if (row) choose(row, 0);
        // Consumed, so the tree does not start a selection of its own; a click below the last row
        // changes nothing.
        return true;
      }
      return false;
    }
    case QEvent::MouseButtonDblClick: {
      if (o != t->viewport()) return false;
      auto* m = static_cast<QMouseEvent*>(e);
      if (m->button() != Qt::LeftButton) return true;
      QTreeWidgetItem* it = t->itemAt(m->position().toPoint());
      if (!it) return true;
      // The press before it has already chosen the row. A window that declares its own alert keys
      // without this one gets the double click as Accepted.
      if (alerted(w, MouseLeft2, true)) send(w, Event::AlertKey, c.st.id, MouseLeft2);
      else send(w, Event::Accepted, c.st.id, MouseLeft2);
      return true;
    }
    case QEvent::MouseButtonRelease:
    // Kept from the tree along with the press, so that dragging does not move the highlight.
    case QEvent::MouseMove: return o == t->viewport();
    case QEvent::Wheel: {
      auto* wh = static_cast<QWheelEvent*>(e);
      // One notch is 120, so turning two notches down gives -6 and six ScrollDown events.
      int steps = wh->angleDelta().y() / 40;  // three rows a notch
      for (int i = 0; i < std::abs(steps); ++i) send(w, steps > 0 ? Event::ScrollUp : Event::ScrollDown, c.st.id);
      return true;
    }
    case QEvent::KeyPress: {
      if (o != t) return false;
      auto* k = static_cast<QKeyEvent*>(e);
      int code = keyCodeOf(k);
      // A typed character is the list's locator; Insert and Delete share codes with '-' and '.'.
      bool typed = code >= 0x20 && code <= 0xFF && k->key() != Qt::Key_Insert && k->key() != Qt::Key_Delete;
      if (code && (typed || alerted(w, code, true))) {
        send(w, Event::AlertKey, c.st.id, code);
        return true;
      }
      int cur = current();
      switch (k->key()) {
        case Qt::Key_Up:
          // At the first row the list asks the program for earlier data instead of stopping,
          // because only one page is held here; Down on the last row does the same in the other
          // direction.
          if (cur <= 1) send(w, Event::ScrollUp, c.st.id);
          else choose(cur - 1, 0);
          return true;
        case Qt::Key_Down:
          if (cur >= rows) send(w, Event::ScrollDown, c.st.id);
          else choose(cur + 1, 0);
          return true;
        case Qt::Key_PageUp: send(w, Event::PageUp, c.st.id); return true;
        case Qt::Key_PageDown: send(w, Event::PageDown, c.st.id); return true;
        case Qt::Key_Home: send(w, Event::ScrollTop, c.st.id); return true;
        case Qt::Key_End: send(w, Event::ScrollBottom, c.st.id); return true;
        default: break;
      }
      return code >= 0x20 && code <= 0xFF;  // a letter no one asked for goes nowhere
    }
    default: return false;
  }
}

bool Ui::handleKey(Win& w, QObject* o, QKeyEvent* k) {
  auto* target = qobject_cast<QWidget*>(o);
  // An open menu or drop-down list handles Enter, Escape and the rest by itself.
  if (target && target->window()->windowType() == Qt::Popup) return false;
  // The keypad's Enter carries this modifier and would otherwise not count as a plain Enter.
  Qt::KeyboardModifiers mods = k->modifiers() & ~Qt::KeypadModifier;
  bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
  Ctl* fc = nullptr;
  // The focus may lie in an inner editor, so the search climbs to the tagged control and stops at
  // the window's edge.
  for (QObject* p = QApplication::focusWidget(); p; p = p->parent()) {
    QVariant v = p->property("tqCtl");
    if (v.isValid()) {
      fc = w.ctl(v.toInt());
      break;
    }
    if (p->property("tqWin").isValid()) break;
  }
  // The window's own alert keys come first, wherever the focus is (a list handles its own).
  if (int code = keyCodeOf(k); code && !w.st.alertKeys.empty() && !(fc && fc->tree && o == fc->tree) &&
                               alerted(w, code, false)) {
    send(w, Event::AlertKey, fc ? fc->st.id : 0, code);
    return true;
  }
  // Must come before the Enter rules, or the default button would take the key.
  if (enter && fc && fc->st.multiLine) return false;  // a new line in a text box
  if (enter && mods == Qt::NoModifier) {
    if (fc && fc->st.kind == ControlKind::Button) {
      // click() takes the same path as the mouse, so the button's usual handler sends the event.
      if (auto* b = qobject_cast<QAbstractButton*>(fc->w.data())) b->click();
      return true;
    }
    // With the focus elsewhere the default button answers, if it is shown and enabled. Text just
    // typed goes along, as its entry is still dirty.
    for (int id : w.order) {
      Ctl& c = w.ctls[id];
      if (c.st.kind == ControlKind::Button && c.st.isDefault && c.w && c.w->isVisibleTo(c.w->window()) &&
          c.w->isEnabled()) {
        send(w, Event::Accepted, id);
        return true;
      }
    }
    // Without a default button Enter confirms the control itself, even when its value was not
    // changed.
    if (fc && (fc->st.kind == ControlKind::Entry || fc->st.kind == ControlKind::Spin ||
               fc->st.kind == ControlKind::DropList)) {
      send(w, Event::Accepted, fc->st.id);
      return true;
    }
    if (fc && fc->st.kind == ControlKind::List) {
      send(w, Event::Accepted, fc->st.id, EnterKey);
      return true;
    }
    return false;
  }
  // Escape acts like the close button. A window without a system menu swallows the key, and a
  // frame lets it pass.
  if (k->key() == Qt::Key_Escape && mods == Qt::NoModifier && w.st.kind != WindowKind::Frame) {
    if (w.st.systemMenu) send(w, Event::CloseWindow, 0);
    return true;
  }
  return false;
}

bool Ui::eventFilter(QObject* o, QEvent* e) {
  switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin: break;
    // This runs for every event of the application, so everything but user input leaves before the
    // search through the parents.
    default: return false;
  }
  bool isReq = false;
  WindowHandle h = ownerOf(o, &isReq);
  // Request boxes and untagged widgets are left to Qt.
  if (!h || isReq) return false;
  Win* w = win(h);
  if (!w) return false;
  if (w->held) {
    // Done on the press alone, so one click brings the waiting window forward once.
    if (e->type() == QEvent::MouseButtonPress) raiseTop(w->thread);
    if (e->type() == QEvent::ShortcutOverride) e->accept();
    // Tells a caller that sent the event that it was refused; it stays set until clearSwallowed()
    // is called.
    swallowed_ = true;
    return true;
  }
  // True from handleKey() ends the event here; otherwise it goes on to the widget and its hooks,
  // which is how a list gets its keys.
  if (e->type() == QEvent::KeyPress) return handleKey(*w, o, static_cast<QKeyEvent*>(e));
  return false;
}

}  // namespace qtui
}  // namespace tq
