#include "runtime/os/path.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "runtime/core/literal.h"

using namespace tq::text_literals;

namespace fs = std::filesystem;

namespace {

class PathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/tq_path_XXXXXX";
    dir_ = mkdtemp(tmpl);
    fs::create_directories(dir_ + "/Data/Sub");
    std::ofstream(dir_ + "/Data/Checadas.TXT") << "x";
    std::ofstream(dir_ + "/ortavel.ini") << "x";
    std::ofstream(dir_ + "/Data/N\xC3\xB3mina.txt") << "x";  // a name the desktop wrote in UTF-8; raw bytes: UTF-8, as it stands outside the program
    std::ofstream(dir_ + "/Data/AÑO.txt"_t) << "x";          // a name the program wrote in 1252
    saved_ = tq::workingFolder();
    tq::setWorkingFolder(dir_);
  }
  void TearDown() override {
    tq::setWorkingFolder(saved_);
    fs::remove_all(dir_);
  }
  std::string dir_, saved_;
};

TEST_F(PathTest, MapTable) {
  struct Case {
    std::string in;
    std::string out;
  } cases[] = {
      {".\\ORTAVEL.INI", dir_ + "/ortavel.ini"},
      {"ortavel.ini", dir_ + "/ortavel.ini"},
      {".\\data\\checadas.txt", dir_ + "/Data/Checadas.TXT"},
      {"DATA\\SUB", dir_ + "/Data/Sub"},
      {"Data\\sub\\New.TXT", dir_ + "/Data/Sub/New.TXT"},             // missing file kept as written
      {"data\\Nuevo\\Otro\\f.txt", dir_ + "/Data/Nuevo/Otro/f.txt"},  // missing folders too
      {".\\Data\\", dir_ + "/Data"},
      {"Data\\.\\Sub", dir_ + "/Data/Sub"},
      {"Data\\..\\ORTAVEL.ini", dir_ + "/Data/../ortavel.ini"},
      {"Data\\NÓMINA.TXT"_t, dir_ + "/Data/N\xC3\xB3mina.txt"},                          // 1252 name finds the UTF-8 one; raw bytes: UTF-8, as it stands outside the program
      {"Data\\año.txt"_t, dir_ + "/Data/AÑO.txt"_t},                                     // 1252 letter case
      {"C:\\Durovode_New\\Checadas.TXT", dir_ + "/drives/c/Durovode_New/Checadas.TXT"},  // drive c's folder
      {"d:\\Data\\x.txt", dir_ + "/drives/d/Data/x.txt"},
      {"c:Data\\checadas.txt", dir_ + "/Data/Checadas.TXT"},  // no root: relative
      {dir_ + "/data", dir_ + "/Data"},
      {"", dir_},
  };
  for (const Case& c : cases) EXPECT_EQ(tq::mapPath(c.in), c.out) << c.in;
}

// Drive roots map into one folder the installation chooses; names below keep their letters and
// find what exists under another case.
TEST_F(PathTest, DriveRootsMapIntoTheDriveFolder) {
  fs::create_directories(dir_ + "/Unidades/C/DUROVODE_NEW");
  struct Case {
    const char* setting;
    std::string out;
  } cases[] = {
      {"Unidades", dir_ + "/Unidades/C/DUROVODE_NEW/Checadas.TXT"},
      {"", dir_ + "/drives/c/Durovode_New/Checadas.TXT"},
      {"/srv/tq-drives/", "/srv/tq-drives/c/Durovode_New/Checadas.TXT"},
  };
  for (const Case& c : cases) {
    ::setenv("TQ_DRIVES", c.setting, 1);
    EXPECT_EQ(tq::mapPath("c:\\Durovode_New\\Checadas.TXT"), c.out) << c.setting;
  }
  ::unsetenv("TQ_DRIVES");
}

TEST_F(PathTest, ExactNameIsPreferredOverOtherCase) {
  // The folder now holds two names that differ only in letter case, so a search that ignores case
  // could return either.
  std::ofstream(dir_ + "/Data/checadas.txt") << "y";
  EXPECT_EQ(tq::mapPath("Data\\checadas.txt"), dir_ + "/Data/checadas.txt");
  EXPECT_EQ(tq::mapPath("Data\\Checadas.TXT"), dir_ + "/Data/Checadas.TXT");
}

TEST_F(PathTest, ProcessFolderNeverChanges) {
  char before[4096];
  ASSERT_NE(getcwd(before, sizeof before), nullptr);
  tq::mapPath(".\\Data\\x");
  tq::fileExists("Data\\Checadas.txt");
  char after[4096];
  ASSERT_NE(getcwd(after, sizeof after), nullptr);
  EXPECT_STREQ(before, after);
  // Shows that setWorkingFolder did not move the process there either.
  EXPECT_NE(std::string(after), dir_);
}

TEST_F(PathTest, FileExistsWhateverTheCase) {
  EXPECT_TRUE(tq::fileExists(".\\DATA\\checadas.txt"));
  // A folder counts as existing too.
  EXPECT_TRUE(tq::fileExists("data"));
  EXPECT_FALSE(tq::fileExists("Data\\Nothing.txt"));
}

// The result has a single backslash at the joint whether neither or both parts bring one, and none
// when the folder is empty.
TEST(JoinProgramPath, OneBackslash) {
  EXPECT_EQ(tq::joinProgramPath(".\\Data", "LOGTQ.TXT"), ".\\Data\\LOGTQ.TXT");
  EXPECT_EQ(tq::joinProgramPath(".\\Data\\", "\\NOI.DAT"), ".\\Data\\NOI.DAT");
  EXPECT_EQ(tq::joinProgramPath("", "x.db"), "x.db");
}

}  // namespace
