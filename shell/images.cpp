/*
 * Draws the program's pictures in code and serves them as XPM text, as files on disk or as ARGB
 * pixels. A table ties each picture name the program uses to an XPM file name and a drawing
 * function; that function paints shapes on a Picture, later ones covering earlier ones, and
 * returns its text. Nothing is cached, so each request for text draws again. The pixel form is
 * read back from that same text, which means the writer and the reader here must agree on the
 * format.
 */
#include "shell/images.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <utility>

#include "runtime/core/text.h"

namespace tq {
namespace {

// A small raster of palette letters, written out as XPM.
class Picture {
 public:
  // Every pixel starts as '.', which xpm() declares as transparent, so a palette must not use '.'
  // as one of its own letters. Pixels lie row by row, one character each.
  Picture(int w, int h, std::vector<std::pair<char, std::string>> palette)
      : w_(w), h_(h), px_(static_cast<std::size_t>(w * h), '.'), palette_(std::move(palette)) {}
  // All drawing ends here, and points outside the picture are dropped, so shapes may hang over an
  // edge without writing outside the buffer.
  void dot(int x, int y, char c) {
    if (x >= 0 && y >= 0 && x < w_ && y < h_) px_[static_cast<std::size_t>(y * w_ + x)] = c;
  }
  // Both corners are included: (4, 2) to (19, 5) fills 16 x 4 pixels. Painting with '.' erases
  // back to transparent.
  void rect(int x0, int y0, int x1, int y1, char c) {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) dot(x, y, c);
  }
  void frame(int x0, int y0, int x1, int y1, char c) {
    for (int x = x0; x <= x1; ++x) dot(x, y0, c), dot(x, y1, c);
    for (int y = y0; y <= y1; ++y) dot(x0, y, c), dot(x1, y, c);
  }
  // Measures from pixel centres, hence the 0.5, so cx and cy are positions on the plane and not
  // pixel indexes as in rect and line. A disc at (12, 7.5) with radius 4.5 fills rows 3 to 11.
  void disc(double cx, double cy, double r, char c) {
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x)
        if (std::hypot(x + 0.5 - cx, y + 0.5 - cy) <= r) dot(x, y, c);
  }
  // Covers distances above r - width up to r. The outer edge equals that of a disc with the same
  // radius, so a ring painted after the disc outlines it without enlarging it.
  void ring(double cx, double cy, double r, double width, char c) {
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x) {
        double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
        if (d <= r && d > r - width) dot(x, y, c);
      }
  }
  // Takes one step per pixel along the longer axis, which leaves no gaps. From (16, 16) to (22,
  // 19) n is 6, and step 2 lands on (18, 17). Equal end points give n = 0; t is then set to 0 to
  // avoid dividing by zero, and one dot is drawn.
  void line(int x0, int y0, int x1, int y1, char c) {
    int n = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    for (int i = 0; i <= n; ++i) {
      double t = n ? static_cast<double>(i) / n : 0;
      dot(static_cast<int>(std::lround(x0 + (x1 - x0) * t)), static_cast<int>(std::lround(y0 + (y1 - y0) * t)), c);
    }
  }
  std::string xpm(std::string_view name) const {
    std::string o = "/* XPM */\nstatic const char *" + std::string(name) + "[] = {\n";
    // Width, height, number of colours and characters per pixel. The extra colour is the
    // transparent '.', so a 32 x 32 picture with the nine shared colours starts "32 32 10 1".
    o += "\"" + std::to_string(w_) + " " + std::to_string(h_) + " " + std::to_string(palette_.size() + 1) + " 1\",\n";
    o += "\". c None\",\n";
    for (auto& [k, colour] : palette_) o += "\"" + std::string(1, k) + " c " + colour + "\",\n";
    for (int y = 0; y < h_; ++y) {
      o += "\"" + px_.substr(static_cast<std::size_t>(y * w_), static_cast<std::size_t>(w_)) + "\"";
      o += y + 1 < h_ ? ",\n" : "\n";
    }
    o += "};\n";
    return o;
  }

 private:
  int w_, h_;
  std::string px_;
  std::vector<std::pair<char, std::string>> palette_;
};

// Shared by all the pictures. Each colour must stay "#" with six hex digits, because
// programImagePixels adds the opaque alpha byte to exactly that. A letter drawn but not listed
// here would have no colour line.
const std::vector<std::pair<char, std::string>> kPalette = {
    {'k', "#202020"}, {'w', "#FFFFFF"}, {'b', "#2F6DB5"}, {'l', "#A9C8EC"}, {'r', "#C8362E"}, {'g', "#3C9A4A"}, {'y', "#F2C230"}, {'s', "#E9B98F"}, {'m', "#8A8A8A"}};

