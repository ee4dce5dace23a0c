/*
 * Writes and deletes one row of a clock table as a transaction, and turns each failure into a
 * warning and a result code for the form. The public functions pass their table and its name to
 * the shared update and remove, and riUserinfo and riDepartments bundle them for a form. A warning
 * is noted first and shown once the transaction is over, so no message box holds it open.
 */
#include "clockdb/ri_clock.h"

#include <string>

#include "clockdb/tables.h"
#include "data/warnings.h"
#include "runtime/core/error.h"

namespace tq {
namespace {

using files::OdbcFile;

// A warning decided inside the transaction is shown after it ended, with the error of the
// moment it was decided.
struct Pending {
  int number = 0;
  std::string text1, text2;
  void set(int n, std::string t1 = {}, std::string t2 = {}) {
    // Saved now because the rollback that follows would replace the error the warning has to
    // report.
    SAVEERRORSTATE();
    number = n;
    text1 = std::move(t1);
    text2 = std::move(t2);
  }
  // Passes the result through, so a caller can warn and return in one statement. With no warning
  // noted it shows nothing.
  BYTE show(BYTE result) {
    if (number) STANDARDWARNING(number, text1, text2);
    number = 0;
    return result;
  }
};

BYTE update(OdbcFile& t, const std::string& name, BYTE FROMFORM) {
  Pending w;
  // Taken before the write, so that the row can be found again after a rollback.
  const std::string HOLDPOSITION = files::POSITION(t);
  t.logout();
  if (ERRORCODE() != NoError) {
    w.set(34, "Update", name);
    return w.show(RiError);
  }
  files::PUT(t);
  // Kept in a variable because later calls set ERRORCODE anew.
  const int err = ERRORCODE();
  if (err == RecordChangedErr) {
    // Warning 38 is for a user at a form; other callers get 15 with the reason as its text.
    if (FROMFORM) w.set(38);
    else w.set(15, "Record Changed by Another Station");
    t.rollback();
    // The other station's row, watched again, so that the next write goes through.
    files::WATCH(t);
    files::REGET(t, HOLDPOSITION);
    if (ERRORCODE() == NoError) return w.show(RiChangedElsewhere);
    w.set(15, name);  // gone meanwhile: the user's values stay in the buffer
    return w.show(RiError);
  }
  if (err != NoError) {
    w.set(15, name);
    t.rollback();
    return w.show(RiError);
  }
  t.commit();
  if (ERRORCODE() != NoError) {
    w.set(15, name);
    return w.show(RiError);
  }
  return RiDone;
}

BYTE remove(OdbcFile& t, const std::string& name) {
  Pending w;
  const std::string position = files::POSITION(t);
  t.logout();
  if (ERRORCODE() != NoError) {
    w.set(34, "Delete", name);
    return w.show(RiError);
  }
  // Read again inside the transaction, and deleted if it is still there. A failed read and a
  // failed delete both end in warning 17.
  files::REGET(t, position);
  if (ERRORCODE() == NoError) files::DELETE(t);
  if (ERRORCODE() != NoError) {
    w.set(17, name);
    t.rollback();
    return w.show(RiError);
  }
  t.commit();
  if (ERRORCODE() != NoError) {
    w.set(17, name);
    return w.show(RiError);
  }
  return RiDone;
}

// Fits the plain functions to the form's interface. The saved values are dropped, as these tables
// have no dependants to compare them for.
RiFunctions functions(void (*snap)(), BYTE (*upd)(BYTE), BYTE (*del)()) {
  RiFunctions f;
  f.snap = [snap](RISAV&) { snap(); };
  f.update = [upd](BYTE FROMFORM, const RISAV&) { return upd(FROMFORM); };
  f.del = del;
  return f;
}

}  // namespace

// Empty because no later step reads a snapshot.
void RISNAP_USERINFO() {}
void RISNAP_DEPARTMENTS() {}
BYTE RIUPDATE_USERINFO(BYTE FROMFORM) { return update(files::USERINFO, "USERINFO", FROMFORM); }
BYTE RIUPDATE_DEPARTMENTS(BYTE FROMFORM) { return update(files::DEPARTMENTS, "DEPARTMENTS", FROMFORM); }
BYTE RIDELETE_USERINFO() { return remove(files::USERINFO, "USERINFO"); }
BYTE RIDELETE_DEPARTMENTS() { return remove(files::DEPARTMENTS, "DEPARTMENTS"); }

RiFunctions riUserinfo() { return functions(RISNAP_USERINFO, RIUPDATE_USERINFO, RIDELETE_USERINFO); }
RiFunctions riDepartments() { return functions(RISNAP_DEPARTMENTS, RIUPDATE_DEPARTMENTS, RIDELETE_DEPARTMENTS); }

}  // namespace tq
