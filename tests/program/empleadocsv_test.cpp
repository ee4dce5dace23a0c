// The employee CSV export and the two imports, driven through the headless backend: the file
// dialog is answered with a name, every box is recorded and answered, the log read back.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "data/globals.h"
#include "box_recorder.h"
#include "catalog/empleadocsv.h"
#include "data/dictionary.h"
#include "data/globals.h"
#include "runtime/core/datetime.h"
#include "runtime/core/error.h"
#include "runtime/files/share.h"
#include "runtime/os/path.h"
#include "runtime/ui/app.h"
#include "runtime/ui/backend.h"
#include "runtime/ui/headless/headless.h"
#include "runtime/ui/thread.h"
#include "shell/log.h"
#include "runtime/core/literal.h"

namespace tq {
namespace {

using testing::TempFolder;

// Reads one file from the empleadocsv folder under the TQ_FIXTURES path fixed at build time. The
// movements test uses it; the other tests write their CSV text inline with writeFile.
std::string fixture(const std::string& name) {
  return testing::readAll(std::string(TQ_FIXTURES) + "/empleadocsv/" + name);
}

// ---- the small functions -----------------------------------------------------------------

TEST(EmpleadoCsvSplit, FieldsAreCutAtSemicolonsThenCommasOutsideQuotedValues) {
  struct Case {
    const char* line;
    std::vector<std::string> fields;  // the first fields; the rest must be empty
  };
  const Case cases[] = {
      {"\"17\";\"JUAN PEREZ\";\"\"", {"17", "JUAN PEREZ", ""}},
      // Semicolons first; the remainder after the last one is split on commas.
      {"1;PEREZ, JUAN;a,b", {"1", "PEREZ, JUAN", "a", "b"}},
      {"1,2,3", {"1", "2", "3"}},
      // A quoted value keeps its separators; a doubled quote is one; a quote elsewhere is text.
      {"\"a;b\";c", {"a;b", "c"}},
      {"1,\"PEREZ, JUAN\",\"x;y\",z", {"1", "PEREZ, JUAN", "x;y", "z"}},
      {"\"say \"\"hi\"\"\";\"\"\"\";\"a\"\";b\"", {"say \"hi\"", "\"", "a\";b"}},
      {"  \"x\" ;y", {"  \"x\" ", "y"}},
      {"\" spaced \";\"in\"side\"", {"spaced", "in\"side"}},
      {"1;in\"side;x", {"1", "in\"side", "x"}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    CsvLine l = DESGLOSALINEA(c.line);
    // Every slot is compared, not just the expected ones, so text left in a slot past the end of a
    // short line fails as well. For "1,2,3" slots 1 to 3 must match and the rest must be empty.
    for (std::size_t i = 0; i < CsvLine::FIELDS; ++i)
      EXPECT_EQ(l.field[i], i < c.fields.size() ? c.fields[i] : "") << "field " << i + 1;
  }
  CsvLine longField = DESGLOSALINEA(std::string(300, 'x') + ";y");
  EXPECT_EQ(longField.field[0], std::string(300, 'x'));  // the field it goes into cuts it
  EXPECT_EQ(longField.field[1], "y");
  // A quote that opens a value must be closed before the line ends. In the third text, "a"" opens
  // with the first quote, and the doubled quote after the a counts as one literal quote, so
  // nothing is left to close the value. An empty quoted value, as on the next line, is balanced.
  for (const char* open : {"\"", "1;\"abc;d", "\"a\"\""}) EXPECT_TRUE(DESGLOSALINEA(open).unbalanced) << open;
  EXPECT_FALSE(DESGLOSALINEA("\"a\";\"\"").unbalanced);
  std::string many;
  // The line holds 22 values, more than the slots. The twentieth still lands in field[19], and
  // lastField stops at FIELDS + 1, which tells a caller there was more than fits without saying
  // how much.
  for (int i = 1; i <= 22; ++i) many += std::to_string(i) + ";";
  CsvLine l = DESGLOSALINEA(many);
  EXPECT_EQ(l.field[19], "20");
  EXPECT_EQ(l.lastField, CsvLine::FIELDS + 1);
  EXPECT_EQ(DESGLOSALINEA("a;b;c").lastField, 3);
  // A separator at the end opens one more, empty field: "a;b;" counts 3, the same as "a;b;c".
  EXPECT_EQ(DESGLOSALINEA("a;b;").lastField, 3);
}

TEST(EmpleadoCsvSmallFunctions, ShortNamesDatesAndCleanedTexts) {
  struct Name {
    const char* in;
    const char* out;
  };
  // The short name keeps every other word, starting with the first: JUAN CARLOS PEREZ LOPEZ gives
  // words 1 and 3, and a two-word name gives only its first. Digits are dropped inside a word, so
  // "M4RIO" becomes "MRIO" and the word "123" vanishes yet still holds its place, which leaves
  // "123 JUAN" empty. Accented vowels lose the accent and runs of blanks count as one.
  for (const Name& n : {Name{"JUAN CARLOS PEREZ LOPEZ", "JUAN PEREZ"}, Name{"JUAN PEREZ LOPEZ", "JUAN LOPEZ"},
                        Name{"  juan   carlos  perez ", "JUAN PEREZ"}, Name{"123 JUAN", ""},
                        Name{"josé muñoz"_t, "JOSE"}, Name{"maría de la o"_t, "MARIA LA"},
                        Name{"M4RIO", "MRIO"}, Name{"", ""}}) {
    SCOPED_TRACE(n.in);
    EXPECT_EQ(APELLIDONOMBRE(n.in), n.out);
  }
  // Ñ is kept as a letter of its own and raised to upper case, unlike the accented vowels. The
  // result is also capped: one word of 100 letters comes back as 72.
  EXPECT_EQ(APELLIDONOMBRE("PEñA NIETO X"_t), "PEÑA X"_t);
  EXPECT_EQ(APELLIDONOMBRE(std::string(100, 'A')).size(), 72u);

  // Here an accented letter is dropped instead of reduced to its plain form: "abé" ends as "AB",
  // where the short-name function turns "josé" into "JOSE". Dashes, slashes and blanks go too, so
  // identifiers typed with separators compare equal to those typed without.
  EXPECT_EQ(SOLOLETRASYNUMEROS("pel-j 800101/abé"_t), "PELJ800101AB");
  EXPECT_EQ(RFCYCURP(" a.b "), "AB");

  struct Fecha {
    const char* text;
    Date date;
  };
  // DATE takes month, day, year, while the texts are day first: "31/12/2009" is DATE(12, 31,
  // 2009). Text that gives no real date returns 0, which the records also use for no date.
  // Two-digit years fall in either century: 09 is 2009 and 80 is 1980. Day and month need two
  // digits each, because "1/2/2010" is read as the digits 122010.
  const Fecha fechas[] = {
      {"31/12/2009", DATE(12, 31, 2009)},
      {"31-12-2009", DATE(12, 31, 2009)},
      {"311209", DATE(12, 31, 2009)},
      {"010280", DATE(2, 1, 1980)},
      {"1/2/2010", 0},  // day 12, month 20
      {"15 de Enero de 2010", DATE(1, 15, 2010)},
      {"3 DE DICIEMBRE DE 2011", DATE(12, 3, 2011)},
      {"15 DE SETIEMBRE DE 2010", DATE(1, 15, 2010)},  // SET is no month: January
      {"31 de Febrero de 2010", 0},                    // no such day, not rolled into March
      {"30/02/2010", 0},
      {"ab/cd/efgh", 0},
      {"", 0},
      {"12/2010", 0},
  };
  for (const Fecha& f : fechas) {
    SCOPED_TRACE(f.text);
    EXPECT_EQ(OBTEN_FECHA(f.text, "dd/mm/aaaa"), f.date);
  }
}

// ---- the procedures ----------------------------------------------------------------------

struct Shown {
  RequestKind kind;
  std::string text;  // a box's text, a file dialog's title
  // Copied from each request whatever its kind; the tests read it only from the file dialog's
  // entry.
  FileRequest file;
};

// Each test gets its own folder holding Data, an empty employee file and a fresh log. The usual
// path is to add records, write an ini and a CSV, call run with one of the procedures, and then
// look at the boxes it returns, the log lines, the records read by employees(), and the state left
// in GLO and response.
class EmpleadoCsv : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TQ_PWHASH_LIMITS", "min", 1);
    // The paths put in GLO below are relative, so the working folder has to be set before a file
    // is created or a log line written. buildFileNames runs after FIL and DAT have their values,
    // and files::CREATE after the Data folder exists.
    setWorkingFolder(dir.path.string());
    clearGlobals();
    GLO.STATUS = "";
    GLO.NAME = "";
    std::filesystem::create_directories(dir.path / "Data");
    GLO.FIL = ".";
    GLO.DAT = ".\\Data";
    buildFileNames();
    GLO.LOG = ".\\Data\\LOGTQ.TXT";
    setLogPath(GLO.LOG.str());
    // Writing INICIA starts the log over. Tests that run a procedure several times repeat this
    // call before each run, so that log() sees that run's lines alone.
    W("INICIA", "", "", 0);
    files::CREATE(files::EMPLEADO);
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a
    // missing employee file.
    ASSERT_EQ(ERRORCODE(), 0) << ERROR();
  }
  void TearDown() override {
    // This runs even when a test stopped at a failed ASSERT, perhaps with a procedure still
    // running or the employee file still open. Threads are closed down before the backend is taken
    // away, since they may still be using it. After a normal run() the first two calls repeat what
    // it already did.
    closeDown(std::chrono::seconds(5));
    setBackend(nullptr);
    if (files::EMPLEADO.isOpen()) files::CLOSE(files::EMPLEADO);
    setLogPath("");
  }

