// "INCIDENCIAS.TXT" for NOI: one 212-character line per day of RESUMEN whose first timetable slot
// carries a late arrival, an early leaving, an absence or a clock exception.
#include <set>
#include <string>

#include "data/globals.h"
#include "common/process.h"
#include "data/dictionary.h"
#include "data/openfile.h"
#include "payroll/batchfiles.h"
#include "payroll/datafolder.h"
#include "payroll/payroll.h"
#include "runtime/core/error.h"
#include "runtime/core/picture.h"
#include "runtime/core/strfun.h"
#include "runtime/files/ascii.h"
#include "runtime/ui/boxes.h"
#include "shell/log.h"

namespace tq {

namespace {
using namespace payroll;

// The record of "INCIDENCIAS.TXT" (TXT:), field by field.
struct INCIDENCIAS_RECORD {
  String<6> NUM;
  String<1> DEDUCCION;
  String<3> CODIGO;
  String<12> IMPORTE;
  String<12> COMODIN[10];
  String<10> FECINI;
  String<10> FECFIN;
  String<50> REFERENCIA;

  std::string image() const {
    std::string s = NUM.str() + DEDUCCION.str() + CODIGO.str() + IMPORTE.str();
    for (const String<12>& c : COMODIN) s += c.str();
    return s + FECINI.str() + FECFIN.str() + REFERENCIA.str();
  }
};

// The largest employee number "@N6_" shows in six positions ("99 999").
constexpr std::int64_t TXT_NUM_MAXIMO = 99999;

class InterfaseANoi {
 public:
  void run();

 private:
  void conCadaRegistro();
  void agrega();

  payroll::InterfaceFile archivo_{INCIDENCIAS_RECORD_SIZE};
  INCIDENCIAS_RECORD TXT;
  std::set<std::int64_t> rechazados_;  // employees told about once
};

void InterfaseANoi::conCadaRegistro() {
  // Clears the record, then looks at the first slot only.
  TXT = INCIDENCIAS_RECORD{};
  TXT.DEDUCCION = "F";
  TXT.FECINI = FORMAT(Dec(RES.FECHA), "@D17");
  TXT.FECFIN = FORMAT(Dec(RES.FECHA), "@D17");
  bool retardo = RES.RETARDO[1] != 0;
  bool anticipo = RES.ANTICIPO[1] != 0;
  bool falta = RES.FALTA[1] == "S";
  bool excepcion = !RES.EXCEPCION[1].blank();
  if (!retardo && !anticipo && !falta && !excepcion) return;

  std::int64_t emp = RES.EMP.raw();
  if (emp < 0 || emp > TXT_NUM_MAXIMO) {
    // A number cut to six positions would charge the day to another employee.
    if (rechazados_.insert(emp).second)
      W("INTERFASEANOI", "ProcesaRegistro",
        "RES:EMP = " + numberText(RES.EMP) + " no cabe en 6 posiciones de INCIDENCIAS.TXT. No se graban sus registros",
        1);
    return;
  }
  TXT.NUM = FORMAT(RES.EMP.value(), "@N6_");
  // Each later test that holds replaces the code of an earlier one.
  if (excepcion) TXT.CODIGO = SUB(RES.EXCEPCION[1].view(), 2, 3);
  if (retardo) TXT.CODIGO = "005";
  if (anticipo) TXT.CODIGO = "006";
  if (falta) TXT.CODIGO = "002";
  agrega();
}

// A file with a line missing must not pass for complete: the first failure ends the writing.
void InterfaseANoi::agrega() {
  if (archivo_.failed() || archivo_.append(TXT.image())) return;
  archivo_.fail("INTERFASEANOI", "ProcesaRegistro", "Error al escribir en INCIDENCIAS.TXT: " + ERROR());
}

void InterfaseANoi::run() {
  FileOrderSource fuente(files::RESUMEN, "RESUMEN");
  ProcessMember m;
  m.title = "Processing Records";
  m.source = &fuente;
  m.prepare = [this](ProcessRun&) { return creaArchivoEnData(archivo_, "INCIDENCIAS.TXT", "INTERFASEANOI"); };
  m.openFiles = [](ProcessRun&) { USEFILE(files::RESUMEN, RESUMEN_USED); };
  m.takeRecord = [this](ProcessRun&) { conCadaRegistro(); };
  m.closeFiles = [](ProcessRun&) { RELEASEFILE(files::RESUMEN, RESUMEN_USED); };
  m.closing = [this](ProcessRun&) {
    archivo_.finish("INTERFASEANOI", "CierraArchivo", "Error al cerrar INCIDENCIAS.TXT: ");
  };
  PROCESS(m);
}

}  // namespace

void INTERFASEANOI() {
  InterfaseANoi p;
  p.run();
}

}  // namespace tq
