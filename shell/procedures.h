// The procedures the frame and the tools menus start. Each area declares its own procedures in
// its own headers too.
#pragma once

namespace tq {

// Started from the frame's menu bar.
void BROWSEEMPLEADO();
void GENERAREGMOV();
void BROWSEMOVIMIENTOS();
void GENERAREPMENS();
void REPORTMENSUALFALTAS();
void REPORTMENSUALRETARDOS();
void REPORTMENSUALTIEMPOEXTRA();
void ARCHIVODETIEMPOEXTRA();
void ARCHIVODEFALTAS();
void REPORTEDEINCIDENCIAS();
void REPMENS();  // the report procedure; the data file is files::REPMENS
void PROCMOVIMIENTOS2();
void PROCREPORTS();
void QUESTRA();
void INTERFASEANOI();
void BROWSEGENERALES();
void PROCUPDCHECKINOUT();
void BROWSECONCEPTOS();
void ACTUALIZAPARAMETROS();
void CREANOMINA();
void PROCESSCHECKINOUT_2011();

// Started from the frame's tool bar.
void REPORTTARJETAS();
void REPORTRESUMENTARJETAS2();
void REPORTPRENOMINA();
void BROWSEPRENOMINA();
void NOI();
void BROWSERESUMEN2();
void REPORTMIRAVEL();
void ATT_MENU();

// Started from the tools menus.
void TOOLS_PROCESOS();
void EXPORTAEMPLEADOS();
void IMPORTAMOVIMIENTOS();
void IMPORTAEMPLEADOS();

// The attendance run, called by start-up and by the processes menu.
void POLEO();

}  // namespace tq
