// Exports that are not what the clock software writes: each one is read without a crash or a
// hang, and gives the records and log lines pinned here.
#include <gtest/gtest.h>

#include "attendance/poleo.h"
#include "attendance/exports.h"
#include "attendance/stepcommon.h"
#include "runtime/core/text.h"
#include "tests/program/attendance_support.h"
#include "runtime/core/literal.h"

namespace tq {
namespace {

using testing::checada;
using testing::Dia;
using testing::dump;
using testing::kChecadasHeader;
using testing::kResumenHeader;

// Feeds damaged, oversized and odd export files to the steps that import daily results and
// punches, on top of the shared attendance environment. A case writes raw bytes, runs the step,
// and compares the final status, the table contents and the number of stop boxes, with log lines
// as well for the daily results. Cases of one table run in the same data folder, so a refused file
// must show the records of the case before it, and reordering the cases changes what is expected.
// The line reader is also driven directly, to show that an endless line comes in bounded pieces.
class AttendanceHostile : public testing::AttendanceEnv {};

const std::string CRLF = "\r\n";
// The size has to be passed because the first byte is zero: built from the literal alone, the
// string would come out empty.
const std::string kGarbage = std::string("\x00\xFF\xFE;;\x01\x80\x9F\r\r;\"\"\";\x7F;31/02/2024;99:99;\xE9\xF1", 36);  // raw bytes: control or undefined bytes, not a text

TEST_F(AttendanceHostile, DailyResultsExports) {
  const std::string day = Dia().line();
  // The whole dump is compared, so a field that is not listed here must not turn up either. The 0
  // in CENT and CSAL marks the slots this single line leaves unused.
  const std::string wantDay =
      "EMP=1001 FECHA=01/04/2024 DEPTO=VENTAS TTTRAB=09:00:00 TIMETABLE=NORMAL ENTRA[1]=08:00:00 SALE[1]=17:00:00 "
      "ENTRADA[1]=08:00:00 SALIDA[1]=17:00:00 NORMAL[1]=1 TIEMPOREAL[1]=1 JORNADA[1]=09:00:00 CENT[1]=S CENT[2]=0 CENT[3]=0 CSAL[1]=S "
      "CSAL[2]=0 CSAL[3]=0 NDIAS[1]=1 TIEMPOTRABAJADO[1]=09:00:00 DIATRABAJO[1]=1";
  // An accented department shows whether UTF-8 input is converted on its way to the record; plain
  // ASCII would look the same either way.
  Dia almacen;
  almacen.depto = "ALMACÉN"_t;
  std::string wantAlmacen = wantDay;
  wantAlmacen.replace(wantAlmacen.find("VENTAS"), 6, "ALMACÉN"_t);
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> records;
    std::vector<std::string> logLines;  // each must be in the log
    // Also decides the expected status: any stop box means SALIR, none means OK.
    std::size_t stopBoxes;
  } cases[] = {
      {"a line longer than the record is cut there",
       kResumenHeader + CRLF + day + ";" + std::string(400, 'x') + CRLF,
       {wantDay},
       {"ProcesaRESUMEN,Lee Linea,Linea 2 de mas de 300 caracteres: se corta"},
       0},
      {"a line longer than any export line is refused",
       kResumenHeader + CRLF + day + ";" + std::string(5000, 'x') + CRLF + day + CRLF,
       {wantDay},
       {"ProcesaRESUMEN,Lee Linea,Linea 2 de mas de 4096 bytes: no se procesa"},
       0},
      {"missing fields read as empty",
       kResumenHeader + CRLF + "1001;ANA PEREZ;01/04/2024;NORMAL;08:00" + CRLF,
       {"EMP=1001 FECHA=01/04/2024 TIMETABLE=NORMAL ENTRA[1]=08:00:00 CENT[2]=0 CENT[3]=0 CSAL[2]=0 CSAL[3]=0 "
        "DIATRABAJO[1]=1"},
       {},
       0},
      {"extra fields are ignored", kResumenHeader + CRLF + day + ";mas;y mas" + CRLF, {wantDay}, {}, 0},
      {"a truncated last line", kResumenHeader + CRLF + day + CRLF + "1002;LUIS;01/04/2024;NOR", {wantDay, "EMP=1002 FECHA=01/04/2024 TIMETABLE=NOR CENT[2]=0 CENT[3]=0 CSAL[2]=0 CSAL[3]=0 DIATRABAJO[1]=1"}, {}, 0},
      {"blank lines are no days", kResumenHeader + CRLF + CRLF + day + CRLF + "   " + CRLF + CRLF, {wantDay}, {}, 0},
      {"LF-only line ends", kResumenHeader + "\n" + day + "\n", {wantDay}, {}, 0},
      {"a header only", kResumenHeader + CRLF, {}, {"ProcesaRESUMEN,Termina,Glo:FecIni = 31/12/9999"}, 0},
      {"an empty file", "", {}, {"ProcesaRESUMEN,Termina,Glo:FecIni = 31/12/9999"}, 0},
      {"binary garbage", kGarbage + "\n" + kGarbage + CRLF, {}, {"ProcesaRESUMEN,Termina,"}, 1},
      {"garbage after a good header", kResumenHeader + CRLF + kGarbage + CRLF + day + CRLF, {wantDay}, {"ProcesaRESUMEN,ActualizaEmpleados,Lineas con Empleado 0: no se dan de alta en EMPLEADOS"}, 0},
      {"a byte-order mark: UTF-8 text", "\xEF\xBB\xBF" + toUtf8(kResumenHeader) + CRLF + day + CRLF, {wantDay}, {}, 0},  // raw bytes: a UTF-8 byte-order mark
      {"UTF-8 text without a mark", toUtf8(kResumenHeader) + CRLF + toUtf8(almacen.line()) + CRLF, {wantAlmacen}, {}, 0},
      {"a header mismatch leaves RESUMEN as it was", "No-AC.;Nombre;Hora" + CRLF + CRLF, {wantAlmacen}, {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boxes->rec->clear();
    setLogPath(".\\Data\\LOGTQ.TXT");
    // Starts the log anew, so that logged() cannot find a line left by an earlier case.
    W("INICIA", "", "", 0);
    // An empty period has its start at the far end, 31/12/9999, and its end at 0. A file without
    // dated lines must log that start unchanged.
    GLO.FECINI = PERIODO_INICIO_VACIO;
    GLO.FECFIN = 0;
    rawFile("RESUMEN.CSV", c.bytes);
    PROCESARESUMEN();
    EXPECT_EQ(GLO.STATUS.clip(), c.stopBoxes ? "SALIR" : "OK");  // a header mismatch stops the run
    // For the header mismatch these are the records of the UTF-8 case just before it, which is how
    // an untouched table is told from an emptied one.
    EXPECT_EQ(dump(files::RESUMEN), c.records);
    for (const auto& l : c.logLines) EXPECT_TRUE(logged(l)) << l;
    // The closing line is expected in the stopped cases too.
    EXPECT_TRUE(logged("ProcesaRESUMEN,Termina,"));
    std::size_t stops = 0;
    for (const auto& b : shown()) stops += b.stop;
    EXPECT_EQ(stops, c.stopBoxes);
  }
}

TEST_F(AttendanceHostile, OnlyRegularFilesAreReadAsExports) {
  // An endless device would hang the run; a folder never reads.
  for (bool device : {true, false}) {
    SCOPED_TRACE(device ? "/dev/zero" : "a folder");
    auto path = dir.path / "Data" / "RESUMEN.CSV";
    // Clears what the previous pass left, since neither the link nor the folder could be created
    // over it. For a link this removes the link itself and not its target.
    std::filesystem::remove_all(path);
    if (device)
      std::filesystem::create_symlink("/dev/zero", path);
    else
      std::filesystem::create_directory(path);
    boxes->rec->clear();
    PROCESARESUMEN();
    EXPECT_EQ(GLO.STATUS.clip(), "SALIR");
    auto b = shown();
    ASSERT_EQ(b.size(), 2u);
    // Only the start of the message is compared; the reason that follows it is left open for the
    // two cases.
    EXPECT_EQ(b[0].box.text.rfind("Error a al abrir RESUMEN.CSV = .\\Data\\RESUMEN.CSV", 0), 0u) << b[0].box.text;
  }
}

// Drives the reader without the step around it, to look at the single pieces that the step would
// skip.
TEST_F(AttendanceHostile, AnEndlessLineIsReadInBoundedPiecesAndRefusedOnce) {
  // A megabyte without a line end between two good lines.
  rawFile("RESUMEN.CSV", "uno\r\n" + std::string(1 << 20, 'x') + "\r\ndos\r\n");
  // The log line expected at the end starts with this process name, which has to be set by hand
  // here.
  GLO.PROCESO = "ProcesaRESUMEN";
  files::AsciiFile csv(".\\Data\\RESUMEN.CSV", RESUMENCSV_LINEA);
  ASSERT_TRUE(openExport(csv));
  ExportReader reader(csv, RESUMENCSV_LINEA);
  std::string line;
  ASSERT_EQ(reader.next(line, 1), 0);
  EXPECT_EQ(line, "uno");
  std::int64_t pieces = 0, bytes = 0;
  for (;;) {
    ASSERT_EQ(reader.next(line, 2), 0);
    // A whole line ends the loop: once the long line is used up, the same call returns "dos" with
    // piece() false.
    if (!reader.piece()) break;
    EXPECT_LE(reader.bytes(), EXPORT_LINE_MOST + 1);  // every call ends soon: the pass sees Cancel
    // Only the first piece says so, which lets a caller count or report the refused line once
    // however many pieces follow.
    EXPECT_EQ(reader.firstPiece(), pieces == 0);
    ++pieces;
    bytes += reader.bytes();
  }
  EXPECT_EQ(line, "dos");
  // The 1048576 letters plus carriage return and line feed: nothing of the refused line is lost
  // from the count or counted twice.
  EXPECT_EQ(bytes, (1 << 20) + 2);
  // With at most 4097 bytes a piece, 1048578 bytes need at least 256 pieces, so 200 leaves some
  // room.
  EXPECT_GT(pieces, 200);
  EXPECT_EQ(reader.next(line, 4), static_cast<int>(RecordNotAvailableErr));
  csv.close();
  EXPECT_TRUE(logged("ProcesaRESUMEN,Lee Linea,Linea 2 de mas de 4096 bytes: no se procesa"));
}

// Unlike the daily results, a line whose employee reads as 0 is kept here: the garbage line
// becomes a record of its own, with its fifth, sixth and seventh fields in the status, exception
// and operation columns.
TEST_F(AttendanceHostile, PunchExports) {
  // Leaves RESUMEN without days, so the punches loaded further down have no day record to land in.
  exportFile("RESUMEN.CSV", {kResumenHeader});
  PROCESARESUMEN();
  const std::string punch = checada("1001", "01/04/2024 10:00", "");
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> records;
    std::size_t stopBoxes;
  } cases[] = {
      {"a line longer than the record", kChecadasHeader + CRLF + punch + ";" + std::string(300, 'y') + CRLF, {"EMP=1001 FECHA=01/04/2024 HORARIO=10:00:00 STATUS=Entrada NSTATUS=Entrada OPERACION=Normal"}, 0},
      {"missing fields", kChecadasHeader + CRLF + "1001;ANA;01/04/2024 10:00" + CRLF, {"EMP=1001 FECHA=01/04/2024 HORARIO=10:00:00"}, 0},
      {"binary garbage leaves CINOUT as it was", kGarbage + CRLF + kGarbage, {"EMP=1001 FECHA=01/04/2024 HORARIO=10:00:00"}, 1},
      {"garbage after a good header", kChecadasHeader + "\n" + kGarbage + "\n" + punch, {"NSTATUS=\x7F EXCEPCION=31/02/2024 OPERACION=99:99", "EMP=1001 FECHA=01/04/2024 HORARIO=10:00:00 STATUS=Entrada NSTATUS=Entrada OPERACION=Normal"}, 0},
      {"an empty file", "", {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boxes->rec->clear();
    rawFile("CHECADAS.CSV", c.bytes);
    PROCESACINCOUT();
    // Nothing in this loop resets the status, so OK after the stopped case shows that the step
    // sets it anew.
    EXPECT_EQ(GLO.STATUS.clip(), c.stopBoxes ? "SALIR" : "OK");
    EXPECT_EQ(dump(files::CINOUT), c.records);
    std::size_t stops = 0;
    for (const auto& b : shown()) stops += b.stop;
    EXPECT_EQ(stops, c.stopBoxes);
    // Loading the punches into the days must not hide a stop: SALIR from the step before is still
    // there afterwards.
    CARGACINOUT();
    EXPECT_EQ(GLO.STATUS.clip(), c.stopBoxes ? "SALIR" : "OK");
  }
}

}  // namespace
}  // namespace tq
