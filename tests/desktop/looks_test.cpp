// Colours, framed list columns, masked entries, text boxes and the wait cursor on the real Qt
// widgets.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTreeWidget>
#include <atomic>
#include <mutex>
#include <string>

#include "runtime/core/text.h"
#include "runtime/ui/window.h"
#include "tests/desktop/desktop_support.h"

namespace tq {
namespace {

using namespace std::chrono_literals;

enum { PASSWORD = 1,
       VERIFY,
       NOTES,
       TITLE,
       LIST,
       OK,
       BUSY };
constexpr int kBlue = 0xFF0000, kYellow = 0x80FFFF;  // Windows colour numbers: BGR

class Looks : public testing::Desktop {};

TEST_F(Looks, ColoursMasksAndTextBoxesShowAsDeclaredAndTypedTextComesBack) {
  std::mutex m;
  std::string password, notes;
  std::atomic<bool> done{false};
  START([&] {
    String<20> pw("secreto"), verify("1234");
    String<200> text("primera\r\nsegunda");
    Window w(ui::window("Looks", {0, 0, 220, 160})
                 .add(ui::string(TITLE, "Nombre", {4, 4, 80, 10}).colors(kBlue, kYellow))
                 .add(ui::entry(PASSWORD, "@s20", {4, 18, 80, 12}).masked())
                 .add(ui::entry(VERIFY, "@s10", {90, 18, 50, 12}).masked().readOnly())
                 .add(ui::textBox(NOTES, "@s200", {4, 34, 120, 40}))
                 .add(ui::list(LIST, {4, 80, 200, 50})
                          .column("A", "@s4", 30)
                          .columnColors(kBlue)
                          .column("B", "@s4", 30)
                          .columnColors(kNoColor, kYellow)
                          .columnFrame(1)
                          .column("C", "@s4", 30)
                          .columnFrame(1)
                          .column("D", "@s4", 30))
                 .add(ui::button(OK, "OK", {4, 140, 40, 14})));
    w.use(PASSWORD, pw);
    w.use(VERIFY, verify);
    w.use(NOTES, text);
    ListSource src;
    src.rows = [] { return std::size_t{2}; };
    src.cell = [](std::size_t r, std::size_t c, const Picture&) { return std::string(1, static_cast<char>('a' + r)) + std::to_string(c); };
    w.setSource(LIST, src);
    w.open();
    w.display();
    while (w.accept())
      if (w.event() == Event::Accepted && w.field() == OK) {
        std::lock_guard lk(m);
        password = pw.clip();
        notes = text.clip();
        w.post(Event::CloseWindow);
      }
    done = true;
  });
  WindowHandle h = waitFor("Looks");
  ASSERT_TRUE(h);

  // Colours are the BGR numbers' colours.
  QPalette title = control(h, TITLE)->w->palette();
  EXPECT_EQ(title.color(QPalette::WindowText), QColor(0, 0, 255));
  EXPECT_EQ(title.color(QPalette::Window), QColor(255, 255, 0x80));
  QTreeWidget* tree = control(h, LIST)->tree;
  ASSERT_EQ(tree->topLevelItemCount(), 2);
  EXPECT_EQ(tree->topLevelItem(0)->foreground(0).color(), QColor(0, 0, 255));
  EXPECT_EQ(tree->topLevelItem(1)->background(1).color(), QColor(255, 255, 0x80));
  EXPECT_EQ(tree->topLevelItem(1)->background(3).style(), Qt::NoBrush);
  // Columns B and C are one framed group; A and D are not framed.
  EXPECT_EQ(tree->itemDelegateForColumn(0), nullptr);
  EXPECT_NE(tree->itemDelegateForColumn(1), nullptr);
  EXPECT_NE(tree->itemDelegateForColumn(2), nullptr);
  EXPECT_EQ(tree->itemDelegateForColumn(3), nullptr);

  // Masked entries never show their characters, read-only or not.
  for (int id : {PASSWORD, VERIFY}) {
    auto* e = qobject_cast<QLineEdit*>(control(h, id)->w.data());
    ASSERT_TRUE(e);
    EXPECT_EQ(e->echoMode(), QLineEdit::Password) << id;
    EXPECT_EQ(qtui::text(h, id).find_first_of("0123456789abcdefghijklmnopqrstuvwxyz"), std::string::npos)
        << qtui::text(h, id);
  }
  ASSERT_TRUE(qtui::type(h, PASSWORD, "nueva"));
  ASSERT_TRUE(settle());
  EXPECT_EQ(qtui::text(h, PASSWORD).find("nueva"), std::string::npos);

  // The text box shows the lines; a line typed after them comes back with the program's line ends.
  ASSERT_TRUE(control(h, NOTES));
  auto* box = qobject_cast<QPlainTextEdit*>(control(h, NOTES)->w.data());
  ASSERT_TRUE(box);
  EXPECT_EQ(box->document()->blockCount(), 2);
  box->setFocus();
  box->moveCursor(QTextCursor::End);
  box->insertPlainText(QStringLiteral("\ntercera"));
  ASSERT_TRUE(qtui::press(h, OK));
  ASSERT_TRUE(qtui::pumpUntil([&] { return done.load(); }, 5s));
  std::lock_guard lk(m);
  EXPECT_EQ(password, "nueva");
  EXPECT_EQ(notes, "primera\r\nsegunda\r\ntercera");
}

// Our font is wider than the one the windows were drawn for: a caption that does not fit its box
// takes the free room to its right (a hidden control takes none), else it is drawn narrower.
TEST_F(Looks, ACaptionWiderThanItsBoxTakesTheRoomBesideItOrANarrowerFace) {
  enum { CRAMPED = 20,
         ITS_ENTRY,
         ALONE,
         BESIDE_HIDDEN,
         HIDDEN_ENTRY,
         TIPO,
         FALTA,
         UNUSED,
         EXTRA,
         FRAME,
         IN_FRAME,
         SHOW };
  std::atomic<bool> show{false};
  START([&] {
    Window w(ui::window("Captions", {0, 0, 220, 100})
                 .add(ui::prompt(CRAMPED, "VERIFICATIONMETHOD:", {4, 4, 30, 10}))
                 .add(ui::entry(ITS_ENTRY, "@n4", {36, 4, 40, 12}))
                 .add(ui::prompt(ALONE, "Un texto bastante largo", {4, 20, 20, 10}))
                 .add(ui::prompt(BESIDE_HIDDEN, "Otro texto largo", {4, 36, 20, 10}))
                 .add(ui::entry(HIDDEN_ENTRY, "@n4", {26, 36, 40, 12}).hidden())
                 .add(ui::option(TIPO, "Tipo", {4, 52, 200, 22}))
                 .add(ui::radio(FALTA, "Falta", {8, 60, 40, 10}).in(TIPO))
                 .add(ui::radio(UNUSED, "Tarde", {50, 60, 40, 10}).in(TIPO).hidden())
                 .add(ui::radio(EXTRA, "Tiempo Extra Doble", {92, 60, 30, 10}).in(TIPO))
                 .add(ui::group(FRAME, "Marco", {110, 4, 60, 30}))
                 .add(ui::prompt(IN_FRAME, "Un texto que no cabe en el marco", {114, 16, 20, 10}))
                 .add(ui::button(SHOW, "Show", {4, 80, 40, 14})));
    w.open();
    w.display();
    while (w.accept())
      if (w.event() == Event::Accepted && w.field() == SHOW) {
        w.unhide(HIDDEN_ENTRY);
        w.display();
        show = true;
      }
  });
  WindowHandle h = waitFor("Captions");
  ASSERT_TRUE(h);
  qtui::Win* w = qtui::Ui::instance()->win(h);
  auto fits = [&](int id) {
    QWidget* c = control(h, id)->w;
    return c->width() >= c->sizeHint().width();
  };
  auto narrow = [&](int id) { return control(h, id)->w->font().stretch() == QFont::SemiCondensed; };
  auto width = [&](int id) { return control(h, id)->w->width(); };
  // Too little room: up to its entry, in a narrower face.
  EXPECT_GE(width(CRAMPED), w->dlu.x(30));
  EXPECT_LT(control(h, CRAMPED)->w->geometry().right(), control(h, ITS_ENTRY)->w->x());
  EXPECT_TRUE(narrow(CRAMPED));
  // Room: the whole text in the window's face.
  for (int id : {ALONE, BESIDE_HIDDEN, FALTA, EXTRA}) {
    SCOPED_TRACE(id);
    EXPECT_TRUE(fits(id));
    EXPECT_FALSE(narrow(id));
  }
  EXPECT_GT(width(EXTRA), w->dlu.x(30));
  EXPECT_LE(width(EXTRA) + control(h, EXTRA)->w->x(), w->dlu.x(204));  // inside its group
  // A frame drawn around a caption bounds it even when the window does not put it inside.
  EXPECT_LE(control(h, IN_FRAME)->w->geometry().right(), control(h, FRAME)->w->geometry().right());
  EXPECT_TRUE(narrow(IN_FRAME));
  // Shown again, the entry takes its room back.
  ASSERT_TRUE(qtui::press(h, SHOW));
  ASSERT_TRUE(qtui::pumpUntil([&] { return show.load(); }, 5s));
  ASSERT_TRUE(settle());
  EXPECT_LE(control(h, BESIDE_HIDDEN)->w->geometry().right(), control(h, HIDDEN_ENTRY)->w->x());
  EXPECT_TRUE(narrow(BESIDE_HIDDEN));
}

TEST_F(Looks, TheWaitCursorShowsWhileAStepRunsAndGoesAfterIt) {
  std::atomic<int> stage{0};
  START([&] {
    Window w(ui::window("Busy", {0, 0, 100, 40}).add(ui::button(BUSY, "Run", {4, 4, 40, 14})));
    w.open();
    while (w.accept())
      if (w.event() == Event::Accepted && w.field() == BUSY) {
        {
          WaitCursor busy;
          WaitCursor nested;  // nested steps keep one cursor
          stage = 1;
          while (stage == 1) std::this_thread::sleep_for(1ms);
        }
        stage = 3;
      }
  });
  WindowHandle h = waitFor("Busy");
  ASSERT_TRUE(h);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  ASSERT_TRUE(qtui::press(h, BUSY));
  ASSERT_TRUE(qtui::pumpUntil([&] { return stage == 1 && QApplication::overrideCursor(); }, 5s));
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  stage = 2;
  ASSERT_TRUE(qtui::pumpUntil([&] { return stage == 3 && !QApplication::overrideCursor(); }, 5s));
}

}  // namespace
}  // namespace tq
