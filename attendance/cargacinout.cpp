// Step 3 of the attendance run: the out-of-schedule punches into the day records' eight slots.
#include <string>

#include "attendance/poleo.h"
#include "attendance/stepcommon.h"
#include "attendance/steppass.h"
#include "attendance/steps2common.h"
#include "data/dictionary.h"
#include "data/globals.h"
#include "runtime/core/error.h"
#include "runtime/ui/boxes.h"
#include "runtime/ui/thread.h"
#include "shell/log.h"

namespace tq {
namespace {

// One run of the step. The flags record which files are open, so that procedureReturn closes just
// those, and IX, TX_EMP and TX_FECHA follow the day being filled from one punch to the next.
struct CargaCInOut {
  bool cinoutOpen = false, resumenOpen = false, empleadoOpen = false, started = false;
  LONG LOCALREQUEST = 0, LOCALRESPONSE = 0;
  SHORT IX = 0;
  Decimal<9, 0> TX_EMP;
  Date TX_FECHA = 0;
  const std::string P = "CargaCInCOut";

  void run();
  int next(std::int64_t& size);
  void cadaRegistro();
  void procedureReturn();
};

int CargaCInOut::next(std::int64_t& size) {
  // With CINOUT closed the pass gets an end of file at once, and the step still finishes normally.
  if (!cinoutOpen) return RecordNotAvailableErr;
  if (!started) {
    SET(files::CINOUT);
    started = true;
  }
  NEXT(files::CINOUT);
  if (ERRORCODE() != 0) return ERRORCODE();
  size = static_cast<std::int64_t>(files::CINOUT.decl().recordSize());
  return 0;
}

// Puts one punch into its day: a record that exists gets it in slot IX, a missing one is created
// with it in slot 1. Punches without an employee number are skipped.
void CargaCInOut::cadaRegistro() {
  if (CIO.EMP.raw() == 0) return;
  // IX counts consecutive punches of one employee and date, so these must lie together in CINOUT.
  // If a day came back later, IX would start at 1 again and overwrite its slots.
  if (CIO.EMP.raw() != TX_EMP.raw() || CIO.FECHA != TX_FECHA) {
    IX = 0;
    TX_EMP = CIO.EMP;
    TX_FECHA = CIO.FECHA;
  }
  ++IX;
  // The buffer is cleared before the key fields are set, so nothing of the previous day stays in
  // it.
  RES = RESUMEN_RECORD{};
  RES.EMP = CIO.EMP;
  RES.FECHA = CIO.FECHA;
  GET(files::RESUMEN, RES_KEYEMPFECHA);
  if (ERRORCODE() == 0) {
    // A day holds eight punches; later ones of the same run are dropped.
    if (IX <= 8) {
      RES.INVALIDOS[static_cast<std::size_t>(IX)] = CIO.HORARIO;
      // Clearing the later slots removes what an earlier run left: the third punch sets slot 3 and
      // zeroes 4 to 8, then the fourth fills slot 4.
      for (std::size_t k = static_cast<std::size_t>(IX) + 1; k <= 8; ++k) RES.INVALIDOS[k] = 0;
      PUT(files::RESUMEN);
      if (ERRORCODE() != 0)
        noteFailure("Error al actualizar resumen", 1, P, "c/registro",
                    "Error al actualizar resumen : " + empleadoFecha(CIO.EMP.raw(), CIO.FECHA) + " " + ERROR());
    }
    return;
  }
  // Cleared again after the failed GET, so the new record holds only what is set here. The day's
  // next punch finds it and goes to slot 2.
  RES = RESUMEN_RECORD{};
  RES.EMP = CIO.EMP;
  RES.FECHA = CIO.FECHA;
  RES.INVALIDOS[1] = CIO.HORARIO;
  EMP = EMPLEADO_RECORD{};
  EMP.EMP = CIO.EMP;
  GET(files::EMPLEADO, EMP_KEYEMP);
  // An employee missing from EMPLEADO still gets the day, with the department left blank.
  if (ERRORCODE() == 0) RES.DEPTO = EMP.DEPTO;
  ADD(files::RESUMEN);
  if (ERRORCODE() != 0)
    noteFailure("Error al grabar en RESUMEN", 1, P, "c/registro",
                "Error al grabar en RESUMEN. Error = " + trimText(ERROR()) + " . Glo:Resumen = " + GLO.RESUMEN.clip());
}

void CargaCInOut::procedureReturn() {
  if (cinoutOpen) {
    // FLUSH ends the buffered writing that STREAM began in run(), so it comes before the CLOSE.
    FLUSH(files::CINOUT);
    CLOSE(files::CINOUT);
  }
  if (resumenOpen) {
    std::string err = closeDataFile(files::RESUMEN);
    if (!err.empty()) W(P, "CloseRESUMEN", " Error = " + err, 0);
  }
  if (empleadoOpen) closeDataFile(files::EMPLEADO);
  W(P, "Termina", " ", 0);
  W(" ", " ", " ", 0);
  stepBoxes();
  GlobalResponse = LOCALRESPONSE != 0 ? LOCALRESPONSE : 2;
}

void CargaCInOut::run() {
  GLO.PROCESO = P;
  W(" ", " ", " ", 0);
  W(P, "Inicia", " ", 0);
  LOCALREQUEST = GlobalRequest;
  LOCALRESPONSE = 2;
  GlobalRequest = 0;
  GlobalResponse = 0;
  W(P, "OpenFiles", "CINOUT", 0);
  OPEN(files::CINOUT, files::Exclusive);
  if (ERRORCODE() != 0) {
    // Not fatal: the step goes on with CINOUT closed and a total of 0. RESUMEN and EMPLEADO are
    // required, and failing to open either ends the step.
    STOP("Error al abrir CInOut: " + ERROR());
  } else {
    cinoutOpen = true;
    STREAM(files::CINOUT);
  }
  if (!openDataFile(files::RESUMEN, "RESUMEN = ", "Error al abrir Resumen:  ")) {
    procedureReturn();
    return;
  }
  resumenOpen = true;
  if (!openDataFile(files::EMPLEADO, "EMPLEADO    = ", "Error al abrir Empleado: ")) {
    procedureReturn();
    return;
  }
  empleadoOpen = true;
  // Employee 0 is skipped by cadaRegistro, so the first punch used always starts a new day.
  TX_EMP = 0;
  TX_FECHA = 0;

  StepPass pass;
  pass.title = "3/8 Carga en las checadas fuera de Horario";
  pass.firstPercent = "0% Completado";
  pass.sourceName = "CINOUT";
  pass.RECORDSTOPROCESS = cinoutOpen ? BYTES(files::CINOUT) : 0;
  pass.next = [this](std::int64_t& size) { return next(size); };
  pass.work = [this] { cadaRegistro(); };
  if (cinoutOpen) SEND(files::CINOUT, "QUICKSCAN=on");
  SEND(files::RESUMEN, "QUICKSCAN=on");
  LOCALRESPONSE = runStepPass(pass);
  if (cinoutOpen) SEND(files::CINOUT, "QUICKSCAN=off");
  SEND(files::RESUMEN, "QUICKSCAN=off");
  procedureReturn();
}

}  // namespace

void CARGACINOUT() {
  CargaCInOut step;
  step.run();
}

}  // namespace tq
