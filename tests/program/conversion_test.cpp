// The employee file conversion, end to end through MAIN: an employee file of the previous layout
// at start-up is backed up, moved to the previous layout's name and copied into a new file, the
// program ends, and the next start opens the converted file.
#include <gtest/gtest.h>

#include <sodium.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "box_recorder.h"
#include "data/dictionary.h"
#include "data/globals.h"
#include "runtime/core/datetime.h"
#include "runtime/core/error.h"
#include "runtime/files/seal.h"
#include "runtime/files/share.h"
#include "runtime/os/clock.h"
#include "runtime/os/path.h"
#include "runtime/ui/app.h"
#include "runtime/ui/backend.h"
#include "runtime/ui/headless/headless.h"
#include "runtime/ui/thread.h"
#include "shell/log.h"
#include "shell/main.h"
#include "runtime/core/literal.h"

namespace tq {
namespace {

using testing::TempFolder;

// Employee files of the previous layout are written under the name the program opens, MAIN is run
// as a user would run it, and the files, boxes and log it leaves are examined. makeOld() prepares
// a file, start() plays one whole program run, and oldNumbers() and log() read the results. A
// conversion takes two runs: the first converts and ends, the second opens the result. File names
// live in globals that some helpers change for a moment, so each of them calls names() before it
// returns.
const Time kNow = makeTime(12, 34, 56, 78);  // the backups' stamp: 4529679

// The fields in which the rows of a test differ; makeOld() gives all other fields the same value
// in every row. The wages are whole numbers here and decimals in the new layout.
struct Old {
  long emp;
  const char* paterno;
  LONG diario;
  LONG mensual;
};

class Conversion : public ::testing::Test {
 protected:
  void SetUp() override {
    // libsodium gives a negative value when it cannot start. The sealed files cannot be made then,
    // so the test is skipped, not failed.
    if (sodium_init() < 0) GTEST_SKIP();
    setenv("TQ_PWHASH_LIMITS", "min", 1);
    // The lowest cost libsodium allows for deriving a key from a password. With normal limits each
    // new file would take much longer to create.
    files::setNewFileLimits(crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN);
    setWorkingFolder(dir.path.string());
    // The time counts hundredths of a second from midnight, starting at 1: 12:34:56.78 is 4529678
    // + 1 = 4529679. That number ends each backup's name, so the clock must stand still for the
    // tests to know it.
    setFixedClock(DATE(6, 3, 2024), kNow);
    clearGlobals();
    std::filesystem::create_directories(dir.path / "Data");
    // The file names must be built after the globals are cleared and before the first CREATE uses
    // them.
    names();
    // Start-up needs the company's record to reach the main window, so one row is stored in
    // advance.
    files::CREATE(files::GENERALES);
    ASSERT_EQ(ERRORCODE(), 0) << ERROR();
    files::OPEN(files::GENERALES, files::Exclusive);
    GEN = GENERALES_RECORD{};
    GEN.EMPRESA = 1;
    GEN.RAZONSOCIAL = "EMPRESA DEMO";
    files::ADD(files::GENERALES);
    // Opened for exclusive use above, so it has to be closed before MAIN can open it.
    files::CLOSE(files::GENERALES);
  }
  void TearDown() override {
    // Comes first: threads left over from a failed test must be gone before the backend and the
    // globals they use.
    closeDown(std::chrono::seconds(5));
    setBackend(nullptr);
    resetClock();
    clearGlobals();
    setLogPath("");
  }
  // Builds every file name again from the folder in GLO.FIL, which also undoes a name put into
  // GLO.EMPLEADO0.
  static void names() {
    GLO.FIL = ".";
    buildFileNames();
  }

