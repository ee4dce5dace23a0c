/*
 * Lets the attendance steps share data files by counting their users: the first one in opens or
 * creates the file, the last one out closes it. Each successful countIn needs one countOut. Small
 * helpers for reading and logging sit beside that pair.
 */
#include "attendance/steps2common.h"

#include <mutex>

#include "data/globals.h"
#include "runtime/core/error.h"
#include "runtime/core/picture.h"
#include "runtime/files/share.h"
#include "shell/log.h"

namespace tq {
namespace {
// Counting in and opening are one step, so two threads never both open the same file.
std::mutex useMutex;
}  // namespace

bool countIn(files::File& f, std::atomic<LONG>& used) {
  std::lock_guard<std::mutex> g(useMutex);
  if (used.load() == 0) {
    OPEN(f, files::SharedAll);
    if (ERRORCODE() == FileNotFoundErr) {
      CREATE(f);
      if (ERRORCODE() == 0) OPEN(f, files::SharedAll);
    }
    if (ERRORCODE() != 0) return false;
  }
  ++used;
  clearError();
  return true;
}

void countOut(files::File& f, std::atomic<LONG>& used) {
  std::lock_guard<std::mutex> g(useMutex);
  if (used.load() <= 0) return;
  // A step may have closed the file itself before counting out, as SubeExcepciones does with
  // PRENOM.
  if (--used == 0 && f.isOpen()) CLOSE(f);
}

std::string empleadoFecha(std::int64_t emp, Date fecha) {
  return "Empleado = " + std::to_string(emp) + " Fecha = " + FORMAT(Dec(fecha), "@D6");
}

int nextRecord(files::File& f) {
  NEXT(f);
  return ERRORCODE();
}

void terminaProceso() {
  W(GLO.PROCESO.str(), "Termina", " ", 0);
  W(" ", " ", " ", 0);
}

}  // namespace tq
