// The clock-database menu and the run of the batch file that sets up its data source.
#include "clockdb/clockdb.h"
#include "clockdb/tables.h"
#include "runtime/core/error.h"
#include "runtime/files/share.h"
#include "runtime/os/run.h"
#include "runtime/ui/boxes.h"
#include "runtime/ui/thread.h"
#include "shell/menuwindow.h"
#include "runtime/core/literal.h"

namespace tq {

namespace {

void startUsers() { START(BROWSEUSERS, 25000, "BROWSEUSERS"); }
void startDepartments() { START(BROWSEDEPARTMENTS, 25000, "BROWSEDEPARTMENTS"); }

const MenuWindowDecl& attMenu() {
  static const MenuWindowDecl d{"Interfase al Programa de Asistencia ATT",
                                {
                                    {"Horarios", BROWSESCHCLASS, "horario_icon.GIF"},
                                    {"Usuarios", startUsers, "users_att.gif"},
                                    {"Base Datos", EJECUTAODBC, "OBDC_icon.gif"},
                                    {"Departamentos", startDepartments},
                                    {"Actualiza Nombre Corto", PROCACTNOMCORTOBD, "Corto.JPG"},
                                    exitButton(),
                                }};
  return d;
}

}  // namespace

void EJECUTAODBC() { (void)RUN("odbc.bat", true); }

void ATT_MENU() {
  // The connection test. A list on another thread that holds USERINFO open has just shown that
  // the data source works; the table stays open for it.
  OPEN(files::USERINFO, files::SharedRead);
  const bool heldByOthers = ERRORCODE() == FileAlreadyOpenErr;
  if (!heldByOthers && !ERROR().empty()) {
    MESSAGE("No se ha de definido el acceso a la base de datos por medio del ODBC");
    EJECUTAODBC();
    MESSAGE(
        "Para hacer válida la última definición, sería necesario salir de esta aplicación y entrar "_t
        "de nuevo"_t);
    return;
  }
  if (!heldByOthers) CLOSE(files::USERINFO);
  MENUWINDOW(attMenu());
}

}  // namespace tq
