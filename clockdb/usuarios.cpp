// The clock software's users: the list by badge number with the employee each stands for, and the
// form that edits a user together with that employee (creating the employee when it is missing).
#include <string>

#include "clockdb/clockdb.h"
#include "clockdb/ri_clock.h"
#include "clockdb/screens.h"
#include "clockdb/tables.h"
#include "common/browse.h"
#include "common/form.h"
#include "data/dictionary.h"
#include "data/openfile.h"
#include "runtime/core/error.h"
#include "runtime/core/strfun.h"
#include "runtime/ui/boxes.h"
#include "runtime/ui/window.h"
#include "shell/images.h"
#include "runtime/core/literal.h"

namespace tq {

// One object for the whole program, not one per thread like the record buffer USE. Each call of
// UPDATEUSER hands its address to FORM, so forms on different threads share what it keeps.
FormMemory UPDATEUSER_MEMORY;

namespace {

// The employee number a badge stands for: the badge text read as a number (leading blanks and
// zeros skipped, reading stops at the first non-digit; blank gives 0). -1 when the number does not
// fit an employee number. Only numbers above 0 name an employee: the employee key leaves number 0
// out, so an employee 0 could be added but never read back (each opening would add another).
long long badgeEmployee(std::string_view badge) {
  // Trace: "  0012A" skips two blanks, reads 0, 0, 1, 2 and stops at A, giving 12. A badge that
  // begins with a letter has no digit to read and gives 0, like a blank one.
  std::size_t i = 0;
  while (i < badge.size() && badge[i] == ' ') ++i;
  long long n = 0;
  for (; i < badge.size() && badge[i] >= '0' && badge[i] <= '9'; ++i) {
    n = n * 10 + (badge[i] - '0');
    // Tested after each digit, so n is at most 999999999 before the next multiplication and cannot
    // overflow however long the badge is. Leading zeros do not count towards the limit;
    // "1234567890" passes at nine digits and returns -1 at the tenth.
    if (n > 999999999) return -1;
  }
  return n;
}

// Reads the employee of the user in the buffer into EMP; false when there is none.
bool readEmployee() {
  long long n = badgeEmployee(USE.BADGENUMBER.view());
  // One test covers both 0 and -1. It leaves before EMP is touched, so EMP may still hold an
  // earlier employee; callers must go by the result, not by the buffer.
  if (n <= 0) return false;
  // The whole buffer is cleared first, so that nothing of the previous employee remains when the
  // lookup by number finds no record.
  EMP = EMPLEADO_RECORD{};
  EMP.EMP = Dec(static_cast<std::int64_t>(n));
  files::GET(files::EMPLEADO, EMP_KEYEMP);
  return ERRORCODE() == NoError;
}

std::string trimmed(std::string_view s) {
  std::size_t b = 0;
  while (b < s.size() && s[b] == ' ') ++b;
  return CLIP(s.substr(b));
}

// Given names first, then the two surnames, one blank between the parts that are there.
std::string fullName() {
  // makeRow calls this while USE still holds the row being built, and the badge in USE picks the
  // employee. As a side effect EMP is overwritten. A user with no employee gets an empty cell.
  if (!readEmployee()) return {};
  std::string out;
  for (std::string part : {trimmed(EMP.NOMBRES.view()), trimmed(EMP.NOMAPELLIDOPATERNO.view()),
                           trimmed(EMP.NOMAPELLIDOMATERNO.view())}) {
    // Skipping empty parts keeps the blanks single: "ANA", a blank surname and "RUIZ" give "ANA
    // RUIZ".
    if (part.empty()) continue;
    if (!out.empty()) out += ' ';
    out += part;
  }
  return out.substr(0, 79);
}

// The privilege's radios stand for 0, 1, 2, 3 and -1 in that order.
Binding privilege(LONG& var) {
  // Both functions below hold var by reference, so the variable must outlive the window. Here it
  // is USE.PRIVILEGE, in the buffer of the thread that runs the form.
  Binding b = bind(var);
  // A stored 0 gives radio 1, 3 gives radio 4 and -1 gives radio 5. Another value, such as 7,
  // gives 0, which is no radio; the setter ignores numbers outside 1 to 5, so that value stays
  // until a radio is chosen.
  b.number = [&var]() { return var == -1 ? 5 : (var >= 0 && var <= 3 ? static_cast<int>(var) + 1 : 0); };
  b.setNumber = [&var](int n) {
    if (n >= 1 && n <= 4) var = n - 1;
    else if (n == 5) var = -1;
  };
  return b;
}

enum : int { LIST = 1,
             LOCATOR,
             SELECTBTN,
             INSERTBTN,
             CHANGEBTN,
             DELETEBTN,
             SHEET,
             TAB1,
             CLOSEBTN,
             HELPBTN,
             IMPORTA,
             EXPORTA,
             REPORTE };

// Numbers of the form's window, apart from those of the list window above, which also start at 1.
// They run from 1 to 65 and the prompts count up from 200, so a new control must keep its number
// below F_PROMPTS.
enum : int {
  F_SHEET = 1,
  F_GENERAL,
  F_OTROS,
  F_OTROS2,
  F_OKBTN,
  F_CANCELBTN,
  F_HELPBTN,
  NOMBRES,
  PATERNO,
  MATERNO,
  NAME,
  GENDER,
  RFC1,
  RFC2,
  RFC3,
  IMSS,
  CURP,
  MINZU,
  TITLE,
  OPHONE,
  BIRTHDAY,
  HIREDDAY,
  CARDNO,
  PAGER,
  STREET,
  USERID,
  BADGENUMBER,
  EMPRESA,
  SSN,
  PRIVILEGE,
  PRIV0,
  PRIV1,
  PRIV2,
  PRIV3,
  PRIVM1,
  NOTES,
  SUELDO,
  MENSUAL,
  QUINCENAL,
  DIARIO,
  PORHORA,
  CITY,
  STATE,
  ZIP,
  FPHONE,
  VERIFICATIONMETHOD,
  DEFAULTDEPTID,
  SECURITYFLAGS,
  PASSWORD,
  REGISTEROT,
  ATT,
  SEP,
  INLATE,
  HOLIDAY,
  INHERITDEPTRULE,
  OUTEARLY,
  LUNCHDURATION,
  EMPRIVILEGE,
  OVERTIME,
  MVERIFYPASS,
  PHOTO,
  INHERITDEPTSCH,
  INHERITDEPTSCHCLASS,
  AUTOSCHPLAN,
  MINAUTOSCHINTERVAL,
  F_PROMPTS = 200,
};

// The user form's window; prompts get numbers from F_PROMPTS on.
WindowDef userWindow() {
  int promptId = F_PROMPTS;
  WindowDef def = ui::window("Update the USERINFO File", {0, 0, 420, 300})
                      .centered()
                      .add(ui::sheet(F_SHEET, {4, 4, 412, 272}).named("CurrentTab"))
                      .add(ui::tab(F_GENERAL, "General").in(F_SHEET))
                      .add(ui::tab(F_OTROS, "Otros").in(F_SHEET))
                      .add(ui::tab(F_OTROS2, "Otros2").in(F_SHEET));
  int x = 8, y = 20;
  // Puts a prompt at x and its control on the same row, then moves down 12. On General the
  // twentieth row is at y 248; y then becomes 260, passes 250, and the next field starts a second
  // column at x 208, y 20.
  auto field = [&](int tab, const char* prompt, ControlDef c, const char* name) {
    def.add(ui::prompt(promptId++, prompt, {x, y, 70, 10}).in(tab));
    def.add(c.named(name).in(tab));
    y += 12;
    if (y > 250) {
      y = 20;
      x += 200;
    }
  };
  // Called while the arguments of field are built, before its body moves y, so the control lands
  // on the row of its own prompt. A control built earlier and passed later would keep the old row.
  auto at = [&](int w) { return Rect{x + 72, y, w, 10}; };
  // General: the employee's names first (its first field), then the clock user.
  field(F_GENERAL, "Nombre(s):", ui::entry(NOMBRES, "@s40", at(120)).use(EMP.NOMBRES), "EMP:NOMBRES");
  field(F_GENERAL, "Paterno:", ui::entry(PATERNO, "@s26", at(100)).use(EMP.NOMAPELLIDOPATERNO),
        "EMP:NOMAPELLIDOPATERNO");
  field(F_GENERAL, "Materno:", ui::entry(MATERNO, "@s26", at(100)).use(EMP.NOMAPELLIDOMATERNO),
        "EMP:NOMAPELLIDOMATERNO");
  field(F_GENERAL, "Nombre Corto", ui::entry(NAME, "@s20", at(80)).use(USE.NAME), "USE:NAME");
  field(F_GENERAL, "Sexo", ui::dropList(GENDER, at(60)).items({"Maculino", "Femenino"}).use(USE.GENDER),
        "USE:GENDER");
  // Three entries share this row, so they are placed by hand and y is advanced by hand too,
  // without the column change that field makes.
  def.add(ui::prompt(promptId++, "RFC", {x, y, 70, 10}).in(F_GENERAL));
  def.add(ui::entry(RFC1, "@s4", {x + 72, y, 20, 10}).named("EMP:RFCINICIALES").in(F_GENERAL).use(EMP.RFCINICIALES));
  def.add(ui::entry(RFC2, "@S6", {x + 94, y, 28, 10}).named("EMP:RFCFECHANACIMINETO").in(F_GENERAL).use(EMP.RFCFECHANACIMINETO));
  def.add(ui::entry(RFC3, "@s3", {x + 124, y, 16, 10}).named("EMP:RFCHOMOCLAVE").in(F_GENERAL).use(EMP.RFCHOMOCLAVE));
  y += 12;
  field(F_GENERAL, "IMSS:", ui::entry(IMSS, "@s30", at(100)).tip("Numero del Seguro Social").use(EMP.IMSS),
        "EMP:IMSS");
  field(F_GENERAL, "CURP:", ui::entry(CURP, "@s30", at(100)).use(EMP.CURP), "EMP:CURP");
  field(F_GENERAL, "Nacionalidad:", ui::entry(MINZU, "@s8", at(40)).use(USE.MINZU), "USE:MINZU");
  field(F_GENERAL, "Título:"_t, ui::entry(TITLE, "@s20", at(80)).use(USE.TITLE), "USE:TITLE");
  field(F_GENERAL, "Tel. Oficina", ui::entry(OPHONE, "@s20", at(80)).use(USE.OPHONE), "USE:OPHONE");
  field(F_GENERAL, "Fecha de Nacimiento:", ui::entry(BIRTHDAY, "@d17", at(50)).use(USE.BIRTHDAY_DATE),
        "USE:BIRTHDAY_DATE");
  field(F_GENERAL, "Fecha ALTA:", ui::entry(HIREDDAY, "@d17", at(50)).use(USE.HIREDDAY_DATE), "USE:HIREDDAY_DATE");
  field(F_GENERAL, "CardNo:", ui::entry(CARDNO, "@s20", at(80)).use(USE.CARDNO), "USE:CARDNO");
  field(F_GENERAL, "Celular:", ui::entry(PAGER, "@s20", at(80)).use(USE.PAGER), "USE:PAGER");
  field(F_GENERAL, "Dirección Hogar"_t, ui::entry(STREET, "@s80", at(120)).use(USE.STREET), "USE:STREET");
  field(F_GENERAL, "UserId", ui::entry(USERID, "@n-14", at(60)).readOnly().use(USE.USERID), "USE:USERID");
  field(F_GENERAL, "AC No.", ui::entry(BADGENUMBER, "@s24", at(90)).readOnly().use(USE.BADGENUMBER),
        "USE:BADGENUMBER");
  field(F_GENERAL, "Empresa:", ui::entry(EMPRESA, "@n2B", at(20)).use(EMP.EMPRESA), "EMP:EMPRESA");
  field(F_GENERAL, "SSN:", ui::entry(SSN, "@s20", at(80)).use(USE.SSN), "USE:SSN");
  {
    ControlDef opt = ui::option(PRIVILEGE, "Privilegios", {x, y, 190, 22}).named("USE:PRIVILEGE").in(F_GENERAL);
    // The stored values are not radio numbers, so the binding is replaced by the translating one.
    // This must happen before opt is moved into the window definition.
    opt.binding = privilege(USE.PRIVILEGE);
    def.add(std::move(opt));
    int rx = x + 4;
    // The order gives the radios their meaning: privilege() counts them 1 to 5, so moving one here
    // changes the value it stores.
    for (auto [id, text] : {std::pair{PRIV0, "Usuario"}, {PRIV1, "Inscriptor"}, {PRIV2, "Administrador"}, {PRIV3, "Supervisor"}, {PRIVM1, "Inválido"_t}}) {
      def.add(ui::radio(id, text, {rx, y + 10, 36, 10}).in(PRIVILEGE));
      rx += 37;
    }
    y += 24;
  }
  field(F_GENERAL, "Notas:", ui::textBox(NOTES, "@s31817", {x + 72, y, 120, 30}).use(USE.NOTES), "USE:NOTES");
  // The notes box is 30 high but field advanced only 12. The extra 20 take y from 56 to 76, just
  // below the box, which ends at 74.
  y += 20;
  def.add(ui::group(SUELDO, "S u e l d o ", {x, y, 190, 36}).in(F_GENERAL));
  def.add(ui::prompt(promptId++, "Mensual", {x + 4, y + 10, 40, 10}).in(SUELDO));
  def.add(ui::entry(MENSUAL, "@N9.2", {x + 46, y + 10, 44, 10}).named("EMP:SUELDO_MENSUAL").in(SUELDO).use(EMP.SUELDO_MENSUAL));
  def.add(ui::prompt(promptId++, "Quincenal", {x + 96, y + 10, 40, 10}).in(SUELDO));
  def.add(ui::entry(QUINCENAL, "@N9.2", {x + 138, y + 10, 44, 10}).named("EMP:N1").in(SUELDO).use(EMP.N1));
  def.add(ui::prompt(promptId++, "Diario:", {x + 4, y + 22, 40, 10}).in(SUELDO));
  def.add(ui::entry(DIARIO, "@N15.2", {x + 46, y + 22, 44, 10}).named("EMP:SUELDO_DIARIO").in(SUELDO).use(EMP.SUELDO_DIARIO));
  def.add(ui::prompt(promptId++, "Por Hora:", {x + 96, y + 22, 40, 10}).in(SUELDO));
  def.add(ui::entry(PORHORA, "@N9.2", {x + 138, y + 22, 44, 10}).named("EMP:N2").in(SUELDO).use(EMP.N2));

  // Otros: the clock's own settings, mostly read-only.
  x = 8;
  y = 20;
  field(F_OTROS, "CITY:", ui::entry(CITY, "@s2", at(16)).readOnly().use(USE.CITY), "USE:CITY");
  field(F_OTROS, "STATE:", ui::entry(STATE, "@s2", at(16)).readOnly().use(USE.STATE), "USE:STATE");
  field(F_OTROS, "ZIP:", ui::entry(ZIP, "@s12", at(50)).readOnly().use(USE.ZIP), "USE:ZIP");
  field(F_OTROS, "FPHONE:", ui::entry(FPHONE, "@s20", at(80)).readOnly().use(USE.FPHONE), "USE:FPHONE");
  field(F_OTROS, "VERIFICATIONMETHOD:", ui::entry(VERIFICATIONMETHOD, "@n-7", at(30)).readOnly().use(USE.VERIFICATIONMETHOD), "USE:VERIFICATIONMETHOD");
  field(F_OTROS, "DEFAULTDEPTID:", ui::entry(DEFAULTDEPTID, "@n-7", at(30)).use(USE.DEFAULTDEPTID),
        "USE:DEFAULTDEPTID");
  field(F_OTROS, "SECURITYFLAGS:", ui::entry(SECURITYFLAGS, "@n-7", at(30)).use(USE.SECURITYFLAGS),
        "USE:SECURITYFLAGS");
  field(F_OTROS, "PASSWORD:", ui::entry(PASSWORD, "@s20", at(80)).masked().use(USE.PASSWORD), "USE:PASSWORD");
  // This array and the two after it run in parallel: entry i of each describes the same setting,
  // for instance SEP, USE.SEP and "USE:SEP" at i = 2. The loop counts by this one, so an entry
  // added here needs its partner in both others.
  const std::pair<int, const char*> settings[] = {
      {REGISTEROT, "RegisterOT:"}, {ATT, "ATT:"}, {SEP, "SEP:"}, {INLATE, "INLATE:"}, {HOLIDAY, "HOLIDAY:"}, {INHERITDEPTRULE, "InheritDeptRule:"}, {OUTEARLY, "OUTEARLY:"}, {LUNCHDURATION, "LUNCHDURATION:"}, {EMPRIVILEGE, "EMPRIVILEGE:"}, {OVERTIME, "OVERTIME:"}};
  SHORT* vars[] = {&USE.REGISTEROT, &USE.ATT, &USE.SEP, &USE.INLATE, &USE.HOLIDAY,
                   &USE.INHERITDEPTRULE, &USE.OUTEARLY, &USE.LUNCHDURATION, &USE.EMPRIVILEGE, &USE.OVERTIME};
  const char* names[] = {"USE:REGISTEROT", "USE:ATT", "USE:SEP", "USE:INLATE",
                         "USE:HOLIDAY", "USE:INHERITDEPTRULE", "USE:OUTEARLY", "USE:LUNCHDURATION",
                         "USE:EMPRIVILEGE", "USE:OVERTIME"};
  for (std::size_t i = 0; i < std::size(settings); ++i)
    field(F_OTROS, settings[i].second, ui::entry(settings[i].first, "@n-7", at(30)).readOnly().use(*vars[i]),
          names[i]);
  field(F_OTROS, "MVERIFYPASS:", ui::entry(MVERIFYPASS, "@s10", at(50)).readOnly().masked().use(USE.MVERIFYPASS),
        "USE:MVERIFYPASS");

  // Otros2.
  x = 8;
  y = 20;
  field(F_OTROS2, "PHOTO:", ui::textBox(PHOTO, "@s31817", {x + 72, y, 200, 60}).readOnly().use(USE.PHOTO), "USE:PHOTO");
  // The photo box is 60 high, from 20 to 80; with the 12 that field added, the next row starts at
  // 82.
  y += 50;
  field(F_OTROS2, "InheritDeptSch:", ui::entry(INHERITDEPTSCH, "@n-7", at(30)).readOnly().use(USE.INHERITDEPTSCH),
        "USE:INHERITDEPTSCH");
  field(F_OTROS2, "InheritDeptSchClass:",
        ui::entry(INHERITDEPTSCHCLASS, "@n-7", at(30)).readOnly().use(USE.INHERITDEPTSCHCLASS),
        "USE:INHERITDEPTSCHCLASS");
  field(F_OTROS2, "AutoSchPlan:", ui::entry(AUTOSCHPLAN, "@n-7", at(30)).readOnly().use(USE.AUTOSCHPLAN),
        "USE:AUTOSCHPLAN");
  field(F_OTROS2, "MinAutoSchInterval:",
        ui::entry(MINAUTOSCHINTERVAL, "@n-14", at(60)).readOnly().use(USE.MINAUTOSCHINTERVAL),
        "USE:MINAUTOSCHINTERVAL");

  // The buttons are put in no tab and sit below the sheet, which ends at y 276, so they do not
  // belong to one page.
  def.add(ui::button(F_OKBTN, "OK", {272, 280, 45, 14}).named("OK").isDefault())
      .add(ui::button(F_CANCELBTN, "Cancel", {321, 280, 45, 14}).named("Cancel"))
      .add(ui::button(F_HELPBTN, "Help", {370, 280, 45, 14}).named("Help"));
  return def;
}

// The clock-user entries that take the ditto key (the employee's do not).
std::vector<FormDitto> userDitto() {
  // These are the entries above that are bound to USE and not read-only. One that becomes editable
  // needs its pair here, control number and label, to take the ditto key.
  return {{NAME, "USE:NAME"}, {GENDER, "USE:GENDER"}, {MINZU, "USE:MINZU"}, {TITLE, "USE:TITLE"}, {OPHONE, "USE:OPHONE"}, {BIRTHDAY, "USE:BIRTHDAY_DATE"}, {HIREDDAY, "USE:HIREDDAY_DATE"}, {CARDNO, "USE:CARDNO"}, {PAGER, "USE:PAGER"}, {STREET, "USE:STREET"}, {SSN, "USE:SSN"}, {PRIVILEGE, "USE:PRIVILEGE"}, {NOTES, "USE:NOTES"}, {DEFAULTDEPTID, "USE:DEFAULTDEPTID"}, {SECURITYFLAGS, "USE:SECURITYFLAGS"}, {PASSWORD, "USE:PASSWORD"}};
}

// The employee of the form's user, read or created ("(Nombre)") when the window first shows.
void lookUpEmployee(bool& found) {
  // found stays false on each failing path below, and the form writes the employee back only when
  // it is true.
  found = readEmployee();
  if (found) return;
  const long long n = badgeEmployee(USE.BADGENUMBER.view());
  if (n <= 0) {  // a badge no employee can stand for: blank employee fields, never written
    EMP = EMPLEADO_RECORD{};
    return;
  }
  EMP = EMPLEADO_RECORD{};
  EMP.EMP = Dec(static_cast<std::int64_t>(n));
  EMP.NOMBRES = "(Nombre)";
  files::ADD(files::EMPLEADO);
  if (ERRORCODE() != NoError) {
    STOP("Error al Agregar en empleados. Error = " + CLIP(ERROR()));
    return;
  }
  // The new record is read back by its number, and only a successful read sets found. The later
  // PUT of the accepted step relies on that read.
  files::GET(files::EMPLEADO, EMP_KEYEMP);
  if (ERRORCODE() != NoError) {
    STOP("Error al Leer en empleados despues de su alta. Error = " + CLIP(ERROR()));
    return;
  }
  found = true;
}

// USEFILE returns with the table open or ends the program, so true is the only result. BROWSEUSERS
// passes this in place of the browse default, which gives no warning and returns false when the
// open fails.
bool lockedCountIn(files::OdbcFile& t, std::atomic<LONG>& used) {
  USEFILE(t, used);
  return true;
}
void lockedCountOut(files::OdbcFile& t, std::atomic<LONG>& used) { RELEASEFILE(t, used); }

}  // namespace

void BROWSEUSERS() {
  BrowseWindow w;
  w.window = ui::window("Lista de Usuarios", {0, 0, 460, 210})
                 .resizable()
                 .add(ui::string(LOCATOR, "", {8, 6, 120, 10}).named("Locator"))
                 .add(ui::list(LIST, {8, 20, 444, 136})
                          .named("List")
                          .tip("Browsing Records")
                          .column("Ac No.", "@s24")
                          .column("Nombre Corto", "@s20")
                          .column("N o m b r e", "@s79")
                          .column("Genero", "@s8")
                          .column("Título"_t, "@s20")
                          .column("Celular", "@s20")
                          .column("Cumpleaños"_t, "@d17", 0, Align::Right)
                          .column("Fecha Empleamiento", "@t7", 0, Align::Right)
                          .column("USERID", "@n-14", 0, Align::Right)
                          .column("Otro ID SSN", "@s20"))
                 .add(ui::sheet(SHEET, {4, 4, 452, 170}).named("CurrentTab"))
                 .add(ui::tab(TAB1, "Por Numero de Empleado").in(SHEET))
                 .add(ui::button(SELECTBTN, "&Elegir", {160, 160, 45, 14}).named("Select"))
                 .add(ui::button(INSERTBTN, "&Insertar", {209, 160, 45, 14}).named("Insert"))
                 .add(ui::button(CHANGEBTN, "&Cambiar", {258, 160, 45, 14}).named("Change"))
                 .add(ui::button(DELETEBTN, "&Borrar", {307, 160, 45, 14}).named("Delete"))
                 .add(ui::button(CLOSEBTN, "", {407, 180, 45, 14}).named("Close").icon("ICON:Cross"))
                 .add(ui::button(HELPBTN, "Help", {358, 180, 45, 14}).named("Help"))
                 .add(ui::button(IMPORTA, "Importa", {8, 180, 45, 14})
                          .named("Importa")
                          .icon(programImage("Importa.ico")))
                 .add(ui::button(EXPORTA, "Exporta", {57, 180, 45, 14})
                          .named("Exporta")
                          .icon(programImage("Exporta.ico")))
                 .add(ui::button(REPORTE, "Reporte", {106, 180, 45, 14})
                          .named("Reporte")
                          .icon(programImage("Print.ico")));
  w.ids = {.list = LIST, .insert = INSERTBTN, .change = CHANGEBTN, .del = DELETEBTN, .select = SELECTBTN, .close = CLOSEBTN, .sheet = SHEET, .locator = LOCATOR};
  BrowseDecl& d = w.list;
  d.table = &files::USERINFO;
  d.used = &USERINFO_USED;
  d.tableCountIn = lockedCountIn;
  d.tableCountOut = lockedCountOut;
  // Opened with the list because fullName looks up an employee for each row it builds.
  d.lookups = {{&files::EMPLEADO, &EMPLEADO_USED}};
  // The list control above already declares its columns, so columnsInto leaves it alone. The cells
  // come from this declaration by position, so both must keep the same columns in the same order.
  d.column("Ac No.", "@s24", "USE:BADGENUMBER")
      .column("Nombre Corto", "@s20", "USE:NAME")
      .computed("N o m b r e", "@s79", fullName)
      .column("Genero", "@s8", "USE:GENDER")
      .column("Título"_t, "@s20", "USE:TITLE")
      .column("Celular", "@s20", "USE:PAGER")
      .column("Cumpleaños"_t, "@d17", "USE:BIRTHDAY_DATE")
      .column("Fecha Empleamiento", "@t7", "USE:BIRTHDAY_TIME")
      .column("USERID", "@n-14", "USE:USERID")
      .column("Otro ID SSN", "@s20", "USE:SSN");
  // With no key distribution the thumb rests at 0, 50 or 100, and typed characters collect in the
  // LOCATOR string.
  d.sort("Por Numero de Empleado", USE_KEY_BADGENUMBER, BrowseStops::None, BrowseLocator::Incremental);
  d.popupInsert = "&Insertar";
  d.popupChange = "&Cambiar";
  d.popupDelete = "&Borrar";
  d.popupSelect = "&Elegir";
  d.update = UPDATEUSER;
  // Importa, Exporta and Reporte have no action: they only fetch the highlighted row.
  w.event = [](Window& win, BrowseList&) {
    const int f = win.field();
    return win.event() == Event::Accepted && (f == IMPORTA || f == EXPORTA || f == REPORTE);
  };
  BROWSE(w);
}

// Edits two records at once: FORM handles the user in USE, while the functions set here read,
// create and write the employee in EMP. EMPLEADO is counted in around the whole run because FORM
// is told only of USERINFO.
void UPDATEUSER() {
  USEFILE(files::EMPLEADO, EMPLEADO_USED);
  // Shared by the event and accepted functions through a reference, which holds because FORM
  // returns before this variable goes away.
  bool haveEmployee = false;
  FormMember m;
  m.table = &files::USERINFO;
  m.used = &USERINFO_USED;
  m.countIn = [] { USEFILE(files::USERINFO, USERINFO_USED); };
  m.countOut = [] { RELEASEFILE(files::USERINFO, USERINFO_USED); };
  m.memory = &UPDATEUSER_MEMORY;
  m.titleWord = "USERINFO";
  // After a refused add: the first unique key whose value a stored row holds already.
  m.duplicateKey = []() -> std::string {
    auto stored = [](const files::OdbcKey& k) {
      // The lookup overwrites USE with the stored row when it finds one, so what the user typed is
      // copied first and put back afterwards, whether or not a row was found.
      const USERINFO_RECORD typed = USE;
      files::GET(files::USERINFO, k);
      const bool found = ERRORCODE() == NoError;
      USE = typed;
      return found;
    };
    if (stored(USE_KEY_BADGENUMBER)) return "USE:Key_BADGENUMBER";
    // A USERID of 0 is not looked up. When neither key is found the result is empty, naming no
    // key.
    if (USE.USERID != 0 && stored(USE_KEY_USERIDS)) return "USE:Key_USERIDS";
    return {};
  };
  m.ri = riUserinfo();
  m.window = userWindow;
  m.ids = {.ok = F_OKBTN, .cancel = F_CANCELBTN, .help = F_HELPBTN, .firstEntry = NOMBRES, .sheet = F_SHEET};
  m.ditto = userDitto();
  m.event = [&haveEmployee](Window& w, FormRun&) {
    // The employee is found through the badge in USE, so the lookup waits for the window's opening
    // event. The entries are bound to EMP, and display then shows what was read. False is returned
    // even then, so the event is not claimed.
    if (w.field() == 0 && w.event() == Event::OpenWindow) {
      lookUpEmployee(haveEmployee);
      w.display();
    }
    return false;
  };
  // The employee's fields go back to EMPLEADO before the user is written (no lock, no watch).
  m.accepted = [&haveEmployee](Window&, FormRun&) {
    if (!haveEmployee) return;
    files::PUT(files::EMPLEADO);
    // A failed write is reported and nothing more: this function has no result through which it
    // could tell FORM to stop.
    if (ERRORCODE() != NoError) STOP("* Error al actualizar en Empleado. Error = " + CLIP(ERROR()));
  };
  FORM(m);
  RELEASEFILE(files::EMPLEADO, EMPLEADO_USED);
}

}  // namespace tq
