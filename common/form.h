// The form family: the update window over one record that a list calls with GlobalRequest 1
// (insert, the buffer cleared), 2 (change) or 3 (delete, no window), the record in the file's
// record buffer of the calling thread. A change or delete goes through the file's
// referential-integrity functions; an insert is a plain add.
//
// A member declares only what differs:
//
//   FormMemory UPDATECONCEPTOS_MEMORY;          // program-wide: history copy, window position
//   void UPDATECONCEPTOS() {
//     FormMember m;
//     m.file = &files::CONCEPTOS;  m.used = &CONCEPTOS_USED;  m.memory = &UPDATECONCEPTOS_MEMORY;
//     m.titleWord = "PAQCONCEPTOS";  m.uniqueKey = "PQC:KeyCLAVE";
//     m.ri = riFunctions(files::CONCEPTOS);
//     m.window = [] { return ui::window(...).add(ui::entry(CLAVE, "@s8", {...}).use(PQC.CLAVE)) ...; };
//     m.ids = {.ok = OK, .cancel = CANCEL, .firstEntry = CLAVE};
//     m.ditto = {{CLAVE, "PQC:CLAVE"}, {DESCRIPCION, "PQC:DESCRIPCION"}};
//     m.primeFields = [] { PQC.NATURALEZA = "Dias"; PQC.STATUS = "1"; };
//     FORM(m);
//   }
//
// `window` is called on the form's own thread, so its USE variables are that thread's buffer.
#pragma once
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "data/ri.h"
#include "runtime/core/types.h"
#include "runtime/files/indexed.h"
#include "runtime/files/odbc.h"
#include "runtime/ui/window.h"

namespace tq {

// What one form keeps for the whole program run, shared by every thread that opens it: the
// record as it stood at the last completion attempt (HISTORY::PQC:RECORD, the ditto key's
// source; blank until the first) and the window's last position.
class FormMemory {
 public:
  // The history image for a record of `decl` (blank strings, zero numbers before the first use).
  std::string history(const files::RecordDecl& decl);
  void setHistory(std::string image);
  // WINDOWPOSINIT, WINDOWXPOS, WINDOWYPOS: false while no position was taken.
  bool position(int& x, int& y) const;
  void setPosition(int x, int y);
  // Tests: as at the start of the program run.
  void reset();

 private:
  mutable std::mutex m_;
  bool historyInit_ = false;
  std::string history_;
  bool posInit_ = false;
  int x_ = 0, y_ = 0;
};

// The image of a cleared record (CLEAR): strings blank, everything else zero.
std::string blankImage(const files::RecordDecl& decl);

// An entry on which the ditto key (Ctrl+') puts back the field's value from the history copy.
struct FormDitto {
  int control = 0;
  std::string field;        // "PQC:CLAVE"
  std::size_t element = 1;  // of a DIM field
};

struct FormControls {
  int ok = 0, cancel = 0, help = 0;
  int firstEntry = 0;  // gets the focus at opening and after a failed add
  int sheet = 0;       // its events redisplay the window
};

// The state of one form call (the family's locals).
struct FormRun {
  LONG LOCALREQUEST = 0, ORIGINALREQUEST = 0, LOCALRESPONSE = 2;
  BYTE RECORDCHANGED = 0;
  BYTE UPDATE_ERROR = 0;   // 0 done, 1 error, 2 changed by another station
  BYTE UPDATE_RELOOP = 0;  // always 0: the window closes at the first close request
  std::string ACTIONMESSAGE;
  std::string SAV_RECORD;  // SAV::PQC:RECORD: the record as it was when the form opened
  RISAV SAV;               // the referential-integrity snapshot of this call
  bool ACCEPTINGALL = false;
  Window* window = nullptr;
};

struct FormMember {
  files::File* file = nullptr;
  files::OdbcFile* table = nullptr;   // or an ODBC table (the clock software's)
  std::atomic<LONG>* used = nullptr;  // the file's use counter; nullptr: opened directly
  // Counting in and out of a table's use counter; needed with `table` (a table is never created).
  std::function<void()> countIn, countOut;
  FormMemory* memory = nullptr;  // one per form for the program run
  std::string titleWord;         // "Adding a <word> Record", "Changing a <word> Record"
  std::string uniqueKey;         // the unique key warning 24 names; "" = no duplicate test
  // A file with several unique keys: the one repeated after a failed add (asked instead of
  // `uniqueKey`; "" = none of them).
  std::function<std::string()> duplicateKey;
  RiFunctions ri;
  std::function<WindowDef()> window;
  FormControls ids;
  std::vector<FormDitto> ditto;
  std::function<void()> primeFields;  // PRIMEFIELDS: the initial values of a new record
  // OK of an insert or change: after every control took its value, before the record is written.
  std::function<void(Window&, FormRun&)> accepted;
  // Then the member's own check: the control to go back to when it refuses the record (it has
  // told the user why), 0 to write it.
  std::function<int(Window&, FormRun&)> refuse;
  // The member's own events, asked first; true when it took the event.
  std::function<bool(Window&, FormRun&)> event;
};

// Runs the form on the calling thread. Returns the response (1 added, changed, left unchanged
// with OK, or deleted; else 2), also left in GlobalResponse. After an insert or change the
// record buffer holds the saved record. VCRRequest is left 0.
LONG FORM(FormMember& m);

// The titles of the two requests that open the window; "" for any other request.
std::string formTitle(LONG request, std::string_view word);

}  // namespace tq
