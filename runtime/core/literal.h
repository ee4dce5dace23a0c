// "Año de cálculo"_t: a text written in UTF-8 as it is shown, turned into Windows-1252 bytes by
// the compiler. A character that Windows-1252 cannot hold does not compile.
#pragma once
#include <cstddef>
#include <cstdint>

namespace tq {
namespace text_detail {

// Unicode code points of 0x80..0x9F. The five bytes 1252 leaves undefined stand for the C1
// controls of the same value, so every byte survives a round trip.
inline constexpr std::uint16_t kHigh1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Never defined: reaching one while the compiler converts a literal is the compile error, and
// its name is what the error shows.
void text_is_not_valid_utf8();
void character_not_in_windows_1252();

// The byte for a code point, or -1.
constexpr int byte1252(std::uint32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
  for (int i = 0; i < 32; ++i)
    if (kHigh1252[i] == cp) return 0x80 + i;
  return -1;
}

// Walks UTF-8 text; `put` receives each byte. Returns the number of bytes.
template <class Put>
constexpr std::size_t convert(const char* s, std::size_t n, Put put) {
  std::size_t out = 0;
  for (std::size_t i = 0; i < n;) {
    auto c = static_cast<unsigned char>(s[i]);
    std::size_t len = c < 0x80                 ? 1
                      : c >= 0xC2 && c <= 0xDF ? 2
                      : c >= 0xE0 && c <= 0xEF ? 3
                      : c >= 0xF0 && c <= 0xF4 ? 4
                                               : 0;
    if (len == 0 || i + len > n) text_is_not_valid_utf8();
    constexpr unsigned kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    std::uint32_t cp = c & kLeadBits[len];
    for (std::size_t k = 1; k < len; ++k) {
      auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) text_is_not_valid_utf8();
      cp = (cp << 6) | (cc & 0x3Fu);
    }
    if ((len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000)) text_is_not_valid_utf8();
    int b = byte1252(cp);
    if (b < 0) character_not_in_windows_1252();
    put(out++, static_cast<char>(b));
    i += len;
  }
  return out;
}

template <std::size_t N>
struct Utf8 {
  char s[N]{};
  consteval Utf8(const char (&in)[N]) {  // NOLINT: built from the literal itself
    for (std::size_t i = 0; i < N; ++i) s[i] = in[i];
  }
  consteval std::size_t size1252() const {
    return convert(s, N - 1, [](std::size_t, char) {});
  }
};

template <std::size_t M>
struct Bytes {
  char s[M]{};
};

template <Utf8 U>
consteval auto encode() {
  Bytes<U.size1252() + 1> b;
  convert(U.s, sizeof U.s - 1, [&b](std::size_t i, char c) { b.s[i] = c; });
  return b;
}

template <Utf8 U>
inline constexpr auto kText = encode<U>();

static_assert(sizeof("\u00E1") == 3, "the compiler must keep literals in UTF-8 (-fexec-charset)");

}  // namespace text_detail

inline namespace text_literals {

// An array of the Windows-1252 bytes with a zero byte after them, like a string literal.
template <text_detail::Utf8 U>
consteval const auto& operator""_t() {
  return text_detail::kText<U>.s;
}

}  // namespace text_literals
}  // namespace tq
