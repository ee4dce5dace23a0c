// The attendance cards over a small installation seeded through the file layer: the card's
// header, company block, employee line, column titles under each switch, one line per day in
// date order, the absence text, the legal text, the page number; the DBF copy read back through
// shapelib; the parameter window, the employee range, the log, a read error and two runs at once.
#include <gtest/gtest.h>
#include <shapefil.h>
#include <sqlite3.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "preview_support.h"
#include "data/globals.h"
#include "data/dictionary.h"
#include "data/globals.h"
#include "reports/reports.h"
#include "runtime/core/datetime.h"
#include "runtime/core/error.h"
#include "runtime/files/share.h"
#include "runtime/os/clock.h"
#include "runtime/os/path.h"
#include "runtime/report/pdf.h"
#include "runtime/report/preview.h"
#include "runtime/report/print.h"
#include "runtime/ui/backend.h"
#include "runtime/ui/headless/headless.h"
#include "runtime/ui/thread.h"
#include "shell/log.h"
#include "tests/program/box_recorder.h"
#include "runtime/core/literal.h"

namespace tq {
namespace {

using testing::crlfLines;
using testing::readAll;
using testing::RecordBoxes;
using testing::TempFolder;

// Keeps the day rows short. It serves for clock times and lengths alike: t(8, 20) is an arrival,
// t(0, 20) twenty minutes of delay.
Time t(int h, int m) { return makeTime(h, m); }

// One day record: the first slot's schedule, punches and results.
struct Dia {
  long emp;
  Date fecha;
  // Zero stands for no punch, which prints blank; an absent day leaves both at zero.
  Time entrada = 0, salida = 0;
  Time retardo = 0, anticipo = 0, extra = 0, trabajado = 0, jornada = 0;
  // "S" marks the day as absent. The card then prints the absence text, while the DBF keeps the
  // "S" itself.
  const char* falta = "";
  // Punches outside the schedule, read two by two: the first pair fills the first two columns and
  // their difference goes in DIF1.
  std::vector<Time> invalidos = {};
  const char* excepcion = "";
};

// Gives the texts of one named item from top to bottom. Blank items are not among them, so the
// size tells on how many days the item printed.
std::vector<std::string> column(const PageImage& p, std::string_view name) {
  std::vector<std::string> out;
  for (const PageText* x : p.inReadingOrder())
    if (x->name == name) out.push_back(x->text);
  return out;
}
std::string single(const PageImage& p, std::string_view name) {
  auto c = column(p, name);
  return c.size() == 1 ? c[0] : c.empty() ? std::string("<none>")
                                          : "<" + std::to_string(c.size()) + " texts>";
}

// The DBF copy as shapelib reads it: one map of column name to text per row.
std::vector<std::map<std::string, std::string>> readDbf(const std::string& path) {
  std::vector<std::map<std::string, std::string>> rows;
  DBFHandle h = DBFOpen(path.c_str(), "rb");
  // A file that cannot be opened gives no rows, the same result as an empty DBF. A test that must
  // tell the two apart checks that the file exists.
  if (!h) return rows;
  int fields = DBFGetFieldCount(h);
  for (int r = 0; r < DBFGetRecordCount(h); ++r) {
    std::map<std::string, std::string> row;
    for (int f = 0; f < fields; ++f) {
      // Room for the longest field name shapelib returns plus its closing zero.
      char name[12] = {};
      DBFGetFieldInfo(h, f, name, nullptr, nullptr);
      // shapelib returns a pointer into a buffer that its next read reuses, so the text is copied
      // at once. DBF text is padded with blanks to the field's width; the loop below takes them
      // off.
      std::string v = DBFReadStringAttribute(h, r, f);
      while (!v.empty() && v.back() == ' ') v.pop_back();
      row[name] = v;
    }
    rows.push_back(row);
  }
  DBFClose(h);
  return rows;
}

// A small installation in a temporary folder: one company, two employees, a fixed clock and a log.
// The days are left to each test, which seeds them before starting the report. The report runs on
// its own thread and the test answers its windows through the driver.
class Tarjetas : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("TQ_PWHASH_LIMITS", "min", 1);
    be = std::make_shared<HeadlessBackend>();
    setBackend(be);
    drv = std::make_unique<Driver>(be);
    drv->setTimeout(std::chrono::seconds(20));
    boxes = std::make_unique<RecordBoxes>();
    // The report writes Tarjetas.dbf into this folder, so it has to exist before a run.
    std::filesystem::create_directories(dir.path / "Data");
    setWorkingFolder(dir.path.string());
    clearGlobals();
    // Set after clearGlobals(), which would empty them, and before buildFileNames().
    GLO.FIL = ".";
    GLO.DAT = ".\\Data";
    buildFileNames();
    // The range 1 to 14 March covers all the days the tests seed, so no row is left out because of
    // its date.
    GLO.FECINI = DATE(3, 1, 2026);   // a Sunday
    GLO.FECFIN = DATE(3, 14, 2026);  // a Saturday
    GLO.PROCESO = "";
    // LogLinesOfARun expects this text back in the line about creating the card file.
    GLO.NAME = ".\\Data\\RESUMEN.CSV";
    // Keeps a run the same whatever day the tests are run on; TearDown gives the real clock back.
    setFixedClock(DATE(3, 20, 2026), makeTime(9, 15));
    setLogPath(".\\LOGTQ.TXT");
    W("INICIA", "", "", 0);
    clearPrintedJobs();
    // The seeding goes through the file layer, so it has to follow the working folder and the file
    // names.
    seedCompanies();
    seedEmployees();
  }
  // Waits for the report and joins its threads before closing files and dropping the backend they
  // use. The clock and the log path hold for the whole process, so they are reset here as well.
  void TearDown() override {
    drv->waitEnd();
    joinAllThreads();
    for (files::File* f : files::dictionary())
      if (f->isOpen()) f->close();
    files::endThread();
    boxes.reset();
    setBackend(nullptr);
    resetClock();
    setLogPath("");
    clearGlobals();
  }

