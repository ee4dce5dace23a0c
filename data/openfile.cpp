#include "data/openfile.h"

#include <mutex>

#include "data/dictionary.h"
#include "data/warnings.h"
#include "runtime/core/error.h"
#include "runtime/files/share.h"
#include "runtime/ui/boxes.h"

namespace tq {
namespace {

// One lock for every counter: counting in and the open it may need are one step.
std::recursive_mutex& useMutex() {
  static std::recursive_mutex m;
  return m;
}

void haltFiles() { files::endThread(); }

// Linked in with the open-or-create, so every program that opens files through it halts cleanly.
const bool registered = (installFileHalt(), true);

}  // namespace

void installFileHalt() {
  static std::once_flag once;
  std::call_once(once, [] { onHalt(&haltFiles); });
}

void OFFERKEYREBUILD(files::File& f) {
  const std::string label = f.decl().label();
  STANDARDWARNING(2, label);  // No ends the program; Yes rebuilds
  BUILD(f);
  if (ERRORCODE() != 0) STANDARDWARNING(3, label);  // ends the program
}

void OPENFILE(files::File& f, bool create) {
  (void)registered;
  const std::string label = f.decl().label();
  auto open = [&f] { OPEN(f, files::SharedAll); };
  open();
  if (ERRORCODE() == FileLockedErr) {
    SEND(f, "Recover=10");
    open();
  }
  for (;;) {
    switch (ERRORCODE()) {
      case NoError:
      case FileAlreadyOpenErr:
        clearError();
        return;
      case FileNotFoundErr:
        if (!create) {
          STANDARDWARNING(4, label);
          return;  // not reached: warning 4 ends the program
        }
        CREATE(f);
        if (ERRORCODE() != 0) {
          STANDARDWARNING(4, label);
          return;
        }
        open();
        if (ERRORCODE() != 0 && ERRORCODE() != FileAlreadyOpenErr) {
          STANDARDWARNING(5, label);
          return;
        }
        clearError();
        return;
      case LayoutChangedErr:
        STANDARDWARNING(1, label);
        return;
      case InvalidKeyFileErr:
        OFFERKEYREBUILD(f);
        open();
        if (ERRORCODE() == InvalidKeyFileErr) {  // rebuilt and still damaged: no second question
          STANDARDWARNING(3, label);
          return;
        }
        continue;
      default:
        STANDARDWARNING(30, label);
        return;
    }
  }
}

void USEFILE(files::File& f, std::atomic<LONG>& used, bool create) {
  std::lock_guard<std::recursive_mutex> g(useMutex());
  // A file a user closed directly is opened again for the next one.
  if (used.load() <= 0 || !f.isOpen()) {
    if (used.load() < 0) used = 0;
    OPENFILE(f, create);
  }
  ++used;
  clearError();
}

void RELEASEFILE(files::File& f, std::atomic<LONG>& used) {
  std::lock_guard<std::recursive_mutex> g(useMutex());
  if (used.load() <= 0) {
    used = 0;
    return;
  }
  if (--used == 0 && f.isOpen()) CLOSE(f);
}

std::atomic<LONG>* useCounter(const files::File& f) {
  using namespace files;
  struct Pair {
    const File* file;
    std::atomic<LONG>* used;
  };
  static const Pair pairs[] = {
      {&EMPLEADO, &EMPLEADO_USED}, {&EMPLEADO0, &EMPLEADO0_USED}, {&GENERALES, &GENERALES_USED}, {&PARAMETROS, &PARAMETROS_USED}, {&CONCEPTOS, &CONCEPTOS_USED}, {&RESUMEN, &RESUMEN_USED}, {&CINOUT, &CINOUT_USED}, {&PRENOM, &PRENOM_USED}, {&EXCEPCION, &EXCEPCION_USED}, {&REGMOV, &REGMOV_USED}, {&REPMENS, &REPMENS_USED}};
  for (const Pair& p : pairs)
    if (p.file == &f) return p.used;
  return nullptr;
}

void USEFILE(files::File& f) {
  if (std::atomic<LONG>* used = useCounter(f)) return USEFILE(f, *used);
  std::lock_guard<std::recursive_mutex> g(useMutex());
  if (!f.isOpen()) OPENFILE(f);
  clearError();
}

void RELEASEFILE(files::File& f) {
  if (std::atomic<LONG>* used = useCounter(f)) return RELEASEFILE(f, *used);
  std::lock_guard<std::recursive_mutex> g(useMutex());
  if (f.isOpen()) CLOSE(f);
}

}  // namespace tq
