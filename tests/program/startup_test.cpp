// Start-up, the frame, the tools menus and the file wipe, driven through the headless backend as
// a user would: every box is answered, every window found by its caption.
#include <gtest/gtest.h>

#include <sodium.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "box_recorder.h"
#include "session_support.h"
#include "data/dictionary.h"
#include "data/globals.h"
#include "runtime/core/error.h"
#include "runtime/files/damage.h"
#include "runtime/files/seal.h"
#include "runtime/files/share.h"
#include "runtime/os/path.h"
#include "runtime/os/run.h"
#include "runtime/ui/app.h"
#include "runtime/ui/headless/headless.h"
#include "runtime/ui/headless/session.h"
#include "runtime/ui/thread.h"
#include "runtime/ui/window.h"
#include "shell/demo.h"
#include "shell/log.h"
#include "shell/main.h"
#include "shell/tools.h"
#include "runtime/core/literal.h"

namespace tq {
namespace {

using testing::TempFolder;

// A caption pattern: the trailing * stands for whatever follows the first word. The tests use it
// both to answer the question and to show that it was never asked.
const char* const kPoleoAsks = "¿Procesar*"_t;

// Cuts this source file's own path at its last slash, so the scripts are found beside the source
// and not in the test's temporary folder: ".../program/startup_test.cpp" gives
// ".../program/scripts/session.tqs".
std::string scriptPath(const char* name) {
  std::string here = __FILE__;
  return here.substr(0, here.rfind('/')) + "/scripts/" + name;
}

// The parent folders are made first because opening a stream does not create them. Binary mode
// keeps each "\r\n" as the caller wrote it, and a file already there is replaced.
void writeFile(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

bool contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Company records into the company file named by the AppFil folder `fil`.
void makeCompany(const std::string& fil, const std::vector<std::string>& names) {
  // The file names are derived from GLO.FIL, so the folder is set before buildFileNames and both
  // come before CREATE. The folder itself must exist already. An ASSERT that fails here leaves
  // only this helper, not the test that called it.
  GLO.FIL = fil;
  buildFileNames();
  files::CREATE(files::GENERALES);
  ASSERT_EQ(ERRORCODE(), 0) << ERROR();
  files::OPEN(files::GENERALES, files::Exclusive);
  ASSERT_EQ(ERRORCODE(), 0) << ERROR();
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Starting from a blank record keeps fields of the previous company out of this one. The
    // values follow the position, so a test can tell which record was read: the first has EMPRESA
    // 1, "RFC1", "CIUDAD 1" and date 80000, the second 2, "RFC2", "CIUDAD 2" and 80001.
    GEN = GENERALES_RECORD{};
    GEN.EMPRESA = static_cast<SHORT>(i + 1);
    GEN.RAZONSOCIAL = names[i];
    GEN.RFC = "RFC" + std::to_string(i + 1);
    GEN.CIUDAD = "CIUDAD " + std::to_string(i + 1);
    GEN.FECINI = 80000 + static_cast<Date>(i);
    files::ADD(files::GENERALES);
    ASSERT_EQ(ERRORCODE(), 0) << ERROR();
  }
  // With no names the loop adds nothing and a valid file without records is left, which is not the
  // same case as a missing file.
  files::CLOSE(files::GENERALES);
}

// Leaves an employee file without records. Start-up then has nothing to create and shows no box
// about it, which toFrame would not answer. The wipe test also relies on CREATE emptying a file
// that is already there.
void makeEmployees(const std::string& fil) {
  GLO.FIL = fil;
  buildFileNames();
  files::CREATE(files::EMPLEADO);
  ASSERT_EQ(ERRORCODE(), 0) << ERROR();
}

// Gives each test a working folder of its own with a Data folder in it. A test lays out the files,
// calls start, passes the opening question with toFrame, ends the program with leave and then
// reads the log.
class StartUp : public ::testing::Test {
 protected:
  void SetUp() override {
    // sodium_init gives 1 when the library is already set up, as it is from the second test on, so
    // only a negative result counts as failure.
    if (sodium_init() < 0) GTEST_SKIP();
    // The lowest work and memory limits of the password hash keep the making of new files quick;
    // these tests make many.
    files::setNewFileLimits(crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN);
    setWorkingFolder(dir.path.string());
    clearGlobals();
    std::filesystem::create_directories(dir.path / "Data");
  }
  void TearDown() override {
    // Closing down comes first, while the backend is still installed: a test that stopped at a
    // failed ASSERT can leave the program running with windows open. The globals and the log path
    // are reset only after that.
    closeDown(std::chrono::seconds(5));
    setBackend(nullptr);
    clearGlobals();
    setLogPath("");
  }
  // Starts MAIN under a fresh headless backend.
  Driver start() {
    // Drops what makeCompany and makeEmployees left in the globals, so that MAIN has to work out
    // its folders from the ini file or the defaults. The backend is installed before the thread
    // starts, because MAIN may open a window at once.
    clearGlobals();
    auto be = installHeadless();
    START(MAIN, 0, "MAIN");
    Driver d(be);
    d.setTimeout(std::chrono::seconds(10));
    return d;
  }
  // Goes past the attendance run's question (when it asks) to the frame.
  bool toFrame(Driver& d) {
    // Usually two passes: the first answers the question with No, the second finds the frame. When
    // neither is there yet, the pass ends by waiting for some window. Each look comes after idle,
    // so it sees a settled screen. Any other box is left unanswered and the result is false.
    for (int i = 0; i < 3; ++i) {
      if (!d.idle()) return false;
      if (d.find(kPoleoAsks)) {
        if (!d.press(kPoleoAsks, "No")) return false;
        continue;
      }
      if (d.find("Cronalda")) return true;
      if (!d.waitWindow("*")) return false;
    }
    return d.find("Cronalda").has_value();
  }
  void leave(Driver& d) {
    // Waiting for the end matters as much as the button: the closing lines are in the log only
    // once MAIN has returned.
    ASSERT_TRUE(d.press("Cronalda", "SALIDA")) << d.error();
    ASSERT_TRUE(d.waitEnd()) << d.error();
  }
  // Reads the file afresh on each call and masks the date and time, so lines can be compared
  // whole.
  std::vector<std::string> log() { return maskedLog(dir / "Data/LOGTQ.TXT"); }

