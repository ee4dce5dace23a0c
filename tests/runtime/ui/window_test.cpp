// The window runtime through the headless backend: accept loop, USE variables, modality per
// thread, boxes and dialogs, lists over queues, virtual timers.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "runtime/ui/backend.h"
#include "runtime/ui/boxes.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/headless/headless.h"
#include "runtime/ui/app.h"
#include "runtime/ui/thread.h"
#include "runtime/ui/window.h"

namespace tq {
namespace {

// Runs window procedures on their own threads, started with START, while the test body acts as the
// user through a Driver on the headless backend. A procedure binds its controls and spins its
// accept loop; the test waits for a window by title, then types, presses or answers. Results come
// back mostly through atomics, which the test reads after idle, waitGone or waitEnd has let the
// procedure catch up. The popup parser, halt and no-backend tests stand apart and use no fixture.
class Ui : public ::testing::Test {
 protected:
  void SetUp() override {
    // The backend comes first because the driver is built on it.
    be = installHeadless();
    drv = std::make_unique<Driver>(be);
    drv->setTimeout(std::chrono::seconds(5));
  }
  void TearDown() override {
    // Some tests end with a window still in its accept loop, so the loops are told to end before
    // their threads are joined; joining first would wait on a loop nobody had stopped.
    closeDown(std::chrono::seconds(5));
    joinAllThreads();
  }
  std::shared_ptr<HeadlessBackend> be;
  std::unique_ptr<Driver> drv;
};

enum { AMOUNT = 1,
       NAME,
       OK_BUTTON,
       CANCEL_BUTTON,
       LIST,
       FLAG };

TEST_F(Ui, TypedTextIsStoredOnTheProcedureThreadThroughThePicture) {
  // Starts at -1, a value the test never enters, so a handler that did not run cannot pass for one
  // that stored something.
  std::atomic<int> stored{-1};
  std::atomic<int> rejected{0};
  START([&] {
    LONG amount = 42;
    String<10> name("Ana");
    WindowDef def = ui::dialog("Datos", {0, 0, 100, 60})
                        .add(ui::entry(AMOUNT, "@n5", {5, 5, 40, 10}).named("AMOUNT"))
                        .add(ui::entry(NAME, "@s10", {5, 20, 40, 10}).named("NAME"))
                        .add(ui::button(OK_BUTTON, "&OK", {5, 40, 40, 14}));
    Window w(def);
    // Ties the control to the local variable: the entry shows 42 at opening, and accepted text
    // lands in amount itself, which the OK branch reads. The variable must therefore outlive the
    // loop.
    w.use(AMOUNT, amount);
    w.use(NAME, name);
    w.open();
    while (w.accept()) {
      if (w.event() == Event::Rejected) ++rejected;
      if (w.event() == Event::Accepted && w.field() == OK_BUTTON) {
        stored = amount;
        // Posting the close does not leave the loop here; accept() returns false later and ends
        // it. The result is stored before the post, so it is set once the window is gone.
        w.post(Event::CloseWindow);
      }
    }
  });
  auto win = drv->waitWindow("Datos");
  ASSERT_TRUE(win) << drv->error();
  // Text is compared as the picture formats it: @n5 right-aligns 42 in five places, and @s10 pads
  // Ana with blanks to ten.
  EXPECT_EQ(drv->text("Datos", "AMOUNT"), "   42");
  EXPECT_EQ(drv->text("Datos", "NAME"), "Ana       ");
  // Typing succeeds as a user action even though the picture refuses the letters; the refusal
  // shows up only as a Rejected event, hence the wait for idle before the counter is read.
  ASSERT_TRUE(drv->type("Datos", "AMOUNT", "abc")) << drv->error();
  ASSERT_TRUE(drv->idle());
  EXPECT_EQ(rejected, 1);
  // The grouping comma is part of the typed text but not of the value: five characters fill @n5
  // and 1234 is stored.
  ASSERT_TRUE(drv->type("Datos", "AMOUNT", "1,234")) << drv->error();
  ASSERT_TRUE(drv->press("Datos", "OK")) << drv->error();
  ASSERT_TRUE(drv->waitEnd()) << drv->error();
  EXPECT_EQ(stored, 1234);
}

TEST_F(Ui, ANumberItsVariableCannotHoldIsRefusedNotWrapped) {
  std::atomic<int> rejected{0};
  std::atomic<int> stored{-1};
  START([&] {
    SHORT dept = 7;
    WindowDef def = ui::dialog("Depto", {0, 0, 100, 60})
                        .add(ui::entry(AMOUNT, "@n-7", {5, 5, 40, 10}).named("DEPT"))
                        .add(ui::button(OK_BUTTON, "&OK", {5, 40, 40, 14}));
    Window w(def);
    w.use(AMOUNT, dept);
    w.open();
    while (w.accept()) {
      if (w.event() == Event::Rejected) ++rejected;
      if (w.event() == Event::Accepted && w.field() == OK_BUTTON) {
        stored = dept;
        w.post(Event::CloseWindow);
      }
    }
  });
  ASSERT_TRUE(drv->waitWindow("Depto")) << drv->error();
  // Both values fit the seven places of the picture but not a 16-bit SHORT. Wrapped, 70000 would
  // become 4464 and -40000 would become 25536; each must raise Rejected instead.
  for (const char* typed : {"70000", "-40000"}) {
    ASSERT_TRUE(drv->type("Depto", "DEPT", typed)) << drv->error();
    ASSERT_TRUE(drv->idle());
  }
  EXPECT_EQ(rejected, 2);
  // The lowest value a SHORT holds, so the range check must let the limit itself through.
  ASSERT_TRUE(drv->type("Depto", "DEPT", "-32768")) << drv->error();
  ASSERT_TRUE(drv->press("Depto", "OK")) << drv->error();
  ASSERT_TRUE(drv->waitEnd()) << drv->error();
  EXPECT_EQ(stored, -32768);
}

TEST_F(Ui, AModalBoxOnOneThreadDoesNotHoldAnotherThreadsWindow) {
  std::atomic<unsigned> answer{0};
  std::atomic<int> pressedB{0};
  START([&] {
    Window w(ui::window("Ventana A", {0, 0, 100, 60}).add(ui::button(OK_BUTTON, "Caja", {5, 5, 40, 14})));
    w.open();
    while (w.accept()) {
      if (w.event() == Event::Accepted) {
        // Blocks this procedure until the box is answered, so its accept loop stands still
        // meanwhile. The default is No, so the Yes expected below can only come from the driver's
        // answer.
        answer = MESSAGE("¿Seguro?", "Pregunta", BoxIcon::Question, BUTTON_YES | BUTTON_NO, BUTTON_NO);
        w.post(Event::CloseWindow);
      }
    }
  });
  START([&] {
    Window w(ui::window("Ventana B", {0, 0, 100, 60}).add(ui::button(OK_BUTTON, "Uno", {5, 5, 40, 14})));
    w.open();
    while (w.accept())
      if (w.event() == Event::Accepted) ++pressedB;
  });
  ASSERT_TRUE(drv->waitWindow("Ventana A")) << drv->error();
  ASSERT_TRUE(drv->waitWindow("Ventana B")) << drv->error();
  ASSERT_TRUE(drv->press("Ventana A", "Caja")) << drv->error();
  ASSERT_TRUE(drv->waitWindow("Pregunta")) << drv->error();

  // The box holds its own thread's window ...
  EXPECT_FALSE(drv->press("Ventana A", "Caja"));
  // A refused press returns false and leaves its reason in error(), so the test can tell a held
  // window from a missing one.
  EXPECT_NE(drv->error().find("takes no input"), std::string::npos) << drv->error();
  EXPECT_TRUE(drv->find("Ventana A")->held);
  // ... and not the other thread's.
  EXPECT_FALSE(drv->find("Ventana B")->held);
  // Both presses must be handled while the question is still open; the count of 2 proves the
  // second thread's loop kept running.
  ASSERT_TRUE(drv->press("Ventana B", "Uno")) << drv->error();
  ASSERT_TRUE(drv->press("Ventana B", "Uno")) << drv->error();
  ASSERT_TRUE(drv->idle());
  EXPECT_EQ(pressedB, 2);

  EXPECT_FALSE(drv->answer("OK"));  // not a button of this box
  ASSERT_TRUE(drv->answer("Yes")) << drv->error();
  // Waits for this one window, not for all procedures to end, because Ventana B never posts a
  // close and stays open.
  ASSERT_TRUE(drv->waitGone("Ventana A")) << drv->error();
  EXPECT_EQ(answer, static_cast<unsigned>(BUTTON_YES));
}

TEST_F(Ui, ALongTimerTakesNoTimeOnTheVirtualClock) {
  std::atomic<int> timers{0};
  START([&] {
    Window w(ui::window("Acerca de", {0, 0, 100, 60}).timer(2000));
    w.open();
    while (w.accept()) {
      if (w.event() == Event::Timer) {
        ++timers;
        // Closing on the first tick keeps the count at exactly one.
        w.post(Event::CloseWindow);
      }
    }
  });
  auto t0 = std::chrono::steady_clock::now();
  long long v0 = virtualNow();
  ASSERT_TRUE(drv->waitWindow("Acerca de")) << drv->error();
  ASSERT_TRUE(drv->waitGone("Acerca de")) << drv->error();
  EXPECT_EQ(timers, 1);
  // Two clocks are compared: the virtual one must have moved by at least the timer's 2000, while
  // the real one checked next stays under three seconds.
  EXPECT_GE(virtualNow() - v0, 2000);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(3));
}

TEST_F(Ui, ANestedWindowHoldsItsCallerAndGivesItTheFocusBack) {
  std::atomic<int> gains{0};
  START([&] {
    Window outer(ui::mdiChild("Lista", {0, 0, 100, 60}).add(ui::button(OK_BUTTON, "Abre", {5, 5, 40, 14})));
    outer.open();
    while (outer.accept()) {
      if (outer.event() == Event::GainFocus) ++gains;
      if (outer.event() == Event::Accepted) {
        // The inner window is opened from within the outer one's event handling, on the same
        // thread. The outer accept() is not called again until the inner loop ends and the inner
        // window is destroyed at the end of this block.
        Window inner(ui::dialog("Forma", {0, 0, 80, 40}).add(ui::button(CANCEL_BUTTON, "Cancel", {5, 5, 40, 14})));
        inner.open();
        while (inner.accept())
          if (inner.event() == Event::Accepted) inner.post(Event::CloseWindow);
      }
    }
  });
  ASSERT_TRUE(drv->waitWindow("Lista")) << drv->error();
  ASSERT_TRUE(drv->press("Lista", "Abre")) << drv->error();
  ASSERT_TRUE(drv->waitWindow("Forma")) << drv->error();
  EXPECT_TRUE(drv->find("Lista")->held);
  EXPECT_FALSE(drv->press("Lista", "Abre"));
  ASSERT_TRUE(drv->press("Forma", "Cancel")) << drv->error();
  ASSERT_TRUE(drv->waitGone("Forma")) << drv->error();
  EXPECT_FALSE(drv->find("Lista")->held);
  // One gain in total, over both the opening of the outer window and the return from the inner
  // one.
  EXPECT_EQ(gains, 1);
  // The outer loop posts no close of its own, so the driver has to close it before waitEnd can
  // succeed.
  ASSERT_TRUE(drv->closeWindow("Lista")) << drv->error();
  ASSERT_TRUE(drv->waitEnd()) << drv->error();
}

// Braced rows such as {"A1", 5} fill the members in declaration order, so reordering them breaks
// the q.add calls.
struct Row {
  String<8> clave;
  LONG monto = 0;
};

TEST_F(Ui, AListShowsItsQueueThroughTheColumnPicturesAndReportsTheChosenRow) {
  std::atomic<int> chosen{0};
  START([&] {
    Queue<Row> q;
    q.add({"A1", 5});
    q.add({"B2", 1500});
    Window w(ui::window("Lista", {0, 0, 120, 80})
                 .add(ui::list(LIST, {5, 5, 100, 60}).named("LIST").column("Clave", "@s8").column("Monto", "@n6")));
    // Fields pair with columns by position: clave goes through @s8, monto through @n6.
    w.from(LIST, q, &Row::clave, &Row::monto);
    w.open();
    w.display();
    while (w.accept()) {
      if (w.event() == Event::NewSelection) chosen = w.selected(LIST);
      if (w.event() == Event::ScrollDown) {
        // A scroll event lets the procedure fetch more rows. The queue is changed first, then this
        // list alone is displayed again, which takes it from two rows to three.
        q.add({"C3", 7});
        w.display(LIST);
      }
    }
  });
  ASSERT_TRUE(drv->waitWindow("Lista")) << drv->error();
  // Plain auto makes a copy, so these rows stay at two even after the scroll below adds a third.
  auto rows = drv->find("Lista")->state.find(LIST)->rows;
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1][0], "B2      ");
  EXPECT_EQ(rows[1][1], " 1,500");
  // Rows are chosen by numbers from 1, so 2 picks rows[1] and 3 is past the end of a two-row list.
  EXPECT_FALSE(drv->chooseRow("Lista", "LIST", 3));
  ASSERT_TRUE(drv->chooseRow("Lista", "LIST", 2)) << drv->error();
  ASSERT_TRUE(drv->scroll("Lista", "LIST", Event::ScrollDown)) << drv->error();
  ASSERT_TRUE(drv->idle());
  EXPECT_EQ(chosen, 2);
  EXPECT_EQ(drv->find("Lista")->state.find(LIST)->rows.size(), 3u);
  EXPECT_NE(drv->dump().find("> 2: \"B2      \" \" 1,500\""), std::string::npos) << drv->dump();
}

