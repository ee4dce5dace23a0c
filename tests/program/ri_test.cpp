// Referential integrity on the dictionary's files: the employee's number change and delete with
// its day records and punches in one transaction, the lock held by another process, a record
// changed by another station, and the change and delete of each file without dependants.
#include "data/ri.h"

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <chrono>
#include <thread>
#include <functional>
#include <string>
#include <vector>

#include "data/dictionary.h"
#include "data/globals.h"
#include "data/openfile.h"
#include "runtime/core/error.h"
#include "runtime/os/path.h"
#include "tests/program/box_recorder.h"
#include "tests/program/form_fixture.h"

namespace tq {
namespace {

using formtest::hex;
using formtest::Station;
using Rows = std::vector<std::string>;

// Adds through the shared EMP buffer and leaves the new record in it. A test that wants to work on
// another employee has to fetch that one afterwards.
void employee(long n, const char* name = "X") {
  EMP = EMPLEADO_RECORD{};
  EMP.EMP = n;
  EMP.NOMBRES = name;
  ADD(files::EMPLEADO);
  ASSERT_EQ(ERRORCODE(), 0) << n;
}
// The employee and date together form a unique key, so adding the same pair twice would fail the
// check below. Dates in these tests are plain day numbers such as 80001.
void day(long emp, Date d) {
  RES = RESUMEN_RECORD{};
  RES.EMP = emp;
  RES.FECHA = d;
  ADD(files::RESUMEN);
  ASSERT_EQ(ERRORCODE(), 0) << emp << "/" << d;
}
void punch(long emp, Date d, Time t) {
  CIO = CINOUT_RECORD{};
  CIO.EMP = emp;
  CIO.FECHA = d;
  CIO.HORARIO = t;
  ADD(files::CINOUT);
  ASSERT_EQ(ERRORCODE(), 0);
}

// Opens the three files once for each test, which puts their use counters at 1. The tests compare
// against that 1 to see that a function under test released what it opened.
class Ri : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TQ_PWHASH_LIMITS", "min", 1);
    // The folder is set before the files are opened, so that each test works on files in its own
    // temporary folder.
    setWorkingFolder(dir.path.string());
    clearGlobals();
    for (files::File* f : {&files::EMPLEADO, &files::CINOUT, &files::RESUMEN}) USEFILE(*f);
  }
  void TearDown() override {
    // The other process gives up its lock before the files are closed here. The files then go in
    // the reverse of their opening order.
    station.release();
    for (files::File* f : {&files::RESUMEN, &files::CINOUT, &files::EMPLEADO}) RELEASEFILE(*f);
    // A failed ASSERT leaves a test before its own RELEASEFILE, so files still open are closed
    // here and do not reach the next test.
    for (files::File* f : files::dictionary())
      if (f->isOpen()) f->close();
    files::endThread();
  }

  // The record of employee n in the buffer, read as a list fetches it.
  static bool fetch(long n) {
    EMP = EMPLEADO_RECORD{};
    EMP.EMP = n;
    GET(files::EMPLEADO, EMP_KEYEMP);
    return ERRORCODE() == 0;
  }
  static Rows employees() {
    // Reads the whole file in key order until the first error code. This overwrites the EMP
    // buffer, so call it before a fetch or after the function under test, not between them. The
    // days and punches lists do the same to RES and CIO.
    Rows v;
    SET(EMP_KEYEMP);
    for (NEXT(files::EMPLEADO); ERRORCODE() == 0; NEXT(files::EMPLEADO))
      v.push_back(std::to_string(EMP.EMP.raw()) + " " + EMP.NOMBRES.clip());
    return v;
  }
  static Rows days() {
    Rows v;
    SET(RES_KEYEMPFECHA);
    for (NEXT(files::RESUMEN); ERRORCODE() == 0; NEXT(files::RESUMEN))
      v.push_back(std::to_string(RES.EMP.raw()) + "/" + std::to_string(RES.FECHA));
    return v;
  }
  static Rows punches() {
    Rows v;
    SET(CIO_KEYEMPFECHA);
    for (NEXT(files::CINOUT); ERRORCODE() == 0; NEXT(files::CINOUT))
      v.push_back(std::to_string(CIO.EMP.raw()) + "/" + std::to_string(CIO.FECHA) + "/" + std::to_string(CIO.HORARIO));
    return v;
  }
  // Employees 100 and 150; 100 with three days and three punches, 150 with one of each.
  static void seedTwo() {
    // Both employees have a day record for 80001 and a punch at 80001/100. A change that picked
    // dependants by date or time without the employee number would therefore show up in the lists
    // of 150.
    employee(100, "Cien");
    employee(150, "Ciento50");
    for (Date d : {80001, 80002, 80003}) day(100, d);
    day(150, 80001);
    punch(100, 80001, 100);
    punch(100, 80001, 200);
    punch(100, 80002, 100);
    punch(150, 80001, 100);
  }

