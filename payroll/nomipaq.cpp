// "NOMINA.TXT" for NOMIPAQ: per employee of PRENOM a header line with its number and the same
// detail line, each 130 characters.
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
#include "runtime/core/text.h"
#include "runtime/files/ascii.h"
#include "runtime/ui/boxes.h"
#include "shell/log.h"

namespace tq {

namespace {
using namespace payroll;

// The largest employee number the six digits of the header hold.
constexpr std::int64_t NOM_EMP_MAXIMO = 999999;

// "E", seven blanks, the number as six digits with leading zeros.
std::string encabezado(Dec emp) {
  String<NOMINA_RECORD_SIZE> linea("E       " + FORMAT(emp, "@P######P"));
  return linea.str();
}

// Four fields of 2, 21, 24 and 2 characters: "D ", " 2", "Semanal", " 5".
std::string detalle() {
  String<2> a("D ");
  String<21> b(" 2");
  String<24> c("Semanal");
  String<2> d(" 5");
  String<NOMINA_RECORD_SIZE> linea(a.str() + b.str() + c.str() + d.str());
  return linea.str();
}

class CreaNomina {
 public:
  void run();

 private:
  void abreDatos();
  void liberaDatos();
  void conCadaRegistro();

  payroll::InterfaceFile archivo_{NOMINA_RECORD_SIZE};
};

void CreaNomina::abreDatos() {
  USEFILE(files::CONCEPTOS, CONCEPTOS_USED);
  USEFILE(files::PRENOM, PRENOM_USED);
}

void CreaNomina::liberaDatos() {
  RELEASEFILE(files::CONCEPTOS, CONCEPTOS_USED);
  RELEASEFILE(files::PRENOM, PRENOM_USED);
}

void CreaNomina::conCadaRegistro() {
  std::int64_t emp = PRE.EMP.raw();
  if (emp < 0 || emp > NOM_EMP_MAXIMO) {
    // A number cut to six digits would pay another employee: this one gets no lines.
    W("CREANOMINA", "ProcesaRegistro",
      "PRE:EMP = " + numberText(PRE.EMP) + " no cabe en 6 posiciones de NOMINA.TXT. No se graban sus registros", 1);
    return;
  }
  // After a failed line nothing more is written: the file would be incomplete.
  if (archivo_.failed()) return;
  if (!archivo_.append(encabezado(PRE.EMP.value()))) {
    archivo_.fail("CREANOMINA", "ProcesaRegistro", "Error al escribir en ENCABEZADO: " + ERROR());
    return;
  }
  if (!archivo_.append(detalle()))
    archivo_.fail("CREANOMINA", "ProcesaRegistro", "Error al escribir en DETALLE: " + ERROR());
}

void CreaNomina::run() {
  FileOrderSource fuente(files::PRENOM, "PRENOM");
  ProcessMember m;
  m.title = "Processing Records";
  m.source = &fuente;
  // OPENFILES, its own: the data files first, then the output file.
  m.prepare = [this](ProcessRun&) {
    abreDatos();
    if (creaArchivoEnData(archivo_, "NOMINA.TXT", "CREANOMINA")) return true;
    liberaDatos();
    return false;
  };
  m.takeRecord = [this](ProcessRun&) { conCadaRegistro(); };
  m.closeFiles = [this](ProcessRun&) { liberaDatos(); };
  m.closing = [this](ProcessRun&) {
    archivo_.finish("CREANOMINA", "CierraArchivo", "Error al cerrar NOMINA.TXT: ");
  };
  PROCESS(m);
}

}  // namespace

void CREANOMINA() {
  CreaNomina p;
  p.run();
}

}  // namespace tq
