// The browse family's machinery, the same in every member.
#include "common/browse.h"

#include <algorithm>
#include <cstring>

#include "data/openfile.h"
#include "data/warnings.h"
#include "runtime/core/error.h"
#include "runtime/core/picture.h"
#include "runtime/core/text.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/thread.h"

namespace tq {

using files::Field;
using files::FieldType;
using files::Value;

// ---- declaration helpers --------------------------------------------------------------------

BrowseDecl& BrowseDecl::column(std::string_view header, std::string_view picture, std::string_view label, int width) {
  // The label is only stored here. The constructor of BrowseList turns it into a field number,
  // which makeRow then uses for each row.
  BrowseColumn c;
  c.header = header;
  c.picture = picture;
  c.label = label;
  c.width = width;
  columns.push_back(std::move(c));
  return *this;
}

// Such a column has no label and so no field. makeRow calls the function while the row's record is
// in the buffer, so the function may read that buffer and look up other files from it.
BrowseDecl& BrowseDecl::computed(std::string_view header, std::string_view picture, std::function<std::string()> value,
                                 int width) {
  BrowseColumn c;
  c.header = header;
  c.picture = picture;
  c.computed = std::move(value);
  c.width = width;
  columns.push_back(std::move(c));
  return *this;
}

// Keeps the address of the key, which must outlive the declaration. The order of these calls
// numbers the sorts: the first is sort order 1 and belongs to the sheet's first tab.
BrowseDecl& BrowseDecl::sort(std::string_view tab, const files::Key& key, BrowseStops stops, BrowseLocator locator) {
  sorts.push_back(BrowseSort{std::string(tab), &key, stops, locator});
  return *this;
}

BrowseDecl& BrowseDecl::sort(std::string_view tab, const files::OdbcKey& key, BrowseStops stops,
                             BrowseLocator locator) {
  BrowseSort s{std::string(tab), nullptr, stops, locator};
  s.odbcKey = &key;
  sorts.push_back(std::move(s));
  return *this;
}

// Fills in the columns of the list control with this number, unless it already has some. A window
// that declares its own columns therefore keeps its headers and widths.
void BrowseDecl::columnsInto(WindowDef& def, int listId) const {
  for (auto& c : def.controls) {
    if (c.state.id != listId || c.state.kind != ControlKind::List || !c.state.columns.empty()) continue;
    for (const BrowseColumn& col : columns) c.column(col.header, col.picture, col.width);
  }
}

// A sort with neither key reads the file in record order, without stops or locator. The
// constructor of BrowseList adds one when no sort was declared, so the list of sorts is not empty
// afterwards.
BrowseDecl& BrowseDecl::recordOrder(std::string_view tab) {
  sorts.push_back(BrowseSort{std::string(tab), nullptr, BrowseStops::None, BrowseLocator::None});
  return *this;
}

// ---- the key-distribution generators ----------------------------------------------------------

namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
// Base 27: a blank is digit 0 and A to Z are 1 to 26, so numbers compare as the four-letter texts
// do.
constexpr std::int64_t kBase = static_cast<std::int64_t>(kAlphabet.size()) + 1;

// Drops blanks and zero bytes alike, since a fixed string is padded with the one and a
// zero-terminated string with the other.
std::string clipText(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
  return std::string(s);
}

// Reads four characters as one base-27 number. "AB" counts as "AB" and two blanks: 1*19683 + 2*729
// = 21141. A character outside A to Z, or beyond the end of the text, counts as a blank.
std::int64_t digitsAfter(const std::string& s, std::size_t from) {
  std::int64_t n = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    char c = from + i < s.size() ? s[from + i] : ' ';
    std::size_t at = kAlphabet.find(c);
    n = n * kBase + (at == std::string_view::npos ? 0 : static_cast<std::int64_t>(at) + 1);
  }
  return n;
}

// Takes the characters as they are, so the first and last stops keep digits and accented letters
// that the base-27 form would turn into blanks.
std::string fourAfter(const std::string& s, std::size_t from) {
  std::string out;
  for (std::size_t i = 0; i < 4; ++i) out += from + i < s.size() ? s[from + i] : ' ';
  return out;
}

// The reverse of digitsAfter, filled from the right: 21141 gives "AB" and two blanks. n must lie
// between 0 and 531440, the greatest four-digit number.
std::string fourOf(std::int64_t n) {
  std::string out(4, ' ');
  for (int i = 3; i >= 0; --i) {
    std::int64_t d = n % kBase;
    n /= kBase;
    out[static_cast<std::size_t>(i)] = d == 0 ? ' ' : kAlphabet[static_cast<std::size_t>(d - 1)];
  }
  return out;
}

}  // namespace

std::vector<Value> textStops(const std::string& lowIn, const std::string& highIn, std::size_t fieldWidth) {
  std::string low = upper(clipText(lowIn));
  std::string high = upper(clipText(highIn));
  // A short high value is filled up with Z, so "M" counts as "MZZZ" in the calculation. Without it
  // the absent letters would count as blanks and the stops would end too early.
  if (high.size() < fieldWidth) high.append(fieldWidth - high.size(), kAlphabet.back());
  std::size_t prefix = 0;
  while (prefix < low.size() && prefix < high.size() && low[prefix] == high[prefix]) ++prefix;
  std::string pre = high.substr(0, prefix);
  // Only the four characters after the common prefix are spread out; the prefix is put back in
  // front of each stop. Values that share their first letters thus still get distinct stops where
  // the four characters allow it.
  std::int64_t nl = digitsAfter(low, prefix), nh = digitsAfter(high, prefix);
  // From ADAMS to ZAPATA: ADAM is 22639, ZAPA is 512920, and 490281 / 99 gives a step of 4952. The
  // second stop is 27591, which is "AJVX". A difference below 99 gives step 0, and stops 2 to 99
  // then repeat the low value.
  std::int64_t s = (nh - nl) / 99;
  std::vector<Value> out;
  out.reserve(100);
  for (std::int64_t k = 1; k <= 100; ++k) {
    std::string v;
    if (k == 1) v = pre + fourAfter(low, prefix);
    else if (k == 100) v = pre + fourAfter(high, prefix);
    else v = pre + fourOf(nl + s * (k - 1));
    out.push_back(Value::ofText(clipText(v)));
  }
  return out;
}

namespace {
Value decValue(Dec d) {
  // Numbers travel as text of the exact decimal; comparisons read them back.
  return Value::ofText(d.str());
}
Dec valueDecimal(const Value& v) {
  if (v.kind == Value::Real) return Dec::fromDouble(v.r);
  if (v.kind == Value::Text) return Dec::parse(v.s);
  return Dec(v.i);
}
}  // namespace

std::vector<Value> numericStops(Dec low, Dec high) {
  std::vector<Value> out;
  out.reserve(100);
  // One hundred stops have 99 gaps: from 1 to 100 the step is 1. The last stop is taken from high
  // itself, so rounding in the step cannot shift the end.
  Dec step = (high - low) / Dec(99);
  for (int k = 1; k <= 100; ++k) {
    if (k == 1) out.push_back(decValue(low));
    else if (k == 100) out.push_back(decValue(high));
    else out.push_back(decValue(low + step * Dec(k - 1)));
  }
  return out;
}

