// A whole session on the demo folder through the session runner: the start-up run, the
// incidence generator from its menu item, then the NOI button; "NOI.DAT" appears in the data
// folder and REGMOV holds the movements of the run's day records.
#include <gtest/gtest.h>

#include <sodium.h>

#include <filesystem>
#include <fstream>

#include "data/dictionary.h"
#include "data/globals.h"
#include "runtime/core/error.h"
#include "runtime/files/seal.h"
#include "runtime/files/share.h"
#include "runtime/os/path.h"
#include "runtime/ui/app.h"
#include "runtime/ui/backend.h"
#include "runtime/ui/headless/session.h"
#include "shell/demo.h"
#include "shell/log.h"
#include "shell/main.h"
#include "tests/program/box_recorder.h"

namespace tq {
namespace {

TEST(PayrollSession, GeneraIncidenciasThenNoiOnTheDemoFolder) {
  if (sodium_init() < 0) GTEST_SKIP();
  files::setNewFileLimits(crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN);
  testing::TempFolder dir;
  setWorkingFolder(dir.path.string());
  clearGlobals();
  std::string error;
  ASSERT_TRUE(buildDemoFolder(dir.path.string(), error)) << error;
  // The concepts the company configured for NOI.
  std::ofstream(dir / "ortavel.ini", std::ios::binary | std::ios::app)
      << "\r\n[NOI]\r\nNFFALTA_TOTAL=001\r\nNFFALTA_PARCIAL=002\r\nNPTIEMPOEXTRADOBLE=010\r\n"
         "NPTIEMPOEXTRATRIPLE=011\r\nAUSE=NFFALTA_TOTAL\r\nTARD=NFFALTA_PARCIAL\r\n"
         "OT2=NPTIEMPOEXTRADOBLE\r\nOT3=NPTIEMPOEXTRATRIPLE\r\n";
  // A folder that has been in use holds the period totals of an earlier run; the start-up run
  // rebuilds them once it totals the period.
  GLO.FIL = ".";
  buildFileNames();
  files::CREATE(files::PRENOM);
  ASSERT_EQ(ERRORCODE(), 0) << ERROR();
  clearGlobals();
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  int rc = runHeadless(MAIN, std::string(TQ_FIXTURES) + "/payroll/session.tqs");
  std::string out = ::testing::internal::GetCapturedStdout();
  std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(rc, 0) << err << out;
  setBackend(nullptr);

  std::string noi = testing::readAll(mapPath(".\\Data\\NOI.DAT"));
  ASSERT_TRUE(std::filesystem::exists(mapPath(".\\Data\\NOI.DAT")));
  // Whole records only: 76 characters with their own line feed, then CR LF.
  EXPECT_EQ(noi.size() % 78, 0u);
  for (std::size_t p = 0; p + 78 <= noi.size(); p += 78) EXPECT_EQ(noi.substr(p + 75, 3), "\n\r\n");

  std::string log = testing::readAll(mapPath(".\\Data\\LOGTQ.TXT"));
  EXPECT_NE(log.find(",GeneraRegMov,Termina,"), std::string::npos);
  EXPECT_NE(log.find(",NOI,Termina,"), std::string::npos);
  EXPECT_EQ(log.find("Error al "), std::string::npos) << log;
  // The demo's exports hold late arrivals, absences and overtime: movements were generated.
  GLO.FIL = ".";
  buildFileNames();
  files::OPEN(files::REGMOV, files::SharedRead);
  ASSERT_EQ(ERRORCODE(), 0) << ERROR();
  EXPECT_GT(RECORDS(files::REGMOV), 0);
  files::CLOSE(files::REGMOV);
  files::endThread();
  clearGlobals();
  setLogPath("");
}

}  // namespace
}  // namespace tq
