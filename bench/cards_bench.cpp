// The attendance cards of a month printed to a PDF file. The anchor of every figure is the run
// four times smaller: time per card and peak memory should not grow with the number of cards.
//
//   cards_bench            1,250 and 5,000 employees, each in a child; time and peak RSS
//   cards_bench N          one run of N employees (prints "seconds peak-KiB" last)
//
// Each run seeds the company, the employees and 31 days each through the file layer, then runs
// the cards headless: "A procesar" OK, the preview's Print, the printer set-up answered with a
// .pdf file name. Timed from the OK to the end of the procedure.
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/child.h"
#include "data/dictionary.h"
#include "data/globals.h"
#include "reports/reports.h"
#include "runtime/core/datetime.h"
#include "runtime/core/error.h"
#include "runtime/files/share.h"
#include "runtime/os/clock.h"
#include "runtime/os/path.h"
#include "runtime/ui/backend.h"
#include "runtime/ui/headless/headless.h"
#include "runtime/ui/thread.h"
#include "shell/log.h"

using namespace tq;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kDays = 31;

void check(const char* what) {
  if (ERRORCODE() != 0) {
    std::fprintf(stderr, "%s: error %d %s %s\n", what, ERRORCODE(), ERROR().c_str(), FILEERROR().c_str());
    std::exit(1);
  }
}

void seed(int employees) {
  files::CREATE(files::GENERALES);
  files::OPEN(files::GENERALES, files::Exclusive);
  GEN = GENERALES_RECORD{};
  GEN.EMPRESA = 1;
  GEN.RFC = "MAQ850101AB1";
  GEN.RAZONSOCIAL = "MAQUILADORA DEL NORTE S.A. DE C.V.";
  GEN.DIR1 = "AV. INDUSTRIAL 1450";
  GEN.CIUDAD = "MONTERREY";
  files::ADD(files::GENERALES);
  check("company");
  files::CLOSE(files::GENERALES);

  files::CREATE(files::EMPLEADO);
  files::OPEN(files::EMPLEADO, files::Exclusive);
  files::STREAM(files::EMPLEADO);
  for (int e = 1; e <= employees; ++e) {
    EMP = EMPLEADO_RECORD{};
    EMP.EMP = 1000 + e;
    EMP.EMPRESA = 1;
    EMP.NOMBRES = "NOMBRE " + std::to_string(e);
    EMP.NOMAPELLIDOPATERNO = "PATERNO";
    EMP.NOMAPELLIDOMATERNO = "MATERNO";
    EMP.DEPTO = "DEPTO" + std::to_string(e % 12);
    files::ADD(files::EMPLEADO);
    check("employee");
  }
  files::CLOSE(files::EMPLEADO);

  files::CREATE(files::RESUMEN);
  files::OPEN(files::RESUMEN, files::Exclusive);
  files::STREAM(files::RESUMEN);
  for (int e = 1; e <= employees; ++e)
    for (int d = 1; d <= kDays; ++d) {
      int v = (e * 7 + d * 3) % 20;
      RES = RESUMEN_RECORD{};
      RES.EMP = 1000 + e;
      RES.FECHA = DATE(5, d, 2024);
      RES.DEPTO = "DEPTO" + std::to_string(e % 12);
      RES.TIMETABLE = "NORMAL";
      RES.ENTRA[1] = makeTime(8, 0);
      RES.SALE[1] = makeTime(17, 0);
      RES.JORNADA[1] = makeTime(9, 0);
      if (v == 0) {
        RES.FALTA[1] = "S";
      } else {
        RES.ENTRADA[1] = makeTime(7, 50 + v % 10);
        RES.SALIDA[1] = makeTime(17, v % 6);
        RES.TIEMPOTRABAJADO[1] = makeTime(9, 0);
        if (v == 1) RES.RETARDO[1] = makeTime(0, 12);
        if (v >= 17) RES.TIEMPOEXTRA[1] = makeTime(v - 16, 0);
        if (v == 5) RES.INVALIDOS[1] = makeTime(12, 3);
      }
      files::ADD(files::RESUMEN);
      check("day");
    }
  files::CLOSE(files::RESUMEN);
}

int run(int employees) {
  char tmpl[] = "/tmp/tq-cards-bench-XXXXXX";
  fs::path dir = mkdtemp(tmpl);
  fs::create_directories(dir / "Data");
  ::setenv("TQ_PWHASH_LIMITS", "min", 1);
  auto be = std::make_shared<HeadlessBackend>();
  setBackend(be);
  Driver drv(be);
  drv.setTimeout(std::chrono::seconds(600));
  setWorkingFolder(dir.string());
  clearGlobals();
  GLO.FIL = ".";
  GLO.DAT = ".\\Data";
  buildFileNames();
  GLO.FECINI = DATE(5, 1, 2024);
  GLO.FECFIN = DATE(5, 31, 2024);
  setLogPath(".\\LOGTQ.TXT");
  seed(employees);
  files::endThread();

  const char* keep = std::getenv("TQ_CARDS_PDF");  // where to keep the PDF, to compare two builds
  std::string pdf = keep && *keep ? std::string(keep) : (dir / "cards.pdf").string();
  START([] { REPORTTARJETAS(); });
  if (!drv.waitWindow("A procesar")) {
    std::fprintf(stderr, "no parameter window: %s\n", drv.error().c_str());
    return 1;
  }
  auto t0 = Clock::now();
  bool ok = drv.press("A procesar", "OKBUTTON") && drv.waitWindow("Report Preview") &&
            drv.press("Report Preview", "&Print") && drv.waitWindow("Printer Setup") && drv.answer(pdf) &&
            drv.waitEnd();
  double secs = std::chrono::duration<double>(Clock::now() - t0).count();
  if (!ok) {
    std::fprintf(stderr, "cards did not finish: %s\n", drv.error().c_str());
    return 1;
  }
  joinAllThreads();
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  std::printf("%d cards: %.2f s, PDF %ju bytes, peak RSS %ld KiB\n", employees, secs,
              static_cast<std::uintmax_t>(fs::file_size(pdf)), ru.ru_maxrss);
  std::fflush(stdout);
  if (FILE* out = std::fopen((std::string(std::getenv("TQ_CARDS_OUT") ? std::getenv("TQ_CARDS_OUT") : "/dev/null")).c_str(), "w")) {
    std::fprintf(out, "%.4f\n", secs);
    std::fclose(out);
  }
  setBackend(nullptr);
  fs::remove_all(dir);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2) return run(std::atoi(argv[1]));
  const int sizes[2] = {1250, 5000};
  long rss[2] = {0, 0};
  double secs[2] = {0, 0};
  std::string out = "/tmp/tq-cards-bench-" + std::to_string(getpid()) + ".time";
  ::setenv("TQ_CARDS_OUT", out.c_str(), 1);
  for (int k = 0; k < 2; ++k) {
    if ((rss[k] = bench::runChild(argv[0], sizes[k])) < 0) return 1;
    std::ifstream(out) >> secs[k];
  }
  std::remove(out.c_str());
  std::printf("5,000 cards: %.2f s (goal 5 s or less), peak RSS %.1f MiB (goal 150 MiB or less)\n", secs[1],
              rss[1] / 1024.0);
  std::printf("  against 1,250 cards: time per card ratio %.2f, peak RSS ratio %.3f (goal within 10 %%)\n",
              (secs[1] / 5000) / (secs[0] / 1250), static_cast<double>(rss[1]) / static_cast<double>(rss[0]));
  return 0;
}