// ---- the list -------------------------------------------------------------------------------

namespace {

// The shared open-or-create: its warnings, the offer to rebuild damaged keys, and the halt when
// the file cannot be had, as for forms and reports.
bool defaultCountIn(files::File& f, std::atomic<LONG>& used) {
  USEFILE(f, used);
  return true;
}

void defaultCountOut(files::File& f, std::atomic<LONG>& used) { RELEASEFILE(f, used); }

// Counts first, and the caller that finds 0 opens the table unless it is open already. A failed
// open takes the count back and returns false without a warning; ERRORCODE still describes the
// failure for the caller.
bool defaultTableCountIn(files::OdbcFile& t, std::atomic<LONG>& used) {
  if (used.fetch_add(1) == 0 && !t.isOpen()) {
    files::OPEN(t, 0x42);
    if (ERRORCODE() != 0) {
      used.fetch_sub(1);
      return false;
    }
  }
  return true;
}

void defaultTableCountOut(files::OdbcFile& t, std::atomic<LONG>& used) {
  // fetch_sub returns the value before the subtraction, so 1 means that this was the last user.
  if (used.fetch_sub(1) == 1) files::CLOSE(t);
}

// Where a list reads its rows: the same few steps over an INDEXED file or an ODBC table.
class BrowseSource {
 public:
  virtual ~BrowseSource() = default;
  virtual const files::RecordDecl& decl() const = 0;
  virtual void* buffer() const = 0;
  virtual std::string name() const = 0;
  virtual void set(const BrowseSort& s) = 0;            // the order from its start (or end)
  virtual void setFromBuffer(const BrowseSort& s) = 0;  // from the key values in the buffer
  virtual std::string position(const BrowseSort& s) = 0;
  virtual void reset(const std::string& pos) = 0;
  virtual void next() = 0;
  virtual void previous() = 0;
  virtual void get(const std::string& pos) = 0;
  virtual void reget(const std::string& pos) = 0;  // the row a button hands on
};

// In a keyed order both the start and the position come from the key; without a key they come from
// the file. A position must therefore be used with the order it was taken in.
class IndexedSource final : public BrowseSource {
 public:
  explicit IndexedSource(files::File& f) : f_(f) {}
  const files::RecordDecl& decl() const override { return f_.decl(); }
  void* buffer() const override { return f_.buffer(); }
  std::string name() const override { return f_.name(); }
  void set(const BrowseSort& s) override { s.key ? files::SET(*s.key) : files::SET(f_); }
  void setFromBuffer(const BrowseSort& s) override { s.key ? files::SET(*s.key, *s.key) : files::SET(f_); }
  std::string position(const BrowseSort& s) override { return s.key ? files::POSITION(*s.key) : files::POSITION(f_); }
  void reset(const std::string& pos) override { files::RESET(f_, pos); }
  void next() override { files::NEXT(f_); }
  void previous() override { files::PREVIOUS(f_); }
  void get(const std::string& pos) override { files::GET(f_, pos); }
  void reget(const std::string& pos) override { files::REGET(f_, pos); }

 private:
  files::File& f_;
};

// Unlike an indexed file, a table gives its position in the same way for each sort order. Only
// reget watches the row; plain reads for filling the page do not.
class OdbcSource final : public BrowseSource {
 public:
  explicit OdbcSource(files::OdbcFile& t) : t_(t) {}
  const files::RecordDecl& decl() const override { return t_.decl(); }
  void* buffer() const override { return t_.buffer(); }
  std::string name() const override { return t_.name(); }
  void set(const BrowseSort& s) override { s.odbcKey ? files::SET(*s.odbcKey) : files::SET(t_); }
  void setFromBuffer(const BrowseSort& s) override {
    s.odbcKey ? files::SET(*s.odbcKey, *s.odbcKey) : files::SET(t_);
  }
  std::string position(const BrowseSort&) override { return files::POSITION(t_); }
  void reset(const std::string& pos) override { files::RESET(t_, pos); }
  void next() override { files::NEXT(t_); }
  void previous() override { files::PREVIOUS(t_); }
  void get(const std::string& pos) override { files::GET(t_, pos); }
  // Watched, so that a form's write of it fails with 89 when another station changed it.
  void reget(const std::string& pos) override {
    files::WATCH(t_);
    files::REGET(t_, pos);
  }

 private:
  files::OdbcFile& t_;
};

// A declared table wins over a file. The constructor of BrowseList has already refused a
// declaration with neither, so the pointer used here is set.
std::unique_ptr<BrowseSource> makeSource(const BrowseDecl& d) {
  if (d.table) return std::make_unique<OdbcSource>(*d.table);
  return std::make_unique<IndexedSource>(*d.file);
}

std::int64_t pow10(int n) {
  std::int64_t p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

// Decides whether a key is compared and written as a number or as text. Dates and times count as
// numbers.
bool numericType(FieldType t) {
  return t == FieldType::Byte || t == FieldType::Short || t == FieldType::Long || t == FieldType::Real ||
         t == FieldType::Decimal || t == FieldType::Date || t == FieldType::Time;
}

}  // namespace

// The list's procedures, working on the state held in BrowseList. A caller sets ITEMSTOFILL and
// FILLDIRECTION, REFRESHMODE or LOCATEMODE, then calls the routine that obeys them; fillRecord is
// the one that reads the rows into the page, and the others go through it.
struct BrowseList::Impl {
  BrowseList& L;
  std::unique_ptr<BrowseSource> source;
  BrowseSource& file;
  const files::RecordDecl& decl;
  Window* w = nullptr;
  // Set by fillRecord and not reset afterwards: from then on take reports ReadError, which makes
  // BROWSE close the window as cancelled.
  bool readError = false;
  bool filesOpened = false;
  bool tableCounted = false;
  std::vector<std::pair<files::File*, std::atomic<LONG>*>> opened;
  // Range limit: the value the page was built for.
  bool rangeSaved = false;
  Value rangeValue;
  std::vector<Picture> pictures;

  // Members are initialised in the order of their declaration, and each of these builds on the one
  // before: the source, the reference to it, then its record declaration. Reordering the members
  // would bind a reference to something not yet made.
  Impl(BrowseList& l) : L(l), source(makeSource(l.d_)), file(*source), decl(file.decl()) {}

  const BrowseDecl& d() const { return L.d_; }
  const BrowseControls& ids() const { return L.ids_; }
  const BrowseSort& sort() const {
    // SORTORDER is 0 until selectSort first runs, and the first sort stands in for it. The index
    // is also held to the last sort, so the lookup stays in range.
    std::size_t i = L.SORTORDER >= 1 ? L.SORTORDER - 1u : 0u;
    return d().sorts.at(std::min(i, d().sorts.size() - 1));
  }
  // The range applies to the current sort order.
  bool ranged() const { return d().range && sort().ranged; }
  int visible() const {
    // At least 1, even with no window or a list too small for a row, so that a page has room for a
    // record.
    int n = w ? w->visibleRows(ids().list) : 0;
    return n > 0 ? n : 1;
  }

