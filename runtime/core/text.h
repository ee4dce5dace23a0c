// Text is Windows-1252 bytes, one byte a character. Trailing blanks never matter in a comparison.
#pragma once
#include <compare>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace tq {

// Upper and lower case over the whole Windows-1252 alphabet (accented letters included).
char upper1252(char c);
char lower1252(char c);
std::string upper(std::string_view s);
std::string lower(std::string_view s);

// Comparison that ignores trailing blanks (the shorter text reads as blank-padded).
int compareText(std::string_view a, std::string_view b);
// The same, without regard to letter case (over Windows-1252).
int compareNoCase(std::string_view a, std::string_view b);
inline bool sameText(std::string_view a, std::string_view b) { return compareText(a, b) == 0; }

// Conversions at the edges: Qt, SQLite text columns, terminals.
std::string toUtf8(std::string_view cp1252);
std::string fromUtf8(std::string_view utf8);  // characters outside 1252 become '?'

// STRING(N): exactly N bytes, blank-padded, cut on assignment.
template <std::size_t N>
class String {
 public:
  static constexpr std::size_t capacity = N;
  String() { std::memset(b_, ' ', N); }
  String(std::string_view s) { assign(s); }  // NOLINT: assignment from text is the point
  String(const char* s) { assign(s); }       // NOLINT
  template <std::size_t M>
  String(const String<M>& o) { assign(o.view()); }  // NOLINT
  String& operator=(std::string_view s) {
    assign(s);
    return *this;
  }
  String& operator=(const char* s) {
    assign(s);
    return *this;
  }
  template <std::size_t M>
  String& operator=(const String<M>& o) {
    assign(o.view());
    return *this;
  }
  void assign(std::string_view s) {
    std::size_t n = s.size() < N ? s.size() : N;
    if (n) std::memmove(b_, s.data(), n);  // an empty view may have no data
    std::memset(b_ + n, ' ', N - n);
  }
  void clear() { std::memset(b_, ' ', N); }
  std::string_view view() const { return {b_, N}; }
  std::string str() const { return std::string(b_, N); }
  // Without trailing blanks.
  std::string clip() const {
    std::size_t n = N;
    while (n > 0 && b_[n - 1] == ' ') --n;
    return std::string(b_, n);
  }
  bool blank() const {
    for (std::size_t i = 0; i < N; ++i)
      if (b_[i] != ' ') return false;
    return true;
  }
  operator std::string_view() const { return view(); }  // NOLINT
  char* data() { return b_; }
  const char* data() const { return b_; }
  // 0-based byte access.
  char& operator[](std::size_t i) { return b_[i]; }
  char operator[](std::size_t i) const { return b_[i]; }
  friend bool operator==(const String& a, std::string_view b) { return compareText(a.view(), b) == 0; }
  friend std::strong_ordering operator<=>(const String& a, std::string_view b) {
    return compareText(a.view(), b) <=> 0;
  }
  // Literals and other widths need their own overloads, or the conversions make them ambiguous.
  friend bool operator==(const String& a, const char* b) { return compareText(a.view(), b) == 0; }
  friend std::strong_ordering operator<=>(const String& a, const char* b) {
    return compareText(a.view(), b) <=> 0;
  }
  template <std::size_t M>
  friend bool operator==(const String& a, const String<M>& b) { return compareText(a.view(), b.view()) == 0; }
  template <std::size_t M>
  friend std::strong_ordering operator<=>(const String& a, const String<M>& b) {
    return compareText(a.view(), b.view()) <=> 0;
  }

 private:
  char b_[N];
};

// CSTRING(N): up to N-1 bytes followed by a zero byte; no padding.
template <std::size_t N>
class CString {
  static_assert(N >= 1);

 public:
  static constexpr std::size_t capacity = N;
  CString() { std::memset(b_, 0, N); }
  CString(std::string_view s) { assign(s); }  // NOLINT
  CString(const char* s) { assign(s); }       // NOLINT
  CString& operator=(std::string_view s) {
    assign(s);
    return *this;
  }
  CString& operator=(const char* s) {
    assign(s);
    return *this;
  }
  void assign(std::string_view s) {
    std::size_t n = s.size() < N - 1 ? s.size() : N - 1;
    // A zero byte inside the text ends it, as it would on disk.
    const void* z = n ? std::memchr(s.data(), 0, n) : nullptr;
    if (z) n = static_cast<std::size_t>(static_cast<const char*>(z) - s.data());
    if (n) std::memmove(b_, s.data(), n);
    std::memset(b_ + n, 0, N - n);
  }
  void clear() { std::memset(b_, 0, N); }
  std::string_view view() const { return {b_, std::strlen(b_)}; }
  std::string str() const { return std::string(view()); }
  std::string clip() const {
    std::string_view v = view();
    while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
    return std::string(v);
  }
  bool blank() const { return clip().empty(); }
  operator std::string_view() const { return view(); }  // NOLINT
  char* data() { return b_; }
  const char* data() const { return b_; }
  friend bool operator==(const CString& a, std::string_view b) { return compareText(a.view(), b) == 0; }
  friend std::strong_ordering operator<=>(const CString& a, std::string_view b) {
    return compareText(a.view(), b) <=> 0;
  }

 private:
  char b_[N];
};

}  // namespace tq