  // As a member it is made before SetUp and removed after TearDown, so the folder is still there
  // while the program closes down.
  TempFolder dir;
};

TEST_F(StartUp, WithoutAnIniFileTheDefaultsAreLoggedAndTheFrameOpens) {
  makeCompany(".", {"EMPRESA DEMO"});
  makeEmployees(".");
  Driver d = start();
  ASSERT_TRUE(toFrame(d)) << d.error();
  leave(d);
  // These lines must open the log in this order. The company name is logged at its full width of
  // 80: "EMPRESA DEMO" takes 12 characters, so 68 blanks stand before the period.
  const std::vector<std::string> head = {
      "--/--/--,--:--,INICIA,,",
      "--/--/--,--:--,,,",
      "--/--/--,--:--,Main,Inicia,** INICIA  Programa **",
      "--/--/--,--:--,Main,Inicia,Glo:Dir = .",
      "--/--/--,--:--,Main,Inicia,Glo:Fil = .",
      "--/--/--,--:--,Main,Inicia,Glo:Dat = .\\Data",
      "--/--/--,--:--,Main,Inicia,Glo:VersionTQ =",
      "--/--/--,--:--,Main,Inicia,Glo:FormatoFecha = d/m/a",
      "--/--/--,--:--,Main,AbreArchivos,.\\GENERALE.DB",
      "--/--/--,--:--,Main,AbreArchivos,.\\EMPLEADO.DB",
      "--/--/--,--:--,Main,AbreArchivos,.\\RESUMEN.DB",
      "--/--/--,--:--,Main,AbreArchivos,.\\PRENOM.DB",
      "--/--/--,--:--,Main,Inicia,RazonSocial = EMPRESA DEMO" + std::string(80 - 12, ' ') + ".",
  };
  auto lines = log();
  // One line more than the head, because the closing line is checked as well. What lies between
  // the two is left open.
  ASSERT_GE(lines.size(), head.size() + 1);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + static_cast<long>(head.size())), head);
  EXPECT_EQ(lines.back(), "--/--/--,--:--,Main,Inicia,** TERMINA Programa **");
  EXPECT_EQ(GLO.RAZONSOCIAL.clip(), "EMPRESA DEMO");
}

