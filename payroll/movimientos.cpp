// The incidence adjustment: the list of the movements of one type, the form that excuses an
// absence or changes the minutes counted, and the printed list of every movement.
#include "payroll/movimientos.h"

#include <string>

#include "catalog/catalog.h"
#include "common/browse.h"
#include "common/form.h"
#include "common/report.h"
#include "data/dictionary.h"
#include "data/openfile.h"
#include "data/ri.h"
#include "runtime/core/error.h"
#include "runtime/core/text.h"
#include "runtime/report/report.h"
#include "runtime/ui/event.h"
#include "runtime/ui/thread.h"
#include "runtime/ui/window.h"

namespace tq {

// Three screens work over REGMOV: a list filtered to one movement type, the form it opens on a
// movement, and a printout of every movement. Each procedure fills a descriptor and hands it to
// BROWSE, FORM or runReport, so the lambdas run later than the code around them. The screens share
// the RMO and EMP record buffers: the form's entries and the report's fields are bound to RMO
// directly. The form also leaves the movement's employee in EMP, from which the list takes the
// range of its first tab.
FormMemory UPDATEMOVIMIENTOS_MEMORY;

namespace {

// The employee's display name from the EMPLEADO buffer, cut to 60.
std::string nombreEmpleado() {
  // Each part loses its trailing blanks, but the separators are fixed: an empty middle part leaves
  // two spaces in a row.
  std::string s = EMP.NOMBRES.clip() + " " + EMP.NOMAPELLIDOPATERNO.clip() + " " + EMP.NOMAPELLIDOMATERNO.clip();
  if (s.size() > 60) s.resize(60);
  return s;
}

// The movement types: code and caption, in the order of the radios.
struct Tipo {
  // The text stored in RMO:TIPMOV; it is also the value of the radio.
  const char* code;
  const char* caption;
};
// The position counts: radio i takes entry i, here and in the control names. The list shows only
// the first eight entries, so "INC" has to stay last; the form uses all nine.
const Tipo kTipos[] = {
    {"FAL", "Falta"},
    {"TAR", "Tarde"},
    {"TEM", "Temprano"},
    {"TEX", "Tiempo Extra"},
    {"PPU", "Premio Puntualidad"},
    {"DOM", "Dominical"},
    {"PAS", "Premio Asistencia"},
    {"FES", "Festivo"},
    {"INC", "Incompleto"},
};

// ---- the list ---------------------------------------------------------------------------------

enum : int {
  L_EMP_PROMPT = 1,
  L_EMP,
  L_NOMBRE,
  L_TIPO,
  L_RADIO1,
  // Radios take the ids L_RADIO1 + i, so 5 to 14 are set aside for them and the sheet starts at
  // 15. More than ten radios would run into the sheet and its tabs.
  L_SHEET = L_RADIO1 + 10,
  L_TAB1,
  L_TAB2,
  L_TAB3,
  L_TAB4,
  L_LIST,
  L_SELECTEMP,
  L_SELECT,
  L_INSERT,
  L_CHANGE,
  L_DELETE,
  L_CLOSE,
  L_HELP,
};

// ---- the form ---------------------------------------------------------------------------------

enum : int {
  F_SHEET = 1,
  F_TAB,
  F_EMP_PROMPT,
  F_EMP,
  F_NOMBRE,
  F_FECHA_PROMPT,
  F_FECHA,
  F_TIPMOV,
  F_RADIO1,
  // Ten ids, 9 to 18, are kept for the radios; the nine types use 9 to 17.
  F_JUST_PROMPT = F_RADIO1 + 10,
  F_JUST,
  F_SNX,
  F_SN,
  F_MINSX_PROMPT,
  F_MINSX,
  F_MINS_PROMPT,
  F_MINS,
  F_ACCEPT,
  F_CANCEL,
  F_HELP,
};

// LOC:NOMBRE of the form, on the form's thread.
thread_local String<60> FORM_NOMBRE;

// The movement's employee into the EMPLEADO buffer (cleared when there is none) and its name.
void lookUpEmployee() {
  // The key field has to be in the buffer before the GET, which reads the employee by that key.
  EMP.EMP = RMO.EMP;
  files::GET(files::EMPLEADO, EMP_KEYEMP);
  if (ERRORCODE() != 0) {
    // Clearing the whole record keeps the previous employee from showing beside this movement. The
    // list's first tab then ranges on the cleared number too.
    EMP = EMPLEADO_RECORD{};
    FORM_NOMBRE = "";
    return;
  }
  FORM_NOMBRE = nombreEmpleado();
}

// ---- the report -------------------------------------------------------------------------------

ReportDef incidenciasLayout() {
  // One table drives both bands: a column's heading and its field share x and width, so they stay
  // in line when the table changes.
  ReportDef def;
  // Landscape: the sixty characters of the justification and the eight headed columns fit a line.
  def.page = PageSetup::letter().landscape();
  def.font = ReportFont{FontFamily::Sans, 8};
  ReportFont head{FontFamily::Sans, 8, true};
  struct Col {
    const char* heading;
    const char* picture;  // nullptr: a heading over nothing
    const char* name;
    int x, w;
    bool right;
  };
  // Positions run over a width of 10000, the same as the title and the rule: the last column ends
  // at 9350 + 650 = 10000.
  const Col cols[] = {
      {"EMP", "@n-12.0", "RMO:EMP", 0, 900, true},
      {"Tip Mov", "@s3", "RMO:TIPMOV", 1000, 600, false},
      {"Fecha", "@d10", "RMO:FECHA", 1700, 800, false},
      {"Justificacion", "@s60", "RMO:JUSTIFICACION", 2600, 3600, false},
      {"SNX", "@n3", "RMO:SNX", 6300, 400, true},
      {"SN", "@n3", "RMO:SN", 6800, 400, true},
      {"MINSX", "@n3.0B", "RMO:MINSX", 7300, 550, true},
      {"MINS", "@n3.0B", "RMO:MINS", 7950, 550, true},
      {"Hra Min X", nullptr, nullptr, 8600, 700, true},
      {"Hra Min", nullptr, nullptr, 9350, 650, true},
  };
  def.header = rpt::band(620).add(rpt::text("Report the REGMOV File", {0, 0, 10000, 300}).size(14).bold().centered());
  ReportBand detail = rpt::band(200, "DETAIL");
  for (const Col& c : cols) {
    ReportItem h = rpt::text(c.heading, {c.x, 400, c.w, 150}).setFont(head);
    if (c.right) h.right();
    def.header.add(std::move(h));
    // The two columns without a picture stop here, with their heading already added; a field
    // cannot be made from a null picture.
    if (!c.picture) continue;
    ReportItem f = rpt::field(c.picture, {c.x, 20, c.w, 150}).named(c.name);
    if (c.right) f.right();
    // Held as a std::string so that == compares characters, not pointers. The last branch takes
    // whatever is left: a new column with a picture but no branch of its own would print RMO.MINS.
    const std::string n = c.name;
    if (n == "RMO:EMP") f.use(RMO.EMP);
    else if (n == "RMO:TIPMOV") f.use(RMO.TIPMOV);
    else if (n == "RMO:FECHA") f.use(RMO.FECHA);
    else if (n == "RMO:JUSTIFICACION") f.use(RMO.JUSTIFICACION);
    else if (n == "RMO:SNX") f.use(RMO.SNX);
    else if (n == "RMO:SN") f.use(RMO.SN);
    else if (n == "RMO:MINSX") f.use(RMO.MINSX);
    else f.use(RMO.MINS);
    detail.add(std::move(f));
  }
  // The headings end at 400 + 150 = 550, so the rule at 570 falls just under them, inside the band
  // of 620.
  def.header.add(rpt::hline(0, 570, 10000).width(15));
  def.details.push_back(std::move(detail));
  def.footer = rpt::band(250).add(rpt::pageNumber("@pPage <<<#p", {0, 50, 10000, 150}).right().named("PAGE"));
  return def;
}

}  // namespace

void BROWSEMOVIMIENTOS() {
  // Controls and lambdas below refer to these locals, so they must live until BROWSE returns.
  struct {
    String<3> TIPMOV;
    String<60> NOMBRE;
  } LOC;
  // Set before the list is first filled, because the filter compares each movement with it; it has
  // to be one of the three types whose radio can be used.
  LOC.TIPMOV = "FAL";

  BrowseWindow w;
  WindowDef def = ui::window("Lista de Movimientos", {0, 0, 360, 232})
                      .resizable()
                      .add(ui::prompt(L_EMP_PROMPT, "Empleado:", {8, 6, 36, 10}))
                      .add(ui::string(L_EMP, "", {46, 6, 44, 10}).named("EMP:EMP").picture("@N9").right().use(EMP.EMP))
                      .add(ui::string(L_NOMBRE, "", {94, 6, 240, 10}).named("LOC:NOMBRE").picture("@s60").use(LOC.NOMBRE))
                      .add(ui::option(L_TIPO, "Tipo", {8, 18, 344, 22}).named("LOC:TIPMOV").use(LOC.TIPMOV));
  // Only absences, lateness and overtime can be listed; the other radios are kept but unusable,
  // and incomplete punches have none.
  for (int i = 0; i < 8; ++i) {
    const Tipo& t = kTipos[i];
    const std::string code = t.code;
    const bool shown = code == "FAL" || code == "TAR" || code == "TEX";
    // Steps of 42 keep the row inside the option box: the eighth radio runs from 306 to 346, and
    // the box ends at 352.
    ControlDef r = ui::radio(L_RADIO1 + i, t.caption, {12 + 42 * i, 28, 40, 10})
                       .named("TIPMOV:RADIO" + std::to_string(i + 1))
                       .in(L_TIPO)
                       .value(t.code);
    if (!shown) r.hidden().disabled();
    def.add(std::move(r));
  }
  def.add(ui::sheet(L_SHEET, {4, 42, 352, 168}).named("CurrentTab"))
      .add(ui::tab(L_TAB1, "Por Empleado").in(L_SHEET))
      .add(ui::tab(L_TAB2, "Por TipoMov").in(L_SHEET))
      .add(ui::tab(L_TAB3, "Por TipoMov Emp").in(L_SHEET))
      .add(ui::tab(L_TAB4, "Por TipoMovDeptoEmp").in(L_SHEET));
  ControlDef list = ui::list(L_LIST, {8, 58, 344, 128}).named("List").tip("Browsing Records");
  constexpr int kBlue = 0xFF0000;  // as the window declares it (BGR)
  // Headings, pictures, widths and order repeat the d.column calls below; change both together.
  list.column("TipMov", "@s3", 30, Align::Center).columnColors(kBlue).column("Empleado", "@n-12.0", 48, Align::Right).columnColors(kBlue).column("Fecha", "@D6", 46, Align::Right).column("Justificacion", "@s60", 80, Align::Left);
  def.add(std::move(list))
      .add(ui::button(L_SELECTEMP, "Select EMPLEADO", {8, 190, 70, 14}).named("SelectEmpleado").in(L_TAB1))
      .add(ui::button(L_SELECT, "&Select", {110, 190, 45, 14}).named("Select"))
      .add(ui::button(L_INSERT, "&Insert", {159, 190, 45, 14}).named("Insert"))
      .add(ui::button(L_CHANGE, "&Change", {208, 190, 45, 14}).named("Change"))
      .add(ui::button(L_DELETE, "&Delete", {257, 190, 45, 14}).named("Delete"))
      .add(ui::button(L_CLOSE, "Salir", {262, 214, 45, 14}).named("Close"))
      .add(ui::button(L_HELP, "Help", {311, 214, 45, 14}).named("Help"));
  w.window = std::move(def);
  // Tells the shared browse which control plays which part. The employee button is not among them,
  // so w.event has to deal with it.
  w.ids = {.list = L_LIST, .insert = L_INSERT, .change = L_CHANGE, .del = L_DELETE, .select = L_SELECT, .close = L_CLOSE, .sheet = L_SHEET};

  // A reference into w: what is set through d is part of the window handed to BROWSE.
  BrowseDecl& d = w.list;
  d.file = &files::REGMOV;
  d.used = &REGMOV_USED;
  d.lookups = {{&files::EMPLEADO, &EMPLEADO_USED}};
  d.column("TipMov", "@s3", "RMO:TIPMOV", 30)
      .column("Empleado", "@n-12.0", "RMO:EMP", 48)
      .column("Fecha", "@D6", "RMO:FECHA", 46)
      .column("Justificacion", "@s60", "RMO:JUSTIFICACION", 80);
  // The sorts stand in the order of the tabs: the first belongs to "Por Empleado", the fourth to
  // "Por TipoMovDeptoEmp".
  d.sort("Por Empleado", RMO_KEYEMP, BrowseStops::Numeric, BrowseLocator::None)
      .sort("Por TipoMov", RMO_KEYTIPMOV, BrowseStops::Text, BrowseLocator::Step)
      .sort("Por TipoMov Emp", RMO_KEYTMEMP, BrowseStops::Text, BrowseLocator::Step)
      .sort("Por TipoMovDeptoEmp", RMO_KEYTMDEPTOEMP, BrowseStops::Text, BrowseLocator::Step);
  // Starts at 1 to leave the first sort ranged. The other three run over all employees and are
  // narrowed only by the type filter.
  for (std::size_t i = 1; i < d.sorts.size(); ++i) d.sorts[i].ranged = false;
  // The first tab follows the employee in the thread's EMPLEADO buffer: the lookup and the form
  // both leave theirs there, and every refresh of the window takes it as the new range.
  d.range = [](bool) { RMO.EMP = EMP.EMP; };
  // Applies on every tab. The type is read through the reference at each call, so a new radio
  // counts from the next refresh: with "TAR" chosen, a "FAL" movement is filtered out.
  d.validate = [&LOC]() -> BYTE { return RMO.TIPMOV == LOC.TIPMOV ? RecordAccepted : RecordFiltered; };
  d.update = UPDATEMOVIMIENTOS;
  // Answers true for the two controls it deals with itself and false for everything else, which is
  // left to the browse.
  w.event = [&LOC](Window& win, BrowseList& l) {
    if (win.event() != Event::Accepted) return false;
    if (win.field() == L_TIPO) {
      // Another type: the list starts again from the top of the current order.
      l.CHANGED = 1;
      l.refreshWindow(win, true);
      return true;
    }
    if (win.field() == L_SELECTEMP) {
      // The lookup needs GlobalRequest set to SelectRecord, while this list may itself have been
      // called with another request; the value is kept and put back afterwards.
      const LONG own = GlobalRequest;
      GlobalRequest = SelectRecord;
      SELECTEMPLEADO();
      GlobalRequest = own;
      l.refreshWindow(win, false);
      // The name is a composed copy, not a bound EMP field, so it is rebuilt after each lookup and
      // then drawn by display().
      LOC.NOMBRE = nombreEmpleado();
      win.display();
      return true;
    }
    return false;
  };
  BROWSE(w);
}

void UPDATEMOVIMIENTOS() {
  FormMember m;
  m.file = &files::REGMOV;
  m.used = &REGMOV_USED;
  m.memory = &UPDATEMOVIMIENTOS_MEMORY;
  m.titleWord = "REGMOV";
  m.ri = riFunctions(files::REGMOV);
  // Built by a function, not beforehand: which controls are hidden depends on the type of the
  // movement in the RMO buffer.
  m.window = [] {
    lookUpEmployee();
    // Which adjustment the movement allows, decided once from its type.
    const std::string tipo = RMO.TIPMOV.clip();
    // An absence shows SNX and SN, lateness or overtime shows MINSX and MINS, and any other type
    // shows neither pair. For "TAR", falta is false and minutos is true, so only the minutes
    // appear.
    const bool falta = tipo == "FAL";
    const bool minutos = tipo == "TAR" || tipo == "TEX";
    WindowDef def = ui::window("Update the REGMOV File", {20, 20, 340, 196})
                        .add(ui::sheet(F_SHEET, {4, 4, 332, 168}).named("CurrentTab"))
                        .add(ui::tab(F_TAB, "General").in(F_SHEET))
                        .add(ui::prompt(F_EMP_PROMPT, "Empleado:", {8, 20, 50, 10}).in(F_TAB))
                        .add(ui::entry(F_EMP, "@n-12.0", {62, 20, 52, 10}).named("RMO:EMP").in(F_TAB).right().disabled().use(RMO.EMP))
                        .add(ui::string(F_NOMBRE, "", {118, 20, 210, 10}).named("LOC:NOMBRE").in(F_TAB).picture("@s60").disabled().use(FORM_NOMBRE))
                        .add(ui::prompt(F_FECHA_PROMPT, "&Fecha:", {8, 34, 50, 10}).in(F_TAB))
                        .add(ui::entry(F_FECHA, "@d10", {62, 34, 52, 10}).named("RMO:FECHA").in(F_TAB).disabled().use(RMO.FECHA))
                        .add(ui::option(F_TIPMOV, "Tip Mov", {8, 48, 324, 48}).named("RMO:TIPMOV").in(F_TAB).disabled().use(RMO.TIPMOV));
    // Four radios to a row: i = 5 gives x = 12 + 80 = 92 and y = 58 + 12 = 70. All nine types are
    // here, "INC" included, so a movement of any of them shows its radio marked.
    for (int i = 0; i < 9; ++i) {
      const Tipo& t = kTipos[i];
      def.add(ui::radio(F_RADIO1 + i, t.caption, {12 + 80 * (i % 4), 58 + 12 * (i / 4), 78, 10})
                  .named("TIPMOV:RADIO" + std::to_string(i + 1))
                  .in(F_TIPMOV)
                  .disabled()
                  .value(t.code));
    }
    def.add(ui::prompt(F_JUST_PROMPT, "&Justificacion:", {8, 100, 50, 10}).in(F_TAB))
        .add(ui::entry(F_JUST, "@s60", {62, 100, 260, 10}).named("RMO:JUSTIFICACION").in(F_TAB).use(RMO.JUSTIFICACION))
        .add(ui::check(F_SNX, "SNX", {62, 116, 40, 10}).named("RMO:SNX").in(F_TAB).disabled().hidden(!falta).use(RMO.SNX))
        .add(ui::check(F_SN, "SN", {110, 116, 40, 10}).named("RMO:SN").in(F_TAB).hidden(!falta).use(RMO.SN))
        .add(ui::prompt(F_MINSX_PROMPT, "MINSX:", {8, 130, 50, 10}).in(F_TAB).hidden(!minutos))
        .add(ui::entry(F_MINSX, "@n3.0B", {62, 130, 24, 10}).named("RMO:MINSX").in(F_TAB).right().disabled().hidden(!minutos).use(RMO.MINSX))
        .add(ui::prompt(F_MINS_PROMPT, "MINS:", {8, 144, 50, 10}).in(F_TAB).hidden(!minutos))
        .add(ui::entry(F_MINS, "@n3.0B", {62, 144, 24, 10}).named("RMO:MINS").in(F_TAB).right().hidden(!minutos).use(RMO.MINS))
        .add(ui::button(F_ACCEPT, "OK", {193, 176, 45, 14}).named("OK").isDefault())
        .add(ui::button(F_CANCEL, "Cancel", {242, 176, 45, 14}).named("Cancel"))
        .add(ui::button(F_HELP, "Help", {291, 176, 45, 14}).named("Help"));
    return def;
  };
  // The controls before F_JUST are disabled, so it is the first entry that can take the cursor.
  m.ids = {.ok = F_ACCEPT, .cancel = F_CANCEL, .help = F_HELP, .firstEntry = F_JUST, .sheet = F_SHEET};
  // Just the three controls that accept input; SNX and MINSX are shown disabled and stay out.
  m.ditto = {{F_JUST, "RMO:JUSTIFICACION"}, {F_SN, "RMO:SN"}, {F_MINS, "RMO:MINS"}};
  // Type, employee and date cannot be edited: a movement added by hand is an absence.
  m.primeFields = [] { RMO.TIPMOV = "FAL"; };
  // The employee buffer follows the movement at every refresh, so the list finds it there.
  m.event = [](Window&, FormRun&) {
    // Only refreshes the buffer and the name; false lets the form go on handling the event.
    lookUpEmployee();
    return false;
  };
  // EMPLEADO has to be in use for the whole of FORM, since both the window builder and the event
  // hook read it through lookUpEmployee. The release below pairs with this call.
  USEFILE(files::EMPLEADO, EMPLEADO_USED);
  FORM(m);
  RELEASEFILE(files::EMPLEADO, EMPLEADO_USED);
}

// No filter is given, so movements of all types are printed, including those the list cannot show.
void REPORTEDEINCIDENCIAS() {
  ReportMember m;
  m.fileLabel = "REGMOV";
  m.file = &files::REGMOV;
  m.key = &RMO_KEYEMP;
  m.recordsPerCycle = 25;
  m.title = "Report the REGMOV File";
  // Can be built before REGMOV is opened: the fields are tied to the RMO buffer and hold no record
  // values yet.
  m.layout = incidenciasLayout();
  // Uses the same counter as the release below, so the two calls must stay paired. There is no
  // case here that refuses the report, hence the constant true.
  m.openFiles = [] {
    USEFILE(files::REGMOV, REGMOV_USED);
    return true;
  };
  m.closeFiles = [] { RELEASEFILE(files::REGMOV, REGMOV_USED); };
  runReport(m);
}

}  // namespace tq
