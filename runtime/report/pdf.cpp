// A small PDF writer for page images, and PNG through pdftoppm.
#include "runtime/report/pdf.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <vector>

// Turns page images into a PDF 1.4 document, and one page into a PNG by way of a short-lived PDF
// and the pdftoppm program. writeDocument() first goes through the pages to collect the faces and
// pictures they use, which fixes the object numbers, and then writes the objects in exactly that
// order while noting their byte offsets for the closing table. content() turns one page into
// drawing operators, using the resource numbers gathered before. pdfDocument() collects the bytes
// in a string, while writePdf() writes them to a side file that it renames at the end.
extern char** environ;

namespace tq {

namespace {

// Numbers in PDF syntax, independent of the process's locale.
std::string_view numIn(char (&buf)[32], double v) {
  // Values that would round to zero become a plain 0 first, so -0.0002 does not come out as
  // -0.000.
  if (std::fabs(v) < 0.0005) v = 0;
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 3);
  std::string_view s(buf, static_cast<std::size_t>(r.ptr - buf));
  while (!s.empty() && s.back() == '0') s.remove_suffix(1);
  // The point stops the removal of zeros, so 100.000 becomes 100 and not 1, and 7.250 becomes
  // 7.25.
  if (!s.empty() && s.back() == '.') s.remove_suffix(1);
  return s == "-0" ? std::string_view("0") : s;
}
std::string num(double v) {
  char buf[32];
  return std::string(numIn(buf, v));
}
// Appends texts and numbers (in PDF syntax) to a page's content without temporaries.
void append(std::string& s, std::string_view t) { s += t; }
void append(std::string& s, double v) {
  char buf[32];
  s += numIn(buf, v);
}
void append(std::string& s, int v) {
  char buf[16];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  s.append(buf, r.ptr);
}
// Each part goes to the append() overload for its type, so integers skip the rounding to three
// decimals.
template <class... T>
void add(std::string& s, const T&... parts) {
  (append(s, parts), ...);
}
// PDF measures in points, 72 to the inch, so half an inch gives 36.
double pt(int mils) { return mils * 72.0 / kReportUnitsPerInch; }

// Numbers the faces 0 to 7: bold adds 1, italic 2 and the mono family 4, so mono bold italic is 7.
// The size is left out, so one embedded face serves all its sizes. fontOfIndex() is the inverse
// and must change with it.
int faceIndex(const ReportFont& f) {
  return (f.family == FontFamily::Mono ? 4 : 0) + (f.bold ? 1 : 0) + (f.italic ? 2 : 0);
}
ReportFont fontOfIndex(int i) {
  ReportFont f;
  f.family = i >= 4 ? FontFamily::Mono : FontFamily::Sans;
  f.bold = i & 1;
  f.italic = i & 2;
  return f;
}

// A byte of a literal string: WinAnsiEncoding has no glyph for the five undefined bytes nor
// for control characters.
void putByte(std::string& out, unsigned char c) {
  if (c < 0x20 || c == 0x7F || c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D) c = '?';
  // Parentheses delimit a PDF string and the backslash starts an escape, so each gets a backslash
  // in front: a(b is written as a\(b.
  if (c == '(' || c == ')' || c == '\\') out += '\\';
  out += static_cast<char>(c);
}

// An unreadable file and an empty one both give an empty string, which writeDocument() takes as a
// face without an embedded file.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Splits 0xRRGGBB into three parts from 0 to 1, so 0xFF0000 gives "1 0 0".
std::string rgb(int c) {
  return num(((c >> 16) & 0xFF) / 255.0) + " " + num(((c >> 8) & 0xFF) / 255.0) + " " + num((c & 0xFF) / 255.0);
}

// Page images count y downwards from the top and PDF counts it upwards from the bottom, hence each
// H minus something. On an 11 inch page H is 792, and a box whose lower edge is 2 inches down gets
// y = 792 - 144 = 648. Later operators paint over earlier ones, so texts end up above lines,
// pictures and boxes.
std::string content(const PageImage& p, const std::map<int, int>& fontRes, const std::map<std::string, int>& imageRes) {
  std::string s;
  s.reserve(64 * (p.boxes.size() + p.lines.size() + p.texts.size()) + 8);
  const double H = pt(p.height);
  for (auto& b : p.boxes) {
    double x = pt(b.at.x), y = H - pt(b.at.y + b.at.h), w = pt(b.at.w), h = pt(b.at.h);
    auto rect = [&] { add(s, x, " ", y, " ", w, " ", h, " re "); };
    // Colour 0 is black and is filled; a negative fill means none. The outline follows the fill so
    // that the fill does not cover its inner half.
    if (b.fill >= 0) {
      add(s, rgb(b.fill), " rg ");
      rect();
      s += "f\n";
    }
    if (b.lineWidth > 0) {
      add(s, "0 G ", pt(b.lineWidth), " w ");
      rect();
      s += "S\n";
    }
  }
  for (auto& pic : p.pictures) {
    auto it = imageRes.find(pic.name);
    auto r = findReportPicture(pic.name);
    // Pictures that writeDocument() found unusable have no resource number and are left out here.
    if (it == imageRes.end() || !r) continue;
    ReportRect f = fitPicture(pic.at, r->width, r->height);
    // An image is drawn in a unit square, which cm stretches and moves to its place. q and Q
    // confine that matrix to this picture; without them it would also shift everything drawn
    // after.
    s += "q " + num(pt(f.w)) + " 0 0 " + num(pt(f.h)) + " " + num(pt(f.x)) + " " + num(H - pt(f.y + f.h)) + " cm /Im" +
         std::to_string(it->second) + " Do Q\n";
  }
  for (auto& l : p.lines) {
    if (l.width <= 0) continue;
    add(s, "0 G ", pt(l.width), " w ", pt(l.x1), " ", H - pt(l.y1), " m ", pt(l.x2), " ", H - pt(l.y2), " l S\n");
  }
  // Texts are painted in the fill colour, which the last filled box may have changed, so it is set
  // back to black.
  if (!p.texts.empty()) s += "0 g\n";
  for (auto& t : p.texts) {
    // at() throws for a face without a number; writeDocument() has numbered the face of every text
    // before it calls this.
    add(s, "BT /F", fontRes.at(faceIndex(t.font)), " ", t.font.size, " Tf 1 0 0 1 ", pt(t.x), " ", H - pt(t.baseline),
        " Tm (");
    for (char c : t.text) putByte(s, static_cast<unsigned char>(c));
    s += ") Tj ET\n";
  }
  return s;
}

}  // namespace

