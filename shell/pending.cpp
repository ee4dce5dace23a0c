// Procedures that are not built yet. Each stub only tells the user so; whoever builds one of
// them deletes its line here (the linker refuses two definitions), and NOTYET goes with the last.
#include "runtime/ui/boxes.h"
#include "shell/procedures.h"

namespace tq {

void NOTYET() { MESSAGE("Esta opci\xF3n a\xFAn no est\xE1 disponible"); }

void BROWSEEMPLEADO() { NOTYET(); }
void BROWSEMOVIMIENTOS() { NOTYET(); }
void GENERAREPMENS() { NOTYET(); }
void REPORTMENSUALFALTAS() { NOTYET(); }
void REPORTMENSUALRETARDOS() { NOTYET(); }
void REPORTMENSUALTIEMPOEXTRA() { NOTYET(); }
void ARCHIVODETIEMPOEXTRA() { NOTYET(); }
void ARCHIVODEFALTAS() { NOTYET(); }
void REPORTEDEINCIDENCIAS() { NOTYET(); }
void REPMENS() { NOTYET(); }
void QUESTRA() { NOTYET(); }
void INTERFASEANOI() { NOTYET(); }
void BROWSEGENERALES() { NOTYET(); }
void PROCUPDCHECKINOUT() { NOTYET(); }
void BROWSECONCEPTOS() { NOTYET(); }
void ACTUALIZAPARAMETROS() { NOTYET(); }
void CREANOMINA() { NOTYET(); }
void PROCESSCHECKINOUT_2011() { NOTYET(); }

void REPORTTARJETAS() { NOTYET(); }
void REPORTRESUMENTARJETAS2() { NOTYET(); }
void REPORTPRENOMINA() { NOTYET(); }
void BROWSEPRENOMINA() { NOTYET(); }
void BROWSERESUMEN2() { NOTYET(); }
void REPORTMIRAVEL() { NOTYET(); }
void ATT_MENU() { NOTYET(); }

void EXPORTAEMPLEADOS() { NOTYET(); }
void IMPORTAMOVIMIENTOS() { NOTYET(); }
void IMPORTAEMPLEADOS() { NOTYET(); }

}  // namespace tq
