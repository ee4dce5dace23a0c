// The payroll interface files a run replaces ("NOI.DAT", "SAPTEX.DAT", "SAPFAL.DAT"): a run that
// fails at the open or part way through the writing leaves the earlier file byte for byte, marks
// the run "BAD", logs the error and says so in one stop box.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "runtime/files/disk.h"
#include "runtime/files/ascii.h"
#include "runtime/files/share.h"
#include "tests/program/mensual_support.h"
#include "runtime/core/literal.h"

namespace tq {
namespace {
using namespace tq::testing;

// Runs three payroll exports against three kinds of failure, nine cases in all, and checks that
// the earlier file survives each one. The seed methods write the records an export reads; the test
// then puts an older file in place, causes the failure, runs the export and undoes the failure
// before looking at the results. The table in the test pairs each file with its seed method and
// its procedure.
class InterfaceReplace : public MensualEnv {
 public:
  void seedNoi() {
    writeIni(payrollFixture("noi_general.ini"));
    PRENOM_RECORD a;
    a.EMP = 7;
    a.TFALTA = 3;
    a.TFINDESEMANA = 2;
    a.TFERIADO = 1;
    PRENOM_RECORD b;
    b.EMP = 8;
    b.TFALTA = 1;
    seedPrenom({a, b});
  }
  void seedSap() {
    // The period is set before generaRepMens() runs, and the four movements below fall inside it.
    GLO.FECINI = DATE(3, 1, 2024);
    GLO.FECFIN = DATE(3, 15, 2024);
    seedRegmov({{1234, "TEX", DATE(3, 5, 2024), 90}, {1234, "TEX", DATE(3, 6, 2024), 10}, {1234, "FAL", DATE(3, 8, 2024), 0, 1}, {1234, "FAL", DATE(3, 9, 2024), 0, 1}});
    generaRepMens();
  }
};

TEST_F(InterfaceReplace, AFailedRunKeepsTheEarlierFileByteForByte) {
  struct Archivo {
    const char* name;
    void (InterfaceReplace::*seed)();
    void (*procedure)();
    const char* logged;  // the log line's start for a failed write
  };
  const Archivo archivos[] = {
      {"NOI.DAT", &InterfaceReplace::seedNoi, NOI, "NOI,AgregaNOI,error al agregar en NOI. error = "},
      {"SAPTEX.DAT", &InterfaceReplace::seedSap, ARCHIVODETIEMPOEXTRA, ",AgregaSAP,Error al agregar en SAP. error = "},
      {"SAPFAL.DAT", &InterfaceReplace::seedSap, ARCHIVODEFALTAS, ",AgregaSAP,Error al agregar en SAP. error = "},
  };
  enum Falla { Retenido,
               SoloLectura,
               AMedias };
  struct Caso {
    const char* name;
    Falla falla;
  } casos[] = {{"held by the payroll system", Retenido}, {"marked read-only", SoloLectura}, {"disk full part way", AMedias}};
  const std::string anterior = "REGISTRO DEL PERIODO ANTERIOR\r\n";
  for (const Archivo& a : archivos) {
    for (const Caso& c : casos) {
      SCOPED_TRACE(std::string(a.name) + ": " + c.name);
      // Each case gets a fresh folder and fresh globals, so a "BAD" status or a stop box from the
      // case before can't satisfy these checks.
      TearDown();
      SetUp();
      (this->*a.seed)();
      std::string path = dir / (std::string("Data/") + a.name);
      // The temporary stream closes at the end of this statement, so the old content is on disk
      // before the file is locked or made read-only.
      std::ofstream(path, std::ios::binary) << anterior;
      std::unique_ptr<files::ShareLock> held;
      if (c.falla == Retenido) held = files::ShareLock::acquire(path, files::SharedRead);
      if (c.falla == SoloLectura) std::filesystem::permissions(path, std::filesystem::perms::owner_read);
      // The fault is aimed at the ".tmp" name, where the new content is written before it takes
      // the place of the old file.
      if (c.falla == AMedias) files::failDiskAfterBytes(30, std::string(a.name) + ".tmp");
      run(a.procedure);
      files::healDisk();
      held.reset();
      // Write permission comes back whatever the case, so no read-only file is left behind.
      std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

      EXPECT_EQ(readAll(path), anterior);
      EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
      EXPECT_EQ(GLO.STATUS.clip(), "BAD");
      std::vector<std::string> stops = stopTexts();
      // Exactly one box: a second would repeat the error to the user, and none would make stops[0]
      // invalid.
      ASSERT_EQ(stops.size(), 1u);
      EXPECT_NE(stops[0].find(std::string(a.name) + " no se reemplazó: conserva el contenido anterior, que NO es "_t
                                                    "el de este proceso."_t),
                std::string::npos)
          << stops[0];
      // The log line depends on how far the run got. The disk fault strikes while records are
      // being added, whereas a held or read-only file stops the run when it creates the file.
      std::string log = logText();
      if (c.falla == AMedias)
        EXPECT_NE(log.find(a.logged), std::string::npos) << log;
      else
        EXPECT_NE(log.find(",CreaArchivode"), std::string::npos) << log;
      EXPECT_NE(log.find("conserva el contenido anterior"), std::string::npos) << log;
    }
  }
}

}  // namespace
}  // namespace tq
