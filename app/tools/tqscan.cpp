// tqscan: prints a data file's layout and its records as CSV with the declared field names.
//
//   tqscan FILE.DB [--decl NAME] [--key KEY] [--layout-only]
//
// The declaration is found by the file's name (EXCEPCIO.DB is EXCEPCION), else by the name the
// file was created with; --decl names it. Records come in file order, or in KEY's order. Dates
// print as dd/mm/yyyy, times as hh:mm:ss (hundredths when not zero), texts in UTF-8.
#include <cstdio>
#include <cstring>
#include <string>

#include "data/dictionary.h"
#include "runtime/core/datetime.h"
#include "runtime/core/error.h"

using namespace tq;
using namespace tq::files;

namespace {

// Cuts at the last '/' and upper-cases byte by byte, so "data/excepcio.db" compares as
// "EXCEPCIO.DB". The cast to unsigned char is needed because toupper is undefined for negative
// char values, which accented bytes can be.
std::string baseUpper(const std::string& path) {
  auto s = path.find_last_of('/');
  std::string b = s == std::string::npos ? path : path.substr(s + 1);
  for (char& c : b) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return b;
}

// A cell is quoted when it holds a comma, a quote or a line break, or has a blank at either end;
// inner quotes are doubled, so a"b becomes "a""b". An empty cell stays bare.
std::string csv(const std::string& s) {
  bool quote = s.find_first_of(",\"\n\r") != std::string::npos || (!s.empty() && (s.front() == ' ' || s.back() == ' '));
  if (!quote) return s;
  std::string o = "\"";
  for (char c : s) o += c == '"' ? std::string("\"\"") : std::string(1, c);
  return o + "\"";
}

std::string text(const RecordDecl& d, const Field& f, const Value& v) {
  char buf[64];
  switch (f.type) {
    case FieldType::String:
    case FieldType::Group:
    case FieldType::CString: {
      // Trailing blanks and NULs are treated as padding and dropped.
      std::string s = v.s;
      while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
      // A NUL left inside the text would end the row early, since main prints the row with %s.
      for (char& c : s)
        if (c == '\0') c = ' ';
      return toUtf8(s);
    }
    case FieldType::Decimal: {
      // The value is a whole number scaled by the field's places. With 2 places, -5 gives "5", is
      // padded to "005", gets its point as "0.05" and its sign last, "-0.05".
      std::string digits = std::to_string(v.i < 0 ? -v.i : v.i);
      if (f.places > 0) {
        if (digits.size() <= static_cast<std::size_t>(f.places))
          digits.insert(0, static_cast<std::size_t>(f.places) + 1 - digits.size(), '0');
        digits.insert(digits.size() - static_cast<std::size_t>(f.places), ".");
      }
      return (v.i < 0 ? "-" : "") + digits;
    }
    case FieldType::Date:
      // Zero means no date and gives an empty cell; the time case below treats zero the same way.
      if (v.i == 0) return "";
      std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", DAY(static_cast<Date>(v.i)), MONTH(static_cast<Date>(v.i)),
                    YEAR(static_cast<Date>(v.i)));
      return buf;
    case FieldType::Time: {
      if (v.i == 0) return "";
      Time t = static_cast<Time>(v.i);
      if (hundredthOf(t))
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%02d", hourOf(t), minuteOf(t), secondOf(t), hundredthOf(t));
      else
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", hourOf(t), minuteOf(t), secondOf(t));
      return buf;
    }
    case FieldType::Real: std::snprintf(buf, sizeof buf, "%.15g", v.r); return buf;
    default: (void)d; return std::to_string(v.i);
  }
}

