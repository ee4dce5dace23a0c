/*
 * Checks how a program's command line is turned into a started process and what comes back: the
 * exit status when the caller waits, 0 when it does not, and -1 with a reason in runError() when
 * the start or the run fails. The fixture puts small shell scripts into a temporary working folder
 * and names one of them as the text viewer. That script records its folder and arguments in
 * viewer.out, which the tests compare with what the command should have become.
 */
#include "runtime/os/run.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "runtime/os/path.h"

namespace fs = std::filesystem;

namespace {

class RunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/tq_run_XXXXXX";
    dir_ = mkdtemp(tmpl);
    fs::create_directories(dir_ + "/Data");
    saved_ = tq::workingFolder();
    tq::setWorkingFolder(dir_);
    // A stand-in viewer that notes the folder it ran in and each argument it got, one a line.
    writeScript("viewer",
                "#!/bin/sh\npwd > \"$0.out.tmp\"\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$0.out.tmp\"; done\n"
                "mv \"$0.out.tmp\" \"$0.out\"\n");
    tq::setTextViewer(dir_ + "/viewer");
  }
  // The viewer and the working folder are settings of the whole process, so both are put back
  // before the folder is removed.
  void TearDown() override {
    tq::setTextViewer("");
    tq::setWorkingFolder(saved_);
    fs::remove_all(dir_);
  }
  void writeScript(const std::string& name, const std::string& text) {
    std::ofstream(dir_ + "/" + name) << text;
    ::chmod((dir_ + "/" + name).c_str(), 0755);
  }
  std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string waitFor(const std::string& path) {
    // Polls for up to 5 seconds (500 times 10 ms), for runs that are not waited for. The viewer
    // writes to a temporary name and renames it at the end, so once the file exists it is
    // complete.
    for (int i = 0; i < 500 && !fs::exists(path); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return slurp(path);
  }
  std::string dir_, saved_;
};

TEST_F(RunTest, BatRunsTheScriptBesideItAndWaits) {
  std::ofstream(dir_ + "/odbc.sh") << "echo ran > odbc.out\nexit 3\n";  // not executable: run through sh
  EXPECT_EQ(tq::RUN("odbc.bat", true), 3);
  EXPECT_EQ(tq::runError(), "");
  EXPECT_EQ(slurp(dir_ + "/odbc.out"), "ran\n");  // it ran in the working folder
}

TEST_F(RunTest, NotepadOpensTheViewerWithOneMappedArgument) {
  std::ofstream(dir_ + "/Data/LOGTQ.TXT") << "x";
  EXPECT_EQ(tq::RUN("notepad.exe .\\data\\logtq.txt"), 0);  // returns at once
  EXPECT_EQ(waitFor(dir_ + "/viewer.out"), dir_ + "\n" + dir_ + "/Data/LOGTQ.TXT\n");
}

TEST_F(RunTest, ArgumentIsNeverShellText) {
  // Everything after the program name arrives as one argument, without the blanks at its ends. A
  // shell would have split it, run touch and expanded the star.
  EXPECT_EQ(tq::RUN("NOTEPAD.EXE  My File; touch pwned $(id) `id` *.txt  ", true), 0);
  EXPECT_EQ(slurp(dir_ + "/viewer.out"), dir_ + "\n" + dir_ + "/My File; touch pwned $(id) `id` *.txt\n");
  EXPECT_FALSE(fs::exists(dir_ + "/pwned"));
}

TEST_F(RunTest, MissingFileStillStartsTheViewer) {
  EXPECT_EQ(tq::RUN("notepad.exe Data\\NOI.DAT", true), 0);
  EXPECT_EQ(slurp(dir_ + "/viewer.out"), dir_ + "\n" + dir_ + "/Data/NOI.DAT\n");
}

TEST_F(RunTest, FailuresGiveMinusOneAndAReason) {
  EXPECT_EQ(tq::RUN("missing.bat", true), -1);
  // The reason names missing.sh, because a .bat command is looked up as the .sh script of the same
  // name.
  EXPECT_NE(tq::runError().find("missing.sh"), std::string::npos) << tq::runError();
  EXPECT_EQ(tq::RUN("no-such-program-anywhere", true), -1);
  EXPECT_NE(tq::runError().find("no-such-program-anywhere"), std::string::npos) << tq::runError();
  tq::setTextViewer(dir_ + "/no-viewer");
  // Even without waiting, a viewer that cannot be started is reported to the caller.
  EXPECT_EQ(tq::RUN("notepad.exe x.txt"), -1);
  EXPECT_NE(tq::runError(), "");
  EXPECT_EQ(tq::RUN("   ", true), -1);
  // The script ends itself with signal 9, so there is no exit status to return.
  writeScript("killed.sh", "kill -9 $$\n");
  EXPECT_EQ(tq::RUN("killed.bat", true), -1);
  EXPECT_NE(tq::runError().find("signal 9"), std::string::npos) << tq::runError();
}

TEST_F(RunTest, ProgramsByPathAndByName) {
  writeScript("tool", "#!/bin/sh\nexit 7\n");
  EXPECT_EQ(tq::RUN("tool.exe", true), 7);         // the working folder first, ".exe" dropped
  EXPECT_EQ(tq::RUN(".\\TOOL", true), 7);          // a folder: mapped, letter case found
  EXPECT_EQ(tq::runProgram("true", {}, true), 0);  // PATH
  EXPECT_EQ(tq::runProgram("sh", {"-c", "exit 5"}, true), 5);
}

TEST(TextViewer, SettingThenEnvironmentThenDefault) {
  ::unsetenv("TQ_TEXT_VIEWER");
  tq::setTextViewer("");
  EXPECT_EQ(tq::textViewer(), "xdg-open");
  ::setenv("TQ_TEXT_VIEWER", "mousepad", 1);
  EXPECT_EQ(tq::textViewer(), "mousepad");
  tq::setTextViewer("gedit");
  EXPECT_EQ(tq::textViewer(), "gedit");
  tq::setTextViewer("");
  ::unsetenv("TQ_TEXT_VIEWER");
}

}  // namespace
