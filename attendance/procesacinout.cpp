// Step 2 of the attendance run: the punch export into CINOUT.
#include <string>
#include <vector>

#include "attendance/exports.h"
#include "attendance/poleo.h"
#include "attendance/stepcommon.h"
#include "attendance/steppass.h"
#include "common/datetext.h"
#include "data/dictionary.h"
#include "data/globals.h"
#include "runtime/core/error.h"
#include "runtime/core/strfun.h"
#include "runtime/files/ascii.h"
#include "runtime/ui/boxes.h"
#include "runtime/ui/thread.h"
#include "shell/log.h"

namespace tq {
namespace {

// Turns the punch export into CINOUT records and repairs gaps in RESUMEN and EMPLEADO on the way.
// run opens the files, then runStepPass alternates between reading a line and concadaRegistro,
// which fills CIO and passes it to the classifier for the export's version. procedureReturn closes
// whatever was opened. CIO, RES and EMP are shared record buffers, so each is cleared and filled
// right before its file call.
struct ProcesaCInCOut {
  files::AsciiFile CSV{"", CHECADASCSV_LINEA};
  bool v2011 = false, monthFirst = false;
  Header2011 header;
  long lineas = 0;
  // Employee number of the last punch checked against EMPLEADO. A run of punches by one employee
  // costs a single lookup.
  Decimal<9, 0> ANT_EMP;
  // Set when the header of the older export format is rejected; the reader then reports the end of
  // the input.
  bool stop = false;
  // Each flag is set only after its file opened, so procedureReturn closes no file that failed to
  // open.
  bool cinoutOpen = false, resumenOpen = false, empleadoOpen = false;
  bool emp0Logged = false;
  LONG LOCALREQUEST = 0, LOCALRESPONSE = 0;
  PunchFields R;

  const std::string P = "ProcesaCInCOut";

