// Referential integrity of the clock tables: the writes a form makes to USERINFO and
// DEPARTMENTS. Each runs as one transaction on the thread's connection to the data source; no
// other table depends on them (deleting a department changes no clock user).
#pragma once
#include "data/ri.h"
#include "runtime/core/types.h"

namespace tq {

void RISNAP_USERINFO();
void RISNAP_DEPARTMENTS();
// 0 written; 1 error (a warning was shown); 2 another station changed the row since it was read:
// warning 38 was shown (15 with FROMFORM 0) and the buffer holds the stored row, watched again.
BYTE RIUPDATE_USERINFO(BYTE FROMFORM);
BYTE RIUPDATE_DEPARTMENTS(BYTE FROMFORM);
// 0 deleted; 1 error (a warning was shown).
BYTE RIDELETE_USERINFO();
BYTE RIDELETE_DEPARTMENTS();

// The three functions of a clock table as a form calls them.
RiFunctions riUserinfo();
RiFunctions riDepartments();

}  // namespace tq
