// Steps 2 and 3: the punch export into CINOUT, and the punches into the day records' slots.
#include <gtest/gtest.h>

#include "attendance/poleo.h"
#include "common/datetext.h"
#include "tests/program/attendance_support.h"
#include "runtime/core/literal.h"

namespace tq {
namespace {

using testing::checada;
using testing::Dia;
using testing::dump;
using testing::kChecadasHeader;
using testing::kResumenHeader;

// Drives the import of day records and punches from small CSV exports, then compares what lands in
// the data files, the message boxes, the log and GLO.STATUS. run() writes both exports and
// performs steps 1 and 2; the slot-filling step is CARGACINOUT, which a test calls itself after
// run(). The reading helpers cinout(), day() and invalidos() open and close their file on each
// call, so they fit between steps. They read through the global buffers CIO and RES, overwriting
// what those held. Settings in GLO must be in place before run(), which imports under them.
class AttendanceChecadas : public testing::AttendanceEnv {
 protected:
  // Step 1 over these day lines (none: an empty RESUMEN), then step 2 over these punches.
  void run(const std::vector<std::string>& dias, const std::vector<std::string>& punches,
           const std::string& header = kChecadasHeader) {
    std::vector<std::string> r{kResumenHeader};
    r.insert(r.end(), dias.begin(), dias.end());
    exportFile("RESUMEN.CSV", r);
    PROCESARESUMEN();
    std::vector<std::string> c{header};
    c.insert(c.end(), punches.begin(), punches.end());
    exportFile("CHECADAS.CSV", c);
    // Drops the boxes of step 1, so that shown() counts and indexes only those of step 2.
    boxes->rec->clear();
    PROCESACINCOUT();
  }
  // The punches kept: "employee day time exception".
  std::vector<std::string> cinout() {
    std::vector<std::string> out;
    files::OPEN(files::CINOUT, files::SharedAll);
    files::SET(files::CINOUT);
    // SET names the file and no key, so the expected lists below follow the file's own order. The
    // loop ends at the first NEXT that sets ERRORCODE, which is how the end of the file shows.
    for (files::NEXT(files::CINOUT); ERRORCODE() == 0; files::NEXT(files::CINOUT))
      out.push_back(std::to_string(CIO.EMP.toInt()) + " " + std::to_string(DAY(CIO.FECHA)) + " " +
                    EDITTIME(CIO.HORARIO).clip() + " " + CIO.EXCEPCION.clip());
    files::CLOSE(files::CINOUT);
    return out;
  }
  // The day record of an employee and day (EMP 0 when there is none).
  RESUMEN_RECORD day(long emp, int dayOfApril) {
    files::OPEN(files::RESUMEN, files::SharedAll);
    // The whole buffer is blanked before the key fields are set, so nothing from an earlier read
    // can pass for this day's data.
    RES = RESUMEN_RECORD{};
    RES.EMP = emp;
    RES.FECHA = DATE(4, dayOfApril, 2024);
    files::GET(files::RESUMEN, RES_KEYEMPFECHA);
    // The record is copied and ERRORCODE tested before CLOSE, which is a file operation of its own
    // and may set the code again.
    RESUMEN_RECORD r = ERRORCODE() == 0 ? RES : RESUMEN_RECORD{};
    files::CLOSE(files::RESUMEN);
    return r;
  }
  // Slots 1 to 8 as text, with "-" for an empty one; index 0 is not used. A time of day carries a
  // +1, so midnight is stored as 1 and is still told apart from the empty value 0.
  std::vector<std::string> invalidos(long emp, int dayOfApril) {
    RESUMEN_RECORD r = day(emp, dayOfApril);
    std::vector<std::string> out;
    for (std::size_t k = 1; k <= 8; ++k) out.push_back(r.INVALIDOS[k] ? EDITTIME(r.INVALIDOS[k]).clip() : "-");
    return out;
  }
};

// The exception decides, and its case matters: "OK", "Repeat" and "AutoSchedule" are dropped,
// while "Ok" and "REPEAT" are kept like any other text. Of eight punches five remain. A blank
// exception leaves the trailing space in "1001 1 10:00 ".
TEST_F(AttendanceChecadas, OlderLayoutKeepsThePunchesTheCalculationDidNotUse) {
  run({Dia().line()},
      {checada("1001", "01/04/2024 07:58", "OK"), checada("1001", "01/04/2024 10:00", ""),
       checada("1001", "01/04/2024 10:05", "Repeat"), checada("1001", "01/04/2024 10:06", "AutoSchedule"),
       checada("1001", "01/04/2024 12:00", "INVALID"), checada("1001", "01/04/2024 12:01", "Ok"),
       checada("1001", "01/04/2024 12:02", "REPEAT"), checada("1001", "01/04/2024 12:03 P.M.", "x")});
  EXPECT_EQ(cinout(), (std::vector<std::string>{"1001 1 10:00 ", "1001 1 12:00 INVALID", "1001 1 12:01 Ok",
                                                "1001 1 12:02 REPEAT", "1001 1 12:03 x"}));
  EXPECT_EQ(GLO.STATUS.clip(), "OK");
  EXPECT_TRUE(shown().empty());
  // The day was in RESUMEN: nothing changed there.
  RESUMEN_RECORD r = day(1001, 1);
  // The entry is still the 08:00 from the day export; the used punch of 07:58 did not replace it.
  EXPECT_EQ(r.ENTRADA[1], makeTime(8, 0));
  EXPECT_FALSE(logged("ProcesaCInCOut,ClasificaReg,No existe y deberia existir"));
}

TEST_F(AttendanceChecadas, AnUsedPunchOnADayMissingFromResumenMakesItsDay) {
  run({}, {checada("1001", "02/04/2024 07:58", "OK"), checada("1001", "02/04/2024 17:02", "OK"),
           checada("1002", "03/04/2024 17:05", "OK", "Checa", "Checa", "\"LUIS\"")});
  // The 07:58 punch creates the day with its entry. The 17:02 punch then finds that record and
  // adds nothing to it, so the exit stays 0.
  RESUMEN_RECORD r = day(1001, 2);
  EXPECT_EQ(r.EMP.toInt(), 1001);
  EXPECT_EQ(r.ENTRADA[1], makeTime(7, 58));  // a later punch of that day finds the record
  EXPECT_EQ(r.SALIDA[1], 0);
  // A missing day can also start from its exit: 17:05 goes to SALIDA[1] and the entry stays 0.
  r = day(1002, 3);
  EXPECT_EQ(r.SALIDA[1], makeTime(17, 5));
  EXPECT_EQ(r.ENTRADA[1], 0);
  EXPECT_TRUE(logged(
      "ProcesaCInCOut,MuestraRegistro, R:Num = 1001 R:Fecha_Hora = 02/04/2024 07:58 R:NStatus = "
      "Entrada R:Excepcion = OK R:Status = Entrada"));
  EXPECT_TRUE(logged("ProcesaCInCOut,ClasificaReg,No existe y deberia existir"));
  // Employees first met here: the name as first surname, company 1.
  EXPECT_TRUE(logged("ProcesaCInCOut,ClasificaReg,no existe en clientes se da de alta al: 1002 LUIS"));
  files::OPEN(files::EMPLEADO, files::SharedAll);
  EMP = EMPLEADO_RECORD{};
  EMP.EMP = 1002;
  files::GET(files::EMPLEADO, EMP_KEYEMP);
  EXPECT_EQ(ERRORCODE(), 0);
  EXPECT_EQ(EMP.NOMAPELLIDOPATERNO, "LUIS");
  EXPECT_TRUE(EMP.NOMBRES.blank());
  EXPECT_TRUE(EMP.DEPTO.blank());
  EXPECT_EQ(EMP.EMPRESA, 1);
  files::CLOSE(files::EMPLEADO);
  // All three punches were "OK", so they made day records and employees but left nothing in
  // CINOUT.
  EXPECT_TRUE(cinout().empty());
}

// Three failures in a row on one fixture, each with its own outcome: a wrong header and a missing
// export end in "SALIR", an employee file that cannot be opened ends in "BAD".
TEST_F(AttendanceChecadas, HeaderMismatchMissingExportAndUnopenableFiles) {
  run({}, {checada("1001", "01/04/2024 10:00", "")}, "No-AC.;Nombre;Hora;Estado;Nuevo Estado;Excepcion;Operación"_t);
  auto b = shown();
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0].box.text, "Error !  Formato inválido. El sexto campo debe ser Excepción y es: Excepcion"_t);
  EXPECT_TRUE(cinout().empty());
  EXPECT_EQ(GLO.STATUS.clip(), "SALIR");  // the run stops; CINOUT keeps what it had
  EXPECT_TRUE(logged("ProcesaCInCOut,Termina,"));