  // ---- the buffer and its fields ----
  std::string image() const { return decl.encode(file.buffer()); }
  // The counterpart of image: it sets the whole record, so img must be a full record image. Saving
  // with one and restoring with the other lets a method borrow the buffer without its caller
  // noticing.
  void restore(const std::string& img) { decl.decode(reinterpret_cast<const unsigned char*>(img.data()), file.buffer()); }
  void clearBuffer() {
    std::string img(decl.recordSize(), '\0');
    for (std::size_t i = 0; i < decl.fields().size(); ++i) blankField(img, static_cast<int>(i));
    restore(img);
  }
  // The sort key's first field (-1 for record order).
  int keyField() const {
    const BrowseSort& s = sort();
    if (!s.keyed()) return -1;
    const auto& parts = s.keyDecl()->parts;
    return parts.empty() ? -1 : static_cast<int>(parts.front());
  }
  Value fieldValue(const std::string& img, int f) const {
    if (f < 0) return {};
    return decl.value(reinterpret_cast<const unsigned char*>(img.data()), static_cast<std::size_t>(f));
  }
  Dec fieldDecimal(const std::string& img, int f) const {
    const Field& fd = decl.fields()[static_cast<std::size_t>(f)];
    Value v = fieldValue(img, f);
    // The stored integer counts units of the field's own places and is scaled up to those of Dec.
    // With 2 places, 1234 stands for 12.34.
    if (fd.type == FieldType::Decimal) return Dec::fromUnits(static_cast<Int128>(v.i) * pow10(Dec::scale - fd.places));
    return valueDecimal(v);
  }
  void blankField(std::string& img, int f) const {
    const Field& fd = decl.fields()[static_cast<std::size_t>(f)];
    unsigned char* p = reinterpret_cast<unsigned char*>(img.data()) + fd.offset;
    std::size_t n = fd.storedSize();
    // Blank depends on the type: spaces for text, packed zeros for decimals, zero bytes for the
    // rest. The loop writes each element of a dimensioned decimal field; storedSize covers the
    // others.
    if (fd.type == FieldType::String || fd.type == FieldType::Group) std::memset(p, ' ', n);
    else if (fd.type == FieldType::Decimal) {
      for (std::size_t e = 0; e < fd.dim; ++e) files::packDecimal(0, fd.digits, p + e * fd.size);
    } else std::memset(p, 0, n);
  }
  void setText(std::string& img, int f, std::string_view text) const {
    const Field& fd = decl.fields()[static_cast<std::size_t>(f)];
    unsigned char* p = reinterpret_cast<unsigned char*>(img.data()) + fd.offset;
    std::memset(p, fd.type == FieldType::CString ? 0 : ' ', fd.size);
    // Longer text is cut to the field, and a zero-terminated field keeps its last byte for the
    // terminator.
    std::size_t n = std::min(text.size(), fd.type == FieldType::CString ? fd.size - 1 : fd.size);
    std::memcpy(p, text.data(), n);
  }
  void setNumber(std::string& img, int f, Dec v) const {
    const Field& fd = decl.fields()[static_cast<std::size_t>(f)];
    unsigned char* p = reinterpret_cast<unsigned char*>(img.data()) + fd.offset;
    // A whole-number field takes the smallest whole number at or above the value, so that a
    // locate by a fractional stop never lands below it.
    auto whole = [&](int places) {
      Dec scaled = v * Dec(pow10(places));
      std::int64_t r = scaled.toInt();
      // For a whole-number field 12.3 becomes 13. For a decimal with two places 1.234 is scaled to
      // 123.4 and becomes 124, that is 1.24.
      if (Dec(r) < scaled) ++r;
      return r;
    };
    // Writes the low n bytes, lowest first. Negative numbers come out in two's complement, so -1
    // in a SHORT is two bytes of FF.
    auto le = [p](std::uint64_t u, std::size_t n) {
      for (std::size_t k = 0; k < n; ++k) p[k] = static_cast<unsigned char>(u >> (8 * k));
    };
    switch (fd.type) {
      case FieldType::Byte: le(static_cast<std::uint64_t>(whole(0)), 1); break;
      case FieldType::Short: le(static_cast<std::uint64_t>(whole(0)), 2); break;
      case FieldType::Long: le(static_cast<std::uint64_t>(whole(0)), 4); break;
      case FieldType::Real: {
        double dv = v.toDouble();
        std::uint64_t u;
        std::memcpy(&u, &dv, 8);
        le(u, 8);
        break;
      }
      case FieldType::Decimal: files::packDecimal(whole(fd.places), fd.digits, p); break;
      case FieldType::Date: files::putDate(static_cast<Date>(whole(0)), p); break;
      case FieldType::Time: files::putTime(static_cast<Time>(whole(0)), p); break;
      default: setText(img, f, v.str()); break;
    }
  }
  // The key field takes `v` (a text or a number) and the key's other fields are cleared, so a
  // locate lands on the first record at or above it.
  void setKeyValue(const Value& v) {
    int f = keyField();
    if (f < 0) return;
    std::string img = image();
    for (std::size_t part : sort().keyDecl()->parts) blankField(img, static_cast<int>(part));
    if (numericType(decl.fields()[static_cast<std::size_t>(f)].type)) setNumber(img, f, valueDecimal(v));
    else setText(img, f, v.s);
    restore(img);
  }
  // The key field of a row as the locator and the thumb read it: upper-case text, or the number.
  Value keyOf(const std::string& img) const {
    int f = keyField();
    if (f < 0) return {};
    // Text keys are put in upper case and clipped because the stops were made that way; otherwise
    // comparing the two would misplace the thumb.
    if (numericType(decl.fields()[static_cast<std::size_t>(f)].type)) return decValue(fieldDecimal(img, f));
    return Value::ofText(upper(clipText(fieldValue(img, f).s)));
  }
  bool numericKey() const {
    int f = keyField();
    return f >= 0 && numericType(decl.fields()[static_cast<std::size_t>(f)].type);
  }
  static int compareKey(const Value& a, const Value& b, bool numeric) {
    if (numeric) {
      Dec x = valueDecimal(a), y = valueDecimal(b);
      return x < y ? -1 : (x == y ? 0 : 1);
    }
    return compareText(a.s, b.s);
  }

  // ---- the view ----
  std::string viewPosition() {
    const BrowseSort& s = sort();
    return file.position(s);
  }
  // The start of the key (or of the range), for reads in the direction of the next fill.
  void setStart(bool backward) {
    const BrowseSort& s = sort();
    if (!s.keyed()) {
      file.set(s);
      return;
    }
    if (ranged()) {
      // range writes the limit into the buffer and the file is positioned from there. The buffer
      // is put back afterwards, so the caller's record survives.
      std::string keep = image();
      d().range(backward);
      file.setFromBuffer(s);
      restore(keep);
      return;
    }
    file.set(s);
  }
  void restoreResetValues() {
    if (ranged()) d().range(false);
  }
  // Range: the value the calling window holds now.
  Value currentRange() {
    // Lets range write its value, reads the key field and restores the buffer. The field is taken
    // from the current SORTORDER, so selectSort sets that before calling.
    std::string keep = image();
    d().range(false);
    Value v = fieldValue(image(), keyField());
    restore(keep);
    return v;
  }
  bool inRange(const std::string& img) const {
    // Until selectSort has saved a range value there is nothing to compare with, and each row
    // passes.
    if (!rangeSaved || !ranged()) return true;
    Value v = fieldValue(img, keyField());
    if (v.kind == Value::Text) return compareText(v.s, rangeValue.s) == 0;
    return v == rangeValue;
  }

