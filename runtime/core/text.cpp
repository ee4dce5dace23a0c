/*
 * Converts and compares Windows-1252 text with the help of two 256-entry case tables built at
 * compile time. A case change is one lookup per byte, and both comparisons share one loop that
 * differs only in the mapping applied to each byte. toUtf8 expands each byte into one to three
 * UTF-8 bytes; fromUtf8 validates each sequence and turns whatever it cannot represent into '?'.
 * Nothing here keeps state between calls.
 */
#include "runtime/core/text.h"

#include <array>
#include <cstdint>

#include "runtime/core/literal.h"

namespace tq {
namespace {

using Table = std::array<unsigned char, 256>;

// Starts as the identity, so digits, signs and caseless letters map to themselves; the later steps
// overwrite the bytes that have a capital.
constexpr Table makeUpper() {
  Table t{};
  for (int i = 0; i < 256; ++i) t[i] = static_cast<unsigned char>(i);
  for (int c = 'a'; c <= 'z'; ++c) t[c] = static_cast<unsigned char>(c - 32);
  // à..þ map to À..Þ, except ÷ (0xF7); ß (0xDF) and µ (0xB5) have no capital in 1252.
  for (int c = 0xE0; c <= 0xFE; ++c)
    if (c != 0xF7) t[c] = static_cast<unsigned char>(c - 0x20);
  // These four pairs do not lie 0x20 apart, so the loop above cannot cover them.
  t[0xFF] = 0x9F;  // ÿ -> Ÿ
  t[0x9A] = 0x8A;  // š -> Š
  t[0x9C] = 0x8C;  // œ -> Œ
  t[0x9E] = 0x8E;  // ž -> Ž
  return t;
}

constexpr Table makeLower() {
  Table t{};
  for (int i = 0; i < 256; ++i) t[i] = static_cast<unsigned char>(i);
  for (int c = 'A'; c <= 'Z'; ++c) t[c] = static_cast<unsigned char>(c + 32);
  for (int c = 0xC0; c <= 0xDE; ++c)
    if (c != 0xD7) t[c] = static_cast<unsigned char>(c + 0x20);
  t[0x9F] = 0xFF;
  t[0x8A] = 0x9A;
  t[0x8C] = 0x9C;
  t[0x8E] = 0x9E;
  return t;
}

constexpr Table kUpper = makeUpper();
constexpr Table kLower = makeLower();

// char may be signed: without this, 0xE9 would index a table at -23 and sort below 'A'.
unsigned char ub(char c) { return static_cast<unsigned char>(c); }

// Past the end of the shorter text the loop reads blanks, so "AB" equals "AB  ", yet "AB" is
// greater than "AB" plus a tab, as blank (0x20) exceeds 0x09.
template <class Map>
int compareWith(std::string_view a, std::string_view b, Map map) {
  std::size_t n = a.size() > b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char x = map(i < a.size() ? ub(a[i]) : ub(' '));
    unsigned char y = map(i < b.size() ? ub(b[i]) : ub(' '));
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

// Writes at most three bytes, so cp must stay below 0x10000. U+20AC becomes E2 82 AC.
void putUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

char to1252(std::uint32_t cp) {
  int b = text_detail::byte1252(cp);
  return b < 0 ? '?' : static_cast<char>(b);
}

}  // namespace

char upper1252(char c) { return static_cast<char>(kUpper[ub(c)]); }
char lower1252(char c) { return static_cast<char>(kLower[ub(c)]); }

std::string upper(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = upper1252(c);
  return r;
}

std::string lower(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = lower1252(c);
  return r;
}

int compareText(std::string_view a, std::string_view b) {
  return compareWith(a, b, [](unsigned char c) { return c; });
}

int compareNoCase(std::string_view a, std::string_view b) {
  return compareWith(a, b, [](unsigned char c) { return kUpper[c]; });
}

std::string toUtf8(std::string_view cp1252) {
  std::string out;
  out.reserve(cp1252.size() + cp1252.size() / 2);
  for (char ch : cp1252) {
    unsigned char c = ub(ch);
    putUtf8(out, c >= 0x80 && c <= 0x9F ? text_detail::kHigh1252[c - 0x80] : c);
  }
  return out;
}

std::string fromUtf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    unsigned char c = ub(s[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    // Sequence length from the lead byte; 0 marks a stray continuation byte, or 0xC0 and 0xC1,
    // which could only start overlong forms. Bytes above 0xF4 first come out as 3 and are set to 0
    // below.
    int len = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0            ? 3
                                       : c >= 0xC2 && c <= 0xDF ? 2
                                                                : 0;
    if (c > 0xF4) len = 0;
    std::uint32_t cp = len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F)
                                                        : (c & 0x07);
    bool good = len > 0 && i + static_cast<std::size_t>(len) <= s.size();
    for (int k = 1; good && k < len; ++k) {
      unsigned char cc = ub(s[i + static_cast<std::size_t>(k)]);
      if ((cc & 0xC0) != 0x80) good = false;
      else cp = (cp << 6) | (cc & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are no characters.
    if (good && ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
                 (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))))
      good = false;
    if (!good) {
      out += '?';
      ++i;  // resynchronise on the next byte
      continue;
    }
    out += to1252(cp);
    i += static_cast<std::size_t>(len);
  }
  return out;
}

}  // namespace tq
