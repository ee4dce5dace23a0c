// The exports' lines: splitting, header checks, values and the two roundings.
#include "attendance/exports.h"

#include <gtest/gtest.h>

#include "runtime/core/datetime.h"
#include "tests/program/attendance_support.h"
#include "runtime/core/literal.h"

namespace tq {
namespace {

// Pins down how one line of the clock's exports becomes typed values, without opening a file or a
// table. Text is split into fields in the older or the 2011 layout, its header is checked, and the
// fields are then turned into a daily result or into the date and time of a punch. The older
// layout goes by fixed positions and stops at the first wrong column, while the 2011 layout finds
// columns by name and passes the resulting map on to the reading of data lines. Rounding and
// employee numbers are also checked on their own, since the daily line builds on both.
Time hm(int h, int m) { return makeTime(h, m); }

// The two thresholds are inclusive: with 29 and 31, minute 29 falls to the hour, 31 climbs to the
// next, and only 30 stays. Rounding to five minutes only goes down, so 1:34 gives 1:30 and 1:37
// gives 1:35.
TEST(AttendanceRounding, WholeHoursThenFiveMinutes) {
  struct Case {
    Time in;
    Time hours;  // REDONDEAHORAS with 29 / 31
    Time five;   // REDONDEAA5MINS
  } cases[] = {
      {hm(1, 29), hm(1, 0), hm(1, 25)}, {hm(1, 30), hm(1, 30), hm(1, 30)}, {hm(1, 31), hm(2, 0), hm(1, 30)}, {hm(0, 20), hm(0, 0), hm(0, 20)}, {hm(1, 37), hm(2, 0), hm(1, 35)}, {hm(1, 34), hm(2, 0), hm(1, 30)}, {hm(2, 5) + 2999, hm(2, 0), hm(2, 5)},  // seconds are dropped
  };
  for (const Case& c : cases) {
    EXPECT_EQ(REDONDEAHORAS(c.in, 29, 31), c.hours) << c.in;
    EXPECT_EQ(REDONDEAA5MINS(c.in), c.five) << c.in;
  }
  // Thresholds from the INI: nothing below 10 survives, 40 and up goes up.
  EXPECT_EQ(REDONDEAHORAS(hm(3, 10), 10, 40), hm(3, 0));
  // Minutes strictly between the thresholds stay unrounded: 39 lies between 10 and 40, so 3:39
  // comes back as it was.
  EXPECT_EQ(REDONDEAHORAS(hm(3, 39), 10, 40), hm(3, 39));
  EXPECT_EQ(REDONDEAHORAS(hm(3, 40), 10, 40), hm(4, 0));
}

// Joins the sample day into one text line and splits it again, so a changed member reaches
// resumenLine by the same route as a line of an export.
ResFields fieldsOf(const testing::Dia& d) { return resumenFieldsOld(d.line()); }

// With both switches on, 01:33 tells which rounding runs first. Hours first gives 2:00, which the
// five-minute step leaves alone; five minutes first would give 1:30, which the hour step would
// keep. The expected 2:00 therefore fixes the order.
TEST(AttendanceDailyLine, ValuesRulesAndTheOrderOfTheRoundings) {
  testing::Dia d;
  d.extra = "01:33";
  struct Case {
    bool horas, cinco;
    Time want;
  } cases[] = {{true, true, hm(2, 0)}, {false, true, hm(1, 30)}, {true, false, hm(2, 0)}, {false, false, hm(1, 33)}};
  for (const Case& c : cases) {
    ResRules r;
    r.redondeaHoras = c.horas;
    r.redondeaA5 = c.cinco;
    // The two switches are printed as digits, so a failure showing 01 means only the five-minute
    // rounding was on.
    EXPECT_EQ(resumenLine(fieldsOf(d), r).slot.TIEMPOEXTRA, c.want) << c.horas << c.cinco;
  }

  // Saturday 6 April 2024 is no weekend day; Sunday the 7th is.
  d = testing::Dia();
  d.fecha = "06/04/2024";
  d.finsem = "1";
  // The export's weekend mark is "1" on both days, so the 0 here must come from the weekday of the
  // date and not from the column.
  EXPECT_EQ(resumenLine(fieldsOf(d), {}).slot.FINDESEMANA.raw(), 0);
  d.fecha = "07/04/2024";
  EXPECT_EQ(resumenLine(fieldsOf(d), {}).slot.FINDESEMANA.raw(), 1);

  // Any non-blank absence counts, "0" too; must-clock flags likewise.
  d = testing::Dia();
  d.ausente = "0";
  d.cent = "";
  ResLine l = resumenLine(fieldsOf(d), {});
  EXPECT_EQ(l.slot.FALTA, "S");
  // A blank must-clock flag stays blank, while the untouched flag of the sample day gives "S" on
  // the same line.
  EXPECT_EQ(l.slot.CENT, " ");
  EXPECT_EQ(l.slot.CSAL, "S");

  // Date order.
  d.fecha = "03/04/2024";
  // Both readings of 03/04/2024 are real dates, so a swapped order raises no fault and shows only
  // in the value: March 4 with the month first, April 3 otherwise.
  ResRules mdy;
  mdy.monthFirst = true;
  EXPECT_EQ(resumenLine(fieldsOf(d), mdy).FECHA, DATE(3, 4, 2024));
  EXPECT_EQ(resumenLine(fieldsOf(d), {}).FECHA, DATE(4, 3, 2024));

  // Quotes come off the number and the name only; texts are cut to their widths.
  d = testing::Dia();
  d.num = "\"1234\"";
  d.nombre = "\"MARIA DE LOS ANGELES GOMEZ\"";
  d.excepcion = "\"X\"";
  l = resumenLine(fieldsOf(d), {});
  EXPECT_EQ(l.NUM.toInt(), 1234);
  // Of the 26 characters between the quotes the first 20 remain, which drops the last word.
  EXPECT_EQ(l.NOMBRE, "MARIA DE LOS ANGELES");
  EXPECT_EQ(l.slot.EXCEPCION, "\"X\"");
  EXPECT_EQ(l.slot.ENTRA, hm(8, 0));
  EXPECT_EQ(l.slot.TIEMPOTRABAJADO, hm(9, 0));

  // A short line reads its missing columns as empty; numbers that are no numbers are 0.
  l = resumenLine(resumenFieldsOld("12x;PEDRO;01/04/2024;T1;08:00"), {});
  // The leading digits of "12x" are not salvaged: a partly numeric field counts as no number, so
  // the result is 0 and not 12.
  EXPECT_EQ(l.NUM.toInt(), 0);
  EXPECT_EQ(l.slot.SALE, 0);
  EXPECT_TRUE(l.DEPTO.blank());
  EXPECT_EQ(l.slot.CENT, " ");
}

// The check returns 0 for a good header, otherwise the position of the first wrong column counted
// from 1, and puts the message in the text argument. Names must match in letter case too: "nombre"
// in second place gives 2.
TEST(AttendanceDailyHeader, OlderLayoutStopsAtTheFirstWrongColumn) {
  std::string text;
  EXPECT_EQ(checkResumenHeaderOld(resumenFieldsOld(testing::kResumenHeader), text), 0);
  std::string h = testing::kResumenHeader;
  // The header starts with the six characters "No-AC.", so this drops only the full stop, and that
  // spelling is accepted as well.
  EXPECT_EQ(checkResumenHeaderOld(resumenFieldsOld("No-AC" + h.substr(6)), text), 0);
  struct Case {
    std::string header;
    int column;
    std::string text;
  } cases[] = {
      {"\xEF\xBB\xBF" + h, 1, "Error !  Formato inválido. No inicia con No-AC. y es: ï»¿No-AC."_t},  // raw bytes: a UTF-8 byte-order mark
      {"No-AC.;nombre" + h.substr(13), 2, "Error !  Formato inválido. El segundo campo debe ser Nombre y es: nombre"_t},
      {"No-AC.;Nombre;Fecha;TablaHoraria;Laborando;No Laborando;Checar/Entrada;Checar/Salida;Normal;Tiempo",
       10, "Error !  Formato inválido. El décimo campo debe ser Tiempo Real y es Tiempo"_t},
      {h.substr(0, h.find("ATT_Time")) + "ATT", 23, "Error !  Formato inválido. El 23avo. campo debe ser ATT y es : ATT"_t},
      {"", 1, "Error !  Formato inválido. No inicia con No-AC. y es: "_t},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(checkResumenHeaderOld(resumenFieldsOld(c.header), text), c.column) << c.header;
    // One string serves the whole loop, so each failing check has to replace the message of the
    // case before and not add to it.
    EXPECT_EQ(text, c.text);
  }
}

// The map is indexed by name and holds the column's position counted from 1, with 0 for a name the
// header lacks. Letter case and blanks around a name do not matter: "nombre" and " Fecha " are
// both found.
TEST(AttendanceDailyHeader, The2011HeaderNamesItsColumns) {
  auto h = checkResumenHeader2011(resumenFields2011("Empleado;nombre; Fecha ;ENTRA;Hora;Excepcion;x;;TieExt;Empleado"));
  ASSERT_EQ(h.column.size(), 29u);
  EXPECT_EQ(h.column[1], 10);  // a later Empleado wins, and the earlier one is reported
  ASSERT_EQ(h.repeated.size(), 1u);
  EXPECT_EQ(h.repeated[0].i, 1);
  EXPECT_EQ(resumenNames2011()[static_cast<std::size_t>(h.repeated[0].name)], "Empleado");
  EXPECT_EQ(h.repeated[0].kept, 10);
  EXPECT_EQ(h.column[3], 2);
  EXPECT_EQ(h.column[5], 3);
  EXPECT_EQ(h.column[7], 4);  // ENTRA is the leading part of Entrada
  EXPECT_EQ(h.column[6], 5);  // and Hora the leading part of Horario
  EXPECT_EQ(h.column[16], 9);
  // The header has an empty eighth column, which is not reported: only the sixth and seventh count
  // as unknown. Their names are given in capitals.
  ASSERT_EQ(h.unknown.size(), 2u);
  EXPECT_EQ(h.unknown[0].i, 6);
  EXPECT_EQ(h.unknown[0].field, "EXCEPCION");
  EXPECT_EQ(h.unknown[1].field, "X");
  // The name itself wins over a leading part, wherever each stands; the part is reported.
  for (const char* line : {"Horario;Hora;Entrada", "Hora;Horario;Entrada"}) {
    SCOPED_TRACE(line);
    auto hh = checkResumenHeader2011(resumenFields2011(line));
    // rfind with start 0 can match only at the beginning, so this gives 1 when the full name leads
    // the header and 2 when the part does.
    int horario = std::string(line).rfind("Horario", 0) == 0 ? 1 : 2;
    EXPECT_EQ(hh.column[6], horario);
    EXPECT_EQ(hh.column[7], 3);
    ASSERT_EQ(hh.repeated.size(), 1u);
    EXPECT_EQ(hh.repeated[0].field, "HORA");
    EXPECT_EQ(hh.repeated[0].kept, horario);
    EXPECT_TRUE(hh.unknown.empty());
  }
  // Labels share the index of the column map, from 0 to 28, so inserting a name in one without the
  // other would log positions under the wrong label.
  EXPECT_EQ(resumenLabels2011()[0], "P:Consecutivo   = ");
  EXPECT_EQ(resumenLabels2011()[18], "P:Excepcion     = ");
  EXPECT_EQ(resumenLabels2011()[19], "P:Debec_Entrada = ");
  EXPECT_EQ(resumenLabels2011()[20], "P:Debec_Salida  = ");
  EXPECT_EQ(resumenLabels2011()[28], "P:Feriado_TE    = ");

  // A data line in the older column order; what the header lacks reads empty.
  ResFields f = resumenFieldsByHeader(resumenFields2011("\"77\";luis;02/04/2024;07:00;x;y;z;w;01:10;12"), h);
  // The number is taken from the tenth column, the position that won in the header, so the quoted
  // 77 in the first column is passed over.
  EXPECT_EQ(f[RC_EMPLEADO], "12");
  f = resumenFieldsByHeader(resumenFields2011("a;luis;02/04/2024;07:00;T;y;z;w;01:10;\"77\""), h);
  EXPECT_EQ(f[RC_EMPLEADO], "77");
  EXPECT_EQ(f[RC_NOMBRE], "LUIS");
  EXPECT_EQ(f[RC_ENTRA], "07:00");
  EXPECT_EQ(f[RC_HORARIO], "T");
  EXPECT_EQ(f[RC_TIEEXT], "01:10");
  EXPECT_EQ(f[RC_DEPTO], "");
}

TEST(AttendancePunchLine, HeadersAndTheTimeOfAPunch) {
  std::string text;
  EXPECT_EQ(checkPunchHeaderOld(punchFieldsOld(testing::kChecadasHeader), text), 0);
  // The quoted "Nombre" passes, so the first fault is the missing accent in the sixth column.
  EXPECT_EQ(checkPunchHeaderOld(punchFieldsOld("No-AC.;\"Nombre\";Hora;Estado;Nuevo Estado;Excepcion;Operación"_t), text), 6);
  EXPECT_EQ(text, "Error !  Formato inválido. El sexto campo debe ser Excepción y es: Excepcion"_t);
  // A header that ends early fails at the first column it lacks, and the message then ends with an
  // empty name.
  EXPECT_EQ(checkPunchHeaderOld(punchFieldsOld("No-AC.;Nombre"), text), 3);
  EXPECT_EQ(text, "Error !  Formato inválido. El tercer campo debe ser Hora y es: "_t);

  auto h = checkPunchHeader2011(punchFields2011("hora;Excepción;NuevoEstado;Estado;x;y;z;w;q;Operación;Empleado"_t));
  EXPECT_EQ(h.column[PN_HORA], 1);
  EXPECT_EQ(h.column[PN_EXCEPCION], 2);
  EXPECT_EQ(h.column[PN_NUEVOESTADO], 3);
  EXPECT_EQ(h.column[PN_ESTADO], 4);
  EXPECT_EQ(h.column[PN_OPERACION], 10);
  EXPECT_EQ(h.column[PN_EMPLEADO], 0);  // column 11 is never looked at
  // The five are x, y, z, w and q; the eleventh column is not even reported as unknown.
  EXPECT_EQ(h.unknown.size(), 5u);
  EXPECT_EQ(punchLabels2011()[6], "P:Excepción    = "_t);

  // Twelve is the special hour: 12:30 p.m. stays 12:30 and 12:10 a.m. becomes 0:10. Seconds
  // survive in the 2011 cases with the month first, but are dropped from 07:55:31 when the day
  // comes first. An unknown marker such as x.m. loses the time and keeps the date.
  struct Case {
    std::string hora;
    bool monthFirst, rule2011;
    Date date;
    Time time;
  } cases[] = {
      {"01/04/2024 07:55", false, false, DATE(4, 1, 2024), hm(7, 55)},
      {"04/01/2024 07:55", true, false, DATE(4, 1, 2024), hm(7, 55)},
      {"01/04/2024 07:55:31 P.M.", false, false, DATE(4, 1, 2024), hm(19, 55)},
      {"01/04/2024 07:55:31", false, true, DATE(4, 1, 2024), hm(7, 55)},
      {"01/04/2024", false, false, DATE(4, 1, 2024), 0},
      {"basura", false, false, 0, 0},
      {"", false, true, 0, 0},
      // Afternoon markers in any letter case, both layouts and both date orders.
      {"01/04/2024 12:30:00 p.m.", false, false, DATE(4, 1, 2024), hm(12, 30)},
      {"01/04/2024 01:30:00 p.m.", false, false, DATE(4, 1, 2024), hm(13, 30)},
      {"01/04/2024 01:30:00 P.M.", false, true, DATE(4, 1, 2024), hm(13, 30)},
      {"01/04/2024 1:30:00 p.m.", false, true, DATE(4, 1, 2024), hm(13, 30)},
      {"04/01/2024 01:30:00 p.m.", true, false, DATE(4, 1, 2024), hm(13, 30)},
      {"04/01/2024 01:30:00 P.M.", true, false, DATE(4, 1, 2024), hm(13, 30)},
      {"04/01/2024 01:30:15 p.m.", true, true, DATE(4, 1, 2024), makeTime(13, 30, 15)},
      {"4-1-2024 1:30:15 PM", true, true, DATE(4, 1, 2024), makeTime(13, 30, 15)},
      {"04/01/2024 12:10:00 a.m.", true, false, DATE(4, 1, 2024), hm(0, 10)},
      {"01/04/2024 12:10:00 A.M.", false, true, DATE(4, 1, 2024), hm(0, 10)},
      {"04/01/2024 07:55:31", true, true, DATE(4, 1, 2024), makeTime(7, 55, 31)},  // 24-hour texts as they were
      {"04/01/2024 07:55", true, false, DATE(4, 1, 2024), hm(7, 55)},
      {"01/04/2024 07:55 x.m.", false, false, DATE(4, 1, 2024), 0},
  };
  for (const Case& c : cases) {
    // Neither result may keep this starting value: unreadable text has to set both to 0, not leave
    // them alone.
    Date d = -1;
    Time t = -1;
    punchDateTime(c.hora, c.monthFirst, c.rule2011, d, t);
    EXPECT_EQ(d, c.date) << c.hora << " month first " << c.monthFirst << " 2011 " << c.rule2011;
    EXPECT_EQ(t, c.time) << c.hora << " month first " << c.monthFirst << " 2011 " << c.rule2011;
  }

  // Dates that cannot be, and dates outside 1900-2099, are unreadable and say so.
  struct Bad {
    std::string hora;
    bool monthFirst;
    // Empty and Invalid are kept apart so that a caller can report a line without a date
    // differently from one with an impossible date.
    DateFault fault;
  } bad[] = {{"31/02/2024 08:00", false, DateFault::Invalid}, {"00/00/0000 08:00", false, DateFault::Invalid}, {"31/12/9999 08:00", false, DateFault::Invalid}, {"12/31/1899 08:00", true, DateFault::Invalid}, {"", true, DateFault::Empty}, {"01/04/2024 08:00", false, DateFault::None}};
  for (const Bad& b : bad) {
    Date d = -1;
    Time t = -1;
    DateFault fault = DateFault::None;
    punchDateTime(b.hora, b.monthFirst, false, d, t, fault);
    EXPECT_EQ(fault, b.fault) << b.hora;
    if (b.fault != DateFault::None) {
      EXPECT_EQ(d, 0) << b.hora;
    }
  }
}

// What counts is the value and not the length of the text: "0000000103" has ten characters and
// fits as 103. A refusal also leaves 0 in the number. Text without a number "fits" as 0, so a true
// result alone does not mean an employee was named.
TEST(AttendanceExportValues, EmployeeNumbersTooLongAreRefusedNeverCutOrWrapped) {
  struct Case {
    std::string field;
    bool fits;
    std::int64_t value;
  } cases[] = {{"999999999", true, 999999999}, {"1000000103", false, 0}, {"0000000103", true, 103}, {" 12345678901 ", false, 0}, {"ABC", true, 0}, {"", true, 0}};
  for (const Case& c : cases) {
    Decimal<9, 0> n;
    EXPECT_EQ(employeeNumber(c.field, n), c.fits) << c.field;
    EXPECT_EQ(n.toInt(), c.value) << c.field;
  }
  // The older layout's 9-character column does not cut the number before it is read.
  ResLine l = resumenLine(resumenFieldsOld("1000000103;ANA;01/04/2024"), {});
  // Cutting the field to nine characters first would have made it 100000010, a number that fits
  // but belongs to someone else.
  EXPECT_FALSE(l.numFits);
  l = resumenLine(resumenFieldsOld("103;ANA;31/12/9999"), {});
  EXPECT_TRUE(l.numFits);
  EXPECT_EQ(l.FECHA, 0);
  EXPECT_EQ(l.fechaFault, DateFault::Invalid);
}

}  // namespace
}  // namespace tq