  // ---- FILLQUEUE / FILLBUFFER ----
  BrowseRow makeRow(const std::string& img, const std::string& pos) {
    // Must run while the record is still in the buffer, because computed columns read it there.
    // The image is kept so that the row can be handed on without reading the file. A column with
    // neither function nor field still gets an empty cell, which keeps cell and column numbers
    // equal.
    BrowseRow r;
    r.image = img;
    r.POSITION = pos;
    r.keyValue = keyOf(img);
    for (const BrowseColumn& c : d().columns) {
      if (c.computed) r.cells.push_back(Value::ofText(c.computed()));
      else if (c.field >= 0) {
        const Field& fd = decl.fields()[static_cast<std::size_t>(c.field)];
        if (fd.type == FieldType::Decimal) r.cells.push_back(decValue(fieldDecimal(img, c.field)));
        else r.cells.push_back(fieldValue(img, c.field));
      } else r.cells.push_back(Value::ofText({}));
    }
    return r;
  }
  void fillBuffer(LONG row) {
    // Copies from the page, without reading the file. A row outside the page, such as 0 for an
    // empty list, leaves the buffer as it is.
    if (row >= 1 && row <= L.RECORDCOUNT) restore(L.Q.get(static_cast<std::size_t>(row)).image);
  }

  // ---- FILLRECORD ----
  void fillRecord() {
    std::string resetPos;
    // Rows already on the page decide where reading goes on: after the last one going forward,
    // before the first one going back. With an empty page the caller must have positioned the
    // file.
    if (L.Q.records()) {
      resetPos = L.FILLDIRECTION == 2 ? L.Q.back().POSITION : L.Q.front().POSITION;
      file.reset(resetPos);
      L.SKIPFIRST = 1;
    }
    const bool forward = L.FILLDIRECTION == 2;
    while (L.ITEMSTOFILL > 0) {
      if (forward) file.next();
      else file.previous();
      // Running out of records is no error. ITEMSTOFILL then keeps the number of rows that were
      // not found, which the callers read to see that an end was reached.
      if (ERRORCODE() == RecordNotAvailableErr) {
        restoreResetValues();
        break;
      }
      if (ERRORCODE() != 0) {
        STANDARDWARNING(35, file.name());
        readError = true;
        break;
      }
      std::string pos = viewPosition();
      if (L.SKIPFIRST) {
        L.SKIPFIRST = 0;
        // After a reset the first read normally brings the edge row again, which is passed over.
        // Should another station have removed that row, the read brings a different record and it
        // is kept.
        if (pos == resetPos) continue;
      }
      std::string img = image();
      L.RECORDSTATUS = inRange(img) ? RecordAccepted : RecordOutOfRange;
      if (L.RECORDSTATUS == RecordAccepted && d().validate) L.RECORDSTATUS = d().validate();
      // The order groups the rows of a range, so the first one outside ends the fill. The buffer
      // goes back to the edge row or to the range value. A filtered row, by contrast, is passed
      // over without being counted.
      if (L.RECORDSTATUS == RecordOutOfRange) {
        if (L.Q.records()) restore(forward ? L.Q.back().image : L.Q.front().image);
        else restoreResetValues();
        break;
      }
      if (L.RECORDSTATUS == RecordFiltered) continue;
      // With ADDQUEUE 0 a matching record is counted and stays in the buffer, but the page is not
      // changed. locateRecord uses this to find its record.
      if (L.ADDQUEUE) {
        // On a full page each new row pushes out the one at the opposite end, so reading three
        // rows forward scrolls the page by three.
        if (static_cast<int>(L.Q.records()) >= visible()) {
          if (forward) L.Q.del(1);
          else L.Q.del(L.Q.records());
        }
        BrowseRow row = makeRow(image(), pos);
        if (forward) L.Q.add(std::move(row));
        else L.Q.add(std::move(row), 1);
        L.RECORDCOUNT = static_cast<LONG>(L.Q.records());
      }
      --L.ITEMSTOFILL;
    }
    // ADDQUEUE 0 holds for a single call; the next fill adds rows again unless told otherwise.
    L.ADDQUEUE = 1;
    L.RECORDCOUNT = static_cast<LONG>(L.Q.records());
  }

  // Insert is left out, since it also works on an empty list.
  void enableButtons(bool rows) {
    if (!w) return;
    if (ids().change) w->disable(ids().change, !rows);
    if (ids().del) w->disable(ids().del, !rows);
  }

  // ---- REFRESHPAGE ----
  void refreshPage() {
    WaitCursor busy;
    bool byPosition = false;
    // REFRESHMODE 1 builds the page from HIGHLIGHTEDPOSITION, which must be set. A page with rows
    // is read again from its own top row. Modes 3 (from the start) and 4 (from the end) take
    // effect only on an empty page, so callers free the queue first.
    if (L.REFRESHMODE == 1) {
      file.reset(L.HIGHLIGHTEDPOSITION);
      L.REFRESHMODE = 3;
      byPosition = true;
    } else if (L.Q.records()) {
      LONG row = L.CURRENTCHOICE;
      if (row < 1 || row > static_cast<LONG>(L.Q.records())) row = static_cast<LONG>(L.Q.records());
      L.HIGHLIGHTEDPOSITION = L.Q.get(static_cast<std::size_t>(row)).POSITION;
      file.reset(L.Q.get(1).POSITION);
      L.REFRESHMODE = 5;
    } else {
      L.HIGHLIGHTEDPOSITION.clear();
      setStart(L.REFRESHMODE == 4);
    }
    L.Q.free();
    L.RECORDCOUNT = 0;
    L.ITEMSTOFILL = visible();
    L.FILLDIRECTION = L.REFRESHMODE == 4 ? 1 : 2;
    fillRecord();
    const std::size_t firstFill = L.Q.records();
    // A page left short is completed from the other side. With 10 visible rows and 4 found going
    // forward, up to 6 are read backwards and placed above them. If the first fill found nothing,
    // reading starts from the other end.
    if (!readError && !L.HIGHLIGHTEDPOSITION.empty() && static_cast<int>(L.Q.records()) < visible()) {
      L.FILLDIRECTION = L.FILLDIRECTION == 2 ? 1 : 2;
      if (!L.Q.records()) setStart(L.FILLDIRECTION == 1);
      L.ITEMSTOFILL = visible() - static_cast<LONG>(L.Q.records());
      fillRecord();
    }
    if (L.Q.records()) {
      LONG choice = 0;
      if (!L.HIGHLIGHTEDPOSITION.empty()) {
        // If no row has the highlighted position and the page was built from it, the first row of
        // the first fill is taken. With 4 rows found first and 6 put above them, that is row 10 -
        // 4 + 1 = 7.
        for (std::size_t i = 1; i <= L.Q.records() && !choice; ++i)
          if (L.Q.get(i).POSITION == L.HIGHLIGHTEDPOSITION) choice = static_cast<LONG>(i);
        // A highlighted record that another station removed: the record that took its place.
        if (!choice) choice = byPosition && firstFill ? static_cast<LONG>(L.Q.records() - firstFill + 1) : L.RECORDCOUNT;
      } else {
        choice = L.REFRESHMODE == 4 ? L.RECORDCOUNT : 1;
      }
      L.CURRENTCHOICE = choice;
      if (w) w->setSelected(ids().list, choice);
      fillBuffer(choice);
      enableButtons(true);
    } else {
      // An empty list leaves a blank record in the buffer, but with the range value set, so the
      // key still names the range shown.
      clearBuffer();
      if (ranged()) d().range(false);
      L.CURRENTCHOICE = 0;
      if (w) w->setSelected(ids().list, 0);
      enableButtons(false);
    }
    L.REFRESHMODE = 0;
  }