// A clock face: the program's own sign.
std::string clockIcon() {
  Picture p(32, 32, kPalette);
  p.disc(16, 16, 15, 'w');
  p.ring(16, 16, 15, 2.2, 'b');
  for (int h = 0; h < 12; ++h) {
    // The angle runs clockwise from twelve: sine gives x, and cosine is subtracted because rows
    // count downwards. For h = 1 the mark falls on (21, 6).
    double a = h * 3.14159265 / 6;
    p.dot(static_cast<int>(16 + 11 * std::sin(a)), static_cast<int>(16 - 11 * std::cos(a)), 'k');
  }
  p.line(16, 16, 16, 7, 'k');
  p.line(16, 16, 22, 19, 'k');
  p.disc(16.5, 16.5, 1.5, 'r');
  return p.xpm("clock");
}

// A person: head and shoulders.
std::string personIcon(char shirt) {
  Picture p(24, 24, kPalette);
  p.disc(12, 7.5, 4.5, 's');
  p.ring(12, 7.5, 4.5, 1, 'k');
  // The centre lies at the lower edge, so only the upper half shows as shoulders; the rect after
  // it clears the last row to transparent.
  p.disc(12, 23, 9.5, shirt);
  p.rect(0, 23, 23, 23, '.');
  return p.xpm("person");
}

// A time card with its punch rows.
std::string cardIcon(bool withPerson) {
  Picture p(24, 24, kPalette);
  p.rect(3, 1, 20, 22, 'w');
  p.frame(3, 1, 20, 22, 'k');
  p.rect(4, 2, 19, 5, 'b');
  // With a person the rows stop at column 12 instead of 17 to leave room for the figure.
  for (int y = 8; y <= 20; y += 3) p.line(6, y, withPerson ? 12 : 17, y, 'm');
  if (withPerson) {
    p.disc(16.5, 10.5, 2.5, 's');
    p.disc(16.5, 18, 4, 'b');
    // Cuts the body disc off from row 18 down, leaving the shoulders.
    p.rect(12, 18, 19, 21, 'w');
    p.frame(3, 1, 20, 22, 'k');
  }
  return p.xpm("card");
}

// A sheet of figures: the pre-payroll.
std::string sheetIcon() {
  Picture p(24, 24, kPalette);
  p.rect(2, 2, 21, 21, 'w');
  p.frame(2, 2, 21, 21, 'k');
  for (int y = 6; y <= 21; y += 4) p.line(2, y, 21, y, 'l');
  p.line(9, 2, 9, 21, 'l');
  p.rect(2, 2, 21, 5, 'g');
  // Framed again because the grid lines and the green heading have painted over parts of the first
  // border.
  p.frame(2, 2, 21, 21, 'k');
  p.rect(12, 8, 13, 9, 'k');
  p.rect(15, 12, 16, 13, 'k');
  p.rect(18, 16, 19, 17, 'k');
  return p.xpm("sheet");
}

// A magnifier over a list: the attendance detail.
std::string detailIcon() {
  Picture p(24, 24, kPalette);
  p.rect(2, 2, 17, 21, 'w');
  p.frame(2, 2, 17, 21, 'k');
  for (int y = 5; y <= 18; y += 3) p.line(4, y, 15, y, 'm');
  // The lens is filled before its rim is drawn, so the list rows do not show through it.
  p.disc(15, 13, 5.5, 'l');
  p.ring(15, 13, 5.5, 1.5, 'k');
  p.line(19, 17, 23, 22, 'k');
  p.line(18, 17, 22, 22, 'k');
  return p.xpm("detail");
}

// Two people: the employees.
std::string peopleIcon() {
  Picture p(24, 24, kPalette);
  p.disc(8, 7, 3.5, 's');
  p.disc(8, 21, 7.5, 'g');
  p.disc(16, 8, 3.5, 's');
  // Drawn after the green body, so the second person stands in front where they overlap.
  p.disc(16, 22, 7.5, 'b');
  p.rect(0, 23, 23, 23, '.');
  return p.xpm("people");
}

// A finger-print clock.
std::string attIcon() {
  Picture p(24, 24, kPalette);
  p.rect(4, 1, 19, 22, 'm');
  p.frame(4, 1, 19, 22, 'k');
  p.rect(6, 3, 17, 8, 'g');
  // Radii 2, 4 and 6 with a width of 1 leave a gap between the ridges.
  for (double r = 2; r <= 6; r += 2) p.ring(12, 15.5, r, 1, 'y');
  return p.xpm("att");
}

