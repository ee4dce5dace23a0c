/*
 * Checks exact decimal arithmetic at two levels. Dec is the working number, with nine decimals and
 * a 128-bit range; Decimal is the fixed-size field that a Dec is assigned to. Most cases enter as
 * text through D() and are compared as text again, so no binary floating point blurs the expected
 * digits. Dec saturates when a result is too large, while Decimal drops the high digits.
 */
#include "runtime/core/decimal.h"

#include <gtest/gtest.h>

namespace tq {
namespace {

// The check is not fatal: a bad literal is reported with its text and the test carries on with
// whatever parse returned.
Dec D(const char* s) {
  bool ok = false;
  Dec d = Dec::parse(s, &ok);
  EXPECT_TRUE(ok) << s;
  return d;
}

TEST(Dec, ParseAndText) {
  struct Case {
    const char* in;
    bool ok;
    const char* str;
  } cases[] = {
      {"-12.345", true, "-12.345"}, {" 7 ", true, "7"}, {"1,234.5", true, "1234.5"}, {"+0.50", true, "0.5"}, {".5", true, "0.5"}, {"5.", true, "5"}, {"0.0000000015", true, "0.000000002"},  // rounded at nine decimals
      {"-0", true, "0"},
      {"", false, "0"},
      {"abc", false, "0"},
      {"1.2.3", false, "0"},
      {"--1", false, "0"},
      {".", false, "0"},
      {"12a", false, "0"},
      {",5", false, "0"},
      {"170141183460469231731687303716", false, "0"},  // past the range
  };
  for (const auto& c : cases) {
    // Starts as the opposite of the expected answer, so a parse that left the flag alone would
    // fail.
    bool ok = !c.ok;
    Dec d = Dec::parse(c.in, &ok);
    EXPECT_EQ(ok, c.ok) << c.in;
    EXPECT_EQ(d.str(), c.str) << c.in;
  }
  // Given a count, str() rounds or pads to that many places, even past the nine that are stored.
  EXPECT_EQ(D("2.5").str(2), "2.50");
  EXPECT_EQ(D("2.555").str(2), "2.56");
  EXPECT_EQ(D("-2.555").str(2), "-2.56");
  EXPECT_EQ(D("1.5").str(12), "1.500000000000");
}

TEST(Dec, RoundsHalfAwayFromZero) {
  struct Case {
    const char* in;
    int places;
    const char* out;
  } cases[] = {
      {"2.5", 0, "3"},
      {"-2.5", 0, "-3"},
      {"2.4999", 0, "2"},
      {"1.005", 2, "1.01"},
      {"-1.005", 2, "-1.01"},
      {"1.004", 2, "1"},
      {"125", -1, "130"},
      {"0.000000001", 9, "0.000000001"},
  };
  // Negative places round left of the point, so 125 at -1 becomes 130. Plain str() drops trailing
  // zeros, so 1.004 at 2 reads 1.
  for (const auto& c : cases) EXPECT_EQ(D(c.in).round(c.places).str(), c.out) << c.in << " @" << c.places;
  EXPECT_EQ(D("2.5").roundToInt(), 3);
  EXPECT_EQ(D("-2.5").roundToInt(), -3);
  EXPECT_EQ(D("-2.9").toInt(), -2);
}

TEST(Dec, ArithmeticIsExact) {
  EXPECT_EQ((D("0.1") + D("0.2")).str(), "0.3");
  EXPECT_EQ((D("1") / D("3")).str(), "0.333333333");
  EXPECT_EQ((D("2") / D("3")).str(), "0.666666667");
  EXPECT_EQ((D("-2") / D("3")).str(), "-0.666666667");
  // The true product is 0.0000000005, exactly half of the last stored place.
  EXPECT_EQ((D("0.000000005") * D("0.1")).str(), "0.000000001");  // half rounds away
  EXPECT_EQ((D("-0.000000005") * D("0.1")).str(), "-0.000000001");
  EXPECT_EQ((D("12.5") * D("-4")).str(), "-50");
  // Division by zero yields 0.
  EXPECT_EQ((D("7") / Dec()).str(), "0");
}

TEST(Dec, WideProductsDoNotOverflow) {
  // Both operands up to 1e15: the intermediate product needs more than 128 bits.
  EXPECT_EQ((D("1000000000000000") * D("1000000")).str(), "1000000000000000000000");
  EXPECT_EQ((D("999999999999999.99") * D("123456.789")).str(), "123456788999999998765.43211");
  // The exact half is 499999999999999.9999999995, which the ninth decimal rounds away from zero to
  // a whole number.
  EXPECT_EQ((D("-999999999999999.999999999") * D("0.5")).str(), "-500000000000000");
  // Quotients whose scaled dividend passes 128 bits.
  EXPECT_EQ((D("100000000000000000000000000") / D("4")).str(), "25000000000000000000000000");
  // 1e26 is 1e35 in units of the ninth decimal; scaling by 1e9 once more to keep nine decimals
  // gives 1e44, while 128 bits end near 1.7e38 signed.
  EXPECT_EQ((D("100000000000000000000000000") / D("3")).str(), "33333333333333333333333333.333333333");
  // Past the range: saturates, never wraps to the other sign.
  Dec big = D("1000000000000000") * D("1000000000000000");
  EXPECT_GT(big, D("100000000000000000000000000"));
  Dec nbig = D("-1000000000000000") * D("1000000000000000");
  EXPECT_LT(nbig, Dec());
  // The two limits mirror each other, and adding beyond either one stays there.
  EXPECT_EQ(nbig, -big);
  EXPECT_EQ(big + big, big);
  EXPECT_EQ(nbig - big, nbig);
}

TEST(Dec, FromAndToDouble) {
  EXPECT_EQ(Dec::fromDouble(0.1).str(), "0.1");
  // The double lies just short of -2.675. Rounding to nine decimals first restores -2.675, which
  // then gives -2.68 at two places.
  EXPECT_EQ(Dec::fromDouble(-2.675).str(2), "-2.68");
  EXPECT_EQ(Dec::fromDouble(1.0 / 0.0).str(), "0");
  EXPECT_DOUBLE_EQ(D("-12.25").toDouble(), -12.25);
  // A finite double past the range becomes a large positive number, unlike infinity, which becomes
  // 0.
  EXPECT_GT(Dec::fromDouble(1e300), D("1000000000000000000000"));
}

// raw() is the field's digits as an integer. Rounding comes first, then the low digits are kept
// with the sign: 123456.78 in DECIMAL(7,2) is 12345678, stored as 2345678, and in DECIMAL(3,0) it
// rounds to 123457, stored as 457.
TEST(Decimal, AssignmentRoundsAndKeepsLowDigits) {
  struct Case {
    const char* in;
    std::int64_t raw72;  // DECIMAL(7,2)
    std::int64_t raw30;  // DECIMAL(3,0)
  } cases[] = {
      {"12.345", 1235, 12}, {"-12.345", -1235, -12}, {"0.005", 1, 0}, {"-0.005", -1, 0}, {"12345.4", 1234540, 345}, {"99999.994", 9999999, 0},  // 100000 at no decimals keeps 000
      {"123456.78", 2345678, 457},                                                                                                              // too many digits: the low ones stay
      {"-123456.78", -2345678, -457},
      {"99999.995", 0, 0},  // rounds to 100000.00: low 7 digits are 0
  };
  for (const auto& c : cases) {
    Decimal<7, 2> a = D(c.in);
    Decimal<3, 0> b = D(c.in);
    EXPECT_EQ(a.raw(), c.raw72) << c.in;
    EXPECT_EQ(b.raw(), c.raw30) << c.in;
  }
  Decimal<9, 2> w = D("1234.5");
  EXPECT_EQ(w.value().str(), "1234.5");
  EXPECT_EQ(static_cast<Dec>(w).str(2), "1234.50");
  // setRaw cuts to the field's nine digits in the same way.
  w.setRaw(-12345678901LL);
  EXPECT_EQ(w.raw(), -345678901);
}

}  // namespace
}  // namespace tq
