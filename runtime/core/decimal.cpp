/*
 * Implements decimal arithmetic on a signed 128-bit count of billionths. Text, doubles and whole
 * numbers are turned into such units, and results beyond the range stop at its ends instead of
 * wrapping. Multiplication and division first try 128 bits and go through the 256-bit helpers only
 * when the intermediate product does not fit. Both round halves away from zero, as round does.
 */
#include "runtime/core/decimal.h"

#include <cmath>
#include <cstdint>

namespace tq {
namespace {

using i128 = Int128;
using u128 = UInt128;

// The range is symmetric: -2^127 is left out, so negating a value cannot overflow.
constexpr u128 kMaxU = (~static_cast<u128>(0)) >> 1;  // 2^127 - 1
constexpr i128 kMax = static_cast<i128>(kMaxU);
constexpr std::int64_t kScale = 1000000000;  // 10^Dec::scale

constexpr u128 pow10u(int n) {
  u128 r = 1;
  for (int i = 0; i < n; ++i) r *= 10;
  return r;
}

// Adds 1 before negating and again after, because the most negative 128-bit number has no positive
// counterpart.
u128 mag(i128 v) { return v < 0 ? static_cast<u128>(-(v + 1)) + 1 : static_cast<u128>(v); }

// A magnitude and a sign back to units; magnitudes past the range saturate.
i128 signedOf(u128 m, bool neg) {
  if (m > kMaxU) m = kMaxU;
  i128 v = static_cast<i128>(m);
  return neg ? -v : v;
}

// 256-bit unsigned as four 64-bit limbs, least significant first.
struct U256 {
  std::uint64_t w[4] = {0, 0, 0, 0};
};

U256 mul128(u128 a, u128 b) {
  std::uint64_t x[2] = {static_cast<std::uint64_t>(a), static_cast<std::uint64_t>(a >> 64)};
  std::uint64_t y[2] = {static_cast<std::uint64_t>(b), static_cast<std::uint64_t>(b >> 64)};
  U256 r;
  for (int i = 0; i < 2; ++i) {
    u128 carry = 0;
    for (int j = 0; j < 2; ++j) {
      // Cannot overflow: the largest product plus two full 64-bit limbs is exactly 2^128 - 1.
      u128 t = static_cast<u128>(x[i]) * y[j] + r.w[i + j] + carry;
      r.w[i + j] = static_cast<std::uint64_t>(t);
      carry = t >> 64;
    }
    r.w[i + 2] = static_cast<std::uint64_t>(carry);
  }
  return r;
}

bool fits128(const U256& v) { return v.w[2] == 0 && v.w[3] == 0; }
u128 low128(const U256& v) { return (static_cast<u128>(v.w[1]) << 64) | v.w[0]; }

// v / d and v % d for a 64-bit divisor.
U256 divSmall(const U256& v, std::uint64_t d, std::uint64_t* rem) {
  U256 q;
  u128 r = 0;
  for (int i = 3; i >= 0; --i) {
    // The remainder is below d and so fits 64 bits; shifted up it leaves room for the next limb,
    // and each partial quotient fits one limb.
    u128 cur = (r << 64) | v.w[i];
    q.w[i] = static_cast<std::uint64_t>(cur / d);
    r = cur % d;
  }
  *rem = static_cast<std::uint64_t>(r);
  return q;
}

// v / d and v % d for a divisor below 2^127, bit by bit.
U256 divWide(const U256& v, u128 d, u128* rem) {
  U256 q;
  u128 r = 0;
  for (int bit = 255; bit >= 0; --bit) {
    // With d below 2^127 the remainder can be doubled without losing its top bit.
    r = (r << 1) | ((v.w[bit / 64] >> (bit % 64)) & 1);
    if (r >= d) {
      r -= d;
      q.w[bit / 64] |= static_cast<std::uint64_t>(1) << (bit % 64);
    }
  }
  *rem = r;
  return q;
}

// Quotient magnitude rounded half away from zero, saturating.
u128 roundedQuot(const U256& q, u128 rem, u128 d) {
  if (!fits128(q)) return kMaxU;
  u128 m = low128(q);
  // Tests 2 * rem >= d without the doubling, which could overflow. For d = 9, a remainder of 5
  // rounds up and 4 does not.
  if (rem >= d - rem && m < kMaxU) ++m;
  return m;
}

}  // namespace

Dec::Dec(std::int64_t whole) : u_(static_cast<i128>(whole) * kScale) {}

Dec Dec::fromUnits(i128 units) {
  Dec d;
  d.u_ = units < -kMax ? -kMax : units;
  return d;
}

// Accepts blanks around the number, one sign, commas between the first digit and the point, and
// one point. Anything else, or no digit at all, gives zero with ok false, so only ok tells a bad
// text from a real 0.
Dec Dec::parse(std::string_view text, bool* ok) {
  if (ok) *ok = false;
  std::size_t i = 0, n = text.size();
  auto blank = [&](std::size_t k) { return text[k] == ' ' || text[k] == '\t'; };
  while (i < n && blank(i)) ++i;
  while (n > i && blank(n - 1)) --n;
  bool neg = false;
  if (i < n && (text[i] == '-' || text[i] == '+')) neg = text[i++] == '-';
  u128 whole = 0;
  u128 frac = 0;
  int fracDigits = 0;
  bool roundUp = false, digits = false, point = false;
  const u128 limit = kMaxU / pow10u(scale);
  for (; i < n; ++i) {
    char c = text[i];
    if (c >= '0' && c <= '9') {
      digits = true;
      int dv = c - '0';
      if (!point) {
        whole = whole * 10 + static_cast<unsigned>(dv);
        // Checked after each digit, so neither the next step nor the scaling by 10^9 can overflow.
        // Such a number is refused, not saturated.
        if (whole > limit) return Dec();
      } else if (fracDigits < scale) {
        frac = frac * 10 + static_cast<unsigned>(dv);
        ++fracDigits;
      } else if (fracDigits == scale) {
        // "1.2345678905" becomes 1.234567891. Digits after this one are still checked but no
        // longer change the value.
        roundUp = dv >= 5;  // the first digit past the scale decides
        ++fracDigits;
      }
    } else if (c == ',' && !point && digits) {
      // group separator: ignored
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return Dec();
    }
  }
  if (!digits) return Dec();
  int used = fracDigits < scale ? fracDigits : scale;
  // Pads the fraction to nine digits: "2.5" is 2 * 10^9 + 5 * 10^8 units.
  u128 units = whole * pow10u(scale) + frac * pow10u(scale - used) + (roundUp ? 1 : 0);
  if (ok) *ok = true;
  return fromUnits(signedOf(units, neg));
}

Dec Dec::fromDouble(double v) {
  // Infinities and NaN become zero.
  if (!std::isfinite(v)) return Dec();
  long double u = std::round(static_cast<long double>(v) * kScale);
  if (u >= 1.0e38L) return fromUnits(kMax);
  if (u <= -1.0e38L) return fromUnits(-kMax);
  // Split so that the conversion to 128 bits is exact for large values.
  long double hi = std::floor(u / 18446744073709551616.0L);
  // Not negative even for a negative u, because hi was rounded down; the unsigned conversion below
  // relies on that.
  long double lo = u - hi * 18446744073709551616.0L;
  i128 r = static_cast<i128>(static_cast<std::int64_t>(hi)) * (static_cast<i128>(1) << 64) +
           static_cast<i128>(static_cast<u128>(lo));
  return fromUnits(r);
}

Dec Dec::round(int places) const {
  if (places >= scale) return *this;
  // From here on the power of ten would not fit 128 bits, and any value would round to zero
  // anyway. Negative places above this round to tens and hundreds: 1250 at -2 gives 1300.
  if (places < scale - 38) return Dec();
  u128 d = pow10u(scale - places);
  u128 m = mag(u_);
  u128 q = m / d, r = m % d;
  if (r >= d - r) ++q;
  // q * d cannot pass the range by more than one step; saturate if it does.
  u128 out = q > kMaxU / d ? kMaxU / d * d : q * d;
  return fromUnits(signedOf(out, u_ < 0));
}

std::int64_t Dec::toInt() const {
  // Division drops the fraction, so -2.7 gives -2, while roundToInt gives -3.
  i128 q = u_ / kScale;
  if (q > INT64_MAX) return INT64_MAX;
  if (q < INT64_MIN) return INT64_MIN;
  return static_cast<std::int64_t>(q);
}

std::int64_t Dec::roundToInt() const { return round(0).toInt(); }

double Dec::toDouble() const {
  i128 w = u_ / kScale, f = u_ % kScale;
  return static_cast<double>(w) + static_cast<double>(f) / static_cast<double>(kScale);
}

std::string Dec::str(int places) const {
  // With negative places the value is not rounded and trailing zeros go: 2.5 prints "2.5", but
  // "2.50" at two places. The sign is read after rounding, so -0.001 at two places prints "0.00".
  Dec v = places >= 0 ? round(places) : *this;
  u128 m = mag(v.u_);
  u128 w = m / static_cast<u128>(kScale);
  std::uint64_t f = static_cast<std::uint64_t>(m % static_cast<u128>(kScale));
  std::string ws;
  do {
    ws.insert(ws.begin(), static_cast<char>('0' + static_cast<int>(w % 10)));
    w /= 10;
  } while (w);
  std::string fs(static_cast<std::size_t>(scale), '0');
  for (int k = scale - 1; k >= 0; --k) {
    fs[static_cast<std::size_t>(k)] = static_cast<char>('0' + f % 10);
    f /= 10;
  }
  if (places < 0) {
    while (!fs.empty() && fs.back() == '0') fs.pop_back();
  } else if (places <= scale) {
    fs.resize(static_cast<std::size_t>(places));
  } else {
    fs.append(static_cast<std::size_t>(places - scale), '0');
  }
  std::string out = v.u_ < 0 ? "-" : "";
  out += ws;
  if (!fs.empty()) out += "." + fs;
  return out;
}

Dec operator+(Dec a, Dec b) {
  i128 r;
  // Only operands of the same sign can overflow, so the sign of a tells which end to stop at.
  if (__builtin_add_overflow(a.u_, b.u_, &r)) r = a.u_ < 0 ? -kMax : kMax;
  return Dec::fromUnits(r);
}

Dec operator-(Dec a, Dec b) { return a + (-b); }

Dec Dec::operator-() const { return fromUnits(-u_); }  // u_ is never the most negative value

Dec operator*(Dec a, Dec b) {
  bool neg = (a.u_ < 0) != (b.u_ < 0);
  u128 x = mag(a.u_), y = mag(b.u_);
  u128 p;
  if (!__builtin_mul_overflow(x, y, &p)) {
    // The product carries the scale twice, so one is divided out: 1.5 * 2 is 3 * 10^18, which
    // becomes 3 * 10^9 units.
    u128 q = p / static_cast<u128>(kScale), r = p % static_cast<u128>(kScale);
    if (r >= static_cast<u128>(kScale) - r) ++q;
    return Dec::fromUnits(signedOf(q, neg));
  }
  U256 wide = mul128(x, y);
  std::uint64_t rem = 0;
  U256 q = divSmall(wide, static_cast<std::uint64_t>(kScale), &rem);
  return Dec::fromUnits(signedOf(roundedQuot(q, rem, static_cast<u128>(kScale)), neg));
}

Dec operator/(Dec a, Dec b) {
  // Dividing by zero gives zero, not an error.
  if (b.u_ == 0) return Dec();
  bool neg = (a.u_ < 0) != (b.u_ < 0);
  u128 x = mag(a.u_), y = mag(b.u_);
  u128 n;
  // The dividend is scaled first to keep nine decimals: 1 / 3 is 10^18 / (3 * 10^9), giving
  // 0.333333333.
  if (!__builtin_mul_overflow(x, static_cast<u128>(kScale), &n)) {
    u128 q = n / y, r = n % y;
    if (r >= y - r) ++q;
    return Dec::fromUnits(signedOf(q, neg));
  }
  U256 wide = mul128(x, static_cast<u128>(kScale));
  u128 rem = 0;
  // The divisor may need more than 64 bits here, which divSmall cannot take.
  U256 q = divWide(wide, y, &rem);
  return Dec::fromUnits(signedOf(roundedQuot(q, rem, y), neg));
}

}  // namespace tq