  testing::TempFolder dir;
  testing::RecordBoxes boxes;
  Station station;
};

// ---- the employee number ----------------------------------------------------------------------

struct NumberCase {
  const char* name;
  std::function<void()> extra;  // seeded after seedTwo()
  long to;
  BYTE result;
  const char* boxText;  // a piece of the one box shown; nullptr: no box
  // The lists expected after the call, in key order. An empty days list stands for "the same as
  // before the call", which suits a case whose extra seeding adds a day record.
  Rows employees, days, punches;
};

// What seedTwo leaves behind, in key order. Cases that must change nothing compare against these
// lists.
const Rows kEmployees{"100 Cien", "150 Ciento50"};
const Rows kDays{"100/80001", "100/80002", "100/80003", "150/80001"};
const Rows kPunches{"100/80001/100", "100/80001/200", "100/80002/100", "150/80001/100"};

class RiNumber : public Ri, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(RiNumber, Change) {
  const NumberCase& c = GetParam();
  seedTwo();
  if (c.extra) c.extra();
  // Taken after the extra seeding. In the collision case it holds five entries, the four of kDays
  // and 200/80002, and the refused change must leave those same five.
  Rows daysBefore = days();
  ASSERT_TRUE(fetch(100));
  RISAV SAV;
  // The snapshot has to be taken after the fetch and before the number is edited. Afterwards
  // SAV.EMP is still 100 while EMP.EMP is the new number, and the update needs both: the old one
  // to find the dependants and the new one to give them.
  RISNAP_EMPLEADO(SAV);
  EXPECT_EQ(SAV.EMP.raw(), 100);
  EMP.EMP = c.to;
  EMP.NOMBRES = "Cambiado";
  EXPECT_EQ(RIUPDATE_EMPLEADO(1, SAV), c.result);
  auto shown = boxes.rec->shown();
  if (c.boxText) {
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].box.text.find(c.boxText), std::string::npos) << shown[0].box.text;
  } else {
    EXPECT_TRUE(shown.empty()) << shown[0].box.text;
  }
  EXPECT_EQ(employees(), c.employees);
  EXPECT_EQ(days(), c.days.empty() ? daysBefore : c.days);
  EXPECT_EQ(punches(), c.punches);
  // Whether the change was kept or taken back, the transaction must be finished. One left open
  // would take in whatever the next caller writes.
  EXPECT_FALSE(files::inTransaction());
  EXPECT_EQ(CINOUT_USED, 1) << "the function gave its counters back";
  EXPECT_EQ(RESUMEN_USED, 1);
}