  // ---- LOCATERECORD ----
  void locateRecord() {
    if (L.LOCATEMODE == 1) L.LOCATEMODE = 3;
    const BrowseSort& s = sort();
    bool ok = true;
    if (L.LOCATEMODE == 3 || !s.keyed()) {
      // The record in the buffer by its own position: the file's current record when it is the
      // one in the buffer (a form leaves the record it wrote current), else by its key values.
      std::string want = image();
      // Taken before anything else moves the file. The position is trusted only if reading it
      // gives exactly the record wanted; the read overwrites the buffer, so that record is
      // restored either way.
      std::string pos = viewPosition();
      bool exact = false;
      if (ERRORCODE() == 0 && !pos.empty()) {
        file.get(pos);
        exact = ERRORCODE() == 0 && image() == want;
        restore(want);
      }
      if (exact) file.reset(pos);
      else file.setFromBuffer(s);
      ok = ERRORCODE() == 0;
    } else {
      file.setFromBuffer(s);
      ok = ERRORCODE() == 0;
    }
    if (!ok) STANDARDWARNING(36);
    L.Q.free();
    L.RECORDCOUNT = 0;
    // Looks for one matching record without putting it on the page. If there is one, refreshPage
    // builds the page around its position.
    L.ADDQUEUE = 0;
    L.ITEMSTOFILL = 1;
    L.FILLDIRECTION = 2;
    fillRecord();
    if (readError) return;
    if (L.ITEMSTOFILL == 0) {
      L.HIGHLIGHTEDPOSITION = viewPosition();
      L.REFRESHMODE = 1;
    } else {
      // Nothing lies at or after the value sought, so the page is filled from the end and its last
      // row highlighted. A locator text beyond the last name ends up here.
      L.REFRESHMODE = 4;
    }
    refreshPage();
    L.LOCATEMODE = 0;
  }

  // ---- INITIALIZEBROWSE ----
  void initializeBrowse() {
    const BrowseSort& s = sort();
    if (s.stops == BrowseStops::None || !s.keyed()) return;
    // Reads the first and last records of the order, or of the range, to spread the stops between
    // them. The buffer is restored, but the file's position is not. If either end cannot be read,
    // the stops stay as they were.
    std::string keep = image();
    setStart(false);
    file.next();
    bool any = ERRORCODE() == 0 && inRange(image());
    std::string lowImg = image();
    setStart(true);
    file.previous();
    any = any && ERRORCODE() == 0 && inRange(image());
    std::string highImg = image();
    restore(keep);
    if (!any) return;
    // Needs a SORTORDER of at least 1, which selectSort sets before it comes here.
    Stops& st = L.stops_.at(L.SORTORDER - 1u);
    int f = keyField();
    if (s.stops == BrowseStops::Numeric) {
      Dec lo = fieldDecimal(lowImg, f), hi = fieldDecimal(highImg, f);
      st.LOWVALUE = decValue(lo);
      st.HIGHVALUE = decValue(hi);
      st.KEYDISTRIBUTION = numericStops(lo, hi);
    } else {
      st.LOWVALUE = fieldValue(lowImg, f);
      st.HIGHVALUE = fieldValue(highImg, f);
      st.KEYDISTRIBUTION = textStops(st.LOWVALUE.s, st.HIGHVALUE.s, decl.fields()[static_cast<std::size_t>(f)].size);
    }
  }

  // ---- thumb and scroll bar ----
  void showThumb(int pos) {
    L.CURRENTSCROLL = static_cast<BYTE>(std::clamp(pos, 0, 100));
    if (w) w->setThumb(ids().list, L.CURRENTSCROLL);
  }
  bool hasStops() const {
    const BrowseSort& s = sort();
    return s.keyed() && s.stops != BrowseStops::None && !L.stops_.at(L.SORTORDER - 1u).KEYDISTRIBUTION.empty();
  }

  // ---- NEWSELECTION (not the right button) ----
  void newSelection() {
    if (!w || L.Q.records() == 0) {
      if (w) w->setScrollBar(ids().list, false);
      return;
    }
    LONG row = w->selected(ids().list);
    if (row >= 1 && row <= L.RECORDCOUNT) L.CURRENTCHOICE = row;
    fillBuffer(L.CURRENTCHOICE);
    // The scroll bar is shown only when the rows fill the visible lines.
    if (visible() > L.RECORDCOUNT) {
      w->setScrollBar(ids().list, false);
    } else {
      w->setScrollBar(ids().list, true);
      if (hasStops()) {
        const auto& dist = L.stops_.at(L.SORTORDER - 1u).KEYDISTRIBUTION;
        const Value& k = L.Q.get(static_cast<std::size_t>(L.CURRENTCHOICE)).keyValue;
        int pos = 100;
        for (std::size_t i = 0; i < dist.size(); ++i)
          if (compareKey(dist[i], k, numericKey()) >= 0) {
            // The thumb is the number of the first stop at or above the key, with 0 for the first
            // stop: a key equal to the second stop gives 2. scrollDrag reads the same numbers
            // back, since thumb 2 takes dist[1]. A key above all stops gives 100.
            pos = i == 0 ? 0 : static_cast<int>(i) + 1;
            break;
          }
        showThumb(pos);
      }
    }
    w->display();
  }

  void showSelected() {
    if (w && L.CURRENTCHOICE) w->setSelected(ids().list, L.CURRENTCHOICE);
  }

