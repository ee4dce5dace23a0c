// What the attendance run's tests share: a working folder laid out like an installation (the
// INI file, the Data folder with the exports and the log, the data files), Windows-1252 CR LF
// exports written from lines, and readable dumps of the data files and the log.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "attendance/poleo.h"
#include "data/dictionary.h"
#include "data/globals.h"
#include "runtime/core/datetime.h"
#include "runtime/core/error.h"
#include "runtime/files/record.h"
#include "runtime/files/share.h"
#include "runtime/os/clock.h"
#include "runtime/os/path.h"
#include "runtime/ui/backend.h"
#include "shell/log.h"
#include "tests/program/box_recorder.h"
#include "runtime/core/literal.h"

namespace tq::testing {

// The older daily-results header, as the clock software writes it (longer headings included).
inline const std::string kResumenHeader =
    "No-AC.;Nombre;Fecha;TablaHoraria;Laborando;No Laborando;Checar/Entrada;Checar/Salida;Normal;"_t
    "Tiempo Real;Tarde;Temprano;Ausente;OT Time;Jornada Trabajada;Excepción;Debe C/Entrada;"_t
    "Debe C/Salida;Departamento;NDías;Fin de Semana;Feriado;ATT_Time;NDías_OT;FinSem_OT;Feriado_OT"_t;
inline const std::string kChecadasHeader = "No-AC.;Nombre;Hora;Estado;Nuevo Estado;Excepción;Operación"_t;

// One data line of the older daily-results layout; the fields not given take the values of a
// plain day (08:00-17:00, worked 9:00, weekday).
struct Dia {
  std::string num = "1001", nombre = "ANA PEREZ", fecha = "01/04/2024", horario = "NORMAL";
  std::string entra = "08:00", sale = "17:00", entrada = "08:00", salida = "17:00";
  std::string normal = "1", real = "1", tarde = "", temprano = "", ausente = "", extra = "";
  std::string jornada = "09:00", excepcion = "", cent = "S", csal = "S", depto = "VENTAS";
  std::string ndias = "1", finsem = "0", feriado = "0", trabajado = "09:00";
  std::string line() const {
    return num + ";" + nombre + ";" + fecha + ";" + horario + ";" + entra + ";" + sale + ";" + entrada + ";" +
           salida + ";" + normal + ";" + real + ";" + tarde + ";" + temprano + ";" + ausente + ";" + extra + ";" +
           jornada + ";" + excepcion + ";" + cent + ";" + csal + ";" + depto + ";" + ndias + ";" + finsem + ";" +
           feriado + ";" + trabajado + ";0;0;0";
  }
};

// One line of the older punch layout.
inline std::string checada(std::string num, std::string hora, std::string excepcion, std::string estado = "Entrada",
                           std::string nuevo = "Entrada", std::string nombre = "ANA PEREZ") {
  return num + ";" + nombre + ";" + hora + ";" + estado + ";" + nuevo + ";" + excepcion + ";Normal";
}

class AttendanceEnv : public ::testing::Test {
 protected:
  void SetUp() override {
    setBackend(nullptr);
    boxes = std::make_unique<RecordBoxes>();
    std::filesystem::create_directories(dir.path / "Data");
    setWorkingFolder(dir.path.string());
    clearGlobals();
    GLO.DIR = ".";
    GLO.FIL = ".";
    GLO.DAT = ".\\Data";
    GLO.FORMATOFECHA = "d/m/a";
    buildFileNames();
    // As the run leaves the period before its first step.
    GLO.FECINI = PERIODO_INICIO_VACIO;
    GLO.FECFIN = 0;
    GLO.STATUS = "";
    GLO.SUMAENTRADAATE = "N";
    GLO.ENNOMBRETIENECVEEMP = "N";
    setFixedClock(DATE(4, 15, 2024), makeTime(7, 30));
    setLogPath(".\\Data\\LOGTQ.TXT");
    W("INICIA", "", "", 0);
    files::CREATE(files::EMPLEADO);
    files::CREATE(files::GENERALES);
    files::OPEN(files::GENERALES, files::SharedRead);
    GEN = GENERALES_RECORD{};
    GEN.EMPRESA = 1;
    GEN.RAZONSOCIAL = "EMPRESA DE PRUEBA";
    GEN.FECINI = DATE(3, 1, 2024);
    GEN.FECFIN = DATE(3, 15, 2024);
    files::ADD(files::GENERALES);
    files::CLOSE(files::GENERALES);
  }
  void TearDown() override {
    for (files::File* f : files::dictionary())
      if (f->isOpen()) f->close();
    setLogPath("");
    resetClock();
    boxes.reset();
    clearGlobals();
  }

