// The tools menus, the file wipe, the viewers and the about box.
#pragma once
#include <string_view>

#include "runtime/ui/window.h"
#include "shell/menuwindow.h"

namespace tq {

// "Utilerias..": the log, the INI file, import/export, file maintenance and the processes.
void TOOLS();
// File maintenance: empties the employee file or the whole system.
void TOOLS_ARCHIVOS();
// The employee import and export and the movement import.
void TOOLS_IMPORTA_EXPORTA();

// The declarations of the three menus (tests read them).
MenuWindowDecl toolsDecl();
MenuWindowDecl toolsArchivosDecl();
MenuWindowDecl toolsImportaExportaDecl();

// Asks "BORRAR los registros del ARCHIVO" showing ARCHIVO, then empties what it names:
// "EMPLEADO" the employee file; "¿Desea iniciar el sistema?" the employee file and the four files
// of the attendance run; any other text nothing.
void INICIASISTEMA(std::string_view ARCHIVO);
// Its confirmation window.
enum : int { INICIASISTEMA_ARCHIVO = 1,
             INICIASISTEMA_OK,
             INICIASISTEMA_CANCEL };
WindowDef iniciaSistemaWindow();

// The text of the "INICIA Sistema" button's call.
extern const char* const INICIA_SISTEMA_PREGUNTA;

// Viewers: the log, the INI file and the NOI interface file in the text viewer; each returns
// once the viewer has started.
void MUESTRABITACORA();
void MUESTRAINI();
void MUESTRANOI();

// The about box: closes by itself 20 seconds after it opens.
void SPLASHVERSION();
enum : int { SPLASH_IMAGE = 1,
             SPLASH_PRODUCTO,
             SPLASH_VERSION,
             SPLASH_SISTEMAS,
             SPLASH_NOI,
             SPLASH_SAP,
             SPLASH_NOMIPAQ };
WindowDef splashWindow();

}  // namespace tq
