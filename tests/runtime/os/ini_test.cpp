/*
 * Checks how settings are looked up in an INI file: which section and key match, how a value is
 * trimmed and unquoted, and when the caller's default is returned. Each test writes its files into
 * a new folder that is made the program's working folder, then reads them by program-style names
 * through GETINI. A file that exists but cannot be read as one also yields defaults, and
 * INIPROBLEM then gives the reason as text.
 */
#include "runtime/os/ini.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "runtime/os/path.h"
#include "runtime/core/literal.h"

using namespace tq::text_literals;

namespace {

class IniTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/tq_ini_XXXXXX";
    dir_ = mkdtemp(tmpl);
    tq::setWorkingFolder(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // Binary mode writes the bytes as given, so the mixture of CR LF and LF line ends reaches the
  // reader unchanged. The stream is a temporary and is closed at the end of the statement, before
  // a test reads the file.
  void write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ + "/" + name, std::ios::binary) << bytes;
  }
  std::string dir_;
};

TEST_F(IniTest, RulesTable) {
  // One file holds all the cases, so they also act on each other: Twice occurs in two spellings
  // and two sections, and [ startup ] returns at the end with a second AppDir that must lose to
  // the first.
  write("ortavel.ini",
        "; a comment line\r\n"_t
        "[Startup]\r\n"_t
        "AppDir = C:\\Tq\\Bin  \r\n"_t
        "  AppDat=\"  .\\Data  \"\r\n"_t
        "Quoted=\"half\r\n"_t
        "Empty=\r\n"_t
        "Twice=first\r\n"_t
        "twice=second\r\n"_t
        ";AppFil=commented\r\n"_t
        "Eq=a=b\r\n"_t
        "Acento=Nómina Ñ\r\n"_t
        "[Parameters]\n"_t  // LF only from here on
        "Twice=other section\n"
        "  ; indented comment=x\n"
        "GrabaNoExistentes = S\n"
        "[ startup ]\n"
        "Late=from a repeated section\n"
        "AppDir=not the first\n"
        "NoEnd=last line without end");
  struct Case {
    const char* section;
    const char* key;
    const char* expected;
  } cases[] = {
      {"Startup", "AppDir", "C:\\Tq\\Bin"},  // blanks around the value trimmed
      {"STARTUP", "appdir", "C:\\Tq\\Bin"},  // letter case of section and key ignored
      {"Startup", "AppDat", "  .\\Data  "},  // quotes removed, blanks inside kept
      {"Startup", "Quoted", "\"half"},       // unmatched quote stays
      {"Startup", "Empty", ""},              // present but empty: not the default
      {"Startup", "Twice", "first"},         // first occurrence wins
      {"Startup", "AppFil", "dflt"},         // commented out
      {"Startup", "Eq", "a=b"},              // only the first '=' splits
      {"Startup", "Acento", "Nómina Ñ"_t},   // 1252 bytes kept as they are
      {"Parameters", "Twice", "other section"},
      {"Parameters", "; indented comment", "dflt"},
      {"Parameters", "GrabaNoExistentes", "S"},        // LF line ends
      {"Startup", "Late", "from a repeated section"},  // a section may come back
      {"Startup", "NoEnd", "last line without end"},
      {"Parameters", "AppDir", "dflt"},  // key of another section
      {"Missing", "AppDir", "dflt"},
      {"Startup", "Missing", "dflt"},
  };
  // The file was written as ortavel.ini and is asked for in capitals with a backslash, so each row
  // also passes through the path mapping.
  for (const Case& c : cases)
    EXPECT_EQ(tq::GETINI(c.section, c.key, "dflt", ".\\ORTAVEL.INI"), c.expected)
        << "[" << c.section << "] " << c.key;
}

TEST_F(IniTest, MissingFileGivesDefault) {
  EXPECT_EQ(tq::GETINI("Startup", "AppDir", ".", ".\\ortavel.ini"), ".");
  EXPECT_EQ(tq::GETINI("Startup", "AppDir", "", "c:\\no\\such\\dir\\x.ini"), "");
  EXPECT_EQ(tq::INIPROBLEM(".\\ortavel.ini"), "");
}

TEST_F(IniTest, AnUnreadableFileGivesDefaultsAndSaysWhy) {
  std::filesystem::create_directory(dir_ + "/ortavel.ini");
  EXPECT_EQ(tq::GETINI("Startup", "AppDir", ".", ".\\ortavel.ini"), ".");
  EXPECT_EQ(tq::INIPROBLEM(".\\ortavel.ini"), "it is a folder");
  // Reading /dev/zero never reaches an end, so the link has to be recognised by its kind and not
  // by trying to read it.
  std::filesystem::create_symlink("/dev/zero", dir_ + "/zero.ini");  // would never end
  EXPECT_EQ(tq::GETINI("Startup", "AppDir", ".", "zero.ini"), ".");
  EXPECT_EQ(tq::INIPROBLEM("zero.ini"), "it is not a regular file");
  write("good.ini", "[Startup]\nAppDir=x\n");
  EXPECT_EQ(tq::INIPROBLEM("good.ini"), "");
}

TEST_F(IniTest, KeyBeforeAnySectionIsNotInOne) {
  // The key stands above the first section header, so asking for it under [Startup] must give the
  // default.
  write("a.ini", "AppDir=orphan\n[Startup]\nOther=1\n");
  EXPECT_EQ(tq::GETINI("Startup", "AppDir", "d", "a.ini"), "d");
  EXPECT_EQ(tq::GETINI("", "AppDir", "d", "a.ini"), "d");
}

}  // namespace