  // A Windows-1252 export in the Data folder, each line ended by CR LF (or as given).
  void exportFile(const std::string& name, const std::vector<std::string>& lines, const std::string& eol = "\r\n") {
    std::string bytes;
    for (const auto& l : lines) bytes += l + eol;
    rawFile(name, bytes);
  }
  void rawFile(const std::string& name, const std::string& bytes) {
    std::ofstream(dir.path / "Data" / name, std::ios::binary) << bytes;
  }
  void ini(const std::string& parameters) {
    std::ofstream(dir.path / "ortavel.ini", std::ios::binary) << "[Parameters]\r\n"
                                                              << parameters;
  }

  std::vector<std::string> log() const { return crlfLines(readAll((dir.path / "Data" / "LOGTQ.TXT").string())); }
  // The log without its date and time.
  std::vector<std::string> logText() const {
    std::vector<std::string> out;
    for (const auto& l : log()) out.push_back(l.size() > 15 ? l.substr(15) : l);
    return out;
  }
  bool logged(const std::string& line) const {
    for (const auto& l : logText())
      if (l == line) return true;
    return false;
  }
  std::vector<ShownBox> shown() const { return boxes->rec->shown(); }

  testing::TempFolder dir;
  std::unique_ptr<RecordBoxes> boxes;
};

// Every record of a data file in file order, one line each: the fields that are not zero or blank.
inline std::vector<std::string> dump(files::File& f) {
  std::vector<std::string> out;
  bool wasOpen = f.isOpen();
  if (!wasOpen) f.open(files::SharedAll);
  if (ERRORCODE() != 0) return {"(" + ERROR() + ")"};
  const files::RecordDecl& d = f.decl();
  f.setFileOrder();
  for (;;) {
    f.next();
    if (ERRORCODE() != 0) break;
    std::string image = d.encode(f.buffer());
    const auto* img = reinterpret_cast<const unsigned char*>(image.data());
    std::string line;
    for (std::size_t i = 0; i < d.fields().size(); ++i) {
      const files::Field& fd = d.fields()[i];
      if (fd.type == files::FieldType::Group) continue;
      for (std::size_t e = 1; e <= fd.dim; ++e) {
        files::Value v = d.value(img, i, e);
        if (v.zero()) continue;
        std::string text;
        if (fd.type == files::FieldType::Date) {
          char b[16];
          std::snprintf(b, sizeof b, "%02d/%02d/%04d", DAY(static_cast<Date>(v.i)), MONTH(static_cast<Date>(v.i)),
                        YEAR(static_cast<Date>(v.i)));
          text = b;
        } else if (fd.type == files::FieldType::Time) {
          long s = static_cast<long>(v.i) - 1;
          char b[24];
          std::snprintf(b, sizeof b, "%02ld:%02ld:%02ld", s / 360000, s / 6000 % 60, s / 100 % 60);
          text = b;
        } else if (fd.type == files::FieldType::Decimal) {
          text = Dec::fromUnits(static_cast<Int128>(v.i) * [&] {
                   Int128 m = 1;
                   for (int k = 0; k < Dec::scale - fd.places; ++k) m *= 10;
                   return m;
                 }())
                     .str();
        } else if (v.kind == files::Value::Text) {
          text = v.s;
          while (!text.empty() && text.back() == ' ') text.pop_back();
        } else {
          text = std::to_string(v.i);
        }
        std::string name = fd.name();
        if (fd.dim > 1) name += "[" + std::to_string(e) + "]";
        line += (line.empty() ? "" : " ") + name + "=" + text;
      }
    }
    out.push_back(line);
  }
  if (!wasOpen) f.close();
  return out;
}

inline std::string joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\n";
  return s;
}

}  // namespace tq::testing
