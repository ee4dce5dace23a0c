// The shared open-or-create of the dictionary's data files, and their use counters.
//
// Lists, forms, reports, process procedures and the referential-integrity functions count
// themselves into a file instead of opening it:
//
//   USEFILE(files::CONCEPTOS);      // opens CONCEPTO.DB (creating it empty) when nobody uses it
//   ...                             // CONCEPTOS_USED counts this user
//   RELEASEFILE(files::CONCEPTOS);  // the last user out closes it
//
// A file that cannot be opened or created ends the program with its standard warning (1 to 5,
// 30): when these return, the file is open.
#pragma once
#include <atomic>

#include "runtime/core/types.h"
#include "runtime/files/indexed.h"

namespace tq {

// The open-or-create: opens `f` for everybody (42h); a locked file is sent "Recover=10" and
// tried once more; a missing file is created empty when `create` allows it; damaged keys are
// rebuilt when the user says Yes. Every other outcome shows its standard warning and halts.
void OPENFILE(files::File& f, bool create = true);
// Damaged keys (error 46): standard warning 2 asks whether to rebuild them; No ends the program,
// Yes rebuilds them, and a failed rebuild shows standard warning 3, which ends the program. When
// it returns, the keys were rebuilt (the file is left closed).
void OFFERKEYREBUILD(files::File& f);

// Counts the caller into `used`, opening the file through OPENFILE while the counter is 0.
// Counting and opening are one step: two threads never both open, and none counts itself into
// a file another is still opening.
void USEFILE(files::File& f, std::atomic<LONG>& used, bool create = true);
// Counts the caller out; the file is closed when the counter reaches 0. Never below 0.
void RELEASEFILE(files::File& f, std::atomic<LONG>& used);

// The dictionary file's own counter (EMPLEADO_USED for files::EMPLEADO ...); nullptr for a file
// outside the dictionary.
std::atomic<LONG>* useCounter(const files::File& f);
// With the file's own counter (a file outside the dictionary is opened and closed directly).
void USEFILE(files::File& f);
void RELEASEFILE(files::File& f);

// Registers, once, the files layer's part of halting: the halting thread's batches are
// committed, its open transaction rolled back and its connections closed before the process
// ends (other threads' transactions are never committed, so they roll back). Runs by itself when
// this routine is linked in; callable again without harm.
void installFileHalt();

}  // namespace tq