  std::filesystem::remove(dir.path / "Data" / "CHECADAS.CSV");
  boxes->rec->clear();
  // Called directly, because run() would write CHECADAS.CSV again and undo the removal.
  PROCESACINCOUT();
  EXPECT_EQ(GLO.STATUS.clip(), "SALIR");
  b = shown();
  ASSERT_EQ(b.size(), 2u);
  EXPECT_EQ(b[0].box.text, "Error a al abrir CHECADAS.CSV = .\\Data\\CHECADAS.CSV File Not Found");

  // The export is put back with a valid header, so that the missing EMPLEADO is the one thing left
  // to fail.
  exportFile("CHECADAS.CSV", {kChecadasHeader});
  files::REMOVE(files::EMPLEADO);
  boxes->rec->clear();
  PROCESACINCOUT();
  EXPECT_EQ(GLO.STATUS.clip(), "BAD");
  b = shown();
  ASSERT_EQ(b.size(), 1u);
  EXPECT_NE(b[0].box.text.find("ProcesaCInCOut,OpenFiles,Error al abrir Empleado: .\\EMPLEADO.DB"), std::string::npos);
}

// Here columns are found by their header names, and only the exception "invalid" is kept, in any
// of the cases tried, stored as "INVALID". The date order is month first, so 04/01/2024 is the
// first of April. Of the three rows the 08:10 "OK" is dropped.
TEST_F(AttendanceChecadas, The2011LayoutKeepsOnlyInvalidPunches) {
  GLO.VERSIONTQ = "2011";
  GLO.FORMATOFECHA = "m/d/a";
  run({}, {"\"1001\";04/01/2024 07:58:00;invalid;Entrada", "1001;04/01/2024 08:10:00;OK;Entrada", "1001;04/01/2024 09:10:00;Invalid;Entrada;MUY LARGA OPERACION"},
      "Empleado;Hora;Excepción;Estado;Operación;Hora2"_t);
  EXPECT_EQ(cinout(), (std::vector<std::string>{"1001 1 07:58 INVALID", "1001 1 09:10 INVALID"}));
  EXPECT_TRUE(day(1001, 1).EMP.toInt() == 0);  // the 2011 layout writes no day records
  // "Hora2" is the leading part of nothing: it is shown in a stop box and logged.
  auto b = shown();
  ASSERT_EQ(b.size(), 1u);
  EXPECT_TRUE(b[0].stop);
  EXPECT_TRUE(logged("ProcesaCInCOut,ChecaEncabezado_371,Campo desconocido !!!. i# = 6 XCampo = HORA2"));
  // Logged positions count from 1, and 0 means the header has no such column.
  EXPECT_TRUE(logged("ProcesaCInCOut,ChecaEncabezado,P:Hora         =   2"));
  EXPECT_TRUE(logged("ProcesaCInCOut,ChecaEncabezado,P:NSS          =   0"));

  // Without Excepción nothing is kept; with Empleado past column 10 every punch is employee 0.
  run({}, {"1001;04/01/2024 07:58:00;INVALID"}, "Empleado;Hora;Excepcion");
  EXPECT_TRUE(cinout().empty());
  // Empleado is the twelfth column here, so the 1001 in that field is not picked up and the punch
  // is stored under 0.
  run({}, {"04/01/2024 07:58:00;INVALID;3;4;5;6;7;8;9;10;11;1001"}, "Hora;Excepción;x3;x4;x5;x6;x7;x8;x9;x10;x11;Empleado"_t);
  EXPECT_EQ(cinout(), (std::vector<std::string>{"0 1 07:58 INVALID"}));
}

