// The process family through the headless backend: slicing, responses, cancel, read errors.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "common/process.h"
#include "runtime/core/error.h"
#include "runtime/ui/app.h"
#include "runtime/ui/headless/headless.h"
#include "runtime/ui/thread.h"

namespace tq {
namespace {

// Remembers every text the percentage control was given, so a test can tell what was ever shown.
class RecordingBackend : public HeadlessBackend {
 public:
  // Adds a text when it differs from the last one, so repeated updates leave one entry, then
  // passes the update on so that the headless window still changes. The lock is needed because the
  // program's thread writes the list while the test reads it.
  void updateWindow(WindowHandle h, const WindowUpdate& u) override {
    if (const ControlState* c = u.state.find(PROGRESS_PCTTEXT)) {
      std::lock_guard lk(m);
      if (texts.empty() || texts.back() != c->text) texts.push_back(c->text);
    }
    HeadlessBackend::updateWindow(h, u);
  }
  // Compares the whole text, so the leading space of " 60% Completed" counts.
  bool showed(std::string_view t) {
    std::lock_guard lk(m);
    for (auto& s : texts)
      if (s == t) return true;
    return false;
  }
  std::mutex m;
  std::vector<std::string> texts;
};

// Records of given sizes; a size of -1 is a record that cannot be read.
class FakeSource : public ProcessSource {
 public:
  // Without a given total, the positive sizes are added up and a -1 record adds nothing. A total
  // of 0 or more replaces the sum, which lets a test claim fewer bytes than the records hold.
  explicit FakeSource(std::vector<std::int64_t> sizes, std::int64_t total = -1) : sizes_(std::move(sizes)) {
    total_ = 0;
    for (auto s : sizes_) total_ += s > 0 ? s : 0;
    if (total >= 0) total_ = total;
  }
  std::string name() const override { return "EMPLEADO"; }
  std::int64_t total() override { return total_; }
  bool start() override {
    pos_ = 0;
    return true;
  }
  // Returns the same code that it sets as the current error. The end gives RecordNotAvailableErr
  // and a negative size FileSystemErr, so the caller can tell a finished file from a broken one.
  // The position moves on before the size is checked.
  int next(std::int64_t* size) override {
    if (pos_ >= sizes_.size()) {
      setError(RecordNotAvailableErr);
      return RecordNotAvailableErr;
    }
    std::int64_t s = sizes_[pos_++];
    if (s < 0) {
      setError(FileSystemErr);
      return FileSystemErr;
    }
    *size = s;
    clearError();
    return 0;
  }
  void send(std::string_view option) override { sent.emplace_back(option); }
  std::vector<std::string> sent;

