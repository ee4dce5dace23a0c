// A process pass (the progress window sliced by timer events) under the Qt backend and under the
// headless one: the pass should cost the same in both, and Cancel should end it at once.
//   scripts/bench, or: build/qt/bench/qt_process_bench
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/core/types.h"
#include "runtime/ui/app.h"
#include "runtime/ui/backend.h"
#include "runtime/ui/headless/headless.h"
#include "runtime/ui/qt/qtbackend.h"
#include "runtime/ui/thread.h"
#include "runtime/ui/window.h"

namespace tq {
namespace {

using namespace std::chrono_literals;

enum { THERMO = 1,
       USERSTR,
       PCT,
       CANCEL };
constexpr std::size_t kRecord = 651;                           // an employee record
// Rounded down to whole records: 48,321 of them.
constexpr std::size_t kRecords = 30u * 1024 * 1024 / kRecord;  // 30 MB of them

// Receives the result of the byte loop, so that the compiler cannot drop the work as unused.
std::atomic<std::uint64_t> g_sink{0};
// Written by the pass and read from the benchmark's thread, hence atomic.
std::atomic<long long> g_done{0};

// One pass in the family's shape: 1000 bytes of records between two looks at the events.
void pass(std::size_t records) {
  std::vector<unsigned char> rec(kRecord);
  for (std::size_t i = 0; i < rec.size(); ++i) rec[i] = static_cast<unsigned char>(i * 31);
  BYTE percent = 0;
  Window p(ui::dialog("Progress...", {0, 0, 142, 59})
               .centered()
               .timer(1)
               .add(ui::progress(THERMO, {15, 15, 111, 12}).range(0, 100))
               .add(ui::string(USERSTR, "", {0, 3, 141, 10}).centered())
               .add(ui::string(PCT, "0% Completed", {0, 30, 141, 10}).centered())
               .add(ui::button(CANCEL, "Cancel", {45, 42, 50, 15})));
  p.use(THERMO, percent);
  p.open();
  const long long total = static_cast<long long>(records * kRecord);
  long long processed = 0;
  std::size_t done = 0;
  std::uint64_t sum = 0;
  while (p.accept()) {
    // Cancel is seen only between slices, so the length of a slice limits how soon the pass can
    // react.
    if (p.event() == Event::Accepted && p.field() == CANCEL) p.post(Event::CloseWindow);
    if (p.event() != Event::Timer) continue;
    long long cycle = 0;
    // The limit is tested before each record, so a slice takes two: 651 is still below 1000, 1302
    // is not. The full pass needs 24,161 timer events.
    while (cycle < 1000 && done < records) {
      for (unsigned char c : rec) sum = sum * 131 + c;  // the work for one record
      rec[done % kRecord] ^= 1;
      ++done;
      processed += kRecord;
      cycle += kRecord;
      int pct = static_cast<int>(std::min<long long>(100, processed * 100 / total));
      // The window is redrawn only when the whole percentage changes, at most 100 times in a pass
      // however many records there are.
      if (pct != percent) {
        percent = static_cast<BYTE>(pct);
        std::string t = std::to_string(pct);
        p.setText(PCT, std::string(3 - t.size(), ' ') + t + "% Completed");
        p.display();
      }
    }
    g_done = static_cast<long long>(done);
    if (done >= records) {
      p.setText(PCT, "Process Completed");
      p.display();
      p.post(Event::CloseWindow);
    }
  }
  g_sink += sum;
}

// Creates the backend once and shares it. Qt keeps using argc and argv for as long as its
// application lives, so they are static. The last argument of setenv, 0, leaves a platform already
// set in the environment alone.
std::shared_ptr<Backend> qtBackend() {
  static int argc = 1;
  static char name[] = "qt_process_bench";
  static char* argv[] = {name, nullptr};
  static std::shared_ptr<Backend> be = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return makeQtBackend(argc, argv);
  }();
  return be;
}

void BM_PassHeadless(benchmark::State& state) {
  auto be = installHeadless();
  for (auto _ : state) {
    int t = START([] { pass(kRecords); });
    joinThread(t);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kRecords * kRecord));
  closeDown(5s);
}

void BM_PassQt(benchmark::State& state) {
  setBackend(qtBackend());
  for (auto _ : state) {
    START([] { pass(kRecords); });
    // Waits by pumping instead of joining: Qt serves its windows on the application's thread,
    // which must go on handling events while the pass runs.
    qtui::pumpUntil([] { return threadCount() == 0; }, 600s);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kRecords * kRecord));
}

// From the click on Cancel to the pass's thread having ended.
void BM_CancelQt(benchmark::State& state) {
  setBackend(qtBackend());
  for (auto _ : state) {
    // Reset first, or the count of the previous round would satisfy the wait below at once.
    g_done = 0;
    // A thousand times the normal length, so that the pass is still running when Cancel is
    // pressed.
    START([] { pass(kRecords * 1000); });
    WindowHandle h = 0;
    // Waits for the window and for more than 5000 records, so the click lands in the middle of the
    // work.
    qtui::pumpUntil([&] { return (h = qtui::find("Progress...")) && g_done > 5000; }, 10s);
    auto t0 = std::chrono::steady_clock::now();
    qtui::press(h, CANCEL);
    qtui::pumpUntil([] { return threadCount() == 0; }, 10s);
    // Only the time from the click to the thread's end is reported; starting the pass and waiting
    // for it stay out, which is why the benchmark uses manual time.
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
}

BENCHMARK(BM_PassHeadless)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PassQt)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CancelQt)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

}  // namespace
}  // namespace tq

BENCHMARK_MAIN();
