// Step 7 of the attendance run: the period totals of each employee (PRENOM), its exception
// counts (EXCEPCION) and the triple overtime to compensate (the DBF table COMPENSA).
#include <string>

#include "data/globals.h"
#include "attendance/stepcommon.h"
#include "attendance/steppass.h"
#include "attendance/steps2.h"
#include "attendance/steps2common.h"
#include "common/datetext.h"
#include "data/dictionary.h"
#include "data/globals.h"
#include "runtime/core/error.h"
#include "runtime/files/dbf.h"
#include "runtime/files/share.h"
#include "runtime/ui/boxes.h"
#include "runtime/ui/thread.h"
#include "shell/log.h"

namespace tq {

// The allowance grows in steps of 9 hours with the inclusive day count. A 7-day period gives (7 -
// 2) / 7 + 1 = 1, so 9 hours; 15 days give 13 / 7 + 1 = 2, so 18; 16 days give 14 / 7 + 1 = 3, so
// 27. Integer division drops the remainder.
LONG CALCULAHORASEXTRADOBLES(Date fecini, Date fecfin) {
  std::int64_t DIAS = static_cast<std::int64_t>(fecfin) - fecini + 1;
  // No date read (the reset period): one day, so the first week's allowance.
  if (DIAS < 1) DIAS = 1;
  return static_cast<LONG>(((DIAS - 2) / 7 + 1) * 9);
}

// Adds one day record to the running totals, reading slot 1 of its arrays. The record is not
// const: a day without schedule gets its weekend and workday flags rewritten in the caller's
// buffer before they are summed.
void TotalesEmpleado::take(RESUMEN_RECORD& r, LONG dobles) {
  // CHECAFINDESEMANA: a day without schedule is a weekend day on Sunday, else a workday.
  if (r.ENTRA[1] == 0 && r.SALE[1] == 0) {
    if (DIASEM(r.FECHA).starts_with("1")) {
      r.FINDESEMANA[1] = 1;
      r.DIATRABAJO[1] = 0;
    } else {
      r.FINDESEMANA[1] = 0;
      r.DIATRABAJO[1] = 1;
    }
  }

  TDIATRABAJO += r.DIATRABAJO[1];
  TFINDESEMANA += static_cast<LONG>(r.FINDESEMANA[1].raw());
  TFERIADO += static_cast<LONG>(r.FERIADO[1].raw());
  // Recomputed from the three sums on each record, so it cannot drift from them.
  TDIAS = TDIATRABAJO + TFINDESEMANA + TFERIADO;
  if (r.FALTA[1] == "S") ++TFALTA;
  // A shift that starts where it ends has no length to take a fraction of.
  Time jornada = r.SALE[1] - r.ENTRA[1];
  if (r.RETARDO[1] != 0) ++TRETARDO;
  TTRETARDO += r.RETARDO[1];
  // Sums lateness as a share of the shift: 15 minutes late on an 8-hour shift adds 15 / 480 =
  // 0.03125. Both figures are in the same time unit, so it cancels out.
  if (r.RETARDO[1] != 0 && jornada != 0) TPROPRET = TPROPRET.value() + Dec(r.RETARDO[1]) / Dec(jornada);
  if (r.ANTICIPO[1] != 0) ++TANTICIPO;
  TTANTICIPO += r.ANTICIPO[1];
  if (r.ANTICIPO[1] != 0 && jornada != 0) TPROPANT = TPROPANT.value() + Dec(r.ANTICIPO[1]) / Dec(jornada);
  // Counts a day with exactly one of the two punches. A day with neither is not incomplete.
  if ((r.ENTRADA[1] == 0) != (r.SALIDA[1] == 0)) ++TINCOMPLETO;
  ACUMULATIEMPO(r.JORNADA[1], TJORNADAHRA, TJORNADAMIN);
  ACUMULATIEMPO(r.TIEMPOTRABAJADO[1], TTIEMPOTRABAJADOHRA, TTIEMPOTRABAJADOMIN);

  // Weekend or holiday overtime (one figure, not both) is paid triple.
  bool finsem = r.FINSEM_OT[1].raw() != 0, feriado = r.FERIADO_OT[1].raw() != 0;
  // With both flags set or both zero, the overtime goes to the double-pay total.
  if (finsem != feriado)
    ACUMULATIEMPO(r.TIEMPOEXTRA[1], TTPOEXTTRIPLEHRA, TTPOEXTTRIPLEMIN);
  else
    ACUMULATIEMPO(r.TIEMPOEXTRA[1], TTIEMPOEXTRAHRA, TTIEMPOEXTRAMIN);

  // Past the allowance, double pay moves to triple.
  if (r.TIEMPOEXTRA[1] > 0 && TTIEMPOEXTRAHRA >= dobles) {
    // With an allowance of 9, a double total of 10:30 and a triple total of 2:45, triple becomes 3
    // hours and 75 minutes, then 4:15 after the carry. A double total of exactly 9:00 moves
    // nothing.
    TTPOEXTTRIPLEHRA += TTIEMPOEXTRAHRA - dobles;
    TTPOEXTTRIPLEMIN += TTIEMPOEXTRAMIN;
    LONG NHORAS = TTPOEXTTRIPLEMIN / 60;
    TTPOEXTTRIPLEMIN -= 60 * NHORAS;
    TTPOEXTTRIPLEHRA += NHORAS;
    // Double pay is left exactly at the allowance, so later overtime moves only its own time and
    // nothing is moved twice.
    TTIEMPOEXTRAHRA = dobles;
    TTIEMPOEXTRAMIN = 0;
  }
}

// Copies the totals into a zeroed PRENOM record. They are summed as LONG and narrowed to SHORT
// only here, so a total must fit a SHORT to be stored intact; the accumulated late and early times
// are copied without that cast.
PRENOM_RECORD TotalesEmpleado::record(const Decimal<9, 0>& emp) const {
  auto s = [](LONG v) { return static_cast<SHORT>(v); };
  PRENOM_RECORD p{};
  p.EMP = emp;
  p.TDIATRABAJO = s(TDIATRABAJO);
  p.TFINDESEMANA = s(TFINDESEMANA);
  p.TFERIADO = s(TFERIADO);
  p.TDIAS = s(TDIAS);
  p.TFALTA = s(TFALTA);
  p.TRETARDO = s(TRETARDO);
  p.TTRETARDO = TTRETARDO;
  p.TPROPRET = TPROPRET.value();
  p.TANTICIPO = s(TANTICIPO);
  p.TTANTICIPO = TTANTICIPO;
  p.TPROPANT = TPROPANT.value();
  p.TINCOMPLETO = s(TINCOMPLETO);
  p.TJORNADAHRA = s(TJORNADAHRA);
  p.TJORNADAMIN = s(TJORNADAMIN);
  p.TTIEMPOTRABAJADOHRA = s(TTIEMPOTRABAJADOHRA);
  p.TTIEMPOTRABAJADOMIN = s(TTIEMPOTRABAJADOMIN);
  p.TTIEMPOEXTRAHRA = s(TTIEMPOEXTRAHRA);
  p.TTIEMPOEXTRAMIN = s(TTIEMPOEXTRAMIN);
  p.TTIEEXTTRIHRA = s(TTPOEXTTRIPLEHRA);
  p.TTIEEXTTRIMIN = s(TTPOEXTTRIPLEMIN);
  return p;
}

// Pads each part to at least two digits and never cuts: 5 and 7 give "05:07", 120 and 7 give
// "120:07".
std::string textoHHMM(LONG hours, LONG minutes) {
  auto two = [](LONG v) {
    std::string t = std::to_string(v);
    if (t.size() < 2) t.insert(0, 2 - t.size(), '0');
    return t;
  };
  return two(hours) + ":" + two(minutes);
}

// The text's hours before the point and its minutes after it: "09:30" is 9.30.
Dec valorHHMM(LONG hours, LONG minutes) { return Dec(hours) + Dec(minutes) / Dec(100); }

namespace {

// The column order must match the row that AGREGACOMPENSA builds.
std::vector<files::DbfColumn> compensaColumns() {
  using files::DbfColumn;
  return {DbfColumn::numeric("Empleado", 10), DbfColumn::character("Nombre", 40),
          DbfColumn::numeric("TpoExtra", 10, 2), DbfColumn::numeric("TpoComp", 10, 2)};
}

// State of one run. Records arrive grouped by employee: T gathers the current one's days, and
// AGREGARES writes them out when the number changes.
struct MakePreNomina {
  const std::string P = "MakePreNomina";
  LONG LOCALREQUEST = 0, LOCALRESPONSE = 2;
  LONG DOBLES = 9;
  TotalesEmpleado T;
  Decimal<9, 0> empleado;  // the employee being totalled
  bool leido = false;      // a day record was totalled
  bool empezado = false;
  // Each flag is set only once its file is in use, so procedureReturn releases just what was
  // obtained.
  bool prenomOpen = false, excepcionOpen = false, resumenOpen = false, empleadoIn = false;
  files::DbfTable COMPENSA{".\\Data\\COMPENSA", compensaColumns()};