TEST_F(AttendanceChecadas, PunchesFillTheEightSlotsOfTheirDay) {
  std::vector<std::string> p;
  // Ten punches, 10:00 to 19:00, for a day with eight slots: 18:00 and 19:00 find no room and are
  // left out of the expected slots.
  for (int i = 0; i < 10; ++i) p.push_back(checada("1001", "01/04/2024 1" + std::to_string(i) + ":00", ""));
  p.push_back(checada("1002", "01/04/2024 09:00", ""));
  p.push_back(checada("1001", "02/04/2024 09:30", ""));  // no day record yet
  p.push_back(checada("1001", "02/04/2024 09:40", ""));
  p.push_back(checada("1003", "01/04/2024 07:00", ""));
  p.push_back(checada("1003", "01/04/2024 08:00", ""));
  p.push_back(checada("1002", "01/04/2024 11:00", ""));  // A, B, A: starts again at slot 1
  p.push_back(checada("abc", "01/04/2024 11:00", ""));   // employee 0: kept by step 2, skipped here
  run({Dia().line(), [] {
         Dia d;
         d.num = "1002";
         return d.line(); }(), [] {
         Dia d;
         d.num = "1003";
         return d.line(); }()},
      p);
  CARGACINOUT();
  EXPECT_EQ(GLO.STATUS.clip(), "OK");
  EXPECT_EQ(invalidos(1001, 1),
            (std::vector<std::string>{"10:00", "11:00", "12:00", "13:00", "14:00", "15:00", "16:00", "17:00"}));
  // The 09:00 punch is gone: when employee 1002 comes back after 1003, slot 1 is filled anew with
  // 11:00.
  EXPECT_EQ(invalidos(1002, 1), (std::vector<std::string>{"11:00", "-", "-", "-", "-", "-", "-", "-"}));
  EXPECT_EQ(invalidos(1003, 1), (std::vector<std::string>{"07:00", "08:00", "-", "-", "-", "-", "-", "-"}));
  RESUMEN_RECORD r = day(1001, 2);
  EXPECT_EQ(r.EMP.toInt(), 1001);
  EXPECT_EQ(r.DEPTO, "VENTAS");  // the employee's department
  EXPECT_EQ(invalidos(1001, 2), (std::vector<std::string>{"09:30", "09:40", "-", "-", "-", "-", "-", "-"}));
  EXPECT_TRUE(r.TIMETABLE.blank());
  // 10 + 1 + 2 + 2 + 1 + 1 punches: loading the slots leaves CINOUT whole, including the punch of
  // employee 0.
  EXPECT_EQ(dump(files::CINOUT).size(), 17u);
  // Employee 0 is never added (it could not be found again by number).
  for (const auto& e : dump(files::EMPLEADO)) EXPECT_EQ(e.rfind("EMP=", 0), 0u) << e;
  EXPECT_TRUE(logged("CargaCInCOut,OpenFiles,RESUMEN = .\\RESUMEN.DB"));
  EXPECT_TRUE(logged("CargaCInCOut,Termina,"));
}