  // Company 1 is the only one on file. Employee 200 belongs to company 9 and so has no company
  // record to print.
  void seedCompanies() {
    files::CREATE(files::GENERALES);
    files::OPEN(files::GENERALES, files::Exclusive);
    ASSERT_EQ(ERRORCODE(), 0) << ERROR();
    GEN = GENERALES_RECORD{};
    GEN.EMPRESA = 1;
    GEN.RFC = "MAQ850101AB1";
    GEN.RAZONSOCIAL = "MAQUILADORA DEL NORTE S.A. DE C.V.";
    GEN.DIR1 = "AV. INDUSTRIAL 1450";
    GEN.DIR2 = "PARQUE INDUSTRIAL SUR";
    GEN.CP = "64000";
    GEN.CIUDAD = "MONTERREY";
    GEN.ESTADO = "NUEVO LEON";
    files::ADD(files::GENERALES);
    ASSERT_EQ(ERRORCODE(), 0) << ERROR();
    files::CLOSE(files::GENERALES);
  }
  void seedEmployees() {
    files::CREATE(files::EMPLEADO);
    files::OPEN(files::EMPLEADO, files::Exclusive);
    ASSERT_EQ(ERRORCODE(), 0) << ERROR();
    struct E {
      long emp;
      SHORT empresa;
      const char *nombres, *paterno, *materno, *depto;
    };
    // The department of employee 100 is longer than the card's column on purpose: only "PRODUCCION
    // Y ENSAMBL", 20 characters, is expected on the card.
    for (const E& e : {E{100, 1, "JUAN", "PEREZ", "LOPEZ", "PRODUCCION Y ENSAMBLE FINAL"},
                       E{200, 9, "ANA", "RUIZ", "SOTO", "ALMACEN"}}) {
      EMP = EMPLEADO_RECORD{};
      EMP.EMP = static_cast<std::int64_t>(e.emp);
      EMP.EMPRESA = e.empresa;
      EMP.NOMBRES = e.nombres;
      EMP.NOMAPELLIDOPATERNO = e.paterno;
      EMP.NOMAPELLIDOMATERNO = e.materno;
      EMP.DEPTO = e.depto;
      files::ADD(files::EMPLEADO);
      ASSERT_EQ(ERRORCODE(), 0) << ERROR();
    }
    files::CLOSE(files::EMPLEADO);
  }
  // Writes the rows in the order given, not by date. SetUp does not create this file, so each test
  // calls this before start(). All days get the timetable MATUTINO and a schedule of 8:00 to
  // 17:00.
  void seedDays(const std::vector<Dia>& dias) {
    files::CREATE(files::RESUMEN);
    files::OPEN(files::RESUMEN, files::Exclusive);
    ASSERT_EQ(ERRORCODE(), 0) << ERROR();
    for (const Dia& d : dias) {
      // An empty record first, so that punches of the previous day do not stay in the slots this
      // one leaves unset.
      RES = RESUMEN_RECORD{};
      RES.EMP = static_cast<std::int64_t>(d.emp);
      RES.FECHA = d.fecha;
      // Differs from the department in the employee record, which shows where each output takes it
      // from: the card prints the employee's, the DBF holds "DEPTO 100".
      RES.DEPTO = "DEPTO " + std::to_string(d.emp);
      RES.TIMETABLE = "MATUTINO";
      // The record's arrays count from 1, and only the first slot is filled.
      RES.ENTRA[1] = t(8, 0);
      RES.SALE[1] = t(17, 0);
      RES.ENTRADA[1] = d.entrada;
      RES.SALIDA[1] = d.salida;
      RES.RETARDO[1] = d.retardo;
      RES.ANTICIPO[1] = d.anticipo;
      RES.TIEMPOEXTRA[1] = d.extra;
      RES.TIEMPOTRABAJADO[1] = d.trabajado;
      RES.JORNADA[1] = d.jornada;
      RES.FALTA[1] = d.falta;
      RES.EXCEPCION[1] = d.excepcion;
      // Shifts from the vector's 0 to the record's 1: {12:00, 12:45} goes to INVALIDOS[1] and
      // INVALIDOS[2].
      for (std::size_t i = 0; i < d.invalidos.size(); ++i) RES.INVALIDOS[i + 1] = d.invalidos[i];
      files::ADD(files::RESUMEN);
      ASSERT_EQ(ERRORCODE(), 0) << ERROR();
    }
    files::CLOSE(files::RESUMEN);
  }
  // Employee 100: three days written out of date order, one late with overtime and a pair of
  // out-of-schedule punches, one absent; employee 200 (company without a record): one day.
  void seedStandard() {
    // Printed by employee and date, these rows come out as 2, 3 and 4 March of employee 100 and
    // then 2 March of employee 200. That is also their order in the DBF, so rows[0] is the late
    // day, rows[1] the absence, rows[2] the day with the extra punches and rows[3] employee 200.
    seedDays({
        {100, DATE(3, 4, 2026), t(8, 0), t(17, 0), 0, 0, 0, t(9, 0), t(9, 0), "", {t(12, 0), t(12, 45)}},
        {200, DATE(3, 2, 2026), t(7, 55), t(17, 5), 0, 0, 0, t(9, 10), t(9, 0)},
        {100, DATE(3, 2, 2026), t(8, 20), t(18, 30), t(0, 20), 0, t(1, 30), t(10, 10), t(9, 0), "", {}, "PERMISO"},
        {100, DATE(3, 3, 2026), 0, 0, 0, 0, 0, 0, t(9, 0), "S"},
    });
  }
  // Replaces the whole file. The stream is a temporary, so it is flushed and closed when the
  // statement ends, before a report can read it. A test that does not call this runs on the
  // defaults.
  void writeIni(const std::string& text) { std::ofstream(dir / "ortavel.ini", std::ios::binary) << text; }

