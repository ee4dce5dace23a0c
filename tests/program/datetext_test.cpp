/*
 * Runs the date, time and text helpers of common/datetext.h over tables of inputs with exact
 * expected results. Most tests loop over a local array of cases and print the failing input. Tests
 * built on the fixture share a fixed clock, a log file in a temporary folder and a recorder of
 * message boxes, so they can check both the returned value and what was logged or shown. The last
 * test feeds one list of awkward texts to the parsers and checks only sizes and signs.
 */
#include "common/datetext.h"

#include <gtest/gtest.h>

#include <climits>

#include "runtime/core/datetime.h"
#include "runtime/os/clock.h"
#include "shell/log.h"
#include "tests/program/box_recorder.h"
#include "runtime/core/literal.h"

namespace tq {
namespace {

using testing::crlfLines;
using testing::readAll;

// Fixture for the functions whose result depends on today's date or that write to the log or open
// a box. The clock and log path are set through free functions, outside the fixture object, so
// TearDown has to undo them for the tests that follow.
class DateTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Dates are given as month, day, year. This day supplies the year 2011 to texts without one
    // and the 03/15/11,10:00 stamp at the start of each expected log line.
    setFixedClock(DATE(3, 15, 2011), makeTime(10, 0));
    logFile = dir / "LOGTQ.TXT";
    setLogPath(logFile);
  }
  void TearDown() override {
    setLogPath("");
    resetClock();
  }
  // Reads the file anew on each call, so it returns what has been logged up to that moment.
  std::vector<std::string> logLines() { return crlfLines(readAll(logFile)); }

  testing::TempFolder dir;
  testing::RecordBoxes boxes;
  std::string logFile;
};

// Hostile texts every function must take without crashing or hanging.
std::vector<std::string> hostileTexts() {
  // The entries mix empty fields, numbers too large for 64 bits and texts longer than 65535
  // characters. The one with an embedded NUL passes its length, 9, because a plain conversion from
  // a literal would stop after the first character.
  std::vector<std::string> v = {
      "",
      " ",
      "/",
      "//",
      "::",
      "-",
      "--",
      "/ /",
      "a/b/c",
      "99/99/9999",
      "00/00/0000",
      "-1/-1/-1",
      "12:",
      ":12",
      "99:99",
      "99:99:99 P.M.",
      "áéí/óú/ñÑÑÑ"_t,
      std::string("1\0/2/2011", 9),
      "\"\"\"",
      "1/1/1 1:1 P.M.",
      "2147483647/2147483647/2147483647",
      "99999999999999999999",
      "31/12/2099 23:59:59 P.M.",
      "12/31/99999 ab:cd:ef",
      std::string(5000, '/'),
      std::string(100000, '9'),
      std::string(70000, ':'),
      std::string(10000, ' ') + "01/02/2011",
      "01/02/2011" + std::string(10000, 'x'),
  };
  return v;
}

// A time counts hundredths of a second starting at 1, so 13:05 is 13*360000 + 5*6000 + 1 =
// 4710001. That leaves 0 for no time, shown as five blanks like negative values, while 1 is
// midnight. Seconds are dropped, not rounded, and 100 hours or more become number signs.
TEST(EditTime, Table) {
  struct Case {
    Time t;
    const char* text;
  } cases[] = {
      {0, "     "},
      {-5, "     "},
      {1, "00:00"},
      {makeTime(13, 5), "13:05"},
      {makeTime(13, 5, 59, 99), "13:05"},
      {makeTime(7, 0), "07:00"},
      {makeTime(23, 59, 59, 99), "23:59"},
      {TIME_HOUR, "00:59"},  // a span of one hour carries no +1
      {makeTime(27, 30), "27:30"},
      {makeTime(99, 59), "99:59"},
      {makeTime(100, 0), "##:##"},
      {INT_MAX, "##:##"},
  };
  for (const Case& c : cases) EXPECT_EQ(EDITTIME(c.t).str(), c.text) << c.t;
}

