// Dates are day numbers from 28 December 1800 (day 4 = 1 January 1801, 0 = no date);
// times are hundredths of a second since midnight plus 1 (midnight = 1, 0 = no time).
#pragma once
#include "runtime/core/types.h"

namespace tq {

constexpr Time TIME_HOUR = 360000;  // one hour as a span (no +1)
constexpr Time TIME_MINUTE = 6000;
constexpr Time TIME_SECOND = 100;

// The day number of month/day/year. A month or day beyond its range rolls over into the next
// month or year (month 13 of 2020 is January 2021, day 0 is the last day of the month before);
// a result before day 1 gives 0.
Date DATE(int month, int day, int year);
// True when month/day/year names a real calendar day from 1 January 1801 on.
bool validDate(int month, int day, int year);
// Parts of a day number (0 for day number 0 or below).
int DAY(Date d);
int MONTH(Date d);
int YEAR(Date d);
// d mod 7 taken in 0..6, 0 being Sunday.
int weekday(Date d);
bool leapYear(int year);
int daysInMonth(int month, int year);

// The time value of h:m:s.hh (h may be 24 or more for durations).
Time makeTime(int hours, int minutes, int seconds = 0, int hundredths = 0);
// Parts of a time value; 0 (no time) gives 0 for each.
int hourOf(Time t);
int minuteOf(Time t);
int secondOf(Time t);
int hundredthOf(Time t);

}  // namespace tq
