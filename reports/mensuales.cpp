// The three monthly reports over the matrix REPMENS: absences, late-arrival minutes and overtime
// minutes, one line per employee with a cell for each of the 31 days and a total. The absence and
// lateness reports also copy every line into a DBF table in ".\Data" for other programs.
#include <memory>
#include <string>

#include "data/globals.h"
#include "common/report.h"
#include "data/dictionary.h"
#include "data/globals.h"
#include "payroll/mensual.h"
#include "reports/reports.h"
#include "runtime/core/error.h"
#include "runtime/core/picture.h"
#include "runtime/core/strfun.h"
#include "runtime/files/dbf.h"
#include "runtime/files/record.h"
#include "runtime/files/share.h"
#include "runtime/ui/boxes.h"
#include "runtime/ui/thread.h"
#include "shell/log.h"
#include "shell/procedures.h"

namespace tq {

namespace {

std::vector<files::DbfColumn> dayColumns(std::vector<files::DbfColumn> cols) {
  for (int i = 1; i <= 31; ++i) {
    std::string n = std::to_string(i);
    cols.push_back(files::DbfColumn::character("C" + std::string(i < 10 ? "0" : "") + n, 3));
  }
  return cols;
}

}  // namespace

std::vector<files::DbfColumn> faltasColumns() {
  using C = files::DbfColumn;
  return dayColumns({C::character("EMPLEADO", 9), C::character("NOMBRE", 40), C::character("DEPTO", 40)});
}

std::vector<files::DbfColumn> retardosColumns() {
  using C = files::DbfColumn;
  return dayColumns({C::character("EMPLEADO", 9), C::character("ENTRA", 5), C::character("NOMBRE", 40),
                     C::character("DEPTO", 40)});
}

namespace {

enum class Clase { Faltas,
                   Retardos,
                   TiempoExtra };

// What each of the three reports says and keeps.
struct Reporte {
  Clase clase;
  const char* titulo;
  const char* tipo;         // the day type the report keeps
  const char* tabla;        // the DBF copy's name, nullptr for none
  const char* nombreTabla;  // how the messages name it
  const char* ancho;        // the name's picture
};

const Reporte kFaltas{Clase::Faltas, "Reporte de Faltas", "FAL", kFaltasDbf, "Faltas", "@s60"};
const Reporte kRetardos{Clase::Retardos, "Reporte de RETARDOS", "TAR", kRetardosDbf, "RETARDOS", "@s30"};
const Reporte kTiempoExtra{Clase::TiempoExtra, "Reporte de TIEMPO EXTRA", "TEX", nullptr, "", "@s30"};

// The report variables of one run.
struct Mensual {
  const Reporte& R;
  Dim<String<2>, 31> DIA, FEC;  // DIA_1..DIA_31 and FEC_1..FEC_31: the two header rows
  struct {
    String<60> NOMBRE;
  } LOC;
  LONG SUMA = 0;
  std::unique_ptr<files::DbfTable> dbf;
  bool filaPerdida = false;

