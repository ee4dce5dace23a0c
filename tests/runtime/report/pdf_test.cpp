// Page images to PDF and PNG: the file is valid for poppler, texts come out as printed, at the
// places the layout measured, and the PNG has the page's size.
#include "runtime/report/pdf.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "runtime/core/decimal.h"
#include "runtime/core/text.h"
#include "runtime/core/types.h"
#include "runtime/report/report.h"
#include "runtime/core/literal.h"

namespace tq {
namespace {

namespace fs = std::filesystem;

// Scratch directory that lives as long as the object: the constructor creates it under a fresh
// name and the destructor deletes it with everything inside. Declare it before the files are
// written and keep it in scope until the last read.
struct TempDir {
  fs::path path;
  TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "tq_pdf_XXXXXX").string();
    // mkdtemp overwrites the XXXXXX in place, so it needs the writable buffer of tmpl, not a
    // literal.
    path = ::mkdtemp(tmpl.data());
  }
  ~TempDir() {
    // The error_code overload reports a failed removal through ec instead of throwing, which in a
    // destructor would end the program.
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

// Reads in binary mode, so no byte is translated. A file that cannot be opened gives an empty
// string, which the size checks of the callers turn into a failure.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Runs the command through the shell and returns what it wrote to standard output. Standard error
// is not captured, so callers add 2>&1 to see complaints as well. The exit status is dropped, and
// a command that cannot be started gives an empty string.
std::string run(const std::string& cmd) {
  std::string out;
  FILE* f = ::popen(cmd.c_str(), "r");
  if (!f) return out;
  char buf[4096];
  // The count from fread goes to append, so zero bytes in the output are kept.
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  ::pclose(f);
  return out;
}

// A page that looks like a printed list: shaded title box, column headings, rows, lines.
SharedPages samplePages() {
  ReportDef def;
  // Rectangles are x, y, width and height in thousandths of an inch, measured inside the band: the
  // title box is 7.5 inches wide and 0.42 high.
  def.header = rpt::band(900)
                   .add(rpt::box({0, 0, 7500, 420}).filled(0xE8E8E8).width(10))
                   .add(rpt::text("Reporte de Sueldos", {0, 70, 7500, 300}).size(16).bold().centered())
                   .add(rpt::text("Empleado", {0, 560, 800, 250}).bold().right())
                   .add(rpt::text("Nombre Completo del Empleado", {900, 560, 3000, 250}).bold())
                   .add(rpt::text("Sueldo Mensual", {4000, 560, 1400, 250}).bold().right())
                   .add(rpt::text("Fec Alta", {5600, 560, 1000, 250}).bold())
                   .add(rpt::hline(0, 860, 7500).width(15));
  // The detail fields are tied to these variables by use(), and each print() formats what they
  // hold at that moment. They have to stay alive until the last print().
  LONG num = 0;
  std::string name;
  Decimal<9, 2> wage;
  Date hired = 0;
  def.details.push_back(rpt::band(260, "D")
                            .add(rpt::field("@N9", {0, 20, 800, 240}).use(num).right())
                            .add(rpt::field("@s59", {900, 20, 3000, 240}).use(name))
                            .add(rpt::field("@N12.2B", {4000, 20, 1400, 240}).use(wage).right())
                            .add(rpt::field("@D6B", {5600, 20, 1000, 240}).use(hired).mono())
                            .add(rpt::hline(0, 255, 7500).width(5)));
  def.footer = rpt::band(300).add(rpt::hline(0, 0, 7500)).add(rpt::pageNumber("@pPágina <<<#p"_t, {0, 60, 7500, 240}).right().italic());
  Report r(def);
  r.open();
  // The names carry accents, parentheses and a backslash, the characters that need care in a PDF
  // string. The _t suffix gives them in the Windows-1252 bytes that the report measures and
  // prints.
  const char* names[] = {"JOSÉ MARÍA PÉREZ LÓPEZ"_t, "ANA (LA) GARCÍA \\ NÚÑEZ"_t, "LUIS ORTÍZ"_t};
  for (int i = 0; i < 3; ++i) {
    num = 1000 + i;
    name = names[i];
    // The middle row has a zero wage and the last row no date, so the pictures ending in B have
    // something to leave blank.
    wage = Dec::parse(i == 1 ? "0" : "12345.67");
    hired = i == 2 ? 0 : 81000 + 37 * i;
    r.print("D");
  }
  // The page in progress has to be finished before the list is taken; three rows never fill it, so
  // no page break has done that.
  r.endPage();
  return r.pages();
}

TEST(Pdf, DocumentStructure) {
  // No pages give an empty string, not a PDF without pages.
  EXPECT_TRUE(pdfDocument({}).empty());
  auto pages = samplePages();
  std::string doc = pdfDocument(*pages);
  // rfind with position 0 only looks at the start, so this is a prefix test.
  ASSERT_EQ(doc.rfind("%PDF-1.4", 0), 0u);
  // Letter size in points: 8.5 x 72 = 612 and 11 x 72 = 792.
  EXPECT_NE(doc.find("/MediaBox [0 0 612 792]"), std::string::npos);
  EXPECT_NE(doc.find("/Encoding /WinAnsiEncoding"), std::string::npos);
  if (reportFontsInstalled()) {
    EXPECT_NE(doc.find("/FontFile2"), std::string::npos);
    // The blank after the name is part of the search: without it a longer name such as
    // DejaVuSans-BoldOblique would match too. The mono face below is there because of the date
    // column.
    EXPECT_NE(doc.find("/BaseFont /DejaVuSans-Bold "), std::string::npos);
    EXPECT_NE(doc.find("/BaseFont /DejaVuSansMono "), std::string::npos);
  }
  // Parentheses and backslashes in a text are escaped.
  EXPECT_NE(doc.find("(ANA \\(LA\\) GARCÍA \\\\ N"_t), std::string::npos);
  EXPECT_EQ(doc.substr(doc.size() - 6), "%%EOF\n");
}

TEST(Pdf, PopplerReadsTheTextsWhereTheLayoutPutThem) {
  if (pdftoppmPath().empty()) GTEST_SKIP() << "poppler-utils not installed";
  // Without the font files the widths are only estimates, and the positions compared below would
  // not match.
  if (!reportFontsInstalled()) GTEST_SKIP() << "DejaVu fonts not installed";
  TempDir dir;
  auto pages = samplePages();
  fs::path pdf = dir.path / "sample.pdf";
  ASSERT_TRUE(writePdf(*pages, pdf.string()));
  // No partial file may be left beside the PDF once the write has succeeded.
  EXPECT_FALSE(fs::exists(dir.path / "sample.pdf.part"));

  std::string info = run("pdfinfo '" + pdf.string() + "' 2>&1");
  // The newline in the pattern keeps a count of 10 or more from passing as 1.
  EXPECT_TRUE(std::regex_search(info, std::regex("Pages: +1\\n"))) << info;
  EXPECT_NE(info.find("612 x 792 pts"), std::string::npos) << info;

  // Texts come back as Unicode, accented letters included.
  std::string text = run("pdftotext -layout '" + pdf.string() + "' - 2>&1");
  // pdftotext writes UTF-8 while the wanted texts are Windows-1252, so each is converted before
  // the search.
  for (const char* want : {"Reporte de Sueldos", "JOSÉ MARÍA PÉREZ LÓPEZ"_t, "12,345.67", "Página"_t})
    EXPECT_NE(text.find(toUtf8(want)), std::string::npos) << want << "\n"
                                                          << text;

  // Word boxes in points: where poppler puts the title is where the layout measured it.
  std::string bbox = run("pdftotext -bbox '" + pdf.string() + "' - 2>&1");
  std::smatch m;
  // The -bbox output has one box per word, so the left edge of the title is read from its first
  // word and the right edge from its last.
  ASSERT_TRUE(std::regex_search(bbox, m, std::regex("xMin=\"([0-9.]+)\" yMin=\"[0-9.]+\" xMax=\"[0-9.]+\" yMax=\"[0-9.]+\">Reporte")))
      << bbox.substr(0, 2000);
  const PageText* title = (*pages)[0].find("Reporte de Sueldos");
  ASSERT_NE(title, nullptr);
  // A thousandth of an inch is 0.072 points, so an x of 1000 would be expected at 72.0. The
  // tolerance of 0.6 points is about 8 thousandths of an inch.
  EXPECT_NEAR(std::stod(m[1]), title->x * 0.072, 0.6);
  // The final s matters: the column heading holds the word Sueldo, which this pattern does not
  // match.
  ASSERT_TRUE(std::regex_search(bbox, m, std::regex("xMax=\"([0-9.]+)\" yMax=\"[0-9.]+\">Sueldos")));
  EXPECT_NEAR(std::stod(m[1]), (title->x + title->w) * 0.072, 0.6);
}

TEST(Pdf, PngHasThePageSize) {
  // Only poppler is required here; the size in pixels does not depend on the fonts.
  if (pdftoppmPath().empty()) GTEST_SKIP() << "poppler-utils not installed";
  TempDir dir;
  auto pages = samplePages();
  fs::path png = dir.path / "page.png";
  // Pages are counted from 1, and the last argument is the resolution in dots per inch.
  ASSERT_TRUE(writePng(*pages, 1, png.string(), 100));
  std::string data = slurp(png);
  // The signature takes 8 bytes and the length and type of the first chunk 8 more; width and
  // height follow at 16 and 20 and end at byte 24.
  ASSERT_GT(data.size(), 24u);
  ASSERT_EQ(data.substr(1, 3), "PNG");
  // PNG stores integers with the high byte first. Each byte passes through unsigned char because a
  // plain char may be signed, and a value from 0x80 up would then spread ones over the upper bits.
  // The bytes 00 00 03 52 give 3 x 256 + 82 = 850.
  auto be32 = [&](std::size_t at) {
    return (unsigned(static_cast<unsigned char>(data[at])) << 24) | (unsigned(static_cast<unsigned char>(data[at + 1])) << 16) |
           (unsigned(static_cast<unsigned char>(data[at + 2])) << 8) | unsigned(static_cast<unsigned char>(data[at + 3]));
  };
  EXPECT_EQ(be32(16), 850u);   // 8.5 in at 100 dpi
  EXPECT_EQ(be32(20), 1100u);  // 11 in
  // The sample has one page, so asking for the second has to be refused.
  EXPECT_FALSE(writePng(*pages, 2, (dir.path / "none.png").string()));
  // With TQ_KEEP_PNG set to a path, the image is copied there before the directory is deleted, so
  // it can be looked at afterwards.
  if (const char* keep = std::getenv("TQ_KEEP_PNG")) fs::copy_file(png, keep, fs::copy_options::overwrite_existing);
}

}  // namespace
}  // namespace tq

