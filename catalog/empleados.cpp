// The employee screens: the list, the employee form with the lists of the employee's own
// records, and the lookup other screens call to pick one employee.
#include <array>
#include <functional>
#include <memory>

#include "catalog/catalog.h"
#include "common/browse.h"
#include "common/form.h"
#include "data/dictionary.h"
#include "data/ri.h"
#include "runtime/core/text.h"
#include "runtime/ui/boxes.h"
#include "runtime/ui/event.h"
#include "runtime/ui/thread.h"
#include "runtime/ui/window.h"
#include "runtime/core/literal.h"
#include "shell/images.h"

namespace tq {

// Presents the employee file through two lists and one form, each built as a description and
// handed to a shared routine: BROWSE runs the lists and FORM runs the form. The screens share the
// record buffer EMP: the form's controls are bound to its fields, fullName reads it for the name
// column, and the three record lists take their employee number from it. The control numbers in
// the enums tie together window, ids, history table and event handler. UPDATEEMPLEADO opens the
// files of its record lists before FORM runs and closes them after it.
FormMemory UPDATEEMPLEADO_MEMORY;

namespace {

// LOC:NOMBRE: given names, father's and mother's surname, one blank between the parts even when
// a part is blank, cut to the column.
std::string fullName(std::size_t width) {
  std::string s = EMP.NOMBRES.clip() + " " + EMP.NOMAPELLIDOPATERNO.clip() + " " + EMP.NOMAPELLIDOMATERNO.clip();
  // The form's entries take 40, 26 and 26 characters, so with the two blanks a name can reach 94
  // and the cut does take effect at the widths of 50 and 60 used by the lists.
  if (s.size() > width) s.resize(width);
  return s;
}

// ---- the employee list ------------------------------------------------------------------------

enum : int {
  L_SHEET = 1,
  L_TAB1,
  L_TAB2,
  L_LIST,
  L_SELECT,
  L_INSERT,
  L_CHANGE,
  L_DELETE,
  L_SUELDOS,
  L_CLOSE,
  L_HELP,
};

// ---- the lookup -------------------------------------------------------------------------------

enum : int { S_SHEET = 1,
             S_TAB1,
             S_TAB2,
             S_TAB3,
             S_TAB4,
             S_LIST,
             S_SELECT,
             S_CLOSE,
             S_HELP };

// ---- the form ---------------------------------------------------------------------------------

enum : int {
  F_SHEET = 1,
  T_GENERAL,
  T_RESERVA,
  T_PRENOM,
  T_CINOUT,
  T_RESUMEN,
  EMP_ = 100,
  NUMEMP,
  FECALTA,
  EMPRESA,
  NOMBRES,
  NOMBRE_CORTO,
  PATERNO,
  MATERNO,
  SEXO,
  SEXO_M,
  SEXO_F,
  STATUS,
  ST_NORMAL,
  ST_BAJA,
  ST_LICENCIA,
  ST_FINIQUITO,
  ST_REINGRESO,
  CORREO,
  ENVIAR,
  RFC_BOX,
  RFCINICIALES,
  RFCFECHA,
  RFCHOMOCLAVE,
  CURP,
  IMSS,
  DEPTO,
  PUESTO,
  FOTO,
  SUELDO_BOX,
  SUELDO_MENSUAL,
  SUELDO_QUINCENAL,
  SUELDO_DIARIO,
  SUELDO_PORHORA,
  X2,
  X3,
  X4,
  F1,
  F2,
  F3,
  F4,
  N3,
  N4,
  X1,
  PRE_LIST = 300,
  PRE_INSERT,
  PRE_CHANGE,
  PRE_DELETE,
  CIO_LIST,
  CIO_INSERT,
  CIO_CHANGE,
  CIO_DELETE,
  RES_LIST,
  RES_INSERT,
  RES_CHANGE,
  RES_DELETE,
  OK = 400,
  CANCEL,
  HELP,
  PROMPTS = 500,  // prompts are numbered from here on
};

// The entries that turn what is typed into capitals.
void toUpper(int control) {
  switch (control) {
    case NOMBRES: EMP.NOMBRES = upper(EMP.NOMBRES.str()); break;
    case PATERNO: EMP.NOMAPELLIDOPATERNO = upper(EMP.NOMAPELLIDOPATERNO.str()); break;
    case MATERNO: EMP.NOMAPELLIDOMATERNO = upper(EMP.NOMAPELLIDOMATERNO.str()); break;
    case RFCINICIALES: EMP.RFCINICIALES = upper(EMP.RFCINICIALES.str()); break;
    case RFCHOMOCLAVE: EMP.RFCHOMOCLAVE = upper(EMP.RFCHOMOCLAVE.str()); break;
    case CURP: EMP.CURP = upper(EMP.CURP.str()); break;
    case PUESTO: EMP.PUESTO = upper(EMP.PUESTO.str()); break;
    default: break;
  }
}
bool upperEntry(int control) {
  switch (control) {
    case NOMBRES:
    case PATERNO:
    case MATERNO:
    case RFCINICIALES:
    case RFCHOMOCLAVE:
    case CURP:
    case PUESTO:
      return true;
    default:
      return false;
  }
}

BrowseDecl prenomList() {
  BrowseDecl d;
  d.file = &files::PRENOM;
  d.used = &PRENOM_USED;
  d.column("EMP", "@N9", "PRE:EMP")
      .column("Dia Trabajo", "@n2B", "PRE:TDIATRABAJO")
      .column("TTD ia Trabajo", "@n3B", "PRE:TTDIATRABAJO")
      .column("Finde Semana", "@n2B", "PRE:TFINDESEMANA")
      .column("TTF inde Semana", "@n3B", "PRE:TTFINDESEMANA")
      .column("Feriado", "@n2B", "PRE:TFERIADO")
      .column("TTF eriado", "@n3B", "PRE:TTFERIADO")
      .column("Dia Trabajo", "@n2B", "PRE:TDIAS")
      .column("TTD ias", "@n3B", "PRE:TTDIAS");
  d.sort("", PRE_KEYEMP, BrowseStops::None, BrowseLocator::None);
  // The employee number is read from the form's buffer each time this function runs, not fixed
  // when the list is built. That is what lets a list built before the form opens follow the
  // employee the form is showing.
  d.range = [](bool) { PRE.EMP = EMP.EMP; };
  d.update = UPDATEPRENOM;
  return d;
}

BrowseDecl cinoutList() {
  BrowseDecl d;
  d.file = &files::CINOUT;
  d.used = &CINOUT_USED;
  d.column("EMP", "@N9", "CIO:EMP")
      .column("Fecha", "@d17", "CIO:FECHA")
      .column("Horario", "@T1", "CIO:HORARIO")
      .column("Status", "@s8", "CIO:STATUS")
      .column("NStatus", "@s6", "CIO:NSTATUS")
      .column("Excepcion", "@s20", "CIO:EXCEPCION")
      .column("Operacion", "@s6", "CIO:OPERACION");
  d.sort("", CIO_KEYEMP, BrowseStops::None, BrowseLocator::None);
  // Same rule as in prenomList: the key field of the CINOUT buffer is filled from EMP.EMP, so a
  // number changed on the form selects other clockings at the next refresh.
  d.range = [](bool) { CIO.EMP = EMP.EMP; };
  d.update = UPDATECINOUT;
  return d;
}

BrowseDecl resumenList() {
  BrowseDecl d;
  d.file = &files::RESUMEN;
  d.used = &RESUMEN_USED;
  d.column("EMP", "@N_9B", "RES:EMP")
      .column("Fecha", "@d17", "RES:FECHA")
      .column("Depto", "@s30", "RES:DEPTO")
      .column("TTieTra", "@T1B", "RES:TTTRAB")
      .column("TTieExt", "@T1B", "RES:TTEXT")
      .column("Reg Modificado", "@s1", "RES:REGMODIFICADO");
  d.sort("", RES_KEYEMP, BrowseStops::None, BrowseLocator::None);
  // The RESUMEN buffer gets its employee number here as well; the bool argument is ignored because
  // the limit is the same whichever way the function is called.
  d.range = [](bool) { RES.EMP = EMP.EMP; };
  d.update = UPDATERESUMEN;
  return d;
}

// The form's window: the two field tabs, then the three tabs of the employee's records.
WindowDef employeeWindow(const std::array<BrowseList*, 3>& lists) {
  WindowDef def = ui::mdiChild("Update the EMPLEADO File", {10, 10, 420, 300})
                      .add(ui::sheet(F_SHEET, {4, 4, 412, 272}).named("CurrentTab"))
                      .add(ui::tab(T_GENERAL, "General").in(F_SHEET))
                      .add(ui::tab(T_RESERVA, "RESERVA").in(F_SHEET))
                      .add(ui::tab(T_PRENOM, "PRENOM").in(F_SHEET))
                      .add(ui::tab(T_CINOUT, "CINOUT").in(F_SHEET))
                      .add(ui::tab(T_RESUMEN, "RESUMEN").in(F_SHEET));
  int prompt = PROMPTS;
  auto entry = [&](int tab, const char* text, int id, const char* pic, Rect at, auto& var, const char* name) {
    if (text && *text) def.add(ui::prompt(prompt++, text, {at.x - 52, at.y, 50, 10}).in(tab));
    def.add(ui::entry(id, pic, at).named(name).in(tab).use(var));
  };
  // General
  entry(T_GENERAL, "&EMP:", EMP_, "@N9", {60, 20, 44, 10}, EMP.EMP, "EMP:EMP");
  entry(T_GENERAL, "Num Emp:", NUMEMP, "@s12", {164, 20, 56, 10}, EMP.NUMEMP, "EMP:NUMEMP");
  entry(T_GENERAL, "Fec Alta:", FECALTA, "@d6", {276, 20, 50, 10}, EMP.FECALTA, "EMP:FECALTA");
  entry(T_GENERAL, "Empresa:", EMPRESA, "@n2B", {384, 20, 16, 10}, EMP.EMPRESA, "EMP:EMPRESA");
  entry(T_GENERAL, "Nombres:", NOMBRES, "@s40", {60, 34, 160, 10}, EMP.NOMBRES, "EMP:NOMBRES");
  entry(T_GENERAL, "Corto:", NOMBRE_CORTO, "@s20", {276, 34, 84, 10}, EMP.NOMBRE_CORTO, "EMP:NOMBRE_CORTO");
  entry(T_GENERAL, "Paterno:", PATERNO, "@s26", {60, 48, 108, 10}, EMP.NOMAPELLIDOPATERNO, "EMP:NOMAPELLIDOPATERNO");
  entry(T_GENERAL, "Materno:", MATERNO, "@s26", {228, 48, 108, 10}, EMP.NOMAPELLIDOMATERNO, "EMP:NOMAPELLIDOMATERNO");
  def.add(ui::option(SEXO, "SEXO", {8, 62, 120, 22}).named("EMP:SEXO").in(T_GENERAL).use(EMP.SEXO))
      .add(ui::radio(SEXO_M, "Maculino", {14, 72, 50, 10}).named("SEXO:RADIO1").in(SEXO).value("M"))
      .add(ui::radio(SEXO_F, "Femenino", {68, 72, 50, 10}).named("SEXO:RADIO2").in(SEXO).value("F"));
  // The status keeps the first three characters of the radio's caption; a stored code shows the
  // radio whose caption begins with it.
  def.add(ui::option(STATUS, "Status", {132, 62, 276, 22}).named("EMP:STATUS").in(T_GENERAL).use(EMP.STATUS));
  const std::array<std::pair<const char*, const char*>, 5> status{
      {{"Normal", "Nor"}, {"Baja", "Baj"}, {"LIcencia", "LIc"}, {"Finiquito", "Fin"}, {"Reingreso", "Rei"}}};
  for (int i = 0; i < 5; ++i)
    def.add(ui::radio(ST_NORMAL + i, status[static_cast<std::size_t>(i)].first, {138 + i * 54, 72, 50, 10})
                .named("STATUS:RADIO" + std::to_string(i + 1))
                .in(STATUS)
                .value(status[static_cast<std::size_t>(i)].second));
  entry(T_GENERAL, "EMail:", CORREO, "@s50", {60, 88, 200, 10}, EMP.CORREO_ELECTRONICO, "EMP:CORREO_ELECTRONICO");
  def.add(ui::check(ENVIAR, "enviar correo", {268, 88, 70, 10}).named("EMP:ENVIAR_CORREO").in(T_GENERAL).use(EMP.ENVIAR_CORREO));
  def.add(ui::group(RFC_BOX, "R. F. C.", {8, 102, 400, 24}).in(T_GENERAL));
  entry(T_GENERAL, "Iniciales", RFCINICIALES, "@s4", {64, 112, 20, 10}, EMP.RFCINICIALES, "EMP:RFCINICIALES");
  entry(T_GENERAL, "Fec Nac AAMMDD", RFCFECHA, "@S6", {150, 112, 28, 10}, EMP.RFCFECHANACIMINETO,
        "EMP:RFCFECHANACIMINETO");
  entry(T_GENERAL, "Homoclave:", RFCHOMOCLAVE, "@s3", {236, 112, 18, 10}, EMP.RFCHOMOCLAVE, "EMP:RFCHOMOCLAVE");
  entry(T_GENERAL, "CURP:", CURP, "@s30", {60, 130, 124, 10}, EMP.CURP, "EMP:CURP");
  entry(T_GENERAL, "IMSS:", IMSS, "@s30", {240, 130, 124, 10}, EMP.IMSS, "EMP:IMSS");
  def.controls.back().tip("Numero del Seguro Social");
  entry(T_GENERAL, "&Departamento", DEPTO, "@S40", {60, 144, 160, 10}, EMP.DEPTO, "EMP:DEPTO");
  entry(T_GENERAL, "Puesto:", PUESTO, "@s40", {60, 158, 160, 10}, EMP.PUESTO, "EMP:PUESTO");
  entry(T_GENERAL, "Foto:", FOTO, "@s126", {60, 172, 340, 10}, EMP.FOTO, "EMP:FOTO");
  def.add(ui::group(SUELDO_BOX, "S u e l d o", {8, 186, 400, 24}).in(T_GENERAL));
  entry(T_GENERAL, "Mensual:", SUELDO_MENSUAL, "@N9.2B", {64, 196, 44, 10}, EMP.SUELDO_MENSUAL, "EMP:SUELDO_MENSUAL");
  entry(T_GENERAL, "Quincenal:", SUELDO_QUINCENAL, "@N9.2B", {164, 196, 44, 10}, EMP.SUELDO_QUINCENAL,
        "EMP:SUELDO_QUINCENAL");
  entry(T_GENERAL, "Diario:", SUELDO_DIARIO, "@N9.2B", {264, 196, 44, 10}, EMP.SUELDO_DIARIO, "EMP:SUELDO_DIARIO");
  entry(T_GENERAL, "PorHora:", SUELDO_PORHORA, "@N9.2B", {360, 196, 44, 10}, EMP.SUELDO_PORHORA, "EMP:SUELDO_PORHORA");
  // RESERVA
  entry(T_RESERVA, "X 2:", X2, "@s20", {60, 20, 84, 10}, EMP.X2, "EMP:X2");
  entry(T_RESERVA, "X 3:", X3, "@s20", {60, 34, 84, 10}, EMP.X3, "EMP:X3");
  entry(T_RESERVA, "X 4:", X4, "@s20", {60, 48, 84, 10}, EMP.X4, "EMP:X4");
  entry(T_RESERVA, "F 1:", F1, "@d6", {60, 62, 50, 10}, EMP.F1, "EMP:F1");
  entry(T_RESERVA, "F 2:", F2, "@d6", {60, 76, 50, 10}, EMP.F2, "EMP:F2");
  entry(T_RESERVA, "F 3:", F3, "@d6", {60, 90, 50, 10}, EMP.F3, "EMP:F3");
  entry(T_RESERVA, "F 4:", F4, "@d6", {60, 104, 50, 10}, EMP.F4, "EMP:F4");
  entry(T_RESERVA, "N 3:", N3, "@n-14", {60, 118, 60, 10}, EMP.N3, "EMP:N3");
  entry(T_RESERVA, "N 4:", N4, "@n-14", {60, 132, 60, 10}, EMP.N4, "EMP:N4");
  entry(T_RESERVA, "X 1:", X1, "@s20", {60, 146, 84, 10}, EMP.X1, "EMP:X1");
  // The employee's records.
  struct Child {
    int tab, list, ins, chg, del;
    const char* name;
  };
  const Child children[] = {{T_PRENOM, PRE_LIST, PRE_INSERT, PRE_CHANGE, PRE_DELETE, "PRENOM"},
                            {T_CINOUT, CIO_LIST, CIO_INSERT, CIO_CHANGE, CIO_DELETE, "CINOUT"},
                            {T_RESUMEN, RES_LIST, RES_INSERT, RES_CHANGE, RES_DELETE, "RESUMEN"}};
  for (std::size_t i = 0; i < 3; ++i) {
    const Child& c = children[i];
    const std::string n = c.name;
    def.add(ui::list(c.list, {8, 20, 400, 220}).named("List:" + n).tip("Browsing Records").in(c.tab))
        .add(ui::button(c.ins, "&Insert", {262, 246, 45, 14}).named("Insert:" + n).in(c.tab))
        .add(ui::button(c.chg, "&Change", {311, 246, 45, 14}).named("Change:" + n).in(c.tab))
        .add(ui::button(c.del, "&Delete", {360, 246, 45, 14}).named("Delete:" + n).in(c.tab));
    lists[i]->decl().columnsInto(def, c.list);
  }
  def.add(ui::button(OK, "OK", {270, 282, 45, 14}).named("OK").isDefault())
      .add(ui::button(CANCEL, "Cancel", {319, 282, 45, 14}).named("Cancel"))
      .add(ui::button(HELP, "Help", {368, 282, 45, 14}).named("Help"));
  for (int key : {MouseLeft2, InsertKey, DeleteKey, CtrlEnter}) def.alert(key);
  return def;
}

}  // namespace

void BROWSEEMPLEADO() {
  const bool selecting = GlobalRequest == SelectRecord;
  BrowseWindow w;
  w.window = ui::mdiChild("Lista de EMPLEADOs", {0, 0, 420, 220})
                 .resizable()
                 .add(ui::list(L_LIST, {8, 20, 404, 146}).named("List").tip("Browsing Records"))
                 .add(ui::button(L_SELECT, "&Elegir", {8, 198, 45, 14}).named("Select").isDefault(selecting))
                 .add(ui::button(L_INSERT, "&Insertar", {57, 198, 45, 14}).named("Insert").hidden().disabled())
                 .add(ui::button(L_CHANGE, "&Cambiar", {106, 198, 45, 14}).named("Change"))
                 .add(ui::button(L_DELETE, "&Borrar", {155, 198, 45, 14}).named("Delete"))
                 .add(ui::button(L_SUELDOS, "Sueldos", {220, 198, 50, 14}).named("Sueldos").icon(programImage("Printer.ico")))
                 .add(ui::sheet(L_SHEET, {4, 4, 412, 188}).named("CurrentTab"))
                 .add(ui::tab(L_TAB1, "Por Empleado").in(L_SHEET))
                 .add(ui::tab(L_TAB2, "Por Nombre").in(L_SHEET))
                 .add(ui::button(L_CLOSE, "Close", {318, 198, 45, 14}).named("Close").icon(programImage("Exit.ico")))
                 .add(ui::button(L_HELP, "Help", {367, 198, 45, 14}).named("Help").hidden().disabled());
  w.ids = {.list = L_LIST, .insert = L_INSERT, .change = L_CHANGE, .del = L_DELETE, .select = L_SELECT, .close = L_CLOSE, .sheet = L_SHEET};
  BrowseDecl& d = w.list;
  d.file = &files::EMPLEADO;
  d.used = &EMPLEADO_USED;
  d.column("Empresa", "@n2B", "EMP:EMPRESA")
      .column("Empleado", "@N9", "EMP:EMP")
      .computed("Loc : Nombre", "@s50", [] { return fullName(50); })
      .column("Nombre Corto", "@s20", "EMP:NOMBRE_CORTO")
      .column("Departamento", "@S40", "EMP:DEPTO");
  d.sort("Por Empleado", EMP_KEYEMP, BrowseStops::Numeric).sort("Por Nombre", EMP_KEYNOMBRE);
  d.popupInsert = "&Insertar";
  d.popupChange = "&Cambiar";
  d.popupDelete = "&Borrar";
  d.popupSelect = "&Elegir";
  d.update = UPDATEEMPLEADO;
  // The salary listing runs on the list's thread; the list waits for it and reads its page again.
  w.event = [](Window& win, BrowseList& list) {
    if (win.field() != L_SUELDOS || win.event() != Event::Accepted) return false;
    REPORTEMPLEADOSSUELDOS();
    list.refreshWindow(win, true);
    return true;
  };
  BROWSE(w);
}

void SELECTEMPLEADO() {
  BrowseWindow w;
  w.window = ui::window("Select a EMPLEADO Record", {0, 0, 420, 200})
                 .modal()
                 .resizable()
                 .add(ui::list(S_LIST, {8, 20, 404, 146}).named("List").tip("Browsing Records"))
                 .add(ui::button(S_SELECT, "&Select", {269, 178, 45, 14}).named("Select").isDefault())
                 .add(ui::sheet(S_SHEET, {4, 4, 412, 170}).named("CurrentTab"))
                 .add(ui::tab(S_TAB1, "Por Empleado").in(S_SHEET))
                 .add(ui::tab(S_TAB2, "PorEmpresa").in(S_SHEET))
                 .add(ui::tab(S_TAB3, "Por Nombre").in(S_SHEET))
                 .add(ui::tab(S_TAB4, "Por Depto").in(S_SHEET))
                 .add(ui::button(S_CLOSE, "Close", {318, 178, 45, 14}).named("Close"))
                 .add(ui::button(S_HELP, "Help", {367, 178, 45, 14}).named("Help"));
  // With no insert, change or delete control and no update procedure in the description, this
  // window can only pick a record, never edit one.
  w.ids = {.list = S_LIST, .select = S_SELECT, .close = S_CLOSE, .sheet = S_SHEET};
  BrowseDecl& d = w.list;
  d.file = &files::EMPLEADO;
  d.used = &EMPLEADO_USED;
  d.column("Empresa", "@n2B", "EMP:EMPRESA")
      .column("Empleado", "@N9", "EMP:EMP")
      .computed("Nombre", "@s60", [] { return fullName(60); })
      .column("Sexo", "@s1", "EMP:SEXO")
      .column("Fec Alta", "@d6", "EMP:FECALTA")
      .column("Status", "@s3", "EMP:STATUS")
      .column("EMail", "@s50", "EMP:CORREO_ELECTRONICO")
      .column("enviar correo", "@n3", "EMP:ENVIAR_CORREO");
  // One sort for each of the four tabs, in tab order. The two that begin with a number use numeric
  // stops, while name and department keep the default ones.
  d.sort("Por Empleado", EMP_KEYEMP, BrowseStops::Numeric)
      .sort("PorEmpresa", EMP_KEYEMPRESAEMP, BrowseStops::Numeric)
      .sort("Por Nombre", EMP_KEYNOMBRE)
      .sort("Por Depto", EMP_KEYDEPTO);
  BROWSE(w);
}

void UPDATEEMPLEADO() {
  BrowseList pre(prenomList(), {.list = PRE_LIST, .insert = PRE_INSERT, .change = PRE_CHANGE, .del = PRE_DELETE});
  BrowseList cio(cinoutList(), {.list = CIO_LIST, .insert = CIO_INSERT, .change = CIO_CHANGE, .del = CIO_DELETE});
  BrowseList res(resumenList(), {.list = RES_LIST, .insert = RES_INSERT, .change = RES_CHANGE, .del = RES_DELETE});
  const std::array<BrowseList*, 3> lists{&pre, &cio, &res};

  FormMember m;
  m.file = &files::EMPLEADO;
  m.used = &EMPLEADO_USED;
  m.memory = &UPDATEEMPLEADO_MEMORY;
  m.titleWord = "EMPLEADO";
  m.uniqueKey = "Por Empleado";
  m.ri = riFunctions(files::EMPLEADO);
  m.window = [&lists] { return employeeWindow(lists); };
  m.ids = {.ok = OK, .cancel = CANCEL, .help = HELP, .firstEntry = EMP_, .sheet = F_SHEET};
  // Number 0 is no employee: every other screen and the attendance run take it as "none".
  m.refuse = [](Window&, FormRun&) {
    if (EMP.EMP.raw() != 0) return 0;
    MESSAGE("El número de empleado no puede ser 0"_t, "EMPLEADO", BoxIcon::Exclamation);
    return static_cast<int>(EMP_);
  };
  m.ditto = {{EMP_, "EMP:EMP"},
             {NUMEMP, "EMP:NUMEMP"},
             {FECALTA, "EMP:FECALTA"},
             {EMPRESA, "EMP:EMPRESA"},
             {NOMBRES, "EMP:NOMBRES"},
             {NOMBRE_CORTO, "EMP:NOMBRE_CORTO"},
             {PATERNO, "EMP:NOMAPELLIDOPATERNO"},
             {MATERNO, "EMP:NOMAPELLIDOMATERNO"},
             {SEXO, "EMP:SEXO"},
             {STATUS, "EMP:STATUS"},
             {CORREO, "EMP:CORREO_ELECTRONICO"},
             {ENVIAR, "EMP:ENVIAR_CORREO"},
             {RFCINICIALES, "EMP:RFCINICIALES"},
             {RFCFECHA, "EMP:RFCFECHANACIMINETO"},
             {RFCHOMOCLAVE, "EMP:RFCHOMOCLAVE"},
             {CURP, "EMP:CURP"},
             {IMSS, "EMP:IMSS"},
             {DEPTO, "EMP:DEPTO"},
             {PUESTO, "EMP:PUESTO"},
             {FOTO, "EMP:FOTO"},
             {SUELDO_MENSUAL, "EMP:SUELDO_MENSUAL"},
             {SUELDO_QUINCENAL, "EMP:SUELDO_QUINCENAL"},
             {SUELDO_DIARIO, "EMP:SUELDO_DIARIO"},
             {SUELDO_PORHORA, "EMP:SUELDO_PORHORA"},
             {X2, "EMP:X2"},
             {X3, "EMP:X3"},
             {X4, "EMP:X4"},
             {F1, "EMP:F1"},
             {F2, "EMP:F2"},
             {F3, "EMP:F3"},
             {F4, "EMP:F4"},
             {N3, "EMP:N3"},
             {N4, "EMP:N4"},
             {X1, "EMP:X1"}};
  // The lists of the employee's records live inside the form: they follow EMP:EMP whenever the
  // window is refreshed, and a call of their forms leaves the form itself not completed.
  bool listsOpened = false;
  m.event = [&lists, &listsOpened](Window& w, FormRun& R) {
    const Event e = w.event();
    const int f = w.field();
    auto refresh = [&](bool force) {
      for (BrowseList* l : lists) l->refreshWindow(w, force);
    };
    if (f == 0) {
      switch (e) {
        case Event::OpenWindow:
          for (BrowseList* l : lists) l->opened(w, 0);
          listsOpened = true;
          refresh(false);
          return false;
        case Event::GainFocus:
        case Event::Sized:
          if (listsOpened && !R.ACCEPTINGALL) refresh(true);
          return false;
        default:
          return false;
      }
    }
    if (f == F_SHEET) {
      if (e != Event::Accepted && !R.ACCEPTINGALL) refresh(false);
      return false;
    }
    if (e == Event::Accepted && upperEntry(f)) {
      toUpper(f);
      w.display(f);
      return true;
    }
    // Text that reached the buffer with the OK itself is capitalised before the form takes it.
    if (e == Event::Accepted && f == OK) {
      for (int c : {NOMBRES, PATERNO, MATERNO, RFCINICIALES, RFCHOMOCLAVE, CURP, PUESTO}) {
        toUpper(c);
        w.display(c);
      }
      return false;
    }
    for (BrowseList* l : lists) {
      BrowseAction a = BrowseAction::None;
      if (!l->take(w, a)) continue;
      R.LOCALRESPONSE = RequestCancelled;
      if (a == BrowseAction::ReadError) w.close();
      else refresh(false);
      return true;
    }
    return false;
  };

  bool filesOpen = true;
  for (BrowseList* l : lists)
    if (!l->openFiles()) filesOpen = false;
  if (filesOpen) FORM(m);
  else {
    GlobalRequest = 0;
    GlobalResponse = RequestCancelled;
  }
  for (BrowseList* l : lists) l->closeFiles();
}

}  // namespace tq
