// Transactions, the watch and sharing of INDEXED files between threads and processes, and a
// commit over three files killed at each of its sync points.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>

#include "runtime/core/error.h"
#include "runtime/files/disk.h"
#include "runtime/files/indexed.h"
#include "runtime/files/share.h"
#include "runtime/os/path.h"
#include "damage.h"

using namespace tq;
using namespace tq::files;

namespace {

struct TX_RECORD {
  Decimal<9, 0> NUM;
  String<10> NAME;
};
// Each thread gets its own three buffers. The lambdas given to the File objects take the address
// when they are called, so a thread that calls one gets its own copy, and what it reads or changes
// leaves another thread's record alone.
thread_local TX_RECORD TXA, TXB, TXC;

// The fields fill the 15 bytes without a gap: NUM starts at 0, NAME at 5 and its 10 characters end
// at 15. A change to a field's size has to be carried into the offsets and the length.
const RecordDecl TX_DECL = declare<TX_RECORD>(
    "TXREC", "TX", 15, {F(0, "TX:NUM", &TX_RECORD::NUM), F(5, "TX:NAME", &TX_RECORD::NAME)},
    {K("TX:KEYNUM", {"TX:NUM"}, OPT | NOCASE)});

File FA(
    TX_DECL, [] { return std::string("FILEA"); }, [] { return static_cast<void*>(&TXA); });
File FB(
    TX_DECL, [] { return std::string("FILEB"); }, [] { return static_cast<void*>(&TXB); });
File FC(
    TX_DECL, [] { return std::string("FILEC"); }, [] { return static_cast<void*>(&TXC); });
const Key A_KEY(FA, "TX:KEYNUM"), B_KEY(FB, "TX:KEYNUM"), C_KEY(FC, "TX:KEYNUM");

TX_RECORD& bufferOf(File& f) { return *static_cast<TX_RECORD*>(f.buffer()); }

// Clears the buffer first so nothing of an earlier read goes into the new record. The outcome is
// left in ERRORCODE() for the caller, and the buffer holds the record that was tried.
void addTo(File& f, long num, const char* name) {
  bufferOf(f) = TX_RECORD{};
  bufferOf(f).NUM = num;
  bufferOf(f).NAME = name;
  ADD(f);
}

// The record of `num`, or "" with the error set.
std::string nameOf(File& f, const Key& k, long num) {
  // A record found here stays in the buffer as the file's current one, which is why tests call
  // this just before a PUT or DELETE.
  bufferOf(f) = TX_RECORD{};
  bufferOf(f).NUM = num;
  GET(f, k);
  return ERRORCODE() == 0 ? bufferOf(f).NAME.clip() : std::string();
}

// A pipe pair to step a child process along.
struct Signal {
  // Must be made before the fork, so that parent and child share the same pipe.
  int fd[2] = {-1, -1};
  Signal() { EXPECT_EQ(pipe(fd), 0); }
  ~Signal() {
    for (int f : fd)
      if (f >= 0) close(f);
  }
  void post() { EXPECT_EQ(write(fd[1], "x", 1), 1); }
  // Blocks until a byte arrives. The pipe keeps a byte posted earlier, so it does not matter which
  // side gets to its step first.
  bool wait() {
    char c;
    return read(fd[0], &c, 1) == 1;
  }
};

// Runs `body` in a child process; its exit status is what body returns.
pid_t child(const std::function<int()>& body) {
  // The child works on a copy of the parent's memory, so a variable it sets or a gtest expectation
  // that fails there is not seen by the parent. Bodies therefore report through their return
  // value, and a different number for each failing step tells where it stopped.
  pid_t pid = fork();
  if (pid == 0) {
    int rc = body();
    // Leaves without running destructors, exit handlers or the fixture's TearDown, which would
    // otherwise remove the folder the parent is still using. Exit statuses keep 8 bits, so a body
    // has to return 0 to 255.
    _exit(rc);
  }
  return pid;
}

// Waits for the child to end and reaps it. A child ended by a signal gives -1, which no test
// accepts as a result.
int exitOf(pid_t pid) {
  int st = 0;
  waitpid(pid, &st, 0);
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// Gives each test a fresh folder with three open files, each holding one record: number 1, named
// "before". Tests count on that record, for example when they expect RECORDS to be 1 plus what
// they added.
class Tx : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so this has to be a writable array. The working
    // folder is set before the first CREATE because the files are named without a path.
    char tmpl[] = "/tmp/tq-tx-XXXXXX";
    dir = mkdtemp(tmpl);
    setWorkingFolder(dir);
    for (File* f : {&FA, &FB, &FC}) {
      CREATE(*f);
      ASSERT_EQ(ERRORCODE(), 0) << FILEERROR();
      OPEN(*f, SharedAll);
      addTo(*f, 1, "before");
      ASSERT_EQ(ERRORCODE(), 0) << FILEERROR();
    }
  }
  void TearDown() override {
    // A test that stopped at a failed ASSERT may still be inside a transaction, so that ends
    // before the files are closed. With no transaction going, ROLLBACK does nothing.
    ROLLBACK();
    closeAll();
    std::filesystem::remove_all(dir);
  }
  // Before a fork: no open state or connection for the child to inherit.
  void closeAll() {
    for (File* f : {&FA, &FB, &FC})
      if (f->isOpen()) f->close();
    endThread();
  }
  // An ASSERT that fails here returns from this helper alone; the test that called it goes on.
  void openAll(unsigned mode = SharedAll) {
    for (File* f : {&FA, &FB, &FC}) {
      OPEN(*f, mode);
      ASSERT_EQ(ERRORCODE(), 0) << f->name() << " " << ERROR() << " " << FILEERROR();
    }
  }
  std::string dir;
};

