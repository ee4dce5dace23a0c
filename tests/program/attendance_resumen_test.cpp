// Step 1: the daily results export into RESUMEN, EMPLEADO and the period.
#include <gtest/gtest.h>
#include <unistd.h>

#include "attendance/poleo.h"
#include "common/datetext.h"
#include "runtime/core/text.h"
#include "tests/program/attendance_support.h"
#include "runtime/core/literal.h"

namespace tq {
namespace {

using testing::Dia;
using testing::dump;
using testing::kResumenHeader;

// Runs the import of the daily results from an export file to the stored tables and checks what it
// leaves behind: day records in RESUMEN, employees in EMPLEADO, the period in GENERALES and in the
// globals, the log, the boxes and the final status. Tests write an export through the helpers,
// call the step, and read the tables back through the same shared record buffers the program uses.
// Settings go into the globals or the INI file before the step runs. Where one test runs the step
// several times, a run with a good header replaces the day records of the one before.
class AttendanceResumen : public testing::AttendanceEnv {
 protected:
  // The header takes the first line of the file, so the first data line is "Linea 2" in the log.
  void run(const std::vector<std::string>& data) {
    std::vector<std::string> lines{kResumenHeader};
    lines.insert(lines.end(), data.begin(), data.end());
    exportFile("RESUMEN.CSV", lines);
    PROCESARESUMEN();
  }
  // Starts from the valid sample day and lets the caller change only what matters, so the
  // remaining columns cannot be the cause of a difference.
  static std::string dia(std::function<void(Dia&)> f) {
    Dia d;
    f(d);
    return d.line();
  }
  // SET on the key puts the reading at its start, so records come by employee and then date,
  // whatever the order in the export. NEXT fills the shared buffer RES, hence the copy into the
  // vector. The loop ends at the first error code, which is also how the end of the file shows.
  std::vector<RESUMEN_RECORD> records() {
    std::vector<RESUMEN_RECORD> out;
    files::OPEN(files::RESUMEN, files::SharedAll);
    files::SET(RES_KEYEMPFECHA);
    for (files::NEXT(files::RESUMEN); ERRORCODE() == 0; files::NEXT(files::RESUMEN)) out.push_back(RES);
    files::CLOSE(files::RESUMEN);
    return out;
  }
  // The buffer is cleared before the key field is set, so nothing of an earlier employee stays in
  // it. The result is copied out in both cases: when false is returned, it describes no employee
  // on file.
  bool employee(long number, EMPLEADO_RECORD& e) {
    files::OPEN(files::EMPLEADO, files::SharedAll);
    EMP = EMPLEADO_RECORD{};
    EMP.EMP = number;
    files::GET(files::EMPLEADO, EMP_KEYEMP);
    bool found = ERRORCODE() == 0;
    e = EMP;
    files::CLOSE(files::EMPLEADO);
    return found;
  }
};

TEST_F(AttendanceResumen, MissingExportStopsTheRunWithSalirAndTouchesNothing) {
  PROCESARESUMEN();
  EXPECT_EQ(GLO.STATUS.clip(), "SALIR");
  auto b = shown();
  // One box gives the cause and the other says the run does not go on. A header mismatch, by
  // contrast, shows a single box.
  ASSERT_EQ(b.size(), 2u);
  EXPECT_EQ(b[0].box.text, "Error a al abrir RESUMEN.CSV = .\\Data\\RESUMEN.CSV File Not Found");
  EXPECT_EQ(b[1].box.text, "NO CONTINUA con el proceso de Poleo, se detiene");
  // A missing export ends the step before its closing log line, which the other failures tested
  // here do write.
  EXPECT_FALSE(logged("ProcesaRESUMEN,Termina,"));
  EXPECT_EQ(dump(files::GENERALES).size(), 1u);
  EXPECT_NE(dump(files::GENERALES)[0].find("FECINI=01/03/2024"), std::string::npos);
}

TEST_F(AttendanceResumen, AnEmployeeFileThatCannotBeOpenedIsBad) {
  files::REMOVE(files::EMPLEADO);
  run({Dia().line()});
  EXPECT_EQ(GLO.STATUS.clip(), "BAD");
  auto b = shown();
  ASSERT_EQ(b.size(), 1u);
  EXPECT_TRUE(b[0].stop);
  // The box shows the log line itself; the 15 characters skipped are its stamp, such as
  // "04/15/24,07:30,".
  EXPECT_EQ(b[0].box.text.substr(15), "ProcesaRESUMEN,OpenFiles,Error al abrir Empleado: .\\EMPLEADO.DB File Not Found");
  // RESUMEN was already open when the second file failed, so it has to be closed again on this way
  // out.
  EXPECT_TRUE(logged("ProcesaRESUMEN,Close Resumen,Cerró RESUMEN"_t));
  EXPECT_TRUE(logged("ProcesaRESUMEN,Termina,"));
  EXPECT_TRUE(records().empty());
}

TEST_F(AttendanceResumen, AHeaderMismatchLeavesResumenAsItWasAndStopsTheRun) {
  // Puts one day on file first; without it, a table left alone and a table emptied by the refused
  // export would look the same.
  run({Dia().line()});
  ASSERT_EQ(records().size(), 1u);
  // Boxes and log are cleared between the two runs, so the single box counted below belongs to the
  // second.
  boxes->rec->clear();
  W("INICIA", "", "", 0);
  GLO.FECINI = PERIODO_INICIO_VACIO;
  GLO.FECFIN = 0;
  exportFile("RESUMEN.CSV", {"No-AC.;Nombre;Fecha;Horario", Dia().line()});
  PROCESARESUMEN();
  EXPECT_EQ(GLO.STATUS.clip(), "SALIR");
  EXPECT_TRUE(logged("ProcesaRESUMEN,ChecaEncabezado,NO CONTINUA con el proceso de Poleo, se detiene"));
  auto b = shown();
  ASSERT_EQ(b.size(), 1u);
  EXPECT_TRUE(b[0].stop);
  EXPECT_EQ(b[0].box.text, "Error !  Formato inválido. El cuarto campo debe ser TablaHoraria y es: Horario"_t);
  EXPECT_EQ(records().size(), 1u);  // the day of the run before, not an empty file
  EXPECT_TRUE(logged("ProcesaRESUMEN,Termina,Glo:FecIni = 31/12/9999"));
}

TEST_F(AttendanceResumen, LinesWithoutADateOrAReadableOneOrANumberThatFitsAreCountedInOneBoxEach) {
  run({dia([](Dia& d) { d.fecha = ""; }), dia([](Dia& d) { d.num = "1002", d.fecha = ""; }),
       dia([](Dia& d) { d.num = "1003", d.fecha = "31/02/2024"; }), dia([](Dia& d) { d.num = "1004", d.fecha = "31/12/9999"; }),
       dia([](Dia& d) { d.num = "1005", d.fecha = "1/4/24 x"; }), dia([](Dia& d) { d.num = "1000000103"; }),
       dia([](Dia& d) { d.num = "103", d.fecha = "02/04/2024"; })});
  EXPECT_TRUE(logged("dd_mm_aaaa,Proceso,Longitud de Fecha desconocida =  Len = 0 Linea 2"));
  EXPECT_TRUE(logged("dd_mm_aaaa,Proceso,Longitud de Fecha desconocida =  Len = 0 Linea 3"));
  EXPECT_TRUE(logged("ProcesaRESUMEN,Lee Linea,Linea 4: fecha ilegible = 31/02/2024"));
  EXPECT_TRUE(logged("ProcesaRESUMEN,Lee Linea,Linea 5: fecha ilegible = 31/12/9999"));
  // Either message will do: the eight characters can be refused for their length or as an
  // unreadable date. The count of three below includes this line in any case.
  EXPECT_TRUE(logged("dd_mm_aaaa,Proceso,Longitud de Fecha desconocida = 1/4/24 x Len = 8 Linea 6") ||
              logged("ProcesaRESUMEN,Lee Linea,Linea 6: fecha ilegible = 1/4/24 x"));
  EXPECT_TRUE(logged("ProcesaRESUMEN,Lee Linea,Linea 7: el numero de empleado no cabe en 9 digitos = 1000000103"));
  std::vector<std::string> texts;
  for (const auto& b : shown()) texts.push_back(b.box.text);
  // Each kind of fault gives one box with its count, however many lines had it: two without a
  // date, three unreadable and one number too long. The singular "1 vez" is part of what is
  // checked.
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "Lineas de RESUMEN.CSV sin fecha (2 veces; cada una está en el log)"_t,
                       "Fechas ilegibles en RESUMEN.CSV (3 veces; cada una está en el log)"_t,
                       "Lineas con numero de empleado de mas de 9 digitos: no se procesan (1 vez; cada una está en el log)"_t}));
  // 9999 does not widen the period, and the long number lands on nobody.
  EXPECT_EQ(GLO.FECINI, DATE(4, 2, 2024));
  // The line with the long number carries the sample date, April 1, and that does not widen the
  // period either: only the accepted line of April 2 counts.
  EXPECT_EQ(GLO.FECFIN, DATE(4, 2, 2024));
  EMPLEADO_RECORD e;
  EXPECT_FALSE(employee(100000010, e));  // what a cut to 9 characters would give
  std::size_t of103 = 0;
  for (const RESUMEN_RECORD& r : records()) of103 += r.EMP.toInt() == 103;
  // Were the long number reduced to its last nine digits, 1000000103 would become 103 and give
  // this employee a second day.
  EXPECT_EQ(of103, 1u);
}