namespace {

// Writes the document object by object: catalog and page tree first (the pages' object numbers
// follow from the fonts), then the fonts, then each page as it is read, so no more than one
// page is ever built in memory.
bool writeDocument(const PageList& pages, std::ostream& out) {
  if (pages.empty()) return false;
  // The position is counted here rather than asked of the stream, so the offsets are relative to
  // the document's first byte.
  std::uint64_t at = 0;
  std::vector<std::uint64_t> offsets;  // of object n at n - 1
  auto emit = [&](std::string_view bytes) {
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    at += bytes.size();
  };
  // An object from its pieces, written as they are (a page's content is not copied again).
  auto object = [&](std::initializer_list<std::string_view> body) {
    // The offset must be that of the "n 0 obj" line, so it is noted before anything is written.
    // The new size of offsets is the object's number, which makes the order of calls decide the
    // numbering.
    offsets.push_back(at);
    emit(std::to_string(offsets.size()) + " 0 obj\n");
    for (std::string_view piece : body) emit(piece);
    emit("\nendobj\n");
    return static_cast<int>(offsets.size());
  };
  // A stream object: its dictionary's entries before and after /Length, the data, how it ends.
  auto stream = [&](const std::string& before, const std::string& after, const std::string& data,
                    std::string_view end) {
    // /Length covers the data alone. Fonts and images pass an end that begins with a line break,
    // which is not counted; page content already ends its operators with one.
    return object({"<<" + before + " /Length " + std::to_string(data.size()) + after + " >>\nstream\n", data, end});
  };

  // The faces the pages use, each embedded once.
  std::map<int, int> fontRes;  // face index -> resource number
  for (auto& p : pages)
    for (auto& t : p.texts) {
      int i = faceIndex(t.font);
      if (fontRes.count(i)) continue;
      // The right side is evaluated before the new entry exists, so the first face found gets 1.
      // Numbers follow first use, while the map is walked in order of face index.
      fontRes[i] = static_cast<int>(fontRes.size()) + 1;
    }
  std::map<int, std::string> ttfs;
  // Counts the objects that come before the first page's, starting with the catalog and the page
  // tree. It must agree with what is really written below, or the page references point to the
  // wrong objects.
  int objects = 2;
  for (auto& [i, res] : fontRes) {
    const FontFace& face = fontFace(fontOfIndex(i));
    std::string ttf = face.loaded ? readFile(face.path) : std::string();
    // A face takes a descriptor and a font object, and one more for its file when that could be
    // read.
    objects += ttf.empty() ? 2 : 3;
    ttfs[i] = std::move(ttf);
  }
  // The pictures' samples, made first: their objects come before the pages'.
  struct Picture {
    std::string name, dims, rgb, alpha;  // alpha empty: opaque
  };
  std::vector<Picture> pictures;
  std::map<std::string, int> imageRes;  // name -> resource number
  for (auto& p : pages)
    for (auto& pic : p.pictures) {
      if (imageRes.count(pic.name)) continue;
      auto r = findReportPicture(pic.name);
      // The sample count must match the declared size, since a viewer works out the length of the
      // data from /Width and /Height. A skipped picture gets no resource number.
      if (!r || r->width <= 0 || r->height <= 0 ||
          r->argb.size() != static_cast<std::size_t>(r->width) * static_cast<std::size_t>(r->height))
        continue;
      Picture made{pic.name, " /Width " + std::to_string(r->width) + " /Height " + std::to_string(r->height), {}, {}};
      bool transparent = false;
      for (std::uint32_t px : r->argb) {
        unsigned a = px >> 24;
        // Transparent pixels are white so that viewers without soft masks show paper.
        made.rgb += static_cast<char>(a ? (px >> 16) & 0xFF : 0xFF);
        made.rgb += static_cast<char>(a ? (px >> 8) & 0xFF : 0xFF);
        made.rgb += static_cast<char>(a ? px & 0xFF : 0xFF);
        made.alpha += static_cast<char>(a);
        transparent = transparent || a != 0xFF;
      }
      if (!transparent) made.alpha.clear();
      // A picture with any pixel below full alpha takes a second object for its soft mask.
      objects += transparent ? 2 : 1;
      pictures.push_back(std::move(made));
      imageRes[pic.name] = static_cast<int>(imageRes.size()) + 1;
    }
  std::string kids;
  // Each page takes two objects, its content and then the page itself. With one embedded face and
  // no pictures, objects is 5, so the first page is 7 after its content 6, and the second is 9.
  for (std::size_t k = 0; k < pages.size(); ++k) kids += std::to_string(objects + 2 * static_cast<int>(k) + 2) + " 0 R ";

  emit("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");  // raw bytes: the PDF header's binary-content marker
  // This has to be object 1 and the page tree object 2, as the trailer and each page's /Parent
  // name them by number.
  object({"<< /Type /Catalog /Pages 2 0 R >>"});
  object({"<< /Type /Pages /Kids [", kids, "] /Count " + std::to_string(pages.size()) + " >>"});
  std::map<int, int> fontObj;  // face index -> font object
  for (auto& [i, res] : fontRes) {
    const FontFace& face = fontFace(fontOfIndex(i));
    // PDF wants glyph measures in thousandths of an em: 1024 units in a face of 2048 to the em
    // give 500.
    auto em = [&](int units) { return num(units * 1000.0 / face.unitsPerEm); };
    int file = 0;
    const std::string& ttf = ttfs[i];
    if (!ttf.empty()) file = stream("", " /Length1 " + std::to_string(ttf.size()), ttf, "\nendstream");
    // Descriptor flags: 32 marks a nonsymbolic font, 1 fixed pitch and 64 italic.
    unsigned flags = 32 | (face.fixedPitch ? 1u : 0u) | (i & 2 ? 64u : 0u);
    std::string desc = "<< /Type /FontDescriptor /FontName /" + face.postName + " /Flags " + std::to_string(flags) +
                       " /FontBBox [" + em(face.xMin) + " " + em(face.yMin) + " " + em(face.xMax) + " " + em(face.yMax) +
                       "] /ItalicAngle " + std::to_string(face.italicAngle) + " /Ascent " + em(face.ascender) +
                       " /Descent " + em(face.descender) + " /CapHeight " + em(face.capHeight) + " /StemV " +
                       (i & 1 ? "120" : "80");
    if (file) desc += " /FontFile2 " + std::to_string(file) + " 0 R";
    desc += " >>";
    int d = object({desc});
    std::string widths;
    // The 224 widths must match /FirstChar and /LastChar. Each byte goes through its Windows-1252
    // character, the encoding the font object names.
    for (int c = 32; c <= 255; ++c) {
      widths += em(face.advanceOf(unicodeOf1252(static_cast<unsigned char>(c))));
      widths += c % 16 == 15 ? "\n" : " ";
    }
    fontObj[i] = object({"<< /Type /Font /Subtype /TrueType /BaseFont /" + face.postName +
                         " /FirstChar 32 /LastChar 255 /Widths [" + widths +
                         "] /Encoding /WinAnsiEncoding /FontDescriptor " + std::to_string(d) + " 0 R >>"});
  }
  // The font files are already written, so their memory is released before the pages are built.
  ttfs.clear();
  // The pictures, each embedded once: RGB samples, and a soft mask where they are transparent.
  std::map<std::string, int> imageObj;
  for (auto& pic : pictures) {
    int mask = 0;
    if (!pic.alpha.empty())
      mask = stream(" /Type /XObject /Subtype /Image" + pic.dims + " /ColorSpace /DeviceGray /BitsPerComponent 8", "",
                    pic.alpha, "\nendstream");
    imageObj[pic.name] = stream(" /Type /XObject /Subtype /Image" + pic.dims + " /ColorSpace /DeviceRGB /BitsPerComponent 8" +
                                    (mask ? " /SMask " + std::to_string(mask) + " 0 R" : std::string()),
                                "", pic.rgb, "\nendstream");
  }
  pictures.clear();
  std::string images;
  for (auto& [name, res] : imageRes) images += " /Im" + std::to_string(res) + " " + std::to_string(imageObj[name]) + " 0 R";
  // Every page gets the same list of fonts and pictures, whether or not it uses them all.
  std::string fonts = "<<";
  for (auto& [i, res] : fontRes) fonts += " /F" + std::to_string(res) + " " + std::to_string(fontObj[i]) + " 0 R";
  fonts += " >>";

  for (auto& p : pages) {
    std::string c = content(p, fontRes, imageRes);
    int cs = stream("", "", c, "endstream");
    object({"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + num(pt(p.width)) + " " + num(pt(p.height)) +
                "] /Resources << /Font ",
            fonts, images.empty() ? std::string() : " /XObject <<" + images + " >>",
            " >> /Contents " + std::to_string(cs) + " 0 R >>"});
  }

  std::uint64_t xref = at;
  // Entry 0 is the head of the free list that the format requires, which is why the count is one
  // above the number of objects.
  std::string tail = "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
  for (std::uint64_t off : offsets) {
    char line[24];
    // A table entry is exactly 20 bytes, including the space before the line break, so that a
    // reader can find entry n by multiplication.
    std::snprintf(line, sizeof line, "%010llu 00000 n \n", static_cast<unsigned long long>(off));
    tail += line;
  }
  tail += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
          std::to_string(xref) + "\n%%EOF\n";
  emit(tail);
  // A stream stays failed after an error, so this one test covers all the writes before it.
  return static_cast<bool>(out);
}

}  // namespace