  // A file of the previous layout under `name` (".\EMPLEADO.DB" is what start-up converts).
  void makeOld(const std::string& name, const std::vector<Old>& rows) {
    // The previous layout is tied to this global name. Pointing it at another file writes the old
    // layout there, even under the name of the current employee file.
    GLO.EMPLEADO0 = name;
    files::CREATE(files::EMPLEADO0);
    ASSERT_EQ(ERRORCODE(), 0) << ERROR();
    files::OPEN(files::EMPLEADO0, files::Exclusive);
    for (const Old& o : rows) {
      // Cleared for each row, so fields not set below are blank or 0 in every one.
      EMP0 = EMPLEADO0_RECORD{};
      EMP0.EMP = o.emp;
      EMP0.NUMEMP = "N" + std::to_string(o.emp);
      EMP0.EMPRESA = 3;
      EMP0.FECALTA = DATE(1, 2, 2003);
      EMP0.SEXO = "F";
      EMP0.STATUS = "Nor";
      EMP0.CORREO_ELECTRONICO = "a@b.mx";
      EMP0.ENVIAR_CORREO = 1;
      EMP0.NOMAPELLIDOPATERNO = o.paterno;
      EMP0.NOMAPELLIDOMATERNO = "SOTO";
      EMP0.NOMBRES = "ANA";
      EMP0.NOMBRE_CORTO = "ANA SOTO";
      EMP0.DEPTO = "VENTAS";
      EMP0.RFCINICIALES = "SOAA";
      EMP0.RFCFECHANACIMINETO = "800101";
      EMP0.RFCHOMOCLAVE = "XY1";
      EMP0.CURP = "CURP" + std::to_string(o.emp);
      EMP0.IMSS = "IMSS";
      EMP0.PUESTO = "CAJERA";
      EMP0.FOTO = "c:\\f.jpg";
      EMP0.SUELDO_DIARO = o.diario;
      EMP0.SUELDO_MENSUAL = o.mensual;
      // This and the next four fields are spares and array elements, set to values that are easy
      // to recognise so that a shifted or skipped field shows after the copy.
      EMP0.X3 = "libre";
      EMP0.F2 = DATE(5, 6, 2007);
      EMP0.N4 = -12;
      EMP0.NUMFALTAS[2] = 4;
      EMP0.TOTTIEMPOEXTRA[3] = makeTime(2, 30);
      files::ADD(files::EMPLEADO0);
      ASSERT_EQ(ERRORCODE(), 0) << ERROR();
    }
    files::CLOSE(files::EMPLEADO0);
    // Without this the next program run would look for the previous-layout file under the borrowed
    // name.
    names();
  }
  // Lists the employee numbers of an old-layout file under any name. EXPECT is used because a
  // fatal assertion cannot stand in a function that returns a value.
  std::vector<long> oldNumbers(const std::string& name) {
    GLO.EMPLEADO0 = name;
    std::vector<long> out;
    files::OPEN(files::EMPLEADO0, files::ReadOnly | files::DenyNone);
    EXPECT_EQ(ERRORCODE(), 0) << name << ": " << ERROR();
    // SET on the file, not on a key, reads in the order the records were added, so 17, 3, 40 comes
    // back as written.
    files::SET(files::EMPLEADO0);
    while (files::NEXT(files::EMPLEADO0), ERRORCODE() == 0) out.push_back(static_cast<long>(EMP0.EMP.toInt()));
    files::CLOSE(files::EMPLEADO0);
    names();
    return out;
  }

