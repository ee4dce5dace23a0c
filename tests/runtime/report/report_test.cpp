// Report layout: font metrics, band placement, pictures, page breaks, page image names.
#include "runtime/report/report.h"

#include <gtest/gtest.h>

#include "runtime/core/decimal.h"
#include "runtime/core/text.h"
#include "runtime/core/types.h"
#include "runtime/report/font.h"
#include "runtime/core/literal.h"

namespace tq {
namespace {

// Shorthand for the upright sans font of a given point size.
ReportFont sans(int size = 10, bool bold = false) { return {FontFamily::Sans, size, bold, false}; }

TEST(ReportFont, MetricsComeFromTheInstalledFiles) {
  if (!reportFontsInstalled()) GTEST_SKIP() << "DejaVu fonts not installed in " << reportFontFolder();
  const FontFace& f = fontFace(sans());
  EXPECT_EQ(f.unitsPerEm, 2048);
  EXPECT_EQ(f.postName, "DejaVuSans");
  // Family, bold and italic together select the face; italic is called Oblique in these fonts.
  EXPECT_EQ(fontFace(ReportFont{FontFamily::Mono, 10, true, true}).postName, "DejaVuSansMono-BoldOblique");
  // 10 points of 'A' (1401 units of 2048) is 95 mils; widths scale with the size.
  EXPECT_EQ(f.advanceOf('A'), 1401);
  // 1401 / 2048 of 10 points is 6.84 points, and 6.84 / 72 of an inch is 0.095 inches.
  EXPECT_EQ(textWidth(sans(), "A"), 95);
  // At 20 points the four letters take 760, at 10 points 380.
  EXPECT_EQ(textWidth(sans(20), "AAAA"), 2 * textWidth(sans(10), "AAAA"));
  // Proportional versus fixed pitch, and bold is wider.
  EXPECT_LT(textWidth(sans(), "iiii"), textWidth(sans(), "MMMM"));
  ReportFont mono{FontFamily::Mono, 10, false, false};
  // In the fixed pitch face the narrowest and the widest letters take the same room.
  EXPECT_EQ(textWidth(mono, "iiii"), textWidth(mono, "MMMM"));
  EXPECT_GT(textWidth(sans(10, true), "Reporte"), textWidth(sans(), "Reporte"));
  // Windows-1252 bytes are measured as their characters: é is e-wide, € has its own glyph.
  EXPECT_EQ(textWidth(sans(), "é"_t), textWidth(sans(), "e"));
  EXPECT_GT(textWidth(sans(), "€"_t), 0);
  // 0x80 is one of the codes where Windows-1252 differs from Latin-1, so it needs a real
  // conversion; 0xF1 is the same in both.
  EXPECT_EQ(unicodeOf1252(0x80), U'\u20AC');
  EXPECT_EQ(unicodeOf1252(0xF1), U'\u00F1');
  // The longest prefix that fits.
  std::string s = "Nombre Completo del Empleado";
  // The result is checked from both sides: n characters fit into 1000 and one more does not, so n
  // is the largest count possible. The text has to be wider than the limit for the second check to
  // mean anything.
  std::size_t n = fitChars(sans(), s, 1000);
  EXPECT_LE(textWidth(sans(), s.substr(0, n)), 1000);
  EXPECT_GT(textWidth(sans(), s.substr(0, n + 1)), 1000);
}

TEST(ReportFont, MissingFileGivesEstimatesNotACrash) {
  FontFace f = loadFontFace("/nonexistent/font.ttf");
  EXPECT_FALSE(f.loaded);
  // The width must not be zero, so that a layout without the font files still gives its texts some
  // room.
  EXPECT_GT(f.advanceOf('A'), 0);
}

// A small report: a title header, a detail of three fields, a footer with the page number.
struct Fixture {
  // The fields of def are tied to these members. A test changes them between two calls of print(),
  // and each detail shows the values of its moment, so the fixture has to live as long as the
  // report prints.
  LONG number = 0;
  String<20> name;
  Decimal<9, 2> wage;
  Date hired = 0;
  ReportDef def;
  Fixture() {
    def.page = PageSetup::letter();  // 8500 x 11000, margins 500
    // Positions are relative to the band and the left margin. On the page 500 is added to x, and
    // the top margin and the bands above are added to y.
    def.header = rpt::band(600)
                     .add(rpt::text("Reporte de Sueldos", {0, 0, 7500, 300}).size(14).bold().centered())
                     .add(rpt::text("Empleado", {0, 350, 900, 200}).bold().right())
                     .add(rpt::hline(0, 580, 7500));
    // The columns end at 900, 2200, 3200 and 4200, with gaps of 100. The tests find values by
    // these edges, so moving a column means changing the numbers they expect.
    def.details.push_back(rpt::band(250, "DETAIL")
                              .add(rpt::field("@N9", {0, 0, 900, 250}).use(number).right())
                              .add(rpt::field("@s20", {1000, 0, 1200, 250}).use(name))
                              .add(rpt::field("@N9.2B", {2300, 0, 900, 250}).use(wage).right())
                              .add(rpt::field("@D6B", {3300, 0, 900, 250}).use(hired)));
    def.footer = rpt::band(300).add(rpt::pageNumber("@pPágina <<<#p"_t, {0, 50, 7500, 250}).right());
  }
};

TEST(ReportLayout, BandsArePlacedWithPicturesAndAlignment) {
  // The expected positions come from real glyph widths, so the test is skipped where the fonts are
  // missing.
  if (!reportFontsInstalled()) GTEST_SKIP();
  Fixture fx;
  Report r(fx.def);
  r.open();
  fx.number = 1234;
  fx.name = "ANA";
  fx.wage = Dec::parse("15000.5");
  // A blank field leaves no text on the page, which is why both rows below have three texts for
  // four fields.
  fx.hired = 0;  // no date: blank
  r.print("DETAIL");
  fx.number = 7;
  fx.name = "LUIS";
  fx.wage = Dec(0);  // blank when zero
  fx.hired = 45000;
  r.print("DETAIL");
  r.endPage();
  auto pages = r.pages();
  ASSERT_EQ(pages->size(), 1u);
  const PageImage& p = (*pages)[0];
  EXPECT_EQ(p.number, 1);
  EXPECT_EQ(p.width, 8500);

  const PageText* title = p.find("Reporte de Sueldos");
  ASSERT_NE(title, nullptr);
  EXPECT_TRUE(title->font.bold);
  EXPECT_EQ(title->font.size, 14);
  // The title starts at the top margin, since its y inside the header is 0.
  EXPECT_EQ(title->y, 500);
  // The width stored is that of the measured text, not the 7500 of its box; the centring in the
  // next check depends on it.
  EXPECT_EQ(title->w, textWidth(sans(14, true), "Reporte de Sueldos"));
  EXPECT_EQ(title->x, 500 + (7500 - title->w) / 2);
  // The baseline lies one font ascent below the top of the box.
  EXPECT_EQ(title->baseline, 500 + fontAscent(sans(14, true)));

  // First detail at the top margin plus the header; the number right-aligned in its box.
  auto row1 = p.row(1100);
  // The row starts at 500 + 600 = 1100. Its fourth field, the date, is blank and absent.
  ASSERT_EQ(row1.size(), 3u) << p.dump();
  EXPECT_EQ(row1[0]->text, "1,234");
  EXPECT_EQ(row1[0]->x + row1[0]->w, 500 + 900);
  EXPECT_EQ(row1[1]->text, "ANA");
  EXPECT_EQ(row1[1]->x, 1500);
  EXPECT_EQ(row1[2]->text, "15,000.50");
  // The wage column starts at 2300 and is 900 wide, so its right edge is 3200 inside the margin.
  EXPECT_EQ(row1[2]->x + row1[2]->w, 500 + 3200);

  // One detail height further down: 1100 + 250.
  auto row2 = p.row(1350);
  ASSERT_EQ(row2.size(), 3u) << p.dump();
  EXPECT_EQ(row2[0]->text, "7");
  EXPECT_EQ(row2[1]->text, "LUIS");
  // The wage of this row is blank, so the third text is the date.
  EXPECT_EQ(row2[2]->text, FORMAT(Dec(45000), "@D6"));
  EXPECT_EQ(row2[2]->x, 500 + 3300);

  // The picture gives the number four places filled with blanks from the left, so page 1 shows
  // three blanks after the one that follows the word.
  const PageText* footer = p.find("Página    1"_t);
  ASSERT_NE(footer, nullptr) << p.dump();
  // The footer hangs from the bottom margin and does not follow the last detail: 11000 - 500 - 300
  // + 50 = 10250.
  EXPECT_EQ(footer->y, 11000 - 500 - 300 + 50);
  // Only the header draws a line, at 580 below the top margin.
  ASSERT_EQ(p.lines.size(), 1u);
  EXPECT_EQ(p.lines[0].y1, 500 + 580);
  EXPECT_EQ(p.lines[0].x2 - p.lines[0].x1, 7500);
}

TEST(ReportLayout, PagesBreakWhenTheBandNoLongerFits) {
  Fixture fx;
  Report r(fx.def);
  r.open();
  // 11000 - 500 (top) - 600 (header) - 500 (bottom) - 300 (footer) = 9100 mils: 36 bands of 250.
  for (int i = 1; i <= 80; ++i) {
    fx.number = i;
    r.print("DETAIL");
  }
  // 80 bands at 36 to a page fill two pages and leave 8 on the third, which is still open and so
  // counts in page() but not among the finished ones.
  EXPECT_EQ(r.finishedPages(), 2u);
  EXPECT_EQ(r.page(), 3);
  r.endPage();
  auto pages = r.pages();
  ASSERT_EQ(pages->size(), 3u);
  // Picks the number column by its right edge, 500 + 900 = 1400. The heading Empleado ends at the
  // same edge, and the limit of 1100 keeps it out.
  auto firstNumbers = [](const PageImage& p) {
    std::vector<std::string> out;
    for (auto* t : p.inReadingOrder())
      if (t->y >= 1100 && t->x + t->w == 1400) out.push_back(t->text);  // the number column
    return out;
  };
  EXPECT_EQ(firstNumbers((*pages)[0]).size(), 36u);
  EXPECT_EQ(firstNumbers((*pages)[0]).back(), "36");
  EXPECT_EQ(firstNumbers((*pages)[1]).front(), "37");
  EXPECT_EQ(firstNumbers((*pages)[2]).size(), 8u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ((*pages)[i].number, static_cast<int>(i + 1));
    EXPECT_NE((*pages)[i].find("Reporte de Sueldos"), nullptr) << "header on page " << i + 1;
    EXPECT_NE((*pages)[i].find("Página    "_t + std::to_string(i + 1)), nullptr) << (*pages)[i].dump();
  }
  // No band crosses into the footer.
  for (auto& p : *pages) {
    for (auto& t : p.texts) {
      // Footer texts are left out. Detail texts start at the top of their band, so y + 250 is the
      // bottom of the band and may reach 10200 at most: the 36th ends at 1100 + 36 x 250 = 10100,
      // and one more would end at 10350.
      if (t.text.rfind("Página"_t, 0) != 0) {
        EXPECT_LE(t.y + 250, 11000 - 500 - 300);
      }
    }
  }
}

TEST(ReportLayout, BreaksTextsAndEdges) {
  std::string longName = "A VERY LONG NAME THAT DOES NOT FIT";
  ReportDef def;
  def.page = PageSetup::a4().landscape().margins(400, 400, 400, 400);
  // The form is a band of height 0 that still draws: its box appears at the margins, 400 and 400.
  def.form = rpt::band(0).add(rpt::box({0, 0, 1000, 500}).filled(0xE0E0E0));
  // breakAfter() ends the page after each card, so two cards take two pages although both would
  // fit on one.
  def.details.push_back(rpt::band(300, "CARD")
                            .breakAfter()
                            .add(rpt::field("@s40", {0, 0, 600, 300}).use(longName))
                            .add(rpt::text("   ", {700, 0, 500, 300})));
  def.details.push_back(rpt::band(20000, "HUGE"));
  Report r(def);
  r.print("CARD");  // not open: nothing
  EXPECT_EQ(r.page(), 0);
  r.open();
  r.print("CARD");
  r.print("CARD");
  // A name that no detail has is ignored, and so is the index 7 below, as there are only two
  // details.
  r.print("NOSUCH");
  r.print("HUGE");  // taller than a page: printed alone on its own page, no endless breaking
  r.print(std::size_t{7});
  r.endPage();
  r.endPage();  // a second ENDPAGE makes no empty page
  auto pages = r.pages();
  // One page for each card and one for the tall band.
  ASSERT_EQ(pages->size(), 3u);
  const PageImage& p = (*pages)[0];
  EXPECT_EQ(p.width, 11693);
  EXPECT_EQ(p.height, 8268);
  ASSERT_EQ(p.texts.size(), 1u) << "a blank text prints nothing";
  // The name is cut to the 600 of its box. What is left must still be the start of the name and
  // shorter than its 34 characters.
  EXPECT_LE(p.texts[0].w, 600);
  EXPECT_EQ(std::string("A VERY LONG NAME THAT DOES NOT FIT").rfind(p.texts[0].text, 0), 0u);
  EXPECT_LT(p.texts[0].text.size(), 34u);
  ASSERT_EQ(p.boxes.size(), 1u);
  EXPECT_EQ(p.boxes[0].at, (ReportRect{400, 400, 1000, 500}));
  EXPECT_EQ(p.boxes[0].fill, 0xE0E0E0);
  EXPECT_EQ((*pages)[2].boxes.size(), 1u) << "the form is on every page";
  r.close();
  // Closing the report empties its list of pages.
  EXPECT_EQ(r.pages()->size(), 0u);
}

TEST(PageImageNames, RegisterFindRelease) {
  // Two blank pages are enough: only the lookup by name is tested, and the number set on the
  // second tells it from the first.
  auto pages = std::make_shared<PageList>(2);
  (*pages)[1].number = 2;
  auto names = registerPages(pages);
  ASSERT_EQ(names.size(), 2u);
  EXPECT_TRUE(isPageImageName(names[1]));
  auto p = findPageImage(names[1]);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->number, 2);
  // Each of these misses in its own way: no numbers, no page part, a word for a number, page 0
  // although pages count from 1, an ordinary picture name, and a list that was never registered.
  for (const char* bad : {"report-page:", "report-page:1", "report-page:x:1", "report-page:1:0", "clock.ico",
                          "report-page:999999:1"})
    EXPECT_EQ(findPageImage(bad), nullptr) << bad;
  releasePages(names);
  EXPECT_EQ(findPageImage(names[0]), nullptr);
  EXPECT_EQ(p->number, 2) << "a holder keeps its page after release";
}

}  // namespace
}  // namespace tq

