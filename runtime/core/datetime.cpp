/*
 * Converts calendar dates to day numbers and back, and clock parts to time values and back. Dates
 * pass through daysFromCivil and civilFromDays, which count from a year that begins in March, and
 * kEpoch shifts that count to the numbering of Date. Results out of range come back as 0, the
 * value for no date or no time.
 */
#include "runtime/core/datetime.h"

#include <cstdint>

namespace tq {
namespace {

using i64 = std::int64_t;

// Days from 1 March of year 0 of the proleptic Gregorian calendar (era arithmetic).
i64 daysFromCivil(i64 y, i64 m, i64 d) {
  // January and February belong to the year before, which puts the leap day at the end of the
  // year.
  y -= m <= 2;
  i64 era = (y >= 0 ? y : y - 399) / 400;
  i64 yoe = y - era * 400;
  // Days before the month, counted from March: for May, (153 * 2 + 2) / 5 = 61, which is 31 + 30.
  i64 doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  i64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe;
}

void civilFromDays(i64 z, i64* y, int* m, int* d) {
  i64 era = (z >= 0 ? z : z - 146096) / 146097;
  i64 doe = z - era * 146097;
  i64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  i64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  i64 mp = (5 * doy + 2) / 153;
  *d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  *m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *y = yoe + era * 400 + (*m <= 2);
}

const i64 kEpoch = daysFromCivil(1800, 12, 28);
// The last day a date can hold: 31 December 9999.
const i64 kLast = daysFromCivil(9999, 12, 31) - kEpoch;

// Rounds down, where C++ division rounds towards zero. Month 0 needs this: -1 becomes year -1, so
// DATE gives December of the year before.
i64 floorDiv(i64 a, i64 b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

Date DATE(int month, int day, int year) {
  i64 m0 = static_cast<i64>(month) - 1;
  i64 y = static_cast<i64>(year) + floorDiv(m0, 12);
  i64 m = m0 - floorDiv(m0, 12) * 12 + 1;
  if (y < -1000000 || y > 1000000) return 0;  // far outside anything a date can hold
  // The day is added after the conversion, so 30 February 2021 rolls over to 2 March.
  i64 n = daysFromCivil(y, m, 1) + static_cast<i64>(day) - 1 - kEpoch;
  if (n < 1 || n > kLast) return 0;
  return static_cast<Date>(n);
}

bool leapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int month, int year) {
  static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && leapYear(year) ? 29 : days[month - 1];
}

bool validDate(int month, int day, int year) {
  return year >= 1801 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
         day <= daysInMonth(month, year);
}

namespace {
bool parts(Date d, i64* y, int* m, int* dd) {
  if (d <= 0) return false;
  civilFromDays(static_cast<i64>(d) + kEpoch, y, m, dd);
  return true;
}
}  // namespace

int DAY(Date d) {
  i64 y;
  int m, dd;
  return parts(d, &y, &m, &dd) ? dd : 0;
}

int MONTH(Date d) {
  i64 y;
  int m, dd;
  return parts(d, &y, &m, &dd) ? m : 0;
}

int YEAR(Date d) {
  i64 y;
  int m, dd;
  return parts(d, &y, &m, &dd) ? static_cast<int>(y) : 0;
}

int weekday(Date d) { return static_cast<int>(((d % 7) + 7) % 7); }

Time makeTime(int hours, int minutes, int seconds, int hundredths) {
  // Computed in 64 bits, so large hours are caught by the range check before narrowing.
  i64 t = static_cast<i64>(hours) * TIME_HOUR + static_cast<i64>(minutes) * TIME_MINUTE +
          static_cast<i64>(seconds) * TIME_SECOND + hundredths + 1;
  if (t < 1 || t > INT32_MAX) return 0;
  return static_cast<Time>(t);
}

// The extra 1 comes off first: 13:00 is 4680001, and 4680000 / 360000 = 13. Hours are not wrapped
// at 24.
int hourOf(Time t) { return t > 0 ? (t - 1) / TIME_HOUR : 0; }
int minuteOf(Time t) { return t > 0 ? (t - 1) / TIME_MINUTE % 60 : 0; }
int secondOf(Time t) { return t > 0 ? (t - 1) / TIME_SECOND % 60 : 0; }
int hundredthOf(Time t) { return t > 0 ? (t - 1) % 100 : 0; }

}  // namespace tq
