// Steps 7 and 8 of the attendance run: period totals, the double/triple split, exception counts
// and the DBF table COMPENSA (read back with shapelib, as another program would).
#include <gtest/gtest.h>
#include <shapefil.h>

#include <functional>
#include <optional>

#include "common/datetext.h"
#include "tests/program/attendance2_support.h"
#include "runtime/core/literal.h"

namespace tq::testing {
namespace {

// Monday 1 April 2024 (a plain number: no other static may be needed to build it).
constexpr Date LUNES = 81544;
// Both hang on LUNES being a Monday, which the first test checks by its date and by the day name
// of DOMINGO.
constexpr Date SABADO = LUNES + 5, DOMINGO = LUNES + 6;

// Sets the overtime of slot 1 and the two figures that decide how it is paid. With neither or both
// above zero it is double pay up to the allowance; with exactly one it is triple from the first
// minute.
RESUMEN_RECORD extra(RESUMEN_RECORD r, Time te, const char* finsem = "0", const char* feriado = "0") {
  r.TIEMPOEXTRA[1] = te;
  r.FINSEM_OT[1] = Dec::parse(finsem);
  r.FERIADO_OT[1] = Dec::parse(feriado);
  return r;
}

// The allowance follows the distance between the two dates, not the count of days: 0 to 7 days
// apart gives 9 hours, 8 to 14 gives 18. That is why a period of eight days still gets 9 and one
// of nine days gets 18.
TEST(Prenomina, TheDoublePayAllowanceGrowsByNineHoursAWeek) {
  ASSERT_EQ(LUNES, DATE(4, 1, 2024));
  ASSERT_EQ(DIASEM(DOMINGO), "1DOMINGO");
  struct Caso {
    int dias;
    LONG dobles;
  };
  for (Caso c : {Caso{1, 9}, Caso{7, 9}, Caso{8, 9}, Caso{9, 18}, Caso{15, 18}, Caso{16, 27}, Caso{22, 27},
                 Caso{23, 36}, Caso{29, 36}, Caso{30, 45}, Caso{36, 45}, Caso{37, 54}}) {
    EXPECT_EQ(CALCULAHORASEXTRADOBLES(LUNES, LUNES + c.dias - 1), c.dobles) << c.dias << " days";
  }
  // No date read: the reset period counts as one day.
  EXPECT_EQ(CALCULAHORASEXTRADOBLES(PERIODO_INICIO_VACIO, 0), 9);
  EXPECT_EQ(CALCULAHORASEXTRADOBLES(LUNES + 1, LUNES), 9);
}

// Each case feeds one employee's days in order into a fresh TotalesEmpleado, with 9 hours of
// double pay, and checks the PRENOM record made from it. No file is involved.
TEST(Prenomina, CountersOfOneEmployee) {
  struct Caso {
    const char* what;
    std::vector<RESUMEN_RECORD> days;
    std::function<void(const PRENOM_RECORD&)> check;
  };
  auto tarde = [](RESUMEN_RECORD r, Time retardo, Time anticipo = 0) {
    r.RETARDO[1] = retardo;
    r.ANTICIPO[1] = anticipo;
    return r;
  };
  RESUMEN_RECORD feriado = libre(1, LUNES + 7);
  feriado.FERIADO[1] = 1;
  RESUMEN_RECORD soloEntrada = dia(1, LUNES), nada = dia(1, LUNES + 1), falta = dia(1, LUNES + 2);
  soloEntrada.SALIDA[1] = 0;
  nada.ENTRADA[1] = nada.SALIDA[1] = 0;
  falta.FALTA[1] = "S";
  RESUMEN_RECORD sinJornada = tarde(dia(1, LUNES), T(0, 10), T(0, 5));
  // A start equal to the end makes a shift of no length, which cannot divide the 10 minutes late.
  // The lateness and the early leave are still counted, but their fractions stay 0.
  sinJornada.SALE[1] = sinJornada.ENTRA[1];
  RESUMEN_RECORD trabajado = dia(1, LUNES + 1);
  trabajado.TIEMPOTRABAJADO[1] = T(7, 45);
  trabajado.JORNADA[1] = T(7, 30);

  const std::vector<Caso> casos = {
      {"double pay up to the allowance, the rest triple",
       {extra(dia(1, LUNES), T(4, 30)), extra(dia(1, LUNES + 1), T(3, 45)), extra(dia(1, LUNES + 2), T(2, 15))},
       [](const PRENOM_RECORD& p) {
         // 4:30 and 3:45 make 8:15; the third day's 2:15 crosses the limit and is split into 45
         // minutes of double and 1:30 of triple.
         EXPECT_EQ(p.TTIEMPOEXTRAHRA, 9);
         EXPECT_EQ(p.TTIEMPOEXTRAMIN, 0);
         EXPECT_EQ(p.TTIEEXTTRIHRA, 1);
         EXPECT_EQ(p.TTIEEXTTRIMIN, 30);
       }},
      {"reaching the allowance exactly, then past it, then weekend overtime",
       {extra(dia(1, LUNES), T(9, 0)), extra(dia(1, LUNES + 1), T(1, 15)), extra(libre(1, SABADO), T(0, 50), "1.00")},
       [](const PRENOM_RECORD& p) {
         // 9:00 uses up the allowance exactly, so all of the next 1:15 is triple, and the
         // weekend's 0:50 joins it: 2:05.
         EXPECT_EQ(p.TTIEMPOEXTRAHRA, 9);
         EXPECT_EQ(p.TTIEMPOEXTRAMIN, 0);
         EXPECT_EQ(p.TTIEEXTTRIHRA, 2);
         EXPECT_EQ(p.TTIEEXTTRIMIN, 5);
       }},
      {"weekend overtime alone is triple", {extra(dia(1, LUNES), T(2, 0), "1.00", "0")}, [](const PRENOM_RECORD& p) {
         // The day itself is a Monday: FINSEM_OT makes this weekend overtime, not the weekday.
         EXPECT_EQ(p.TTIEEXTTRIHRA, 2);
         EXPECT_EQ(p.TTIEMPOEXTRAHRA, 0);
       }},
      {"holiday overtime alone is triple", {extra(dia(1, LUNES), T(2, 0), "0", "1.50")}, [](const PRENOM_RECORD& p) {
         EXPECT_EQ(p.TTIEEXTTRIHRA, 2);
         EXPECT_EQ(p.TTIEMPOEXTRAHRA, 0);
       }},
      {"both figures: double", {extra(dia(1, LUNES), T(2, 0), "1.00", "1.00")}, [](const PRENOM_RECORD& p) {
         EXPECT_EQ(p.TTIEMPOEXTRAHRA, 2);
         EXPECT_EQ(p.TTIEEXTTRIHRA, 0);
       }},
      {"unscheduled Saturday works, Sunday is weekend, an unscheduled holiday counts twice", {libre(1, SABADO), libre(1, DOMINGO), feriado}, [](const PRENOM_RECORD& p) {
         // Three records make four days, because the unscheduled holiday adds one to the working
         // days and one to the holidays: 2 + 1 + 1.
         EXPECT_EQ(p.TDIATRABAJO, 2);
         EXPECT_EQ(p.TFINDESEMANA, 1);
         EXPECT_EQ(p.TFERIADO, 1);
         EXPECT_EQ(p.TDIAS, 4);
       }},
      {"one punch of two is incomplete, none is not; absences", {soloEntrada, nada, falta}, [](const PRENOM_RECORD& p) {
         EXPECT_EQ(p.TINCOMPLETO, 1);
         EXPECT_EQ(p.TFALTA, 1);
       }},
      {"latenesses add with their offsets; fractions of an 8-hour shift", {tarde(dia(1, LUNES), T(0, 10)), tarde(dia(1, LUNES + 1), T(0, 10), T(0, 30))}, [](const PRENOM_RECORD& p) {
         EXPECT_EQ(p.TRETARDO, 2);
         // Each 00:10 is 60001, so two of them give 120002; the offset of 1 is not taken out of
         // the sum.
         EXPECT_EQ(p.TTRETARDO, 120002);
         EXPECT_EQ(p.TPROPRET.value(), Dec::parse("0.0416"));  // 0.0208 a day
         EXPECT_EQ(p.TANTICIPO, 1);
         EXPECT_EQ(p.TTANTICIPO, T(0, 30));
         EXPECT_EQ(p.TPROPANT.value(), Dec::parse("0.0625"));
       }},
      {"a shift that starts where it ends adds no fraction", {sinJornada}, [](const PRENOM_RECORD& p) {
         EXPECT_EQ(p.TRETARDO, 1);
         EXPECT_EQ(p.TANTICIPO, 1);
         EXPECT_EQ(p.TPROPRET.raw(), 0);
         EXPECT_EQ(p.TPROPANT.raw(), 0);
       }},
      {"shift and worked time in hours and minutes", {dia(1, LUNES), trabajado}, [](const PRENOM_RECORD& p) {
         EXPECT_EQ(p.TJORNADAHRA, 15);
         EXPECT_EQ(p.TJORNADAMIN, 30);
         EXPECT_EQ(p.TTIEMPOTRABAJADOHRA, 15);
         EXPECT_EQ(p.TTIEMPOTRABAJADOMIN, 45);
       }},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.what);
    TotalesEmpleado t;
    // The loop variable is a copy, so nothing take does to a day reaches the case. Order matters,
    // since each day draws on what the earlier ones left of the allowance.
    for (RESUMEN_RECORD r : c.days) t.take(r, 9);
    PRENOM_RECORD p = t.record(Decimal<9, 0>(1));
    EXPECT_EQ(p.EMP.raw(), 1);
    c.check(p);
  }
}

TEST(Prenomina, CompensaValuesReadAsTheirHoursAndMinutes) {
  EXPECT_EQ(textoHHMM(9, 0), "09:00");
  EXPECT_EQ(textoHHMM(1, 30), "01:30");
  EXPECT_EQ(textoHHMM(123, 5), "123:05");
  // The decimals hold minutes, not fractions of an hour: 1:30 is 1.30 and 9:05 is 9.05. Such
  // values cannot be added as hours; 0.45 twice gives 0.90, not 1.30.
  EXPECT_EQ(valorHHMM(1, 30), Dec::parse("1.30"));
  EXPECT_EQ(valorHHMM(9, 5), Dec::parse("9.05"));
}

// One COMPENSA row as another program reads it.
struct Fila {
  int emp;
  std::string nombre;
  double extra, comp;
  friend bool operator==(const Fila&, const Fila&) = default;
};
std::ostream& operator<<(std::ostream& o, const Fila& f) {
  return o << f.emp << " '" << f.nombre << "' " << f.extra << " " << f.comp;
}

// Runs steps 7 and 8 on real files. MAKEPRENOMINA reads RESUMEN and writes PRENOM, EXCEPCION and
// the COMPENSA table; SUBEEXCEPCIONES then brings the EXCEPCION counts into the slots of PRENOM.
// The helpers read each result back after the step has closed it.
class Periodo : public AttendanceEnv {
 protected:
  void SetUp() override {
    AttendanceEnv::SetUp();
    GLO.STATUS = "OK";
    GLO.TETRIPLEACOMPENSA = "N";
    GLO.FECINI = LUNES;
    GLO.FECFIN = LUNES + 6;  // 9 hours of double pay
  }
  std::vector<PRENOM_RECORD> prenom() { return records(files::PRENOM, PRE, PRE_KEYEMP); }
  std::vector<EXCEPCION_RECORD> excepcion() { return records(files::EXCEPCION, EXC, EXC_EMPKEY); }
  std::string compensaPath() const { return (dir.path / "Data" / "COMPENSA.dbf").string(); }
  // The rows, or nullopt when the table cannot be opened.
  std::optional<std::vector<Fila>> compensa() const {
    DBFHandle h = DBFOpen(compensaPath().c_str(), "rb");
    if (!h) return std::nullopt;
    std::vector<Fila> rows;
    // EXPECT rather than ASSERT, because gtest's fatal checks work only in functions that return
    // void. A wrong count therefore does not stop the function, and the loop below is bounded by
    // the real field count as well.
    EXPECT_EQ(DBFGetFieldCount(h), 4);
    const char* want[] = {"Empleado", "Nombre", "TpoExtra", "TpoComp"};
    for (int i = 0; i < 4 && i < DBFGetFieldCount(h); ++i) {
      char name[12] = {};
      DBFGetFieldInfo(h, i, name, nullptr, nullptr);
      EXPECT_STREQ(name, want[i]);
    }
    for (int i = 0; i < DBFGetRecordCount(h); ++i) {
      // Copied at once: shapelib hands out a buffer of its own that later reads reuse.
      std::string nombre = DBFReadStringAttribute(h, i, 1);
      while (!nombre.empty() && nombre.back() == ' ') nombre.pop_back();
      rows.push_back({DBFReadIntegerAttribute(h, i, 0), nombre, DBFReadDoubleAttribute(h, i, 2),
                      DBFReadDoubleAttribute(h, i, 3)});
    }
    DBFClose(h);
    return rows;
  }
  void empleado(std::int64_t num, const char* paterno, const char* materno, const char* nombres) {
    files::OPEN(files::EMPLEADO, files::SharedAll);
    EMP = EMPLEADO_RECORD{};
    EMP.EMP = num;
    EMP.NOMAPELLIDOPATERNO = paterno;
    EMP.NOMAPELLIDOMATERNO = materno;
    EMP.NOMBRES = nombres;
    files::ADD(files::EMPLEADO);
    ASSERT_EQ(ERRORCODE(), 0) << ERROR();
    files::CLOSE(files::EMPLEADO);
  }
  // Employee 1: triple 01:30 over double 09:00; employee 2: double only; employee 3: triple,
  // not in the catalogue. Written out of key order.
  void tresEmpleados() {
    empleado(1, "PEREZ", "LOPEZ DE LA FUENTE MARTINEZ", "JUAN");
    empleado(2, "GARCIA", "RUIZ", "ANA");
    // By date, employee 1 has 4:30, 3:45 and 2:15, which is 9:00 of double and 1:30 of triple.
    // Employee 2's 3:00 fits the allowance, and its free Sunday counts as a weekend day. Employee
    // 3's 0:45 carries a weekend figure and is triple.
    seed(files::RESUMEN, RES,
         std::vector<RESUMEN_RECORD>{extra(dia(2, LUNES), T(3, 0)), extra(dia(1, LUNES + 2), T(2, 15)),
                                     extra(dia(3, DOMINGO), T(0, 45), "2.00"), extra(dia(1, LUNES), T(4, 30)),
                                     extra(dia(1, LUNES + 1), T(3, 45)), libre(2, DOMINGO)});
  }
};

TEST_F(Periodo, OneRecordPerEmployeeInKeyOrderWithItsTotals) {
  tresEmpleados();
  MAKEPRENOMINA();
  EXPECT_EQ(GLO.STATUS.clip(), "OK");
  auto p = prenom();
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(p[0].EMP.raw(), 1);
  EXPECT_EQ(p[0].TDIATRABAJO, 3);
  EXPECT_EQ(p[0].TDIAS, 3);
  EXPECT_EQ(p[0].TTIEMPOTRABAJADOHRA, 24);
  EXPECT_EQ(p[0].TTIEMPOEXTRAHRA, 9);
  EXPECT_EQ(p[0].TTIEEXTTRIHRA, 1);  // the switch is off: the triple hours stay
  EXPECT_EQ(p[0].TTIEEXTTRIMIN, 30);
  EXPECT_EQ(p[1].EMP.raw(), 2);
  EXPECT_EQ(p[1].TTIEMPOEXTRAHRA, 3);
  EXPECT_EQ(p[1].TFINDESEMANA, 1);
  EXPECT_EQ(p[2].EMP.raw(), 3);
  EXPECT_EQ(p[2].TTIEEXTTRIMIN, 45);
  for (const PRENOM_RECORD& r : p) {
    // A second set of counters that this step leaves at zero. The exception slots stay blank too,
    // until SUBEEXCEPCIONES fills them.
    EXPECT_EQ(r.TTDIATRABAJO + r.TTFINDESEMANA + r.TTFERIADO + r.TTDIAS + r.TTFALTA, 0);
    for (std::size_t i = 1; i <= 5; ++i) {
      EXPECT_EQ(r.EXCEPCION[i].clip(), "");
      EXPECT_EQ(r.MONTO[i], 0);
    }
  }
  // RESUMEN is read, never written: the weekday rule lives in memory only.
  EXPECT_EQ(records(files::RESUMEN, RES, RES_KEYEMPFECHA)[4].FINDESEMANA[1].raw(), 0);
  auto rows = compensa();
  ASSERT_TRUE(rows);
  EXPECT_TRUE(rows->empty());
  EXPECT_EQ(from(logText(), ",,"),
            (std::vector<std::string>{",,", "MakePreNomina,Inicia,", "MakePreNomina,OpenFiles,PreNom    = .\\PRENOM.DB",
                                      "MakePreNomina,OpenFiles,Abre EXCEPCION",
                                      "MakePreNomina,OpenFiles,RESUMEN = .\\RESUMEN.DB",
                                      "MakePreNomina,OpenCOMPENSA,COMPENSA = .\\Data\\COMPENSA", "MakePreNomina,Termina,",
                                      ",,"}));
  EXPECT_TRUE(shown().empty());
  for (files::File* f : {&files::RESUMEN, &files::PRENOM, &files::EXCEPCION, &files::EMPLEADO})
    EXPECT_FALSE(f->isOpen()) << f->name();
}

// The triple hours leave PRENOM for COMPENSA, while the double ones stay and are shown beside
// them. Employee 2 has no triple time and so no row; employee 3 is not in the catalogue and gets a
// blank name.
TEST_F(Periodo, WithTheSwitchOnTripleOvertimeGoesToCompensa) {
  tresEmpleados();
  GLO.TETRIPLEACOMPENSA = "S";
  MAKEPRENOMINA();
  auto p = prenom();
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(p[0].TTIEEXTTRIHRA, 0);
  EXPECT_EQ(p[0].TTIEEXTTRIMIN, 0);
  EXPECT_EQ(p[0].TTIEMPOEXTRAHRA, 9);
  EXPECT_EQ(p[2].TTIEEXTTRIMIN, 0);
  auto rows = compensa();
  ASSERT_TRUE(rows);
  // The name group cut to 40: the father's surname (26) and 14 of the mother's.
  EXPECT_EQ(*rows, (std::vector<Fila>{{1, "PEREZ                     LOPEZ DE LA FU", 9.0, 1.30},
                                      {3, "", 0.0, 0.45}}));
  EXPECT_EQ(EMPLEADO_USED.load(), 0);
  EXPECT_FALSE(files::EMPLEADO.isOpen());
}

TEST_F(Periodo, EveryRunStartsFromEmptyFiles) {
  tresEmpleados();
  GLO.TETRIPLEACOMPENSA = "S";
  MAKEPRENOMINA();
  ASSERT_EQ(compensa()->size(), 2u);
  seed(files::RESUMEN, RES, std::vector<RESUMEN_RECORD>{});
  // The switch is now off, yet the two old rows must go: the table is emptied whether or not this
  // run has triple hours to put in it.
  GLO.TETRIPLEACOMPENSA = "N";
  MAKEPRENOMINA();
  EXPECT_TRUE(prenom().empty());
  EXPECT_TRUE(excepcion().empty());
  ASSERT_TRUE(compensa());
  EXPECT_TRUE(compensa()->empty());
  EXPECT_EQ(GLO.STATUS.clip(), "OK");
}

TEST_F(Periodo, ExceptionCodesAreCountedByTheirFirstFourCharactersAndGoUpToFive) {
  auto exc = [](RESUMEN_RECORD r, const char* text) {
    r.EXCEPCION[1] = text;
    return r;
  };
  std::vector<RESUMEN_RECORD> days;
  // Cut to four characters, PERMISO A and PERMISO B are one code. That leaves six distinct codes,
  // one more than PRENOM has slots for.
  const char* codes[] = {"VACACIONE", "VACACIONE", "PERMISO A", "VACACIONE", "PERMISO B", "INCAPACID",
                         "COMISION", "CURSO", "SUSPENSIO"};
  // The last two days lie after GLO.FECFIN and are counted all the same: here the period's dates
  // set the allowance and do not filter the records of RESUMEN.
  for (int i = 0; i < 9; ++i) days.push_back(exc(dia(1, LUNES + i), codes[i]));
  days.push_back(exc(dia(2, LUNES), "PERMISO"));
  days.push_back(dia(2, LUNES + 1));  // no exception
  seed(files::RESUMEN, RES, days);
  MAKEPRENOMINA();
  std::vector<std::string> rows;
  for (const EXCEPCION_RECORD& e : excepcion())
    rows.push_back(std::to_string(e.EMP.raw()) + " " + e.EXCEPCION.str() + " " + e.NUM.value().str());
  EXPECT_EQ(rows, (std::vector<std::string>{"1 VACA 3", "1 PERM 2", "1 INCA 1", "1 COMI 1", "1 CURS 1", "1 SUSP 1",
                                            "2 PERM 1"}));

  // Starts the log over, so the exact list further down holds the second step's lines and none of
  // the first's.
  W("INICIA", "", "", 0);
  SUBEEXCEPCIONES();
  EXPECT_EQ(GLO.STATUS.clip(), "OK");
  auto p = prenom();
  ASSERT_EQ(p.size(), 2u);
  std::vector<std::string> slots;
  for (std::size_t i = 1; i <= 5; ++i) slots.push_back(p[0].EXCEPCION[i].str() + "=" + std::to_string(p[0].MONTO[i]));
  // In order of first occurrence; the sixth code is dropped.
  EXPECT_EQ(slots, (std::vector<std::string>{"VACA=3", "PERM=2", "INCA=1", "COMI=1", "CURS=1"}));
  EXPECT_EQ(p[1].EXCEPCION[1].str(), "PERM");
  EXPECT_EQ(p[1].MONTO[1], 1);
  EXPECT_EQ(p[1].EXCEPCION[2].clip(), "");
  EXPECT_EQ(logText(), (std::vector<std::string>{"INICIA,,", ",,", "SubeExcepciones,Inicia,",
                                                 "SubeExcepciones,OpenFiles,PreNom    = .\\PRENOM.DB",
                                                 "SubeExcepciones,Termina,", ",,"}));
  EXPECT_TRUE(shown().empty());
  EXPECT_EQ(PRENOM_USED.load(), 0);
  EXPECT_EQ(EXCEPCION_USED.load(), 0);
  EXPECT_FALSE(files::PRENOM.isOpen());
  EXPECT_FALSE(files::EXCEPCION.isOpen());
}

TEST_F(Periodo, AnExceptionRowWithoutItsPrenomRecordIsSkippedWithAStopBox) {
  PRENOM_RECORD p{};
  p.EMP = 1;
  seed(files::PRENOM, PRE, std::vector<PRENOM_RECORD>{p});
  auto row = [](std::int64_t emp, const char* code, int num) {
    EXCEPCION_RECORD e{};
    e.EMP = emp;
    e.EXCEPCION = code;
    e.NUM = num;
    return e;
  };
  // Employee 9 has a count but no PRENOM record. Its row is skipped, and employee 1's count still
  // reaches its slot.
  seed(files::EXCEPCION, EXC, std::vector<EXCEPCION_RECORD>{row(9, "VACA", 2), row(1, "PERM", 4)});
  SUBEEXCEPCIONES();
  auto after = prenom();
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0].EXCEPCION[1].str(), "PERM");
  EXPECT_EQ(after[0].MONTO[1], 4);
  auto box = shown();
  ASSERT_EQ(box.size(), 1u);
  EXPECT_TRUE(box[0].stop);
  // One box gives the number of skipped rows, and the log names the employee. The status stays OK.
  EXPECT_EQ(box[0].box.text, "Error Inesperado, Falta registro en RES (1 vez; cada una está en el log)"_t);
  bool itemLogged = false;
  for (const auto& l : logText()) itemLogged |= l.rfind("SubeExcepciones,c/registro,Error Inesperado, Falta registro en RES de 9 Error = ", 0) == 0;
  EXPECT_TRUE(itemLogged);
  EXPECT_EQ(GLO.STATUS.clip(), "OK");
}