// Without the Data folder the log cannot be written: one box says so, naming the folder, however
// many lines the start-up, the question and the exit log.
TEST_F(StartUp, AMissingDataFolderIsToldInOneBox) {
  makeCompany(".", {"EMPRESA DEMO"});
  makeEmployees(".");
  // SetUp made this folder, so it is taken away again before the program starts.
  std::filesystem::remove_all(dir.path / "Data");
  ::testing::internal::CaptureStderr();
  // The steps of start() are written out here because the test needs the backend itself, to look
  // through the open windows for boxes of any caption.
  clearGlobals();
  auto be = installHeadless();
  START(MAIN, 0, "MAIN");
  Driver d(be);
  d.setTimeout(std::chrono::seconds(10));
  // Every box met on the way to the frame and out of the program is answered and kept.
  std::vector<std::string> boxes;
  // Answers one box per round until no request is open, keeping each text. The limit of 100 ends
  // the test even if a box came back after every answer.
  auto answerBoxes = [&] {
    for (int i = 0; i < 100 && d.idle(); ++i) {
      // Each match overwrites the one before, so the last request in the list is the one kept and
      // answered.
      std::optional<ShownWindow> box;
      for (const ShownWindow& w : be->windows())
        if (w.isRequest) box = w;
      if (!box) return;
      boxes.push_back(box->request.box.text);
      if (!d.answer("OK")) return;
    }
  };
  // Boxes are cleared before toFrame, which answers nothing but the attendance question, and again
  // after it for those shown on the way.
  answerBoxes();
  bool framed = toFrame(d);
  answerBoxes();
  if (framed) {
    EXPECT_TRUE(d.press("Cronalda", "SALIDA")) << d.error();
    answerBoxes();
    EXPECT_TRUE(d.waitEnd()) << d.error();
  }
  // The capture ends before the first ASSERT of this body, so a failure cannot leave standard
  // error diverted for later tests.
  std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(framed) << d.error();
  ASSERT_EQ(boxes.size(), 1u);
  // The box names the log as the program writes it, with backslashes, and then the folder as the
  // host system knows it.
  EXPECT_EQ(boxes[0],
            "Error al CREAR el archivo de Log.Glo: Log = .\\Data\\LOGTQ.TXT. Error = Path Not Found. No existe "
            "la carpeta " +
                dir / "Data" + "; el Log se escribe en la salida de errores");
  EXPECT_NE(err.find("Main,Inicia,** TERMINA Programa **"), std::string::npos) << "the lines go to standard error";
}

TEST_F(StartUp, TheLogOfThePreviousRunIsGone) {
  makeCompany(".", {"EMPRESA DEMO"});
  makeEmployees(".");
  // Written before the start, so the line can only disappear if start-up begins the log anew.
  writeFile(dir / "Data/LOGTQ.TXT", "old line\r\n");
  Driver d = start();
  ASSERT_TRUE(toFrame(d)) << d.error();
  leave(d);
  EXPECT_EQ(log().front(), "--/--/--,--:--,INICIA,,");
  EXPECT_FALSE(contains(log(), "old line"));
}

