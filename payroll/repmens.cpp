// The monthly matrix: REGMOV folded into one REPMENS record per employee with 31 day slots
// counted from GLO:FECINI, and the plain listing of the matrix.
#include <string>
#include <string_view>

#include "data/globals.h"
#include "common/datetext.h"
#include "common/report.h"
#include "data/dictionary.h"
#include "data/globals.h"
#include "payroll/batchfiles.h"
#include "payroll/mensual.h"
#include "reports/reports.h"
#include "runtime/core/datetime.h"
#include "runtime/core/error.h"
#include "runtime/core/picture.h"
#include "runtime/core/strfun.h"
#include "runtime/files/share.h"
#include "runtime/ui/boxes.h"
#include "shell/log.h"
#include "shell/procedures.h"

namespace tq {

String<3> cantidadTexto(std::int64_t minutes) { return String<3>(std::to_string(minutes)); }

std::int64_t cantidadNumero(const String<3>& can) {
  bool ok = false;
  Dec d = Dec::parse(CLIP(LEFT(can.view())), &ok);
  return ok ? d.toInt() : 0;
}

std::string empleadoN9(Dec emp) {
  std::string s = FORMAT(emp, "@N9");
  if (s.find('#') != std::string::npos) s = FORMAT(emp, "@N_9");
  return s;
}

namespace {
using namespace payroll;

constexpr const char* kProceso = "GeneraRepMens";

const char* const CONSERVA = "RepMens conserva la matriz anterior; no es la de este proceso.";

// What one run holds open, so the end closes exactly that; whether the matrix is being rebuilt in
// a transaction and whether a write failed in it.
struct Abiertos {
  bool repmens = false, regmov = false;
  bool transaccion = false, fallo = false;
};

// Writes the record of the employee being built: every slot carries its date and day number.
// After a failed write nothing more is written: the old matrix is put back at the end.
void grabaRepMens(Abiertos& a, std::int64_t emp, Date fecini) {
  if (a.fallo) return;
  RME.EMP = emp;
  for (std::size_t i = 1; i <= 31; ++i) {
    Date d = fecini + static_cast<Date>(i) - 1;
    RME.FECHA[i] = d;
    RME.FEC[i] = std::to_string(DAY(d));
  }
  APPEND(files::REPMENS);
  // A record lost here would drop an employee from every monthly report and SAP file.
  if (ERRORCODE() != 0) {
    a.fallo = true;
    GLO.STATUS = "BAD";
    W(kProceso, "Graba Registro",
      "Error al GRABAR en RepMens. RME:EMP   = " + std::to_string(emp) + " " + CLIP(ERROR()) + ". " + CONSERVA, 1);
  }
}

// The movement in RMO placed into its day slot; a later movement of the same day wins.
void colocaMovimiento(const String<6>& pos) {
  RME.ENTRA = RMO.ENTRA;
  RME.SALE = RMO.SALE;
  int i = (pos[0] - '0') * 10 + (pos[1] - '0');
  if (i < 1 || i > 31) return;
  auto s = static_cast<std::size_t>(i);
  RME.TIPMOV[s] = RMO.TIPMOV;
  RME.POS[s] = pos.view().substr(0, 2);
  RME.FEC[s] = pos.view().substr(2, 2);
  RME.DIA[s] = pos.view().substr(4, 2);
  if (RMO.TIPMOV == "FAL")
    RME.CAN[s] = RMO.SN != 0 ? "X" : "";
  else if (RMO.TIPMOV == "TAR" || RMO.TIPMOV == "TEX")
    RME.CAN[s] = cantidadTexto(RMO.MINS.toInt());
}

void cierra(Abiertos& a) {
  // The matrix first: another file's keys are not rebuilt while a transaction is open.
  if (a.transaccion) endRebuild(!a.fallo, "CloseFiles", "Error al grabar RepMens: ", CONSERVA);
  a.transaccion = false;
  std::string regmov = GLO.REGMOV.clip();
  if (a.regmov) {
    std::string err = closeFile(files::REGMOV, true);
    a.regmov = false;
    if (!err.empty()) W(kProceso, "CloseFiles", "Error al cerrar REGMOV:  " + regmov + " " + CLIP(err), 1);
  }
  W(kProceso, "CloseFiles", "REGMOV    = " + regmov, 0);
  if (a.repmens) {
    std::string err = closeFile(files::REPMENS, !a.fallo);
    a.repmens = false;
    // The key is built here: a matrix without it is not one the reports can trust.
    if (!err.empty()) {
      W(kProceso, "CloseFiles", "Error al cerrar RepMens:  " + CLIP(err), 1);
      GLO.STATUS = "BAD";
    }
  }
  W(kProceso, "CloseFiles", "RepMens", 0);
}

// Ends a run that could not open its files: the line, the stop box, "BAD" and the closing.
void falla(Abiertos& a, const std::string& text) {
  W(kProceso, "OpenFiles", text, 1);
  GLO.STATUS = "BAD";
  cierra(a);
  terminaProceso();
}

}  // namespace

void GENERAREPMENS() {
  Abiertos a;
  iniciaProceso(kProceso);
  const Date fecini = GLO.FECINI.load();

  // REGMOV first: the old matrix is emptied only once the movements can be read.
  std::string regmov = GLO.REGMOV.clip();
  W(kProceso, "OpenFiles", "REGMOV    = " + regmov, 0);
  files::OPEN(files::REGMOV, files::Exclusive);
  if (ERRORCODE() != 0) return falla(a, "Error al abrir REGMOV:  " + regmov + " " + CLIP(ERROR()));
  a.regmov = true;
  files::STREAM(files::REGMOV);

  W(kProceso, "OpenRepMens", "", 0);
  a.transaccion = openForRebuild(files::REPMENS, "", "Error al abrir RepMens: ", "", "Error al crear RepMens: ",
                                 CONSERVA, a.repmens);
  if (!a.transaccion) {
    if (a.repmens) a.fallo = true;
    cierra(a);
    terminaProceso();
    return;
  }

  std::int64_t empleado = 0;
  std::int64_t leidos = 0;
  RME = REPMENS_RECORD{};
  files::SET(RMO_KEYEMP);
  if (ERRORCODE() == 0) {
    for (;;) {
      files::NEXT(files::REGMOV);
      if (ERRORCODE() != 0) break;
      ++leidos;
      String<6> pos = POSEN31DIASDESDEFECINI(fecini, RMO.FECHA);
      std::int64_t emp = RMO.EMP.toInt();
      if (leidos == 1) {
        empleado = emp;
        RME = REPMENS_RECORD{};
      }
      if (emp != empleado) {
        grabaRepMens(a, empleado, fecini);
        RME = REPMENS_RECORD{};
        empleado = emp;
      }
      colocaMovimiento(pos);
    }
  }
  // A movement that cannot be read ends the pass as the end of the file does; the matrix is then
  // short, and the log and the user are told so.
  if (ERRORCODE() != 0 && ERRORCODE() != RecordNotAvailableErr)
    W(kProceso, "Next(RegMov)", "Error al leer REGMOV:  " + regmov + " " + CLIP(ERROR()), 1);
  // The last employee; with no movements at all, the one record of employee 0.
  grabaRepMens(a, empleado, fecini);

  cierra(a);
  terminaProceso();
  MESSAGE("Termina de Generar Reportes");
}

// ---- the plain listing ------------------------------------------------------------------

namespace {

// `emp`: the employee number as the listing prints it, set before each detail.
ReportDef listadoLayout(String<9>& emp) {
  ReportDef def;
  def.page = PageSetup::letter().landscape().margins(300, 400, 300, 400);
  def.font = ReportFont{FontFamily::Mono, 6};
  def.header = rpt::band(520)
                   .add(rpt::text("Report the REPMENS File", {0, 0, 10400, 260}).size(12).bold().centered())
                   .add(rpt::text("EMP", {0, 330, 500, 140}).bold().right())
                   .add(rpt::hline(0, 500, 10400).width(8));
  // Days 1 to 14 on the first row, 15 to 28 on the second; the arrival and leaving marks of the
  // first week below them.
  ReportBand d = rpt::band(440, "DETAIL");
  d.add(rpt::field("@s9", {0, 0, 500, 120}).use(emp).right().named("RME:EMP"));
  for (std::size_t i = 1; i <= 28; ++i) {
    int x = 600 + static_cast<int>((i - 1) % 14) * 690;
    int y = i <= 14 ? 0 : 130;
    std::string n = std::to_string(i);
    d.add(rpt::field("@s3", {x, y, 170, 120}).use(RME.TIPMOV[i]).named("RME:TIPMOV" + n));
    d.add(rpt::field("@s3", {x + 190, y, 170, 120}).use(RME.CAN[i]).named("RME:CAN" + n));
  }
  for (std::size_t i = 1; i <= 7; ++i) {
    int x = 600 + static_cast<int>(i - 1) * 690;
    std::string n = std::to_string(i);
    d.add(rpt::field("@T2B", {x, 260, 220, 120}).use(RME.ENTRO[i]).named("RME:ENTRO" + n));
    d.add(rpt::field("@T2B", {x + 240, 260, 220, 120}).use(RME.SALIO[i]).named("RME:SALIO" + n));
  }
  d.add(rpt::hline(0, 420, 10400).width(2));
  def.details.push_back(std::move(d));
  def.footer = rpt::band(250).add(rpt::pageNumber("@pPage <<<#p", {0, 60, 10400, 150}).size(8).right());
  return def;
}

}  // namespace

void REPMENS() {
  ReportMember m;
  m.fileLabel = "REPMENS";
  m.file = &files::REPMENS;
  // File order: the generator appends the records in employee order, and file order also
  // reaches the employee-0 record that the optional key leaves out.
  m.key = nullptr;
  m.recordsPerCycle = 25;
  m.title = "Report the REPMENS File";
  String<9> emp;
  m.layout = listadoLayout(emp);
  m.beforeDetail = [&emp] { emp = empleadoN9(RME.EMP.value()); };
  bool abierto = false;
  m.openFiles = [&abierto] { return abierto = countIntoFile(files::REPMENS, REPMENS_USED); };
  m.closeFiles = [&abierto] {
    if (abierto) countOutOfFile(files::REPMENS, REPMENS_USED);
  };
  runReport(m);
}

}  // namespace tq