// The two moves go in opposite directions because the dependants change place in key order: at 200
// they land after those of 150, at 50 before them. The list texts show the new order, so a record
// skipped or handled twice would be seen.
INSTANTIATE_TEST_SUITE_P(
    Table, RiNumber,
    ::testing::Values(
        NumberCase{"From100To200MovesEveryDayAndPunch", nullptr, 200, RiDone, nullptr, {"150 Ciento50", "200 Cambiado"}, {"150/80001", "200/80001", "200/80002", "200/80003"}, {"150/80001/100", "200/80001/100", "200/80001/200", "200/80002/100"}},
        NumberCase{"DownwardMovesThemToo", nullptr, 50, RiDone, nullptr, {"50 Cambiado", "150 Ciento50"}, {"50/80001", "50/80002", "50/80003", "150/80001"}, {"50/80001/100", "50/80001/200", "50/80002/100", "150/80001/100"}},
        NumberCase{"OtherFieldsTouchNoDependant", nullptr, 100, RiDone, nullptr, {"100 Cambiado", "150 Ciento50"}, kDays, kPunches},
        // 200 already has a day record for 80002: the unique day key refuses the move, and the
        // punches moved before it go back with everything else.
        NumberCase{"CollidingWithDayRecordsOf200ChangesNothing", [] { day(200, 80002); }, 200, RiError, "Probable Cause: RESUMEN.", kEmployees, {}, kPunches},
        NumberCase{"OntoAnExistingEmployeeChangesNothing", [] { employee(200, "Otro"); }, 200, RiError, "Probable Cause: EMPLEADO.", {"100 Cien", "150 Ciento50", "200 Otro"}, kDays, kPunches}),
    [](const ::testing::TestParamInfo<NumberCase>& p) { return std::string(p.param.name); });

// A failed change leaves the form able to try again: the same call succeeds once the obstacle
// has gone.
TEST_F(Ri, AFailedNumberChangeCanBeRetried) {
  seedTwo();
  // 200/80002 is the obstacle: moving 100/80002 to employee 200 would make a second record with
  // the same key.
  day(200, 80002);
  ASSERT_TRUE(fetch(100));
  RISAV SAV;
  RISNAP_EMPLEADO(SAV);
  EMP.EMP = 200;
  ASSERT_EQ(RIUPDATE_EMPLEADO(1, SAV), RiError);
  // Another user removes the clashing day record.
  RESUMEN_RECORD keep = RES;
  RES.EMP = 200;
  RES.FECHA = 80002;
  GET(files::RESUMEN, RES_KEYEMPFECHA);
  ASSERT_EQ(ERRORCODE(), 0);
  DELETE(files::RESUMEN);
  // Finding and deleting the clashing record used the RES buffer, so its earlier contents are put
  // back and the retry starts from the state the failed call left.
  RES = keep;
  // Nothing is fetched or snapped again. SAV still holds 100, EMP.EMP is still 200, and the
  // dependants are still stored under 100 because the first attempt was undone. The 200/80002
  // listed below is the moved record, not the deleted one.
  EXPECT_EQ(RIUPDATE_EMPLEADO(1, SAV), RiDone);
  EXPECT_EQ(days(), (Rows{"150/80001", "200/80001", "200/80002", "200/80003"}));
}

// Two employee forms open at once on two threads: each call moves the dependants of the number
// it took when it opened, whatever the other took meanwhile.
TEST_F(Ri, TwoFormsOnTwoThreadsKeepTheirOwnSnapshots) {
  seedTwo();
  // The threads meet twice: once with both snapshots taken, and again when both updates have
  // returned, so neither thread ends its file use while the other is writing.
  std::barrier both(2);
  std::atomic<int> results{0};
  // Both records are fetched before either number is edited, so the test depends on each thread
  // having its own EMP buffer. RISAV is a local variable, which keeps 100 and 150 apart.
  auto form = [&](long from, long to) {
    ASSERT_TRUE(fetch(from));
    RISAV SAV;
    RISNAP_EMPLEADO(SAV);
    both.arrive_and_wait();  // both snapshots taken before either writes
    EMP.EMP = to;
    results += RIUPDATE_EMPLEADO(1, SAV) == RiDone ? 1 : 0;
    both.arrive_and_wait();
    // A thread ends its own file use before it exits, as TearDown does for the main thread.
    files::endThread();
  };
  std::thread a(form, 100, 200), b(form, 150, 250);
  a.join();
  b.join();
  EXPECT_EQ(results, 2);
  EXPECT_EQ(days(), (Rows{"200/80001", "200/80002", "200/80003", "250/80001"}));
  EXPECT_EQ(punches(), (Rows{"200/80001/100", "200/80001/200", "200/80002/100", "250/80001/100"}));
}