TEST_F(StartUp, FoldersWrittenWithBlanksNameTheFilesTrimmed) {
  // The blanks stand inside the quotes and so belong to the values. The log still shows the
  // leading ones, while the file names are built without them: "  empresa  " must lead to
  // empresa\GENERALE.DB.
  writeFile(dir / "ortavel.ini",
            "[Startup]\r\nAppDir=\"  c:\\tq \"\r\nAppFil=\"  empresa  \"\r\nAppDat=\" .\\Data \"\r\n"
            "VersionTQ=2011x\r\nFormatoFecha=m/d/a\r\n");
  // The company goes into the folder with the trimmed name. Were the blanks kept in the path,
  // start-up would not find it and no frame would open.
  std::filesystem::create_directories(dir.path / "empresa");
  makeCompany("empresa", {"EMPRESA DOS"});
  makeEmployees("empresa");
  Driver d = start();
  ASSERT_TRUE(toFrame(d)) << d.error();
  leave(d);
  auto lines = log();
  for (const char* want : {"--/--/--,--:--,Main,Inicia,Glo:Dir =   c:\\tq",
                           "--/--/--,--:--,Main,Inicia,Glo:Fil =   empresa",
                           "--/--/--,--:--,Main,Inicia,Glo:Dat =  .\\Data",
                           "--/--/--,--:--,Main,Inicia,Glo:VersionTQ = 2011",  // cut to its width
                           "--/--/--,--:--,Main,Inicia,Glo:FormatoFecha = m/d/a",
                           "--/--/--,--:--,Main,AbreArchivos,empresa\\GENERALE.DB",
                           "--/--/--,--:--,Main,AbreArchivos,empresa\\EMPLEADO.DB",
                           "--/--/--,--:--,Main,AbreArchivos,empresa\\PRENOM.DB"})
    EXPECT_TRUE(contains(lines, want)) << want;
  EXPECT_EQ(GLO.LOG.str(), ".\\Data\\LOGTQ.TXT");
  EXPECT_EQ(GLO.RAZONSOCIAL.clip(), "EMPRESA DOS");
}

TEST_F(StartUp, AMissingEmployeeFileIsCreatedReportedAndStartUpGoesOn) {
  makeCompany(".", {"EMPRESA DEMO"});
  Driver d = start();
  // This box has to be answered before toFrame is called, since toFrame does not press OK.
  auto box = d.waitWindow("Se ACTUALIZO el archivo de Empleado:*");
  ASSERT_TRUE(box) << d.error();
  // The box text ends with a blank after the file name; the log line checked below ends at the
  // name.
  EXPECT_EQ(box->request.box.text, "Se ACTUALIZO el archivo de Empleado: .\\EMPLEADO.DB ");
  ASSERT_TRUE(d.answer("OK")) << d.error();
  ASSERT_TRUE(toFrame(d)) << d.error();
  EXPECT_TRUE(fileExists(".\\EMPLEADO.DB"));
  leave(d);
  EXPECT_TRUE(contains(log(), "--/--/--,--:--,Main,AbreArchivos,Se ACTUALIZO el archivo de Empleado: .\\EMPLEADO.DB"));
}

TEST_F(StartUp, ACompanyFileThatCannotBeOpenedEndsTheProgramBeforeAnyWindow) {
  struct Case {
    const char* what;
    bool present;
    bool locked;
  };
  for (const Case& c : {Case{"missing", false, false}, Case{"locked", true, true}}) {
    SCOPED_TRACE(c.what);
    // Both passes share one folder, so the company file is removed first and each case decides
    // whether it exists.
    std::filesystem::remove(dir.path / "GENERALE.DB");
    if (c.present) makeCompany(".", {"EMPRESA DEMO"});
    makeEmployees(".");
    // Declared outside the if so that the lock is held to the end of the pass, over the whole run
    // of the program.
    std::unique_ptr<files::ShareLock> other;
    if (c.locked) {
      // Taken only after makeCompany has closed the file, since that helper needs exclusive access
      // itself.
      other = files::ShareLock::acquire(mapPath(".\\GENERALE.DB"), files::Exclusive);
      ASSERT_TRUE(other);
    }
    Driver d = start();
    auto box = d.waitWindow("Error al abrir Generales: .\\GENERALE.DB *");
    ASSERT_TRUE(box) << d.error();
    EXPECT_EQ(box->request.kind, RequestKind::Message);
    // The box is all there is: no frame, no question of the attendance run.
    EXPECT_EQ(d.listing().find("frame"), std::string::npos) << d.listing();
    EXPECT_FALSE(d.find(kPoleoAsks));
    ASSERT_TRUE(d.answer("OK")) << d.error();
    ASSERT_TRUE(d.waitEnd()) << d.error();
    auto lines = log();
    // The pattern above leaves the end of the text open, so the log is compared with the box
    // actually shown: both must carry the same error.
    EXPECT_EQ(lines.back(), "--/--/--,--:--,Main,AbreArchivos," + box->request.box.text);
    for (auto& l : lines) EXPECT_EQ(l.find("POLEO"), std::string::npos) << l;
    // Takes the finished backend away before the next pass installs its own.
    setBackend(nullptr);
  }
}

