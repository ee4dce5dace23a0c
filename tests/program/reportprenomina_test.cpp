// The pre-payroll report over seeded totals: the company header from the start-up copies and the
// first GENERALES record, each value under its title with its picture (blank zeros, hours and
// ":mm" minutes, counts with two decimals), record order, a missing employee, the signatures and
// page numbers, a missing company record, an empty file and a read error.
#include "reports/listados.h"

#include "tests/program/listado_fixture.h"
#include "tests/program/preview_support.h"
#include "runtime/core/literal.h"

namespace tq {
namespace {

using testing::column;
using testing::onRow;

// One row of seeded totals. Members other than emp default to zero or blank, so a test names just
// the values it expects to see printed and Totales{12} is a line of nothing but zeros.
struct Totales {
  long emp;
  SHORT lab = 0, dom = 0, feriado = 0, tot = 0, faltas = 0, retardos = 0;
  Time ttretardo = 0;
  SHORT anticipos = 0;
  Time ttanticipo = 0;
  SHORT incompletos = 0;
  // Hours and minutes are separate counts here, whereas ttretardo and ttanticipo hold one time
  // value each. That is why the report has two cells for a duration such as 8 and :05, but one
  // cell for 0:25.
  SHORT jorH = 0, jorM = 0, traH = 0, traM = 0, extH = 0, extM = 0, triH = 0, triM = 0;
  const char* excepcion = "";
  LONG monto = 0;
};

class PreNominaReport : public testing::ResumenReports {
 protected:
  void SetUp() override {
    ResumenReports::SetUp();
    // DATE takes month, day, year, so the second value is 15 March 2024 and the header is expected
    // to show it as 15/03/24.
    period(DATE(3, 1, 2024), DATE(3, 15, 2024));
    GLO.RFC = "TNO010101AB1";
    GLO.RAZONSOCIAL = "TORNILLOS DEL NORTE SA";
    // Stored without its leading zero on purpose: the header test looks for 06600, so the picture
    // has to pad the code to five digits.
    GLO.CP = "6600";
    GLO.DIR1 = "AV. CONSTITUCION 100";
    GLO.DIR2 = "COL. CENTRO";
    GLO.CIUDAD = "MONTERREY";
    GLO.ESTADO = "NUEVO LEON";
  }
  void company() {
    GENERALES_RECORD g;
    g.EMPRESA = 1;
    g.RAZONSOCIAL = "OTRA RAZON";  // the header takes the start-up copies, not this
    g.REGISTROPATRONAL = "A1234567890";
    g.TIPODENOMINA = "SEMANAL";
    g.AUTORIZA = "ING. PEDRO SALAS";
    g.RESPONSABLE = "LIC. ROSA VEGA";
    seedCompany(g);
  }
  // Writes the rows in the order given and leaves the file closed for the report to open. Calling
  // it again in the same test starts from a newly created file, which the last test relies on. An
  // ASSERT here leaves this helper but not the test that called it.
  void seedTotales(const std::vector<Totales>& rows) {
    files::CREATE(files::PRENOM);
    ASSERT_EQ(ERRORCODE(), 0) << ERROR();
    files::OPEN(files::PRENOM, files::Exclusive);
    ASSERT_EQ(ERRORCODE(), 0) << ERROR();
    for (const Totales& t : rows) {
      // The record is cleared for each row so that fields not assigned below, such as the first
      // EXCEPCION and MONTO, stay blank and nothing carries over from the row before.
      PRE = PRENOM_RECORD{};
      PRE.EMP = static_cast<std::int64_t>(t.emp);
      PRE.TDIATRABAJO = t.lab;
      PRE.TFINDESEMANA = t.dom;
      PRE.TFERIADO = t.feriado;
      PRE.TDIAS = t.tot;
      PRE.TFALTA = t.faltas;
      PRE.TRETARDO = t.retardos;
      PRE.TTRETARDO = t.ttretardo;
      PRE.TANTICIPO = t.anticipos;
      PRE.TTANTICIPO = t.ttanticipo;
      PRE.TINCOMPLETO = t.incompletos;
      PRE.TJORNADAHRA = t.jorH;
      PRE.TJORNADAMIN = t.jorM;
      PRE.TTIEMPOTRABAJADOHRA = t.traH;
      PRE.TTIEMPOTRABAJADOMIN = t.traM;
      PRE.TTIEMPOEXTRAHRA = t.extH;
      PRE.TTIEMPOEXTRAMIN = t.extM;
      PRE.TTIEEXTTRIHRA = t.triH;
      PRE.TTIEEXTTRIMIN = t.triM;
      // The code and amount go into the second slot and appear as PRE:EXCEPCION2 and PRE:MONTO2.
      // The first slot stays blank, and the header test checks that its two cells print nothing.
      PRE.EXCEPCION[2] = t.excepcion;
      PRE.MONTO[2] = t.monto;
      files::ADD(files::PRENOM);
      ASSERT_EQ(ERRORCODE(), 0) << ERROR();
    }
    files::CLOSE(files::PRENOM);
  }
  void run() {
    start([] { REPORTPRENOMINA(); });
  }
};

TEST_F(PreNominaReport, HeaderColumnsAndPictures) {
  company();
  seedEmpleados({{500, "JUAN", "PEREZ", "LOPEZ"}});
  // The values cover the pictures: traH 8 and traM 5 should print as "8" and ":05", extH 2 and
  // extM 30 as "2 :" and "30", and monto 3 as "3.00". Fields left at zero, such as dom and faltas,
  // should leave no text on the line.
  Totales a{500};
  a.lab = 5, a.feriado = 1, a.tot = 6, a.retardos = 2, a.ttretardo = makeTime(0, 25), a.anticipos = 1;
  a.ttanticipo = makeTime(0, 10), a.jorH = 48, a.traH = 8, a.traM = 5, a.extH = 2, a.extM = 30;
  a.excepcion = "VAC", a.monto = 3;
  Totales b{12};  // no employee record, nothing but zeros
  seedTotales({a, b});
  run();
  auto pages = previewAll();
  ASSERT_EQ(pages.size(), 1u) << drv->error() << drv->dump();
  savePng(pages, "prenomina");
  const PageImage& p = *pages[0];
  EXPECT_GT(p.width, p.height) << "landscape";

  for (const char* t : {"TNO010101AB1", "TORNILLOS DEL NORTE SA", "C.P.", "06600", "AV. CONSTITUCION 100",
                        "Registro Patronal:", "A1234567890", "Tipo de Nómina"_t, "SEMANAL", "Reporte de Pre-Nómina"_t,
                        "COL. CENTRO", "Período  DE:"_t, "01/03/24", "A:", "15/03/24", "MONTERREY", "NUEVO LEON",
                        "E M P L E A D O", "A S I S T E N C I A", "I N C I D E N C I A S", "Tiempo Laborado",
                        "ING. PEDRO SALAS", "Autoriza", "LIC. ROSA VEGA", "Responsable", "Página    1"_t})
    EXPECT_NE(p.find(t), nullptr) << t << "\n"
                                  << p.dump();
  EXPECT_EQ(p.find("OTRA RAZON"), nullptr);
  EXPECT_TRUE(p.find("Reporte de Pre-Nómina"_t)->font.bold);

  // Record order, not key order; the second line has no name.
  EXPECT_EQ(column(p, "PRE:EMP"), (std::vector<std::string>{"500", "12"}));
  EXPECT_EQ(column(p, "LOC:NOMBRE"), (std::vector<std::string>{"JUAN PEREZ LOPEZ"}));

  // This item marks the line of employee 500. The cells below are looked up on the same row, so a
  // value printed on another line cannot satisfy them.
  const PageText* e = p.find("500");
  struct Cell {
    const char* name;
    const char* text;  // nullptr: blank
    const char* title;
  };
  // Several values share one title, for example hours and minutes under "TieTra". The colon
  // belongs to the minutes in worked time (":05") but to the hours in extra time ("2 :"), so the
  // two pairs have different expected texts.
  const Cell cells[] = {
      {"LOC:NOMBRE", "JUAN PEREZ LOPEZ", "N o m b r e"},
      {"PRE:TDIATRABAJO", "5", "Lab"},
      {"PRE:TFINDESEMANA", nullptr, "Dom"},
      {"PRE:TFERIADO", "1", "Feriado"},
      {"PRE:TDIAS", "6", "Tot"},
      {"PRE:TFALTA", nullptr, "Faltas"},
      {"PRE:TRETARDO", "2", "Retardos"},
      {"PRE:TTRETARDO", "0:25", "Retardos"},
      {"PRE:TANTICIPO", "1", "Sal Anticip"},
      {"PRE:TTANTICIPO", "0:10", "Sal Anticip"},
      {"PRE:TINCOMPLETO", nullptr, "Incomp"},
      {"PRE:EXCEPCION2", "VAC", "I N C I D E N C I A S"},
      {"PRE:MONTO2", "3.00", "I N C I D E N C I A S"},
      {"PRE:TJORNADAHRA", "48", "Jornada"},
      {"PRE:TJORNADAMIN", nullptr, "Jornada"},
      {"PRE:TTIEMPOTRABAJADOHRA", "8", "TieTra"},
      {"PRE:TTIEMPOTRABAJADOMIN", ":05", "TieTra"},
      {"PRE:TTIEMPOEXTRAHRA", "2 :", "TieExt"},
      {"PRE:TTIEMPOEXTRAMIN", "30", "TieExt"},
      {"PRE:TTIEEXTTRIHRA", nullptr, "TETri"},
      {"PRE:TTIEEXTTRIMIN", nullptr, "TETri"},
      {"PRE:EXCEPCION1", nullptr, "I N C I D E N C I A S"},
      {"PRE:MONTO1", nullptr, "I N C I D E N C I A S"},
  };
  for (const Cell& c : cells) {
    const PageText* t = onRow(p, e, c.name);
    if (!c.text) {
      // A blank cell has no item on the page at all, so there is no position to compare and the
      // loop moves on.
      EXPECT_EQ(t, nullptr) << c.name << " prints blank";
      continue;
    }
    ASSERT_NE(t, nullptr) << c.name << "\n"
                          << p.dump();
    EXPECT_EQ(t->text, c.text) << c.name;
    const PageText* head = p.find(c.title);
    ASSERT_NE(head, nullptr) << c.title;
    EXPECT_LT(head->y, e->y);
    // Together with the next check this asks that the value and its title overlap horizontally,
    // give or take 250 units. With a title at x 1000 and width 400, the value must start before
    // 1650 and end after 750.
    EXPECT_LT(t->x, head->x + head->w + 250) << c.name << " under " << c.title;
    EXPECT_GT(t->x + t->w, head->x - 250) << c.name << " under " << c.title;
  }
  // The hours sit left of their minutes.
  EXPECT_LT(onRow(p, e, "PRE:TTIEMPOEXTRAHRA")->x, onRow(p, e, "PRE:TTIEMPOEXTRAMIN")->x);
  // A line of nothing but zeros shows its number only.
  const PageText* z = p.find("12");
  ASSERT_NE(z, nullptr);
  EXPECT_EQ(p.row(z->y).size(), 1u) << p.dump();

  // The report is still in its preview until this call, so the response, the use counters and the
  // closed file are checked afterwards. Counters of zero show that the report gave back each of
  // the three files it used.
  exitPreview();
  EXPECT_EQ(response, RequestCompleted);
  EXPECT_EQ(PRENOM_USED.load(), 0);
  EXPECT_EQ(EMPLEADO_USED.load(), 0);
  EXPECT_EQ(GENERALES_USED.load(), 0);
  EXPECT_FALSE(files::PRENOM.isOpen());
}

// The signed sheet shows the whole four-character code next to the largest amount.
TEST_F(PreNominaReport, AFourCharacterCodePrintsWhole) {
  Totales a{500};
  a.excepcion = "X123", a.monto = 999;
  seedTotales({a});
  run();
  auto pages = previewAll();
  ASSERT_EQ(pages.size(), 1u) << drv->error() << drv->dump();
  const PageImage& p = *pages[0];
  EXPECT_EQ(column(p, "PRE:EXCEPCION2"), (std::vector<std::string>{"X123"}));
  const PageText* code = p.find("X123");
  const PageText* monto = onRow(p, code, "PRE:MONTO2");
  ASSERT_TRUE(code && monto) << p.dump();
  EXPECT_LT(code->x + code->w, monto->x) << "the code and the amount do not overlap";
  std::string pdf = pdfText(pages);
  // pdfText can return an empty string, and then the search in the PDF is skipped. The checks on
  // the page image above still hold the test.
  if (!pdf.empty()) {
    EXPECT_NE(pdf.find("X123"), std::string::npos) << pdf;
  }
  exitPreview();
}

TEST_F(PreNominaReport, PagesCarryHeaderSignaturesAndNumbersWithoutACompanyRecord) {
  std::vector<Totales> rows;
  // Seventy lines are enough to need a second page. Numbering them from 1 lets the end of the test
  // tell the first and last lines apart.
  for (int i = 1; i <= 70; ++i) rows.push_back({i});
  seedTotales(rows);  // and no GENERALES: opened empty
  run();
  auto pages = previewAll();
  ASSERT_GE(pages.size(), 2u) << drv->error();
  // Summed over the pages. A total of 70, with 1 printed first and 70 last, shows that no line was
  // dropped or repeated at a page break.
  std::size_t lines = 0;
  for (const auto& p : pages) {
    SCOPED_TRACE(p->number);
    EXPECT_NE(p->find("Reporte de Pre-Nómina"_t), nullptr);
    EXPECT_NE(p->find("Autoriza"), nullptr);
    EXPECT_NE(p->find("Responsable"), nullptr);
    // The expected text is built with a picture of four digit places, blank filled: page 1 gives
    // "Página", a space, three blanks and 1.
    EXPECT_EQ(column(*p, "PAGINA"), (std::vector<std::string>{FORMAT(Dec(p->number), "@pPágina <<<#p"_t)}));
    EXPECT_TRUE(column(*p, "GEN:REGISTROPATRONAL").empty());
    EXPECT_TRUE(column(*p, "GEN:AUTORIZA").empty());
    // Every line above the signatures.
    const PageText* autoriza = p->find("Autoriza");
    for (const PageText& t : p->texts)
      if (t.name == "PRE:EMP") {
        // Detail lines have to end at least 150 units above the signature titles, or a full page
        // would run into the space for signing.
        EXPECT_LT(t.y + t.h, autoriza->y - 150);
      }
    lines += column(*p, "PRE:EMP").size();
  }
  EXPECT_EQ(lines, 70u);
  EXPECT_EQ(column(*pages[0], "PRE:EMP").front(), "1");
  EXPECT_EQ(column(*pages.back(), "PRE:EMP").back(), "70");
  EXPECT_TRUE(boxes->rec->shown().empty());
  exitPreview();
  EXPECT_EQ(response, RequestCompleted);
}

TEST_F(PreNominaReport, EmptyFileAndReadError) {
  seedTotales({});
  run();
  // With no line there is no preview to wait for, so the test waits for the report itself to end.
  ASSERT_TRUE(drv->waitEnd());
  EXPECT_EQ(response, RequestCancelled) << "no line, no preview";
  EXPECT_FALSE(drv->find("Report Preview"));

  std::vector<Totales> rows;
  for (int i = 1; i <= 5; ++i) rows.push_back({i * 10});
  seedTotales(rows);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(files::PRENOM.path().c_str(), &db), SQLITE_OK);
  // Replaces the fourth stored record, employee 40, with a single zero byte that cannot be read
  // back as a record. The file was closed by seedTotales, so this separate connection has it to
  // itself.
  ASSERT_EQ(sqlite3_exec(db, "UPDATE PRENOM SET rec = x'00' WHERE id = 4", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  // The first run left RequestCancelled here. Setting another value makes sure that the result
  // checked at the end comes from the second run.
  response = -1;
  run();
  auto pages = previewAll();
  ASSERT_EQ(pages.size(), 1u) << drv->error();
  // The lines read before the error are still printed. Reading stops at the damaged record, so
  // employee 50 does not appear although its own record is intact.
  EXPECT_EQ(column(*pages[0], "PRE:EMP"), (std::vector<std::string>{"10", "20", "30"}));
  auto shown = boxes->rec->shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].box.caption, "Record Retrieval Error");
  EXPECT_NE(shown[0].box.text.find("PRENOM"), std::string::npos) << shown[0].box.text;
  exitPreview();
  EXPECT_EQ(response, RequestCompleted);
}

}  // namespace
}  // namespace tq
