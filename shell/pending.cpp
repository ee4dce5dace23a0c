// Procedures that are not built yet. Each stub only tells the user so; whoever builds one of
// them deletes its line here (the linker refuses two definitions), and NOTYET goes with the last.
#include "catalog/catalog.h"
#include "runtime/ui/boxes.h"
#include "shell/procedures.h"

namespace tq {

void NOTYET() { MESSAGE("Esta opci\xF3n a\xFAn no est\xE1 disponible"); }

}  // namespace tq
