// The attendance run: POLEO and its first three steps.
#pragma once

#include "data/globals.h"

namespace tq {

// Asks for confirmation, reads the run switches of [Parameters] and runs the steps in order,
// stopping at the first one that leaves GLO.STATUS other than "OK".
void POLEO();

// Step 1: "RESUMEN.CSV" into RESUMEN (and new employees into EMPLEADO), the period into GENERALES.
void PROCESARESUMEN();
// Step 2: "CHECADAS.CSV": the out-of-schedule punches into CINOUT.
void PROCESACINCOUT();
// Step 3: the punches of CINOUT into the eight RES:INVALIDOS slots of their day records.
void CARGACINOUT();

}  // namespace tq
