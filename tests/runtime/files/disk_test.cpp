// The one write path of the line and DBF writers, the failing disk, and the mode new data files
// get.
#include "runtime/files/disk.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "runtime/core/error.h"
#include "runtime/files/ascii.h"
#include "runtime/files/dbf.h"
#include "runtime/files/indexed.h"
#include "runtime/files/share.h"
#include "runtime/os/path.h"

using namespace tq;
using namespace tq::files;
namespace fs = std::filesystem;

namespace {

// Each test runs in a fresh temporary folder set as the working folder, so the data files it names
// land there and go with it. Two tests arm a simulated full disk at a chosen write, heal it, and
// compare the bytes on disk with what an undisturbed run leaves. The others check permission bits,
// of new files under several umasks and of the per-user folder under TMPDIR. The armed failure,
// umask, TMPDIR and working folder outlive a single call, so each has to be put back.
struct NOTE_RECORD {
  Decimal<5, 0> NUM;
};
thread_local NOTE_RECORD NOTE;
// Five digits and a sign half-byte pack into 3 bytes, the record size declared here.
const RecordDecl NOTE_DECL = declare<NOTE_RECORD>("NOTE", "NOT", 3, {F(0, "NOT:NUM", &NOTE_RECORD::NUM)},
                                                  {K("NOT:KEYNUM", {"NOT:NUM"}, OPT)});
File NOTES(
    NOTE_DECL, [] { return std::string("NOTES"); }, [] { return static_cast<void*>(&NOTE); });

class Disk : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array.
    char tmpl[] = "/tmp/tq-disk-XXXXXX";
    dir = mkdtemp(tmpl);
    saved = workingFolder();
    setWorkingFolder(dir);
  }
  void TearDown() override {
    // Healed first, so that closing and the next test do not meet a failure still armed.
    healDisk();
    if (NOTES.isOpen()) NOTES.close();
    endThread();
    setWorkingFolder(saved);
    fs::remove_all(dir);
  }
  std::string read(const std::string& name) {
    std::ifstream in(dir + "/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  std::string dir, saved;
};

TEST_F(Disk, AFullDiskFailsALineWithItsCauseAndKeepsTheLinesBefore) {
  AsciiFile f("LOG.TXT", 20);
  ASSERT_TRUE(f.create());
  ASSERT_TRUE(f.open(0x22));
  ASSERT_TRUE(f.append("first"));
  // Writes count from 0: the very next one fails, and so do later ones until healDisk().
  failDiskAtWrite(0);
  EXPECT_FALSE(f.append("second"));
  EXPECT_EQ(ERRORCODE(), FileSystemErr);
  EXPECT_EQ(ERROR(), "File System Error (no space)");
  EXPECT_FALSE(f.append("third"));  // still full
  EXPECT_TRUE(diskRefused());
  healDisk();
  ASSERT_TRUE(f.append("fourth"));
  ASSERT_TRUE(f.close());
  EXPECT_EQ(read("LOG.TXT"), "first\r\nfourth\r\n");
}

TEST_F(Disk, ADbfTableMeetingAFullDiskAtAnyWriteSaysSoAndIsWrittenWholeAgain) {
  const std::vector<DbfColumn> cols = {DbfColumn::character("NOMBRE", 10), DbfColumn::numeric("N", 5)};
  auto write = [&](DbfTable& t) {
    if (!t.create() || !t.open(Exclusive)) return false;
    bool ok = true;
    for (int i = 0; i < 20 && ok; ++i) ok = t.add({"row", i});
    // close() stands before ok so that the table is closed even after a refused add; a failure in
    // the close itself also counts.
    return t.close() && ok;
  };
  healDisk();
  {
    DbfTable t("TABLA", cols);
    ASSERT_TRUE(write(t));
  }
  const std::string whole = read("TABLA.dbf");
  const std::int64_t writes = diskWrites();
  ASSERT_GT(writes, 1);
  // With 3 writes, at takes 0, 1 and 2; at 3 the run would finish before the failure.
  for (std::int64_t at = 0; at < writes; ++at) {
    SCOPED_TRACE(at);
    DbfTable t("TABLA", cols);
    failDiskAtWrite(at);
    EXPECT_FALSE(write(t));
    // Read after write() has closed the table, so a close following a refused add must keep the
    // error.
    EXPECT_EQ(ERRORCODE(), FileSystemErr);
    EXPECT_NE(ERROR().find("no space"), std::string::npos) << ERROR() << " " << FILEERROR();
    healDisk();
    ASSERT_TRUE(write(t));
    EXPECT_EQ(read("TABLA.dbf"), whole);
  }
}

TEST_F(Disk, NewDataFilesGiveOthersNoAccess) {
  for (mode_t mask : {0002, 0022, 0077}) {
    SCOPED_TRACE(mask);
    // The umask belongs to the whole process; it is restored before the ASSERT below, which can
    // leave the function early.
    mode_t old = ::umask(mask);
    CREATE(NOTES);
    OPEN(NOTES, Exclusive);  // the sidecar lock file too
    CLOSE(NOTES);
    AsciiFile a("LINES.TXT", 10);
    a.create();
    DbfTable d("TABLE", {DbfColumn::numeric("N", 3)});
    d.create();
    ::umask(old);
    for (const char* name : {"NOTES.DB", "NOTES.DB.lck", "LINES.TXT", "TABLE.dbf"}) {
      struct stat st;
      ASSERT_EQ(::stat((dir + "/" + name).c_str(), &st), 0) << name;
      // Mask 0022 gives 0640, and 0077 gives 0600.
      EXPECT_EQ(st.st_mode & 0777, 0660 & ~mask) << name;
    }
    // A file left over would keep its old mode and hide the effect of the next mask.
    for (const char* name : {"NOTES.DB", "NOTES.DB.lck", "LINES.TXT", "TABLE.dbf"}) fs::remove(dir + "/" + name);
  }
}

TEST_F(Disk, TheTemporaryTransactionFolderIsPrivateAndRefusedWhenItIsNot) {
  const char* oldTmp = std::getenv("TMPDIR");
  // Copied because setenv may invalidate the pointer getenv returned.
  const std::string keepTmp = oldTmp ? oldTmp : "";
  fs::create_directory(dir + "/tmp");
  setenv("TMPDIR", (dir + "/tmp").c_str(), 1);
  std::ofstream(dir + "/.tqtx") << "not a folder";  // the data folder takes no .tqtx
  const std::string own = dir + "/tmp/tqtx-" + std::to_string(::getuid());
  CREATE(NOTES);
  struct Case {
    const char* what;
    mode_t mode;
    uid_t owner;
    bool opens;
  };
  const Case cases[] = {
      {"made here", 0, ::getuid(), true},
      {"others may write", 0777, ::getuid(), false},
      {"the group may write", 0770, ::getuid(), false},
      {"another user's", 0700, ::getuid() + 4242, false},
      {"private", 0700, ::getuid(), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    endThread();  // a new main database for this thread
    // Mode 0 means no folder is prepared: the open has to make it, with mode 0700.
    if (c.mode) {
      fs::create_directory(own);
      // Set explicitly because the umask trims the mode a new folder gets.
      ASSERT_EQ(::chmod(own.c_str(), c.mode), 0);
      if (c.owner != ::getuid() && ::chown(own.c_str(), c.owner, static_cast<gid_t>(-1)) != 0) {
        fs::remove_all(own);
        continue;  // only root can give a folder away
      }
    }
    OPEN(NOTES, Exclusive);
    EXPECT_EQ(ERRORCODE() == 0, c.opens) << ERROR() << " " << FILEERROR();
    if (!c.opens) {
      EXPECT_NE(FILEERROR().find(own), std::string::npos) << FILEERROR();
    } else {
      struct stat st;
      ASSERT_EQ(::stat(own.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0700u);
      CLOSE(NOTES);
    }
    endThread();
    fs::remove_all(own);
  }
  if (keepTmp.empty()) unsetenv("TMPDIR");
  else setenv("TMPDIR", keepTmp.c_str(), 1);
}

}  // namespace
