// The attendance cards: one card per employee for the current period, a line per day from the
// first timetable slot of the day records, under the company's header and above the legal text
// the employee signs. Every printed day also goes, as text, into the DBF copy ".\Data\Tarjetas".
#include <algorithm>
#include <memory>

#include "data/globals.h"
#include "common/datetext.h"
#include "common/report.h"
#include "data/dictionary.h"
#include "data/globals.h"
#include "reports/reportcommon.h"
#include "reports/reports.h"
#include "runtime/core/error.h"
#include "runtime/core/picture.h"
#include "runtime/os/ini.h"
#include "runtime/report/font.h"
#include "runtime/ui/boxes.h"
#include "runtime/ui/window.h"
#include "shell/log.h"
#include "shell/procedures.h"
#include "runtime/core/literal.h"

namespace tq {

// This default runs to 142 characters and has to fit the 150 of LEYENDA, which the card footer
// prints through @s150.
const char* const kLeyendaTarjeta =
    "HAGO CONSTAR QUE LA PRESENTE TARJETA HA SIDO MARCADA POR MI A LAS HORAS DE ENTRADA Y SALIDA, Y POR TANTO "
    "CORRESPONDE A MI RECORD DE ASISTENCIA";

TarjetasParametros LEEORTAVELINI() {
  const char* ini = ".\\ortavel.ini";
  // Each key comes from the same section and file; the second argument is the value used when the
  // key is absent. Of the five S/N switches, only ConJornada defaults to "N".
  auto get = [ini](const char* key, const char* def) { return GETINI("Parameters", key, def, ini); };
  TarjetasParametros P;
  P.LEYENDA = get("IndicacionLegal", kLeyendaTarjeta);
  P.CONTE = get("ConTE", "S");
  P.CONHT = get("ConHT", "S");
  P.TITFDH = get("TitFdH", " MovFdH ");
  P.CONJORNADA = get("ConJornada", "N");
  P.TITAUSENTE = get("TitAusente", " FALTA ");
  P.CONMOVIMIENTOSFH = get("ConMovimientosFH", "S");
  P.CONNOMBREYFIRMA = get("ConNombreyFirma", "S");
  // The legal text is long and not a setting anyone needs in the log.
  W("Lee", "ORTAVELIni", "par:ConTE        = " + P.CONTE.str(), 0);
  W("Lee", "ORTAVELIni", "par:ConHT        = " + P.CONHT.str(), 0);
  W("Lee", "ORTAVELIni", "par:TitFdH       = " + P.TITFDH.str(), 0);
  W("Lee", "ORTAVELIni", "par:ConJornada   = " + P.CONJORNADA.str(), 0);
  W("Lee", "ORTAVELIni", "Par:TitAusente   = " + P.TITAUSENTE.str(), 0);
  W("Lee", "ORTAVELIni", "Par:ConMovimientosFH = " + P.CONMOVIMIENTOSFH.str(), 0);
  W("Lee", "ORTAVELIni", "Par:ConNombreyFirma  = " + P.CONNOMBREYFIRMA.str(), 0);
  return P;
}

std::vector<files::DbfColumn> tarjetasColumns() {
  using C = files::DbfColumn;
  // dbfRow fills these 27 columns by position, not by name, so a column added, removed or moved
  // here needs the same change there. The shift length has no column.
  return {C::numeric("EMPLEADO", 10), C::character("NOMBRE", 40), C::character("FECHA", 10),
          C::character("ENTRA", 10), C::character("SALE", 10), C::character("ENTRADA", 10),
          C::character("SALIDA", 10), C::character("HORARIO", 20), C::character("EXCEP", 20),
          C::character("RETARDO", 6), C::character("ANTICIPO", 6), C::character("Falta", 1),
          C::character("TPOEXTRA", 6), C::character("TPOTRAB", 6), C::character("Inv1", 10),
          C::character("Inv2", 10), C::character("Dif1", 10), C::character("Inv3", 10),
          C::character("Inv4", 10), C::character("Dif2", 10), C::character("Inv5", 10),
          C::character("Inv6", 10), C::character("Dif3", 10), C::character("Inv7", 10),
          C::character("Inv8", 10), C::character("Dif4", 10), C::character("DEPTO", 30)};
}

namespace {

// Serves both as the open upper end of the employee range and as the limit numberOf clamps to.
// Nine digits stay within a 32-bit LONG.
constexpr LONG kSinEmpleadoFinal = 999999999;

// Exactly a capital "S" switches a column on; a lower-case "s", a blank or anything else counts as
// off.
bool on(const String<1>& s) { return s.str() == "S"; }

// Everything one run holds: its settings, range, titles and the values computed per day.
struct CardRun {
  // The INI values, with four of the switches replaced by the window's check boxes once the user
  // goes on.
  TarjetasParametros P;
  LONG EMPINI = 0, EMPFIN = 0;
  // Column titles printed in the card header. takeDay empties the title of a column that is
  // switched off, and nothing sets it again during the run.
  String<8> TITTE = "TieExt  ", TITHT = "TieTra  ", TITJORNADA = "Jornada ";
  // A copy of P.TITFDH, so that blanking the title leaves the setting itself as it was read.
  String<8> TITFDH;
  Date FECINI = 0, FECFIN = 0;
  String<10> DIASEM1, DIASEM2;
  struct {
    String<60> NOMBRE;
  } LOC;
  String<10> DIA;
  String<12> FALTA;
  // The length of each pair of out-of-schedule punches: DIF[1] belongs to punches 1 and 2, DIF[4]
  // to punches 7 and 8.
  Dim<Time, 4> DIF;
  // The timetable and exception names as the day line shows them: what fits their columns, and
  // what goes on the line below it.
  String<20> HORARIO, EXCEPCION, HORARIO2, EXCEPCION2;
  // The group break on RES:EMP.
  bool inCard = false;
  // The employee whose card is open; it has meaning only while inCard is true, so employee number
  // 0 can still start a card.
  std::int64_t cardEmp = 0;
  // Alternates from day to day and goes back to false at the start of each card.
  bool shaded = false;
};

// Drops the first character of what DIASEM returns and keeps the rest, cut to ten characters.
String<10> weekdayWord(Date d) { return String<10>(DIASEM(d).substr(1)); }

// ---- the parameter window -----------------------------------------------------------------

enum ParamControl : int {
  PRM_FECINI_PROMPT = 1,
  PRM_FECINI,
  PRM_FECFIN_PROMPT,
  PRM_FECFIN,
  PRM_EMPINI_PROMPT,
  PRM_EMPINI,
  PRM_EMPFIN_PROMPT,
  PRM_EMPFIN,
  PRM_CONTE,
  PRM_CONMOVIMIENTOSFH,
  PRM_CONHT,
  PRM_CONJORNADA,
  PRM_OK,
  PRM_CANCEL,
};

// Turns the typed text into an employee number. Text that is not a number, blank included, gives
// 0, and decimals are cut off: "12.7" gives 12. The clamp comes before the cast so that a 20-digit
// entry cannot overflow LONG.
LONG numberOf(const String<20>& text) {
  bool ok = false;
  Dec d = Dec::parse(text.clip(), &ok);
  if (!ok) return 0;
  return static_cast<LONG>(std::clamp<std::int64_t>(d.toInt(), -kSinEmpleadoFinal, kSinEmpleadoFinal));
}

// Shows "A procesar". False when the user chose Cancel; OK and the close box go on.
bool askParameters(CardRun& run) {
  // The window's fields are bound to these four locals, which is why they are declared before the
  // window and read only after its loop ends. Left at "0" and "0", the range covers employees 0 to
  // 999999999, because REPORTTARJETAS turns a final 0 into the open end.
  String<20> empini = "0", empfin = "0";
  Date fecini = GLO.FECINI.load(), fecfin = GLO.FECFIN.load();
  WindowDef def =
      ui::dialog("A procesar", {0, 0, 190, 140})
          .centered()
          .add(ui::prompt(PRM_FECINI_PROMPT, "Fecha de Inicio:", {10, 10, 70, 10}))
          .add(ui::string(PRM_FECINI, "", {85, 10, 60, 10}).picture("@D5").use(fecini).named("GLO:FECINI"))
          .add(ui::prompt(PRM_FECFIN_PROMPT, "Fecha de Término"_t, {10, 24, 70, 10}))
          .add(ui::string(PRM_FECFIN, "", {85, 24, 60, 10}).picture("@D5").use(fecfin).named("GLO:FECFIN"))
          .add(ui::prompt(PRM_EMPINI_PROMPT, "Emleado Inicial", {10, 42, 70, 10}))
          .add(ui::entry(PRM_EMPINI, "@s20", {85, 42, 90, 11}).use(empini).named("EMPINI"))
          .add(ui::prompt(PRM_EMPFIN_PROMPT, "Emleado Final", {10, 57, 70, 10}))
          .add(ui::entry(PRM_EMPFIN, "@s20", {85, 57, 90, 11}).use(empfin).named("EMPFIN"))
          .add(ui::check(PRM_CONTE, "Con Tiempo Extra", {10, 76, 85, 10}).named("PAR:CONTE"))
          .add(ui::check(PRM_CONMOVIMIENTOSFH, "Con Movimientos FH", {100, 76, 85, 10}).named("PAR:CONMOVIMIENTOSFH"))
          .add(ui::check(PRM_CONHT, "Con Horas Trabajadas", {10, 90, 85, 10}).named("PAR:CONHT"))
          .add(ui::check(PRM_CONJORNADA, "Con Jornada", {100, 90, 85, 10}).named("PAR:CONJORNADA"))
          .add(ui::button(PRM_OK, "OK", {40, 115, 45, 14}).isDefault().named("OKBUTTON"))
          .add(ui::button(PRM_CANCEL, "Cancel", {105, 115, 45, 14}).named("CANCELBUTTON"));
  Window w(def);
  // The check boxes are not bound to variables: they are loaded from the INI switches here and
  // read back by hand after the loop.
  w.setValue(PRM_CONTE, on(run.P.CONTE));
  w.setValue(PRM_CONMOVIMIENTOSFH, on(run.P.CONMOVIMIENTOSFH));
  w.setValue(PRM_CONHT, on(run.P.CONHT));
  w.setValue(PRM_CONJORNADA, on(run.P.CONJORNADA));
  w.open();
  // Starts true, so a window closed without either button counts as OK.
  bool go = true;
  while (w.accept()) {
    if (w.event() != Event::Accepted) continue;
    if (w.field() == PRM_OK) {
      go = true;
      w.post(Event::CloseWindow);
    } else if (w.field() == PRM_CANCEL) {
      go = false;
      w.post(Event::CloseWindow);
    }
  }
  // On Cancel the function leaves before anything is copied, so the run keeps its INI switches and
  // a range of 0 to 0.
  if (!go) return false;
  // Writes the same "S" or "N" that the INI file uses, so on() reads both sources alike.
  auto flag = [&w](int id) { return w.value(id) ? "S" : "N"; };
  run.P.CONTE = flag(PRM_CONTE);
  run.P.CONMOVIMIENTOSFH = flag(PRM_CONMOVIMIENTOSFH);
  run.P.CONHT = flag(PRM_CONHT);
  run.P.CONJORNADA = flag(PRM_CONJORNADA);
  run.EMPINI = numberOf(empini);
  run.EMPFIN = numberOf(empfin);
  return true;
}

// ---- the card ---------------------------------------------------------------------------

// Letter landscape. The detail's columns, left to right (x and width in mils).
constexpr int kWidth = 10200;
// Narrower than PITCH by 20 mils, which leaves a gap between neighbouring time columns.
constexpr int kTimeW = 290;
namespace col {
// Distance between the left edges of neighbouring time columns. Columns defined from one another
// move together: ENTRADA at 2720 puts JORNADA, six steps on, at 4580, and it ends at 4870, just
// before the rule at 4890.
constexpr int PITCH = 310;
constexpr int FECHA = 0, DIA = 620, TIMETABLE = 1240, ENTRA = 1960, SALE = ENTRA + PITCH, ENTRADA = 2720,
              SALIDA = ENTRADA + PITCH, RETARDO = SALIDA + PITCH, ANTICIPO = RETARDO + PITCH,
              TIEMPOEXTRA = ANTICIPO + PITCH, TIEMPOTRABAJADO = TIEMPOEXTRA + PITCH, JORNADA = TIEMPOTRABAJADO + PITCH,
              EXCEPCION = 4920, FALTA = 5600, FDH = 6360, FDH_END = FDH + 12 * PITCH;
// Rules between the column groups: the day and its schedule, the times, the exceptions, the
// out-of-schedule punches.
constexpr int RULES[] = {ENTRADA - 80, EXCEPCION - 30, FDH - 20};
// The out-of-schedule block: each pair, then its length.
constexpr int invalido(int i) { return FDH + ((i - 1) / 2 * 3 + (i - 1) % 2) * PITCH; }
// Takes the third slot that invalido leaves free: dif(1) is at 6980, between punch 2 and punch 3,
// and dif(4) at 9770, ending at 10060 inside the 10200 of the page width.
constexpr int dif(int k) { return FDH + ((k - 1) * 3 + 2) * PITCH; }
}  // namespace col

// Must be the font the day line prints in, since partirTexto measures with it; cardLayout sets the
// same family and size for the whole report.
const ReportFont kCardText{FontFamily::Sans, 7};
// Used both to measure the names and as the widths of their fields in detailBand, so the split
// matches the space on paper.
constexpr int kTimetableW = 680, kExceptionW = 660;

// Splits a name between the day line's column and the line below, at the last blank that fits
// when there is one: every character is printed.
void partirTexto(std::string_view text, int width, String<20>& first, String<20>& rest) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  // The number of leading characters that fit the width in the card's font. When the whole text
  // fits, the second part is emptied, so no line from an earlier day is left over.
  std::size_t n = fitChars(kCardText, text, width);
  if (n >= text.size()) {
    first = text;
    rest = "";
    return;
  }
  // Looks one character past the fit, so a word that ends exactly at the limit stays whole. With
  // "TURNO MATUTINO LARGO" and n = 10 the last blank found is at 5, giving "TURNO" and "MATUTINO
  // LARGO"; with n = 14 the blank at 14 is found and "TURNO MATUTINO" stays together.
  std::size_t blank = text.substr(0, n + 1).find_last_of(' ');
  // A blank at position 0 is passed over because it would leave the first part empty. Without a
  // usable blank the word is cut at n: "MANTENIMIENTO" with n = 8 becomes "MANTENIM" and "IENTO".
  if (blank != std::string_view::npos && blank > 0) n = blank;
  first = text.substr(0, n);
  std::string_view r = text.substr(n);
  while (!r.empty() && r.front() == ' ') r.remove_prefix(1);
  rest = r;
}

// Binds the field to the variable, not to its present value, so t must outlive the report. The B
// in the picture prints a 0 as blank, which is how takeDay hides a time column.
ReportItem timeField(Time& t, int x, std::string_view name) {
  return rpt::field("@T1B", {x, 15, kTimeW, 110}).use(t).right().named(name);
}

// Builds the day line once; later days print it again with whatever RES and run hold at that
// moment. The name is what printRecord uses to choose between the plain and the shaded version.
ReportBand detailBand(CardRun& run, std::string_view name, bool shaded) {
  ReportBand b = rpt::band(140, name);
  if (shaded) b.add(rpt::box({0, 0, kWidth, 140}).width(0).filled(0xEEF1F5));
  b.add(rpt::field("@d17", {col::FECHA, 15, 580, 110}).use(RES.FECHA).named("RES:FECHA"))
      .add(rpt::field("@s10", {col::DIA, 15, 600, 110}).use(run.DIA).named("DIA"))
      .add(rpt::field("@s20", {col::TIMETABLE, 15, kTimetableW, 110}).use(run.HORARIO).named("RES:TIMETABLE"))
      .add(timeField(RES.ENTRA[1], col::ENTRA, "RES:ENTRA"))
      .add(timeField(RES.SALE[1], col::SALE, "RES:SALE"))
      .add(timeField(RES.ENTRADA[1], col::ENTRADA, "RES:ENTRADA"))
      .add(timeField(RES.SALIDA[1], col::SALIDA, "RES:SALIDA"))
      .add(timeField(RES.RETARDO[1], col::RETARDO, "RES:RETARDO"))
      .add(timeField(RES.ANTICIPO[1], col::ANTICIPO, "RES:ANTICIPO"))
      .add(timeField(RES.TIEMPOEXTRA[1], col::TIEMPOEXTRA, "RES:TIEMPOEXTRA"))
      .add(timeField(RES.TIEMPOTRABAJADO[1], col::TIEMPOTRABAJADO, "RES:TIEMPOTRABAJADO"))
      .add(timeField(RES.JORNADA[1], col::JORNADA, "RES:JORNADA"))
      .add(rpt::field("@s20", {col::EXCEPCION, 15, kExceptionW, 110}).use(run.EXCEPCION).named("RES:EXCEPCION"))
      .add(rpt::field("@s12", {col::FALTA, 15, 720, 110}).use(run.FALTA).setFont({FontFamily::Sans, 7, true}).named("FALTA"));
  // The eight punches and four lengths are counted from 1, as invalido and dif expect.
  for (int i = 1; i <= 8; ++i)
    b.add(timeField(RES.INVALIDOS[static_cast<std::size_t>(i)], col::invalido(i), "RES:INVALIDOS" + std::to_string(i)));
  for (int k = 1; k <= 4; ++k)
    b.add(timeField(run.DIF[static_cast<std::size_t>(k)], col::dif(k), "DIF" + std::to_string(k)).setFont({FontFamily::Sans, 7, false, true}));
  for (int x : col::RULES) b.add(rpt::line({x, 0, 0, 140}).width(4));
  b.add(rpt::hline(0, 138, kWidth).width(2));
  return b;
}

// The rest of a timetable or exception name too long for its column, under the day's line; the
// times' columns are empty there, so the rest has room to the next group's rule.
ReportBand restBand(CardRun& run, std::string_view name, bool shaded) {
  ReportBand b = rpt::band(140, name);
  if (shaded) b.add(rpt::box({0, 0, kWidth, 140}).width(0).filled(0xEEF1F5));
  b.add(rpt::field("@s20", {col::TIMETABLE, 15, col::EXCEPCION - 60 - col::TIMETABLE, 110}).use(run.HORARIO2).named("RES:TIMETABLE2"))
      .add(rpt::field("@s20", {col::EXCEPCION, 15, col::FDH - 60 - col::EXCEPCION, 110}).use(run.EXCEPCION2).named("RES:EXCEPCION2"));
  // The rule at ENTRADA - 80 is left out here because the timetable's rest runs across it, from
  // 1240 to 4860.
  for (int x : {col::EXCEPCION - 30, col::FDH - 20}) b.add(rpt::line({x, 0, 0, 140}).width(4));
  b.add(rpt::hline(0, 138, kWidth).width(2));
  return b;
}

// The def holds the page set-up and the bands printed by name; the card header and footer stay
// apart because printRecord and lastPage print them directly when the employee changes or the
// report ends.
struct CardLayout {
  ReportDef def;
  ReportBand cardHeader, cardFooter;
};

// The bands refer to fields of run, so run must stay alive and in place until the report has
// finished.
CardLayout cardLayout(CardRun& run) {
  CardLayout L;
  ReportDef& def = L.def;
  def.page = PageSetup::letter().landscape().margins(400, 400, 400, 400);
  def.font = ReportFont{FontFamily::Sans, 7};
  const ReportFont title{FontFamily::Sans, 7, true};

  def.header = rpt::band(640)
                   .add(rpt::text("*** TARJETA DE ASISTENCIA ***", {0, 0, kWidth, 320}).size(16).bold().centered())
                   .add(rpt::text("DEL: ", {3000, 350, 500, 200}).size(10).bold().right())
                   .add(rpt::field("@d5", {3550, 350, 800, 200}).use(run.FECINI).size(10).named("GLO:FECINI"))
                   .add(rpt::field("@s10", {4300, 350, 1100, 200}).use(run.DIASEM1).size(10).named("GLO:DIASEM1"))
                   .add(rpt::text("AL:", {5400, 350, 400, 200}).size(10).bold().right())
                   .add(rpt::field("@d5", {5850, 350, 800, 200}).use(run.FECFIN).size(10).named("GLO:FECFIN"))
                   .add(rpt::field("@s10", {6600, 350, 1100, 200}).use(run.DIASEM2).size(10).named("GLO:DIASEM2"))
                   .add(rpt::hline(0, 600, kWidth).width(20));

  // A new employee starts a new card on a page of its own.
  L.cardHeader =
      rpt::band(1480, "CARDHEADER")
          .breakBefore()
          .add(rpt::box({0, 60, 6300, 1000}).width(10))
          .add(rpt::field("@s80", {120, 110, 6100, 240}).use(GEN.RAZONSOCIAL).size(12).bold().named("GEN:RAZONSOCIAL"))
          .add(rpt::field("@s13", {120, 370, 2000, 160}).use(GEN.RFC).size(9).named("GEN:RFC"))
          .add(rpt::field("@s60", {120, 540, 6100, 160}).use(GEN.DIR1).size(9).named("GEN:DIR1"))
          .add(rpt::field("@s60", {120, 700, 6100, 160}).use(GEN.DIR2).size(9).named("GEN:DIR2"))
          .add(rpt::text("C.P.", {120, 860, 350, 160}).size(9).named("CP:LABEL"))
          .add(rpt::field("@s5", {480, 860, 600, 160}).use(GEN.CP).size(9).named("GEN:CP"))
          .add(rpt::field("@s20", {1150, 860, 2300, 160}).use(GEN.CIUDAD).size(9).named("GEN:CIUDAD"))
          .add(rpt::field("@s20", {3500, 860, 2700, 160}).use(GEN.ESTADO).size(9).named("GEN:ESTADO"))
          .add(rpt::box({6450, 60, kWidth - 6450, 1000}).width(10).filled(0xE4E9F0))
          .add(rpt::field("@N_9B", {6500, 110, kWidth - 6550, 320}).use(RES.EMP).size(16).bold().centered().named("RES:EMP"))
          .add(rpt::field("@s60", {6500, 480, kWidth - 6550, 240}).use(run.LOC.NOMBRE).size(11).bold().centered().named("LOC:NOMBRE"))
          .add(rpt::field("@s20", {6500, 780, kWidth - 6550, 180}).use(EMP.DEPTO).size(9).centered().named("EMP:DEPTO"))
          // The titles of neighbouring columns sit on two rows so that the wide ones never touch.
          .add(rpt::text("Entrada", {col::ENTRADA - 135, 1150, kTimeW + 320, 120}).setFont(title).centered())
          .add(rpt::text("Salida", {col::SALIDA - 135, 1290, kTimeW + 320, 120}).setFont(title).centered())
          .add(rpt::text("Retardo", {col::RETARDO - 135, 1150, kTimeW + 320, 120}).setFont(title).centered())
          .add(rpt::text("Anticipada", {col::ANTICIPO - 135, 1290, kTimeW + 320, 120}).setFont(title).centered())
          .add(rpt::field("@s8", {col::TIEMPOEXTRA - 135, 1150, kTimeW + 320, 120}).use(run.TITTE).setFont(title).centered().named("TITTE"))
          .add(rpt::field("@s8", {col::TIEMPOTRABAJADO - 135, 1290, kTimeW + 320, 120}).use(run.TITHT).setFont(title).centered().named("TITHT"))
          .add(rpt::field("@s8", {col::JORNADA - 135, 1150, kTimeW + 320, 120}).use(run.TITJORNADA).setFont(title).centered().named("TITJORNADA"))
          .add(rpt::field("@s8", {col::FDH, 1220, col::FDH_END - col::FDH, 120}).use(run.TITFDH).setFont(title).centered().named("PAR:TITFDH"))
          .add(rpt::hline(0, 1440, kWidth).width(10));
  // Starts the rules at 1120, below the company boxes, and takes them down to the line at 1440,
  // where those of the day lines carry on.
  for (int x : col::RULES) L.cardHeader.add(rpt::line({x, 1120, 0, 320}).width(4));

  // Read once, while the layout is built, so the choice holds for the whole run; unlike the column
  // switches, it is not offered in the parameter window.
  const bool signature = on(run.P.CONNOMBREYFIRMA);
  // The taller band makes room for the signature line at 700 and its caption, which ends at 920;
  // without them the legal text ends at 290.
  L.cardFooter = rpt::band(signature ? 980 : 420, "CARDFOOTER")
                     .add(rpt::hline(0, 20, kWidth).width(10))
                     .add(rpt::field("@s150", {0, 140, kWidth, 150}).use(run.P.LEYENDA).size(7).centered().named("PAR:LEYENDA"));
  if (signature)
    L.cardFooter.add(rpt::hline(3400, 700, 3400).width(8))
        .add(rpt::text("*** NOMBRE y Firma del trabajador  ***", {0, 740, kWidth, 180}).size(8).bold().centered());

  // printRecord picks these four by name, so a name changed here must change there too.
  def.details.push_back(detailBand(run, "DETAIL", false));
  def.details.push_back(detailBand(run, "DETAILSHADED", true));
  def.details.push_back(restBand(run, "RESTO", false));
  def.details.push_back(restBand(run, "RESTOSHADED", true));
  def.footer = rpt::band(250).add(rpt::pageNumber("@pPágina <<<#p"_t, {0, 80, kWidth, 150}).size(8).right());
  return L;
}

// The values of one day record, in the order the cards need them.
files::DbfRow dbfRow(const CardRun& run) {
  // Formats a time as text, with 0 giving blanks instead of midnight.
  auto t1 = [](Time t) { return FORMAT(Dec(t), "@T1B"); };
  files::DbfRow row;
  // From here the values follow the order of tarjetasColumns one for one. The name and the pair
  // lengths come from run, so takeDay must have set them first.
  row.emplace_back(static_cast<double>(RES.EMP.toInt()));
  row.emplace_back(run.LOC.NOMBRE.clip().substr(0, 40));
  row.emplace_back(FORMAT(Dec(RES.FECHA), "@D5"));
  row.emplace_back(t1(RES.ENTRA[1]));
  row.emplace_back(t1(RES.SALE[1]));
  row.emplace_back(t1(RES.ENTRADA[1]));
  row.emplace_back(t1(RES.SALIDA[1]));
  row.emplace_back(RES.TIMETABLE.str());
  row.emplace_back(RES.EXCEPCION[1].str());
  row.emplace_back(t1(RES.RETARDO[1]));
  row.emplace_back(t1(RES.ANTICIPO[1]));
  row.emplace_back(RES.FALTA[1].str());
  row.emplace_back(FORMAT(Dec(RES.TIEMPOEXTRA[1]), "@T01B"));
  row.emplace_back(t1(RES.TIEMPOTRABAJADO[1]));
  // One turn per pair: k = 3 writes punches 5 and 6 and then their length, matching Inv5, Inv6 and
  // Dif3.
  for (std::size_t k = 1; k <= 4; ++k) {
    row.emplace_back(t1(RES.INVALIDOS[2 * k - 1]));
    row.emplace_back(t1(RES.INVALIDOS[2 * k]));
    row.emplace_back(t1(run.DIF[k]));
  }
  row.emplace_back(RES.DEPTO.str());
  return row;
}

// What a day record needs before its line prints; the DBF row is taken before the switches
// blank what the card leaves out.
void takeDay(CardRun& run, files::DbfTable& dbf) {
  // Comes first because the full name and the company lookup below depend on the employee's
  // record.
  readEmployeeOfDay();

  // Taken from the punches before the switch further down can set them to zero, so the DBF copy
  // gets the lengths even when the card hides them.
  for (std::size_t k = 1; k <= 4; ++k) run.DIF[k] = punchPairLength(RES.INVALIDOS[2 * k - 1], RES.INVALIDOS[2 * k]);
  // A day that is not an absence gets an empty text, which also clears the one left by the day
  // before.
  run.FALTA = RES.FALTA[1].str() == "S" ? run.P.TITAUSENTE.str() : std::string();
  run.LOC.NOMBRE = employeeFullName();
  run.DIA = weekdayWord(RES.FECHA);
  partirTexto(RES.TIMETABLE.view(), kTimetableW, run.HORARIO, run.HORARIO2);
  partirTexto(RES.EXCEPCION[1].view(), kExceptionW, run.EXCEPCION, run.EXCEPCION2);
  files::DbfRow row = dbfRow(run);

  // No company record: the card's company block stays blank rather than show another company.
  GEN.EMPRESA = EMP.EMPRESA;
  files::GET(files::GENERALES, GEN_KEYEMPRESA);
  if (ERRORCODE() != 0) GEN = GENERALES_RECORD{};

  // Each switch that is off empties the title and sets the value to 0, which the time pictures
  // print as blank. The column keeps its place, so the others do not move. This happens before the
  // line prints, so the header of the first card already lacks the title.
  if (!on(run.P.CONJORNADA)) {
    run.TITJORNADA = "";
    RES.JORNADA[1] = 0;
  }
  if (!on(run.P.CONHT)) {
    run.TITHT = "";
    RES.TIEMPOTRABAJADO[1] = 0;
  }
  if (!on(run.P.CONTE)) {
    run.TITTE = "";
    RES.TIEMPOEXTRA[1] = 0;
  }
  // Hides the whole out-of-schedule block; the pair lengths have to go as well, since they were
  // worked out above.
  if (!on(run.P.CONMOVIMIENTOSFH)) {
    run.TITFDH = "";
    for (Time& t : RES.INVALIDOS) t = 0;
    for (Time& t : run.DIF) t = 0;
  }
  if (dbf.isOpen()) dbf.add(row);  // a lost row is not worth stopping the cards for
}

// Shared by the cancelled and the completed run. It reads the dates from GLO because a cancelled
// run never fills in its own.
void closingLog() {
  W("ReportTarjetas", "TerminaProceso", "Glo:FecIni = " + FORMAT(Dec(GLO.FECINI.load()), "@D17"), 0);
  W("ReportTarjetas", "TerminaProceso", "Glo:FecFin = " + FORMAT(Dec(GLO.FECFIN.load()), "@D17"), 0);
  W("ReportTarjetas", "TerminaProceso", " ", 0);
  W(" ", " ", " ", 0);
}

}  // namespace