  // ---- PROCESSSCROLL ----
  void processScroll(Event e) {
    if (L.Q.records() == 0) return;
    // Scrolling ends a search by typing, so the collected text is dropped and the next character
    // starts a new one.
    if (!L.LOCATORTEXT.empty()) {
      L.LOCATORTEXT.clear();
      if (w && ids().locator) w->setText(ids().locator, "");
    }
    int noStops = 50;  // the thumb of a list without key distribution
    const int rows = visible();
    switch (e) {
      case Event::ScrollUp:
        if (L.CURRENTCHOICE > 1) {
          --L.CURRENTCHOICE;
        } else {
          L.ITEMSTOFILL = 1;
          L.FILLDIRECTION = 1;
          fillRecord();
          // Rows still to fill mean that there was no record beyond the page, so the thumb of a
          // list without stops goes to its end.
          if (L.ITEMSTOFILL) noStops = 0;
          L.CURRENTCHOICE = 1;
        }
        break;
      case Event::ScrollDown:
        if (L.CURRENTCHOICE < L.RECORDCOUNT) {
          ++L.CURRENTCHOICE;
        } else {
          L.ITEMSTOFILL = 1;
          L.FILLDIRECTION = 2;
          fillRecord();
          if (L.ITEMSTOFILL) noStops = 100;
          L.CURRENTCHOICE = L.RECORDCOUNT;
        }
        break;
      case Event::PageUp:
        L.ITEMSTOFILL = rows;
        L.FILLDIRECTION = 1;
        fillRecord();
        // When too few records remain, the highlight moves by the shortfall. On a page of 10 with
        // row 8 highlighted and 4 records left above, 6 stay unfilled and the highlight goes to
        // row 2.
        if (L.ITEMSTOFILL) {
          L.CURRENTCHOICE = std::max<LONG>(1, L.CURRENTCHOICE - L.ITEMSTOFILL);
          noStops = 0;
        }
        break;
      case Event::PageDown:
        L.ITEMSTOFILL = rows;
        L.FILLDIRECTION = 2;
        fillRecord();
        if (L.ITEMSTOFILL) {
          L.CURRENTCHOICE = std::min<LONG>(L.RECORDCOUNT, L.CURRENTCHOICE + L.ITEMSTOFILL);
          noStops = 100;
        }
        break;
      case Event::ScrollTop:
      case Event::ScrollBottom: {
        bool top = e == Event::ScrollTop;
        // The page is emptied so that fillRecord reads from the position setStart gives and not
        // from an edge row. For the bottom it reads backwards from the end and puts each row on
        // top.
        L.Q.free();
        L.RECORDCOUNT = 0;
        setStart(!top);
        L.ITEMSTOFILL = rows;
        L.FILLDIRECTION = top ? 2 : 1;
        fillRecord();
        L.CURRENTCHOICE = top ? 1 : L.RECORDCOUNT;
        noStops = top ? 0 : 100;
        break;
      }
      default: break;
    }
    // Holds the highlight to the rows there are; 0 is allowed only when none is left.
    L.CURRENTCHOICE = std::clamp<LONG>(L.CURRENTCHOICE, L.RECORDCOUNT ? 1 : 0, L.RECORDCOUNT);
    if (L.RECORDCOUNT == 0) {
      // Every record went away meanwhile.
      L.REFRESHMODE = 3;
      refreshPage();
    }
    showSelected();
    if (!hasStops()) showThumb(L.RECORDCOUNT < rows ? 0 : noStops);
    newSelection();
  }

  void scrollDrag(int thumb) {
    // Both ends are handled as scrolling to top and bottom, so thumb - 1 below lies between 0 and
    // 98 and fits the 100 stops. Without stops, a thumb dragged to the middle moves nothing.
    if (thumb <= 0) return processScroll(Event::ScrollTop);
    if (thumb >= 100) return processScroll(Event::ScrollBottom);
    if (!hasStops()) return;
    const auto& dist = L.stops_.at(L.SORTORDER - 1u).KEYDISTRIBUTION;
    setKeyValue(dist[static_cast<std::size_t>(thumb - 1)]);
    L.LOCATEMODE = 2;
    locateRecord();
    newSelection();
  }

  // ---- GETRECORD ----
  void getRecord() {
    if (!L.Q.records()) return;
    LONG row = w ? w->selected(ids().list) : L.CURRENTCHOICE;
    if (row >= 1 && row <= L.RECORDCOUNT) L.CURRENTCHOICE = row;
    const BrowseRow& r = L.Q.get(static_cast<std::size_t>(L.CURRENTCHOICE));
    // Reads the highlighted row afresh, so a form gets the record as it is stored now and not as
    // it was when the page was filled.
    file.reget(r.POSITION);
    // A record that another station removed meanwhile: the row as it was read.
    if (ERRORCODE() != 0) restore(r.image);
  }

  // ---- SELECTSORT ----
  void selectSort() {
    BYTE order = 1;
    // Tab n stands for sort order n. Without a sheet the first order is used, and a tab beyond the
    // declared sorts takes the last one.
    if (ids().sheet && w) order = static_cast<BYTE>(std::max(1, w->value(ids().sheet)));
    if (order > d().sorts.size()) order = static_cast<BYTE>(d().sorts.size());
    if (d().range && d().sorts.at(order - 1u).ranged) {
      // The range value is the first field of the order being chosen, not of the one left.
      const BYTE left = L.SORTORDER;
      L.SORTORDER = order;
      Value now = currentRange();
      L.SORTORDER = left;
      bool same = rangeSaved && (now.kind == Value::Text ? compareText(now.s, rangeValue.s) == 0 : now == rangeValue);
      if (!same) {
        rangeValue = now;
        // The first range value is only recorded. CHANGED is set when it differs from an earlier
        // one, and the page is then rebuilt from the start of the new range.
        if (rangeSaved) L.CHANGED = 1;
        rangeSaved = true;
      }
    }
    if (order != L.LASTSORTORDER || L.CHANGED || L.FORCEREFRESH) {
      bool first = L.LASTSORTORDER == 0;
      bool sameOrder = order == L.LASTSORTORDER;
      // Puts the highlighted record in the buffer before the order changes, so locating by the new
      // key finds the same value there. The first time the page is empty and the buffer stays as
      // the caller left it; in select mode the list opens on that value.
      getRecord();
      std::string highlighted = L.CURRENTCHOICE ? L.Q.get(static_cast<std::size_t>(L.CURRENTCHOICE)).POSITION : "";
      L.SORTORDER = order;
      if (first) {
        if (L.LOCALREQUEST == SelectRecord) {
          L.LOCATEMODE = 2;
          locateRecord();
        } else {
          L.Q.free();
          L.RECORDCOUNT = 0;
          L.REFRESHMODE = 3;
          refreshPage();
        }
      } else if (L.CHANGED) {
        L.Q.free();
        L.RECORDCOUNT = 0;
        L.REFRESHMODE = 3;
        refreshPage();
      } else if (sameOrder && !highlighted.empty()) {
        // The same order again (regained focus): the highlighted record by its position, so a
        // key with duplicates keeps the very record highlighted.
        L.Q.free();
        L.RECORDCOUNT = 0;
        L.HIGHLIGHTEDPOSITION = highlighted;
        L.REFRESHMODE = 1;
        refreshPage();
      } else {
        L.LOCATEMODE = 2;
        locateRecord();
      }
      L.LASTSORTORDER = order;
      L.CHANGED = 0;
      initializeBrowse();
      fillBuffer(L.CURRENTCHOICE);
    } else if (L.CURRENTCHOICE) {
      fillBuffer(L.CURRENTCHOICE);
    }
  }

  // ---- buttons ----
  void callUpdate() {
    if (!d().update) {
      L.LOCALRESPONSE = RequestCancelled;
      return;
    }
    // The request goes to the form and the answer comes back through globals. They are cleared
    // afterwards so that a later procedure does not take them for its own.
    GlobalRequest = L.LOCALREQUEST;
    VCRRequest = 0;
    d().update();
    L.LOCALRESPONSE = GlobalResponse;
    GlobalRequest = 0;
    GlobalResponse = 0;
    VCRRequest = 0;
  }

