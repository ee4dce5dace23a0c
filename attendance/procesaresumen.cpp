// Step 1 of the attendance run: the daily results export into RESUMEN.
#include <array>
#include <string>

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
#include "runtime/os/ini.h"
#include "runtime/ui/boxes.h"
#include "runtime/ui/thread.h"
#include "shell/log.h"
#include "runtime/core/literal.h"

namespace tq {
namespace {

// The state of one pass over RESUMEN.CSV. Consecutive lines with the same employee, date and
// schedule form one group, which becomes one RESUMEN record of up to three slots.
struct ProcesaResumen {
  files::AsciiFile CSV{"", RESUMENCSV_LINEA};
  bool v2011 = false;
  // A copy of the settings made by leeParametros, handed to resumenLine with each line.
  ResRules rules;
  Header2011 header;
  long lineas = 0;
  bool stop = false;
  bool resumenOpen = false, empleadoOpen = false;
  bool emp0Logged = false;
  ExportText texto;
  ExportReader reader{CSV, RESUMENCSV_LINEA};
  LONG LOCALREQUEST = 0, LOCALRESPONSE = 0;
  ResFields f;
  std::vector<std::string> campos;

  // The group being built and the key of the previous line.
  Decimal<9, 0> EMPANT;
  // The name, date, department and schedule of the previous line; grabaRegistro writes the group
  // from them, as the current line already belongs to the next one.
  String<30> NOMANT;
  Date FECANT = 0;
  String<30> DEPTOANT;
  String<20> HORARIOANT;
  // Lines seen in the group. It may pass 3, but only the first three have a slot in XX.
  int IX = 0;
  std::array<ResSlot, 3> XX{ResSlot::empty(), ResSlot::empty(), ResSlot::empty()};

  // Read from GLO on each call, so run must set GLO.PROCESO before anything is logged.
  std::string P() const { return GLO.PROCESO.str(); }

