// Not a check: scripts/screenshots runs this under Xvfb with TQ_SCREENSHOTS=<folder> to save
// pictures of a demo frame, a menu, the tools menu window, a form, a progress window and a
// message box, all declared with the runtime's window structures. Skipped otherwise.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "runtime/core/types.h"
#include "runtime/ui/app.h"
#include "runtime/ui/backend.h"
#include "runtime/ui/boxes.h"
#include "runtime/ui/qt/qtbackend.h"
#include "runtime/ui/thread.h"
#include "runtime/ui/window.h"
#include "runtime/core/literal.h"

namespace tq {
namespace {

using namespace std::chrono_literals;

// Small pictures for the demo's tool bar, under the names the frame declares.
void makeIcons(const QString& dir) {
  // Pairs an icon file name with the colour and letter drawn into it; file has to match a name
  // passed to icon() in the window procedures below, letter case included.
  struct Pic {
    const char* file;
    QColor color;
    const char* glyph;
  };
  // The first seven are tool bar or window buttons, and clock.ico is the frame's own icon.
  // salida.JPG is used twice, by the frame's tool bar and by the tools window, so dropping or
  // renaming it affects both pictures.
  const Pic pics[] = {{"Persona.JPG", QColor(0x2e, 0x7d, 0x32), "T"}, {"tarjetas.JPG", QColor(0x15, 0x65, 0xc0), "L"}, {"RepRes.JPG", QColor(0x6a, 0x1b, 0x9a), "P"}, {"Resumen.JPG", QColor(0xef, 0x6c, 0x00), "D"}, {"Clientes.ICO", QColor(0x00, 0x83, 0x8f), "E"}, {"att.GIF", QColor(0x45, 0x5a, 0x64), "R"}, {"salida.JPG", QColor(0xc6, 0x28, 0x28), "X"}, {"clock.ico", QColor(0x37, 0x47, 0x4f), "C"}};
  for (const Pic& p : pics) {
    QImage img(32, 32, QImage::Format_ARGB32);
    // A new QImage holds uninitialised pixels, so it is cleared first; the area outside the
    // rounded square then stays transparent.
    img.fill(Qt::transparent);
    QPainter g(&img);
    g.setRenderHint(QPainter::Antialiasing);
    QLinearGradient grad(0, 0, 0, 32);
    // lighter(135) makes the top edge 35% brighter than the base colour, fading to the base colour
    // at the bottom of the 32 pixel square.
    grad.setColorAt(0, p.color.lighter(135));
    grad.setColorAt(1, p.color);
    QPainterPath path;
    path.addRoundedRect(QRectF(2, 2, 28, 28), 6, 6);
    g.fillPath(path, grad);
    g.setPen(Qt::white);
    QFont f("DejaVu Sans");
    f.setBold(true);
    f.setPixelSize(17);
    g.setFont(f);
    g.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, p.glyph);
    // Painting has to finish before the image is saved; the painter would otherwise still be
    // active on img until the end of the loop body.
    g.end();
    // Stored as PNG under the program's names; the reader goes by content.
    img.save(dir + "/" + p.file, "PNG");
  }
}

// Control and menu ids. Each window's group starts at its own round number, so ids of different
// windows don't overlap; the frame's menu runs from 1 to 24 (ACERCADE). Adding a name in the
// middle shifts those after it, up to the next explicit value.
enum {
  PRINTSETUP = 1,
  BROWSEEMPLEADO,
  ITEM24,
  BROWSEMOV,
  ITEM25,
  REPFALTAS,
  REPRETARDOS,
  REPEXTRA,
  ITEM262,
  ARCHFALTAS,
  ITEM26,
  REPMENS,
  PROCMOV,
  ITEM15,
  USUARIOS,
  QUESTRA,
  NOI_DEMO,
  GENERALES,
  PROCUPD,
  CONCEPTOS,
  PARAMETROS,
  NOMINA,
  QZ,
  ACERCADE,
  BUTTON7 = 100,
  BUTTON11,
  BUTTON7_2,
  BUTTON12,
  BUTTON9_2,
  BUTTON4,
  BUTTON14,
  BUTTON5,
  BUTTON13_2,
  BUTTON13,
  BUTTON3,
  LIST = 200,
  SHEET,
  TAB1,
  TAB2,
  TAB3,
  SELECT,
  INSERT,
  CHANGE,
  DELETE,
  CLOSE,
  HELP,
  SALIR = 300,
  BITACORA,
  INI,
  IMPEXP,
  ARCHIVOS,
  PROCESOS,
  EXIT,
  // The form also uses these ids plus 50 for its prompts, such as 450 for CLAVE, so this group has
  // to stay below 450.
  CLAVE = 400,
  DESCRIPCION,
  NATURALEZA,
  TIPO,
  ACTIVO,
  GRUPO,
  PERCEPCION,
  DEDUCCION,
  OK_BUTTON,
  CANCEL,
  THERMO = 500,
  USERSTR,
  PCT,
  PCANCEL
};

// Runs on its own thread as the main window, which the test finds by the caption "Cronalda". It
// stays open behind the other windows until the final shutdown.
void frameProc() {
  using ui::item;
  using ui::separator;
  using ui::submenu;
  // Tool bar buttons are laid out left to right by hand, each x being the previous x plus its
  // width. BUTTON14 is hidden but keeps its slot from 150 to 190, so BUTTON5 starts at 190.
  // Literals with accented letters carry the _t suffix throughout this test.
  WindowDef def =
      ui::frame("Cronalda")
          .icon("clock.ico")
          .menu({item(PRINTSETUP, "Impresora", "Setup printer"),
                 submenu("&Catalogos", {item(BROWSEEMPLEADO, "EMPLEADOs", "Browse EMPLEADO")}),
                 submenu("VELTRA", {item(ITEM24, "Genera Incidencias"), item(BROWSEMOV, "Ajusta de Incidencias"),
                                    separator(), item(ITEM25, "Genera Reportes Mensuales"), separator(),
                                    item(REPFALTAS, "Reporte Mensual de Faltas"),
                                    item(REPRETARDOS, "Reporte Mensual de Retardos"),
                                    item(REPEXTRA, "Reporte Mensual de Tiempo Extra"), separator(),
                                    item(ITEM262, "ArchivodeTiempoExtra"), item(ARCHFALTAS, "ArchivodeFaltas"),
                                    submenu("EXTRAS", {item(ITEM26, "Reporte de Incidencias"), item(REPMENS, "RepMens"),
                                                       item(PROCMOV, "ProcMovimientos2"), item(ITEM15, "ProcReports")})}),
                 submenu("&Utilerias", {item(USUARIOS, "Usuarios (Antes)"), item(QUESTRA, "INTERFASE (QUESTRA)"),
                                        item(NOI_DEMO, "INTERFASE A NOI (DEMO)"), separator(),
                                        item(GENERALES, "Generales"), item(PROCUPD, "ProcUpdCHECKINOUT")}),
                 submenu("NOMIPAQ", {item(CONCEPTOS, "Conceptos"), item(PARAMETROS, "Parametros"),
                                     item(NOMINA, "Nomina")}),
                 submenu("QZ", {item(QZ, "QZ")}), item(ACERCADE, "Acerca de")})
          .add(ui::button(BUTTON7, "", {0, 0, 20, 20}).icon("Persona.JPG").tip("TARJETAS de asistencia").inToolbar())
          .add(ui::button(BUTTON11, "", {20, 0, 20, 20}).icon("tarjetas.JPG").tip("LISTADO de asistencia").inToolbar())
          .add(ui::button(BUTTON7_2, "", {40, 0, 20, 20}).icon("RepRes.JPG").tip("Pre-Nómina"_t).inToolbar())
          .add(ui::button(BUTTON12, "Registro", {60, 0, 40, 20}).inToolbar())
          .add(ui::button(BUTTON9_2, "NOI", {100, 0, 30, 20}).inToolbar())
          .add(ui::button(BUTTON4, "", {130, 0, 20, 20}).icon("Resumen.JPG").tip("CONSULTA detalle de Asistencia").inToolbar())
          .add(ui::button(BUTTON14, "Miravel", {150, 0, 40, 20}).hidden().disabled().inToolbar())
          .add(ui::button(BUTTON5, "", {190, 0, 20, 20}).icon("Clientes.ICO").tip("EMPLEADOS").inToolbar())
          .add(ui::button(BUTTON13_2, "", {210, 0, 20, 20}).icon("att.GIF").inToolbar())
          .add(ui::button(BUTTON13, "Utilerias..", {230, 0, 50, 20}).inToolbar())
          .add(ui::button(BUTTON3, "", {280, 0, 20, 20}).icon("salida.JPG").tip("SALIDA").inToolbar())
          .status({"Periodo: 01/03/2026 - 15/03/2026", "Cronalda"});
  Window f(def);
  f.open();
  // The body is empty because no menu item or button has an action here, but the loop must stay:
  // it keeps the procedure, and with it the local Window, alive until accept() returns false.
  while (f.accept()) {
  }
}

// One row of the browse list. The string sizes agree with the column pictures in browseProc, for
// example String<40> with "@s40"; change both together.
struct Concepto {
  String<8> clave;
  String<40> descripcion;
  String<6> naturaleza;
  String<4> concepto;
  String<1> status;
};

// Shows a fixed set of records in a child window with a list, tabs and buttons. The data goes from
// a local array into a queue, and the list is bound to that queue.
void browseProc() {
  Queue<Concepto> q;
  const Concepto rows[] = {
      {"001", "Sueldo", "P", "1", "A"},
      {"002", "Séptimo día"_t, "P", "2", "A"},
      {"010", "Horas extra dobles", "P", "10", "A"},
      {"011", "Horas extra triples", "P", "11", "A"},
      {"020", "Prima dominical", "P", "20", "A"},
      {"021", "Día festivo trabajado"_t, "P", "21", "A"},
      {"030", "Premio de puntualidad", "P", "30", "A"},
      {"031", "Premio de asistencia", "P", "31", "A"},
      {"101", "Faltas injustificadas", "D", "101", "A"},
      {"102", "Retardos acumulados", "D", "102", "A"},
  };
  for (const Concepto& r : rows) q.add(r);
  // The list and the sheet are tied to all four edges so that they follow the resizable window,
  // while most buttons keep their distance from the bottom right corner.
  const unsigned all = AnchorLeft | AnchorTop | AnchorRight | AnchorBottom;
  const unsigned corner = AnchorRight | AnchorBottom;
  // The list and the record buttons lie within the sheet's rectangle but aren't placed in any tab,
  // so they don't belong to a single page. The sheet ends at y 154, and Close and Help sit below
  // it at 158.
  WindowDef def = ui::mdiChild("Browse the PAQCONCEPTOS File", {6, 6, 330, 176})
                      .resizable()
                      .add(ui::list(LIST, {8, 22, 314, 110})
                               .tip("Browsing Records")
                               .column("Clave", "@s8")
                               .column("Descripción"_t, "@s40", 140)
                               .column("Naturaleza", "@s6")
                               .column("Concepto", "@s4")
                               .column("Status", "@s1")
                               .anchored(all))
                      .add(ui::button(SELECT, "&Select", {8, 136, 45, 14}).hidden().anchored(AnchorBottom))
                      .add(ui::button(INSERT, "&Insert", {179, 136, 45, 14}).anchored(corner))
                      .add(ui::button(CHANGE, "&Change", {228, 136, 45, 14}).anchored(corner))
                      .add(ui::button(DELETE, "&Delete", {277, 136, 45, 14}).anchored(corner))
                      .add(ui::sheet(SHEET, {4, 4, 322, 150}).anchored(all))
                      .add(ui::tab(TAB1, "Por Clave").in(SHEET))
                      .add(ui::tab(TAB2, "Por Descripcion").in(SHEET))
                      .add(ui::tab(TAB3, "Por Naturaleza").in(SHEET))
                      .add(ui::button(CLOSE, "Close", {228, 158, 45, 14}).anchored(corner))
                      .add(ui::button(HELP, "Help", {277, 158, 45, 14}).anchored(corner));
  Window w(def);
  // The members are listed in the same order as the column() calls above; reordering only one side
  // would put values under the wrong heading. q is declared before w, so it is destroyed after it.
  w.from(LIST, q, &Concepto::clave, &Concepto::descripcion, &Concepto::naturaleza, &Concepto::concepto,
         &Concepto::status);
  w.open();
  w.setSelected(LIST, 3);
  w.setThumb(LIST, 20);
  // Selection and thumb position are changed after open(), so the window is displayed again before
  // the event loop starts.
  w.display();
  while (w.accept()) {
    // Close is the only button acted on. It posts an event instead of leaving the loop, so the
    // window ends through accept() like the others.
    if (w.event() == Event::Accepted && w.field() == CLOSE) w.post(Event::CloseWindow);
  }
}

// A small child window with five stacked buttons, 16 high and 20 apart, and an icon button below.
// None of the five does anything when pressed.
void toolsProc() {
  WindowDef def = ui::mdiChild("H E R R A M I E N T A S", {350, 10, 150, 150})
                      .menu({ui::item(SALIR, "S A L I R")})
                      .add(ui::button(BITACORA, "Bitácora"_t, {15, 8, 120, 16}))
                      .add(ui::button(INI, "Archivo INI", {15, 28, 120, 16}))
                      .add(ui::button(IMPEXP, "Exportación / Importación"_t, {15, 48, 120, 16}))
                      .add(ui::button(ARCHIVOS, "Mantenimiento de Archivos", {15, 68, 120, 16}))
                      .add(ui::button(PROCESOS, "P r o c e s o s", {15, 88, 120, 16}))
                      .add(ui::button(EXIT, "", {58, 112, 34, 26}).icon("salida.JPG").tip("Salir"));
  Window w(def);
  w.open();
  while (w.accept()) {
    // Both the menu item and the icon button end the window; the test uses the button.
    if (w.event() == Event::Accepted && (w.field() == EXIT || w.field() == SALIR)) w.post(Event::CloseWindow);
  }
}

// Shows a filled-in form. The bound variables are locals declared before the window, so they
// outlive it, and nothing is stored when the form closes.
void formProc() {
  String<8> clave("010");
  String<40> descripcion("Horas extra dobles");
  LONG activo = 1, tipo = 1;
  WindowDef def = ui::dialog("Actualiza Concepto", {0, 0, 230, 146})
                      .centered()
                      .add(ui::prompt(CLAVE + 50, "&Clave:", {10, 12, 50, 10}))
                      .add(ui::entry(CLAVE, "@s8", {70, 10, 50, 12}))
                      .add(ui::prompt(DESCRIPCION + 50, "&Descripción:"_t, {10, 28, 55, 10}))
                      .add(ui::entry(DESCRIPCION, "@s40", {70, 26, 150, 12}))
                      .add(ui::prompt(NATURALEZA + 50, "&Naturaleza:", {10, 44, 55, 10}))
                      .add(ui::dropList(NATURALEZA, {70, 42, 80, 60}).items({"Percepción"_t, "Deducción"_t}))
                      .add(ui::option(GRUPO, "Tipo de cálculo"_t, {10, 62, 210, 28}))
                      .add(ui::radio(PERCEPCION, "Por días"_t, {20, 74, 70, 10}).in(GRUPO))
                      .add(ui::radio(DEDUCCION, "Por horas", {110, 74, 70, 10}).in(GRUPO))
                      .add(ui::check(ACTIVO, "Concepto activo", {10, 98, 100, 10}))
                      .add(ui::line(999, {10, 114, 210, 2}))
                      .add(ui::button(OK_BUTTON, "&Aceptar", {116, 122, 50, 15}).isDefault())
                      .add(ui::button(CANCEL, "&Cancelar", {170, 122, 50, 15}));
  Window w(def);
  w.use(CLAVE, clave);
  w.use(DESCRIPCION, descripcion);
  w.use(ACTIVO, activo);
  // The radio choice is bound through the enclosing group, not through the two radio buttons.
  w.use(GRUPO, tipo);
  w.open();
  // The drop list has no variable bound with use(), so its value is set directly once the window
  // is open.
  w.setValue(NATURALEZA, 1);
  w.display();
  while (w.accept()) {
    if (w.event() == Event::Accepted && (w.field() == OK_BUTTON || w.field() == CANCEL)) w.post(Event::CloseWindow);
  }
}

// Written by the progress window's thread and read by the test's thread while it waits, hence
// atomic.
std::atomic<int> g_percent{0};

// Advances a progress bar to 37 and then holds it there, so that the picture shows a partly
// finished run. The window stays open until Cancel is pressed.
void progressProc() {
  BYTE percent = 0;
  long long slices = 0;
  WindowDef def = ui::dialog("Genera Incidencias", {0, 0, 142, 59})
                      .centered()
                      .timer(1)
                      .add(ui::progress(THERMO, {15, 15, 111, 12}).range(0, 100))
                      .add(ui::string(USERSTR, "", {0, 3, 141, 10}).centered())
                      .add(ui::string(PCT, "0% Completed", {0, 30, 141, 10}).centered())
                      .add(ui::button(PCANCEL, "Cancel", {45, 42, 50, 15}));
  Window w(def);
  w.use(THERMO, percent);
  w.open();
  while (w.accept()) {
    // The counter is tested last, so it advances only on timer events below 37 percent. Every 40th
    // such event adds one: 40 gives 1, 80 gives 2 and 1480 gives 37. The test waits for the same
    // 37, so change both together.
    if (w.event() == Event::Timer && percent < 37 && ++slices % 40 == 0) {
      ++percent;
      g_percent = percent;
      std::string t = std::to_string(percent);
      // Pads the number to three characters, so 7 becomes "  7% Completed" and 37 becomes " 37%
      // Completed". The subtraction is unsigned and relies on the number having at most three
      // digits.
      w.setText(PCT, std::string(3 - t.size(), ' ') + t + "% Completed");
      w.display();
    }
    if (w.event() == Event::Accepted && w.field() == PCANCEL) w.post(Event::CloseWindow);
  }
}

class Screenshots : public ::testing::Test {};

// Opens the windows one after another, waiting for each before taking its picture. The frame comes
// first, as the child windows need it, and it stays open with the browse window behind the later
// ones.
TEST_F(Screenshots, SaveTheDemoWindows) {
  const char* out = std::getenv("TQ_SCREENSHOTS");
  // Skipping returns from the test at once, before any folder or backend is created.
  if (!out) GTEST_SKIP() << "set TQ_SCREENSHOTS=<folder> (scripts/screenshots does)";
  QString dir = QString::fromLocal8Bit(out);
  QDir().mkpath(dir);
  QString icons = dir + "/.icons";
  // QApplication needs argc and argv to remain valid for as long as it exists, so they are static.
  // The name is a writable array because argv holds char pointers, not const ones.
  static int argc = 1;
  static char name[] = "tq";
  static char* argv[] = {name, nullptr};
  auto be = makeQtBackend(argc, argv);
  QDir().mkpath(icons);
  // Drawing text with QPainter needs a Qt application object for its fonts, so this comes after
  // makeQtBackend. It also has to precede the first window, which looks up its icons by name.
  makeIcons(icons);
  setImageFolders({icons.toStdString()});
  setBackend(be);
  auto path = [&](const char* file) { return (dir + "/" + file).toStdString(); };
  // Pumps events until the window exists and all is idle, for up to 5 seconds. It returns 0 if the
  // window was never found; a window that is found but not idle in time still gives its handle, so
  // the asserts below check only that it exists.
  auto wait = [](std::string_view caption) {
    WindowHandle h = 0;
    qtui::pumpUntil([&] { return (h = qtui::find(caption)) && allIdle(); }, 5s);
    qtui::pump(150ms);  // let layouts and paints settle
    return h;
  };

  START(frameProc, 0, "MAIN");
  WindowHandle frame = wait("Cronalda");
  ASSERT_NE(frame, 0u);
  START(browseProc, 50000, "BROWSECONCEPTOS");
  WindowHandle browse = wait("Browse the PAQCONCEPTOS File");
  ASSERT_NE(browse, 0u);
  // The frame picture is taken only now so that it includes the browse window.
  EXPECT_TRUE(qtui::grabScreen(path("frame.png")));

  ASSERT_TRUE(qtui::openMenu(frame, "VELTRA"));
  qtui::pump(150ms);
  EXPECT_TRUE(qtui::grabScreen(path("menu.png")));
  qtui::openMenu(frame, "");
  qtui::pump(50ms);

  START(toolsProc, 0, "TOOLS");
  WindowHandle tools = wait("H E R R A M I E N T A S");
  ASSERT_NE(tools, 0u);
  EXPECT_TRUE(qtui::grabScreen(path("tools.png")));
  // Saved twice: once as the whole screen and once as the window alone.
  EXPECT_TRUE(qtui::grab(tools, path("tools-window.png")));
  qtui::press(tools, EXIT);

  START(formProc, 0, "FORM");
  WindowHandle form = wait("Actualiza Concepto");
  ASSERT_NE(form, 0u);
  EXPECT_TRUE(qtui::grabScreen(path("dialog.png")));
  qtui::press(form, CANCEL);

  START(progressProc, 0, "PROCESS");
  WindowHandle prog = wait("Genera Incidencias");
  ASSERT_NE(prog, 0u);
  // The wait is capped at 10 seconds and isn't asserted, so the picture shows whatever percentage
  // was reached.
  qtui::pumpUntil([] { return g_percent >= 37; }, 10s);
  // The percentage is published before the new text is displayed, so a little more pumping lets
  // the window catch up.
  qtui::pump(100ms);
  EXPECT_TRUE(qtui::grabScreen(path("progress.png")));
  EXPECT_TRUE(qtui::grab(prog, path("progress-window.png")));
  qtui::press(prog, PCANCEL);

  std::atomic<unsigned> answer{0};
  // The message box waits for its answer, so it gets a thread of its own while this one keeps
  // pumping and takes the picture. The lambda writes to answer by reference, so its thread has to
  // be joined before this function returns.
  START([&] {
    answer = MESSAGE(
        "¿Desea iniciar el proceso de asistencia del periodo?\n"_t
        "Se reemplazan los resúmenes del periodo actual."_t,
        "Proceso de asistencia", BoxIcon::Question, BUTTON_YES | BUTTON_NO, BUTTON_NO);
  },
        0, "BOX");
  WindowHandle box = wait("Proceso de asistencia");
  ASSERT_NE(box, 0u);
  EXPECT_TRUE(qtui::grabScreen(path("message.png")));
  qtui::answer(box, "No");

  // closeDown runs on a helper thread because the windows need this thread to keep pumping events
  // while they close. Pumping may last 6 seconds, one more than closeDown's own limit.
  std::thread closer([] { closeDown(5s); });
  qtui::pumpUntil([] { return threadCount() == 0; }, 6s);
  closer.join();
  joinAllThreads();
  // The backend is removed last, after the window threads have been joined, since they use it
  // while running.
  setBackend(nullptr);
}

}  // namespace
}  // namespace tq
