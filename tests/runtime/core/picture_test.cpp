/*
 * Pins down how picture strings shape numbers, dates, times and text into fixed-width output, and
 * how that text is read back. The tests are mostly tables: a loop parses the picture, checks its
 * kind, then compares the result of FORMAT or deformat with the row. Formatting is tested first,
 * then reading, then the round trip through both. Dates and times travel as plain numbers wrapped
 * in Dec, where 0 means no date or no time. Machine formats are the only state shared between
 * tests.
 */
#include "runtime/core/picture.h"

#include <gtest/gtest.h>

#include "runtime/core/datetime.h"
#include "runtime/core/machine.h"

namespace tq {
namespace {

// Cases are written as text and parsed, so no binary double comes between a row such as "2.345"
// and the rounding under test.
Dec D(const char* s) { return Dec::parse(s); }

// Machine formats are process-wide: each test that changes them puts the defaults back.
struct MachineGuard {
  explicit MachineGuard(const MachineFormats& f) { setMachineFormats(f); }
  // Sets a default-built MachineFormats, not the formats found on entry. Guards therefore do not
  // nest: the end of an inner one would also undo the outer one's formats.
  ~MachineGuard() { setMachineFormats(MachineFormats{}); }
};

// The expected text includes its padding, so every row fixes the width and the alignment as well
// as the digits.
struct FormatCase {
  const char* pic;
  const char* value;
  const char* out;
};

TEST(Picture, Numbers) {
  // The width counts separators, point, sign and currency mark: 1234.5 under "@N9.2" becomes
  // "1,234.50", eight characters, so one blank leads. Halves round away from zero (2.345 to 2.35,
  // -2.345 to -2.35). A number that does not fit fills the whole width with '#' and is never cut.
  // B blanks whatever rounds to zero, so 0.004 under "@N6.2B" is blank although the value is not
  // 0.
  const FormatCase cases[] = {
      {"@N9", "1234567", "1,234,567"},
      {"@N9", "0", "        0"},
      {"@N3B", "0", "   "},
      {"@n2B", "7", " 7"},
      {"@n-7", "-45", "    -45"},
      {"@N3", "-5", " -5"},  // the minus shows even without '-'
      {"@N9.2", "1234.5", " 1,234.50"},
      {"@N9.2", "2.345", "     2.35"},
      {"@N9.2", "-2.345", "    -2.35"},
      {"@N_12.2B", "1234567.891", "  1234567.89"},
      {"@N_12.2B", "0", "            "},
      {"@N6_", "12345", "12 345"},
      {"@n$8.2", "12.5", "  $12.50"},
      {"@n$8.2", "-12.5", " -$12.50"},
      {"@N3", "1234", "###"},
      {"@N4", "-999", "-999"},
      {"@N4", "-1000", "####"},
      {"@N6.2", "0.004", "  0.00"},
      {"@N6.2B", "0.004", "      "},
      {"@n3.0B", "0", "   "},
      {"@n-14", "-123456789", "  -123,456,789"},
      {"@N30b", "1", "                             1"},
      {"@N9", "10000000000000000000000000000", "#########"},
      {"@n6.2b", "-0.004", "      "},
      {"@N_9B", "123456789", "123456789"},
  };
  for (const auto& c : cases) {
    Picture p = Picture::parse(c.pic);
    // An invalid picture would still give text back, the value unformatted, so the kind is checked
    // on its own.
    EXPECT_EQ(p.kind(), Picture::Kind::Number) << c.pic;
    EXPECT_EQ(FORMAT(D(c.value), c.pic), c.out) << c.pic << " " << c.value;
    // The text is exactly as wide as the picture also when it is blank or overflows, which keeps
    // columns aligned.
    EXPECT_EQ(static_cast<int>(FORMAT(D(c.value), c.pic).size()), p.width()) << c.pic;
  }
}

TEST(Picture, Patterns) {
  // Digits fill the places from the right: 350 under "@P##.##P" puts 50 after the point and 03
  // before it. A '#' place shows a leading zero, a '<' place leaves it blank. The minus sign is
  // dropped. B blanks the literal characters too, so 0 under "@p:##pb" loses its colon. With a
  // small p as delimiter, the capital P of "Page" is ordinary text.
  const FormatCase cases[] = {
      {"@P##.##P", "350", "03.50"}, {"@P<<<P", "5", "  5"}, {"@P<<<P", "0", "   "}, {"@P<<<<#P", "0", "    0"}, {"@P<<<<#P", "123", "  123"}, {"@P#########P", "42", "000000042"}, {"@pPage <<<#p", "3", "Page    3"}, {"@p:##pb", "5", ":05"}, {"@p:##pb", "0", "   "}, {"@P<<< :PB", "12", " 12 :"}, {"@P<<< :PB", "0", "     "}, {"@P##P", "123", "##"}, {"@P###P", "-5", "005"}, {"@P##P", "4.5", "05"},  // rounded to a whole number
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Picture::parse(c.pic).kind(), Picture::Kind::Pattern) << c.pic;
    EXPECT_EQ(FORMAT(D(c.value), c.pic), c.out) << c.pic << " " << c.value;
  }
}

TEST(Picture, Dates) {
  // Day and month are both below 13, so a picture that swapped them would still give a valid date;
  // only the order in the text, 07/04 against 04/07, tells them apart.
  const Date d = DATE(7, 4, 2026);
  // The value is a bare day number, which lets rows hold numbers that no calendar date has. 0
  // gives blanks even without B, while -1 and numbers past the last date fill the width with '#'.
  const struct {
    const char* pic;
    Date value;
    const char* out;
  } cases[] = {
      {"@D1", d, "07/04/26"}, {"@d1", DATE(12, 25, 2009), "12/25/09"}, {"@D2", d, "07/04/2026"}, {"@D5", d, "04/07/26"}, {"@D6", d, "04/07/2026"}, {"@D6.", d, "04.07.2026"}, {"@D10", d, "2026/07/04"}, {"@D12", d, "20260704"}, {"@D17", d, "04/07/2026"}, {"@d17", DATE(1, 1, 1801), "01/01/1801"}, {"@D6B", 0, "          "}, {"@D6", 0, "          "},  // no date has no text
      {"@D6", -1, "##########"},
      {"@D1", DATE(12, 31, 9999), "12/31/99"},
      {"@D6", 2994627, "##########"},  // past 9999
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Picture::parse(c.pic).kind(), Picture::Kind::Date) << c.pic;
    EXPECT_EQ(FORMAT(Dec(c.value), c.pic), c.out) << c.pic << " " << c.value;
  }
}