TEST_F(Ui, MaskedEntriesShowNoCharactersAndTheWaitCursorAndColoursAreSeenByTheBackend) {
  std::atomic<bool> storedRight{false};
  START([&] {
    String<12> pw("secreto");
    Window w(ui::dialog("Clave", {0, 0, 100, 60})
                 .add(ui::entry(NAME, "@s12", {5, 5, 60, 10}).named("PW").masked())
                 .add(ui::string(FLAG, "Aviso", {5, 20, 60, 10}).named("AVISO").colors(bgr(255, 0, 0)))
                 .add(ui::button(OK_BUTTON, "&OK", {5, 40, 40, 14})));
    w.use(NAME, pw);
    w.open();
    while (w.accept()) {
      if (w.event() != Event::Accepted || w.field() != OK_BUTTON) continue;
      {
        // The two objects overlap and both end at the closing brace, so the cursor is off again
        // before the handler goes on.
        WaitCursor busy;
        WaitCursor nested;
      }
      w.setColors(FLAG, kNoColor, bgr(0, 0, 255));
      w.display();
      // clip() drops the blanks that pad the fixed-length string to twelve; without it the padding
      // would take part in the comparison.
      storedRight = pw.clip() == "nueva";
    }
  });
  ASSERT_TRUE(drv->waitWindow("Clave")) << drv->error();
  // One star for each of the seven characters in the value, none for the padding up to twelve.
  EXPECT_EQ(drv->text("Clave", "PW"), "*******");
  EXPECT_EQ(drv->dump().find("secreto"), std::string::npos) << drv->dump();
  auto shown = drv->find("Clave");
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->state.find(FLAG)->textColor, 0x0000FF) << "red as BGR";
  ASSERT_TRUE(drv->type("Clave", "PW", "nueva"));
  EXPECT_EQ(drv->text("Clave", "PW"), "*****");
  ASSERT_TRUE(drv->press("Clave", "OK"));
  ASSERT_TRUE(drv->idle());
  EXPECT_TRUE(storedRight) << "the typed text itself is stored";
  EXPECT_EQ(be->waitCursorShows(), 1) << "nested uses show it once";
  EXPECT_FALSE(be->waitCursorOn());
  // Looked up again so that the checks see the colours set by the OK handler.
  shown = drv->find("Clave");
  ASSERT_TRUE(shown);
  const ControlState* flag = shown->state.find(FLAG);
  EXPECT_EQ(flag->textColor, kNoColor);
  // Blue sits in the high byte and red in the low one: bgr(0, 0, 255) is 0xFF0000, while bgr(255,
  // 0, 0) above is 0x0000FF.
  EXPECT_EQ(flag->backColor, 0xFF0000);
  ASSERT_TRUE(drv->closeWindow("Clave"));
  ASSERT_TRUE(drv->waitEnd());
}

