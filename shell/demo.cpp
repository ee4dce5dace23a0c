/*
 * Builds a ready-to-run sample folder from constants held here: an INI file, two CSV exports, the
 * pictures and two data files. The staff table feeds both the CSV rows and the employee records,
 * so numbers and names agree between them. buildDemoFolder makes the directories and plain files
 * first, then points the program's global file names at the new folder while the company and
 * employee files are written, and puts the names back. The first failing step ends the work with
 * its reason in `error`; what was already written stays.
 */
#include "shell/demo.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "data/dictionary.h"
#include "data/globals.h"
#include "runtime/core/datetime.h"
#include "runtime/core/error.h"
#include "runtime/files/share.h"
#include "runtime/os/path.h"
#include "shell/images.h"
#include "runtime/core/literal.h"

namespace tq {
namespace {

// Binary mode keeps the runtime from altering the explicit "\r\n" on platforms that translate line
// ends. A file that does not open leaves the stream failed, the writes then do nothing, and the
// one test after the loop reports it.
bool writeText(const std::filesystem::path& p, const std::vector<std::string>& lines, std::string& error) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  for (auto& l : lines) out << l << "\r\n";
  if (!out) error = "cannot write " + p.string();
  return static_cast<bool>(out);
}

struct Person {
  int number;
  const char* paterno;
  const char* materno;
  const char* nombres;
  const char* depto;
  const char* sexo;
};

// Numbers 102, 103 and 104 are also tested by value in the CSV builders, which give those people
// their irregular days; renumber them in both places.
const Person kStaff[] = {
    {101, "GARCÍA"_t, "LÓPEZ"_t, "MARÍA ELENA"_t, "ADMINISTRACION", "F"},
    {102, "HERNÁNDEZ"_t, "RUIZ", "JOSÉ LUIS"_t, "PRODUCCION", "M"},
    {103, "MARTÍNEZ"_t, "SOTO", "ANA SOFÍA"_t, "PRODUCCION", "F"},
    {104, "PÉREZ"_t, "VARGAS", "JUAN CARLOS", "ALMACEN", "M"},
};

// The week of the sample exports: Monday 3 to Friday 7 June 2024.
constexpr int kYear = 2024, kMonth = 6, kFirstDay = 3, kDays = 5;

// Pads to at least two digits: 3 gives "03", while 17 stays "17".
std::string two(int n) {
  char b[16];
  std::snprintf(b, sizeof b, "%02d", n);
  return b;
}
// Day first: day(3) gives "03/06/2024".
std::string day(int d) { return two(d) + "/" + two(kMonth) + "/" + std::to_string(kYear); }
std::string shortName(const Person& p) { return std::string(p.nombres) + " " + p.paterno; }

// One header and a row for each person and day, 4 x 5 = 20 rows. The minutes are derived from the
// number and the day index, so every run gives the same text: for 101 on the first day, 101 % 10
// gives 07:51 in and 303 % 10 gives 17:03 out.
std::vector<std::string> resumenCsv() {
  std::vector<std::string> lines = {
      "No-AC.;Nombre;Fecha;TablaHoraria;Laborando;No Laborando;Checar/Entrada;Checar/Salida;Normal;"_t
      "Tiempo Real;Tarde;Temprano;Ausente;OT Time;Jornada Trabajada;Excepción;Debe C/Entrada;"_t
      "Debe C/Salida;Departamento;NDías;Fin de Semana;Feriado;ATT_Time;NDías_OT;FinSem_OT;Feriado_OT"_t};
  for (const Person& p : kStaff) {
    for (int i = 0; i < kDays; ++i) {
      const int d = kFirstDay + i;
      // A few ordinary irregularities: one late arrival, one absence, one evening of overtime.
      std::string entrada = "07:5" + std::to_string((p.number + i) % 10);
      std::string salida = "17:0" + std::to_string((p.number * 3 + i) % 10);
      std::string tarde, ausente, extra, trabajado = "09:00";
      // The commas make each `if` govern all the assignments on its line. The figures must add up
      // against the 08:00 to 17:00 shift: in at 08:17 is 00:17 late and leaves 08:43 up to 17:00;
      // out at 19:05 is 02:05 extra, and 09:00 + 02:05 = 11:05. On the absent day a filled
      // `ausente` also turns both "1.00" figures below into "0.00".
      if (p.number == 102 && i == 1) entrada = "08:17", tarde = "00:17", trabajado = "08:43";
      if (p.number == 104 && i == 3) entrada = salida = "", ausente = "True", trabajado = "";
      if (p.number == 103 && i == 4) salida = "19:05", extra = "02:05", trabajado = "11:05";
      // Each row must keep the 26 fields of the header, so the runs of semicolons are empty
      // columns and not padding. Adding a column means changing both.
      lines.push_back("\"" + std::to_string(p.number) + "\";\"" + shortName(p) + "\";" + day(d) +
                      ";Turno Diurno;08:00;17:00;" + entrada + ";" + salida + ";1;" + (ausente.empty() ? "1.00" : "0.00") +
                      ";" + tarde + ";;" + ausente + ";" + extra + ";09:00;;True;True;" + p.depto + ";" +
                      (ausente.empty() ? "1.00" : "0.00") + ";;;" + trabajado + ";;;");
    }
  }
  return lines;
}

// An entry and an exit punch for each day present, plus a lunch-time one where number + day index
// divides by 4: 104 gets it on the first day (104 + 0) at 13:30 and on the last (104 + 4) at
// 13:34.
std::vector<std::string> checadasCsv() {
  std::vector<std::string> lines = {"No-AC.;Nombre;Hora;Estado;Nuevo Estado;Excepción;Operación"_t};
  for (const Person& p : kStaff) {
    for (int i = 0; i < kDays; ++i) {
      const int d = kFirstDay + i;
      // The day resumenCsv marks as absent for 104 has no punches at all.
      if (p.number == 104 && i == 3) continue;
      std::string who = "\"" + std::to_string(p.number) + "\";\"" + shortName(p) + "\";";
      lines.push_back(who + day(d) + " 07:5" + std::to_string((p.number + i) % 10) + ";\"Entrada\";\"Entrada\";OK;");
      // The odd lunch-time punch the clock could not match to a timetable.
      if ((p.number + i) % 4 == 0)
        lines.push_back(who + day(d) + " 13:3" + std::to_string(i) + ";\"Salida\";\"Salida\";Invalid;");
      lines.push_back(who + day(d) + " 17:0" + std::to_string((p.number * 3 + i) % 10) + ";\"Salida\";\"Salida\";OK;");
    }
  }
  return lines;
}

// The data path names the "Data" directory that buildDemoFolder creates for the exports, and
// AppFil holds the same "." that it assigns to GLO.FIL. Change them together.
const std::vector<std::string> kIni = {
    "; Cronalda: settings of this working folder",
    "[Startup]",
    "AppDir=.",
    "AppFil=.",
    "AppDat=.\\Data",
    "VersionTQ=",
    "FormatoFecha=d/m/a",
    "",
    "[Parameters]",
    "SumaEntradaaTE=N",
    "EnNombreTieneCveEmp=N",
    "RedondeaTiempoExtraDetalle=N",
    "RedondeaA5MinsTEDetalle=N",
    "HastaBajaMins=29",
    "SubeDesdeMins=31",
};

// OPEN runs only after a successful CREATE, so the single check that follows reports whichever of
// the two failed. The shared record GEN is overwritten and holds the sample company afterwards.
bool writeCompany(std::string& error) {
  files::CREATE(files::GENERALES);
  if (ERRORCODE() == NoError) files::OPEN(files::GENERALES, files::Exclusive);
  if (ERRORCODE() != NoError) {
    error = "company file: " + ERROR();
    return false;
  }
  GEN = GENERALES_RECORD{};
  GEN.EMPRESA = 1;
  GEN.RFC = "DCO980101AB1";
  GEN.REGISTROPATRONAL = "Y1234567101";
  GEN.TIPODENOMINA = "SEMANAL";
  GEN.RAZONSOCIAL = "DEMOSTRACIONES DEL CENTRO, S.A. DE C.V.";
  GEN.DIR1 = "AV. REFORMA 100, COL. CENTRO";
  GEN.DIR2 = "ENTRE CALLE 5 Y CALLE 7";
  GEN.CP = "06000";
  GEN.CIUDAD = "CIUDAD DE MÉXICO"_t;
  GEN.ESTADO = "CDMX";
  GEN.FECINI = DATE(kMonth, kFirstDay, kYear);
  // The last day counts as part of the period: 3 + 5 - 1 = 7.
  GEN.FECFIN = DATE(kMonth, kFirstDay + kDays - 1, kYear);
  GEN.AUTORIZA = "LIC. ROBERTO DÍAZ"_t;
  GEN.RESPONSABLE = "C.P. LAURA MEDINA";
  files::ADD(files::GENERALES);
  // The result and text of ADD are taken before CLOSE, so that closing cannot replace them.
  const bool ok = ERRORCODE() == NoError;
  if (!ok) error = "company record: " + ERROR();
  files::CLOSE(files::GENERALES);
  return ok;
}

// A failed record does not stop the loop; the test on `ok` keeps the first error as the one
// reported.
bool writeEmployees(std::string& error) {
  files::CREATE(files::EMPLEADO);
  if (ERRORCODE() == NoError) files::OPEN(files::EMPLEADO, files::Exclusive);
  if (ERRORCODE() != NoError) {
    error = "employee file: " + ERROR();
    return false;
  }
  bool ok = true;
  for (const Person& p : kStaff) {
    // Starting from an empty record keeps one person's values out of the next one's.
    EMP = EMPLEADO_RECORD{};
    EMP.EMP = p.number;
    EMP.NUMEMP = std::to_string(p.number);
    EMP.EMPRESA = 1;
    EMP.FECALTA = DATE(1, 15, 2020);
    EMP.SEXO = p.sexo;
    EMP.STATUS = "Nor";
    EMP.NOMAPELLIDOPATERNO = p.paterno;
    EMP.NOMAPELLIDOMATERNO = p.materno;
    EMP.NOMBRES = p.nombres;
    EMP.NOMBRE_CORTO = shortName(p);
    EMP.DEPTO = p.depto;
    EMP.PUESTO = "OPERATIVO";
    files::ADD(files::EMPLEADO);
    if (ERRORCODE() != NoError && ok) {
      error = "employee record: " + ERROR();
      ok = false;
    }
  }
  files::CLOSE(files::EMPLEADO);
  return ok;
}

}  // namespace