TEST_F(StartUp, AnEmployeeFileOfThePreviousLayoutIsConvertedAndTheProgramEnds) {
  makeCompany(".", {"EMPRESA DEMO"});
  // Points the old layout at the current file name, so CREATE writes an old-style file where
  // start-up expects a new one. This must follow makeCompany, which rebuilds all file names.
  GLO.EMPLEADO0 = ".\\EMPLEADO.DB";
  files::CREATE(files::EMPLEADO0);
  ASSERT_EQ(ERRORCODE(), 0) << ERROR();
  Driver d = start();
  auto box = d.waitWindow("Convertir de versión anterior a nueva"_t);
  ASSERT_TRUE(box) << d.error();
  EXPECT_EQ(box->request.kind, RequestKind::Stop);
  // Ignore lets the program go on after a stop box; the conversion runs between this answer and
  // the next box.
  ASSERT_TRUE(d.answer("Ignore")) << d.error();
  // The conversion itself is tested in conversion_test.cpp.
  ASSERT_TRUE(d.waitWindow("Regresa de convertir")) << d.error();
  ASSERT_TRUE(d.answer("Ignore")) << d.error();
  ASSERT_TRUE(d.waitEnd()) << d.error();
  // The old file must survive the conversion under its own name, and the company file must be
  // closed although the frame never opened.
  EXPECT_TRUE(fileExists(".\\EMPLEADO0.DB"));
  EXPECT_FALSE(files::GENERALES.isOpen());
}

TEST_F(StartUp, OnlyTheFirstCompanyRecordFillsTheGlobalsAndAnEmptyFileLeavesThemBlank) {
  struct Case {
    std::vector<std::string> names;
    std::string razon;
  };
  // With three records "PRIMERA" must win, which shows that later records do not overwrite the
  // first. With none, the program still reaches the frame with blank globals.
  for (const Case& c : {Case{{"PRIMERA", "SEGUNDA", "TERCERA"}, "PRIMERA"}, Case{{}, ""}}) {
    SCOPED_TRACE(c.razon);
    makeCompany(".", c.names);
    makeEmployees(".");
    Driver d = start();
    ASSERT_TRUE(toFrame(d)) << d.error();
    EXPECT_EQ(GLO.RAZONSOCIAL.clip(), c.razon);
    EXPECT_EQ(GLO.RFC.clip(), c.names.empty() ? "" : "RFC1");
    // str() keeps the padding that clip() drops. The field is 30 wide: "CIUDAD 1" is 8 characters
    // and 22 blanks follow.
    EXPECT_EQ(GLO.CIUDAD.str(), c.names.empty() ? std::string(30, ' ') : "CIUDAD 1" + std::string(22, ' '));
    if (c.names.empty()) {
      auto lines = log();
      auto it = std::find_if(lines.begin(), lines.end(), [](auto& l) { return l.find("RazonSocial = ") != std::string::npos; });
      ASSERT_NE(it, lines.end());
      // The name's 80 blanks, then the read's error text.
      EXPECT_EQ(it->substr(0, 15 + 26 + 80 + 2), "--/--/--,--:--,Main,Inicia,RazonSocial = " + std::string(80, ' ') + ". ");
      // The 123 characters are the masked date and time (15), "Main,Inicia,RazonSocial = " (26),
      // the blank name (80) and ". " (2). A longer line means that some error text follows,
      // whatever its wording.
      EXPECT_GT(it->size(), std::size_t(15 + 26 + 80 + 2));
    }
    leave(d);
    setBackend(nullptr);
  }
}