// Minutes are added first and whole hours carried: 3:50 plus 0:25 makes 75 minutes, hence 4:15.
// Hours stop at INT_MAX instead of wrapping. In the all-INT_MAX case the time is 5965 h 13 min and
// INT_MAX minutes leave 7 over, giving 20. A negative time adds nothing, yet -70 minutes still
// carry one hour down, leaving -10.
TEST(AcumulaTiempo, CarriesWholeHours) {
  struct Case {
    Time t;
    LONG h0, m0, h, m;
  } cases[] = {
      {makeTime(0, 25), 3, 50, 4, 15},
      {0, 3, 50, 3, 50},
      {makeTime(1, 59), 0, 59, 2, 58},
      {makeTime(2, 0), 0, 125, 4, 5},
      {makeTime(27, 30), 1, 40, 29, 10},
      {makeTime(150, 0), 0, 0, 150, 0},  // beyond what EDITTIME can show, still counted
      {makeTime(5, 5), INT_MAX, 0, INT_MAX, 5},
      {INT_MAX, INT_MAX, INT_MAX, INT_MAX, 20},
      {-7, -3, -70, -4, -10},
  };
  for (const Case& c : cases) {
    // ACUMULATIEMPO changes its last two arguments in place, so it works on copies of the starting
    // values.
    LONG h = c.h0, m = c.m0;
    ACUMULATIEMPO(c.t, h, m);
    EXPECT_EQ(h, c.h) << c.t;
    EXPECT_EQ(m, c.m) << c.t;
  }
}

TEST(DiaSem, Table) {
  const char* names[] = {"1DOMINGO", "2LUNES", "3MARTES", "4MIERCOLES",
                         "5JUEVES", "6VIERNES", "7SABADO"};
  // The remainder of a negative number is negative in C++, so 7 is added before the second
  // remainder: -1 becomes 6, which is 7SABADO.
  for (int d = -14; d < 14; ++d) EXPECT_EQ(DIASEM(d), names[((d % 7) + 7) % 7]) << d;
  EXPECT_EQ(DIASEM(4), "5JUEVES");  // 1 January 1801
  EXPECT_EQ(DIASEM(0), "1DOMINGO");
  EXPECT_EQ(DIASEM(DATE(1, 3, 2011)), "2LUNES");
  EXPECT_EQ(DIASEM(INT_MIN), names[((INT_MIN % 7) + 7) % 7]);
  EXPECT_EQ(DIASEM(INT_MAX), names[INT_MAX % 7]);
}

// The result is six characters: position counted from the first date, day of the month, and two
// letters of the weekday. The first date is position 01, so first + 30 is 31 and first + 31 falls
// outside and gives 00, as do earlier dates. Day and weekday are filled in even then.
TEST(PosEn31Dias, Table) {
  const Date first = DATE(1, 1, 2011);  // a Saturday
  struct Case {
    Date first, date;
    const char* text;
  } cases[] = {
      {first, DATE(1, 3, 2011), "0303LU"},
      {first, first, "0101SA"},
      {first, first - 1, "0031VI"},
      {first, first + 30, "3131LU"},
      {first, first + 31, "0001MA"},
      {DATE(2, 15, 2011), DATE(3, 1, 2011), "1501MA"},
      {first, 0, "0000DO"},
  };
  for (const Case& c : cases) EXPECT_EQ(POSEN31DIASDESDEFECINI(c.first, c.date).str(), c.text) << c.date;
  // Day numbers far apart never overflow into a position.
  const Date extremes[][2] = {{INT_MAX, INT_MIN}, {INT_MIN, INT_MAX}, {INT_MIN, INT_MIN}, {-40, -20}};
  // INT_MIN - INT_MAX wrapped to 32 bits would be 1, which would pass for a date just after the
  // first one.
  for (const auto& e : extremes) {
    std::string r = POSEN31DIASDESDEFECINI(e[0], e[1]).str();
    EXPECT_EQ(r.size(), 6u);
    // The equal pair and the pair 20 days apart are within 31 days, so only their length is
    // checked.
    if (e[0] != e[1] && e[0] != -40) {
      EXPECT_EQ(r.substr(0, 2), "00") << r;
    }
  }
}