TEST_F(AttendanceChecadas, AfternoonPunchesInBothLayoutsAndDateOrders) {
  // Each date means the first of April in its own order; read in the other order it would give day
  // 4. For the clock, 01:30 p.m. becomes 13:30, 12:30 P.M. stays 12:30, 12:10 a.m. becomes 00:10,
  // and 13:30 without a marker is taken as it is.
  struct Case {
    bool v2011, monthFirst;
    std::string hora;
    std::string kept;  // "day time"
  } cases[] = {
      {false, false, "01/04/2024 01:30:00 p.m.", "1 13:30"},
      {false, false, "01/04/2024 01:30:00 P.M.", "1 13:30"},
      {false, true, "04/01/2024 01:30:00 p.m.", "1 13:30"},
      {false, true, "04/01/2024 01:30:00 P.M.", "1 13:30"},
      {true, false, "01/04/2024 01:30:00 p.m.", "1 13:30"},
      {true, false, "01/04/2024 01:30:00 P.M.", "1 13:30"},
      {true, true, "04/01/2024 01:30:00 p.m.", "1 13:30"},
      {true, true, "04/01/2024 12:30:00 P.M.", "1 12:30"},
      {false, false, "01/04/2024 12:10:00 a.m.", "1 00:10"},
      {true, true, "04/01/2024 13:30:00", "1 13:30"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hora + (c.v2011 ? " 2011" : " older") + (c.monthFirst ? " m/d/a" : " d/m/a"));
    GLO.VERSIONTQ = c.v2011 ? "2011" : "";
    GLO.FORMATOFECHA = c.monthFirst ? "m/d/a" : "d/m/a";
    if (c.v2011)
      run({}, {"1001;" + c.hora + ";INVALID"}, "Empleado;Hora;Excepción"_t);
    else
      run({}, {checada("1001", c.hora, "")});
    EXPECT_EQ(cinout(), (std::vector<std::string>{"1001 " + c.kept + (c.v2011 ? " INVALID" : " ")}));
  }
}

