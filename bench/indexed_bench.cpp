// The INDEXED driver on a RESUMEN file, beside the same work done directly through SQLite's C API.
//
//   indexed_bench            runs 100,000 and 1,000,000 records, each in a child, and compares peak RSS
//   indexed_bench N [DIR]    one run of N records in DIR (default: a new folder under /tmp)
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/child.h"
#include "data/dictionary.h"
#include "data/globals.h"
#include "runtime/core/datetime.h"
#include "runtime/core/error.h"
#include "runtime/os/path.h"

using namespace tq;
using namespace tq::files;
using Clock = std::chrono::steady_clock;

namespace {

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Records per employee. Record i belongs to employee i / 30 + 1 on day i % 30, a rule that fill,
// the direct table and the lookups all repeat and must keep in step.
constexpr int kDays = 30;
constexpr int kPasses = 5;
const char* const kDeptos[] = {"VENTAS", "ALMACEN", "PRODUCCION", "CONTABILIDAD", "SISTEMAS", "Recursos Humanos",
                               "Calidad", "Mantenimiento"};

// Loads RES with record i, counted from 0. Record 65 gives EMP 3, the sixth day from 1 January
// 2011 and department PRODUCCION. The pair of EMP and FECHA is different for each i, which the
// unique key of the direct table needs as well.
void fill(long i) {
  RES = RESUMEN_RECORD{};
  RES.EMP = i / kDays + 1;
  RES.FECHA = DATE(1, 1, 2011) + static_cast<Date>(i % kDays);
  RES.DEPTO = kDeptos[(i / kDays) % 8];
  RES.TIMETABLE = "MATUTINO";
  RES.ENTRA[1] = makeTime(8, 0);
  RES.SALE[1] = makeTime(17, 0);
  RES.ENTRADA[1] = makeTime(7, 55) + static_cast<Time>(i % 600) * 100;
  RES.SALIDA[1] = makeTime(17, 5);
  RES.TIEMPOREAL[1] = Dec::parse("9.10");
  RES.NDIAS[1] = 1;
  RES.DIATRABAJO[1] = 1;
}

// Ends the process with status 1 on an error, so that a parent waiting in runChild gets -1 and
// stops too.
void check(const char* what) {
  if (ERRORCODE() != 0) {
    std::fprintf(stderr, "%s: error %d %s %s\n", what, ERRORCODE(), ERROR().c_str(), FILEERROR().c_str());
    std::exit(1);
  }
}

// The ratio is turned round by the unit so that above 1 means a slower driver in both cases: at
// 200,000 against 300,000 rec/s it is 1.50, and at 0.3 against 0.2 ms it is 1.50 too. The unit's
// first letter decides, so a new rate must also start with 'r'.
void line(const char* what, double driver, double direct, const char* unit) {
  int digits = unit[0] == 'r' ? 1 : 3;
  std::printf("  %-34s driver %12.*f %-8s direct %12.*f %-8s ratio %.2f\n", what, digits, driver, unit, digits, direct, unit,
              unit[0] == 'r' ? direct / driver : driver / direct);
}

// The direct side: a table of the same blob and key columns with the same indexes.
struct Direct {
  sqlite3* db = nullptr;
  // Prepared at the end of add, which therefore has to run before read, getOne or pages.
  sqlite3_stmt *sel = nullptr, *get = nullptr, *fw = nullptr, *bw = nullptr;
  char buf[340];

