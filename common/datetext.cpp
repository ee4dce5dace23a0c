#include "common/datetext.h"

#include <cstdint>
#include <cstdio>
#include <limits>

#include "runtime/core/datetime.h"
#include "runtime/os/clock.h"
#include "shell/log.h"

namespace tq {
namespace {

constexpr std::string_view kDays[7] = {"1DOMINGO", "2LUNES", "3MARTES", "4MIERCOLES",
                                       "5JUEVES", "6VIERNES", "7SABADO"};

std::string_view trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// The text without blanks around it, of which only the first `most` characters are looked at.
std::string_view lookedAt(std::string_view s, std::size_t most) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  if (s.size() > most) s = s.substr(0, most);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A whole number of 1 to `most` digits, blanks around it allowed; false for anything else.
bool readNumber(std::string_view s, std::size_t most, int& out) {
  s = trim(s);
  if (s.empty() || s.size() > most) return false;
  int v = 0;
  for (char c : s) {
    if (!isDigit(c)) return false;
    v = v * 10 + (c - '0');
  }
  out = v;
  return true;
}

// The same, but a part that is no number reads as 0 (the date-time texts build from what they find).
int numberOrZero(std::string_view s, std::size_t most) {
  int v = 0;
  return readNumber(s, most, v) ? v : 0;
}

std::string twoDigits(int v) {
  char b[16];
  std::snprintf(b, sizeof b, "%02d", v);
  return b;
}

std::string fourDigits(int v) {
  char b[16];
  std::snprintf(b, sizeof b, "%04d", v);
  return b;
}

Date dateOrZero(int day, int month, int year) {
  return validDate(month, day, year) ? DATE(month, day, year) : 0;
}

// Splits s at the first occurrence of sep: head before it, tail after it; false when absent.
bool splitAt(std::string_view s, char sep, std::string_view& head, std::string_view& tail) {
  std::size_t p = s.find(sep);
  if (p == std::string_view::npos) return false;
  head = s.substr(0, p);
  tail = s.substr(p + 1);
  return true;
}

// Month-first texts separate their date parts with "/", or with "-" when there is no "/".
char monthFirstSeparator(std::string_view s) {
  if (s.find('/') != std::string_view::npos) return '/';
  if (s.find('-') != std::string_view::npos) return '-';
  return '/';
}

std::string lengthText(std::size_t n) { return std::to_string(n); }

LONG saturate(std::int64_t v) {
  if (v > std::numeric_limits<LONG>::max()) return std::numeric_limits<LONG>::max();
  if (v < std::numeric_limits<LONG>::min()) return std::numeric_limits<LONG>::min();
  return static_cast<LONG>(v);
}

// Day-first dates in three parts: day, month and a year of two (2000 + yy) or four digits.
Date dayMonthYear(std::string_view s) {
  std::size_t a = s.find_first_of("/-.");
  if (a == std::string_view::npos) return 0;
  std::size_t b = s.find_first_of("/-.", a + 1);
  if (b == std::string_view::npos) return 0;
  int day = 0, month = 0, year = 0;
  std::string_view y = s.substr(b + 1);
  if (!readNumber(s.substr(0, a), 2, day) || !readNumber(s.substr(a + 1, b - a - 1), 2, month))
    return 0;
  if (y.size() == 4) {
    if (!readNumber(y, 4, year)) return 0;
  } else if (y.size() == 1 || y.size() == 2) {
    if (!readNumber(y, 2, year)) return 0;
    year += 2000;
  } else {
    return 0;
  }
  return dateOrZero(day, month, year);
}

// The hours of an AM/PM text on a 24-hour clock: 12 AM is 0, 1..11 PM are 13..23.
int hours24(int h, bool pm) {
  if (pm) return h == 12 ? 12 : h + 12;
  return h == 12 ? 0 : h;
}

// hh:mm:ss after the machine's long-time format (hh, mm, ss digit slots, other characters literal).
bool readLongTime(std::string_view s, Time& out) {
  std::string_view pat = "hh:mm:ss";
  int h = 0, m = 0, sec = 0;
  if (s.size() != pat.size()) return false;
  for (std::size_t i = 0; i < pat.size(); ++i) {
    char p = pat[i];
    if (p == 'h' || p == 'm' || p == 's') {
      if (!isDigit(s[i])) return false;
      int& slot = p == 'h' ? h : p == 'm' ? m
                                          : sec;
      slot = slot * 10 + (s[i] - '0');
    } else if (s[i] != p) {
      return false;
    }
  }
  if (h > 23 || m > 59 || sec > 59) return false;
  out = makeTime(h, m, sec);
  return true;
}

// h:mm:ss with an AM or PM marker, with or without a blank before it.
bool readAmPmTime(std::string_view s, Time& out) {
  if (s.size() < 4) return false;
  std::string marker = upper(s.substr(s.size() - 2));
  bool pm;
  if (marker == "PM")
    pm = true;
  else if (marker == "AM")
    pm = false;
  else
    return false;
  std::string_view t = s.substr(0, s.size() - 2);
  if (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  std::string_view hs, rest, ms, ss;
  if (!splitAt(t, ':', hs, rest) || !splitAt(rest, ':', ms, ss)) return false;
  int h = 0, m = 0, sec = 0;
  if (hs.empty() || hs.front() == ' ' || !readNumber(hs, 2, h) || ms.size() != 2 ||
      !readNumber(ms, 2, m) || ss.size() != 2 || !readNumber(ss, 2, sec))
    return false;
  if (h > 12 || m > 59 || sec > 59) return false;
  out = makeTime(hours24(h, pm), m, sec);
  return true;
}

// DD_MM_AAAA's reading, saying why it gave no date.
Date dayFirstDate(std::string_view text, DateFault& fault) {
  std::string_view s = lookedAt(text, 11);
  fault = DateFault::None;
  Date d = 0;
  switch (s.size()) {
    case 0:
      fault = DateFault::Empty;
      return 0;
    case 10:
    case 8:
      d = dayMonthYear(s);
      break;
    case 5: {
      // Month first without a year: this year, but December read in January is last December.
      std::string_view ms, ds;
      int month = 0, day = 0;
      if ((splitAt(s, '/', ms, ds) || splitAt(s, '-', ms, ds)) && readNumber(ms, 2, month) &&
          readNumber(ds, 2, day)) {
        Date today = TODAY();
        int year = YEAR(today);
        if (month == 12 && MONTH(today) == 1) --year;
        d = dateOrZero(day, month, year);
      }
      break;
    }
    default:
      fault = DateFault::Length;
      return 0;
  }
  if (d == 0) fault = DateFault::Invalid;
  return d;
}

// MM_DD_AAAA's reading: month, day and an optional year, the rest of the text (a time) behind a
// blank. `rest` is what follows the date.
Date monthFirstParts(std::string_view s, std::string_view& rest) {
  char sep = monthFirstSeparator(s);
  std::string_view ms, tail, ds, ys;
  rest = {};
  if (!splitAt(s, sep, ms, tail)) return 0;
  if (!splitAt(tail, sep, ds, ys)) {
    // No year: the day ends at the first blank.
    std::size_t blank = tail.find(' ');
    ds = tail.substr(0, blank);
    if (blank != std::string_view::npos) rest = tail.substr(blank + 1);
    ys = {};
  } else {
    std::size_t end = ys.find_first_of(" -");
    if (end != std::string_view::npos) rest = ys.substr(end + 1);
    ys = ys.substr(0, end);
  }
  int month = 0, day = 0, year = 0;
  if (!readNumber(ms, 2, month) || !readNumber(ds, 2, day)) return 0;
  if (!trim(ys).empty() && !readNumber(ys, 4, year)) return 0;
  if (year == 0) year = YEAR(TODAY());
  if (year < 100) year += 2000;
  return dateOrZero(day, month, year);
}

Date monthFirstDate(std::string_view text, DateFault& fault) {
  std::string_view s = trim(text);
  fault = DateFault::None;
  if (s.empty()) {
    fault = DateFault::Empty;
    return 0;
  }
  std::string_view rest;
  Date d = monthFirstParts(s, rest);
  if (d == 0) fault = DateFault::Invalid;
  return d;
}

// Dates the exports can hold; anything else is a damaged or made-up text.
Date inExportRange(Date d, DateFault& fault) {
  if (d != 0 && (YEAR(d) < 1900 || YEAR(d) > 2099)) {
    fault = DateFault::Invalid;
    return 0;
  }
  return d;
}

// h:mm, optional :ss, optional 12-hour marker in any letter case, blanks before the marker.
Time clockTime(std::string_view s, bool keepSeconds) {
  s = trim(s);
  std::size_t i = 0;
  auto digits = [&](std::size_t most, int& out) {
    std::size_t from = i;
    out = 0;
    while (i < s.size() && isDigit(s[i]) && i - from < most) out = out * 10 + (s[i++] - '0');
    return i > from;
  };
  int h = 0, m = 0, sec = 0;
  if (!digits(2, h) || i >= s.size() || s[i] != ':') return 0;
  ++i;
  std::size_t mFrom = i;
  if (!digits(2, m) || i - mFrom != 2) return 0;
  if (i < s.size() && s[i] == ':') {
    ++i;
    std::size_t sFrom = i;
    if (!digits(2, sec) || i - sFrom != 2) return 0;
  }
  while (i < s.size() && s[i] == ' ') ++i;
  if (i < s.size()) {
    char letters[2] = {0, 0};
    int n = 0;
    for (; i < s.size(); ++i) {
      char c = s[i];
      if (c == '.') continue;
      if (n == 2) return 0;
      letters[n++] = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    }
    if (n != 2 || letters[1] != 'M' || (letters[0] != 'A' && letters[0] != 'P')) return 0;
    // 0 and 13 on are no 12-hour hours: they stay as written, as the date-time functions keep them.
    if (h >= 1 && h <= 12) h = hours24(h, letters[0] == 'P');
  }
  if (h > 23 || m > 59 || sec > 59) return 0;
  return makeTime(h, m, keepSeconds ? sec : 0);
}

}  // namespace

String<5> EDITTIME(Time t) {
  if (t <= 0) return String<5>();
  std::int64_t span = static_cast<std::int64_t>(t) - 1;
  std::int64_t h = span / TIME_HOUR;
  std::int64_t m = (span / TIME_MINUTE) % 60;
  if (h > 99) return String<5>("##:##");
  return String<5>(twoDigits(static_cast<int>(h)) + ":" + twoDigits(static_cast<int>(m)));
}

void ACUMULATIEMPO(Time t, LONG& hours, LONG& minutes) {
  // The hours and minutes are those EDITTIME shows; beyond its width the value itself still counts.
  std::int64_t h = 0, m = 0;
  if (t > 0) {
    std::int64_t span = static_cast<std::int64_t>(t) - 1;
    h = span / TIME_HOUR;
    m = (span / TIME_MINUTE) % 60;
  }
  std::int64_t hh = static_cast<std::int64_t>(hours) + h;
  std::int64_t mm = static_cast<std::int64_t>(minutes) + m;
  std::int64_t carry = mm / 60;
  mm -= carry * 60;
  hh += carry;
  hours = saturate(hh);
  minutes = saturate(mm);
}

std::string DIASEM(LONG d) {
  int r = static_cast<int>(d % 7);
  if (r < 0) r += 7;
  return std::string(kDays[r]);
}

String<6> POSEN31DIASDESDEFECINI(Date first, Date date) {
  std::int64_t pos = static_cast<std::int64_t>(date) - first + 1;
  if (pos > 31 || pos < 1) pos = 0;
  int day = date > 0 ? DAY(date) : 0;
  std::string letters = DIASEM(date).substr(1, 2);
  return String<6>(twoDigits(static_cast<int>(pos)) + twoDigits(day) + letters);
}

std::string QUITACOMILLAS(std::string_view text) {
  std::string s(text);
  for (char& c : s)
    if (c == '"') c = ' ';
  std::string_view core = trim(s);
  std::string out(core);
  out.resize(text.size(), ' ');
  return out;
}

Date DD_MM_AAAA(std::string_view text) {
  DateFault fault = DateFault::None;
  Date d = dayFirstDate(text, fault);
  if (fault == DateFault::Length || fault == DateFault::Empty) {
    std::string_view s = lookedAt(text, 11);
    W("dd_mm_aaaa", "Proceso",
      "Longitud de Fecha desconocida = " + std::string(s) + " Len = " + lengthText(s.size()), 2);
  }
  return d;
}

Date MM_DD_AAAA(std::string_view text) {
  DateFault fault = DateFault::None;
  return monthFirstDate(text, fault);
}

Time HH_MM(std::string_view text) {
  std::string_view s = lookedAt(text, 19);
  Time t = 0;
  switch (s.size()) {
    case 0:
      return 0;
    case 5: {
      int h = 0, m = 0;
      if (s[2] != ':' || !isDigit(s[0]) || !isDigit(s[1]) || !readNumber(s.substr(0, 2), 2, h) ||
          !isDigit(s[3]) || !readNumber(s.substr(3, 2), 2, m) || h > 23 || m > 59)
        return 0;
      return makeTime(h, m);
    }
    case 8:
      return readLongTime(s, t) ? t : 0;
    case 10:
    case 11:
      return readAmPmTime(s, t) ? t : 0;
    case 13: {
      int h = 0, m = 0;
      if (!isDigit(s[0]) || !isDigit(s[1]) || !isDigit(s[3]) || !isDigit(s[4]) ||
          !readNumber(s.substr(0, 2), 2, h) || !readNumber(s.substr(3, 2), 2, m))
        return 0;
      std::string_view marker = s.substr(9, 4);
      if (marker == "p.m." || marker == "P.M.") {
        if (h != 12) h += 12;
      } else if (marker == "a.m." || marker == "A.M.") {
        if (h == 12) h = 0;
      }
      if (h > 23 || m > 59) return 0;
      return makeTime(h, m);
    }
    default:
      W("HH_MM", "Proceso",
        "Longitud de Hora desconocida = " + std::string(s) + " Len = " + lengthText(s.size()), 0);
      return 0;
  }
}

String<30> DD_MM_AAAA_HH_MM(std::string_view text) {
  std::string_view s = lookedAt(text, 29);
  // Each part runs to its separator; a missing separator leaves the rest empty.
  auto take = [](std::string_view& from, char sep) {
    std::size_t p = from.find(sep);
    std::string_view part = from.substr(0, p);
    from = p == std::string_view::npos ? std::string_view{} : from.substr(p + 1);
    return part;
  };
  std::string_view rest = s;
  std::string_view dayPart = take(rest, '/');
  std::string_view monthPart = take(rest, '/');
  std::string_view yearPart = take(rest, ' ');
  std::string_view hourPart = take(rest, ':');
  std::string_view minutePart = rest.substr(0, 2);
  take(rest, ' ');
  std::string_view marker = rest.substr(0, 4);

  int day = numberOrZero(dayPart, 2);
  int month = numberOrZero(monthPart, 2);
  int year = numberOrZero(yearPart.substr(0, 4), 4);
  int hours = numberOrZero(hourPart, 2);
  int minutes = numberOrZero(minutePart, 2);
  if (year < 100) year += 2000;
  // Only the upper-case markers turn the hours to a 24-hour clock; 0 and 13 on are no AM/PM hours.
  if (marker == "A.M." && hours == 12) hours = 0;
  if (marker == "P.M." && hours >= 1 && hours <= 11) hours += 12;
  return String<30>(twoDigits(day) + "/" + twoDigits(month) + "/" + fourDigits(year) + " " +
                    twoDigits(hours) + ":" + twoDigits(minutes));
}

String<30> MM_DD_AAAA_HH_MM(std::string_view text) {
  std::string_view s = trim(text);
  char sep = monthFirstSeparator(s);
  std::string_view ms, rest, ds, ys, timePart;
  if (!splitAt(s, sep, ms, rest)) {
    ms = s;
    rest = {};
  }
  if (!splitAt(rest, sep, ds, ys)) {
    std::size_t blank = rest.find(' ');
    ds = rest.substr(0, blank);
    ys = {};
    timePart = blank == std::string_view::npos ? std::string_view{} : rest.substr(blank + 1);
  } else {
    std::size_t end = ys.find_first_of(" -");
    timePart = end == std::string_view::npos ? std::string_view{} : ys.substr(end + 1);
    ys = ys.substr(0, end);
  }
  int month = numberOrZero(ms, 2);
  int day = numberOrZero(ds, 2);
  int year = numberOrZero(ys, 4);
  if (year == 0) year = YEAR(TODAY());
  if (year < 100) year += 2000;
  return String<30>(twoDigits(day) + "/" + twoDigits(month) + "/" + fourDigits(year) + " " +
                    std::string(timePart.substr(0, 10)));
}

Date exportDate(std::string_view text, bool monthFirst, DateFault& fault) {
  Date d = monthFirst ? monthFirstDate(text, fault) : dayFirstDate(text, fault);
  return inExportRange(d, fault);
}

Date exportDateTime(std::string_view text, bool monthFirst, bool keepSeconds, Time& time, DateFault& fault) {
  std::string_view s = lookedAt(text, 29);
  time = 0;
  fault = DateFault::None;
  if (s.empty()) {
    fault = DateFault::Empty;
    return 0;
  }
  Date d = 0;
  std::string_view rest;
  if (monthFirst) {
    d = monthFirstParts(s, rest);
  } else {
    // Day and month before each "/", the year's first four characters up to the blank.
    std::string_view ds, ms, tail;
    if (splitAt(s, '/', ds, tail) && splitAt(tail, '/', ms, tail)) {
      std::size_t blank = tail.find(' ');
      std::string_view ys = tail.substr(0, blank).substr(0, 4);
      if (blank != std::string_view::npos) rest = tail.substr(blank + 1);
      int day = 0, month = 0, year = 0;
      if (readNumber(ds, 2, day) && readNumber(ms, 2, month) && (ys.empty() || readNumber(ys, 4, year))) {
        if (year < 100) year += 2000;
        d = dateOrZero(day, month, year);
      }
    }
  }
  if (d == 0) fault = DateFault::Invalid;
  d = inExportRange(d, fault);
  time = clockTime(rest, keepSeconds);
  return d;
}

}  // namespace tq
