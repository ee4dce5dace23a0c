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
#include <vector>

extern char** environ;

namespace tq {

namespace {

// Numbers in PDF syntax, independent of the process's locale.
std::string num(double v) {
  if (std::fabs(v) < 0.0005) v = 0;
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 3);
  std::string s(buf, r.ptr);
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s == "-0" ? "0" : s;
}
double pt(int mils) { return mils * 72.0 / kReportUnitsPerInch; }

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
  if (c == '(' || c == ')' || c == '\\') out += '\\';
  out += static_cast<char>(c);
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string rgb(int c) {
  return num(((c >> 16) & 0xFF) / 255.0) + " " + num(((c >> 8) & 0xFF) / 255.0) + " " + num((c & 0xFF) / 255.0);
}

std::string content(const PageImage& p, const std::map<int, int>& fontRes, const std::map<std::string, int>& imageRes) {
  std::string s;
  const double H = pt(p.height);
  for (auto& b : p.boxes) {
    double x = pt(b.at.x), y = H - pt(b.at.y + b.at.h), w = pt(b.at.w), h = pt(b.at.h);
    std::string rect = num(x) + " " + num(y) + " " + num(w) + " " + num(h) + " re ";
    if (b.fill >= 0) s += rgb(b.fill) + " rg " + rect + "f\n";
    if (b.lineWidth > 0) s += "0 G " + num(pt(b.lineWidth)) + " w " + rect + "S\n";
  }
  for (auto& pic : p.pictures) {
    auto it = imageRes.find(pic.name);
    auto r = findReportPicture(pic.name);
    if (it == imageRes.end() || !r) continue;
    ReportRect f = fitPicture(pic.at, r->width, r->height);
    s += "q " + num(pt(f.w)) + " 0 0 " + num(pt(f.h)) + " " + num(pt(f.x)) + " " + num(H - pt(f.y + f.h)) + " cm /Im" +
         std::to_string(it->second) + " Do Q\n";
  }
  for (auto& l : p.lines) {
    if (l.width <= 0) continue;
    s += "0 G " + num(pt(l.width)) + " w " + num(pt(l.x1)) + " " + num(H - pt(l.y1)) + " m " + num(pt(l.x2)) + " " +
         num(H - pt(l.y2)) + " l S\n";
  }
  if (!p.texts.empty()) s += "0 g\n";
  for (auto& t : p.texts) {
    s += "BT /F" + std::to_string(fontRes.at(faceIndex(t.font))) + " " + std::to_string(t.font.size) + " Tf 1 0 0 1 " +
         num(pt(t.x)) + " " + num(H - pt(t.baseline)) + " Tm (";
    for (char c : t.text) putByte(s, static_cast<unsigned char>(c));
    s += ") Tj ET\n";
  }
  return s;
}

}  // namespace

