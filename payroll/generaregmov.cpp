// The incidence generators: REGMOV rebuilt from the first timetable slot of every day record.
#include <string>
#include <string_view>
#include <vector>

#include "data/globals.h"
#include "common/process.h"
#include "data/dictionary.h"
#include "data/globals.h"
#include "payroll/batchfiles.h"
#include "payroll/payroll.h"
#include "runtime/core/error.h"
#include "runtime/core/picture.h"
#include "runtime/core/strfun.h"
#include "shell/log.h"
#include "runtime/files/indexed.h"
#include "runtime/ui/boxes.h"
#include "shell/procedures.h"

namespace tq {

std::int64_t MINUTOS(Time TIEMPO) {
  std::int64_t TIEMPOSEG = static_cast<std::int64_t>(TIEMPO) / 100;
  std::int64_t TIEMPOMINS = TIEMPOSEG / 60;
  return TIEMPOMINS;
}

namespace {
using namespace payroll;

// RMO:MINSX and RMO:MINS hold three digits.
constexpr std::int64_t MINS_MAXIMO = 999;

std::string proceso() { return GLO.PROCESO.clip(); }

// The days whose minutes were capped in this run, told together in one box at its end.
thread_local std::vector<std::string> recortados;

// The minutes of a duration as the movement can hold them: a count beyond three digits is kept
// as 999 (and the day is named in the log) rather than wrapped into a wrong small number.
Decimal<3, 0> minutosDelMovimiento(Time t) {
  std::int64_t m = MINUTOS(t);
  if (m > MINS_MAXIMO || m < -MINS_MAXIMO) {
    std::int64_t kept = m > 0 ? MINS_MAXIMO : -MINS_MAXIMO;
    W(proceso(), "IniciaMovimiento",
      "Minutos fuera de rango = " + std::to_string(m) + " RMO:EMP = " + numberText(RES.EMP) +
          " RMO:TipMov = " + RMO.TIPMOV.clip() + " Res:Fecha = " + std::to_string(RES.FECHA) +
          " Se graba " + std::to_string(kept),
      0);
    recortados.push_back("Empleado " + numberText(RES.EMP) + " " + FORMAT(Dec(RES.FECHA), "@D6") + " " +
                         RMO.TIPMOV.clip() + ": " + std::to_string(m) + " minutos");
    m = kept;
  }
  return Decimal<3, 0>(m);
}

// A long list is shown in part: the log names every day.
constexpr std::size_t RECORTADOS_EN_CAJA = 20;

void avisaRecortados() {
  if (recortados.empty()) return;
  std::string text =
      "Los minutos de estos dias pasan de 999 y se grabaron como 999, el maximo que admite el "
      "archivo de movimientos:";
  for (std::size_t i = 0; i < recortados.size() && i < RECORTADOS_EN_CAJA; ++i) text += "\n" + recortados[i];
  if (recortados.size() > RECORTADOS_EN_CAJA)
    text += "\n... y " + std::to_string(recortados.size() - RECORTADOS_EN_CAJA) + " mas (ver el Log)";
  recortados.clear();
  MESSAGE(text);
}

// Which files a run holds, so the end closes exactly those; whether REGMOV is being rebuilt in a
// transaction and whether a write failed in it.
struct Abiertos {
  bool resumen = false, regmov = false, empleado = false;
  bool transaccion = false, fallo = false;
};

bool abreResumen(Abiertos& a) {
  a.resumen = openExclusive(files::RESUMEN, "RESUMEN    = ", "Error al abrir Resumen:  ", GLO.RESUMEN.clip());
  return a.resumen;
}

bool abreEmpleado(Abiertos& a) {
  a.empleado = openExclusive(files::EMPLEADO, "EMPLEADO    = ", "Error al abrir EMPLEADO:  ", GLO.EMPLEADO.clip());
  return a.empleado;
}

const char* const CONSERVA = "REGMOV conserva los movimientos anteriores; no son los de este proceso.";

// Opened last, once everything else is held: every movement made before goes (the adjusted ones
// too), but only when the new ones are kept, so a failure anywhere leaves the old movements whole.
bool abreRegmov(Abiertos& a, std::string_view errorPrefix) {
  a.transaccion = openForRebuild(files::REGMOV, "REGMOV    = ", "Error al abrir REGMOV:   ", GLO.REGMOV.clip(),
                                 errorPrefix, CONSERVA, a.regmov);
  if (a.regmov && !a.transaccion) a.fallo = true;  // left as it was: no keys to rebuild either
  return a.transaccion;
}

// Keeps the new movements, or (after a failed write) puts back the old ones.
void terminaRegmov(Abiertos& a) {
  if (!a.transaccion) return;
  a.transaccion = false;
  endRebuild(!a.fallo, "CloseREGMOV", "Error al grabar REGMOV: ", CONSERVA);
}

void cierraRegmov(Abiertos& a) {
  if (!a.regmov) return;
  terminaRegmov(a);
  // The old movements put back are left exactly as they were: their keys need no rebuilding.
  closeLogged(files::REGMOV, !a.fallo, "CloseREGMOV", "Error al cerrar REGMOV:  ", GLO.REGMOV.clip());
  a.regmov = false;
}
void cierraResumen(Abiertos& a) {
  if (!a.resumen) return;
  closeLogged(files::RESUMEN, true, "CloseRESUMEN", "Error al cerrar Resumen:  ", GLO.RESUMEN.clip());
  a.resumen = false;
}
void cierraEmpleado(Abiertos& a) {
  if (!a.empleado) return;
  closeLogged(files::EMPLEADO, false, "CloseEMPLEADO", "Error al cerrar EMPLEADO:  ", GLO.EMPLEADO.clip());
  a.empleado = false;
}

// Appends the movement in RMO; a duplicate key is no error here (no key of the file is unique).
// The first failure ends the writing: it is logged with one stop box and the run is "BAD".
void AGREGAREGMOV(Abiertos& a, std::string_view errorHead, std::string_view fechaLabel) {
  if (a.fallo) return;
  APPEND(files::REGMOV);
  int code = ERRORCODE();
  if (code != 0 && code != DupKeyErr) {
    a.fallo = true;
    GLO.STATUS = "BAD";
    W(proceso(), "Graba Registro",
      std::string(errorHead) + numberText(RMO.EMP) + std::string(fechaLabel) + std::to_string(RES.FECHA) +
          CLIP(ERROR()) + ". " + CONSERVA,
      1);
  }
}

// ---- GENERAREGMOV ----------------------------------------------------------------------------

// RESUMEN in employee and date order, counted in records.
class ResumenPorEmpleadoFecha : public ProcessSource {
 public:
  std::string name() const override { return "RESUMEN"; }
  std::int64_t total() override { return RECORDS(files::RESUMEN); }
  bool start() override {
    SET(RES_KEYEMPFECHA);
    return ERRORCODE() == 0;
  }
  int next(std::int64_t* size) override {
    NEXT(files::RESUMEN);
    *size = 1;
    return ERRORCODE();
  }
  void send(std::string_view option) override { SEND(files::RESUMEN, option); }
};

// Clears the movement and fills what every type shares.
void iniciaMovimiento(std::string_view tipmov) {
  RMO = REGMOV_RECORD{};
  RMO.EMP = RES.EMP;
  RMO.TIPMOV = tipmov;
  RMO.FECHA = RES.FECHA;
  RMO.JUSTIFICACION.clear();
  RMO.ENTRA = RES.ENTRA[1];
  RMO.SALE = RES.SALE[1];
}

void agregaGenerado(Abiertos& a) { AGREGAREGMOV(a, "Error al GRABAR en REGMOV. RMO:EMP   = ", " Res:Fecha = "); }

// Up to three movements of the day, always in this order.
void movimientosDelDia(Abiertos& a) {
  if (RES.RETARDO[1] != 0) {
    iniciaMovimiento("TAR");
    RMO.SNX = 0;
    RMO.SN = 0;
    RMO.MINSX = minutosDelMovimiento(RES.RETARDO[1]);
    RMO.MINS = RMO.MINSX;
    agregaGenerado(a);
  }
  if (!RES.FALTA[1].blank()) {
    iniciaMovimiento("FAL");
    RMO.SNX = 1;
    RMO.SN = 1;
    RMO.MINSX = 0;
    RMO.MINS = 0;
    agregaGenerado(a);
  }
  if (RES.TIEMPOEXTRA[1] != 0) {
    iniciaMovimiento("TEX");
    RMO.SNX = 0;
    RMO.SN = 0;
    RMO.MINSX = minutosDelMovimiento(RES.TIEMPOEXTRA[1]);
    RMO.MINS = RMO.MINSX;
    agregaGenerado(a);
  }
}

}  // namespace

void GENERAREGMOV() {
  Abiertos a;
  ResumenPorEmpleadoFecha fuente;
  recortados.clear();
  auto cierra = [&] {
    cierraRegmov(a);
    cierraResumen(a);
    cierraEmpleado(a);
    terminaProceso();
    avisaRecortados();
  };
  ProcessMember m;
  m.title = "Processing Records";
  m.keyed = true;
  m.source = &fuente;
  m.prepare = [&](ProcessRun&) {
    iniciaProceso("GeneraRegMov");
    if (abreResumen(a) && abreEmpleado(a) && abreRegmov(a, "Error al crear REGMOV: ")) return true;
    cierra();
    return false;
  };
  m.takeRecord = [&](ProcessRun&) { movimientosDelDia(a); };
  m.closing = [&](ProcessRun&) { cierra(); };
  PROCESS(m);
}

// ---- PROCMOVIMIENTOS2 ------------------------------------------------------------------------

namespace {

void iniciaMovimiento2(std::string_view tipmov) {
  RMO = REGMOV_RECORD{};
  RMO.EMP = RES.EMP;
  RMO.TIPMOV = tipmov;
  RMO.FECHA = RES.FECHA;
}

void agrega2(Abiertos& a, std::string_view tipmov) {
  iniciaMovimiento2(tipmov);
  AGREGAREGMOV(a, "Error al GRABAR en RegMov. Res:EMP   = ", " RMO:Fecha = ");
}

}  // namespace

void PROCMOVIMIENTOS2() {
  Abiertos a;
  iniciaProceso("ProcMovimientos2");
  auto cierra = [&] {
    terminaRegmov(a);  // before any other file's keys are rebuilt, which a transaction would hold up
    cierraEmpleado(a);
    cierraResumen(a);
    cierraRegmov(a);
    terminaProceso();
  };
  if (!abreEmpleado(a) || !abreResumen(a) || !abreRegmov(a, "Error al crear RegMov: ")) {
    cierra();
    return;
  }
  SET(files::RESUMEN);
  if (ERRORCODE() != 0) {
    W(proceso(), "Set(Resumen)", " Error = " + CLIP(ERROR()), 0);
    cierra();
    return;
  }
  for (;;) {
    NEXT(files::RESUMEN);
    if (ERRORCODE() != 0) break;
    W(proceso(), "EachRecord",
      "Res:EMP = " + numberText(RES.EMP) + " Res:Fecha = " + FORMAT(Dec(RES.FECHA), "@D1"), 0);
    if (RES.RETARDO[1] != 0) agrega2(a, "TAR");
    if (RES.ANTICIPO[1] != 0) agrega2(a, "TEM");
    if (!RES.FALTA[1].blank()) agrega2(a, "FAL");
    if (RES.TIEMPOEXTRA[1] != 0) agrega2(a, "TEX");
  }
  W(proceso(), "Next(Resumen)", " Error = " + CLIP(ERROR()), 0);
  cierra();
}

// ---- PROCREPORTS -----------------------------------------------------------------------------

void PROCREPORTS() {
  GENERAREGMOV();
  BROWSEMOVIMIENTOS();
}

}  // namespace tq
