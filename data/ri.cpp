#include "data/ri.h"

#include <string>

#include "data/dictionary.h"
#include "data/openfile.h"
#include "data/warnings.h"
#include "runtime/core/error.h"

namespace tq {
namespace {

using files::File;

constexpr double kLockSeconds = static_cast<double>(RiLockTimeout.count());

// A warning decided inside a transaction is shown only after the transaction has ended, so no
// file stays locked for other stations while the user reads a box. The error state is saved
// when the failure happens, so the box still shows that error.
struct Pending {
  int number = 0;
  std::string text1, text2;
  void set(int n, std::string t1 = {}, std::string t2 = {}) {
    SAVEERRORSTATE();
    number = n;
    text1 = std::move(t1);
    text2 = std::move(t2);
  }
  void show() {
    if (number) STANDARDWARNING(number, text1, text2);
    number = 0;
  }
};

// Holds the dependants of the employee file through their use counters for one call.
struct Dependants {
  Dependants() {
    USEFILE(files::CINOUT, CINOUT_USED);
    USEFILE(files::RESUMEN, RESUMEN_USED);
  }
  ~Dependants() {
    RELEASEFILE(files::RESUMEN, RESUMEN_USED);
    RELEASEFILE(files::CINOUT, CINOUT_USED);
  }
  Dependants(const Dependants&) = delete;
  Dependants& operator=(const Dependants&) = delete;
};

// The write of the record in the buffer inside an open transaction, as every update does it:
// notes the position (HOLDPOSITION, this call's own), writes, and on a failure ends the
// transaction. Returns the result; `w` gets the warning to show.
BYTE writeInTransaction(File& f, const std::string& name, BYTE FROMFORM, Pending& w) {
  const std::string HOLDPOSITION = files::POSITION(f);
  files::PUT(f);
  const int err = ERRORCODE();
  if (err == NoError) return RiDone;
  if (err == RecordChangedErr) {
    if (FROMFORM) w.set(38);
    else w.set(15, "Record Changed by Another Station");
    ROLLBACK();
    // The other station's record, watched again, so that the next write goes through.
    files::REGET(f, HOLDPOSITION);
    if (ERRORCODE() == NoError) return RiChangedElsewhere;
    // Gone meanwhile: the user's values stay in the buffer.
    w.set(15, name);
    return RiError;
  }
  w.set(15, name);
  ROLLBACK();
  return RiError;
}

// Commits; a commit that fails has already rolled everything back.
bool commitOr(Pending& w, int warning, const std::string& name) {
  COMMIT();
  if (ERRORCODE() == NoError) return true;
  w.set(warning, name);
  return false;
}

// Gives every record of `from` in the dependant file the number `to`. Every record of the old
// number ends with the new one however the key order moves while they are rewritten: each pass
// starts again at the first record of the old number.
template <class Rec>
BYTE moveDependants(File& f, const files::Key& byEmp, Rec& buf, const Decimal<9, 0>& from,
                    const Decimal<9, 0>& to, const std::string& name, Pending& w) {
  for (;;) {
    buf = Rec{};
    buf.EMP = from;
    files::SET(byEmp, byEmp);
    files::NEXT(f);
    if (ERRORCODE() == RecordNotAvailableErr) return RiDone;
    if (ERRORCODE() != NoError) {
      w.set(35, name);
      return RiError;
    }
    if (buf.EMP.raw() != from.raw()) return RiDone;
    buf.EMP = to;
    files::PUT(f);
    if (ERRORCODE() != NoError) {
      w.set(15, name);
      return RiError;
    }
  }
}

// Deletes every record of the number `emp` in the dependant file.
template <class Rec>
BYTE deleteDependants(File& f, const files::Key& byEmp, Rec& buf, const Decimal<9, 0>& emp,
                      const std::string& name, Pending& w) {
  for (;;) {
    buf = Rec{};
    buf.EMP = emp;
    files::SET(byEmp, byEmp);
    files::NEXT(f);
    if (ERRORCODE() == RecordNotAvailableErr) return RiDone;
    if (ERRORCODE() != NoError) {
      w.set(35, name);
      return RiError;
    }
    if (buf.EMP.raw() != emp.raw()) return RiDone;
    files::DELETE(f);
    if (ERRORCODE() != NoError) {
      w.set(17, name);
      return RiError;
    }
  }
}

BYTE showing(BYTE result, Pending& w) {
  w.show();
  return result;
}

}  // namespace

// ---- any file without dependants ------------------------------------------------------------

BYTE riUpdate(File& f, const std::string& name, BYTE FROMFORM) {
  Pending w;
  files::logout(kLockSeconds, {&f});
  if (ERRORCODE() != NoError) {
    w.set(34, "Update", name);
    return showing(RiError, w);
  }
  BYTE r = writeInTransaction(f, name, FROMFORM, w);
  if (r != RiDone) return showing(r, w);
  if (!commitOr(w, 15, name)) return showing(RiError, w);
  return RiDone;
}

BYTE riDelete(File& f, const files::Key& deleteKey, const std::string& name) {
  Pending w;
  const std::string position = files::POSITION(deleteKey);
  files::logout(kLockSeconds, {&f});
  if (ERRORCODE() != NoError) {
    w.set(34, "Delete", name);
    return showing(RiError, w);
  }
  files::REGET(f, position);
  if (ERRORCODE() == NoError) files::DELETE(f);
  if (ERRORCODE() != NoError) {
    w.set(17, name);
    ROLLBACK();
    return showing(RiError, w);
  }
  if (!commitOr(w, 17, name)) return showing(RiError, w);
  return RiDone;
}

// ---- the snapshots --------------------------------------------------------------------------

void RISNAP_RESUMEN() {}
void RISNAP_REGMOV() {}
void RISNAP_PRENOM() {}
void RISNAP_PARAMETROS() {}
void RISNAP_GENERALES() {}
void RISNAP_EMPLEADO(RISAV& SAV) { SAV.EMP = EMP.EMP; }
void RISNAP_CONCEPTOS() {}
void RISNAP_CINOUT() {}

// ---- the files without dependants -----------------------------------------------------------

BYTE RIUPDATE_RESUMEN(BYTE FROMFORM) { return riUpdate(files::RESUMEN, "RESUMEN", FROMFORM); }
BYTE RIUPDATE_REGMOV(BYTE FROMFORM) { return riUpdate(files::REGMOV, "REGMOV", FROMFORM); }
BYTE RIUPDATE_PRENOM(BYTE FROMFORM) { return riUpdate(files::PRENOM, "PRENOM", FROMFORM); }
BYTE RIUPDATE_PARAMETROS(BYTE FROMFORM) { return riUpdate(files::PARAMETROS, "PARAMETROS", FROMFORM); }
BYTE RIUPDATE_GENERALES(BYTE FROMFORM) { return riUpdate(files::GENERALES, "GENERALES", FROMFORM); }
BYTE RIUPDATE_CONCEPTOS(BYTE FROMFORM) { return riUpdate(files::CONCEPTOS, "CONCEPTOS", FROMFORM); }
BYTE RIUPDATE_CINOUT(BYTE FROMFORM) { return riUpdate(files::CINOUT, "CINOUT", FROMFORM); }

BYTE RIDELETE_RESUMEN() { return riDelete(files::RESUMEN, RES_KEYEMPFECHA, "RESUMEN"); }
BYTE RIDELETE_REGMOV() { return riDelete(files::REGMOV, RMO_KEYEMP, "REGMOV"); }
BYTE RIDELETE_PRENOM() { return riDelete(files::PRENOM, PRE_KEYEMP, "PRENOM"); }
BYTE RIDELETE_PARAMETROS() { return riDelete(files::PARAMETROS, PAR_KEYEMPRESA, "PARAMETROS"); }
BYTE RIDELETE_GENERALES() { return riDelete(files::GENERALES, GEN_KEYEMPRESA, "GENERALES"); }
BYTE RIDELETE_CONCEPTOS() { return riDelete(files::CONCEPTOS, PQC_KEYCLAVE, "CONCEPTOS"); }
BYTE RIDELETE_CINOUT() { return riDelete(files::CINOUT, CIO_KEYEMP, "CINOUT"); }

// ---- the employee and its dependants --------------------------------------------------------

BYTE RIUPDATE_EMPLEADO_CINOUT(const RISAV& SAV) {
  Pending w;
  return showing(moveDependants(files::CINOUT, CIO_KEYEMP, CIO, SAV.EMP, EMP.EMP, "CINOUT", w), w);
}

BYTE RIUPDATE_EMPLEADO_RESUMEN(const RISAV& SAV) {
  Pending w;
  return showing(moveDependants(files::RESUMEN, RES_KEYEMP, RES, SAV.EMP, EMP.EMP, "RESUMEN", w), w);
}

BYTE RIDELETE_EMPLEADO_CINOUT() {
  Pending w;
  return showing(deleteDependants(files::CINOUT, CIO_KEYEMP, CIO, EMP.EMP, "CINOUT", w), w);
}

BYTE RIDELETE_EMPLEADO_RESUMEN() {
  Pending w;
  return showing(deleteDependants(files::RESUMEN, RES_KEYEMP, RES, EMP.EMP, "RESUMEN", w), w);
}

BYTE RIUPDATE_EMPLEADO(BYTE FROMFORM, const RISAV& SAV) {
  Pending w;
  BYTE r = RiDone;
  {
    Dependants hold;
    files::LOGOUT(kLockSeconds, files::EMPLEADO, files::CINOUT, files::RESUMEN);
    if (ERRORCODE() != NoError) {
      w.set(34, "Update", "EMPLEADO");
      r = RiError;
    } else {
      r = writeInTransaction(files::EMPLEADO, "EMPLEADO", FROMFORM, w);
      if (r == RiDone && SAV.EMP.raw() != EMP.EMP.raw()) {
        r = moveDependants(files::CINOUT, CIO_KEYEMP, CIO, SAV.EMP, EMP.EMP, "CINOUT", w);
        if (r == RiDone) r = moveDependants(files::RESUMEN, RES_KEYEMP, RES, SAV.EMP, EMP.EMP, "RESUMEN", w);
        if (r != RiDone) ROLLBACK();
      }
      if (r == RiDone && !commitOr(w, 15, "EMPLEADO")) r = RiError;
    }
  }  // the counters go back before any box
  return showing(r, w);
}

BYTE RIDELETE_EMPLEADO() {
  Pending w;
  BYTE r = RiDone;
  const std::string position = files::POSITION(EMP_KEYEMP);
  {
    Dependants hold;
    files::LOGOUT(kLockSeconds, files::EMPLEADO, files::CINOUT, files::RESUMEN);
    if (ERRORCODE() != NoError) {
      w.set(34, "Delete", "EMPLEADO");
      r = RiError;
    } else {
      files::REGET(files::EMPLEADO, position);
      if (ERRORCODE() != NoError) {
        w.set(17, "EMPLEADO");
        r = RiError;
      }
      if (r == RiDone) r = deleteDependants(files::CINOUT, CIO_KEYEMP, CIO, EMP.EMP, "CINOUT", w);
      if (r == RiDone) r = deleteDependants(files::RESUMEN, RES_KEYEMP, RES, EMP.EMP, "RESUMEN", w);
      if (r == RiDone) {
        files::DELETE(files::EMPLEADO);
        if (ERRORCODE() != NoError) {
          w.set(17, "EMPLEADO");
          r = RiError;
        }
      }
      if (r != RiDone) ROLLBACK();
      else if (!commitOr(w, 17, "EMPLEADO")) r = RiError;
    }
  }
  return showing(r, w);
}

// ---- the sets, as forms call them -----------------------------------------------------------

RiFunctions riFunctions(const File& f) {
  RiFunctions s;
  auto plain = [&s](void (*snap)(), BYTE (*upd)(BYTE), BYTE (*del)()) {
    s.snap = [snap](RISAV&) { snap(); };
    s.update = [upd](BYTE fromForm, const RISAV&) { return upd(fromForm); };
    s.del = del;
  };
  if (&f == &files::RESUMEN) plain(RISNAP_RESUMEN, RIUPDATE_RESUMEN, RIDELETE_RESUMEN);
  else if (&f == &files::REGMOV) plain(RISNAP_REGMOV, RIUPDATE_REGMOV, RIDELETE_REGMOV);
  else if (&f == &files::PRENOM) plain(RISNAP_PRENOM, RIUPDATE_PRENOM, RIDELETE_PRENOM);
  else if (&f == &files::PARAMETROS) plain(RISNAP_PARAMETROS, RIUPDATE_PARAMETROS, RIDELETE_PARAMETROS);
  else if (&f == &files::GENERALES) plain(RISNAP_GENERALES, RIUPDATE_GENERALES, RIDELETE_GENERALES);
  else if (&f == &files::CONCEPTOS) plain(RISNAP_CONCEPTOS, RIUPDATE_CONCEPTOS, RIDELETE_CONCEPTOS);
  else if (&f == &files::CINOUT) plain(RISNAP_CINOUT, RIUPDATE_CINOUT, RIDELETE_CINOUT);
  else if (&f == &files::EMPLEADO) {
    s.snap = RISNAP_EMPLEADO;
    s.update = RIUPDATE_EMPLEADO;
    s.del = RIDELETE_EMPLEADO;
  }
  return s;
}

}  // namespace tq
