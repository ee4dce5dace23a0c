// What the session tests of both backends share: the log as a session leaves it, the expected
// lines beside a script, and the stand-in of a list that holds the employee file open.
#pragma once
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "box_recorder.h"
#include "data/dictionary.h"
#include "data/globals.h"
#include "runtime/files/share.h"
#include "runtime/ui/window.h"

namespace tq {

// The log's lines with their date and time masked.
inline std::vector<std::string> maskedLog(const std::string& posixPath) {
  static const std::regex stamp("^\\d\\d/\\d\\d/\\d\\d,\\d\\d:\\d\\d,");
  std::vector<std::string> out;
  for (auto& l : testing::crlfLines(testing::readAll(posixPath))) out.push_back(std::regex_replace(l, stamp, "--/--/--,--:--,"));
  return out;
}

inline std::vector<std::string> readLines(const std::string& posixPath) {
  std::vector<std::string> out;
  std::ifstream in(posixPath, std::ios::binary);
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    if (!l.empty() && l[0] == '#') continue;
    out.push_back(l);
  }
  return out;
}

enum { HOLD_ABRIR = 1,
       HOLD_CERRAR,
       HOLD_SALIR };

// Stands for a list of employees on a thread of its own: holds the employee file open.
inline void employeeListStandIn() {
  Window w(ui::window("Lista de Empleados (prueba)", {0, 0, 120, 40})
               .add(ui::button(HOLD_ABRIR, "Abrir", {5, 5, 35, 14}))
               .add(ui::button(HOLD_CERRAR, "Cerrar", {45, 5, 35, 14}))
               .add(ui::button(HOLD_SALIR, "Salir", {85, 5, 30, 14})));
  w.open();
  while (w.accept()) {
    if (w.event() != Event::Accepted) continue;
    if (w.field() == HOLD_ABRIR && EMPLEADO_USED++ == 0) files::OPEN(files::EMPLEADO, files::SharedAll);
    if (w.field() == HOLD_CERRAR && EMPLEADO_USED > 0 && --EMPLEADO_USED == 0) files::CLOSE(files::EMPLEADO);
    if (w.field() == HOLD_SALIR) w.post(Event::CloseWindow);
  }
}

}  // namespace tq
