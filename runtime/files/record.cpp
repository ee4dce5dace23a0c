/*
 * Lays out a declared record and converts its data between the program's struct and the stored
 * byte image. The constructor places the fields one after another, keeps the first inconsistency
 * it meets in problem_ and ends by building the plan that decode() runs for each record. encode()
 * goes element by element through the declaration's put functions, while decode() handles runs of
 * like fields inline and has to store the same results as the get functions. value() reads one
 * field straight from an image, with no struct involved. The public methods are const and only
 * read what the constructor built.
 */
#include "runtime/files/record.h"

#include <cctype>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "runtime/core/datetime.h"

namespace tq::files {

// These words become part of signature(), so changing one changes the signature of every layout
// that uses the type.
const char* typeName(FieldType t) {
  switch (t) {
    case FieldType::String: return "STRING";
    case FieldType::CString: return "CSTRING";
    case FieldType::Byte: return "BYTE";
    case FieldType::Short: return "SHORT";
    case FieldType::Long: return "LONG";
    case FieldType::Real: return "REAL";
    case FieldType::Decimal: return "DECIMAL";
    case FieldType::Date: return "DATE";
    case FieldType::Time: return "TIME";
    case FieldType::Group: return "GROUP";
  }
  return "?";
}

namespace {
// Cuts after the last colon: "EMP:NOMBRES" gives "NOMBRES", and a label without a colon comes back
// whole.
std::string afterColon(const std::string& s) {
  auto p = s.rfind(':');
  return p == std::string::npos ? s : s.substr(p + 1);
}
// The casts to unsigned char matter: toupper() is undefined for the negative char values that
// accented letters can have.
bool sameLabel(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}
}  // namespace

std::string Field::name() const { return afterColon(label); }
std::string KeyDecl::name() const { return afterColon(label); }

bool Value::zero() const {
  switch (kind) {
    case Int: return i == 0;
    case Real: return r == 0;
    case Text:
      // Zero bytes count as blank, so a GROUP over an empty DATE and TIME (eight zero bytes) is
      // zero too, and so is a text of no length.
      for (char c : s)
        if (c != ' ' && c != '\0') return false;
      return true;
  }
  return true;
}

// ---- stored encodings ----------------------------------------------------------------------

// Packed decimal in digits/2+1 bytes: the first half-byte holds the sign (0 positive, 0xF
// negative; any other non-zero sign reads as negative), then the digits, most significant first,
// two a byte. An odd digit count fills the bytes exactly; an even count leaves one leading zero.
namespace {
// Filled when compiling, so packing and unpacking need one lookup per digit pair: toByte[47] is
// 0x47 and toValue[0x47] is 47. Damaged bytes still give a number: 0x4B reads as 41.
struct BcdTables {
  unsigned char toByte[100];   // 0..99 -> two digits in one byte
  unsigned char toValue[256];  // a byte -> its two digits (a half-byte above 9 reads as its value mod 10)
  constexpr BcdTables() : toByte{}, toValue{} {
    for (int v = 0; v < 100; ++v) toByte[v] = static_cast<unsigned char>(((v / 10) << 4) | (v % 10));
    for (int b = 0; b < 256; ++b) toValue[b] = static_cast<unsigned char>(((b >> 4) % 10) * 10 + (b & 0x0F) % 10);
  }
};
constexpr BcdTables bcd{};
inline std::uint32_t le32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
// Bytes are hundredths, seconds, minutes, hours. 08:30 is stored as 0, 0, 30, 8 and gives 8 *
// 360000 + 30 * 6000 + 1 = 3060001; the 1 is added because 0 is kept for "no time". The two
// special patterns are compared as whole 32-bit words, so 24 hours with any other byte set is read
// as an ordinary span.
inline Time timeOf(const unsigned char* in) {
  std::uint32_t v = le32(in);
  auto t = static_cast<Time>(in[3] * 360000 + in[2] * 6000 + in[1] * 100 + in[0] + 1);
  if (v == 0) t = 0;          // no time
  if (v == 24u << 24) t = 1;  // 24:00:00.00 is midnight
  return t;
}
#if defined(__SSE2__)
// Four stored times side by side, as timeOf() reads each: (b0 + 100 b1) + 6000 (b2 + 60 b3) + 1,
// each part small enough for the 16-bit multiply-adds.
inline void fourTimesOf(const unsigned char* in, char* out) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
  const __m128i zero = _mm_setzero_si128();
  // Weights for the byte pairs of each time: hundredths and seconds make one half, minutes and
  // hours the other.
  const __m128i w = _mm_setr_epi16(1, 100, 1, 60, 1, 100, 1, 60);
  // The pack to 16 bits saturates above 32767, but the halves cannot get there: at most 255 * 101
  // = 25755 and 255 * 61 = 15555.
  __m128i halves = _mm_packs_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(v, zero), w),
                                   _mm_madd_epi16(_mm_unpackhi_epi8(v, zero), w));
  __m128i t = _mm_add_epi32(_mm_madd_epi16(halves, _mm_setr_epi16(1, 6000, 1, 6000, 1, 6000, 1, 6000)),
                            _mm_set1_epi32(1));
  // Both masks come from the stored words, not from the sums: an empty word has already become 1
  // in t, just like a real midnight would.
  const __m128i none = _mm_cmpeq_epi32(v, zero);
  const __m128i midnight = _mm_cmpeq_epi32(v, _mm_set1_epi32(24 << 24));
  // Clears the lanes of both special patterns; the next step puts 1 back into the midnight ones,
  // which leaves 0 for "no time".
  t = _mm_andnot_si128(_mm_or_si128(none, midnight), t);
  t = _mm_or_si128(t, _mm_and_si128(midnight, _mm_set1_epi32(1)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), t);
}
#endif
// Works for any width. The bytes F1 23 45 run 1, 123, 12345, and the half-byte F makes it -12345.
inline std::int64_t decimalOf(const unsigned char* in, std::size_t n) {
  std::int64_t v = bcd.toValue[in[0] & 0x0F];
  for (std::size_t k = 1; k < n; ++k) v = v * 100 + bcd.toValue[in[k]];
  return (in[0] >> 4) != 0 ? -v : v;
}
// The same for a width known when compiling: the digit pairs weighted apart, not in a chain.
template <std::size_t N>
inline std::int64_t decimalOf(const unsigned char* in) {
  // From the last byte backward, with w growing by 100 a step: 45 + 23 * 100 + 1 * 10000 = 12345.
  // Must agree with the loop version above, since decode() chooses between them by width alone.
  std::int64_t v = 0, w = 1;
  for (std::size_t k = N - 1; k > 0; --k, w *= 100) v += bcd.toValue[in[k]] * w;
  v += bcd.toValue[in[0] & 0x0F] * w;
  return (in[0] >> 4) != 0 ? -v : v;
}
// Reads elements N bytes apart and writes each as a whole int64, so os must be at least 8. The
// decimal members meet this: their traits assert that they are the size of an int64.
template <std::size_t N>
inline void decimalsOf(const unsigned char* in, char* out, std::size_t n, std::size_t os) {
  for (std::size_t e = 0; e < n; ++e, in += N, out += os) {
    std::int64_t v = decimalOf<N>(in);
    std::memcpy(out, &v, sizeof v);
  }
}
}  // namespace

