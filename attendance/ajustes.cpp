// Steps 4 to 6 of the attendance run (worked time corrected from the out-of-schedule punches,
// overtime for unscheduled days) and the closing pass over the totals.
#include <string>

#include "attendance/exports.h"
#include "data/globals.h"
#include "attendance/stepcommon.h"
#include "attendance/steppass.h"
#include "attendance/steps2.h"
#include "attendance/steps2common.h"
#include "data/dictionary.h"
#include "data/globals.h"
#include "runtime/core/error.h"
#include "runtime/os/ini.h"
#include "runtime/ui/thread.h"
#include "shell/log.h"

namespace tq {

namespace {

// A pair of punches spans time only when the second comes after the first.
bool pairReversed(Time a, Time b, int slot, const std::function<void(int slot)>& reversed) {
  // Two equal punches count as reversed, since they span nothing. So would an absent pair, 0 not
  // being after 0, which is why callers test for zero punches first.
  if (b > a) return false;
  if (reversed) reversed(slot);
  return true;
}

}  // namespace

// Steps 4 and 5 both log a reversed pair through this text, so the two logs read alike.
std::string checadasInvertidas(const RESUMEN_RECORD& r, int slot) {
  return "Checadas invertidas: la segunda no es posterior a la primera, no se usan. " +
         empleadoFecha(r.EMP.raw(), r.FECHA) + " Horario = " + std::to_string(slot);
}

// Takes the span of each pair of punches off the worked time of its slot: punches 1 and 2 go with
// slot 1, 3 and 4 with slot 2, 5 and 6 with slot 3. The result says whether to write the record
// back, and is true for a day with worked time even when no slot changed. Either callback may be
// empty; they only report.
bool restaTiempoTrabajado(RESUMEN_RECORD& r, const std::function<void(int slot, Time span)>& refused,
                          const std::function<void(int slot)>& reversed) {
  if (r.TTTRAB == 0) return false;
  for (std::size_t k = 1; k <= 3; ++k) {
    Time a = r.INVALIDOS[2 * k - 1], b = r.INVALIDOS[2 * k];
    // A zero punch is an absent one, so half a pair changes nothing, and a slot without worked
    // time has nothing to give.
    if (r.TIEMPOTRABAJADO[k] == 0 || a == 0 || b == 0) continue;
    if (pairReversed(a, b, static_cast<int>(k), reversed)) continue;
    // The span of two punches carries no +1; the worked time keeps its own.
    std::int64_t span = static_cast<std::int64_t>(b) - a;
    // Done in 64 bits so that the difference cannot wrap before the range test. With 8:00 worked
    // (2880001) and punches one hour apart (span 360000), 2520001 is left, which is 7:00.
    std::int64_t left = static_cast<std::int64_t>(r.TIEMPOTRABAJADO[k]) - span;
    // Zero would read as no time at all and below zero as no time of day: keep what was there.
    if (left <= 0 || left > INT32_MAX) {
      // A refused span costs only its own slot; the loop goes on with the next one.
      if (refused) refused(static_cast<int>(k), static_cast<Time>(span));
      continue;
    }
    r.TIEMPOTRABAJADO[k] = static_cast<Time>(left);
  }
  return true;
}

// Replaces the worked time of a slot with the span of its punches instead of adding to it, so a
// second run gives the same values. Slots 2 and 3 are set whatever the schedule says. The result
// is true only when some slot was set, and only then is the record written back.
bool sumaTiempoTrabajado(RESUMEN_RECORD& r, const std::function<void(int slot)>& reversed) {
  bool changed = false;
  // Only the first slot asks for a day without schedule.
  if (r.ENTRA[1] == 0 && r.SALE[1] == 0 && r.INVALIDOS[1] != 0 && r.INVALIDOS[2] != 0 &&
      !pairReversed(r.INVALIDOS[1], r.INVALIDOS[2], 1, reversed)) {
    r.TIEMPOTRABAJADO[1] = r.INVALIDOS[2] - r.INVALIDOS[1];
    changed = true;
  }
  for (std::size_t k = 2; k <= 3; ++k) {
    // pairReversed stands last in the condition so that it reports only pairs whose two punches
    // exist.
    if (r.INVALIDOS[2 * k - 1] != 0 && r.INVALIDOS[2 * k] != 0 &&
        !pairReversed(r.INVALIDOS[2 * k - 1], r.INVALIDOS[2 * k], static_cast<int>(k), reversed)) {
      r.TIEMPOTRABAJADO[k] = r.INVALIDOS[2 * k] - r.INVALIDOS[2 * k - 1];
      changed = true;
    }
  }
  return changed;
}

// Carries state from one record to the next, so an employee's records must arrive together. Once a
// day with a timetable has been seen, CONHORARIO stays true for the rest of that employee's
// records and is cleared when the number changes.
bool SinHorario::take(RESUMEN_RECORD& r) {
  if (r.EMP.raw() != EMPANT.raw()) {
    EMPANT = r.EMP;
    CONHORARIO = false;
  }
  if (!r.TIMETABLE.clip().empty()) CONHORARIO = true;
  if ((r.ENTRA[1] == 0 || r.SALE[1] == 0) && r.INVALIDOS[1] != 0 && r.INVALIDOS[2] != 0) {
    // The overtime comes from the worked time of slot 1, which step 5 has set by then for a day
    // without schedule.
    if (redondea && CONHORARIO) r.TIEMPOEXTRA[1] = REDONDEAHORAS(r.TIEMPOTRABAJADO[1], hastaBajaMins, subeDesdeMins);
    return true;
  }
  return false;
}

namespace {

// One of steps 4 to 6: RESUMEN opened exclusively, walked in file order (bytes) or by
// RES:KEYEMPFECHA (records), each record handed to `work`, which says whether to write it back.
struct PasoResumen {
  std::string P;
  std::string titulo;
  // Picks the walking order, and with it the unit of progress: records when keyed, bytes
  // otherwise.
  bool keyed = false;
  bool terminaSiNoAbre = true;  // step 6 leaves without "Termina" when RESUMEN does not open
  // May be empty; when set it runs before RESUMEN is opened, so its settings and log lines exist
  // even if the open fails.
  std::function<void()> prepara;
  std::function<bool()> work;

