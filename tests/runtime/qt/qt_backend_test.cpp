// The Qt backend with real widgets (QT_QPA_PLATFORM=offscreen): procedures on their own
// threads open windows, the test acts on the widgets from the UI thread, and the events arrive
// on the procedure threads.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QScrollBar>
#include <QTreeWidget>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "runtime/core/types.h"
#include "runtime/ui/app.h"
#include "runtime/ui/backend.h"
#include "runtime/ui/boxes.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/qt/qtbackend.h"
#include "runtime/ui/qt/qt_private.h"
#include "runtime/ui/thread.h"
#include "runtime/ui/window.h"
#include "runtime/core/literal.h"

// Fontconfig keeps a cache for the life of the process; that is not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }
// Qt's own worker threads synchronise with futexes that an uninstrumented Qt hides from the
// thread sanitizer. Our hand-over between procedure threads and the UI thread uses std::mutex
// and stays checked.
extern "C" const char* __tsan_default_suppressions() {
  return "race:libQt6Core.so\nrace:libQt6Gui.so\nrace:libQt6Widgets.so\n";
}

namespace tq {
namespace {

using namespace std::chrono_literals;

std::shared_ptr<Backend> qtBackend() {
  // Qt's application object refers to argc and argv for as long as it lives, so these are static.
  // The backend is static too: it is made at the first call and shared by the tests that follow.
  static int argc = 1;
  static char name[] = "qt_tests";
  static char* argv[] = {name, nullptr};
  static std::shared_ptr<Backend> be = [] {
    // Real widgets, never on the developer's screen.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return makeQtBackend(argc, argv);
  }();
  return be;
}

class QtUi : public ::testing::Test {
 protected:
  void SetUp() override { setBackend(qtBackend()); }
  void TearDown() override {
    // Threads unwind on close-down while the UI thread keeps serving their last calls.
    std::thread closer([] { closeDown(5s); });
    // closeDown runs on a helper thread because the ending threads still need calls served here,
    // on the UI thread. Joining first would leave nobody to serve them. The 6 seconds outlast the
    // 5 that closeDown is given.
    qtui::pumpUntil([] { return threadCount() == 0; }, 6s);
    closer.join();
    joinAllThreads();
    qtui::pump(20ms);
  }
  // Once every thread is idle, what they sent before is queued for the UI thread: one more
  // turn of the loop shows it.
  static bool settled(bool met) {
    // met was worked out before this call, so the extra turn brings the widgets up to date without
    // changing the result.
    qtui::pump(0ms);
    return met;
  }
  // Waits until a window with this caption shows and every procedure thread is idle.
  WindowHandle waitFor(std::string_view caption) {
    // Waiting for idle threads as well means the events sent so far have been handled and the
    // thread is back in accept(). After the 5 seconds it returns what the last search found, which
    // is 0 when there is no such window.
    WindowHandle h = 0;
    settled(qtui::pumpUntil(
        [&] {
          h = qtui::find(caption);
          return h && qtui::isShown(h) && allIdle();
        },
        5s));
    return h;
  }
  bool waitGone(WindowHandle h) {
    return settled(qtui::pumpUntil([&] { return !qtui::isShown(h) && allIdle(); }, 5s));
  }
  bool settle() {
    return settled(qtui::pumpUntil([] { return allIdle(); }, 5s));
  }
};

// Control numbers shared by all the tests. They start at 1; 0 is used in place of a control when a
// key goes to the window itself.
enum {
  TB_DATOS = 1,
  TB_SALIDA,
  TB_HIDDEN,
  M_PROCESO,
  M_HIDDEN,
  NAME,
  OK_BUTTON,
  THERMO,
  USERSTR,
  PCT,
  CANCEL,
  LIST,
  BUTTON_B,
  SHEET,
  TAB1,
  TAB2,
  ON_TAB2,
  FLAG
};

TEST_F(QtUi, FrameDialogAndProgressWindowAnswerThroughEventsOnTheProcedureThread) {
  // The procedure thread writes these while the test reads them, so they are atomic; the string
  // needs the mutex instead.
  std::atomic<int> okPressed{0}, slices{0}, menuChosen{0};
  std::atomic<bool> onProcedureThread{false};
  std::mutex m;
  std::string typed;
  auto mainId = std::this_thread::get_id();
  START([&] {
    WindowDef frame = ui::frame("Cronalda")
                          .menu({ui::submenu("&Procesos", {ui::item(M_PROCESO, "&Proceso", "Corre el proceso"),
                                                           ui::separator(), ui::item(M_HIDDEN, "Oculto")})})
                          .add(ui::button(TB_DATOS, "Datos", {0, 0, 40, 14}).inToolbar())
                          .add(ui::button(TB_SALIDA, "", {50, 0, 20, 14}).icon("salida.JPG").tip("SALIDA").inToolbar())
                          .add(ui::button(TB_HIDDEN, "Miravel", {70, 0, 40, 14}).hidden().disabled().inToolbar());
    Window f(frame);
    f.open();
    while (f.accept()) {
      if (f.event() != Event::Accepted) continue;
      // post puts the event in the window's queue, so the loop goes round again and ends through
      // accept().
      if (f.field() == TB_SALIDA) f.post(Event::CloseWindow);
      if (f.field() == TB_DATOS) {
        // Declared before the dialog so that it outlives it: use() ties the entry to this
        // variable, and the typed text is already in it when the button's Accepted event arrives.
        String<12> name("Ana");
        Window d(ui::dialog("Datos", {0, 0, 140, 60})
                     .add(ui::prompt(90, "&Nombre:", {5, 8, 40, 10}))
                     .add(ui::entry(NAME, "@s12", {50, 6, 70, 12}))
                     .add(ui::button(OK_BUTTON, "&Aceptar", {45, 35, 50, 15}).isDefault()));
        d.use(NAME, name);
        d.open();
        // A second event loop inside the frame's one. Until the dialog closes, this thread does
        // not get back to the frame's accept().
        while (d.accept()) {
          if (d.event() == Event::Accepted && d.field() == OK_BUTTON) {
            ++okPressed;
            onProcedureThread = std::this_thread::get_id() != mainId && THREAD() != 0;
            std::lock_guard lk(m);
            typed = name.clip();
            d.post(Event::CloseWindow);
          }
        }
      }
      if (f.field() == M_PROCESO) {
        ++menuChosen;
        BYTE percent = 0;
        Window p(ui::dialog("Progress...", {0, 0, 142, 59}).centered().timer(1).add(ui::progress(THERMO, {15, 15, 111, 12}).range(0, 100)).add(ui::string(USERSTR, "", {0, 3, 141, 10}).centered()).add(ui::string(PCT, "0% Completed", {0, 30, 141, 10}).centered()).add(ui::button(CANCEL, "Cancel", {45, 42, 50, 15})));
        p.use(THERMO, percent);
        p.open();
        while (p.accept()) {
          if (p.event() == Event::Timer) {
            int n = ++slices;
            // Every tenth timer event adds one percent, so after 200 events the bar stands at
            // about 20. The test on 100 keeps the value within the bar's range.
            if (n % 10 == 0 && percent < 100) {
              ++percent;
              p.setText(PCT, std::to_string(percent) + "% Completed");
              p.display();
            }
          }
          if (p.event() == Event::Accepted && p.field() == CANCEL) p.post(Event::CloseWindow);
        }
      }
    }
  },
        0, "MAIN");

  WindowHandle fh = waitFor("Cronalda");
  ASSERT_NE(fh, 0u);
  EXPECT_TRUE(qtui::visible(fh, TB_DATOS));
  EXPECT_FALSE(qtui::visible(fh, TB_HIDDEN));
  EXPECT_EQ(qtui::text(fh, TB_SALIDA), "SALIDA");  // no picture found: the tip stands in
  ASSERT_TRUE(qtui::press(fh, TB_DATOS));
  WindowHandle dh = waitFor("Datos");
  ASSERT_NE(dh, 0u);
  // The dialog holds its thread's frame: clicks there go nowhere.
  EXPECT_FALSE(qtui::takesInput(fh));
  EXPECT_FALSE(qtui::press(fh, TB_DATOS));
  // Goes straight to the Qt widget, as a click on the close box would, past the helpers that
  // refuse input to a held window.
  qtui::Ui::instance()->win(fh)->top->close();  // its close box does nothing either
  qtui::pump(10ms);
  EXPECT_TRUE(qtui::isShown(fh));
  EXPECT_EQ(qtui::text(dh, NAME), "Ana");       // without the padding, so typing at the end works
  ASSERT_TRUE(qtui::type(dh, NAME, "Peña"_t));  // Enter presses the default button
  ASSERT_TRUE(waitGone(dh));
  EXPECT_EQ(okPressed, 1);
  EXPECT_TRUE(onProcedureThread);
  {
    std::lock_guard lk(m);
    EXPECT_EQ(typed, "Peña"_t);
  }
  EXPECT_TRUE(qtui::takesInput(fh));

  // A menu choice runs the pass; timer events come as fast as the thread takes them.
  ASSERT_TRUE(qtui::press(fh, M_PROCESO));
  WindowHandle ph = 0;
  // Runs the UI loop until the window exists and over 200 timer events have been counted; the
  // condition also stores the handle for the checks below.
  qtui::pumpUntil([&] { return (ph = qtui::find("Progress...")) && slices > 200; }, 5s);
  ASSERT_NE(ph, 0u);
  EXPECT_GT(slices, 200);
  // The text is set on the procedure thread and shows when the UI thread has served that call, so
  // it is waited for.
  qtui::pumpUntil([&] { return qtui::text(ph, PCT) != "0% Completed"; }, 2s);
  EXPECT_NE(qtui::text(ph, PCT).find("% Completed"), std::string::npos);
  EXPECT_NE(qtui::text(ph, THERMO), "0");
  ASSERT_TRUE(qtui::press(ph, CANCEL));
  ASSERT_TRUE(waitGone(ph));
  // The pass's thread is idle by now, so a count that still rose would come from a timer that
  // outlived its window.
  int after = slices;
  qtui::pump(30ms);
  EXPECT_EQ(slices, after);  // the pass stopped with its window

  ASSERT_TRUE(qtui::press(fh, TB_SALIDA));
  ASSERT_TRUE(qtui::pumpUntil([] { return threadCount() == 0; }, 5s));
  // The frame goes on the UI thread's next turn after its thread has ended.
  EXPECT_TRUE(qtui::pumpUntil([&] { return !qtui::isShown(fh); }, 2s));
  EXPECT_EQ(menuChosen, 1);
}

// At namespace level because timedMain is a plain function and cannot capture. The -1 shows that
// it never ran; the number of a procedure thread is at least 1.
std::atomic<int> g_mainThread{-1};
void timedMain() {
  g_mainThread = THREAD();
  // The window closes itself at its first timer event, so runProgram can finish with nobody there
  // to press a button.
  Window w(ui::window("Acerca de", {0, 0, 100, 40}).timer(5));
  w.open();
  while (w.accept())
    if (w.event() == Event::Timer) w.post(Event::CloseWindow);
}

TEST_F(QtUi, TheProgramEntryRunsMainOnAProcedureThreadAndEndsWhenItReturns) {
  EXPECT_EQ(runProgram(qtBackend(), timedMain), 0);
  EXPECT_GE(g_mainThread, 1);
  EXPECT_EQ(threadCount(), 0);
}

TEST_F(QtUi, AModalBoxHoldsOnlyItsOwnThreadsWindows) {
  std::atomic<unsigned> answer{0};
  std::atomic<int> pressedA{0}, pressedB{0};
  START([&] {
    Window w(ui::window("Ventana A", {0, 0, 100, 50}).add(ui::button(OK_BUTTON, "Caja", {5, 5, 50, 15})));
    w.open();
    while (w.accept()) {
      if (w.event() == Event::Accepted) {
        ++pressedA;
        // Blocks this thread until the box is answered. Window A gets no events meanwhile, while
        // window B has its own thread and keeps answering.
        answer = MESSAGE("¿Seguro?"_t, "Pregunta", BoxIcon::Question, BUTTON_YES | BUTTON_NO, BUTTON_NO);
        if (answer == BUTTON_YES) w.post(Event::CloseWindow);
      }
    }
  });
  START([&] {
    Window w(ui::window("Ventana B", {0, 0, 100, 50}).add(ui::button(BUTTON_B, "Uno", {5, 5, 50, 15})));
    w.open();
    while (w.accept()) {
      if (w.event() == Event::Accepted) ++pressedB;
      // No button closes this window; its thread ends when the fixture's close-down reaches it.
      if (w.event() == Event::CloseWindow) break;
    }
  });
  WindowHandle a = waitFor("Ventana A"), b = waitFor("Ventana B");
  ASSERT_TRUE(a && b);
  ASSERT_TRUE(qtui::press(a, OK_BUTTON));
  WindowHandle box = waitFor("Pregunta");
  ASSERT_NE(box, 0u);
  EXPECT_FALSE(qtui::takesInput(a));
  EXPECT_FALSE(qtui::press(a, OK_BUTTON));
  EXPECT_TRUE(qtui::takesInput(b));
  // Both presses land while the box is still open, so pressedB = 2 shows that the other thread was
  // not held up.
  ASSERT_TRUE(qtui::press(b, BUTTON_B));
  ASSERT_TRUE(qtui::press(b, BUTTON_B));
  ASSERT_TRUE(settle());
  EXPECT_EQ(pressedB, 2);
  EXPECT_EQ(pressedA, 1);

  // The box was asked for with Yes and No, so it has no OK button to press and stays open.
  EXPECT_FALSE(qtui::answer(box, "OK"));
  ASSERT_TRUE(qtui::answer(box, "No"));
  ASSERT_TRUE(waitGone(box));
  EXPECT_EQ(answer, static_cast<unsigned>(BUTTON_NO));
  // Released: the window takes input again, and a second box is answered Yes.
  ASSERT_TRUE(qtui::pumpUntil([&] { return qtui::takesInput(a); }, 2s));
  ASSERT_TRUE(qtui::press(a, OK_BUTTON));
  box = waitFor("Pregunta");
  ASSERT_TRUE(qtui::answer(box, "Yes"));
  ASSERT_TRUE(qtui::pumpUntil([&] { return !qtui::isShown(a); }, 5s));
  EXPECT_EQ(answer, static_cast<unsigned>(BUTTON_YES));
}

TEST_F(QtUi, AChildOfTheFrameOnAnotherThreadGoesOnWhileTheFramesThreadShowsABox) {
  std::atomic<int> childPressed{0};
  std::atomic<unsigned> answer{0};
  START([&] {
    Window f(ui::frame("Cronalda").add(ui::button(TB_DATOS, "Caja", {0, 0, 40, 14}).inToolbar()));
    f.open();
    while (f.accept())
      if (f.event() == Event::Accepted && f.field() == TB_DATOS) {
        answer = MESSAGE("Procesando", "Aviso");
        f.post(Event::CloseWindow);
      }
  });
  // The frame has to be showing before the second thread opens its child window, which is placed
  // inside it.
  WindowHandle fh = waitFor("Cronalda");
  ASSERT_NE(fh, 0u);
  START([&] {
    Window c(ui::mdiChild("Empleados", {5, 5, 120, 60}).add(ui::button(BUTTON_B, "Uno", {5, 5, 50, 15})));
    c.open();
    while (c.accept()) {
      if (c.event() == Event::Accepted) ++childPressed;
      if (c.event() == Event::CloseWindow) break;
    }
  });
  WindowHandle ch = waitFor("Empleados");
  ASSERT_NE(ch, 0u);
  ASSERT_TRUE(qtui::press(fh, TB_DATOS));
  WindowHandle box = waitFor("Aviso");
  ASSERT_NE(box, 0u);
  EXPECT_FALSE(qtui::takesInput(fh));
  EXPECT_FALSE(qtui::press(fh, TB_DATOS));
  // Taking input away from the frame's widget as a whole would stop this child too, so the hold
  // has to work by the owning thread and not by the parent widget.
  ASSERT_TRUE(qtui::press(ch, BUTTON_B));  // inside the held frame, yet another thread's window
  ASSERT_TRUE(settle());
  EXPECT_EQ(childPressed, 1);
  ASSERT_TRUE(qtui::answer(box, "OK"));
  ASSERT_TRUE(waitGone(box));
  EXPECT_EQ(answer, static_cast<unsigned>(BUTTON_OK));
}

struct Row {
  String<8> clave;
  String<20> nombre;
  LONG monto = 0;
};

TEST_F(QtUi, AListShowsThePageItIsSentAndSendsRowsKeysAndScrollsBack) {
  std::mutex m;
  std::vector<std::pair<Event, int>> seen;  // event and the list's value or key
  START([&] {
    Queue<Row> q;
    q.add({"A1", "Peña"_t, 5});
    q.add({"B2", "Muñoz"_t, 1500});
    q.add({"C3", "Ibáñez"_t, 7});
    Window w(ui::window("Empleados", {0, 0, 200, 90})
                 .add(ui::list(LIST, {5, 5, 190, 60})
                          .column("Clave", "@s8")
                          .column("Descripción"_t, "@s20")
                          .column("Monto", "@n6", 0, Align::Right)));
    // The members are matched to the list's columns by order: clave, nombre, monto.
    w.from(LIST, q, &Row::clave, &Row::nombre, &Row::monto);
    w.open();
    w.setSelected(LIST, 1);
    w.setThumb(LIST, 40);
    w.display();
    while (w.accept()) {
      // Taken after accept() has returned and held for one event, so the thread never waits for
      // input with the mutex locked and the test can read the list.
      std::lock_guard lk(m);
      switch (w.event()) {
        case Event::NewSelection: seen.push_back({w.event(), w.selected(LIST)}); break;
        case Event::AlertKey: seen.push_back({w.event(), w.keyCode()}); break;
        case Event::ScrollDown:
        case Event::ScrollUp:
        case Event::PageDown:
        case Event::ScrollBottom: seen.push_back({w.event(), 0}); break;
        case Event::ScrollDrag: seen.push_back({w.event(), w.thumb()}); break;
        default: break;
      }
    }
  });
  WindowHandle h = waitFor("Empleados");
  ASSERT_NE(h, 0u);
  auto rows = qtui::rows(h, LIST);
  ASSERT_EQ(rows.size(), 3u);
  // Cells come filled up to the width of their picture: four letters and 16 blanks make the 20 of
  // @s20.
  EXPECT_EQ(rows[0][1], "Peña                "_t);
  EXPECT_EQ(rows[2][1].substr(0, 6), "Ibáñez"_t);
  // @n6 gives six places with a comma between the thousands: one blank and the five characters of
  // 1,500.
  EXPECT_EQ(rows[1][2], " 1,500");
  {
    // What Qt shows is the text in Unicode, not the bytes.
    auto* c = qtui::Ui::instance()->win(h)->ctl(LIST);
    EXPECT_EQ(c->tree->topLevelItem(0)->text(1).trimmed(), QString::fromUtf8("Peña"));
    EXPECT_EQ(c->tree->headerItem()->text(1), QString::fromUtf8("Descripción"));
    EXPECT_EQ(c->bar->value(), 40);
  }
  // Rows are counted from 1, so this selects C3, the bottom row. The Down key that follows cannot
  // move the selection any further and has to ask the program for more rows.
  ASSERT_TRUE(qtui::clickRow(h, LIST, 3));
  ASSERT_TRUE(settle());
  ASSERT_TRUE(qtui::key(h, LIST, ::Qt::Key_Down));  // past the bottom row
  ASSERT_TRUE(qtui::key(h, LIST, ::Qt::Key_PageDown));
  ASSERT_TRUE(qtui::key(h, LIST, ::Qt::Key_End));
  ASSERT_TRUE(qtui::key(h, LIST, ::Qt::Key_Insert));
  ASSERT_TRUE(qtui::key(h, LIST, 'M'));           // the locator's letter
  ASSERT_TRUE(qtui::clickRow(h, LIST, 2, true));  // double click
  ASSERT_TRUE(settle());
  {
    auto* c = qtui::Ui::instance()->win(h)->ctl(LIST);
    // Acts as a click on the scroll bar's arrow. It ends up as the same ScrollDown event as the
    // Down key on the bottom row.
    c->bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  }
  ASSERT_TRUE(settle());
  std::lock_guard lk(m);
  // One entry for each action above, in order, except the double click, which gives two: the
  // selection of row 2 and then the MouseLeft2 key, so the row is already chosen when the key is
  // handled.
  std::vector<std::pair<Event, int>> want = {
      {Event::NewSelection, 3}, {Event::ScrollDown, 0}, {Event::PageDown, 0}, {Event::ScrollBottom, 0}, {Event::AlertKey, InsertKey}, {Event::AlertKey, 'M'}, {Event::NewSelection, 2}, {Event::AlertKey, MouseLeft2}, {Event::ScrollDown, 0}};
  ASSERT_EQ(seen.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(seen[i].first, want[i].first) << i << ": " << eventName(seen[i].first);
    EXPECT_EQ(seen[i].second, want[i].second) << i;
  }
  // The program drives the thumb: a scroll click does not move it by itself.
  auto* c = qtui::Ui::instance()->win(h)->ctl(LIST);
  EXPECT_EQ(c->bar->value(), 40);
}

TEST_F(QtUi, AWindowThatNamesItsAlertKeysGetsThoseAndNoOthers) {
  std::mutex m;
  std::vector<std::pair<Event, int>> seen;
  START([&] {
    Queue<Row> q;
    q.add({"A1", "Uno", 1});
    q.add({"B2", "Dos", 2});
    // A lookup: only the double click is alerted, and a list's typed characters (its locator);
    // Esc is the form's own key here.
    Window w(ui::window("Busca", {0, 0, 160, 80})
                 .alert(MouseLeft2)
                 .alert(EscKey)
                 .add(ui::list(LIST, {5, 5, 150, 60}).column("Clave", "@s8")));
    w.from(LIST, q, &Row::clave);
    w.open();
    w.display();
    while (w.accept()) {
      std::lock_guard lk(m);
      if (w.event() == Event::AlertKey) seen.push_back({w.event(), w.keyCode()});
      if (w.event() == Event::CloseWindow) seen.push_back({w.event(), 0});
    }
  });
  WindowHandle h = waitFor("Busca");
  ASSERT_NE(h, 0u);
  // Insert and Delete are not among the keys this window names, so neither may leave an entry in
  // seen. 'M' comes through without being named because a list passes typed characters on.
  ASSERT_TRUE(qtui::key(h, LIST, ::Qt::Key_Insert));
  ASSERT_TRUE(qtui::key(h, LIST, ::Qt::Key_Delete));
  ASSERT_TRUE(qtui::key(h, LIST, 'M'));
  ASSERT_TRUE(qtui::clickRow(h, LIST, 2, true));
  // Sent to the window and not to the list. EscKey is alerted, so it arrives as a key and the
  // window stays open.
  ASSERT_TRUE(qtui::key(h, 0, ::Qt::Key_Escape));
  ASSERT_TRUE(settle());
  std::lock_guard lk(m);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], (std::pair<Event, int>{Event::AlertKey, 'M'}));
  EXPECT_EQ(seen[1], (std::pair<Event, int>{Event::AlertKey, MouseLeft2}));
  EXPECT_EQ(seen[2], (std::pair<Event, int>{Event::AlertKey, EscKey}));  // not a Close Window
}