TEST_F(AttendanceResumen, APeriodThatCannotBeStoredIsBadAndSaysSo) {
  // Another station holds the company file for longer than the lock time-out.
  auto other = files::ShareLock::acquire(mapPath(files::GENERALES.name()), files::Exclusive);
  ASSERT_TRUE(other);
  run({Dia().line()});
  // The lock has to be released before GENERALES is read back below, or the test would be shut out
  // by its own lock.
  other.reset();
  EXPECT_EQ(GLO.STATUS.clip(), "BAD");
  auto b = shown();
  ASSERT_EQ(b.size(), 1u);
  EXPECT_TRUE(b[0].stop);
  EXPECT_EQ(b[0].box.text.rfind("No se pudo guardar el periodo en Generales: Al Abrir Generales. Error = ", 0), 0u);
  // The period already on file must survive the failed write.
  EXPECT_NE(dump(files::GENERALES)[0].find("FECINI=01/03/2024"), std::string::npos);
}

TEST_F(AttendanceResumen, AReadOnlyEmployeeFileFailsAtItsOpen) {
  // File permissions do not hold root back, so under that user the open would succeed and there
  // would be nothing to check.
  if (::geteuid() == 0) GTEST_SKIP() << "root writes read-only files";
  std::filesystem::permissions(dir.path / "EMPLEADO.DB", std::filesystem::perms::owner_read);
  run({Dia().line()});
  EXPECT_EQ(GLO.STATUS.clip(), "BAD");
  auto b = shown();
  ASSERT_EQ(b.size(), 1u);
  // The refusal has to come when the file is opened, before any line is processed, and not at the
  // first attempt to add an employee.
  EXPECT_NE(b[0].box.text.find("Error al abrir Empleado: .\\EMPLEADO.DB Access Denied"), std::string::npos) << b[0].box.text;
}

