/*
 * Checks which openers ShareLock admits to a file together, by running one table of mode pairs
 * first inside a single process and then between a parent and forked children. A lock lasts as
 * long as the object that acquire returns, or until its process ends, and a refusal is a null
 * result with a code in tq::ERRORCODE. The remaining tests cover a killed holder, the sidecar file
 * that carries the locks, rejected arguments and threads competing for one file.
 */
#include "runtime/files/share.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "runtime/core/error.h"

namespace fs = std::filesystem;
using tq::files::ShareLock;

namespace {

// One pair of modes and its outcome. The tests run each row in both directions: {0x22, 0x40, true}
// also demands that 0x22 gets in while 0x40 is held, so a new row must be true both ways.
struct Case {
  unsigned held;
  unsigned tried;
  bool admitted;
};

// What a second opener gets while a first holds the file.
const Case kCases[] = {
    {0x12, 0x12, false},
    {0x12, 0x22, false},
    {0x12, 0x42, false},
    {0x12, 0x40, false},
    {0x12, 0x20, false},
    {0x22, 0x12, false},
    {0x22, 0x22, false},
    {0x22, 0x42, false},
    {0x22, 0x40, true},
    {0x22, 0x20, false},
    {0x22, 0x00, true},
    {0x42, 0x42, true},
    {0x42, 0x12, false},
    {0x42, 0x22, false},
    {0x42, 0x40, true},
    {0x42, 0x20, false},
    {0x40, 0x12, false},
    {0x40, 0x22, true},
    {0x40, 0x42, true},
    {0x40, 0x40, true},
    {0x20, 0x20, true},
    {0x20, 0x40, true},
    {0x20, 0x22, false},
    {0x20, 0x42, false},
    {0x31, 0x40, false},
    {0x31, 0x41, true},
    {0x41, 0x31, true},
    {0x40, 0x31, false},
};

std::string modeName(unsigned m) {
  char b[8];
  std::snprintf(b, sizeof b, "%02Xh", m);
  return b;
}

class ShareTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/tq_share_XXXXXX";
    dir_ = mkdtemp(tmpl);
    path_ = dir_ + "/EMPLEADO.DB";
    std::ofstream(path_) << "data";
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A child process that holds the file in `mode` until told to go; returns its pid, or -1 when
  // its acquire failed.
  pid_t holdInChild(unsigned mode, int& release) {
    // The child reports its result as one byte through up; down carries no data, and closing it
    // ends the hold.
    int up[2], down[2];
    if (pipe(up) != 0 || pipe(down) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
      close(up[0]);
      // The child must drop its own copy of the write end, or its read below would never see the
      // end of the pipe.
      close(down[1]);
      auto lock = ShareLock::acquire(path_, mode);
      char ok = lock ? 1 : 0;
      if (write(up[1], &ok, 1) != 1) _exit(2);
      char go;
      if (read(down[0], &go, 1) < 0) _exit(2);
      // Reached when read returns 0 after the parent's close. _exit runs no destructors, so the
      // lock goes with the process.
      _exit(0);
    }
    close(up[1]);
    close(down[0]);
    char ok = 0;
    // Blocks until the child has tried its acquire, so the hold is in place when this method
    // returns. A child that dies first gives end of file, and got is false.
    bool got = read(up[0], &ok, 1) == 1;
    close(up[0]);
    // On success the caller owns this descriptor and must hand it to endChild.
    release = down[1];
    if (!got || !ok) {
      endChild(pid, release);
      return -1;
    }
    return pid;
  }
  // Closing comes first because the child waits for it; after waitpid the child is gone, and its
  // lock with it.
  static void endChild(pid_t pid, int release) {
    close(release);
    int status;
    waitpid(pid, &status, 0);
  }
  // A child that tries one acquire; true when it got the file.
  bool triedInChild(unsigned mode) {
    pid_t pid = fork();
    // The exit status carries the answer, 0 for admitted. The lock is still held when _exit ends
    // the child.
    if (pid == 0) _exit(ShareLock::acquire(path_, mode) ? 0 : 1);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  std::string dir_, path_;
};

TEST_F(ShareTest, ModesBetweenOpenersOfOneProcess) {
  for (const Case& c : kCases) {
    auto first = ShareLock::acquire(path_, c.held);
    ASSERT_TRUE(first);
    // Clears old codes, so the 0 expected after an admitted second opener is not a leftover.
    tq::clearError();
    auto second = ShareLock::acquire(path_, c.tried);
    EXPECT_EQ(second != nullptr, c.admitted) << modeName(c.held) << " then " << modeName(c.tried);
    EXPECT_EQ(tq::ERRORCODE(), c.admitted ? 0 : 32);
    // The order of the two does not matter.
    second.reset();
    first.reset();
    auto a = ShareLock::acquire(path_, c.tried);
    ASSERT_TRUE(a);
    // The temporary lock is released at the end of this statement, and a at the end of the pass,
    // so the next row starts with the file free.
    EXPECT_EQ(ShareLock::acquire(path_, c.held) != nullptr, c.admitted)
        << modeName(c.tried) << " then " << modeName(c.held);
  }
}

TEST_F(ShareTest, ModesBetweenProcesses) {
  for (const Case& c : kCases) {
    {
      // The inner block releases this lock before a child takes the same mode below.
      auto mine = ShareLock::acquire(path_, c.held);
      ASSERT_TRUE(mine);
      EXPECT_EQ(triedInChild(c.tried), c.admitted) << "parent " << modeName(c.held) << ", child " << modeName(c.tried);
    }
    int release = -1;
    pid_t child = holdInChild(c.held, release);
    ASSERT_GT(child, 0);
    EXPECT_EQ(ShareLock::acquire(path_, c.tried) != nullptr, c.admitted)
        << "child " << modeName(c.held) << ", parent " << modeName(c.tried);
    EXPECT_TRUE(tq::files::heldByAnyone(path_));
    endChild(child, release);
    EXPECT_FALSE(tq::files::heldByAnyone(path_));
  }
}

TEST_F(ShareTest, AHolderThatDiesLetsGo) {
  int release = -1;
  pid_t child = holdInChild(0x12, release);
  ASSERT_GT(child, 0);
  EXPECT_FALSE(ShareLock::acquire(path_, 0x40));
  // SIGKILL lets no code of the child run, so only the system can free the lock. endChild then
  // waits for the death before the retry.
  kill(child, SIGKILL);
  endChild(child, release);
  EXPECT_TRUE(ShareLock::acquire(path_, 0x12));
}

TEST_F(ShareTest, HeldByAnyone) {
  EXPECT_FALSE(tq::files::heldByAnyone(path_));
  EXPECT_FALSE(fs::exists(tq::files::sidecarPath(path_)));  // asking leaves nothing behind
  for (unsigned mode : {0x12u, 0x22u, 0x42u, 0x40u, 0x00u}) {
    auto lock = ShareLock::acquire(path_, mode);
    ASSERT_TRUE(lock);
    EXPECT_TRUE(tq::files::heldByAnyone(path_)) << modeName(mode);
    lock.reset();
    EXPECT_FALSE(tq::files::heldByAnyone(path_)) << modeName(mode);
  }
}

TEST_F(ShareTest, LocksLiveOnTheSidecarNeverOnTheDataFile) {
  auto lock = ShareLock::acquire(path_, 0x12);
  ASSERT_TRUE(lock);
  EXPECT_EQ(tq::files::sidecarPath(path_), path_ + ".lck");
  EXPECT_TRUE(fs::exists(path_ + ".lck"));
  int fd = open(path_.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  struct flock fl;
  // Also zeroes l_pid, which Linux requires for the F_OFD commands.
  std::memset(&fl, 0, sizeof fl);
  // A write lock conflicts with read and write locks alike, so this query would reveal either.
  // F_OFD_GETLK takes nothing and sets l_type to F_UNLCK when nothing conflicts.
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_len = 0;  // the whole file
  ASSERT_EQ(fcntl(fd, F_OFD_GETLK, &fl), 0);
  EXPECT_EQ(fl.l_type, F_UNLCK);
  close(fd);
}

TEST_F(ShareTest, MissingFolderAndBadModeFail) {
  EXPECT_FALSE(ShareLock::acquire(dir_ + "/nope/X.DB", 0x22));
  EXPECT_EQ(tq::ERRORCODE(), 3);
  // 0x23 differs from the valid 0x22 only in its last digit, and 0x52 from 0x42 only in its first,
  // so both digits have to be checked.
  EXPECT_FALSE(ShareLock::acquire(path_, 0x23));
  EXPECT_EQ(tq::ERRORCODE(), 90);
  EXPECT_FALSE(ShareLock::acquire(path_, 0x52));
  EXPECT_EQ(tq::ERRORCODE(), 90);
}

// Threads racing for the same file: the modes hold at every moment.
TEST_F(ShareTest, ThreadsRacingKeepTheModes) {
  std::atomic<int> exclusive{0}, writers{0}, readers{0};
  std::atomic<bool> broken{false};
  std::atomic<int> exclusiveWins{0}, writerWins{0}, readerWins{0};
  auto worker = [&](unsigned mode) {
    for (int i = 0; i < 300; ++i) {
      auto lock = ShareLock::acquire(path_, mode);
      if (!lock) {
        if (tq::ERRORCODE() != 32) broken = true;
        continue;
      }
      std::atomic<int>& mine = mode == 0x12 ? exclusive : mode == 0x22 ? writers
                                                                       : readers;
      // Counted after the acquire and taken back before lock is destroyed, so the counters never
      // exceed the real holders and a breach seen here is a real one.
      mine.fetch_add(1);
      int e = exclusive.load(), w = writers.load(), r = readers.load();
      // An exclusive holder must be alone and there may be one writer at most; readers may share
      // with each other and with that writer.
      if (e > 1 || (e == 1 && w + r > 0) || w > 1) broken = true;
      (mode == 0x12 ? exclusiveWins : mode == 0x22 ? writerWins
                                                   : readerWins)
          .fetch_add(1);
      std::this_thread::yield();
      mine.fetch_sub(1);
    }
  };
  std::vector<std::thread> threads;
  for (unsigned mode : {0x12u, 0x12u, 0x22u, 0x22u, 0x40u, 0x40u}) threads.emplace_back(worker, mode);
  for (auto& t : threads) t.join();
  EXPECT_FALSE(broken);
  // Without this the test would pass even if every acquire had been refused.
  EXPECT_GT(exclusiveWins + writerWins + readerWins, 0);
  EXPECT_FALSE(tq::files::heldByAnyone(path_));
}

}  // namespace
