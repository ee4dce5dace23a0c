// Record declarations: the fields of a data file's record, their stored encodings, and keys.
//
// A record is a C++ struct with typed members (String<N>, CString<N>, BYTE, SHORT, LONG, REAL,
// Decimal<D,P>, Date, Time, Dim<T,N>). Its declaration lists every field in stored order with the
// stored offset the file format fixes; the declaration checks the offsets and the total size when
// it is built, so a wrong layout shows as a problem() (and every open of the file fails) instead of
// a silently shifted file.
//
// Stored encodings (the record image):
//   STRING(n)     n bytes, blank-padded          CSTRING(n)  n bytes, text then zero bytes
//   BYTE          1 byte unsigned                SHORT/LONG  2/4 bytes signed, little-endian
//   REAL          8-byte IEEE, little-endian     DECIMAL(d,p) packed, see packDecimal
//   DATE          day, month, 2-byte year (LE); no date = four zero bytes
//   TIME          hundredths, seconds, minutes, hours of the clock time (value - 1); no time =
//                 four zero bytes, and midnight (value 1) is written as 24:00:00.00 so that it
//                 reads back as midnight and not as "no time".
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "runtime/core/decimal.h"
#include "runtime/core/text.h"
#include "runtime/core/types.h"

namespace tq {

// DIM(n): n elements stored one after another, indexed from 1 as the program writes them.
template <class T, std::size_t N>
struct Dim {
  static_assert(N >= 1);
  using value_type = T;
  static constexpr std::size_t size = N;
  T e[N]{};
  T& operator[](std::size_t i) { return e[check(i)]; }
  const T& operator[](std::size_t i) const { return e[check(i)]; }
  T* begin() { return e; }
  T* end() { return e + N; }
  const T* begin() const { return e; }
  const T* end() const { return e + N; }

 private:
  static std::size_t check(std::size_t i) {
    if (i < 1 || i > N) throw std::out_of_range("DIM index out of range");
    return i - 1;
  }
};

}  // namespace tq

namespace tq::files {

enum class FieldType : std::uint8_t { String,
                                      CString,
                                      Byte,
                                      Short,
                                      Long,
                                      Real,
                                      Decimal,
                                      Date,
                                      Time,
                                      Group };
const char* typeName(FieldType t);

// Key flags.
enum KeyFlag : unsigned { DUP = 1,
                          NOCASE = 2,
                          OPT = 4,
                          PRIMARY = 8 };

// One field, as stored. DIM fields describe one element (size) and the count (dim).
struct Field {
  std::string label;  // "EMP:NOMBRES"
  FieldType type = FieldType::String;
  std::size_t offset = 0;  // stored offset
  std::size_t size = 0;    // stored bytes of one element (the whole run for a GROUP)
  std::size_t dim = 1;
  int digits = 0, places = 0;  // DECIMAL
  std::size_t member = 0;      // byte offset of the member in the struct
  std::size_t memberStride = 0;
  std::size_t groupCount = 0;                                     // GROUP: how many following fields it covers
  void (*put)(const void* member, unsigned char* out) = nullptr;  // struct -> image, one element
  void (*get)(const unsigned char* in, void* member) = nullptr;   // image -> struct, one element
  bool bytes = false;                                             // get copies the stored bytes to the member's first byte (decode does it inline)
  std::size_t storedSize() const { return size * dim; }
  std::string name() const;  // the label without its prefix
};

struct KeyDecl {
  std::string label;               // "EMP:KEYEMP"
  std::vector<std::size_t> parts;  // field indexes (a GROUP counts as one)
  unsigned flags = 0;
  bool dup() const { return flags & DUP; }
  bool nocase() const { return flags & NOCASE; }
  bool opt() const { return flags & OPT; }
  bool primary() const { return flags & PRIMARY; }
  std::string name() const;  // without prefix: "KEYEMP"
};

// A field as it is written in a declaration (see F() and G()).
struct FieldSpec {
  Field f;
  std::size_t statedOffset;
};
struct KeySpec {
  std::string label;
  std::vector<std::string> parts;  // field labels
  unsigned flags;
};

// A value read from a record image (what keys, positions and tqscan work with).
struct Value {
  enum Kind : std::uint8_t { Int,
                             Real,
                             Text } kind = Int;
  std::int64_t i = 0;
  double r = 0;
  std::string s;  // Windows-1252
  static Value ofInt(std::int64_t v) {
    Value x;
    x.i = v;
    return x;
  }
  static Value ofReal(double v) {
    Value x;
    x.kind = Real;
    x.r = v;
    return x;
  }
  static Value ofText(std::string v) {
    Value x;
    x.kind = Text;
    x.s = std::move(v);
    return x;
  }
  bool zero() const;  // 0, 0.0 or a blank text
  friend bool operator==(const Value& a, const Value& b) {
    return a.kind == b.kind && a.i == b.i && a.r == b.r && a.s == b.s;
  }
};

class RecordDecl {
 public:
  RecordDecl(std::string label, std::string prefix, std::size_t declaredSize, std::size_t structSize,
             std::vector<FieldSpec> fields, std::vector<KeySpec> keys);

