// Exact decimal arithmetic for money, hours and minutes: never binary floating point.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace tq {

// 128-bit integers are a compiler extension; the marker keeps -Wpedantic quiet.
__extension__ typedef __int128 Int128;
__extension__ typedef unsigned __int128 UInt128;

// An intermediate decimal value: a signed 128-bit count of 10^-Dec::scale units.
// + - * / are exact to `scale` decimals; * and / round half away from zero at `scale` decimals.
// Division by zero gives 0 (the program never divides by a zero it has not tested for).
class Dec {
 public:
  static constexpr int scale = 9;
  constexpr Dec() = default;
  Dec(std::int64_t whole);                                   // NOLINT
  Dec(int whole) : Dec(static_cast<std::int64_t>(whole)) {}  // NOLINT
  static Dec fromUnits(Int128 units);                        // units of 10^-scale
  // Parses "-12.345", " 7 ", "1,234.5" (groups ignored); anything else gives 0 and ok=false.
  static Dec parse(std::string_view text, bool* ok = nullptr);
  static Dec fromDouble(double v);  // rounded at `scale` decimals

  Int128 units() const { return u_; }
  // Rounded half away from zero to `places` decimals.
  Dec round(int places) const;
  // Truncated toward zero to a whole number.
  std::int64_t toInt() const;
  // Rounded half away from zero to a whole number.
  std::int64_t roundToInt() const;
  double toDouble() const;
  // Plain text: "-12.5" (no trailing zeros, no group separators); `places` >= 0 fixes the decimals.
  std::string str(int places = -1) const;

  friend Dec operator+(Dec a, Dec b);
  friend Dec operator-(Dec a, Dec b);
  friend Dec operator*(Dec a, Dec b);
  friend Dec operator/(Dec a, Dec b);
  Dec operator-() const;
  Dec& operator+=(Dec b) { return *this = *this + b; }
  Dec& operator-=(Dec b) { return *this = *this - b; }
  Dec& operator*=(Dec b) { return *this = *this * b; }
  Dec& operator/=(Dec b) { return *this = *this / b; }
  friend bool operator==(Dec a, Dec b) { return a.u_ == b.u_; }
  friend auto operator<=>(Dec a, Dec b) { return a.u_ <=> b.u_; }

 private:
  Int128 u_ = 0;
};

// DECIMAL(D,P): D digits, P of them after the point. Assignment rounds half away from zero at P
// decimals; a value with more than D digits keeps its low D digits and its sign, which is what a
// packed field of D digits can hold.
template <int D, int P>
class Decimal {
  static_assert(D >= 1 && D <= 18 && P >= 0 && P <= D && P <= Dec::scale);

 public:
  static constexpr int digits = D;
  static constexpr int places = P;
  Decimal() = default;
  Decimal(Dec v) { assign(v); }                // NOLINT
  Decimal(std::int64_t v) { assign(Dec(v)); }  // NOLINT
  Decimal(int v) { assign(Dec(v)); }           // NOLINT
  Decimal& operator=(Dec v) {
    assign(v);
    return *this;
  }
  Decimal& operator=(std::int64_t v) {
    assign(Dec(v));
    return *this;
  }
  Decimal& operator=(int v) {
    assign(Dec(v));
    return *this;
  }
  operator Dec() const { return Dec::fromUnits(static_cast<Int128>(raw_) * pow10(Dec::scale - P)); }  // NOLINT
  // The value as a count of 10^-P units (what the packed form stores).
  std::int64_t raw() const { return raw_; }
  void setRaw(std::int64_t r) { raw_ = wrap(r); }
  Dec value() const { return *this; }
  std::int64_t toInt() const { return value().toInt(); }

 private:
  static constexpr Int128 pow10(int n) {
    Int128 r = 1;
    for (int i = 0; i < n; ++i) r *= 10;
    return r;
  }
  static std::int64_t wrap(Int128 r) {
    Int128 m = pow10(D);
    return static_cast<std::int64_t>(r % m);  // % keeps the sign
  }
  void assign(Dec v) { raw_ = wrap(v.round(P).units() / pow10(Dec::scale - P)); }
  std::int64_t raw_ = 0;
};

}  // namespace tq
