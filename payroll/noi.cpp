// The NOI interface file: the period totals of PRENOM as the fixed-width records of "NOI.DAT".
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "data/globals.h"
#include "common/process.h"
#include "data/dictionary.h"
#include "data/globals.h"
#include "payroll/batchfiles.h"
#include "payroll/interfacefile.h"
#include "payroll/datafolder.h"
#include "payroll/noirecord.h"
#include "payroll/payroll.h"
#include "runtime/core/datetime.h"
#include "runtime/core/error.h"
#include "runtime/core/picture.h"
#include "runtime/core/strfun.h"
#include "runtime/files/ascii.h"
#include "runtime/os/ini.h"
#include "runtime/os/path.h"
#include "runtime/ui/boxes.h"
#include "shell/log.h"
#include "runtime/core/literal.h"

namespace tq {

namespace {
using namespace payroll;

// The thirteen NOI variables, in the order they are read and numbered.
constexpr const char* VARIABLES_NOI[13] = {
    "NFINCAPACIDAD", "NPINCAPACIDADRIESGOTRABAJO", "NFFALTA_TOTAL", "NFVACACIONES",
    "NPDIASFESTIVOS", "NPDIASDESCANSO", "NPPRIMADOMINICAL", "NPPRIMAVACACIONAL",
    "NFFALTA_PARCIAL", "NPTIEMPOEXTRADOBLE", "NPTIEMPOEXTRATRIPLE", "NPPREMIODEPUNTUALIDAD",
    "NPPREMIODEASISTENCIA"};

// A name with its three-character concept. VALORES holds it by NOI variable, ORIGINALES by the
// word that points to the variable.
struct Valor {
  String<254> VARIABLE;
  String<3> CONCEPTO;
};

// The largest employee number the five positions of NOI:EMP hold.
constexpr std::int64_t NOI_EMP_MAXIMO = 99999;

// Pads the log's numbering: 7 gives "07" and 13 stays "13"; a longer number is not cut.
std::string twoDigits(std::size_t n) {
  std::string s = std::to_string(n);
  return s.size() < 2 ? "0" + s : s;
}

// A blank concept switches its kind of record off: PROCESAORIGINALES asks this before writing each
// one.
bool puesto(const String<3>& concepto) { return !concepto.blank(); }

// Holds the state of one run. A concept is found in two steps, word to variable to concept, so
// VALORES must be filled before asigna is called. REC is one buffer reused for each record, and
// the three flags tell CLOSEFILES what there is to close.
class Noi {
 public:
  void run();

 private:
  // Settings and tables of one run.
  void leeParametros();
  void LEEPARAMETROSNOI();
  String<3> asigna(const char* palabra, const char* rutina);
  void LEEPARAMETROSORIGINALES();
  void LEEPARAMETROSESPECIALES();
  bool OPENFILES();
  bool CREAARCHIVODENOI();
  void PROCESAORIGINALES();
  void PROCESACADAFALTA();
  void INICIANOI();
  void agrega(bool checked);
  void CLOSEFILES();

  // Decides both whether NOI.DAT is created and whether records are made. With another payroll the
  // run still goes through PRENOM, but writes nothing.
  bool esNoi() const { return GLO.NOMINA.value() == "NOI"; }
  // In general mode absences become one total per employee and lateness gets its record; otherwise
  // absences go out day by day and lateness has none.
  bool general() const { return GLO.GENERAL_O_DETALLE.str() == "G"; }