std::string pdfDocument(const PageList& pages) {
  std::ostringstream out;
  if (!writeDocument(pages, out)) return {};
  return std::move(out).str();
}

bool writePdf(const PageList& pages, const std::string& path) {
  if (pages.empty()) return false;
  // The side file is in the target's folder, so the rename stays on one file system and replaces
  // the target in one step. Until then an earlier file at path is untouched.
  std::string tmp = path + ".part";
  bool ok;
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    // The flush brings out errors in buffered bytes while they can still count, and the end of the
    // block closes the file before it is renamed.
    ok = writeDocument(pages, out) && out.flush();
  }
  if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
    std::remove(tmp.c_str());
    return false;
  }
  return true;
}

std::string pdftoppmPath() {
  const char* path = std::getenv("PATH");
  std::string dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  // The search position ends at size + 1, past the last folder. Empty entries in PATH are skipped
  // rather than taken as the current folder.
  while (start <= dirs.size()) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string d = dirs.substr(start, end - start);
    if (!d.empty()) {
      std::string p = d + "/pdftoppm";
      if (::access(p.c_str(), X_OK) == 0) return p;
    }
    start = end + 1;
  }
  return {};
}

bool writePng(const PageList& pages, int page, const std::string& pngPath, int dpi) {
  if (page < 1 || page > static_cast<int>(pages.size())) return false;
  std::string tool = pdftoppmPath();
  if (tool.empty()) return false;
  PageList one{pages[static_cast<std::size_t>(page - 1)]};
  std::string base = pngPath;
  // pdftoppm adds .png to the name it is given. For out.png it gets out and writes out.png; for
  // out.img it writes out.img.png, which is renamed at the end.
  if (base.size() > 4 && base.compare(base.size() - 4, 4, ".png") == 0) base.resize(base.size() - 4);
  std::string pdf = base + ".tmp.pdf";
  if (!writePdf(one, pdf)) return false;
  std::vector<std::string> args = {tool, "-png", "-singlefile", "-r", std::to_string(dpi), pdf, base};
  std::vector<char*> argv;
  // These pointers lead into the strings of args, so args must not change until the program has
  // been started.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // No shell is involved, so spaces and other special characters in the paths reach the program as
  // they are.
  int rc = posix_spawn(&pid, tool.c_str(), nullptr, nullptr, argv.data(), environ);
  bool ok = false;
  if (rc == 0) {
    int status = 0;
    // A signal can interrupt the wait without the child having ended, so it is tried again.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  // The one-page PDF goes away whether or not the program succeeded.
  std::remove(pdf.c_str());
  if (ok && base + ".png" != pngPath) ok = std::rename((base + ".png").c_str(), pngPath.c_str()) == 0;
  return ok;
}

}  // namespace tq
