// The QUESTRA interface: the lateness and absences of each employee's days in RESUMEN turned into
// discount lines of "COA.txt", the days marked absent as "NOI.DAT" records, and a trace of the
// settings, the days that counted and each employee's totals in "ZLog.txt". The three files lie
// in the "Data" folder under the working folder; the trace, not the log, gets the values.
#include <set>
#include <string>
#include <string_view>

#include "data/globals.h"
#include "common/process.h"
#include "data/dictionary.h"
#include "data/openfile.h"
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
#include "runtime/os/clock.h"
#include "runtime/os/ini.h"
#include "runtime/ui/boxes.h"

namespace tq {

namespace {
using namespace payroll;

// The record of "COA.txt", field by field.
struct COA_RECORD {
  String<11> EMPLID;
  String<1> PIPE1;
  String<10> BGN_DT;
  String<1> PIPE2;
  String<8> PIN_TAKE_NUM;
  String<1> PIPE3;
  String<10> END_DT;
  String<1> PIPE4;
  String<5> BEGIN_DAY_HRS;
  String<1> PIPE5;
  String<5> END_DAY_HRS;
  String<1> PIPE6;
  String<10> LAST_UPDT_DT;
  String<1> PIPE7;
  String<10> PROCESS_DT;
  String<1> PIPE8;
  String<7> DURATION_ABS;
  String<1> PIPE9;
  String<10> ACTION_DT_SS;

  std::string image() const {
    return EMPLID.str() + PIPE1.str() + BGN_DT.str() + PIPE2.str() + PIN_TAKE_NUM.str() + PIPE3.str() +
           END_DT.str() + PIPE4.str() + BEGIN_DAY_HRS.str() + PIPE5.str() + END_DAY_HRS.str() + PIPE6.str() +
           LAST_UPDT_DT.str() + PIPE7.str() + PROCESS_DT.str() + PIPE8.str() + DURATION_ABS.str() + PIPE9.str() +
           ACTION_DT_SS.str();
  }
};

// The largest employee number "@N5b" shows in five positions ("9,999").
constexpr std::int64_t NOI_EMP_MAXIMO = 9999;
// The largest figure the five positions of an hours or days field show ("99.99").
const Dec COA_CIFRA_MAXIMA = Dec::parse("99.99");

std::string trim(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && s[b] == ' ') ++b;
  while (e > b && s[e - 1] == ' ') --e;
  return std::string(s.substr(b, e - b));
}

std::string num(std::int64_t v) { return std::to_string(v); }
std::string fecha(Date d) { return FORMAT(Dec(d), "@D6"); }
std::string hhmm(Time t) { return FORMAT(Dec(t), "@T01"); }
// A figure with two decimals as four digits with a point after the second: 3.5 is 03.50.
std::string cifra(Dec v) { return FORMAT(v * Dec(100), "@P##.##P"); }

// An output file of the run, made anew beside the earlier one (see InterfaceFile), and whether it
// can be written. A failure is logged and shown in one stop box, and the file then receives
// nothing more; the earlier file stays.
struct Salida {
  Salida(const char* name, std::size_t length, const char* label) : file(length), name(name), label(label) {}
  payroll::InterfaceFile file;
  const char* name;
  const char* label;
  bool abierto = false;

  void abre() {
    abierto = file.open(name);
    if (!abierto) file.fail("QUESTRA", "OpenFiles", "Error al abrir " + std::string(label) + " : " + ERROR());
  }
  void agrega(std::string_view linea) {
    if (!abierto || file.failed() || file.append(linea)) return;
    file.fail("QUESTRA", "Graba", "Error al escribir en " + std::string(label) + " : " + ERROR());
  }
  void cierra() {
    if (abierto) file.finish("QUESTRA", "Cierra", "Error al cerrar " + std::string(label) + " : ");
    abierto = false;
  }
};

class Questra {
 public:
  void run();

 private:
  void traza(std::string_view linea) { LOG.agrega(CLIP(linea)); }
  void LEEPARAMETROS();
  bool OPENFILES();
  void liberaDatos();
  void cierraSalidas();
  void conCadaRegistro();
  void PROCESARETARDO();
  void PROCESADESCUENTOS();
  void GRABAINFO();
  void GRABANOI();
  void terminaEmpleado() {
    PROCESADESCUENTOS();
    GRABAINFO();
  }
  bool enNombreTieneCveEmp() const { return GLO.ENNOMBRETIENECVEEMP.clip() == "S"; }

