/*
 * Checks calendar and clock arithmetic on plain integers, where a date is a count of days and a
 * time a count of hundredths of a second. Tables drive the dates both ways: month, day and year go
 * through DATE, and the number that comes back is split again by DAY, MONTH and YEAR. Further
 * tests cover rollover, the ends of the calendar, leap years and times of day. The tests share no
 * state, so their order does not matter.
 */
#include "runtime/core/datetime.h"

#include <climits>

#include <gtest/gtest.h>

namespace tq {
namespace {

// Day 1 is 12/29/1800, which makes 1/1/1801 day 4. The weekday is the day number modulo 7 with
// Sunday as 0: 82368 leaves 6, a Saturday.
TEST(Dates, DayNumbers) {
  struct Case {
    int m, d, y;
    Date n;
    int wd;
  } cases[] = {
      {1, 1, 1801, 4, 4},
      {2, 28, 1801, 62, 6},
      {2, 28, 1900, 36221, 3},
      {3, 1, 1900, 36222, 4},
      {2, 29, 2000, 72746, 2},
      {7, 4, 2026, 82368, 6},
      {12, 31, 2099, 109211, 4},
      {12, 31, 9999, 2994626, 5},
      {1, 1, 2021, 80358, 5},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DATE(c.m, c.d, c.y), c.n) << c.m << "/" << c.d << "/" << c.y;
    EXPECT_EQ(DAY(c.n), c.d);
    EXPECT_EQ(MONTH(c.n), c.m);
    EXPECT_EQ(YEAR(c.n), c.y);
    EXPECT_EQ(weekday(c.n), c.wd);
    EXPECT_TRUE(validDate(c.m, c.d, c.y));
  }
  EXPECT_EQ(weekday(0), 0);
  // Negative numbers take the floored remainder: -1 gives 6, where the % operator would give -1.
  EXPECT_EQ(weekday(-1), 6);
  EXPECT_EQ(weekday(-7), 0);
}

// Excess months carry into the year: month 25 of 2019 is January 2021. Days count on from the
// first of the month reached, so 3/0/2000 is 2/29 and 1/-30/2021 is 12/1/2020.
TEST(Dates, RolloverOfMonthAndDay) {
  struct Case {
    int m, d, y;
    int em, ed, ey;
  } cases[] = {
      {13, 1, 2020, 1, 1, 2021},
      {2, 29, 1900, 3, 1, 1900},
      {2, 30, 2000, 3, 1, 2000},
      {3, 0, 2000, 2, 29, 2000},
      {1, 0, 2021, 12, 31, 2020},
      {0, 15, 2021, 12, 15, 2020},
      {-1, 1, 2021, 11, 1, 2020},
      {1, 366, 2020, 12, 31, 2020},
      {1, -30, 2021, 12, 1, 2020},
      {25, 1, 2019, 1, 1, 2021},
      {12, 32, 2099, 1, 1, 2100},
  };
  for (const auto& c : cases) {
    Date n = DATE(c.m, c.d, c.y);
    EXPECT_EQ(n, DATE(c.em, c.ed, c.ey)) << c.m << "/" << c.d << "/" << c.y;
    EXPECT_EQ(DAY(n), c.ed);
    EXPECT_EQ(MONTH(n), c.em);
    EXPECT_EQ(YEAR(n), c.ey);
  }
}

TEST(Dates, OutOfRangeGivesZero) {
  EXPECT_EQ(DATE(12, 28, 1800), 0);  // day 0 itself
  EXPECT_EQ(DATE(12, 29, 1800), 1);
  EXPECT_EQ(DATE(1, 1, 26), 0);  // a two-digit year is a year of the first century
  EXPECT_EQ(DATE(0, 0, 0), 0);
  EXPECT_EQ(DATE(1, 1, 10000), 0);
  EXPECT_EQ(DATE(INT_MAX, INT_MAX, INT_MAX), 0);
  EXPECT_EQ(DATE(INT_MIN, INT_MIN, INT_MIN), 0);
  EXPECT_EQ(DATE(1, INT_MAX, 1801), 0);
  EXPECT_EQ(DATE(INT_MIN, 1, 2000), 0);
  // Zero and negative day numbers have no calendar parts, though weekday() still answers for them.
  for (Date d : {0, -1, INT_MIN}) {
    EXPECT_EQ(DAY(d), 0);
    EXPECT_EQ(MONTH(d), 0);
    EXPECT_EQ(YEAR(d), 0);
  }
  (void)YEAR(INT_MAX);  // beyond the calendar's end: no crash
}

TEST(Dates, LeapYearsAndValidity) {
  EXPECT_FALSE(leapYear(1900));
  EXPECT_TRUE(leapYear(2000));
  EXPECT_TRUE(leapYear(2024));
  EXPECT_FALSE(leapYear(2100));
  EXPECT_EQ(daysInMonth(2, 1900), 28);
  EXPECT_EQ(daysInMonth(2, 2000), 29);
  EXPECT_EQ(daysInMonth(13, 2000), 0);
  EXPECT_FALSE(validDate(2, 29, 1900));
  EXPECT_FALSE(validDate(12, 31, 1800));
  EXPECT_FALSE(validDate(4, 31, 2026));
  EXPECT_FALSE(validDate(0, 1, 2026));
}

TEST(Times, ValuesAndParts) {
  EXPECT_EQ(makeTime(0, 0), 1);
  EXPECT_EQ(makeTime(1, 0), TIME_HOUR + 1);
  // A time is one more than the hundredths since midnight: 23:59:59.99 is 24 * 360000 = 8640000,
  // and 9:05:07.03 below is 3270704.
  EXPECT_EQ(makeTime(23, 59, 59, 99), 8640000);
  Time t = makeTime(9, 5, 7, 3);
  EXPECT_EQ(hourOf(t), 9);
  EXPECT_EQ(minuteOf(t), 5);
  EXPECT_EQ(secondOf(t), 7);
  EXPECT_EQ(hundredthOf(t), 3);
  EXPECT_EQ(hourOf(makeTime(30, 15)), 30);  // durations pass 24 hours
  // A one-hour span has no +1: it reads as 0:59:59.99.
  EXPECT_EQ(hourOf(TIME_HOUR), 0);
  EXPECT_EQ(minuteOf(TIME_HOUR), 59);
  for (Time z : {0, -5}) {
    EXPECT_EQ(hourOf(z), 0);
    EXPECT_EQ(minuteOf(z), 0);
    EXPECT_EQ(secondOf(z), 0);
    EXPECT_EQ(hundredthOf(z), 0);
  }
  // Negative parts and totals too large for the type give 0 instead of a wrapped number.
  EXPECT_EQ(makeTime(-1, 0), 0);
  EXPECT_EQ(makeTime(INT_MAX, INT_MAX, INT_MAX, INT_MAX), 0);
  EXPECT_EQ(makeTime(INT_MIN, 0), 0);
}

}  // namespace
}  // namespace tq
