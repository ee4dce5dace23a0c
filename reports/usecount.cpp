// The open-or-create of the report procedures, through the files' use counters.
#include "data/warnings.h"
#include "reports/reports.h"
#include "runtime/core/error.h"

namespace tq {

namespace {
constexpr unsigned kOpenForAll = 0x42;

// Opens the file for everybody; a missing file is created empty first. Damaged keys are rebuilt
// when the user agrees. Anything left unopened shows the warning that ends the program.
bool openOrCreate(files::File& f) {
  files::OPEN(f, kOpenForAll);
  if (ERRORCODE() == FileNotFoundErr) {
    files::CREATE(f);
    if (ERRORCODE() != 0) {
      STANDARDWARNING(4, f.name());
      return false;
    }
    files::OPEN(f, kOpenForAll);
  }
  if (ERRORCODE() == InvalidKeyFileErr) {
    if (STANDARDWARNING(2, f.name()) != BUTTON_YES) return false;
    files::BUILD(f);
    if (ERRORCODE() != 0) {
      STANDARDWARNING(3, f.name());
      return false;
    }
    files::OPEN(f, kOpenForAll);
  }
  switch (ERRORCODE()) {
    case 0: return true;
    case LayoutChangedErr: STANDARDWARNING(1, f.name()); return false;
    default: STANDARDWARNING(30, f.name()); return false;
  }
}
}  // namespace

bool countIntoFile(files::File& f, std::atomic<LONG>& used) {
  if (used.fetch_add(1) == 0 && !f.isOpen()) {
    if (!openOrCreate(f)) {
      used.fetch_sub(1);
      return false;
    }
  }
  return true;
}

void countOutOfFile(files::File& f, std::atomic<LONG>& used) {
  if (used.fetch_sub(1) == 1 && f.isOpen()) files::CLOSE(f);
}

}  // namespace tq