int usage() {
  std::fprintf(stderr, "usage: tqscan FILE.DB [--decl NAME] [--key KEY] [--layout-only]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string path, declName, keyName;
  bool layoutOnly = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // An option that needs a value but comes last fails the i + 1 test, falls through to the '-'
    // branch and prints the usage. When several paths are given the last one counts.
    if (a == "--decl" && i + 1 < argc) declName = argv[++i];
    else if (a == "--key" && i + 1 < argc) keyName = argv[++i];
    else if (a == "--layout-only") layoutOnly = true;
    else if (!a.empty() && a[0] == '-') return usage();
    else path = a;
  }
  if (path.empty()) return usage();
  if (declName.empty()) {
    std::string base = baseUpper(path);
    // There is no break, so if two declarations share a base name the later one in the dictionary
    // is taken.
    for (File* f : dictionary())
      if (baseUpper(f->name()) == base) declName = f->decl().label();
    if (declName.empty()) declName = storedDeclaration(path);
  }
  const RecordDecl* d = nullptr;
  for (File* f : dictionary())
    if (upper(f->decl().label()) == upper(declName)) d = &f->decl();
  if (!d) {
    std::fprintf(stderr, "tqscan: no declaration for %s (use --decl)\n", path.c_str());
    return 2;
  }
  // -1 stands for file order; a named key replaces it with its index in the declaration.
  int key = -1;
  if (!keyName.empty()) {
    key = d->key(keyName);
    if (key < 0) {
      std::fprintf(stderr, "tqscan: %s has no key %s\n", d->label().c_str(), keyName.c_str());
      return 2;
    }
  }
  std::printf("# %s (prefix %s), %zu bytes a record\n", d->label().c_str(), d->prefix().c_str(), d->recordSize());
  for (const Field& f : d->fields()) {
    std::printf("#   %4zu %-28s %s", f.offset, f.label.c_str(), typeName(f.type));
    if (f.type == FieldType::Decimal) std::printf("(%d,%d)", f.digits, f.places);
    else if (f.type == FieldType::String || f.type == FieldType::CString) std::printf("(%zu)", f.size);
    else if (f.type == FieldType::Group) std::printf(" of %zu fields, %zu bytes", f.groupCount, f.size);
    if (f.dim > 1) std::printf(" DIM(%zu)", f.dim);
    std::printf("\n");
  }
  for (const KeyDecl& k : d->keys()) {
    std::printf("#   key %s:", k.label.c_str());
    for (std::size_t p : k.parts) std::printf(" %s", d->fields()[p].label.c_str());
    std::printf("%s%s%s%s\n", k.dup() ? " DUP" : "", k.nocase() ? " NOCASE" : "", k.opt() ? " OPT" : "",
                k.primary() ? " PRIMARY" : "");
  }
  if (layoutOnly) return 0;
  // Header: one column per stored element; a GROUP is shown through its fields.
  std::string head;
  // This loop and the one that builds the rows must skip the same fields and walk the same
  // elements, or the values shift under the wrong headings.
  for (const Field& f : d->fields()) {
    if (f.type == FieldType::Group) continue;
    for (std::size_t e = 1; e <= f.dim; ++e) {
      if (!head.empty()) head += ",";
      head += f.dim > 1 ? f.label + "[" + std::to_string(e) + "]" : f.label;
    }
  }
  std::printf("%s\n", head.c_str());
  // The callback gets one raw record image at a time and reads its values straight from it, with
  // elements counted from 1. A false result ends in exit code 1, while bad arguments, an unknown
  // declaration or an unknown key end in 2.
  bool ok = scanImages(*d, path, key, [&](std::int64_t, const std::string& img) {
    std::string row;
    auto p = reinterpret_cast<const unsigned char*>(img.data());
    // Testing row.empty() would not do here: when the first cell is empty the row is still empty
    // at the second one, and the comma between them would be lost.
    bool first = true;
    for (std::size_t i = 0; i < d->fields().size(); ++i) {
      const Field& f = d->fields()[i];
      if (f.type == FieldType::Group) continue;
      for (std::size_t e = 1; e <= f.dim; ++e) {
        if (!first) row += ",";
        first = false;
        row += csv(text(*d, f, d->value(p, i, e)));
      }
    }
    std::printf("%s\n", row.c_str());
  });
  if (!ok) {
    std::fprintf(stderr, "tqscan: %s: %s (%d) %s\n", path.c_str(), ERROR().c_str(), ERRORCODE(), FILEERROR().c_str());
    return 1;
  }
  return 0;
}