  void button(LONG request) {
    getRecord();
    if (request != InsertRecord && L.Q.records() == 0) return;
    if (request == InsertRecord) {
      // A new record starts blank, but inside the list's range.
      clearBuffer();
      if (ranged()) d().range(false);
    }
    L.LOCALREQUEST = request;
    callUpdate();
    if (L.LOCALRESPONSE == RequestCompleted && request != DeleteRecord) {
      // The form leaves the record it wrote in the buffer; locating it shows it at its place in
      // the order, even if its key was changed.
      L.LOCATEMODE = 3;
      locateRecord();
    } else {
      if (L.LOCALRESPONSE == RequestCompleted && request == DeleteRecord && L.CURRENTCHOICE) {
        // Taking the row out first makes the next one its successor: after deleting row 3, the
        // former row 4 is highlighted as row 3. After deleting the last row, refreshPage takes the
        // new last one.
        L.Q.del(static_cast<std::size_t>(L.CURRENTCHOICE));
        L.RECORDCOUNT = static_cast<LONG>(L.Q.records());
      }
      L.REFRESHMODE = 2;
      refreshPage();
    }
    initializeBrowse();
    fillBuffer(L.CURRENTCHOICE);
    newSelection();
    if (w) w->select(ids().list);
    L.LOCALREQUEST = L.ORIGINALREQUEST;
    L.LOCALRESPONSE = RequestCancelled;
  }

  // ---- ALERTKEY ----
  void locatorKey(int code) {
    const BrowseSort& s = sort();
    if (s.locator == BrowseLocator::None || !s.keyed()) return;
    if (s.locator == BrowseLocator::Incremental) {
      // Backspace shortens the text and other characters lengthen it, up to 30. Each time the
      // whole text is located again from the key, so erasing a letter moves back as well.
      if (code == 0x08) {
        if (L.LOCATORTEXT.empty()) return;
        L.LOCATORTEXT.pop_back();
      } else if (code >= 0x20 && code <= 0xFF) {
        if (L.LOCATORTEXT.size() >= 30) return;
        L.LOCATORTEXT += static_cast<char>(code);
      } else {
        return;
      }
      if (ids().locator) w->setText(ids().locator, L.LOCATORTEXT);
      if (numericKey()) setKeyValue(Value::ofText(L.LOCATORTEXT));
      else setKeyValue(Value::ofText(L.LOCATORTEXT));
      L.LOCATEMODE = 2;
      locateRecord();
      newSelection();
      return;
    }
    if (code <= 0x20 || code > 0xFF) return;
    char typed = upper1252(static_cast<char>(code));
    bool numeric = numericKey();
    if (numeric && (typed < '0' || typed > '9')) return;
    auto startsWith = [&](LONG row) {
      if (row < 1 || row > L.RECORDCOUNT) return false;
      const Value& k = L.Q.get(static_cast<std::size_t>(row)).keyValue;
      return !k.s.empty() && upper1252(k.s.front()) == typed;
    };
    // Typing the same letter again steps through the rows that begin with it. From GARCIA, a G
    // goes to GOMEZ; if LOPEZ follows, the next G moves there, finds no match and locates the
    // first G again.
    if (startsWith(L.CURRENTCHOICE)) {
      processScroll(Event::ScrollDown);
      if (startsWith(L.CURRENTCHOICE)) {
        showSelected();
        newSelection();
        return;
      }
    }
    setKeyValue(Value::ofText(std::string(1, typed)));
    L.LOCATEMODE = 2;
    locateRecord();
    newSelection();
  }

  BrowseAction popup() {
    bool rows = L.Q.records() > 0;
    bool selectMode = L.ORIGINALREQUEST == SelectRecord;
    std::string spec;
    std::vector<int> acts;  // 1 insert, 2 change, 3 delete, 4 select
    auto item = [&](const std::string& text, bool enabled, int act) {
      if (!spec.empty()) spec += "|";
      spec += (enabled ? "" : "~") + text;
      // acts holds one entry for each item, and the separator adds none, so item n of the menu is
      // acts[n - 1]. In select mode on an empty list the user list gives
      // "&Insertar|~&Cambiar|~&Borrar|-|~&Elegir".
      acts.push_back(act);
    };
    if (ids().insert) item(d().popupInsert, true, 1);
    if (ids().change) item(d().popupChange, rows, 2);
    if (ids().del) item(d().popupDelete, rows, 3);
    if (ids().select) {
      if (!spec.empty()) spec += "|-";
      item(d().popupSelect, selectMode && rows, 4);
    }
    if (spec.empty()) return BrowseAction::None;
    int n = POPUP(spec);
    if (n < 1 || n > static_cast<int>(acts.size())) return BrowseAction::None;
    return act(acts[static_cast<std::size_t>(n - 1)]);
  }

  BrowseAction act(int a) {
    switch (a) {
      case 1: button(InsertRecord); break;
      case 2: button(ChangeRecord); break;
      case 3: button(DeleteRecord); break;
      case 4:
        // Choosing a row reads it again, so the calling procedure finds the current record in the
        // buffer. No form is called.
        getRecord();
        L.LOCALRESPONSE = RequestCompleted;
        return BrowseAction::Select;
      default: break;
    }
    return readError ? BrowseAction::ReadError : BrowseAction::None;
  }

