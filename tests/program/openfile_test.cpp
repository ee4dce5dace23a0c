#include "data/openfile.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "data/dictionary.h"
#include "data/globals.h"
#include "runtime/core/error.h"
#include "runtime/files/share.h"
#include "runtime/os/path.h"
#include "tests/program/box_recorder.h"

namespace tq {
namespace {

// Another declaration's file under the concepts file's name: its layout is not the concepts'.
// Made on first use (the declaration it takes is another file's global).
thread_local PARAMETROS_RECORD OTHER;
files::File& notConceptos() {
  static files::File f(
      files::PARAMETROS_DECL, [] { return std::string("CONCEPTO"); },
      [] { return static_cast<void*>(&OTHER); });
  return f;
}
#define NOT_CONCEPTOS notConceptos()

// Answers every box with No and writes it to stderr, for the death tests.
struct AnswerNo : BoxBackend {
  unsigned message(const BoxRequest& b) override {
    std::fprintf(stderr, "%s: %s\n", b.caption.c_str(), b.text.c_str());
    return BUTTON_NO;
  }
  bool stop(std::string_view) override { return false; }
};

class OpenFile : public ::testing::Test {
 protected:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "fast");
    setWorkingFolder(dir.path.string());
    clearGlobals();
    for (auto* u : {&CONCEPTOS_USED, &EMPLEADO_USED}) *u = 0;
  }
  void TearDown() override {
    for (files::File* f : files::dictionary())
      if (f->isOpen()) f->close();
    files::endThread();
  }
  std::string path(const char* name) const { return dir / name; }
  testing::TempFolder dir;
};

TEST_F(OpenFile, AMissingFileIsCreatedEmptyAndTheLastUserOutClosesIt) {
  ASSERT_FALSE(std::filesystem::exists(path("CONCEPTO.DB")));
  USEFILE(files::CONCEPTOS);
  EXPECT_EQ(ERRORCODE(), 0);
  EXPECT_TRUE(files::CONCEPTOS.isOpen());
  EXPECT_EQ(files::CONCEPTOS.openMode(), unsigned(files::SharedAll));
  EXPECT_EQ(RECORDS(files::CONCEPTOS), 0);
  std::thread other([] {  // a report on another thread counts itself in and reads on its own
    USEFILE(files::CONCEPTOS, CONCEPTOS_USED);
    EXPECT_EQ(CONCEPTOS_USED.load(), 2);
    EXPECT_EQ(RECORDS(files::CONCEPTOS), 0);
    RELEASEFILE(files::CONCEPTOS, CONCEPTOS_USED);
    files::endThread();
  });
  other.join();
  EXPECT_TRUE(files::CONCEPTOS.isOpen());
  EXPECT_EQ(CONCEPTOS_USED.load(), 1);
  RELEASEFILE(files::CONCEPTOS);
  EXPECT_FALSE(files::CONCEPTOS.isOpen());
  RELEASEFILE(files::CONCEPTOS);  // never below 0
  EXPECT_EQ(CONCEPTOS_USED.load(), 0);
}

TEST_F(OpenFile, ManyThreadsCountingInAndOutOpenOnceAndCloseAtTheEnd) {
  std::vector<std::thread> ts;
  for (int t = 0; t < 6; ++t)
    ts.emplace_back([] {
      for (int i = 0; i < 20; ++i) {
        USEFILE(files::EMPLEADO);
        EXPECT_TRUE(files::EMPLEADO.isOpen());
        RECORDS(files::EMPLEADO);
        EXPECT_EQ(ERRORCODE(), 0);
        RELEASEFILE(files::EMPLEADO);
      }
      files::endThread();
    });
  for (auto& t : ts) t.join();
  EXPECT_EQ(EMPLEADO_USED.load(), 0);
  EXPECT_FALSE(files::EMPLEADO.isOpen());
}

TEST_F(OpenFile, AFileOpenedDirectlyOnTheSameThreadIsUsedAsItIs) {
  CREATE(files::EMPLEADO);
  OPEN(files::EMPLEADO, files::SharedRead);
  USEFILE(files::EMPLEADO);  // 52: already open, done
  EXPECT_EQ(ERRORCODE(), 0);
  EXPECT_EQ(EMPLEADO_USED.load(), 1);
  RELEASEFILE(files::EMPLEADO);
  EXPECT_FALSE(files::EMPLEADO.isOpen());
}

TEST_F(OpenFile, DamagedKeysAreRebuiltWhenTheUserSaysYes) {
  CREATE(files::CONCEPTOS);
  OPEN(files::CONCEPTOS, files::SharedAll);
  STREAM(files::CONCEPTOS);
  for (int i = 0; i < 3000; ++i) {
    PQC = CONCEPTOS_RECORD{};
    PQC.CLAVE = std::to_string(i);
    PQC.DESCRIPCION = "concepto " + std::to_string(i);
    ADD(files::CONCEPTOS);
  }
  FLUSH(files::CONCEPTOS);
  CLOSE(files::CONCEPTOS);
  files::endThread();
  sqlite3* db;
  ASSERT_EQ(sqlite3_open(path("CONCEPTO.DB").c_str(), &db), SQLITE_OK);
  sqlite3_stmt* s;
  sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_master WHERE name='KEYDESCRIPCION'", -1, &s, nullptr);
  ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
  long root = sqlite3_column_int(s, 0);
  sqlite3_finalize(s);
  sqlite3_close(db);
  {
    std::fstream fs(path("CONCEPTO.DB"), std::ios::in | std::ios::out | std::ios::binary);
    fs.seekp((root - 1) * 4096);
    fs << std::string(4096, '\x7F');
  }
  testing::RecordBoxes boxes;  // answers with the default: Yes
  USEFILE(files::CONCEPTOS);
  ASSERT_EQ(boxes.rec->shown().size(), 1u);
  EXPECT_EQ(boxes.rec->shown()[0].box.caption, "Invalid Key");
  EXPECT_EQ(boxes.rec->shown()[0].box.text, "CONCEPTOS key file is invalid.  Do you want to rebuild the key?");
  EXPECT_TRUE(files::CONCEPTOS.isOpen());
  EXPECT_EQ(RECORDS(files::CONCEPTOS), 3000);
  RELEASEFILE(files::CONCEPTOS);
}

