// The attendance run.
#include "attendance/poleo.h"

#include <string>

#include "attendance/stepcommon.h"
#include "attendance/steps2.h"
#include "data/globals.h"
#include "runtime/os/ini.h"
#include "runtime/ui/backend.h"
#include "runtime/ui/window.h"
#include "shell/log.h"
#include "runtime/core/literal.h"

namespace tq {
namespace {

// LINEA1 is 1 and the rest count up from it, so SI is 3 and NO is 4; confirma compares w.field()
// with these two.
enum : int { LINEA1 = 1,
             LINEA2,
             SI,
             NO };

// "Si" answers "OK", "No" "CA"; closing the window leaves the blank it started with.
std::string confirma() {
  // The blank is neither "OK" nor "CA". POLEO goes on only with "OK", so a closed window, or a run
  // with no backend, counts as a cancel.
  String<2> respuesta(" ");
  if (!backend()) return respuesta.str();
  Window w(ui::dialog("¿Procesar la última información generada con el módulo de Reporte?"_t, {0, 0, 200, 60})
               .centered()
               .add(ui::string(LINEA1, "¿Procesa la última información"_t, {10, 8, 180, 10}).centered())
               .add(ui::string(LINEA2, "que genero con el Reporte?", {10, 20, 180, 10}).centered())
               .add(ui::button(SI, "Si", {45, 38, 45, 14}).isDefault())
               .add(ui::button(NO, "No", {110, 38, 45, 14})));
  w.open();
  while (w.accept()) {
    if (w.event() != Event::Accepted) continue;
    if (w.field() == SI) {
      respuesta = "OK";
      w.close();
    } else if (w.field() == NO) {
      respuesta = "CA";
      w.close();
    }
  }
  return respuesta.str();
}

// The switches default to "N" when read, so a key left out of the INI file leaves its step off.
bool on(const String<1>& s) { return s == "S"; }

void cancelado() {
  W("POLEO", "CANCELADO el PROCESO", " ", 0);
  W("POLEO", "Termina", " ", 0);
  W(" ", " ", " ", 0);
}

bool ok() { return GLO.STATUS.clip() == "OK"; }

// A step run only when its switch is on; the line is logged either way.
void opcional(const char* rutina, const String<1>& sw, void (*step)()) {
  W("POLEO", std::string(rutina) + sw.str(), " ", 0);
  if (on(sw)) step();
}

}  // namespace

void POLEO() {
  // The boxes of failures met item by item come once, when the run ends however it ends.
  beginRunBoxes();
  // The destructor covers each return below, so the depth raised by beginRunBoxes is lowered once
  // on all paths.
  struct Shown {
    ~Shown() { endRunBoxes(); }
  } shown;
  W(" ", " ", " ", 0);
  W("POLEO", "Inicia", " ", 0);
  if (confirma() != "OK") {
    cancelado();
    return;
  }
  // An empty period has its start after its end, so the first dated line of step 1 replaces both.
  // A line dated 80000 is below 2994626 and above 0, and gives 80000 to 80000.
  GLO.FECINI = PERIODO_INICIO_VACIO;
  GLO.FECFIN = 0;

  auto lee = [](const char* key) { return String<30>(GETINI("Parameters", key, "N", INI_FILE)); };
  String<1> sumaTETriple = lee("SumaTETripleALosSinHorario");
  W("POLEO", "Lee parametros INI", "SumaTETripleALosSinHorario = " + sumaTETriple.str(), 0);
  String<1> redondeaTotales = lee("RedondeaTiempoExtraTotales");
  W("POLEO", "Lee parametros INI", "RedondeaTiempoExtraTotales = " + redondeaTotales.str(), 0);
  String<1> restaTT = lee("RestaaTTChecadasFH");
  W("POLEO", "Lee parametros INI", "RestaaTTChecadasFH      = " + restaTT.str(), 0);
  String<1> sumaTT = lee("SumaTTConChecadasFH");
  W("POLEO", "Lee parametros INI", "SumaTTConChecadasFH     = " + sumaTT.str(), 0);
  // This switch and ENNOMBRETIENECVEEMP go to GLO because grabaRegistro of step 1 reads them
  // there; they must be set before PROCESARESUMEN runs.
  GLO.SUMAENTRADAATE = String<1>(lee("SumaEntradaaTE"));
  W("POLEO", "Lee parametros INI", "Glo:SumaEntradaaTE      = " + GLO.SUMAENTRADAATE.str(), 0);
  GLO.ENNOMBRETIENECVEEMP = lee("EnNombreTieneCveEmp").clip();
  W("POLEO", "Lee parametros INI", "Glo:EnNombreTieneCveEmp = " + GLO.ENNOMBRETIENECVEEMP.str(), 0);
  GLO.TETRIPLEACOMPENSA = String<1>(lee("TETripleaCompensa"));
  W("POLEO", "Lee parametros INI", "Glo:TETripleaCompensa = " + GLO.TETRIPLEACOMPENSA.str(), 0);

  PROCESARESUMEN();
  // A failure here is also logged as a cancelled run; the later checks just return, with no
  // closing lines from POLEO.
  if (!ok()) {
    cancelado();
    return;
  }
  PROCESACINCOUT();
  if (!ok()) return;
  CARGACINOUT();
  if (!ok()) return;

  // With the switch off the step does not touch GLO.STATUS, so the check that follows sees the
  // "OK" of the step before.
  opcional("RestaaTTChecadasFH = ", restaTT, RESTATTCHECADASFH);
  if (!ok()) return;
  opcional("SumaTTConChecadasFH = ", sumaTT, SUMATTCONCHECADASFH);
  if (!ok()) return;
  opcional("SumaTETripleALosSinHorario = ", sumaTETriple, SUMATETRIPLEALOSSINHORARIO);
  if (!ok()) return;
  MAKEPRENOMINA();
  if (!ok()) return;
  SUBEEXCEPCIONES();
  if (!ok()) return;
  opcional("RedondeaTiempoExtraTotales = ", redondeaTotales, REDONDEATIEMPOEXTRATOTALES);
  if (!ok()) return;

  W("POLEO", " ", "Glo:FecIni = " + shortDate(GLO.FECINI), 0);
  W("POLEO", " ", "Glo:FecFin = " + shortDate(GLO.FECFIN), 0);
}

}  // namespace tq
