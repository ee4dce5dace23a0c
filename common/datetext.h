// The date and time texts of the clock exports, lists, reports and totals.
// No state, no files: safe on any thread. Every function takes any text without failing.
#pragma once
#include <string>
#include <string_view>

#include "runtime/core/text.h"
#include "runtime/core/types.h"

namespace tq {

// HH:MM of a time value on a 24-hour clock, hours zero-filled, seconds dropped; five blanks for 0
// (and for a negative value, which is no time of day). Durations of 24 to 99 hours show their
// whole hours ("27:30"); from 100 hours on the text does not fit and reads "##:##".
String<5> EDITTIME(Time t);

// Adds the hours and minutes of t to the two counters and carries whole hours out of the minutes.
void ACUMULATIEMPO(Time t, LONG& hours, LONG& minutes);

// "1DOMINGO" .. "7SABADO" by d mod 7 (0 Sunday); as long as the word.
std::string DIASEM(LONG d);

// Position of `date` in the 31 days from `first` (00 outside them), its day of month, and the
// weekday's two letters: "0303LU".
String<6> POSEN31DIASDESDEFECINI(Date first, Date date);

// Double quotes become blanks, then the text is left-aligned; same length as the argument.
std::string QUITACOMILLAS(std::string_view text);

// dd/mm/yyyy, dd/mm/yy or mm/dd (current year) to a day number; 0 when unreadable.
// A length it does not know is logged and shown.
Date DD_MM_AAAA(std::string_view text);
// Month first, "/" or "-" between the parts, optional year (current year), time behind ignored.
Date MM_DD_AAAA(std::string_view text);
// hh:mm, hh:mm:ss, h:mm:ss AM/PM, hh:mm:ss a.m./p.m. to a time value; 0 when unreadable.
// A length it does not know is logged.
Time HH_MM(std::string_view text);
// Day-first date-time text with an upper-case A.M./P.M. marker to "dd/mm/yyyy hh:mm" (24 h).
String<30> DD_MM_AAAA_HH_MM(std::string_view text);
// Month-first date-time text to "dd/mm/yyyy " followed by the first ten characters of the time.
String<30> MM_DD_AAAA_HH_MM(std::string_view text);

// ---- the exports' own reading ------------------------------------------------------------
// The attendance run reads the clock exports with these: no log line, no box (the run reports
// each line itself), years outside 1900-2099 unreadable, and 12-hour markers in any letter case.

enum class DateFault { None,
                       Empty,
                       Length,
                       Invalid };

// A date text as DD_MM_AAAA (day first) or MM_DD_AAAA (month first) reads it.
Date exportDate(std::string_view text, bool monthFirst, DateFault& fault);

// A punch's date-and-time text in one scan: the date as the date-time functions split it (day
// first with "/", month first with "/" or "-"), then h:mm, optional :ss and an optional marker
// (a.m., p.m., AM, PM in any letter case). `time` is 0 when the text has no time of day or an
// unreadable one; seconds are kept only with keepSeconds.
Date exportDateTime(std::string_view text, bool monthFirst, bool keepSeconds, Time& time, DateFault& fault);

}  // namespace tq