// A door with an arrow going out.
std::string exitIcon() {
  Picture p(24, 24, kPalette);
  p.rect(3, 2, 13, 21, 'y');
  p.frame(3, 2, 13, 21, 'k');
  p.dot(11, 12, 'k');
  p.line(12, 11, 22, 11, 'r');
  p.line(12, 12, 22, 12, 'r');
  // Each stroke of the arrow head is drawn twice, the second time one pixel to the left, to make
  // it thicker.
  p.line(22, 11, 18, 7, 'r');
  p.line(22, 12, 18, 16, 'r');
  p.line(21, 11, 17, 7, 'r');
  p.line(21, 12, 17, 16, 'r');
  return p.xpm("salida");
}

// A tick: OK.
std::string checkIcon() {
  Picture p(24, 24, kPalette);
  // Three copies, each one pixel lower, make the stroke thick.
  for (int w = 0; w < 3; ++w) {
    p.line(3, 12 + w, 9, 18 + w, 'g');
    p.line(9, 18 + w, 20, 5 + w, 'g');
  }
  return p.xpm("check");
}

// A cross: Cancel.
std::string cancelIcon() {
  Picture p(24, 24, kPalette);
  for (int w = 0; w < 3; ++w) {
    p.line(4 + w, 4, 19 + w, 19, 'r');
    p.line(19 + w, 4, 4 + w, 19, 'r');
  }
  return p.xpm("cancel");
}

// A printer with a sheet coming out.
std::string printerIcon() {
  Picture p(24, 24, kPalette);
  p.rect(6, 1, 17, 8, 'w');
  p.frame(6, 1, 17, 8, 'k');
  // The order gives the depth: the body covers the lower edge of the sheet behind it, and the
  // sheet coming out is painted over the body.
  p.rect(1, 8, 22, 17, 'm');
  p.frame(1, 8, 22, 17, 'k');
  p.dot(19, 11, 'g');
  p.rect(5, 14, 18, 22, 'w');
  p.frame(5, 14, 18, 22, 'k');
  for (int y = 17; y <= 20; y += 3) p.line(7, y, 16, y, 'm');
  return p.xpm("printer");
}

// A sheet with an arrow going into it (import) or out of it (export).
std::string transferIcon(bool in) {
  Picture p(24, 24, kPalette);
  // Importing puts the sheet in columns 11 to 22 with the arrow running from 0 to 13, so its tip
  // lies inside the sheet. Exporting uses columns 1 to 12 and an arrow from 8 to 23, which starts
  // inside and ends at the picture's edge.
  int sheet = in ? 11 : 1;
  p.rect(sheet, 2, sheet + 11, 21, 'w');
  p.frame(sheet, 2, sheet + 11, 21, 'k');
  for (int y = 6; y <= 18; y += 3) p.line(sheet + 2, y, sheet + 9, y, 'm');
  int tail = in ? 0 : 8, tip = in ? 13 : 23;
  for (int y : {11, 12}) p.line(tail, y, tip, y, 'b');
  for (int w = 0; w < 2; ++w) {
    p.line(tip - w, 11, tip - 4 - w, 7, 'b');
    p.line(tip - w, 12, tip - 4 - w, 16, 'b');
  }
  return p.xpm(in ? "importa" : "exporta");
}

// The about box's picture: the clock beside a card.
std::string splashPicture() {
  Picture p(64, 64, kPalette);
  p.rect(30, 10, 60, 58, 'w');
  p.frame(30, 10, 60, 58, 'k');
  p.rect(31, 11, 59, 17, 'b');
  for (int y = 22; y <= 54; y += 4) p.line(34, y, 56, y, 'm');
  // The white disc hides the part of the card behind the clock, so the face must come after the
  // card and before the hands.
  p.disc(24, 26, 20, 'w');
  p.ring(24, 26, 20, 3, 'b');
  p.line(24, 26, 24, 12, 'k');
  p.line(24, 26, 33, 31, 'k');
  p.disc(24.5, 26.5, 2, 'r');
  return p.xpm("splash");
}

// A timetable: a clock over the rows of a schedule.
std::string timetableIcon() {
  Picture p(24, 24, kPalette);
  p.rect(1, 9, 22, 22, 'w');
  p.frame(1, 9, 22, 22, 'k');
  p.rect(2, 10, 21, 12, 'b');
  for (int y = 15; y <= 20; y += 3) p.line(3, y, 20, y, 'm');
  p.disc(8, 7, 6.5, 'w');
  p.ring(8, 7, 6.5, 1.5, 'k');
  p.line(8, 7, 8, 3, 'k');
  p.line(8, 7, 11, 8, 'r');
  return p.xpm("horario");
}