  // Comes back while the report is still running. The flag turns true only once the report has
  // returned, however it ended.
  void start() {
    START([this] {
      REPORTTARJETAS();
      done = true;
    });
  }
  // Starts the cards, presses OK in "A procesar" and returns the preview's pages.
  std::vector<std::shared_ptr<const PageImage>> runToPreview(std::function<void()> inWindow = {}) {
    // An empty result means that a window did not come or a button could not be pressed, so
    // callers check the page count before they index.
    start();
    if (!drv->waitWindow("A procesar")) return {};
    // Runs while the parameter window is open and before OK, so changes made here count for this
    // run.
    if (inWindow) inWindow();
    if (!drv->press("A procesar", "OKBUTTON")) return {};
    return previewAll();
  }
  std::vector<std::shared_ptr<const PageImage>> previewAll() { return previewAllPages(*drv); }
  // Ends the report without printing. It has to come before the DBF is read, because the report
  // keeps that file open while its preview shows.
  void exitPreview() {
    ASSERT_TRUE(drv->press("Report Preview", "E&xit"));
    ASSERT_TRUE(drv->waitEnd()) << drv->dump();
  }
  std::string dbfPath() const { return (dir.path / "Data" / "Tarjetas.dbf").string(); }
  std::vector<std::string> logLines() {
    std::vector<std::string> out;
    auto lines = crlfLines(readAll(dir / "LOGTQ.TXT"));
    // Leaves out the log's first line and the first 15 characters of the others, so that tests
    // compare the text alone. A shorter line is kept whole, since substr would throw on it.
    for (std::size_t i = 1; i < lines.size(); ++i) out.push_back(lines[i].size() >= 15 ? lines[i].substr(15) : lines[i]);
    return out;
  }

  // Declared first and so destroyed last, after the driver and the backend.
  TempFolder dir;
  std::shared_ptr<HeadlessBackend> be;
  std::unique_ptr<Driver> drv;
  std::unique_ptr<RecordBoxes> boxes;
  std::atomic<bool> done{false};
};

