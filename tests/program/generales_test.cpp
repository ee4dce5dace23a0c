// The company file GENERALES, sealed under the owner password.
#include <gtest/gtest.h>
#include <sodium.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <regex>

#include "box_recorder.h"
#include "data/dictionary.h"
#include "data/globals.h"
#include "runtime/core/error.h"
#include "runtime/files/seal.h"
#include "runtime/files/share.h"
#include "runtime/os/path.h"
#include "runtime/ui/app.h"
#include "runtime/ui/headless/headless.h"
#include "runtime/ui/headless/session.h"
#include "runtime/ui/thread.h"
#include "shell/log.h"
#include "shell/main.h"
#include "runtime/core/literal.h"

namespace tq {
namespace {

// Seals a company record in a real file, then checks it from both sides: through the file layer,
// which must return the same fields, and through raw SQLite and file bytes, which must not show
// them. The fixture puts the owner password in the environment, and makeCompany() writes one
// record and closes the file, so each test starts by opening a file that already exists. Later
// tests change the password, damage the stored bytes, or run the whole program and search its log.
const char* const kPassword = "Zq8-owner-secret";
const char* const kCompany = "TORNILLOS DEL NORTE SA";

class Generales : public ::testing::Test {
 protected:
  void SetUp() override {
    // libsodium must be initialised before sealing. It returns a negative value only on failure (1
    // means it was already initialised). A skip here bypasses the test body, but TearDown still
    // runs.
    if (sodium_init() < 0) GTEST_SKIP();
    // The lowest password-hashing cost keeps deriving the key quick. The limits are process-wide,
    // so TearDown puts them back.
    files::setNewFileLimits(crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN);
    setenv("TQ_OWNER_PASSWORD", kPassword, 1);
    setWorkingFolder(dir.path.string());
    clearGlobals();
    std::filesystem::create_directories(dir.path / "Data");
  }
  void TearDown() override {
    // Some tests end with the file open, and a failed ASSERT can leave any of them that way.
    if (files::GENERALES.isOpen()) files::GENERALES.close();
    files::endThread();
    setenv("TQ_OWNER_PASSWORD", "", 1);  // forgets the password taken from the environment
    (void)files::ownerPassword();
    files::resetNewFileLimits();
    clearGlobals();
  }
  // A failed ASSERT in this helper returns from the helper alone; the calling test goes on, with
  // the failure already recorded.
  void makeCompany() {
    files::CREATE(files::GENERALES);
    ASSERT_EQ(ERRORCODE(), 0) << FILEERROR();
    files::OPEN(files::GENERALES, files::SharedAll);
    ASSERT_EQ(ERRORCODE(), 0) << FILEERROR();
    GEN = GENERALES_RECORD{};
    GEN.EMPRESA = 3;
    GEN.RAZONSOCIAL = kCompany;
    GEN.RFC = "TNO010101AB1";
    GEN.CIUDAD = "MONTERREY";
    GEN.FECINI = 81000;
    files::ADD(files::GENERALES);
    ASSERT_EQ(ERRORCODE(), 0) << FILEERROR();
    files::CLOSE(files::GENERALES);
  }
  std::string file() const { return dir / "GENERALE.DB"; }
  testing::TempFolder dir;
};

// Standard error is merged into the result, so a complaint from the tool shows up in the failure
// message of the calling test. If the command can't be started the result is empty.
std::string shell(const std::string& db, const std::string& sql) {
  std::string cmd = "sqlite3 '" + db + "' \"" + sql + "\" 2>&1";
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[512];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    pclose(p);
  }
  return out;
}

TEST_F(Generales, ACompanyRecordIsReadBackAndNoneOfItIsInClearOnDisk) {
  makeCompany();
  files::OPEN(files::GENERALES, files::SharedRead);
  ASSERT_EQ(ERRORCODE(), 0) << FILEERROR();
  // Emptying the buffer proves that the values compared below come from GET and are not left over
  // from makeCompany().
  GEN = GENERALES_RECORD{};
  GEN.EMPRESA = 3;
  files::GET(files::GENERALES, GEN_KEYEMPRESA);
  ASSERT_EQ(ERRORCODE(), 0) << FILEERROR();
  EXPECT_EQ(GEN.RAZONSOCIAL.clip(), kCompany);
  EXPECT_EQ(GEN.CIUDAD.clip(), "MONTERREY");
  EXPECT_EQ(GEN.FECINI, 81000);
  files::CLOSE(files::GENERALES);

  // The standard shell reads the file: the key value, never the record.
  std::string rows = shell(file(), "select * from GENERALES");
  EXPECT_NE(rows.find("|3\n"), std::string::npos) << rows;  // id, the sealed record, EMPRESA 3
  EXPECT_EQ(rows.find("TORNILLOS"), std::string::npos) << rows;
  EXPECT_EQ(rows.find("MONTERREY"), std::string::npos) << rows;
  // The raw bytes also cover what a SELECT doesn't print, such as page headers and free space.
  const std::string bytes = testing::readAll(file());
  EXPECT_EQ(bytes.find("TORNILLOS"), std::string::npos);
  EXPECT_EQ(bytes.find(kPassword), std::string::npos);
}

TEST_F(Generales, AWrongPasswordGives90WithItsFixedText) {
  makeCompany();
  setenv("TQ_OWNER_PASSWORD", "tox7", 1);
  files::OPEN(files::GENERALES, files::SharedAll);
  EXPECT_EQ(ERRORCODE(), FileSystemErr);
  EXPECT_EQ(FILEERROR(), files::kWrongPasswordText);
  EXPECT_FALSE(files::GENERALES.isOpen());
  EXPECT_EQ(FILEERROR().find(kPassword), std::string::npos);
  // The refused open must leave the file usable: the right password opens it again.
  setenv("TQ_OWNER_PASSWORD", kPassword, 1);
  files::OPEN(files::GENERALES, files::SharedAll);
  EXPECT_EQ(ERRORCODE(), 0);
}

TEST_F(Generales, AFlippedByteInTheSealedRecordIsAnErrorNeverGarbage) {
  makeCompany();
  files::endThread();
  sqlite3* db;
  ASSERT_EQ(sqlite3_open(file().c_str(), &db), SQLITE_OK);
  // One bit of the ciphertext, past the nonce.
  sqlite3_stmt* s = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT rec FROM GENERALES", -1, &s, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
  std::string rec(static_cast<const char*>(sqlite3_column_blob(s, 0)), static_cast<std::size_t>(sqlite3_column_bytes(s, 0)));
  sqlite3_finalize(s);
  // Index 40 is changed next, so the record must be at least 42 bytes long here.
  ASSERT_GT(rec.size(), 41u);
  rec[40] = static_cast<char>(rec[40] ^ 1);
  ASSERT_EQ(sqlite3_prepare_v2(db, "UPDATE GENERALES SET rec=?", -1, &s, nullptr), SQLITE_OK);
  // SQLITE_STATIC makes SQLite use the bytes in place, so rec has to stay alive and unchanged
  // until the statement has run.
  sqlite3_bind_blob(s, 1, rec.data(), static_cast<int>(rec.size()), SQLITE_STATIC);
  EXPECT_EQ(sqlite3_step(s), SQLITE_DONE);
  sqlite3_finalize(s);
  sqlite3_close(db);
  // The open still succeeds; the damage is found only when the record itself is read.
  files::OPEN(files::GENERALES, files::SharedAll);
  ASSERT_EQ(ERRORCODE(), 0) << FILEERROR();
  // With the buffer blank beforehand, the last check shows that the failed NEXT left no damaged
  // text in it.
  GEN = GENERALES_RECORD{};
  files::SET(files::GENERALES);
  files::NEXT(files::GENERALES);
  EXPECT_EQ(ERRORCODE(), FileSystemErr);
  EXPECT_EQ(FILEERROR(), files::kBadRecordText);
  EXPECT_EQ(GEN.RAZONSOCIAL.clip(), "");
}

TEST_F(Generales, ThePasswordAppearsInNoLogLine) {
  makeCompany();
  GLO.FIL = ".";
  buildFileNames();
  files::CREATE(files::EMPLEADO);
  auto be = installHeadless();
  START(MAIN, 0, "MAIN");
  Driver d(be);
  d.setTimeout(std::chrono::seconds(10));
  // Start-up may ask a question before the main window comes up. Each round answers it with "No",
  // stops at the main window, or waits for a window, and three rounds are the limit.
  for (int i = 0; i < 3 && d.idle(); ++i) {
    if (d.find("¿Procesar*"_t)) {
      d.press("¿Procesar*"_t, "No");
      continue;
    }
    if (d.find("Cronalda")) break;
    d.waitWindow("*");
  }
  ASSERT_TRUE(d.find("Cronalda")) << d.error();
  EXPECT_EQ(GLO.RAZONSOCIAL.clip(), kCompany);  // start-up read the sealed record
  ASSERT_TRUE(d.press("Cronalda", "SALIDA")) << d.error();
  ASSERT_TRUE(d.waitEnd()) << d.error();
  closeDown(std::chrono::seconds(5));
  setBackend(nullptr);
  setLogPath("");
  const std::string log = testing::readAll(dir / "Data/LOGTQ.TXT");
  // This line must be present, otherwise an empty log would satisfy the two checks that follow.
  EXPECT_NE(log.find("RazonSocial = TORNILLOS"), std::string::npos) << log;
  EXPECT_EQ(log.find(kPassword), std::string::npos);
  // The first characters alone would reveal a password that was logged cut short.
  EXPECT_EQ(log.find("Zq8"), std::string::npos);
}

}  // namespace
}  // namespace tq
