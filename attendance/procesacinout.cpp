// Step 2 of the attendance run: the punch export into CINOUT.
#include <string>
#include <vector>

#include "attendance/exports.h"
#include "attendance/poleo.h"
#include "attendance/stepcommon.h"
#include "attendance/steppass.h"
#include "attendance/steps2common.h"
#include "common/datetext.h"
#include "data/dictionary.h"
#include "data/globals.h"
#include "runtime/core/error.h"
#include "runtime/core/strfun.h"
#include "runtime/files/ascii.h"
#include "runtime/ui/boxes.h"
#include "runtime/ui/thread.h"
#include "shell/log.h"
#include "runtime/core/literal.h"

namespace tq {
namespace {

// The state of one pass over CHECADAS.CSV. run opens the files, hands each line to
// concadaRegistro, and ends in procedureReturn, which closes what the open flags name.
struct ProcesaCInCOut {
  files::AsciiFile CSV{"", CHECADASCSV_LINEA};
  bool v2011 = false, monthFirst = false;
  Header2011 header;
  long lineas = 0;
  // The employee of the last punch classified; EMPLEADO is looked up again only when the number
  // changes.
  Decimal<9, 0> ANT_EMP;
  bool stop = false;
  // Each flag is set only after its file has opened, so procedureReturn can be called from a
  // half-finished openFiles.
  bool cinoutOpen = false, resumenOpen = false, empleadoOpen = false;
  bool emp0Logged = false;
  ExportText texto;
  // Declared after CSV, so its own descriptor is closed before the file object is destroyed.
  ExportReader reader{CSV, CHECADASCSV_LINEA};
  LONG LOCALREQUEST = 0, LOCALRESPONSE = 0;
  PunchFields R;
  std::vector<std::string> campos;

  const std::string P = "ProcesaCInCOut";

