// The attendance listing over seeded day records: the page header with the period and the
// company, each column under its title, the absence shown as "F", the out-of-schedule pairs and
// their differences, the groups in department and employee order, page breaks, a missing
// employee, Cancel, Exit, an empty file and a read error in the middle of the pass.
#include "reports/listados.h"

#include "tests/program/listado_fixture.h"
#include "tests/program/preview_support.h"
#include "runtime/core/literal.h"

namespace tq {
namespace {

using testing::column;
using testing::onRow;

class Listado : public testing::ResumenReports {
 protected:
  void SetUp() override {
    ResumenReports::SetUp();
    period(DATE(3, 1, 2024), DATE(3, 15, 2024));
  }
  void company() {
    GENERALES_RECORD g;
    g.EMPRESA = 1;
    g.RFC = "TNO010101AB1";
    g.RAZONSOCIAL = "TORNILLOS DEL NORTE SA";
    g.DIR1 = "AV. CONSTITUCION 100";
    g.DIR2 = "COL. CENTRO";
    g.CIUDAD = "MONTERREY";
    g.ESTADO = "NUEVO LEON";
    g.CP = "64000";
    seedCompany(g);
  }
  void run() {
    start([] { REPORTRESUMENTARJETAS2(); });
  }
};

TEST_F(Listado, DayLineColumnsSitUnderTheirTitles) {
  company();
  seedEmpleados({{101, "JUAN CARLOS", "PEREZ", "LOPEZ", "PRENSAS"}});
  RESUMEN_RECORD d = testing::day(101, DATE(3, 4, 2024));
  d.TIMETABLE = "MATUTINO";
  d.FALTA[1] = "S";
  d.EXCEPCION[1] = "PERMISO";
  d.ENTRA[1] = makeTime(8, 0);
  d.ENTRADA[1] = makeTime(8, 12);
  d.RETARDO[1] = makeTime(0, 12);
  d.SALE[1] = makeTime(17, 0);
  d.SALIDA[1] = makeTime(16, 50);
  d.ANTICIPO[1] = makeTime(0, 10);
  d.TIEMPOTRABAJADO[1] = makeTime(7, 38);
  d.TIEMPOEXTRA[1] = makeTime(1, 30);
  d.INVALIDOS[1] = makeTime(13, 0);
  d.INVALIDOS[2] = makeTime(14, 0);
  d.INVALIDOS[3] = makeTime(15, 5);   // a pair with its first punch only
  d.INVALIDOS[5] = makeTime(23, 30);  // across midnight
  d.INVALIDOS[6] = makeTime(0, 15);
  // Slots 2 and 3 never print.
  d.ENTRADA[2] = makeTime(19, 19);
  d.EXCEPCION[2] = "OTRA";
  seedDias({d});
  run();
  auto pages = previewAll();
  ASSERT_EQ(pages.size(), 1u) << drv->error() << drv->dump();
  savePng(pages, "listado-dia");
  const PageImage& p = *pages[0];
  EXPECT_GT(p.width, p.height) << "landscape";

  // Page header: the title and the period (dd/mm/yy), the company line.
  for (const char* t : {"RESUMEN del detalle de ASISTENCIA del", "al", "TNO010101AB1", "TORNILLOS DEL NORTE SA",
                        "AV. CONSTITUCION 100", "COL. CENTRO", "MONTERREY", "NUEVO LEON", "64000"})
    EXPECT_NE(p.find(t), nullptr) << t << "\n"
                                  << p.dump();
  EXPECT_EQ(column(p, "GLO:FECINI"), (std::vector<std::string>{"01/03/24"}));
  EXPECT_EQ(column(p, "GLO:FECFIN"), (std::vector<std::string>{"15/03/24"}));
  const PageText* title = p.find("RESUMEN del detalle de ASISTENCIA del");
  ASSERT_NE(title, nullptr);
  EXPECT_LT(title->x, p.find("01/03/24")->x);
  EXPECT_LT(p.find("01/03/24")->x, p.find("15/03/24")->x);

  // Group line.
  EXPECT_EQ(column(p, "GRP:EMP"), (std::vector<std::string>{"101"}));
  EXPECT_EQ(column(p, "GRP:NOMBRE"), (std::vector<std::string>{"JUAN CARLOS PEREZ LOPEZ"}));
  EXPECT_EQ(column(p, "GRP:DEPTO"), (std::vector<std::string>{"PRENSAS"}));

  // The day line, field by field, and each under the title of its column.
  const PageText* fecha = p.find(FORMAT(Dec(DATE(3, 4, 2024)), "@D17"));
  ASSERT_NE(fecha, nullptr) << p.dump();
  EXPECT_EQ(fecha->name, "RES:FECHA");
  struct Cell {
    const char* name;
    const char* text;
    const char* title;
  };
  const Cell cells[] = {
      {"RES:FECHA", "04/03/2024", "Fecha"},
      {"RES:TIMETABLE", "MATUTINO", "Tabla Horaria"},
      {"FALTA", "F", "Falta"},
      {"RES:EXCEPCION", "PERMISO", "Incidencia"},
      {"RES:ENTRA", "8:00", "Entrada"},
      {"RES:ENTRADA", "8:12", "Entrada"},
      {"RES:RETARDO", "0:12", "Entrada"},
      {"RES:INVALIDOS1", "13:00", "FueradeHora1"},
      {"RES:INVALIDOS2", "14:00", "FueradeHora1"},
      {"DIF1", "1:00", "FueradeHora1"},
      {"RES:INVALIDOS3", "15:05", "FueradeHora2"},
      {"RES:INVALIDOS5", "23:30", "FueradeHora3"},
      {"RES:INVALIDOS6", "0:15", "FueradeHora3"},
      {"DIF3", "0:45", "FueradeHora3"},
      {"RES:SALE", "17:00", "Salida"},
      {"RES:SALIDA", "16:50", "Salida"},
      {"RES:ANTICIPO", "0:10", "Salida"},
      {"RES:TIEMPOTRABAJADO", "7:38", "TieTra"},
      {"TEEDITED", "01:30", "TieExt"},
  };
  int lastX = -1;
  for (const Cell& c : cells) {
    const PageText* t = onRow(p, fecha, c.name);
    ASSERT_NE(t, nullptr) << c.name << "\n"
                          << p.dump();
    EXPECT_EQ(t->text, c.text) << c.name;
    EXPECT_GE(t->x, lastX) << c.name << " keeps the left-to-right order";
    lastX = t->x;
    const PageText* head = p.find(c.title);
    ASSERT_NE(head, nullptr) << c.title;
    EXPECT_LT(head->y, fecha->y);
    // The value lies within the title's column: they overlap horizontally.
    EXPECT_LT(t->x, head->x + head->w + 700) << c.name << " under " << c.title;
    EXPECT_GT(t->x + t->w, head->x - 700) << c.name << " under " << c.title;
  }
  // Blank where there is nothing: the lone punch's pair, the empty pair 4, slot 2.
  for (const char* blank : {"RES:INVALIDOS4", "DIF2", "RES:INVALIDOS7", "RES:INVALIDOS8", "DIF4"})
    EXPECT_EQ(onRow(p, fecha, blank), nullptr) << blank;
  EXPECT_EQ(p.find("19:19"), nullptr);
  EXPECT_EQ(p.find("OTRA"), nullptr);
  // A light grey rule under the day.
  bool grey = false;
  for (const PageBox& b : p.boxes)
    if (b.fill >= 0 && b.at.h <= 10 && b.at.y > fecha->y) grey = true;
  EXPECT_TRUE(grey);

  exitPreview();
  EXPECT_EQ(response, RequestCompleted);
  EXPECT_TRUE(printedJobs().empty());
  EXPECT_EQ(RESUMEN_USED.load(), 0);
  EXPECT_EQ(EMPLEADO_USED.load(), 0);
  EXPECT_EQ(GENERALES_USED.load(), 0);
  EXPECT_FALSE(files::RESUMEN.isOpen());
  // The stored day keeps its "S".
  files::OPEN(files::RESUMEN, files::SharedAll);
  RES.EMP = 101;
  RES.FECHA = DATE(3, 4, 2024);
  files::GET(files::RESUMEN, RES_KEYEMPFECHA);
  ASSERT_EQ(ERRORCODE(), 0);
  EXPECT_EQ(RES.FALTA[1].str(), "S");
  files::CLOSE(files::RESUMEN);
}

// The department that groups a day is the one in the day record. Employee 7 belongs to VENTAS in
// EMPLEADO, yet the day of 5 March is listed under ALMACEN.
TEST_F(Listado, GroupsFollowDepartmentThenEmployeeWithDaysInDateOrder) {
  seedEmpleados({{7, "ANA", "RUIZ", "DIAZ", "VENTAS"}, {30, "LUIS", "MORA", "SOTO", "ALMACEN"}});
  // Written out of order; employee 7 worked in two departments; 55 has no employee record.
  seedDias({testing::day(30, DATE(3, 3, 2024), "ALMACEN"), testing::day(7, DATE(3, 2, 2024), "VENTAS"),
            testing::day(30, DATE(3, 1, 2024), "ALMACEN"), testing::day(7, DATE(3, 5, 2024), "ALMACEN"),
            testing::day(7, DATE(3, 1, 2024), "VENTAS"), testing::day(55, DATE(3, 2, 2024), "ALMACEN")});
  run();
  auto pages = previewAll();
  ASSERT_EQ(pages.size(), 1u) << drv->error();
  savePng(pages, "listado-grupos");
  const PageImage& p = *pages[0];
  // ALMACEN: 7, 30, 55; then VENTAS: 7 again.
  EXPECT_EQ(column(p, "GRP:EMP"), (std::vector<std::string>{"7", "30", "55", "7"}));
  // Four groups but three names: a blank text does not appear in the column, so the list simply
  // skips employee 55.
  EXPECT_EQ(column(p, "GRP:NOMBRE"), (std::vector<std::string>{"ANA RUIZ DIAZ", "LUIS MORA SOTO", "ANA RUIZ DIAZ"}))
      << "employee 55 prints a blank name";
  auto d = [](int m, int dd) { return FORMAT(Dec(DATE(m, dd, 2024)), "@D17"); };
  // By group: employee 7 in ALMACEN has 5 March, 30 has 1 and 3 March, 55 has 2 March, and 7 in
  // VENTAS has 1 and 2 March.
  EXPECT_EQ(column(p, "RES:FECHA"), (std::vector<std::string>{d(3, 5), d(3, 1), d(3, 3), d(3, 2), d(3, 1), d(3, 2)}));
  // Each group closes with a rule across the page: the header's rule and four group rules.
  int rules = 0;
  // Only horizontal lines at least 10000 units long count, which keeps shorter strokes out of the
  // total.
  for (const PageLine& l : p.lines)
    if (l.y1 == l.y2 && l.x2 - l.x1 >= 10000) ++rules;
  EXPECT_EQ(rules, 5);
  // A group's rule lies between its last day and the next group's line.
  auto groups = p.inReadingOrder();
  const PageText* second = nullptr;
  // The field name is compared as well as the text, so that another "30" on the page cannot be
  // taken for the group line.
  for (const PageText* t : groups)
    if (t->name == "GRP:EMP" && t->text == "30") second = t;
  ASSERT_NE(second, nullptr);
  bool ruleBefore = false;
  // 5 March occurs once in the seeded days and is the whole first group, so its y marks where that
  // group's days end.
  for (const PageLine& l : p.lines)
    if (l.x2 - l.x1 >= 10000 && l.y1 < second->y && l.y1 > p.find(d(3, 5))->y) ruleBefore = true;
  EXPECT_TRUE(ruleBefore);
  exitPreview();
  EXPECT_EQ(response, RequestCompleted);
}

TEST_F(Listado, LongGroupsBreakPagesWithTheHeaderOnEachPage) {
  seedEmpleados({{1, "A", "B", "C"}, {2, "D", "E", "F"}});
  std::vector<RESUMEN_RECORD> days;
  // Dates are day numbers, so adding i runs across the month end: 1 March plus 49 is 19 April.
  for (int i = 0; i < 50; ++i) days.push_back(testing::day(1, DATE(3, 1, 2024) + i));
  for (int i = 0; i < 50; ++i) days.push_back(testing::day(2, DATE(3, 1, 2024) + i));
  seedDias(days);
  run();
  auto pages = previewAll();
  ASSERT_GE(pages.size(), 3u) << drv->error();
  std::vector<std::string> fechas;
  for (const auto& p : pages) {
    EXPECT_NE(p->find("RESUMEN del detalle de ASISTENCIA del"), nullptr) << "page " << p->number;
    EXPECT_NE(p->find("FueradeHora4"), nullptr);
    // No text may reach into the bottom 400 units of the page, whatever row the break falls on.
    for (const PageText& t : p->texts) EXPECT_LT(t.y + t.h, p->height - 400) << t.text;
    auto c = column(*p, "RES:FECHA");
    EXPECT_FALSE(c.empty());
    fechas.insert(fechas.end(), c.begin(), c.end());
    // A group's line is never the last thing on its page.
    auto order = p->inReadingOrder();
    // Unnamed texts are titles, and the period and GEN: fields belong to the page header, so what
    // is left is group and day lines. rfind(prefix, 0) returns 0 exactly when the name starts with
    // the prefix.
    const PageText* last = nullptr;
    for (const PageText* t : order)
      if (!t->name.empty() && t->name != "GLO:FECINI" && t->name != "GLO:FECFIN" && t->name.rfind("GEN:", 0) != 0)
        last = t;
    ASSERT_NE(last, nullptr);
    EXPECT_NE(last->name.rfind("GRP:", 0), 0u) << "page " << p->number;
  }
  ASSERT_EQ(fechas.size(), 100u) << "each day once";
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(fechas[static_cast<std::size_t>(i)], FORMAT(Dec(DATE(3, 1, 2024) + i), "@D17"));
    // Employee 2's days follow the 50 of employee 1, with the same dates, so its day i is found at
    // 50 + i.
    EXPECT_EQ(fechas[static_cast<std::size_t>(50 + i)], FORMAT(Dec(DATE(3, 1, 2024) + i), "@D17"));
  }
  // A group that continues on another page does not print its employee line again.
  EXPECT_EQ(all(pages, "GRP:EMP"), (std::vector<std::string>{"1", "2"}));
  exitPreview();
}

TEST_F(Listado, CancelShowsNoPreviewAndTheFilesAreCountedOut) {
  seedEmpleados({{1, "A", "B", "C"}});
  std::vector<RESUMEN_RECORD> days;
  for (int i = 0; i < 60; ++i) days.push_back(testing::day(1, DATE(3, 1, 2024) + i));
  seedDias(days);
  // Must come before run(), so that the report moves on only when the test fires its timer and the
  // percentages are exact.
  holdTimers(true);
  run();
  ASSERT_TRUE(drv->waitWindow("Generating Report")) << drv->listing();
  EXPECT_EQ(drv->text("Generating Report", "PROGRESS:PCTTEXT"), "  1% Completed") << "one record of 60 read";
  ASSERT_TRUE(drv->timer("Generating Report"));  // 25 records printed
  ASSERT_TRUE(drv->idle());
  // One record was read at the start and 25 more in this step: 26 of 60 is 43.3, shown as 43.
  EXPECT_EQ(drv->text("Generating Report", "PROGRESS:PCTTEXT"), " 43% Completed");
  ASSERT_TRUE(drv->press("Generating Report", "Cancel"));
  // No preview opens after Cancel, so the test waits for the report itself to end.
  ASSERT_TRUE(drv->waitEnd());
  EXPECT_EQ(response, RequestCancelled);
  EXPECT_FALSE(drv->find("Report Preview"));
  EXPECT_TRUE(printedJobs().empty());
  EXPECT_TRUE(boxes->rec->shown().empty()) << "no message";
  EXPECT_EQ(RESUMEN_USED.load(), 0);
  EXPECT_EQ(EMPLEADO_USED.load(), 0);
  EXPECT_EQ(GENERALES_USED.load(), 0);
}

TEST_F(Listado, NoDayRecordsGivesNoPreviewAndNoMessage) {
  seedEmpleados({{1, "A", "B", "C"}});
  run();  // RESUMEN, GENERALES: created empty by the open
  ASSERT_TRUE(drv->waitEnd());
  // An empty listing answers the caller as Cancel does, but with no message to explain it.
  EXPECT_EQ(response, RequestCancelled);
  EXPECT_TRUE(boxes->rec->shown().empty());
  EXPECT_EQ(RESUMEN_USED.load(), 0);
}

// Company, employee and day texts print with every character, on the page and in the PDF.
TEST_F(Listado, LongTextsPrintWhole) {
  GENERALES_RECORD g;
  g.EMPRESA = 1;
  g.RFC = "TNO010101AB1X";
  g.RAZONSOCIAL = "TORNILLOS Y MAQUINADOS DE PRECISION DEL VALLE DE MEXICO SOCIEDAD ANONIMA DE CV";
  g.DIR1 = "AVENIDA INSURGENTES SUR NUMERO 1602 INTERIOR 4 PISO 12 OFIC";
  g.DIR2 = "COLONIA CREDITO CONSTRUCTOR ALCALDIA BENITO JUAREZ CDMX MEX";
  g.CIUDAD = "CIUDAD DE MÉXICO"_t;
  g.ESTADO = "MICHOACAN DE OCAMPOS";
  g.CP = "03940";
  seedCompany(g);
  seedEmpleados({{1, "MAXIMILIANO WENCESLAO", "MONTEMAYOR", "WOLFFENBUTTEL MMMMMMMMMMM"}});
  RESUMEN_RECORD d = testing::day(1, DATE(3, 1, 2024));
  d.TIMETABLE = "MMMMMMMMMMMMMMMMMMMW";
  d.EXCEPCION[1] = "WWWWWWWWWWWWWWWWWWWM";
  seedDias({d});
  run();
  auto pages = previewAll();
  ASSERT_EQ(pages.size(), 1u) << drv->error() << drv->dump();
  const PageImage& p = *pages[0];
  const std::pair<const char*, std::string> whole[] = {
      {"GEN:RFC", g.RFC.clip()}, {"GEN:RAZONSOCIAL", g.RAZONSOCIAL.clip()}, {"GEN:DIR1", g.DIR1.clip()}, {"GEN:DIR2", g.DIR2.clip()}, {"GEN:CIUDAD", g.CIUDAD.clip()}, {"GEN:ESTADO", g.ESTADO.clip()}, {"GEN:CP", "03940"}, {"RES:TIMETABLE", d.TIMETABLE.clip()}, {"RES:EXCEPCION", d.EXCEPCION[1].clip()}};
  for (const auto& [name, text] : whole) EXPECT_EQ(column(p, name), (std::vector<std::string>{text})) << name;
  EXPECT_EQ(column(p, "GRP:NOMBRE"),
            (std::vector<std::string>{"MAXIMILIANO WENCESLAO MONTEMAYOR WOLFFENBUTTEL MMMMMMMMMMM"}));
  std::string pdf = pdfText(pages);
  if (pdf.empty()) GTEST_SKIP() << "pdftotext is not installed";
  for (const char* t : {"CIUDAD DE M\xC3\x89XICO", "MMMMMMMMMMMMMMMMMMMW", "WWWWWWWWWWWWWWWWWWWM"})  // raw bytes: UTF-8, as it stands outside the program
    EXPECT_NE(pdf.find(t), std::string::npos) << t << "\n"
                                              << pdf;
  exitPreview();
}

// A day that cannot be read in the middle of the pass: the warning names RESUMEN and the listing
// (and the customer card, which reads the same days) ends as if cancelled, with no partial preview.
TEST_F(Listado, ReadErrorWarnsNamingResumenAndEndsAsIfCancelled) {
  const std::pair<const char*, void (*)()> reports[] = {{"listing", REPORTRESUMENTARJETAS2},
                                                        {"customer card", REPORTMIRAVEL}};
  for (const auto& [name, report] : reports) {
    SCOPED_TRACE(name);
    TearDown();
    SetUp();
    seedEmpleados({{1, "A", "B", "C"}});
    std::vector<RESUMEN_RECORD> days;
    for (int i = 0; i < 10; ++i) days.push_back(testing::day(1, DATE(3, 1, 2024) + i));
    seedDias(days);
    damageDay(8);
    start(report);
    ASSERT_TRUE(drv->waitEnd()) << drv->dump();
    EXPECT_EQ(response, RequestCancelled);
    EXPECT_FALSE(drv->find("Report Preview"));
    EXPECT_TRUE(printedJobs().empty());
    auto shown = boxes->rec->shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].box.caption, "Record Retrieval Error");
    EXPECT_NE(shown[0].box.text.find("RESUMEN"), std::string::npos) << shown[0].box.text;
    EXPECT_EQ(RESUMEN_USED.load(), 0);
  }
}

}  // namespace
}  // namespace tq
