/*
 * Holds the one shared set of program globals, derives the data file names from the folder in
 * GLO.FIL and resets the start-up values.
 */
#include "data/globals.h"

#include "runtime/core/strfun.h"

namespace tq {

Globals GLO;

void buildFileNames() {
  std::string fil = CLIP(LEFT(GLO.FIL.str()));
  GLO.GENERALES = fil + "\\GENERALE.DB";
  GLO.EMPLEADO = fil + "\\EMPLEADO.DB";
  GLO.EMPLEADO0 = fil + "\\EMPLEADO0.DB";
  GLO.RESUMEN = fil + "\\RESUMEN.DB";
  GLO.PRENOM = fil + "\\PRENOM.DB";
  GLO.REGMOV = fil + "\\REGMOV.DB";
}

void clearGlobals() {
  // These ten share one type and fit one loop; the texts below differ in length, so each needs its
  // own call.
  for (auto* t : {&GLO.DIR, &GLO.FIL, &GLO.DAT, &GLO.LOG, &GLO.GENERALES, &GLO.EMPLEADO, &GLO.EMPLEADO0, &GLO.RESUMEN,
                  &GLO.PRENOM, &GLO.REGMOV})
    t->clear();
  GLO.VERSIONTQ.clear();
  GLO.FORMATOFECHA.clear();
  GLO.RFC.clear();
  GLO.RAZONSOCIAL.clear();
  GLO.DIR1.clear();
  GLO.DIR2.clear();
  GLO.CP.clear();
  GLO.CIUDAD.clear();
  GLO.ESTADO.clear();
  GLO.FECINI = 0;
  GLO.FECFIN = 0;
}

}  // namespace tq