 private:
  std::vector<std::int64_t> sizes_;
  std::int64_t total_ = 0;
  std::size_t pos_ = 0;
};

// Atomic because the program's thread writes these while the test's thread may be reading them.
struct Outcome {
  std::atomic<int> response{0};
  std::atomic<int> global{0};
  std::atomic<int> taken{0};
  std::atomic<int> prepared{0};
  std::atomic<int> closed{0};
  std::atomic<int> maxPercent{0};
};

class Process : public ::testing::Test {
 protected:
  void SetUp() override {
    be = std::make_shared<RecordingBackend>();
    setBackend(be);
    drv = std::make_unique<Driver>(be);
    drv->setTimeout(std::chrono::seconds(10));
  }
  void TearDown() override {
    // A test may have left the timers held; they are released first so that windows still open can
    // finish before the threads are joined.
    holdTimers(false);
    closeDown(std::chrono::seconds(5));
    joinAllThreads();
  }
  // The thread keeps references to src and out, so each test must wait for the end before these go
  // out of scope.
  void start(FakeSource& src, Outcome& out) {
    START([&] {
      ProcessMember m;
      m.source = &src;
      m.prepare = [&](ProcessRun&) { return ++out.prepared, true; };
      m.takeRecord = [&](ProcessRun& r) {
        ++out.taken;
        out.maxPercent = std::max<int>(out.maxPercent, r.PERCENTPROGRESS);
      };
      m.closing = [&](ProcessRun&) { ++out.closed; };
      out.response = PROCESS(m);
      // Taken inside the thread, straight after the return, to compare the global answer with the
      // returned one.
      out.global = GlobalResponse;
    });
  }
  std::shared_ptr<RecordingBackend> be;
  std::unique_ptr<Driver> drv;
};

TEST_F(Process, AnEmptyFileIsCancelledWithoutProcessCompletedButPreparesAndCloses) {
  FakeSource src({});
  Outcome out;
  start(src, out);
  ASSERT_TRUE(drv->waitEnd()) << drv->error();
  EXPECT_EQ(out.response, 2);
  EXPECT_EQ(out.global, 2);
  EXPECT_EQ(out.taken, 0);
  EXPECT_EQ(out.prepared, 1);
  EXPECT_EQ(out.closed, 1);
  EXPECT_FALSE(be->showed("Process Completed"));
  EXPECT_EQ(src.sent, (std::vector<std::string>{"QUICKSCAN=on", "QUICKSCAN=off"}));
}

TEST_F(Process, RecordsOf651BytesAreHandledTwoASlice) {
  // With the timers held, a slice runs when the test fires one, so slices can be counted singly.
  holdTimers(true);
  FakeSource src({651, 651, 651, 651, 651});
  Outcome out;
  start(src, out);
  auto w = drv->waitWindow("Processing Records");
  ASSERT_TRUE(w) << drv->error();
  // The first record is read before any timer fires, and progress counts what was read: 651 of
  // 3255 bytes is 20%.
  EXPECT_EQ(drv->text("Processing Records", "PROGRESS:PCTTEXT"), " 20% Completed");
  EXPECT_EQ(w->state.find(PROGRESS_THERMOMETER)->number, 20);
  std::vector<int> perSlice;
  for (int i = 0; i < 3; ++i) {
    int before = out.taken;
    ASSERT_TRUE(drv->timer("Processing Records")) << drv->error();
    ASSERT_TRUE(drv->idle());
    perSlice.push_back(out.taken - before);
  }
  EXPECT_EQ(perSlice, (std::vector<int>{2, 2, 1}));
  ASSERT_TRUE(drv->waitEnd()) << drv->error();
  EXPECT_EQ(out.response, 1);
  EXPECT_TRUE(be->showed("Process Completed"));
  // After the first slice two records are taken and the third is read: 1953 of 3255 bytes is 60%.
  EXPECT_TRUE(be->showed(" 60% Completed"));
}

TEST_F(Process, CancelKeepsWhatWasDoneAndAnswersCancelled) {
  holdTimers(true);
  FakeSource src(std::vector<std::int64_t>(10, 651));
  Outcome out;
  start(src, out);
  ASSERT_TRUE(drv->waitWindow("Processing Records")) << drv->error();
  ASSERT_TRUE(drv->timer("Processing Records")) << drv->error();
  ASSERT_TRUE(drv->press("Processing Records", "Cancel")) << drv->error();
  ASSERT_TRUE(drv->waitEnd()) << drv->error();
  // One slice of two records ran before Cancel. Their work stays, and closing still runs once.
  EXPECT_EQ(out.taken, 2);
  EXPECT_EQ(out.response, 2);
  EXPECT_EQ(out.closed, 1);
  EXPECT_FALSE(be->showed("Process Completed"));
}

TEST_F(Process, AReadErrorInTheMiddleWarnsOnceAndEndsCancelled) {
  FakeSource src({651, 651, 651, -1, 651});
  Outcome out;
  start(src, out);
  auto box = drv->waitWindow("Record Retrieval Error");
  ASSERT_TRUE(box) << drv->error();
  EXPECT_NE(box->request.box.text.find("EMPLEADO"), std::string::npos) << box->request.box.text;
  ASSERT_TRUE(drv->answer("OK")) << drv->error();
  ASSERT_TRUE(drv->waitEnd()) << drv->error();
  // The fourth record cannot be read. The fifth could be, but the run ends there and does not skip
  // ahead.
  EXPECT_EQ(out.taken, 3);
  EXPECT_EQ(out.response, 2);
  EXPECT_FALSE(be->showed("Process Completed"));
}

TEST_F(Process, PercentagesStopAt100AndATotalOfZeroDividesNothing) {
  struct Case {
    std::vector<std::int64_t> sizes;
    std::int64_t total;
    int maxPercent;
  };
  // The first case reaches 60% and then 120%, which must be held at 100. In the second the total
  // is 0, so the percentage stays 0 while both records are still handled.
  for (const Case& c : {Case{{600, 600, 600}, 1000, 100}, Case{{10, 10}, 0, 0}}) {
    FakeSource src(c.sizes, c.total);
    Outcome out;
    start(src, out);
    ASSERT_TRUE(drv->waitEnd()) << drv->error();
    EXPECT_EQ(out.response, 1);
    EXPECT_EQ(out.maxPercent, c.maxPercent);
  }
}

TEST_F(Process, AKeyedMemberHandles25RecordsASliceAndRunsAtFullSpeed) {
  FakeSource src(std::vector<std::int64_t>(2000, 300));
  Outcome out;
  std::atomic<int> slices{0};
  START([&] {
    ProcessMember m;
    m.keyed = true;
    m.source = &src;
    std::int64_t lastCycle = -1;
    m.takeRecord = [&](ProcessRun& r) {
      ++out.taken;
      // RECORDSTHISCYCLE starts again with each slice, so a value that does not rise marks a new
      // one; the -1 makes the first record count as a slice too. 2000 records at 25 each give 80.
      if (r.RECORDSTHISCYCLE <= lastCycle || lastCycle < 0) ++slices;
      lastCycle = r.RECORDSTHISCYCLE;
    };
    out.response = PROCESS(m);
  });
  ASSERT_TRUE(drv->waitEnd()) << drv->error();
  EXPECT_EQ(out.taken, 2000);
  EXPECT_EQ(slices, 80);
  EXPECT_EQ(out.response, 1);
}

}  // namespace
}  // namespace tq