  bool abierto = false, empezado = false;
  // 2 is the answer the caller gets when the step ends before its pass has run.
  LONG LOCALREQUEST = 0, LOCALRESPONSE = 2;

  // The one way out of run(), after a failed open as well as after the pass; `abierto` keeps it
  // from closing a file that was not opened. A response of 0 is handed on as 2.
  void procedureReturn(bool termina) {
    if (abierto) {
      std::string err = closeDataFile(files::RESUMEN);
      if (!err.empty()) W(P, "CloseFiles", "Error al cerrar Resumen:  " + files::RESUMEN.name() + " " + err, 1);
      abierto = false;
    }
    if (termina) terminaProceso();
    stepBoxes();
    GlobalResponse = LOCALRESPONSE != 0 ? LOCALRESPONSE : 2;
  }

  // The first call sets the reading position and later calls only read on, so a PasoResumen serves
  // for one walk.
  int next(std::int64_t& size) {
    if (!empezado) {
      if (keyed)
        SET(RES_KEYEMPFECHA);
      else
        SET(files::RESUMEN);
      empezado = true;
    }
    // Must be in the unit of RECORDSTOPROCESS: 1 against a count of records, the record size
    // against a count of bytes.
    size = keyed ? 1 : static_cast<std::int64_t>(files::RESUMEN.decl().recordSize());
    return nextRecord(files::RESUMEN);
  }

  void cadaRegistro() {
    if (!work()) return;
    // Copied before the PUT, so the failure text names the record that was sent.
    Decimal<9, 0> emp = RES.EMP;
    Date fecha = RES.FECHA;
    PUT(files::RESUMEN);
    if (ERRORCODE() != 0)
      noteFailure("Error al grabar en RESUMEN", 1, P, "c/registro",
                  "Error al grabar en RESUMEN. " + empleadoFecha(emp.raw(), fecha) + " Error = " + ERROR());
  }

