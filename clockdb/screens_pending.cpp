// The list screens over the clock tables are built with the list and form families; until one
// is, its line here tells the user so (whoever builds it deletes its line).
#include "clockdb/clockdb.h"
#include "shell/procedures.h"

namespace tq {

void BROWSESCHCLASS() { NOTYET(); }
void BROWSEUSERS() { NOTYET(); }
void BROWSEDEPARTMENTS() { NOTYET(); }

}  // namespace tq