// Each quote becomes a blank and leading blanks move to the end, so the length never changes: the
// 14 characters around Juan Perez come back as the 10 of the name plus 4 blanks.
TEST(QuitaComillas, Table) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"\"12345\"   ", "12345     "},
      {"  \"Juan Perez\"", "Juan Perez    "},
      {"sin comillas", "sin comillas"},
      {"a\"b\"c", "a b c"},
      {"\"\"\"\"", "    "},
      {"", ""},
      {"  ", "  "},
      {"Ñoño \"x\""_t, "Ñoño  x "_t},
  };
  for (const Case& c : cases) EXPECT_EQ(QUITACOMILLAS(c.in), c.out) << c.in;
}

// The trimmed length selects the layout. Ten characters are day, month and year, eight allow a
// short year or single digits, and five are month first, so 05/23 is 23 May. An impossible date of
// a known length returns 0 without a box or a log line.
TEST_F(DateTextTest, DdMmAaaa) {
  struct Case {
    const char* text;
    Date date;
  } cases[] = {
      {"23/05/2011", DATE(5, 23, 2011)},
      {"  23/05/2011  ", DATE(5, 23, 2011)},
      {"23/05/2011 18:15", DATE(5, 23, 2011)},  // only 11 characters are looked at
      {"01-02-2011", DATE(2, 1, 2011)},
      {"23/05/11", DATE(5, 23, 2011)},
      {"29/02/00", DATE(2, 29, 2000)},
      {"1/5/2011", DATE(5, 1, 2011)},
      {"05/23", DATE(5, 23, 2011)},
      {"12/28", DATE(12, 28, 2011)},  // read in March: this year
      {"31/02/2011", 0},
      {"29/02/2011", 0},
      {"ab/cd/efgh", 0},
      {"23.05.1800", 0},
      {"23/05/2O11", 0},
      {"13/25", 0},
      {"xx/yy", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(DD_MM_AAAA(c.text), c.date) << c.text;
  EXPECT_TRUE(boxes.rec->shown().empty());
  EXPECT_TRUE(logLines().empty());
}

// A month and day without a year normally take the clock's year. In January a December date
// belongs to the year just ended, whereas the same text read in February is again this year's.
TEST_F(DateTextTest, DdMmAaaaDecemberReadInJanuaryIsLastYear) {
  setFixedClock(DATE(1, 10, 2012), makeTime(8, 0));
  EXPECT_EQ(DD_MM_AAAA("12/28"), DATE(12, 28, 2011));
  EXPECT_EQ(DD_MM_AAAA("01/05"), DATE(1, 5, 2012));
  setFixedClock(DATE(2, 10, 2012), makeTime(8, 0));
  EXPECT_EQ(DD_MM_AAAA("12/28"), DATE(12, 28, 2012));
}

// The text is cut to 11 characters before it is measured, which is why the 12-character case
// reports Len = 11.
TEST_F(DateTextTest, DdMmAaaaUnknownLengthIsLoggedAndShown) {
  struct Case {
    std::string text;
    std::string shown;
  } cases[] = {
      {"", "Longitud de Fecha desconocida =  Len = 0"},
      {"1/5/11", "Longitud de Fecha desconocida = 1/5/11 Len = 6"},
      {"23/05/2011xx", "Longitud de Fecha desconocida = 23/05/2011x Len = 11"},
  };
  for (const auto& c : cases) {
    // Leaves only the current case's box to be counted below.
    boxes.rec->clear();
    EXPECT_EQ(DD_MM_AAAA(c.text), 0) << c.text;
    auto shown = boxes.rec->shown();
    ASSERT_EQ(shown.size(), 1u) << c.text;
    EXPECT_FALSE(shown[0].stop);
    EXPECT_EQ(shown[0].box.text, c.shown);
  }
  // The log is not emptied between cases, so it holds one line per case and l[1] belongs to
  // 1/5/11.
  auto l = logLines();
  ASSERT_EQ(l.size(), 3u);
  EXPECT_EQ(l[1], "03/15/11,10:00,dd_mm_aaaa,Proceso,Longitud de Fecha desconocida = 1/5/11 Len = 6");
}

// Month comes first here and the fields are split at separators, not chosen by length. A missing
// or zero year becomes the clock's year. Texts that cannot be read, even the empty one, return 0
// and log nothing.
TEST_F(DateTextTest, MmDdAaaa) {
  struct Case {
    const char* text;
    Date date;
  } cases[] = {
      {"05/23/2011", DATE(5, 23, 2011)},
      {"5/3/2011 07:05:00 p.m.", DATE(5, 3, 2011)},
      {"5-3-2011", DATE(5, 3, 2011)},
      {"5/3/11", DATE(5, 3, 2011)},
      {"5/3/0", DATE(5, 3, 2011)},
      {"5/3/", DATE(5, 3, 2011)},
      {"5/3", DATE(5, 3, 2011)},
      {"5/3 10:00", DATE(5, 3, 2011)},
      {"2/29/2012", DATE(2, 29, 2012)},
      {"2/29/2011", 0},
      {"13/1/2011", 0},
      {"a/b/c", 0},
      {"", 0},
      {"20110523", 0},
      {"5/3/1700", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(MM_DD_AAAA(c.text), c.date) << c.text;
  EXPECT_TRUE(logLines().empty());
}

// Blank or invalid texts give 0, which differs from 00:00, whose value is 1. With AM or PM the
// seconds are kept, but the 13-character form with a dotted mark drops them: 06:15:30 P.M. gives
// 18:15. That longer form also accepts an unknown mark and leaves the hour alone, while 08:15:30XM
// is refused.
TEST_F(DateTextTest, HhMm) {
  struct Case {
    const char* text;
    Time t;
  } cases[] = {
      {"", 0},
      {"   ", 0},
      {"07:45", makeTime(7, 45)},
      {"00:00", makeTime(0, 0)},
      {"24:00", 0},
      {"07:60", 0},
      {"ab:cd", 0},
      {"18:15:30", makeTime(18, 15, 30)},
      {"18.15.30", 0},
      {"08:15:30PM", makeTime(20, 15, 30)},
      {"08:15:30 PM", makeTime(20, 15, 30)},
      {"8:15:30 pm", makeTime(20, 15, 30)},
      {"12:15:30AM", makeTime(0, 15, 30)},
      {"12:15:30 PM", makeTime(12, 15, 30)},
      {"13:15:30PM", 0},
      {"08:15:30XM", 0},
      {"12:30:00 p.m.", makeTime(12, 30)},
      {"12:10:00 a.m.", makeTime(0, 10)},
      {"08:15:30 a.m.", makeTime(8, 15)},
      {"06:15:30 P.M.", makeTime(18, 15)},
      {"11:59:59 A.M.", makeTime(11, 59)},
      {"18:15:30 xxxx", makeTime(18, 15)},
      {"1x:15:30 p.m.", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(HH_MM(c.text), c.t) << c.text;
  EXPECT_TRUE(logLines().empty());
}

// Unlike the date parser, this one opens no box. The text is cut to 19 characters first, so the
// long case is reported with Len = 19.
TEST_F(DateTextTest, HhMmUnknownLengthIsLoggedOnly) {
  EXPECT_EQ(HH_MM("1:05"), 0);
  EXPECT_EQ(HH_MM("06:15:30 P.M. y mucho texto mas"), 0);
  auto l = logLines();
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ(l[0], "03/15/11,10:00,HH_MM,Proceso,Longitud de Hora desconocida = 1:05 Len = 4");
  EXPECT_EQ(l[1],
            "03/15/11,10:00,HH_MM,Proceso,Longitud de Hora desconocida = 06:15:30 P.M. y muc Len = 19");
  EXPECT_TRUE(boxes.rec->shown().empty());
}

// Upper-case P.M. adds 12 to hours 1 to 11, and A.M. turns 12 into 00; the lower-case mark leaves
// the hour as written. No clock is fixed because no expected text depends on today.
TEST(DdMmAaaaHhMm, Table) {
  struct Case {
    const char* text;
    const char* out;
  } cases[] = {
      {"3/5/11 7:05 P.M.", "03/05/2011 19:05"},
      {"3/5/2011 12:40:10 P.M.", "03/05/2011 12:40"},
      {"3/5/2011 7:05:00 p.m.", "03/05/2011 07:05"},
      {"23/05/2011 06:15:30 P.M.", "23/05/2011 18:15"},
      {"23/05/2011 12:15:30 A.M.", "23/05/2011 00:15"},
      {"23/05/2011 11:15:30 A.M.", "23/05/2011 11:15"},
      {"23/05/2011 18:15", "23/05/2011 18:15"},
      {"23/05/2011 18:15:30", "23/05/2011 18:15"},
      {"  23/05/2011 00:15:30 P.M.  ", "23/05/2011 00:15"},
      {"", "00/00/2000 00:00"},
      {"garbage", "00/00/2000 00:00"},
      {"ab/cd/efgh ij:kl P.M.", "00/00/2000 00:00"},
  };
  for (const Case& c : cases) {
    String<30> r = DD_MM_AAAA_HH_MM(c.text);
    // The value is padded to 30 characters, so it is clipped for the comparison and its full size
    // checked separately.
    EXPECT_EQ(r.clip(), c.out) << c.text;
    EXPECT_EQ(r.str().size(), 30u);
  }
}

// Only the date part is rebuilt, day first. What follows the blank is copied without being checked
// or padded, up to 10 characters, so 7:05 stays 7:05 and hh passes through.
TEST(MmDdAaaaHhMm, Table) {
  // This test has no fixture, so it fixes the clock for the missing years itself and must reset it
  // at the end.
  setFixedClock(DATE(3, 15, 2011), makeTime(10, 0));
  struct Case {
    const char* text;
    const char* out;
  } cases[] = {
      {"5/3/2011 07:05:00 p.m.", "03/05/2011 07:05:00 p"},
      {"05-23-2011 18:15", "23/05/2011 18:15"},
      {"5/3/11 7:05", "03/05/2011 7:05"},
      {"5/3 7:05", "03/05/2011 7:05"},
      {"5/3/2011", "03/05/2011"},
      {"5/3/0 7:05", "03/05/2011 7:05"},
      {"", "00/00/2011"},
      {"x/y/z hh", "00/00/2011 hh"},
  };
  for (const Case& c : cases) {
    String<30> r = MM_DD_AAAA_HH_MM(c.text);
    EXPECT_EQ(r.clip(), c.out) << c.text;
  }
  resetClock();
}

TEST_F(DateTextTest, HostileTextsNeverCrashOrHang) {
  for (const std::string& s : hostileTexts()) {
    // Shortens the trace, since some texts have up to 100000 characters.
    SCOPED_TRACE(s.substr(0, 40));
    Date d1 = DD_MM_AAAA(s);
    Date d2 = MM_DD_AAAA(s);
    Time t = HH_MM(s);
    // Refusal is 0, so a negative result would mean that an overflowing number got through.
    EXPECT_GE(d1, 0);
    EXPECT_GE(d2, 0);
    EXPECT_GE(t, 0);
    EXPECT_EQ(DD_MM_AAAA_HH_MM(s).str().size(), 30u);
    EXPECT_EQ(MM_DD_AAAA_HH_MM(s).str().size(), 30u);
    EXPECT_EQ(QUITACOMILLAS(s).size(), s.size());
  }
  // Whatever the texts, the log keeps one short line per unknown length.
  bool ok = false;
  for (const std::string& line : crlfLines(readAll(logFile), &ok)) EXPECT_LE(line.size(), LOG_LINE_SIZE);
  EXPECT_TRUE(ok);
  // The date message stays far below this limit because it quotes at most 11 characters of the
  // text: 32 + 11 + 9 = 52.
  for (const auto& b : boxes.rec->shown()) EXPECT_LE(b.box.text.size(), 80u);
}

}  // namespace
}  // namespace tq