TEST(Popup, ParsesDisabledItemsAndSeparators) {
  auto items = parsePopup("&Insert|~&Change|-|&Select");
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].text, "&Insert");
  EXPECT_TRUE(items[1].disabled);
  EXPECT_EQ(items[1].text, "&Change");
  EXPECT_TRUE(items[2].separator);
  // The bar at the end adds no empty fifth item; the separator before it still counts as the
  // fourth.
  EXPECT_EQ(parsePopup("&Insert|~&Change|~&Delete|-|").size(), 4u);
}

TEST_F(Ui, PopupAndFileDialogAnswerThroughTheDriver) {
  std::atomic<int> item{-1};
  std::string file;
  std::atomic<bool> chosen{false};
  START([&] {
    // The popup and the file dialog run one after the other on this thread, so the second opens
    // only once the first is answered.
    item = POPUP("&Insert|~&Change|-|&Delete");
    FileRequest r;
    r.title = "Importar";
    r.folder = ".\\Data";
    r.name = "Empleado.CSV";
    chosen = FILEDIALOG(r, file);
  });
  ASSERT_TRUE(drv->waitWindow("Popup")) << drv->error();
  EXPECT_FALSE(drv->answer("Change"));  // disabled
  ASSERT_TRUE(drv->answer("Delete")) << drv->error();
  ASSERT_TRUE(drv->waitWindow("Importar")) << drv->error();
  ASSERT_TRUE(drv->answer("otro.csv")) << drv->error();
  ASSERT_TRUE(drv->waitEnd()) << drv->error();
  // Insert is 1, the disabled Change still takes 2, and Delete is 3.
  EXPECT_EQ(item, 3);  // separators are not counted
  EXPECT_TRUE(chosen);
  // The answered name replaces the proposed one and is joined to the request's folder.
  EXPECT_EQ(file, ".\\Data\\otro.csv");
}

