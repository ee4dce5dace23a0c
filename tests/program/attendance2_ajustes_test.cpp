// Steps 4 to 6 of the attendance run and the closing pass, over day records written directly.
#include <gtest/gtest.h>

#include "runtime/ui/thread.h"
#include "tests/program/attendance2_support.h"

namespace tq::testing {
namespace {

// Monday 1 April 2024 (a plain number: no other static may be needed to build it).
constexpr Date LUNES = 81544;

// Runs the steps on RESUMEN as a real file: a test seeds day records, runs one step and reads them
// back by employee and date.
class Ajustes : public AttendanceEnv {
 protected:
  void SetUp() override {
    AttendanceEnv::SetUp();
    GLO.STATUS = "OK";
  }
  std::vector<RESUMEN_RECORD> resumen() { return records(files::RESUMEN, RES, RES_KEYEMPFECHA); }
};

// One record before a step and the slots expected after it. Results are compared by position in
// key order, so the cases carry rising employee numbers.
struct Caso {
  const char* what;
  RESUMEN_RECORD in;
  std::array<Time, 3> want;  // RES:TIEMPOTRABAJADO[1..3] afterwards
};

// Works on its own copy of the record. The arguments count from 0 and the record's arrays from 1.
// Punches 2k-1 and 2k are the pair of slot k; INVALIDOS entries past the list keep what the record
// had.
RESUMEN_RECORD con(RESUMEN_RECORD r, std::vector<Time> punches, std::array<Time, 3> worked) {
  for (std::size_t i = 0; i < punches.size(); ++i) r.INVALIDOS[i + 1] = punches[i];
  for (std::size_t k = 0; k < 3; ++k) r.TIEMPOTRABAJADO[k + 1] = worked[k];
  return r;
}

void expectWorked(const std::vector<Caso>& casos, const std::vector<RESUMEN_RECORD>& after) {
  ASSERT_EQ(after.size(), casos.size());
  for (std::size_t i = 0; i < casos.size(); ++i) {
    SCOPED_TRACE(casos[i].what);
    for (std::size_t k = 1; k <= 3; ++k) EXPECT_EQ(after[i].TIEMPOTRABAJADO[k], casos[i].want[k - 1]) << "slot " << k;
    // Nothing else of the record moves.
    RESUMEN_RECORD rest = after[i];
    // Puts the input's slots back into a copy of the result, so the encoded records match only if
    // the step left the other fields as they were.
    for (std::size_t k = 1; k <= 3; ++k) rest.TIEMPOTRABAJADO[k] = casos[i].in.TIEMPOTRABAJADO[k];
    EXPECT_EQ(files::RESUMEN_DECL.encode(&rest), files::RESUMEN_DECL.encode(&casos[i].in));
  }
}

std::vector<RESUMEN_RECORD> ins(const std::vector<Caso>& casos) {
  std::vector<RESUMEN_RECORD> v;
  for (const Caso& c : casos) v.push_back(c.in);
  return v;
}

// A worked time carries the one hundredth that makes midnight 1, while a pair's span is a plain
// difference. 08:00 is 2880001 and 13:00 to 14:00 spans 360000, which leaves 2520001, again a
// proper 07:00.
TEST_F(Ajustes, RestaSubtractsEachPairsSpanFromItsSlot) {
  RESUMEN_RECORD sinTotal = con(dia(3, LUNES), {T(13, 0), T(14, 0)}, {T(8, 0), 0, 0});
  sinTotal.TTTRAB = 0;
  const std::vector<Caso> casos = {
      {"one hour out of 08:00", con(dia(1, LUNES), {T(13, 0), T(14, 0)}, {T(8, 0), 0, 0}), {2520001, 0, 0}},
      {"a third punch has no partner", con(dia(2, LUNES), {T(10, 0), T(10, 30), T(12, 0)}, {T(8, 0), T(2, 0), 0}), {T(7, 30), T(2, 0), 0}},
      {"no day total: left alone", sinTotal, {T(8, 0), 0, 0}},
      {"a slot without worked time keeps it", con(dia(4, LUNES), {T(9, 0), T(10, 0), T(13, 0), T(15, 0)}, {0, T(4, 0), 0}), {0, T(2, 0), 0}},
      {"a span longer than the worked time is refused", con(dia(5, LUNES), {T(9, 0), T(12, 0)}, {T(1, 0), 0, 0}), {T(1, 0), 0, 0}},
      {"a span equal to the worked time leaves 00:00", con(dia(6, LUNES), {T(9, 0), T(10, 0)}, {T(1, 0), 0, 0}), {1, 0, 0}},
      {"slot 3 takes punches 5 and 6; 7 and 8 belong to none",
       con(dia(7, LUNES), {T(7, 0), T(7, 30), T(11, 0), T(11, 10), T(18, 0), T(19, 0), T(20, 0), T(23, 0)},
           {T(8, 0), 0, T(3, 0)}),
       {T(7, 30), 0, T(2, 0)}},
      {"a reversed pair subtracts nothing", con(dia(8, LUNES), {T(14, 0), T(13, 0)}, {T(8, 0), 0, 0}), {T(8, 0), 0, 0}},
      {"an equal pair subtracts nothing", con(dia(9, LUNES), {T(13, 0), T(13, 0)}, {T(8, 0), 0, 0}), {T(8, 0), 0, 0}},
  };
  seed(files::RESUMEN, RES, ins(casos));
  RESTATTCHECADASFH();
  expectWorked(casos, resumen());
  EXPECT_EQ(GLO.STATUS.clip(), "OK");
  EXPECT_TRUE(shown().empty());
  // Three of the nine cases log: employee 5, where 360001 - 1080000 falls below 1, and employees 8
  // and 9, whose second punch is not later than the first. Employee 6 passes, since 360001 -
  // 360000 leaves 1. Horario is the slot number.
  EXPECT_EQ(from(logText(), ",,"),
            (std::vector<std::string>{
                ",,", "RestaTTChecadasFH,Inicia,", "RestaTTChecadasFH,OpenFiles,RESUMEN    = .\\RESUMEN.DB",
                "RestaTTChecadasFH,c/registro,No se resta: el tiempo trabajado quedaria en 0 o menos. Empleado = 5 "
                "Fecha = 01/04/2024 Horario = 1 Tiempo = 360001 Checadas = 1080000",
                "RestaTTChecadasFH,c/registro,Checadas invertidas: la segunda no es posterior a la primera, no se "
                "usan. Empleado = 8 Fecha = 01/04/2024 Horario = 1",
                "RestaTTChecadasFH,c/registro,Checadas invertidas: la segunda no es posterior a la primera, no se "
                "usan. Empleado = 9 Fecha = 01/04/2024 Horario = 1",
                "RestaTTChecadasFH,Termina,", ",,"}));
}

// Unlike the subtraction, this step stores the bare span: 09:00 to 17:30 gives 3060000, without
// the hundredth that T adds. A missing or reversed pair leaves the slot's earlier value. A day
// with a timetable keeps slot 1, but its slots 2 and 3 are still set.
TEST_F(Ajustes, SumaSetsSlotsFromTheirPairs) {
  RESUMEN_RECORD medio = con(dia(5, LUNES), {T(9, 0), T(10, 0)}, {T(8, 0), 0, 0});
  medio.SALE[1] = 0;  // slot 1 needs neither start nor end
  RESUMEN_RECORD ocho = con(libre(4, LUNES), {T(7, 0), T(8, 0), T(9, 0), T(11, 0), T(12, 0), T(15, 0), T(16, 0), T(17, 0)},
                            {T(5, 0), T(5, 0), T(5, 0)});
  // These figures are not zero, so the comparison of the whole record would show a change in them.
  // The eight punches give 1, 2 and 3 hours; the fourth pair, 16:00 to 17:00, has no slot.
  ocho.NDIAS_OT[1] = Dec::parse("1.25");
  ocho.TIEMPOEXTRA[1] = T(1, 0);
  const std::vector<Caso> casos = {
      {"09:00 to 17:30 on a free day", con(libre(1, LUNES), {T(9, 0), T(17, 30)}, {0, 0, 0}), {3060000, 0, 0}},
      {"one hour is one hundredth short of 01:00", con(libre(2, LUNES), {T(13, 0), T(14, 0)}, {T(3, 0), 0, 0}), {360000, 0, 0}},
      {"a scheduled day keeps slot 1", con(dia(3, LUNES), {T(12, 0), T(12, 30), T(18, 0), T(19, 0)}, {T(8, 0), 0, 0}), {T(8, 0), SPAN(1, 0), 0}},
      {"eight punches change slots 1 to 3 only", ocho, {SPAN(1, 0), SPAN(2, 0), SPAN(3, 0)}},
      {"a start without an end is a schedule", medio, {T(8, 0), 0, 0}},
      {"a lone punch sets nothing", con(libre(6, LUNES), {T(9, 0)}, {T(4, 0), 0, 0}), {T(4, 0), 0, 0}},
      {"a reversed pair stores nothing", con(libre(7, LUNES), {T(17, 0), T(9, 0), T(13, 0), T(13, 0)}, {T(4, 0), T(1, 0), 0}), {T(4, 0), T(1, 0), 0}},
  };
  seed(files::RESUMEN, RES, ins(casos));
  SUMATTCONCHECADASFH();
  expectWorked(casos, resumen());
  EXPECT_EQ(from(logText(), ",,"),
            (std::vector<std::string>{",,", "SumaTTConChecadasFH,Inicia,",
                                      "SumaTTConChecadasFH,OpenFiles,RESUMEN    = .\\RESUMEN.DB",
                                      "SumaTTConChecadasFH,c/registro,Checadas invertidas: la segunda no es posterior "
                                      "a la primera, no se usan. Empleado = 7 Fecha = 01/04/2024 Horario = 1",
                                      "SumaTTConChecadasFH,c/registro,Checadas invertidas: la segunda no es posterior "
                                      "a la primera, no se usan. Empleado = 7 Fecha = 01/04/2024 Horario = 2",
                                      "SumaTTConChecadasFH,Termina,", ",,"}));
}

// Employee 1 has its first timetable on the third day; employee 2 none at all. The records are
// written out of key order, so a pass in file order would see day 4 before day 3.
std::vector<RESUMEN_RECORD> sinHorario(std::vector<std::pair<Date, Time>>& want) {
  // The pair is 09:00 to 12:00 in each of these records and the worked time varies. That shows
  // where overtime comes from: 02:20 worked gives 02:00, not the three hours between the punches.
  auto free = [](std::int64_t emp, Date d, Time worked) {
    return con(libre(emp, d), {T(9, 0), T(12, 0)}, {worked, 0, 0});
  };
  // A start without an end counts as no timetable in this step, so the day earns overtime: 02:40
  // becomes 03:00. SUMATTCONCHECADASFH treats such a day as scheduled.
  RESUMEN_RECORD halfScheduled = con(dia(1, LUNES + 7), {T(9, 0), T(12, 0)}, {T(2, 40), 0, 0});
  halfScheduled.SALE[1] = 0;
  // Without its second punch the day has no pair and gets no overtime, although it has worked time
  // and follows a timetable.
  RESUMEN_RECORD noPair = free(1, LUNES + 8, T(2, 40));
  noPair.INVALIDOS[2] = 0;
  // With the default limits of 29 and 31, 02:40 goes up to 03:00, 02:20 down to 02:00, and 02:30
  // stays. SPAN(2, 30) is a hundredth short of 02:30, so it counts 29 minutes and drops to 02:00.
  std::vector<RESUMEN_RECORD> v = {
      free(2, LUNES, T(2, 40)), free(1, LUNES + 3, T(2, 40)), free(1, LUNES + 1, T(2, 40)),
      dia(1, LUNES + 2), free(1, LUNES, T(2, 40)), free(1, LUNES + 4, T(2, 20)),
      free(1, LUNES + 5, T(2, 30)), free(1, LUNES + 6, SPAN(2, 30)), halfScheduled, noPair};
  // In key order: employee 1's days 0..8, then employee 2.
  want = {{LUNES, 0}, {LUNES + 1, 0}, {LUNES + 2, 0}, {LUNES + 3, T(3, 0)}, {LUNES + 4, T(2, 0)}, {LUNES + 5, T(2, 30)}, {LUNES + 6, T(2, 0)}, {LUNES + 7, T(3, 0)}, {LUNES + 8, 0}, {LUNES, 0}};
  return v;
}

TEST_F(Ajustes, SinHorarioGivesOvertimeOnlyAfterAFirstTimetableInKeyOrder) {
  // The limits are not set here, so the log shows the defaults 29 and 31. Si is logged as S, and
  // either spelling turns the switch on.
  ini("RedondeaTiempoExtraDetalle=Si\r\n");
  std::vector<std::pair<Date, Time>> want;
  seed(files::RESUMEN, RES, sinHorario(want));
  SUMATETRIPLEALOSSINHORARIO();
  auto after = resumen();
  ASSERT_EQ(after.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(after[i].FECHA, want[i].first);
    EXPECT_EQ(after[i].TIEMPOEXTRA[1], want[i].second);
  }
  EXPECT_EQ(after.back().EMP.raw(), 2);
  EXPECT_EQ(from(logText(), ",,"),
            (std::vector<std::string>{
                ",,", "SumaTETripleALosSinHorario,Inicia,", "SumaTETripleALosSinHorario,Inicia,Glo:HastaBajaMins = 29",
                "SumaTETripleALosSinHorario,Inicia,Glo:SubeDesdeMins = 31",
                "SumaTETripleALosSinHorario,Inicia,Glo:RedondeaTiempoExtraDetalle = S",
                "SumaTETripleALosSinHorario,OpenFiles,RESUMEN    = .\\RESUMEN.DB", "SumaTETripleALosSinHorario,Termina,",
                ",,"}));
}

// N, a lower-case si and a missing key each leave the switch off. The records are those that earn
// overtime in the test above, so the zeros are due to the switch alone.
TEST_F(Ajustes, SinHorarioChangesNoOvertimeWithoutTheRoundingSwitch) {
  for (const char* setting : {"RedondeaTiempoExtraDetalle=N\r\n", "RedondeaTiempoExtraDetalle=si\r\n", ""}) {
    SCOPED_TRACE(setting);
    ini(setting);
    std::vector<std::pair<Date, Time>> want;
    auto in = sinHorario(want);
    seed(files::RESUMEN, RES, in);
    SUMATETRIPLEALOSSINHORARIO();
    for (const RESUMEN_RECORD& r : resumen()) EXPECT_EQ(r.TIEMPOEXTRA[1], 0);
  }
}

// With the default limits 20 minutes would go down to 02:00; with the upward limit at 15 the day
// goes up to 03:00. The scheduled day before it is needed, or the second day would earn nothing.
TEST_F(Ajustes, TheSwitchesOwnThresholdsAreUsed) {
  ini("RedondeaTiempoExtraDetalle=S\r\nHastaBajaMins=10\r\nSubeDesdeMins=15\r\n");
  seed(files::RESUMEN, RES,
       std::vector<RESUMEN_RECORD>{dia(1, LUNES), con(libre(1, LUNES + 1), {T(9, 0), T(12, 0)}, {T(2, 20), 0, 0})});
  SUMATETRIPLEALOSSINHORARIO();
  EXPECT_EQ(resumen()[1].TIEMPOEXTRA[1], T(3, 0));
  EXPECT_TRUE(logged("SumaTETripleALosSinHorario,Inicia,Glo:HastaBajaMins = 10"));
}

TEST_F(Ajustes, AStepThatCannotOpenResumenSetsBadAndStops) {
  struct Step {
    void (*run)();
    const char* P;
    // Whether the step still logs its closing line after a failed open: the first two do, the
    // third leaves without it.
    bool termina;
  };
  for (const Step& s : {Step{RESTATTCHECADASFH, "RestaTTChecadasFH", true},
                        Step{SUMATTCONCHECADASFH, "SumaTTConChecadasFH", true},
                        Step{SUMATETRIPLEALOSSINHORARIO, "SumaTETripleALosSinHorario", false}}) {
    SCOPED_TRACE(s.P);
    seed(files::RESUMEN, RES, std::vector<RESUMEN_RECORD>{con(dia(1, LUNES), {T(13, 0), T(14, 0)}, {T(8, 0), 0, 0})});
    GLO.STATUS = "OK";
    boxes->rec->clear();
    // Starts the log over, so the closing line looked for below can come from this run alone.
    W("INICIA", "", "", 0);
    files::OPEN(files::RESUMEN, files::SharedAll);  // a list holds it
    s.run();
    files::CLOSE(files::RESUMEN);
    EXPECT_EQ(GLO.STATUS.clip(), "BAD");
    auto box = shown();
    ASSERT_EQ(box.size(), 1u);
    EXPECT_TRUE(box[0].stop);
    std::string prefix = std::string(s.P) + ",OpenFiles,Error al abrir Resumen:  .\\RESUMEN.DB ";
    EXPECT_NE(box[0].box.text.find(prefix), std::string::npos) << box[0].box.text;
    auto lines = logText();
    EXPECT_EQ(logged(std::string(s.P) + ",Termina,"), s.termina);
    EXPECT_EQ(resumen()[0].TIEMPOTRABAJADO[1], T(8, 0));
    EXPECT_EQ(files::RESUMEN.isOpen(), false);
  }
}

TEST_F(Ajustes, TheClosingPassLeavesResumenByteForByteAndLogsNothing) {
  seed(files::RESUMEN, RES,
       std::vector<RESUMEN_RECORD>{con(dia(1, LUNES), {T(13, 0), T(14, 0)}, {T(8, 0), 0, 0}), libre(2, LUNES + 1),
                                   dia(1, LUNES + 1)});
  std::string before = readAll((dir.path / "RESUMEN.DB").string());
  // A status other than OK or BAD and a made-up process name, so that a write to either would be
  // seen.
  GLO.STATUS = "SALIR";
  GLO.PROCESO = "Antes";
  auto lines = log().size();
  REDONDEATIEMPOEXTRATOTALES();
  EXPECT_EQ(readAll((dir.path / "RESUMEN.DB").string()), before);
  EXPECT_EQ(log().size(), lines);
  EXPECT_EQ(GLO.STATUS.clip(), "SALIR");
  EXPECT_EQ(GLO.PROCESO.clip(), "Antes");
  EXPECT_EQ(RESUMEN_USED.load(), 0);
  EXPECT_FALSE(files::RESUMEN.isOpen());
  EXPECT_EQ(GlobalResponse, 1);
}

// Calls the two record functions without files, in the order of the run. Slot 1 goes from 08:00 to
// 07:30 and then stays, as the day has a timetable. Slot 2 goes from 04:00 to 03:00 and is then
// overwritten with the pair's own span, 360000.
TEST(AjustesRegistro, RestaAndSumaOnOneRecord) {
  // Step 5 after step 4: the pair's span replaces what step 4 left in slots 2 and 3.
  RESUMEN_RECORD r = con(dia(1, LUNES), {T(9, 0), T(9, 30), T(13, 0), T(14, 0)}, {T(8, 0), T(4, 0), 0});
  int refused = 0;
  EXPECT_TRUE(restaTiempoTrabajado(r, [&](int, Time) { ++refused; }));
  EXPECT_EQ(r.TIEMPOTRABAJADO[1], T(7, 30));
  EXPECT_EQ(r.TIEMPOTRABAJADO[2], T(3, 0));
  EXPECT_TRUE(sumaTiempoTrabajado(r));
  EXPECT_EQ(r.TIEMPOTRABAJADO[1], T(7, 30));
  EXPECT_EQ(r.TIEMPOTRABAJADO[2], SPAN(1, 0));
  EXPECT_EQ(refused, 0);
  RESUMEN_RECORD nada = dia(2, LUNES);
  EXPECT_FALSE(sumaTiempoTrabajado(nada));
}

}  // namespace
}  // namespace tq::testing