void packDecimal(std::int64_t raw, int digits, unsigned char* out) {
  std::size_t n = decimalBytes(digits);
  bool neg = raw < 0;
  // Negated as unsigned, because the most negative int64 has no positive counterpart and negating
  // it signed would overflow.
  std::uint64_t mag = neg ? 0 - static_cast<std::uint64_t>(raw) : static_cast<std::uint64_t>(raw);
  // Fills from the last byte backward: -12345 with 5 digits puts 45, then 23, and leaves 1 to
  // share the first byte with the sign, F1. Higher digits that find no room are dropped, so 123456
  // in three bytes is stored as 23456.
  for (std::size_t k = n - 1; k > 0; --k) {
    out[k] = bcd.toByte[mag % 100];
    mag /= 100;
  }
  out[0] = static_cast<unsigned char>(((neg && raw != 0) ? 0xF0 : 0x00) | (mag % 10));
}

std::int64_t unpackDecimal(const unsigned char* in, int digits) { return decimalOf(in, decimalBytes(digits)); }

void putDate(Date d, unsigned char* out) {
  // Zero and negative dates share one stored form, so a negative one reads back as 0.
  if (d <= 0) {
    std::memset(out, 0, 4);
    return;
  }
  int y = YEAR(d);
  out[0] = static_cast<unsigned char>(DAY(d));
  out[1] = static_cast<unsigned char>(MONTH(d));
  // Low byte first: 2024 is 0x07E8 and is stored as E8 07.
  out[2] = static_cast<unsigned char>(y & 0xFF);
  out[3] = static_cast<unsigned char>((y >> 8) & 0xFF);
}

