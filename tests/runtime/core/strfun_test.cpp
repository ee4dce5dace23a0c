/*
 * Checks the string functions at their edges: alignment and cutting to a length, substrings and
 * searches with positions far out of range, and conversions between text, numbers and character
 * codes. Positions count from 1, and 0 means not found.
 */
#include "runtime/core/strfun.h"

#include <climits>

#include <gtest/gtest.h>

#include "runtime/core/literal.h"

namespace tq {
namespace {

TEST(StrFun, Alignment) {
  EXPECT_EQ(CLIP("ab  "), "ab");
  EXPECT_EQ(CLIP("  "), "");
  EXPECT_EQ(LEFT("  ab "), "ab   ");
  EXPECT_EQ(LEFT("  ab", 3), "ab ");
  EXPECT_EQ(LEFT("  abcd", 2), "ab");
  EXPECT_EQ(RIGHT("ab   "), "   ab");
  EXPECT_EQ(RIGHT("ab", 4), "  ab");
  EXPECT_EQ(RIGHT("abcd  ", 2), "ab");
  EXPECT_EQ(CENTER("ab", 6), "  ab  ");
  EXPECT_EQ(CENTER(" ab ", 5), " ab  ");
  EXPECT_EQ(CENTER("abcdef", 3), "abc");
  EXPECT_EQ(ALL("ab", 5), "ababa");
  EXPECT_EQ(ALL("", 3), "   ");
  EXPECT_EQ(ALL("-", 0), "");
}

TEST(StrFun, SubWithPositionsOutOfRange) {
  // The range is laid out first and then clipped to the text: start 0 with length 3 covers
  // positions 0, 1 and 2 and yields "ab". The LONG_MAX and LONG_MIN rows would overflow if start
  // and length were simply added.
  struct Case {
    long start, length;
    const char* out;
  } cases[] = {
      {1, 3, "abc"},
      {2, 2, "bc"},
      {5, 10, "ef"},
      {6, 1, "f"},
      {7, 1, ""},
      {0, 3, "ab"},
      {-2, 4, "a"},
      {1, 0, ""},
      {1, -1, ""},
      {LONG_MAX, LONG_MAX, ""},
      {LONG_MIN, LONG_MAX, ""},
      {1, LONG_MAX, "abcdef"},
      {LONG_MIN, 1, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(SUB("abcdef", c.start, c.length), c.out) << c.start << "," << c.length;
}

TEST(StrFun, InString) {
  // The result is a position in the whole string, not a distance from the start. A start before
  // the text is moved to 1 when stepping forward, but finds nothing when stepping backward.
  struct Case {
    const char* sub;
    const char* s;
    long step, start;
    std::size_t pos;
  } cases[] = {
      {"b", "abcabc", 1, 1, 2},
      {"b", "abcabc", 1, 3, 5},
      {"bc", "abcabc", 3, 2, 2},
      {"ca", "abcabc", 3, 1, 0},  // only positions 1, 4, ... are tried
      {"x", "abc", 1, 1, 0},
      {"", "abc", 1, 1, 0},
      {"abcd", "abc", 1, 1, 0},
      {"c", "abcabc", 0, 1, 3},  // step 0 reads as 1
      {"c", "abcabc", -1, 6, 6},
      {"b", "abcabc", -1, 4, 2},
      {"a", "abc", 1, -5, 1},
      {"a", "abc", LONG_MAX, 1, 1},
      {"c", "abc", LONG_MAX, 2, 0},
      {"a", "abc", LONG_MIN, LONG_MAX, 0},
      {"a", "abc", 1, LONG_MAX, 0},
      {"a", "abc", -1, LONG_MIN, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(INSTRING(c.sub, c.s, c.step, c.start), c.pos) << c.sub << " in " << c.s << " " << c.step << "," << c.start;
}

TEST(StrFun, NumbersAndCodes) {
  for (const char* yes : {"12", " -3.5 ", "+0", ".5", "5."}) EXPECT_TRUE(NUMERIC(yes)) << yes;
  for (const char* no : {"", " ", "-", ".", "1.2.3", "1,000", "12a", "1 2", "--1", "¹"_t})
    EXPECT_FALSE(NUMERIC(no)) << no;
  EXPECT_EQ(CHR(65), "A");
  EXPECT_EQ(CHR(0), std::string(1, '\0'));
  EXPECT_EQ(CHR(255), "ÿ"_t);
  EXPECT_EQ(CHR(256), "");
  EXPECT_EQ(CHR(-1), "");
  EXPECT_EQ(VAL("ñx"_t), 0xF1);
  EXPECT_EQ(VAL(""), 0);
  EXPECT_EQ(toInt(" 42 "), 42);
  // Decimals are cut towards zero, not rounded.
  EXPECT_EQ(toInt("-7.9"), -7);
  EXPECT_EQ(toInt("abc"), 0);
  // Too large a number stops at the limit instead of wrapping round.
  EXPECT_EQ(toInt("99999999999999999999"), INT64_MAX);
  EXPECT_EQ(toText(-12), "-12");
  EXPECT_EQ(UPPER("áb"_t), "ÁB"_t);
  EXPECT_EQ(LOWER("ÁB"_t), "áb"_t);
  EXPECT_EQ(LEN("ab  "), 4u);
}

}  // namespace
}  // namespace tq