  std::vector<Valor> VALORES;
  // Takes the natural words first and the special ones after them, in one continuous numbering.
  std::vector<Valor> ORIGINALES;
  String<3> AUSEV, TARDV, TEMPV, OT2V, OT3V, PDOMV, DIAFV;
  String<3> VACAV, INCAV, PSGSV, FALTV;
  bool resumenAbierto = false, prenomAbierto = false;
  bool noiAbierto = false;
  payroll::InterfaceFile ARCHIVO{NOI_RECORD_SIZE};
  NOI_RECORD REC;
};

// ---- settings -----------------------------------------------------------------------------

void Noi::leeParametros() {
  // The third argument is the default, so without an entry the payroll is taken to be "NOI".
  GLO.NOMINA = GETINI("Parameters", "NOMINA", "NOI", INI_FILE);
  GLO.GENERAL_O_DETALLE = GETINI("Parameters", "GENERAL_O_DETALLE", "GEBNERAL", INI_FILE);
  W("NOI", "Procedure Setup", "GLO:NOMINA = " + GLO.NOMINA.str(), 0);
  W("NOI", "Procedure Setup", "GLO:GENERAL_O_DETALLE = " + GLO.GENERAL_O_DETALLE.str(), 0);
}

// Fills the table that asigna searches, so it has to run before the two procedures that follow.
// All thirteen variables are kept, even one whose concept is blank.
void Noi::LEEPARAMETROSNOI() {
  W("NOI", "LeeParametros", " ", 0);
  W("NOI", "LeeParametros", "--- N O I ---", 0);
  VALORES.clear();
  for (std::size_t k = 0; k < 13; ++k) {
    // ASIGNANOIX
    Valor v;
    v.VARIABLE = VARIABLES_NOI[k];
    v.CONCEPTO = GETINI("NOI", VARIABLES_NOI[k], "", INI_FILE);
    VALORES.push_back(v);
    W("NOI", "AsignaNOIX", twoDigits(k + 1) + " " + v.VARIABLE.clip() + " " + v.CONCEPTO.str(), 0);
  }
}

// ASIGNAORIGINAL / ASIGNAESPECIAL: the word names a variable, the variable gives the concept.
String<3> Noi::asigna(const char* palabra, const char* rutina) {
  String<29> variable(GETINI("NOI", palabra, "", INI_FILE));
  String<3> concepto;
  // A word without a variable leaves here before being recorded or logged, so it takes no number.
  // A variable that is not in VALORES is still recorded, with a blank concept.
  if (variable.blank()) return concepto;
  for (const Valor& v : VALORES) {
    if (compareText(v.VARIABLE.view(), variable.view()) == 0) {
      concepto = v.CONCEPTO;
      break;
    }
  }
  Valor o;
  o.VARIABLE = palabra;
  o.CONCEPTO = concepto;
  ORIGINALES.push_back(o);
  W("NOI", rutina,
    twoDigits(ORIGINALES.size()) + " " + palabra + " = " + variable.clip() + " = " + concepto.str(), 0);
  return concepto;
}

// Empties ORIGINALES, so it must come before LEEPARAMETROSESPECIALES, whose entries it would
// otherwise wipe out.
void Noi::LEEPARAMETROSORIGINALES() {
  W("NOI", "LeeParametrosOriginales", " ", 0);
  W("NOI", "LeeParametrosOriginales", "--- N A T U R A L E S ---", 0);
  ORIGINALES.clear();
  const char* r = "AsignaOriginal";
  AUSEV = asigna("AUSE", r);
  TARDV = asigna("TARD", r);
  TEMPV = asigna("TEMP", r);
  OT2V = asigna("OT2", r);
  OT3V = asigna("OT3", r);
  PDOMV = asigna("PDOM", r);
  DIAFV = asigna("DIAF", r);
}

// ORIGINALES is not cleared here: after seven natural words the first special one is logged as
// "08".
void Noi::LEEPARAMETROSESPECIALES() {
  W("NOI", "LeeParametrosEspeciales", " ", 0);
  W("NOI", "LeeParametrosEspeciales", "--- A R T I F I C I A L E S ---", 0);
  const char* r = "AsignaEspecial";
  VACAV = asigna("VACA", r);
  INCAV = asigna("INCA", r);
  PSGSV = asigna("PSGS", r);
  FALTV = asigna("FALT", r);
}

// ---- files --------------------------------------------------------------------------------

bool Noi::OPENFILES() {
  // OPENRESUMEN, OPENPRENOM
  resumenAbierto = openExclusive(files::RESUMEN, "RESUMEN    = ", "Error al abrir RESUMEN:  ", GLO.RESUMEN.clip());
  if (!resumenAbierto) return false;
  prenomAbierto = openExclusive(files::PRENOM, "PRENOM    = ", "Error al abrir PRENOM:   ", GLO.PRENOM.clip());
  // RESUMEN is already open at this point. It is left to the caller, whose CLOSEFILES goes by the
  // flags.
  if (!prenomAbierto) return false;
  // The output comes last, once both inputs are open, and only for the NOI payroll.
  if (esNoi()) return CREAARCHIVODENOI();
  return true;
}

// The file goes into the AppDat folder by its full name: nothing changes the current folder.
bool Noi::CREAARCHIVODENOI() {
  std::string dat = GLO.DAT.str();
  // LEFT moves leading blanks to the end and CLIP drops them, so padding on either side does not
  // become part of the path.
  std::string carpeta = CLIP(LEFT(dat));
  std::error_code ec;
  // With the error_code overload, a folder that cannot be examined counts as missing instead of
  // throwing.
  if (carpeta.empty() || !std::filesystem::is_directory(mapPath(carpeta), ec)) {
    MESSAGE("No existe el directorio de Data. " + dat);
    return false;
  }
  W("NOI", "CreaArchivodeNOI", " Creará archivo : "_t + dat + "\\NOI.DAT", 0);
  GLO.STATUS = "OK";
  // On failure noiAbierto stays false, so agrega returns at once for every record and CLOSEFILES
  // does not finish the file.
  if (!ARCHIVO.open(joinProgramPath(carpeta, "NOI.DAT"))) {
    ARCHIVO.fail("NOI", "CreaArchivodeNOI", "Error al abrir NOI : " + ERROR());
    return true;  // the run goes on; nothing can be written
  }
  noiAbierto = true;
  W("NOI", "CreaArchivodeNOI", " Abrió NOI.DAT"_t, 0);
  W("NOI", "CreaArchivodeNOI", "Vació NOI.DAT"_t, 0);
  return true;
}

// Each flag is tested and then dropped, so this works after a partly failed OPENFILES and a second
// call does nothing.
void Noi::CLOSEFILES() {
  if (resumenAbierto) closeFile(files::RESUMEN, true);  // CLOSERESUMEN
  resumenAbierto = false;
  if (prenomAbierto) closeFile(files::PRENOM, false);
  prenomAbierto = false;
  if (noiAbierto) ARCHIVO.finish("NOI", "CierraNOI", "Error al cerrar NOI. ");
  noiAbierto = false;
}

// ---- records ------------------------------------------------------------------------------

void Noi::INICIANOI() {
  // Starts from an empty record, so nothing of the previous one is carried over.
  REC = NOI_RECORD{};
  // Right-aligned in five positions with leading blanks: 42 becomes three blanks and "42".
  // PROCESAORIGINALES has already refused numbers that do not fit.
  REC.EMP = FORMAT(PRE.EMP.value(), "@P<<<<#P");
  REC.TIPODEMOV = "4";
  REC.MONTOLIMITE.clear();
  REC.MONTOACUMULADO.clear();
  REC.LF = "\n";
  // The whole period is the default; PROCESACADAFALTA replaces both dates with the day of the
  // absence.
  REC.FECHAINICIAL = ddmmyy(GLO.FECINI);
  REC.FECHAFINAL = ddmmyy(GLO.FECFIN);
}

// Every add is checked: a payroll file with a record missing must not pass for complete.
void Noi::agrega(bool absenceOrLateness) {
  // After the first failure nothing more is written, so the error is reported once and not for
  // each remaining record.
  if (!noiAbierto || ARCHIVO.failed()) return;
  if (ARCHIVO.append(REC.image())) return;
  ARCHIVO.fail("NOI", "AgregaNOI", "error al agregar en NOI. error = " + ERROR(),
               " PRE:EMP = " + numberText(PRE.EMP) + (absenceOrLateness ? "" : " (P)"));
}

void Noi::PROCESACADAFALTA() {
  // With the rest of the key cleared, SET starts at the employee's first day. The loop then reads
  // in key order until the number changes or NEXT reports an error, the end of the file included.
  RES = RESUMEN_RECORD{};
  RES.EMP = PRE.EMP;
  SET(RES_KEYEMP, RES_KEYEMP);
  for (;;) {
    NEXT(files::RESUMEN);
    if (ERRORCODE() != 0) break;
    if (RES.EMP.raw() != PRE.EMP.raw()) break;
    // Only the first slot of the day is looked at; a blank there means no absence to write.
    if (RES.FALTA[1].blank()) continue;
    INICIANOI();
    REC.PERDEDFAL = "f";
    REC.NOPERDED = "000";
    REC.TIPOFALTADESTAJO = std::string_view(AUSEV.data(), 1);
    // One record stands for one day: three absences give three records of "1", where general mode
    // gives a single total.
    REC.MONTOFORMULANUMFAL = "1";
    REC.FECHAINICIAL = ddmmyy(RES.FECHA);
    REC.FECHAFINAL = ddmmyy(RES.FECHA);
    agrega(true);
  }
}

void Noi::PROCESAORIGINALES() {
  W(" ", "ProcesaOriginales",
    "PRE:EMP = " + numberText(PRE.EMP) + " PRE:TRetardo = " + std::to_string(PRE.TRETARDO) +
        " TARDv = " + TARDV.str(),
    0);
  if (!esNoi()) return;
  std::int64_t emp = PRE.EMP.raw();
  if (emp < 0 || emp > NOI_EMP_MAXIMO) {
    // A number cut to five positions would pay another employee: this one gets no records.
    W("NOI", "ProcesaOriginales",
      "PRE:EMP = " + numberText(PRE.EMP) + " no cabe en 5 posiciones de NOI.DAT. No se graban sus registros", 1);
    return;
  }
  // Shared by the four kinds of earnings. INICIANOI must come first, as it clears the record, and
  // its period dates are kept.
  auto earning = [&](const String<3>& concepto, const std::string& monto) {
    INICIANOI();
    REC.PERDEDFAL = "P";
    REC.NOPERDED = concepto;
    REC.TIPOFALTADESTAJO = "N";
    REC.MONTOFORMULANUMFAL = monto;
    agrega(false);
  };
  // Dec keeps the fraction that integer division would lose: 2 hours 20 minutes give 2 + 20/60 =
  // 2.3333.
  auto hours = [](SHORT h, SHORT m) { return (Dec(h) + Dec(m) / Dec(60)).round(4).str(); };

  // Absences.
  if (PRE.TFALTA != 0 && puesto(AUSEV)) {
    if (general()) {
      INICIANOI();
      REC.PERDEDFAL = "f";
      REC.NOPERDED = "000";
      // Only the first character of the concept goes into the record as the type of absence.
      REC.TIPOFALTADESTAJO = std::string_view(AUSEV.data(), 1);
      REC.MONTOFORMULANUMFAL = std::to_string(PRE.TFALTA);
      agrega(true);
    } else {
      PROCESACADAFALTA();
    }
  }
  // Lateness and early leaving together, as fractions of the daily wage.
  if ((PRE.TRETARDO != 0 || PRE.TANTICIPO != 0) && puesto(TARDV) && general()) {
    INICIANOI();
    REC.PERDEDFAL = "f";
    REC.NOPERDED = "000";
    REC.TIPOFALTADESTAJO = std::string_view(TARDV.data(), 1);
    // Written as a formula, not an amount: the two proportions are added first, so 0.25 and 0.10
    // become 0.35 followed by " * SD".
    REC.MONTOFORMULANUMFAL = (PRE.TPROPRET.value() + PRE.TPROPANT.value()).str() + " * SD";
    agrega(true);
  }
  if (PRE.TFINDESEMANA != 0 && puesto(PDOMV)) earning(PDOMV, std::to_string(PRE.TFINDESEMANA));
  if (PRE.TFERIADO != 0 && puesto(DIAFV)) earning(DIAFV, std::to_string(PRE.TFERIADO));
  // Either part is enough: half an hour, with 0 in the hours, still gets its record.
  if ((PRE.TTIEMPOEXTRAHRA != 0 || PRE.TTIEMPOEXTRAMIN != 0) && puesto(OT2V))
    earning(OT2V, hours(PRE.TTIEMPOEXTRAHRA, PRE.TTIEMPOEXTRAMIN));
  if ((PRE.TTIEEXTTRIHRA != 0 || PRE.TTIEEXTTRIMIN != 0) && puesto(OT3V))
    earning(OT3V, hours(PRE.TTIEEXTTRIHRA, PRE.TTIEEXTTRIMIN));
}

// The source and the lambdas refer to locals of this function, which stay alive because PROCESS is
// called before it ends.
void Noi::run() {
  FileOrderSource fuente(files::PRENOM, "PRENOM");
  ProcessMember m;
  m.title = "Processing Records";
  m.source = &fuente;
  // Shared by the normal end and a refused start, so both close the files before terminaProceso.
  auto termina = [&] {
    CLOSEFILES();
    terminaProceso();
  };
  m.prepare = [&](ProcessRun&) {
    // INICIAPROCESO
    GLO.PROCESO = "NOI";
    W(" ", " ", " ", 0);
    W("NOI", "Inicia", " ", 0);
    // The order matters: OPENFILES needs the payroll name read here, and the word lists need the
    // variables read just after.
    leeParametros();
    LEEPARAMETROSNOI();
    LEEPARAMETROSORIGINALES();
    LEEPARAMETROSESPECIALES();
    if (OPENFILES()) return true;
    termina();
    return false;
  };
  m.takeRecord = [&](ProcessRun&) { PROCESAORIGINALES(); };
  m.closing = [&](ProcessRun&) { termina(); };
  PROCESS(m);
}

}  // namespace

void NOI() {
  Noi n;
  n.run();
}

}  // namespace tq
