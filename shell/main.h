// The program's main procedure, called by the program entry on the first procedure thread.
#pragma once

namespace tq {
void MAIN();
}  // namespace tq
