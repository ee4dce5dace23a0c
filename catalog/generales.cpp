// The company data: the list over GENERALES in record order and its update form.
#include "catalog/catalog.h"
#include "common/browse.h"
#include "common/form.h"
#include "data/dictionary.h"
#include "data/ri.h"
#include "runtime/ui/window.h"

namespace tq {

// The form's history copy for the run; its window position is never kept (see UPDATEGENERALES).
FormMemory UPDATEGENERALES_MEMORY;

namespace {

enum : int { LIST = 1,
             INSERTBTN,
             CHANGEBTN,
             DELETEBTN,
             SHEET,
             TAB1,
             CLOSEBTN,
             HELPBTN };

enum : int {
  F_SHEET = 1,
  F_TAB,
  EMPRESA_PROMPT,
  EMPRESA,
  RFC_PROMPT,
  RFC,
  RAZON_PROMPT,
  RAZONSOCIAL,
  TIPODENOMINA,
  TIPO_SEMANAL,
  TIPO_QUINCENAL,
  TIPO_CATORCENAL,
  TIPO_MENSUAL,
  REGISTRO_PROMPT,
  REGISTROPATRONAL,
  DIR1_PROMPT,
  DIR1,
  DIR2_PROMPT,
  DIR2,
  CP_PROMPT,
  CP,
  CIUDAD_PROMPT,
  CIUDAD,
  ESTADO_PROMPT,
  ESTADO,
  AUTORIZA_PROMPT,
  AUTORIZA,
  RESPONSABLE_PROMPT,
  RESPONSABLE,
  OK,
  CANCEL,
  HELP,
};

}  // namespace

void BROWSEGENERALES() {
  BrowseWindow w;
  w.window = ui::window("Lista de Datos Generales de Empresa", {0, 0, 400, 198})
                 .resizable()
                 .add(ui::list(LIST, {8, 20, 384, 124}).named("List").tip("Browsing Records"))
                 .add(ui::button(INSERTBTN, "&Insert", {196, 148, 45, 14}).named("Insert"))
                 .add(ui::button(CHANGEBTN, "&Cambiar", {245, 148, 45, 14}).named("Change"))
                 .add(ui::button(DELETEBTN, "&Delete", {294, 148, 45, 14}).named("Delete"))
                 .add(ui::sheet(SHEET, {4, 4, 392, 162}).named("CurrentTab"))
                 .add(ui::tab(TAB1, "Empresas").in(SHEET))
                 .add(ui::button(CLOSEBTN, "Close", {302, 172, 45, 14}).named("Close"))
                 .add(ui::button(HELPBTN, "Help", {351, 172, 45, 14}).named("Help"));
  w.ids = {.list = LIST, .insert = INSERTBTN, .change = CHANGEBTN, .del = DELETEBTN, .select = 0, .close = CLOSEBTN, .sheet = SHEET};
  BrowseDecl& d = w.list;
  d.file = &files::GENERALES;
  d.used = &GENERALES_USED;
  d.column("Empresa", "@n2", "GEN:EMPRESA")
      .column("RFC", "@s13", "GEN:RFC")
      .column("Razon Social", "@s80", "GEN:RAZONSOCIAL")
      .column("Tipode Nomina", "@s10", "GEN:TIPODENOMINA")
      .column("Registro Patronal", "@s12", "GEN:REGISTROPATRONAL")
      .column("Fec Ini", "@d17", "GEN:FECINI")
      .column("Fec Fin", "@d17", "GEN:FECFIN");
  d.recordOrder("Empresas");
  d.popupChange = "&Cambiar";
  d.update = UPDATEGENERALES;
  BROWSE(w);
}

void UPDATEGENERALES() {
  FormMember m;
  m.file = &files::GENERALES;
  m.used = &GENERALES_USED;
  // The form opens at its designed place every time: a memory of its own for this call carries
  // the program's history copy in and out, and its position dies with it.
  FormMemory call;
  call.setHistory(UPDATEGENERALES_MEMORY.history(files::GENERALES_DECL));
  m.memory = &call;
  m.titleWord = "GENERALES";
  m.uniqueKey = "GEN:KeyEmpresa";
  m.ri = riFunctions(files::GENERALES);
  m.window = [] {
    auto entry = [](int prompt, const char* text, int id, const char* pic, int y, int x, int w, auto& var,
                    const char* name) {
      return std::pair{ui::prompt(prompt, text, {8, y, 60, 10}).in(F_TAB),
                       ui::entry(id, pic, {x, y, w, 10}).named(name).in(F_TAB).use(var)};
    };
    WindowDef def = ui::window("Actualiza Generales", {20, 20, 340, 230})
                        .add(ui::sheet(F_SHEET, {4, 4, 332, 204}).named("CurrentTab"))
                        .add(ui::tab(F_TAB, "General").in(F_SHEET));
    auto put = [&def](std::pair<ControlDef, ControlDef> p) {
      def.add(std::move(p.first));
      def.add(std::move(p.second));
    };
    put(entry(EMPRESA_PROMPT, "Empresa:", EMPRESA, "@n2", 20, 72, 16, GEN.EMPRESA, "GEN:EMPRESA"));
    put(entry(RFC_PROMPT, "&RFC:", RFC, "@s13", 34, 72, 60, GEN.RFC, "GEN:RFC"));
    put(entry(RAZON_PROMPT, "&Razon Social:", RAZONSOCIAL, "@s80", 48, 72, 256, GEN.RAZONSOCIAL, "GEN:RAZONSOCIAL"));
    def.add(ui::option(TIPODENOMINA, "Tipode Nomina", {8, 60, 320, 22}).named("GEN:TIPODENOMINA").in(F_TAB).use(GEN.TIPODENOMINA));
    const char* tipos[] = {"SEMANAL", "QUINCENAL", "CATORCENAL", "MENSUAL"};
    for (int i = 0; i < 4; ++i)
      def.add(ui::radio(TIPO_SEMANAL + i, tipos[i], {14 + i * 76, 70, 70, 10})
                  .named("TIPODENOMINA:RADIO" + std::to_string(i + 1))
                  .in(TIPODENOMINA)
                  .value(tipos[i]));
    put(entry(REGISTRO_PROMPT, "Registro Patronal:", REGISTROPATRONAL, "@s12", 86, 72, 56, GEN.REGISTROPATRONAL,
              "GEN:REGISTROPATRONAL"));
    put(entry(DIR1_PROMPT, "&DIR 1:", DIR1, "@s60", 100, 72, 240, GEN.DIR1, "GEN:DIR1"));
    put(entry(DIR2_PROMPT, "&DIR 2:", DIR2, "@s60", 114, 72, 240, GEN.DIR2, "GEN:DIR2"));
    put(entry(CP_PROMPT, "CP:", CP, "@s5", 128, 72, 28, GEN.CP, "GEN:CP"));
    put(entry(CIUDAD_PROMPT, "Ciudad:", CIUDAD, "@s20", 142, 72, 90, GEN.CIUDAD, "GEN:CIUDAD"));
    put(entry(ESTADO_PROMPT, "Estado:", ESTADO, "@s20", 156, 72, 90, GEN.ESTADO, "GEN:ESTADO"));
    put(entry(AUTORIZA_PROMPT, "Autoriza:", AUTORIZA, "@s60", 170, 72, 240, GEN.AUTORIZA, "GEN:AUTORIZA"));
    put(entry(RESPONSABLE_PROMPT, "Responsable:", RESPONSABLE, "@s60", 184, 72, 240, GEN.RESPONSABLE,
              "GEN:RESPONSABLE"));
    def.add(ui::button(OK, "OK", {196, 212, 45, 14}).named("OK").isDefault())
        .add(ui::button(CANCEL, "Cancel", {245, 212, 45, 14}).named("Cancel"))
        .add(ui::button(HELP, "Help", {294, 212, 40, 14}).named("Help"));
    return def;
  };
  m.ids = {.ok = OK, .cancel = CANCEL, .help = HELP, .firstEntry = EMPRESA, .sheet = F_SHEET};
  m.ditto = {{EMPRESA, "GEN:EMPRESA"}, {REGISTROPATRONAL, "GEN:REGISTROPATRONAL"}, {TIPODENOMINA, "GEN:TIPODENOMINA"}, {RAZONSOCIAL, "GEN:RAZONSOCIAL"}, {DIR1, "GEN:DIR1"}, {DIR2, "GEN:DIR2"}, {AUTORIZA, "GEN:AUTORIZA"}, {RESPONSABLE, "GEN:RESPONSABLE"}};
  FORM(m);
  UPDATEGENERALES_MEMORY.setHistory(call.history(files::GENERALES_DECL));
}

}  // namespace tq