  void run();
  bool openFiles();
  bool checaEncabezado(std::string& linea);
  void concadaRegistro(std::string& linea);
  bool lineaValida(std::string_view num, std::string_view hora, DateFault fault);
  void clasificaReg();
  void clasificaReg2011();
  void procedureReturn();
};

// False means that the export did not open and there is nothing to close. Later failures return
// true and show in GLO.STATUS or stop, so that run still goes through procedureReturn.
bool ProcesaCInCOut::openFiles() {
  LOCALREQUEST = GlobalRequest;
  LOCALRESPONSE = 2;
  GlobalRequest = 0;
  GlobalResponse = 0;
  GLO.STATUS = "OK";
  GLO.NAME = joinProgramName(GLO.DAT.clip(), "CHECADAS.CSV");
  CSV.setName(GLO.NAME.clip());
  if (!openExport(CSV)) {
    W(P, "OpenFiles", "Error a al abrir CHECADAS.CSV = " + GLO.NAME.clip() + " " + ERROR(), 2);
    W(P, "OpenFiles", "NO CONTINUA con el proceso de Poleo, se detiene", 2);
    GLO.STATUS = "SALIR";
    return false;
  }
  W(P, "OpenFiles", "CHECADAS.CSV = " + GLO.NAME.clip(), 0);
  W(P, "OpenFiles", "CINOUT", 0);

  // The header first: an export that is not one leaves CINOUT as it was.
  std::string header;
  // An export with no lines leaves lineas at 0 and skips the header check, so CINOUT is then
  // rebuilt empty.
  if (!reader.header(header, lineas) || (lineas == 1 && !checaEncabezado(header))) return true;

  REMOVE(files::CINOUT);
  CREATE(files::CINOUT);
  if (ERRORCODE() != 0) STOP("Error al crear CInOut: " + ERROR());
  OPEN(files::CINOUT, files::Exclusive);
  if (ERRORCODE() != 0) {
    STOP("Error al abrir CInOut: " + ERROR());
  } else {
    cinoutOpen = true;
    // Stays in force while the punches are written; the FLUSH in procedureReturn ends it.
    STREAM(files::CINOUT);
  }
  // openDataFile has already logged the error and set GLO.STATUS to "BAD", which run tests before
  // it reads any line.
  if (!openDataFile(files::RESUMEN, "RESUMEN    = ", "Error al abrir Resumen:  ")) return true;
  resumenOpen = true;
  if (!openDataFile(files::EMPLEADO, "EMPLEADO    = ", "Error al abrir Empleado: ")) return true;
  empleadoOpen = true;
  return true;
}

// False when the older header does not match (its stop box was shown).
bool ProcesaCInCOut::checaEncabezado(std::string& linea) {
  // The first line goes through with first = true, so a byte-order mark is gone before the column
  // names are compared.
  texto.take(linea, true);
  if (v2011) {
    punchFields2011(linea, campos);
    // The 2011 header is not refused: unknown and repeated names are logged, and concadaRegistro
    // finds its fields through the columns kept here.
    header = checkPunchHeader2011(campos);
    for (const auto& u : header.unknown)
      W(P, "ChecaEncabezado_371", "Campo desconocido !!!. i# = " + std::to_string(u.i) + " XCampo = " + u.field, 1);
    for (const auto& r : header.repeated)
      W(P, "ChecaEncabezado_371",
        "Campo repetido !!!. i# = " + std::to_string(r.i) + " XCampo = " + r.field + " P:" +
            punchNames2011()[static_cast<std::size_t>(r.name)] + " = " + std::to_string(r.kept),
        0);
    const auto& labels = punchLabels2011();
    for (std::size_t k = 0; k < labels.size(); ++k)
      W(P, "ChecaEncabezado", labels[k] + right3(header.column[k]), 0);
    return true;
  }
  R = punchFieldsOld(linea);
  std::string text;
  if (checkPunchHeaderOld(R, text) != 0) {
    STOP(text);
    // Every data file keeps the last good run: none is rebuilt from an export that is not one.
    W(P, "ChecaEncabezado", "NO CONTINUA con el proceso de Poleo, se detiene", 0);
    GLO.STATUS = "SALIR";
    // Both are needed: "SALIR" keeps POLEO from starting the next step, and stop ends this one.
    stop = true;
    return false;
  }
  return true;
}

// False when the punch is refused; what is wrong with it is logged and counted.
bool ProcesaCInCOut::lineaValida(std::string_view num, std::string_view hora, DateFault fault) {
  std::string n = std::to_string(lineas);
  Decimal<9, 0> emp;
  // CIO.EMP is filled only after this check. A number such as 1234567890 has ten digits and does
  // not fit the nine of Decimal<9, 0>.
  if (!employeeNumber(num, emp)) {
    noteFailure("Lineas con numero de empleado de mas de 9 digitos: no se procesan", 2, P, "Lee Linea",
                "Linea " + n + ": el numero de empleado no cabe en 9 digitos = " + trimText(num));
    return false;
  }
  // A bad date is noted but does not refuse the punch; only the employee number does that.
  if (fault == DateFault::Empty)
    noteFailure("Checadas sin fecha en CHECADAS.CSV", 2, P, "Lee Linea", "Linea " + n + ": checada sin fecha");
  else if (fault != DateFault::None)
    noteFailure("Fechas ilegibles en CHECADAS.CSV", 2, P, "Lee Linea",
                "Linea " + n + ": fecha ilegible = " + trimText(hora));
  return true;
}

void ProcesaCInCOut::concadaRegistro(std::string& linea) {
  // Counted before the blank test, so lineas stays the line's place in the file. The header is 1,
  // the first punch 2, and a blank line uses up a number too.
  ++lineas;
  texto.take(linea, false);
  if (blankLine(linea)) return;
  DateFault fault = DateFault::None;
  if (v2011) {
    punchFields2011(linea, campos);
    std::string num = trimText(QUITACOMILLAS(punchColumn(campos, header, PN_EMPLEADO)));
    std::string_view hora = punchColumn(campos, header, PN_HORA);
    // Cleared before punchDateTime, which writes the date and time straight into the record;
    // clearing it afterwards would lose them.
    CIO = CINOUT_RECORD{};
    punchDateTime(hora, monthFirst, true, CIO.FECHA, CIO.HORARIO, fault);
    if (!lineaValida(num, hora, fault)) return;
    CIO.EMP = numberOf(num);
    CIO.STATUS = punchColumn(campos, header, PN_ESTADO);
    CIO.NSTATUS = punchColumn(campos, header, PN_NUEVOESTADO);
    CIO.EXCEPCION = punchColumn(campos, header, PN_EXCEPCION);
    // SUB counts from 1, so this keeps the first six characters: "ABCDEFGH" becomes "ABCDEF".
    CIO.OPERACION = SUB(punchColumn(campos, header, PN_OPERACION), 1, 6);
    clasificaReg2011();
    return;
  }
  punchFieldsOld(linea, R);
  // The older layout takes the same path as above, but with its fields already split into R, which
  // clasificaReg also reads.
  CIO = CINOUT_RECORD{};
  punchDateTime(R.FECHA_HORA, monthFirst, false, CIO.FECHA, CIO.HORARIO, fault);
  if (!lineaValida(R.NUM, R.FECHA_HORA, fault)) return;
  CIO.EMP = numberOf(R.NUM);
  CIO.STATUS = R.STATUS;
  CIO.NSTATUS = R.NSTATUS;
  CIO.EXCEPCION = R.EXCEPCION;
  CIO.OPERACION = SUB(R.OPERACION, 1, 6);
  clasificaReg();
}

// Files a punch of the older layout by its exception: "OK" is checked against RESUMEN, "Repeat"
// and "AutoSchedule" are stored nowhere, and any other text goes to CINOUT. The employee is then
// checked whatever the exception was.
void ProcesaCInCOut::clasificaReg() {
  if (sameText(R.EXCEPCION, "OK")) {
    // The clock software used the punch: its day must be in RESUMEN.
    RES = RESUMEN_RECORD{};
    RES.EMP = CIO.EMP;
    RES.FECHA = CIO.FECHA;
    GET(files::RESUMEN, RES_KEYEMPFECHA);
    // Any error of the GET is taken as a missing day, and a new record with this single punch is
    // added.
    if (ERRORCODE() != 0) {
      W(P, "MuestraRegistro",
        " R:Num = " + CLIP(R.NUM) + " R:Fecha_Hora = " + CLIP(R.FECHA_HORA) + " R:NStatus = " + CLIP(R.NSTATUS) +
            " R:Excepcion = " + CLIP(R.EXCEPCION) + " R:Status = " + CLIP(R.STATUS),
        0);
      W(P, "ClasificaReg", "No existe y deberia existir", 0);
      RES = RESUMEN_RECORD{};
      RES.EMP = CIO.EMP;
      RES.FECHA = CIO.FECHA;
      // Without a day record there is no schedule to compare with, so the two states decide: both
      // "Checa" makes the punch an exit of slot 1, anything else an entry.
      if (CIO.STATUS == "Checa" && CIO.NSTATUS == "Checa")
        RES.SALIDA[1] = CIO.HORARIO;
      else
        RES.ENTRADA[1] = CIO.HORARIO;
      ADD(files::RESUMEN);
      if (ERRORCODE() != 0)
        noteFailure("Error al agregar en RESUMEN", 1, P, "ClasificaReg",
                    "Error al agregar en RESUMEN. " + empleadoFecha(CIO.EMP.raw(), CIO.FECHA) + " Error = " + ERROR());
    }
  } else if (!sameText(R.EXCEPCION, "Repeat") && !sameText(R.EXCEPCION, "AutoSchedule")) {
    APPEND(files::CINOUT);
    if (ERRORCODE() != 0)
      noteFailure("Error al agregar en CInOut", 1, P, "ClasificaReg",
                  "Error al agregar en CInOut. " + empleadoFecha(CIO.EMP.raw(), CIO.FECHA) + " Error = " + ERROR());
  }

  // One lookup for each run of equal numbers: employees 5, 5, 7, 5 are looked up at the first,
  // third and fourth punch.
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
        if (ERRORCODE() != 0)
          noteFailure("Error al agregar en Empleado", 1, P, "ClasificaReg",
                      "Error al agregar en Empleado : " + std::to_string(CIO.EMP.toInt()) + " " + ERROR());
      }
    }
    // Set even when the ADD failed, so the punches that follow for the same employee do not repeat
    // the failure.
    ANT_EMP = CIO.EMP;
  }
}

