// The payroll concepts: the list over CONCEPTOS and its update form.
#include "catalog/catalog.h"
#include "common/browse.h"
#include "common/form.h"
#include "data/dictionary.h"
#include "data/ri.h"
#include "runtime/ui/window.h"
#include "runtime/core/literal.h"

namespace tq {

// Describes a list over CONCEPTOS and the form that edits one of its records, then hands each
// description to a shared routine. BROWSECONCEPTOS fills a BrowseWindow and ends in BROWSE;
// UPDATECONCEPTOS fills a FormMember and ends in FORM. The list names the form as its update
// procedure, which ties the two together. Both work on the same file, use counter and PQC fields.
// The form memory sits outside the function, so what it holds outlasts a single call.
FormMemory UPDATECONCEPTOS_MEMORY;

namespace {

enum : int {
  LIST = 1,
  SELECTBTN,
  INSERTBTN,
  CHANGEBTN,
  DELETEBTN,
  SHEET,
  TAB1,
  TAB2,
  TAB3,
  CLOSEBTN,
  HELPBTN,
};

enum : int {
  F_SHEET = 1,
  F_TAB,
  CLAVE_PROMPT,
  CLAVE,
  NATURALEZA,
  NAT_DIAS,
  NAT_HORAS,
  DESCRIPCION_PROMPT,
  DESCRIPCION,
  STATUS,
  CONCEPTO_PROMPT,
  CONCEPTO,
  OK,
  CANCEL,
  HELP,
};

}  // namespace

void BROWSECONCEPTOS() {
  BrowseWindow w;
  w.window = ui::window("Browse the PAQCONCEPTOS File", {0, 0, 358, 198})
                 .resizable()
                 .add(ui::list(LIST, {8, 20, 342, 124}).named("List").tip("Browsing Records"))
                 .add(ui::button(SELECTBTN, "&Select", {105, 148, 45, 14}).named("Select"))
                 .add(ui::button(INSERTBTN, "&Insert", {154, 148, 45, 14}).named("Insert"))
                 .add(ui::button(CHANGEBTN, "&Change", {203, 148, 45, 14}).named("Change"))
                 .add(ui::button(DELETEBTN, "&Delete", {252, 148, 45, 14}).named("Delete"))
                 .add(ui::sheet(SHEET, {4, 4, 350, 162}).named("CurrentTab"))
                 .add(ui::tab(TAB1, "Por Clave").in(SHEET))
                 .add(ui::tab(TAB2, "Por Descripcion").in(SHEET))
                 .add(ui::tab(TAB3, "Por Naturaleza").in(SHEET))
                 .add(ui::button(CLOSEBTN, "Close", {260, 172, 45, 14}).named("Close"))
                 .add(ui::button(HELPBTN, "Help", {309, 172, 45, 14}).named("Help"));
  w.ids = {.list = LIST, .insert = INSERTBTN, .change = CHANGEBTN, .del = DELETEBTN, .select = SELECTBTN, .close = CLOSEBTN, .sheet = SHEET};
  BrowseDecl& d = w.list;
  d.file = &files::CONCEPTOS;
  d.used = &CONCEPTOS_USED;
  d.column("Clave", "@s8", "PQC:CLAVE")
      .column("Descripción"_t, "@s40", "PQC:DESCRIPCION")
      .column("Naturaleza", "@s6", "PQC:NATURALEZA")
      .column("Concepto", "@s4", "PQC:CONCEPTO")
      .column("Status", "@s1", "PQC:STATUS");
  d.sort("Por Clave", PQC_KEYCLAVE).sort("Por Descripcion", PQC_KEYDESCRIPCION).sort("Por Naturaleza", PQC_KEYNATURALEZA);
  d.update = UPDATECONCEPTOS;
  BROWSE(w);
}

void UPDATECONCEPTOS() {
  FormMember m;
  m.file = &files::CONCEPTOS;
  m.used = &CONCEPTOS_USED;
  m.memory = &UPDATECONCEPTOS_MEMORY;
  m.titleWord = "PAQCONCEPTOS";
  m.uniqueKey = "PQC:KeyCLAVE";
  m.ri = riFunctions(files::CONCEPTOS);
  m.window = [] {
    return ui::window("Actualiza CONCEPTOS de Nómina"_t, {0, 0, 232, 140})
        .centered()
        .add(ui::sheet(F_SHEET, {4, 4, 224, 112}).named("CurrentTab"))
        .add(ui::tab(F_TAB, "General").in(F_SHEET))
        .add(ui::prompt(CLAVE_PROMPT, "&Clave:", {8, 20, 50, 10}).in(F_TAB))
        .add(ui::entry(CLAVE, "@s8", {62, 20, 40, 10}).named("PQC:CLAVE").in(F_TAB).use(PQC.CLAVE))
        .add(ui::option(NATURALEZA, " &Naturaleza", {110, 16, 110, 22}).named("PQC:NATURALEZA").in(F_TAB).use(PQC.NATURALEZA))
        .add(ui::radio(NAT_DIAS, "Dias", {116, 26, 40, 10}).named("NATURALEZA:RADIO1").in(NATURALEZA).value("Dias"))
        .add(ui::radio(NAT_HORAS, "Horas", {160, 26, 40, 10}).named("NATURALEZA:RADIO2").in(NATURALEZA).value("Horas"))
        .add(ui::prompt(DESCRIPCION_PROMPT, "&Descripción:"_t, {8, 44, 50, 10}).in(F_TAB))
        .add(ui::entry(DESCRIPCION, "@s40", {62, 44, 160, 10}).named("PQC:DESCRIPCION").in(F_TAB).use(PQC.DESCRIPCION))
        .add(ui::check(STATUS, "Habilitado", {62, 60, 70, 10}).named("PQC:STATUS").in(F_TAB).use(PQC.STATUS))
        .add(ui::prompt(CONCEPTO_PROMPT, "Concepto:", {8, 76, 50, 10}).in(F_TAB))
        .add(ui::entry(CONCEPTO, "@s4", {62, 76, 24, 10}).named("PQC:CONCEPTO").in(F_TAB).use(PQC.CONCEPTO))
        .add(ui::button(OK, " OK", {88, 120, 45, 14}).named("OK").isDefault())
        .add(ui::button(CANCEL, "Cancel", {137, 120, 45, 14}).named("Cancel"))
        .add(ui::button(HELP, "Help", {186, 120, 40, 14}).named("Help"));
  };
  m.ids = {.ok = OK, .cancel = CANCEL, .help = HELP, .firstEntry = CLAVE, .sheet = F_SHEET};
  m.ditto = {{CLAVE, "PQC:CLAVE"},
             {NATURALEZA, "PQC:NATURALEZA"},
             {DESCRIPCION, "PQC:DESCRIPCION"},
             {STATUS, "PQC:STATUS"},
             {CONCEPTO, "PQC:CONCEPTO"}};
  m.primeFields = [] {
    PQC.NATURALEZA = "Dias";
    PQC.STATUS = "1";
  };
  FORM(m);
}

}  // namespace tq
