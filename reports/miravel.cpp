// The customer's attendance card: one card per employee with the daily entry and exit, worked
// time, meal break and the hours accumulated in the week, closed by a pay summary that splits
// each seven-day block of the period at 40 hours into regular and overtime hours.
#include <memory>
#include <mutex>

#include "common/datetext.h"
#include "common/report.h"
#include "data/dictionary.h"
#include "data/globals.h"
#include "reports/listados.h"
#include "reports/reportcommon.h"
#include "reports/reports.h"
#include "runtime/core/error.h"
#include "runtime/report/font.h"
#include "shell/images.h"

namespace tq {

namespace {

// Nine weekly slots: the card covers the 63 days from the period's first day.
constexpr int kWeeks = 9;
constexpr int kDaysCovered = kWeeks * 7;

using Hours = Decimal<7, 2>;
// Pay amounts keep more digits than the card prints, so that a large amount shows as
// "#" marks instead of wrapping to a wrong figure.
using Amount = Decimal<11, 2>;

struct Card {
  Date FECINI = 0, FECFIN = 0;
  struct {
    String<60> NOMBRE;
  } LOC;
  String<10> DIA;
  Time DIF1 = 0;
  LONG TTIETRASEMHRAX = 0, TTIETRASEMMINX = 0;
  // Week to date and the current week.
  LONG HRSACUM = 0, MINACUM = 0;
  int SEMANA = 1;
  Dim<LONG, kWeeks> HRSSEM, MINSEM;
  Dim<Hours, kWeeks> HORASTRABDEC, HORASEXTRDEC;
  Hours TTTHORASTRAB, TTTHORASEXTR;
  Amount SUELDO_OT, APAGAR, APAGAROT, APAGARTOT;
  bool inPeriod = true;  // the day falls in the 63 days the weekly slots cover
  // The employee of the page header: the one of the first day printed on the page.
  struct {
    Decimal<9, 0> EMP;
    String<60> NOMBRE;
    Decimal<7, 2> SUELDO;
    String<40> PUESTO;
  } H;
  bool inCard = false;
  std::int64_t cardEmp = 0;
};

// Letter portrait; positions in mils from the left margin.
constexpr int kWidth = 7500;
namespace col {
constexpr int FECHA = 0, DIA = 700, ENTRADA = 1650, SALIDA = 2300, TRABAJADAS = 3000, COMIDA_ENT = 3950,
              COMIDA_SAL = 4500, TIEMPO_COMIDA = 5200, ACUM_HRS = 6200, ACUM_SEP = 6570, ACUM_MIN = 6740;
}
constexpr int kTimeW = 450;

const ReportFont kText{FontFamily::Sans, 8};
const ReportFont kBold{FontFamily::Sans, 8, true};

// The customer's logo: the program's own picture of that name, printed as an image.
void addLogo(ReportBand& b) {
  static std::once_flag once;
  std::call_once(once, [] {
    auto r = std::make_shared<Raster>();
    if (programImagePixels(programImage(kMiravelLogo), r->width, r->height, r->argb))
      registerReportPicture(kMiravelLogo, std::move(r));
  });
  b.add(rpt::image(kMiravelLogo, {0, 0, 1500, 800}).named("LOGO"));
}

ReportDef cardLayout(Card& C) {
  ReportDef def;
  def.page = PageSetup::letter();
  def.font = kText;

  ReportBand header = rpt::band(1400);
  addLogo(header);
  header.add(rpt::text("*** TARJETA DE ASISTENCIA ***", {1600, 220, kWidth - 1600, 340}).size(15).bold().centered())
      .add(rpt::text("EMPLEADO", {0, 900, 900, 170}).setFont(kBold))
      .add(rpt::field("@N_9B", {900, 900, 700, 170}).use(C.H.EMP).right().named("RES:EMP"))
      .add(rpt::field("@s60", {1750, 900, 3700, 170}).use(C.H.NOMBRE).named("LOC:NOMBRE"))
      .add(rpt::text("SUELDO", {5600, 900, 700, 170}).setFont(kBold))
      .add(rpt::field("@N9.2", {6300, 900, 1200, 170}).use(C.H.SUELDO).right().named("EMP:SUELDO_PORHORA"))
      .add(rpt::text("PUESTO", {0, 1100, 900, 170}).setFont(kBold))
      .add(rpt::field("@s40", {900, 1100, 3600, 170}).use(C.H.PUESTO).named("EMP:PUESTO"))
      .add(rpt::text("PERIODO", {4600, 1100, 800, 170}).setFont(kBold))
      .add(rpt::field("@d1", {5400, 1100, 700, 170}).use(C.FECINI).named("GLO:FECINI"))
      .add(rpt::text("AL", {6150, 1100, 250, 170}).setFont(kBold))
      .add(rpt::field("@d1", {6450, 1100, 700, 170}).use(C.FECFIN).named("GLO:FECFIN"))
      .add(rpt::hline(0, 1340, kWidth).width(20));
  def.header = std::move(header);

  // The card's opening: the column titles on two lines. Every card starts a page of its own.
  auto title = [](std::string_view t, int x, int y, int w) {
    return rpt::text(t, {x, y, w, 150}).setFont(kBold).centered();
  };
  def.details.push_back(rpt::band(440, "TITULOS")
                            .breakBefore()
                            .add(title("D I A S", col::FECHA, 140, col::ENTRADA - 100))
                            .add(title("ENTRADA", col::ENTRADA, 140, kTimeW + 150))
                            .add(title("SALIDA", col::SALIDA, 140, kTimeW + 150))
                            .add(title("HORAS", col::TRABAJADAS - 100, 60, kTimeW + 300))
                            .add(title("TRABAJADAS", col::TRABAJADAS - 100, 220, kTimeW + 300))
                            .add(title("COMIDA", col::COMIDA_ENT, 60, col::COMIDA_SAL + kTimeW - col::COMIDA_ENT))
                            .add(title("ENT   SAL", col::COMIDA_ENT, 220, col::COMIDA_SAL + kTimeW - col::COMIDA_ENT))
                            .add(title("TIEMPO", col::TIEMPO_COMIDA - 150, 60, kTimeW + 300))
                            .add(title("DE COMIDA", col::TIEMPO_COMIDA - 150, 220, kTimeW + 300))
                            .add(title("HORAS", col::ACUM_HRS, 60, kWidth - col::ACUM_HRS))
                            .add(title("ACUMULADAS", col::ACUM_HRS, 220, kWidth - col::ACUM_HRS))
                            .add(rpt::hline(0, 410, kWidth).width(10)));

  auto time = [](Time& t, int x, std::string_view name) {
    return rpt::field("@T1B", {x, 20, kTimeW, 150}).use(t).right().named(name);
  };
  auto dayBand = [&](std::string_view name, bool accumulated) {
    ReportBand b = rpt::band(190, name);
    b.add(rpt::field("@D1", {col::FECHA, 20, 650, 150}).use(RES.FECHA).named("RES:FECHA"))
        .add(rpt::field("@s10", {col::DIA, 20, 900, 150}).use(C.DIA).named("DIA"))
        .add(time(RES.ENTRADA[1], col::ENTRADA, "RES:ENTRADA"))
        .add(time(RES.SALIDA[1], col::SALIDA, "RES:SALIDA"))
        .add(time(RES.TIEMPOTRABAJADO[1], col::TRABAJADAS, "RES:TIEMPOTRABAJADO"))
        .add(time(RES.INVALIDOS[1], col::COMIDA_ENT, "RES:INVALIDOS1"))
        .add(time(RES.INVALIDOS[2], col::COMIDA_SAL, "RES:INVALIDOS2"))
        .add(time(C.DIF1, col::TIEMPO_COMIDA, "DIF1"));
    if (accumulated)
      b.add(rpt::field("@n3b", {col::ACUM_HRS, 20, 360, 150}).use(C.TTIETRASEMHRAX).right().named("TTIETRASEMHRAX"))
          .add(rpt::text(" : ", {col::ACUM_SEP, 20, 150, 150}).centered().named("SEP"))
          .add(rpt::field("@P##P", {col::ACUM_MIN, 20, 250, 150}).use(C.TTIETRASEMMINX).named("TTIETRASEMMINX"));
    b.add(rpt::hline(0, 185, kWidth).width(3));
    return b;
  };
  def.details.push_back(dayBand("DETAIL", true));
  // A day outside the 63 days of the weekly slots: its line without the week's hours.
  def.details.push_back(dayBand("FUERA", false));

  // The card's closing: the pay summary, the declaration and the signature.
  auto label = [](std::string_view t, int x, int y) { return rpt::text(t, {x, y, 1000, 170}).setFont(kBold); };
  auto amount = [](std::string_view pic, auto& v, int x, int y, std::string_view name) {
    return rpt::field(pic, {x, y, 1300, 170}).use(v).right().named(name);
  };
  def.details.push_back(
      rpt::band(1900, "PAGO")
          .add(rpt::hline(0, 40, kWidth).width(15))
          .add(label("HORAS", 0, 160))
          .add(amount("@n6.2", C.TTTHORASTRAB, 1000, 160, "TTTHORASTRAB"))
          .add(label("SUELDO", 0, 360))
          .add(amount("@N9.2B", EMP.SUELDO_PORHORA, 1000, 360, "PAGO:SUELDO"))
          .add(label("PAGAR", 0, 560))
          .add(amount("@N$13.2", C.APAGAR, 1000, 560, "APAGAR"))
          .add(label("OVER TIME", 2700, 160))
          .add(amount("@n6.2", C.TTTHORASEXTR, 3700, 160, "TTTHORASEXTR"))
          .add(label("SUELDO", 2700, 360))
          .add(amount("@N10.2", C.SUELDO_OT, 3700, 360, "SUELDO_OT"))
          .add(label("PAGAR", 2700, 560))
          .add(amount("@n$13.2", C.APAGAROT, 3700, 560, "APAGAROT"))
          .add(rpt::text("TOTAL", {5400, 360, 700, 200}).size(10).bold())
          .add(rpt::field("@n$13.2", {5900, 360, 1600, 200}).use(C.APAGARTOT).size(10).bold().right().named("APAGARTOT"))
          .add(rpt::text("HAGO CONSTAR QUE LA PRESENTE TARJETA HA SIDO MARCADA POR MI A LAS HORAS DE ENTRADA Y ",
                         {0, 900, kWidth, 150})
                   .size(7)
                   .named("DECLARACION1"))
          .add(rpt::text("SALIDA, POR LO TANTO ESTOY DE ACUERDO QUE CORRESPONDE A MI TIEMPO DE TRABAJO", {0, 1060, kWidth, 150})
                   .size(7)
                   .named("DECLARACION2"))
          .add(rpt::hline(2250, 1620, 3000).width(10))
          .add(rpt::field("@s60", {0, 1660, kWidth, 170}).use(C.LOC.NOMBRE).centered().named("FIRMA")));

  def.footer = rpt::band(250).add(rpt::pageNumber("", {0, 80, kWidth, 150}).right());
  return def;
}

// A new employee: the week to date and every weekly slot start from zero.
void startEmployee(Card& C) {
  C.HRSACUM = 0;
  C.MINACUM = 0;
  C.SEMANA = 1;
  for (std::size_t w = 1; w <= kWeeks; ++w) {
    C.HRSSEM[w] = 0;
    C.MINSEM[w] = 0;
    C.HORASTRABDEC[w] = 0;
    C.HORASEXTRDEC[w] = 0;
  }
}

// The values of the day in RES, before its line prints.
void takeDay(Card& C) {
  readEmployeeOfDay();
  C.DIA = DIASEM(RES.FECHA).substr(1, 9);
  C.LOC.NOMBRE = employeeFullName();
  const Dec wage = EMP.SUELDO_PORHORA;
  C.SUELDO_OT = wage * Dec(3) / Dec(2);

  const std::int64_t dayNumber = static_cast<std::int64_t>(RES.FECHA) - C.FECINI + 1;
  C.inPeriod = dayNumber >= 1 && dayNumber <= kDaysCovered;
  if (C.inPeriod) {
    const int week = static_cast<int>((dayNumber - 1) / 7) + 1;
    if (week != C.SEMANA) {
      C.HRSACUM = 0;
      C.MINACUM = 0;
      C.SEMANA = week;
    }
    ACUMULATIEMPO(RES.TIEMPOTRABAJADO[1], C.HRSACUM, C.MINACUM);
    const auto w = static_cast<std::size_t>(week);
    C.HRSSEM[w] = C.HRSACUM;
    C.MINSEM[w] = C.MINACUM;
    Hours worked = Dec(C.HRSSEM[w]) + Dec(C.MINSEM[w]) / Dec(60);
    C.HORASTRABDEC[w] = worked;
    C.HORASEXTRDEC[w] = 0;
    if (Dec(worked) > Dec(40)) {
      C.HORASEXTRDEC[w] = Dec(worked) - Dec(40);
      C.HORASTRABDEC[w] = 40;
    }
    C.TTIETRASEMHRAX = C.HRSSEM[w];
    C.TTIETRASEMMINX = C.MINSEM[w];
  }
  // The summary so far (a day outside the slots adds nothing to it).
  Dec regular = 0, overtime = 0;
  for (std::size_t w = 1; w <= static_cast<std::size_t>(C.SEMANA); ++w) {
    regular += C.HORASTRABDEC[w];
    overtime += C.HORASEXTRDEC[w];
  }
  C.TTTHORASTRAB = regular;
  C.TTTHORASEXTR = overtime;
  C.APAGAR = Dec(C.TTTHORASTRAB) * wage;
  C.APAGAROT = Dec(C.TTTHORASEXTR) * Dec(C.SUELDO_OT);
  C.APAGARTOT = Dec(C.APAGAR) + Dec(C.APAGAROT);

  C.DIF1 = punchPairLength(RES.INVALIDOS[1], RES.INVALIDOS[2]);
}

}  // namespace

void REPORTMIRAVEL() {
  auto C = std::make_unique<Card>();
  C->FECINI = GLO.FECINI.load();
  C->FECFIN = GLO.FECFIN.load();

  bool empleado = false, resumen = false;
  ReportMember m;
  m.fileLabel = "RESUMEN";
  m.readErrorCancels = true;  // a card with days missing must not be signed as the whole period
  m.file = &files::RESUMEN;
  m.key = &RES_KEYEMPFECHA;
  m.recordsPerCycle = 25;
  m.title = "Tarjeta de asistencia";
  m.layout = cardLayout(*C);
  m.openFiles = [&] {
    empleado = countIntoFile(files::EMPLEADO, EMPLEADO_USED);
    resumen = countIntoFile(files::RESUMEN, RESUMEN_USED);
    return resumen;
  };
  m.closeFiles = [] {};
  // Everything happens in printRecord: the previous card's summary must print before the new
  // employee's day replaces its values.
  m.printRecord = [&C](Report& r) {
    const std::int64_t emp = RES.EMP.toInt();
    const bool newCard = !C->inCard || emp != C->cardEmp;
    if (newCard && C->inCard) r.print("PAGO");
    if (newCard) startEmployee(*C);
    takeDay(*C);
    C->H.EMP = RES.EMP;
    C->H.NOMBRE = C->LOC.NOMBRE;
    C->H.SUELDO = EMP.SUELDO_PORHORA;
    C->H.PUESTO = EMP.PUESTO.clip();
    if (newCard) {
      r.print("TITULOS");
      C->inCard = true;
      C->cardEmp = emp;
    }
    r.print(C->inPeriod ? "DETAIL" : "FUERA");
  };
  m.lastPage = [&C](Report& r) {
    if (C->inCard) r.print("PAGO");
  };
  runReport(m);

  if (resumen) countOutOfFile(files::RESUMEN, RESUMEN_USED);
  if (empleado) countOutOfFile(files::EMPLEADO, EMPLEADO_USED);
}

}  // namespace tq