TEST_F(Tarjetas, CardOfOneEmployeeHeaderCompanyDaysLegalTextAndPage) {
  seedStandard();
  auto pages = runToPreview();
  // One card per employee, each starting a page of its own.
  ASSERT_EQ(pages.size(), 2u) << drv->error() << drv->dump();
  const PageImage& p = *pages[0];

  EXPECT_NE(p.find("*** TARJETA DE ASISTENCIA ***"), nullptr) << p.dump();
  // The header prints the year with two digits, the day lines further down with four.
  EXPECT_EQ(single(p, "GLO:FECINI"), "01/03/26");
  EXPECT_EQ(single(p, "GLO:DIASEM1"), "DOMINGO");
  EXPECT_EQ(single(p, "GLO:FECFIN"), "14/03/26");
  EXPECT_EQ(single(p, "GLO:DIASEM2"), "SABADO");
  EXPECT_NE(p.find("DEL: "), nullptr);
  EXPECT_NE(p.find("AL:"), nullptr);

  EXPECT_EQ(single(p, "GEN:RAZONSOCIAL"), "MAQUILADORA DEL NORTE S.A. DE C.V.");
  EXPECT_EQ(single(p, "GEN:RFC"), "MAQ850101AB1");
  EXPECT_EQ(single(p, "GEN:DIR1"), "AV. INDUSTRIAL 1450");
  EXPECT_EQ(single(p, "GEN:DIR2"), "PARQUE INDUSTRIAL SUR");
  EXPECT_NE(p.find("C.P."), nullptr);
  EXPECT_EQ(single(p, "GEN:CP"), "64000");
  EXPECT_EQ(single(p, "GEN:CIUDAD"), "MONTERREY");
  EXPECT_EQ(single(p, "GEN:ESTADO"), "NUEVO LEON");

  EXPECT_EQ(single(p, "RES:EMP"), "100");
  EXPECT_EQ(single(p, "LOC:NOMBRE"), "JUAN PEREZ LOPEZ");
  EXPECT_EQ(single(p, "EMP:DEPTO"), "PRODUCCION Y ENSAMBL") << "the first 20 characters";

  for (const char* title : {"Entrada", "Salida", "Anticipada", "Retardo"}) EXPECT_NE(p.find(title), nullptr) << title;

  // One line per day, in date order although written out of it.
  EXPECT_EQ(column(p, "RES:FECHA"), (std::vector<std::string>{"02/03/2026", "03/03/2026", "04/03/2026"}));
  EXPECT_EQ(column(p, "DIA"), (std::vector<std::string>{"LUNES", "MARTES", "MIERCOLES"}));
  EXPECT_EQ(column(p, "RES:TIMETABLE").size(), 3u);
  EXPECT_EQ(column(p, "RES:ENTRA"), (std::vector<std::string>{"8:00", "8:00", "8:00"}));
  EXPECT_EQ(column(p, "RES:ENTRADA"), (std::vector<std::string>{"8:20", "8:00"})) << "the absent day is blank";
  EXPECT_EQ(column(p, "RES:SALIDA"), (std::vector<std::string>{"18:30", "17:00"}));
  // One entry for three days: arriving at 8:20 against 8:00 gives 0:20, and a zero delay prints
  // blank.
  EXPECT_EQ(column(p, "RES:RETARDO"), (std::vector<std::string>{"0:20"}));
  EXPECT_EQ(column(p, "RES:EXCEPCION"), (std::vector<std::string>{"PERMISO"}));
  EXPECT_EQ(column(p, "FALTA"), (std::vector<std::string>{" FALTA"})) << "the absence text on its day only";
  const PageText* falta = p.find(" FALTA");
  ASSERT_NE(falta, nullptr);
  // The leftmost text on the same line is the date, which ties the absence text to 3 March.
  EXPECT_EQ(p.row(falta->y).front()->text, "03/03/2026");

  // The punches 12:00 and 12:45 of the 4th, and their length; the other pairs stay blank.
  EXPECT_EQ(column(p, "RES:INVALIDOS1"), (std::vector<std::string>{"12:00"}));
  EXPECT_EQ(column(p, "RES:INVALIDOS2"), (std::vector<std::string>{"12:45"}));
  EXPECT_EQ(column(p, "DIF1"), (std::vector<std::string>{"0:45"}));
  for (const char* blank : {"DIF2", "DIF3", "DIF4", "RES:INVALIDOS3"}) EXPECT_TRUE(column(p, blank).empty()) << blank;

  // Legal text, signature and page number under the days.
  const PageText* leyenda = p.find(kLeyendaTarjeta);
  ASSERT_NE(leyenda, nullptr) << p.dump();
  EXPECT_GT(leyenda->y, p.find("04/03/2026")->y);
  EXPECT_NE(p.find("*** NOMBRE y Firma del trabajador  ***"), nullptr);
  EXPECT_NE(p.find("Página    1"_t), nullptr) << p.dump();
  // Everything inside the page.
  for (const PageText& x : p.texts) {
    // No text may reach into the 400 units at the left or right edge.
    EXPECT_GE(x.x, 400) << x.text;
    EXPECT_LE(x.x + x.w, p.width - 400) << x.text;
  }

  // Page 2: employee 200, whose company has no record: a blank company block, not company 1's.
  const PageImage& q = *pages[1];
  EXPECT_EQ(single(q, "RES:EMP"), "200");
  EXPECT_EQ(single(q, "LOC:NOMBRE"), "ANA RUIZ SOTO");
  for (const char* g : {"GEN:RAZONSOCIAL", "GEN:RFC", "GEN:DIR1", "GEN:DIR2", "GEN:CP", "GEN:CIUDAD", "GEN:ESTADO"})
    EXPECT_TRUE(column(q, g).empty()) << g << ": " << single(q, g);
  EXPECT_EQ(column(q, "RES:FECHA"), (std::vector<std::string>{"02/03/2026"}));
  EXPECT_NE(q.find("Página    2"_t), nullptr);
  EXPECT_NE(q.find(kLeyendaTarjeta), nullptr);

  exitPreview();
  EXPECT_TRUE(printedJobs().empty());
  // Each file's use count must be back at zero, which shows that the report gave up all three.
  for (auto* used : {&EMPLEADO_USED, &GENERALES_USED, &RESUMEN_USED}) EXPECT_EQ(used->load(), 0);
  EXPECT_FALSE(files::RESUMEN.isOpen());

  // The DBF copy: one row per printed day, in the order printed, every column as text.
  auto rows = readDbf(dbfPath());
  // Three days of employee 100 and one of employee 200, read only now that the preview is closed.
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0]["EMPLEADO"], "100");
  EXPECT_EQ(rows[0]["NOMBRE"], "JUAN PEREZ LOPEZ");
  // Two-digit year here, although the day line on the card has four.
  EXPECT_EQ(rows[0]["FECHA"], "02/03/26");
  EXPECT_EQ(rows[0]["ENTRA"], "8:00");
  EXPECT_EQ(rows[0]["ENTRADA"], "8:20");
  EXPECT_EQ(rows[0]["SALIDA"], "18:30");
  EXPECT_EQ(rows[0]["HORARIO"], "MATUTINO");
  EXPECT_EQ(rows[0]["EXCEP"], "PERMISO");
  EXPECT_EQ(rows[0]["RETARDO"], "0:20");
  // Only this picture fills the hour with a zero; the card shows the same overtime as 1:30, and
  // arrival above is 8:20.
  EXPECT_EQ(rows[0]["TPOEXTRA"], "01:30") << "hours zero-filled";
  EXPECT_EQ(rows[0]["TPOTRAB"], "10:10");
  EXPECT_EQ(rows[0]["DEPTO"], "DEPTO 100");
  EXPECT_EQ(rows[1]["FECHA"], "03/03/26");
  // The map is keyed by the exact column name, and the DBF mixes its case: "Falta", "Inv1" and
  // "Dif1" beside "ENTRADA".
  EXPECT_EQ(rows[1]["Falta"], "S");
  EXPECT_EQ(rows[1]["ENTRADA"], "");
  EXPECT_EQ(rows[2]["Inv1"], "12:00");
  EXPECT_EQ(rows[2]["Inv2"], "12:45");
  EXPECT_EQ(rows[2]["Dif1"], "0:45");
  EXPECT_EQ(rows[2]["Dif2"], "");
  EXPECT_EQ(rows[3]["EMPLEADO"], "200");
}