TEST_F(Periodo, AFileThatCannotBeOpenedOrCreatedSetsBad) {
  struct Caso {
    const char* what;
    void (*step)();
    // hold puts the obstacle in place and release takes it away again, so the cases can share one
    // loop and the next one can seed its files.
    std::function<void()> hold, release;
    std::string boxStart;
  };
  // MAKEPRENOMINA creates PRENOM anew, so a holder makes the creation fail; SUBEEXCEPCIONES opens
  // the existing file, and the same holder gives an opening error.
  const std::vector<Caso> casos = {
      {"RESUMEN held by a list", MAKEPRENOMINA, [] { files::OPEN(files::RESUMEN, files::SharedAll); },
       [] { files::CLOSE(files::RESUMEN); }, "MakePreNomina,OpenFiles,Error al abrir Resumen:  .\\RESUMEN.DB "},
      {"PRENOM held by a list", MAKEPRENOMINA, [] { files::OPEN(files::PRENOM, files::SharedAll); },
       [] { files::CLOSE(files::PRENOM); }, "MakePreNomina,OpenFiles,Error al crear PreNom: .\\PRENOM.DB "},
      {"no Data folder for COMPENSA", MAKEPRENOMINA,
       [this] { std::filesystem::remove_all(dir.path / "Data"); },
       [this] { std::filesystem::create_directories(dir.path / "Data"); }, "Error al crear COMPENSA: "},
      {"step 8 with PRENOM held", SUBEEXCEPCIONES, [] { files::OPEN(files::PRENOM, files::SharedAll); },
       [] { files::CLOSE(files::PRENOM); }, "SubeExcepciones,OpenFiles,Error al abrir PreNom: .\\PRENOM.DB "},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.what);
    seed(files::RESUMEN, RES, std::vector<RESUMEN_RECORD>{dia(1, LUNES)});
    seed(files::PRENOM, PRE, std::vector<PRENOM_RECORD>{});
    seed(files::EXCEPCION, EXC, std::vector<EXCEPCION_RECORD>{});
    GLO.STATUS = "OK";
    boxes->rec->clear();
    setLogPath(".\\LOGTQ.TXT");  // the Data folder may go
    c.hold();
    c.step();
    c.release();
    setLogPath(".\\Data\\LOGTQ.TXT");
    EXPECT_EQ(GLO.STATUS.clip(), "BAD");
    auto box = shown();
    ASSERT_FALSE(box.empty());
    EXPECT_NE(box[0].box.text.find(c.boxStart), std::string::npos) << box[0].box.text;
    for (files::File* f : {&files::RESUMEN, &files::PRENOM, &files::EXCEPCION}) EXPECT_FALSE(f->isOpen()) << f->name();
    // The use counts must be back at zero after a failure as well, including those of files opened
    // before the one that failed.
    EXPECT_EQ(PRENOM_USED.load() + EXCEPCION_USED.load() + EMPLEADO_USED.load(), 0);
  }
}