  BrowseAction alertKey(int code) {
    bool rows = L.Q.records() > 0;
    if (code == MouseRight) return popup();
    // With no row to act on, only the right-button menu and the Insert key do anything.
    if (!rows) {
      if (code == InsertKey && ids().insert) return act(1);
      return BrowseAction::None;
    }
    switch (code) {
      case MouseLeft2:
        // A double click chooses the row when the list was opened for a choice, and otherwise
        // opens it for change.
        if (L.ORIGINALREQUEST == SelectRecord && ids().select) return act(4);
        if (ids().change) return act(2);
        return BrowseAction::None;
      case InsertKey: return ids().insert ? act(1) : BrowseAction::None;
      case DeleteKey: return ids().del ? act(3) : BrowseAction::None;
      case CtrlEnter: return ids().change ? act(2) : BrowseAction::None;
      default: locatorKey(code); break;
    }
    return readError ? BrowseAction::ReadError : BrowseAction::None;
  }
};

BrowseList::BrowseList(BrowseDecl decl, BrowseControls ids) : d_(std::move(decl)), ids_(ids) {
  if (!d_.file && !d_.table) throw std::invalid_argument("a list needs its file");
  // Must come before stops_ is sized by the number of sorts. Impl is made last, because its source
  // is built from the finished declaration.
  if (d_.sorts.empty()) d_.recordOrder();
  const files::RecordDecl& rec = d_.table ? d_.table->decl() : d_.file->decl();
  for (auto& c : d_.columns)
    if (!c.computed && !c.label.empty()) c.field = rec.field(c.label);
  stops_.resize(d_.sorts.size());
  impl_ = std::make_unique<Impl>(*this);
}

// Defined here because the unique pointer needs the complete Impl, which is declared in this file.
BrowseList::~BrowseList() = default;

bool BrowseList::openFiles() {
  auto in = d_.countIn ? d_.countIn : defaultCountIn;
  std::vector<std::pair<files::File*, std::atomic<LONG>*>> all;
  if (d_.table) {
    // A table declared without a counter is opened if need be, and closeFiles leaves it open.
    // tableCounted remembers which case applies.
    if (!d_.used) {
      if (!d_.table->isOpen()) {
        files::OPEN(*d_.table, 0x42);
        if (ERRORCODE() != 0) return false;
      }
    } else if (!(d_.tableCountIn ? d_.tableCountIn : defaultTableCountIn)(*d_.table, *d_.used)) {
      return false;
    }
    impl_->tableCounted = d_.used != nullptr;
  } else {
    all.emplace_back(d_.file, d_.used);
  }
  for (auto& l : d_.lookups) all.push_back(l);
  for (auto& [f, used] : all) {
    if (!used) {
      if (!f->isOpen()) OPENFILE(*f);
      continue;
    }
    if (!in(*f, *used)) {
      // Gives back the table and the files counted so far, so a list that could not open leaves
      // the counters as they were.
      closeFiles();
      return false;
    }
    impl_->opened.emplace_back(f, used);
  }
  impl_->filesOpened = true;
  return true;
}

void BrowseList::closeFiles() {
  auto out = d_.countOut ? d_.countOut : defaultCountOut;
  // Released in the reverse of the order in which they were opened.
  for (auto it = impl_->opened.rbegin(); it != impl_->opened.rend(); ++it) out(*it->first, *it->second);
  impl_->opened.clear();
  if (impl_->tableCounted) (d_.tableCountOut ? d_.tableCountOut : defaultTableCountOut)(*d_.table, *d_.used);
  impl_->tableCounted = false;
  impl_->filesOpened = false;
}

void BrowseList::opened(Window& w, LONG request) {
  impl_->w = &w;
  LOCALREQUEST = ORIGINALREQUEST = request;
  LOCALRESPONSE = RequestCancelled;
  ADDQUEUE = 1;
  RECORDCOUNT = 0;
  // The list box shows the page through the columns' pictures.
  ListSource src;
  src.rows = [this] { return Q.records(); };
  src.cell = [this](std::size_t row, std::size_t col, const Picture& p) -> std::string {
    const BrowseRow& r = Q.get(row);
    if (col < 1 || col > r.cells.size()) return {};
    const Value& v = r.cells[col - 1];
    // Decimals and numeric keys travel as text. A text value under a string picture is shown as it
    // is; under a number or date picture it is read as a number first.
    if (v.kind == Value::Text) return p.kind() == Picture::Kind::String || p.kind() == Picture::Kind::Invalid
                                          ? p.format(std::string_view(v.s))
                                          : p.format(Dec::parse(v.s));
    if (v.kind == Value::Real) return p.format(Dec::fromDouble(v.r));
    return p.format(Dec(v.i));
  };
  w.setSource(ids_.list, std::move(src));
  // Choosing makes sense only for a caller that asked for a record, so otherwise the button is
  // hidden and disabled.
  if (ids_.select && request != SelectRecord) {
    w.hide(ids_.select);
    w.disable(ids_.select);
  }
}

void BrowseList::refreshWindow(Window& w, bool force) {
  impl_->w = &w;
  // Makes selectSort rebuild the page although the order is the same. It is cleared at the end, so
  // it lasts for one call.
  if (force) FORCEREFRESH = 1;
  impl_->selectSort();
  impl_->newSelection();
  impl_->showThumb(CURRENTSCROLL);
  w.display();
  FORCEREFRESH = 0;
}

bool BrowseList::take(Window& w, BrowseAction& action) {
  Impl& m = *impl_;
  m.w = &w;
  action = BrowseAction::None;
  const int f = w.field();
  const Event e = w.event();
  auto done = [&](BrowseAction a) {
    // A read error met anywhere in the handling overrides the action. True tells BROWSE that the
    // event was used.
    action = m.readError ? BrowseAction::ReadError : a;
    if (action == BrowseAction::None) w.display();
    return true;
  };
  if (f == 0) {
    switch (e) {
      case Event::OpenWindow:
        refreshWindow(w, false);
        w.select(ids_.list);
        return done(BrowseAction::None);
      case Event::GainFocus:
      case Event::Sized:
        // Rows may have changed while the window was without focus, and a new size changes how
        // many fit, so the page is read again around the highlighted record.
        refreshWindow(w, true);
        return done(BrowseAction::None);
      default: return false;
    }
  }
  if (ids_.sheet && f == ids_.sheet) {
    if (e == Event::Accepted || e == Event::NewSelection || e == Event::TabChanging || e == Event::Selected) {
      refreshWindow(w, false);
      return done(BrowseAction::None);
    }
    return false;
  }
  if (f == ids_.list) {
    switch (e) {
      case Event::NewSelection: m.newSelection(); return done(BrowseAction::None);
      case Event::ScrollUp:
      case Event::ScrollDown:
      case Event::PageUp:
      case Event::PageDown:
      case Event::ScrollTop:
      case Event::ScrollBottom: m.processScroll(e); return done(BrowseAction::None);
      case Event::ScrollDrag: m.scrollDrag(w.thumb()); return done(BrowseAction::None);
      case Event::AlertKey: return done(m.alertKey(w.keyCode()));
      default: return false;
    }
  }
  if (e != Event::Accepted) return false;
  if (ids_.insert && f == ids_.insert) return done(m.act(1));
  if (ids_.change && f == ids_.change) return done(m.act(2));
  if (ids_.del && f == ids_.del) return done(m.act(3));
  if (ids_.select && f == ids_.select) return done(m.act(4));
  if (ids_.close && f == ids_.close) {
    // The highlighted record is left in the buffer although the answer is cancelled.
    m.getRecord();
    LOCALRESPONSE = RequestCancelled;
    return done(BrowseAction::Close);
  }
  return false;
}

LONG BROWSE(BrowseWindow& member) {
  const LONG request = GlobalRequest;
  // Taken into request and then cleared, so that the procedures called from the list do not
  // inherit it.
  GlobalRequest = 0;
  GlobalResponse = 0;
  // Made before the window, whose list control calls back into it for rows and cells, so it is
  // also destroyed after the window.
  BrowseList list(member.list, member.ids);
  LONG response = RequestCancelled;
  if (list.openFiles()) {
    // A copy, so the columns and alert keys added next do not pile up in the member's own
    // definition.
    WindowDef def = member.window;
    member.list.columnsInto(def, member.ids.list);
    def.followResize();
    for (int key : {MouseLeft2, InsertKey, DeleteKey, CtrlEnter}) def.alert(key);
    Window w(def);
    w.open();
    list.opened(w, request);
    while (w.accept()) {
      BrowseAction a = BrowseAction::None;
      if (list.take(w, a)) {
        if (a == BrowseAction::Select || a == BrowseAction::Close || a == BrowseAction::ReadError) {
          if (a == BrowseAction::ReadError) list.LOCALRESPONSE = RequestCancelled;
          w.close();
        }
        continue;
      }
      // The member sees only the events that the list did not take.
      if (member.event && member.event(w, list)) continue;
    }
    response = list.LOCALRESPONSE;
    list.closeFiles();
  }
  // A list whose files could not be opened, or that ended with no answer, reports cancelled and
  // not 0.
  GlobalResponse = response ? response : RequestCancelled;
  return GlobalResponse;
}

}  // namespace tq