Date getDate(const unsigned char* in) {
  int y = in[2] | (in[3] << 8);
  // Only a fully empty date is caught here; one with just some parts zero still goes to DATE(),
  // which takes the month before the day.
  if (in[0] == 0 && in[1] == 0 && y == 0) return 0;
  return DATE(in[1], in[0], y);
}

void putTime(Time t, unsigned char* out) {
  if (t <= 0) {  // no time; a negative span has no stored form either
    std::memset(out, 0, 4);
    return;
  }
  if (t == 1) {  // midnight: 24:00:00.00, so that it does not read back as "no time"
    out[0] = out[1] = out[2] = 0;
    out[3] = 24;
    return;
  }
  // Takes off the 1 that timeOf() adds, leaving hundredths since midnight: 3060001 becomes
  // 3060000, which splits into 8 hours and 30 minutes.
  std::int64_t u = static_cast<std::int64_t>(t) - 1;
  std::int64_t h = u / 360000;
  if (h > 255) {  // the longest span the hours byte holds
    out[0] = 99, out[1] = 59, out[2] = 59, out[3] = 255;
    return;
  }
  out[0] = static_cast<unsigned char>(u % 100);
  out[1] = static_cast<unsigned char>(u / 100 % 60);
  out[2] = static_cast<unsigned char>(u / 6000 % 60);
  out[3] = static_cast<unsigned char>(h);
}

Time getTime(const unsigned char* in) { return timeOf(in); }

// ---- declarations --------------------------------------------------------------------------

FieldSpec G(std::size_t offset, const char* label, std::size_t count) {
  // Has no member and no put or get, so code that walks the fields must skip groups before calling
  // either. The size stays 0 until the constructor adds up the covered fields.
  Field f;
  f.label = label;
  f.type = FieldType::Group;
  f.groupCount = count;
  return FieldSpec{std::move(f), offset};
}