TEST(Picture, MachineShortDate) {
  // "@D17", "@T7" and "@T8" take their layout from these formats, so the expectations below hold
  // only while the guard lives.
  MachineGuard g({"d/m/yyyy", "h:mm", "h:mm:ss tt"});
  // A one-digit day and month are padded on the left to the ten characters that "24/11/2026"
  // needs.
  EXPECT_EQ(FORMAT(Dec(DATE(7, 4, 2026)), "@D17"), "  4/7/2026");
  EXPECT_EQ(FORMAT(Dec(DATE(11, 24, 2026)), "@D17"), "24/11/2026");
  // The machine format also sets the reading order: day first makes this 4 July, not 7 April.
  EXPECT_EQ(DEFORMAT("4/7/26", "@D17"), Dec(DATE(7, 4, 2026)));
  EXPECT_EQ(FORMAT(Dec(makeTime(20, 15, 30)), "@T8"), " 8:15:30 PM");
  EXPECT_EQ(FORMAT(Dec(makeTime(9, 5)), "@T7"), " 9:05");
  EXPECT_EQ(DEFORMAT("8:15:30 PM", "@T8"), Dec(makeTime(20, 15, 30)));
}

TEST(Picture, Times) {
  // Times count hundredths of a second from 1 at midnight, so 1 shows as " 0:00" while 0 is no
  // time and stays blank. Hours may pass 24, but "@T1" has two places for them: 30:15 fits and
  // 100:00 becomes "#####". In "@T6" the half hour after midnight is 12:30:00AM and noon is
  // 12:00:00PM.
  const struct {
    const char* pic;
    Time value;
    const char* out;
  } cases[] = {
      {"@T1", makeTime(9, 5), " 9:05"}, {"@T01", makeTime(9, 5), "09:05"}, {"@T1", makeTime(13, 45), "13:45"}, {"@t1B", 0, "     "}, {"@T1", 0, "     "}, {"@T1", 1, " 0:00"}, {"@T2", makeTime(9, 5), " 905"}, {"@T02", makeTime(9, 5), "0905"}, {"@T2B", 0, "    "}, {"@T4", makeTime(9, 5, 7), " 9:05:07"}, {"@T6", makeTime(20, 15, 30), " 8:15:30PM"}, {"@T6", makeTime(0, 30), "12:30:00AM"}, {"@T6", makeTime(12, 0), "12:00:00PM"}, {"@T8", makeTime(9, 5, 7), "09:05:07"}, {"@T1", makeTime(30, 15), "30:15"}, {"@T1", makeTime(100, 0), "#####"}, {"@T1", -5, "#####"}, {"@T01B", makeTime(0, 7), "00:07"}, {"@T4", makeTime(9, 5, 7, 99), " 9:05:07"},  // hundredths are not shown
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Picture::parse(c.pic).kind(), Picture::Kind::Time) << c.pic;
    EXPECT_EQ(FORMAT(Dec(c.value), c.pic), c.out) << c.pic << " " << c.value;
  }
}

