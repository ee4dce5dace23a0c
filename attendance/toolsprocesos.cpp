// The processes menu of the tools: the attendance run on demand.
#include "attendance/poleo.h"
#include "shell/menuwindow.h"
#include "shell/procedures.h"

namespace tq {

void TOOLS_PROCESOS() {
  MENUWINDOW({"H E R R A M I E N T A S - PROCESOS", {{"Procesa POLEO", POLEO}, exitButton()}});
}

}  // namespace tq