void REPORTTARJETAS() {
  GLO.PROCESO = "ReportTarjetas";
  W(" ", " ", " ", 0);
  W("ReportTarjetas", "Inicia", " ", 0);

  // One object per run, shared by the layout and the callbacks below, which refer to it until
  // runReport returns.
  auto run = std::make_unique<CardRun>();
  run->P = LEEORTAVELINI();
  run->TITFDH = run->P.TITFDH;
  // Asked before any file is opened or the DBF copy is replaced, so Cancel leaves the previous
  // copy as it was and has nothing to release.
  if (!askParameters(*run)) {
    closingLog();
    return;
  }
  // The period is copied into the run, and the page header prints these copies; a later change of
  // GLO does not alter the heading.
  run->FECINI = GLO.FECINI.load();
  run->FECFIN = GLO.FECFIN.load();
  run->DIASEM1 = weekdayWord(run->FECINI);
  run->DIASEM2 = weekdayWord(run->FECFIN);
  // A final employee of 0, typed or left from the default, means no upper limit.
  if (run->EMPFIN == 0) run->EMPFIN = kSinEmpleadoFinal;

  // Each answer is kept so that the release at the end matches it; the files are counted out in
  // the reverse order.
  bool empleado = countIntoFile(files::EMPLEADO, EMPLEADO_USED);
  bool generales = countIntoFile(files::GENERALES, GENERALES_USED);
  bool resumen = countIntoFile(files::RESUMEN, RESUMEN_USED);

  W("ReportTarjetas", "Borra y crea archivo de tarjetas.", " Glo:Name = " + GLO.NAME.clip(), 0);
  files::DbfTable dbf(kTarjetasDbf, tarjetasColumns());
  // The old copy is removed first, so the table holds the days of this run alone.
  dbf.remove();
  if (!dbf.create()) STOP("Error al crear tarjetas: " + ERROR());
  if (!dbf.open(0x12)) STOP("Error al abrir el achivo de Tarjetas. " + ERROR());

  // Built after the window has closed, with the run's final settings.
  CardLayout layout = cardLayout(*run);
  ReportMember m;
  m.fileLabel = "RESUMEN";
  m.file = &files::RESUMEN;
  // The card break in printRecord needs the days of one employee to come together; in a mixed
  // order, each change of number would start another card.
  m.key = &RES_KEYEMPFECHA;
  m.recordsPerCycle = 25;
  m.title = "Tarjetas de asistencia";
  m.layout = layout.def;
  // The file was already counted in above, so this hook just hands over the answer, and closeFiles
  // is empty because the release comes after the report.
  m.openFiles = [resumen] { return resumen; };
  m.closeFiles = [] {};
  // Returns 0 for an employee inside the range, both ends included, and 2 for the others: with 10
  // to 20, employee 20 gives 0 and employee 21 gives 2.
  m.validate = [&run]() -> BYTE {
    std::int64_t emp = RES.EMP.toInt();
    return emp >= run->EMPINI && emp <= run->EMPFIN ? 0 : 2;
  };
  m.beforeDetail = [&run, &dbf] { takeDay(*run, dbf); };
  m.printRecord = [&run, &layout](Report& r) {
    std::int64_t emp = RES.EMP.toInt();
    // True for the first record and whenever the number changes. The footer closes the previous
    // card before the new header opens the next one.
    if (!run->inCard || emp != run->cardEmp) {
      // By now RES and run already hold the new employee. The footer can still be printed because
      // it carries just the legal text and signature lines; a field of the employee added to it
      // would show the wrong person.
      if (run->inCard) r.printBand(layout.cardFooter);
      r.printBand(layout.cardHeader);
      run->inCard = true;
      run->cardEmp = emp;
      run->shaded = false;
    }
    r.print(run->shaded ? "DETAILSHADED" : "DETAIL");
    // The second line appears only when a name was split, in the same shade as its day, so the
    // shade changes after it.
    if (!run->HORARIO2.blank() || !run->EXCEPCION2.blank()) r.print(run->shaded ? "RESTOSHADED" : "RESTO");
    run->shaded = !run->shaded;
  };
  // The last card has no following employee to close it, so its footer is printed here; with no
  // card printed there is no footer.
  m.lastPage = [&run, &layout](Report& r) {
    if (run->inCard) r.printBand(layout.cardFooter);
  };
  // The callbacks hold references to locals of this function, so the report must be over before
  // the clean-up below.
  runReport(m);

  dbf.close();
  if (resumen) countOutOfFile(files::RESUMEN, RESUMEN_USED);
  if (generales) countOutOfFile(files::GENERALES, GENERALES_USED);
  if (empleado) countOutOfFile(files::EMPLEADO, EMPLEADO_USED);
  closingLog();
}

}  // namespace tq