// ---- in one thread ----------------------------------------------------------------------------

TEST_F(Tx, CommitKeepsAndRollbackDropsEveryFilesWrites) {
  // Rollback has to be the first pass: it leaves the files as SetUp made them, and the commit pass
  // needs record 1 in FB and FC again. After the commit pass, FC no longer has it.
  for (bool keep : {false, true}) {
    SCOPED_TRACE(keep);
    LOGOUT(2, FA, FB, FC);
    ASSERT_EQ(ERRORCODE(), 0) << FILEERROR();
    EXPECT_TRUE(inTransaction());
    addTo(FA, 100, "new");
    ASSERT_EQ(nameOf(FB, B_KEY, 1), "before");
    TXB.NAME = "changed";
    PUT(FB);
    ASSERT_EQ(ERRORCODE(), 0);
    ASSERT_EQ(nameOf(FC, C_KEY, 1), "before");
    DELETE(FC);
    ASSERT_EQ(ERRORCODE(), 0);
    addTo(FA, 100, "again");  // a failed write inside the transaction leaves it going
    EXPECT_EQ(ERRORCODE(), DupKeyErr);
    EXPECT_TRUE(inTransaction());
    keep ? COMMIT() : ROLLBACK();
    EXPECT_EQ(ERRORCODE(), 0);
    EXPECT_FALSE(inTransaction());
    // With commit the name is "new" and not "again", since the second add of 100 was refused as a
    // duplicate.
    EXPECT_EQ(nameOf(FA, A_KEY, 100), keep ? "new" : "");
    EXPECT_EQ(nameOf(FB, B_KEY, 1), keep ? "changed" : "before");
    EXPECT_EQ(nameOf(FC, C_KEY, 1), keep ? "" : "before");
  }
}

TEST_F(Tx, FramingErrors) {
  LOGOUT(2, FA);
  ASSERT_EQ(ERRORCODE(), 0);
  LOGOUT(2, FB);  // one at a time per thread
  EXPECT_EQ(ERRORCODE(), FileSystemErr);
  EXPECT_TRUE(inTransaction());
  ROLLBACK();
  COMMIT();  // nothing to commit
  EXPECT_EQ(ERRORCODE(), FileSystemErr);
  ROLLBACK();  // nothing to roll back: harmless
  EXPECT_EQ(ERRORCODE(), 0);
  CLOSE(FB);
  // One closed file in the list refuses the whole LOGOUT, although FA is open.
  LOGOUT(2, FA, FB);
  EXPECT_EQ(ERRORCODE(), FileNotOpenErr);
  EXPECT_FALSE(inTransaction());
  CLOSE(FA);
  OPEN(FA, ReadOnly | DenyNone);
  LOGOUT(2, FA);
  EXPECT_EQ(ERRORCODE(), AccessDeniedErr);
  EXPECT_FALSE(inTransaction());
}

