// Reports declared as data, laid out band by band into page images.
//
// Units: 1/1000 inch ("mils") for page sizes, margins and every position; font sizes in points.
// A band's items are placed relative to the band's top-left corner, which is the left margin and
// the band's place on the page. The form band is drawn on every page at the top-left margin,
// under everything else; the header opens every page, the footer closes it at the bottom margin.
//
//   ReportDef def;
//   def.header = rpt::band(600).add(rpt::text("Reporte de Sueldos", {0, 0, 7500, 300}).size(14).bold().centered());
//   def.details.push_back(rpt::band(250, "DETAIL")
//       .add(rpt::field("@N9", {0, 0, 700, 250}).use(EMP.EMP).right())
//       .add(rpt::field("@s20", {800, 0, 1800, 250}).use(EMP.NOMBRE_CORTO)));
//   def.footer = rpt::band(300).add(rpt::pageNumber("@pPage <<<#p", {0, 50, 7500, 250}).right());
//   Report r(def);
//   r.open();
//   for (...) r.print("DETAIL");     // breaks pages as bands stop fitting
//   r.endPage();
//   auto pages = r.pages();          // shared, kept while someone holds them
#pragma once
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/report/font.h"
#include "runtime/ui/window.h"

namespace tq {

struct ReportRect {
  int x = 0, y = 0, w = 0, h = 0;
  friend bool operator==(const ReportRect&, const ReportRect&) = default;
};

struct PageSetup {
  int width = 8500, height = 11000;  // US Letter, portrait
  int left = 500, top = 500, right = 500, bottom = 500;
  static PageSetup letter() { return {}; }
  static PageSetup a4() { return {8268, 11693, 500, 500, 500, 500}; }
  PageSetup landscape() const {
    PageSetup p = *this;
    std::swap(p.width, p.height);
    return p;
  }
  PageSetup margins(int l, int t, int r, int b) const {
    PageSetup p = *this;
    p.left = l, p.top = t, p.right = r, p.bottom = b;
    return p;
  }
  int printableWidth() const { return width - left - right; }
  friend bool operator==(const PageSetup&, const PageSetup&) = default;
};

enum class ReportItemKind { Text,
                            Field,
                            PageNumber,
                            Line,
                            Box,
                            Image };

// One thing a band prints.
struct ReportItem {
  ReportItemKind kind = ReportItemKind::Text;
  ReportRect at;                   // a line runs from (x, y) to (x + w, y + h)
  std::string text;                // Text; a Field without a variable prints it through its picture;
                                   // Image: the picture's name (registerReportPicture)
  std::string picture;             // Field, PageNumber
  std::optional<ReportFont> font;  // unset: the band's, else the report's
  Align align = Align::Left;
  int lineWidth = 10;  // lines and box borders; 0 = a box without border
  int fill = -1;       // boxes: 0xRRGGBB, -1 = not filled
  Binding binding;     // Field: the variable, formatted when the band prints
  std::string name;    // how tests may name it

  ReportItem& use(Binding b) {
    binding = std::move(b);
    return *this;
  }
  template <class T>
  ReportItem& use(T& var) {
    binding = bind(var);
    return *this;
  }
  ReportItem& setFont(ReportFont f) {
    font = f;
    return *this;
  }
  ReportItem& size(int points) {
    ensure().size = points;
    return *this;
  }
  ReportItem& bold(bool b = true) {
    ensure().bold = b;
    return *this;
  }
  ReportItem& italic(bool i = true) {
    ensure().italic = i;
    return *this;
  }
  ReportItem& mono() {
    ensure().family = FontFamily::Mono;
    return *this;
  }
  ReportItem& right() {
    align = Align::Right;
    return *this;
  }
  ReportItem& centered() {
    align = Align::Center;
    return *this;
  }
  ReportItem& width(int mils) {
    lineWidth = mils;
    return *this;
  }
  ReportItem& filled(int rgb) {
    fill = rgb;
    return *this;
  }
  ReportItem& named(std::string_view n) {
    name = n;
    return *this;
  }