TEST_F(AttendanceResumen, A2011ExportInUtf8IsReadAsUtf8EvenWithoutAccentsInItsHeader) {
  GLO.VERSIONTQ = "2011";
  // The header and the first data line are plain ASCII; the only bytes that reveal the encoding
  // are in the last name. A decision based on the header alone would garble it.
  exportFile("RESUMEN.CSV", {"Empleado;Nombre;Fecha", "1001;ANA;01/04/2024", "1002;" + toUtf8("MUÑOZ"_t) + ";01/04/2024"});
  PROCESARESUMEN();
  EMPLEADO_RECORD e;
  ASSERT_TRUE(employee(1002, e));
  EXPECT_EQ(e.NOMBRES.clip(), "MUÑOZ"_t);
}

TEST_F(AttendanceResumen, HeaderOnlyLogsTheResetPeriodAndKeepsTheStoredOne) {
  run({});
  EXPECT_TRUE(records().empty());
  EXPECT_TRUE(logged("ProcesaRESUMEN,Termina,Glo:FecIni = 31/12/9999"));
  EXPECT_TRUE(logged("ProcesaRESUMEN,Termina,Glo:FecFin ="));
  // The empty period appears in the log only. Writing it to the company record would replace a
  // real period with one that starts in 9999.
  EXPECT_NE(dump(files::GENERALES)[0].find("FECINI=01/03/2024 FECFIN=15/03/2024"), std::string::npos);
}

