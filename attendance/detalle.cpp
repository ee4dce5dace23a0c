// The daily attendance detail screens: the list of an employee's days and the forms over a day
// record and an out-of-schedule punch.
#include "attendance/detalle.h"

#include <memory>
#include <string>

#include "catalog/catalog.h"
#include "common/browse.h"
#include "common/datetext.h"
#include "common/form.h"
#include "data/dictionary.h"
#include "data/openfile.h"
#include "data/ri.h"
#include "data/warnings.h"
#include "runtime/core/error.h"
#include "runtime/ui/event.h"
#include "runtime/ui/thread.h"
#include "runtime/ui/window.h"
#include "shell/images.h"

namespace tq {

// At namespace level, because they must outlive each opening of the form whose FormMember points
// to them.
FormMemory UPDATERESUMEN_MEMORY;
FormMemory UPDATECINOUT_MEMORY;

namespace {

// The windows number their controls separately, so the same values come back in the other two
// lists. The code that handles an event must compare with the names of its own window.
enum : int {
  L_SHEET = 1,
  L_TAB1,
  L_TAB2,
  L_LIST,
  L_SELECT,
  L_INSERT,
  L_CHANGE,
  L_DELETE,
  L_ELIJE,
  L_CLOSE,
  L_HELP,
};

enum : int {
  F_SHEET = 1,
  F_TAB,
  R_EMP,
  R_FECHA,
  R_DEPTO,
  R_TTTRAB,
  R_TTEXT,
  R_TIMETABLE,
  R_REGMODIFICADO,
  OK,
  CANCEL,
  HELP,
  // Prompts are numbered from here upwards, away from the controls above: seven entries take 100
  // to 106.
  PROMPTS = 100,
};

enum : int {
  C_SHEET = 1,
  C_TAB,
  C_EMP,
  C_FECHA,
  C_HORARIO,
  C_STATUS,
  C_NSTATUS,
  C_EXCEPCION,
  C_OPERACION,
  C_OK,
  C_CANCEL,
  C_HELP,
  C_PROMPTS = 100,
};

// The list's columns as the window shows them: header, picture, width and alignment.
struct Col {
  const char* header;
  const char* picture;
  const char* field;  // nullptr: computed
  int width;
  Align align;
  // The colour numbers hold blue, green, red from the high byte down: 0x80FFFF is a light yellow,
  // 0xFF pure red.
  int text = kNoColor, back = kNoColor;  // Windows colour numbers (BGR)
};
// One table feeds both the list control and the browse's columns, which therefore keep the same
// order. A row with a null field needs its own branch in BROWSERESUMEN2: there "TieExt" is known
// by its header, and any other such row shows the weekday.
const Col kColumns[] = {
    {"EMP", "@N_9B", "RES:EMP", 26, Align::Right},
    {"Fecha", "@d17", "RES:FECHA", 48, Align::Right},
    {"Diadela Semana", "@s10", nullptr, 40, Align::Left},
    {"Time Table", "@s20", "RES:TIMETABLE", 80, Align::Left},
    {"Entra", "@T1B", "RES:ENTRA", 30, Align::Left, kNoColor, 0x80FFFF},
    {"Entrada", "@T1B", "RES:ENTRADA", 30, Align::Left, kNoColor, 0x80FFFF},
    {"Retardo", "@T1B", "RES:RETARDO", 30, Align::Left, kNoColor, 0x80FFFF},
    {"Sale", "@T1B", "RES:SALE", 30, Align::Left, kNoColor, 0xE0E0E0},
    {"Salida", "@T1B", "RES:SALIDA", 30, Align::Left, kNoColor, 0xE0E0E0},
    {"Anticipo", "@T1B", "RES:ANTICIPO", 30, Align::Left, kNoColor, 0xE0E0E0},
    {"Falta", "@s1", "RES:FALTA", 23, Align::Center, 0xFF, 0x80FFFF},
    {"TieExt", "@s5", nullptr, 23, Align::Right},
    {"Jornada", "@T1B", "RES:JORNADA", 30, Align::Left, kNoColor, 0xFFF3E6},
    {"TieTra", "@T1B", "RES:TIEMPOTRABAJADO", 30, Align::Left, kNoColor, 0xFFF3E6},
    {"Tiempo Real", "@N4.2B", "RES:TIEMPOREAL", 30, Align::Right, kNoColor, 0xFFF3E6},
    {"ND ias", "@n6.2B", "RES:NDIAS", 30, Align::Right, kNoColor, 0xFFF3E6},
    {"CEnt", "@s1B", "RES:CENT", 20, Align::Left},
    {"CSal", "@s1B", "RES:CSAL", 20, Align::Left},
    {"Finde Semana", "@n1B", "RES:FINDESEMANA", 28, Align::Right, kNoColor, 0x80FFFF},
    {"Feriado", "@n1B", "RES:FERIADO", 28, Align::Right, kNoColor, 0x80FFFF},
    {"Normal", "@n1.0B", "RES:NORMAL", 27, Align::Right, kNoColor, 0x80FFFF},
    {"Excepcion", "@s20", "RES:EXCEPCION", 40, Align::Left},
    {"Depto", "@s30", "RES:DEPTO", 40, Align::Left},
};

// DIADELASEMANA: the weekday's name without the digit DIASEM puts before it.
std::string diaDeLaSemana() {
  std::string s = DIASEM(RES.FECHA);
  // Takes at most nine characters after the digit. The length test is needed because substr(1) on
  // an empty text would throw.
  s = s.size() > 1 ? s.substr(1, 9) : std::string();
  return s;
}

// The employee check of the day form: a number not in EMPLEADO opens the lookup; false when the
// number is still not an employee (the focus is back on it).
bool checkEmployee(Window& w, FormRun& R) {
  // The key field is loaded from the form's record first, since GET looks up whatever number EMP
  // holds.
  EMP.EMP = RES.EMP;
  files::GET(files::EMPLEADO, EMP_KEYEMP);
  if (ERRORCODE() != 0) {
    // SelectRecord asks the employee list to act as a lookup. The form's own request has to be
    // back in GlobalRequest on each way out, or later code would take the form for a selection.
    GlobalRequest = SelectRecord;
    SELECTEMPLEADO();
    if (GlobalResponse != RequestCompleted) {
      GlobalRequest = R.LOCALREQUEST;
      w.select(R_EMP);
      return false;
    }
    // The lookup leaves the chosen employee in the EMP buffer, and its number goes into the day
    // record.
    RES.EMP = EMP.EMP;
  }
  GlobalRequest = R.LOCALREQUEST;
  w.display();
  // Read once more, so that a number taken from the lookup is checked like a typed one. This also
  // leaves EMP holding the employee that belongs to the day.
  EMP.EMP = RES.EMP;
  files::GET(files::EMPLEADO, EMP_KEYEMP);
  if (ERRORCODE() != 0) {
    STANDARDWARNING(11, "Res:EMP", "EMPLEADO");
    w.select(R_EMP);
    return false;
  }
  return true;
}

}  // namespace

// Builds the window and the list declaration, asks for the employee, then hands all of it to
// BROWSE. The lookup must come first, because the first tab is limited to the number it leaves in
// resetEmp.
void BROWSERESUMEN2() {
  // The employee whose days the first tab lists (BRW1::SORT2:RESET:EMP:EMP); it changes only
  // through "Elije EMPLEADO".
  auto resetEmp = std::make_shared<Decimal<9, 0>>();

  // The range and event lambdas below each copy the shared pointer, not the number, so an employee
  // picked with the button is at once the one the range uses.
  BrowseWindow w;
  WindowDef def = ui::mdiChild("R E S U M E N", {0, 0, 440, 220})
                      .resizable()
                      .add(ui::sheet(L_SHEET, {4, 4, 432, 192}).named("CurrentTab"))
                      .add(ui::tab(L_TAB1, "Por Empleado").in(L_SHEET))
                      .add(ui::tab(L_TAB2, "Por Empleado / Fecha").in(L_SHEET));
  ControlDef list = ui::list(L_LIST, {8, 20, 424, 150}).named("List").tip("Browsing Records");
  // The colours belong to the window's list control only; the browse columns declared further down
  // take none.
  for (const Col& c : kColumns) list.column(c.header, c.picture, c.width, c.align).columnColors(c.text, c.back);
  def.add(std::move(list))
      .add(ui::button(L_SELECT, "Selecciona", {8, 176, 45, 14}).named("Select").hidden().disabled())
      .add(ui::button(L_INSERT, "&Insert", {57, 176, 45, 14}).named("Insert").hidden().disabled())
      .add(ui::button(L_CHANGE, "Modificar", {106, 176, 45, 14}).named("Change"))
      .add(ui::button(L_DELETE, "&Delete", {155, 176, 45, 14}).named("Delete").hidden().disabled())
      .add(ui::button(L_ELIJE, "Elije EMPLEADO", {210, 176, 70, 14}).named("ElijeEmpleado").in(L_TAB1))
      .add(ui::button(L_CLOSE, "", {340, 200, 45, 14}).named("Close").icon(programImage("Exit.ico")))
      .add(ui::button(L_HELP, "Help", {389, 200, 45, 14}).named("Help"));
  w.window = std::move(def);
  w.ids = {.list = L_LIST, .insert = L_INSERT, .change = L_CHANGE, .del = L_DELETE, .select = L_SELECT, .close = L_CLOSE, .sheet = L_SHEET};

  BrowseDecl& d = w.list;
  // The file and its use count go together, and the same holds for the lookup file below.
  d.file = &files::RESUMEN;
  d.used = &RESUMEN_USED;
  d.lookups = {{&files::EMPLEADO, &EMPLEADO_USED}};
  // Must follow the order of the list control's columns, which come from the same table.
  for (const Col& c : kColumns) {
    const std::string h = c.header;
    if (c.field) d.column(c.header, c.picture, c.field, c.width);
    else if (h == "TieExt") d.computed(
        c.header, c.picture, [] { return EDITTIME(RES.TIEMPOEXTRA[1]).str(); }, c.width);
    else d.computed(c.header, c.picture, diaDeLaSemana, c.width);
  }
  d.sort("Por Empleado", RES_KEYEMP, BrowseStops::Numeric, BrowseLocator::None)
      .sort("Por Empleado / Fecha", RES_KEYEMPFECHA, BrowseStops::Numeric, BrowseLocator::Step);
  // Applies to the sort added last, so it has to stay behind both sort calls. It is what makes the
  // second tab list all employees, while the first keeps its range.
  d.sorts.back().ranged = false;
  // Sets the employee in the RES buffer, the field by which the first sort is limited.
  d.range = [resetEmp](bool) { RES.EMP = *resetEmp; };
  d.popupChange = "Modificar";
  d.popupSelect = "Selecciona";
  d.update = UPDATERESUMEN;
  // True means the event was dealt with here; false leaves it to the browse's own handling.
  w.event = [resetEmp](Window& win, BrowseList& l) {
    if (win.field() != L_ELIJE || win.event() != Event::Accepted) return false;
    // The lookup needs SelectRecord in GlobalRequest, so the list's own request is kept aside and
    // put back right after.
    const LONG own = GlobalRequest;
    GlobalRequest = SelectRecord;
    SELECTEMPLEADO();
    GlobalRequest = own;
    *resetEmp = EMP.EMP;
    // The list still shows the previous employee's days until it is filled again.
    l.refreshWindow(win, false);
    return true;
  };

  // Which employee: the lookup before the list's own window; whatever it leaves in EMP (the
  // chosen or the highlighted employee, 0 for an empty file) is listed.
  const LONG request = GlobalRequest == SelectRecord ? 0 : GlobalRequest;
  // A select request from the caller was turned into 0 above, so BROWSE gets either another
  // request or none.
  GlobalRequest = SelectRecord;
  SELECTEMPLEADO();
  *resetEmp = EMP.EMP;
  GlobalRequest = request;
  BROWSE(w);
}

// Declares the form over the RES buffer and runs it with FORM. EMPLEADO is taken into use around
// the call, because the event handler looks employees up while the form is open.
void UPDATERESUMEN() {
  FormMember m;
  m.file = &files::RESUMEN;
  m.used = &RESUMEN_USED;
  m.memory = &UPDATERESUMEN_MEMORY;
  m.titleWord = "RESUMEN";
  m.uniqueKey = "Por Empleado / Fecha";
  m.ri = riFunctions(files::RESUMEN);
  m.window = [] {
    WindowDef def = ui::mdiChild("Update the RESUMEN File", {20, 20, 220, 150})
                        .add(ui::sheet(F_SHEET, {4, 4, 212, 122}).named("CurrentTab"))
                        .add(ui::tab(F_TAB, "General").in(F_SHEET));
    int prompt = PROMPTS, y = 20;
    // Adds a prompt and its entry on one line and moves 14 units down. The seven lines start at 20
    // and the last stands at 104, ending at 114; the sheet ends at 126, so an eighth, ending at
    // 128, would need a taller one. The variable is bound by reference, which ties each entry to
    // the record buffer itself.
    auto entry = [&](const char* text, int id, const char* pic, int width, auto& var, const char* name) {
      def.add(ui::prompt(prompt++, text, {8, y, 60, 10}).in(F_TAB));
      def.add(ui::entry(id, pic, {72, y, width, 10}).named(name).in(F_TAB).use(var));
      y += 14;
    };
    entry("EMP:", R_EMP, "@N_9B", 44, RES.EMP, "RES:EMP");
    entry("Fecha:", R_FECHA, "@d17", 50, RES.FECHA, "RES:FECHA");
    entry("Depto:", R_DEPTO, "@s30", 124, RES.DEPTO, "RES:DEPTO");
    entry("TTieTra", R_TTTRAB, "@T1B", 30, RES.TTTRAB, "RES:TTTRAB");
    // Works on the control added last, the TTTRAB entry, so it must directly follow that call.
    def.controls.back().tip("Tiempo Total Trabajado");
    entry("TTieExt", R_TTEXT, "@T1B", 30, RES.TTEXT, "RES:TTEXT");
    entry("Time Table:", R_TIMETABLE, "@s20", 84, RES.TIMETABLE, "RES:TIMETABLE");
    entry("Reg Modificado:", R_REGMODIFICADO, "@s1", 12, RES.REGMODIFICADO, "RES:REGMODIFICADO");
    def.add(ui::button(OK, "OK", {73, 130, 45, 14}).named("OK").isDefault())
        .add(ui::button(CANCEL, "Cancel", {122, 130, 45, 14}).named("Cancel"))
        .add(ui::button(HELP, "Help", {171, 130, 45, 14}).named("Help"));
    return def;
  };
  m.ids = {.ok = OK, .cancel = CANCEL, .help = HELP, .firstEntry = R_EMP, .sheet = F_SHEET};
  // Pairs each entry with its field; a new entry needs a line here as well as in the window.
  m.ditto = {{R_EMP, "RES:EMP"}, {R_FECHA, "RES:FECHA"}, {R_DEPTO, "RES:DEPTO"}, {R_TTTRAB, "RES:TTTRAB"}, {R_TTEXT, "RES:TTEXT"}, {R_TIMETABLE, "RES:TIMETABLE"}, {R_REGMODIFICADO, "RES:REGMODIFICADO"}};
  // Returning true ends the handling of the event here, and false lets the form carry on with it.
  m.event = [](Window& w, FormRun& R) {
    if (w.event() != Event::Accepted) return false;
    if (w.field() == R_EMP) {
      // The result is not needed at this point: on failure checkEmployee has already put the focus
      // back on the number.
      checkEmployee(w, R);
      return true;
    }
    // OK checks the employee too: the entries are taken first, and a missing employee stops it.
    if (w.field() == OK && (R.LOCALREQUEST == InsertRecord || R.LOCALREQUEST == ChangeRecord)) {
      // The order matters: acceptAll moves what was typed into RES, and only then can
      // checkEmployee test the number that would be saved.
      if (w.acceptAll()) return false;  // the family shows the rejected entry
      // Returning true keeps the form from acting on OK, so the record is not saved without an
      // existing employee.
      if (!checkEmployee(w, R)) return true;
    }
    return false;
  };
  USEFILE(files::EMPLEADO, EMPLEADO_USED);
  FORM(m);
  // Gives back the use taken before FORM, which returns only when the form is done.
  RELEASEFILE(files::EMPLEADO, EMPLEADO_USED);
}

// The same pattern as the day form, but without an event handler: the employee number is not
// looked up, and EMPLEADO is not needed.
void UPDATECINOUT() {
  FormMember m;
  m.file = &files::CINOUT;
  m.used = &CINOUT_USED;
  m.memory = &UPDATECINOUT_MEMORY;
  m.titleWord = "CINOUT";
  m.ri = riFunctions(files::CINOUT);
  m.window = [] {
    WindowDef def = ui::mdiChild("Update the CINOUT File", {24, 24, 200, 150})
                        .add(ui::sheet(C_SHEET, {4, 4, 192, 122}).named("CurrentTab"))
                        .add(ui::tab(C_TAB, "General").in(C_SHEET));
    int prompt = C_PROMPTS, y = 20;
    auto entry = [&](const char* text, int id, const char* pic, int width, auto& var, const char* name) {
      def.add(ui::prompt(prompt++, text, {8, y, 50, 10}).in(C_TAB));
      def.add(ui::entry(id, pic, {62, y, width, 10}).named(name).in(C_TAB).use(var));
      y += 14;
    };
    entry("&Num:", C_EMP, "@N9", 44, CIO.EMP, "CIO:EMP");
    entry("&Fecha:", C_FECHA, "@d17", 50, CIO.FECHA, "CIO:FECHA");
    entry("&Horario:", C_HORARIO, "@T1", 30, CIO.HORARIO, "CIO:HORARIO");
    entry("&Status:", C_STATUS, "@s20", 84, CIO.STATUS, "CIO:STATUS");
    entry("&NStatus:", C_NSTATUS, "@s20", 84, CIO.NSTATUS, "CIO:NSTATUS");
    entry("Excepcion:", C_EXCEPCION, "@s20", 84, CIO.EXCEPCION, "CIO:EXCEPCION");
    entry("Operacion:", C_OPERACION, "@s6", 30, CIO.OPERACION, "CIO:OPERACION");
    def.add(ui::button(C_OK, "OK", {53, 130, 45, 14}).named("OK").isDefault())
        .add(ui::button(C_CANCEL, "Cancel", {102, 130, 45, 14}).named("Cancel"))
        .add(ui::button(C_HELP, "Help", {151, 130, 45, 14}).named("Help"));
    return def;
  };
  m.ids = {.ok = C_OK, .cancel = C_CANCEL, .help = C_HELP, .firstEntry = C_EMP, .sheet = C_SHEET};
  m.ditto = {{C_EMP, "CIO:EMP"}, {C_FECHA, "CIO:FECHA"}, {C_HORARIO, "CIO:HORARIO"}, {C_STATUS, "CIO:STATUS"}, {C_NSTATUS, "CIO:NSTATUS"}, {C_EXCEPCION, "CIO:EXCEPCION"}, {C_OPERACION, "CIO:OPERACION"}};
  FORM(m);
}

}  // namespace tq
