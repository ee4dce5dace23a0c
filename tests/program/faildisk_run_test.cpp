// The attendance run on a disk that fills up at each of its writes in turn: afterwards every data
// file opens, and running again on a healthy disk gives the data of a run that never failed.
// Each run is a child process (a failure may end the program), the test itself only looks.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>

#include "attendance/poleo.h"
#include "runtime/files/disk.h"
#include "runtime/ui/app.h"
#include "runtime/ui/headless/headless.h"
#include "runtime/ui/thread.h"
#include "tests/program/attendance_support.h"
#include "runtime/core/literal.h"

namespace tq {
namespace {

namespace fs = std::filesystem;
using testing::dump;
using testing::joined;

const std::string kConfirma = "¿Procesar la última información generada con el módulo de Reporte?"_t;

class FailingDiskRun : public testing::AttendanceEnv {
 protected:
  void SetUp() override {
    AttendanceEnv::SetUp();
    for (const char* name : {"RESUMEN.CSV", "CHECADAS.CSV", "ortavel.ini"})
      fs::copy_file(std::string(TQ_FIXTURES) + "/attendance/" + name,
                    dir.path / (std::string(name) == "ortavel.ini" ? name : std::string("Data/") + name));
    closeFiles();
    fs::copy(dir.path, before.path, fs::copy_options::recursive);
  }
  void TearDown() override {
    setWorkingFolder(dir.path.string());
    AttendanceEnv::TearDown();
  }
  static void closeFiles() {
    for (files::File* f : files::dictionary())
      if (f->isOpen()) f->close();
    files::endThread();
  }
  // A copy of the working folder as it was before any run.
  std::string fresh(int slot) {
    fs::path to = workers.path / std::to_string(slot);
    fs::remove_all(to);
    fs::copy(before.path, to, fs::copy_options::recursive);
    return to.string();
  }

  // `body` in a child process working in `folder` (a failure may end the program there); what it
  // returns comes back through a pipe.
  struct Child {
    pid_t pid;
    int fd;
  };
  static Child spawn(const std::string& folder, const std::function<std::string()>& body) {
    closeFiles();
    int fd[2];
    EXPECT_EQ(::pipe(fd), 0);
    pid_t pid = ::fork();
    if (pid == 0) {
      ::close(fd[0]);
      setWorkingFolder(folder);
      const std::string out = body();
      bool ok = ::write(fd[1], out.data(), out.size()) == static_cast<ssize_t>(out.size());
      ::_exit(ok ? 0 : 3);
    }
    ::close(fd[1]);
    return {pid, fd[0]};
  }
  static std::string finish(const Child& c) {
    std::string out;
    char buf[4096];
    for (ssize_t n; (n = ::read(c.fd, buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
    ::close(c.fd);
    int status = 0;
    ::waitpid(c.pid, &status, 0);
    return out;
  }

  // One attendance run, the disk failing from write `failAt` on (-1: never); the writes it made.
  std::string run(std::int64_t failAt) {
    files::useFailingDiskForSqlite();
    if (failAt >= 0)
      files::failDiskAtWrite(failAt);
    else
      files::healDisk();
    auto be = installHeadless();
    setBoxBackend(boxes->rec);  // boxes are recorded and the user goes on
    START([] { POLEO(); }, 0, "POLEO");
    Driver d(be);
    d.setTimeout(std::chrono::seconds(10));
    std::string out;
    if (!d.waitWindow(kConfirma) || !d.press(kConfirma, "Si") || !d.waitEnd()) out = "(" + d.error() + ")";
    out += std::to_string(files::diskWrites());
    closeDown(std::chrono::seconds(2));
    files::healDisk();
    return out;
  }
  // The data files that do not open, one line each.
  static std::string unopened() {
    std::string out;
    for (files::File* f : files::dictionary()) {
      if (!fs::exists(f->path())) continue;
      files::OPEN(*f, files::SharedAll);
      if (ERRORCODE() != 0) out += f->name() + ": " + ERROR() + " " + FILEERROR() + "\n";
      if (f->isOpen()) f->close();
    }
    closeFiles();
    return out;
  }
  // Every data file there is in `folder`: its records, or the error that kept it from opening.
  std::map<std::string, std::string> data(const std::string& folder) {
    setWorkingFolder(folder);
    std::map<std::string, std::string> out;
    for (files::File* f : files::dictionary())
      if (fs::exists(f->path())) out[f->name()] = joined(dump(*f));
    closeFiles();
    setWorkingFolder(dir.path.string());
    return out;
  }

  testing::TempFolder before, workers;
};

TEST_F(FailingDiskRun, AtEveryWriteTheFilesOpenAndARunAgainLosesNothing) {
  const std::string clean = fresh(0);
  const std::string counted = finish(spawn(clean, [&] { return run(-1); }));
  ASSERT_EQ(counted.find('('), std::string::npos) << counted;
  const std::int64_t writes = std::stoll(counted);
  ASSERT_GT(writes, 20);
  const std::map<std::string, std::string> good = data(clean);
  ASSERT_TRUE(good.count(".\\RESUMEN.DB") && good.count("CINOUT.DB") && good.count(".\\PRENOM.DB"));
  for (const auto& [name, rows] : good) ASSERT_EQ(rows.find("(File"), std::string::npos) << name << rows;

  // Six at a time, each in a folder of its own: the run failing at one write, then the files
  // opened and the run again on a healthy disk.
  constexpr int kWorkers = 6;
  for (std::int64_t first = 0; first < writes; first += kWorkers) {
    std::vector<std::pair<std::int64_t, Child>> failing, again;
    for (int w = 0; w < kWorkers && first + w < writes; ++w) {
      std::int64_t at = first + w;
      failing.emplace_back(at, spawn(fresh(w + 1), [&, at] { return run(at); }));
    }
    for (auto& [at, c] : failing) finish(c);
    for (std::size_t w = 0; w < failing.size(); ++w) {
      std::string folder = (workers.path / std::to_string(w + 1)).string();
      again.emplace_back(failing[w].first, spawn(folder, [&] { return unopened() + "|" + run(-1); }));
    }
    for (std::size_t w = 0; w < again.size(); ++w) {
      SCOPED_TRACE("the disk full from write " + std::to_string(again[w].first));
      const std::string out = finish(again[w].second);
      EXPECT_EQ(out.substr(0, out.find('|')), "");  // every data file opened after the failure
      EXPECT_EQ(out.find('('), std::string::npos) << out;
      EXPECT_EQ(data((workers.path / std::to_string(w + 1)).string()), good);
    }
    if (::testing::Test::HasFailure()) break;
  }
}

}  // namespace
}  // namespace tq
