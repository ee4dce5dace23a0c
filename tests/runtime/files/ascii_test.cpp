/*
 * Exercises line-by-line text files on a real disk: splitting and cutting records, positions,
 * appending, error codes and sharing between openers. Each test works in a temporary folder of its
 * own, which the fixture makes the working folder, so files are named relative to it. Content is
 * prepared and inspected with plain streams, which keeps the class under test from vouching for
 * itself.
 */
#include "runtime/files/ascii.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "runtime/core/error.h"
#include "runtime/os/path.h"
#include "runtime/core/literal.h"

using namespace tq::text_literals;

namespace fs = std::filesystem;
using tq::files::AsciiFile;

namespace {

class AsciiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name into this buffer, so it has to be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/tq_ascii_XXXXXX";
    dir_ = mkdtemp(tmpl);
    fs::create_directories(dir_ + "/Data");
    saved_ = tq::workingFolder();
    tq::setWorkingFolder(dir_);
  }
  void TearDown() override {
    // Put back before the folder is deleted, so the working folder does not name one that is gone.
    tq::setWorkingFolder(saved_);
    fs::remove_all(dir_);
  }
  void put(const std::string& name, const std::string& bytes) {
    // The stream is a temporary, closed at the end of the statement, so the bytes are written
    // before a test opens the file. An existing file is replaced.
    std::ofstream(dir_ + "/" + name, std::ios::binary) << bytes;
  }
  std::string get(const std::string& name) {
    std::ifstream in(dir_ + "/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  struct Line {
    std::string text;
    bool cut;
    bool operator==(const Line&) const = default;
  };
  // Reads up to the first failure and insists that it is 33, the end of the file, so a real read
  // error cannot pass for a short file. Mode 0x40 reads only and denies nothing to others.
  std::vector<Line> readAll(const std::string& name, std::size_t length) {
    AsciiFile f(name, length);
    EXPECT_TRUE(f.open(0x40)) << tq::ERRORCODE();
    std::vector<Line> out;
    std::string rec;
    while (f.next(rec)) out.push_back({rec, f.cut()});
    EXPECT_EQ(tq::ERRORCODE(), 33);
    EXPECT_TRUE(f.close());
    return out;
  }
  std::string dir_, saved_;
};

TEST_F(AsciiTest, ReadingTable) {
  const std::string longLine(200000, 'L');  // longer than one read-ahead chunk
  // A line end is LF with an optional CR before it; a CR anywhere else is data. So at length 4
  // "abcd\r\n" is whole, while "abcd\rX\n" is cut, because the CR there belongs to the line. The
  // dropped rest never becomes a record of its own. The binary row gives its length explicitly, as
  // the zero byte would otherwise end the literal.
  struct Case {
    const char* what;
    std::string bytes;
    std::size_t length;
    std::vector<Line> lines;
  } cases[] = {
      {"CR LF", "ab\r\ncd\r\n", 10, {{"ab", false}, {"cd", false}}},
      {"LF only", "ab\ncd\n", 10, {{"ab", false}, {"cd", false}}},
      {"mixed ends", "ab\r\ncd\nef\r\n", 10, {{"ab", false}, {"cd", false}, {"ef", false}}},
      {"last line without end", "ab\r\ncd", 10, {{"ab", false}, {"cd", false}}},
      {"empty file", "", 10, {}},
      {"blank lines", "\r\n\n\r\nx\n", 10, {{"", false}, {"", false}, {"", false}, {"x", false}}},
      {"too long: cut, rest dropped", "abcdefghij\r\nxy\r\n", 4, {{"abcd", true}, {"xy", false}}},
      {"exactly the length", "abcd\r\nabcd\nabcd", 4, {{"abcd", false}, {"abcd", false}, {"abcd", false}}},
      {"one over with CR", "abcde\r\n", 4, {{"abcd", true}}},
      {"CR at the cut", "abcd\rX\n", 4, {{"abcd", true}}},
      {"too long last line", "ab\nabcdefgh", 4, {{"ab", false}, {"abcd", true}}},
      {"lone CR is data", "a\rb\n", 10, {{"a\rb", false}}},
      {"binary bytes", std::string("a\0b\x01\xff\t\x1a\r\n", 9), 10, {{std::string("a\0b\x01\xff\t\x1a", 7), false}}},  // raw bytes: control or undefined bytes, not a text
      {"1252 bytes", "Nómina Ñ€Ÿ\r\n"_t, 20, {{"Nómina Ñ€Ÿ"_t, false}}},
      {"trailing blanks kept", "ab   \r\n", 10, {{"ab   ", false}}},
      {"huge line", longLine + "\r\nnext\r\n", 300, {{std::string(300, 'L'), true}, {"next", false}}},
  };
  for (const Case& c : cases) {
    put("f.txt", c.bytes);
    EXPECT_EQ(readAll("f.txt", c.length), c.lines) << c.what;
  }
}