RecordDecl::RecordDecl(std::string label, std::string prefix, std::size_t declaredSize,
                       std::size_t structSize, std::vector<FieldSpec> fields, std::vector<KeySpec> keys)
    : label_(std::move(label)), prefix_(std::move(prefix)), size_(declaredSize), structSize_(structSize) {
  // Only the first finding is kept, as later ones often follow from it. Nothing is thrown and the
  // construction runs on, so problem() has to be looked at before the layout is relied on.
  auto fail = [this](const std::string& what) {
    if (problem_.empty()) problem_ = label_ + ": " + what;
  };
  std::size_t at = 0;
  for (auto& spec : fields) {
    Field f = std::move(spec.f);
    if (spec.statedOffset != at)
      fail(f.label + " is stated at offset " + std::to_string(spec.statedOffset) + " but falls at " +
           std::to_string(at));
    // The computed offset is used even when the stated one differs. Stored fields have no padding:
    // after a STRING(10) at 0 a LONG falls at 10.
    f.offset = at;
    // A group does not advance the offset, so it starts at the same byte as the first field it
    // covers.
    if (f.type != FieldType::Group) {
      if (f.member + f.memberStride * f.dim > structSize) fail(f.label + " lies outside the record struct");
      at += f.storedSize();
    }
    fields_.push_back(std::move(f));
  }
  // Groups span the stored bytes of the fields they cover.
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    Field& g = fields_[i];
    if (g.type != FieldType::Group) continue;
    // A group at index 3 with a count of 2 covers fields 4 and 5, so end is 6. A nested group
    // takes up one of the count but adds no bytes itself.
    std::size_t end = i + 1 + g.groupCount;
    if (g.groupCount == 0 || end > fields_.size()) {
      fail(g.label + " covers fields that are not there");
      continue;
    }
    std::size_t size = 0;
    for (std::size_t k = i + 1; k < end; ++k)
      if (fields_[k].type != FieldType::Group) size += fields_[k].storedSize();
    g.size = size;
  }
  if (at != size_)
    fail("the fields take " + std::to_string(at) + " bytes, the record is declared with " + std::to_string(size_));
  for (auto& k : keys) {
    KeyDecl d;
    d.label = k.label;
    d.flags = k.flags;
    for (auto& p : k.parts) {
      // Looks the label up in fields_, which therefore has to be filled before the keys. Unknown
      // parts are left out, so the indexes in parts can be used without a check.
      int fi = field(p);
      if (fi < 0) {
        fail(k.label + " names an unknown field " + p);
        continue;
      }
      if (fields_[fi].dim != 1) fail(k.label + " names a DIM field " + p);
      d.parts.push_back(static_cast<std::size_t>(fi));
    }
    if (d.parts.empty()) fail(k.label + " has no components");
    keys_.push_back(std::move(d));
  }
  // Comes last because it copies offsets and sizes, which are final only now; it also runs when a
  // problem was found.
  planDecode();
}

// The first match in declaration order wins, whether by full label or by bare name, so a name used
// under two prefixes finds the earlier field.
int RecordDecl::field(std::string_view label) const {
  for (std::size_t i = 0; i < fields_.size(); ++i)
    if (sameLabel(fields_[i].label, label) || sameLabel(fields_[i].name(), label)) return static_cast<int>(i);
  return -1;
}

int RecordDecl::key(std::string_view label) const {
  for (std::size_t i = 0; i < keys_.size(); ++i)
    if (sameLabel(keys_[i].label, label) || sameLabel(keys_[i].name(), label)) return static_cast<int>(i);
  return -1;
}

void RecordDecl::encode(const void* rec, unsigned char* image) const {
  const char* base = static_cast<const char*>(rec);
  for (const Field& f : fields_) {
    if (f.type == FieldType::Group) continue;
    // Image and struct advance by different steps: a DECIMAL(5,2) element takes 3 bytes in the
    // image and 8 in the struct. Groups are skipped above because their covered fields write those
    // bytes.
    for (std::size_t e = 0; e < f.dim; ++e) f.put(base + f.member + e * f.memberStride, image + f.offset + e * f.size);
  }
}

std::string RecordDecl::encode(const void* rec) const {
  std::string s(size_, '\0');
  encode(rec, reinterpret_cast<unsigned char*>(s.data()));
  return s;
}

