// Display pictures: formatting values for the screen and reading back what a user typed.
//   @Sn        text of n characters
//   @Nn[.d]    number; '-' after the letter allows a minus sign, '$' a currency sign; '_' before
//              the width means no grouping, '_' after it groups with a blank; final 'B' blank for 0
//   @P...P     pattern: '#' digit with leading zeros, '<' digit whose leading zeros show as blanks
//   @D1 @D5 @D6 @D6. @D10 @D12 @D17   dates;   @T1 @T01 @T2 @T4 @T6 @T8   times; 'B' blank for 0
// Upper and lower case mean the same. The machine's formats (@D17, @T8) are settings (core/machine.h).
#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "runtime/core/decimal.h"

namespace tq {

class Picture {
 public:
  enum class Kind { String, Number, Pattern, Date, Time, Invalid };
  // Parses a picture; a text that is no picture gives Kind::Invalid, which formats as @S of the value.
  static Picture parse(std::string_view pic);
  Kind kind() const;
  // The width of the formatted text.
  int width() const;

  std::string format(Dec value) const;          // @N, @P, @D (day number), @T (time value)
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