TEST_F(Ui, AFailedWaitNamesWhatWasAwaitedAndListsEveryWindowWithItsThread) {
  int t = START([&] {
    Window w(ui::window("Ventana A", {0, 0, 100, 60}));
    w.open();
    while (w.accept()) {
    }
  });
  ASSERT_TRUE(drv->waitWindow("Ventana A"));
  // Shortened only after the real window has appeared, so that just the wait meant to fail runs
  // out quickly. The message asserted below quotes this limit as 0.2 s.
  drv->setTimeout(std::chrono::milliseconds(200));
  EXPECT_FALSE(drv->waitWindow("No existe"));
  EXPECT_NE(drv->error().find("wait \"No existe\": not met within 0.2 s"), std::string::npos) << drv->error();
  EXPECT_NE(drv->error().find("thread " + std::to_string(t) + ": \"Ventana A\" (window)"), std::string::npos)
      << drv->error();
}

TEST_F(Ui, HiddenAndDisabledControlsCannotBePressed) {
  START([&] {
    Window w(ui::window("Botones", {0, 0, 100, 60})
                 .add(ui::button(OK_BUTTON, "Uno", {5, 5, 40, 14}).hidden())
                 .add(ui::button(CANCEL_BUTTON, "Dos", {5, 25, 40, 14}).disabled()));
    w.open();
    while (w.accept()) {
    }
  });
  ASSERT_TRUE(drv->waitWindow("Botones"));
  EXPECT_FALSE(drv->press("Botones", "Uno"));
  // The reason is checked as well as the refusal, since a press could also fail because the button
  // was not found.
  EXPECT_NE(drv->error().find("hidden"), std::string::npos);
  EXPECT_FALSE(drv->press("Botones", "Dos"));
  EXPECT_NE(drv->error().find("disabled"), std::string::npos);
}