TEST_F(StartUp, DamagedEmployeeKeysAreOfferedTheRebuildAndStartUpGoesOn) {
  makeCompany(".", {"EMPRESA DEMO"});
  makeEmployees(".");
  files::OPEN(files::EMPLEADO, files::Exclusive);
  for (int n = 1; n <= 300; ++n) {
    EMP = EMPLEADO_RECORD{};
    EMP.EMP = n;
    files::ADD(files::EMPLEADO);
    ASSERT_EQ(ERRORCODE(), 0) << ERROR();
  }
  files::CLOSE(files::EMPLEADO);
  // This thread finishes with the file before its key is damaged from outside, so the program
  // meets the damage when it opens the file anew.
  files::endThread();
  tq::testing::damageIndexRoot(mapPath(".\\EMPLEADO.DB"), "KEYEMP");
  Driver d = start();
  auto box = d.waitWindow("Invalid Key");
  ASSERT_TRUE(box) << d.error();
  EXPECT_EQ(box->request.box.text, "EMPLEADO key file is invalid.  Do you want to rebuild the key?");
  ASSERT_TRUE(d.answer("Yes")) << d.error();
  ASSERT_TRUE(toFrame(d)) << d.error();
  leave(d);
  EXPECT_TRUE(contains(log(), "--/--/--,--:--,Main,AbreArchivos,.\\EMPLEADO.DB"));
  files::OPEN(files::EMPLEADO, files::SharedRead);
  ASSERT_EQ(ERRORCODE(), 0) << ERROR();
  // The count shows that the rebuild lost no record. The read of employee 150, from the middle of
  // the 300, shows that the rebuilt key finds one by its number.
  EXPECT_EQ(files::RECORDS(files::EMPLEADO), 300);
  EMP = EMPLEADO_RECORD{};
  EMP.EMP = 150;
  files::GET(files::EMPLEADO, EMP_KEYEMP);
  EXPECT_EQ(ERRORCODE(), 0);
  files::CLOSE(files::EMPLEADO);
}

