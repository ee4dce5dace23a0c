// The whole attendance run on a month of exports, against the sqlite3 shell importing the same
// two CSV files into indexed tables.
//
//   attendance_bench                 1,250, 5,000 and 10,000 employees
//   attendance_bench EMPLOYEES...    the sizes given
//
// Every figure is the run's wall time against the sqlite3 import of the same files, measured
// just after it. With TQ_ATTENDANCE_KEEP=DIR the folder of the last size is copied to DIR before
// the run (the inputs) and kept after it (the outputs), to compare the outputs of two builds.
//
// For each size it writes a demo folder, replaces its exports with generated ones (older fixed
// layouts, 31 days, some employees on split shifts, about four punches a day, a tenth of the
// employees with out-of-schedule punches) and turns every run switch on; then it starts the
// program headless on a script that answers "Si" and leaves, and measures wall time and the
// child's peak RSS. The sqlite3 import is timed on the same files. The program's start and end
// without the run (answering "No") are timed too, as a fixed cost that weighs most at small sizes.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data/globals.h"
#include "shell/demo.h"
#include "runtime/core/literal.h"

using namespace tq::text_literals;

namespace fs = std::filesystem;

namespace {

// The remainder keeps the number to two digits, so 7 gives "07".
std::string two(int n) {
  char b[8];
  std::snprintf(b, sizeof b, "%02d", n % 100);
  return b;
}
// Takes minutes since midnight: 492 becomes "08:12".
std::string hhmm(int minutes) { return two(minutes / 60) + ":" + two(minutes % 60); }

// May 2024: the 1st is a Wednesday.
constexpr int kDays = 31;
bool sunday(int d) { return (d + 2) % 7 == 0; }  // 5, 12, 19, 26
std::string fecha(int d) { return two(d) + "/05/2024"; }

const char* kResumenHeader =
    "No-AC.;Nombre;Fecha;TablaHoraria;Laborando;No Laborando;Checar/Entrada;Checar/Salida;Normal;"_t
    "Tiempo Real;Tarde;Temprano;Ausente;OT Time;Jornada Trabajada;Excepción;Debe C/Entrada;"_t
    "Debe C/Salida;Departamento;NDías;Fin de Semana;Feriado;ATT_Time;NDías_OT;FinSem_OT;Feriado_OT"_t;
const char* kChecadasHeader = "No-AC.;Nombre;Hora;Estado;Nuevo Estado;Excepción;Operación"_t;

struct Sizes {
  std::uintmax_t resumen = 0, checadas = 0;
  long dayLines = 0, punches = 0;
};

// The employee number is in the name column too, as EnNombreTieneCveEmp expects.
Sizes writeExports(const fs::path& data, int employees) {
  std::ofstream r(data / "RESUMEN.CSV", std::ios::binary), c(data / "CHECADAS.CSV", std::ios::binary);
  r << kResumenHeader << "\r\n";
  c << kChecadasHeader << "\r\n";
  Sizes s;
  auto punch = [&](const std::string& num, int d, int minutes, const char* estado, const char* excepcion) {
    c << num << ';' << num << ';' << fecha(d) << ' ' << hhmm(minutes) << ';' << estado << ';' << estado << ';'
      << excepcion << ";Normal\r\n";
    ++s.punches;
  };
  for (int e = 1; e <= employees; ++e) {
    const std::string num = std::to_string(1000 + e);
    const std::string depto = "DEPTO" + std::to_string(e % 12);
    const bool partido = e % 8 == 0;        // split shift: two slots a day
    const bool fueraHorario = e % 10 == 3;  // punches outside the schedule
    for (int d = 1; d <= kDays; ++d) {
      const std::string f = fecha(d);
      if (sunday(d)) {
        r << num << ';' << num << ';' << f << ";DESCANSO;;;;;0;0;;;;;;;;;" << depto << ";0;1;0;;0;0;0\r\n";
        ++s.dayLines;
        if (fueraHorario) {
          punch(num, d, 600, "Entrada", "");
          punch(num, d, 760 + e % 30, "Salida", "");
        }
        continue;
      }
      const int v = (e * 7 + d * 3) % 20;  // the day's variation
      const bool falta = v == 0, tarde = v == 1, extra = v >= 17;
      if (partido) {
        for (int slot = 0; slot < 2; ++slot) {
          int entra = slot == 0 ? 480 : 840, sale = entra + 240;
          int in = falta ? 0 : entra - (v % 5), out = falta ? 0 : sale + (extra && slot == 1 ? 90 : v % 4);
          r << num << ';' << num << ';' << f << ";PARTIDO;" << hhmm(entra) << ';' << hhmm(sale) << ';'
            << (falta ? "" : hhmm(in)) << ';' << (falta ? "" : hhmm(out)) << ";1;" << (falta ? "0" : "1") << ";;;"
            << (falta ? "S" : "") << ';' << (extra && slot == 1 ? "01:30" : "") << ";04:00;" << (falta ? "Falta" : "")
            << ";S;S;" << depto << ";0.5;0;0;" << (falta ? "" : hhmm(out - in)) << ";0;0;0\r\n";
          ++s.dayLines;
          if (!falta) {
            punch(num, d, in, "Entrada", "OK");
            punch(num, d, out, "Salida", "OK");
          }
        }
        continue;
      }
      int in = falta ? 0 : (tarde ? 480 + 12 : 470 + v % 10), out = falta ? 0 : (extra ? 1020 + 60 * (v - 16) : 1020 + v % 6);
      std::string ot = extra ? hhmm(60 * (v - 16)) : "";
      r << num << ';' << num << ';' << f << ";NORMAL;08:00;17:00;" << (falta ? "" : hhmm(in)) << ';'
        << (falta ? "" : hhmm(out)) << ";1;" << (falta ? "0" : "1") << ';' << (tarde ? "00:12" : "") << ";;"
        << (falta ? "S" : "") << ';' << ot << ";09:00;" << (falta ? "Falta" : tarde ? "Tarde"
                                                                                    : "")
        << ";S;S;" << depto
        << ";1;" << (d % 7 == 4 ? "1" : "0") << ";0;" << (falta ? "" : hhmm(out - in)) << ";0;"
        << (d % 7 == 4 && extra ? "1.5" : "0") << ";0\r\n";
      ++s.dayLines;
      if (falta) continue;
      punch(num, d, in, "Entrada", "OK");
      punch(num, d, 780 + v % 5, "Salida", fueraHorario ? "" : "OK");
      punch(num, d, 840 - v % 3, "Entrada", fueraHorario ? "" : "OK");
      punch(num, d, out, "Salida", "OK");
    }
  }
  r.close();
  c.close();
  s.resumen = fs::file_size(data / "RESUMEN.CSV");
  s.checadas = fs::file_size(data / "CHECADAS.CSV");
  return s;
}

const char* kIni =
    "[Startup]\r\nAppDir=.\r\nAppFil=.\r\nAppDat=.\\Data\r\nVersionTQ=\r\nFormatoFecha=d/m/a\r\n\r\n"
    "[Parameters]\r\nSumaTETripleALosSinHorario=S\r\nRedondeaTiempoExtraTotales=S\r\nRestaaTTChecadasFH=S\r\n"
    "SumaTTConChecadasFH=S\r\nSumaEntradaaTE=S\r\nEnNombreTieneCveEmp=S\r\nTETripleaCompensa=S\r\n"
    "RedondeaTiempoExtraDetalle=S\r\nRedondeaA5MinsTEDetalle=S\r\nHastaBajaMins=29\r\nSubeDesdeMins=31\r\n";

const char* kScript =
    "timeout 3600\n"
    "wait \"\xC2\xBFProcesar*\"\n"  // raw bytes: UTF-8, as it stands outside the program
    "press \"Si\"\n"
    "wait \"Cronalda\"\n"
    "press \"SALIDA\"\n"
    "end\n";

// The same start and end without the run: what every run pays whatever its size (the program's
// start, the company key's derivation, the windows).
const char* kStartupScript =
    "timeout 600\n"
    "wait \"\xC2\xBFProcesar*\"\n"  // raw bytes: UTF-8, as it stands outside the program
    "press \"No\"\n"
    "wait \"Cronalda\"\n"
    "press \"SALIDA\"\n"
    "end\n";

// The status stays -1 when the child could not be started or waited for, or did not exit by
// itself.
struct Run {
  double seconds = 0;
  long peakKb = 0;
  int status = -1;
};

// Runs argv in `folder` as a child process; wall time and peak RSS of the child.
Run spawn(const fs::path& folder, const std::vector<std::string>& args, const std::string& output) {
  // The clock starts before fork, so process start-up counts in the time of both programs.
  auto t0 = std::chrono::steady_clock::now();
  pid_t pid = fork();
  // The child leaves by _exit, which skips the parent's exit handlers and copied output buffers.
  // Status 126 means the folder or output file could not be set up, 127 that the program could not
  // be started.
  if (pid == 0) {
    if (chdir(folder.c_str()) != 0) _exit(126);
    if (std::freopen(output.c_str(), "w", stdout) == nullptr) _exit(126);
    // Error output joins standard output in the same file, which measure() leaves behind when a
    // run fails.
    dup2(fileno(stdout), 2);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  Run r;
  int status = 0;
  rusage ru{};
  // wait4 gives the usage of this one child, so the second program's figures are not mixed with
  // the first's. Linux reports ru_maxrss in KiB.
  if (pid > 0 && wait4(pid, &status, 0, &ru) == pid) {
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.peakKb = ru.ru_maxrss;
  }
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return r;
}

std::string sqliteScript() {
  std::string cols =
      "emp,nombre,fecha,timetable,entra,sale,entrada,salida,normal,tiemporeal,tarde,temprano,ausente,"
      "ot,jornada,excepcion,centrada,csalida,depto,ndias,finsemana,feriado,att,ndias_ot,finsem_ot,"
      "feriado_ot";
  return "CREATE TABLE resumen(" + cols +
         ");\n"
         "CREATE INDEX res_keyemp ON resumen(emp);\n"
         "CREATE INDEX res_keydeptoempfectt ON resumen(depto,emp,fecha,timetable);\n"
         "CREATE INDEX res_keyempfecha ON resumen(emp,fecha);\n"
         "CREATE TABLE checadas(emp,nombre,hora,estado,nuevo,excepcion,operacion);\n"
         "CREATE INDEX cio_keyemp ON checadas(emp);\n"
         "CREATE INDEX cio_keyempfecha ON checadas(emp,hora);\n"
         ".mode csv\n.separator ;\n"
         ".import --skip 1 Data/RESUMEN.CSV resumen\n"
         ".import --skip 1 Data/CHECADAS.CSV checadas\n"
         "SELECT count(*) FROM resumen;\nSELECT count(*) FROM checadas;\n";
}

std::string programDir() {
  std::error_code ec;
  // Goes from the running program's own path, two levels up and into app, so the current folder
  // does not matter.
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return (self.parent_path().parent_path() / "app").string();
}

struct Result {
  Run run, sqlite, startup;
  Sizes sizes;
};

bool measure(int employees, Result& out) {
  fs::path folder = fs::temp_directory_path() / ("tq_attendance_bench_" + std::to_string(getpid()) + "_" +
                                                 std::to_string(employees));
  fs::remove_all(folder);
  tq::clearGlobals();
  std::string error;
  if (!tq::buildDemoFolder(folder.string(), error)) {
    std::fprintf(stderr, "demo folder: %s\n", error.c_str());
    return false;
  }
  std::ofstream(folder / "ortavel.ini", std::ios::binary) << kIni;
  std::ofstream(folder / "bench.tqs", std::ios::binary) << kScript;
  std::ofstream(folder / "startup.tqs", std::ios::binary) << kStartupScript;
  std::ofstream(folder / "import.sql", std::ios::binary) << sqliteScript();
  out.sizes = writeExports(folder / "Data", employees);
  const char* keep = std::getenv("TQ_ATTENDANCE_KEEP");
  if (keep && *keep) {
    fs::remove_all(keep);
    fs::copy(folder, keep, fs::copy_options::recursive);
  }

  std::string tq = programDir() + "/tq";
  out.run = spawn(folder, {tq, "--ui=headless", "--script=bench.tqs"}, (folder / "tq.out").string());
  out.sqlite = spawn(folder, {"/bin/sh", "-c", "sqlite3 import.db < import.sql"}, (folder / "sqlite.out").string());
  std::ifstream log(folder / "Data" / "LOGTQ.TXT", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  bool complete = text.find(",SubeExcepciones,Termina,") != std::string::npos;
  if (out.run.status != 0 || !complete || out.sqlite.status != 0) {
    std::fprintf(stderr, "run failed (tq %d, log %s, sqlite3 %d); see %s\n", out.run.status,
                 complete ? "complete" : "incomplete", out.sqlite.status, folder.c_str());
    return false;
  }
  // After the run, so that the kept outputs are the run's alone.
  if (!(keep && *keep)) {
    out.startup = spawn(folder, {tq, "--ui=headless", "--script=startup.tqs"}, (folder / "startup.out").string());
    if (out.startup.status != 0) {
      std::fprintf(stderr, "start-up run failed (tq %d); see %s\n", out.startup.status, folder.c_str());
      return false;
    }
  }
  if (keep && *keep)
    std::fprintf(stderr, "inputs kept in %s, outputs in %s\n", keep, folder.c_str());
  else
    fs::remove_all(folder);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
  if (sizes.empty()) sizes = {1250, 5000, 10000};
  for (int n : sizes)
    if (n <= 0) {
      std::fprintf(stderr, "usage: attendance_bench [EMPLOYEES...]\n");
      return 2;
    }
  std::vector<double> ratios, rests;
  for (int n : sizes) {
    Result r;
    if (!measure(n, r)) return 1;
    double ratio = r.run.seconds / r.sqlite.seconds;
    ratios.push_back(ratio);
    std::printf("%d employees x %d days: RESUMEN.CSV %ju bytes (%ld lines), CHECADAS.CSV %ju bytes (%ld punches)\n", n,
                kDays, r.sizes.resumen, r.sizes.dayLines, r.sizes.checadas, r.sizes.punches);
    std::printf("  attendance run (headless, every switch on) %.2f s, peak RSS %ld KiB; sqlite3 import %.2f s\n",
                r.run.seconds, r.run.peakKb, r.sqlite.seconds);
    std::printf("  ratio run / import: %.2f (goal 1.5 or less at 5,000)\n", ratio);
    if (r.startup.seconds > 0) {
      rests.push_back((r.run.seconds - r.startup.seconds) / r.sqlite.seconds);
      std::printf("  start and end without the run %.2f s; ratio of the rest / import: %.2f\n", r.startup.seconds,
                  rests.back());
    }
    std::fflush(stdout);
  }
  auto spread = [](const char* what, const std::vector<double>& v) {
    if (v.size() < 2) return;
    auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    std::printf("%s spread over the sizes: %.2f to %.2f, highest / lowest %.3f (goal within 10 %%)\n", what, *lo, *hi,
                *hi / *lo);
  };
  spread("ratio", ratios);
  spread("ratio without the start", rests);
  return 0;
}
