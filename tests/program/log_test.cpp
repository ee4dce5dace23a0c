/*
 * Calls the log writer with two names, a message and a display number, then compares the bytes of
 * a log file in a temporary folder and the boxes caught by a recorder. The log path and the clock
 * are set through free functions, so the fixture sets them before a test and puts them back after
 * it. The first tests pin down the format of a line and the choice of box, and the next ones what
 * happens when the file cannot be created or is held. The last two append from several threads and
 * from forked processes, then account for each line by writer and number.
 */
#include "shell/log.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

#include "runtime/core/datetime.h"
#include "runtime/core/error.h"
#include "runtime/files/share.h"
#include "runtime/os/clock.h"
#include "tests/program/box_recorder.h"

namespace tq {
namespace {

using testing::crlfLines;
using testing::readAll;

class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The month comes first, so most expected lines open with "03/07/11,09:05,"; the 30 seconds do
    // not reach the log.
    setFixedClock(DATE(3, 7, 2011), makeTime(9, 5, 30));
    logFile = dir / "LOGTQ.TXT";
    setLogPath(logFile);
  }
  void TearDown() override {
    setLogPath("");
    resetClock();
  }
  std::vector<std::string> lines(bool* ok = nullptr) { return crlfLines(readAll(logFile), ok); }

  testing::TempFolder dir;
  testing::RecordBoxes boxes;
  std::string logFile;
};

TEST_F(LogTest, IniciaEmptiesTheLogAndLeavesItsOwnLine) {
  W("Main", "Inicia", "linea vieja", 0);
  W("Main", "Inicia", "otra", 0);
  // Two lines must be there first, or the single line found after "INICIA" would not prove that
  // the file was emptied.
  ASSERT_EQ(lines().size(), 2u);
  W("INICIA", "", "", 0);
  // The whole file is compared, not its split lines, so the CR LF ending is checked too.
  EXPECT_EQ(readAll(logFile), "03/07/11,09:05,INICIA,,\r\n");
  // Trailing blanks do not hide "INICIA"; another letter case is a plain line.
  W("INICIA   ", "", "", 0);
  // Had the padded name been appended as a plain line, there would be two lines here.
  EXPECT_EQ(lines().size(), 1u);
  W("Inicia", "", "", 0);
  EXPECT_EQ(lines().size(), 2u);
}

TEST_F(LogTest, FieldsAreClippedCommaSeparatedAndZeroFilled) {
  setFixedClock(DATE(1, 2, 2009), makeTime(0, 7));
  W(" ", " ", " ", 0);
  W("  Main  ", " AbreArchivos ", "  dos, comas, aqui   ", 0);
  auto l = lines();
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ(l[0], "01/02/09,00:07,,,");
  // Leading blanks stay and trailing ones go. Commas in the message are not quoted, so a line can
  // be split at its first four commas only; all that follows is message.
  EXPECT_EQ(l[1], "01/02/09,00:07,  Main, AbreArchivos,  dos, comas, aqui");
}

TEST_F(LogTest, LongMessageIsCutAtTheRecordButShownWhole) {
  std::string msg(400, 'x');
  msg[399] = 'Z';
  W("Poleo", "Paso", msg, 2);
  auto l = lines();
  ASSERT_EQ(l.size(), 1u);
  EXPECT_EQ(l[0].size(), LOG_LINE_SIZE);
  // The prefix takes 26 bytes, so the full line would be 426; a cut at 300 keeps 274 of the x's
  // and loses the Z.
  EXPECT_EQ(l[0], ("03/07/11,09:05,Poleo,Paso," + msg).substr(0, LOG_LINE_SIZE));
  auto shown = boxes.rec->shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_FALSE(shown[0].stop);
  EXPECT_EQ(shown[0].box.text, msg);
  EXPECT_EQ(shown[0].box.caption, "");
  EXPECT_EQ(shown[0].box.buttons, unsigned(BUTTON_OK));
}