// ---- deleting an employee ---------------------------------------------------------------------

TEST_F(Ri, DeletingAnEmployeeTakesItsDayRecordsAndPunches) {
  seedTwo();
  ASSERT_TRUE(fetch(100));
  // No snapshot is needed here: the number in the buffer has not been edited, so it still matches
  // the one its dependants carry.
  EXPECT_EQ(RIDELETE_EMPLEADO(), RiDone);
  EXPECT_TRUE(boxes.rec->shown().empty());
  EXPECT_EQ(employees(), Rows{"150 Ciento50"});
  EXPECT_EQ(days(), Rows{"150/80001"});
  EXPECT_EQ(punches(), Rows{"150/80001/100"});
}

TEST_F(Ri, DeletingAnEmployeeWithoutDependantsDeletesOnlyIt) {
  seedTwo();
  // Has neither day records nor punches. Finding nothing to remove must count as success, and once
  // 300 is gone the lists equal those of seedTwo.
  employee(300, "Solo");
  ASSERT_TRUE(fetch(300));
  EXPECT_EQ(RIDELETE_EMPLEADO(), RiDone);
  EXPECT_EQ(employees(), kEmployees);
  EXPECT_EQ(days(), kDays);
  EXPECT_EQ(punches(), kPunches);
}

TEST_F(Ri, DeletingWhileAnotherProcessLocksADependantWaitsTwoSecondsAndDeletesNothing) {
  seedTwo();
  ASSERT_TRUE(fetch(100));
  // The lock is on the file of a dependant, not on EMPLEADO. The delete needs all three files in
  // one transaction, so it must fail before it removes anything.
  ASSERT_TRUE(station.hold(files::RESUMEN.path()));
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(RIDELETE_EMPLEADO(), RiError);
  const auto waited = std::chrono::steady_clock::now() - t0;
  // The lower limit allows 100 ms of slack below the two seconds. The upper one is loose, so that
  // a slow machine passes but a call that keeps waiting does not.
  EXPECT_GE(waited, std::chrono::milliseconds(1900));
  EXPECT_LT(waited, std::chrono::seconds(8));
  auto shown = boxes.rec->shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].box.caption, "Transaction Framing Error");
  // The start of the message is left out of the comparison and the search begins at the closing
  // bracket, where the fixed wording starts.
  EXPECT_NE(shown[0].box.text.find(") attempting to frame the delete transaction on EMPLEADO.  Delete transaction cancelled."),
            std::string::npos)
      << shown[0].box.text;
  // Released before the lists are read, so that the lock cannot affect reading them back.
  station.release();
  EXPECT_EQ(employees(), kEmployees);
  EXPECT_EQ(days(), kDays);
  EXPECT_EQ(punches(), kPunches);
  EXPECT_EQ(RESUMEN_USED, 1);
}

// ---- a record changed by another station ------------------------------------------------------

class RiStation : public Ri, public ::testing::WithParamInterface<int> {};