// One run of the switch test: the INI it starts from, the ticks then changed in the window, and
// what the card must show. The ticks come later and win over the INI.
struct SwitchCase {
  const char* label;
  const char* ini;                                  // [Parameters] lines
  std::vector<std::pair<const char*, bool>> ticks;  // changed in the parameter window
  bool te, ht, jornada, fdh;                        // expected on the card
};

// A timetable or exception name too long for its column goes on under the day: every character
// prints, split at a blank where there is one, and a short one keeps its single line.
TEST_F(Tarjetas, LongTimetableAndExceptionNamesWrapUnderTheDay) {
  // The exception has no blank to split at, so it has to break inside the word; PERMISO fits and
  // must not get a second line.
  seedDays({{100, DATE(3, 2, 2026), t(8, 0), t(17, 0), 0, 0, 0, 0, 0, "", {}, "MMMMMMMMMMMMMMMMMMMW"},
            {100, DATE(3, 3, 2026), t(8, 0), t(17, 0), 0, 0, 0, 0, 0, "", {}, "PERMISO"}});
  // seedDays() gives the same timetable to all days, so the first record is rewritten here. SET
  // and NEXT read from the start of the file, which makes it 2 March, and PUT writes back the
  // record just read.
  files::OPEN(files::RESUMEN, files::Exclusive);
  files::SET(files::RESUMEN);
  files::NEXT(files::RESUMEN);
  ASSERT_EQ(ERRORCODE(), 0) << ERROR();
  RES.TIMETABLE = "TURNO MIXTO NOCTURNO";
  files::PUT(files::RESUMEN);
  ASSERT_EQ(ERRORCODE(), 0) << ERROR();
  files::CLOSE(files::RESUMEN);
  auto pages = runToPreview();
  ASSERT_EQ(pages.size(), 1u);
  const PageImage& p = *pages[0];
  std::vector<std::string> horario = column(p, "RES:TIMETABLE"), resto = column(p, "RES:TIMETABLE2");
  ASSERT_EQ(horario.size(), 2u);
  ASSERT_EQ(resto.size(), 1u);
  // The break falls on a blank that is not printed, so it is put back to compare the full name.
  EXPECT_EQ(horario[0] + " " + resto[0], "TURNO MIXTO NOCTURNO");
  EXPECT_EQ(horario[1], "MATUTINO");
  std::vector<std::string> exc = column(p, "RES:EXCEPCION"), excResto = column(p, "RES:EXCEPCION2");
  ASSERT_EQ(exc.size(), 2u);
  ASSERT_EQ(excResto.size(), 1u);
  // Split inside a word, so the two parts join with nothing between them.
  EXPECT_EQ(exc[0] + excResto[0], "MMMMMMMMMMMMMMMMMMMW");
  EXPECT_EQ(exc[1], "PERMISO");
  // The rest sits on the line under its day, above the next day.
  const PageText* primero = p.find(horario[0]);
  const PageText* debajo = p.find(resto[0]);
  const PageText* siguiente = p.find("03/03/2026");
  ASSERT_TRUE(primero && debajo && siguiente);
  EXPECT_GT(debajo->y, primero->y);
  EXPECT_LT(debajo->y, siguiente->y);
  exitPreview();
}