TEST(Picture, TextAndInvalid) {
  EXPECT_EQ(FORMAT("abc", "@s5"), "abc  ");
  // Text too long for its picture loses its end, unlike a number, which turns into '#'.
  EXPECT_EQ(FORMAT("abcdef", "@S4"), "abcd");
  EXPECT_EQ(FORMAT("x", "@s1B"), "x");
  EXPECT_EQ(FORMAT(D("12.5"), "@S6"), "12.5  ");
  EXPECT_EQ(FORMAT("1234.5", "@N9.2"), " 1,234.50");  // text under a number picture is read as a number
  // Each entry breaks the syntax in its own way, among them a missing '@', an unclosed pattern, a
  // pattern without digit places and a doubled B.
  for (const char* bad : {"", "@", "@X5", "@N", "@Nx", "@S", "@P##", "@PabcP", "@D99", "@T0", "@T9",
                          "@N9.10", "@S99999999999", "N9", "@D6x", "@N9.2BB", "@N_", "@P"}) {
    Picture p = Picture::parse(bad);
    EXPECT_EQ(p.kind(), Picture::Kind::Invalid) << bad;
    // A broken picture hands the value back as it is, so the data stays visible.
    EXPECT_EQ(FORMAT("as is", bad), "as is") << bad;
    EXPECT_EQ(FORMAT(D("-1.5"), bad), "-1.5") << bad;
  }
  EXPECT_EQ(Picture().kind(), Picture::Kind::Invalid);
  EXPECT_EQ(Picture().format(D("2")), "2");
}

struct ReadCase {
  const char* pic;
  const char* text;
  const char* value;  // the number read
  // Kept apart from the value because a number can be read and still not fit: "12345" under "@N3"
  // gives 12345 with ok false.
  bool ok;
};

