// Start-up and the application frame.
#include "shell/main.h"

#include <string>

#include "data/dictionary.h"
#include "data/globals.h"
#include "data/openfile.h"
#include "runtime/core/error.h"
#include "runtime/core/strfun.h"
#include "runtime/files/share.h"
#include "runtime/os/ini.h"
#include "runtime/ui/boxes.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/thread.h"
#include "shell/appframe.h"
#include "shell/conversion.h"
#include "shell/images.h"
#include "shell/log.h"
#include "shell/procedures.h"
#include "shell/tools.h"
#include "shell/version.h"
#include "runtime/core/literal.h"

namespace tq {

// ---- the frame ---------------------------------------------------------------------------------

WindowDef APPFRAME() {
  using ui::item;
  using ui::separator;
  using ui::submenu;
  // programImage() gives back a name it doesn't know unchanged, so a misspelled picture name
  // raises no error here.
  WindowDef def = ui::frame(PRODUCT_NAME, {0, 0, 480, 300}).icon(programImage("clock.ico")).resizable();
  // Each item's number is the key runFrame() looks up in kActions. An item added here without a
  // row there can be chosen but does nothing.
  def.menu({
      item(PRINTSETUP, "Impresora", "Setup printer"),
      submenu("&Catalogos", {item(BROWSEEMPLEADO_ITEM, "EMPLEADOs", "Browse EMPLEADO")}),
      submenu("VELTRA",
              {item(ZULMARITEM24, "Genera Incidencias"), item(ZULMARBROWSEMOVIMIENTOS, "Ajusta de Incidencias"),
               separator(), item(ZULMARITEM25, "Genera Reportes Mensuales"), separator(),
               item(ZULMARREPORTMENSUALDEFALTAS, "Reporte Mensual de Faltas"),
               item(ZULMARREPORTEMENSUALDERETARDOS, "Reporte Mensual de Retardos"),
               item(ZULMARREPORTEMENSUALDETIEMPOEXTRA, "Reporte Mensual de Tiempo Extra"), separator(),
               item(ZULMARITEM262, "ArchivodeTiempoExtra"), item(ZULMARARCHIVODEFALTAS, "ArchivodeFaltas"),
               submenu("EXTRAS", {item(ZULMARITEM26, "Reporte de Incidencias"), item(ZULMARREPMENS, "RepMens"),
                                  item(ZULMARPROCMOVIMIENTOS, "ProcMovimientos2"), item(ZULMARITEM15, "ProcReports")})}),
      submenu("&Utilerias",
              {item(UTILERIASITEM23, "Usuarios (Antes)"), item(UTILERIASITEM26, "INTERFASE (QUESTRA)"),
               item(ITEM17, "INTERFASE A NOI (DEMO)"), separator(), item(UTILERIASGENERALES, "Generales"),
               item(UTILERIASPROCUPDCHECKINOUT, "ProcUpdCHECKINOUT")}),
      submenu("NOMIPAQ", {item(NOMIPAQCONCEPTOS, "Conceptos"), item(NOMIPAQPARAMETROS, "Parametros"),
                          item(NOMIPAQITEM28, "Nomina")}),
      submenu("QZ", {item(QZQZ, "QZ")}),
      item(ACERCADE, "Acerca de"),
  });
  // The tool bar, left to right; positions are within the bar.
  int x = 2;
  // Adds a 20-wide button at x and moves x on by 22, leaving a gap of 2: the first three icons
  // stand at 2, 24 and 46. x is captured by reference, so the order of the calls below is the
  // order on the bar. An empty tip sets none.
  auto icon = [&](int id, const char* name, const char* image, const char* tip) {
    ControlDef c = ui::button(id, "", {x, 2, 20, 18}).icon(programImage(image)).named(name).inToolbar();
    if (*tip) c.tip(tip);
    x += 22;
    return c;
  };
  // Same running x, with the caption's own width: "Registro" starts at 68 and is 36 wide, so "NOI"
  // starts at 106.
  auto text = [&](int id, const char* name, const char* caption, int width) {
    ControlDef c = ui::button(id, caption, {x, 2, width, 18}).named(name).inToolbar();
    x += width + 2;
    return c;
  };
  def.add(icon(BUTTON7, "BUTTON7", "Persona.JPG", "TARJETAS de asistencia"));
  def.add(icon(BUTTON11, "BUTTON11", "tarjetas.JPG", "LISTADO de asistencia"));
  def.add(icon(BUTTON7_2, "BUTTON7:2", "RepRes.JPG", "Pre-Nómina"_t));
  def.add(text(BUTTON12, "BUTTON12", "Registro", 36));
  def.add(text(BUTTON9_2, "BUTTON9:2", "NOI", 24));
  def.add(icon(BUTTON4, "BUTTON4", "Resumen.JPG", "CONSULTA detalle de Asistencia"));
  // The "Miravel" report is not offered: its button is disabled and hidden.
  def.add(ui::button(BUTTON14, "Miravel", {x, 2, 34, 18}).named("BUTTON14").inToolbar().disabled().hidden());
  // The hidden button above took x without moving it, so this one stands at the same 154 and the
  // bar shows no hole.
  def.add(icon(BUTTON5, "BUTTON5", "Clientes.ICO", "EMPLEADOS"));
  def.add(icon(BUTTON13_2, "BUTTON13:2", "att.GIF", ""));
  def.add(text(BUTTON13, "BUTTON13", "Utilerias..", 44));
  // BUTTON3 has no row in kActions; runFrame() handles it before the lookup because it closes the
  // frame.
  def.add(icon(BUTTON3, "BUTTON3", "salida.JPG", "SALIDA"));
  return def;
}

namespace {
// Wraps the dialog in a function without parameters or result, the form a table row calls.
void printerSetup() { PRINTERDIALOG(); }

// One row per menu item or tool-bar button. A row with a stack and a name goes through START; a
// row without them is called directly, and the frame's event loop stands still until it returns. A
// null procedure makes the control do nothing. BROWSEEMPLEADO has two rows because the menu and
// the tool bar give it different stack sizes.
const FrameAction kActions[] = {
    {PRINTSETUP, printerSetup},
    {BROWSEEMPLEADO_ITEM, BROWSEEMPLEADO, STACK_BROWSEEMPLEADO_MENU, "BROWSEEMPLEADO"},
    {ZULMARITEM24, GENERAREGMOV},
    {ZULMARBROWSEMOVIMIENTOS, BROWSEMOVIMIENTOS},
    {ZULMARITEM25, GENERAREPMENS},
    {ZULMARREPORTMENSUALDEFALTAS, REPORTMENSUALFALTAS},
    {ZULMARREPORTEMENSUALDERETARDOS, REPORTMENSUALRETARDOS},
    {ZULMARREPORTEMENSUALDETIEMPOEXTRA, REPORTMENSUALTIEMPOEXTRA},
    {ZULMARITEM262, ARCHIVODETIEMPOEXTRA},
    {ZULMARARCHIVODEFALTAS, ARCHIVODEFALTAS},
    {ZULMARITEM26, REPORTEDEINCIDENCIAS},
    {ZULMARREPMENS, REPMENS},
    {ZULMARPROCMOVIMIENTOS, PROCMOVIMIENTOS2},
    {ZULMARITEM15, PROCREPORTS},
    {UTILERIASITEM23, nullptr},
    {UTILERIASITEM26, QUESTRA},
    {ITEM17, INTERFASEANOI},
    {UTILERIASGENERALES, BROWSEGENERALES},
    {UTILERIASPROCUPDCHECKINOUT, PROCUPDCHECKINOUT},
    {NOMIPAQCONCEPTOS, BROWSECONCEPTOS},
    {NOMIPAQPARAMETROS, ACTUALIZAPARAMETROS},
    {NOMIPAQITEM28, CREANOMINA},
    {QZQZ, PROCESSCHECKINOUT_2011},
    {ACERCADE, SPLASHVERSION},
    {BUTTON7, REPORTTARJETAS, STACK_FROM_TOOLBAR, "REPORTTARJETAS"},
    {BUTTON11, REPORTRESUMENTARJETAS2},
    {BUTTON7_2, REPORTPRENOMINA},
    {BUTTON12, BROWSEPRENOMINA},
    {BUTTON9_2, NOI},
    {BUTTON4, BROWSERESUMEN2, STACK_FROM_TOOLBAR, "BROWSERESUMEN2"},
    {BUTTON14, REPORTMIRAVEL},
    {BUTTON5, BROWSEEMPLEADO, STACK_FROM_TOOLBAR, "BROWSEEMPLEADO"},
    {BUTTON13_2, ATT_MENU},
    {BUTTON13, TOOLS},
};
}  // namespace

// Searches in table order, so with two rows for one control the first would win. The pointer leads
// into the constant table and stays valid for the whole run.
const FrameAction* frameAction(int control) {
  for (const FrameAction& a : kActions)
    if (a.control == control) return &a;
  // Reached for a control without a row, such as BUTTON3; callers must test for null.
  return nullptr;
}

// ---- start-up ----------------------------------------------------------------------------------

namespace {

// The path is relative, so the settings found depend on the folder the program is started in.
const char* const kIni = ".\\ortavel.ini";

// The third argument is the value used when the entry is missing: without AppDat, GLO.DAT becomes
// ".\Data". MAIN() builds the log's path from GLO.DAT, so this has to run before the first log
// line.
void readStartup() {
  GLO.DIR = GETINI("Startup", "AppDir", ".", kIni);
  GLO.FIL = GETINI("Startup", "AppFil", ".", kIni);
  GLO.DAT = GETINI("Startup", "AppDat", ".\\Data", kIni);
  GLO.VERSIONTQ = GETINI("Startup", "VersionTQ", "", kIni);
  GLO.FORMATOFECHA = GETINI("Startup", "FormatoFecha", "d/m/a", kIni);
}

// The "INICIA" line must stay first: it empties the log, so anything logged earlier in the run
// would be lost. It is written like "03/07/25,09:05,INICIA,,", and the blank line after it as
// "03/07/25,09:05,,,".
void logHead() {
  W("INICIA", "", "", 0);
  W(" ", " ", " ", 0);
  W("Main", "Inicia", "** INICIA  Programa **", 0);
  W("Main", "Inicia", "Glo:Dir = " + GLO.DIR.str(), 0);
  W("Main", "Inicia", "Glo:Fil = " + GLO.FIL.str(), 0);
  W("Main", "Inicia", "Glo:Dat = " + GLO.DAT.str(), 0);
  W("Main", "Inicia", "Glo:VersionTQ = " + GLO.VERSIONTQ.str(), 0);
  W("Main", "Inicia", "Glo:FormatoFecha = " + GLO.FORMATOFECHA.str(), 0);
}

// The conversion of an employee file of the previous layout; the program ends after it.
void CONVIERTEANUEVAVERSION() { convertEmployeeFile(); }

// ABREARCHIVOS: false when the program must end before its frame opens. GENERALES stays open
// after a success.
bool ABREARCHIVOS() {
  buildFileNames();
  // Damaged keys are offered the rebuild, as every other open of a data file does.
  auto openOrRebuild = [](files::File& f) {
    // The outcome is left in the error state instead of being returned, so callers must read
    // ERRORCODE() before their next file call. After a rebuild offer the second open decides,
    // whatever the user answered.
    files::OPEN(f, files::SharedRead);
    if (ERRORCODE() != InvalidKeyFileErr) return;
    OFFERKEYREBUILD(f);
    files::OPEN(f, files::SharedRead);
  };
  openOrRebuild(files::GENERALES);
  if (ERRORCODE() != NoError) {
    W("Main", "AbreArchivos", "Error al abrir Generales: " + CLIP(GLO.GENERALES.str()) + " " + CLIP(ERROR()), 2);
    return false;
  }
  W("Main", "AbreArchivos", CLIP(GLO.GENERALES.str()), 0);

  // The employee file is opened only to learn whether it is there and has the current layout; on
  // success it is closed again at once.
  openOrRebuild(files::EMPLEADO);
  switch (ERRORCODE()) {
    case NoError:
      W("Main", "AbreArchivos", CLIP(GLO.EMPLEADO.str()), 0);
      files::CLOSE(files::EMPLEADO);
      break;
    case FileNotFoundErr:
      // A missing employee file does not stop start-up: an empty one is created, and only a failed
      // create ends the program.
      files::CREATE(files::EMPLEADO);
      if (ERRORCODE() != NoError) {
        W("Main", "AbreArchivos", "Error al crear Empleado: " + CLIP(GLO.EMPLEADO.str()) + " " + CLIP(ERROR()), 2);
        // From here on every return of false closes GENERALES first; only a return of true leaves
        // it open, for readCompany().
        files::CLOSE(files::GENERALES);
        return false;
      }
      W("Main", "AbreArchivos",
        "Se ACTUALIZO el archivo de Empleado: " + CLIP(GLO.EMPLEADO.str()) + " " + CLIP(ERROR()), 2);
      break;
    case LayoutChangedErr:
      // The user is told before the conversion starts. Returning false afterwards ends this run,
      // so the converted file is first used at the next start.
      STOP("Convertir de versión anterior a nueva"_t);
      files::CLOSE(files::GENERALES);
      CONVIERTEANUEVAVERSION();
      return false;
    default: {
      const int code = ERRORCODE();
      W("Main", "AbreArchivos",
        "Error al abrir Empleado: " + CLIP(GLO.EMPLEADO.str()) + " (" + std::to_string(code) + ") " + CLIP(ERROR()), 2);
      files::CLOSE(files::GENERALES);
      return false;
    }
  }
  // These two names are only logged; the files are not opened here.
  W("Main", "AbreArchivos", CLIP(GLO.RESUMEN.str()), 0);
  W("Main", "AbreArchivos", CLIP(GLO.PRENOM.str()), 0);
  return true;
}

// The company data of the first record in file order; an empty file leaves the globals blank.
// A record that cannot be read (a sealed record that fails its check was damaged or changed
// outside the program) is told to the user and ends start-up: blank company data would run on.
bool readCompany() {
  GEN = GENERALES_RECORD{};
  // SET without a key followed by NEXT reads the first record in file order.
  files::SET(files::GENERALES);
  files::NEXT(files::GENERALES);
  // The text is taken right after the read, because the later file calls replace the error state;
  // both log lines below use it.
  const std::string readError = CLIP(ERROR());
  // RecordNotAvailableErr only means the file has no record, which is allowed and handled further
  // down.
  if (ERRORCODE() != NoError && ERRORCODE() != RecordNotAvailableErr) {
    W("Main", "Inicia",
      "El archivo de la empresa está dañado o fue modificado fuera del programa: "_t +
          CLIP(GLO.GENERALES.str()) + " " + readError,
      2);
    // Drops whatever the failed read may have left in the record buffer.
    GEN = GENERALES_RECORD{};
    files::CLOSE(files::GENERALES);
    return false;
  }
  if (ERRORCODE() != NoError) GEN = GENERALES_RECORD{};
  GLO.RFC = GEN.RFC;
  GLO.RAZONSOCIAL = GEN.RAZONSOCIAL;
  W("Main", "Inicia", "RazonSocial = " + GLO.RAZONSOCIAL.str() + ". " + readError, 0);
  GLO.DIR1 = GEN.DIR1;
  GLO.DIR2 = GEN.DIR2;
  GLO.CP = GEN.CP;
  GLO.CIUDAD = GEN.CIUDAD;
  GLO.ESTADO = GEN.ESTADO;
  GLO.FECINI = GEN.FECINI;
  GLO.FECFIN = GEN.FECFIN;
  // Ends the open made in ABREARCHIVOS(); the fields the program needs are in GLO by now.
  files::CLOSE(files::GENERALES);
  return true;
}

// Runs the frame's event loop until the window closes. The request and response globals are
// cleared first so that procedures started from the frame don't inherit old values, and the
// response is set only after the loop because those procedures can change it.
void runFrame(Window& frame) {
  const LONG ORIGINALREQUEST = GlobalRequest;
  (void)ORIGINALREQUEST;
  const LONG LOCALRESPONSE = RequestCancelled;
  GlobalRequest = 0;
  GlobalResponse = 0;
  frame.open();
  frame.setCaption(PRODUCT_NAME);
  while (frame.accept()) {
    switch (frame.event()) {
      case Event::OpenWindow:
        frame.display();
        frame.select(BUTTON7);
        break;
      case Event::GainFocus: frame.display(); break;
      case Event::Rejected:
        BEEP();
        frame.display(frame.field());
        frame.select(frame.field());
        break;
      case Event::Accepted: {
        // The exit button posts CloseWindow and lets accept() end the loop, so frame.close() and
        // the response below still run. The closing log line is written only on this path.
        if (frame.field() == BUTTON3) {
          W("Main", "Inicia", "** TERMINA Programa **", 0);
          frame.post(Event::CloseWindow);
          break;
        }
        const FrameAction* a = frameAction(frame.field());
        // Covers both a control without a row and a row whose procedure is null, such as
        // UTILERIASITEM23.
        if (!a || !a->procedure) break;
        if (a->stack)
          START(a->procedure, a->stack, a->name);
        else
          a->procedure();
        break;
      }
      default: break;
    }
  }
  frame.close();
  GlobalResponse = LOCALRESPONSE;
}

}  // namespace

// The order matters: the settings give the data folder, the folder gives the log's path, and the
// log must have its path before logHead() writes. With the default folder the log is
// ".\Data\LOGTQ.TXT". A false from either file step returns before the frame is ever opened.
void MAIN() {
  Window frame(APPFRAME());
  readStartup();
  GLO.LOG = CLIP(LEFT(GLO.DAT.str())) + "\\LOGTQ.TXT";
  setLogPath(GLO.LOG.str());
  logHead();
  // Reported after logHead(), whose first line would otherwise wipe this one out. The run goes on
  // with the default values.
  if (const std::string why = INIPROBLEM(kIni); !why.empty())
    W("Main", "Inicia", "No se pudo leer " + std::string(kIni) + " (" + why + "): se usan los valores por omisión"_t, 0);
  if (!ABREARCHIVOS()) return;
  if (!readCompany()) return;
  // Runs to its end on this thread before the frame appears, and only once the company data is
  // loaded.
  POLEO();
  runFrame(frame);
}

}  // namespace tq
