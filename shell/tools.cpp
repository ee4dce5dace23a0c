/*
 * Declares the tools menus as data for MENUWINDOW() and implements what their buttons start here:
 * emptying data files after a confirmation, and opening text files in a viewer. The emptying goes
 * from the menu through INICIASISTEMA(), which asks the user, replaces the files and logs the
 * steps. The text a menu button passes is both what the user sees in the question and what selects
 * the files. The about box runs its own event loop and closes itself on a timer.
 */
#include "shell/tools.h"

#include <string>

#include "data/dictionary.h"
#include "data/globals.h"
#include "runtime/core/error.h"
#include "runtime/core/strfun.h"
#include "runtime/os/run.h"
#include "runtime/ui/boxes.h"
#include "runtime/ui/thread.h"
#include "shell/images.h"
#include "shell/log.h"
#include "shell/procedures.h"
#include "shell/version.h"
#include "runtime/core/literal.h"

namespace tq {

// Shown to the user and also compared in INICIASISTEMA() to choose the full reset, so the menu and
// the comparison must share this one constant. Its 26 characters fit the 30 of the dialog's field.
const char* const INICIA_SISTEMA_PREGUNTA = "¿Desea iniciar el sistema?"_t;

// ---- the menus -------------------------------------------------------------------------------

MenuWindowDecl toolsDecl() {
  return {"H E R R A M I E N T A S",
          {{"Bitácora"_t, MUESTRABITACORA},
           {"Archivo INI", MUESTRAINI},
           {"Exportación / Importación"_t, TOOLS_IMPORTA_EXPORTA},
           {"Mantenimiento de Archivos", TOOLS_ARCHIVOS},
           {"P r o c e s o s", TOOLS_PROCESOS},
           exitButton()}};
}

// The exit button stands fourth, so it gets control number 13 and "INICIA Sistema" below it gets
// 14. The lambdas capture nothing, which lets them convert to the plain function pointer a
// MenuButton holds.
MenuWindowDecl toolsArchivosDecl() {
  return {"H E R R A M I E N T A S - MANTENIMIENTO A ARCHIVOS",
          {{"BORRA Empleados", [] { INICIASISTEMA("EMPLEADO"); }},
           {"BORRA Departamentos", [] { INICIASISTEMA("DEPARTAMENTO"); }},
           {"Archivo NOI", MUESTRANOI},
           exitButton(),
           {"INICIA Sistema", [] { INICIASISTEMA(INICIA_SISTEMA_PREGUNTA); }}}};
}

MenuWindowDecl toolsImportaExportaDecl() {
  return {"H E R R A M I E N T A S - IMPORTA/EXPORTA",
          {{"Exporta EMPLEADOS", EXPORTAEMPLEADOS},
           {"Importa MOVIMIENTOS", IMPORTAMOVIMIENTOS},
           exitButton(),
           {"Importa EMPLEADOS", IMPORTAEMPLEADOS}}};
}

// Each menu runs on its caller's thread, so a submenu holds the menu it was opened from until it
// closes.
void TOOLS() { MENUWINDOW(toolsDecl()); }
void TOOLS_ARCHIVOS() { MENUWINDOW(toolsArchivosDecl()); }
void TOOLS_IMPORTA_EXPORTA() { MENUWINDOW(toolsImportaExportaDecl()); }

// ---- INICIASISTEMA ---------------------------------------------------------------------------

WindowDef iniciaSistemaWindow() {
  return ui::dialog("BORRAR los registros del ARCHIVO", {0, 0, 170, 62})
      .centered()
      .add(ui::string(INICIASISTEMA_ARCHIVO, "", {10, 10, 150, 10}).picture("@s30").named("ARCHIVO"))
      .add(ui::button(INICIASISTEMA_OK, "OK", {30, 36, 50, 15}).isDefault())
      .add(ui::button(INICIASISTEMA_CANCEL, "Cancel", {90, 36, 50, 15}));
}

namespace {

// The user's answer: only OK goes on; Cancel and the close box both cancel.
bool confirmed(std::string_view ARCHIVO) {
  // This copy, limited to 30 characters, only feeds the dialog; INICIASISTEMA() compares the
  // caller's own text.
  String<30> archivo(ARCHIVO);
  Window w(iniciaSistemaWindow());
  w.use(INICIASISTEMA_ARCHIVO, archivo);
  // Stays false unless OK is accepted, so every other way of closing leaves the files alone.
  bool ok = false;
  w.open();
  while (w.accept()) {
    switch (w.event()) {
      case Event::OpenWindow: w.select(INICIASISTEMA_OK); break;
      case Event::Accepted:
        if (w.field() == INICIASISTEMA_OK) {
          ok = true;
          w.post(Event::CloseWindow);
        } else if (w.field() == INICIASISTEMA_CANCEL) {
          w.post(Event::CloseWindow);
        }
        break;
      default: break;
    }
  }
  return ok;
}

// Replaces the file by an empty one. A file that is not there counts as removed.
bool startEmpty(files::File& f) {
  f.remove();
  if (ERRORCODE() != NoError && ERRORCODE() != FileNotFoundErr) return false;
  f.create();
  // The error state is left as create() or remove() set it, and callers read ERROR() for their
  // message.
  return ERRORCODE() == NoError;
}

}  // namespace

// Empties the employee file or, for the full reset, five files. Trailing blanks in the name are
// ignored. A refused question returns early, so the log then has the INICIA line without a TERMINA
// line.
void INICIASISTEMA(std::string_view ARCHIVO) {
  W("IniciaSistema", "INICIA", " ", 0);
  if (!confirmed(ARCHIVO)) return;
  const std::string archivo = CLIP(ARCHIVO);
  if (archivo == "EMPLEADO") {
    if (!startEmpty(files::EMPLEADO))
      MESSAGE("Error al Borrar EMPLEADO. " + CLIP(ERROR()));
    else
      W("IniciaSistema", "Process Code", "La información del archivo de: EMPLEADO ha sido borrada"_t, 2);
  } else if (archivo == INICIA_SISTEMA_PREGUNTA) {
    struct Target {
      const char* label;
      files::File* file;
    };
    // Each file is handled on its own: a failure is shown and the loop goes on with the next.
    // GENERALES is not in the list, so the company data survives the reset.
    for (const Target& t : {Target{"EMPLEADO", &files::EMPLEADO}, Target{"RESUMEN", &files::RESUMEN},
                            Target{"CINOUT", &files::CINOUT}, Target{"PRENOM", &files::PRENOM},
                            Target{"EXCEPCION", &files::EXCEPCION}}) {
      if (!startEmpty(*t.file))
        MESSAGE(std::string("Error al Borrar ") + t.label + ". " + CLIP(ERROR()));
      else
        W("IniciaSistema", "Process Code", std::string("La información del archivo de: "_t) + t.label + " se ha INICIADO", 0);
    }
    W("IniciaSistema", "Process Code", "Se ha INICIADO la información del sistema de PRE-Nomina"_t, 2);
  }
  W("IniciaSistema", "TERMINA", " ", 0);
}

// ---- viewers ---------------------------------------------------------------------------------

namespace {
// The viewer reports a missing file itself; only a viewer that cannot start is told here.
void view(const std::string& command) {
  // A negative result means the viewer did not start; runError() gives the reason.
  if (RUN(command) < 0) MESSAGE("No se pudo abrir el visor de textos: " + runError());
}
}  // namespace

// Opens the log of the current run, since MAIN() empties it at each start.
void MUESTRABITACORA() { view("notepad.exe " + GLO.LOG.str()); }
void MUESTRAINI() { view("notepad.exe ORTAVEL.INI"); }
void MUESTRANOI() { view("notepad.exe " + GLO.DAT.str() + "\\NOI.DAT"); }

// ---- the about box ---------------------------------------------------------------------------

WindowDef splashWindow() {
  return ui::window(std::string("Acerca de ") + PRODUCT_NAME, {0, 0, 200, 110})
      .centered()
      .modal()
      .timer(2000)
      .icon(programImage("clock.ico"))
      .add(ui::image(SPLASH_IMAGE, programImage("splash.JPG"), {10, 10, 64, 64}))
      .add(ui::string(SPLASH_PRODUCTO, PRODUCT_NAME, {84, 12, 110, 12}).named("PRODUCTO"))
      .add(ui::string(SPLASH_VERSION, std::string("Versión "_t) + PRODUCT_VERSION, {84, 26, 110, 10}).named("VERSION"))
      .add(ui::string(SPLASH_SISTEMAS, "Asistencia y pre-nómina para:"_t, {84, 44, 110, 10}))
      .add(ui::string(SPLASH_NOI, "NOI", {90, 56, 100, 10}))
      .add(ui::string(SPLASH_SAP, "SAP", {90, 67, 100, 10}))
      .add(ui::string(SPLASH_NOMIPAQ, "NOMIPAQ", {90, 78, 100, 10}));
}

// Closes at the first Timer event or when the user closes it, whichever comes first. Posting
// CloseWindow lets accept() end the loop in the usual way.
void SPLASHVERSION() {
  Window w(splashWindow());
  bool initialized = false;
  w.open();
  while (w.accept()) {
    switch (w.event()) {
      case Event::OpenWindow:
        if (!initialized) {
          w.display();
          initialized = true;
        }
        break;
      case Event::GainFocus: w.display(); break;
      case Event::Rejected:
        BEEP();
        w.display(w.field());
        w.select(w.field());
        break;
      case Event::Timer: w.post(Event::CloseWindow); break;
      default: break;
    }
  }
}

}  // namespace tq
