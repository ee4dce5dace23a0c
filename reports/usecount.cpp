// The report procedures count themselves into their files through the shared open-or-create.
#include "data/openfile.h"
#include "reports/reports.h"

namespace tq {

// The open-or-create ends the program on a file it cannot open, so a report that goes on has its
// file; the answer stays for the family's hooks, which take one.
bool countIntoFile(files::File& f, std::atomic<LONG>& used) {
  USEFILE(f, used);
  return true;
}

void countOutOfFile(files::File& f, std::atomic<LONG>& used) { RELEASEFILE(f, used); }

}  // namespace tq
