// The employee import on 10,000 and 100,000 employees, headless: a file of the export's 18
// columns imported into an empty employee file (every line a new employee), then the same file
// again (every line an update). Prints lines per second and the process's peak memory after
// each size, so that a growth with the file shows.
//
//   empleadocsv_bench [EMPLOYEES...]     (default 10000 100000)
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "catalog/empleadocsv.h"
#include "data/dictionary.h"
#include "data/globals.h"
#include "runtime/core/error.h"
#include "runtime/files/share.h"
#include "runtime/os/path.h"
#include "runtime/ui/app.h"
#include "runtime/ui/backend.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/headless/headless.h"
#include "runtime/ui/thread.h"
#include "shell/log.h"

namespace fs = std::filesystem;
using namespace tq;

namespace {

// Lines are numbered from 1. The Puesto value holds both a semicolon and doubled quotes, so the
// reader must follow the quoting and not split at each separator. Binary mode keeps the \r\n as
// written.
void writeCsv(const fs::path& file, int employees) {
  std::ofstream out(file, std::ios::binary);
  out << "\"Empleado\";\"Nombre\";\"NombreCorto\";\"Nombres\";\"Paterno\";\"Materno\";\"Sexo\";\"RFC\";\"IMSS\";"
         "\"CURP\";\"FecAlta\";\"Empresa\";\"Departamento\";\"Puesto\";\"NumEmp\";\"Foto\";\"Correo\";"
         "\"Sueldo_PorHora\"\r\n";
  for (int i = 1; i <= employees; ++i) {
    const std::string n = std::to_string(i);
    out << '"' << n << "\";\"JUAN CARLOS PEREZ " << n << "\";\"JUAN PEREZ\";\"JUAN CARLOS\";\"PEREZ\";\"L" << n
        << "\";\"M\";\"PELJ800101AB1\";\"1234" << n << "\";\"PELJ800101HDFRPN09\";\"01/02/2010\";\"1\";\"VENTAS\";"
        << "\"JEFE; TURNO \"\"B\"\"\";\"A-" << n << "\";\"c:\\fotos\\" << n << ".jpg\";\"e" << n
        << "@example.com\";\"12.50\"\r\n";
  }
}

// Runs the import on its own thread, answering the file dialog and every box, until it ends.
bool runImport() {
  // The backend is installed before START, so that it is in place when the import's thread opens
  // its first window.
  auto be = installHeadless();
  START([] { IMPORTAEMPLEADOS(); }, 0, "BENCH");
  Driver d(be);
  d.setTimeout(std::chrono::seconds(600));
  // Bounds the whole pass; it is tested between turns of the loop, not during a driver call.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(30);
  bool ok = true;
  while (threadCount() > 0 && std::chrono::steady_clock::now() < deadline) {
    if (!d.idle()) {
      ok = false;
      break;
    }
    std::optional<ShownWindow> box;
    // The last request in the list wins; with two boxes open, the other one is answered on a later
    // turn.
    for (auto& w : be->windows())
      if (w.isRequest) box = w;
    if (box) {
      // The file name must match the one main writes under Data. A failed answer marks the pass as
      // failed but does not leave the loop, so the import is still driven towards its end.
      const RequestKind k = box->request.kind;
      if (!d.answer(k == RequestKind::File ? "Empleado.CSV" : k == RequestKind::Stop ? "Ignore"
                                                                                     : "OK")) ok = false;
      continue;
    }
    // Reached with no box to answer: the sleep, taken when there is no timer to advance to, keeps
    // this loop from spinning while the import works.
    if (!advanceToNextTimer()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Threads still running at the deadline make the pass a failure, even if each answer went
  // through.
  ok = ok && threadCount() == 0;
  closeDown(std::chrono::seconds(5));
  setBackend(nullptr);
  return ok;
}

// The high-water mark of the whole process, which never falls: sizes given as 100000 10000 would
// show at least the larger one's peak for both. Linux counts it in KiB, hence main's division by
// 1024.
long peakKb() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
  if (sizes.empty()) sizes = {10000, 100000};
  setenv("TQ_PWHASH_LIMITS", "min", 1);
  std::printf("%-10s %-8s %10s %12s %12s\n", "employees", "pass", "seconds", "lines/s", "peak MiB");
  for (int n : sizes) {
    char tmpl[] = "/tmp/tq-empcsvbench-XXXXXX";
    const fs::path dir = ::mkdtemp(tmpl);
    fs::create_directories(dir / "Data");
    std::ofstream(dir / "ortavel.ini", std::ios::binary) << "[Parameters]\r\nGrabaNoExistentes=S\r\n";
    writeCsv(dir / "Data" / "Empleado.CSV", n);
    setWorkingFolder(dir.string());
    clearGlobals();
    GLO.FIL = ".";
    GLO.DAT = ".\\Data";
    buildFileNames();
    GLO.LOG = ".\\Data\\LOGTQ.TXT";
    setLogPath(GLO.LOG.str());
    files::CREATE(files::EMPLEADO);
    if (ERRORCODE() != 0) {
      std::fprintf(stderr, "cannot create EMPLEADO: %s\n", ERROR().c_str());
      return 1;
    }
    // The order matters: the second pass finds on file the employees that the first one added from
    // the same CSV.
    for (const char* pass : {"new", "update"}) {
      const auto t0 = std::chrono::steady_clock::now();
      if (!runImport()) {
        std::fprintf(stderr, "the import did not end\n");
        return 1;
      }
      const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      std::printf("%-10d %-8s %10.2f %12.0f %12.1f\n", n, pass, s, n / s, peakKb() / 1024.0);
    }
    files::OPEN(files::EMPLEADO, files::ReadOnly | files::DenyNone);
    const auto stored = files::RECORDS(files::EMPLEADO);
    files::CLOSE(files::EMPLEADO);
    // Counted after both passes: had the second added instead of updated, 10,000 employees would
    // show as 20,000. A mismatch is reported, but the run goes on.
    if (stored != n) std::fprintf(stderr, "expected %d employees on file, found %lld\n", n, static_cast<long long>(stored));
    setLogPath("");
    files::endThread();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  return 0;
}
