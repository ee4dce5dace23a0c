// The attendance listing: every day record on one line, grouped by employee, in department,
// employee, date order, under the period and the company's data.
#include <memory>

#include "common/datetext.h"
#include "common/report.h"
#include "data/dictionary.h"
#include "data/globals.h"
#include "reports/listados.h"
#include "reports/reportcommon.h"
#include "reports/reports.h"
#include "runtime/core/error.h"
#include "runtime/core/text.h"
#include "runtime/report/font.h"

namespace tq {

namespace {

// What one run computes per day, and its group break.
struct Listing {
  Date FECINI = 0, FECFIN = 0;
  struct {
    String<60> NOMBRE;
  } LOC;
  Dim<Time, 4> DIF;
  String<1> FALTA;
  String<5> TEEDITED;
  bool inGroup = false;
  std::int64_t groupEmp = 0;
  std::string groupDepto;
};

// Letter landscape, 7-point text. Columns, left to right (x and width in mils).
constexpr int kWidth = 10400;
constexpr int kTimeW = 300;
constexpr int kTimeStep = 310;
namespace col {
constexpr int FECHA = 0, TIMETABLE = 640, FALTA = 1780, EXCEPCION = 2200, ENTRADA = 3240, FDH1 = 4290,
              FDH_STEP = 1000, SALIDA = 8290, TIETRA = 9330, TIEEXT = 9800;
constexpr int fdh(int n) { return FDH1 + (n - 1) * FDH_STEP; }
constexpr int BLOCK = 3 * kTimeStep - (kTimeStep - kTimeW);  // three times side by side
}  // namespace col

constexpr int kGroupHeight = 210, kDayHeight = 150;
const ReportFont kText{FontFamily::Sans, 7};
const ReportFont kTitles{FontFamily::Sans, 7, true};
// Timetable and exception names, fixed pitch: their twenty characters always fit their columns.
const ReportFont kCode{FontFamily::Mono, 6};

ReportItem timeField(Time& t, int x, std::string name) {
  return rpt::field("@T1B", {x, 10, kTimeW, 120}).use(t).right().named(name);
}

// Three times under one title: the block of "Entrada", "Salida" and each out-of-schedule pair.
void timeBlock(ReportBand& b, int x, Time& a, std::string na, Time& c, std::string nc, Time& d, std::string nd) {
  b.add(timeField(a, x, std::move(na)))
      .add(timeField(c, x + kTimeStep, std::move(nc)))
      .add(timeField(d, x + 2 * kTimeStep, std::move(nd)));
}

ReportDef listingLayout(Listing& L) {
  ReportDef def;
  def.page = PageSetup::letter().landscape().margins(300, 400, 300, 400);
  def.font = kText;

  // The title and the period as one line, centred on the page.
  const ReportFont big{FontFamily::Sans, 12, true};
  const std::string title = "RESUMEN del detalle de ASISTENCIA del";
  const int gap = 120;
  const int titleW = textWidth(big, title) + 10;
  const int dateW = textWidth(big, "00/00/00") + 10;
  const int alW = textWidth(big, "al") + 10;
  const int lineW = titleW + gap + dateW + gap + alW + gap + dateW;
  int x = (kWidth - lineW) / 2;
  ReportBand header = rpt::band(990);
  header.add(rpt::text(title, {x, 0, titleW, 260}).setFont(big).named("TITLE"));
  x += titleW + gap;
  header.add(rpt::field("@D5", {x, 0, dateW, 260}).use(L.FECINI).setFont(big).named("GLO:FECINI"));
  x += dateW + gap;
  header.add(rpt::text("al", {x, 0, alW, 260}).setFont(big));
  x += alW + gap;
  header.add(rpt::field("@D5", {x, 0, dateW, 260}).use(L.FECFIN).setFont(big).named("GLO:FECFIN"));

  // The company in two lines, fixed pitch: every field has room for all of its characters.
  const ReportFont company{FontFamily::Mono, 8};
  header.add(rpt::field("@s13", {0, 320, 900, 150}).use(GEN.RFC).setFont(company).named("GEN:RFC"))
      .add(rpt::field("@s80", {950, 320, 5400, 150}).use(GEN.RAZONSOCIAL).setFont(company).named("GEN:RAZONSOCIAL"))
      .add(rpt::field("@s20", {6450, 320, 1350, 150}).use(GEN.CIUDAD).setFont(company).named("GEN:CIUDAD"))
      .add(rpt::field("@s20", {7900, 320, 1350, 150}).use(GEN.ESTADO).setFont(company).named("GEN:ESTADO"))
      .add(rpt::field("@s5", {9350, 320, 400, 150}).use(GEN.CP).setFont(company).named("GEN:CP"))
      .add(rpt::field("@s60", {0, 490, 4050, 150}).use(GEN.DIR1).setFont(company).named("GEN:DIR1"))
      .add(rpt::field("@s60", {4150, 490, 4050, 150}).use(GEN.DIR2).setFont(company).named("GEN:DIR2"));

  auto heading = [&header](std::string_view text, int at, int w, bool centred) {
    ReportItem t = rpt::text(text, {at, 750, w, 130}).setFont(kTitles);
    if (centred) t.centered();
    header.add(std::move(t));
  };
  heading("Fecha", col::FECHA, 600, false);
  heading("Tabla Horaria", col::TIMETABLE, 1100, false);
  heading("Falta", col::FALTA, 300, true);
  heading("Incidencia", col::EXCEPCION, 1000, false);
  heading("Entrada", col::ENTRADA, col::BLOCK, true);
  for (int n = 1; n <= 4; ++n) heading("FueradeHora" + std::to_string(n), col::fdh(n), col::BLOCK, true);
  heading("Salida", col::SALIDA, col::BLOCK, true);
  heading("TieTra", col::TIETRA, 400, true);
  heading("TieExt", col::TIEEXT, 400, true);
  header.add(rpt::hline(0, 940, kWidth).width(15));
  def.header = std::move(header);

  // The group's opening line and its closing rule.
  const ReportFont groupFont{FontFamily::Sans, 8, true};
  const ReportFont groupText{FontFamily::Mono, 8, true};  // room for every character
  def.details.push_back(rpt::band(kGroupHeight, "GRUPO")
                            .add(rpt::field("@N_9B", {0, 40, 700, 150}).use(RES.EMP).setFont(groupFont).right().named("GRP:EMP"))
                            .add(rpt::field("@s60", {800, 40, 4200, 150}).use(L.LOC.NOMBRE).setFont(groupText).named("GRP:NOMBRE"))
                            .add(rpt::field("@s30", {5100, 40, 2500, 150}).use(EMP.DEPTO).setFont(groupText).named("GRP:DEPTO")));
  def.details.push_back(rpt::band(80, "FINGRUPO").add(rpt::hline(0, 40, kWidth).width(15)));

  ReportBand day = rpt::band(kDayHeight, "DETAIL");
  day.add(rpt::field("@d17", {col::FECHA, 10, 600, 120}).use(RES.FECHA).named("RES:FECHA"))
      .add(rpt::field("@s20", {col::TIMETABLE, 10, 1100, 120}).use(RES.TIMETABLE).setFont(kCode).named("RES:TIMETABLE"))
      .add(rpt::field("@s1", {col::FALTA, 10, 300, 120}).use(L.FALTA).centered().named("FALTA"))
      .add(rpt::field("@s20", {col::EXCEPCION, 10, 1030, 120}).use(RES.EXCEPCION[1]).setFont(kCode).named("RES:EXCEPCION"));
  timeBlock(day, col::ENTRADA, RES.ENTRA[1], "RES:ENTRA", RES.ENTRADA[1], "RES:ENTRADA", RES.RETARDO[1], "RES:RETARDO");
  for (std::size_t n = 1; n <= 4; ++n)
    timeBlock(day, col::fdh(static_cast<int>(n)), RES.INVALIDOS[2 * n - 1], "RES:INVALIDOS" + std::to_string(2 * n - 1),
              RES.INVALIDOS[2 * n], "RES:INVALIDOS" + std::to_string(2 * n), L.DIF[n], "DIF" + std::to_string(n));
  timeBlock(day, col::SALIDA, RES.SALE[1], "RES:SALE", RES.SALIDA[1], "RES:SALIDA", RES.ANTICIPO[1], "RES:ANTICIPO");
  day.add(rpt::field("@T1B", {col::TIETRA, 10, 400, 120}).use(RES.TIEMPOTRABAJADO[1]).centered().named("RES:TIEMPOTRABAJADO"))
      .add(rpt::field("@S5", {col::TIEEXT, 10, 400, 120}).use(L.TEEDITED).centered().named("TEEDITED"))
      // The light grey rule under the day.
      .add(rpt::box({0, 140, kWidth, 4}).width(0).filled(0xC0C0C0));
  def.details.push_back(std::move(day));

  def.footer = rpt::band(250).add(rpt::pageNumber("", {0, 80, kWidth, 150}).right());
  return def;
}

// The values of the day in RES, before its line prints.
void takeDay(Listing& L) {
  readEmployeeOfDay();
  L.LOC.NOMBRE = employeeFullName();
  for (std::size_t n = 1; n <= 4; ++n) L.DIF[n] = punchPairLength(RES.INVALIDOS[2 * n - 1], RES.INVALIDOS[2 * n]);
  L.FALTA = RES.FALTA[1].str() == "S" ? std::string("F") : RES.FALTA[1].str();
  L.TEEDITED = EDITTIME(RES.TIEMPOEXTRA[1]);
}

// The company of the page header: the first GENERALES record in file order (blank without one).
void readCompany() {
  files::SET(files::GENERALES);
  files::NEXT(files::GENERALES);
  if (ERRORCODE() != 0) GEN = GENERALES_RECORD{};
}

}  // namespace

void REPORTRESUMENTARJETAS2() {
  auto L = std::make_unique<Listing>();
  L->FECINI = GLO.FECINI.load();
  L->FECFIN = GLO.FECFIN.load();

  bool empleado = false, generales = false, resumen = false;
  ReportMember m;
  m.fileLabel = "RESUMEN";
  m.readErrorCancels = true;  // a listing with days missing must not pass for the whole period
  m.file = &files::RESUMEN;
  m.key = &RES_KEYDEPTOEMPFECTT;
  m.recordsPerCycle = 25;
  m.title = "Listado de asistencia";
  m.layout = listingLayout(*L);
  m.openFiles = [&] {
    empleado = countIntoFile(files::EMPLEADO, EMPLEADO_USED);
    generales = countIntoFile(files::GENERALES, GENERALES_USED);
    resumen = countIntoFile(files::RESUMEN, RESUMEN_USED);
    if (generales) readCompany();
    else GEN = GENERALES_RECORD{};
    return resumen;
  };
  m.closeFiles = [] {};
  m.beforeDetail = [&L] { takeDay(*L); };
  m.printRecord = [&L](Report& r) {
    // A new group at each change of employee; a change of department starts one too, so that
    // every group's days stay in date order.
    const std::int64_t emp = RES.EMP.toInt();
    const std::string depto = upper(RES.DEPTO.clip());  // the key ignores case
    if (!L->inGroup || emp != L->groupEmp || depto != L->groupDepto) {
      if (L->inGroup) r.print("FINGRUPO");
      // The group's opening line stays with its first day.
      if (r.remaining() < kGroupHeight + kDayHeight) r.newPage();
      r.print("GRUPO");
      L->inGroup = true;
      L->groupEmp = emp;
      L->groupDepto = depto;
    }
    r.print("DETAIL");
  };
  m.lastPage = [&L](Report& r) {
    if (L->inGroup) r.print("FINGRUPO");
  };
  runReport(m);

  if (resumen) countOutOfFile(files::RESUMEN, RESUMEN_USED);
  if (generales) countOutOfFile(files::GENERALES, GENERALES_USED);
  if (empleado) countOutOfFile(files::EMPLEADO, EMPLEADO_USED);
}

}  // namespace tq