  // The order matters: the request and response globals are cleared before the open, and QUICKSCAN
  // is switched off again before procedureReturn closes the file.
  void run() {
    GLO.PROCESO = P;
    W(" ", " ", " ", 0);
    W(P, "Inicia", " ", 0);
    if (prepara) prepara();
    LOCALREQUEST = GlobalRequest;
    LOCALRESPONSE = 2;
    GlobalRequest = 0;
    GlobalResponse = 0;
    if (!openDataFile(files::RESUMEN, "RESUMEN    = ", "Error al abrir Resumen:  ")) {
      procedureReturn(terminaSiNoAbre);
      return;
    }
    abierto = true;

    StepPass pass;
    pass.title = titulo;
    pass.firstPercent = "0% Completado";
    pass.RECORDSTOPROCESS = keyed ? RECORDS(files::RESUMEN) : BYTES(files::RESUMEN);
    pass.keyed = keyed;
    pass.sourceName = "RESUMEN";
    // Both lambdas hold `this`; the pass ends inside run(), while the object is still alive.
    pass.next = [this](std::int64_t& size) { return next(size); };
    pass.work = [this] { cadaRegistro(); };
    SEND(files::RESUMEN, "QUICKSCAN=on");
    LOCALRESPONSE = runStepPass(pass);
    SEND(files::RESUMEN, "QUICKSCAN=off");
    procedureReturn(true);
  }
};

}  // namespace

// Each day is corrected by itself, so plain file order is enough.
void RESTATTCHECADASFH() {
  PasoResumen paso;
  paso.P = "RestaTTChecadasFH";
  paso.titulo = "4/8 RESTA a TiempoTrabajado checadas fuera de Horario";
  // Refers to the local `paso`, which outlives the run; a copy of the struct would still log
  // through the first one.
  paso.work = [&paso] {
    return restaTiempoTrabajado(
        RES, [&paso](int slot, Time span) { W(paso.P, "c/registro",
                                              "No se resta: el tiempo trabajado quedaria en 0 o menos. " + empleadoFecha(RES.EMP.raw(), RES.FECHA) +
                                                  " Horario = " + std::to_string(slot) + " Tiempo = " + std::to_string(RES.TIEMPOTRABAJADO[slot]) +
                                                  " Checadas = " + std::to_string(span),
                                              0); }, [&paso](int slot) { W(paso.P, "c/registro", checadasInvertidas(RES, slot), 0); });
  };
  paso.run();
}

void SUMATTCONCHECADASFH() {
  PasoResumen paso;
  paso.P = "SumaTTConChecadasFH";
  paso.titulo = "5/8 SUMA TiempoTrabajado con Checadas Fuera de Horario";
  paso.work = [&paso] {
    return sumaTiempoTrabajado(RES, [&paso](int slot) { W(paso.P, "c/registro", checadasInvertidas(RES, slot), 0); });
  };
  paso.run();
}

// Needs the keyed walk, because SinHorario recognises a new employee by the change of number.
void SUMATETRIPLEALOSSINHORARIO() {
  SinHorario estado;
  PasoResumen paso;
  paso.P = "SumaTETripleALosSinHorario";
  paso.titulo = "6/8 SUMA Tiempo Extra Triple A los SIN Horario";
  paso.keyed = true;
  paso.terminaSiNoAbre = false;
  paso.prepara = [&paso, &estado] {
    std::string hasta = GETINI("Parameters", "HastaBajaMins", "29", INI_FILE);
    std::string sube = GETINI("Parameters", "SubeDesdeMins", "31", INI_FILE);
    // The remainder keeps the last three digits: 1029 in the INI file gives 29. With the defaults
    // 29 and 31, minute 30 is the only one rounding leaves as it is.
    GLO.HASTABAJAMINS = static_cast<long>(numberOf(hasta).toInt() % 1000);
    GLO.SUBEDESDEMINS = static_cast<long>(numberOf(sube).toInt() % 1000);
    GLO.REDONDEATIEMPOEXTRADETALLE = GETINI("Parameters", "RedondeaTiempoExtraDetalle", "N", INI_FILE);
    W(paso.P, "Inicia", "Glo:HastaBajaMins = " + std::to_string(GLO.HASTABAJAMINS.load()), 0);
    W(paso.P, "Inicia", "Glo:SubeDesdeMins = " + std::to_string(GLO.SUBEDESDEMINS.load()), 0);
    W(paso.P, "Inicia", "Glo:RedondeaTiempoExtraDetalle = " + GLO.REDONDEATIEMPOEXTRADETALLE.str(), 0);
    estado.EMPANT = 0;
    estado.CONHORARIO = false;
    // Only a capital S turns rounding on.
    estado.redondea = GLO.REDONDEATIEMPOEXTRADETALLE.value() == "S";
    estado.hastaBajaMins = GLO.HASTABAJAMINS;
    estado.subeDesdeMins = GLO.SUBEDESDEMINS;
  };
  paso.work = [&estado] { return estado.take(RES); };
  paso.run();
}

// Walks RESUMEN with empty work, so no record changes and the outcome is the response left in
// GlobalResponse.
void REDONDEATIEMPOEXTRATOTALES() {
  LONG localRequest = GlobalRequest;
  (void)localRequest;
  GlobalRequest = 0;
  GlobalResponse = 0;
  // Shared with the lists: this pass only reads.
  if (!countIn(files::RESUMEN, RESUMEN_USED)) {
    GlobalResponse = 2;
    return;
  }
  bool empezado = false;
  StepPass pass;
  pass.title = "Processing Records";
  pass.RECORDSTOPROCESS = BYTES(files::RESUMEN);
  pass.sourceName = "RESUMEN";
  pass.next = [&empezado](std::int64_t& size) {
    if (!empezado) {
      SET(files::RESUMEN);
      empezado = true;
    }
    size = static_cast<std::int64_t>(files::RESUMEN.decl().recordSize());
    return nextRecord(files::RESUMEN);
  };
  pass.work = [] {};
  SEND(files::RESUMEN, "QUICKSCAN=on");
  LONG response = runStepPass(pass);
  SEND(files::RESUMEN, "QUICKSCAN=off");
  // Pairs with the countIn above; the early return comes before any use was counted.
  countOut(files::RESUMEN, RESUMEN_USED);
  GlobalResponse = response != 0 ? response : 2;
}

}  // namespace tq
