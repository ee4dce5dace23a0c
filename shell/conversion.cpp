// The employee file conversion: the file moves of MAIN's routine and the record copy.
#include "shell/conversion.h"

#include <string>

#include "data/dictionary.h"
#include "data/globals.h"
#include "runtime/core/error.h"
#include "runtime/core/strfun.h"
#include "runtime/files/share.h"
#include "runtime/os/clock.h"
#include "runtime/os/path.h"
#include "runtime/ui/backend.h"
#include "runtime/ui/boxes.h"
#include "runtime/ui/window.h"
#include "shell/log.h"

namespace tq {

namespace {

// Strips spaces only; tabs and other characters stay. Text made up of spaces alone moves b up to e
// and gives an empty string.
std::string trim(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && s[b] == ' ') ++b;
  while (e > b && s[e - 1] == ' ') --e;
  return std::string(s.substr(b, e - b));
}

// Number and text are joined with nothing between them, so the log shows the code directly
// followed by the message. Call it before the next file operation, which would set a new error.
std::string errorcodeText() { return std::to_string(ERRORCODE()) + ERROR(); }

enum { CONVERT_PROMPT = 1,
       CONVERT_COUNT = 2 };

// The counter field is tied to the caller's COUNT, so that variable must outlive the window. After
// changing it the caller only has to display CONVERT_COUNT again.
WindowDef CONVERTWINDOW(LONG& COUNT) {
  return ui::window("Actualizando el archivo de Empleados", {0, 0, 160, 30})
      .centered()
      .add(ui::prompt(CONVERT_PROMPT, "Registros procesados #:", {8, 10, 88, 10}))
      .add(ui::string(CONVERT_COUNT, "", {100, 10, 50, 10}).picture("@n9").use(COUNT).named("COUNT"));
}

// The old whole-number wages go into the decimal ones; a wage the new field cannot hold is left
// at 0 and logged (the backups keep it).
void carryWage(const char* name, LONG old, Decimal<7, 2>& into) {
  // Decimal<7, 2> keeps two of its seven digits for decimals, which leaves five whole digits:
  // 99999 is carried over, 100000 is logged and becomes 0.
  if (old >= -99999 && old <= 99999) {
    into = static_cast<std::int64_t>(old);
    return;
  }
  into = 0;
  // The last argument 0 writes the log line without a box, so a bad wage does not halt the copy.
  // The employee number comes from EMP0, which must still hold the record being converted.
  W("ConvertEmpleado", "",
    "Sueldo fuera de rango, se deja en 0: EMP:EMP = " + EMP0.EMP.value().str() + " " + name + " = " +
        std::to_string(old),
    0);
}

// Works from buffer to buffer and touches no file: the caller reads into EMP0 before it and
// appends EMP after it. A field added to the layout must be added here too, or it keeps its
// initial value in converted records.
void copyRecord() {
  // The whole record is reset first, so nothing from the previous employee remains in a field that
  // is not assigned below.
  EMP = EMPLEADO_RECORD{};
  EMP.EMP = EMP0.EMP;
  EMP.NUMEMP = EMP0.NUMEMP;
  EMP.EMPRESA = EMP0.EMPRESA;
  EMP.FECALTA = EMP0.FECALTA;
  EMP.SEXO = EMP0.SEXO;
  EMP.STATUS = EMP0.STATUS;
  EMP.CORREO_ELECTRONICO = EMP0.CORREO_ELECTRONICO;
  EMP.ENVIAR_CORREO = EMP0.ENVIAR_CORREO;
  EMP.NOMAPELLIDOPATERNO = EMP0.NOMAPELLIDOPATERNO;
  EMP.NOMAPELLIDOMATERNO = EMP0.NOMAPELLIDOMATERNO;
  EMP.NOMBRES = EMP0.NOMBRES;
  EMP.NOMBRE_CORTO = EMP0.NOMBRE_CORTO;
  EMP.DEPTO = EMP0.DEPTO;
  EMP.RFCINICIALES = EMP0.RFCINICIALES;
  EMP.RFCFECHANACIMINETO = EMP0.RFCFECHANACIMINETO;
  EMP.RFCHOMOCLAVE = EMP0.RFCHOMOCLAVE;
  EMP.CURP = EMP0.CURP.view();
  EMP.IMSS = EMP0.IMSS.view();
  EMP.PUESTO = EMP0.PUESTO.view();
  EMP.FOTO = EMP0.FOTO.view();
  // These two wages start at 0; they are not worked out from the daily or monthly wage.
  EMP.SUELDO_PORHORA = 0;
  EMP.SUELDO_QUINCENAL = 0;
  // The daily wage is spelled differently in the two layouts, and the log uses the old spelling.
  carryWage("SUELDO_DIARO", EMP0.SUELDO_DIARO, EMP.SUELDO_DIARIO);
  carryWage("SUELDO_MENSUAL", EMP0.SUELDO_MENSUAL, EMP.SUELDO_MENSUAL);
  EMP.X1 = EMP0.X1;
  EMP.X2 = EMP0.X2;
  EMP.X3 = EMP0.X3;
  EMP.X4 = EMP0.X4;
  EMP.F1 = EMP0.F1;
  EMP.F2 = EMP0.F2;
  EMP.F3 = EMP0.F3;
  EMP.F4 = EMP0.F4;
  EMP.N1 = EMP0.N1;
  EMP.N2 = EMP0.N2;
  EMP.N3 = EMP0.N3;
  EMP.N4 = EMP0.N4;
  EMP.NUMRETARDOS = EMP0.NUMRETARDOS;
  EMP.TOTRETARDOS = EMP0.TOTRETARDOS;
  EMP.NUMFALTAS = EMP0.NUMFALTAS;
  EMP.NUMNOCHECOENT = EMP0.NUMNOCHECOENT;
  EMP.NUMNOCHECOSAL = EMP0.NUMNOCHECOSAL;
  EMP.TOTTIEMPOTRABAJADO = EMP0.TOTTIEMPOTRABAJADO;
  EMP.TOTTIEMPOEXTRA = EMP0.TOTTIEMPOEXTRA;
}

// A conversion that did not copy every employee: the employee file goes back to what it was
// (from its copy under the previous layout's name), so that no start finds it empty, and the
// user is told where the backup is.
void putBack(const std::string& moved, const std::string& backup) {
  const char* const PROG = "Main";
  const char* const RUTINA = "ConvierteANuevaVersion";
  const std::string where = fileExists(backup) ? " Respaldo en: " + backup : std::string();
  clearError();
  if (fileExists(GLO.EMPLEADO.str())) files::REMOVE(files::EMPLEADO);
  if (ERRORCODE() == NoError) files::COPY(files::EMPLEADO0, GLO.EMPLEADO.str());
  if (ERRORCODE() != NoError) {
    W(PROG, RUTINA,
      "No se pudo convertir ni regresar el archivo de Empleados, los empleados estan en: " + trim(moved) + "." +
          where + " Error = " + CLIP(ERROR()),
      1);
    return;
  }
  files::REMOVE(files::EMPLEADO0);  // the copy of a file that is not of the previous layout
  W(PROG, RUTINA,
    "No se pudo convertir el archivo de Empleados: " + trim(GLO.EMPLEADO.str()) + " queda como estaba." + where, 1);
}

}  // namespace