TEST_F(AttendanceChecadas, TooLongNumbersAndUnreadableDatesAreLoggedByLineAndCountedOnce) {
  for (bool v2011 : {false, true}) {
    SCOPED_TRACE(v2011 ? "2011" : "older");
    GLO.VERSIONTQ = v2011 ? "2011" : "";
    auto line = [v2011](const std::string& num, const std::string& hora) {
      return v2011 ? num + ";" + hora + ";INVALID" : checada(num, hora, "");
    };
    run({}, {line("1000000103", "01/04/2024 10:00"), line("103", "01/04/2024 10:05"), line("12345678901", "01/04/2024 10:10"), line("103", "31/02/2024 10:15")},
        v2011 ? "Empleado;Hora;Excepción"_t : kChecadasHeader);
    // Neither long number lands on employee 103.
    EXPECT_EQ(cinout(), (std::vector<std::string>{"103 1 10:05" + std::string(v2011 ? " INVALID" : " "),
                                                  "103 0 10:15" + std::string(v2011 ? " INVALID" : " ")}));
    EXPECT_TRUE(logged("ProcesaCInCOut,Lee Linea,Linea 2: el numero de empleado no cabe en 9 digitos = 1000000103"));
    EXPECT_TRUE(logged("ProcesaCInCOut,Lee Linea,Linea 4: el numero de empleado no cabe en 9 digitos = 12345678901"));
    EXPECT_TRUE(logged("ProcesaCInCOut,Lee Linea,Linea 5: fecha ilegible = 31/02/2024 10:15"));
    auto b = shown();
    // One box for each kind of problem, however many lines had it: two long numbers give "2
    // veces", one bad date "1 vez".
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[0].box.text, "Lineas con numero de empleado de mas de 9 digitos: no se procesan (2 veces; cada una está en el log)"_t);
    EXPECT_EQ(b[1].box.text, "Fechas ilegibles en CHECADAS.CSV (1 vez; cada una está en el log)"_t);
  }
}

TEST_F(AttendanceChecadas, PunchesThatCannotBeStoredGiveOneBoxForTheRun) {
  // A folder where CINOUT should be: it can be neither re-created nor opened.
  std::filesystem::create_directories(dir.path / "CINOUT.DB");
  std::vector<std::string> p;
  // The hours 10:00 to 19:00 twice over, which makes 20 attempts to store a punch.
  for (int i = 0; i < 20; ++i) p.push_back(checada("1001", "01/04/2024 1" + std::to_string(i % 10) + ":00", ""));
  run({}, p);
  // Failing to store punches does not stop the run: the status is still "OK".
  EXPECT_EQ(GLO.STATUS.clip(), "OK");
  auto b = shown();
  ASSERT_EQ(b.size(), 3u);  // cannot create, cannot open, and one for the 20 punches
  EXPECT_TRUE(b[2].stop);
  EXPECT_EQ(b[2].box.text.rfind("Error al agregar en CInOut (20 veces;", 0), 0u) << b[2].box.text;
  std::size_t lines = 0;
  // rfind with position 0 matches only at the start of the line; the comparison adds 1 for each
  // match. The log must have all 20 failures, although the user sees a single box.
  for (const auto& l : logText()) lines += l.rfind("ProcesaCInCOut,ClasificaReg,Error al agregar en CInOut. Empleado = 1001", 0) == 0;
  EXPECT_EQ(lines, 20u);
}

}  // namespace
}  // namespace tq
