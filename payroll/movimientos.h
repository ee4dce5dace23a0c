// The incidence adjustment screens over REGMOV and the printed list of every movement.
#pragma once

namespace tq {

// "Lista de Movimientos": the movements of one type, by employee or by type, with the
// employee lookup that limits the first tab. Answers GlobalRequest 4 as a lookup.
void BROWSEMOVIMIENTOS();
// The form over one movement (GlobalRequest 1, 2 or 3 from the list). A movement added here is
// always an absence ("FAL"); only the adjusted absence or minutes and the justification change.
void UPDATEMOVIMIENTOS();
// "Report the REGMOV File": every movement in employee order, then the print preview.
void REPORTEDEINCIDENCIAS();

}  // namespace tq