  Salida LOG{".\\Data\\ZLog.txt", ZLOG_LINE_SIZE, "LOG"};
  Salida COA{".\\Data\\COA.txt", COA_RECORD_SIZE, "COA"};
  Salida NOI{".\\Data\\NOI.DAT", NOI_RECORD_SIZE, "NOI"};

  // Settings.
  Time RETARDOMENORDESDE = 0, RETARDOMENORHASTA = 0, RETARDOMAYORDESDE = 0, RETARDOMAYORHASTA = 0;
  Decimal<5, 2> DIAENHORAS, DESCTORETARDOMENOR, NUMPARADESCTORETARDOMENOR, DESCTORETARDOMAYOR,
      NUMPARADESCTORETARDOMAYOR, MENORESPARAHACERMAYOR;

  // The employee being gathered. The number keeps all nine digits, so that two employees never
  // run together.
  std::int64_t EMPANT = 0;
  String<60> NOMANT;
  LONG TRETMEN = 0, TRETMAY = 0, TFALTAS = 0;
  BYTE RETARDOMENOR = 0, RETARDOMAYOR = 0;
  // The discounts, exact to two decimals and unbounded: a figure too large for its field is
  // refused where it is written, never wrapped.
  Dec THRSDESCRETMEN, THRSDESCRETMAY, TDIASDESCRETMEN, TDIASDESCRETMAY, THRSDESCFALTA, TDIASDESCFALTA;
  String<3> PIPE;
  String<1> LF;
  COA_RECORD REC;
  std::set<std::int64_t> noCabenEnNoi_;  // employees told about once
};

// ---- settings -------------------------------------------------------------------------------

void Questra::LEEPARAMETROS() {
  auto hora = [this](const char* key) {
    Time t = static_cast<Time>(DEFORMAT(GETINI("Retardos", key, "00:00:00", INI_FILE), "@t1").toInt());
    traza(std::string(key) + " = " + hhmm(t));
    return t;
  };
  RETARDOMENORDESDE = hora("RetardoMenorDesde");
  RETARDOMENORHASTA = hora("RetardoMenorHasta");
  RETARDOMAYORDESDE = hora("RetardoMayorDesde");
  RETARDOMAYORHASTA = hora("RetardoMayorHasta");
  auto valor = [this](const char* key, const char* def, const char* etiqueta) {
    Decimal<5, 2> v = Dec::parse(trim(GETINI("Evaluacion", key, def, INI_FILE)));
    traza(etiqueta + v.value().str());
    return v;
  };
  DIAENHORAS = valor("DiaEnHoras", "7.0", "DiaEnHoras = ");
  DESCTORETARDOMENOR = valor("DesctoRetardoMenor", "3.5", "DesctoRetardoMenor =");
  NUMPARADESCTORETARDOMENOR = valor("NumParaDesctoRetardoMenor", "5.0", "NumParaDesctoRetardoMenor = ");
  DESCTORETARDOMAYOR = valor("DesctoRetardoMayor", "7.0", "DesctoRetardoMayor = ");
  NUMPARADESCTORETARDOMAYOR = valor("NumParaDesctoRetardoMayor", "2.0", "NumParaDesctoRetardoMayor = ");
  MENORESPARAHACERMAYOR = valor("MenoresParaHacerMayor", "3.0", "MenoresParaHacerMayor = ");
  GLO.ENNOMBRETIENECVEEMP = GETINI("Parameters", "EnNombreTieneCveEmp", "N", INI_FILE);
  traza("");
}

// ---- files ----------------------------------------------------------------------------------

bool Questra::OPENFILES() {
  USEFILE(files::EMPLEADO, EMPLEADO_USED);
  USEFILE(files::GENERALES, GENERALES_USED);
  USEFILE(files::RESUMEN, RESUMEN_USED);
  files::SET(files::GENERALES);
  if (ERRORCODE() != 0) {
    MESSAGE("Error al iniciar Generales. Error = " + trim(ERROR()));
    return false;
  }
  files::NEXT(files::GENERALES);
  if (ERRORCODE() != 0) {
    MESSAGE("Error al LEER Generales. Error = " + trim(ERROR()));
    return false;
  }
  return true;
}

void Questra::liberaDatos() {
  RELEASEFILE(files::EMPLEADO, EMPLEADO_USED);
  RELEASEFILE(files::GENERALES, GENERALES_USED);
  RELEASEFILE(files::RESUMEN, RESUMEN_USED);
}

void Questra::cierraSalidas() {
  LOG.cierra();
  COA.cierra();
  NOI.cierra();
}

// ---- one day --------------------------------------------------------------------------------

void Questra::conCadaRegistro() {
  // The view's join: the employee of the day, or a blank one when the number is not there.
  EMP = EMPLEADO_RECORD{};
  EMP.EMP = RES.EMP;
  files::GET(files::EMPLEADO, EMP_KEYEMP);
  if (ERRORCODE() != 0) EMP = EMPLEADO_RECORD{};

  if (RES.EMP.raw() != EMPANT && EMPANT != 0) terminaEmpleado();

  std::string dia = FORMAT(Dec(RES.FECHA), "@D5");
  if (RES.FALTA[1] == "S") {
    ++TFALTAS;
    traza("Falto el " + dia);
  } else if (RES.ENTRADA[1] == 0) {
    ++TFALTAS;
    traza("No checo entrada (falta) el " + dia);
  } else if (RES.SALIDA[1] == 0) {
    ++TFALTAS;
    traza("No checo Salida (Falta) " + dia);
  } else if (RES.RETARDO[1] != 0 || RES.RETARDO[2] != 0 || RES.RETARDO[3] != 0) {
    PROCESARETARDO();
  }
  GRABANOI();

  EMPANT = RES.EMP.raw();
  NOMANT = trim(EMP.NOMAPELLIDOPATERNO.view()) + " " + trim(EMP.NOMAPELLIDOMATERNO.view()) + " " +
           trim(EMP.NOMBRES.view());
}

void Questra::PROCESARETARDO() {
  Time t = RES.RETARDO[1];
  RETARDOMENOR = RETARDOMENORDESDE <= t && t <= RETARDOMENORHASTA ? 1 : 0;
  RETARDOMAYOR = RETARDOMAYORDESDE <= t && t <= RETARDOMAYORHASTA ? 1 : 0;
  if (RETARDOMENOR) {
    ++TRETMEN;
    traza("RetardoMenor " + hhmm(t));
  }
  if (RETARDOMAYOR) {
    ++TRETMAY;
    traza("RetardoMayor " + hhmm(t));
  }
  if (t != 0 && !RETARDOMENOR && !RETARDOMAYOR) {
    ++TFALTAS;
    traza("Retardo (Falta) = " + hhmm(t));
  }
}

void Questra::GRABANOI() {
  if (!(RES.FALTA[1] == "S")) return;
  std::int64_t emp = RES.EMP.raw();
  if (emp < 0 || emp > NOI_EMP_MAXIMO) {
    // A number shown as "#####" or cut would pay another employee's absence.
    if (noCabenEnNoi_.insert(emp).second) {
      std::string texto = "RES:EMP = " + num(emp) + " no cabe en 5 posiciones de NOI.DAT. No se graban sus faltas";
      traza(texto);
      STOP(texto);
    }
    return;
  }
  NOI_RECORD r;
  r.EMP = FORMAT(RES.EMP.value(), "@N5b");
  r.PERDEDFAL = "f";
  r.NOPERDED = "000";
  r.TIPODEMOV = "4";
  r.FECHAINICIAL = ddmmyy(RES.FECHA);
  r.FECHAFINAL = ddmmyy(RES.FECHA);
  r.TIPOFALTADESTAJO = "A";
  r.MONTOLIMITE.clear();
  r.MONTOACUMULADO.clear();
  r.MONTOFORMULANUMFAL = FORMAT(Dec(1), "@N30b");
  r.LF = LF;
  NOI.agrega(r.image());
}

// ---- one employee ---------------------------------------------------------------------------

void Questra::PROCESADESCUENTOS() {
  THRSDESCRETMEN = THRSDESCRETMAY = TDIASDESCRETMEN = TDIASDESCRETMAY = THRSDESCFALTA = TDIASDESCFALTA = Dec();
  Dec dia = DIAENHORAS.value();
  if (TRETMEN > 5) {
    Dec bloques(TRETMEN / 5);
    THRSDESCRETMEN = (bloques * DESCTORETARDOMENOR.value()).round(2);
    TDIASDESCRETMEN = (bloques * (dia / DESCTORETARDOMENOR.value())).round(2);
    TRETMEN = TRETMEN % 5;
  }
  if (TRETMEN == 4) ++TRETMAY;
  if (TRETMAY > 2) {
    Dec bloques(TRETMAY / 2);
    THRSDESCRETMAY = (bloques * DESCTORETARDOMAYOR.value()).round(2);
    TDIASDESCRETMAY = (bloques * (dia / DESCTORETARDOMAYOR.value())).round(2);
  }
  THRSDESCFALTA = (Dec(TFALTAS) * dia).round(2);
  TDIASDESCFALTA = Dec(TFALTAS);
}

void Questra::GRABAINFO() {
  traza("GrabaInfo ROUTINE. EmpAnt = " + num(EMPANT) + " TRetMen = " + num(TRETMEN) + " TRetMay = " + num(TRETMAY) +
        " TFaltas = " + num(TFALTAS));
  std::int64_t emplid = EMPANT;
  if (enNombreTieneCveEmp()) {
    // In this mode the name holds the employee number; a name that is not one gives 0.
    std::string n = trim(NOMANT.view());
    bool digitos = !n.empty() && n.size() <= 11;
    for (char c : n) digitos = digitos && c >= '0' && c <= '9';
    emplid = digitos ? toInt(n) : 0;
  }
  REC.EMPLID = FORMAT(Dec(emplid), "@P###########P");
  REC.BGN_DT = fecha(GEN.FECINI);
  REC.END_DT = fecha(GEN.FECFIN);
  std::string hoy = fecha(TODAY());
  REC.LAST_UPDT_DT = hoy;
  REC.PROCESS_DT = hoy;
  REC.ACTION_DT_SS = hoy;

  auto linea = [this](const char* concepto, Dec horas, Dec dias) {
    if (horas < Dec() || horas > COA_CIFRA_MAXIMA || dias < Dec() || dias > COA_CIFRA_MAXIMA) {
      // "#####" in the payroll file would be no discount at all, or a wrong one.
      std::string texto = "EmpAnt = " + num(EMPANT) + " PIN_TAKE_NUM = " + trim(concepto) + " Horas = " + horas.str() +
                          " Dias = " + dias.str() + " no caben en COA.txt. No se graba la linea";
      traza(texto);
      STOP(texto);
      return;
    }
    REC.PIN_TAKE_NUM = concepto;
    REC.BEGIN_DAY_HRS = cifra(horas);
    REC.END_DAY_HRS = cifra(dias);
    REC.DURATION_ABS = "0000.00";
    COA.agrega(REC.image());
  };
  if (THRSDESCRETMEN > Dec() || THRSDESCRETMAY > Dec())
    linea("   10550", THRSDESCRETMEN + THRSDESCRETMAY, TDIASDESCRETMEN + TDIASDESCRETMAY);
  if (THRSDESCFALTA > Dec()) linea("   10980", THRSDESCFALTA, TDIASDESCFALTA);

  traza("");
  TRETMEN = TRETMAY = TFALTAS = 0;
}

// ---- the run --------------------------------------------------------------------------------

void Questra::run() {
  FileOrderSource fuente(files::RESUMEN, "RESUMEN", &files::EMPLEADO);
  ProcessMember m;
  m.title = "Processing Records";
  m.source = &fuente;
  m.prepare = [this](ProcessRun&) {
    LOG.abre();
    COA.abre();
    NOI.abre();
    LEEPARAMETROS();
    EMPANT = 0;
    NOMANT.clear();
    TRETMEN = TRETMAY = TFALTAS = 0;
    LF = "\r";
    PIPE = "|";
    REC = COA_RECORD{};
    for (String<1>* p : {&REC.PIPE1, &REC.PIPE2, &REC.PIPE3, &REC.PIPE4, &REC.PIPE5, &REC.PIPE6, &REC.PIPE7,
                         &REC.PIPE8, &REC.PIPE9})
      *p = std::string_view(PIPE.data(), 1);
    if (OPENFILES()) return true;
    // The company file cannot be read: nothing is passed over, and nothing stays held.
    liberaDatos();
    cierraSalidas();
    return false;
  };
  m.takeRecord = [this](ProcessRun&) { conCadaRegistro(); };
  m.closeFiles = [this](ProcessRun&) { liberaDatos(); };
  m.closing = [this](ProcessRun&) {
    terminaEmpleado();
    cierraSalidas();
  };
  PROCESS(m);
}

}  // namespace

void QUESTRA() {
  Questra p;
  p.run();
}

}  // namespace tq
