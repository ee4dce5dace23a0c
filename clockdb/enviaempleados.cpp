// Sending the employee catalogue to the clock: every employee becomes, or updates, the clock user
// whose badge number is the employee number.
#include <string>

#include "clockdb/clockdb.h"
#include "clockdb/tables.h"
#include "common/process.h"
#include "data/dictionary.h"
#include "data/openfile.h"
#include "runtime/core/datetime.h"
#include "runtime/core/error.h"
#include "runtime/core/picture.h"
#include "runtime/core/strfun.h"
#include "runtime/ui/boxes.h"
#include "runtime/ui/thread.h"
#include "runtime/ui/window.h"
#include "shell/log.h"
#include "runtime/core/literal.h"

namespace tq {

namespace {

// Log name of the pass. The branch of sendEmployee that adds a user logs under names of its own,
// so a search of the log needs both.
constexpr const char* kPass = "ActualizaNombreCortoenBD";

// EMPLEADO in record order.
class EmployeesInRecordOrder : public ProcessSource {
 public:
  std::string name() const override { return files::EMPLEADO.name(); }
  // Progress is measured in bytes: this is the whole file, and next reports one record's size for
  // each read.
  std::int64_t total() override { return files::BYTES(files::EMPLEADO); }
  // SET without a key starts at the front in record order; false tells the process that there is
  // nothing to run over.
  bool start() override {
    files::SET(files::EMPLEADO);
    return ERRORCODE() == NoError;
  }
  int next(std::int64_t* size) override {
    files::NEXT(files::EMPLEADO);
    *size = static_cast<std::int64_t>(files::EMPLEADO.decl().recordSize());
    // A nonzero code, end of file included, tells the caller that no record was read; the size is
    // filled in either way.
    return ERRORCODE();
  }
  void send(std::string_view option) override { files::SEND(files::EMPLEADO, option); }
};

// The employee's values in the clock user's columns (all but the department).
void mapEmployee() {
  USE.BADGENUMBER = std::to_string(EMP.EMP.raw());
  USE.SSN = EMP.NUMEMP;
  // An employee without surnames (one the attendance run added) starts with its given names.
  std::string name = CLIP(EMP.NOMAPELLIDOPATERNO) + " " + CLIP(EMP.NOMAPELLIDOMATERNO) + " " + CLIP(EMP.NOMBRES);
  std::size_t first = name.find_first_not_of(' ');
  USE.NAME = first == std::string::npos ? std::string() : name.substr(first);
  USE.GENDER = EMP.SEXO == "F" ? "Femenino" : "Masculino";  // 8 characters: "Masculin"
  USE.TITLE = EMP.PUESTO.view();
  USE.HIREDDAY_DATE = EMP.FECALTA;
  USE.HIREDDAY_TIME = 0;
  // The RFC's birth part is yymmdd; read as dd/mm/yy. A part that is no date gives none.
  const std::string yymmdd = EMP.RFCFECHANACIMINETO.str();
  const std::string ddmmyy = SUB(yymmdd, 5, 2) + "/" + SUB(yymmdd, 3, 2) + "/" + SUB(yymmdd, 1, 2);
  Date birth = static_cast<Date>(DEFORMAT(ddmmyy, "@D5").toInt());
  // A day or month out of range rolls over into another date: that is no birth date either.
  if (birth > 0 && (DAY(birth) != toInt(SUB(yymmdd, 5, 2)) || MONTH(birth) != toInt(SUB(yymmdd, 3, 2)))) birth = 0;
  USE.BIRTHDAY_DATE = birth > 0 ? birth : 0;
  USE.BIRTHDAY_TIME = 0;
}

// Starts with the bare badge number because the callers' messages end in its label. It reads USE,
// so it shows the buffer at the moment of the call.
std::string rowText() {
  return USE.BADGENUMBER.str() + " USE:NAME = " + USE.NAME.str() + " USE:SSN = " + USE.SSN.str() +
         " USE:DEFAULTDEPTID = " + std::to_string(USE.DEFAULTDEPTID);
}

void sendEmployee() {
  CLEAR(files::USERINFO);
  USE.BADGENUMBER = std::to_string(EMP.EMP.raw());
  if (!DUPLICATE(files::USERINFO)) {
    mapEmployee();
    USE.DEFAULTDEPTID = 1;
    ADD(files::USERINFO);
    if (ERRORCODE() == 0) {
      W("Agrego   NombreCortoenBD", "EachRecord", "Agrega en USERINFO. USE:Badgenumber  = " + rowText(), 0);
      return;
    }
    const std::string error = CLIP(ERROR());
    STOP("error = " + error);
    W("Agrego  NombreCortoenBD", "EachRecord", "Error al agregar en USERINFO. USE:Badgenumber  = " + rowText(), 0);
    W("", "", "Error = " + error, 0);
    return;
  }
  GET(files::USERINFO, USE_KEY_BADGENUMBER);
  if (!ERROR().empty()) {
    W(kPass, "EachRecord", "No existe USERINFO. USE:Badgenumber  = " + rowText(), 0);
    return;
  }
  // A user still in the department every new row gets moves to the employee's.
  if (USE.DEFAULTDEPTID == 1 && NUMERIC(EMP.DEPTO.view())) {
    bool ok = false;
    Dec dept = Dec::parse(CLIP(LEFT(EMP.DEPTO.view())), &ok);
    std::int64_t d = ok ? dept.toInt() : 1;
    // The clock's column is a SHORT: a larger number would arrive as another department.
    if (d < -32768 || d > 32767) {
      W(kPass, "EachRecord", "Error al Actualizar USERINFO. USE:Badgenumber  = " + rowText(), 0);
      W("", "", "Error = Numeric value out of range: DEFAULTDEPTID = " + std::to_string(d), 0);
      return;
    }
    USE.DEFAULTDEPTID = static_cast<SHORT>(d);
  }
  mapEmployee();
  PUT(files::USERINFO);
  if (ERRORCODE() == 0) W(kPass, "EachRecord", "Actualizo USERINFO. USE:Badgenumber  = " + rowText(), 0);
  else W(kPass, "EachRecord", "Error al Actualizar USERINFO. USE:Badgenumber  = " + rowText(), 0);
}

// The confirmation window.
enum : int { CONFIRM_TEXT1 = 1,
             CONFIRM_TEXT2,
             CONFIRM_OK,
             CONFIRM_CANCEL };

WindowDef confirmWindow() {
  return ui::window("¿Envia la información de Empleados a la BD del Tremalux?"_t, {0, 0, 200, 70})
      .centered()
      .modal()
      .add(ui::string(CONFIRM_TEXT1, "¿Envía la información de Empleados"_t, {10, 8, 180, 10}).centered())
      .add(ui::string(CONFIRM_TEXT2, "A la Base de Datos del Tremalux?", {10, 20, 180, 10}).centered())
      .add(ui::button(CONFIRM_OK, "", {60, 40, 30, 20}).icon("ICON:Tick").tip("Aceptar").named("OK").isDefault())
      .add(ui::button(CONFIRM_CANCEL, "", {110, 40, 30, 20}).icon("ICON:Cross").tip("Cancelar").named("CANCEL"));
}

}  // namespace

void PROCACTNOMCORTOBD() {
  W(" ", " ", " ", 0);
  W("ProcActNomCortoBD", "Inicia", " ", 0);
  // Closing the window by other means than the two buttons sets neither value, and what is not
  // "OK" counts as a cancel.
  String<2> answer;
  {
    // The inner block destroys the window before the pass starts.
    Window w(confirmWindow());
    w.open();
    while (w.accept()) {
      switch (w.event()) {
        case Event::OpenWindow: w.select(CONFIRM_OK); break;
        case Event::Accepted:
          if (w.field() == CONFIRM_OK) answer = "OK", w.post(Event::CloseWindow);
          else if (w.field() == CONFIRM_CANCEL) answer = "CA", w.post(Event::CloseWindow);
          break;
        default: break;
      }
    }
    w.close();
  }
  // The pass logs its own start and end, so the closing log lines below belong to the cancelled
  // case.
  if (answer == "OK") {
    ACTUALIZANOMBRECORTOENBDDETREMALUX();
    return;
  }
  W("ProcActNomCortoBD", "CANCELADO el PROCESO", " ", 0);
  W("ProcActNomCortoBD", "Termina", " ", 0);
  W(" ", " ", " ", 0);
}

// The source and the callbacks live on this frame; PROCESS uses them until it returns.
void ACTUALIZANOMBRECORTOENBDDETREMALUX() {
  EmployeesInRecordOrder source;
  ProcessMember m;
  m.title = "3/3 Actualiza Empleados en Orvessa de Asistencia";
  m.source = &source;
  m.prepare = [](ProcessRun&) {
    W(" ", " ", " ", 0);
    W(kPass, "Inicia", " ", 0);
    return true;
  };
  // Both tables are counted in here and given back in closeFiles, so the two lists must name the
  // same tables.
  m.openFiles = [](ProcessRun&) {
    USEFILE(files::EMPLEADO, EMPLEADO_USED);
    USEFILE(files::USERINFO, USERINFO_USED);
  };
  m.takeRecord = [](ProcessRun&) { sendEmployee(); };
  m.closeFiles = [](ProcessRun&) {
    RELEASEFILE(files::EMPLEADO, EMPLEADO_USED);
    RELEASEFILE(files::USERINFO, USERINFO_USED);
  };
  m.closing = [](ProcessRun&) {
    W(kPass, "Termina", " ", 0);
    W(" ", " ", " ", 0);
  };
  PROCESS(m);
}

}  // namespace tq