  // Starts MAIN and plays the user until it ends: stop boxes go on ("Ignore"), message boxes are
  // answered OK, the attendance run's question No, and the frame is left through SALIDA.
  std::vector<std::string> start(bool* sawFrame = nullptr) {
    // A new program starts with blank globals; nothing of the run before may help it.
    clearGlobals();
    auto be = installHeadless();
    START(MAIN, 0, "MAIN");
    Driver d(be);
    d.setTimeout(std::chrono::seconds(10));
    std::vector<std::string> shown;
    if (sawFrame) *sawFrame = false;
    // Two limits: each driver step may take 10 seconds and the whole run 30, so a run that never
    // ends fails and does not hang.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (threadCount() > 0 && std::chrono::steady_clock::now() < deadline) {
      // Windows are looked at only while the program waits for input, otherwise a box could be
      // missed as it opens.
      if (!d.idle()) break;
      std::optional<ShownWindow> box;
      // If several boxes are up, the last in the list is taken.
      for (auto& w : be->windows())
        if (w.isRequest) box = w;
      // Boxes go before windows. After an answer the loop starts over, because the answer may
      // bring up anything.
      if (box) {
        shown.push_back(box->request.box.text);
        EXPECT_TRUE(d.answer(box->request.kind == RequestKind::Stop ? "Ignore" : "OK")) << d.error();
        continue;
      }
      // The star matches the rest of the title.
      if (d.find("¿Procesar*"_t)) {
        EXPECT_TRUE(d.press("¿Procesar*"_t, "No")) << d.error();
        continue;
      }
      if (d.find("Cronalda")) {
        if (sawFrame) *sawFrame = true;
        EXPECT_TRUE(d.press("Cronalda", "SALIDA")) << d.error();
        continue;
      }
      // The clock is fixed, so timers do not run out by themselves. The next one is brought
      // forward, or, when there is none, the loop gives the other threads a moment.
      if (!advanceToNextTimer()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Not fatal, so the closing steps below run even when the program did not end.
    EXPECT_EQ(threadCount(), 0) << d.listing();
    closeDown(std::chrono::seconds(5));
    setBackend(nullptr);
    // MAIN has left its own values in the globals. The names are built again for the file checks
    // that follow.
    names();
    return shown;
  }
  // Cuts the date and time, such as "03/06/24,12:34,", from the front of each line. A line without
  // them is kept whole.
  std::vector<std::string> log() {
    static const std::regex stamp("^\\d\\d/\\d\\d/\\d\\d,\\d\\d:\\d\\d,");
    std::vector<std::string> out;
    for (auto& l : testing::crlfLines(testing::readAll(dir / "Data/LOGTQ.TXT"))) out.push_back(std::regex_replace(l, stamp, ""));
    return out;
  }
  static bool has(const std::vector<std::string>& lines, const std::string& want) {
    return std::find(lines.begin(), lines.end(), want) != lines.end();
  }

  TempFolder dir;
};

TEST_F(Conversion, AnOldEmployeeFileIsBackedUpConvertedAndOpenedByTheNextStart) {
  // 150000 is more than the new monthly wage can hold, 99999 just fits, and -5 checks that the
  // sign survives. The numbers are out of order to tell record order from key order later.
  makeOld(".\\EMPLEADO.DB", {{17, "PEREZ", 250, 7500}, {3, "ABAD", 0, 150000}, {40, "ZETA", -5, 99999}});
  auto shown = start();
  // Exactly these two boxes: the notice before the conversion and the one after it.
  EXPECT_EQ(shown, (std::vector<std::string>{"Convertir de versión anterior a nueva"_t, "Regresa de convertir"}));
  auto lines = log();
  // There was no earlier previous-layout file to delete. That is logged and does not stop the
  // conversion.
  EXPECT_TRUE(has(lines, "Main,ConvierteANuevaVersion,Error al BORRAR empleado0. Errorcode = 2File Not Found"));
  EXPECT_TRUE(has(lines, "ConvertEmpleado,,Sueldo fuera de rango, se deja en 0: EMP:EMP = 3 SUELDO_MENSUAL = 150000"));
  // A start that goes on logs the company's name, so its absence shows that the program ended
  // after converting.
  for (auto& l : lines) EXPECT_EQ(l.find("RazonSocial"), std::string::npos) << "start-up went on: " << l;

  // The backup of the employee file; the previous-layout file had none to make.
  EXPECT_EQ(oldNumbers(".\\EMPLEADO.DB4529679"), (std::vector<long>{17, 3, 40}));
  // No backup of a file that did not exist.
  EXPECT_FALSE(fileExists(".\\EMPLEADO0.DB4529679"));
  // The data the new file was copied from stays under the previous layout's name.
  EXPECT_EQ(oldNumbers(".\\EMPLEADO0.DB"), (std::vector<long>{17, 3, 40}));

  files::OPEN(files::EMPLEADO, files::SharedRead);
  ASSERT_EQ(ERRORCODE(), 0) << ERROR();
  EXPECT_EQ(files::RECORDS(files::EMPLEADO), 3);
  EMP = EMPLEADO_RECORD{};
  EMP.EMP = 17;
  // Found by number and not by position, which only works if the keys of the new file were built.
  files::GET(files::EMPLEADO, EMP_KEYEMP);  // the keys are built
  ASSERT_EQ(ERRORCODE(), 0) << ERROR();
  EXPECT_EQ(EMP.NUMEMP.clip(), "N17");
  EXPECT_EQ(EMP.EMPRESA, 3);
  EXPECT_EQ(EMP.FECALTA, DATE(1, 2, 2003));
  EXPECT_EQ(EMP.STATUS.clip(), "Nor");
  EXPECT_EQ(EMP.ENVIAR_CORREO, 1);
  // The full name has fixed places: first surname from 0, second from 26, given names from 52.
  // Each replacement is as long as what it replaces, so the total length stays.
  EXPECT_EQ(EMP.NOMBRE(), EMPLEADO_RECORD{}.NOMBRE().replace(0, 5, "PEREZ").replace(26, 4, "SOTO").replace(52, 3, "ANA"));
  // The three parts of 4, 6 and 3 characters are joined without separators.
  EXPECT_EQ(EMP.RFC(), "SOAA800101XY1");
  EXPECT_EQ(EMP.CURP.str(), "CURP17");
  EXPECT_EQ(EMP.FOTO.str(), "c:\\f.jpg");
  EXPECT_EQ(EMP.X3.clip(), "libre");
  EXPECT_EQ(EMP.F2, DATE(5, 6, 2007));
  EXPECT_EQ(EMP.N4, -12);
  EXPECT_EQ(EMP.NUMFALTAS[2], 4);
  EXPECT_EQ(EMP.TOTTIEMPOEXTRA[3], makeTime(2, 30));
  EXPECT_EQ(EMP.SUELDO_DIARIO.value(), Dec(250));
  EXPECT_EQ(EMP.SUELDO_MENSUAL.value(), Dec(7500));
  // The old layout has no source for the hourly and fortnightly wage, so they start at 0.
  EXPECT_EQ(EMP.SUELDO_PORHORA.value(), Dec(0));
  EXPECT_EQ(EMP.SUELDO_QUINCENAL.value(), Dec(0));
  // Reading by the name key must give the alphabetical order, although ABAD was the second record
  // written.
  files::SET(EMP_KEYNOMBRE);
  std::vector<std::string> byName;
  while (files::NEXT(files::EMPLEADO), ERRORCODE() == 0) {
    byName.push_back(EMP.NOMAPELLIDOPATERNO.clip());
    // The wage that did not fit is 0, as the log line said, and the employee was still copied.
    if (EMP.EMP.toInt() == 3) {
      EXPECT_EQ(EMP.SUELDO_MENSUAL.value(), Dec(0));
    }
    if (EMP.EMP.toInt() == 40) {
      EXPECT_EQ(EMP.SUELDO_MENSUAL.value(), Dec(99999));
      EXPECT_EQ(EMP.SUELDO_DIARIO.value(), Dec(-5));
    }
  }
  EXPECT_EQ(byName, (std::vector<std::string>{"ABAD", "PEREZ", "ZETA"}));
  files::CLOSE(files::EMPLEADO);

  // The second run finds the new layout: it goes on to the main window and asks nothing.
  bool frame = false;
  shown = start(&frame);
  EXPECT_TRUE(frame);
  // The text after << is only evaluated on a failure, when there is a first box to show.
  EXPECT_TRUE(shown.empty()) << shown.front();
  EXPECT_TRUE(has(log(), "Main,AbreArchivos,.\\EMPLEADO.DB"));
}

TEST_F(Conversion, ALaterConversionBacksUpTheEarlierPreviousLayoutFileFirst) {
  // Plays the file a conversion long ago left behind; its one employee tells it from the newer
  // file.
  makeOld(".\\EMPLEADO0.DB", {{99, "VIEJO", 1, 1}});
  makeOld(".\\EMPLEADO.DB", {{5, "NUEVO", 2, 2}, {6, "OTRO", 3, 3}});
  start();
  // The older file is kept under the stamped name before its place is taken.
  EXPECT_EQ(oldNumbers(".\\EMPLEADO0.DB4529679"), (std::vector<long>{99}));
  EXPECT_EQ(oldNumbers(".\\EMPLEADO0.DB"), (std::vector<long>{5, 6}));
  // This time there was a file to delete, so the message of the first test must not appear.
  for (auto& l : log()) EXPECT_EQ(l.find("Error al BORRAR"), std::string::npos) << l;
  files::OPEN(files::EMPLEADO, files::SharedRead);
  ASSERT_EQ(ERRORCODE(), 0) << ERROR();
  EXPECT_EQ(files::RECORDS(files::EMPLEADO), 2);
  files::CLOSE(files::EMPLEADO);
}

TEST_F(Conversion, AnEmptyOldFileGivesAnEmptyEmployeeFileThatOpens) {
  // No rows: the file exists and is of the old layout, so it is still converted.
  makeOld(".\\EMPLEADO.DB", {});
  start();
  files::OPEN(files::EMPLEADO, files::SharedRead);
  // The result must open as a proper file with no records, not be missing or damaged.
  ASSERT_EQ(ERRORCODE(), 0) << ERROR();
  EXPECT_EQ(files::RECORDS(files::EMPLEADO), 0);
  files::CLOSE(files::EMPLEADO);
}

// A file of neither layout cannot be read as the previous one: the copy stops with its stop box,
// the employee file is put back as it was and the user is told where the backup is; the next
// start finds the same file and says the same, never an empty employee file.
TEST_F(Conversion, AFileOfAnotherLayoutIsPutBackAsItWasAndTheBackupNamed) {
  // A real file of the program with another record layout, which the conversion can recognise as
  // neither of the two.
  files::CREATE(files::PARAMETROS);
  ASSERT_EQ(ERRORCODE(), 0) << ERROR();
  std::filesystem::copy_file(dir.path / "PARAMETR.DB", dir.path / "EMPLEADO.DB");
  // The second run must find the same situation as the first, so nothing of the failed attempt may
  // change how it starts.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    auto shown = start();
    // Fatal, because the checks below read the boxes by position.
    ASSERT_EQ(shown.size(), 4u);
    // The box shows the log line with its date and time, which take 15 characters, so the message
    // starts at position 15.
    EXPECT_EQ(shown[1].find("ConvertEmpleado,,Error al abrir Empleado0. Error = "), 15u) << shown[1];
    EXPECT_NE(shown[2].find("No se pudo convertir el archivo de Empleados: .\\EMPLEADO.DB queda como estaba. "
                            "Respaldo en: .\\EMPLEADO.DB4529679"),
              std::string::npos)
        << shown[2];
    EXPECT_EQ(shown[3], "Regresa de convertir");
    // The layout name stored inside the file shows that the original is back under its own name.
    EXPECT_EQ(files::storedDeclaration(mapPath(".\\EMPLEADO.DB")), "PARAMETROS");
    // The fixed clock gives both runs the same backup name, and the backup too holds the original
    // file.
    EXPECT_EQ(files::storedDeclaration(mapPath(".\\EMPLEADO.DB4529679")), "PARAMETROS");
    // The moved file has gone back. If it stayed here, the next start would find a previous-layout
    // file that never was one.
    EXPECT_FALSE(fileExists(".\\EMPLEADO0.DB"));
  }
}

}  // namespace
}  // namespace tq