TEST_F(LogTest, BlanksWhereTheCutFallsAreNotWritten) {
  // The prefix "03/07/11,09:05,P,R," is 19 bytes; the cut at 300 lands inside the blanks.
  std::string msg = std::string(250, 'a') + std::string(100, ' ') + "fin";
  W("P", "R", msg, 0);
  auto l = lines();
  ASSERT_EQ(l.size(), 1u);
  // Prefix and letters make 269 bytes, so 31 of the 100 blanks lie before the cut. They are
  // dropped from the end of the record, and "fin" falls beyond it.
  EXPECT_EQ(l[0], "03/07/11,09:05,P,R," + std::string(250, 'a'));
}

TEST_F(LogTest, LineEndsInsideATextDoNotSplitTheLine) {
  W("P", "R", "uno\r\ndos\ntres", 3);
  auto l = lines();
  ASSERT_EQ(l.size(), 1u);
  // Each CR and each LF becomes one blank: "\r\n" leaves two, the lone "\n" one. The box below
  // still gets the original line breaks.
  EXPECT_EQ(l[0], "03/07/11,09:05,P,R,uno  dos tres");
  ASSERT_EQ(boxes.rec->shown().size(), 1u);
  EXPECT_EQ(boxes.rec->shown()[0].box.text, "uno\r\ndos\ntres");
}

TEST_F(LogTest, MuestraChoosesTheBox) {
  struct Case {
    BYTE muestra;
    bool shown;
    bool stop;
    std::string text;
  };
  const std::string line = "03/07/11,09:05,Prog,Rut,Mensaje";
  const Case cases[] = {
      {0, false, false, ""},
      {1, true, true, line},
      {2, true, false, "Mensaje  "},
      {3, true, false, "Mensaje  "},
      {4, false, false, ""},
      {255, false, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.muestra));
    boxes.rec->clear();
    W("Prog", "Rut", "Mensaje  ", c.muestra);
    auto shown = boxes.rec->shown();
    ASSERT_EQ(shown.size(), c.shown ? 1u : 0u);
    if (c.shown) {
      EXPECT_EQ(shown[0].stop, c.stop);
      EXPECT_EQ(shown[0].box.text, c.text);
    }
  }
  // One line per case: the values that show no box are logged like the others.
  EXPECT_EQ(lines().size(), std::size(cases));
}

TEST_F(LogTest, MissingFolderShowsOneBoxNamingItThenWritesToStandardError) {
  std::string name = dir / "NoExiste/LOGTQ.TXT";
  setLogPath(name);
  ::testing::internal::CaptureStderr();
  W("Main", "Inicia", "texto", 2);
  // i % 3 asks for a box in 13 of these 20 calls, yet the single box about the failure is all that
  // may appear.
  for (int i = 0; i < 20; ++i) W("Main", "AbreArchivos", "linea " + std::to_string(i), i % 3);
  std::string err = ::testing::internal::GetCapturedStderr();
  auto shown = boxes.rec->shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_FALSE(shown[0].stop);
  EXPECT_EQ(shown[0].box.text, "Error al CREAR el archivo de Log.Glo: Log = " + name +
                                   ". Error = Path Not Found. No existe la carpeta " + dir / "NoExiste" +
                                   "; el Log se escribe en la salida de errores");
  EXPECT_FALSE(std::filesystem::exists(name));
  // The newline follows the text directly: on standard error a line ends in LF alone, unlike the
  // CR LF of the file.
  EXPECT_NE(err.find("03/07/11,09:05,Main,Inicia,texto\n"), std::string::npos);
  EXPECT_NE(err.find("03/07/11,09:05,Main,AbreArchivos,linea 19\n"), std::string::npos);
  // A new log path is a new start: its first failure is shown again.
  setLogPath(dir / "Otra/LOGTQ.TXT");
  W("Main", "Inicia", "texto", 0);
  EXPECT_EQ(boxes.rec->shown().size(), 2u);
}

TEST_F(LogTest, TheCallersErrorStateIsKept) {
  setError(LayoutChangedErr);
  W("Main", "AbreArchivos", "x", 0);
  EXPECT_EQ(ERRORCODE(), LayoutChangedErr);
  // The check is repeated where the log cannot be created, since a file error on that path could
  // replace the caller's.
  setLogPath(dir / "NoExiste/LOG.TXT");
  setError(DupKeyErr);
  W("Main", "AbreArchivos", "x", 0);
  EXPECT_EQ(ERRORCODE(), DupKeyErr);
  clearError();
}