  void writeFile(const std::string& name, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(dir / name).parent_path());
    // Binary mode keeps the bytes as given; the line endings and encodings are part of what the
    // tests check. The temporary stream closes at the end of the statement, so the whole file is
    // on disk before a procedure opens it, and an older file of that name is replaced.
    std::ofstream(dir / name, std::ios::binary) << bytes;
  }
  // Replaces the whole ini, so a setting from an earlier case does not linger. Tests that do not
  // call it run without an ortavel.ini of their own.
  void ini(const std::string& parameters) { writeFile("ortavel.ini", "[Parameters]\r\n" + parameters); }

  // The record goes through the shared buffer EMP, which ADD stores, so the buffer is overwritten
  // by this helper. An ASSERT here returns from the helper only: the calling test goes on with its
  // failure recorded, and TearDown closes the file if it was left open.
  void add(const EMPLEADO_RECORD& r) {
    files::OPEN(files::EMPLEADO, files::Exclusive);
    ASSERT_EQ(ERRORCODE(), 0) << ERROR();
    EMP = r;
    files::ADD(files::EMPLEADO);
    ASSERT_EQ(ERRORCODE(), 0) << ERROR();
    files::CLOSE(files::EMPLEADO);
  }
  std::vector<EMPLEADO_RECORD> employees() {
    std::vector<EMPLEADO_RECORD> out;
    files::OPEN(files::EMPLEADO, files::ReadOnly | files::DenyNone);
    // EXPECT, not ASSERT, because GoogleTest's fatal checks return without a value and cannot be
    // used in a function that returns a vector.
    EXPECT_EQ(ERRORCODE(), 0) << ERROR();
    // SET puts the reading position at the start, then each NEXT fills EMP until an error code,
    // which includes the end of the file, stops the loop. EMP holds whatever was read last when
    // this returns.
    files::SET(files::EMPLEADO);
    while (files::NEXT(files::EMPLEADO), ERRORCODE() == 0) out.push_back(EMP);
    files::CLOSE(files::EMPLEADO);
    return out;
  }