void RecordDecl::planDecode() {
  decodePlan_.clear();
  for (const Field& f : fields_) {
    if (f.type == FieldType::Group) continue;
    DecodeStep s{f.type,
                 static_cast<std::uint16_t>(f.dim),
                 static_cast<std::uint16_t>(f.digits),
                 static_cast<std::uint32_t>(f.offset),
                 static_cast<std::uint32_t>(f.member),
                 static_cast<std::uint32_t>(f.size),
                 static_cast<std::uint32_t>(f.memberStride),
                 f.get};
    // A text whose elements lie side by side in the struct as they do in the image becomes a
    // single copy, marked by count 0 with the total length in inStride: DIM(4) of STRING(10) is
    // one copy of 40 bytes. GROUP is free to mean "call get()" here, since real groups never reach
    // this point.
    if (f.type == FieldType::String) {
      if (!f.bytes) s.type = FieldType::Group;  // no inline form: through get()
      else if (f.memberStride == f.size) s.count = 0, s.inStride = static_cast<std::uint32_t>(f.size * f.dim);
    }
    // A field that goes on where the last of its kind ended, in the image and in the struct,
    // joins its run (four DIM times in a row are one loop of twelve).
    if (!decodePlan_.empty() && s.type != FieldType::Group) {
      DecodeStep& last = decodePlan_.back();
      // Both sides must touch. A gap in the struct alone keeps the copies apart, or the bytes
      // after the gap would land in the wrong place.
      if (last.type == s.type && last.count == 0 && s.count == 0 && last.in + last.inStride == s.in &&
          last.out + last.inStride == s.out) {
        last.inStride += s.inStride;  // texts side by side: one copy
        continue;
      }
      // Equal strides also make it right to keep only the first step's get: for a CSTRING the
      // stored size is its N, so both steps would call the same function. The total is capped
      // because count has 16 bits.
      if (last.type == s.type && last.count != 0 && s.count != 0 && last.digits == s.digits &&
          last.inStride == s.inStride && last.outStride == s.outStride && last.in + last.count * last.inStride == s.in &&
          last.out + last.count * last.outStride == s.out && last.count + s.count <= 0xFFFF) {
        last.count = static_cast<std::uint16_t>(last.count + s.count);
        continue;
      }
    }
    decodePlan_.push_back(s);
  }
}

// The common types are read inline (a call per element was most of a read's time); what they
// store is exactly what their traits' get() would.
void RecordDecl::decode(const unsigned char* image, void* rec) const {
  // Writes only where a step points, so struct members that the declaration does not list keep
  // their contents. The image must hold recordSize() bytes; no length is checked here.
  char* base = static_cast<char*>(rec);
  for (const DecodeStep& s : decodePlan_) {
    // Locals: the stores into the record may alias the plan as far as the compiler knows.
    const unsigned char* in = image + s.in;
    char* out = base + s.out;
    const std::size_t n = s.count, is = s.inStride, os = s.outStride;
    switch (s.type) {
      case FieldType::String:
        if (n == 0) {
          std::memcpy(out, in, is);
        } else {
          for (std::size_t e = 0; e < n; ++e, in += is, out += os) std::memcpy(out, in, is);
        }
        break;
      case FieldType::Byte:
        for (std::size_t e = 0; e < n; ++e, in += is, out += os) *out = static_cast<char>(*in);
        break;
      case FieldType::Short:
        for (std::size_t e = 0; e < n; ++e, in += is, out += os) {
          // Joined as unsigned and only then made signed: FE FF is 0xFFFE, which becomes -2.
          auto v = static_cast<std::int16_t>(static_cast<std::uint16_t>(in[0] | in[1] << 8));
          std::memcpy(out, &v, 2);
        }
        break;
      case FieldType::Long:
        for (std::size_t e = 0; e < n; ++e, in += is, out += os) {
          auto v = static_cast<std::int32_t>(le32(in));
          std::memcpy(out, &v, 4);
        }
        break;
      case FieldType::Date:
        for (std::size_t e = 0; e < n; ++e, in += is, out += os) {
          Date v = getDate(in);
          std::memcpy(out, &v, sizeof v);
        }
        break;
      case FieldType::Time: {
        std::size_t e = 0;
#if defined(__SSE2__)
        static_assert(sizeof(Time) == 4);
        // Each pass reads and writes 16 bytes, so the elements must be packed on both sides and
        // four must be left. Ten times take two passes here, and the loop below does the last two.
        if (is == 4 && os == 4)
          for (; e + 4 <= n; e += 4, in += 16, out += 16) fourTimesOf(in, out);
#endif
        for (; e < n; ++e, in += is, out += os) {
          Time v = timeOf(in);
          std::memcpy(out, &v, sizeof v);
        }
        break;
      }
      case FieldType::Decimal:
        // The fixed widths cover up to 9 digits (9 / 2 + 1 = 5 bytes); wider decimals take the
        // general loop, with the same result.
        switch (is) {
          case 1: decimalsOf<1>(in, out, n, os); break;
          case 2: decimalsOf<2>(in, out, n, os); break;
          case 3: decimalsOf<3>(in, out, n, os); break;
          case 4: decimalsOf<4>(in, out, n, os); break;
          case 5: decimalsOf<5>(in, out, n, os); break;
          default:
            for (std::size_t e = 0; e < n; ++e, in += is, out += os) {
              std::int64_t v = decimalOf(in, is);
              std::memcpy(out, &v, sizeof v);
            }
        }
        break;
      default:
        // CSTRING, REAL and texts without an inline form end up here.
        for (std::size_t e = 0; e < n; ++e, in += is, out += os) s.get(in, out);
        break;
    }
  }
}

