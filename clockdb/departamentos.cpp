// The clock software's departments (list and form) and its timetables (a list without a form).
#include "clockdb/clockdb.h"
#include "clockdb/ri_clock.h"
#include "clockdb/screens.h"
#include "clockdb/tables.h"
#include "common/browse.h"
#include "common/form.h"
#include "runtime/ui/window.h"

namespace tq {

// Shows the clock's DEPARTMENTS table in a two-order list with an update form, and its SCHCLASS
// table in a plain list in record order. The department list opens the form through its update
// hook, and both lists share one pair of functions for opening and releasing their tables. The
// form is driven by a table of fields: one pass over it builds the prompts and entries, a second
// registers the same entries for ditto, and both must number the controls alike. Each entry is
// tied to its place in the DEX buffer by its label text.
FormMemory UPDATESDEPARTMENTS_MEMORY;

namespace {

// Control numbers shared by both list windows. The timetable window has no sheet, tabs or help
// button and leaves those numbers unused.
enum : int { LIST = 1,
             SELECTBTN,
             INSERTBTN,
             CHANGEBTN,
             DELETEBTN,
             SHEET,
             TAB1,
             TAB2,
             CLOSEBTN,
             HELPBTN };

// The list declaration takes this as a function returning a success flag. Failure never gets as
// far as the return, so the answer is a constant true.
bool countIn(files::OdbcFile& t, std::atomic<LONG>& used) {
  USEFILE(t, used);  // a table that cannot be opened ends the program there
  return true;
}
// Counterpart of countIn: it must be given the same table and the same counter, so that each use
// taken is given back.
void countOut(files::OdbcFile& t, std::atomic<LONG>& used) { RELEASEFILE(t, used); }

// One editable entry per column, in the form's order: prompt, field label, picture.
struct DeptField {
  // Shown to the left of the entry; it plays no part in the binding.
  const char* prompt;
  // Serves three times: as the entry's name, as the key bindDept compares, and as the ditto label.
  // The spelling must therefore match the test in bindDept exactly.
  const char* label;
  const char* picture;
};
// The order here sets both position and control number. The 16 rows, 10 units apart from y = 20,
// put the last at 170 to 180, just inside the sheet that ends at 182; one more row would run into
// the buttons at 186.
constexpr DeptField kDeptFields[] = {
    {"DEPTID:", "DEX:DEPTID", "@n-14"},
    {"DEPTNAME:", "DEX:DEPTNAME", "@s30"},
    {"SUPDEPTID:", "DEX:SUPDEPTID", "@n-14"},
    {"MinAutoSchInterval:", "DEX:MINAUTOSCHINTERVAL", "@n-14"},
    {"InheritParentSch:", "DEX:INHERITPARENTSCH", "@n-7"},
    {"RegisterOT:", "DEX:REGISTEROT", "@n-7"},
    {"InheritDeptSch:", "DEX:INHERITDEPTSCH", "@n-7"},
    {"DefaultSchId:", "DEX:DEFAULTSCHID", "@n-14"},
    {"InheritDeptSchClass:", "DEX:INHERITDEPTSCHCLASS", "@n-7"},
    {"ATT:", "DEX:ATT", "@n-7"},
    {"AutoSchPlan:", "DEX:AUTOSCHPLAN", "@n-7"},
    {"Holiday:", "DEX:HOLIDAY", "@n-7"},
    {"InLate:", "DEX:INLATE", "@n-7"},
    {"OverTime:", "DEX:OVERTIME", "@n-7"},
    {"OutEarly:", "DEX:OUTEARLY", "@n-7"},
    {"InheritDeptRule:", "DEX:INHERITDEPTRULE", "@n-7"},
};

// The field of this thread's buffer that a label names.
ControlDef bindDept(ControlDef c, std::string_view label) {
  // Comparison is by exact text, and the first match returns the control bound to that field.
  if (label == "DEX:DEPTID") return c.use(DEX.DEPTID);
  if (label == "DEX:DEPTNAME") return c.use(DEX.DEPTNAME);
  if (label == "DEX:SUPDEPTID") return c.use(DEX.SUPDEPTID);
  if (label == "DEX:MINAUTOSCHINTERVAL") return c.use(DEX.MINAUTOSCHINTERVAL);
  if (label == "DEX:INHERITPARENTSCH") return c.use(DEX.INHERITPARENTSCH);
  if (label == "DEX:REGISTEROT") return c.use(DEX.REGISTEROT);
  if (label == "DEX:INHERITDEPTSCH") return c.use(DEX.INHERITDEPTSCH);
  if (label == "DEX:DEFAULTSCHID") return c.use(DEX.DEFAULTSCHID);
  if (label == "DEX:INHERITDEPTSCHCLASS") return c.use(DEX.INHERITDEPTSCHCLASS);
  if (label == "DEX:ATT") return c.use(DEX.ATT);
  if (label == "DEX:AUTOSCHPLAN") return c.use(DEX.AUTOSCHPLAN);
  if (label == "DEX:HOLIDAY") return c.use(DEX.HOLIDAY);
  if (label == "DEX:INLATE") return c.use(DEX.INLATE);
  if (label == "DEX:OVERTIME") return c.use(DEX.OVERTIME);
  if (label == "DEX:OUTEARLY") return c.use(DEX.OUTEARLY);
  // DEX:INHERITDEPTRULE has no test of its own and arrives here as the remainder. So would a label
  // without a test, which means a new row in kDeptFields needs its own line above.
  return c.use(DEX.INHERITDEPTRULE);
}

// Fixed controls stay below 10, because the generated ones start at F_FIRST and take two numbers
// per field: DEPTID has prompt 10 and entry 11, and the sixteenth field has prompt 40 and entry
// 41.
enum : int { F_SHEET = 1,
             F_TAB,
             F_OKBTN,
             F_CANCELBTN,
             F_HELPBTN,
             F_FIRST = 10 };

}  // namespace

// Declares the window and the list behind it, then hands both to BROWSE, which runs the screen.
// Nine of the form's sixteen fields are listed.
void BROWSEDEPARTMENTS() {
  BrowseWindow w;
  w.window = ui::window("Browse the DEPARTMENTS File", {0, 0, 358, 198})
                 .resizable()
                 .add(ui::list(LIST, {8, 20, 342, 124})
                          .named("List")
                          .tip("Browsing Records")
                          .column("DEPTID", "@n-14", 0, Align::Right)
                          .column("DEPTNAME", "@s30")
                          .column("SUPDEPTID", "@n-14", 0, Align::Right)
                          .column("InheritParentSch", "@n-7", 0, Align::Right)
                          .column("InheritDeptSch", "@n-7", 0, Align::Right)
                          .column("InheritDeptSchClass", "@n-7", 0, Align::Right)
                          .column("AutoSchPlan", "@n-7", 0, Align::Right)
                          .column("InLate", "@n-7", 0, Align::Right)
                          .column("OutEarly", "@n-7", 0, Align::Right))
                 .add(ui::button(SELECTBTN, "&Select", {105, 148, 45, 14}).named("Select"))
                 .add(ui::button(INSERTBTN, "&Insert", {154, 148, 45, 14}).named("Insert"))
                 .add(ui::button(CHANGEBTN, "&Change", {203, 148, 45, 14}).named("Change"))
                 .add(ui::button(DELETEBTN, "&Delete", {252, 148, 45, 14}).named("Delete"))
                 .add(ui::sheet(SHEET, {4, 4, 350, 162}).named("CurrentTab"))
                 .add(ui::tab(TAB1, "DEX:KEY_DEPTID").in(SHEET))
                 .add(ui::tab(TAB2, "DEX:KEY_DEPTNAME").in(SHEET))
                 .add(ui::button(CLOSEBTN, "Close", {260, 172, 45, 14}).named("Close"))
                 .add(ui::button(HELPBTN, "Help", {309, 172, 45, 14}).named("Help"));
  w.ids = {.list = LIST, .insert = INSERTBTN, .change = CHANGEBTN, .del = DELETEBTN, .select = SELECTBTN, .close = CLOSEBTN, .sheet = SHEET};
  BrowseDecl& d = w.list;
  d.table = &files::DEPARTMENTS;
  d.used = &DEPARTMENTS_USED;
  d.tableCountIn = countIn;
  d.tableCountOut = countOut;
  // These columns follow the same order and pictures as the ones given to the list control above.
  // A column added, dropped or moved in one place must be changed in the other.
  d.column("DEPTID", "@n-14", "DEX:DEPTID")
      .column("DEPTNAME", "@s30", "DEX:DEPTNAME")
      .column("SUPDEPTID", "@n-14", "DEX:SUPDEPTID")
      .column("InheritParentSch", "@n-7", "DEX:INHERITPARENTSCH")
      .column("InheritDeptSch", "@n-7", "DEX:INHERITDEPTSCH")
      .column("InheritDeptSchClass", "@n-7", "DEX:INHERITDEPTSCHCLASS")
      .column("AutoSchPlan", "@n-7", "DEX:AUTOSCHPLAN")
      .column("InLate", "@n-7", "DEX:INLATE")
      .column("OutEarly", "@n-7", "DEX:OUTEARLY");
  // One order per tab, in tab order and with the same texts: the first sorts by department number,
  // the second by name.
  d.sort("DEX:KEY_DEPTID", DEX_KEY_DEPTID, BrowseStops::None)
      .sort("DEX:KEY_DEPTNAME", DEX_KEY_DEPTNAME, BrowseStops::None);
  d.update = UPDATESDEPARTMENTS;
  BROWSE(w);
}

// Fills in the form's declaration and leaves the editing to FORM. The window is given as a
// function, so its controls are bound to DEX when that function is called.
void UPDATESDEPARTMENTS() {
  FormMember m;
  m.table = &files::DEPARTMENTS;
  m.used = &DEPARTMENTS_USED;
  // These hooks take no arguments, unlike the list's countIn and countOut, so the table and its
  // counter are named inside them.
  m.countIn = [] { USEFILE(files::DEPARTMENTS, DEPARTMENTS_USED); };
  m.countOut = [] { RELEASEFILE(files::DEPARTMENTS, DEPARTMENTS_USED); };
  m.memory = &UPDATESDEPARTMENTS_MEMORY;
  m.titleWord = "DEPARTMENTS";
  m.uniqueKey = "DEX:KEY_DEPTID";
  m.ri = riDepartments();
  m.window = [] {
    WindowDef def = ui::window("Update the DEPARTMENTS File", {0, 0, 260, 206})
                        .centered()
                        .add(ui::sheet(F_SHEET, {4, 4, 252, 178}).named("CurrentTab"))
                        .add(ui::tab(F_TAB, "General").in(F_SHEET));
    // Both values advance once per field: id by 2 for the prompt and entry pair, y by 10 for the
    // next row.
    int id = F_FIRST, y = 20;
    for (const DeptField& f : kDeptFields) {
      def.add(ui::prompt(id, f.prompt, {8, y, 90, 10}).in(F_TAB));
      // The entry takes the odd number after its prompt, and bindDept attaches the buffer field
      // before the control joins the window.
      def.add(bindDept(ui::entry(id + 1, f.picture, {102, y, 120, 10}).named(f.label).in(F_TAB), f.label));
      id += 2;
      y += 10;
    }
    // The buttons follow the loop, so they come after all the entries in the order of adding.
    def.add(ui::button(F_OKBTN, "OK", {114, 186, 45, 14}).named("OK").isDefault())
        .add(ui::button(F_CANCELBTN, "Cancel", {163, 186, 45, 14}).named("Cancel"))
        .add(ui::button(F_HELPBTN, "Help", {212, 186, 40, 14}).named("Help"));
    return def;
  };
  // The first entry is F_FIRST + 1, that is 11, since 10 is the DEPTID prompt.
  m.ids = {.ok = F_OKBTN, .cancel = F_CANCELBTN, .help = F_HELPBTN, .firstEntry = F_FIRST + 1, .sheet = F_SHEET};
  // Repeats the numbering of the window function, counting the entries alone: 11, 13, 15 and so on
  // to 41. A change of step or start there must be made here as well, or a ditto would name the
  // wrong control.
  int id = F_FIRST + 1;
  for (const DeptField& f : kDeptFields) {
    m.ditto.push_back({id, f.label});
    id += 2;
  }
  FORM(m);
}

// The timetables: each row stands for one timetable without naming it; Insert, Change and
// Delete only re-read the page.
void BROWSESCHCLASS() {
  BrowseWindow w;
  w.window = ui::window("Browse Records", {0, 0, 260, 198})
                 .resizable()
                 .add(ui::list(LIST, {8, 8, 244, 160}).named("List").tip("Browsing Records"))
                 .add(ui::button(INSERTBTN, "&Insert", {8, 176, 45, 14}).named("Insert"))
                 .add(ui::button(CHANGEBTN, "&Change", {57, 176, 45, 14}).named("Change"))
                 .add(ui::button(DELETEBTN, "&Delete", {106, 176, 45, 14}).named("Delete"))
                 .add(ui::button(SELECTBTN, "&Select", {155, 176, 45, 14}).named("Select"))
                 .add(ui::button(CLOSEBTN, "Close", {207, 176, 45, 14}).named("Close"));
  // No sheet is named, as this list has a single order and no tabs.
  w.ids = {.list = LIST, .insert = INSERTBTN, .change = CHANGEBTN, .del = DELETEBTN, .select = SELECTBTN, .close = CLOSEBTN};
  BrowseDecl& d = w.list;
  d.table = &files::SCHCLASS;
  d.used = &SCHCLASS_USED;
  d.tableCountIn = countIn;
  d.tableCountOut = countOut;
  // The rows come in the table's record order instead of a key's. No columns and no update
  // procedure are declared either.
  d.recordOrder();
  BROWSE(w);
}

}  // namespace tq