TEST_F(Tarjetas, ColumnTitlesAndColumnsFollowEachSwitch) {
  // The first case pins the defaults: with no keys in the INI, only the shift column is off. The
  // last starts from those defaults and changes three of them in the window.
  const std::vector<SwitchCase> cases = {
      {"defaults", "", {}, true, true, false, true},
      {"all off in the INI", "ConTE=N\nConHT=N\nConJornada=N\nConMovimientosFH=N\n", {}, false, false, false, false},
      {"all on in the INI", "ConTE=S\nConHT=S\nConJornada=S\nConMovimientosFH=S\nTitFdH=Fuera Hor\n", {}, true, true, true, true},
      {"changed in the window",
       "",
       {{"PAR:CONTE", false}, {"PAR:CONMOVIMIENTOSFH", false}, {"PAR:CONJORNADA", true}},
       false,
       true,
       true,
       false},
  };
  // Seeded once for all the cases; each run reads the same days and writes the DBF anew.
  seedStandard();
  for (const SwitchCase& c : cases) {
    SCOPED_TRACE(c.label);
    // Written again for each case, even without keys, so that the switches of the previous one do
    // not stay.
    writeIni(std::string("[Parameters]\n") + c.ini);
    auto pages = runToPreview([&] {
      // Looked at before the ticks below are changed, so it sees what the window loaded. Without
      // the key the switch counts as on.
      const bool iniTe = std::string(c.ini).find("ConTE=N") == std::string::npos;
      auto box = drv->find("A procesar");
      ASSERT_TRUE(box);
      for (const ControlState& ctl : box->state.controls)
        if (ctl.name == "PAR:CONTE") {
          EXPECT_EQ(ctl.number, iniTe ? 1 : 0) << "the window shows the INI's switch";
        }
      // ASSERT returns from the lambda only; the run goes on to OK, and the checks on the card
      // come after it.
      for (auto& [name, tick] : c.ticks) ASSERT_TRUE(drv->check("A procesar", name, tick)) << drv->error();
    });
    ASSERT_EQ(pages.size(), 2u) << drv->error();
    const PageImage& p = *pages[0];
    EXPECT_EQ(p.find("TieExt") != nullptr, c.te) << p.dump();
    EXPECT_EQ(p.find("TieTra") != nullptr, c.ht);
    EXPECT_EQ(p.find("Jornada") != nullptr, c.jornada);
    // The title is looked up by its first eight characters, "Fuera Ho" for "Fuera Hor"; without
    // the key the default MovFdH applies.
    const std::string fdhTitle = std::string(c.ini).find("TitFdH") != std::string::npos ? "Fuera Ho" : "MovFdH";
    EXPECT_EQ(p.find(fdhTitle) != nullptr, c.fdh);
    // The counts follow employee 100's three days: one has overtime, two have worked time because
    // the absent day is blank, all three have a shift length, and one has punches outside the
    // schedule.
    EXPECT_EQ(column(p, "RES:TIEMPOEXTRA").size(), c.te ? 1u : 0u);
    EXPECT_EQ(column(p, "RES:TIEMPOTRABAJADO").size(), c.ht ? 2u : 0u);
    EXPECT_EQ(column(p, "RES:JORNADA").size(), c.jornada ? 3u : 0u);
    EXPECT_EQ(column(p, "RES:INVALIDOS1").size(), c.fdh ? 1u : 0u);
    EXPECT_EQ(column(p, "DIF1").size(), c.fdh ? 1u : 0u);
    // The columns that never switch.
    EXPECT_EQ(column(p, "RES:ENTRADA").size(), 2u);
    EXPECT_NE(p.find("Anticipada"), nullptr);
    // Closes the run before its DBF is read, and before the next case, which has to replace that
    // file.
    exitPreview();
    // The DBF holds every column whatever the switches.
    auto rows = readDbf(dbfPath());
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0]["TPOEXTRA"], "01:30");
    EXPECT_EQ(rows[0]["TPOTRAB"], "10:10");
    EXPECT_EQ(rows[2]["Inv1"], "12:00");
    EXPECT_EQ(rows[2]["Dif1"], "0:45");
    // count() and not the index operator, which would add the missing column and return an empty
    // text.
    EXPECT_EQ(rows[0].count("JORNADA"), 0u) << "the DBF has no shift column";
  }
}

TEST_F(Tarjetas, AbsenceTextAndLegalTextComeFromTheIni) {
  seedStandard();
  // The quotes keep the blanks around the value when it is read.
  writeIni("[Parameters]\nTitAusente=\"  AUSENTE  \"\nIndicacionLegal=RECIBI MI TARJETA\nConNombreyFirma=N\n");
  auto pages = runToPreview();
  ASSERT_FALSE(pages.empty()) << drv->error();
  const PageImage& p = *pages[0];
  // The leading blanks reach the card; the trailing ones are gone.
  EXPECT_EQ(column(p, "FALTA"), (std::vector<std::string>{"  AUSENTE"}));
  EXPECT_EQ(single(p, "PAR:LEYENDA"), "RECIBI MI TARJETA");
  EXPECT_EQ(p.find("*** NOMBRE y Firma del trabajador  ***"), nullptr) << "the signature block is switched off";
  exitPreview();
  // The legal text stays out of the log; the seven settings go in.
  auto log = logLines();
  int lee = 0;
  for (const std::string& l : log) {
    // Checked on every line, so the legal text may not turn up anywhere in the log.
    EXPECT_EQ(l.find("RECIBI"), std::string::npos) << l;
    // rfind with position 0 tests whether the line starts with this text.
    if (l.rfind("Lee,ORTAVELIni,", 0) == 0) ++lee;
  }
  EXPECT_EQ(lee, 7);
}

TEST_F(Tarjetas, LogLinesOfARun) {
  seedStandard();
  runToPreview();
  exitPreview();
  // The whole log of a run with default settings, compared line by line, so an extra line or a
  // changed order fails too. The blanks inside the lines are part of the text.
  const std::vector<std::string> want = {
      ",,",
      "ReportTarjetas,Inicia,",
      "Lee,ORTAVELIni,par:ConTE        = S",
      "Lee,ORTAVELIni,par:ConHT        = S",
      "Lee,ORTAVELIni,par:TitFdH       =  MovFdH",
      "Lee,ORTAVELIni,par:ConJornada   = N",
      "Lee,ORTAVELIni,Par:TitAusente   =  FALTA",
      "Lee,ORTAVELIni,Par:ConMovimientosFH = S",
      "Lee,ORTAVELIni,Par:ConNombreyFirma  = S",
      "ReportTarjetas,Borra y crea archivo de tarjetas., Glo:Name = .\\Data\\RESUMEN.CSV",
      "ReportTarjetas,TerminaProceso,Glo:FecIni = 01/03/2026",
      "ReportTarjetas,TerminaProceso,Glo:FecFin = 14/03/2026",
      "ReportTarjetas,TerminaProceso,",
      ",,",
  };
  EXPECT_EQ(logLines(), want);
  // SetUp empties this field; the report leaves its own name in it after it ends.
  EXPECT_EQ(GLO.PROCESO.clip(), "ReportTarjetas");
}