TEST_F(StartUp, ACompanyRecordChangedOutsideTheProgramIsToldAndEndsStartUp) {
  makeCompany(".", {"EMPRESA DEMO"});
  makeEmployees(".");
  files::endThread();
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(mapPath(".\\GENERALE.DB").c_str(), &db), SQLITE_OK);
  // Replaces byte 41 of the stored record and keeps the rest: 00 becomes 01 and anything else
  // becomes 00. The byte therefore differs whatever it held, and the record keeps its length.
  ASSERT_EQ(sqlite3_exec(db,
                         "UPDATE GENERALES SET rec = substr(rec, 1, 40) || "
                         "iif(substr(rec, 41, 1) = x'00', x'01', x'00') || substr(rec, 42)",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  // The connection is closed before the start, so what the program meets is the changed record and
  // not a file in use.
  sqlite3_close(db);
  Driver d = start();
  auto box = d.waitWindow("El archivo de la empresa*");
  ASSERT_TRUE(box) << d.error();
  EXPECT_EQ(box->request.box.text.rfind("El archivo de la empresa está dañado o fue modificado fuera del programa: .\\GENERALE.DB"_t, 0), 0u)
      << box->request.box.text;
  EXPECT_EQ(d.listing().find("frame"), std::string::npos) << d.listing();
  EXPECT_FALSE(d.find(kPoleoAsks));
  ASSERT_TRUE(d.answer("OK")) << d.error();
  ASSERT_TRUE(d.waitEnd()) << d.error();
  // Nothing of the changed record may reach the globals, not even the name, although the altered
  // byte is a single one.
  EXPECT_EQ(GLO.RAZONSOCIAL.clip(), "");
  EXPECT_FALSE(files::GENERALES.isOpen());
}

TEST_F(StartUp, AnIniFileThatCannotBeReadGivesTheDefaultsWithALogLine) {
  makeCompany(".", {"EMPRESA DEMO"});
  makeEmployees(".");
  // A folder under the ini file's name exists but cannot be read as a file. That sets this case
  // apart from a missing ini, which gives the same defaults without this log line.
  std::filesystem::create_directory(dir.path / "ortavel.ini");
  Driver d = start();
  ASSERT_TRUE(toFrame(d)) << d.error();
  leave(d);
  EXPECT_TRUE(contains(log(),
                       "--/--/--,--:--,Main,Inicia,No se pudo leer .\\ortavel.ini (it is a folder): se usan los "_t
                       "valores por omisión"_t));
  EXPECT_EQ(GLO.DAT.clip(), ".\\Data");
}

// ---- the tools ---------------------------------------------------------------------------------

class Tools : public StartUp {
 protected:
  // Runs `proc` on a procedure thread of its own under a fresh headless backend.
  Driver run(void (*proc)()) {
    // Unlike start(), this leaves the globals alone: the procedure runs without MAIN and needs the
    // names that SetUp has put there.
    auto be = installHeadless();
    START(proc, 0, "TEST");
    Driver d(be);
    d.setTimeout(std::chrono::seconds(10));
    return d;
  }
  void SetUp() override {
    StartUp::SetUp();
    // A skip in the base SetUp returns only from that function, so it has to be asked for here
    // before going on.
    if (IsSkipped()) return;
    GLO.FIL = ".";
    GLO.DAT = ".\\Data";
    buildFileNames();
    GLO.LOG = ".\\Data\\LOGTQ.TXT";
    setLogPath(GLO.LOG.str());
    // Begins the log with its opening line, as a start of the program would. The wipe test calls
    // it again in each pass to get a new log.
    W("INICIA", "", "", 0);
  }
};

TEST_F(Tools, TheFileWipeLogsItsStartAndEndAndEmptiesOnlyWhatItNames) {
  struct Case {
    // A plain function pointer, so the lambdas below capture nothing and each carries its file
    // name as a literal.
    void (*proc)();
    const char* how;  // OK, Cancel or close
    std::vector<std::string> lines;
    bool employeesEmptied;
  };
  const std::string inicia = "--/--/--,--:--,IniciaSistema,INICIA,";
  const std::string termina = "--/--/--,--:--,IniciaSistema,TERMINA,";
  const Case cases[] = {
      {[] { INICIASISTEMA("DEPARTAMENTO"); }, "OK", {inicia, termina}, false},
      {[] { INICIASISTEMA("EMPLEADO"); }, "Cancel", {inicia}, false},
      {[] { INICIASISTEMA("EMPLEADO"); }, "close", {inicia}, false},
      {[] { INICIASISTEMA("EMPLEADO"); },
       "OK",
       {inicia, "--/--/--,--:--,IniciaSistema,Process Code,La información del archivo de: EMPLEADO ha sido borrada"_t, termina},
       true},
  };
  // Each pass begins with a new log and one employee. Cancel and closing the window must leave
  // only the INICIA line and the record. OK for a name other than EMPLEADO reaches TERMINA but
  // leaves the record too.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    W("INICIA", "", "", 0);
    makeEmployees(".");
    files::OPEN(files::EMPLEADO, files::Exclusive);
    EMP = EMPLEADO_RECORD{};
    EMP.EMP = 7;
    files::ADD(files::EMPLEADO);
    files::CLOSE(files::EMPLEADO);
    Driver d = run(c.proc);
    ASSERT_TRUE(d.waitWindow("BORRAR los registros del ARCHIVO")) << d.error();
    if (std::string(c.how) == "close")
      ASSERT_TRUE(d.closeWindow("BORRAR los registros del ARCHIVO")) << d.error();
    else
      ASSERT_TRUE(d.press("BORRAR los registros del ARCHIVO", c.how)) << d.error();
    // Only the case that empties the file shows a closing box. In the others the program must end
    // without one, or waitEnd fails.
    if (c.employeesEmptied) {
      ASSERT_TRUE(d.waitWindow("La información del archivo de: EMPLEADO ha sido borrada"_t)) << d.error();
      ASSERT_TRUE(d.answer("OK")) << d.error();
    }
    ASSERT_TRUE(d.waitEnd()) << d.error();
    auto lines = log();
    // Removes the opening line written by W, which is no part of the wipe.
    lines.erase(lines.begin());
    EXPECT_EQ(lines, c.lines);
    files::OPEN(files::EMPLEADO, files::ReadOnly | files::DenyNone);
    EXPECT_EQ(files::RECORDS(files::EMPLEADO), c.employeesEmptied ? 0 : 1);
    files::CLOSE(files::EMPLEADO);
    setBackend(nullptr);
  }
}