  explicit Mensual(const Reporte& r) : R(r) {}
  std::string proceso() const { return GLO.PROCESO.clip(); }
  std::string rutinaTabla() const { return std::string("Borra y crea archivo de ") + R.nombreTabla + "."; }
};

// Letter landscape, fixed pitch: the columns of the detail (x and width in mils).
constexpr int kAncho = 10400;
constexpr int kCeldaX = 3940, kCeldaPaso = 190, kCeldaW = 170;
constexpr int celdaX(std::size_t i) { return kCeldaX + static_cast<int>(i - 1) * kCeldaPaso; }

ReportDef layout(Mensual& M) {
  const bool conHora = M.R.clase != Clase::Faltas;
  ReportDef def;
  def.page = PageSetup::letter().landscape().margins(300, 400, 300, 400);
  def.font = ReportFont{FontFamily::Mono, 6};

  ReportBand h = rpt::band(620);
  h.add(rpt::text(M.R.titulo, {0, 0, kAncho, 260}).setFont({FontFamily::Sans, 12, true}).centered().named("TITULO"));
  h.add(rpt::text("Empleado", {0, 420, 800, 120}).bold().named("EMPLEADO"));
  for (std::size_t i = 1; i <= 31; ++i) {
    std::string n = std::to_string(i);
    h.add(rpt::field("@s2", {celdaX(i), 300, kCeldaW, 120}).use(M.DIA[i]).named("DIA_" + n));
    h.add(rpt::field("@s2", {celdaX(i), 420, kCeldaW, 120}).use(M.FEC[i]).named("FEC_" + n));
  }
  h.add(rpt::hline(0, 590, kAncho).width(8));
  def.header = std::move(h);

  ReportBand d = rpt::band(150, "DETAIL");
  d.add(rpt::field("@P<<<<<<<<<P", {0, 10, 480, 120}).use(RME.EMP).right().named("RME:EMP"));
  if (conHora) {
    Time& hora = M.R.clase == Clase::Retardos ? RME.ENTRA : RME.SALE;
    d.add(rpt::field("@T1B", {520, 10, 260, 120}).use(hora).right().named(M.R.clase == Clase::Retardos ? "RME:ENTRA" : "RME:SALE"));
    d.add(rpt::field(M.R.ancho, {820, 10, 2020, 120}).use(M.LOC.NOMBRE).named("LOC:NOMBRE"));
  } else {
    d.add(rpt::field(M.R.ancho, {540, 10, 2300, 120}).use(M.LOC.NOMBRE).named("LOC:NOMBRE"));
  }
  d.add(rpt::field("@s20", {2880, 10, 1020, 120}).use(EMP.DEPTO).named("EMP:DEPTO"));
  for (std::size_t i = 1; i <= 31; ++i)
    d.add(rpt::field("@s3", {celdaX(i), 10, kCeldaW, 120}).use(RME.CAN[i]).named("RME:CAN" + std::to_string(i)));
  // The largest month is 31 days of 999 minutes: 30,969.
  d.add(rpt::field("@n6B", {9860, 10, kAncho - 9860, 120}).use(M.SUMA).right().named("SUMA"));
  d.add(rpt::hline(0, 145, kAncho).width(2));
  def.details.push_back(std::move(d));

  def.footer = rpt::band(250).add(rpt::pageNumber("@pPage <<<#p", {0, 60, kAncho, 150}).size(8).right());
  return def;
}

// The DBF copy: removed, created and opened for this run alone.
void iniciaTabla(Mensual& M) {
  W(M.proceso(), M.rutinaTabla(), " Glo:Name = " + GLO.NAME.clip(), 0);
  M.dbf = std::make_unique<files::DbfTable>(M.R.tabla, M.R.clase == Clase::Faltas ? faltasColumns() : retardosColumns());
  M.dbf->remove();
  if (!M.dbf->create()) {
    std::string text = std::string("Error al crear ") + M.R.nombreTabla + ": " + CLIP(ERROR());
    W(M.proceso(), M.rutinaTabla(), text, 0);
    STOP(text);
    return;  // nothing to open
  }
  if (!M.dbf->open(files::Exclusive)) {
    std::string text = std::string("Error al abrir el achivo de ") + M.R.nombreTabla + ". " + ERROR();
    W(M.proceso(), M.rutinaTabla(), text, 0);
    STOP(text);
  }
}

// Every row is checked; a lost row is logged (the stop boxes of the open have already told
// the user when the table could not be opened at all).
void agregaFila(Mensual& M, const files::DbfRow& row) {
  if (!M.dbf || !M.dbf->isOpen()) return;
  if (M.dbf->add(row)) return;
  W(M.proceso(), M.rutinaTabla(),
    std::string("Error al agregar en ") + M.R.nombreTabla + ". RME:EMP = " + std::to_string(RME.EMP.toInt()) + " " +
        CLIP(ERROR()),
    M.filaPerdida ? 0 : 1);
  M.filaPerdida = true;
}

void cierraTabla(Mensual& M) {
  if (!M.dbf || !M.dbf->isOpen()) return;
  if (!M.dbf->close())
    W(M.proceso(), M.rutinaTabla(), std::string("Error al cerrar ") + M.R.nombreTabla + ". " + CLIP(ERROR()), 1);
}

// The first record of the matrix in file order gives the header rows and the DBF title row.
// "Open = ", "Set = " or "Next = " names the step that failed.
bool primerRegistro(Mensual& M) {
  bool abierto = false;
  if (!files::REPMENS.isOpen()) {
    files::OPEN(files::REPMENS, files::ReadOnly | files::DenyWrite);
    if (ERRORCODE() != 0) {
      STOP("Open = " + CLIP(ERROR()));
      return false;
    }
    abierto = true;
  }
  std::string falla;
  files::SET(files::REPMENS);
  if (ERRORCODE() != 0) {
    falla = "Set = " + CLIP(ERROR());
  } else {
    files::NEXT(files::REPMENS);
    if (ERRORCODE() != 0) falla = "Next = " + CLIP(ERROR());
  }
  if (abierto) {
    ErrorState e = saveError();
    files::CLOSE(files::REPMENS);
    restoreError(e);
  }
  if (!falla.empty()) {
    STOP(falla);
    return false;
  }
  for (std::size_t i = 1; i <= 31; ++i) {
    M.FEC[i] = RME.FEC[i];
    M.DIA[i] = RME.DIA[i];
  }
  if (M.R.tabla) {
    files::DbfRow row{"EMPLEADO"};
    if (M.R.clase == Clase::Retardos) row.emplace_back("ENTRA");
    row.emplace_back("NOMBRE");
    row.emplace_back("DEPTO");
    for (std::size_t i = 1; i <= 31; ++i) row.emplace_back(RME.FEC[i].str());
    agregaFila(M, row);
  }
  return true;
}

// Before each detail: the employee, the header rows, the day cells by the report's rule, the
// total, and the DBF row.
void antesDelDetalle(Mensual& M) {
  EMP.EMP = RME.EMP;
  files::GET(files::EMPLEADO, EMP_KEYEMP);
  if (ERRORCODE() != 0) EMP = EMPLEADO_RECORD{};
  M.LOC.NOMBRE = EMP.NOMBRES.clip() + " " + EMP.NOMAPELLIDOPATERNO.clip() + " " + EMP.NOMAPELLIDOMATERNO.clip();

  files::DbfRow row;
  if (M.R.tabla) {
    row.emplace_back(empleadoN9(RME.EMP.value()));
    if (M.R.clase == Clase::Retardos) row.emplace_back(FORMAT(Dec(RME.ENTRA), "@T1B"));
    row.emplace_back(M.LOC.NOMBRE.str().substr(0, 40));
    row.emplace_back(EMP.DEPTO.str());
  }
  M.SUMA = 0;
  for (std::size_t i = 1; i <= 31; ++i) {
    M.FEC[i] = RME.FEC[i];
    M.DIA[i] = RME.DIA[i];
    bool propio = RME.TIPMOV[i] == M.R.tipo;
    if (!propio) RME.CAN[i].clear();
    switch (M.R.clase) {
      case Clase::Faltas:
        row.emplace_back(propio ? " X " : "   ");
        if (propio) ++M.SUMA;  // an excused absence still counts as a day of absence
        break;
      case Clase::Retardos:
        row.emplace_back(propio ? RME.CAN[i].str() : std::string("   "));
        if (propio) M.SUMA += static_cast<LONG>(cantidadNumero(RME.CAN[i]));
        break;
      case Clase::TiempoExtra: M.SUMA += static_cast<LONG>(cantidadNumero(RME.CAN[i])); break;
    }
  }
  if (M.R.tabla) agregaFila(M, row);
}

void reporteMensual(const Reporte& R) {
  auto M = std::make_unique<Mensual>(R);
  GlobalRequest = 0;
  GlobalResponse = 0;
  if (R.tabla) iniciaTabla(*M);
  if (!primerRegistro(*M)) {
    cierraTabla(*M);
    GlobalResponse = RequestCancelled;
    return;
  }

  ReportMember m;
  m.fileLabel = "REPMENS";
  m.file = &files::REPMENS;
  // File order: the generator appends in employee order, and file order also reaches the
  // employee-0 record that the optional key leaves out.
  m.key = nullptr;
  m.recordsPerCycle = 25;
  m.title = R.titulo;
  m.layout = layout(*M);
  bool empleado = false, repmens = false;
  m.openFiles = [&] {
    empleado = countIntoFile(files::EMPLEADO, EMPLEADO_USED);
    repmens = countIntoFile(files::REPMENS, REPMENS_USED);
    return empleado && repmens;
  };
  m.closeFiles = [&] {
    if (repmens) countOutOfFile(files::REPMENS, REPMENS_USED);
    if (empleado) countOutOfFile(files::EMPLEADO, EMPLEADO_USED);
    repmens = empleado = false;
  };
  m.beforeDetail = [&] { antesDelDetalle(*M); };
  runReport(m);
  // When openFiles refused, the family does not count out: what it did count into is given back.
  if (empleado) countOutOfFile(files::EMPLEADO, EMPLEADO_USED);
  if (repmens) countOutOfFile(files::REPMENS, REPMENS_USED);
  cierraTabla(*M);
}

}  // namespace

void REPORTMENSUALFALTAS() { reporteMensual(kFaltas); }
void REPORTMENSUALRETARDOS() { reporteMensual(kRetardos); }
void REPORTMENSUALTIEMPOEXTRA() { reporteMensual(kTiempoExtra); }

}  // namespace tq