TEST_P(RiStation, ShowsItsWarningLeavesTheStoredRecordAndWritesOnTheNextTry) {
  // 1 stands for a call from a form and 0 for any other call. It decides the wording of the
  // warning; the result code and the state of the buffer are expected to be the same.
  const BYTE fromForm = static_cast<BYTE>(GetParam());
  USEFILE(files::CONCEPTOS);
  PQC = CONCEPTOS_RECORD{};
  PQC.CLAVE = "P01";
  PQC.DESCRIPCION = "Sueldo";
  PQC.STATUS = "1";
  ADD(files::CONCEPTOS);
  ASSERT_EQ(ERRORCODE(), 0);
  // The form's fetch, then the other station's change of the same record.
  GET(files::CONCEPTOS, PQC_KEYCLAVE);
  // A copy of the record just fetched, with one field changed. The statement below finds the row
  // by its complete old bytes and replaces them, so the stored record no longer matches what this
  // station read.
  CONCEPTOS_RECORD theirs = PQC;
  theirs.CONCEPTO = "0099";
  ASSERT_TRUE(Station::run(files::CONCEPTOS.path(), "UPDATE \"CONCEPTOS\" SET rec = X'" +
                                                        hex(files::CONCEPTOS_DECL.encode(&theirs)) + "' WHERE rec = X'" +
                                                        hex(files::CONCEPTOS_DECL.encode(&PQC)) + "'"));
  PQC.STATUS = "2";
  EXPECT_EQ(RIUPDATE_CONCEPTOS(fromForm), RiChangedElsewhere);
  auto shown = boxes.rec->shown();
  ASSERT_EQ(shown.size(), 1u);
  if (fromForm) {
    EXPECT_EQ(shown[0].box.caption, "Record Was Not Updated");
  } else {
    EXPECT_EQ(shown[0].box.caption, "Update Operation Error");
    EXPECT_EQ(shown[0].box.text, "This record was changed by another station.");
  }
  // The refused update also reloads the record, so CONCEPTO is now 0099 and this station's STATUS
  // of 2 has gone back to 1. The edit has to be made again before the next try.
  EXPECT_EQ(PQC.CONCEPTO.clip(), "0099") << "the buffer holds the other station's record";
  EXPECT_EQ(PQC.STATUS.clip(), "1");
  PQC.STATUS = "2";
  // This try succeeds because the reloaded record is now the starting point and it matches what is
  // stored.
  EXPECT_EQ(RIUPDATE_CONCEPTOS(fromForm), RiDone);
  PQC = CONCEPTOS_RECORD{};
  PQC.CLAVE = "P01";
  GET(files::CONCEPTOS, PQC_KEYCLAVE);
  // STATUS "2" followed by CONCEPTO "0099". Both stations' changes are in the stored record, so
  // neither overwrote the other.
  EXPECT_EQ(PQC.STATUS.clip() + PQC.CONCEPTO.clip(), "20099");
  RELEASEFILE(files::CONCEPTOS);
}

INSTANTIATE_TEST_SUITE_P(FromFormAndNot, RiStation, ::testing::Values(1, 0));

// ---- every file without dependants ------------------------------------------------------------

struct PlainFile {
  const char* name;
  files::File* file;
  std::function<void(int n)> fill;  // a record with key n into the buffer
  std::function<void()> change;     // changes a field that is part of no key
  // The field set by change, as text, read from whatever record is in the buffer.
  std::function<std::string()> changed;
  std::function<BYTE(BYTE)> update;
  std::function<BYTE()> del;
};