  const std::string& label() const { return label_; }
  const std::string& prefix() const { return prefix_; }
  std::size_t recordSize() const { return size_; }
  std::size_t structSize() const { return structSize_; }
  const std::vector<Field>& fields() const { return fields_; }
  const std::vector<KeyDecl>& keys() const { return keys_; }
  // Empty when the declaration is consistent; else what is wrong (offsets, size, key parts).
  const std::string& problem() const { return problem_; }

  // Field / key index by label ("EMP:NOMBRE" or "NOMBRE", any case); -1 when none.
  int field(std::string_view label) const;
  int key(std::string_view label) const;

  // The struct and its image (recordSize() bytes).
  void encode(const void* rec, unsigned char* image) const;
  std::string encode(const void* rec) const;
  void decode(const unsigned char* image, void* rec) const;

  // The value of field `index` (element 1..dim) in an image; a GROUP reads as the text of its bytes.
  Value value(const unsigned char* image, std::size_t index, std::size_t element = 1) const;

  // The structure the layout check compares: types, sizes, offsets, dims, keys; not labels.
  std::string signature() const;

 private:
  std::string label_, prefix_;
  std::size_t size_, structSize_;
  // What decode() does, worked out once: one step per field run, in stored order.
  struct DecodeStep {
    FieldType type;        // GROUP: a field read through its get()
    std::uint16_t count;   // elements, or bytes of one memcpy for a String run
    std::uint16_t digits;  // DECIMAL
    std::uint32_t in, out, inStride, outStride;
    void (*get)(const unsigned char* in, void* member);
  };
  void planDecode();