// A list window laid out like the program's: a sheet round the list, buttons below at the left
// and at the right, a button beside the list; a tab of the sheet with its own list and button.
TEST_F(Ui, FollowingAResizeTheListStretchesAndTheControlsBelowAndBesideMove) {
  enum { LIST1 = 1,
         SHEET,
         LIST2,
         BELOW_LEFT,
         BELOW_RIGHT,
         BESIDE,
         TOP_ENTRY,
         TAB,
         TAB_LIST,
         TAB_BUTTON };
  WindowDef def = ui::window("Lista", {0, 0, 300, 200})
                      .add(ui::entry(TOP_ENTRY, "@s5", {8, 2, 40, 10}))
                      .add(ui::list(LIST1, {8, 20, 200, 140}))
                      .add(ui::sheet(SHEET, {4, 14, 210, 152}))
                      .add(ui::tab(TAB, "Uno").in(SHEET))
                      .add(ui::list(TAB_LIST, {10, 30, 100, 60}).in(TAB))
                      .add(ui::button(TAB_BUTTON, "En tab", {60, 95, 40, 14}).in(TAB))
                      .add(ui::button(BELOW_LEFT, "Izq", {8, 175, 40, 14}))
                      .add(ui::button(BELOW_RIGHT, "Der", {160, 175, 40, 14}))
                      .add(ui::button(BESIDE, "Lado", {230, 20, 40, 14}))
                      .add(ui::list(LIST2, {230, 40, 40, 30}).anchored(AnchorLeft));
  // Works out anchors from the layout. The main list covers x 8 to 208 and y 20 to 160: buttons at
  // y 175 lie below it and follow the bottom, and the one at x 230 lies beside it and follows the
  // right. The tab's button, at y 95, lies below the tab's own list, which ends at y 90.
  def.followResize();
  EXPECT_TRUE(def.state.resizable);
  const unsigned all = AnchorLeft | AnchorTop | AnchorRight | AnchorBottom;
  struct Case {
    int id;
    unsigned anchor;
  };
  // LIST2 keeps the anchor it was given explicitly, and the entry above the list gets none, so
  // neither stretches nor moves with the bottom edge.
  for (const Case& c : {Case{LIST1, all}, Case{SHEET, all}, Case{BELOW_LEFT, AnchorBottom | AnchorLeft},
                        Case{BELOW_RIGHT, AnchorBottom | AnchorRight}, Case{BESIDE, AnchorTop | AnchorRight},
                        Case{LIST2, AnchorLeft}, Case{TOP_ENTRY, 0}, Case{TAB_LIST, all},
                        Case{TAB_BUTTON, AnchorBottom | AnchorRight}}) {
    const ControlDef* d = nullptr;
    for (auto& x : def.controls)
      if (x.state.id == c.id) d = &x;
    ASSERT_TRUE(d);
    EXPECT_EQ(d->state.anchor, c.anchor) << c.id;
  }

  // Made 50 dialog units taller, the stretching list gets the rows that height holds.
  std::atomic<int> rows{0}, fixedRows{0};
  START([&] {
    Window w(def);
    w.open();
    while (w.accept())
      if (w.event() == Event::Sized) {
        rows = w.visibleRows(LIST1);
        fixedRows = w.visibleRows(LIST2);
      }
  });
  auto win = drv->waitWindow("Lista");
  ASSERT_TRUE(win) << drv->error();
  // The resize is delivered as raw input addressed by window handle: the width stays 300 and the
  // height goes from 200 to 250.
  Input in;
  in.window = win->handle;
  in.event = Event::Sized;
  in.w = 300;
  in.h = 250;
  ASSERT_TRUE(deliver(in));
  ASSERT_TRUE(drv->idle());
  EXPECT_EQ(rows, rowsForHeight(140) + 5);
  // Anchored only at the left, this list keeps its 30 units of height, and so its row count, while
  // the main list gains five rows from the extra 50.
  EXPECT_EQ(fixedRows, rowsForHeight(30));
}

