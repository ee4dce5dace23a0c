/*
 * Cuts, pads, aligns, searches and converts text without keeping any state: text comes in as views
 * and string results are new copies. Small trimming and fitting helpers do the work behind the
 * alignment functions, and for them a blank is the space character alone, so tabs and zero bytes
 * count as text. Case mapping is left to text.h and number parsing to Dec.
 */
#include "runtime/core/strfun.h"

#include "runtime/core/text.h"

namespace tq {
namespace {
std::string_view trimLeft(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return s;
}
std::string_view trimRight(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}
std::string fit(std::string s, std::size_t n) {
  s.resize(n, ' ');
  return s;
}
}  // namespace

std::string CLIP(std::string_view s) { return std::string(trimRight(s)); }

std::string LEFT(std::string_view s) { return LEFT(s, s.size()); }
std::string LEFT(std::string_view s, std::size_t n) { return fit(std::string(trimLeft(s)), n); }

std::string RIGHT(std::string_view s) { return RIGHT(s, s.size()); }
std::string RIGHT(std::string_view s, std::size_t n) {
  // Only trailing blanks go; leading ones belong to the text, so " a  " becomes "   a".
  std::string_view t = trimRight(s);
  // Too long: the text keeps its left part, as a cut does everywhere else.
  if (t.size() >= n) return std::string(t.substr(0, n));
  return std::string(n - t.size(), ' ') + std::string(t);
}

std::string CENTER(std::string_view s, std::size_t n) {
  std::string_view t = trimRight(trimLeft(s));
  if (t.size() >= n) return std::string(t.substr(0, n));
  // An odd blank goes to the right: "ab" centred in 5 has left = 1 and gives " ab  ".
  std::size_t left = (n - t.size()) / 2;
  return fit(std::string(left, ' ') + std::string(t), n);
}

std::string SUB(std::string_view s, long start, long length) {
  if (length <= 0) return {};
  // Work in a wide type so that start + length never overflows.
  Int128 from = start < 1 ? 1 : start;
  // Uses start as given, not the raised one, so positions before 1 use up length: start -1 with
  // length 4 returns the first two characters.
  Int128 to = static_cast<Int128>(start) + length;  // one past the last position
  Int128 size = static_cast<Int128>(s.size());
  if (to > size + 1) to = size + 1;
  if (from >= to) return {};
  return std::string(s.substr(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(to - from)));
}

std::string UPPER(std::string_view s) { return upper(s); }
std::string LOWER(std::string_view s) { return lower(s); }

std::string ALL(std::string_view s, std::size_t n) {
  // Without this the loop below would append nothing and never end.
  if (s.empty()) return std::string(n, ' ');
  std::string r;
  r.reserve(n);
  while (r.size() < n) r.append(s.substr(0, n - r.size()));
  return r;
}

std::size_t LEN(std::string_view s) { return s.size(); }

std::size_t INSTRING(std::string_view sub, std::string_view s, long step, long start) {
  // The size test also keeps the unsigned subtraction below from wrapping.
  if (sub.empty() || sub.size() > s.size()) return 0;
  // Wide arithmetic: start and step may be anything a caller passes.
  Int128 last = static_cast<Int128>(s.size() - sub.size()) + 1;  // last position that fits
  Int128 st = step == 0 ? 1 : step;
  Int128 p = start;
  if (st > 0) {
    // Start -4 with step 3 moves by 6 to 2, staying on the sequence -4, -1, 2.
    if (p < 1) p += ((1 - p) + st - 1) / st * st;  // first position of the sequence >= 1
    for (; p <= last; p += st)
      if (s.compare(static_cast<std::size_t>(p - 1), sub.size(), sub) == 0)
        return static_cast<std::size_t>(p);
  } else {
    // Start 10 with step -3 and last 5 moves down by 6 to 4, passing over 7.
    if (p > last) p -= ((p - last) + (-st) - 1) / (-st) * (-st);
    for (; p >= 1; p += st)
      if (s.compare(static_cast<std::size_t>(p - 1), sub.size(), sub) == 0)
        return static_cast<std::size_t>(p);
  }
  return 0;
}

bool NUMERIC(std::string_view s) {
  std::string_view t = trimRight(trimLeft(s));
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
  bool digits = false, point = false;
  for (; i < t.size(); ++i) {
    if (t[i] >= '0' && t[i] <= '9') digits = true;
    else if (t[i] == '.' && !point) point = true;
    else return false;
  }
  // A lone sign, a lone point or a blank text has no digit and is refused; "5." and ".5" pass.
  return digits;
}

std::string CHR(int code) {
  if (code < 0 || code > 255) return {};
  return std::string(1, static_cast<char>(code));
}

// The unsigned cast keeps bytes from 0x80 up in 128..255 where char is signed.
int VAL(std::string_view s) { return s.empty() ? 0 : static_cast<unsigned char>(s[0]); }

std::int64_t toInt(std::string_view s) {
  bool ok = false;
  Dec d = Dec::parse(s, &ok);
  return ok ? d.toInt() : 0;
}

std::string toText(std::int64_t v) { return std::to_string(v); }

}  // namespace tq
