// Inside the Qt backend: the UI-thread side of every window, box and dialog.
#pragma once
#include <QAction>
#include <QFont>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "runtime/ui/backend.h"

class QAbstractButton;
class QButtonGroup;
class QLabel;
class QMenuBar;
class QPrinter;
class QScrollBar;
class QStatusBar;
class QTabWidget;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace tq::qtui {

QString qs(std::string_view cp1252);
std::string bs(const QString& s);

// Dialog units of a font: 1 DLU = 1/4 of the average character width, 1/8 of the height.
struct Dlu {
  double charW = 6, charH = 13;
  int x(int d) const;
  int y(int d) const;
  int toX(int px) const;
  int toY(int px) const;
};
Dlu dluOf(const QFont& f);
QFont fontFrom(const std::string& spec);  // "Family,size[,bold][,italic]"; empty = default

// A picture file of the program, found in the image folders; empty when not found.
QString findImage(const std::string& name);

// Widgets with hooks (the backend needs no meta-object code).
class Canvas : public QWidget {
 public:
  using QWidget::QWidget;
  QSize design;
  std::function<void()> onResize;
  QSize sizeHint() const override { return design; }
  QSize minimumSizeHint() const override { return design; }

 protected:
  void resizeEvent(QResizeEvent* e) override;
};

class TopWindow : public QWidget {
 public:
  using QWidget::QWidget;
  std::function<bool()> onClose;  // true: let it close
  std::function<void()> onActivate;

 protected:
  void closeEvent(QCloseEvent* e) override;
  void changeEvent(QEvent* e) override;
};

class FrameWindow : public QMainWindow {
 public:
  using QMainWindow::QMainWindow;
  std::function<bool()> onClose;
  std::function<void()> onActivate;

 protected:
  void closeEvent(QCloseEvent* e) override;
  void changeEvent(QEvent* e) override;
};

class MdiChild : public QMdiSubWindow {
 public:
  using QMdiSubWindow::QMdiSubWindow;
  std::function<bool()> onClose;

 protected:
  void closeEvent(QCloseEvent* e) override;
};

struct Ctl {
  ControlState st;
  QPointer<QWidget> w;             // the control's widget (a list's box holds tree and bar)
  QTreeWidget* tree = nullptr;     // lists
  QScrollBar* bar = nullptr;       // lists
  QTabWidget* tabs = nullptr;      // sheets
  QButtonGroup* radios = nullptr;  // options
  QAction* action = nullptr;       // tool-bar controls
  int rowHeight = 0;               // lists
  int index = 0;                   // tabs: place in the sheet; radios: number in the option
  int progThumb = 0;               // lists: the thumb the program last set
};

struct Win {
  WindowHandle h = 0;
  int thread = 0;
  WindowHandle owner = 0;
  WindowState st;
  QFont font;
  Dlu dlu;
  QPointer<QWidget> top;    // FrameWindow, MdiChild or TopWindow
  QPointer<Canvas> canvas;  // where the controls sit (none in the frame)
  QPointer<QMdiArea> mdi;   // the frame's
  QPointer<QMenuBar> menuBar;
  QPointer<QToolBar> toolBar;
  QPointer<QStatusBar> statusBar;
  std::vector<QLabel*> statusLabels;
  std::vector<int> order;  // control ids in declaration order
  std::map<int, Ctl> ctls;
  std::set<int> dirty;  // controls the user changed since the last input
  QTimer* sizedTimer = nullptr;
  QTimer* movedTimer = nullptr;  // a move settles before the program hears of it
  bool held = false;
  bool closing = false;
  bool shown = false;
  Ctl* ctl(int id) {
    auto it = ctls.find(id);
    return it == ctls.end() ? nullptr : &it->second;
  }
};

struct Req {
  WindowHandle h = 0;
  int thread = 0;
  WindowHandle owner = 0;
  Request r;
  QPointer<QWidget> w;
  QPrinter* printer = nullptr;  // owned by its dialog's lifetime
  bool answered = false;
  ~Req();
};

class Ui;
// Looks beyond the plain widgets (qt_looks.cpp).
QWidget* makeImageView(QWidget* parent);
void showImage(const Win& w, Ctl& c);  // its picture file or report page
std::string pageShown(const Ctl& c);   // the report page an image control paints, if any
QWidget* makeTextBox(Ui& ui, WindowHandle h, int id, QWidget* parent);
bool applyTextBox(Win& w, Ctl& c, bool textChanged);  // false: not a text box
std::string textBoxValue(const Ctl& c);
void applyColors(Ctl& c);
void colorRow(const Ctl& c, QTreeWidgetItem* it);
void frameColumns(Ctl& c);
QWidget* makeScroller(QWidget* parent);  // a group whose controls scroll inside it
void showWaitCursor(bool busy);

// Everything on the UI (main) thread.
class Ui : public QObject {
 public:
  Ui();
  ~Ui() override;
  static Ui* instance();