// The number n goes into a key field, so three values give three different records. Where the key
// includes an employee, that stays at 7 and the date varies from 80001 to 80003.
std::vector<PlainFile> plainFiles() {
  return {
      {"RESUMEN", &files::RESUMEN, [](int n) { RES = RESUMEN_RECORD{}; RES.EMP = 7; RES.FECHA = 80000 + n; },
       [] { RES.TTTRAB = 4242; }, [] { return std::to_string(RES.TTTRAB); }, RIUPDATE_RESUMEN, RIDELETE_RESUMEN},
      {"REGMOV", &files::REGMOV, [](int n) { RMO = REGMOV_RECORD{}; RMO.EMP = 7; RMO.FECHA = 80000 + n; RMO.TIPMOV = "FAL"; },
       [] { RMO.JUSTIFICACION = "Cita"; }, [] { return RMO.JUSTIFICACION.clip(); }, RIUPDATE_REGMOV, RIDELETE_REGMOV},
      {"PRENOM", &files::PRENOM, [](int n) { PRE = PRENOM_RECORD{}; PRE.EMP = n; },
       [] { PRE.TFALTA = 3; }, [] { return std::to_string(PRE.TFALTA); }, RIUPDATE_PRENOM, RIDELETE_PRENOM},
      {"PARAMETROS", &files::PARAMETROS, [](int n) { PAR = PARAMETROS_RECORD{}; PAR.EMPRESA = n; },
       [] { PAR.TRABAJADO = "Semana"; }, [] { return PAR.TRABAJADO.clip(); }, RIUPDATE_PARAMETROS, RIDELETE_PARAMETROS},
      {"GENERALES", &files::GENERALES, [](int n) { GEN = GENERALES_RECORD{}; GEN.EMPRESA = static_cast<SHORT>(n); },
       [] { GEN.CIUDAD = "Morelia"; }, [] { return GEN.CIUDAD.clip(); }, RIUPDATE_GENERALES, RIDELETE_GENERALES},
      {"CONCEPTOS", &files::CONCEPTOS, [](int n) { PQC = CONCEPTOS_RECORD{}; PQC.CLAVE = "C" + std::to_string(n); },
       [] { PQC.CONCEPTO = "0012"; }, [] { return PQC.CONCEPTO.clip(); }, RIUPDATE_CONCEPTOS, RIDELETE_CONCEPTOS},
      {"CINOUT", &files::CINOUT, [](int n) { CIO = CINOUT_RECORD{}; CIO.EMP = 7; CIO.FECHA = 80000 + n; },
       [] { CIO.STATUS = "Entrada"; }, [] { return CIO.STATUS.clip(); }, RIUPDATE_CINOUT, RIDELETE_CINOUT},
  };
}

class RiPlain : public Ri, public ::testing::WithParamInterface<PlainFile> {};

// Three records; the middle one is changed and then deleted, the other two stay as they were.
TEST_P(RiPlain, ChangesAndDeletesTheRecordInTheBuffer) {
  const PlainFile& p = GetParam();
  // RESUMEN and CINOUT are already in use from SetUp, so for them this is a second use. The
  // release at the end balances it.
  USEFILE(*p.file);
  // The field's value in a record that is filled but not added, which is what the untouched
  // records must still show.
  const std::string before = [&] { p.fill(0); return p.changed(); }();
  for (int n = 1; n <= 3; ++n) {
    p.fill(n);
    ADD(*p.file);
    ASSERT_EQ(ERRORCODE(), 0) << n;
  }
  auto readAll = [&] {
    Rows v;
    SET(*p.file);
    for (NEXT(*p.file); ERRORCODE() == 0; NEXT(*p.file)) v.push_back(p.changed());
    return v;
  };
  // Read the middle record as a list fetches it: in file order, by position.
  SET(*p.file);
  NEXT(*p.file);
  NEXT(*p.file);
  ASSERT_EQ(ERRORCODE(), 0);
  p.change();
  const std::string after = p.changed();
  EXPECT_EQ(p.update(1), RiDone);
  EXPECT_EQ(readAll(), (Rows{before, after, before}));
  // readAll moved both the file position and the buffer, so the middle record has to be read again
  // before it can be deleted.
  SET(*p.file);
  NEXT(*p.file);
  NEXT(*p.file);
  EXPECT_EQ(p.del(), RiDone);
  // Both remaining values are the unchanged one, which shows that the changed middle record was
  // the one removed and not a neighbour.
  EXPECT_EQ(readAll(), (Rows{before, before}));
  EXPECT_EQ(RECORDS(*p.file), 2);
  EXPECT_TRUE(boxes.rec->shown().empty());
  EXPECT_TRUE(riFunctions(*p.file)) << "a form finds the set by its file";
  RELEASEFILE(*p.file);
}

INSTANTIATE_TEST_SUITE_P(EachFile, RiPlain, ::testing::ValuesIn(plainFiles()),
                         [](const ::testing::TestParamInfo<PlainFile>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace tq