// Clock users: a person beside a finger-print clock.
std::string clockUsersIcon() {
  Picture p(24, 24, kPalette);
  p.rect(13, 2, 22, 21, 'm');
  p.frame(13, 2, 22, 21, 'k');
  p.rect(15, 4, 20, 7, 'g');
  // Draws radii 1.5 and 3.5; both are exact in binary, so the <= does reach the second one.
  for (double r = 1.5; r <= 3.5; r += 2) p.ring(17.5, 15, r, 1, 'y');
  p.disc(7, 8, 3.5, 's');
  p.disc(7, 22, 7, 'b');
  p.rect(0, 23, 23, 23, '.');
  return p.xpm("usersatt");
}

// A database: a stack of discs.
std::string databaseIcon() {
  Picture p(24, 24, kPalette);
  for (int k = 0; k < 3; ++k) {
    int y0 = 4 + k * 6;
    p.rect(4, y0, 19, y0 + 5, 'l');
    p.line(4, y0, 4, y0 + 5, 'k');
    p.line(19, y0, 19, y0 + 5, 'k');
    p.line(5, y0 + 5, 18, y0 + 5, 'k');
  }
  // Only the top of this disc is kept, as the lid. The next rect wipes everything from row 5 to
  // row 12, body included, so the body fill and the side lines have to be drawn again after it.
  p.disc(12, 4, 7.6, 'b');
  p.rect(0, 5, 23, 12, '.');
  p.rect(4, 4, 19, 10, 'l');
  p.line(4, 4, 4, 21, 'k');
  p.line(19, 4, 19, 21, 'k');
  for (int y : {4, 10, 16, 21}) p.line(5, y, 18, y, 'k');
  return p.xpm("database");
}

// A name tag: the short name.
std::string shortNameIcon() {
  Picture p(24, 24, kPalette);
  p.rect(1, 5, 22, 19, 'w');
  p.frame(1, 5, 22, 19, 'k');
  p.rect(2, 6, 21, 9, 'r');
  p.rect(4, 12, 14, 13, 'k');
  p.rect(4, 16, 9, 16, 'm');
  p.line(15, 16, 20, 11, 'b');
  p.line(16, 16, 21, 11, 'b');
  return p.xpm("corto");
}

// The customer card's logo: a neutral mark of our own, a sun over two hills.
std::string cardLogo() {
  Picture p(96, 48, kPalette);
  p.rect(0, 0, 95, 47, 'w');
  p.disc(62, 18, 10, 'y');
  for (int x = 0; x < 96; ++x) {
    // Rows count downwards, so a cosine of 1 gives a dip and not a crest: hill1 starts at row 40
    // where x is 28 and rises to about row 20 near x = 84. Each column is filled from there to the
    // bottom, blue over green.
    int hill1 = 30 + static_cast<int>(10 * std::cos((x - 28) / 18.0));
    int hill2 = 34 + static_cast<int>(8 * std::cos((x - 74) / 15.0));
    p.rect(x, std::min(hill1, 47), x, 47, 'g');
    p.rect(x, std::min(hill2, 47), x, 47, 'b');
  }
  p.frame(0, 0, 95, 47, 'k');
  return p.xpm("logo");
}

// `draw` is a plain function pointer, so a lambda used in the table cannot capture anything.
struct Image {
  const char* programName;
  const char* file;
  std::string (*draw)();
};