TEST_F(AttendanceResumen, TheLogOfAPlainRun) {
  run({Dia().line()});
  // The list is compared whole, so the order counts too: settings first, then the files as they
  // open, their closing, and the period only after both tables are closed.
  std::vector<std::string> want = {
      "INICIA,,",
      ",,",
      "ProcesaRESUMEN,Inicia,",
      "ProcesaRESUMEN,Inicia,Glo:HastaBajaMins = 29",
      "ProcesaRESUMEN,Inicia,Glo:SubeDesdeMins = 31",
      "ProcesaRESUMEN,Inicia,Glo:RedondeaTiempoExtraDetalle = N",
      "ProcesaRESUMEN,Inicia,Glo:RedondeaA5MinsTEDetalle = N",
      "ProcesaRESUMEN,OpenFiles,RESUMEN.CSV = .\\Data\\RESUMEN.CSV",
      "ProcesaRESUMEN,OpenFiles,RESUMEN    = .\\RESUMEN.DB",
      "ProcesaRESUMEN,OpenFiles,EMPLEADO    = .\\EMPLEADO.DB",
      "ProcesaRESUMEN,Close Resumen,Cerró RESUMEN"_t,
      "ProcesaRESUMEN,Close EMPLEADO,Cerró EMPLEADO"_t,
      ",,Glo:Empleado = .\\EMPLEADO.DB",
      "ProcesaRESUMEN,Termina,Glo:FecIni = 01/04/2024",
      "ProcesaRESUMEN,Termina,Glo:FecFin = 01/04/2024",
      "ProcesaRESUMEN,Termina,",
      ",,",
  };
  EXPECT_EQ(logText(), want);
  EXPECT_TRUE(shown().empty());
  EXPECT_EQ(GLO.STATUS.clip(), "OK");
}