namespace tq {
namespace {

// A report long enough that most of its pages are read back from their temporary file: every
// page is in the PDF, in order, with its own texts.
TEST(Pdf, LongReportHasEveryPage) {
  if (pdftoppmPath().empty()) GTEST_SKIP() << "poppler-utils not installed";
  ReportDef def;
  def.header = rpt::band(300).add(rpt::pageNumber("@n5", {0, 0, 1000, 250}));
  // Two bands of 9000 cannot share a page 11000 high, so each print() lands on a page of its own.
  def.details.push_back(rpt::band(9000, "D").add(rpt::text("Tarjeta", {0, 0, 2000, 250})));
  Report r(def);
  r.open();
  // kHeld pages stay in memory, so 3 x kHeld + 3 of these have to come back from the file.
  const int n = static_cast<int>(PageList::kHeld) * 4 + 3;
  for (int i = 0; i < n; ++i) r.print("D");
  r.endPage();
  auto pages = r.pages();
  ASSERT_EQ(pages->size(), static_cast<std::size_t>(n));
  TempDir dir;
  fs::path pdf = dir.path / "long.pdf";
  ASSERT_TRUE(writePdf(*pages, pdf.string()));
  std::string info = run("pdfinfo '" + pdf.string() + "' 2>&1");
  EXPECT_TRUE(std::regex_search(info, std::regex("Pages: +" + std::to_string(n) + "\\n"))) << info;
  // Poppler writes its complaints about a damaged file to standard error, which the 2>&1 above
  // brings into info.
  EXPECT_EQ(info.find("Syntax Error"), std::string::npos) << info;
  // First, middle and last page: the first is still held in memory, the other two are not.
  for (int page : {1, n / 2, n}) {
    // The same number for -f and -l limits the output to that one page.
    std::string text = run("pdftotext -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" +
                           pdf.string() + "' - 2>&1");
    EXPECT_NE(text.find(std::to_string(page) + "\n"), std::string::npos) << page << ": " << text;
    EXPECT_NE(text.find("Tarjeta"), std::string::npos) << page;
  }
}

}  // namespace
}  // namespace tq