  // Runs `proc` under a fresh headless backend, answering the file dialog with `file` ("Cancel"
  // cancels), message boxes with OK and stop boxes with "Ignore" (go on), until the procedure ends.
  std::vector<Shown> run(void (*proc)(), const std::string& file = "Empleado.CSV") {
    auto be = installHeadless();
    // The procedure runs on a thread of its own, because its boxes wait for an answer that this
    // thread has to give. GlobalResponse is read on the procedure's thread as soon as it returns
    // and passed over in the atomic member, which the test reads after the thread has gone.
    START([proc, this] {
      proc();
      response = GlobalResponse;
    },
          0, "TEST");
    Driver d(be);
    d.setTimeout(std::chrono::seconds(10));
    std::vector<Shown> shown;
    // Two limits keep a stuck procedure from hanging the tests: the driver waits at most 10
    // seconds on its own steps, and the loop ends after 20 seconds in all. Either way the thread
    // count check after the loop fails and prints the windows that are open.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (threadCount() > 0 && std::chrono::steady_clock::now() < deadline) {
      if (!d.idle()) break;
      std::optional<ShownWindow> box;
      // If several requests are open, the last one in the list is answered first; the next turn of
      // the loop looks again and finds the ones below it.
      for (auto& w : be->windows())
        if (w.isRequest) box = w;
      if (box) {
        // The request is copied into Shown before it is answered, since answering closes the box.
        // A file dialog has no box text, so its title is stored in the same place.
        Shown s{box->request.kind, box->request.kind == RequestKind::File ? box->request.file.title : box->request.box.text,
                box->request.file};
        shown.push_back(s);
        // A stop box gets "Ignore" so that the procedure carries on and its later steps can be
        // checked too.
        const char* reply = s.kind == RequestKind::File ? file.c_str() : s.kind == RequestKind::Stop ? "Ignore"
                                                                                                     : "OK";
        EXPECT_TRUE(d.answer(reply)) << d.error();
        continue;
      }
      // With no box open and the program idle, the procedure may be waiting on a timer, so time is
      // moved to the next one instead of being waited out. When there is no timer, a short sleep
      // lets the procedure's thread work.
      if (!advanceToNextTimer()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(threadCount(), 0) << d.listing();
    closeDown(std::chrono::seconds(5));
    setBackend(nullptr);
    return shown;
  }

  // The log after the INICIA line, dates and times masked off.
  std::vector<std::string> log() {
    // Removes the leading stamp of the form dd/dd/dd,dd:dd, so that "ExportaEMPLEADOS,Inicia," can
    // be compared whole. A line without that stamp is left as it is.
    static const std::regex stamp("^\\d\\d/\\d\\d/\\d\\d,\\d\\d:\\d\\d,");
    std::vector<std::string> out;
    for (auto& l : testing::crlfLines(testing::readAll(dir / "Data/LOGTQ.TXT")))
      out.push_back(std::regex_replace(l, stamp, ""));
    // The first line is taken to be the INICIA line and dropped without a look at it, so
    // W("INICIA", ...) must have been called before the run being checked.
    if (!out.empty()) out.erase(out.begin());
    return out;
  }
  // The whole line has to match, but neither its place nor how often it occurs is checked; tests
  // that care about order compare the vector or index into it.
  static bool has(const std::vector<std::string>& lines, const std::string& want) {
    return std::find(lines.begin(), lines.end(), want) != lines.end();
  }
  static std::vector<std::string> texts(const std::vector<Shown>& shown, RequestKind kind) {
    std::vector<std::string> out;
    for (auto& s : shown)
      if (s.kind == kind) out.push_back(s.text);
    return out;
  }

  // The stored employee that most tests start from. The values are chosen for the import rule:
  // NUMEMP and IMSS are all digits and so may be replaced, while SEXO, PUESTO, CORREO_ELECTRONICO
  // and the RFC hold text that is kept unless GrabaNoExistentes=S. The RFC is stored in three
  // parts and reads as PELJ800101AB1 when joined.
  static EMPLEADO_RECORD juan() {
    EMPLEADO_RECORD r;
    r.EMP = 17;
    r.NUMEMP = "00123";
    r.EMPRESA = 2;
    r.FECALTA = DATE(2, 1, 2010);
    r.SEXO = "M";
    r.CORREO_ELECTRONICO = "juan@example.com";
    r.NOMAPELLIDOPATERNO = "PEREZ";
    r.NOMAPELLIDOMATERNO = "LOPEZ";
    r.NOMBRES = "JUAN CARLOS";
    r.NOMBRE_CORTO = "JUAN PEREZ";
    r.DEPTO = "VENTAS";
    r.RFCINICIALES = "PELJ";
    r.RFCFECHANACIMINETO = "800101";
    r.RFCHOMOCLAVE = "AB1";
    r.CURP = "PELJ800101HDFRPN09";
    r.IMSS = "12345678901";
    r.PUESTO = "GERENTE";
    r.FOTO = "c:\\fotos\\17.jpg";
    r.SUELDO_PORHORA = Dec::parse("12.5");
    return r;
  }

  TempFolder dir;
  // Stays -1 until a procedure has returned. The tests expect 1 after a completed run and 2 after
  // an export that stopped early.
  std::atomic<LONG> response{-1};
};

// The order of these 18 names fixes the column numbers the import logs: Departamento is 13 and
// Correo 17. Changing the order breaks those expectations as well as the exported lines.
const char* const kHeader =
    "\"Empleado\";\"Nombre\";\"NombreCorto\";\"Nombres\";\"Paterno\";\"Materno\";\"Sexo\";\"RFC\";\"IMSS\";\"CURP\";"
    "\"FecAlta\";\"Empresa\";\"Departamento\";\"Puesto\";\"NumEmp\";\"Foto\";\"Correo\";\"Sueldo_PorHora\"";

TEST_F(EmpleadoCsv, TheExportWritesTheHeaderAndOneQuotedLinePerEmployee) {
  // Number 17 is added before number 5 and must come out first: the export follows the order of
  // the file, not the employee number.
  add(juan());
  EMPLEADO_RECORD ana;
  ana.EMP = 5;
  ana.NOMBRES = " ANA";  // a leading blank stays in the full name only
  ana.NOMAPELLIDOPATERNO = "RUIZ";
  add(ana);
  auto shown = run(EXPORTAEMPLEADOS);
  // The file dialog is the only request; a successful export ends without a message box.
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "Elija el archivo donde se Exportará la información de Empleados"_t);
  EXPECT_EQ(shown[0].file.folder, ".\\Data");
  EXPECT_EQ(shown[0].file.filter, "Origen|*.CSV");
  EXPECT_EQ(shown[0].file.name, "Empleado.CSV");
  EXPECT_TRUE(shown[0].file.save);
  EXPECT_EQ(std::string(kHeader).size(), 176u);
  // The full name joins given names, surname and second surname with single blanks, so ANA, who
  // has no second surname, ends with a blank: " ANA RUIZ ". A hire date of 0 is written as an
  // empty value, whereas a company or wage of 0 is written as "0".
  EXPECT_EQ(testing::readAll(dir / "Data/Empleado.CSV"),
            std::string(kHeader) + "\r\n" +
                "\"17\";\"JUAN CARLOS PEREZ LOPEZ\";\"JUAN PEREZ\";\"JUAN CARLOS\";\"PEREZ\";\"LOPEZ\";\"M\";"
                "\"PELJ800101AB1\";\"12345678901\";\"PELJ800101HDFRPN09\";\"01/02/2010\";\"2\";\"VENTAS\";\"GERENTE\";"
                "\"00123\";\"c:\\fotos\\17.jpg\";\"juan@example.com\";\"12.5\"\r\n"
                "\"5\";\" ANA RUIZ \";\"\";\"ANA\";\"RUIZ\";\"\";\"\";\"\";\"\";\"\";\"\";\"0\";\"\";\"\";\"\";\"\";\"\";\"0\"\r\n");
  EXPECT_EQ(log(), (std::vector<std::string>{",,", "ExportaEMPLEADOS,Inicia,", "ExportaEMPLEADOS,Termina,", ",,"}));
  EXPECT_EQ(GLO.NAME.str(), ".\\Data\\Empleado.CSV");
  EXPECT_EQ(response, 1);
}

TEST_F(EmpleadoCsv, AnEmptyEmployeeFileExportsTheHeaderAloneOverAnOlderFile) {
  writeFile("Data/Empleado.CSV", "old contents that must go\r\nmore\r\n");
  run(EXPORTAEMPLEADOS);
  EXPECT_EQ(testing::readAll(dir / "Data/Empleado.CSV"), std::string(kHeader) + "\r\n");
}

