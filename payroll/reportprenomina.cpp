// The pre-payroll report: one line per totals record of PRENOM, in record order, under the
// company's header and above the two signatures.
#include <memory>

#include "common/report.h"
#include "data/dictionary.h"
#include "data/globals.h"
#include "reports/listados.h"
#include "reports/reportcommon.h"
#include "reports/reports.h"
#include "runtime/core/error.h"
#include "runtime/files/indexed.h"
#include "runtime/report/font.h"
#include "runtime/core/literal.h"

namespace tq {

namespace {

// Working storage for one run. The layout's fields are bound to these members by reference, so the
// object must outlive the run and stay at one address; a value set after the layout is built still
// reaches the page.
struct PreNomina {
  // The company as the program took it at start-up, and the period as it stands.
  String<13> RFC;
  String<80> RAZONSOCIAL;
  String<5> CP;
  String<60> DIR1, DIR2;
  String<30> CIUDAD, ESTADO;
  Date FECINI = 0, FECFIN = 0;
  // From the first GENERALES record.
  String<12> REGISTROPATRONAL;
  String<10> TIPODENOMINA;
  String<60> AUTORIZA, RESPONSABLE;
  // Set again before each detail line, unlike the members above, which hold for the whole run.
  struct {
    String<40> NOMBRE;
  } LOC;
};

// Letter landscape, 7-point text. Columns, left to right (x and width in mils).
constexpr int kWidth = 10400;
namespace col {
// Moving a column means checking its neighbours and the group ends below: INCOMP, for example,
// starts at 5160 and is 400 wide, so it ends exactly at ASISTENCIA_END, 5560.
constexpr int CLAVE = 0, NOMBRE = 600, LAB = 2430, DOM = 2710, FERIADO = 2990, TOT = 3410, FALTAS = 3690,
              RETARDOS = 4060, ANTICIPO = 4620, INCOMP = 5160, EXCEPCION = 5640, EXC_STEP = 560, TIEMPOS = 8560,
              TIE_STEP = 460;
constexpr int EMPLEADO_END = 2380, ASISTENCIA_END = 5560, INCIDENCIAS_END = 8460;
// Counts from 1, like the EXCEPCION and MONTO slots. The fifth pair starts at 5640 + 4 * 560 =
// 7880 and, 550 wide, ends at 8430, inside INCIDENCIAS_END.
constexpr int excepcion(int i) { return EXCEPCION + (i - 1) * EXC_STEP; }
// Also counts from 1: the fourth time starts at 8560 + 3 * 460 = 9940, and its minutes end at
// 10375, just inside kWidth.
constexpr int tiempo(int i) { return TIEMPOS + (i - 1) * TIE_STEP; }
}  // namespace col

const ReportFont kText{FontFamily::Sans, 7};
const ReportFont kBold{FontFamily::Sans, 7, true};

// Builds the page description without reading any data. The detail fields are bound to the global
// PRE record and the rest to P, so both are filled later: P by the caller and readCompany, PRE as
// the records are read.
ReportDef preNominaLayout(PreNomina& P) {
  ReportDef def;
  def.page = PageSetup::letter().landscape().margins(300, 400, 300, 400);
  def.font = kText;

  const ReportFont head{FontFamily::Sans, 8};
  const ReportFont headBold{FontFamily::Sans, 8, true};
  ReportBand h = rpt::band(1000);
  // Line 1: the company.
  h.add(rpt::field("@s13", {0, 0, 900, 160}).use(P.RFC).setFont(head).named("GLO:RFC"))
      .add(rpt::field("@s80", {950, 0, 4200, 160}).use(P.RAZONSOCIAL).setFont(headBold).named("GLO:RAZONSOCIAL"))
      .add(rpt::text("C.P.", {5250, 0, 300, 160}).setFont(head))
      .add(rpt::field("@P#####P", {5560, 0, 450, 160}).use(P.CP).setFont(head).named("GLO:CP"))
      .add(rpt::field("@s60", {6100, 0, 4300, 160}).use(P.DIR1).setFont(head).named("GLO:DIR1"));
  // Line 2: registration, payroll type, the title, the second address line.
  h.add(rpt::text("Registro Patronal:", {0, 190, 1000, 160}).setFont(head))
      .add(rpt::field("@s12", {1050, 190, 800, 160}).use(P.REGISTROPATRONAL).setFont(head).named("GEN:REGISTROPATRONAL"))
      .add(rpt::text("Tipo de Nómina"_t, {1900, 190, 980, 160}).setFont(head))
      .add(rpt::field("@s10", {2900, 190, 700, 160}).use(P.TIPODENOMINA).setFont(head).named("GEN:TIPODENOMINA"))
      .add(rpt::text("Reporte de Pre-Nómina"_t, {3650, 170, 2400, 220}).size(11).bold().centered().named("TITLE"))
      .add(rpt::field("@s60", {6100, 190, 4300, 160}).use(P.DIR2).setFont(head).named("GLO:DIR2"));
  // Line 3: the period, city and state.
  h.add(rpt::text("Período  DE:"_t, {0, 400, 720, 160}).setFont(head))
      .add(rpt::field("@d5", {740, 400, 550, 160}).use(P.FECINI).setFont(head).named("GLO:FECINI"))
      .add(rpt::text("A: ", {1320, 400, 200, 160}).setFont(head))
      .add(rpt::field("@d5", {1520, 400, 550, 160}).use(P.FECFIN).setFont(head).named("GLO:FECFIN"))
      .add(rpt::field("@s30", {2200, 400, 1800, 160}).use(P.CIUDAD).setFont(head).named("GLO:CIUDAD"))
      .add(rpt::field("@s30", {4100, 400, 1800, 160}).use(P.ESTADO).setFont(head).named("GLO:ESTADO"));
  // Line 4: the group titles; line 5: the column titles; rules between the groups.
  auto group = [&h](std::string_view t, int from, int to) {
    // Takes the two edges of a group, not a width, so the title stays centred if a group's end
    // constant moves.
    h.add(rpt::text(t, {from, 630, to - from, 150}).setFont(kBold).centered());
  };
  group("E M P L E A D O", col::CLAVE, col::EMPLEADO_END);
  group("A S I S T E N C I A", col::LAB, col::ASISTENCIA_END);
  group("I N C I D E N C I A S", col::EXCEPCION, col::INCIDENCIAS_END);
  group("Tiempo Laborado", col::TIEMPOS, kWidth);
  auto title = [&h](std::string_view t, int x, int w) {
    h.add(rpt::text(t, {x, 800, w, 150}).setFont(kBold).centered());
  };
  title("C l a v e", col::CLAVE, 550);
  title("N o m b r e", col::NOMBRE, 1750);
  title("Lab", col::LAB, 260);
  title("Dom", col::DOM, 260);
  title("Feriado", col::FERIADO, 400);
  title("Tot", col::TOT, 260);
  title("Faltas", col::FALTAS, 350);
  title("Retardos", col::RETARDOS, 460);
  // Starts 60 to the left of its column because the title needs 580: it runs from 4560 to 5140,
  // clear of the Retardos title, which ends at 4520, and of Incomp at 5160.
  title("Sal Anticip", col::ANTICIPO - 60, 580);
  title("Incomp", col::INCOMP, 400);
  const char* tiempos[] = {"Jornada", "TieTra", "TieExt", "TETri"};
  for (int i = 1; i <= 4; ++i) title(tiempos[i - 1], col::tiempo(i), 440);
  // Each rule stands in the middle of the gap between two groups: the first gap runs from 2380 to
  // 2430, so its rule is at 2405. The offsets must change with the gaps.
  for (int x : {col::EMPLEADO_END + 25, col::ASISTENCIA_END + 40, col::INCIDENCIAS_END + 50})
    h.add(rpt::line({x, 620, 0, 360}).width(8));
  h.add(rpt::hline(0, 600, kWidth).width(8)).add(rpt::hline(0, 975, kWidth).width(15));
  def.header = std::move(h);

  ReportBand d = rpt::band(170, "DETAIL");
  // Generic because the PRE fields differ in type. It adds to d by reference, so it must not be
  // called once d has been moved into def.
  auto num = [&d](std::string_view pic, auto& v, int x, int w, std::string name) {
    d.add(rpt::field(pic, {x, 15, w, 140}).use(v).right().named(name));
  };
  num("@N9", PRE.EMP, col::CLAVE, 550, "PRE:EMP");
  d.add(rpt::field("@s40", {col::NOMBRE, 15, 1750, 140}).use(P.LOC.NOMBRE).named("LOC:NOMBRE"));
  num("@n2B", PRE.TDIATRABAJO, col::LAB, 260, "PRE:TDIATRABAJO");
  num("@n2B", PRE.TFINDESEMANA, col::DOM, 260, "PRE:TFINDESEMANA");
  num("@n2B", PRE.TFERIADO, col::FERIADO, 400, "PRE:TFERIADO");
  num("@n2B", PRE.TDIAS, col::TOT, 260, "PRE:TDIAS");
  num("@n2B", PRE.TFALTA, col::FALTAS, 350, "PRE:TFALTA");
  // Late arrivals and early leavings each share one column between a count and a time: here the
  // count takes 4060 to 4210 and the time 4220 to 4520, together the 460 of the title above.
  num("@n2B", PRE.TRETARDO, col::RETARDOS, 150, "PRE:TRETARDO");
  num("@T1B", PRE.TTRETARDO, col::RETARDOS + 160, 300, "PRE:TTRETARDO");
  num("@n2B", PRE.TANTICIPO, col::ANTICIPO, 150, "PRE:TANTICIPO");
  num("@t1B", PRE.TTANTICIPO, col::ANTICIPO + 160, 300, "PRE:TTANTICIPO");
  num("@n2B", PRE.TINCOMPLETO, col::INCOMP, 400, "PRE:TINCOMPLETO");
  for (std::size_t i = 1; i <= 5; ++i) {
    const int x = col::excepcion(static_cast<int>(i));
    // Fixed pitch: the four characters of a code ("X123") always fit beside the amount.
    d.add(rpt::field("@s4", {x, 15, 230, 140}).use(PRE.EXCEPCION[i]).setFont({FontFamily::Mono, 6}).named("PRE:EXCEPCION" + std::to_string(i)));
    // The amount begins where the code ends and stops at x + 550, leaving 10 before the next pair.
    num("@n6.2b", PRE.MONTO[i], x + 230, 320, "PRE:MONTO" + std::to_string(i));
  }
  // Holds pointers so that the loop below binds the fields of PRE themselves; the table can go
  // once the layout is built.
  struct Pair {
    SHORT* hours;
    SHORT* minutes;
    const char* hoursPic;
    const char* minutesPic;
    const char* name;
  };
  // Same order as the titles in tiempos, since both are placed by col::tiempo. The colon belongs
  // to the minutes picture in the first two rows and to the hours picture in the last two, so a
  // row's two pictures must be changed together.
  const Pair pairs[] = {{&PRE.TJORNADAHRA, &PRE.TJORNADAMIN, "@N3B", "@p:##pb", "TJORNADA"},
                        {&PRE.TTIEMPOTRABAJADOHRA, &PRE.TTIEMPOTRABAJADOMIN, "@N3B", "@p:##pb", "TTIEMPOTRABAJADO"},
                        {&PRE.TTIEMPOEXTRAHRA, &PRE.TTIEMPOEXTRAMIN, "@P<<< :PB", "@p##pb", "TTIEMPOEXTRA"},
                        {&PRE.TTIEEXTTRIHRA, &PRE.TTIEEXTTRIMIN, "@P<<< :PB", "@p##pB", "TTIEEXTTRI"}};
  for (int i = 1; i <= 4; ++i) {
    const Pair& p = pairs[i - 1];
    const int x = col::tiempo(i);
    // Hours are set right and end at x + 250, minutes start at x + 255, so the two read as one
    // time.
    d.add(rpt::field(p.hoursPic, {x, 15, 250, 140}).use(*p.hours).right().named(std::string("PRE:") + p.name + "HRA"));
    d.add(rpt::field(p.minutesPic, {x + 255, 15, 180, 140}).use(*p.minutes).named(std::string("PRE:") + p.name + "MIN"));
  }
  d.add(rpt::hline(0, 165, kWidth).width(2));
  def.details.push_back(std::move(d));

  // The signatures and the page number.
  def.footer = rpt::band(720)
                   .add(rpt::field("@s60", {300, 120, 3200, 160}).use(P.AUTORIZA).centered().named("GEN:AUTORIZA"))
                   .add(rpt::hline(300, 300, 3200).width(8))
                   .add(rpt::text("Autoriza", {300, 320, 3200, 160}).centered())
                   .add(rpt::field("@s60", {kWidth - 3500, 120, 3200, 160}).use(P.RESPONSABLE).centered().named("GEN:RESPONSABLE"))
                   .add(rpt::hline(kWidth - 3500, 300, 3200).width(8))
                   .add(rpt::text("Responsable", {kWidth - 3500, 320, 3200, 160}).centered())
                   .add(rpt::pageNumber("@pPágina <<<#p"_t, {0, 540, kWidth, 160}).right().named("PAGINA"));
  return def;
}

// The registration number, payroll type and signature names of the first GENERALES record in
// file order; blank without one.
void readCompany(PreNomina& P) {
  files::SET(files::GENERALES);
  files::NEXT(files::GENERALES);
  // GEN is global and may still hold an earlier record; blanking it keeps old names off the
  // signatures.
  if (ERRORCODE() != 0) GEN = GENERALES_RECORD{};
  P.REGISTROPATRONAL = GEN.REGISTROPATRONAL;
  P.TIPODENOMINA = GEN.TIPODENOMINA;
  P.AUTORIZA = GEN.AUTORIZA;
  P.RESPONSABLE = GEN.RESPONSABLE;
}

}  // namespace

void REPORTPRENOMINA() {
  // On the heap, so the address the layout fields refer to stays fixed for the whole run.
  auto P = std::make_unique<PreNomina>();
  P->RFC = GLO.RFC.value();
  P->RAZONSOCIAL = GLO.RAZONSOCIAL.value();
  P->CP = GLO.CP.value();
  P->DIR1 = GLO.DIR1.value();
  P->DIR2 = GLO.DIR2.value();
  P->CIUDAD = GLO.CIUDAD.value();
  P->ESTADO = GLO.ESTADO.value();
  P->FECINI = GLO.FECINI.load();
  P->FECFIN = GLO.FECFIN.load();

  // Record which files were counted in, so that the end releases exactly those.
  bool empleado = false, generales = false, prenom = false;
  ReportMember m;
  m.fileLabel = "PRENOM";
  m.file = &files::PRENOM;  // record order: progress in bytes
  m.recordsPerCycle = 1000;
  m.title = "Reporte de Pre-Nómina"_t;
  // Built before the files are opened; readCompany fills in the remaining header and footer values
  // afterwards.
  m.layout = preNominaLayout(*P);
  m.openFiles = [&] {
    empleado = countIntoFile(files::EMPLEADO, EMPLEADO_USED);
    generales = countIntoFile(files::GENERALES, GENERALES_USED);
    prenom = countIntoFile(files::PRENOM, PRENOM_USED);
    readCompany(*P);
    if (empleado) files::SEND(files::EMPLEADO, "QUICKSCAN=on");
    // PRENOM alone decides the result; the other two files supply just the header data and the
    // names.
    return prenom;
  };
  // Nothing is released here: the releases follow runReport, where they also cover files counted
  // in before openFiles returned false.
  m.closeFiles = [] {};
  m.beforeDetail = [&P] {
    // The key field has to be set before GET, which looks the employee up by it.
    EMP.EMP = PRE.EMP;
    files::GET(files::EMPLEADO, EMP_KEYEMP);
    // Without this, a totals record whose employee is not found would print with the name of the
    // one before.
    if (ERRORCODE() != 0) EMP = EMPLEADO_RECORD{};
    P->LOC.NOMBRE = employeeFullName();
  };
  // The callbacks refer to locals of this function, which the code below still needs for the
  // closing.
  runReport(m);

  // The option goes off while EMPLEADO is still counted in; the files are then released in the
  // reverse of the opening order.
  if (empleado) files::SEND(files::EMPLEADO, "QUICKSCAN=off");
  if (prenom) countOutOfFile(files::PRENOM, PRENOM_USED);
  if (generales) countOutOfFile(files::GENERALES, GENERALES_USED);
  if (empleado) countOutOfFile(files::EMPLEADO, EMPLEADO_USED);
}

}  // namespace tq
