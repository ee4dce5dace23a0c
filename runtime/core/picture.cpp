/*
 * Parses picture texts into a Spec, then uses that Spec to turn numbers, dates and times into
 * fixed-width text and to read typed text back. parseSpec chooses a parser by the letter after
 * '@', and the finished Spec is held as const, so copies of a Picture can share it. Formatting and
 * reading both switch on the Spec's kind; number reading also runs the formatter to learn whether
 * a value fits. The machine's formats are read while parsing @D17, @T7 and @T8, and again when a
 * short year is completed. FORMAT and DEFORMAT reach all this through a per-thread cache of parsed
 * pictures.
 */
#include "runtime/core/picture.h"

#include <unordered_map>
#include <vector>

#include "runtime/core/datetime.h"
#include "runtime/core/machine.h"
#include "runtime/core/text.h"

namespace tq {

namespace {
enum class Tok { Lit,
                 Day,
                 Month,
                 Year2,
                 Year4,
                 Hour,
                 Minute,
                 Second,
                 Marker };
// How a value with fewer digits than its field is filled: with '0', with a blank, or left short.
enum class Pad { Zero,
                 Blank,
                 None };
// One piece of a date or time picture, in display order. lit counts only when tok is Lit.
struct Field {
  Tok tok = Tok::Lit;
  Pad pad = Pad::Zero;
  char lit = 0;
};
constexpr int kMaxTextWidth = 65535;
constexpr int kMaxNumberWidth = 255;
}  // namespace

// One struct serves every kind; a parser fills the members of its own kind and the rest keep their
// defaults. A default Spec is Invalid with width 0.
struct Picture::Spec {
  Kind kind = Kind::Invalid;
  int width = 0;
  bool blankZero = false;
  // Number
  bool minus = false;
  bool currency = false;
  char group = ',';  // 0 for no grouping
  int places = 0;
  // Pattern
  std::string pattern;
  // How many '#' and '<' the pattern holds, which is the largest number of digits it can show.
  int digitSlots = 0;
  // Date and time
  std::vector<Field> fields;
  // Set by finishFields when a marker is among the fields, so "h:nX" shows 13 hours as 1 with PM.
  bool twelveHour = false;
};

namespace {

using Spec = Picture::Spec;
using Kind = Picture::Kind;

char up(char c) { return upper1252(c); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The result is a view into the caller's text, so that text must outlive it.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Reads a run of digits as a number no larger than `max`; false when there is none or it is larger.
bool readNumber(std::string_view s, std::size_t& i, int max, int* out) {
  long long v = 0;
  std::size_t start = i;
  while (i < s.size() && isDigit(s[i])) {
    v = v * 10 + (s[i] - '0');
    // Checked after each digit, so v stays near max and a long run of digits cannot overflow it.
    // On this exit *out is left untouched.
    if (v > max) return false;
    ++i;
  }
  *out = static_cast<int>(v);
  // i is left on the first character after the digits, where the callers look for a separator, a
  // point or 'B'.
  return i > start;
}

// The room a field may need, not what it takes for a given value: an unpadded day counts as 2 even
// when it shows as "4".
int fieldWidth(const Field& f) {
  switch (f.tok) {
    case Tok::Lit: return 1;
    case Tok::Year4: return 4;
    default: return 2;
  }
}

// Has to run after the last field is added, since the width and the 12-hour flag both come from
// the whole list.
void finishFields(Spec& s) {
  s.width = 0;
  for (const Field& f : s.fields) {
    s.width += fieldWidth(f);
    if (f.tok == Tok::Marker) s.twelveHour = true;
  }
}

// Reads the letter codes of this file's own form tables, where case matters: 'y' is a two-digit
// year and 'Y' a four-digit one, and minutes are 'n' because 'm' is the month.
void addFields(Spec& s, std::string_view form) {
  for (char c : form) {
    Field f;
    switch (c) {
      case 'm': f.tok = Tok::Month; break;
      case 'd': f.tok = Tok::Day; break;
      case 'y': f.tok = Tok::Year2; break;
      case 'Y': f.tok = Tok::Year4; break;
      case 'h':
        f.tok = Tok::Hour;
        f.pad = Pad::Blank;
        break;
      case 'n': f.tok = Tok::Minute; break;
      case 's': f.tok = Tok::Second; break;
      case 'X': f.tok = Tok::Marker; break;
      default: f.lit = c; break;
    }
    s.fields.push_back(f);
  }
}

// The machine's formats: runs of letters, any other character as is.
void addMachineFields(Spec& s, std::string_view form, bool time) {
  std::size_t i = 0;
  while (i < form.size()) {
    char c = static_cast<char>(lower1252(form[i]));
    std::size_t j = i;
    while (j < form.size() && lower1252(form[j]) == c) ++j;
    std::size_t run = j - i;
    Field f;
    // The length of the run decides the padding: "dd" shows the 4th as "04", "d" as "4".
    f.pad = run >= 2 ? Pad::Zero : Pad::None;
    bool known = true;
    if (!time && c == 'd') f.tok = Tok::Day;
    else if (!time && c == 'm') f.tok = Tok::Month;
    else if (!time && c == 'y') f.tok = run > 2 ? Tok::Year4 : Tok::Year2;
    else if (time && c == 'h') f.tok = Tok::Hour;
    else if (time && c == 'm') f.tok = Tok::Minute;
    else if (time && c == 's') f.tok = Tok::Second;
    else if (time && c == 't') f.tok = Tok::Marker;
    else known = false;
    if (known) {
      // Years and the marker have a fixed length, so a single 'y' or 't' must not leave them
      // unpadded.
      if (f.tok == Tok::Year2 || f.tok == Tok::Year4 || f.tok == Tok::Marker) f.pad = Pad::Zero;
      s.fields.push_back(f);
      i = j;
    } else {
      // A literal moves on by one character, not by the run, so repeated characters are all kept,
      // in their original case.
      f.lit = form[i];
      s.fields.push_back(f);
      ++i;
    }
  }
}

// Takes the text after "@N" from left to right: "-10_.2B" gives minus allowed, width 10, blank
// grouping, 2 places and blank for zero.
bool parseNumber(Spec& s, std::string_view r) {
  std::size_t i = 0;
  for (; i < r.size(); ++i) {
    if (r[i] == '-') s.minus = true;
    else if (r[i] == '$') s.currency = true;
    else if (r[i] == '_') s.group = 0;
    else break;
  }
  if (!readNumber(r, i, kMaxNumberWidth, &s.width) || s.width < 1) return false;
  if (i < r.size() && r[i] == '_') {
    // A '_' before the width has already set group to 0; that choice wins and a second '_' does
    // not bring grouping back.
    if (s.group) s.group = ' ';
    ++i;
  }
  if (i < r.size() && r[i] == '.') {
    ++i;
    if (!readNumber(r, i, Dec::scale, &s.places)) return false;
  }
  if (i < r.size() && up(r[i]) == 'B') {
    s.blankZero = true;
    ++i;
  }
  // Anything left over makes the whole picture invalid, instead of being ignored.
  return i == r.size();
}

// Works from the end, because 'P' may also occur inside the pattern. "Page <<<#p" loses its last
// letter and leaves 9 characters with 4 digit slots.
bool parsePattern(Spec& s, std::string_view r) {
  std::size_t n = r.size();
  // "PB" is tested before a lone 'P', as the closing 'P' is the last letter only when no 'B'
  // follows it.
  if (n >= 2 && up(r[n - 1]) == 'B' && up(r[n - 2]) == 'P') {
    s.blankZero = true;
    n -= 2;
  } else if (n >= 1 && up(r[n - 1]) == 'P') {
    n -= 1;
  } else {
    return false;
  }
  if (n == 0 || n > static_cast<std::size_t>(kMaxTextWidth)) return false;
  s.pattern = std::string(r.substr(0, n));
  for (char c : s.pattern)
    if (c == '#' || c == '<') ++s.digitSlots;
  s.width = static_cast<int>(n);
  // A pattern without a digit slot could show no value, so it is refused.
  return s.digitSlots > 0;
}

bool parseDate(Spec& s, std::string_view r) {
  std::size_t i = 0;
  int form = 0;
  if (!readNumber(r, i, 99, &form)) return false;
  // Numbers missing here, apart from 17, which is handled separately, make the picture invalid.
  static const std::unordered_map<int, const char*> forms = {
      {1, "m/d/y"}, {2, "m/d/Y"}, {5, "d/m/y"}, {6, "d/m/Y"}, {9, "y/m/d"}, {10, "Y/m/d"}, {11, "ymd"}, {12, "Ymd"}, {13, "m/y"}, {14, "m/Y"}, {15, "y/m"}, {16, "Y/m"}};
  char sep = '/';
  if (i < r.size() && (r[i] == '.' || r[i] == '-' || r[i] == ',' || r[i] == '_')) {
    sep = r[i] == '_' ? ' ' : r[i];
    ++i;
  }
  if (i < r.size() && up(r[i]) == 'B') {
    s.blankZero = true;
    ++i;
  }
  if (i != r.size()) return false;
  if (form == 17) {
    // The format is copied into fields now, so a Picture that is kept does not follow a later
    // change of the settings.
    addMachineFields(s, machineFormats().shortDate, false);
  } else {
    auto it = forms.find(form);
    if (it == forms.end()) return false;
    // A copy, because the separators are overwritten: "@D2-" turns "m/d/Y" into "m-d-Y".
    std::string f = it->second;
    for (char& c : f)
      if (c == '/') c = sep;
    addFields(s, f);
  }
  finishFields(s);
  return s.width > 0;
}

bool parseTime(Spec& s, std::string_view r) {
  std::size_t i = 0;
  // The 0 is a flag only when another digit follows: "01" is form 1 with zero fill, while "0"
  // alone is form 0 and refused.
  bool zero = !r.empty() && r[0] == '0' && r.size() > 1 && isDigit(r[1]);
  if (zero) ++i;
  int form = 0;
  if (!readNumber(r, i, 99, &form)) return false;
  if (i < r.size() && up(r[i]) == 'B') {
    s.blankZero = true;
    ++i;
  }
  if (i != r.size()) return false;
  // The null entry lets the form number be the index; the range test below keeps 0 from reaching
  // it.
  static const char* const forms[] = {nullptr, "h:n", "hn", "h:nX", "h:n:s", "hns", "h:n:sX"};
  if (form >= 1 && form <= 6) {
    addFields(s, forms[form]);
    if (zero)
      for (Field& f : s.fields)
        if (f.tok == Tok::Hour) f.pad = Pad::Zero;
  } else if (form == 7 || form == 8) {
    addMachineFields(s, form == 7 ? machineFormats().shortTime : machineFormats().longTime, true);
  } else {
    return false;
  }
  finishFields(s);
  return s.width > 0;
}

// Never returns null: text that is no picture gets a Spec of kind Invalid.
std::shared_ptr<const Spec> parseSpec(std::string_view pic) {
  auto s = std::make_shared<Spec>();
  std::string_view p = trim(pic);
  if (p.size() >= 2 && p[0] == '@') {
    std::string_view r = p.substr(2);
    bool good = false;
    switch (up(p[1])) {
      case 'S': {
        std::size_t i = 0;
        good = readNumber(r, i, kMaxTextWidth, &s->width) && s->width > 0;
        if (good && i < r.size() && up(r[i]) == 'B') {
          s->blankZero = true;
          ++i;
        }
        good = good && i == r.size();
        s->kind = Kind::String;
        break;
      }
      case 'N':
        good = parseNumber(*s, r);
        s->kind = Kind::Number;
        break;
      case 'P':
        good = parsePattern(*s, r);
        s->kind = Kind::Pattern;
        break;
      case 'D':
        good = parseDate(*s, r);
        s->kind = Kind::Date;
        break;
      case 'T':
        good = parseTime(*s, r);
        s->kind = Kind::Time;
        break;
      default: break;
    }
    if (good) return s;
  }
  // A failed parser may already have set the kind and some members, so a fresh Spec is returned in
  // place of the half-filled one.
  auto bad = std::make_shared<Spec>();
  return bad;
}

std::string hashes(int w) { return std::string(static_cast<std::size_t>(w), '#'); }
std::string blanks(int w) { return std::string(static_cast<std::size_t>(w), ' '); }

// Right-aligned in the width, or '#' over the width when it does not fit.
std::string rightIn(const std::string& body, int w) {
  // Showing '#' avoids passing off a cut number as a real one.
  if (static_cast<int>(body.size()) > w) return hashes(w);
  return blanks(w - static_cast<int>(body.size())) + body;
}

// n is a minimum, not a limit: an hour of 100 comes out as three digits, and rightIn then finds
// the text too long for "h:n".
std::string digits(unsigned long long v, int n, Pad pad) {
  std::string d = std::to_string(v);
  if (pad != Pad::None && static_cast<int>(d.size()) < n)
    d.insert(0, static_cast<std::size_t>(n - static_cast<int>(d.size())), pad == Pad::Zero ? '0' : ' ');
  return d;
}

std::string formatNumber(const Spec& s, Dec v) {
  Dec r = v.round(s.places);
  // Tested after rounding, so 0.004 with 2 places counts as zero and shows blank.
  if (s.blankZero && r == Dec()) return blanks(s.width);
  std::string t = r.str(s.places);
  bool neg = !t.empty() && t[0] == '-';
  // The sign is taken off first so that the grouping below counts digits alone.
  if (neg) t.erase(0, 1);
  std::size_t point = t.find('.');
  std::string whole = t.substr(0, point);
  std::string frac = point == std::string::npos ? "" : t.substr(point);
  if (s.group) {
    // Runs from right to left so an insertion does not shift the places still to come: 1234567
    // becomes 1234,567 and then 1,234,567.
    for (int k = static_cast<int>(whole.size()) - 3; k > 0; k -= 3)
      whole.insert(static_cast<std::size_t>(k), 1, s.group);
  }
  // A negative value always shows its minus, even where the picture does not allow typing one.
  std::string body = std::string(neg ? "-" : "") + (s.currency ? "$" : "") + whole + frac;
  return rightIn(body, s.width);
}

std::string formatPattern(const Spec& s, Dec v) {
  Dec r = v.round(0);
  if (s.blankZero && r == Dec()) return blanks(s.width);
  std::string d = r.str(0);
  if (!d.empty() && d[0] == '-') d.erase(0, 1);  // a pattern has no place for a sign
  // Without this test the fill below would drop the leading digits.
  if (static_cast<int>(d.size()) > s.digitSlots) return hashes(s.width);
  std::string out = s.pattern;
  std::size_t next = d.size();
  // Fills the slots from the right, and slots beyond the number get '0': 42 in "<<<#" gives
  // "0042".
  for (std::size_t k = out.size(); k-- > 0;) {
    if (out[k] != '#' && out[k] != '<') continue;
    out[k] = next > 0 ? d[--next] : '0';
  }
  // Blanks leading zeros up to the first '#' or the first other digit, so "0042" in "<<<#" becomes
  // "  42". The slot type is read from s.pattern because out already holds digits; literals are
  // passed over and stay.
  for (std::size_t k = 0; k < out.size(); ++k) {
    char p = s.pattern[k];
    if (p == '#') break;
    if (p != '<') continue;
    if (out[k] != '0') break;
    out[k] = ' ';
  }
  return out;
}

std::string formatDate(const Spec& s, Dec v) {
  std::int64_t n = v.toInt();
  if (n == 0) return blanks(s.width);
  // The range is checked on the 64-bit number, before the cast to Date.
  if (n < 0 || n > INT32_MAX) return hashes(s.width);
  Date d = static_cast<Date>(n);
  int y = YEAR(d);
  // A fifth year digit would not fit the four places counted for Year4.
  if (y > 9999) return hashes(s.width);
  std::string out;
  for (const Field& f : s.fields) {
    switch (f.tok) {
      case Tok::Day: out += digits(static_cast<unsigned>(DAY(d)), 2, f.pad); break;
      case Tok::Month: out += digits(static_cast<unsigned>(MONTH(d)), 2, f.pad); break;
      case Tok::Year2: out += digits(static_cast<unsigned>(y % 100), 2, Pad::Zero); break;
      case Tok::Year4: out += digits(static_cast<unsigned>(y), 4, Pad::Zero); break;
      default: out += f.lit; break;
    }
  }
  return rightIn(out, s.width);
}

std::string formatTime(const Spec& s, Dec v) {
  std::int64_t n = v.toInt();
  if (n == 0) return blanks(s.width);
  if (n < 0 || n > INT32_MAX) return hashes(s.width);
  Time t = static_cast<Time>(n);
  int h = hourOf(t);
  bool pm = false;
  // On a 12-hour clock the hours wrap at 24, and pm has to be taken before h is reduced: 0 gives
  // 12 AM, 12 gives 12 PM and 13 gives 1 PM. Without a marker the hours are left as they are, so
  // 30 shows as 30.
  if (s.twelveHour) {
    h %= 24;
    pm = h >= 12;
    h = h % 12 == 0 ? 12 : h % 12;
  }
  std::string out;
  for (const Field& f : s.fields) {
    switch (f.tok) {
      case Tok::Hour: out += digits(static_cast<unsigned>(h), 2, f.pad); break;
      case Tok::Minute: out += digits(static_cast<unsigned>(minuteOf(t)), 2, Pad::Zero); break;
      case Tok::Second: out += digits(static_cast<unsigned>(secondOf(t)), 2, Pad::Zero); break;
      case Tok::Marker: out += pm ? "PM" : "AM"; break;
      default: out += f.lit; break;
    }
  }
  return rightIn(out, s.width);
}

// The early returns leave *ok as Picture::deformat preset it: true for empty text, false for text
// that cannot be read.
Dec deformatNumber(const Spec& s, std::string_view text, bool* ok) {
  std::string_view t = trim(text);
  if (t.empty()) return Dec();
  bool neg = false, good = true;
  std::string plain;
  bool point = false, anyDigit = false;
  // Copies digits and one point into plain and drops signs, '$' and separators by position:
  // "-$1,234.50" leaves "1234.50" with neg set. A minus between digits, as in "1-2", is refused.
  for (std::size_t i = 0; i < t.size(); ++i) {
    char c = t[i];
    if (isDigit(c)) {
      plain += c;
      anyDigit = true;
    } else if (c == '.' && !point) {
      plain += c;
      point = true;
    } else if (c == '-' && !neg && (!anyDigit || i + 1 == t.size())) {
      neg = true;  // leading or trailing minus
    } else if (c == '+' && i == 0) {
    } else if (c == '$' && !anyDigit) {
    } else if ((c == ',' || (c == ' ' && s.group == ' ')) && anyDigit && !point) {
    } else if (c == ' ' && !anyDigit) {
    } else {
      return Dec();
    }
  }
  bool parsed = false;
  Dec v = Dec::parse(plain, &parsed);
  if (!parsed) return Dec();
  v = v.round(s.places);
  if (neg) v = -v;
  // What is read is kept; ok tells whether it fits the picture.
  if (neg && !s.minus) good = false;
  // Formats the value again to test the width: 1234 under @N4 needs "1,234", five characters, so
  // ok is false though 1234 is returned. Index 0 exists because parseNumber demands a width of at
  // least 1.
  if (formatNumber(s, v)[0] == '#') good = false;
  if (ok) *ok = good;
  return v;
}

Dec deformatPattern(const Spec& s, std::string_view text, bool* ok) {
  if (trim(text).empty()) return Dec();
  std::string d;
  bool good = true;
  // Text of the pattern's own length is read slot by slot, so digits that belong to the pattern's
  // literals are not taken for input. Text of another length gives all its digits: "1234" under
  // "##-##" reads as 1234.
  if (text.size() == s.pattern.size()) {
    for (std::size_t k = 0; k < text.size(); ++k) {
      if (s.pattern[k] != '#' && s.pattern[k] != '<') continue;
      if (isDigit(text[k])) d += text[k];
      else if (text[k] != ' ') good = false;
    }
  } else {
    for (char c : text)
      if (isDigit(c)) d += c;
    if (static_cast<int>(d.size()) > s.digitSlots) good = false;
  }
  bool parsed = false;
  Dec v = d.empty() ? Dec() : Dec::parse(d, &parsed);
  if (!d.empty() && !parsed) return Dec();
  if (ok) *ok = good;
  return v;
}

int completeYear(int y, int typedDigits) {
  // Counts typed digits, not the value, so "0026" stays the year 26 while "26" is completed.
  if (typedDigits > 2) return y;
  int start = machineFormats().yearWindowStart;
  // With a start of 1950 the base is 1900: 50 gives 1950, while 49 gives 1949, which lies before
  // the start and moves to 2049.
  int base = start - ((start % 100) + 100) % 100;  // the century of the window's start
  int full = base + y;
  if (full < start) full += 100;
  return full;
}

Dec deformatDate(const Spec& s, std::string_view text, bool* ok) {
  std::string_view t = trim(text);
  if (t.empty()) return Dec();
  std::vector<std::string> groups;
  std::string cur;
  for (char c : t) {
    if (isDigit(c)) {
      cur += c;
    } else if (c == '/' || c == '.' || c == '-' || c == ',' || c == ' ') {
      // Empty groups are skipped, so a blank after a separator, as in "4/ 7/ 26", does no harm.
      if (!cur.empty()) groups.push_back(cur);
      cur.clear();
    } else {
      return Dec();
    }
  }
  if (!cur.empty()) groups.push_back(cur);
  // The date parts in the picture's order; it tells which typed group is the day, the month or the
  // year.
  std::vector<Tok> order;
  for (const Field& f : s.fields)
    if (f.tok == Tok::Day || f.tok == Tok::Month || f.tok == Tok::Year2 || f.tok == Tok::Year4)
      order.push_back(f.tok);
  if (groups.size() == 1 && order.size() >= 2) {
    // Digits only: two for each part, the year in two or four.
    std::string g = groups[0];
    // For three parts, 6 digits mean a two-digit year and 8 a four-digit one; for month and year
    // it is 4 and 6. Other lengths cannot be split and are refused.
    std::size_t yearLen = g.size() == order.size() * 2 ? 2 : g.size() == order.size() * 2 + 2 ? 4
                                                                                              : 0;
    if (!yearLen) return Dec();
    groups.clear();
    std::size_t at = 0;
    for (Tok k : order) {
      std::size_t len = k == Tok::Year2 || k == Tok::Year4 ? yearLen : 2;
      groups.push_back(g.substr(at, len));
      at += len;
    }
  }
  if (groups.size() != order.size()) return Dec();
  // The day starts at 1 so that a month and year picture reads as the first of that month.
  int day = 1, month = 0, year = 0;
  bool haveYear = false;
  for (std::size_t k = 0; k < order.size(); ++k) {
    const std::string& g = groups[k];
    // Also keeps std::stoi within int, where a long run of digits would make it throw.
    if (g.size() > 4) return Dec();
    int v = std::stoi(g);
    if (order[k] == Tok::Day) day = v;
    else if (order[k] == Tok::Month) month = v;
    else {
      year = completeYear(v, static_cast<int>(g.size()));
      haveYear = true;
    }
  }
  if (!haveYear || !validDate(month, day, year)) return Dec();
  if (ok) *ok = true;
  return Dec(DATE(month, day, year));
}

// Takes no Spec: the typed forms are the same for every time picture, and a marker is accepted
// even where the picture shows none.
Dec deformatTime(std::string_view text, bool* ok) {
  std::string_view t = trim(text);
  if (t.empty()) return Dec();
  // An AM/PM marker at the end: "PM", "p.m.", "p", with or without a blank before it.
  int marker = 0;  // 1 am, 2 pm
  // Steps back over letters and dots, so "12:30 p.m." splits into "12:30" and a tail that reads
  // "PM". This comes before the split into groups because a dot separates those too.
  std::size_t e = t.size();
  while (e > 0 && (t[e - 1] == '.' || (up(t[e - 1]) >= 'A' && up(t[e - 1]) <= 'Z'))) --e;
  if (e < t.size()) {
    std::string tail;
    for (char c : t.substr(e))
      if (c != '.') tail += up(c);
    if (tail == "AM" || tail == "A") marker = 1;
    else if (tail == "PM" || tail == "P") marker = 2;
    else return Dec();
    t = trim(t.substr(0, e));
  }
  // Starts with one group, and each separator opens another, so "8::30" leaves an empty group,
  // which is refused below.
  std::vector<std::string> groups(1);
  for (char c : t) {
    if (isDigit(c)) groups.back() += c;
    else if (c == ':' || c == '.') groups.emplace_back();
    else return Dec();
  }
  for (const std::string& g : groups)
    if (g.empty() || g.size() > 6) return Dec();
  int h = 0, m = 0, sec = 0;
  if (groups.size() == 1) {
    const std::string& g = groups[0];
    // Digits without separators are split from the right: "9" is 9:00, "915" is 9:15 and "81530"
    // is 8:15:30.
    if (g.size() <= 2) {
      h = std::stoi(g);
    } else if (g.size() <= 4) {
      h = std::stoi(g.substr(0, g.size() - 2));
      m = std::stoi(g.substr(g.size() - 2));
    } else {
      h = std::stoi(g.substr(0, g.size() - 4));
      m = std::stoi(g.substr(g.size() - 4, 2));
      sec = std::stoi(g.substr(g.size() - 2));
    }
  } else if (groups.size() <= 3) {
    // Hours may have up to four digits, which leaves room for durations past 24 hours.
    if (groups[0].size() > 4 || groups[1].size() > 2) return Dec();
    h = std::stoi(groups[0]);
    m = std::stoi(groups[1]);
    if (groups.size() == 3) {
      if (groups[2].size() > 2) return Dec();
      sec = std::stoi(groups[2]);
    }
  } else {
    return Dec();
  }
  if (m > 59 || sec > 59) return Dec();
  if (marker) {
    if (h < 1 || h > 12) return Dec();
    // 12 is the exception on both sides: 12 PM stays 12, and 12 AM becomes 0.
    if (marker == 2 && h < 12) h += 12;
    if (marker == 1 && h == 12) h = 0;
  }
  if (ok) *ok = true;
  return Dec(makeTime(h, m, sec));
}

}  // namespace

// The result always has a spec; a null one belongs to a default-constructed Picture, which the
// other methods treat like an invalid picture.
Picture Picture::parse(std::string_view pic) {
  Picture p;
  p.spec = parseSpec(pic);
  return p;
}

Picture::Kind Picture::kind() const { return spec ? spec->kind : Kind::Invalid; }
int Picture::width() const { return spec ? spec->width : 0; }

std::string Picture::format(Dec value) const {
  if (!spec) return value.str();
  switch (spec->kind) {
    // The string_view picks the text overload, so a number under @S is cut or padded on the right
    // and never shown as '#'.
    case Kind::String: return format(std::string_view(value.str()));
    case Kind::Number: return formatNumber(*spec, value);
    case Kind::Pattern: return formatPattern(*spec, value);
    case Kind::Date: return formatDate(*spec, value);
    case Kind::Time: return formatTime(*spec, value);
    case Kind::Invalid: break;
  }
  return value.str();
}

std::string Picture::format(std::string_view text) const {
  if (!spec || spec->kind == Kind::Invalid) return std::string(text);
  if (spec->kind == Kind::String) {
    std::string r(text.substr(0, static_cast<std::size_t>(spec->width)));
    // Pads short text up to the width; longer text was already cut on the line above.
    r.resize(static_cast<std::size_t>(spec->width), ' ');
    return r;
  }
  // The kinds left here are handled by the Dec overload without coming back to this one, so the
  // two cannot call each other endlessly.
  return format(Dec::parse(text));
}

Dec Picture::deformat(std::string_view text, bool* ok) const {
  // Set before any reader runs, because the readers write ok only once they have a value.
  if (ok) *ok = trim(text).empty();  // an empty field reads as 0 under every picture
  if (!spec) return Dec::parse(text, ok);
  switch (spec->kind) {
    case Kind::Number: return deformatNumber(*spec, text, ok);
    case Kind::Pattern: return deformatPattern(*spec, text, ok);
    case Kind::Date: return deformatDate(*spec, text, ok);
    case Kind::Time: return deformatTime(text, ok);
    case Kind::String:
    case Kind::Invalid:
      // Returns before Dec::parse can write ok, which keeps the true preset for empty text.
      if (trim(text).empty()) return Dec();
      return Dec::parse(text, ok);
  }
  return Dec();
}

namespace {
const Picture& cached(std::string_view pic) {
  // Per thread, so no lock; bounded, so endless distinct pictures cannot grow it without end.
  // A change of the machine's formats (a new settings object) empties it: @D17 and @T8 follow.
  thread_local std::unordered_map<std::string, Picture> cache;
  thread_local const MachineFormats* formatsSeen = nullptr;
  // Comparing addresses is enough: setMachineFormats appends a new object to a list that frees
  // none, so an address is not used twice.
  if (formatsSeen != &machineFormats()) {
    cache.clear();
    formatsSeen = &machineFormats();
  }
  auto it = cache.find(std::string(pic));
  if (it != cache.end()) return it->second;
  // Empties the whole cache, which ends earlier references from this thread; callers should use
  // the returned reference at once and not keep it.
  if (cache.size() >= 1024) cache.clear();
  return cache.emplace(std::string(pic), Picture::parse(pic)).first->second;
}
}  // namespace

std::string FORMAT(Dec value, std::string_view pic) { return cached(pic).format(value); }
std::string FORMAT(std::string_view text, std::string_view pic) { return cached(pic).format(text); }
// No ok is passed on, so a caller cannot tell unreadable text from an empty one: both can give 0.
Dec DEFORMAT(std::string_view text, std::string_view pic) { return cached(pic).deformat(text); }

}  // namespace tq