// Full fields, separators and quotes inside values: the export reads back into an empty
// installation field for field. The department is not imported and a new employee's short name
// is built from the names.
TEST_F(EmpleadoCsv, TheExportReadsBackWholeIntoAnEmptyInstallation) {
  EMPLEADO_RECORD full = juan();
  // The text assigned is 130 characters long: 18 up to the second backslash, 106 letters f and 6
  // at the end. The field keeps the first 126, so the value fills it completely and also carries
  // both separators and a quote.
  full.FOTO = "c:\\fotos;\"2024\",a\\" + std::string(126 - 20, 'f') + "xx.jpg";
  // Exactly 50 characters: 8 up to the @, 30 letters e and the 12 of ".example.com".
  full.CORREO_ELECTRONICO = std::string("a\"b;c,d@") + std::string(50 - 8 - 12, 'e') + ".example.com";
  full.PUESTO = "JEFA; TURNO \"B\"";
  full.NOMBRES = "ANA, MARIA \"LA\"";
  full.NOMAPELLIDOPATERNO = std::string(26, 'P');
  full.NOMAPELLIDOMATERNO = "DE; LA, \"O\"";
  full.IMSS = "12,345;678\"";
  full.NUMEMP = "\"0042\"";
  full.SUELDO_PORHORA = Dec::parse("99999.99");
  EMPLEADO_RECORD plain = juan();
  plain.EMP = 18;
  plain.FECALTA = 0;
  plain.SUELDO_PORHORA = Dec(0);
  // These guard the premise of the test. If a field's width changed, the values would no longer
  // fill it and the round trip would prove less than it claims.
  ASSERT_EQ(full.FOTO.clip().size(), 126u);
  ASSERT_EQ(full.CORREO_ELECTRONICO.clip().size(), 50u);
  add(full);
  add(plain);
  run(EXPORTAEMPLEADOS);
  const std::string csv = testing::readAll(dir / "Data/Empleado.CSV");
  // A value without separators or quotes is written as it always was.
  EXPECT_NE(csv.find("\r\n\"18\";\"JUAN CARLOS PEREZ LOPEZ\";\"JUAN PEREZ\";\"JUAN CARLOS\";\"PEREZ\";"), std::string::npos);

  // Creating the file again empties it, so both employees are new to the import, and new ones are
  // added only with GrabaNoExistentes=S.
  files::CREATE(files::EMPLEADO);
  ini("GrabaNoExistentes=S\r\n");
  W("INICIA", "", "", 0);
  run(IMPORTAEMPLEADOS);
  auto all = employees();
  ASSERT_EQ(all.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    const EMPLEADO_RECORD& want = i == 0 ? full : plain;
    const EMPLEADO_RECORD& got = all[i];
    SCOPED_TRACE(want.EMP.toInt());
    EXPECT_EQ(got.EMP.toInt(), want.EMP.toInt());
    EXPECT_EQ(got.NOMBRES.str(), want.NOMBRES.str());
    EXPECT_EQ(got.NOMAPELLIDOPATERNO.str(), want.NOMAPELLIDOPATERNO.str());
    EXPECT_EQ(got.NOMAPELLIDOMATERNO.str(), want.NOMAPELLIDOMATERNO.str());
    EXPECT_EQ(got.SEXO.str(), want.SEXO.str());
    EXPECT_EQ(got.RFC(), want.RFC());
    EXPECT_EQ(got.IMSS.str(), want.IMSS.str());
    EXPECT_EQ(got.CURP.str(), want.CURP.str());
    EXPECT_EQ(got.FECALTA, want.FECALTA);
    EXPECT_EQ(got.EMPRESA, want.EMPRESA);
    EXPECT_EQ(got.PUESTO.str(), want.PUESTO.str());
    EXPECT_EQ(got.NUMEMP.str(), want.NUMEMP.str());
    EXPECT_EQ(got.FOTO.str(), want.FOTO.str());
    EXPECT_EQ(got.CORREO_ELECTRONICO.str(), want.CORREO_ELECTRONICO.str());
    EXPECT_EQ(got.SUELDO_PORHORA.value(), want.SUELDO_PORHORA.value());
    EXPECT_TRUE(got.DEPTO.blank());
  }
  // The CSV's short name is not used for a new employee, but the one rebuilt from JUAN CARLOS
  // PEREZ LOPEZ happens to be the same text.
  EXPECT_EQ(all[1].NOMBRE_CORTO.clip(), "JUAN PEREZ");
}

TEST_F(EmpleadoCsv, TheExportStopsEarlyWithoutDataFolderDialogOrFile) {
  struct Case {
    const char* what;
    const char* answer;
    std::vector<std::string> lines;
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {"cancelled", "Cancel", {",,", "ExportaEMPLEADOS,Inicia,", "ExportaEMPLEADOS,Inicia,No se eligio archivo a procesar"}, {}},
      {"no folder", "Data\\nowhere\\x.csv", {",,", "ExportaEMPLEADOS,Inicia,"}, {"Error a al abrir EMPLEADO.CSV Path Not Found", "No continua el proceso. se detiene"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs a fresh log, because the lines are compared as a whole, and an empty STATUS,
    // because the previous case left "SALIR" there.
    W("INICIA", "", "", 0);
    GLO.STATUS = "";
    auto shown = run(EXPORTAEMPLEADOS, c.answer);
    EXPECT_EQ(log(), c.lines);
    auto messages = texts(shown, RequestKind::Message);
    ASSERT_EQ(messages.size(), c.messages.size());
    // Only the beginning is compared; the box goes on with text this test does not pin down.
    for (std::size_t i = 0; i < messages.size(); ++i) EXPECT_EQ(messages[i].substr(0, c.messages[i].size()), c.messages[i]);
    EXPECT_EQ(GLO.STATUS.str(), "SALIR");
    EXPECT_EQ(response, 2);
  }

  std::filesystem::remove_all(dir.path / "Data");
  std::filesystem::create_directories(dir.path / "logs");
  // The log lived in the folder just removed, so it is moved before the run to keep its lines
  // readable. The helper log() reads the old place only, which is why the file is read directly
  // below, stamps included.
  GLO.LOG = ".\\logs\\LOGTQ.TXT";
  setLogPath(GLO.LOG.str());
  W("INICIA", "", "", 0);
  auto shown = run(EXPORTAEMPLEADOS);
  // One stop box and no file dialog: the export looks for the Data folder before it asks for a
  // name.
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].kind, RequestKind::Stop);
  const std::string line = "ExportaEMPLEADOS,Inicia,No existe el directorio de Data en: " + dir.path.string();
  EXPECT_NE(shown[0].text.find("No existe el directorio de Data en: " + dir.path.string()), std::string::npos);
  auto lines = testing::crlfLines(testing::readAll(dir / "logs/LOGTQ.TXT"));
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_NE(lines[3].find(line), std::string::npos);
  EXPECT_NE(lines[4].find("ExportaEMPLEADOS,Inicia,Se cancela el proceso"), std::string::npos);
}