TEST_F(Ui, StartGivesEveryThreadAtLeastTheDefaultStack) {
  // A tiny hint must not starve a procedure: recursion needing ~1 MB still works.
  std::atomic<int> depth{0};
  // A std::function captured by reference lets the lambda call itself by name.
  std::function<int(int)> deep = [&](int n) -> int {
    // Volatile makes the write to the buffer count, and adding 1 after the recursive call keeps
    // each frame needed until its callee returns. From 1000 down to 0 that is 1001 frames of over
    // 1 KB; the innermost returns 0 and each of the others adds 1, giving 1000.
    volatile char pad[1024];
    pad[0] = static_cast<char>(n);
    return n == 0 ? pad[0] : deep(n - 1) + 1;
  };
  int t = START([&] { depth = deep(1000); }, 2500);
  ASSERT_GT(t, 0);
  joinThread(t);
  EXPECT_EQ(depth, 1000);
}

TEST(Halt, RunsTheRegisteredHooksAndExits) {
  // This style runs the death test in a freshly started copy of the test program, which suits a
  // process where other tests have started threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // HALT ends the process, so the statement runs in a child. Matching the hook's text on stderr
  // together with code 3 shows that the hook ran before the exit.
  EXPECT_EXIT(
      {
        onHalt([] { std::fputs("closing files\n", stderr); });
        HALT(3);
      },
      ::testing::ExitedWithCode(3), "closing files");
}

TEST(Boxes, WithoutAWindowBackendABoxAnswersItsDefault) {
  // The backend is shared by the whole process, so it is removed explicitly in case an earlier
  // test installed one.
  setBackend(nullptr);
  EXPECT_EQ(MESSAGE("x", "y", BoxIcon::None, BUTTON_YES | BUTTON_NO, BUTTON_NO), static_cast<unsigned>(BUTTON_NO));
  // OK is not among the offered buttons, so it cannot be the answer; the box falls back to Yes.
  EXPECT_EQ(MESSAGE("x", "y", BoxIcon::None, BUTTON_YES | BUTTON_NO, BUTTON_OK), static_cast<unsigned>(BUTTON_YES));
}

}  // namespace
}  // namespace tq