namespace tq {
namespace {

// A page with one of everything, different on every page.
PageImage varied(int n) {
  // Nearly every value depends on n, so a page mixed up with a neighbour or a field read from the
  // wrong place shows up as a difference.
  PageImage p;
  p.number = n;
  p.width = 8500 + n;
  p.height = 11000 - n;
  // Even pages get a fill of -1 and every third page a line width of 0, so negative and zero
  // values make the trip to the file too.
  p.boxes.push_back({{10 + n, 20, 300, 40}, n % 3, n % 2 ? 0xE0E0E0 : -1});
  p.lines.push_back({1, 2 + n, 3, 4, 10 + n});
  p.pictures.push_back({{5, 6 + n, 70, 80}, "logo" + std::to_string(n % 3), n % 2 ? "LOGO" : ""});
  for (int k = 0; k < 3; ++k) {
    PageText t;
    t.x = 100 * k + n;
    t.y = 200 + n;
    t.w = 50 + k;
    t.h = 140;
    t.baseline = t.y + 110;
    t.font = {k == 2 ? FontFamily::Mono : FontFamily::Sans, 8 + k, k == 1, k == 2};
    // Holds an accented letter, parentheses and k zero bytes, so a text has to be stored with its
    // length; one that ended at the first zero byte would come back short.
    t.text = "p" + std::to_string(n) + "é("_t + std::string(static_cast<std::size_t>(k), '\0') + ")";
    // The other two texts keep an empty name.
    if (k == 0) t.name = "NAME" + std::to_string(n);
    p.texts.push_back(t);
  }
  return p;
}
// Compares two pages field by field. The sizes are asserted before each loop because the index is
// used on both lists. A failed ASSERT leaves this helper only; the calling test goes on.
void expectSame(const PageImage& a, const PageImage& b) {
  EXPECT_EQ(a.number, b.number);
  EXPECT_EQ(a.width, b.width);
  EXPECT_EQ(a.height, b.height);
  ASSERT_EQ(a.boxes.size(), b.boxes.size());
  for (std::size_t i = 0; i < a.boxes.size(); ++i) {
    EXPECT_EQ(a.boxes[i].at, b.boxes[i].at);
    EXPECT_EQ(a.boxes[i].lineWidth, b.boxes[i].lineWidth);
    EXPECT_EQ(a.boxes[i].fill, b.boxes[i].fill);
  }
  ASSERT_EQ(a.pictures.size(), b.pictures.size());
  for (std::size_t i = 0; i < a.pictures.size(); ++i) {
    EXPECT_EQ(a.pictures[i].at, b.pictures[i].at);
    EXPECT_EQ(a.pictures[i].name, b.pictures[i].name);
    EXPECT_EQ(a.pictures[i].itemName, b.pictures[i].itemName);
  }
  ASSERT_EQ(a.lines.size(), b.lines.size());
  for (std::size_t i = 0; i < a.lines.size(); ++i) {
    const PageLine &x = a.lines[i], &y = b.lines[i];
    // Compared as one vector, so a failure prints all five numbers of both lines.
    EXPECT_EQ(std::vector<int>({x.x1, x.y1, x.x2, x.y2, x.width}), std::vector<int>({y.x1, y.y1, y.x2, y.y2, y.width}));
  }
  ASSERT_EQ(a.texts.size(), b.texts.size());
  for (std::size_t i = 0; i < a.texts.size(); ++i) {
    const PageText &x = a.texts[i], &y = b.texts[i];
    EXPECT_EQ(std::vector<int>({x.x, x.y, x.w, x.h, x.baseline}), std::vector<int>({y.x, y.y, y.w, y.h, y.baseline}));
    EXPECT_EQ(x.font, y.font);
    EXPECT_EQ(x.text, y.text);
    EXPECT_EQ(x.name, y.name);
  }
}

// A long report keeps only its first pages in memory; every page reads back as it was laid,
// in any order, through copies of the list and through its page image names.
TEST(PageList, PagesBeyondTheFirstReadBackAsTheyWere) {
  const int n = static_cast<int>(PageList::kHeld) * 3;
  PageList list;
  for (int i = 1; i <= n; ++i) list.push_back(varied(i));
  ASSERT_EQ(list.size(), static_cast<std::size_t>(n));
  // Shows that the file is really in use; otherwise the checks below would only test memory.
  EXPECT_GT(list.spilledPages(), 0u);
  // Jumps back and forth between pages in memory and pages in the file, and reads the last one
  // twice. Page numbers start at 1 and indexes at 0, hence the i - 1.
  for (int i : {n, 1, n / 2, n - 1, 17, 18, 40, 3, n}) {
    SCOPED_TRACE(i);
    expectSame(list[static_cast<std::size_t>(i - 1)], varied(i));
  }
  int seen = 0;
  for (const PageImage& p : list) EXPECT_EQ(p.number, ++seen);
  EXPECT_EQ(seen, n);

  auto shared = std::make_shared<const PageList>(list);
  list.push_back(varied(n + 1));  // the copy does not see it, and keeps its own pages
  EXPECT_EQ(shared->size(), static_cast<std::size_t>(n));
  auto names = registerPages(shared);
  // All pages are held at the same time before the first is compared, so reading one page must not
  // overwrite another that was handed out earlier.
  std::vector<std::shared_ptr<const PageImage>> kept;
  for (const auto& name : names) kept.push_back(findPageImage(name));
  for (int i = 1; i <= n; ++i) {
    ASSERT_NE(kept[static_cast<std::size_t>(i - 1)], nullptr);
    expectSame(*kept[static_cast<std::size_t>(i - 1)], varied(i));
  }
  releasePages(names);
  // The page added after the copy is at index n of the original, and releasing the names of the
  // copy has not touched it.
  expectSame(list[static_cast<std::size_t>(n)], varied(n + 1));
}

}  // namespace
}  // namespace tq