// The export's own file read back: all 18 columns recognised; for an employee on file, the names
// are always replaced, other stored texts only when blank or numeric unless GrabaNoExistentes=S.
TEST_F(EmpleadoCsv, ImportingTheExportedFileUpdatesByTheRuleAndAddsOnlyWhenAllowed) {
  // Employee 17 is on file and differs in nearly every column; employee 40 is not on file. One run
  // therefore exercises both the update rule and the adding rule.
  const std::string csv = std::string(kHeader) + "\r\n" +
                          "\"17\";\"Juan Carlos Perez Lopez\";\"JC PEREZ\";\"JUANITO\";\"PEREZ\";\"LOPEZ\";\"F\";"
                          "\"pelj-800101-xyz\";\"999\";\"CURPNUEVA\";\"03/04/2011\";\"0\";\"COMPRAS\";\"DIRECTOR\";"
                          "\"A-17\";\"c:\\otra.jpg\";\"otro@example.com\";\"20.25\"\r\n"
                          "\"40\";\"Maria de la Luz Garcia\";\"\";\"\";\"\";\"\";\"F\";\"\";\"\";\"\";\"15 de Enero de 2010\";"
                          "\"3\";\"\";\"CAJERA\";\"\";\"\";\"maria@example.com\";\"8\"\r\n";
  struct Case {
    const char* graba;
    const char* sexo;
    const char* puesto;
    const char* correo;
    const char* rfc;
    std::size_t count;
  };
  for (const Case& c : {Case{"N", "M", "GERENTE", "juan@example.com", "PELJ800101AB1", 1},
                        Case{"S", "F", "DIRECTOR", "otro@example.com", "PELJ800101XYZ", 2}}) {
    SCOPED_TRACE(c.graba);
    // The file is rebuilt for each setting, so the S case starts from the stored employee again
    // and not from what the N case wrote.
    files::CREATE(files::EMPLEADO);
    add(juan());
    ini(std::string("GrabaNoExistentes=") + c.graba + "\r\n");
    writeFile("Data/Empleado.CSV", csv);
    W("INICIA", "", "", 0);
    auto shown = run(IMPORTAEMPLEADOS);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown[0].text, "Elija el archivo a procesar");
    EXPECT_FALSE(shown[0].file.save);
    EXPECT_EQ(texts(shown, RequestKind::Message),
              (std::vector<std::string>{
                  std::string("Existen = 1 ExistenActualizados = 1 ExistenNOActualizados = 0 GrabaNoExistentes = ") + c.graba,
                  std::string("NoExisten = 1 NoExistenAgregados = ") + (c.count == 2 ? "1" : "0") +
                      " NoExistenNOAAgregados = " + (c.count == 2 ? "0" : "1") + " GrabaNoExistentes = " + c.graba}));
    auto all = employees();
    ASSERT_EQ(all.size(), c.count);
    const EMPLEADO_RECORD& e = all[0];
    EXPECT_EQ(e.EMP.toInt(), 17);
    EXPECT_EQ(e.NOMBRES.clip(), "JUANITO");  // NOMBRES wins over NOMBRE
    EXPECT_EQ(e.NOMAPELLIDOPATERNO.clip(), "PEREZ");
    EXPECT_EQ(e.NOMBRE_CORTO.clip(), "JC PEREZ");
    EXPECT_EQ(e.EMPRESA, 1);              // 0 never stays
    EXPECT_EQ(e.DEPTO.clip(), "VENTAS");  // recognised, never stored
    // "03/04/2011" is day first, 3 April. Date and wage are replaced under both settings, as are
    // the number-like NUMEMP and IMSS.
    EXPECT_EQ(e.FECALTA, DATE(4, 3, 2011));
    EXPECT_EQ(e.SUELDO_PORHORA.value(), Dec::parse("20.25"));
    EXPECT_EQ(e.NUMEMP.clip(), "A-17");  // "00123" read as a number: replaced
    EXPECT_EQ(e.IMSS.clip(), "999");
    EXPECT_EQ(e.SEXO.clip(), c.sexo);
    EXPECT_EQ(e.PUESTO.clip(), c.puesto);
    EXPECT_EQ(e.CORREO_ELECTRONICO.clip(), c.correo);
    // With S the RFC "pelj-800101-xyz" loses its dashes and is raised to upper case before it is
    // split into its parts; with N the stored one stays.
    EXPECT_EQ(e.RFC(), c.rfc);
    if (c.count == 2) {
      const EMPLEADO_RECORD& m = all[1];
      EXPECT_EQ(m.EMP.toInt(), 40);
      EXPECT_TRUE(m.NOMBRES.blank());  // the blank NOMBRES column is assigned after NOMBRE
      // The short name comes from the NOMBRE column even though the given names end up blank:
      // words 1, 3 and 5 of "Maria de la Luz Garcia".
      EXPECT_EQ(m.NOMBRE_CORTO.clip(), "MARIA LA GARCIA");
      EXPECT_EQ(m.FECALTA, DATE(1, 15, 2010));
      EXPECT_EQ(m.EMPRESA, 3);
      EXPECT_EQ(m.PUESTO.clip(), "CAJERA");
      EXPECT_EQ(m.SUELDO_PORHORA.value(), Dec(8));
    }
    auto lines = log();
    // In these lines i# is the column in the CSV and pos# the place, counted from 1, where its
    // name is found in the Campos list. SUELDO_PORHORA is column 18 and starts at character 127.
    // The date format shown is the one used when the ini does not name one.
    for (const std::string& want :
         {std::string(",,"), std::string("ImportaEMPLEADOS,Inicia,"),
          std::string("ImportaEMPLEADOS,Inicia,GrabaNoExistentes = ") + c.graba,
          std::string("ImportaEMPLEADOS,Inicia,FormatoFechaImporta = dd/mm/aa"),
          std::string("ImportaEMPLEADOS,OpenFiles,EMPLEADO.CSV = .\\Data\\Empleado.CSV"),
          std::string("ImportaEMPLEADOS,ChecaEncabezado,Campos = EMPLEADO NOMBRE PATERNO MATERNO EMPRESA DEPARTAMENTO "
                      "NOMBRES PUESTO SEXO RFC FECALTA IMSS CURP NOMBRECORTO NUMEMP FOTO CORREO SUELDO_PORHORA"),
          std::string("ImportaEMPLEADOS,ChecaEncabezado,i# = 18 pos# = 127 XCampo = SUELDO_PORHORA"),
          std::string("ImportaEMPLEADOS,ChecaEncabezado,P:Empleado     =   1"),
          std::string("ImportaEMPLEADOS,ChecaEncabezado,P:Departamento =  13"),
          std::string("ImportaEMPLEADOS,ChecaEncabezado,P:Correo       =  17"),
          std::string("ImportaEMPLEADOS,ConCadaRegistro,Ya Existe EMP:EMP = 17 EMP:Nombre = PEREZ") + std::string(21, ' ') +
              "LOPEZ" + std::string(21, ' ') + "JUAN CARLOS",
          std::string("ImportaEMPLEADOS,ConCadaRegistro,No existe EMP:EMP = 40 Maria de la Luz Garcia"),
          std::string("ObtenFecha,,Fecha = 03/04/2011 Formato = dd/mm/aa Len# = 8 Nota se recibio formato dd/mm/aa y "
                      "parece ser dd/mm/aaaa"),
          std::string("ImportaEMPLEADOS,Termina,")})
      EXPECT_TRUE(has(lines, want)) << want;
    EXPECT_EQ(lines.back(), ",,");
    EXPECT_EQ(GLO.STATUS.str(), "OK");
    EXPECT_EQ(response, 1);
  }
}