TEST_F(Tools, StartingTheSystemOverMissingFilesCreatesThemAllEmpty) {
  Driver d = run([] { INICIASISTEMA(INICIA_SISTEMA_PREGUNTA); });
  auto w = d.waitWindow("BORRAR los registros del ARCHIVO");
  ASSERT_TRUE(w) << d.error();
  // The question fills a field 30 wide: 26 characters and 4 blanks.
  EXPECT_EQ(d.text("BORRAR los registros del ARCHIVO", "ARCHIVO"), "¿Desea iniciar el sistema?"_t + std::string(4, ' '));
  ASSERT_TRUE(d.press("BORRAR los registros del ARCHIVO", "OK")) << d.error();
  ASSERT_TRUE(d.waitWindow("Se ha INICIADO la información del sistema de PRE-Nomina"_t)) << d.error();
  ASSERT_TRUE(d.answer("OK")) << d.error();
  ASSERT_TRUE(d.waitEnd()) << d.error();
  for (const char* f : {"EMPLEADO.DB", "RESUMEN.DB", "CINOUT.DB", "PRENOM.DB", "EXCEPCIO.DB"})
    EXPECT_TRUE(std::filesystem::exists(dir.path / f)) << f;
  auto lines = log();
  EXPECT_TRUE(contains(lines, "--/--/--,--:--,IniciaSistema,Process Code,La información del archivo de: EXCEPCION se ha INICIADO"_t));
}

TEST_F(Tools, TheViewersOpenTheLogTheIniFileAndTheNoiFileInTheTextViewer) {
  const std::string seen = dir / "seen.txt";
  writeFile(dir / "viewer.sh", "#!/bin/sh\necho \"$1\" >> '" + seen + "'\n");
  std::filesystem::permissions(dir / "viewer.sh", std::filesystem::perms::owner_all);
  setTextViewer(dir / "viewer.sh");
  for (void (*v)() : {MUESTRABITACORA, MUESTRAINI, MUESTRANOI}) {
    Driver d = run(v);
    ASSERT_TRUE(d.waitEnd()) << d.error();
    setBackend(nullptr);
  }
  setTextViewer("");
  // A viewer may still be writing after its procedure has ended, so the test looks again every 10
  // ms, for about two seconds at most.
  for (int i = 0; i < 200 && testing::crlfLines(testing::readAll(seen)).size() < 3; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::vector<std::string> got;
  std::ifstream in(seen);
  for (std::string l; std::getline(in, l);) got.push_back(l);
  // The viewers may finish in any order, so both lists are sorted before they are compared.
  std::sort(got.begin(), got.end());
  std::vector<std::string> want = {mapPath(".\\Data\\LOGTQ.TXT"), mapPath("ORTAVEL.INI"), mapPath(".\\Data\\NOI.DAT")};
  std::sort(want.begin(), want.end());
  EXPECT_EQ(got, want);
}

TEST_F(Tools, TheAboutBoxClosesByItselfAfterTwentySeconds) {
  Driver d = run(SPLASHVERSION);
  auto w = d.waitWindow("Acerca de Cronalda");
  ASSERT_TRUE(w) << d.error();
  EXPECT_TRUE(w->state.modal);
  // The timer counts hundredths of a second: 2000 is twenty seconds. No button is pressed below,
  // so the box has to go by itself.
  EXPECT_EQ(w->state.timer, 2000);
  std::string shown = d.dump();
  for (const char* s : {"NOI", "SAP", "NOMIPAQ", "Cronalda"}) EXPECT_NE(shown.find(s), std::string::npos) << s;
  ASSERT_TRUE(d.waitGone("Acerca de Cronalda")) << d.error();
  ASSERT_TRUE(d.waitEnd()) << d.error();
}

// ---- a whole session ---------------------------------------------------------------------------

TEST_F(StartUp, ASessionOnTheDemoFolderThroughTheToolsMenus) {
  std::string error;
  ASSERT_TRUE(buildDemoFolder(dir.path.string(), error)) << error;
  clearGlobals();
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  int rc = runHeadless(
      [] {
        START(employeeListStandIn, 25000, "LISTA");
        MAIN();
      },
      scriptPath("session.tqs"));
  std::string out = ::testing::internal::GetCapturedStdout();
  std::string err = ::testing::internal::GetCapturedStderr();
  // Both captures have ended by now, so a failed script can show its output here.
  ASSERT_EQ(rc, 0) << err << out;
  // readLines leaves out lines that begin with #, so the expected log may carry remarks. All other
  // lines must match the session's log one for one.
  auto expected = readLines(scriptPath("session.log"));
  EXPECT_EQ(log(), expected);
  setBackend(nullptr);
}

}  // namespace
}  // namespace tq
