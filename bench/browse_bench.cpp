// The list family on a 2,000- and a 200,000-record file, headless: opening a list, paging down,
// jumping to the end and back, locating by a typed letter and returning from a form. Each step
// reads one page and at most the two ends of the key, so both sizes should take about as long.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

#include "tests/program/browse_fixture.h"

namespace tq::browsetest {
namespace {

BrowseFixture& fixture() {
  static BrowseFixture* fx = [] {
    auto* f = new BrowseFixture;
    f->setUp();
    f->closeSeed();
    return f;
  }();
  return *fx;
}

struct Folder {
  std::string dir;
  bool listOpen = false;
};

// One folder per file size, seeded once; the list stays open between the steps of one size.
Folder& folder(int records) {
  static std::map<int, Folder> all;
  fixture();
  auto it = all.find(records);
  if (it != all.end()) return it->second;
  Folder& f = all[records];
  char tmpl[] = "/tmp/tq-browsebench-XXXXXX";
  f.dir = ::mkdtemp(tmpl);
  setWorkingFolder(f.dir);
  CREATE(ITEMS);
  OPEN(ITEMS, 0x42);
  STREAM(ITEMS);
  char buf[16];
  for (int i = 0; i < records; ++i) {
    std::snprintf(buf, sizeof buf, "%c%06d", 'A' + (i * 7) % 26, i);
    addItem(buf, i, static_cast<SHORT>(i % 10));
  }
  FLUSH(ITEMS);
  CLOSE(ITEMS);
  endThread();
  return f;
}

void closeList(int records) {
  Folder& f = folder(records);
  if (!f.listOpen) return;
  fixture().press("Close");
  fixture().drv->waitEnd();
  f.listOpen = false;
}

// Opens the list over the file of this size, with a form that rewrites the record it is given.
BrowseFixture& openList(int records) {
  closeList(records == 2000 ? 200000 : 2000);
  Folder& f = folder(records);
  BrowseFixture& fx = fixture();
  if (!f.listOpen) {
    setWorkingFolder(f.dir);
    auto m = fx.member(20);
    m.list.update = fx.form();
    fx.start(std::move(m));
    fx.drv->waitWindow(kCaption);
    f.listOpen = true;
  }
  return fx;
}

void BM_Open(benchmark::State& st) {
  int n = static_cast<int>(st.range(0));
  closeList(n);
  for (auto _ : st) {
    openList(n);
    st.PauseTiming();
    closeList(n);
    st.ResumeTiming();
  }
}

template <class Step>
void run(benchmark::State& st, Step step) {
  BrowseFixture& fx = openList(static_cast<int>(st.range(0)));
  int i = 0;
  for (auto _ : st) {
    if (!step(fx, i++)) st.SkipWithError(fx.drv->error().c_str());
  }
}

void BM_PageDown(benchmark::State& st) {
  // In the middle of the file: down, then up again, one page each.
  BrowseFixture& fx = openList(static_cast<int>(st.range(0)));
  fx.key('M');
  int i = 0;
  for (auto _ : st)
    if (!fx.scroll(i++ % 2 ? Event::PageUp : Event::PageDown)) st.SkipWithError(fx.drv->error().c_str());
}

void BM_EndAndBack(benchmark::State& st) {
  run(st, [](BrowseFixture& fx, int) { return fx.scroll(Event::ScrollBottom) && fx.scroll(Event::ScrollTop); });
}

void BM_LocateLetter(benchmark::State& st) {
  run(st, [](BrowseFixture& fx, int i) { return fx.key(i % 2 ? 'C' : 'R'); });
}

void BM_FormReturn(benchmark::State& st) {
  run(st, [](BrowseFixture& fx, int) { return fx.key(CtrlEnter); });
}

BENCHMARK(BM_Open)->Arg(2000)->Arg(200000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PageDown)->Arg(2000)->Arg(200000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EndAndBack)->Arg(2000)->Arg(200000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LocateLetter)->Arg(2000)->Arg(200000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FormReturn)->Arg(2000)->Arg(200000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace tq::browsetest

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  for (int n : {2000, 200000}) tq::browsetest::folder(n);  // seeded before any step is timed
  benchmark::RunSpecifiedBenchmarks();
  for (int n : {2000, 200000}) tq::browsetest::closeList(n);
  tq::browsetest::fixture().tearDown();
  benchmark::Shutdown();
  return 0;
}
