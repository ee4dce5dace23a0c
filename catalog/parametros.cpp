// The per-company payroll parameters: the list over PARAMETROS with each company's name from
// GENERALES, and its update form.
#include "catalog/catalog.h"
#include "common/browse.h"
#include "common/form.h"
#include "data/dictionary.h"
#include "data/openfile.h"
#include "data/ri.h"
#include "runtime/core/error.h"
#include "runtime/ui/window.h"
#include "runtime/core/literal.h"

namespace tq {

// Lists the PARAMETROS records beside the company name found in GENERALES, and edits one of them
// in a form. The list and the form share one lookup, which takes the company number from the PAR
// buffer and leaves the name in the GEN buffer, where the computed column and the form's text
// control read it. The lookup therefore has to run after PAR changes and before the name is shown:
// the list does this in its validate step, the form in its event handler. The list reaches the
// form through its update hook.
FormMemory UPDATEPARAMETROS_MEMORY;

namespace {

// Control numbers of the list window. They start at 1, since the form's event handler treats field
// 0 as the window itself.
enum : int { LIST = 1,
             SELECTBTN,
             INSERTBTN,
             CHANGEBTN,
             DELETEBTN,
             SHEET,
             TAB1,
             CLOSEBTN,
             HELPBTN };

// The form's own numbering. It repeats the list's values without harm because each window is built
// with one of the two sets.
enum : int {
  F_SHEET = 1,
  F_TAB,
  EMPRESA_PROMPT,
  EMPRESA,
  RAZONSOCIAL,
  TRABAJADO,
  TRA_DIAS,
  TRA_HORAS,
  TRA_JORNADA,
  OK,
  CANCEL,
  HELP,
};

}  // namespace

// The company whose number is PAR:EMPRESA into the company buffer; none leaves it cleared. The
// error of the read is not the caller's: it is put back as it was.
static void lookupCompany() {
  const int err = ERRORCODE();
  GEN = GENERALES_RECORD{};
  // The key field is a SHORT, so the number goes through Dec to a whole value first; the two
  // digits the form's @n2 picture admits fit easily.
  GEN.EMPRESA = static_cast<SHORT>(Dec(PAR.EMPRESA).toInt());
  files::GET(files::GENERALES, GEN_KEYEMPRESA);
  // Clearing again also removes the number placed in the buffer as the key. With company 7 absent,
  // GEN.EMPRESA ends as 0 and not 7, and the name is blank.
  if (ERRORCODE() != 0) GEN = GENERALES_RECORD{};
  setError(err);
}

void ACTUALIZAPARAMETROS() {
  BrowseWindow w;
  w.window = ui::window("Actualiza PARAMETROS", {0, 0, 358, 198})
                 .resizable()
                 .add(ui::list(LIST, {8, 20, 342, 124}).named("List").tip("Browsing Records"))
                 .add(ui::button(SELECTBTN, "&Select", {105, 148, 45, 14}).named("Select"))
                 .add(ui::button(INSERTBTN, "&Insert", {154, 148, 45, 14}).named("Insert"))
                 .add(ui::button(CHANGEBTN, "&Change", {203, 148, 45, 14}).named("Change"))
                 .add(ui::button(DELETEBTN, "&Delete", {252, 148, 45, 14}).named("Delete"))
                 .add(ui::sheet(SHEET, {4, 4, 350, 162}).named("CurrentTab"))
                 .add(ui::tab(TAB1, "Actualización de Parámetros"_t).in(SHEET))
                 .add(ui::button(CLOSEBTN, "Close", {260, 172, 45, 14}).named("Close"))
                 .add(ui::button(HELPBTN, "Help", {309, 172, 45, 14}).named("Help"));
  w.ids = {.list = LIST, .insert = INSERTBTN, .change = CHANGEBTN, .del = DELETEBTN, .select = SELECTBTN, .close = CLOSEBTN, .sheet = SHEET};
  BrowseDecl& d = w.list;
  d.file = &files::PARAMETROS;
  d.used = &PARAMETROS_USED;
  d.lookups = {{&files::GENERALES, &GENERALES_USED}};
  // The name column has no field label: its function reads GEN when called, so it is right only
  // while GEN belongs to the same record as PAR.
  d.column("Empresa", "@n2", "PAR:EMPRESA")
      .computed("Razon Social", "@s80", [] { return GEN.RAZONSOCIAL.str(); })
      .column("Trabajado", "@s14", "PAR:TRABAJADO");
  d.sort("Actualización de Parámetros"_t, PAR_KEYEMPRESA, BrowseStops::Numeric);
  // The join on the company number: every parameters record is listed, with its company's name
  // when there is one.
  d.validate = [] {
    lookupCompany();
    return BYTE{RecordAccepted};
  };
  d.update = UPDATEPARAMETROS;
  BROWSE(w);
}

void UPDATEPARAMETROS() {
  FormMember m;
  m.file = &files::PARAMETROS;
  m.used = &PARAMETROS_USED;
  m.memory = &UPDATEPARAMETROS_MEMORY;
  m.titleWord = "PARAMETROS";
  m.uniqueKey = "PAR:KeyEmpresa";
  m.ri = riFunctions(files::PARAMETROS);
  // The controls are bound to the PAR and GEN buffers. The radio values are the texts themselves,
  // at most 13 characters, so they fit the list's @s14 column.
  m.window = [] {
    return ui::window("Update the PARAMETROS File", {0, 0, 300, 110})
        .centered()
        .add(ui::sheet(F_SHEET, {4, 4, 292, 82}).named("CurrentTab"))
        .add(ui::tab(F_TAB, "General").in(F_SHEET))
        .add(ui::prompt(EMPRESA_PROMPT, "&Empresa:", {8, 20, 40, 10}).in(F_TAB))
        .add(ui::entry(EMPRESA, "@n2", {52, 20, 16, 10}).named("PAR:EMPRESA").in(F_TAB).use(PAR.EMPRESA))
        .add(ui::string(RAZONSOCIAL, "", {72, 20, 220, 10}).named("GEN:RAZONSOCIAL").in(F_TAB).picture("@s80").use(GEN.RAZONSOCIAL))
        .add(ui::option(TRABAJADO, "&Trabajado", {8, 36, 200, 24}).named("PAR:TRABAJADO").in(F_TAB).use(PAR.TRABAJADO))
        .add(ui::radio(TRA_DIAS, "Dias Trabajo", {14, 46, 60, 10}).named("TRABAJADO:RADIO1").in(TRABAJADO).value("Dias Trabajo"))
        .add(ui::radio(TRA_HORAS, "Horas Trabajo", {78, 46, 60, 10}).named("TRABAJADO:RADIO2").in(TRABAJADO).value("Horas Trabajo"))
        .add(ui::radio(TRA_JORNADA, "Horas Jornada", {142, 46, 60, 10}).named("TRABAJADO:RADIO3").in(TRABAJADO).value("Horas Jornada"))
        .add(ui::button(OK, "OK", {156, 90, 45, 14}).named("OK").isDefault())
        .add(ui::button(CANCEL, "Cancel", {205, 90, 45, 14}).named("Cancel"))
        .add(ui::button(HELP, "Help", {254, 90, 40, 14}).named("Help"));
  };
  m.ids = {.ok = OK, .cancel = CANCEL, .help = HELP, .firstEntry = EMPRESA, .sheet = F_SHEET};
  m.ditto = {{EMPRESA, "PAR:EMPRESA"}, {TRABAJADO, "PAR:TRABAJADO"}};
  // Every refresh of the window shows the name of the company the record names now.
  m.event = [](Window& w, FormRun&) {
    const Event e = w.event();
    // Field 0 covers events of the window as a whole. The sheet's events count too, except
    // Accepted.
    const bool refresh = (w.field() == 0 && (e == Event::OpenWindow || e == Event::GainFocus || e == Event::Sized)) ||
                         (w.field() == F_SHEET && e != Event::Accepted);
    if (refresh) {
      lookupCompany();
      // The name has just changed in the buffer, so the opening window is displayed again; the
      // other refresh events get no display call here.
      if (e == Event::OpenWindow) w.display();
    }
    return false;
  };
  // The event handler reads GENERALES while FORM runs, so the file is taken before it and released
  // after it.
  USEFILE(files::GENERALES, GENERALES_USED);
  FORM(m);
  RELEASEFILE(files::GENERALES, GENERALES_USED);
}

}  // namespace tq