  void run();
  bool openFiles();
  int next(std::int64_t& size);
  void cadaRegistro();
  void ACTUALIZAEXCEPCIONES();
  void AGREGARES();
  void AGREGACOMPENSA(const PRENOM_RECORD& pre);
  void procedureReturn();
};

// Keeps one row per employee and exception, with its number of days. Just the first four
// characters form the key, so texts that agree in those share one count.
void MakePreNomina::ACTUALIZAEXCEPCIONES() {
  EXC = EXCEPCION_RECORD{};
  EXC.EMP = RES.EMP;
  EXC.EXCEPCION = RES.EXCEPCION[1].view().substr(0, 4);
  GET(files::EXCEPCION, EXC_EMPEXCEPCIONKEY);
  if (ERRORCODE() == 0) {
    EXC.NUM = EXC.NUM.value() + Dec(1);
    PUT(files::EXCEPCION);
    if (ERRORCODE() != 0)
      noteFailure("Error al actualizar en EXCEPCION", 1, P, "ActualizaExcepciones",
                  "Error al actualizar en EXCEPCION : " + std::to_string(EXC.EMP.raw()) + " " + ERROR());
    return;
  }
  // The failed lookup is followed by a freshly built record, so the new row starts with a count of
  // 1.
  EXC = EXCEPCION_RECORD{};
  EXC.EMP = RES.EMP;
  EXC.EXCEPCION = RES.EXCEPCION[1].view().substr(0, 4);
  EXC.NUM = 1;
  ADD(files::EXCEPCION);
  if (ERRORCODE() != 0)
    noteFailure("Error al agregar en EXCEPCION", 1, P, "ActualizaExcepciones",
                "Error al agregar en EXCEPCION : " + std::to_string(EXC.EMP.raw()) + " " + ERROR());
}

}  // namespace

// Without surnames the given names are used alone, with leading blanks dropped. Either way the
// result is at most 40 characters, the width of the COMPENSA column, and a wholly blank name gives
// an empty string.
std::string nombreCompensa(const EMPLEADO_RECORD& e) {
  std::string apellidos = e.NOMAPELLIDOPATERNO.str() + e.NOMAPELLIDOMATERNO.str();
  if (apellidos.find_first_not_of(' ') != std::string::npos) return e.NOMBRE().substr(0, 40);
  std::string nombres = e.NOMBRES.clip();
  std::size_t first = nombres.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : nombres.substr(first, 40);
}

namespace {

// Writes one compensation row, with hours and minutes as a decimal: 12 hours 5 minutes is stored
// as 12.05. The lookup overwrites the global EMP buffer. If the catalogue could not be opened, the
// row is still written, without a name.
void MakePreNomina::AGREGACOMPENSA(const PRENOM_RECORD& pre) {
  std::string nombre;
  if (empleadoIn) {
    EMP = EMPLEADO_RECORD{};
    EMP.EMP = pre.EMP;
    GET(files::EMPLEADO, EMP_KEYEMP);
    if (ERRORCODE() == 0) nombre = nombreCompensa(EMP);
  }
  // An employee not in the catalogue gets a blank name, never the one read before.
  files::DbfRow row{files::DbfValue(static_cast<double>(pre.EMP.raw())), files::DbfValue(nombre),
                    files::DbfValue(valorHHMM(pre.TTIEMPOEXTRAHRA, pre.TTIEMPOEXTRAMIN).toDouble()),
                    files::DbfValue(valorHHMM(pre.TTIEEXTTRIHRA, pre.TTIEEXTTRIMIN).toDouble())};
  if (!COMPENSA.add(row))
    noteFailure("Error al agregar en COMPENSA", 1, P, "AgregaCompensa",
                "Error al agregar en COMPENSA: " + std::to_string(pre.EMP.raw()) + " " + ERROR());
}

void MakePreNomina::AGREGARES() {
  PRE = T.record(empleado);
  // With the setting on, triple overtime goes to COMPENSA and is then zeroed, so PRENOM does not
  // carry the same hours too. The row must be added before the zeroing.
  if ((PRE.TTIEEXTTRIHRA != 0 || PRE.TTIEEXTTRIMIN != 0) && GLO.TETRIPLEACOMPENSA.value() == "S") {
    AGREGACOMPENSA(PRE);
    PRE.TTIEEXTTRIHRA = 0;
    PRE.TTIEEXTTRIMIN = 0;
  }
  APPEND(files::PRENOM);
  if (ERRORCODE() != 0)
    noteFailure("Error al agregar en PreNom", 1, P, "AgregaRes",
                "Error al agregar en PreNom: " + std::to_string(empleado.raw()) + " " + ERROR());
  // RES already holds the next employee's first day when the number changes, so its number starts
  // the new group. This must follow the writes, which still need the old number.
  empleado = RES.EMP;
  T = TotalesEmpleado{};
}

// Relies on the employee order set in next. For employees 5, 5, 7 the third record first writes
// the totals of 5, then starts those of 7; taking the day before that check would credit it to the
// wrong employee.
void MakePreNomina::cadaRegistro() {
  if (!leido) {
    empleado = RES.EMP;
  } else if (RES.EMP.raw() != empleado.raw()) {
    AGREGARES();
  }
  leido = true;
  T.take(RES, DOBLES);
  if (!RES.EXCEPCION[1].clip().empty()) ACTUALIZAEXCEPCIONES();
}

// Positions the file at the start of the employee and date key on the first call only; repeating
// the SET would restart the reading. Each record counts as 1 towards progress, matching the record
// count given in run.
int MakePreNomina::next(std::int64_t& size) {
  if (!empezado) {
    SET(RES_KEYEMPFECHA);
    empezado = true;
  }
  size = 1;
  return nextRecord(files::RESUMEN);
}

bool MakePreNomina::openFiles() {
  // Rebuilt from nothing at every run.
  CREATE(files::PRENOM);
  if (ERRORCODE() != 0) {
    W(P, "OpenFiles", "Error al crear PreNom: " + files::PRENOM.name() + " " + ERROR(), 1);
    GLO.STATUS = "BAD";
    return false;
  }
  CREATE(files::EXCEPCION);
  if (ERRORCODE() != 0) {
    W(P, "OpenFiles", "Error al crear EXCEPCION: " + ERROR(), 1);
    GLO.STATUS = "BAD";
    return false;
  }
  if (!openDataFile(files::PRENOM, "PreNom    = ", "Error al abrir PreNom: ")) return false;
  prenomOpen = true;
  W(P, "OpenFiles", "Abre EXCEPCION", 0);
  OPEN(files::EXCEPCION, files::Exclusive);
  if (ERRORCODE() != 0) {
    W(P, "OpenFiles", "Error al abrir EXCEPCION: " + ERROR(), 1);
    GLO.STATUS = "BAD";
    return false;
  }
  excepcionOpen = true;
  // Writes are streamed from here on, until the FLUSH in procedureReturn.
  STREAM(files::EXCEPCION);
  if (!openDataFile(files::RESUMEN, "RESUMEN = ", "Error al abrir Resumen:  ")) return false;
  resumenOpen = true;

  GLO.NAME = ".\\Data\\COMPENSA";
  W(P, "OpenCOMPENSA", "COMPENSA = " + GLO.NAME.clip(), 0);
  COMPENSA.setName(GLO.NAME.clip());
  // The table is recreated even when the setting is off, so rows of an earlier period do not
  // linger.
  COMPENSA.remove();
  if (!COMPENSA.create()) STOP("Error al crear COMPENSA: " + ERROR());
  if (!COMPENSA.open(files::Exclusive)) {
    W(P, "OpenFiles", "Error al abrir COMPENSA:  " + GLO.NAME.clip() + " " + ERROR(), 1);
    GLO.STATUS = "BAD";
    return false;
  }
  // The names of the COMPENSA rows come from the catalogue, which the lists may hold too.
  if (GLO.TETRIPLEACOMPENSA.value() == "S") {
    // A failure here is only logged, since the catalogue supplies nothing but names.
    empleadoIn = countIn(files::EMPLEADO, EMPLEADO_USED);
    if (!empleadoIn) W(P, "OpenFiles", "Error al abrir Empleado: " + files::EMPLEADO.name() + " " + ERROR(), 0);
  }
  return true;
}

// Runs on both ways out of run, including after a partly failed openFiles.
void MakePreNomina::procedureReturn() {
  auto cierra = [this](files::File& f, const char* label) {
    std::string err = closeDataFile(f);
    if (!err.empty()) W(P, "CloseFiles", std::string("Error al cerrar ") + label + ": " + f.name() + " " + err, 1);
  };
  if (resumenOpen) cierra(files::RESUMEN, "Resumen");
  if (prenomOpen) cierra(files::PRENOM, "PreNom");
  if (COMPENSA.isOpen() && !COMPENSA.close())
    W(P, "CloseFiles", "Error al cerrar COMPENSA: " + GLO.NAME.clip() + " " + ERROR(), 1);
  if (excepcionOpen) {
    FLUSH(files::EXCEPCION);
    // The flush error is saved before CLOSE can replace it, and the first of the two errors is the
    // one logged.
    std::string err = ERRORCODE() != 0 ? ERROR() : std::string();
    CLOSE(files::EXCEPCION);
    if (err.empty() && ERRORCODE() != 0) err = ERROR();
    if (!err.empty()) W(P, "CloseFiles", "Error al cerrar EXCEPCION: " + err, 1);
  }
  if (empleadoIn) countOut(files::EMPLEADO, EMPLEADO_USED);
  resumenOpen = prenomOpen = excepcionOpen = empleadoIn = false;
  terminaProceso();
  stepBoxes();
  GlobalResponse = LOCALRESPONSE != 0 ? LOCALRESPONSE : 2;
}

void MakePreNomina::run() {
  GLO.PROCESO = P;
  W(" ", " ", " ", 0);
  W(P, "Inicia", " ", 0);
  // Computed once per run, so every employee is measured against the same allowance.
  DOBLES = CALCULAHORASEXTRADOBLES(GLO.FECINI.load(), GLO.FECFIN.load());
  T = TotalesEmpleado{};
  LOCALREQUEST = GlobalRequest;
  LOCALRESPONSE = 2;
  GlobalRequest = 0;
  GlobalResponse = 0;
  if (!openFiles()) {
    procedureReturn();
    return;
  }
  StepPass pass;
  pass.title = "7/8 Crea PRENOMINA";
  pass.firstPercent = "0% Completado";
  pass.RECORDSTOPROCESS = RECORDS(files::RESUMEN);
  pass.keyed = true;
  pass.sourceName = "RESUMEN";
  pass.next = [this](std::int64_t& size) { return next(size); };
  pass.work = [this] { cadaRegistro(); };
  // The last employee has no following record to trigger the write, so AGREGARES is called once
  // more after the pass. With no records read, leido stays false and no row is written.
  LOCALRESPONSE = runStepPass(pass);
  // Also after Cancel: the employee whose days were being totalled keeps what was read.
  if (leido) AGREGARES();
  procedureReturn();
}

}  // namespace

void MAKEPRENOMINA() {
  MakePreNomina step;
  step.run();
}

}  // namespace tq