// Lookups take the first match. Names that share a file, as the two exit pictures do, need the
// same drawing function, since a search by file never reaches the second entry.
const std::vector<Image>& images() {
  static const std::vector<Image> all = {
      {"clock.ico", "clock.xpm", clockIcon},
      {"Persona.JPG", "persona.xpm", [] { return personIcon('r'); }},
      {"tarjetas.JPG", "tarjetas.xpm", [] { return cardIcon(false); }},
      {"RepRes.JPG", "repres.xpm", sheetIcon},
      {"Resumen.JPG", "resumen.xpm", detailIcon},
      {"Clientes.ICO", "clientes.xpm", peopleIcon},
      {"att.GIF", "att.xpm", attIcon},
      {"salida.JPG", "salida.xpm", exitIcon},
      {"splash.JPG", "splash.xpm", splashPicture},
      {"tarjeta.ICO", "tarjeta.xpm", [] { return cardIcon(true); }},
      {"horario_icon.GIF", "horario.xpm", timetableIcon},
      {"users_att.gif", "usersatt.xpm", clockUsersIcon},
      {"OBDC_icon.gif", "database.xpm", databaseIcon},
      {"Corto.JPG", "corto.xpm", shortNameIcon},
      {"Miravel.jpg", "miravel.xpm", cardLogo},
      {"Exit.ico", "salida.xpm", exitIcon},
      {"Check.ico", "check.xpm", checkIcon},
      {"Cancel.ico", "cancel.xpm", cancelIcon},
      {"Printer.ico", "printer.xpm", printerIcon},
      {"Importa.ico", "importa.xpm", [] { return transferIcon(true); }},
      {"Exporta.ico", "exporta.xpm", [] { return transferIcon(false); }},
  };
  return all;
}

}  // namespace

// Upper and lower case are treated alike: "persona.jpg" gives "persona.xpm". A name not in the
// table comes back unchanged.
std::string programImage(std::string_view programName) {
  for (auto& i : images())
    if (compareNoCase(i.programName, programName) == 0) return i.file;
  return std::string(programName);
}

std::vector<std::string> programImageFiles() {
  std::vector<std::string> out;
  for (auto& i : images())
    if (std::find(out.begin(), out.end(), i.file) == out.end()) out.push_back(i.file);  // two names may share one
  return out;
}

// An unknown file gives empty text, which programImagePixels turns into false.
std::string programImageText(std::string_view file) {
  for (auto& i : images())
    if (compareNoCase(i.file, file) == 0) return i.draw();
  return {};
}

bool writeProgramImages(const std::string& posixFolder) {
  std::error_code ec;
  std::filesystem::create_directories(posixFolder, ec);
  // A file that cannot be opened makes the result false but does not stop the others. The error
  // code of the directory step is not looked at; without a directory the opens fail and show it.
  bool ok = true;
  for (const std::string& file : programImageFiles()) {
    std::ofstream out(std::filesystem::path(posixFolder) / file, std::ios::binary | std::ios::trunc);
    out << programImageText(file);
    ok = ok && static_cast<bool>(out);
  }
  return ok;
}

// Returns false for an unknown file or a malformed header. Width and height may already be written
// by then, so they count only after true; argb is left alone until the checks have passed.
bool programImagePixels(std::string_view file, int& width, int& height, std::vector<std::uint32_t>& argb) {
  // Our own XPM: one character a pixel, colours "#RRGGBB" or None.
  std::string text = programImageText(file);
  std::vector<std::string> rows;
  // Collects the quoted strings in order. Moving `at` to the closing quote matters: the next
  // search would otherwise take that quote as an opening one.
  for (std::size_t at = text.find('"'); at != std::string::npos; at = text.find('"', at + 1)) {
    std::size_t end = text.find('"', at + 1);
    if (end == std::string::npos) break;
    rows.push_back(text.substr(at + 1, end - at - 1));
    at = end;
  }
  if (rows.empty()) return false;
  int colours = 0, perPixel = 0;
  // The rows must be the header, the colours and the pixel rows, nothing more: for the clock 1 +
  // 10 + 32 = 43.
  if (std::sscanf(rows[0].c_str(), "%d %d %d %d", &width, &height, &colours, &perPixel) != 4 || perPixel != 1 ||
      rows.size() != static_cast<std::size_t>(1 + colours + height))
    return false;
  std::map<char, std::uint32_t> colour;
  for (int i = 1; i <= colours; ++i) {
    const std::string& c = rows[static_cast<std::size_t>(i)];
    std::size_t hash = c.find('#');
    // The first character of a colour row is its letter. "#2F6DB5" becomes 0xFF2F6DB5, fully
    // opaque; None has no '#' and becomes 0, fully transparent.
    colour[c[0]] = hash == std::string::npos ? 0u : 0xFF000000u | static_cast<std::uint32_t>(std::stoul(c.substr(hash + 1), nullptr, 16));
  }
  argb.clear();
  for (int y = 0; y < height; ++y) {
    const std::string& r = rows[static_cast<std::size_t>(1 + colours + y)];
    // Always adds width x height values, row by row. A letter without a colour, or a row that is
    // too short, gives transparent pixels.
    for (int x = 0; x < width; ++x) argb.push_back(x < static_cast<int>(r.size()) ? colour[r[static_cast<std::size_t>(x)]] : 0u);
  }
  return true;
}

}  // namespace tq