bool buildDemoFolder(const std::string& posixFolder, std::string& error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::create_directories(fs::path(posixFolder) / "Data", ec);
  if (ec) {
    error = "cannot make " + posixFolder + ": " + ec.message();
    return false;
  }
  // Made absolute before the working folder changes below; a relative path would afterwards point
  // somewhere else.
  const fs::path folder = fs::absolute(posixFolder);
  if (!writeText(folder / "ortavel.ini", kIni, error)) return false;
  if (!writeText(folder / "Data" / "RESUMEN.CSV", resumenCsv(), error)) return false;
  if (!writeText(folder / "Data" / "CHECADAS.CSV", checadasCsv(), error)) return false;
  if (!writeProgramImages((folder / "images").string())) {
    error = "cannot write the pictures in " + (folder / "images").string();
    return false;
  }

  // The data files are made where the program will look for them, through its own file layer.
  const std::string before = workingFolder();
  // These globals are shared with the rest of the program, so their values are copied before
  // buildFileNames replaces the names.
  const std::string fil = GLO.FIL.str(), generales = GLO.GENERALES.str(), empleado = GLO.EMPLEADO.str();
  setWorkingFolder(folder.string());
  GLO.FIL = ".";
  buildFileNames();
  // The result is held rather than returned at once, because the restoring lines below must run
  // after a failure too. The && skips the employee file when the company file failed.
  bool ok = writeCompany(error) && writeEmployees(error);
  setWorkingFolder(before);
  GLO.FIL = fil;
  GLO.GENERALES = generales;
  GLO.EMPLEADO = empleado;
  return ok;
}

}  // namespace tq