bool CONVERTEMPLEADO() {
  const char* const PROG = "ConvertEmpleado";
  LONG COUNT = 0;
  Window window(CONVERTWINDOW(COUNT));
  files::OPEN(files::EMPLEADO0, files::SharedRead);
  if (ERRORCODE() != NoError) {
    W(PROG, "", "Error al abrir Empleado0. Error = " + CLIP(ERROR()), 1);
    return false;
  }
  files::SET(files::EMPLEADO0);
  files::CREATE(files::EMPLEADO);
  if (ERRORCODE() != NoError) {
    W(PROG, "", "Error al crear Empleado. Error = " + CLIP(ERROR()), 1);
    files::CLOSE(files::EMPLEADO0);
    return false;
  }
  files::OPEN(files::EMPLEADO, files::SharedRead);
  if (ERRORCODE() != NoError) {
    W(PROG, "", "Error al abrir Empleado. Error = " + CLIP(ERROR()), 1);
    files::CLOSE(files::EMPLEADO0);
    return false;
  }
  bool complete = true;
  files::STREAM(files::EMPLEADO0);
  files::STREAM(files::EMPLEADO);
  const bool shown = backend() != nullptr;
  if (shown) {
    window.open();
    window.display();
  }
  for (;;) {
    files::NEXT(files::EMPLEADO0);
    if (ERRORCODE() == RecordNotAvailableErr) break;
    if (ERRORCODE() != NoError) {
      // What was copied stays; the rest is still in the previous-layout file and the backups.
      W(PROG, "", "Error al leer Empleado0. Registros copiados = " + std::to_string(COUNT) + ". Error = " + CLIP(ERROR()), 1);
      complete = false;
      break;
    }
    copyRecord();
    files::APPEND(files::EMPLEADO);
    if (ERRORCODE() != NoError) {
      W(PROG, "",
        "Error al agregar en Empleado EMP:EMP = " + EMP.EMP.value().str() + ". Registros copiados = " +
            std::to_string(COUNT) + ". Error = " + CLIP(ERROR()),
        1);
      complete = false;
      break;
    }
    ++COUNT;
    if (shown) window.display(CONVERT_COUNT);
  }
  files::FLUSH(files::EMPLEADO0);
  clearError();  // the end of EMPLEADO0 is no failure of the commit
  files::FLUSH(files::EMPLEADO);
  if (ERRORCODE() != NoError) {
    W(PROG, "", "Error al grabar Empleado. Error = " + CLIP(ERROR()), 1);
    complete = false;
  }
  files::BUILD(files::EMPLEADO);
  if (ERRORCODE() != NoError) {
    W(PROG, "", "Error al construir las llaves de Empleado. Error = " + CLIP(ERROR()), 1);
    complete = false;
  }
  files::CLOSE(files::EMPLEADO0);
  files::CLOSE(files::EMPLEADO);
  if (shown) window.close();
  return complete;
}