// Every way the open-or-create ends the program: the warning it shows, and the exit.
TEST_F(OpenFile, FilesThatCannotBeOpenedEndTheProgramWithTheirWarning) {
  // A different layout under the name: warning 1.
  CREATE(NOT_CONCEPTOS);
  EXPECT_EXIT(OPENFILE(files::CONCEPTOS), ::testing::ExitedWithCode(1),
              "Invalid File: Error: \\(Record Layout Changed \\(47\\)\\) accessing CONCEPTOS\\.  Press OK to end "
              "this application\\.\nInvalid File!");
  REMOVE(NOT_CONCEPTOS);
  // Missing and not to be created (a clock table): warning 4.
  EXPECT_EXIT(OPENFILE(files::CONCEPTOS, false), ::testing::ExitedWithCode(1),
              "File Creation Error: Error: \\(File Not Found \\(2\\)\\) creating CONCEPTOS.*\nFile Creation Error!");
  // Missing, and the create fails: warning 4.
  std::filesystem::remove(path("CONCEPTO.DB.lck"));  // the sidecar: nobody holds it now
  std::filesystem::create_directory(path("CONCEPTO.DB.lck"));
  EXPECT_EXIT(OPENFILE(files::CONCEPTOS), ::testing::ExitedWithCode(1), "File Creation Error: .* creating CONCEPTOS");
  std::filesystem::remove(path("CONCEPTO.DB.lck"));
  // Held by another station with all access denied: warning 30, "Disk Error".
  CREATE(files::CONCEPTOS);
  {
    auto hold = files::ShareLock::acquire(path("CONCEPTO.DB"), files::Exclusive);
    ASSERT_TRUE(hold);
    EXPECT_EXIT(OPENFILE(files::CONCEPTOS), ::testing::ExitedWithCode(1),
                "File Access Error: File \\(CONCEPTOS\\) could not be opened\\.  Error: File Is Locked \\(32\\)\\."
                "\nDisk Error");
  }
  // Not a data file at all: warning 30 with the driver's text.
  REMOVE(files::CONCEPTOS);
  std::ofstream(path("CONCEPTO.DB")) << std::string(200, 'x');
  EXPECT_EXIT(OPENFILE(files::CONCEPTOS), ::testing::ExitedWithCode(1), "File Access Error: .*\\(26\\)");
}

TEST_F(OpenFile, NoToRebuildingDamagedKeysEndsTheProgram) {
  // A key index that does not read: the index's root page overwritten.
  CREATE(files::PARAMETROS);
  OPEN(files::PARAMETROS, files::SharedAll);
  for (int i = 1; i < 500; ++i) {
    PAR = PARAMETROS_RECORD{};
    PAR.EMPRESA = i;
    ADD(files::PARAMETROS);
  }
  CLOSE(files::PARAMETROS);
  files::endThread();
  sqlite3* db;
  ASSERT_EQ(sqlite3_open(path("PARAMETR.DB").c_str(), &db), SQLITE_OK);
  sqlite3_stmt* s;
  sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_master WHERE name='KEYEMPRESA'", -1, &s, nullptr);
  ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
  long root = sqlite3_column_int(s, 0);
  sqlite3_finalize(s);
  sqlite3_close(db);
  {
    std::fstream fs(path("PARAMETR.DB"), std::ios::in | std::ios::out | std::ios::binary);
    fs.seekp((root - 1) * 4096);
    fs << std::string(4096, '\x7F');
  }
  setBoxBackend(std::make_shared<AnswerNo>());
  EXPECT_EXIT(OPENFILE(files::PARAMETROS), ::testing::ExitedWithCode(1),
              "Invalid Key: PARAMETROS key file is invalid.*\nInvalid Key!");
  setBoxBackend(nullptr);
}

TEST_F(OpenFile, HaltingCommitsThisThreadsBatchAndRollsBackAnotherThreadsTransaction) {
  CREATE(files::REGMOV);
  CREATE(files::PRENOM);
  CREATE(NOT_CONCEPTOS);  // what will make the open-or-create halt
  files::endThread();
  auto halting = [] {
    OPEN(files::REGMOV, files::SharedAll);
    OPEN(files::PRENOM, files::SharedAll);
    std::atomic<bool> inTx{false};
    std::thread other([&] {  // a form in the middle of its transaction
      LOGOUT(2, files::PRENOM);
      PRE = PRENOM_RECORD{};
      PRE.EMP = 7;
      ADD(files::PRENOM);
      inTx = true;
      for (;;) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    });
    while (!inTx) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    STREAM(files::REGMOV);  // this thread's batch, not yet committed
    RMO = REGMOV_RECORD{};
    RMO.EMP = 5;
    ADD(files::REGMOV);
    OPENFILE(files::CONCEPTOS);
  };
  EXPECT_EXIT(halting(), ::testing::ExitedWithCode(1), "Invalid File!");
  REMOVE(NOT_CONCEPTOS);
  OPEN(files::REGMOV, files::SharedAll);
  OPEN(files::PRENOM, files::SharedAll);
  EXPECT_EQ(RECORDS(files::REGMOV), 1);
  EXPECT_EQ(RECORDS(files::PRENOM), 0);
}

}  // namespace
}  // namespace tq