  void open(WindowHandle h, int thread, WindowHandle owner, WindowState s);
  void update(WindowHandle h, const WindowUpdate& u);
  void close(WindowHandle h);
  void hold(WindowHandle h, bool held);
  void showRequest(WindowHandle h, int thread, WindowHandle owner, Request r);
  void closeRequest(WindowHandle h);
  void focus(WindowHandle h, int control);

  // User input to the procedure thread, with the values the user changed.
  bool send(Win& w, Event e, int control, int key = 0, int number = 0);
  void answer(Req& q, int number, std::string text = {});
  void markDirty(Win& w, int id) { w.dirty.insert(id); }

  Win* win(WindowHandle h);
  Req* req(WindowHandle h);
  Win* frame();
  const std::map<WindowHandle, std::unique_ptr<Win>>& wins() const { return wins_; }
  const std::map<WindowHandle, std::unique_ptr<Req>>& reqs() const { return reqs_; }
  // The window or request a widget (or action) belongs to.
  WindowHandle ownerOf(QObject* o, bool* isRequest = nullptr) const;
  // Brings the thread's window that takes input to the front.
  void raiseTop(int thread);
  bool lastSwallowed() const { return swallowed_; }
  void clearSwallowed() { swallowed_ = false; }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void buildFrame(Win& w);
  void buildBody(Win& w, QWidget* body);
  void buildMenu(Win& w, QMenuBar* bar);
  void buildToolBar(Win& w);
  void buildStatus(Win& w);
  void buildControl(Win& w, Ctl& c);
  // first: a new control; force: the program says it changed, so what the user did since is
  // overruled even where our copy of the program's state looks the same.
  void applyControl(Win& w, Ctl& c, const ControlState& n, bool first, bool force = false);
  void applyVisibility(Win& w);
  void layoutControls(Win& w);
  void layoutScrollers(Win& w);  // the controls of groups that scroll, inside them
  QRect rectOf(const Win& w, const ControlState& c) const;
  int textWidth(const Win& w, QWidget* wg) const;
  int roomRight(const Win& w, const ControlState& c, int x, int y, int ht) const;
  // Where a window's position is counted from: the frame's client area for MDI children and for
  // windows placed over the frame, the owner's client area otherwise (as place() puts them).
  QPoint placeOrigin(Win& w);
  // The window's position in dialog units from placeOrigin(), as Moved and Sized carry it.
  QPoint storedPos(Win& w);
  void watchMoves(Win& w);
  void sendMoved(Win& w);
  QWidget* topOf(WindowHandle h);
  void place(Win& w);
  void activated(Win& w);
  bool handleKey(Win& w, QObject* o, QKeyEvent* k);
  bool listEvent(Win& w, Ctl& c, QObject* o, QEvent* e);
  void fillList(Win& w, Ctl& c);
  ControlValue valueOf(Win& w, Ctl& c);

  std::map<WindowHandle, std::unique_ptr<Win>> wins_;
  std::map<WindowHandle, std::unique_ptr<Req>> reqs_;
  WindowHandle frame_ = 0;
  WindowHandle lastActive_ = 0;
  bool swallowed_ = false;
  int applying_ = 0;
};

}  // namespace tq::qtui
