// The pre-payroll screens: the list of every employee's totals with the name, its correction
// form, and the plain form over the same record that the employee form opens.
#include "payroll/prenomina.h"

#include <string>

#include "common/browse.h"
#include "common/form.h"
#include "data/dictionary.h"
#include "data/openfile.h"
#include "data/ri.h"
#include "runtime/core/error.h"
#include "runtime/core/text.h"
#include "runtime/ui/event.h"
#include "runtime/ui/thread.h"
#include "runtime/ui/window.h"
#include "runtime/core/literal.h"
#include "shell/images.h"

namespace tq {

// Declares three screens over PRENOM: a list of all employees' totals, the correction form that
// the list opens through its update hook, and a wider plain form with three tabs. Each function
// only fills a declaration (columns or controls, ids, ditto pairs) and hands it to the shared
// BROWSE or FORM, which calls the lambdas back. The controls are bound straight to the fields of
// the global record PRE. The employee's name is not in PRENOM: joinEmployee reads it through the
// EMP record into LOC_NOMBRE, so EMPLEADO must be in use whenever it runs.
FormMemory UPDATEPRENOMINA_MEMORY;
// FORM gets this one as the last call left it, while UPDATEPRENOMINA empties its own, except for
// the history, before each opening.
FormMemory UPDATEPRENOM_MEMORY;

namespace {

// LOC:NOMBRE of the list and of the correction form (each thread its own).
thread_local String<30> LOC_NOMBRE;

// The employee of PRE:EMP, or a cleared employee when there is none; then the name of 30.
void joinEmployee() {
  // The keyed GET takes its search value from the EMP record, so the number goes in first. The
  // call overwrites the shared employee record, whatever it held before.
  EMP.EMP = PRE.EMP;
  files::GET(files::EMPLEADO, EMP_KEYEMP);
  // Without this clearing, a row whose number is not in EMPLEADO would show the name of the row
  // read before it.
  if (ERRORCODE() != 0) {
    EMP = EMPLEADO_RECORD{};
    LOC_NOMBRE = "";
    return;
  }
  // Given names first, then the two surnames, each clipped of its padding: "JUAN", "PEREZ" and
  // "LOPEZ" give the 16 characters "JUAN PEREZ LOPEZ". An empty part still leaves its separating
  // blank. A longer name is cut to the 30 characters that LOC_NOMBRE holds.
  std::string s = EMP.NOMBRES.clip() + " " + EMP.NOMAPELLIDOPATERNO.clip() + " " + EMP.NOMAPELLIDOMATERNO.clip();
  if (s.size() > 30) s.resize(30);
  LOC_NOMBRE = s;
}

// Ids need to be unique within one window only: 1 is the sheet here and in both forms below.
enum : int { L_SHEET = 1,
             L_TAB,
             L_LIST,
             L_INSERT,
             L_CHANGE,
             L_DELETE,
             L_CLOSE };

// One row feeds both the list control and the browse declaration. The last two members have
// defaults, so a row that leaves them out, such as the first one, has no background colour and no
// frame.
struct Col {
  const char* header;
  const char* picture;
  const char* field;  // nullptr: LOC:NOMBRE
  int width;
  Align align;
  int back = kNoColor;  // the colour group's background
  int frame = 0;        // the framed group it belongs to
};
constexpr int kGrey = bgr(229, 229, 229), kPale = bgr(246, 246, 246), kPink = bgr(255, 232, 255),
              kLilac = bgr(255, 244, 255);
// The order of the rows is the order on screen. Neighbouring rows with the same non-zero frame
// number form one group: 1 the day counts, 2 lateness and early leaving, 3 the hour and minute
// columns.
const Col kColumns[] = {
    {"EMP", "@N9", "PRE:EMP", 40, Align::Right},
    {"Dia Trabajo", "@n2B", "PRE:TDIATRABAJO", 24, Align::Right, kGrey, 1},
    {"Finde Semana", "@n2B", "PRE:TFINDESEMANA", 24, Align::Right, kGrey, 1},
    {"Feriado", "@n2B", "PRE:TFERIADO", 24, Align::Right, kGrey, 1},
    {"Dia Trabajo", "@n2B", "PRE:TDIAS", 24, Align::Right, kGrey, 1},
    {"TFalta", "@n2B", "PRE:TFALTA", 24, Align::Right, kPale, 0},
    {"TRetardo", "@n2B", "PRE:TRETARDO", 24, Align::Right, kPink, 2},
    {"Retardo", "@T1B", "PRE:TTRETARDO", 26, Align::Left, kPink, 2},
    {"Anticipo", "@n2B", "PRE:TANTICIPO", 24, Align::Right, kPink, 2},
    {"TTA nticipo", "@t1B", "PRE:TTANTICIPO", 26, Align::Left, kPink, 2},
    {"TI ncompleto", "@n2B", "PRE:TINCOMPLETO", 28, Align::Right, kLilac, 0},
    {"TJornadaHra:", "@N3B", "PRE:TJORNADAHRA", 28, Align::Right, kGrey, 3},
    {"TJornadaMin", "@p:##pb", "PRE:TJORNADAMIN", 24, Align::Right, kGrey, 3},
    {"TTiempo Trabajado Hra", "@N3B", "PRE:TTIEMPOTRABAJADOHRA", 28, Align::Right, kGrey, 3},
    {"TT iempo Trabajado Min", "@p:##pb", "PRE:TTIEMPOTRABAJADOMIN", 24, Align::Right, kGrey, 3},
    {"TTiempo Extra Hra", "@N3B", "PRE:TTIEMPOEXTRAHRA", 28, Align::Right, kPale, 3},
    {"TTiempo Extra Min", "@p:##pb", "PRE:TTIEMPOEXTRAMIN", 24, Align::Right, kPale, 3},
};

// The five exception pairs follow the minute columns; the name comes last.
void addColumns(ControlDef& list, BrowseDecl& d) {
  // The control and the browse declaration receive the same columns in the same order. A column
  // added to only one of them would put the two out of step.
  for (const Col& c : kColumns) {
    list.column(c.header, c.picture, c.width, c.align).columnColors(kNoColor, c.back).columnFrame(c.frame);
    d.column(c.header, c.picture, c.field, c.width);
  }
  // The subscripts of EXCEPCION and MONTO are used from 1 to 5. Pairs 1, 3 and 5 are pink, pairs 2
  // and 4 grey.
  for (int i = 1; i <= 5; ++i) {
    const int back = i % 2 ? kPink : kGrey;
    list.column("Excepcion", "@s4", 20, Align::Left).columnColors(kNoColor, back).column("Monto", "@n6.2b", 30, Align::Right).columnColors(kNoColor, back);
    // The lambda copies i, so each column keeps its own subscript after the loop has ended, but it
    // reads PRE only when called and so shows the record current at that moment.
    d.computed(
        "Excepcion", "@s4", [i] { return PRE.EXCEPCION[static_cast<std::size_t>(i)].str(); }, 20);
    // The amount is a count: its picture shows it with two decimals (3 shows 3.00).
    d.computed(
        "Monto", "@n6.2b", [i] { return std::to_string(PRE.MONTO[static_cast<std::size_t>(i)]); }, 30);
  }
  // This value comes from LOC_NOMBRE and not from the record, so it is right only after the list's
  // validate function has run joinEmployee for the row.
  list.column("Loc : Nombre", "@s30", 120, Align::Left).columnColors(kNoColor, kPink);
  d.computed(
      "Loc : Nombre", "@s30", [] { return LOC_NOMBRE.str(); }, 120);
}

// ---- the correction form ----------------------------------------------------------------------

enum : int {
  // The ids counted from 1 end at 25 with NOMBRE; the values set by hand further down keep the
  // numbered series clear of them and of each other.
  F_SHEET = 1,
  F_GENERAL,
  F_EXCEPCIONES,
  G_DIAS,
  G_RETARDOS,
  G_JORNADA,
  G_TRABAJADO,
  G_EXTRA,
  TDIATRABAJO,
  TFINDESEMANA,
  TFERIADO,
  TDIAS,
  TRETARDO,
  TTRETARDO,
  TANTICIPO,
  TTANTICIPO,
  TINCOMPLETO,
  TJORNADAHRA,
  TJORNADAMIN,
  TTRABHRA,
  TTRABMIN,
  TEXTRAHRA,
  TEXTRAMIN,
  // The trailing underscore keeps the enumerator apart from the global record EMP, which
  // joinEmployee uses in this same namespace.
  EMP_,
  NOMBRE,
  // A base, not a control: the window adds the subscript, giving 61 to 65 here and 71 to 75 for
  // MONTO1. More than nine pairs would run into the next series.
  EXCEPCION1 = 60,
  MONTO1 = 70,
  OK = 80,
  CANCEL,
  PROMPTS = 100,
};

// ---- the plain form ---------------------------------------------------------------------------

enum : int {
  // These are unscoped enumerators in the same namespace as those of the correction form, so
  // without the prefix names such as TDIATRABAJO would clash.
  P_SHEET = 1,
  P_TAB1,
  P_TAB2,
  P_TAB3,
  P_EMP,
  P_TDIATRABAJO,
  P_TTDIATRABAJO,
  P_TFINDESEMANA,
  P_TTFINDESEMANA,
  P_TFERIADO,
  P_TTFERIADO,
  P_TDIAS,
  P_TTDIAS,
  P_TFALTA,
  P_TTFALTA,
  P_TRETARDO,
  P_TTRETARDO,
  P_TANTICIPO,
  P_TTANTICIPO,
  P_TINCOMPLETO,
  P_TJORNADAHRA,
  P_TJORNADAMIN,
  P_TTRABHRA,
  P_TTRABMIN,
  P_TEXTRAHRA,
  P_TEXTRAMIN,
  P_TRIHRA,
  P_TRIMIN,
  P_OK = 80,
  P_CANCEL,
  P_HELP,
  // Each tab starts its prompts 20 higher: 100 to 109, 120 to 129 and 140 to 143 are taken. A tab
  // with more than 20 prompts would reuse the ids of the next.
  P_PROMPTS = 100,
};

// Adds "prompt" and its entry or spin box to a tab, one line each; a spin box counts in steps of 1
// (a time in steps of a minute, up to 99 hours).
struct Lines {
  // Held by reference, so each add goes straight into the caller's window, which must outlive this
  // helper.
  WindowDef& def;
  int tab;
  int prompt;
  // The position of the next line. Callers set it directly to begin a second column or another
  // group; add itself moves only y.
  int x = 8, y = 20, promptWidth = 80;
  // The variable is taken by reference and bound to the control, so typing changes the record
  // field itself; it must live as long as the window. The returned reference is the control just
  // stored, on which callers chain at once, as the exception lines do with named.
  template <class T>
  ControlDef& add(const char* text, int id, const char* pic, bool spin, T& var, const char* name, int width = 30) {
    // An empty or null text makes no prompt and uses up no number, yet the box keeps its column:
    // the times of lateness and early leaving stand unlabelled under their counts.
    if (text && *text) def.add(ui::prompt(prompt++, text, {x, y, promptWidth, 10}).in(tab));
    ControlDef c = spin ? ui::spin(id, pic, {x + promptWidth + 4, y, width, 10}) : ui::entry(id, pic, {x + promptWidth + 4, y, width, 10});
    if (spin) {
      // The letter after "@" tells a time from a count, so "@T1B" and "@t1B" are times while
      // "@n2B" and "@p:##pb" are not.
      const bool time = pic[1] == 'T' || pic[1] == 't';
      // Time values count hundredths of a second: 99 hours are 99 x 3600 x 100 = 35640000, and one
      // minute is 6000. Neither kind goes below zero. Plain entries get no range at all.
      c.range(0, time ? 35640000 : 9999).step(time ? 6000 : 1);  // totals of time pass 24 hours
    }
    def.add(c.named(name).in(tab).use(var));
    // A box is 10 high, which leaves a gap of 4 before the next line.
    y += 14;
    return def.controls.back();
  }
};

}  // namespace

void BROWSEPRENOMINA() {
  BrowseWindow w;
  WindowDef def = ui::window("Listado de la PRE-NOMINA", {0, 0, 460, 220})
                      .resizable()
                      .add(ui::sheet(L_SHEET, {4, 4, 452, 192}).named("CurrentTab"))
                      .add(ui::tab(L_TAB, "Pre-Nómina"_t).in(L_SHEET));
  // Kept apart from the window at first, because addColumns has to fill it together with the
  // browse declaration. It is moved into the window below and must not be touched after that.
  ControlDef list = ui::list(L_LIST, {8, 20, 444, 150}).named("List").tip("Browsing Records");
  BrowseDecl& d = w.list;
  addColumns(list, d);
  def.add(std::move(list))
      .add(ui::button(L_INSERT, "&Insertar", {8, 176, 45, 14}).named("Insert").hidden())
      .add(ui::button(L_CHANGE, "&Cambiar", {57, 176, 45, 14}).named("Change"))
      .add(ui::button(L_DELETE, "&Borrar", {106, 176, 45, 14}).named("Delete").hidden())
      .add(ui::button(L_CLOSE, "", {411, 200, 45, 14}).named("Close").icon(programImage("Exit.ico")));
  w.window = std::move(def);
  // Insert and Delete are hidden buttons but are still named here along with the visible ones.
  w.ids = {.list = L_LIST, .insert = L_INSERT, .change = L_CHANGE, .del = L_DELETE, .close = L_CLOSE, .sheet = L_SHEET};
  d.file = &files::PRENOM;
  d.used = &PRENOM_USED;
  // Names EMPLEADO as a file the list needs besides its own, since validate reads it for each row.
  d.lookups = {{&files::EMPLEADO, &EMPLEADO_USED}};
  d.sort("Pre-Nómina"_t, PRE_KEYEMP, BrowseStops::Numeric, BrowseLocator::Step);
  // Serves to fetch the name and not to filter: every record is accepted, also one whose employee
  // does not exist.
  d.validate = [] {
    joinEmployee();
    return RecordAccepted;
  };
  d.popupInsert = "&Insertar";
  d.popupChange = "&Cambiar";
  d.popupDelete = "&Borrar";
  d.update = UPDATEPRENOMINA;
  BROWSE(w);
}

void UPDATEPRENOMINA() {
  FormMember m;
  m.file = &files::PRENOM;
  m.used = &PRENOM_USED;
  m.memory = &UPDATEPRENOMINA_MEMORY;
  m.titleWord = "RES";
  m.uniqueKey = "PRE:KeyEMP";
  m.ri = riFunctions(files::PRENOM);
  // FORM calls this, so joinEmployee runs only after the USEFILE of EMPLEADO at the end of this
  // function.
  m.window = [] {
    // The name of the employee as the record stood when the window opened.
    joinEmployee();
    WindowDef def = ui::window("Update the RES File", {20, 20, 330, 210})
                        .add(ui::sheet(F_SHEET, {4, 4, 322, 182}).named("CurrentTab"))
                        .add(ui::tab(F_GENERAL, "General").in(F_SHEET))
                        .add(ui::tab(F_EXCEPCIONES, "Excepciones").in(F_SHEET));
    Lines g{def, F_GENERAL, PROMPTS};
    def.add(ui::group(G_DIAS, "Dias de Trabajo", {6, 16, 156, 64}).in(F_GENERAL));
    g.promptWidth = 60;
    g.x = 10;
    g.add("Dia Trabajo:", TDIATRABAJO, "@n2B", true, PRE.TDIATRABAJO, "PRE:TDIATRABAJO");
    g.add("Finde Semana:", TFINDESEMANA, "@n2B", true, PRE.TFINDESEMANA, "PRE:TFINDESEMANA");
    g.add("Feriado:", TFERIADO, "@n2B", true, PRE.TFERIADO, "PRE:TFERIADO");
    g.add("Dia Trabajo:", TDIAS, "@n2B", true, PRE.TDIAS, "PRE:TDIAS");
    def.add(ui::group(G_RETARDOS, "Veces y Tiempos de Retardos y Anticipos", {166, 16, 156, 64}).in(F_GENERAL));
    // Back to the top for the right-hand column; the left one has moved y down by four lines, from
    // 20 to 76.
    g.x = 170;
    g.y = 20;
    g.add("TRetardo:", TRETARDO, "@n2B", true, PRE.TRETARDO, "PRE:TRETARDO");
    g.add("", TTRETARDO, "@T1B", true, PRE.TTRETARDO, "PRE:TTRETARDO");
    g.add("Anticipo:", TANTICIPO, "@n2B", true, PRE.TANTICIPO, "PRE:TANTICIPO");
    g.add("", TTANTICIPO, "@t1B", true, PRE.TTANTICIPO, "PRE:TTANTICIPO");
    g.add("TI ncompleto:", TINCOMPLETO, "@n2B", true, PRE.TINCOMPLETO, "PRE:TINCOMPLETO");
    // The lower groups have longer prompts, so the width grows to 90 and the boxes of the left
    // column start at 10 + 90 + 4 = 104.
    g.x = 10;
    g.y = 90;
    g.promptWidth = 90;
    def.add(ui::group(G_JORNADA, "Jornada", {6, 84, 156, 34}).in(F_GENERAL));
    g.add("TJornadaHra:", TJORNADAHRA, "@N3B", true, PRE.TJORNADAHRA, "PRE:TJORNADAHRA");
    g.add("TJornadaMin:", TJORNADAMIN, "@p:##pb", true, PRE.TJORNADAMIN, "PRE:TJORNADAMIN");
    def.add(ui::group(G_TRABAJADO, "Tiempo Trabajado", {6, 120, 156, 34}).in(F_GENERAL));
    g.y = 126;
    g.add("TTiempo Trabajado Hra:", TTRABHRA, "@N3B", true, PRE.TTIEMPOTRABAJADOHRA, "PRE:TTIEMPOTRABAJADOHRA");
    g.add("TT iempo Trabajado Min:", TTRABMIN, "@p:##pb", true, PRE.TTIEMPOTRABAJADOMIN, "PRE:TTIEMPOTRABAJADOMIN");
    def.add(ui::group(G_EXTRA, "Tiempo Extra", {166, 84, 156, 34}).in(F_GENERAL));
    g.x = 170;
    g.y = 90;
    g.add("TTiempo Extra Hra:", TEXTRAHRA, "@N3B", true, PRE.TTIEMPOEXTRAHRA, "PRE:TTIEMPOEXTRAHRA");
    g.add("TTiempo Extra Min:", TEXTRAMIN, "@p:##pb", true, PRE.TTIEMPOEXTRAMIN, "PRE:TTIEMPOEXTRAMIN");
    def.add(ui::entry(EMP_, "@N9", {10, 164, 44, 10}).named("PRE:EMP").in(F_GENERAL).use(PRE.EMP));
    // A display string bound to LOC_NOMBRE, not to a field of the record, so it is not saved with
    // it.
    def.add(ui::string(NOMBRE, "", {60, 164, 124, 10}).named("LOC:NOMBRE").in(F_GENERAL).picture("@s30").use(LOC_NOMBRE));
    // A second helper for the other tab: y starts again at 20, and the prompts at 140 stay clear
    // of the 13 used on the first tab.
    Lines x{def, F_EXCEPCIONES, PROMPTS + 40};
    x.promptWidth = 40;
    for (std::size_t i = 1; i <= 5; ++i) {
      const int n = static_cast<int>(i);
      // The name given to add is replaced by one with the subscript, such as "PRE:EXCEPCION[1]",
      // so that the five boxes can be told apart.
      x.add("Excepcion:", EXCEPCION1 + n, "@s4", false, PRE.EXCEPCION[i], "PRE:EXCEPCION", 20)
          .named("PRE:EXCEPCION[" + std::to_string(i) + "]");
      // Undoes the step down made by add, so that the amount stands beside its exception. For the
      // first pair both boxes lie at y 20, at x 52 and 134; the amount's own add then moves y to
      // 34 for the next pair.
      x.y -= 14;
      x.x = 90;
      x.add("Monto:", MONTO1 + n, "@n6.2b", true, PRE.MONTO[i], "PRE:MONTO", 36)
          .named("PRE:MONTO[" + std::to_string(i) + "]");
      x.x = 8;
    }
    def.add(ui::button(OK, "", {230, 190, 45, 14}).named("OK").icon(programImage("Check.ico")).isDefault())
        .add(ui::button(CANCEL, "", {279, 190, 45, 14}).named("Cancel").icon(programImage("Cancel.ico")));
    return def;
  };
  m.ids = {.ok = OK, .cancel = CANCEL, .firstEntry = TDIATRABAJO, .sheet = F_SHEET};
  // Pairs each control with the label of its field, which is not always the id's name: TTRABHRA
  // stands for PRE:TTIEMPOTRABAJADOHRA. The exception and amount boxes have no entry here.
  m.ditto = {{TDIATRABAJO, "PRE:TDIATRABAJO"},
             {TFINDESEMANA, "PRE:TFINDESEMANA"},
             {TFERIADO, "PRE:TFERIADO"},
             {TDIAS, "PRE:TDIAS"},
             {TRETARDO, "PRE:TRETARDO"},
             {TTRETARDO, "PRE:TTRETARDO"},
             {TANTICIPO, "PRE:TANTICIPO"},
             {TTANTICIPO, "PRE:TTANTICIPO"},
             {TINCOMPLETO, "PRE:TINCOMPLETO"},
             {TJORNADAHRA, "PRE:TJORNADAHRA"},
             {TJORNADAMIN, "PRE:TJORNADAMIN"},
             {TTRABHRA, "PRE:TTIEMPOTRABAJADOHRA"},
             {TTRABMIN, "PRE:TTIEMPOTRABAJADOMIN"},
             {TEXTRAHRA, "PRE:TTIEMPOEXTRAHRA"},
             {TEXTRAMIN, "PRE:TTIEMPOEXTRAMIN"},
             {EMP_, "PRE:EMP"}};
  // It opens where it was designed every time: only the ditto copy outlives the call.
  const std::string history = UPDATEPRENOMINA_MEMORY.history(files::PRENOM.decl());
  // The history has to be read before this call and put back after it, as the reset would
  // otherwise lose it.
  UPDATEPRENOMINA_MEMORY.reset();
  UPDATEPRENOMINA_MEMORY.setHistory(history);
  // Must come before FORM, whose window lambda looks up the employee, and is matched by the
  // release once FORM returns.
  USEFILE(files::EMPLEADO, EMPLEADO_USED);
  FORM(m);
  RELEASEFILE(files::EMPLEADO, EMPLEADO_USED);
}

// Shows no employee name, so unlike UPDATEPRENOMINA it neither calls joinEmployee nor takes
// EMPLEADO into use.
void UPDATEPRENOM() {
  FormMember m;
  m.file = &files::PRENOM;
  m.used = &PRENOM_USED;
  m.memory = &UPDATEPRENOM_MEMORY;
  m.titleWord = "PRENOM";
  m.uniqueKey = "PRE:KeyEMP";
  m.ri = riFunctions(files::PRENOM);
  m.window = [] {
    WindowDef def = ui::mdiChild("Update the PRENOM File", {20, 20, 240, 190})
                        .add(ui::sheet(P_SHEET, {4, 4, 232, 162}).named("CurrentTab"))
                        .add(ui::tab(P_TAB1, "General").in(P_SHEET))
                        .add(ui::tab(P_TAB2, "General (cont.)").in(P_SHEET))
                        .add(ui::tab(P_TAB3, "General (cont. 2 )").in(P_SHEET));
    // One helper per tab, each with its own position and prompt series. Ten lines fill a tab: the
    // tenth ends at 20 + 9 x 14 + 10 = 156, and an eleventh would pass the sheet's lower edge at
    // 166.
    Lines a{def, P_TAB1, P_PROMPTS};
    a.promptWidth = 90;
    a.add("&EMP:", P_EMP, "@N9", false, PRE.EMP, "PRE:EMP", 44);
    a.add("Dia Trabajo:", P_TDIATRABAJO, "@n2B", true, PRE.TDIATRABAJO, "PRE:TDIATRABAJO");
    // The "@n3B" fields are plain entries, without the spin box's range and steps.
    a.add("TTD ia Trabajo:", P_TTDIATRABAJO, "@n3B", false, PRE.TTDIATRABAJO, "PRE:TTDIATRABAJO");
    a.add("Finde Semana:", P_TFINDESEMANA, "@n2B", true, PRE.TFINDESEMANA, "PRE:TFINDESEMANA");
    a.add("TTF inde Semana:", P_TTFINDESEMANA, "@n3B", false, PRE.TTFINDESEMANA, "PRE:TTFINDESEMANA");
    a.add("Feriado:", P_TFERIADO, "@n2B", true, PRE.TFERIADO, "PRE:TFERIADO");
    a.add("TTF eriado:", P_TTFERIADO, "@n3B", false, PRE.TTFERIADO, "PRE:TTFERIADO");
    a.add("Dia Trabajo:", P_TDIAS, "@n2B", true, PRE.TDIAS, "PRE:TDIAS");
    a.add("TTD ias:", P_TTDIAS, "@n3B", false, PRE.TTDIAS, "PRE:TTDIAS");
    a.add("TFalta:", P_TFALTA, "@n2B", true, PRE.TFALTA, "PRE:TFALTA");
    Lines b{def, P_TAB2, P_PROMPTS + 20};
    b.promptWidth = 90;
    b.add("TTF alta:", P_TTFALTA, "@n3B", false, PRE.TTFALTA, "PRE:TTFALTA");
    b.add("TRetardo:", P_TRETARDO, "@n2B", true, PRE.TRETARDO, "PRE:TRETARDO");
    b.add("Retardo:", P_TTRETARDO, "@T1B", true, PRE.TTRETARDO, "PRE:TTRETARDO");
    b.add("Anticipo:", P_TANTICIPO, "@n2B", true, PRE.TANTICIPO, "PRE:TANTICIPO");
    b.add("TTA nticipo:", P_TTANTICIPO, "@t1B", true, PRE.TTANTICIPO, "PRE:TTANTICIPO");
    b.add("TI ncompleto:", P_TINCOMPLETO, "@n2B", true, PRE.TINCOMPLETO, "PRE:TINCOMPLETO");
    b.add("TJornadaHra:", P_TJORNADAHRA, "@N3B", true, PRE.TJORNADAHRA, "PRE:TJORNADAHRA");
    b.add("TJornadaMin:", P_TJORNADAMIN, "@p:##pb", true, PRE.TJORNADAMIN, "PRE:TJORNADAMIN");
    b.add("TTiempo Trabajado Hra:", P_TTRABHRA, "@N3B", true, PRE.TTIEMPOTRABAJADOHRA, "PRE:TTIEMPOTRABAJADOHRA");
    b.add("TT iempo Trabajado Min:", P_TTRABMIN, "@p:##pb", true, PRE.TTIEMPOTRABAJADOMIN, "PRE:TTIEMPOTRABAJADOMIN");
    Lines c{def, P_TAB3, P_PROMPTS + 40};
    c.promptWidth = 90;
    c.add("TTiempo Extra Hra:", P_TEXTRAHRA, "@N3B", true, PRE.TTIEMPOEXTRAHRA, "PRE:TTIEMPOEXTRAHRA");
    c.add("TTiempo Extra Min:", P_TEXTRAMIN, "@p:##pb", true, PRE.TTIEMPOEXTRAMIN, "PRE:TTIEMPOEXTRAMIN");
    c.add("TT ie Ext Tri Hra:", P_TRIHRA, "@n3B", false, PRE.TTIEEXTTRIHRA, "PRE:TTIEEXTTRIHRA");
    c.add("TTie Ext Tri Min:", P_TRIMIN, "@n3B", false, PRE.TTIEEXTTRIMIN, "PRE:TTIEEXTTRIMIN");
    def.add(ui::button(P_OK, "OK", {93, 170, 45, 14}).named("OK").isDefault())
        .add(ui::button(P_CANCEL, "Cancel", {142, 170, 45, 14}).named("Cancel"))
        .add(ui::button(P_HELP, "Help", {191, 170, 45, 14}).named("Help"));
    return def;
  };
  m.ids = {.ok = P_OK, .cancel = P_CANCEL, .help = P_HELP, .firstEntry = P_EMP, .sheet = P_SHEET};
  // Lists all 24 bound fields of the three tabs; a field added to a tab needs its pair here too.
  m.ditto = {{P_EMP, "PRE:EMP"},
             {P_TDIATRABAJO, "PRE:TDIATRABAJO"},
             {P_TTDIATRABAJO, "PRE:TTDIATRABAJO"},
             {P_TFINDESEMANA, "PRE:TFINDESEMANA"},
             {P_TTFINDESEMANA, "PRE:TTFINDESEMANA"},
             {P_TFERIADO, "PRE:TFERIADO"},
             {P_TTFERIADO, "PRE:TTFERIADO"},
             {P_TDIAS, "PRE:TDIAS"},
             {P_TTDIAS, "PRE:TTDIAS"},
             {P_TFALTA, "PRE:TFALTA"},
             {P_TTFALTA, "PRE:TTFALTA"},
             {P_TRETARDO, "PRE:TRETARDO"},
             {P_TTRETARDO, "PRE:TTRETARDO"},
             {P_TANTICIPO, "PRE:TANTICIPO"},
             {P_TTANTICIPO, "PRE:TTANTICIPO"},
             {P_TINCOMPLETO, "PRE:TINCOMPLETO"},
             {P_TJORNADAHRA, "PRE:TJORNADAHRA"},
             {P_TJORNADAMIN, "PRE:TJORNADAMIN"},
             {P_TTRABHRA, "PRE:TTIEMPOTRABAJADOHRA"},
             {P_TTRABMIN, "PRE:TTIEMPOTRABAJADOMIN"},
             {P_TEXTRAHRA, "PRE:TTIEMPOEXTRAHRA"},
             {P_TEXTRAMIN, "PRE:TTIEMPOEXTRAMIN"},
             {P_TRIHRA, "PRE:TTIEEXTTRIHRA"},
             {P_TRIMIN, "PRE:TTIEEXTTRIMIN"}};
  FORM(m);
}

}  // namespace tq