TEST_F(QtUi, DialogUnitsComeFromTheWindowFontAndGrowingWindowsFollowTheirAnchors) {
  START([&] {
    Window w(ui::window("Medidas", {0, 0, 160, 100})
                 .font("DejaVu Sans,10")
                 .resizable()
                 .add(ui::list(LIST, {5, 5, 150, 70}).column("Clave", "@s8").anchored(AnchorLeft | AnchorTop | AnchorRight | AnchorBottom))
                 .add(ui::button(OK_BUTTON, "OK", {105, 80, 50, 15}).anchored(AnchorRight | AnchorBottom))
                 .add(ui::button(CANCEL, "Ayuda", {5, 80, 50, 15})));
    w.open();
    while (w.accept()) {
    }
  });
  WindowHandle h = waitFor("Medidas");
  ASSERT_NE(h, 0u);
  QFont f("DejaVu Sans");
  f.setPointSizeF(10);
  QFontMetricsF fm(f);
  // The average width of the 52 letters is the base for horizontal units, 4 to a character;
  // vertical units are 8 to the font's height. With an average of 8 pixels and a height of 16, a
  // button of 50 by 15 units becomes 100 by 30 pixels.
  double cw = fm.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 52.0;
  double ch = std::ceil(fm.height());
  auto px = [&](int d, double unit) { return static_cast<int>(std::lround(d * unit)); };
  qtui::Box ok = qtui::geometry(h, OK_BUTTON);
  EXPECT_EQ(ok.x, px(105, cw / 4));
  EXPECT_EQ(ok.y, px(80, ch / 8));
  EXPECT_EQ(ok.w, px(50, cw / 4));
  EXPECT_EQ(ok.h, px(15, ch / 8));
  qtui::Box design = qtui::clientSize(h);
  EXPECT_EQ(design.w, px(160, cw / 4));
  EXPECT_EQ(design.h, px(100, ch / 8));
  // Taken before the resize, as the starting point for the comparisons below.
  qtui::Box list0 = qtui::geometry(h, LIST), help0 = qtui::geometry(h, CANCEL);

  qtui::resize(h, design.w + 100, design.h + 50);
  qtui::pump(30ms);
  qtui::Box grown = qtui::clientSize(h);
  ASSERT_EQ(grown.w, design.w + 100);
  qtui::Box list1 = qtui::geometry(h, LIST), ok1 = qtui::geometry(h, OK_BUTTON), help1 = qtui::geometry(h, CANCEL);
  // The list is anchored to all four sides, so it takes up the growth itself. The OK button holds
  // to the right and bottom and moves with them at its own size, and the button without anchors
  // stays where it was.
  EXPECT_EQ(list1.w, list0.w + 100);
  EXPECT_EQ(list1.h, list0.h + 50);
  EXPECT_EQ(ok1.x, ok.x + 100);
  EXPECT_EQ(ok1.y, ok.y + 50);
  EXPECT_EQ(ok1.w, ok.w);
  EXPECT_EQ(help1.x, help0.x);
  EXPECT_EQ(help1.y, help0.y);

  qtui::resize(h, design.w / 2, design.h / 2);  // never below its designed size
  qtui::pump(30ms);
  qtui::Box small = qtui::clientSize(h);
  EXPECT_GE(small.w, design.w);
  EXPECT_GE(small.h, design.h);
}