// A record holds the lines that share employee, date and schedule name, one slot a line in the
// order of the file. Further lines of the same day under another schedule name are dropped, not
// stored as a second record, as is a fourth line of the group.
TEST_F(AttendanceResumen, GroupsOfUpToThreeSlotsPerEmployeeDateAndSchedule) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    std::vector<std::string> want;  // per record: employee, day, schedule, scheduled entries
  } cases[] = {
      {"two slots",
       {dia([](Dia& d) { d.entra = "08:00"; }), dia([](Dia& d) { d.entra = "14:00"; })},
       {"1001 1/4 NORMAL 08:00 14:00 -"}},
      {"a fourth line is ignored",
       {dia([](Dia& d) { d.entra = "07:00"; }), dia([](Dia& d) { d.entra = "08:00"; }),
        dia([](Dia& d) { d.entra = "09:00"; }), dia([](Dia& d) { d.entra = "10:00"; })},
       {"1001 1/4 NORMAL 07:00 08:00 09:00"}},
      {"a changed schedule name keeps the first line only",
       {dia([](Dia& d) { d.entra = "07:00"; }), dia([](Dia& d) { d.horario = "TARDE", d.entra = "15:00"; })},
       {"1001 1/4 NORMAL 07:00 - -"}},
      {"employee 0 never gets a day record",
       {dia([](Dia& d) { d.num = "abc"; }), dia([](Dia& d) { d.num = ""; }), Dia().line()},
       {"1001 1/4 NORMAL 08:00 - -"}},
      {"interleaved employees and days",
       {Dia().line(), dia([](Dia& d) { d.num = "1002"; }), dia([](Dia& d) { d.fecha = "02/04/2024"; }),
        dia([](Dia& d) { d.num = "1002", d.fecha = "02/04/2024"; })},
       {"1001 1/4 NORMAL 08:00 - -", "1001 2/4 NORMAL 08:00 - -", "1002 1/4 NORMAL 08:00 - -",
        "1002 2/4 NORMAL 08:00 - -"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boxes->rec->clear();
    run(c.lines);
    std::vector<std::string> got;
    for (const RESUMEN_RECORD& r : records()) {
      std::string s = std::to_string(r.EMP.toInt()) + " " + std::to_string(DAY(r.FECHA)) + "/" +
                      std::to_string(MONTH(r.FECHA)) + " " + r.TIMETABLE.clip();
      // An empty slot holds 0 and prints as a dash, so a slot filled by mistake shows up in the
      // text.
      for (std::size_t k = 1; k <= 3; ++k) s += " " + (r.ENTRA[k] ? EDITTIME(r.ENTRA[k]).clip() : std::string("-"));
      got.push_back(s);
    }
    EXPECT_EQ(got, c.want);
    EXPECT_EQ(GLO.STATUS.clip(), "OK");
  }
}

// Two lines of one Saturday separate what is kept for each slot from what belongs to the day:
// department and totals are single values, while flags and times have a slot each.
TEST_F(AttendanceResumen, TheDayRecordOfAGroup) {
  ini("RedondeaTiempoExtraDetalle=S\r\n");
  run({dia([](Dia& d) {
         d.fecha = "06/04/2024";  // a Saturday
         d.finsem = "1";
         d.extra = "01:33";
         d.trabajado = "04:00";
         d.ausente = "No";
         d.real = "7.255";
       }),
       dia([](Dia& d) {
         d.fecha = "06/04/2024";
         d.finsem = "1";
         d.extra = "00:10";
         d.trabajado = "03:30";
         d.depto = "ALMACEN";
         d.cent = "";
       })});
  auto r = records();
  ASSERT_EQ(r.size(), 1u);
  const RESUMEN_RECORD& x = r[0];
  EXPECT_EQ(x.DEPTO, "ALMACEN");  // the group's last line
  EXPECT_EQ(x.FINDESEMANA[1].raw(), 0);
  // Only the first slot counts as a working day, so adding up the slots gives one day and not two.
  EXPECT_EQ(x.DIATRABAJO[1], 1);
  EXPECT_EQ(x.DIATRABAJO[2], 0);
  EXPECT_EQ(x.TIEMPOEXTRA[1], makeTime(2, 0));
  // Ten minutes lie below the lower threshold, so the second slot's overtime falls to 0:00.
  EXPECT_EQ(x.TIEMPOEXTRA[2], makeTime(0, 0));
  // The day total adds the slots after rounding: 2:00 and 0:00, where the raw 01:33 and 00:10
  // would give 1:43. The last term stands for the empty third slot.
  EXPECT_EQ(x.TTEXT, makeTime(2, 0) + makeTime(0, 0) + 0);
  EXPECT_EQ(x.TTTRAB, makeTime(4, 0) + makeTime(3, 30));
  // The column says "No", yet the day counts as an absence: only a blank means presence.
  EXPECT_EQ(x.FALTA[1], "S");
  // The value is kept with two decimals, so 7.255 is rounded up to 7.26 and not cut to 7.25.
  EXPECT_EQ(x.TIEMPOREAL[1].raw(), 726);
  // A blank flag on a line that exists stays blank, which keeps it apart from the "0" of a slot
  // without a line.
  EXPECT_EQ(x.CENT[2], " ");
  EXPECT_EQ(x.CENT[3], "0");  // an empty slot
  EXPECT_EQ(x.CSAL[3], "0");
  for (std::size_t k = 1; k <= 8; ++k) EXPECT_EQ(x.INVALIDOS[k], 0);
  // A Sunday keeps its weekend and is no working day.
  run({dia([](Dia& d) { d.fecha = "07/04/2024", d.finsem = "1"; })});
  r = records();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].FINDESEMANA[1].raw(), 1);
  EXPECT_EQ(r[0].DIATRABAJO[1], 0);
}