TEST_F(AsciiTest, PositionResetAndBytes) {
  put("Data/Checadas.TXT", "first\r\nsecond\nthird");
  AsciiFile f(".\\DATA\\checadas.txt", 300);  // found whatever the letter case
  ASSERT_TRUE(f.open(0x40));
  // "first\r\n" and "second\n" take 7 bytes each and "third" takes 5, which makes 19 and puts the
  // records at 0, 7 and 14.
  EXPECT_EQ(f.bytes(), 19);
  std::string rec;
  ASSERT_TRUE(f.next(rec));
  // The position is the start of the record just read, not the place where reading goes on, so it
  // can be handed to reset later.
  EXPECT_EQ(f.position(), 0);
  // Counts the line end as well; the last record has none and gives 5.
  EXPECT_EQ(f.recordBytes(), 7);
  ASSERT_TRUE(f.next(rec));
  EXPECT_EQ(rec, "second");
  const std::int64_t second = f.position();
  EXPECT_EQ(second, 7);
  ASSERT_TRUE(f.next(rec));
  EXPECT_EQ(rec, "third");
  EXPECT_EQ(f.position(), 14);
  EXPECT_EQ(f.recordBytes(), 5);
  EXPECT_FALSE(f.next(rec));
  EXPECT_EQ(tq::ERRORCODE(), 33);
  ASSERT_TRUE(f.reset(second));
  ASSERT_TRUE(f.next(rec));
  EXPECT_EQ(rec, "second");
  EXPECT_EQ(f.position(), second);
  // A position past the end is accepted, and only the next read reports the end. A negative one is
  // refused at once.
  ASSERT_TRUE(f.reset(1000));
  EXPECT_FALSE(f.next(rec));
  EXPECT_EQ(tq::ERRORCODE(), 33);
  EXPECT_FALSE(f.reset(-1));
  f.close();
  EXPECT_EQ(f.bytes(), 19);  // also when closed
}

TEST_F(AsciiTest, CreateAppendEmpty) {
  AsciiFile f("Data\\LOGTQ.TXT", 6);
  EXPECT_FALSE(f.open());
  EXPECT_EQ(tq::ERRORCODE(), 2);
  ASSERT_TRUE(f.create());
  EXPECT_FALSE(f.isOpen());  // create leaves it closed
  ASSERT_TRUE(f.open(0x22));
  ASSERT_TRUE(f.append("ab  "));        // trailing blanks as given
  ASSERT_TRUE(f.append("1234567890"));  // cut at the record length
  ASSERT_TRUE(f.append(""));
  ASSERT_TRUE(f.append("Ñ\n"_t));  // the record's own bytes, a line feed too
  // Each record gains CR LF: 4 + 2, then 6 + 2 after the cut, 0 + 2 and 2 + 2.
  EXPECT_EQ(f.bytes(), 20);
  ASSERT_TRUE(f.close());
  EXPECT_EQ(get("Data/LOGTQ.TXT"), "ab  \r\n123456\r\n\r\nÑ\n\r\n"_t);

  ASSERT_TRUE(f.open(0x22));
  std::string rec;
  ASSERT_TRUE(f.next(rec));
  // One record has been read by now, so emptying must also forget the old reading position and
  // anything read ahead.
  ASSERT_TRUE(f.empty());
  EXPECT_EQ(f.bytes(), 0);
  EXPECT_FALSE(f.next(rec));
  EXPECT_EQ(tq::ERRORCODE(), 33);
  ASSERT_TRUE(f.append("new"));
  ASSERT_TRUE(f.next(rec));  // reading goes on after what was written
  EXPECT_EQ(rec, "new");
  ASSERT_TRUE(f.close());
  EXPECT_EQ(get("Data/LOGTQ.TXT"), "new\r\n");

  ASSERT_TRUE(f.create());  // create empties an existing file
  EXPECT_EQ(get("Data/LOGTQ.TXT"), "");
}