 private:
  ReportFont& ensure() {
    if (!font) font = ReportFont{};
    return *font;
  }
};

struct ReportBand {
  std::string name;  // details are printed by name (or by their index)
  int height = 0;
  std::optional<ReportFont> font;
  bool pageBefore = false;  // a detail that always starts a page (unless the page has none yet)
  bool pageAfter = false;   // the page ends after it
  std::vector<ReportItem> items;
  ReportBand& add(ReportItem i) {
    items.push_back(std::move(i));
    return *this;
  }
  ReportBand& setFont(ReportFont f) {
    font = f;
    return *this;
  }
  ReportBand& breakBefore(bool b = true) {
    pageBefore = b;
    return *this;
  }
  ReportBand& breakAfter(bool b = true) {
    pageAfter = b;
    return *this;
  }
  bool empty() const { return height == 0 && items.empty(); }
};

struct ReportDef {
  PageSetup page;
  ReportFont font;  // the report's default font
  ReportBand form, header, footer;
  std::vector<ReportBand> details;
};

namespace rpt {
ReportBand band(int height, std::string_view name = {});
ReportItem text(std::string_view text, ReportRect at);
ReportItem field(std::string_view picture, ReportRect at);
ReportItem pageNumber(std::string_view picture, ReportRect at);  // "" prints the bare number
ReportItem line(ReportRect at);
ReportItem hline(int x, int y, int w);
ReportItem box(ReportRect at);
ReportItem image(std::string_view picture, ReportRect at);  // scaled into `at`, keeping its proportions
}  // namespace rpt

// ---- pictures ---------------------------------------------------------------------------
// The pictures report bands print are held by name, as pixels, so that every way of showing a
// page (preview, printer, PDF) draws the same thing.
struct Raster {
  int width = 0, height = 0;
  std::vector<std::uint32_t> argb;  // row by row from the top; alpha 0 is transparent
};
void registerReportPicture(std::string_view name, std::shared_ptr<const Raster> picture);
std::shared_ptr<const Raster> findReportPicture(std::string_view name);  // nullptr: none
// Where a picture of w x h pixels goes inside `at`: its proportions kept, centred.
ReportRect fitPicture(const ReportRect& at, int w, int h);

// ---- page images ------------------------------------------------------------------------

// A text as placed: the exact string printed, its box and its baseline.
struct PageText {
  int x = 0, y = 0;  // top-left of the text's line box
  int w = 0, h = 0;  // measured width, the font's line height
  int baseline = 0;  // y + ascent
  ReportFont font;
  std::string text;  // Windows-1252
  std::string name;  // the item's name, when it had one
};
struct PageLine {
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  int width = 10;
};
struct PageBox {
  ReportRect at;
  int lineWidth = 10;  // 0 = no border
  int fill = -1;
};
struct PagePicture {
  ReportRect at;         // where it is drawn, its proportions kept
  std::string name;      // findReportPicture(name); a picture not found leaves the place empty
  std::string itemName;  // the item's name, when it had one
};
// One finished page: a display list drawn boxes first, then pictures, lines and texts.
struct PageImage {
  int number = 0;  // 1-based
  int width = 8500, height = 11000;
  std::vector<PageBox> boxes;
  std::vector<PagePicture> pictures;
  std::vector<PageLine> lines;
  std::vector<PageText> texts;

  // Test helpers: texts in reading order (top to bottom, left to right) and lookups.
  std::vector<const PageText*> inReadingOrder() const;
  const PageText* find(std::string_view text) const;                  // the first with exactly this text
  std::vector<const PageText*> row(int y, int tolerance = 20) const;  // texts whose top is near y
  std::string dump() const;                                           // one line per text, for messages
};

// The finished pages of a report. The first few are kept as they are; the others are written
// compactly to a temporary file and read back when asked for, so a long report holds little
// memory. A page read back is one of the few a thread keeps: use a reference to it before the
// thread asks for many others, or keep share(i). Copies share the file (it is only appended to).
class PageList {
 public:
  static constexpr std::size_t kHeld = 16;  // pages kept in memory before the others spill
  PageList() = default;
  explicit PageList(std::size_t n) : held_(n) {}
  PageList(std::initializer_list<PageImage> pages);
  PageList(const PageList& o);
  PageList& operator=(const PageList& o);
  PageList(PageList&&) noexcept;
  PageList& operator=(PageList&&) noexcept;
  ~PageList();