  // Returns rows per second. The indexes exist before the first row, so their upkeep is part of
  // the time, as is the COMMIT; creating the table and preparing statements is not.
  double add(const std::string& path, long n) {
    std::filesystem::remove(path);
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db,
                 "PRAGMA synchronous=FULL;"
                 "CREATE TABLE r(id INTEGER PRIMARY KEY AUTOINCREMENT, rec BLOB NOT NULL, EMP INTEGER, FECHA INTEGER,"
                 " DEPTO TEXT, TIMETABLE TEXT);"
                 "CREATE INDEX k1 ON r(EMP) WHERE NOT (EMP=0);"
                 "CREATE INDEX k2 ON r(DEPTO,EMP,FECHA,TIMETABLE) WHERE NOT (DEPTO='' AND EMP=0 AND FECHA=0 AND TIMETABLE='');"
                 "CREATE UNIQUE INDEX k3 ON r(EMP,FECHA) WHERE NOT (EMP=0 AND FECHA=0);",
                 nullptr, nullptr, nullptr);
    std::string blob(340, ' ');
    sqlite3_stmt* ins;
    sqlite3_prepare_v2(db, "INSERT INTO r(rec,EMP,FECHA,DEPTO,TIMETABLE) VALUES(?,?,?,?,?)", -1, &ins, nullptr);
    auto t0 = Clock::now();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (long i = 0; i < n; ++i) {
      // Changing the buffer in place is allowed under SQLITE_STATIC because the previous insert
      // has already been stepped and reset.
      blob[0] = static_cast<char>(i);
      blob[100] = static_cast<char>(i >> 8);
      sqlite3_bind_blob(ins, 1, blob.data(), 340, SQLITE_STATIC);
      sqlite3_bind_int64(ins, 2, i / kDays + 1);
      sqlite3_bind_int64(ins, 3, DATE(1, 1, 2011) + i % kDays);
      sqlite3_bind_text(ins, 4, kDeptos[(i / kDays) % 8], -1, SQLITE_STATIC);
      sqlite3_bind_text(ins, 5, "MATUTINO", -1, SQLITE_STATIC);
      sqlite3_step(ins);
      sqlite3_reset(ins);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    auto t1 = Clock::now();
    sqlite3_finalize(ins);
    // Repeating the index's own NOT (...) condition lets SQLite use the partial index k3; without
    // it the query could not rely on that index to hold every row.
    sqlite3_prepare_v2(db, "SELECT id,rec,EMP,FECHA FROM r WHERE NOT (EMP=0 AND FECHA=0) ORDER BY EMP,FECHA,id", -1,
                       &sel, nullptr);
    sqlite3_prepare_v2(db, "SELECT id,rec FROM r WHERE NOT (EMP=0 AND FECHA=0) AND EMP=? AND FECHA=? ORDER BY EMP,FECHA,id LIMIT 1",
                       -1, &get, nullptr);
    // Ids start at 1, so comparing with id 0 here, and with the largest 64-bit id below, makes the
    // middle record itself the first row of the page in both directions.
    sqlite3_prepare_v2(db, "SELECT id,rec,EMP,FECHA FROM r WHERE NOT (EMP=0 AND FECHA=0) AND (EMP,FECHA,id) > (?,?,0) ORDER BY EMP,FECHA,id LIMIT 30",
                       -1, &fw, nullptr);
    sqlite3_prepare_v2(db, "SELECT id,rec,EMP,FECHA FROM r WHERE NOT (EMP=0 AND FECHA=0) AND (EMP,FECHA,id) < (?,?,9223372036854775807) ORDER BY EMP DESC,FECHA DESC,id DESC LIMIT 30",
                       -1, &bw, nullptr);
    return n / seconds(t0, t1);
  }
  long read() {
    long got = 0;
    while (sqlite3_step(sel) == SQLITE_ROW) {
      // The column's memory is valid only until the next step or reset, so the record is copied
      // out at once.
      std::memcpy(buf, sqlite3_column_blob(sel, 1), 340);
      ++got;
    }
    sqlite3_reset(sel);
    return got;
  }
  // Finds record p by its key values: p = 65 looks up EMP 3 and day offset 5.
  void getOne(long p) {
    sqlite3_bind_int64(get, 1, p / kDays + 1);
    sqlite3_bind_int64(get, 2, DATE(1, 1, 2011) + p % kDays);
    if (sqlite3_step(get) == SQLITE_ROW) std::memcpy(buf, sqlite3_column_blob(get, 1), 340);
    sqlite3_reset(get);
  }
  void pages(long mid) {
    for (sqlite3_stmt* s : {fw, bw}) {
      sqlite3_bind_int64(s, 1, mid / kDays + 1);
      sqlite3_bind_int64(s, 2, DATE(1, 1, 2011) + mid % kDays);
      while (sqlite3_step(s) == SQLITE_ROW) std::memcpy(buf, sqlite3_column_blob(s, 1), 340);
      sqlite3_reset(s);
    }
  }
  ~Direct() {
    // Statements go first, because sqlite3_close refuses a connection that still has some.
    // Finalizing a null one does nothing.
    for (sqlite3_stmt* s : {sel, get, fw, bw}) sqlite3_finalize(s);
    sqlite3_close(db);
  }
};

// The best rate of a few passes of each side, the two sides taking turns, so that a busy spell
// of the machine falls on both alike.
template <class A, class B>
void turns(int passes, double work, A driver, B direct, double& bestDriver, double& bestDirect) {
  bestDriver = bestDirect = 0;
  for (int pass = 0; pass < passes; ++pass) {
    auto t0 = Clock::now();
    driver();
    auto t1 = Clock::now();
    direct();
    auto t2 = Clock::now();
    // Keeping the highest rate drops passes slowed by other work. Both results are set to 0 above,
    // so callers may pass uninitialized variables.
    bestDriver = std::max(bestDriver, work / seconds(t0, t1));
    bestDirect = std::max(bestDirect, work / seconds(t1, t2));
  }
}

int run(long n, const std::string& dir) {
  std::filesystem::create_directories(dir);
  setWorkingFolder(dir);
  GLO.FIL = ".";
  buildFileNames();
  std::printf("RESUMEN, %ld records (record %zu bytes), folder %s\n", n, RESUMEN_DECL.recordSize(), dir.c_str());

  CREATE(RESUMEN);
  check("create");
  OPEN(RESUMEN, 0x12);
  check("open");
  auto t0 = Clock::now();
  STREAM(RESUMEN);
  for (long i = 0; i < n; ++i) {
    fill(i);
    ADD(RESUMEN);
    if (ERRORCODE()) check("add");
  }
  // Inside the timed span, to match the COMMIT that the direct side includes.
  FLUSH(RESUMEN);
  check("flush");
  auto t1 = Clock::now();
  double addRate = n / seconds(t0, t1);
  Direct direct;
  double dAdd = direct.add(dir + "/DIRECT.DB", n);

  double readRate, dRead;
  turns(
      kPasses, static_cast<double>(n),
      [&] {
        long got = 0;
        SET(RES_KEYEMPFECHA);
        // The loop ends on any error, the end of the file included, so the count is what tells a
        // full read from one cut short.
        for (NEXT(RESUMEN); ERRORCODE() == 0; NEXT(RESUMEN)) ++got;
        if (got != n) std::fprintf(stderr, "read %ld of %ld\n", got, n);
      },
      [&] {
        if (direct.read() != n) std::fprintf(stderr, "direct read short\n");
      },
      readRate, dRead);

  // The fixed seed repeats the same picks from run to run, and both sides look up the same list.
  std::mt19937 rng(42);
  std::uniform_int_distribution<long> pick(0, n - 1);
  std::vector<long> picks(10000);
  for (auto& p : picks) p = pick(rng);
  double getRate, dGet;
  turns(
      kPasses, 10000.0,
      [&] {
        for (long p : picks) {
          RES.EMP = p / kDays + 1;
          RES.FECHA = DATE(1, 1, 2011) + static_cast<Date>(p % kDays);
          GET(RESUMEN, RES_KEYEMPFECHA);
          if (ERRORCODE()) check("get");
        }
      },
      [&] {
        for (long p : picks) direct.getOne(p);
      },
      getRate, dGet);

  // A list's page of 30 either way from a middle value; the figure is ms a page.
  const int pages = 200;
  double pageRate, dPageRate;
  turns(
      kPasses, 2.0 * pages,
      [&] {
        for (int k = 0; k < pages; ++k) {
          // Steps of 37 records move the start to another employee each time, up to 7,363 records
          // past the middle.
          long mid = n / 2 + k * 37;
          RES = RESUMEN_RECORD{};
          RES.EMP = mid / kDays + 1;
          RES.FECHA = DATE(1, 1, 2011) + static_cast<Date>(mid % kDays);
          SET(RES_KEYEMPFECHA, RES_KEYEMPFECHA);
          for (int r = 0; r < 30; ++r) NEXT(RESUMEN);
          check("page next");
          SET(RES_KEYEMPFECHA, RES_KEYEMPFECHA);
          for (int r = 0; r < 30; ++r) PREVIOUS(RESUMEN);
          check("page previous");
        }
      },
      [&] {
        for (int k = 0; k < pages; ++k) direct.pages(n / 2 + k * 37);
      },
      pageRate, dPageRate);
  CLOSE(RESUMEN);
  endThread();

  line("streaming add", addRate, dAdd, "rec/s");
  line("full read in key order", readRate, dRead, "rec/s");
  line("10,000 random GETs (primary key)", getRate, dGet, "rec/s");
  line("page of 30 from a middle value", 1000 / pageRate, 1000 / dPageRate, "ms");
  std::printf("  goals: add >= 200000 rec/s, key read >= 500000 rec/s, page < 1 ms, ratio <= 2\n");
  struct rusage ru;
  // Covers the driver's and the direct side's work together, as both run in this process.
  getrusage(RUSAGE_SELF, &ru);
  std::printf("  peak RSS %ld KiB\n", ru.ru_maxrss);
  std::fflush(stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2) {
    long n = std::atol(argv[1]);
    std::string dir;
    if (argc >= 3) {
      dir = argv[2];
    } else {
      char tmpl[] = "/tmp/tq-bench-XXXXXX";
      dir = mkdtemp(tmpl);
    }
    int rc = run(n, dir);
    // Only the folder made here is removed; one named on the command line stays, with both data
    // files in it.
    if (argc < 3) std::filesystem::remove_all(dir);
    return rc;
  }
  // The child gets the size as its one argument, so it takes the branch above and starts no
  // children of its own.
  long rss[2] = {0, 0};
  const long sizes[2] = {100000, 1000000};
  for (int k = 0; k < 2; ++k)
    if ((rss[k] = bench::runChild(argv[0], sizes[k])) < 0) return 1;
  // For example, 20,000 KiB against 21,000 KiB prints as +5.0 %.
  std::printf("peak RSS: %ld KiB at 100,000, %ld KiB at 1,000,000 (+%.1f %%; goal +10 %%)\n", rss[0], rss[1],
              100.0 * (rss[1] - rss[0]) / rss[0]);
  return 0;
}