TEST_F(AsciiTest, Errors) {
  AsciiFile missingFolder("NoSuch\\x.txt", 10);
  EXPECT_FALSE(missingFolder.open());
  // A missing folder gives 3, a missing file in an existing folder 2.
  EXPECT_EQ(tq::ERRORCODE(), 3);
  EXPECT_FALSE(missingFolder.create());
  EXPECT_EQ(tq::ERRORCODE(), 3);

  put("r.txt", "x\r\n");
  AsciiFile f("r.txt", 10);
  std::string rec;
  EXPECT_FALSE(f.next(rec));
  EXPECT_EQ(tq::ERRORCODE(), 37);
  EXPECT_FALSE(f.append("x"));
  EXPECT_EQ(tq::ERRORCODE(), 37);
  EXPECT_FALSE(f.close());
  EXPECT_EQ(tq::ERRORCODE(), 37);

  ASSERT_TRUE(f.open(0x40));
  EXPECT_FALSE(f.open(0x40));
  EXPECT_EQ(tq::ERRORCODE(), 52);
  EXPECT_FALSE(f.append("y"));  // opened for reading only
  EXPECT_EQ(tq::ERRORCODE(), 5);
  EXPECT_FALSE(f.empty());
  EXPECT_EQ(tq::ERRORCODE(), 5);

  // The same file under another letter case, so the sharing rules have to see both objects as one
  // file.
  AsciiFile other("R.TXT", 10);
  EXPECT_FALSE(other.create());  // someone holds it
  EXPECT_EQ(tq::ERRORCODE(), 32);
  EXPECT_FALSE(other.remove());
  EXPECT_EQ(tq::ERRORCODE(), 32);
  // 0x12 asks for the file alone, which the open reader prevents; 0x22 shuts out only other
  // writers.
  EXPECT_FALSE(other.open(0x12));
  EXPECT_EQ(tq::ERRORCODE(), 32);
  EXPECT_TRUE(other.open(0x22));  // a writer beside a deny-none reader
  other.close();
  f.close();

  EXPECT_TRUE(other.remove());
  EXPECT_FALSE(fs::exists(dir_ + "/r.txt"));
  EXPECT_FALSE(other.remove());
  EXPECT_EQ(tq::ERRORCODE(), 2);
  EXPECT_FALSE(other.open());
  EXPECT_EQ(tq::ERRORCODE(), 2);
}

TEST_F(AsciiTest, DenyWriteOpenKeepsOutAnotherProcessWriterButNotAReader) {
  put("log.txt", "");
  AsciiFile f("log.txt", 300);
  ASSERT_TRUE(f.open(0x22));
  // Opens the file in a second process and returns 0 or the error code as its exit status, -1 if
  // it did not exit normally. The child leaves through _exit, so it does not run the exit handlers
  // inherited from the test program.
  auto inChild = [&](unsigned mode) {
    pid_t pid = fork();
    if (pid == 0) {
      AsciiFile g("log.txt", 300);
      _exit(g.open(mode) ? 0 : tq::ERRORCODE());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  EXPECT_EQ(inChild(0x22), 32);
  EXPECT_EQ(inChild(0x12), 32);
  EXPECT_EQ(inChild(0x40), 0);
  f.close();
  // The mode refused above succeeds now, so the hold ends with the close.
  EXPECT_EQ(inChild(0x12), 0);
}

// Writers that share the file (42h) on several threads: every line arrives whole.
TEST_F(AsciiTest, SharedWritersOnThreadsKeepLinesWhole) {
  put("shared.txt", "");
  constexpr int kThreads = 4, kLines = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t] {
      // Each thread has its own object; only the file is shared.
      AsciiFile f("shared.txt", 64);
      ASSERT_TRUE(f.open(0x42));
      // "thread 0" has 8 characters and the tail 40, so a line is 48 long and stays under the
      // record length of 64.
      for (int i = 0; i < kLines; ++i) ASSERT_TRUE(f.append("thread " + std::to_string(t) + std::string(40, 'x')));
      ASSERT_TRUE(f.close());
    });
  for (auto& th : threads) th.join();
  auto lines = readAll("shared.txt", 64);
  // An ASSERT that fails inside a thread only leaves that thread's lambda; lines it did not write
  // are missed here. Lines mixed into each other would show in the length and tail checks below.
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kThreads * kLines));
  for (const Line& l : lines) {
    EXPECT_EQ(l.text.size(), 48u);
    EXPECT_EQ(l.text.substr(l.text.size() - 40), std::string(40, 'x'));
  }
}

}  // namespace
