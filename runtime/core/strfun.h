// The string functions of the program. Positions are 1-based, as the program writes them.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/core/decimal.h"

namespace tq {

std::string CLIP(std::string_view s);                 // without trailing blanks
std::string LEFT(std::string_view s);                 // leading blanks moved to the end, same length
std::string LEFT(std::string_view s, std::size_t n);  // the same, cut or padded to n
std::string RIGHT(std::string_view s);                // trailing blanks moved to the front
std::string RIGHT(std::string_view s, std::size_t n);
std::string CENTER(std::string_view s, std::size_t n);
std::string SUB(std::string_view s, long start, long length);  // out-of-range parts are empty
std::string UPPER(std::string_view s);
std::string LOWER(std::string_view s);
std::string ALL(std::string_view s, std::size_t n);  // s repeated to n bytes
std::size_t LEN(std::string_view s);
// First position >= start where sub occurs, trying positions start, start+step, ...; 0 if none.
std::size_t INSTRING(std::string_view sub, std::string_view s, long step = 1, long start = 1);
// True when the text (blanks around it ignored) is a number: sign, digits, one point.
bool NUMERIC(std::string_view s);
std::string CHR(int code);
int VAL(std::string_view s);  // code of the first byte, 0 for empty
// Whole numbers to text and back; text that is no number gives 0.
std::int64_t toInt(std::string_view s);
std::string toText(std::int64_t v);

}  // namespace tq