// Only "INVALID" punches are kept from a 2011 export; RESUMEN and EMPLEADO are not touched on this
// path.
void ProcesaCInCOut::clasificaReg2011() {
  if (CIO.EXCEPCION == "INVALID") {
    APPEND(files::CINOUT);
    if (ERRORCODE() != 0)
      W("ProcesaCinOut", "ClasificaReg_2011", "Error al agregar un registro inválido. Error = "_t + ERROR(), 0);
  }
}

void ProcesaCInCOut::procedureReturn() {
  if (cinoutOpen) {
    // The punches were added with APPEND, which leaves the keys alone, so they are built here
    // before the file is closed.
    BUILD(files::CINOUT);
    if (ERRORCODE() != 0) STOP("Error al construir las llaves de CinOut: " + ERROR());
    FLUSH(files::CINOUT);
    // The text is taken before CLOSE, which sets the error anew; the first failure is the one
    // shown.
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
  // Comes after the closes, so a box waiting for an answer does not hold the exclusive files.
  // Inside POLEO it shows nothing yet.
  stepBoxes();
  GlobalResponse = LOCALRESPONSE != 0 ? LOCALRESPONSE : 2;
}

void ProcesaCInCOut::run() {
  // Set first, because openDataFile and the reader log under GLO.PROCESO.
  GLO.PROCESO = P;
  W(" ", " ", " ", 0);
  W(P, "Inicia", " ", 0);
  v2011 = sameText(GLO.VERSIONTQ.str(), "2011");
  monthFirst = sameText(GLO.FORMATOFECHA.str(), "m/d/a");
  if (!openFiles()) {
    stepBoxes();
    return;
  }
  if (GLO.STATUS.clip() != "OK" || stop) {
    procedureReturn();
    return;
  }
  std::string linea;
  StepPass pass;
  pass.title = "2/8 Procesa Checadas fuera de horario";
  // The total is in bytes, like the size that next gives back for each line or piece.
  pass.RECORDSTOPROCESS = CSV.bytes();
  pass.next = [&](std::int64_t& size) {
    if (stop) return static_cast<int>(RecordNotAvailableErr);
    // lineas counts the lines already taken, so the one about to be read is lineas + 1 in the
    // reader's messages.
    int rc = reader.next(linea, lineas + 1);
    size = reader.bytes();
    return rc;
  };
  pass.work = [&] {
    if (!reader.piece())
      concadaRegistro(linea);
    else if (reader.firstPiece())
      ++lineas;
  };
  LOCALRESPONSE = runStepPass(pass);
  procedureReturn();
}

}  // namespace

void PROCESACINCOUT() {
  ProcesaCInCOut step;
  step.run();
}

}  // namespace tq
