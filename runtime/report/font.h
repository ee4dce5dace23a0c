// The report font: one family (DejaVu, installed by scripts/setup) in a proportional and a
// fixed-pitch design, each upright or slanted, normal or bold. Layout measures with the advance
// widths read from the TrueType files themselves, and the PDF embeds the same files, so what a
// headless test measures is what the printed page shows.
//
// Report units are 1/1000 inch ("mils") throughout runtime/report.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tq {

constexpr int kReportUnitsPerInch = 1000;

enum class FontFamily { Sans,
                        Mono };

struct ReportFont {
  FontFamily family = FontFamily::Sans;
  int size = 10;  // points
  bool bold = false;
  bool italic = false;
  friend bool operator==(const ReportFont&, const ReportFont&) = default;
};

// The metrics of one font file. Widths are in the file's own units (unitsPerEm to the em).
struct FontFace {
  std::string path;      // the TrueType file ("" when it could not be read)
  std::string postName;  // "DejaVuSans-Bold": the name a PDF gives it
  int unitsPerEm = 2048;
  int ascender = 1901;   // above the baseline, font units
  int descender = -483;  // below (negative)
  int capHeight = 1493;
  int xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  int italicAngle = 0;  // degrees
  bool fixedPitch = false;
  bool loaded = false;                  // false: the file was missing or broken, widths are estimates
  std::vector<std::uint16_t> advance;   // per glyph
  std::vector<std::uint16_t> bmpGlyph;  // glyph of each code point U+0000..U+FFFF (0 = none)

  // Advance of a Unicode code point, in font units.
  int advanceOf(char32_t cp) const;
};

// The folder the DejaVu files are read from: $TQ_FONT_DIR, else the Debian package's folder.
std::string reportFontFolder();
// The face for a font (loaded once per process; safe from any thread).
const FontFace& fontFace(const ReportFont& f);
// Reads a TrueType file's metrics (tests; fontFace() caches these). loaded=false on failure.
FontFace loadFontFace(const std::string& path);
// True when every face of the family could be read from its file.
bool reportFontsInstalled();

// The Unicode code point of a Windows-1252 byte (undefined bytes give U+FFFD).
char32_t unicodeOf1252(unsigned char c);

// Measures in report units (1/1000 inch).
int textWidth(const ReportFont& f, std::string_view cp1252);
int fontAscent(const ReportFont& f);  // baseline below the top of the line
int fontHeight(const ReportFont& f);  // ascent plus descent
// The longest prefix of `text` whose width is at most `width`.
std::size_t fitChars(const ReportFont& f, std::string_view cp1252, int width);

}  // namespace tq
