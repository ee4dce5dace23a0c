// Step 8 of the attendance run: each employee's exception counts into its PRENOM record.
#include <string>

#include "data/globals.h"
#include "attendance/stepcommon.h"
#include "attendance/steppass.h"
#include "attendance/steps2.h"
#include "attendance/steps2common.h"
#include "data/dictionary.h"
#include "data/globals.h"
#include "runtime/core/error.h"
#include "runtime/core/strfun.h"
#include "runtime/files/share.h"
#include "runtime/ui/boxes.h"
#include "runtime/ui/thread.h"
#include "shell/log.h"

namespace tq {

// Slots fill from 1 upward, so an employee's codes keep the order in which the rows arrive: with
// slots 1 and 2 taken, the next row goes to slot 3. The code is not compared with those already
// there, so a repeated code takes another slot. Only the buffer changes; the caller writes it
// back.
bool subeExcepcion(PRENOM_RECORD& pre, const EXCEPCION_RECORD& exc) {
  for (std::size_t i = 1; i <= 5; ++i) {
    if (!pre.EXCEPCION[i].clip().empty()) continue;
    pre.EXCEPCION[i] = exc.EXCEPCION;
    pre.MONTO[i] = static_cast<LONG>(exc.NUM.value().toInt());
    return true;
  }
  return false;
}

namespace {

struct SubeExcepciones {
  const std::string P = "SubeExcepciones";
  LONG LOCALREQUEST = 0, LOCALRESPONSE = 2;
  // What this run holds so far. procedureReturn undoes exactly what these flags record, so each is
  // set right after its step succeeds.
  bool excepcionIn = false, prenomIn = false, prenomOpen = false, empezado = false;

  int next(std::int64_t& size) {
    // SET goes to the start of the file, so it must run once only; repeated on each call it would
    // hand back the first record forever.
    if (!empezado) {
      SET(files::EXCEPCION);
      empezado = true;
    }
    // Progress is counted in bytes here, so each record reports its full size: with 50-byte
    // records, a slice of 1000 bytes covers 20 of them.
    size = static_cast<std::int64_t>(files::EXCEPCION.decl().recordSize());
    return nextRecord(files::EXCEPCION);
  }

  void cadaRegistro() {
    // Clears what the previous employee left in the buffer before the key is set for the lookup.
    PRE = PRENOM_RECORD{};
    PRE.EMP = EXC.EMP;
    GET(files::PRENOM, PRE_KEYEMP);
    if (ERRORCODE() != 0) {
      noteFailure("Error Inesperado, Falta registro en RES", 1, P, "c/registro",
                  "Error Inesperado, Falta registro en RES de " + std::to_string(EXC.EMP.raw()) + " Error = " + ERROR());
      // A missing PRENOM record costs only this row; the pass goes on with the next one.
      return;
    }
    if (!subeExcepcion(PRE, EXC)) return;  // five codes already: this one is dropped
    // Written back row by row, so the next row of the same employee reads the slots already filled
    // and takes the one after them.
    PUT(files::PRENOM);
    if (ERRORCODE() != 0)
      noteFailure("Error al Actualizar RES", 1, P, "c/registro",
                  "Error al Actualizar RES de " + std::to_string(EXC.EMP.raw()) + " Error = " + ERROR());
  }

  // Every way out of run() ends here, including the failed opens. PRENOM's exclusive opening is
  // closed before its use is counted out.
  void procedureReturn() {
    if (excepcionIn) countOut(files::EXCEPCION, EXCEPCION_USED);
    if (prenomOpen) {
      // Called without its logging option, closeDataFile only returns the error text, so a failure
      // is logged here and success stays silent.
      std::string err = closeDataFile(files::PRENOM);
      if (!err.empty()) W(P, "CloseFiles", "Error al cerrar PreNom: " + files::PRENOM.name() + " " + err, 1);
    }
    if (prenomIn) countOut(files::PRENOM, PRENOM_USED);
    excepcionIn = prenomIn = prenomOpen = false;
    terminaProceso();
    stepBoxes();
    GlobalResponse = LOCALRESPONSE != 0 ? LOCALRESPONSE : 2;
  }

  void run() {
    GLO.PROCESO = P;
    W(" ", " ", " ", 0);
    W(P, "Inicia", " ", 0);
    LOCALREQUEST = GlobalRequest;
    LOCALRESPONSE = 2;
    GlobalRequest = 0;
    GlobalResponse = 0;

    excepcionIn = countIn(files::EXCEPCION, EXCEPCION_USED);
    if (!excepcionIn) {
      W(P, "OpenFiles", "Error al abrir EXCEPCION: " + ERROR(), 1);
      GLO.STATUS = "BAD";
      procedureReturn();
      return;
    }
    // Counted in like every user of PRENOM, then held alone while the codes go in. If someone
    // else had it open, the exclusive open below fails and says so.
    LONG antes = PRENOM_USED.load();
    prenomIn = countIn(files::PRENOM, PRENOM_USED);
    // With a count of 0 before, countIn has just opened the file shared. That opening must go
    // before openDataFile can deny access to others; the use stays counted.
    if (prenomIn && antes == 0) CLOSE(files::PRENOM);
    if (!openDataFile(files::PRENOM, "PreNom    = ", "Error al abrir PreNom: ")) {
      procedureReturn();
      return;
    }
    prenomOpen = true;
    STREAM(files::EXCEPCION);
    // A refused STREAM is shown but does not end the step; the pass still runs.
    if (ERRORCODE() != 0) STOP("Error al STREAM de Excepcion. " + CLIP(ERROR()));

    StepPass pass;
    pass.title = "8/8 SUBE LAS EXECPCIONES AL Resumen";
    pass.firstPercent = "0% Completado";
    // The total is in bytes, to match the sizes next() reports.
    pass.RECORDSTOPROCESS = BYTES(files::EXCEPCION);
    pass.sourceName = "EXCEPCION";
    pass.next = [this](std::int64_t& size) { return next(size); };
    pass.work = [this] { cadaRegistro(); };
    SEND(files::EXCEPCION, "QUICKSCAN=on");
    LOCALRESPONSE = runStepPass(pass);
    SEND(files::EXCEPCION, "QUICKSCAN=off");
    procedureReturn();
  }
};

}  // namespace

void SUBEEXCEPCIONES() {
  // A new object for each call, so the flags and the start position never carry over from an
  // earlier run.
  SubeExcepciones step;
  step.run();
}

}  // namespace tq