TEST(Picture, ReadsBackNumbersAndPatterns) {
  // Empty or blank text reads as 0 with ok true; unreadable text also gives 0, but with ok false.
  // Decimals beyond the picture are rounded and accepted, 1.236 to 1.24. A blank between digits
  // passes only where the picture has '_'. In a pattern the digits are collected around a stray
  // character, so "0x.50" yields 50 and a failure.
  const ReadCase cases[] = {
      {"@N9.2", "1,234.50", "1234.5", true},
      {"@n$8.2", " $12.50", "12.5", true},
      {"@n-7", "-45", "-45", true},
      {"@n-7", "45-", "-45", true},
      {"@N3", "-5", "-5", false},  // read, but the picture allows no minus
      {"@N6_", "12 345", "12345", true},
      {"@N9", "12 345", "0", false},
      {"@N9", "", "0", true},
      {"@N9", "   ", "0", true},
      {"@N9", "abc", "0", false},
      {"@N6.2", "1.236", "1.24", true},
      {"@N3", "12345", "12345", false},
      {"@N9.2", "1..2", "0", false},
      {"@N9", "+7", "7", true},
      {"@N9", "1,234,567", "1234567", true},
      {"@P##.##P", "03.50", "350", true},
      {"@P<<<P", "  5", "5", true},
      {"@pPage <<<#p", "Page    3", "3", true},
      {"@P#########P", "42", "42", true},
      {"@P##.##P", "0x.50", "50", false},
      {"@P##P", "", "0", true},
      {"@s10", "12", "12", true},
      {"@s10", "ab", "0", false},
  };
  for (const auto& c : cases) {
    // Starts as the opposite of what is expected, so a deformat that left it unset would fail the
    // row.
    bool ok = !c.ok;
    Dec v = Picture::parse(c.pic).deformat(c.text, &ok);
    EXPECT_EQ(v.str(), D(c.value).str()) << c.pic << " '" << c.text << "'";
    EXPECT_EQ(ok, c.ok) << c.pic << " '" << c.text << "'";
  }
}

TEST(Picture, ReadsBackDates) {
  const Date d = DATE(7, 4, 2026);
  // The picture decides the order of the parts; the separators may differ or be absent. Two-digit
  // years up to 49 belong to 2000 and from 50 to 1900. Days that the calendar lacks are refused:
  // 29/02/2000 exists, 29/02/1900 does not. Empty text is a valid "no date", so only ok separates
  // it from a bad one.
  const struct {
    const char* pic;
    const char* text;
    Date value;
    bool ok;
  } cases[] = {
      {"@D1", "07/04/26", d, true},
      {"@D1", "7/4/26", d, true},
      {"@D1", "7/4/2026", d, true},
      {"@D1", "070426", d, true},
      {"@D5", "4/7/26", d, true},
      {"@D5", "040726", d, true},
      {"@D6.", "04.07.2026", d, true},
      {"@D6", "04072026", d, true},
      {"@D6", " 4-7-2026 ", d, true},
      {"@D10", "2026/07/04", d, true},
      {"@D12", "20260704", d, true},
      {"@D17", "4/7/2026", d, true},
      {"@D6", "1/1/49", DATE(1, 1, 2049), true},
      {"@D6", "1/1/50", DATE(1, 1, 1950), true},
      {"@D6", "29/02/2000", DATE(2, 29, 2000), true},
      {"@D6", "29/02/1900", 0, false},
      {"@D6", "31/02/2026", 0, false},
      {"@D6", "13/13/26", 0, false},
      {"@D6", "4/7", 0, false},
      {"@D6", "abc", 0, false},
      {"@D6", "", 0, true},
      {"@D6", "1/1/1800", 0, false},
      {"@D6", "1/1/12345", 0, false},
      {"@D6", "4/7/2026/1", 0, false},
      {"@D12", "2026070", 0, false},
  };
  for (const auto& c : cases) {
    bool ok = !c.ok;
    Dec v = Picture::parse(c.pic).deformat(c.text, &ok);
    EXPECT_EQ(v, Dec(c.value)) << c.pic << " '" << c.text << "'";
    EXPECT_EQ(ok, c.ok) << c.pic << " '" << c.text << "'";
  }
}