Value RecordDecl::value(const unsigned char* image, std::size_t index, std::size_t element) const {
  const Field& f = fields_.at(index);
  // A wrong element quietly reads as the first one, whereas a wrong field index throws from at()
  // above.
  if (element < 1 || element > f.dim) element = 1;
  const unsigned char* p = image + f.offset + (element - 1) * f.size;
  // Puts the bytes together by weight, so the host's byte order does not matter. The result is
  // unsigned; the callers' casts bring the sign back.
  auto le = [p](std::size_t n) {
    std::uint64_t v = 0;
    for (std::size_t k = 0; k < n; ++k) v |= static_cast<std::uint64_t>(p[k]) << (8 * k);
    return v;
  };
  switch (f.type) {
    case FieldType::String:
    case FieldType::Group: return Value::ofText(std::string(reinterpret_cast<const char*>(p), f.size));
    case FieldType::CString:
      // The length is bounded by the field, so a text that fills it without a zero byte does not
      // run on into the next field.
      return Value::ofText(std::string(reinterpret_cast<const char*>(p), ::strnlen(reinterpret_cast<const char*>(p), f.size)));
    case FieldType::Byte: return Value::ofInt(p[0]);
    case FieldType::Short: return Value::ofInt(static_cast<std::int16_t>(le(2)));
    case FieldType::Long: return Value::ofInt(static_cast<std::int32_t>(le(4)));
    case FieldType::Real: {
      std::uint64_t u = le(8);
      double d;
      std::memcpy(&d, &u, 8);
      return Value::ofReal(d);
    }
    // The digits come without their decimal point: 123.45 in a DECIMAL(5,2) gives the integer
    // 12345, and the caller has to apply the field's places.
    case FieldType::Decimal: return Value::ofInt(unpackDecimal(p, f.digits));
    case FieldType::Date: return Value::ofInt(getDate(p));
    case FieldType::Time: return Value::ofInt(getTime(p));
  }
  return {};
}

// A STRING(10) and a LONG with a primary key on the first give "record
// 14;STRING(10)@0;LONG(4)@10;key(0) primary;". Key parts are field indexes, so inserting a field,
// even a group, ahead of a key's field changes the key's text too.
std::string RecordDecl::signature() const {
  std::string s = "record " + std::to_string(size_) + ";";
  for (const Field& f : fields_) {
    s += typeName(f.type);
    s += "(" + std::to_string(f.size);
    if (f.type == FieldType::Decimal) s += "," + std::to_string(f.digits) + "," + std::to_string(f.places);
    if (f.type == FieldType::Group) s += ",over " + std::to_string(f.groupCount);
    s += ")@" + std::to_string(f.offset);
    if (f.dim != 1) s += "x" + std::to_string(f.dim);
    s += ";";
  }
  for (const KeyDecl& k : keys_) {
    s += "key(";
    for (std::size_t i = 0; i < k.parts.size(); ++i) s += (i ? "," : "") + std::to_string(k.parts[i]);
    s += ")";
    if (k.dup()) s += " dup";
    if (k.nocase()) s += " nocase";
    if (k.opt()) s += " opt";
    if (k.primary()) s += " primary";
    s += ";";
  }
  return s;
}

}  // namespace tq::files