  void run();
  bool openFiles();
  void concadaRegistro(const std::string& linea);
  void clasificaReg();
  void clasificaReg2011();
  void procedureReturn();
};

// False only when the export cannot be opened, and run then leaves without procedureReturn. A
// failure on RESUMEN or EMPLEADO returns true with GLO.STATUS at "BAD", so run must test the
// status as well and still close what did open.
bool ProcesaCInCOut::openFiles() {
  LOCALREQUEST = GlobalRequest;
  LOCALRESPONSE = 2;
  GlobalRequest = 0;
  GlobalResponse = 0;
  GLO.STATUS = "OK";
  GLO.NAME = joinProgramName(GLO.DAT.clip(), "CHECADAS.CSV");
  CSV.setName(GLO.NAME.clip());
  // The export is opened before CINOUT is removed, so a missing export leaves the previous CINOUT
  // untouched.
  if (!CSV.open(files::Exclusive)) {
    W(P, "OpenFiles", "Error a al abrir CHECADAS.CSV = " + GLO.NAME.clip() + " " + ERROR(), 2);
    W(P, "OpenFiles", "NO CONTINUA con el proceso de Poleo, se detiene", 2);
    GLO.STATUS = "SALIR";
    return false;
  }
  W(P, "OpenFiles", "CHECADAS.CSV = " + GLO.NAME.clip(), 0);
  W(P, "OpenFiles", "CINOUT", 0);

  REMOVE(files::CINOUT);
  CREATE(files::CINOUT);
  if (ERRORCODE() != 0) STOP("Error al crear CInOut: " + ERROR());
  OPEN(files::CINOUT, files::Exclusive);
  if (ERRORCODE() != 0) {
    STOP("Error al abrir CInOut: " + ERROR());
  } else {
    cinoutOpen = true;
    STREAM(files::CINOUT);
  }
  // RESUMEN is opened as step 1 left it, not recreated, because clasificaReg looks up the days
  // stored there.
  if (!openDataFile(files::RESUMEN, "RESUMEN    = ", "Error al abrir Resumen:  ")) return true;
  resumenOpen = true;
  if (!openDataFile(files::EMPLEADO, "EMPLEADO    = ", "Error al abrir Empleado: ")) return true;
  empleadoOpen = true;
  return true;
}

void ProcesaCInCOut::concadaRegistro(const std::string& linea) {
  ++lineas;
  if (v2011) {
    std::vector<std::string> campos = punchFields2011(linea);
    if (lineas == 1) {
      // The column positions found here serve every later line through punchColumn, so this format
      // does not depend on a fixed column order. Unknown fields are logged and do not stop the
      // pass.
      header = checkPunchHeader2011(campos);
      for (const auto& u : header.unknown)
        W(P, "ChecaEncabezado_371", "Campo desconocido !!!. i# = " + std::to_string(u.i) + " XCampo = " + u.field, 1);
      const auto& labels = punchLabels2011();
      for (std::size_t k = 0; k < labels.size(); ++k)
        W(P, "ChecaEncabezado", labels[k] + right3(header.column[k]), 0);
      return;
    }
    if (CLIP(linea).empty()) return;
    // Clearing first keeps values of the previous punch out of fields this line leaves unset.
    CIO = CINOUT_RECORD{};
    CIO.EMP = numberOf(trimText(QUITACOMILLAS(punchColumn(campos, header, PN_EMPLEADO))));
    punchDateTime(punchColumn(campos, header, PN_HORA), monthFirst, true, CIO.FECHA, CIO.HORARIO);
    CIO.STATUS = punchColumn(campos, header, PN_ESTADO);
    CIO.NSTATUS = punchColumn(campos, header, PN_NUEVOESTADO);
    CIO.EXCEPCION = punchColumn(campos, header, PN_EXCEPCION);
    CIO.OPERACION = SUB(punchColumn(campos, header, PN_OPERACION), 1, 6);
    clasificaReg2011();
    return;
  }
  // R stays filled after this call because clasificaReg still needs the raw exception and the
  // employee's name, which CIO does not carry in that form.
  R = punchFieldsOld(linea);
  if (lineas == 1) {
    std::string text;
    // Columns are taken by position in this format, so a header that does not match ends the pass
    // before any punch is stored.
    if (checkPunchHeaderOld(R, text) != 0) {
      STOP(text);
      stop = true;
    }
    return;
  }
  if (CLIP(linea).empty()) return;
  CIO = CINOUT_RECORD{};
  CIO.EMP = numberOf(R.NUM);
  punchDateTime(R.FECHA_HORA, monthFirst, false, CIO.FECHA, CIO.HORARIO);
  CIO.STATUS = R.STATUS;
  CIO.NSTATUS = R.NSTATUS;
  CIO.EXCEPCION = R.EXCEPCION;
  CIO.OPERACION = SUB(R.OPERACION, 1, 6);
  clasificaReg();
}

// Sorts a punch by its exception text: "OK" checks the day in RESUMEN, "Repeat" and "AutoSchedule"
// are dropped, and everything else goes to CINOUT. Whatever the outcome, the employee is then
// checked against EMPLEADO.
void ProcesaCInCOut::clasificaReg() {
  if (sameText(R.EXCEPCION, "OK")) {
    // The clock software used the punch: its day must be in RESUMEN.
    RES = RESUMEN_RECORD{};
    RES.EMP = CIO.EMP;
    RES.FECHA = CIO.FECHA;
    GET(files::RESUMEN, RES_KEYEMPFECHA);
    if (ERRORCODE() != 0) {
      W(P, "MuestraRegistro",
        " R:Num = " + CLIP(R.NUM) + " R:Fecha_Hora = " + CLIP(R.FECHA_HORA) + " R:NStatus = " + CLIP(R.NSTATUS) +
            " R:Excepcion = " + CLIP(R.EXCEPCION) + " R:Status = " + CLIP(R.STATUS),
        0);
      W(P, "ClasificaReg", "No existe y deberia existir", 0);
      // The missing day is rebuilt from this one punch, starting from a clean record that holds
      // only the key values.
      RES = RESUMEN_RECORD{};
      RES.EMP = CIO.EMP;
      RES.FECHA = CIO.FECHA;
      // Only "Checa" in both status fields makes the punch an exit; any other pair is stored as
      // the entry of slot 1.
      if (CIO.STATUS == "Checa" && CIO.NSTATUS == "Checa")
        RES.SALIDA[1] = CIO.HORARIO;
      else
        RES.ENTRADA[1] = CIO.HORARIO;
      ADD(files::RESUMEN);
      if (ERRORCODE() != 0) STOP(ERROR());
    }
  } else if (!sameText(R.EXCEPCION, "Repeat") && !sameText(R.EXCEPCION, "AutoSchedule")) {
    APPEND(files::CINOUT);
    if (ERRORCODE() != 0) STOP(ERROR());
  }

  if (CIO.EMP.raw() != ANT_EMP.raw()) {
    if (CIO.EMP.raw() == 0) {
      // Number 0 is never found by number, so it would be added again at every change.
      if (!emp0Logged) W(P, "ClasificaReg", "Checadas con Empleado 0: no se dan de alta en EMPLEADOS", 0);
      emp0Logged = true;
    } else {
      EMP = EMPLEADO_RECORD{};
      EMP.EMP = CIO.EMP;
      GET(files::EMPLEADO, EMP_KEYEMP);
      if (ERRORCODE() != 0) {
        W(P, "ClasificaReg",
          "no existe en clientes se da de alta al: " + std::to_string(CIO.EMP.toInt()) + " " + CLIP(R.NOMBRE), 0);
        EMP = EMPLEADO_RECORD{};
        EMP.EMP = CIO.EMP;
        EMP.NOMAPELLIDOPATERNO = R.NOMBRE;
        EMP.EMPRESA = 1;
        ADD(files::EMPLEADO);
        if (ERRORCODE() != 0) STOP("Error al agregar en Empleado : " + ERROR());
      }
    }
    // Remembered for number 0 and for new employees as well, so the next punch with the same
    // number skips the whole check.
    ANT_EMP = CIO.EMP;
  }
}

// Keeps only the punches marked exactly "INVALID". Unlike clasificaReg it touches neither RESUMEN
// nor EMPLEADO, and a failed write is logged without stopping the run.
void ProcesaCInCOut::clasificaReg2011() {
  if (CIO.EXCEPCION == "INVALID") {
    APPEND(files::CINOUT);
    if (ERRORCODE() != 0)
      W("ProcesaCinOut", "ClasificaReg_2011", "Error al agregar un registro inv\341lido. Error = " + ERROR(), 0);
  }
}

void ProcesaCInCOut::procedureReturn() {
  if (cinoutOpen) {
    // The records were added with APPEND, which leaves the keys alone, so they have to be built
    // before the file is closed and read by key.
    BUILD(files::CINOUT);
    if (ERRORCODE() != 0) STOP("Error al construir las llaves de CinOut: " + ERROR());
    FLUSH(files::CINOUT);
    // The text is saved at once because CLOSE replaces the error code; the first failure is the
    // one shown.
    std::string err = ERRORCODE() != 0 ? ERROR() : std::string();
    CLOSE(files::CINOUT);
    if (ERRORCODE() != 0 && err.empty()) err = ERROR();
    if (!err.empty()) MESSAGE("Error al cerrar CInOut : " + err);
  }
  if (resumenOpen) closeDataFile(files::RESUMEN);
  if (empleadoOpen) closeDataFile(files::EMPLEADO);
  if (CSV.isOpen()) CSV.close();
  W(P, "Termina", " ", 0);
  W(" ", " ", " ", 0);
  // A response of 0 is never handed back; it becomes 2, the same value as a cancelled pass.
  GlobalResponse = LOCALRESPONSE != 0 ? LOCALRESPONSE : 2;
}

void ProcesaCInCOut::run() {
  // Must come before openFiles, since openDataFile and readExportLine take their log name from
  // GLO.PROCESO.
  GLO.PROCESO = P;
  W(" ", " ", " ", 0);
  W(P, "Inicia", " ", 0);
  v2011 = sameText(GLO.VERSIONTQ.str(), "2011");
  monthFirst = sameText(GLO.FORMATOFECHA.str(), "m/d/a");
  if (!openFiles()) return;
  if (GLO.STATUS.clip() != "OK") {
    procedureReturn();
    return;
  }
  std::string linea;
  StepPass pass;
  pass.title = "2/8 Procesa Checadas fuera de horario";
  pass.RECORDSTOPROCESS = CSV.bytes();
  pass.next = [&](std::int64_t& size) {
    if (stop) return static_cast<int>(RecordNotAvailableErr);
    // lineas is raised only later, in concadaRegistro, so the line being read is number lineas +
    // 1.
    int rc = readExportLine(CSV, linea, lineas + 1, CHECADASCSV_LINEA);
    size = CSV.recordBytes();
    return rc;
  };
  pass.work = [&] { concadaRegistro(linea); };
  LOCALRESPONSE = runStepPass(pass);
  procedureReturn();
}

}  // namespace

void PROCESACINCOUT() {
  ProcesaCInCOut step;
  step.run();
}

}  // namespace tq