TEST_F(LogTest, WaitsForAnotherHolderToLetGo) {
  W("INICIA", "", "", 0);
  std::string posix = logFile;
  auto held = files::ShareLock::acquire(posix, files::SharedRead);
  ASSERT_TRUE(held);
  std::thread releaser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    held.reset();
  });
  // The lock is still held when this call starts, unless the thread is late to be scheduled; the
  // call has to outwait the 200 ms and then append without a box.
  W("Main", "Inicia", "despues", 0);
  releaser.join();
  auto l = lines();
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ(l[1], "03/07/11,09:05,Main,Inicia,despues");
  EXPECT_TRUE(boxes.rec->shown().empty());
}

TEST_F(LogTest, ALogHeldTooLongIsNeitherWrittenNorLost) {
  W("INICIA", "", "", 0);
  auto held = files::ShareLock::acquire(logFile, files::SharedRead);
  ASSERT_TRUE(held);
  // Nobody releases the lock during this call, so it has to give up by itself; waiting without a
  // limit would hang the test.
  W("Main", "Inicia", "no cabe", 0);
  held.reset();
  EXPECT_EQ(lines().size(), 1u);
  auto shown = boxes.rec->shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].box.text.rfind("Error al CREAR el archivo de Log.Glo: Log = ", 0), 0u);
}

// Each writer's lines: "T<writer>,<n>,<payload>", checked whole.
void checkLines(const std::vector<std::string>& l, int writers, int per) {
  const std::string payload(200, 'p');
  std::set<std::pair<int, int>> seen;
  for (const std::string& line : l) {
    int w = -1, n = -1;
    // Room for 259 characters, more than the 200 of a payload, so a tail with extra bytes from
    // another line is seen as too long instead of being cut to fit.
    char tail[260] = {};
    ASSERT_EQ(std::sscanf(line.c_str(), "03/07/11,09:05,T%d,%d,%259s", &w, &n, tail), 3) << line;
    ASSERT_EQ(std::string(tail), payload) << line;
    // Refusing a repeated pair here, together with the count at the end, shows that no line was
    // doubled or lost.
    ASSERT_TRUE(seen.insert({w, n}).second) << line;
  }
  EXPECT_EQ(seen.size(), std::size_t(writers) * per);
}

TEST_F(LogTest, ThreadsNeverTearALine) {
  constexpr int kThreads = 8, kLines = 1000;
  const std::string payload(200, 'p');
  std::vector<std::thread> ts;
  // The longest line is 15 + 3 + 4 + 200 = 222 bytes, below the cut at 300, so each payload
  // arrives whole. The threads share payload by reference, which holds because they are joined
  // before it goes away.
  for (int t = 0; t < kThreads; ++t)
    ts.emplace_back([t, &payload] {
      for (int i = 0; i < kLines; ++i) W("T" + std::to_string(t), std::to_string(i), payload, 0);
    });
  for (auto& t : ts) t.join();
  bool ok = false;
  auto l = lines(&ok);
  EXPECT_TRUE(ok);
  ASSERT_EQ(l.size(), std::size_t(kThreads) * kLines);
  checkLines(l, kThreads, kLines);
}

TEST_F(LogTest, TwoProcessesAppendWithoutLoss) {
  constexpr int kProcs = 2, kLines = 500;
  const std::string payload(200, 'p');
  std::vector<pid_t> kids;
  for (int p = 0; p < kProcs; ++p) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child ends with _exit, so it runs neither the rest of the test nor the fixture's
    // teardown, which belong to the parent.
    if (pid == 0) {
      for (int i = 0; i < kLines; ++i) W("T" + std::to_string(p), std::to_string(i), payload, 0);
      ::_exit(0);
    }
    kids.push_back(pid);
  }
  for (pid_t pid : kids) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  bool ok = false;
  auto l = lines(&ok);
  EXPECT_TRUE(ok);
  ASSERT_EQ(l.size(), std::size_t(kProcs) * kLines);
  checkLines(l, kProcs, kLines);
  EXPECT_TRUE(boxes.rec->shown().empty());
}

}  // namespace
}  // namespace tq
