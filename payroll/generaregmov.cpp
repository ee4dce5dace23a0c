// The incidence generators: REGMOV rebuilt from the first timetable slot of every day record.
#include <string>
#include <string_view>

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
    m = kept;
  }
  return Decimal<3, 0>(m);
}

// Which files a run holds, so the end closes exactly those.
struct Abiertos {
  bool resumen = false, regmov = false, empleado = false;
};

bool abreResumen(Abiertos& a) {
  a.resumen = openExclusive(files::RESUMEN, "RESUMEN    = ", "Error al abrir Resumen:  ", GLO.RESUMEN.clip());
  return a.resumen;
}

bool abreEmpleado(Abiertos& a) {
  a.empleado = openExclusive(files::EMPLEADO, "EMPLEADO    = ", "Error al abrir EMPLEADO:  ", GLO.EMPLEADO.clip());
  return a.empleado;
}

// Every movement made before goes, the adjusted ones too. A file that does not exist yet is
// simply created.
bool creaRegmov(std::string_view errorPrefix) {
  REMOVE(files::REGMOV);
  CREATE(files::REGMOV);
  if (ERRORCODE() != 0) {
    W(proceso(), "OpenFiles", std::string(errorPrefix) + CLIP(ERROR()), 1);
    GLO.STATUS = "BAD";
    return false;
  }
  return true;
}

bool abreRegmov(Abiertos& a) {
  if (!creaRegmov("Error al crear REGMOV: ")) return false;
  a.regmov = openExclusive(files::REGMOV, "REGMOV    = ", "Error al abrir REGMOV:   ", GLO.REGMOV.clip());
  return a.regmov;
}

void cierraRegmov(Abiertos& a) {
  if (!a.regmov) return;
  closeLogged(files::REGMOV, true, "CloseREGMOV", "Error al cerrar REGMOV:  ", GLO.REGMOV.clip());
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
void AGREGAREGMOV(std::string_view errorHead, std::string_view fechaLabel) {
  APPEND(files::REGMOV);
  int code = ERRORCODE();
  if (code != 0 && code != DupKeyErr)
    W(proceso(), "Graba Registro",
      std::string(errorHead) + numberText(RMO.EMP) + std::string(fechaLabel) + std::to_string(RES.FECHA) +
          CLIP(ERROR()),
      1);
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

void agregaGenerado() { AGREGAREGMOV("Error al GRABAR en REGMOV. RMO:EMP   = ", " Res:Fecha = "); }

// Up to three movements of the day, always in this order.
void movimientosDelDia() {
  if (RES.RETARDO[1] != 0) {
    iniciaMovimiento("TAR");
    RMO.SNX = 0;
    RMO.SN = 0;
    RMO.MINSX = minutosDelMovimiento(RES.RETARDO[1]);
    RMO.MINS = RMO.MINSX;
    agregaGenerado();
  }
  if (!RES.FALTA[1].blank()) {
    iniciaMovimiento("FAL");
    RMO.SNX = 1;
    RMO.SN = 1;
    RMO.MINSX = 0;
    RMO.MINS = 0;
    agregaGenerado();
  }
  if (RES.TIEMPOEXTRA[1] != 0) {
    iniciaMovimiento("TEX");
    RMO.SNX = 0;
    RMO.SN = 0;
    RMO.MINSX = minutosDelMovimiento(RES.TIEMPOEXTRA[1]);
    RMO.MINS = RMO.MINSX;
    agregaGenerado();
  }
}

}  // namespace

void GENERAREGMOV() {
  Abiertos a;
  ResumenPorEmpleadoFecha fuente;
  auto cierra = [&] {
    cierraRegmov(a);
    cierraResumen(a);
    cierraEmpleado(a);
    terminaProceso();
  };
  ProcessMember m;
  m.title = "Processing Records";
  m.keyed = true;
  m.source = &fuente;
  m.prepare = [&](ProcessRun&) {
    iniciaProceso("GeneraRegMov");
    if (abreResumen(a) && abreRegmov(a) && abreEmpleado(a)) return true;
    cierra();
    return false;
  };
  m.takeRecord = [&](ProcessRun&) { movimientosDelDia(); };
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

void agrega2(std::string_view tipmov) {
  iniciaMovimiento2(tipmov);
  AGREGAREGMOV("Error al GRABAR en RegMov. Res:EMP   = ", " RMO:Fecha = ");
}

}  // namespace

void PROCMOVIMIENTOS2() {
  Abiertos a;
  iniciaProceso("ProcMovimientos2");
  auto cierra = [&] {
    cierraEmpleado(a);
    cierraResumen(a);
    cierraRegmov(a);
    terminaProceso();
  };
  if (!abreEmpleado(a) || !abreResumen(a) || !creaRegmov("Error al crear RegMov: ") || !abreRegmov(a)) {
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
    if (RES.RETARDO[1] != 0) agrega2("TAR");
    if (RES.ANTICIPO[1] != 0) agrega2("TEM");
    if (!RES.FALTA[1].blank()) agrega2("FAL");
    if (RES.TIEMPOEXTRA[1] != 0) agrega2("TEX");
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
