// TrueType metrics: head (units per em, bounding box), hhea (ascent, descent, metric count),
// hmtx (advances), cmap format 4 (Unicode BMP to glyph), post (slant, fixed pitch), OS/2 (cap height).
#include "runtime/report/font.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>

#include "runtime/core/text.h"

namespace tq {

namespace {

// Reads big-endian numbers out of the file's bytes. A read past the end gives 0 and clears `ok`,
// which stays false, so callers may do several reads and check once. It holds a reference: the
// string must outlive it.
struct Reader {
  const std::string& d;
  bool ok = true;
  std::uint32_t u(std::size_t at, int bytes) {
    if (at + static_cast<std::size_t>(bytes) > d.size()) {
      ok = false;
      return 0;
    }
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | static_cast<unsigned char>(d[at + static_cast<std::size_t>(i)]);
    return v;
  }
  std::uint16_t u16(std::size_t at) { return static_cast<std::uint16_t>(u(at, 2)); }
  std::int16_t s16(std::size_t at) { return static_cast<std::int16_t>(u16(at)); }
  std::uint32_t u32(std::size_t at) { return u(at, 4); }
};

struct Table {
  std::size_t offset = 0, length = 0;
  bool found = false;
};

// Scans the table directory: 16-byte records from byte 12, with the tag first, the offset at +8
// and the length at +12. A table reaching beyond the file counts as not found.
Table findTable(Reader& r, const char* tag) {
  std::uint16_t n = r.u16(4);
  for (std::uint16_t i = 0; i < n && r.ok; ++i) {
    std::size_t rec = 12 + 16 * static_cast<std::size_t>(i);
    if (rec + 16 > r.d.size()) break;
    if (r.d.compare(rec, 4, tag, 4) == 0) {
      Table t{r.u32(rec + 8), r.u32(rec + 12), true};
      if (t.offset + t.length > r.d.size()) return {};
      return t;
    }
  }
  return {};
}

// Fills bmpGlyph from four parallel arrays of 16-bit values, one entry per segment; two padding
// bytes sit between the end codes and the start codes.
void readCmap4(Reader& r, std::size_t sub, FontFace& f) {
  std::uint16_t segX2 = r.u16(sub + 6);
  std::size_t seg = segX2 / 2;
  std::size_t ends = sub + 14, starts = ends + segX2 + 2, deltas = starts + segX2, ranges = deltas + segX2;
  for (std::size_t i = 0; i < seg && r.ok; ++i) {
    std::uint32_t end = r.u16(ends + 2 * i), start = r.u16(starts + 2 * i);
    std::uint16_t delta = r.u16(deltas + 2 * i), range = r.u16(ranges + 2 * i);
    // `c` is 32 bits wide so that it can pass an end of 0xFFFF without wrapping. U+FFFF itself,
    // the closing segment's code, is left at glyph 0.
    for (std::uint32_t c = start; c <= end && c < 0xFFFF; ++c) {
      std::uint32_t g = 0;
      if (range == 0) {
        // The delta works modulo 65536: code 0x41 with delta 0xFFE3 (-29) gives 0x10024, cut to
        // glyph 36.
        g = (c + delta) & 0xFFFF;
      } else {
        // The range offset counts from the position of its own entry, not from the start of the
        // subtable. A stored 0 means no glyph, so the delta is not added to it.
        std::size_t at = ranges + 2 * i + range + 2 * (c - start);
        g = r.u16(at);
        if (!r.ok) return;
        if (g) g = (g + delta) & 0xFFFF;
      }
      f.bmpGlyph[c] = static_cast<std::uint16_t>(g);
    }
  }
}

}  // namespace

// Without a loaded file the width is a guess: at 2048 units per em, 1228 for fixed pitch and 1126
// otherwise. In a loaded face, code points beyond the BMP or without a glyph take the advance of
// glyph 0.
int FontFace::advanceOf(char32_t cp) const {
  if (!loaded) return fixedPitch ? unitsPerEm * 6 / 10 : unitsPerEm * 55 / 100;
  std::uint16_t g = cp < bmpGlyph.size() ? bmpGlyph[cp] : 0;
  if (advance.empty()) return 0;
  if (g >= advance.size()) g = static_cast<std::uint16_t>(advance.size() - 1);
  return advance[g];
}

// Each early return leaves `loaded` false, though some fields may already hold values from the
// file. `loaded` and `path` are set last, after the character map has been read without running
// off the end.
FontFace loadFontFace(const std::string& path) {
  FontFace f;
  std::ifstream in(path, std::ios::binary);
  if (!in) return f;
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Reader r{data};
  Table head = findTable(r, "head"), hhea = findTable(r, "hhea"), hmtx = findTable(r, "hmtx"),
        cmap = findTable(r, "cmap"), post = findTable(r, "post"), os2 = findTable(r, "OS/2"),
        maxp = findTable(r, "maxp"), name = findTable(r, "name");
  if (!head.found || !hhea.found || !hmtx.found || !cmap.found || !maxp.found) return f;
  f.unitsPerEm = r.u16(head.offset + 18);
  if (f.unitsPerEm < 16) return f;
  f.xMin = r.s16(head.offset + 36);
  f.yMin = r.s16(head.offset + 38);
  f.xMax = r.s16(head.offset + 40);
  f.yMax = r.s16(head.offset + 42);
  f.ascender = r.s16(hhea.offset + 4);
  f.descender = r.s16(hhea.offset + 6);
  std::uint16_t metrics = r.u16(hhea.offset + 34);
  std::uint16_t glyphs = r.u16(maxp.offset + 4);
  if (metrics == 0 || metrics > glyphs) return f;
  f.advance.resize(glyphs);
  // Glyphs from `metrics` on share the last advance stored, which is how fixed-pitch fonts save
  // space. The check above rules out 0, so `metrics - 1` is a valid index.
  for (std::uint16_t g = 0; g < glyphs; ++g) f.advance[g] = r.u16(hmtx.offset + 4 * std::size_t(g < metrics ? g : metrics - 1));
  f.capHeight = f.ascender * 7 / 10;
  // The cap height exists from OS/2 version 2 on, at bytes 88 and 89; otherwise seven tenths of
  // the ascent stand in.
  if (os2.found && r.u16(os2.offset) >= 2 && os2.length >= 90) f.capHeight = r.s16(os2.offset + 88);
  if (post.found) {
    // The angle is signed 16.16 fixed point: 0xFFF50000 is -720896, and divided by 65536 that is
    // -11 degrees.
    f.italicAngle = static_cast<int>(std::lround(static_cast<std::int32_t>(r.u32(post.offset + 4)) / 65536.0));
    f.fixedPitch = r.u32(post.offset + 12) != 0;
  }
  // The PostScript name (name id 6, Windows Unicode or Macintosh Roman).
  if (name.found) {
    std::uint16_t count = r.u16(name.offset + 2), strings = r.u16(name.offset + 4);
    for (std::uint16_t i = 0; i < count && r.ok && f.postName.empty(); ++i) {
      std::size_t rec = name.offset + 6 + 12 * std::size_t(i);
      std::uint16_t platform = r.u16(rec), id = r.u16(rec + 6), len = r.u16(rec + 8), off = r.u16(rec + 10);
      if (id != 6) continue;
      std::size_t at = name.offset + strings + off;
      if (at + len > data.size()) continue;
      std::string s;
      if (platform == 3 || platform == 0) {
        // These names are UTF-16 big-endian; keeping the low byte of each pair is enough because
        // PostScript names are ASCII.
        for (std::size_t k = 0; k + 1 < len; k += 2) s += data[at + k + 1];
      } else {
        s = data.substr(at, len);
      }
      f.postName = s;
    }
  }
  // The Unicode BMP subtable: (3,1) or (0,x) in format 4.
  f.bmpGlyph.assign(0x10000, 0);
  std::uint16_t subs = r.u16(cmap.offset + 2);
  std::size_t chosen = 0;
  for (std::uint16_t i = 0; i < subs && r.ok; ++i) {
    std::size_t rec = cmap.offset + 4 + 8 * std::size_t(i);
    std::uint16_t platform = r.u16(rec), enc = r.u16(rec + 2);
    std::size_t sub = cmap.offset + r.u32(rec + 4);
    if (r.u16(sub) != 4) continue;
    // A (3,1) subtable ends the search; one of platform 0 is kept only until a (3,1) turns up.
    if ((platform == 3 && enc == 1) || platform == 0) {
      chosen = sub;
      if (platform == 3) break;
    }
  }
  if (!chosen || !r.ok) return f;
  readCmap4(r, chosen, f);
  if (!r.ok) return f;
  f.path = path;
  f.loaded = true;
  return f;
}

std::string reportFontFolder() {
  if (const char* d = std::getenv("TQ_FONT_DIR"); d && *d) return d;
  return "/usr/share/fonts/truetype/dejavu";
}

namespace {
const char* fileOf(int i) {
  static const char* names[] = {
      "DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf", "DejaVuSans-BoldOblique.ttf",
      "DejaVuSansMono.ttf", "DejaVuSansMono-Bold.ttf", "DejaVuSansMono-Oblique.ttf", "DejaVuSansMono-BoldOblique.ttf"};
  return names[i];
}
// The order must match the list in fileOf, and reportFontsInstalled undoes the same sum:
// fixed-pitch bold italic is 4 + 1 + 2 = 7, "DejaVuSansMono-BoldOblique.ttf".
int faceIndex(const ReportFont& f) {
  return (f.family == FontFamily::Mono ? 4 : 0) + (f.bold ? 1 : 0) + (f.italic ? 2 : 0);
}
struct Faces {
  std::array<std::once_flag, 8> once;
  std::array<FontFace, 8> face;
};
Faces& faces() {
  static Faces* f = new Faces;  // never destroyed: reports may print while the process ends
  return *f;
}
}  // namespace

const FontFace& fontFace(const ReportFont& font) {
  int i = faceIndex(font);
  Faces& fs = faces();
  // One flag per face: threads wanting the same face wait for its load, others do not. A failed
  // load is kept too, so installing the files or changing TQ_FONT_DIR later does not affect a face
  // already asked for.
  std::call_once(fs.once[static_cast<std::size_t>(i)], [&] {
    FontFace f = loadFontFace(reportFontFolder() + "/" + fileOf(i));
    // advanceOf picks its estimate by this flag, which an unread file may not have set.
    if (!f.loaded) f.fixedPitch = font.family == FontFamily::Mono;
    if (f.postName.empty()) {
      std::string n = fileOf(i);
      f.postName = n.substr(0, n.size() - 4);
    }
    fs.face[static_cast<std::size_t>(i)] = std::move(f);
  });
  return fs.face[static_cast<std::size_t>(i)];
}

bool reportFontsInstalled() {
  for (int i = 0; i < 8; ++i) {
    ReportFont f;
    f.family = i >= 4 ? FontFamily::Mono : FontFamily::Sans;
    f.bold = i & 1;
    f.italic = i & 2;
    if (!fontFace(f).loaded) return false;
  }
  return true;
}

char32_t unicodeOf1252(unsigned char c) {
  static const std::array<char32_t, 256> table = [] {
    std::array<char32_t, 256> t{};
    for (int b = 0; b < 256; ++b) {
      std::string u = toUtf8(std::string(1, static_cast<char>(b)));
      // Stays U+FFFD unless the UTF-8 form has one to three bytes. The bytes C3 A9 give (3 << 6) |
      // 0x29 = 0xE9.
      char32_t cp = 0xFFFD;
      auto* s = reinterpret_cast<const unsigned char*>(u.data());
      if (u.size() == 1 && s[0] < 0x80) cp = s[0];
      else if (u.size() == 2) cp = ((s[0] & 0x1Fu) << 6) | (s[1] & 0x3Fu);
      else if (u.size() == 3) cp = ((s[0] & 0x0Fu) << 12) | ((s[1] & 0x3Fu) << 6) | (s[2] & 0x3Fu);
      t[static_cast<std::size_t>(b)] = cp;
    }
    return t;
  }();
  return table[c];
}

namespace {
// Font units summed over the text, then scaled once, so that a width is independent of how
// the text is cut into pieces only by rounding at its end.
long long unitsOf(const FontFace& face, std::string_view s) {
  long long u = 0;
  for (char c : s) u += face.advanceOf(unicodeOf1252(static_cast<unsigned char>(c)));
  return u;
}
// Points are 1/72 inch: 1228 units at 10 points and 2048 per em give 1228 * 10 * 1000 / 72 / 2048
// = 83.3, so 83 mils.
int toMils(const FontFace& face, const ReportFont& f, long long units) {
  return static_cast<int>(std::llround(static_cast<double>(units) * f.size * kReportUnitsPerInch / 72.0 / face.unitsPerEm));
}
}  // namespace

int textWidth(const ReportFont& f, std::string_view s) {
  const FontFace& face = fontFace(f);
  return toMils(face, f, unitsOf(face, s));
}

int fontAscent(const ReportFont& f) {
  const FontFace& face = fontFace(f);
  return toMils(face, f, face.ascender);
}

int fontHeight(const ReportFont& f) {
  const FontFace& face = fontFace(f);
  // The descender is negative, so subtracting adds its depth: 1901 + 483 = 2384 units, 162 mils at
  // 10 points.
  return toMils(face, f, face.ascender - face.descender);
}

std::size_t fitChars(const ReportFont& f, std::string_view s, int width) {
  const FontFace& face = fontFace(f);
  long long u = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    u += face.advanceOf(unicodeOf1252(static_cast<unsigned char>(s[i])));
    // Rounds the running sum just as textWidth does, so the prefix returned measures at most
    // `width`. With 1228 units per character at 10 points, three make 249.8, rounded to 250, and
    // fit a width of 250. The result is 0 when even the first character is too wide, so a caller
    // cutting text in a loop must make progress itself.
    if (toMils(face, f, u) > width) return i;
  }
  return s.size();
}

}  // namespace tq