std::string pdfDocument(const PageList& pages) {
  if (pages.empty()) return {};
  std::vector<std::string> objs;  // object n is objs[n - 1]
  auto add = [&](std::string body) {
    objs.push_back(std::move(body));
    return static_cast<int>(objs.size());
  };
  add("");  // 1: catalog
  add("");  // 2: page tree

  // The faces the pages use, each embedded once.
  std::map<int, int> fontObj;  // face index -> font object
  std::map<int, int> fontRes;  // face index -> resource number
  for (auto& p : pages)
    for (auto& t : p.texts) {
      int i = faceIndex(t.font);
      if (fontRes.count(i)) continue;
      fontRes[i] = static_cast<int>(fontRes.size()) + 1;
    }
  for (auto& [i, res] : fontRes) {
    const FontFace& face = fontFace(fontOfIndex(i));
    auto em = [&](int units) { return num(units * 1000.0 / face.unitsPerEm); };
    int file = 0;
    if (face.loaded) {
      std::string ttf = readFile(face.path);
      if (!ttf.empty())
        file = add("<< /Length " + std::to_string(ttf.size()) + " /Length1 " + std::to_string(ttf.size()) +
                   " >>\nstream\n" + ttf + "\nendstream");
    }
    unsigned flags = 32 | (face.fixedPitch ? 1u : 0u) | (i & 2 ? 64u : 0u);
    std::string desc = "<< /Type /FontDescriptor /FontName /" + face.postName + " /Flags " + std::to_string(flags) +
                       " /FontBBox [" + em(face.xMin) + " " + em(face.yMin) + " " + em(face.xMax) + " " + em(face.yMax) +
                       "] /ItalicAngle " + std::to_string(face.italicAngle) + " /Ascent " + em(face.ascender) +
                       " /Descent " + em(face.descender) + " /CapHeight " + em(face.capHeight) + " /StemV " +
                       (i & 1 ? "120" : "80");
    if (file) desc += " /FontFile2 " + std::to_string(file) + " 0 R";
    desc += " >>";
    int d = add(desc);
    std::string widths;
    for (int c = 32; c <= 255; ++c) {
      widths += em(face.advanceOf(unicodeOf1252(static_cast<unsigned char>(c))));
      widths += c % 16 == 15 ? "\n" : " ";
    }
    fontObj[i] = add("<< /Type /Font /Subtype /TrueType /BaseFont /" + face.postName +
                     " /FirstChar 32 /LastChar 255 /Widths [" + widths + "] /Encoding /WinAnsiEncoding /FontDescriptor " +
                     std::to_string(d) + " 0 R >>");
  }
  // The pictures, each embedded once: RGB samples, and a soft mask where they are transparent.
  std::map<std::string, int> imageRes, imageObj;
  for (auto& p : pages)
    for (auto& pic : p.pictures) {
      if (imageRes.count(pic.name)) continue;
      auto r = findReportPicture(pic.name);
      if (!r || r->width <= 0 || r->height <= 0 ||
          r->argb.size() != static_cast<std::size_t>(r->width) * static_cast<std::size_t>(r->height))
        continue;
      std::string rgbData, alpha;
      bool transparent = false;
      for (std::uint32_t px : r->argb) {
        unsigned a = px >> 24;
        // Transparent pixels are white so that viewers without soft masks show paper.
        rgbData += static_cast<char>(a ? (px >> 16) & 0xFF : 0xFF);
        rgbData += static_cast<char>(a ? (px >> 8) & 0xFF : 0xFF);
        rgbData += static_cast<char>(a ? px & 0xFF : 0xFF);
        alpha += static_cast<char>(a);
        transparent = transparent || a != 0xFF;
      }
      std::string dims = " /Width " + std::to_string(r->width) + " /Height " + std::to_string(r->height);
      int mask = 0;
      if (transparent)
        mask = add("<< /Type /XObject /Subtype /Image" + dims + " /ColorSpace /DeviceGray /BitsPerComponent 8 /Length " +
                   std::to_string(alpha.size()) + " >>\nstream\n" + alpha + "\nendstream");
      imageObj[pic.name] = add("<< /Type /XObject /Subtype /Image" + dims +
                               " /ColorSpace /DeviceRGB /BitsPerComponent 8" +
                               (mask ? " /SMask " + std::to_string(mask) + " 0 R" : std::string()) + " /Length " +
                               std::to_string(rgbData.size()) + " >>\nstream\n" + rgbData + "\nendstream");
      imageRes[pic.name] = static_cast<int>(imageRes.size()) + 1;
    }
  std::string images;
  for (auto& [name, res] : imageRes) images += " /Im" + std::to_string(res) + " " + std::to_string(imageObj[name]) + " 0 R";
  std::string fonts = "<<";
  for (auto& [i, res] : fontRes) fonts += " /F" + std::to_string(res) + " " + std::to_string(fontObj[i]) + " 0 R";
  fonts += " >>";

  std::string kids;
  for (auto& p : pages) {
    std::string c = content(p, fontRes, imageRes);
    int cs = add("<< /Length " + std::to_string(c.size()) + " >>\nstream\n" + c + "endstream");
    int pg = add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + num(pt(p.width)) + " " + num(pt(p.height)) +
                 "] /Resources << /Font " + fonts + (images.empty() ? std::string() : " /XObject <<" + images + " >>") +
                 " >> /Contents " + std::to_string(cs) + " 0 R >>");
    kids += std::to_string(pg) + " 0 R ";
  }
  objs[0] = "<< /Type /Catalog /Pages 2 0 R >>";
  objs[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>";

  std::string out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  std::vector<std::size_t> offsets;
  for (std::size_t n = 0; n < objs.size(); ++n) {
    offsets.push_back(out.size());
    out += std::to_string(n + 1) + " 0 obj\n" + objs[n] + "\nendobj\n";
  }
  std::size_t xref = out.size();
  out += "xref\n0 " + std::to_string(objs.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t off : offsets) {
    char line[24];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
    out += line;
  }
  out += "trailer\n<< /Size " + std::to_string(objs.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return out;
}

bool writePdf(const PageList& pages, const std::string& path) {
  std::string doc = pdfDocument(pages);
  if (doc.empty()) return false;
  std::string tmp = path + ".part";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(doc.data(), static_cast<std::streamsize>(doc.size()));
    if (!out.flush()) {
      std::remove(tmp.c_str());
      return false;
    }
  }
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    std::remove(tmp.c_str());
    return false;
  }
  return true;
}

std::string pdftoppmPath() {
  const char* path = std::getenv("PATH");
  std::string dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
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
  if (base.size() > 4 && base.compare(base.size() - 4, 4, ".png") == 0) base.resize(base.size() - 4);
  std::string pdf = base + ".tmp.pdf";
  if (!writePdf(one, pdf)) return false;
  std::vector<std::string> args = {tool, "-png", "-singlefile", "-r", std::to_string(dpi), pdf, base};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, tool.c_str(), nullptr, nullptr, argv.data(), environ);
  bool ok = false;
  if (rc == 0) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  std::remove(pdf.c_str());
  if (ok && base + ".png" != pngPath) ok = std::rename((base + ".png").c_str(), pngPath.c_str()) == 0;
  return ok;
}

}  // namespace tq