TEST_F(EmpleadoCsv, HeaderNamesMatchByTheirBeginningWhateverTheirCaseAndBlanks) {
  ini("GrabaNoExistentes=S\r\n");
  // NOM is found at character 10 of the name list, where NOMBRE begins, so column 2 is taken as
  // the name. PLEADO is found at 3, inside EMPLEADO, where no name begins; it raises no box, and
  // its value is not used. The empty fifth name does not end the search, since column 6 is still
  // recognised.
  writeFile("Data/Empleado.CSV", " empleado ;NOM;PLEADO;Fecha;;Sueldo_PorHora\r\n7;Ana Ruiz;x;y;;3.5\r\n");
  auto shown = run(IMPORTAEMPLEADOS);
  EXPECT_EQ(texts(shown, RequestKind::Message),
            (std::vector<std::string>{"Campo desconocido !!!. i# = 4 XCampo = FECHA",
                                      "NoExisten = 1 NoExistenAgregados = 1 NoExistenNOAAgregados = 0 GrabaNoExistentes = S"}));
  auto lines = log();
  for (const char* want : {"ImportaEMPLEADOS,ChecaEncabezado,i# = 1 pos# = 1 XCampo = EMPLEADO",
                           "ImportaEMPLEADOS,ChecaEncabezado,i# = 2 pos# = 10 XCampo = NOM",
                           "ImportaEMPLEADOS,ChecaEncabezado,i# = 3 pos# = 3 XCampo = PLEADO",
                           "ImportaEMPLEADOS,ChecaEncabezado,Campo desconocido !!!. i# = 4 XCampo = FECHA",
                           "ImportaEMPLEADOS,ChecaEncabezado,i# = 6 pos# = 127 XCampo = SUELDO_PORHORA",
                           "ImportaEMPLEADOS,ChecaEncabezado,P:Nombre       =   2",
                           "ImportaEMPLEADOS,ChecaEncabezado,P:FecAlta      =   0"})
    EXPECT_TRUE(has(lines, want)) << want;
  for (auto& l : lines) EXPECT_EQ(l.find("P:Sueldo"), std::string::npos) << l;  // the last name is not logged
  auto all = employees();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].NOMBRES.clip(), "Ana Ruiz");
  // "Ana Ruiz" came in as one full name and went whole into NOMBRES; having only two words, it
  // gives a short name of just the first.
  EXPECT_EQ(all[0].NOMBRE_CORTO.clip(), "ANA");
  EXPECT_EQ(all[0].SUELDO_PORHORA.value(), Dec::parse("3.5"));
}

// Files no user meant as an employee CSV: nothing crashes, nothing on file is lost, and what can
// be read is read.
TEST_F(EmpleadoCsv, HostileFilesNeitherCrashNorLoseWhatIsOnFile) {
  std::string garbage;
  // The multiplier is odd, so each run of 256 steps produces all 256 byte values once, including
  // zero, quotes, separators and line ends. The sequence is the same on every run, so a failure
  // can be repeated.
  for (int i = 0; i < 5000; ++i) garbage += static_cast<char>((i * 7919 + 13) % 256);
  // Used under the header NOMBRES;X;EMPLEADO, so the 17 is a given name here and the employee
  // number is the 99 after the 300 characters. That is why a second employee appears and number 17
  // stays as it was.
  const std::string longLine = "17;" + std::string(300, 'x') + ";99\r\n";
  struct Case {
    const char* what;
    std::string csv;
    std::size_t employees;  // on file afterwards (one was there: number 17)
    const char* nombres17;  // given names of employee 17 afterwards
    const char* sueldo17;
  };
  const Case cases[] = {
      {"empty", "", 1, "JUAN CARLOS", "12.5"},
      {"header only", std::string(kHeader) + "\r\n", 1, "JUAN CARLOS", "12.5"},
      {"garbage", garbage, 1, "JUAN CARLOS", "12.5"},
      {"data as header", "17;PEPE\r\n18;LUIS\r\n", 1, "JUAN CARLOS", "12.5"},
      {"commas and a BOM, UTF-8",
       "\xEF\xBB\xBF"                                                  // raw bytes: a UTF-8 byte-order mark
       "Empleado,Nombres,Sueldo_PorHora\r\n17,Jos\xC3\xA9,\"7\"\r\n",  // raw bytes: UTF-8, as it stands outside the program
       1, "José"_t, "7"},
      {"LF only, missing and extra columns", "EMPLEADO;NOMBRES;PATERNO\n17;PEDRO\n18;A;B;C;D;E;F\n", 2, "PEDRO", "12.5"},
      // A long line is read whole; a wage its field cannot hold leaves the stored one.
      {"long line", "EMPLEADO;NOMBRES;SUELDO_PORHORA\r\n" + std::string("17;ANA;") + std::string(240, '9') + "\r\n", 1,
       "ANA", "12.5"},
      {"over-long numbers", "EMPLEADO;NOMBRES;SUELDO_PORHORA\r\n17;ANA;123456789\r\n1234567890;X;1\r\n", 1, "ANA",
       "12.5"},
      {"number after a long field", "NOMBRES;X;EMPLEADO\r\n" + longLine, 2, "JUAN CARLOS", "12.5"},
      {"quotes inside", "EMPLEADO;NOMBRES\r\n\"17\";\"JUAN \"EL\" CARLOS\"\r\n", 1, "JUAN \"EL\" CARLOS", "12.5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    files::CREATE(files::EMPLEADO);
    add(juan());
    ini("GrabaNoExistentes=S\r\n");
    writeFile("Data/Empleado.CSV", c.csv);
    W("INICIA", "", "", 0);
    run(IMPORTAEMPLEADOS);
    auto all = employees();
    EXPECT_EQ(all.size(), c.employees);
    // Employee 17 is looked up by number because this table checks what became of that record, not
    // where it stands in the list.
    auto it = std::find_if(all.begin(), all.end(), [](auto& e) { return e.EMP.toInt() == 17; });
    ASSERT_NE(it, all.end());
    EXPECT_EQ(it->NOMBRES.clip(), c.nombres17);
    EXPECT_EQ(it->SUELDO_PORHORA.value(), Dec::parse(c.sueldo17));
    EXPECT_EQ(it->PUESTO.clip(), "GERENTE");
    // The closing separator line is the last one logged in every case, which shows that the import
    // reached its normal end.
    EXPECT_EQ(log().back(), ",,");
  }
}

TEST_F(EmpleadoCsv, EachNewEmployeeGetsItsShortNameFromTheNamesAndACompany) {
  ini("GrabaNoExistentes=S\r\n");
  // The NOMBRECORTO cell is passed over for a new employee: the short name is built from "Luis
  // Diaz Soto", words 1 and 3. An existing employee does take the cell, as the import of the
  // exported file shows. Company 0 becomes 1.
  writeFile("Data/Empleado.CSV", "EMPLEADO;NOMBRES;PATERNO;MATERNO;NOMBRECORTO;EMPRESA\r\n9;Luis;Diaz;Soto;IGNORADO;0\r\n");
  run(IMPORTAEMPLEADOS);
  auto all = employees();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].NOMBRE_CORTO.clip(), "LUIS SOTO");
  EXPECT_EQ(all[0].EMPRESA, 1);
  EXPECT_TRUE(has(log(), "ImportaEMPLEADOS,ConCadaRegistro,No existe EMP:EMP = 9 Luis Diaz Soto"));
}