  std::vector<Field> fields_;
  std::vector<KeyDecl> keys_;
  std::vector<DecodeStep> decodePlan_;
  std::string problem_;
};

// Stored encodings, for tests and tools.
void packDecimal(std::int64_t raw, int digits, unsigned char* out);  // (digits/2)+1 bytes
std::int64_t unpackDecimal(const unsigned char* in, int digits);
void putDate(Date d, unsigned char* out);
Date getDate(const unsigned char* in);
void putTime(Time t, unsigned char* out);
Time getTime(const unsigned char* in);
inline constexpr std::size_t decimalBytes(int digits) { return static_cast<std::size_t>(digits) / 2 + 1; }

// ---- declaration helpers -------------------------------------------------------------------

namespace detail {

template <class T>
struct Traits;  // how a member type is stored

template <std::size_t N>
struct Traits<String<N>> {
  static constexpr FieldType type = FieldType::String;
  static constexpr std::size_t size = N;
  static void put(const void* m, unsigned char* o) { std::memcpy(o, static_cast<const String<N>*>(m)->data(), N); }
  static void get(const unsigned char* i, void* m) { std::memcpy(static_cast<String<N>*>(m)->data(), i, N); }
};
template <std::size_t N>
struct Traits<CString<N>> {
  static constexpr FieldType type = FieldType::CString;
  static constexpr std::size_t size = N;
  static void put(const void* m, unsigned char* o) {
    const char* s = static_cast<const CString<N>*>(m)->data();
    std::size_t n = ::strnlen(s, N - 1);
    std::memcpy(o, s, n);
    std::memset(o + n, 0, N - n);
  }
  static void get(const unsigned char* i, void* m) {
    auto* c = static_cast<CString<N>*>(m);
    std::size_t n = ::strnlen(reinterpret_cast<const char*>(i), N - 1);
    c->assign(std::string_view(reinterpret_cast<const char*>(i), n));
  }
};
template <class I>
struct IntTraits {
  static constexpr std::size_t size = sizeof(I);
  static void put(const void* m, unsigned char* o) {
    auto v = static_cast<std::make_unsigned_t<I>>(*static_cast<const I*>(m));
    for (std::size_t k = 0; k < sizeof(I); ++k) o[k] = static_cast<unsigned char>(v >> (8 * k));
  }
  static void get(const unsigned char* i, void* m) {
    std::make_unsigned_t<I> v = 0;
    for (std::size_t k = 0; k < sizeof(I); ++k) v |= static_cast<std::make_unsigned_t<I>>(i[k]) << (8 * k);
    *static_cast<I*>(m) = static_cast<I>(v);
  }
};
template <>
struct Traits<BYTE> : IntTraits<BYTE> { static constexpr FieldType type = FieldType::Byte; };
template <>
struct Traits<SHORT> : IntTraits<SHORT> { static constexpr FieldType type = FieldType::Short; };
template <>
struct Traits<REAL> {
  static constexpr FieldType type = FieldType::Real;
  static constexpr std::size_t size = 8;
  static void put(const void* m, unsigned char* o) {
    std::uint64_t u;
    std::memcpy(&u, m, 8);
    IntTraits<std::uint64_t>::put(&u, o);
  }
  static void get(const unsigned char* i, void* m) {
    std::uint64_t u;
    IntTraits<std::uint64_t>::get(i, &u);
    std::memcpy(m, &u, 8);
  }
};
template <int D, int P>
struct Traits<Decimal<D, P>> {
  static constexpr FieldType type = FieldType::Decimal;
  static constexpr std::size_t size = decimalBytes(D);
  static void put(const void* m, unsigned char* o) { packDecimal(static_cast<const Decimal<D, P>*>(m)->raw(), D, o); }
  // An unpacked value always fits D digits, so the wrap that setRaw() does (a 128-bit division)
  // is skipped: the value goes straight into the member.
  static_assert(sizeof(Decimal<D, P>) == sizeof(std::int64_t) && std::is_trivially_copyable_v<Decimal<D, P>>);
  static void get(const unsigned char* i, void* m) {
    std::int64_t v = unpackDecimal(i, D);
    std::memcpy(m, &v, sizeof v);
  }
};

// Date and Time are both int32: the member's type cannot tell them from LONG, so the
// declaration says which with DATE_/TIME_ markers (see F()).
struct LongTraits : IntTraits<LONG> {
  static constexpr FieldType type = FieldType::Long;
};
struct DateTraits {
  static constexpr FieldType type = FieldType::Date;
  static constexpr std::size_t size = 4;
  static void put(const void* m, unsigned char* o) { putDate(*static_cast<const Date*>(m), o); }
  static void get(const unsigned char* i, void* m) { *static_cast<Date*>(m) = getDate(i); }
};
struct TimeTraits {
  static constexpr FieldType type = FieldType::Time;
  static constexpr std::size_t size = 4;
  static void put(const void* m, unsigned char* o) { putTime(*static_cast<const Time*>(m), o); }
  static void get(const unsigned char* i, void* m) { *static_cast<Time*>(m) = getTime(i); }
};

template <class T>
struct Elem {
  using type = T;
  static constexpr std::size_t dim = 1;
};
template <class T, std::size_t N>
struct Elem<Dim<T, N>> {
  using type = T;
  static constexpr std::size_t dim = N;
};

template <class R, class M>
std::size_t memberOffset(M R::*m) {
  static const R probe{};
  return static_cast<std::size_t>(reinterpret_cast<const char*>(&(probe.*m)) -
                                  reinterpret_cast<const char*>(&probe));
}

template <class Tr, class R, class M>
FieldSpec make(std::size_t offset, const char* label, M R::*m) {
  using E = typename Elem<M>::type;
  Field f;
  f.label = label;
  f.type = Tr::type;
  f.size = Tr::size;
  f.dim = Elem<M>::dim;
  f.member = memberOffset(m);
  f.memberStride = sizeof(E);
  f.put = &Tr::put;
  f.get = &Tr::get;
  if constexpr (Tr::type == FieldType::String) {
    static const E probe{};
    f.bytes = static_cast<const void*>(probe.data()) == static_cast<const void*>(&probe);
  }
  if constexpr (Tr::type == FieldType::Decimal) {
    f.digits = E::digits;
    f.places = E::places;
  }
  return FieldSpec{std::move(f), offset};
}

}  // namespace detail

// Storage markers for int32 members.
struct AsLong {};
struct AsDate {};
struct AsTime {};
inline constexpr AsDate DATE_{};
inline constexpr AsTime TIME_{};
inline constexpr AsLong LONG_{};

// A field at its stated offset: F(0, "EMP:EMP", &EMPLEADO_RECORD::EMP).
template <class R, class M>
FieldSpec F(std::size_t offset, const char* label, M R::*m) {
  using E = typename detail::Elem<M>::type;
  if constexpr (std::is_same_v<E, LONG>)
    return detail::make<detail::LongTraits>(offset, label, m);
  else
    return detail::make<detail::Traits<E>>(offset, label, m);
}
template <class R, class M>
FieldSpec F(std::size_t offset, const char* label, M R::*m, AsDate) {
  return detail::make<detail::DateTraits>(offset, label, m);
}
template <class R, class M>
FieldSpec F(std::size_t offset, const char* label, M R::*m, AsTime) {
  return detail::make<detail::TimeTraits>(offset, label, m);
}
// A GROUP over the next `count` fields (no storage of its own).
FieldSpec G(std::size_t offset, const char* label, std::size_t count);
inline KeySpec K(const char* label, std::vector<std::string> parts, unsigned flags) {
  return KeySpec{label, std::move(parts), flags};
}

// Builds a declaration for record struct R.
template <class R>
RecordDecl declare(std::string label, std::string prefix, std::size_t declaredSize,
                   std::vector<FieldSpec> fields, std::vector<KeySpec> keys) {
  static_assert(std::is_standard_layout_v<R>, "a record is a plain struct of field members");
  return RecordDecl(std::move(label), std::move(prefix), declaredSize, sizeof(R), std::move(fields),
                    std::move(keys));
}

}  // namespace tq::files