TEST_F(QtUi, SheetsShowTheControlsOfTheirChosenTabAndReportTheChoice) {
  std::atomic<int> tab{0}, flag{-1};
  START([&] {
    LONG on = 0;
    Window w(ui::window("Hojas", {0, 0, 160, 100})
                 .add(ui::sheet(SHEET, {5, 5, 150, 80}))
                 .add(ui::tab(TAB1, "Por &Clave").in(SHEET))
                 .add(ui::tab(TAB2, "Por &Nombre").in(SHEET))
                 .add(ui::check(ON_TAB2, "Activo", {15, 30, 60, 10}).in(TAB2))
                 .add(ui::button(FLAG, "Primera", {5, 86, 50, 12})));
    w.use(ON_TAB2, on);
    w.open();
    while (w.accept()) {
      // A click on a tab is reported for the sheet and not for the tab, and the sheet's value is
      // the tab's place counted from 1, so the second one gives 2.
      if (w.event() == Event::NewSelection && w.field() == SHEET) tab = w.value(SHEET);
      // The check box is tied to on, which already holds the new state when the event arrives.
      if (w.event() == Event::Accepted && w.field() == ON_TAB2) flag = static_cast<int>(on);
      if (w.event() == Event::Accepted && w.field() == FLAG) {
        // The same counting the other way: 1 chooses the first tab, and display() sends the change
        // to the screen.
        w.setValue(SHEET, 1);
        w.display();
      }
    }
  });
  WindowHandle h = waitFor("Hojas");
  ASSERT_NE(h, 0u);
  // The sheet opens on its first tab, so a control that belongs to the second is hidden.
  EXPECT_FALSE(qtui::visible(h, ON_TAB2));
  ASSERT_TRUE(qtui::press(h, TAB2));
  ASSERT_TRUE(settle());
  EXPECT_EQ(tab, 2);
  EXPECT_TRUE(qtui::visible(h, ON_TAB2));
  ASSERT_TRUE(qtui::press(h, ON_TAB2));
  ASSERT_TRUE(settle());
  EXPECT_EQ(flag, 1);
  // The program chooses a tab: its controls follow.
  ASSERT_TRUE(qtui::press(h, FLAG));
  ASSERT_TRUE(settle());
  EXPECT_FALSE(qtui::visible(h, ON_TAB2));
}