// Lines an import cannot take whole are refused and counted, cells it cannot read leave what is
// stored, and the file's text is read in the encoding it is in. Employee 17 is on file.
TEST_F(EmpleadoCsv, RefusedLinesUnreadableCellsAndEncodings) {
  const std::string refused = "ImportaEMPLEADOS,ConCadaRegistro,Linea rechazada, no se graba: ";
  const std::string kept = "ImportaEMPLEADOS,ConCadaRegistro,Valor que no se puede leer, se conserva el guardado: ";
  struct Case {
    const char* what;
    std::string csv;
    std::vector<std::string> employees;  // number|given names|surname|hire date|wage|company
    std::vector<std::string> logged;     // among the log lines
    std::vector<std::string> boxes;      // the closing boxes
  };
  const std::string h = std::to_string(DATE(2, 1, 2010));  // the stored hire date
  const std::string juan17 = "17|JUAN CARLOS|PEREZ|" + h + "|12.5|2";
  const std::string refused2 = "Lineas rechazadas, no se grabaron = 2 (el log dice por que)";
  // Two cases need telling apart. A line too short to reach a column leaves the stored value
  // alone, while a cell that is present but blank clears it: the date and wage become 0 and the
  // company becomes 1. An unreadable cell behaves like the first for an employee on file. An empty
  // line is logged but not counted among the refused ones. A number such as 17.0 is accepted as
  // whole; 101.6 is refused.
  const Case cases[] = {
      {"short line", "EMPLEADO;NOMBRES;PATERNO;FECALTA;SUELDO_PORHORA;EMPRESA\r\n17;PEDRO\r\n", {"17|PEDRO|PEREZ|" + h + "|12.5|2"}, {}, {}},
      {"number 0, blank number, blank line", "EMPLEADO;NOMBRES\r\n0;CERO\r\n;VACIO\r\n\r\n", {juan17}, {refused + "numero de empleado 0. Linea# = 2", refused + "sin numero de empleado (EMPLEADO = 0). Linea# = 3", "ImportaEMPLEADOS,ConCadaRegistro,Linea vacia, no se procesa. Linea# = 4"}, {refused2}},
      {"not a whole number, too long", "EMPLEADO;NOMBRES\r\n101.6;X\r\n1000000017;Y\r\n17.0;JOSE\r\n", {"17|JOSE|PEREZ|" + h + "|12.5|2"}, {refused + "numero de empleado que no es un entero de hasta 9 cifras: EMPLEADO = 101.6. Linea# = 2", refused + "numero de empleado que no es un entero de hasta 9 cifras: EMPLEADO = 1000000017. Linea# = 3"}, {}},
      {"unbalanced quotes", "EMPLEADO;NOMBRES\r\n\"17;ANA\r\n18;\"BETO\r\n", {juan17}, {refused + "comillas sin cerrar. Linea# = 2", refused + "comillas sin cerrar. Linea# = 3"}, {refused2}},
      {"UTF-8 without a mark", "EMPLEADO;NOMBRES\r\n17;JOS\xC3\x89 \xC3\x91O\xC3\x91O\r\n", {"17|JOSÉ ÑOÑO|PEREZ|"_t + h + "|12.5|2"}, {}, {}},  // raw bytes: UTF-8, as it stands outside the program
      {"UTF-8 with a mark",
       "\xEF\xBB\xBF"                             // raw bytes: a UTF-8 byte-order mark
       "EMPLEADO;NOMBRES\r\n17;JOS\xC3\x89\r\n",  // raw bytes: UTF-8, as it stands outside the program
       {"17|JOSÉ|PEREZ|"_t + h + "|12.5|2"},
       {},
       {}},
      {"Windows-1252", "EMPLEADO;NOMBRES\r\n17;JOSÉ Ã\r\n"_t, {"17|JOSÉ Ã|PEREZ|"_t + h + "|12.5|2"}, {}, {}},
      {"CR only", "EMPLEADO;NOMBRES\r17;ANA\r18;LUIS\r", {"17|ANA|PEREZ|" + h + "|12.5|2", "18|LUIS||0|0|1"}, {}, {}},
      {"unreadable cells", "EMPLEADO;FECALTA;SUELDO_PORHORA;EMPRESA\r\n17;31/02/2024;12,50;x\r\n19;abc;abc;1\r\n", {juan17, "19|||0|0|1"}, {kept + "FECALTA = 31/02/2024 Linea# = 2", kept + "SUELDO_PORHORA = 12,50 Linea# = 2", kept + "EMPRESA = x Linea# = 2", "ImportaEMPLEADOS,ConCadaRegistro,Valor que no se puede leer, queda vacio: FECALTA = abc Linea# = 3"}, {}},
      {"blank cells", "EMPLEADO;FECALTA;SUELDO_PORHORA;EMPRESA\r\n17;;;\r\n", {"17|JUAN CARLOS|PEREZ|0|0|1"}, {}, {}},
      {"no employee column", "NOMBRES;PATERNO\r\nANA;B\r\n", {juan17}, {}, {"No se proceso ningun empleado: el encabezado no tiene la columna EMPLEADO"}},
      {"header alone", "EMPLEADO\r\n", {juan17}, {}, {"No se proceso ningun empleado: el archivo no tiene lineas despues del encabezado"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    files::CREATE(files::EMPLEADO);
    add(juan());
    ini("GrabaNoExistentes=S\r\n");
    writeFile("Data/Empleado.CSV", c.csv);
    W("INICIA", "", "", 0);
    auto shown = run(IMPORTAEMPLEADOS);
    // Each record is flattened to one text so that a mismatch prints the whole employee, and
    // comparing the vectors also catches a missing, extra or reordered one.
    std::vector<std::string> got;
    for (const EMPLEADO_RECORD& e : employees())
      got.push_back(std::to_string(e.EMP.toInt()) + "|" + e.NOMBRES.clip() + "|" + e.NOMAPELLIDOPATERNO.clip() + "|" +
                    std::to_string(e.FECALTA) + "|" + e.SUELDO_PORHORA.value().str() + "|" + std::to_string(e.EMPRESA));
    EXPECT_EQ(got, c.employees);
    const auto lines = log();
    // Only the listed lines and boxes are looked for; a case with empty lists checks the stored
    // records alone.
    for (const std::string& l : c.logged) EXPECT_TRUE(has(lines, l)) << l;
    const auto boxes = texts(shown, RequestKind::Message);
    for (const std::string& b : c.boxes) EXPECT_TRUE(has(boxes, b)) << b;
  }
}

TEST_F(EmpleadoCsv, AnEmployeeFileHeldElsewhereMakesEveryWriteFailAndIsLeftOpen) {
  add(juan());
  ini("GrabaNoExistentes=S\r\n");
  writeFile("Data/Empleado.CSV", "EMPLEADO;NOMBRES\r\n17;OTRO\r\n18;NUEVO\r\n");
  // The test keeps the file open during the import, so the import's own open fails. It reports
  // this in one stop box, which run() answers with "Ignore", and goes on through the lines.
  files::OPEN(files::EMPLEADO, files::SharedAll);  // a list on another thread
  ASSERT_EQ(ERRORCODE(), 0);
  auto shown = run(IMPORTAEMPLEADOS);
  auto stops = texts(shown, RequestKind::Stop);
  ASSERT_EQ(stops.size(), 1u);
  EXPECT_EQ(stops[0].rfind("Error al abrir Empleado: ", 0), 0u) << stops[0];
  // The import must not close a file it did not open itself, or the other user would lose it. The
  // test then closes it, because employees() has to open it anew.
  EXPECT_TRUE(files::EMPLEADO.isOpen());
  files::CLOSE(files::EMPLEADO);
  auto lines = log();
  int failed = 0;
  // The prefix is matched at position 0, and each match adds 1. Both lines fail, 17 included:
  // without access to the file it cannot be found, so it counts as not existing and goes the way
  // of a new employee.
  for (auto& l : lines) failed += l.rfind("ImportaEMPLEADOS,ConCadaRegistro,Error al Agregar en Empleado EMP:EMP = ", 0) == 0;
  EXPECT_EQ(failed, 2);
  auto all = employees();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].NOMBRES.clip(), "JUAN CARLOS");
  EXPECT_EQ(texts(shown, RequestKind::Message).back(),
            "NoExisten = 2 NoExistenAgregados = 0 NoExistenNOAAgregados = 2 GrabaNoExistentes = S");
}