// The first slot's figures agree with time worked less the nine-hour schedule: 9:50 gives 0:50,
// and 9:20 gives 0:20 when the day length is 00:00. With 8:30 worked the result is negative, so
// the clock's 0:30 stays and the log says so. Arriving late or on time leaves the clock's figure
// alone.
TEST_F(AttendanceResumen, EarlyArrivalCountsAsOvertime) {
  GLO.SUMAENTRADAATE = "S";
  // Schedule 08:00-17:00 (span 9:00) unless a case says otherwise.
  struct Case {
    const char* what;
    std::string entrada, trabajado, extra, jornada, fecha, entra, sale;
    Time overtime;
    // True only for the case where the calculation gives nothing usable and the clock's overtime
    // is kept; the others must not write that log line.
    bool keptLogged;
  } cases[] = {
      {"early, no overtime, day length 00:00", "07:40", "09:20", "", "00:00", "01/04/2024", "08:00", "17:00", makeTime(0, 20), false},
      {"early, no overtime, a day length", "07:40", "09:20", "", "09:00", "01/04/2024", "08:00", "17:00", 0, false},
      {"early with the clock's overtime", "07:40", "09:50", "00:30", "09:00", "01/04/2024", "08:00", "17:00", makeTime(0, 50), false},
      {"late arrival keeps the clock's overtime", "08:15", "09:30", "00:45", "09:00", "01/04/2024", "08:00", "17:00", makeTime(0, 45), false},
      {"on time keeps the clock's overtime", "08:00", "09:50", "00:30", "09:00", "01/04/2024", "08:00", "17:00", makeTime(0, 30), false},
      {"a result of 0 or less keeps the clock's", "07:50", "08:30", "00:30", "09:00", "01/04/2024", "08:00", "17:00", makeTime(0, 30), true},
      {"a scheduled Sunday on time", "09:00", "10:00", "10:00", "09:00", "07/04/2024", "09:00", "18:00", makeTime(10, 0), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts the log anew for each case; a message kept from an earlier one would satisfy the
    // search below.
    W("INICIA", "", "", 0);
    run({dia([&c](Dia& d) {
      d.entrada = c.entrada, d.trabajado = c.trabajado, d.extra = c.extra, d.jornada = c.jornada;
      d.fecha = c.fecha, d.entra = c.entra, d.sale = c.sale;
    })});
    auto r = records();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].TIEMPOEXTRA[1], c.overtime);
    EXPECT_EQ(r[0].TTEXT, c.overtime);  // the day total agrees with the slot
    // Both fragments have to stand in the same log line, so the lines are searched one by one.
    // This local name hides the fixture's logged() from here to the end of the loop body.
    bool logged = false;
    for (const auto& l : logText())
      if (l.find("Entrada anticipada sin tiempo extra") != std::string::npos && l.find("Empleado = 1001") != std::string::npos)
        logged = true;
    EXPECT_EQ(logged, c.keptLogged);
  }

  // A later slot with overtime gets its own early minutes; the total is the sum of the slots.
  run({dia([](Dia& d) { d.entrada = "07:40", d.trabajado = "09:20", d.jornada = "00:00"; }),
       dia([](Dia& d) { d.entra = "18:00", d.entrada = "17:50", d.extra = "00:30"; })});
  auto r = records();
  ASSERT_EQ(r.size(), 1u);
  // The clock's 0:30 plus the ten minutes between 17:50 and 18:00.
  EXPECT_EQ(r[0].TIEMPOEXTRA[2], makeTime(0, 40));
  EXPECT_EQ(r[0].TTEXT, r[0].TIEMPOEXTRA[1] + r[0].TIEMPOEXTRA[2] + r[0].TIEMPOEXTRA[3]);
}

TEST_F(AttendanceResumen, EmployeesAreAddedOnceAndNamedWhenTheirNameIsANumber) {
  // Two employees are put on file beforehand: one whose name is just a number, which the import
  // may replace, and one with only a surname, which it must leave alone.
  files::OPEN(files::EMPLEADO, files::SharedAll);
  EMP = EMPLEADO_RECORD{};
  EMP.EMP = 1002;
  EMP.NOMBRES = "1002";
  files::ADD(files::EMPLEADO);
  EMP = EMPLEADO_RECORD{};
  EMP.EMP = 1003;
  EMP.NOMAPELLIDOPATERNO = "LOPEZ";
  files::ADD(files::EMPLEADO);
  files::CLOSE(files::EMPLEADO);

  // Employee 1001 comes on two dates but may be added only once. The numbers "0" and "x" both read
  // as 0 and must add nobody.
  run({Dia().line(), dia([](Dia& d) { d.fecha = "02/04/2024"; }),
       dia([](Dia& d) { d.num = "1002", d.nombre = "JUAN RUIZ"; }),
       dia([](Dia& d) { d.num = "1003", d.nombre = "OTRO NOMBRE"; }), dia([](Dia& d) { d.num = "0"; }),
       dia([](Dia& d) { d.num = "x"; })});
  EMPLEADO_RECORD e;
  ASSERT_TRUE(employee(1001, e));
  EXPECT_EQ(e.NOMBRES, "ANA PEREZ");
  EXPECT_EQ(e.NOMBRE_CORTO, "ANA PEREZ");
  EXPECT_EQ(e.DEPTO, "VENTAS");
  EXPECT_EQ(e.EMPRESA, 1);
  ASSERT_TRUE(employee(1002, e));
  EXPECT_EQ(e.NOMBRES, "JUAN RUIZ");
  ASSERT_TRUE(employee(1003, e));
  EXPECT_EQ(e.NOMAPELLIDOPATERNO, "LOPEZ");
  // A blank first name is not a number, so it is not filled in with the name from the export.
  EXPECT_TRUE(e.NOMBRES.blank());
  EXPECT_EQ(dump(files::EMPLEADO).size(), 3u);  // no employee 0
  int zero = 0;
  for (const auto& l : logText())
    if (l == "ProcesaRESUMEN,ActualizaEmpleados,Lineas con Empleado 0: no se dan de alta en EMPLEADOS") ++zero;
  // Two lines had employee 0, but the message is written once for the whole run.
  EXPECT_EQ(zero, 1);
}

