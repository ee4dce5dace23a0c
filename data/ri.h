// Referential integrity: the functions through which a form writes a changed record or deletes
// one. Each write runs as one transaction with a 2-second lock time-out and reports the outcome;
// the record travels in the file's record buffer of the calling thread.
//
//   RISAV SAV;                       // held by the form call, never program-wide
//   RISNAP_EMPLEADO(SAV);            // when the form opens
//   ... the user edits EMP ...
//   switch (RIUPDATE_EMPLEADO(1, SAV)) { case 0: written; case 1: error; case 2: re-read }
//
// Only the employee file has dependants: its day records (RESUMEN) and out-of-schedule punches
// (CINOUT) follow a change of the number and go with a deleted employee, in the same transaction.
// The position noted before a write (HOLDPOSITION) is local to each call, so two forms on two
// threads never move or re-read each other's records.
#pragma once
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "runtime/core/decimal.h"
#include "runtime/core/types.h"
#include "runtime/files/indexed.h"

namespace tq {

// The snapshot a form takes when it opens (the SAV group): the employee number as it was.
struct RISAV {
  Decimal<9, 0> EMP;
};

// Results.
enum : BYTE { RiDone = 0,
              RiError = 1,
              RiChangedElsewhere = 2 };

// The lock time-out of every transaction of these functions.
inline constexpr std::chrono::seconds RiLockTimeout{2};

void RISNAP_RESUMEN();
void RISNAP_REGMOV();
void RISNAP_PRENOM();
void RISNAP_PARAMETROS();
void RISNAP_GENERALES();
void RISNAP_EMPLEADO(RISAV& SAV);
void RISNAP_CONCEPTOS();
void RISNAP_CINOUT();

// 0 written; 1 error (a warning was shown); 2 another station changed the record since it was
// read: warning 38 was shown (15 with FROMFORM 0) and the buffer holds the stored record.
BYTE RIUPDATE_RESUMEN(BYTE FROMFORM);
BYTE RIUPDATE_REGMOV(BYTE FROMFORM);
BYTE RIUPDATE_PRENOM(BYTE FROMFORM);
BYTE RIUPDATE_PARAMETROS(BYTE FROMFORM);
BYTE RIUPDATE_GENERALES(BYTE FROMFORM);
BYTE RIUPDATE_EMPLEADO(BYTE FROMFORM, const RISAV& SAV);
BYTE RIUPDATE_CONCEPTOS(BYTE FROMFORM);
BYTE RIUPDATE_CINOUT(BYTE FROMFORM);

// 0 deleted; 1 error (a warning was shown).
BYTE RIDELETE_RESUMEN();
BYTE RIDELETE_REGMOV();
BYTE RIDELETE_PRENOM();
BYTE RIDELETE_PARAMETROS();
BYTE RIDELETE_GENERALES();
BYTE RIDELETE_EMPLEADO();
BYTE RIDELETE_CONCEPTOS();
BYTE RIDELETE_CINOUT();

// The employee's dependants, inside the transaction of RIUPDATE_EMPLEADO / RIDELETE_EMPLEADO:
// every record of the old number (SAV) gets EMP.EMP, or every record of EMP.EMP goes. 0 or 1.
BYTE RIUPDATE_EMPLEADO_CINOUT(const RISAV& SAV);
BYTE RIUPDATE_EMPLEADO_RESUMEN(const RISAV& SAV);
BYTE RIDELETE_EMPLEADO_CINOUT();
BYTE RIDELETE_EMPLEADO_RESUMEN();

// The three functions of one file, as a form calls them.
struct RiFunctions {
  std::function<void(RISAV& SAV)> snap;
  std::function<BYTE(BYTE FROMFORM, const RISAV& SAV)> update;
  std::function<BYTE()> del;
  explicit operator bool() const { return update && del; }
};
// The set of one of the eight files above (empty for any other file).
RiFunctions riFunctions(const files::File& f);

// The same steps for any file without dependants (the eight's own use them; a form over another
// file may too). `name` is the file's name in the warnings; `deleteKey` the key by which a delete
// finds its record again. The file is open (the calling form holds it through its use counter).
BYTE riUpdate(files::File& f, const std::string& name, BYTE FROMFORM);
BYTE riDelete(files::File& f, const files::Key& deleteKey, const std::string& name);

}  // namespace tq
