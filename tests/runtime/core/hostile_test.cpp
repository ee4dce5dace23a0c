// Every function of the core takes any text or number without crashing, hanging or overflowing.
#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/core/datetime.h"
#include "runtime/core/picture.h"
#include "runtime/core/strfun.h"
#include "runtime/core/text.h"
#include "runtime/core/literal.h"

namespace tq {
namespace {

// Near-miss numbers, dates and times, bytes outside plain text, and very long runs. The text with
// a zero byte is built with an explicit length, since a plain literal would end at that byte.
std::vector<std::string> hostileTexts() {
  std::vector<std::string> t = {
      "",
      " ",
      "\t",
      "-",
      "+",
      ".",
      ",",
      "$",
      ":",
      "/",
      "@",
      "#",
      "<",
      "AM",
      "pm",
      "a.m.",
      "0",
      "-0",
      "00000000000000000000000000000000000000000001",
      "99999999999999999999999999999999999999999999999999",
      "-99999999999999999999999999999999999999999999999999",
      "170141183460469231731687303715.884105727",
      "1e308",
      "NaN",
      "inf",
      "1,2,3,4",
      "1..2",
      "--5",
      "5--",
      "$$5",
      "12:34:56:78",
      "99:99",
      "24:00",
      "9999999:00",
      "12/31/99999",
      "00/00/0000",
      "31/12/9999",
      "1/1/1",
      "//",
      "::",
      "0:0 PM",
      "13:00 AM",
      "\xF1\xD1\xFF\x9F\x81\x8D",  // raw bytes: control or undefined bytes, not a text
      std::string("a\0b", 3),
      "\xE2\x82\xAC",  // raw bytes: UTF-8, as it stands outside the program
      "\xC3",          // raw bytes: UTF-8, as it stands outside the program
      "\xF0\x9F\x98",  // raw bytes: UTF-8, as it stands outside the program
      std::string(100000, '9'),
      std::string(70000, ' '),
      std::string(5000, ':'),
      std::string(5000, '/'),
      std::string(3000, '.') + "5",
  };
  return t;
}

// Well-formed pictures are mixed with cut-off, empty and oversized ones, so callers must ask
// kind() before relying on a width.
std::vector<std::string> pictures() {
  std::vector<std::string> p = {
      "@S5",
      "@s1B",
      "@S65535",
      "@N9",
      "@n-7",
      "@N_12.2B",
      "@N6_",
      "@n$8.2",
      "@N255.9",
      "@N1",
      "@P##.##P",
      "@P<<<P",
      "@pPage <<<#p",
      "@P<<< :PB",
      "@P#P",
      "@D1",
      "@D2",
      "@D5",
      "@D6",
      "@D6.",
      "@D10",
      "@D12",
      "@D13",
      "@D16",
      "@D17",
      "@D6B",
      "@T1",
      "@T01",
      "@T2",
      "@T3",
      "@T4",
      "@T5",
      "@T6",
      "@T7",
      "@T8",
      "@T1B",
      "",
      "@",
      "@N",
      "@N99999999999999999999",
      "@S-5",
      "@P",
      "@PP",
      "@D",
      "@T",
      "@T099",
      "@ñ"_t,
      std::string(300, '@'),
      "@P" + std::string(70000, '#') + "P",
      "@N9.",
      "@N.2",
      "@N-$_9_.2B",
  };
  return p;
}

std::vector<Dec> hostileNumbers() {
  // The two fromUnits values are the ends of the 128-bit range. They are computed from an unsigned
  // shift because C++ has no literal that wide, and the minimum is reached as -max - 1 because
  // negating it directly would overflow.
  return {Dec(),
          Dec(1),
          Dec(-1),
          Dec(INT32_MAX),
          Dec(INT32_MIN),
          Dec(INT64_MAX),
          Dec(INT64_MIN),
          Dec::fromUnits(-static_cast<Int128>((static_cast<UInt128>(1) << 127) - 1) - 1),
          Dec::fromUnits(static_cast<Int128>((static_cast<UInt128>(1) << 127) - 1)),
          Dec::parse("0.000000001"),
          Dec::parse("-0.5"),
          Dec::fromDouble(1e300),
          Dec::fromDouble(-1e300)};
}

// Each picture is parsed once and used in both directions with the texts and the numbers. Calls
// cast to void are there to return at all; their results are not judged.
TEST(Hostile, PicturesTakeAnyInput) {
  for (const std::string& pic : pictures()) {
    Picture p = Picture::parse(pic);
    for (const std::string& t : hostileTexts()) {
      bool ok = true;
      (void)p.deformat(t, &ok);
      (void)DEFORMAT(t, pic);
      std::string f = p.format(std::string_view(t));
      // The width rule holds for valid pictures: whatever the input, the output fills the picture
      // exactly, even when the value does not fit.
      if (p.kind() != Picture::Kind::Invalid) {
        EXPECT_EQ(static_cast<int>(f.size()), p.width()) << pic;
      }
    }
    for (Dec v : hostileNumbers()) {
      std::string f = FORMAT(v, pic);
      if (p.kind() != Picture::Kind::Invalid) {
        EXPECT_EQ(static_cast<int>(f.size()), p.width()) << pic << " " << v.str();
      }
      // Formatted output goes back in as input, including the output for values too large for the
      // picture.
      bool ok = false;
      (void)p.deformat(f, &ok);
    }
  }
}

TEST(Hostile, TextAndStringFunctions) {
  // 100001 is one past the end of the longest text, which has 100000 characters; the LONG values
  // expose any sum of position and length that overflows.
  const long edges[] = {LONG_MIN, -1, 0, 1, 2, 100001, LONG_MAX};
  for (const std::string& t : hostileTexts()) {
    (void)upper(t);
    (void)lower(t);
    (void)compareText(t, "x");
    (void)compareNoCase("X", t);
    // The round trip must return the same bytes, even those Windows-1252 leaves undefined, such as
    // 0x81, and those that already look like UTF-8.
    EXPECT_EQ(fromUtf8(toUtf8(t)), t);
    (void)fromUtf8(t);
    (void)CLIP(t);
    (void)LEFT(t);
    (void)RIGHT(t);
    (void)LEFT(t, 3);
    (void)RIGHT(t, 3);
    (void)CENTER(t, 7);
    (void)ALL(t, 9);
    (void)NUMERIC(t);
    (void)VAL(t);
    (void)toInt(t);
    bool ok = false;
    (void)Dec::parse(t, &ok);
    for (long a : edges) {
      // All 49 pairs are tried, so an extreme start meets an extreme length or end. INSTRING also
      // takes the hostile text both as the text searched and as the text sought.
      for (long b : edges) {
        (void)SUB(t, a, b);
        (void)INSTRING("9", t, a, b);
        (void)INSTRING(t, "abc", a, b);
      }
    }
  }
}

TEST(Hostile, NumbersDatesAndTimes) {
  // Values on both sides of the limits: months 12 and 13, the first year 1801, the last year 9999
  // and the one after it.
  const int ints[] = {INT_MIN, INT_MIN + 1, -100000, -1, 0, 1, 12, 13, 31, 1801, 9999, 10000, INT_MAX};
  for (int a : ints) {
    (void)CHR(a);
    (void)DAY(a);
    (void)MONTH(a);
    (void)YEAR(a);
    (void)weekday(a);
    (void)leapYear(a);
    (void)hourOf(a);
    (void)minuteOf(a);
    (void)secondOf(a);
    (void)hundredthOf(a);
    for (int b : ints) {
      (void)daysInMonth(a, b);
      for (int c : ints) {
        Date d = DATE(a, b, c);
        // DATE answers 0 for what it cannot represent, so a negative result would mean the
        // arithmetic had wrapped.
        EXPECT_GE(d, 0);
        (void)validDate(a, b, c);
        (void)makeTime(a, b, c, a);
      }
    }
  }
  const std::vector<Dec> nums = hostileNumbers();
  for (Dec a : nums) {
    (void)a.str();
    (void)a.str(0);
    (void)a.str(30);
    (void)a.toInt();
    (void)a.roundToInt();
    (void)a.toDouble();
    // At -29 the largest value, about 1.7e29, would round to 2e29, past the range. At -38 and -100
    // the power of ten itself no longer fits 128 bits.
    for (int places : {-100, -38, -29, -1, 0, 2, 9, 10, 100}) (void)a.round(places);
    // The widest and narrowest fields here: 18 digits still fit a 64-bit raw value, and one digit
    // discards nearly everything.
    Decimal<18, 9> big = a;
    Decimal<1, 0> tiny = a;
    (void)big.raw();
    (void)tiny.raw();
    // The pairs include division by zero and sums, products and differences of the two range ends;
    // -a also meets the minimum, whose plain negation does not fit.
    for (Dec b : nums) {
      (void)(a + b);
      (void)(a - b);
      (void)(a * b);
      (void)(a / b);
      (void)-a;
    }
  }
}

}  // namespace
}  // namespace tq