TEST(Picture, ReadsBackTimes) {
  // Without a colon the last two digits are the minutes, so "905" is 9:05. Midnight reads as 1,
  // never 0, since 0 would mean no time. An AM or PM mark is understood under a 24-hour picture
  // too, but then 13 is no valid hour.
  const struct {
    const char* pic;
    const char* text;
    Time value;
    bool ok;
  } cases[] = {
      {"@T1", "9:05", makeTime(9, 5), true},
      {"@T1", "09:05", makeTime(9, 5), true},
      {"@T1", " 9:05", makeTime(9, 5), true},
      {"@T2", "905", makeTime(9, 5), true},
      {"@T2", "0905", makeTime(9, 5), true},
      {"@T1", "9", makeTime(9, 0), true},
      {"@T4", "9:05:07", makeTime(9, 5, 7), true},
      {"@T6", "08:15:30PM", makeTime(20, 15, 30), true},
      {"@T6", "08:15:30 PM", makeTime(20, 15, 30), true},
      {"@T6", "12:00 am", 1, true},
      {"@T1", "12:30 p.m.", makeTime(12, 30), true},
      {"@T1", "0:00", 1, true},
      {"@T1", "25:00", makeTime(25, 0), true},  // durations pass 24 hours
      {"@T1", "13:00 PM", 0, false},
      {"@T1", "9:60", 0, false},
      {"@T1", "9:5:0:0", 0, false},
      {"@T1", "abc", 0, false},
      {"@T1", "9:05 xm", 0, false},
      {"@T1", "", 0, true},
      {"@T1", ":30", 0, false},
      {"@T1", "9:123", 0, false},
  };
  for (const auto& c : cases) {
    bool ok = !c.ok;
    Dec v = Picture::parse(c.pic).deformat(c.text, &ok);
    EXPECT_EQ(v, Dec(c.value)) << c.pic << " '" << c.text << "'";
    EXPECT_EQ(ok, c.ok) << c.pic << " '" << c.text << "'";
  }
}

TEST(Picture, FormatThenReadBackGivesTheValue) {
  // Each value holds only what its picture can show, or the trip would lose something. 3270001 is
  // 9 * 360000 + 5 * 6000 + 1, which is 9:05 with no seconds. "@D1" and "@D5" show two-digit
  // years, so 82368 (4 July 2026) and 80358 (1 January 2021) lie between 1950 and 2049.
  const struct {
    const char* pic;
    const char* value;
  } cases[] = {
      {"@N9", "1234567"},
      {"@n-14", "-123456789"},
      {"@N9.2", "1234.56"},
      {"@N6_", "12345"},
      {"@n-$9.2", "-12.5"},
      {"@N_12.2B", "98765.43"},
      {"@P##.##P", "350"},
      {"@P<<<<#P", "77"},
      {"@pPage <<<#p", "12"},
      {"@D1", "82368"},
      {"@D5", "80358"},
      {"@D6.", "4"},
      {"@D10", "109211"},
      {"@D12", "72746"},
      {"@D17", "82368"},
      {"@T1", "3270001"},
      {"@T01", "1"},
      {"@T2", "3270001"},
      {"@T4", "3270701"},
      {"@T6", "7293001"},
      {"@T8", "3270701"},
  };
  for (const auto& c : cases) {
    Picture p = Picture::parse(c.pic);
    std::string shown = p.format(D(c.value));
    bool ok = false;
    // The text goes back in with its padding, so reading has to accept the leading blanks that
    // formatting adds.
    EXPECT_EQ(p.deformat(shown, &ok), D(c.value)) << c.pic << " '" << shown << "'";
    EXPECT_TRUE(ok) << c.pic << " '" << shown << "'";
  }
}

TEST(Picture, LogLineParts) {
  // The log writes its date with @D1 and its time with @T01: both zero-filled.
  EXPECT_EQ(FORMAT(Dec(DATE(7, 4, 2026)), "@D1") + "," + FORMAT(Dec(makeTime(9, 5)), "@T01"),
            "07/04/26,09:05");
}

}  // namespace
}  // namespace tq