TEST_F(Tarjetas, EmployeeRange) {
  seedStandard();
  struct RangeCase {
    const char *ini, *fin;
    std::vector<std::string> emps;  // one per card, in order
  };
  // A zero at the end means no upper limit: 150 to 0 still gives employee 200, and 0 to 0 gives
  // both. A start above the end, 200 to 100, selects nobody and is not turned round.
  for (const RangeCase& c : {RangeCase{"0", "0", {"100", "200"}}, RangeCase{"150", "0", {"200"}},
                             RangeCase{"100", "100", {"100"}}, RangeCase{"200", "100", {}}}) {
    SCOPED_TRACE(std::string(c.ini) + ".." + c.fin);
    // Still true from the previous case, so it is cleared before the next run.
    done = false;
    start();
    ASSERT_TRUE(drv->waitWindow("A procesar"));
    ASSERT_TRUE(drv->type("A procesar", "EMPINI", c.ini));
    ASSERT_TRUE(drv->type("A procesar", "EMPFIN", c.fin));
    ASSERT_TRUE(drv->press("A procesar", "OKBUTTON"));
    if (c.emps.empty()) {
      ASSERT_TRUE(drv->waitEnd());
      EXPECT_TRUE(done);
      EXPECT_FALSE(drv->find("Report Preview")) << "no preview";
      // The case before this one wrote the three days of employee 100; none of them may be left.
      EXPECT_EQ(readDbf(dbfPath()).size(), 0u);
      continue;
    }
    auto pages = previewAll();
    std::vector<std::string> cards;
    for (const auto& p : pages)
      for (const std::string& e : column(*p, "RES:EMP")) cards.push_back(e);
    EXPECT_EQ(cards, c.emps);
    exitPreview();
  }
}

// Nothing has been created or opened for the pass at this point, so the DBF must not exist and the
// use count must be zero.
TEST_F(Tarjetas, CancelInTheParameterWindowEndsAtOnce) {
  seedStandard();
  start();
  ASSERT_TRUE(drv->waitWindow("A procesar"));
  EXPECT_EQ(drv->text("A procesar", "GLO:FECINI"), "01/03/26");
  EXPECT_EQ(drv->text("A procesar", "GLO:FECFIN"), "14/03/26");
  ASSERT_TRUE(drv->press("A procesar", "CANCELBUTTON"));
  ASSERT_TRUE(drv->waitEnd());
  EXPECT_FALSE(std::filesystem::exists(dbfPath())) << "the DBF is not touched";
  EXPECT_EQ(RESUMEN_USED.load(), 0);
  auto log = logLines();
  // Makes sure the index below stays inside the list.
  ASSERT_GE(log.size(), 4u);
  // The log closes with an empty entry, so the line that ends the process is the one before it.
  EXPECT_EQ(log[log.size() - 2], "ReportTarjetas,TerminaProceso,");
  for (const std::string& l : log) EXPECT_EQ(l.find("Borra y crea"), std::string::npos);
}

// The close box is not Cancel: the report goes on with the values in the window and makes both
// cards.
TEST_F(Tarjetas, CloseBoxOfTheParameterWindowGoesOn) {
  seedStandard();
  start();
  ASSERT_TRUE(drv->waitWindow("A procesar"));
  ASSERT_TRUE(drv->closeWindow("A procesar"));
  ASSERT_EQ(previewAll().size(), 2u) << drv->error();
  exitPreview();
}

TEST_F(Tarjetas, ReadErrorOfResumenWarnsAndPreviewsTheCardsSoFar) {
  std::vector<Dia> dias;
  // One employee with the days added in date order, so the order of adding is also the order of
  // reading.
  for (int d = 1; d <= 10; ++d) dias.push_back({100, DATE(3, d, 2026), t(8, 0), t(17, 0)});
  seedDays(dias);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(files::RESUMEN.path().c_str(), &db), SQLITE_OK);
  // Row 7 is 7 March. The six days before it are expected on the card and in the DBF, and nothing
  // after it.
  ASSERT_EQ(sqlite3_exec(db, "UPDATE RESUMEN SET rec = x'00' WHERE id = 7", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  auto pages = runToPreview();
  ASSERT_EQ(pages.size(), 1u) << drv->error();
  EXPECT_EQ(column(*pages[0], "RES:FECHA").size(), 6u);
  EXPECT_NE(pages[0]->find(kLeyendaTarjeta), nullptr) << "the last card is closed";
  auto shown = boxes->rec->shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].box.caption, "Record Retrieval Error");
  EXPECT_NE(shown[0].box.text.find("RESUMEN"), std::string::npos) << shown[0].box.text;
  exitPreview();
  EXPECT_EQ(readDbf(dbfPath()).size(), 6u);
}

// 14 days for three employees make 42 rows, more than one timer step handles, so the pass is still
// under way when Cancel is pressed.
TEST_F(Tarjetas, CancelInTheProgressWindowKeepsTheRowsWritten) {
  std::vector<Dia> dias;
  for (int d = 1; d <= 14; ++d)
    for (long e : {100L, 200L, 300L}) dias.push_back({e, DATE(3, d, 2026), t(8, 0), t(17, 0)});
  seedDays(dias);
  // With the timers held the pass moves only when the test fires one, which makes the number of
  // rows exact.
  holdTimers(true);
  start();
  ASSERT_TRUE(drv->waitWindow("A procesar"));
  ASSERT_TRUE(drv->press("A procesar", "OKBUTTON"));
  ASSERT_TRUE(drv->waitWindow("Generating Report"));
  ASSERT_TRUE(drv->timer("Generating Report"));  // 25 days
  ASSERT_TRUE(drv->press("Generating Report", "Cancel"));
  ASSERT_TRUE(drv->waitEnd());
  // Lifted here, since this fixture's TearDown does not do it.
  holdTimers(false);
  EXPECT_FALSE(drv->find("Report Preview"));
  EXPECT_TRUE(printedJobs().empty());
  // Cancel drops the pages but not the DBF: the 25 rows of the one step stay in it.
  EXPECT_EQ(readDbf(dbfPath()).size(), 25u);
}