// The switch changes only whom the day belongs to: RESUMEN takes 1234 from the name column, while
// EMPLEADO is still given 77 from the number column. Code that joins the two tables cannot rely on
// equal numbers here.
TEST_F(AttendanceResumen, TheNameColumnMayHoldTheNumber) {
  GLO.ENNOMBRETIENECVEEMP = "S";
  run({dia([](Dia& d) { d.num = "77", d.nombre = "1234"; })});
  auto r = records();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].EMP.toInt(), 1234);
  EMPLEADO_RECORD e;
  EXPECT_TRUE(employee(77, e));
  EXPECT_FALSE(employee(1234, e));
  // "Si" is not "S".
  GLO.ENNOMBRETIENECVEEMP = "Si";
  run({dia([](Dia& d) { d.num = "77", d.nombre = "1234"; })});
  // Reading the first record is enough, because the second run has replaced the day stored under
  // 1234.
  EXPECT_EQ(records()[0].EMP.toInt(), 77);
}

TEST_F(AttendanceResumen, MonthFirstDatesAndThePeriodInEveryCompanyRecord) {
  // Adds a second company, so that an update of the first record alone would be noticed.
  files::OPEN(files::GENERALES, files::SharedAll);
  GEN = GENERALES_RECORD{};
  GEN.EMPRESA = 2;
  files::ADD(files::GENERALES);
  files::CLOSE(files::GENERALES);
  GLO.FORMATOFECHA = "m/d/a";
  // The earliest date stands in the middle, so the period has to come from comparing the dates and
  // not from the first and last lines. With the day first, 03/29/2024 would not be a date at all.
  run({dia([](Dia& d) { d.fecha = "04/03/2024"; }), dia([](Dia& d) { d.fecha = "03/29/2024"; }),
       dia([](Dia& d) { d.fecha = "04/01/2024"; })});
  EXPECT_EQ(GLO.FECINI, DATE(3, 29, 2024));
  EXPECT_EQ(GLO.FECFIN, DATE(4, 3, 2024));
  auto g = dump(files::GENERALES);
  ASSERT_EQ(g.size(), 2u);
  for (const auto& l : g) EXPECT_NE(l.find("FECINI=29/03/2024 FECFIN=03/04/2024"), std::string::npos) << l;
}

TEST_F(AttendanceResumen, The2011LayoutReadsItsColumnsByName) {
  GLO.VERSIONTQ = "2011";
  // The columns stand in an order of their own and many are missing. The employee is quoted on one
  // line and bare on the other, and both must read as 5.
  exportFile("RESUMEN.CSV", {"Empleado;Nombre;Fecha;ENTRA;Salida;TieExt;Hora;Departamento",
                             "\"5\";luis;02/04/2024;07:00;15:00;01:00;x;caja",
                             "5;luis;02/04/2024;16:00;18:00;00:00;y;caja"});
  PROCESARESUMEN();
  auto r = records();
  ASSERT_EQ(r.size(), 1u);
  // "Hora" is read as Horario, so the two lines are two schedules of one day: the first stays.
  EXPECT_EQ(r[0].TIMETABLE, "X");
  EXPECT_EQ(r[0].ENTRA[1], makeTime(7, 0));
  // The 16:00 entry of the second line is dropped because its schedule is "y" and not "x".
  EXPECT_EQ(r[0].ENTRA[2], 0);
  EXPECT_EQ(r[0].TIEMPOEXTRA[1], makeTime(1, 0));
  EXPECT_EQ(r[0].DEPTO, "CAJA");
  EXPECT_TRUE(logged("ProcesaResumen,ChecaEncabezado,P:Horario       =   7"));
  // A column the header lacks is logged with position 0. That is no error in this layout, so the
  // run shows no box.
  EXPECT_TRUE(logged("ProcesaResumen,ChecaEncabezado,P:Consecutivo   =   0"));
  EXPECT_TRUE(shown().empty());
}

}  // namespace
}  // namespace tq