  std::size_t size() const { return held_.size() + spilled_.size(); }
  bool empty() const { return size() == 0; }
  void push_back(PageImage page);
  const PageImage& operator[](std::size_t i) const;
  PageImage& operator[](std::size_t i);  // a page read back: changes to it are not kept
  const PageImage& at(std::size_t i) const;
  const PageImage& front() const { return (*this)[0]; }
  const PageImage& back() const { return (*this)[size() - 1]; }
  // A page read back, by a pointer of its own; nullptr for a page kept in memory (which lives
  // as long as the list).
  std::shared_ptr<const PageImage> share(std::size_t i) const;
  std::size_t spilledPages() const { return spilled_.size(); }

  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = PageImage;
    using difference_type = std::ptrdiff_t;
    using pointer = const PageImage*;
    using reference = const PageImage&;
    const_iterator() = default;
    const_iterator(const PageList* l, std::size_t i) : l_(l), i_(i) {}
    reference operator*() const { return (*l_)[i_]; }
    pointer operator->() const { return &(*l_)[i_]; }
    const_iterator& operator++() {
      ++i_;
      return *this;
    }
    const_iterator operator++(int) {
      auto t = *this;
      ++i_;
      return t;
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.i_ == b.i_; }

   private:
    const PageList* l_ = nullptr;
    std::size_t i_ = 0;
  };
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size()}; }

 private:
  struct Spill;
  struct Cache;
  std::shared_ptr<PageImage> load(std::size_t i) const;
  std::vector<PageImage> held_;
  struct Extent {
    std::uint64_t at;
    std::uint32_t bytes;
  };
  std::vector<Extent> spilled_;
  std::shared_ptr<Spill> spill_;
};
using SharedPages = std::shared_ptr<const PageList>;

// A report being produced.
class Report {
 public:
  explicit Report(ReportDef def);
  ~Report();
  Report(const Report&) = delete;
  Report& operator=(const Report&) = delete;

  void open();  // starts with no page; the first band opens page 1
  bool isOpen() const { return open_; }
  void print(std::string_view detail);  // PRINT(RPT:DETAIL); unknown names print nothing
  void print(std::size_t detailIndex = 0);
  void printBand(const ReportBand& band);  // any band of the caller's
  void newPage();                          // the next band starts a new page
  void endPage();                          // ENDPAGE: the page being filled is finished (footer and all)
  void close();                            // CLOSE: the pages produced so far are dropped
  int page() const;                        // the number of the page being filled (0 before the first)
  int remaining() const;                   // space left above the footer on the page being filled
  std::size_t finishedPages() const { return pages_->size(); }
  SharedPages pages() const;  // the finished pages (a snapshot that stays valid)
  const ReportDef& def() const { return def_; }

 private:
  void startPage();
  void finishPage();
  void lay(const ReportBand& band, int top);
  int limit() const;
  ReportDef def_;
  bool open_ = false;
  bool pageOpen_ = false;
  bool pageHasDetail_ = false;
  bool breakPending_ = false;
  int y_ = 0;
  int pageNo_ = 0;
  PageImage current_;
  std::shared_ptr<PageList> pages_;
};

// ---- page image names ------------------------------------------------------------------
// Finished pages are shown by name ("report-page:7:3", page 3 of set 7), as a window's image
// control names its picture: the preview's image controls carry these names, and a backend
// that paints an image control asks findPageImage() before it looks for a picture file.
constexpr std::string_view kPageImagePrefix = "report-page:";
// Registers the pages; returns their names in page order. The set is held until released.
std::vector<std::string> registerPages(SharedPages pages);
void releasePages(const std::vector<std::string>& names);
// The page of a name, or nullptr (released, or not a page image name).
std::shared_ptr<const PageImage> findPageImage(std::string_view name);
bool isPageImageName(std::string_view name);

}  // namespace tq