// The switches chosen in one run's window must hold for that run alone, even with another report
// open on its own thread.
TEST_F(Tarjetas, TwoRunsAtOnceKeepTheirOwnColumns) {
  seedStandard();
  // The first run without overtime holds the DBF open while its preview shows.
  start();
  ASSERT_TRUE(drv->waitWindow("A procesar"));
  ASSERT_TRUE(drv->check("A procesar", "PAR:CONTE", false));
  ASSERT_TRUE(drv->press("A procesar", "OKBUTTON"));
  ASSERT_TRUE(drv->waitWindow("Report Preview"));
  // The second, with overtime, cannot replace the DBF: its two stop boxes, and its cards print.
  start();
  ASSERT_TRUE(drv->waitWindow("A procesar"));
  ASSERT_TRUE(drv->press("A procesar", "OKBUTTON"));
  // Waiting for a window called "Report Preview" would be met at once by the first run's, so the
  // test waits until the program is idle and then counts two.
  ASSERT_TRUE(drv->idle());
  std::vector<ShownWindow> previews;
  for (const ShownWindow& w : be->windows())
    if (!w.isRequest && w.caption() == "Report Preview") previews.push_back(w);
  ASSERT_EQ(previews.size(), 2u) << drv->listing();
  auto first = previewPages(previews[0].state), second = previewPages(previews[1].state);
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
  EXPECT_EQ(first[0]->find("TieExt"), nullptr);
  EXPECT_TRUE(column(*first[0], "RES:TIEMPOEXTRA").empty());
  EXPECT_NE(second[0]->find("TieExt"), nullptr);
  EXPECT_EQ(column(*second[0], "RES:TIEMPOEXTRA"), (std::vector<std::string>{"1:30"}));
  std::vector<std::string> stops;
  // Other boxes are passed over. The second run reports two failures in turn, creating the DBF and
  // then opening it, and still goes on to its preview.
  for (const auto& b : boxes->rec->shown())
    if (b.stop) stops.push_back(b.box.text);
  ASSERT_EQ(stops.size(), 2u);
  EXPECT_EQ(stops[0].rfind("Error al crear tarjetas: ", 0), 0u) << stops[0];
  EXPECT_EQ(stops[1].rfind("Error al abrir el achivo de Tarjetas. ", 0), 0u) << stops[1];
  // Both previews have the same title, so none is named here. The wait between the two presses
  // lets the first one close before the second is pressed.
  ASSERT_TRUE(drv->press("", "E&xit"));
  ASSERT_TRUE(drv->idle());
  ASSERT_TRUE(drv->press("", "E&xit"));
  ASSERT_TRUE(drv->waitEnd());
  // Two days more or less would show here: the second run must neither empty the file nor add its
  // own four rows.
  EXPECT_EQ(readDbf(dbfPath()).size(), 4u) << "the first run's rows";
}

// The first card as a PNG, through the PDF writer (TQ_TARJETA_PNG names where to keep a copy).
TEST_F(Tarjetas, FirstCardRendersToPng) {
  // The image is made with this tool, so the test is skipped where it is not installed.
  if (pdftoppmPath().empty()) GTEST_SKIP() << "pdftoppm is not installed";
  // A fortnight of one employee: late days, overtime, a day off, an absence, a lunch pair.
  std::vector<Dia> dias;
  for (int d = 2; d <= 14; ++d) {
    // The remainders vary the punches by a few minutes: day 2 enters at 7:52 and leaves at 17:04.
    Dia x{100, DATE(3, d, 2026), t(7, 50 + d % 3), t(17, 2 + d % 4)};
    x.trabajado = t(9, 10);
    // Late on days 5, 9 and 13.
    if (d % 4 == 1) {
      x.entrada = t(8, 12);
      x.retardo = t(0, 12);
      x.trabajado = t(8, 50);
    }
    // Overtime on days 3, 8 and 13. Day 13 is late as well, and the worked time set here replaces
    // the one set above.
    if (d % 5 == 3) {
      x.salida = t(19, 30);
      x.extra = t(2, 0);
      x.trabajado = t(11, 40);
    }
    if (d % 3 == 0) x.invalidos = {t(13, 0), t(13, 40)};
    // Replaces the whole row, so it has to follow the rules above: day 8 would otherwise keep its
    // overtime.
    if (d == 8) x = Dia{100, DATE(3, d, 2026), 0, 0, 0, 0, 0, 0, 0, "", {}, "DESCANSO"};
    if (d == 11) x = Dia{100, DATE(3, d, 2026), 0, 0, 0, 0, 0, 0, 0, "S"};
    dias.push_back(x);
  }
  seedDays(dias);
  auto pages = runToPreview();
  ASSERT_FALSE(pages.empty());
  // Only the first page goes into the list, so page 1 of the output is the first card.
  PageList list{*pages[0]};
  std::string png = (dir.path / "tarjeta.png").string();
  ASSERT_TRUE(writePng(list, 1, png, 110));
  EXPECT_GT(std::filesystem::file_size(png), 10000u);
  // The variable is optional; when it is set, an earlier copy at that path is overwritten.
  if (const char* keep = std::getenv("TQ_TARJETA_PNG")) std::filesystem::copy_file(png, keep, std::filesystem::copy_options::overwrite_existing);
  exitPreview();
}

}  // namespace
}  // namespace tq
