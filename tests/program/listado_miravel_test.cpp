// The customer's card over seeded day records: the page header of each card's employee, the
// day line with the meal break and the hours of the seven-day block so far, the pay summary
// split at 40 hours a week, a second employee starting from zero, a missing employee, days
// outside the 63 days the weekly slots cover, Cancel and an empty file.
#include "reports/listados.h"

#include "tests/program/listado_fixture.h"

namespace tq {
namespace {

using testing::column;
using testing::day;
using testing::onRow;

// The period starts on a Wednesday, so the seven-day blocks do not start on Mondays.
Date first() { return DATE(3, 6, 2024); }

// Seeds employees and punched days, runs the card report on its own thread and reads the printed
// pages back by item name. The period is 21 days, three whole seven-day blocks. Expected hours are
// worked out from the times given to worked(), and accumulated() reads the running weekly total
// printed beside a day.
class Miravel : public testing::ResumenReports {
 protected:
  void SetUp() override {
    // The base SetUp clears the globals, so the period can be set only after it.
    ResumenReports::SetUp();
    period(first(), first() + 20);
  }
  // Builds a day that starts at 8:00 and lasts h:m, all in slot 1. For 9 and 6 that gives an exit
  // at 17:06 and 9:06 worked. The exit hour is 8 + h, so h must stay below 16 to end on the same
  // day.
  static RESUMEN_RECORD worked(long emp, Date d, int h, int m) {
    RESUMEN_RECORD r = day(emp, d);
    r.ENTRADA[1] = makeTime(8, 0);
    r.SALIDA[1] = makeTime(8 + h, m);
    r.TIEMPOTRABAJADO[1] = makeTime(h, m);
    return r;
  }
  void run() {
    start([] { REPORTMIRAVEL(); });
  }
  // The week-to-date column of the line of date d: "hh : mm" as printed.
  static std::string accumulated(const PageImage& p, Date d) {
    // Finds the day's line by its printed date, then reads the hour and minute items on that same
    // row.
    const PageText* f = nullptr;
    for (const PageText* t : p.inReadingOrder())
      if (t->name == "RES:FECHA" && t->text == FORMAT(Dec(d), "@D1")) f = t;
    // A day that was not printed gives "<no line>", which can't be confused with ":", the result
    // for a printed day whose total is blank.
    if (!f) return "<no line>";
    const PageText* h = onRow(p, f, "TTIETRASEMHRAX");
    const PageText* m = onRow(p, f, "TTIETRASEMMINX");
    return (h ? h->text : "") + ":" + (m ? m->text : "");
  }
};

// Overtime is counted per block, not over the whole period: 45:30 gives 40 regular hours and 5:30
// extra, and the 38:15 of the second block is all regular.
TEST_F(Miravel, TwoWeeksSplitAtFortyHoursAndPricedWithTheWage) {
  seedEmpleados({{20, "MARIA", "LOPEZ", "GARZA", "ACABADO", "PULIDORA", 50.00}});
  // Block 1 (days 1-7): 5 x 9:06 = 45:30. Block 2 (days 8-14): 8:00 x 3 + 7:45 + 6:30 = 38:15.
  RESUMEN_RECORD day1 = worked(20, first(), 9, 6);
  // Two punches, 13:00 and 14:00, make a complete meal break, printed with its difference of 1:00.
  day1.INVALIDOS[1] = makeTime(13, 0);
  day1.INVALIDOS[2] = makeTime(14, 0);
  RESUMEN_RECORD lone = worked(20, first() + 1, 9, 6);
  lone.INVALIDOS[1] = makeTime(13, 30);  // the meal break's second punch is missing
  // Days without a record (6, 7, 11 and 12) are simply absent; the blocks are counted from the
  // start of the period, not from the records found.
  seedDias({day1, lone, worked(20, first() + 2, 9, 6), worked(20, first() + 3, 9, 6), worked(20, first() + 4, 9, 6),
            worked(20, first() + 7, 8, 0), worked(20, first() + 8, 8, 0), worked(20, first() + 9, 8, 0),
            worked(20, first() + 12, 7, 45), worked(20, first() + 13, 6, 30)});
  run();
  auto pages = previewAll();
  ASSERT_EQ(pages.size(), 1u) << drv->error() << drv->dump();
  savePng(pages, "miravel-semanas");
  const PageImage& p = *pages[0];
  EXPECT_LT(p.width, p.height) << "portrait";

  // Page header.
  for (const char* t : {"*** TARJETA DE ASISTENCIA ***", "EMPLEADO", "SUELDO", "PUESTO", "PERIODO", "AL"})
    EXPECT_NE(p.find(t), nullptr) << t << "\n"
                                  << p.dump();
  // The logo is the program's picture, left of the title, with pixels to print.
  ASSERT_EQ(p.pictures.size(), 1u);
  EXPECT_EQ(p.pictures[0].itemName, "LOGO");
  // The right edge of the logo must end before the title begins, so the two don't overlap.
  EXPECT_LT(p.pictures[0].at.x + p.pictures[0].at.w, p.find("*** TARJETA DE ASISTENCIA ***")->x);
  auto logo = findReportPicture(p.pictures[0].name);
  ASSERT_TRUE(logo);
  EXPECT_GT(logo->width, 0);
  // One ARGB value per pixel; a shorter buffer would mean an incomplete picture.
  EXPECT_EQ(logo->argb.size(), static_cast<std::size_t>(logo->width * logo->height));
  EXPECT_EQ(column(p, "RES:EMP"), (std::vector<std::string>{"20"}));
  EXPECT_EQ(column(p, "LOC:NOMBRE"), (std::vector<std::string>{"MARIA LOPEZ GARZA"}));
  EXPECT_EQ(column(p, "EMP:SUELDO_PORHORA"), (std::vector<std::string>{"50.00"}));
  EXPECT_EQ(column(p, "EMP:PUESTO"), (std::vector<std::string>{"PULIDORA"}));
  EXPECT_EQ(column(p, "GLO:FECINI"), (std::vector<std::string>{"03/06/24"})) << "mm/dd/yy";
  EXPECT_EQ(column(p, "GLO:FECFIN"), (std::vector<std::string>{"03/26/24"}));
  // The card's column titles, above the first day.
  for (const char* t : {"D I A S", "ENTRADA", "SALIDA", "HORAS", "TRABAJADAS", "COMIDA", "ENT   SAL", "TIEMPO",
                        "DE COMIDA", "ACUMULADAS"}) {
    const PageText* title = p.find(t);
    ASSERT_NE(title, nullptr) << t;
    EXPECT_GT(title->y, p.find("PERIODO")->y) << t;
  }

  // The first day's line, left to right.
  const PageText* f1 = nullptr;
  for (const PageText* t : p.inReadingOrder())
    if (t->name == "RES:FECHA") {
      f1 = t;
      break;
    }
  ASSERT_NE(f1, nullptr);
  EXPECT_EQ(f1->text, "03/06/24");
  struct Cell {
    const char* name;
    const char* text;
  };
  const Cell cells[] = {{"RES:FECHA", "03/06/24"}, {"DIA", "MIERCOLES"}, {"RES:ENTRADA", "8:00"}, {"RES:SALIDA", "17:06"}, {"RES:TIEMPOTRABAJADO", "9:06"}, {"RES:INVALIDOS1", "13:00"}, {"RES:INVALIDOS2", "14:00"}, {"DIF1", "1:00"}, {"TTIETRASEMHRAX", "9"}, {"SEP", ":"}, {"TTIETRASEMMINX", "06"}};
  // Starting at -1 lets the first cell sit at x = 0. From there each cell must start strictly to
  // the right of the one before, which checks the column order along with the texts.
  int lastX = -1;
  for (const Cell& c : cells) {
    const PageText* t = onRow(p, f1, c.name);
    ASSERT_NE(t, nullptr) << c.name << "\n"
                          << p.dump();
    EXPECT_EQ(t->text, c.text) << c.name;
    EXPECT_GT(t->x, lastX) << c.name;
    lastX = t->x;
  }
  // A meal break with its first punch only: the punch, no difference.
  const PageText* f2 = p.find(FORMAT(Dec(first() + 1), "@D1"));
  ASSERT_NE(onRow(p, f2, "RES:INVALIDOS1"), nullptr);
  // A missing item, not an empty text, is how a blank prints, so the lookup must give null.
  EXPECT_EQ(onRow(p, f2, "DIF1"), nullptr);
  EXPECT_EQ(onRow(p, f2, "DIA")->text, "JUEVES");

  // The week to date restarts on day 8 (a Wednesday), not on the Monday after.
  EXPECT_EQ(accumulated(p, first() + 4), "45:30");
  EXPECT_EQ(accumulated(p, first() + 7), "8:00");
  EXPECT_EQ(accumulated(p, first() + 12), "31:45") << "Monday the 18th carries on";
  EXPECT_EQ(accumulated(p, first() + 13), "38:15");

  // The pay summary.
  EXPECT_EQ(column(p, "TTTHORASTRAB"), (std::vector<std::string>{"78.25"}));
  // The extra 5:30 of block 1 as decimal hours. The regular figure above is 40 + 38.25 = 78.25.
  EXPECT_EQ(column(p, "TTTHORASEXTR"), (std::vector<std::string>{"5.50"}));
  EXPECT_EQ(column(p, "PAGO:SUELDO"), (std::vector<std::string>{"50.00"}));
  // Overtime is paid at one and a half times the wage: 50.00 x 1.5 = 75.00.
  EXPECT_EQ(column(p, "SUELDO_OT"), (std::vector<std::string>{"75.00"}));
  // 78.25 x 50.00 = 3,912.50, and 5.50 x 75.00 = 412.50 for overtime; together they make the
  // 4,325.00 of the total.
  EXPECT_EQ(column(p, "APAGAR"), (std::vector<std::string>{"$3,912.50"}));
  EXPECT_EQ(column(p, "APAGAROT"), (std::vector<std::string>{"$412.50"}));
  EXPECT_EQ(column(p, "APAGARTOT"), (std::vector<std::string>{"$4,325.00"}));
  for (const char* t : {"HORAS", "PAGAR", "OVER TIME", "TOTAL",
                        "HAGO CONSTAR QUE LA PRESENTE TARJETA HA SIDO MARCADA POR MI A LAS HORAS DE ENTRADA Y",
                        "SALIDA, POR LO TANTO ESTOY DE ACUERDO QUE CORRESPONDE A MI TIEMPO DE TRABAJO"})
    EXPECT_NE(p.find(t), nullptr) << t;
  // The signature: a rule with the name under it, below the declaration.
  auto firma = column(p, "FIRMA");
  ASSERT_EQ(firma, (std::vector<std::string>{"MARIA LOPEZ GARZA"}));
  const PageText* sig = nullptr;
  for (const PageText& t : p.texts)
    if (t.name == "FIRMA") sig = &t;
  EXPECT_GT(sig->y, p.find("SALIDA, POR LO TANTO ESTOY DE ACUERDO QUE CORRESPONDE A MI TIEMPO DE TRABAJO")->y);
  bool rule = false;
  // The rule is a horizontal line at most 150 units above the name. The limit on x1 leaves out
  // lines that start near the left edge.
  for (const PageLine& l : p.lines)
    if (l.y1 == l.y2 && l.y1 < sig->y && l.y1 > sig->y - 150 && l.x1 > 500) rule = true;
  EXPECT_TRUE(rule);

  // The response is stored after the report returns, so the preview must be closed and the thread
  // finished before it is read.
  exitPreview();
  EXPECT_EQ(response, RequestCompleted);
  EXPECT_TRUE(printedJobs().empty());
  // Both use counters back at zero show that the report released the files it opened.
  EXPECT_EQ(RESUMEN_USED.load(), 0);
  EXPECT_EQ(EMPLEADO_USED.load(), 0);
  EXPECT_EQ(EMP.EMP.toInt(), 20) << "the employee buffer keeps the last employee read";
}

// Amounts above 99,999.99 print whole.
TEST_F(Miravel, LargeAmountsPrintWhole) {
  // The same 45:30 week at a wage of 5,000.00: 40 x 5,000 = 200,000 regular and 5.5 x 7,500 =
  // 41,250 overtime.
  seedEmpleados({{20, "MARIA", "LOPEZ", "GARZA", "ACABADO", "PULIDORA", 5000.00}});
  seedDias({worked(20, first(), 9, 6), worked(20, first() + 1, 9, 6), worked(20, first() + 2, 9, 6),
            worked(20, first() + 3, 9, 6), worked(20, first() + 4, 9, 6)});
  run();
  auto pages = previewAll();
  ASSERT_EQ(pages.size(), 1u) << drv->error() << drv->dump();
  const PageImage& p = *pages[0];
  EXPECT_EQ(column(p, "APAGAR"), (std::vector<std::string>{"$200,000.00"}));
  EXPECT_EQ(column(p, "APAGAROT"), (std::vector<std::string>{"$41,250.00"}));
  EXPECT_EQ(column(p, "APAGARTOT"), (std::vector<std::string>{"$241,250.00"}));
  exitPreview();
}

// Two employees with different wages and different weeks, so a total carried from one card to the
// next would change the second card's figures.
TEST_F(Miravel, EachCardHasItsOwnPagesAndSummary) {
  seedEmpleados({{1, "ANA", "RUIZ", "DIAZ", "", "OPERADORA", 10.00}, {2, "LUIS", "MORA", "SOTO", "", "CHOFER", 20.00}});
  // Employee 1: 40:30 in block 1. Employee 2: 40:00 in block 3 only.
  std::vector<RESUMEN_RECORD> days;
  // Five days of 8:06 make 40:30, just over the limit, while five of 8:00 make exactly 40:00 and
  // must give no overtime.
  for (int i = 0; i < 5; ++i) days.push_back(worked(1, first() + i, 8, 6));
  for (int i = 0; i < 5; ++i) days.push_back(worked(2, first() + 14 + i, 8, 0));
  seedDias(days);
  run();
  auto pages = previewAll();
  ASSERT_EQ(pages.size(), 2u) << drv->error();
  struct Expect {
    const char* emp;
    const char* nombre;
    const char* sueldo;
    const char* puesto;
    const char* regular;
    const char* overtime;
    const char* total;
    const char* firstDay;
  };
  // Employee 1 earns 40 x 10.00 plus 0.5 x 15.00 = 407.50; employee 2 earns 40 x 20.00 = 800.00.
  const Expect want[] = {{"1", "ANA RUIZ DIAZ", "10.00", "OPERADORA", "40.00", "0.50", "$407.50", "8:06"},
                         {"2", "LUIS MORA SOTO", "20.00", "CHOFER", "40.00", "0.00", "$800.00", "8:00"}};
  for (std::size_t i = 0; i < 2; ++i) {
    const PageImage& p = *pages[i];
    const Expect& e = want[i];
    SCOPED_TRACE(e.emp);
    EXPECT_EQ(column(p, "RES:EMP"), (std::vector<std::string>{e.emp}));
    EXPECT_EQ(column(p, "LOC:NOMBRE"), (std::vector<std::string>{e.nombre}));
    EXPECT_EQ(column(p, "EMP:SUELDO_PORHORA"), (std::vector<std::string>{e.sueldo}));
    EXPECT_EQ(column(p, "EMP:PUESTO"), (std::vector<std::string>{e.puesto}));
    EXPECT_EQ(column(p, "TTTHORASTRAB"), (std::vector<std::string>{e.regular}));
    EXPECT_EQ(column(p, "TTTHORASEXTR"), (std::vector<std::string>{e.overtime}));
    EXPECT_EQ(column(p, "APAGARTOT"), (std::vector<std::string>{e.total}));
    EXPECT_EQ(column(p, "FIRMA"), (std::vector<std::string>{e.nombre}));
    EXPECT_EQ(column(p, "RES:FECHA").size(), 5u);
    // The first running total on a card must equal that day's own hours. Had employee 1's 40:30
    // been carried over, the second card would not begin at 8:00.
    EXPECT_EQ(column(p, "TTIETRASEMHRAX").front() + ":" + column(p, "TTIETRASEMMINX").front(), e.firstDay)
        << "the second employee starts from zero";
    EXPECT_NE(p.find("D I A S"), nullptr);
  }
  EXPECT_EQ(accumulated(*pages[0], first() + 4), "40:30");
  EXPECT_EQ(accumulated(*pages[1], first() + 18), "40:00");
  exitPreview();
  EXPECT_EQ(response, RequestCompleted);
}

// Days outside the weekly slots still print but add nothing to hours or pay, and a card whose
// employee has no record is printed with blanks and a zero wage.
TEST_F(Miravel, MissingEmployeeAndDaysOutsideTheWeeklySlots) {
  seedEmpleados({{1, "ANA", "RUIZ", "DIAZ", "", "", 10.00}});
  // Employee 1: a day before the period, one in block 1, one 70 days after the start.
  // Employee 99 has no employee record.
  seedDias({worked(1, first() - 3, 9, 0), worked(1, first() + 1, 8, 0), worked(1, first() + 70, 7, 0),
            worked(99, first(), 8, 0)});
  run();
  auto pages = previewAll();
  ASSERT_EQ(pages.size(), 2u) << drv->error();
  const PageImage& a = *pages[0];
  EXPECT_EQ(column(a, "RES:FECHA").size(), 3u) << "every day prints";
  // The line exists but its hour and minute items don't, so only the separator added by
  // accumulated() remains.
  EXPECT_EQ(accumulated(a, first() - 3), ":") << "no week's hours for a day before the period";
  EXPECT_EQ(accumulated(a, first() + 1), "8:00");
  EXPECT_EQ(accumulated(a, first() + 70), ":");
  // Only the 8:00 day falls in a slot; the 9:00 and 7:00 days stay out, so the pay is 8 x 10.00 =
  // 80.00.
  EXPECT_EQ(column(a, "TTTHORASTRAB"), (std::vector<std::string>{"8.00"}));
  EXPECT_EQ(column(a, "APAGARTOT"), (std::vector<std::string>{"$80.00"}));

  const PageImage& b = *pages[1];
  EXPECT_EQ(column(b, "RES:EMP"), (std::vector<std::string>{"99"}));
  EXPECT_TRUE(column(b, "LOC:NOMBRE").empty()) << "blank name";
  EXPECT_TRUE(column(b, "EMP:PUESTO").empty());
  EXPECT_EQ(column(b, "EMP:SUELDO_PORHORA"), (std::vector<std::string>{"0.00"}));
  // The hours are counted even without an employee record; it is the zero wage that makes the
  // total $0.00.
  EXPECT_EQ(column(b, "TTTHORASTRAB"), (std::vector<std::string>{"8.00"}));
  EXPECT_TRUE(column(b, "PAGO:SUELDO").empty()) << "zero wage prints blank";
  EXPECT_EQ(column(b, "APAGARTOT"), (std::vector<std::string>{"$0.00"}));
  exitPreview();
  EXPECT_EQ(response, RequestCompleted);
}

// Both ways of ending without pages give the same response, RequestCancelled, and show no message.
TEST_F(Miravel, CancelAndAnEmptyFileShowNoPreview) {
  seedEmpleados({{1, "ANA", "RUIZ", "DIAZ"}});
  std::vector<RESUMEN_RECORD> days;
  for (int i = 0; i < 30; ++i) days.push_back(worked(1, first() + i, 8, 0));
  seedDias(days);
  // Holding the timers stops the report from running on by itself, so the progress window is still
  // there when Cancel is pressed.
  holdTimers(true);
  run();
  ASSERT_TRUE(drv->waitWindow("Generating Report")) << drv->listing();
  ASSERT_TRUE(drv->press("Generating Report", "Cancel"));
  ASSERT_TRUE(drv->waitEnd());
  // Timers are released again so that the second run can finish unaided.
  holdTimers(false);
  EXPECT_EQ(response, RequestCancelled);
  EXPECT_FALSE(drv->find("Report Preview"));
  EXPECT_TRUE(printedJobs().empty());
  // A cancelled run must release its files just as a completed one does.
  EXPECT_EQ(RESUMEN_USED.load(), 0);
  EXPECT_EQ(EMPLEADO_USED.load(), 0);

  seedDias({});  // re-created empty
  // The first run also ended in RequestCancelled; without this reset the check below would pass
  // even if the second run stored nothing.
  response = -1;
  run();
  ASSERT_TRUE(drv->waitEnd());
  EXPECT_EQ(response, RequestCancelled);
  EXPECT_TRUE(boxes->rec->shown().empty());
}

}  // namespace
}  // namespace tq