TEST_F(Tx, StreamingBatchGoesInBeforeTheTransactionAndGoesOnAfterIt) {
  STREAM(FA);
  // Three adds with three fates: 10 is still in the batch when LOGOUT comes and is stored ahead of
  // the transaction, 11 belongs to the transaction and goes with the ROLLBACK, and 12 joins the
  // resumed batch, which FLUSH stores before the reads below.
  addTo(FA, 10, "batched");
  LOGOUT(2, FA, FB);
  ASSERT_EQ(ERRORCODE(), 0);
  addTo(FA, 11, "in tx");
  ROLLBACK();
  addTo(FA, 12, "batched");
  FLUSH(FA);
  EXPECT_EQ(nameOf(FA, A_KEY, 10), "batched");
  EXPECT_EQ(nameOf(FA, A_KEY, 11), "");
  EXPECT_EQ(nameOf(FA, A_KEY, 12), "batched");
}

TEST_F(Tx, FileBeyondTheAttachLimitIsMovedIntoTheTransaction) {
  closeAll();
  // The limit counts when a file is opened, hence the closing before and the opening after. With a
  // limit of 2, FA and FB take the places and FC, opened third, gets a connection of its own.
  setAttachLimitForTests(2);
  openAll();
  EXPECT_TRUE(FC.info().ownConnection);
  LOGOUT(2, FA, FC);
  ASSERT_EQ(ERRORCODE(), 0) << FILEERROR();
  // LOGOUT brought FC over to the connection FA uses, so one rollback covers both files.
  EXPECT_FALSE(FC.info().ownConnection);
  addTo(FA, 5, "a");
  addTo(FC, 5, "c");
  ROLLBACK();
  EXPECT_EQ(nameOf(FA, A_KEY, 5), "");
  EXPECT_EQ(nameOf(FC, C_KEY, 5), "");
  closeAll();
  // The setting is process-wide and would otherwise reach the tests that follow.
  setAttachLimitForTests(-1);
}

// ---- the watch ----------------------------------------------------------------------------------