void convertEmployeeFile() {
  const char* const PROG = "Main";
  const char* const RUTINA = "ConvierteANuevaVersion";
  const std::string ARESPALDAR = GLO.EMPLEADO.str();
  const std::string ARESPALDAR0 = GLO.EMPLEADO0.str();
  const std::string RESPALDO = trim(ARESPALDAR) + std::to_string(CLOCK());
  const std::string RESPALDO0 = trim(ARESPALDAR0) + std::to_string(CLOCK());

  // The backups; the previous-layout file need not exist.
  files::COPY(files::EMPLEADO, RESPALDO);
  files::COPY(files::EMPLEADO0, RESPALDO0);

  files::REMOVE(files::EMPLEADO0);
  if (ERRORCODE() != NoError) W(PROG, RUTINA, "Error al BORRAR empleado0. Errorcode = " + errorcodeText(), 0);
  files::COPY(files::EMPLEADO, trim(ARESPALDAR0));
  if (ERRORCODE() != NoError) {
    // Without its copy under the previous layout's name the employee file is the only one that
    // is sure to hold the employees: it stays as it is, and the next start tries again.
    W(PROG, RUTINA, "Error al COPIAR empleado. Errorcode = " + errorcodeText(), 0);
  } else {
    files::REMOVE(files::EMPLEADO);
    if (ERRORCODE() != NoError) W(PROG, RUTINA, "Error al BORRAR empleado. Errorcode = " + errorcodeText(), 0);
    if (!CONVERTEMPLEADO()) putBack(ARESPALDAR0, RESPALDO);
  }
  STOP("Regresa de convertir");
}

}  // namespace tq