TEST_F(EmpleadoCsv, TheImportEndsEarlyWithoutDataFolderDialogOrFile) {
  // Cancelled and unreadable: the closing still runs.
  struct Case {
    const char* answer;
    std::vector<std::string> messages;
    const char* line;
  };
  for (const Case& c : {Case{"Cancel", {}, "ImportaEMPLEADOS,OpenFiles,No se eligio archivo a procesar"},
                        Case{"NoSuch.CSV", {"Error a al abrir EMPLEADO.CSV File Not Found", "No continua el proceso. se detiene"}, "ImportaEMPLEADOS,OpenFiles,File Not Found"}}) {
    SCOPED_TRACE(c.answer);
    W("INICIA", "", "", 0);
    auto shown = run(IMPORTAEMPLEADOS, c.answer);
    EXPECT_EQ(texts(shown, RequestKind::Message), c.messages);
    auto lines = log();
    EXPECT_TRUE(has(lines, c.line));
    ASSERT_GE(lines.size(), 2u);
    // Unlike the export, an import that ends early still logs its Termina line, followed by the
    // closing ",,".
    EXPECT_EQ(lines[lines.size() - 2], "ImportaEMPLEADOS,Termina,");
    EXPECT_EQ(GLO.STATUS.str(), "SALIR");
  }
  // Without the Data folder the import shows a single box naming the missing path and does not get
  // as far as the file dialog.
  std::filesystem::remove_all(dir.path / "Data");
  std::filesystem::create_directories(dir.path / "logs");
  GLO.LOG = ".\\logs\\LOGTQ.TXT";
  setLogPath(GLO.LOG.str());
  auto shown = run(IMPORTAEMPLEADOS);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "No existe el directorio de Data. " + dir.path.string() + "/Data");
}

TEST_F(EmpleadoCsv, TheMovementsImportTakesOnlyTheNumber) {
  add(juan());
  ini("GrabaNoExistentes=S\r\n");
  writeFile("Data/Empleado.CSV", fixture("movimientos.csv"));
  auto shown = run(IMPORTAMOVIMIENTOS);
  // This import's name list ends at CORREO, so the wage column, known to the employee import, is
  // reported here as unknown and its values are not taken.
  EXPECT_EQ(texts(shown, RequestKind::Message),
            (std::vector<std::string>{"Campo desconocido !!!. i# = 3 XCampo = SUELDO_PORHORA",
                                      "Existen = 1 ExistenActualizados = 1 ExistenNOActualizados = 0 GrabaNoExistentes = S",
                                      "NoExisten = 1 NoExistenAgregados = 1 NoExistenNOAAgregados = 0 GrabaNoExistentes = S"}));
  auto all = employees();
  ASSERT_EQ(all.size(), 2u);
  // Column 1 is recognised as NOMBRES, yet its value is not stored: the existing employee keeps
  // its names and still counts as updated.
  EXPECT_EQ(all[0].NOMBRES.clip(), "JUAN CARLOS");  // written back unchanged
  EXPECT_EQ(all[0].SUELDO_PORHORA.value(), Dec::parse("12.5"));
  EXPECT_EQ(all[1].EMP.toInt(), 41);
  EXPECT_TRUE(all[1].NOMBRES.blank());
  // A new employee gets nothing but its number here. The company stays 0, where the employee
  // import would have made it 1.
  EXPECT_EQ(all[1].EMPRESA, 0);
  auto lines = log();
  EXPECT_TRUE(has(lines,
                  "ImportaEMPLEADOS,ChecaEncabezado,Campos = EMPLEADO NOMBRE PATERNO MATERNO EMPRESA DEPARTAMENTO "
                  "NOMBRES PUESTO SEXO RFC FECALTA IMSS CURP NOMBRECORTO NUMEMP FOTO CORREO"));
  EXPECT_TRUE(has(lines, "ImportaEMPLEADOS,ChecaEncabezado,P:Empleado     =   2"));
  EXPECT_TRUE(has(lines, "ImportaEMPLEADOS,ConCadaRegistro,No existe EMP:EMP = 41"));
  EXPECT_TRUE(has(lines, "ImportaEMPLEADOS,ChecaEncabezado,i# = 1 pos# = 54 XCampo = NOMBRES"));
  // The prefix covers P:Nombre, P:Nombres and P:NombreCorto alike: none of their positions may be
  // logged by this import.
  for (auto& l : lines) EXPECT_EQ(l.find("ChecaEncabezado,P:Nombre"), std::string::npos) << l;
}

}  // namespace
}  // namespace tq