  void run();
  void leeParametros();
  bool openFiles();
  bool checaEncabezado(std::string& linea);
  void concadaRegistro(std::string& linea);
  bool lineaValida(const ResLine& l);
  void clasificaReg(const ResLine& l);
  void grabaRegistro();
  void actualizaEmpleados(const ResLine& l);
  void procedureReturn();
  void terminaProceso();
};

// Must run before openFiles, since the header check depends on v2011, and before any line is read,
// since resumenLine works from rules.
void ProcesaResumen::leeParametros() {
  const char* ini = INI_FILE;
  std::string hasta = GETINI("Parameters", "HastaBajaMins", "29", ini);
  std::string sube = GETINI("Parameters", "SubeDesdeMins", "31", ini);
  // The remainder keeps at most three digits: 29 stays 29 and 1029 becomes 29.
  GLO.HASTABAJAMINS = static_cast<long>(numberOf(hasta).toInt() % 1000);
  GLO.SUBEDESDEMINS = static_cast<long>(numberOf(sube).toInt() % 1000);
  GLO.REDONDEATIEMPOEXTRADETALLE = GETINI("Parameters", "RedondeaTiempoExtraDetalle", "N", ini);
  GLO.REDONDEAA5MINSTEDETALLE = GETINI("Parameters", "RedondeaA5MinsTEDetalle", "N", ini);
  W(P(), "Inicia", "Glo:HastaBajaMins = " + std::to_string(GLO.HASTABAJAMINS.load()), 0);
  W(P(), "Inicia", "Glo:SubeDesdeMins = " + std::to_string(GLO.SUBEDESDEMINS.load()), 0);
  W(P(), "Inicia", "Glo:RedondeaTiempoExtraDetalle = " + GLO.REDONDEATIEMPOEXTRADETALLE.str(), 0);
  W(P(), "Inicia", "Glo:RedondeaA5MinsTEDetalle = " + GLO.REDONDEAA5MINSTEDETALLE.str(), 0);

  // The rules are taken from the GLO values after these were stored, so the import works with what
  // was logged above.
  rules.hastaBajaMins = GLO.HASTABAJAMINS;
  rules.subeDesdeMins = GLO.SUBEDESDEMINS;
  rules.redondeaHoras = GLO.REDONDEATIEMPOEXTRADETALLE.str() == "S";
  rules.redondeaA5 = GLO.REDONDEAA5MINSTEDETALLE.str() == "S";
  rules.monthFirst = sameText(GLO.FORMATOFECHA.str(), "m/d/a");
  v2011 = sameText(GLO.VERSIONTQ.str(), "2011");
}

// False when the step ends at once (the export cannot be opened).
bool ProcesaResumen::openFiles() {
  // GlobalRequest is saved and cleared here, and LOCALRESPONSE starts at 2, the answer given if
  // the step ends before its pass.
  LOCALREQUEST = GlobalRequest;
  LOCALRESPONSE = 2;
  GlobalRequest = 0;
  GlobalResponse = 0;
  GLO.STATUS = "OK";
  GLO.NAME = joinProgramName(GLO.DAT.clip(), "RESUMEN.CSV");
  CSV.setName(GLO.NAME.clip());
  if (!openExport(CSV)) {
    W(P(), "OpenFiles", "Error a al abrir RESUMEN.CSV = " + GLO.NAME.clip() + " " + ERROR(), 2);
    W(P(), "OpenFiles", "NO CONTINUA con el proceso de Poleo, se detiene", 2);
    GLO.STATUS = "SALIR";
    return false;
  }
  W(P(), "OpenFiles", "RESUMEN.CSV = " + GLO.NAME.clip(), 0);

  // The header first: an export that is not one leaves RESUMEN as it was.
  std::string header;
  // This comes before REMOVE on purpose: past that point the records of the last run are gone. An
  // export with no lines has no header to check and leads to an empty RESUMEN.
  if (!reader.header(header, lineas) || (lineas == 1 && !checaEncabezado(header))) return true;

  REMOVE(files::RESUMEN);
  CREATE(files::RESUMEN);
  if (ERRORCODE() != 0) {
    W(P(), "OpenFiles", "Error al crear Resumen: " + ERROR(), 1);
    // Returns true all the same: run sees a status other than "OK" and leaves through
    // procedureReturn, which closes the export.
    GLO.STATUS = "BAD";
    return true;
  }
  if (!openDataFile(files::RESUMEN, "RESUMEN    = ", "Error al abrir Resumen:  ")) return true;
  resumenOpen = true;
  if (!openDataFile(files::EMPLEADO, "EMPLEADO    = ", "Error al abrir Empleado: ")) return true;
  empleadoOpen = true;
  return true;
}

// False when the older header does not match (its stop box was shown).
bool ProcesaResumen::checaEncabezado(std::string& linea) {
  texto.take(linea, true);
  if (v2011) {
    resumenFields2011(linea, campos);
    // The columns found are kept in header, and resumenFieldsByHeader uses them for every later
    // line. This layout is not refused, only logged.
    header = checkResumenHeader2011(campos);
    for (const auto& u : header.unknown)
      W("ProcesaResumen", "ChecaEncabezado",
        "Campo desconocido !!!. i# = " + std::to_string(u.i) + " XCampo = " + u.field, 2);
    for (const auto& r : header.repeated)
      W("ProcesaResumen", "ChecaEncabezado",
        "Campo repetido !!!. i# = " + std::to_string(r.i) + " XCampo = " + r.field + " P:" +
            resumenNames2011()[static_cast<std::size_t>(r.name)] + " = " + std::to_string(r.kept),
        0);
    const auto& labels = resumenLabels2011();
    for (std::size_t k = 0; k < labels.size(); ++k)
      W("ProcesaResumen", "ChecaEncabezado", labels[k] + right3(header.column[k]), 0);
    return true;
  }
  resumenFieldsOld(linea, f);
  std::string text;
  if (checkResumenHeaderOld(f, text) != 0) {
    STOP(text);
    // Every data file keeps the last good run: none is rebuilt from an export that is not one.
    W(P(), "ChecaEncabezado", "NO CONTINUA con el proceso de Poleo, se detiene", 0);
    GLO.STATUS = "SALIR";
    // With stop set, run goes straight to procedureReturn and no line is read.
    stop = true;
    return false;
  }
  return true;
}

// False when the line is refused; what is wrong with it is logged and counted.
bool ProcesaResumen::lineaValida(const ResLine& l) {
  std::string n = std::to_string(lineas);
  if (!l.numFits) {
    noteFailure("Lineas con numero de empleado de mas de 9 digitos: no se procesan", 2, P(), "Lee Linea",
                "Linea " + n + ": el numero de empleado no cabe en 9 digitos = " + f[RC_EMPLEADO]);
    return false;
  }
  const std::string& fecha = f[RC_FECHA];
  switch (l.fechaFault) {
    case DateFault::None:
      break;
    case DateFault::Empty:
    case DateFault::Length: {
      // A text shorter than 11 characters is taken whole; substr from position 0 does not fail on
      // it.
      std::string t = trimText(fecha.substr(0, 11));
      // The kind is the text under which failures are counted, so empty dates and unreadable ones
      // get separate boxes though they share the log line.
      noteFailure(l.fechaFault == DateFault::Empty ? "Lineas de RESUMEN.CSV sin fecha"
                                                   : "Fechas ilegibles en RESUMEN.CSV",
                  2, "dd_mm_aaaa", "Proceso",
                  "Longitud de Fecha desconocida = " + t + " Len = " + std::to_string(t.size()) + " Linea " + n);
      break;
    }
    case DateFault::Invalid:
      noteFailure("Fechas ilegibles en RESUMEN.CSV", 2, P(), "Lee Linea",
                  "Linea " + n + ": fecha ilegible = " + trimText(fecha));
      break;
  }
  return true;
}

void ProcesaResumen::concadaRegistro(std::string& linea) {
  // Blank and refused lines count too, so the numbers in the log match the lines of the file.
  ++lineas;
  texto.take(linea, false);
  if (v2011) {
    resumenFields2011(linea, campos);
    // Puts the 2011 columns into the same field list that the older layout fills, so from here on
    // the version no longer matters.
    resumenFieldsByHeader(campos, header, f);
  } else {
    resumenFieldsOld(linea, f);
  }
  // A line with nothing on it is no slot of any day.
  if (blankLine(linea)) return;

  ResLine l = resumenLine(f, rules);
  if (!lineaValida(l)) return;
  // Date 0 stands for no date. Let through, it would be below any real date and pull GLO.FECINI
  // down to 0.
  if (l.FECHA != 0) {
    if (l.FECHA < GLO.FECINI) GLO.FECINI = l.FECHA;
    if (l.FECHA > GLO.FECFIN) GLO.FECFIN = l.FECHA;
  }
  // Must come before the key of the previous line is overwritten below: it compares the line with
  // that key, and grabaRegistro writes from it.
  clasificaReg(l);
  actualizaEmpleados(l);
  EMPANT = l.NUM;
  NOMANT = l.NOMBRE;
  FECANT = l.FECHA;
  DEPTOANT = l.DEPTO;
  HORARIOANT = l.slot.HORARIO;
}

// Adds the line to the open group or closes that group and starts another. Two lines for employee
// 5, date 80000 and the same schedule fill slots 1 and 2; a line for date 80001 then writes the
// record of 80000 and becomes slot 1 of a new group.
void ProcesaResumen::clasificaReg(const ResLine& l) {
  if (l.NUM.raw() == EMPANT.raw() && l.FECHA == FECANT && l.slot.HORARIO == HORARIOANT) {
    ++IX;
    // A fourth line of the same group is counted but not stored, since a record has three slots.
    if (IX <= 3) XX[static_cast<std::size_t>(IX - 1)] = l.slot;
    return;
  }
  // 0 is also the value before the first line, when there is no group yet, so a group with number
  // 0 is not written.
  if (EMPANT.raw() != 0) grabaRegistro();
  // The other two slots are emptied, or a shorter group would keep slots of the one before it.
  XX = {l.slot, ResSlot::empty(), ResSlot::empty()};
  IX = 1;
}

// Writes the group held in XX as one record. It takes its key from the previous line's fields, so
// it must be called before they change.
void ProcesaResumen::grabaRegistro() {
  RES = RESUMEN_RECORD{};
  // With the switch at "S" the record's number is read from the name column; otherwise it is the
  // employee number of the line.
  RES.EMP = GLO.ENNOMBRETIENECVEEMP.clip() == "S" ? numberOf(NOMANT.clip()) : EMPANT;
  RES.FECHA = FECANT;
  RES.DEPTO = DEPTOANT;
  // The schedule is part of the group key, so slot 1 speaks for all three.
  RES.TIMETABLE = XX[0].HORARIO;
  for (std::size_t k = 1; k <= 3; ++k) {
    // The record's arrays count from 1 and XX from 0, so slot 1 comes from XX[0].
    const ResSlot& s = XX[k - 1];
    RES.ENTRA[k] = s.ENTRA;
    RES.SALE[k] = s.SALE;
    RES.ENTRADA[k] = s.ENTRADA;
    RES.SALIDA[k] = s.SALIDA;
    RES.NORMAL[k] = s.NORMAL;
    RES.TIEMPOREAL[k] = s.TIEMPOREAL;
    RES.RETARDO[k] = s.RETARDO;
    RES.ANTICIPO[k] = s.ANTICIPO;
    RES.FALTA[k] = s.FALTA;
    RES.TIEMPOEXTRA[k] = s.TIEMPOEXTRA;
    RES.JORNADA[k] = s.JORNADA;
    RES.EXCEPCION[k] = s.EXCEPCION;
    RES.CENT[k] = s.CENT;
    RES.CSAL[k] = s.CSAL;
    RES.NDIAS[k] = s.NDIAS;
    RES.FINDESEMANA[k] = s.FINDESEMANA;
    RES.FERIADO[k] = s.FERIADO;
    RES.TIEMPOTRABAJADO[k] = s.TIEMPOTRABAJADO;
    RES.NDIAS_OT[k] = s.NDIAS_OT;
    RES.FINSEM_OT[k] = s.FINSEM_OT;
    RES.FERIADO_OT[k] = s.FERIADO_OT;
  }
  // Slot 1 alone decides: the day is 1 when it has neither weekend nor holiday, and 0 otherwise.
  RES.DIATRABAJO[1] = (RES.FINDESEMANA[1].raw() == 0 && RES.FERIADO[1].raw() == 0) ? 1 : 0;
  RES.TTTRAB = RES.TIEMPOTRABAJADO[1] + RES.TIEMPOTRABAJADO[2] + RES.TIEMPOTRABAJADO[3];
  // The sum of the clock's own overtime; it is worked out again below if early arrival changes the
  // slots.
  RES.TTEXT = RES.TIEMPOEXTRA[1] + RES.TIEMPOEXTRA[2] + RES.TIEMPOEXTRA[3];

  // Early arrival counts as overtime, only for an employee who came before the scheduled entry.
  if (GLO.SUMAENTRADAATE.str() == "S") {
    // How long before the scheduled entry the punch came, never negative. Entry at 9:00 with a
    // punch at 8:40 gives 20 minutes, and at 9:10 gives 0. A punch of 0 gives 0 too, or the whole
    // time of the schedule would count as early.
    auto early = [](Time entra, Time entrada) -> Time {
      Time e = entrada != 0 ? entra - entrada : 0;
      return e > 0 ? e : 0;
    };
    Time early1 = early(RES.ENTRA[1], RES.ENTRADA[1]);
    // Coming early is not enough: the slot must already have overtime or a JORNADA of 1.
    if (early1 > 0 && (RES.TIEMPOEXTRA[1] != 0 || RES.JORNADA[1] == 1)) {
      // The time worked beyond the length of the schedule. From 9:00 to 17:00 is 8:00, so 8:40
      // worked gives 0:40, which replaces the overtime; 7:50 gives -0:10, and the old value stays.
      Time te = RES.TIEMPOTRABAJADO[1] - (RES.SALE[1] - RES.ENTRA[1]);
      // Zero or less would erase the clock's own overtime: keep it.
      if (te > 0)
        RES.TIEMPOEXTRA[1] = te;
      else
        W(P(), "Graba Registro",
          "Entrada anticipada sin tiempo extra: se deja el del reloj. " + empleadoFecha(RES.EMP.raw(), RES.FECHA), 0);
    }
    // Slots 2 and 3 gain their own early time on top of their overtime, 0:30 and 0:10 making 0:40,
    // but only when slot 1 was early and they have overtime already.
    if (early1 > 0)
      for (std::size_t k = 2; k <= 3; ++k)
        if (RES.TIEMPOEXTRA[k] != 0) RES.TIEMPOEXTRA[k] = RES.TIEMPOEXTRA[k] + early(RES.ENTRA[k], RES.ENTRADA[k]);
    // The day total is the sum of what the slots keep.
    RES.TTEXT = RES.TIEMPOEXTRA[1] + RES.TIEMPOEXTRA[2] + RES.TIEMPOEXTRA[3];
  }

  ADD(files::RESUMEN);
  // A duplicate key is not noted as a failure: the record already stored stays and this group is
  // not added.
  if (ERRORCODE() != 0 && ERRORCODE() != DupKeyErr)
    noteFailure("Error al GRABAR en RESUMEN", 1, P(), "Graba Registro",
                "Error al GRABAR en RESUMEN. Res:EMP   = " + std::to_string(RES.EMP.toInt()) +
                    " Res:Fecha = " + std::to_string(RES.FECHA) + ERROR());
  RES = RESUMEN_RECORD{};
}

// Adds an employee seen for the first time. For a known one it changes nothing but a name that is
// only a number.
void ProcesaResumen::actualizaEmpleados(const ResLine& l) {
  if (l.NUM.raw() == 0) {
    // Number 0 is never found by number, so it would be added again on every such line.
    if (!emp0Logged)
      W(P(), "ActualizaEmpleados", "Lineas con Empleado 0: no se dan de alta en EMPLEADOS", 0);
    emp0Logged = true;
    return;
  }
  EMP = EMPLEADO_RECORD{};
  EMP.EMP = l.NUM;
  GET(files::EMPLEADO, EMP_KEYEMP);
  // Any error of the GET is taken as an unknown employee; if the cause was another, the ADD
  // reports it in the log.
  if (ERRORCODE() != 0) {
    EMP = EMPLEADO_RECORD{};
    EMP.EMP = l.NUM;
    EMP.DEPTO = l.DEPTO;
    EMP.NOMBRES = l.NOMBRE;
    EMP.NOMBRE_CORTO = l.NOMBRE;
    EMP.EMPRESA = 1;
    ADD(files::EMPLEADO);
    if (ERRORCODE() != 0)
      W(P(), "ActualizaEmpleados",
        "Error al AGREGAR en EMPLEADOS. Emp = " + std::to_string(l.NUM.toInt()) + ERROR(), 0);
    return;
  }
  std::string stored = trimText(EMP.NOMBRE());
  std::string nombre = trimText(l.NOMBRE.view());
  // A stored "123" gives way to "ANA", while a stored name with letters is kept even if the export
  // has another.
  if (NUMERIC(stored) && !NUMERIC(nombre)) {
    EMP.NOMBRES = l.NOMBRE;
    EMP.NOMBRE_CORTO = l.NOMBRE;
    PUT(files::EMPLEADO);
    if (ERRORCODE() != 0)
      W(P(), "ActualizaEmpleados",
        "Error al ACTUALIZAR en EMPLEADOS. Emp = " + std::to_string(l.NUM.toInt()) + ERROR(), 0);
  }
}

// Also reached when the header was refused or a file did not open, so each close depends on its
// flag.
void ProcesaResumen::procedureReturn() {
  if (resumenOpen)
    closeDataFile(files::RESUMEN, "Close Resumen", "Error al cerrar RESUMEN. Error = ", "Cerró RESUMEN"_t, true);
  if (empleadoOpen)
    closeDataFile(files::EMPLEADO, "Close EMPLEADO", "Error al cerrar EMPLEADO. Error = ", "Cerró EMPLEADO"_t, true);
  GLO.EMPLEADO = joinProgramName(trimText(GLO.FIL.str()), "EMPLEADO.DB");
  W("", "", "Glo:Empleado = " + GLO.EMPLEADO.clip(), 0);
  if (CSV.isOpen()) CSV.close();
  // The period is stored after the data files are closed; a failure there sets GLO.STATUS to "BAD"
  // and POLEO stops after this step.
  terminaProceso();
  stepBoxes();
  GlobalResponse = LOCALRESPONSE != 0 ? LOCALRESPONSE : 2;
}

void ProcesaResumen::terminaProceso() {
  W(P(), "Termina", "Glo:FecIni = " + shortDate(GLO.FECINI), 0);
  W(P(), "Termina", "Glo:FecFin = " + shortDate(GLO.FECFIN), 0);
  // FECFIN is still 0 when no line had a date. FECINI then holds its reset value, and the period
  // in GENERALES is left as it was.
  if (GLO.FECFIN != 0) storePeriod(P());
  W(P(), "Termina", " ", 0);
  W(" ", " ", " ", 0);
}

void ProcesaResumen::run() {
  GLO.PROCESO = "ProcesaRESUMEN";
  W(" ", " ", " ", 0);
  W(P(), "Inicia", " ", 0);
  leeParametros();
  if (!openFiles()) {
    stepBoxes();
    return;
  }
  if (GLO.STATUS.clip() != "OK" || stop) {
    procedureReturn();
    return;
  }
  EMP = EMPLEADO_RECORD{};
  RES = RESUMEN_RECORD{};
  IX = 0;

  std::string linea;
  StepPass pass;
  pass.title = "1/8 Procesa Resumen de Checadas";
  pass.RECORDSTOPROCESS = CSV.bytes();
  pass.next = [&](std::int64_t& size) {
    // Gives the pass the same answer as the end of the export, so it ends in the ordinary way.
    if (stop) return static_cast<int>(RecordNotAvailableErr);
    int rc = reader.next(linea, lineas + 1);
    size = reader.bytes();
    return rc;
  };
  pass.work = [&] {
    // The pieces of a line that is too long are skipped, and the first one alone moves the count.
    if (!reader.piece())
      concadaRegistro(linea);
    else if (reader.firstPiece())
      ++lineas;
  };
  LOCALRESPONSE = runStepPass(pass);
  // A group is written when the next one begins, and the last has no next. This must come before
  // procedureReturn closes RESUMEN.
  if (EMPANT.raw() != 0) grabaRegistro();
  procedureReturn();
}

}  // namespace

void PROCESARESUMEN() {
  ProcesaResumen step;
  step.run();
}

}  // namespace tq