TEST_F(Tx, ChangedByAnotherThreadGives89UntilReadAgain) {
  struct Case {
    const char* name;
    // Runs with the other thread's own TXA and its own current record, so it has to read record 1
    // before it can change or delete it.
    std::function<void()> other;  // what the other thread does to record 1
    bool del;                     // this thread then deletes (else changes)
    int expected;
  } cases[] = {
      {"put after put", [] { nameOf(FA, A_KEY, 1); TXA.NAME = "other"; PUT(FA); }, false, RecordChangedErr},
      {"delete after put", [] { nameOf(FA, A_KEY, 1); TXA.NAME = "other"; PUT(FA); }, true, RecordChangedErr},
      {"put after delete", [] { nameOf(FA, A_KEY, 1); DELETE(FA); }, false, RecordNotFoundErr},
      {"put after a read only", [] { nameOf(FA, A_KEY, 1); }, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    closeAll();
    CREATE(FA);
    OPEN(FA, SharedAll);
    addTo(FA, 1, "first");
    ASSERT_EQ(nameOf(FA, A_KEY, 1), "first");
    // Saved while the record is current, so that REGET can come back to it after the refused
    // write.
    const std::string pos = POSITION(A_KEY);
    std::thread t([&] {
      c.other();
      EXPECT_EQ(ERRORCODE(), 0);
      endThread();
    });
    // Joining here fixes the order: the other thread's write is complete before this thread tries
    // its own, which still rests on the earlier read of "first".
    t.join();
    TXA.NAME = "mine";
    c.del ? DELETE(FA) : PUT(FA);
    EXPECT_EQ(ERRORCODE(), c.expected);
    // The other two cases end here: after the delete there is no record to read again, and after
    // the plain read the PUT has already succeeded.
    if (c.expected != RecordChangedErr) continue;
    EXPECT_EQ(TXA.NAME.clip(), "mine");  // the buffer is the caller's until it reads again
    REGET(FA, pos);
    ASSERT_EQ(ERRORCODE(), 0);
    EXPECT_EQ(TXA.NAME.clip(), "other");
    TXA.NAME = "mine";
    c.del ? DELETE(FA) : PUT(FA);
    EXPECT_EQ(ERRORCODE(), 0);
    // After a change the record is still current and can be written again; after a delete there is
    // no current record left, hence RecordNotAvailableErr.
    PUT(FA);  // a second change of one's own record is no conflict
    EXPECT_EQ(ERRORCODE(), c.del ? int(RecordNotAvailableErr) : 0);
  }
}

TEST_F(Tx, RollbackPutsTheWatchBackSoARetryIsNoConflict) {
  ASSERT_EQ(nameOf(FA, A_KEY, 1), "before");
  LOGOUT(2, FA);
  TXA.NAME = "try 1";
  PUT(FA);
  ASSERT_EQ(ERRORCODE(), 0);
  ROLLBACK();
  // No read comes between the two attempts. The file holds "before" again, so the second PUT must
  // be compared with the first read and not with "try 1".
  LOGOUT(2, FA);
  TXA.NAME = "try 2";
  PUT(FA);
  EXPECT_EQ(ERRORCODE(), 0);
  COMMIT();
  EXPECT_EQ(nameOf(FA, A_KEY, 1), "try 2");
}

// ---- threads --------------------------------------------------------------------------------------

TEST_F(Tx, AListHoldingTheFileMakesAnExclusiveOpenOrARecreationOnAnotherThreadFail) {
  closeAll();
  OPEN(FA, SharedAll);  // the list's open
  SET(A_KEY);
  // Reads the file's one record, so the list now stands at the end. The NEXT after the join must
  // therefore find nothing; had the other thread's read moved this cursor, it could find record 1
  // again.
  NEXT(FA);
  ASSERT_EQ(ERRORCODE(), 0);
  std::thread batch([] {
    OPEN(FA, Exclusive);
    EXPECT_EQ(ERRORCODE(), FileLockedErr);
    OPEN(FA, SharedRead);  // denies the list's writes
    EXPECT_EQ(ERRORCODE(), FileLockedErr);
    CREATE(FA);
    EXPECT_EQ(ERRORCODE(), FileLockedErr);
    REMOVE(FA);
    EXPECT_EQ(ERRORCODE(), FileLockedErr);
    OPEN(FA, SharedAll);  // the same mode: the process's open serves this thread too
    EXPECT_EQ(ERRORCODE(), FileAlreadyOpenErr);
    EXPECT_EQ(nameOf(FA, A_KEY, 1), "before");  // through a cursor of its own
    endThread();
  });
  batch.join();
  NEXT(FA);  // the list's position is untouched
  EXPECT_EQ(ERRORCODE(), RecordNotAvailableErr);
  OPEN(FA, Exclusive);  // the opener itself is told it is open
  EXPECT_EQ(ERRORCODE(), FileAlreadyOpenErr);
}

TEST_F(Tx, ATransactionOnOneThreadHoldsOffAnotherThreadsTransactionForItsTimeOut) {
  LOGOUT(2, FA, FB);
  ASSERT_EQ(ERRORCODE(), 0);
  addTo(FA, 7, "held");
  std::atomic<long long> waited{0};
  std::thread other([&] {
    auto t0 = std::chrono::steady_clock::now();
    // FC is named first so that its lock may already be held when FB proves to be taken. The add
    // of record 8 below then shows that it was given back.
    LOGOUT(0.3, FC, FB);  // FC can be had, FB cannot
    waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_EQ(ERRORCODE(), FileLockedErr);
    EXPECT_FALSE(inTransaction());
    addTo(FC, 8, "free");  // the failed LOGOUT left no lock on FC
    EXPECT_EQ(ERRORCODE(), 0);
    endThread();
  });
  other.join();
  // The time-out is 300 ms; 250 leaves room for coarse timing, and the upper bound shows that the
  // wait ended by itself while the other transaction was still open.
  EXPECT_GE(waited.load(), 250);
  EXPECT_LT(waited.load(), 2000);
  COMMIT();
  EXPECT_EQ(ERRORCODE(), 0);
  EXPECT_EQ(nameOf(FA, A_KEY, 7), "held");
  EXPECT_EQ(nameOf(FC, C_KEY, 8), "free");
}

TEST_F(Tx, ThreadsCommittingToTheSameFilesLoseNothing) {
  closeAll();
  openAll();
  constexpr int kThreads = 4, kEach = 25;
  std::vector<std::thread> ts;
  std::atomic<int> failed{0};
  for (int t = 0; t < kThreads; ++t)
    ts.emplace_back([t, &failed] {
      for (int i = 0; i < kEach; ++i) {
        // Each thread has its own block of 100 numbers: thread 3 uses 1300 to 1324. With kEach
        // above 100 the blocks would overlap and adds would fail as duplicates.
        long n = 1000 + t * 100 + i;
        LOGOUT(5, FA, FB);
        if (ERRORCODE() != 0) {
          ++failed;
          continue;
        }
        addTo(FA, n, "a");
        addTo(FB, n, "b");
        COMMIT();
        if (ERRORCODE() != 0) ++failed;
      }
      endThread();
    });
  for (auto& th : ts) th.join();
  EXPECT_EQ(failed.load(), 0);
  // 1 record from SetUp and 4 * 25 added make 101 in each file; a lost commit would show as a
  // smaller count.
  EXPECT_EQ(RECORDS(FA), 1 + kThreads * kEach);
  EXPECT_EQ(RECORDS(FB), 1 + kThreads * kEach);
}

// ---- two processes ------------------------------------------------------------------------------

TEST_F(Tx, AnExclusiveOpenFailsWhileAnotherProcessHoldsTheFileInAnyMode) {
  closeAll();
  for (unsigned held : {0x12u, 0x22u, 0x42u, 0x40u}) {
    SCOPED_TRACE(held);
    Signal ready, done;
    pid_t pid = child([&] {
      OPEN(FA, held);
      if (ERRORCODE() != 0) return 1;
      ready.post();
      done.wait();
      return 0;
    });
    ASSERT_TRUE(ready.wait());
    OPEN(FA, Exclusive);
    EXPECT_EQ(ERRORCODE(), FileLockedErr);
    CREATE(FA);
    EXPECT_EQ(ERRORCODE(), FileLockedErr);
    REMOVE(FA);
    EXPECT_EQ(ERRORCODE(), FileLockedErr);
    OPEN(FA, SharedAll);
    // Of the four modes held by the child, 0x42 and 0x40 let a second shared open in; the other
    // two refuse it.
    EXPECT_EQ(ERRORCODE(), held == 0x42u || held == 0x40u ? 0 : int(FileLockedErr));
    if (FA.isOpen()) {
      EXPECT_EQ(nameOf(FA, A_KEY, 1), "before");  // two 42h opens read side by side
      CLOSE(FA);
    }
    // Has to come before exitOf: the child sits in done.wait() until then, and waiting for its end
    // first would never finish.
    done.post();
    EXPECT_EQ(exitOf(pid), 0);
  }
  OPEN(FA, Exclusive);
  EXPECT_EQ(ERRORCODE(), 0);
}

TEST_F(Tx, TheSecondOfTwoConflictingWritesGets89) {
  closeAll();
  // The two signals force the overlap: both processes read "before", the parent writes, and the
  // child writes after go with a read that is by then out of date.
  Signal ready, go;
  pid_t pid = child([&] {
    OPEN(FA, SharedAll);
    if (nameOf(FA, A_KEY, 1) != "before") return 1;
    ready.post();
    go.wait();
    TXA.NAME = "station 2";
    PUT(FA);
    // The error code travels as the exit status, which works because 89 fits in 8 bits.
    return ERRORCODE();
  });
  ASSERT_TRUE(ready.wait());
  OPEN(FA, SharedAll);
  ASSERT_EQ(nameOf(FA, A_KEY, 1), "before");
  TXA.NAME = "station 1";
  PUT(FA);
  EXPECT_EQ(ERRORCODE(), 0);
  go.post();
  EXPECT_EQ(exitOf(pid), int(RecordChangedErr));
  EXPECT_EQ(nameOf(FA, A_KEY, 1), "station 1");
}

TEST_F(Tx, ATransactionWaitsAtMostItsTimeOutForAnotherProcessesLockAndChangesNothing) {
  closeAll();
  Signal ready, done;
  pid_t pid = child([&] {
    OPEN(FB, SharedAll);
    // The child keeps this transaction open, with record 50 not committed, until done is posted.
    // The parent's LOGOUT over three files thus meets a lock on the middle one.
    LOGOUT(10, FB);
    if (ERRORCODE() != 0) return 1;
    addTo(FB, 50, "other");
    ready.post();
    done.wait();
    ROLLBACK();
    return 0;
  });
  ASSERT_TRUE(ready.wait());
  openAll();
  auto t0 = std::chrono::steady_clock::now();
  LOGOUT(1, FA, FB, FC);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_EQ(ERRORCODE(), FileLockedErr);
  EXPECT_STREQ(errorText(ERRORCODE()), "File Is Locked");
  EXPECT_FALSE(inTransaction());
  EXPECT_GE(ms, 900);
  EXPECT_LT(ms, 3000);
  addTo(FA, 51, "mine");  // FA was let go again
  EXPECT_EQ(ERRORCODE(), 0);
  done.post();
  EXPECT_EQ(exitOf(pid), 0);
  // Still the one record from SetUp, since the child rolled its record 50 back.
  EXPECT_EQ(RECORDS(FB), 1);
  LOGOUT(1, FA, FB, FC);  // free now
  EXPECT_EQ(ERRORCODE(), 0);
  COMMIT();
}

// ---- a commit killed at each sync point ---------------------------------------------------------

// Once armed, the process ends at the Nth of the failing disk's sync points: before each sync,
// and after each file removal (the commit point is the super-journal's).
int syncsLeft = -1;  // -1: not armed
int syncsSeen = 0;

// Counts down to the chosen point. With syncsLeft = 2 the first two points pass and the third ends
// the process, with status 77, which differs from the 0 to 4 that the child bodies return.
void killAtArmedSync() {
  if (syncsLeft >= 0) {
    ++syncsSeen;
    if (syncsLeft-- == 0) _exit(77);
  }
}

// Called in the child before it opens files, so the parent's own SQLite connections keep using the
// ordinary disk. Counting stays off until the test sets syncsLeft.
void installFaultVfs() {
  useFailingDiskForSqlite();
  setDiskSyncHook(killAtArmedSync);
  syncsLeft = -1;
  syncsSeen = 0;
}

TEST_F(Tx, ACommitOverThreeFilesKilledAtEachSyncPointKeepsAllOrNothing) {
  int kills = 0, none = 0, all = 0;
  // Each pass moves the kill one sync point later. Once killAt is beyond the last point of the
  // commit, the child ends with 0 and the loop stops, so the number of points need not be known
  // here.
  for (int killAt = 0; killAt < 100; ++killAt) {
    SCOPED_TRACE(killAt);
    closeAll();
    // A killed pass may have got past its commit point, so the files are made anew before each
    // pass.
    for (File* f : {&FA, &FB, &FC}) {  // the files as they were before
      CREATE(*f);
      OPEN(*f, SharedAll);
      addTo(*f, 1, "before");
      ASSERT_EQ(ERRORCODE(), 0);
    }
    closeAll();
    pid_t pid = child([&] {
      installFaultVfs();
      openAll();
      LOGOUT(2, FA, FB, FC);
      if (ERRORCODE() != 0) return 1;
      for (File* f : {&FA, &FB, &FC}) {
        // Each file gets an added record and a changed one, so a half-applied commit can show
        // inside one file as well as between files.
        addTo(*f, 2, "after");
        if (nameOf(*f, f == &FA ? A_KEY : f == &FB ? B_KEY
                                                   : C_KEY,
                   1) != "before") return 2;
        bufferOf(*f).NAME = "after";
        PUT(*f);
        if (ERRORCODE() != 0) return 3;
      }
      syncsLeft = killAt;  // armed for the commit only
      COMMIT();
      return ERRORCODE() == 0 ? 0 : 4;
    });
    int rc = exitOf(pid);
    // 77 is the planned kill and 0 a finished commit; 1 to 4 would mean that a step before or at
    // the commit failed.
    ASSERT_TRUE(rc == 0 || rc == 77) << rc;
    // Every file opens cleanly and all three show the transaction, or none does.
    openAll();
    int changed = 0;
    for (File* f : {&FA, &FB, &FC}) {
      const Key& k = f == &FA ? A_KEY : f == &FB ? B_KEY
                                                 : C_KEY;
      std::string one = nameOf(*f, k, 1);
      ASSERT_EQ(ERRORCODE(), 0) << f->name() << " " << FILEERROR();
      std::string two = nameOf(*f, k, 2);
      bool after = one == "after";
      EXPECT_EQ(after, two == "after") << f->name();
      EXPECT_EQ(RECORDS(*f), after ? 2 : 1);
      changed += after;
    }
    EXPECT_TRUE(changed == 0 || changed == 3) << changed << " of 3 files changed";
    if (rc == 0) break;
    ++kills;
    std::printf("killed at sync point %d: %s\n", killAt, changed ? "all" : "none");
    changed ? ++all : ++none;
  }
  // The commit has sync points before and after its commit point, and the loop reached its end.
  EXPECT_GE(kills, 4);
  // Both outcomes must have occurred, or the kills would all have fallen on one side of the commit
  // point.
  EXPECT_GE(none, 1);
  EXPECT_GE(all, 1);
}

TEST_F(Tx, AKeyRebuildKilledAtEachSyncPointLeavesTheFileAsItWasOrRebuilt) {
  closeAll();
  CREATE(FA);
  OPEN(FA, SharedAll);
  STREAM(FA);
  for (long n = 1; n <= 1500; ++n) addTo(FA, n, n % 2 ? "odd" : "even");
  FLUSH(FA);
  closeAll();
  const std::string file = dir + "/FILEA.DB";
  int kills = 0, before = 0, rebuilt = 0;
  for (int killAt = 0; killAt < 200; ++killAt) {
    SCOPED_TRACE(killAt);
    // The file is kept from pass to pass: each one damages the key again and ends with working
    // keys, either from the child or from the repair below.
    tq::testing::damageIndexRoot(file, "KEYNUM");
    OPEN(FA, SharedAll);
    ASSERT_EQ(ERRORCODE(), 46);
    pid_t pid = child([&] {
      installFaultVfs();
      syncsLeft = killAt;
      BUILD(FA);
      return ERRORCODE() == 0 ? 0 : 4;
    });
    int rc = exitOf(pid);
    ASSERT_TRUE(rc == 0 || rc == 77) << rc;
    // The file opens: with its keys as damaged as before, or rebuilt; never worse.
    OPEN(FA, SharedAll);
    ASSERT_TRUE(ERRORCODE() == 0 || ERRORCODE() == 46) << ERRORCODE() << " " << FILEERROR();
    // Error 46 means the rebuild did not take effect, so the child cannot have ended with 0. The
    // keys are rebuilt here for the reads below and for the next pass.
    if (ERRORCODE() == 46) {
      ASSERT_NE(rc, 0);
      ++before;
      BUILD(FA);
      ASSERT_EQ(ERRORCODE(), 0) << FILEERROR();
      OPEN(FA, SharedAll);
      ASSERT_EQ(ERRORCODE(), 0);
    } else if (rc != 0) {
      // The child was killed, yet the keys work: the rebuild had already taken hold at that point.
      ++rebuilt;
    }
    // Reads by key, so first, middle and last record are found through the rebuilt index and not
    // just counted.
    for (long n : {1L, 750L, 1500L}) EXPECT_EQ(nameOf(FA, A_KEY, n), n % 2 ? "odd" : "even") << n;
    EXPECT_EQ(RECORDS(FA), 1500);
    closeAll();
    if (rc == 0) break;
    ++kills;
  }
  EXPECT_GE(kills, 2);
  EXPECT_GE(before, 1);
  EXPECT_GE(rebuilt, 1);
}

}  // namespace