// The father's surname is padded to 26 characters and the mother's takes the remaining 14 of 40.
// Without either surname the given names stand alone, and with all three blank the result is
// empty.
TEST(PrenominaRegistro, CompensaNamesAnEmployeeWithoutSurnamesByItsGivenNames) {
  struct Case {
    const char* paterno;
    const char* materno;
    const char* nombres;
    std::string want;
  } cases[] = {
      {"PEREZ", "GARCIA DE LA FUENTE", "ANA", std::string("PEREZ") + std::string(21, ' ') + "GARCIA DE LA F"},
      {"", "", "ANA PEREZ", "ANA PEREZ"},  // as the attendance run adds it
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    EMPLEADO_RECORD e{};
    e.NOMAPELLIDOPATERNO = c.paterno;
    e.NOMAPELLIDOMATERNO = c.materno;
    e.NOMBRES = c.nombres;
    EXPECT_EQ(nombreCompensa(e), c.want) << c.nombres;
  }
}

TEST(PrenominaRegistro, AFullSlotListDropsTheCode) {
  PRENOM_RECORD p{};
  EXCEPCION_RECORD e{};
  e.EXCEPCION = "ABCD";
  e.NUM = 7;
  // The same code goes in five times: each call takes the next free slot and does not merge equal
  // codes. The sixth finds none, returns false and leaves slot 5 at 7.
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(subeExcepcion(p, e));
  EXPECT_FALSE(subeExcepcion(p, e));
  EXPECT_EQ(p.MONTO[5], 7);
}

}  // namespace
}  // namespace tq::testing
