// Display pictures: formatting values for the screen and reading back what a user typed.
//   @Sn        text of n characters (cut or blank-padded)
//   @Nn[.d]    number right-aligned in n positions, thousands grouped with ','; '-' after the
//              letter allows typing a minus sign, '$' a currency sign ("-$12.50"); '_' before
//              the width means no grouping, '_' after it groups with a blank; final 'B' blank
//              for a value that rounds to 0. A negative value always shows its minus, with or
//              without '-'; reading one back under a picture without '-' keeps the value but
//              reports ok=false.
//   @P...P     pattern: '#' digit with leading zeros, '<' digit whose leading zeros show as
//              blanks, any other character as is; the pattern ends at its last P ("@pPage <<<#p").
//              The value is rounded to a whole number and shown without sign.
//   @D1 mm/dd/yy  @D2 mm/dd/yyyy  @D5 dd/mm/yy  @D6 dd/mm/yyyy  @D10 yyyy/mm/dd  @D12 yyyymmdd
//   @D13..16 month and year only  @D17 the machine's short date. Day and month are zero-filled.
//              A separator after the number replaces '/': '.', '-', ',' or '_' (blank).
//   @T1 h:mm  @T2 hmm  @T3 h:mmXM  @T4 h:mm:ss  @T5 hmmss  @T6 h:mm:ssXM (AM/PM)
//              @T7 the machine's short time, @T8 its long time. In @T1..@T6 a one-digit hour is
//              padded with a BLANK (" 9:05"); a 0 before the number zero-fills it (@T01 "09:05").
//              Hours past 24 are shown for durations ("30:15").
// Date 0 and time 0 (none) show blank with or without 'B'; a value a picture cannot show (too
// many digits for the width, a negative or out-of-calendar date or time) shows '#' over the
// whole width. Every result of a valid picture is exactly width() characters (a shorter text of
// the machine's formats, "4/7/2026" for d/m/yyyy, is right-aligned in it).
// Reading back: dates typed in the picture's order with any of / . - , or blank between the
// parts ("4/7/26"), or as digits only ("040726", "04072026"); a two-digit year falls in the
// hundred years from MachineFormats::yearWindowStart. Times as h, h:mm, h:mm:ss, hmm, with an
// optional AM/PM marker ("8:15:30 PM", "12:30 p.m."). Numbers with groups, sign and currency.
// An empty text reads as 0 with ok=true under every picture.
// Upper and lower case mean the same. The machine's formats (@D17, @T7, @T8) are settings (core/machine.h).
#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "runtime/core/decimal.h"

namespace tq {

class Picture {
 public:
  enum class Kind { String,
                    Number,
                    Pattern,
                    Date,
                    Time,
                    Invalid };
  // Parses a picture; a text that is no picture gives Kind::Invalid, which formats as @S of the value.
  static Picture parse(std::string_view pic);
  Kind kind() const;
  // The width of the formatted text.
  int width() const;

  std::string format(Dec value) const;              // @N, @P, @D (day number), @T (time value)
  std::string format(std::string_view text) const;  // @S; other kinds read the text as a number
  // Reads back what a user typed; ok=false when the text does not fit the picture.
  Dec deformat(std::string_view text, bool* ok = nullptr) const;

  // Implementation detail, public so the parser in picture.cpp can fill it.
  struct Spec;
  std::shared_ptr<const Spec> spec;
};

// FORMAT(value, picture) and DEFORMAT(text, picture); pictures are parsed once and cached.
std::string FORMAT(Dec value, std::string_view pic);
std::string FORMAT(std::string_view text, std::string_view pic);
Dec DEFORMAT(std::string_view text, std::string_view pic);

}  // namespace tq