TEST_F(QtUi, PopupsAndFileDialogsAnswerWithoutBlockingTheUiThread) {
  std::atomic<int> popup{-1}, file{-1}, printer{-1};
  std::atomic<bool> stopEnds{true};
  // The four boxes come one after the other on a single thread. Once the next box shows, the
  // answer to the one before has been stored, which is why each value is checked after the
  // following waitFor.
  START([&] {
    popup = POPUP("&Insert|~&Change|-|&Select");
    std::string chosen;
    FileRequest r;
    r.title = "Exportar";
    r.folder = ".";
    r.filter = "CSV files|*.CSV|All files|*.*";
    r.name = "Empleado.CSV";
    r.save = true;
    file = FILEDIALOG(r, chosen) ? 1 : 0;
    // stopEnds starts as true, so finding it false later proves that Ignore came back through this
    // call.
    stopEnds = boxBackend()->stop("Convertir de versión anterior a nueva"_t);
    printer = PRINTERDIALOG("Impresora") ? 1 : 0;
  });
  WindowHandle p = waitFor("Popup");
  ASSERT_NE(p, 0u);
  EXPECT_FALSE(qtui::answer(p, "Change"));  // disabled
  ASSERT_TRUE(qtui::answer(p, "Select"));
  WindowHandle f = waitFor("Exportar");
  ASSERT_NE(f, 0u);
  // Insert is 1 and Change is 2 although it is disabled; the separator takes no number, so Select
  // is 3.
  EXPECT_EQ(popup, 3);  // separators are not counted
  ASSERT_TRUE(qtui::answer(f, "Cancel"));
  WindowHandle s = waitFor("Stop");
  ASSERT_NE(s, 0u);
  EXPECT_EQ(file, 0);
  ASSERT_TRUE(qtui::answer(s, "Ignore"));
  WindowHandle pr = waitFor("Impresora");
  ASSERT_NE(pr, 0u);
  EXPECT_FALSE(stopEnds);
  ASSERT_TRUE(qtui::answer(pr, "Cancel"));
  ASSERT_TRUE(qtui::pumpUntil([] { return threadCount() == 0; }, 5s));
  EXPECT_EQ(printer, 0);
}

}  // namespace
}  // namespace tq
