// Band layout and page images.
#include "runtime/report/report.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <mutex>
#include <sstream>

#include "runtime/core/picture.h"
#include "runtime/core/text.h"

namespace tq {

namespace rpt {
// Builds band items, lays bands out into pages, and keeps pictures and finished pages findable by
// name. After open(), printBand() decides on page breaks, startPage() and finishPage() add the
// form, header and footer, and lay() turns each item into absolute positions on current_.
// finishPage() moves current_ into pages_, from which pages() copies a snapshot. registerPages()
// gives such a snapshot names that findPageImage() resolves. The picture and page registries each
// have their own lock; a Report has none.
ReportBand band(int height, std::string_view name) {
  ReportBand b;
  b.height = height;
  b.name = name;
  return b;
}
namespace {
ReportItem make(ReportItemKind k, ReportRect at) {
  ReportItem i;
  i.kind = k;
  i.at = at;
  return i;
}
}  // namespace
ReportItem text(std::string_view t, ReportRect at) {
  ReportItem i = make(ReportItemKind::Text, at);
  i.text = t;
  return i;
}
ReportItem field(std::string_view picture, ReportRect at) {
  ReportItem i = make(ReportItemKind::Field, at);
  i.picture = picture;
  return i;
}
ReportItem pageNumber(std::string_view picture, ReportRect at) {
  ReportItem i = make(ReportItemKind::PageNumber, at);
  i.picture = picture;
  return i;
}
ReportItem line(ReportRect at) { return make(ReportItemKind::Line, at); }
ReportItem hline(int x, int y, int w) { return make(ReportItemKind::Line, {x, y, w, 0}); }
ReportItem box(ReportRect at) { return make(ReportItemKind::Box, at); }
ReportItem image(std::string_view picture, ReportRect at) {
  ReportItem i = make(ReportItemKind::Image, at);
  i.text = picture;
  return i;
}
}  // namespace rpt

// ---- page image helpers ----------------------------------------------------------------

std::vector<const PageText*> PageImage::inReadingOrder() const {
  // The pointers refer into texts, so they hold only while the page lives and texts is unchanged.
  std::vector<const PageText*> out;
  for (auto& t : texts) out.push_back(&t);
  std::stable_sort(out.begin(), out.end(), [](const PageText* a, const PageText* b) {
    if (a->y != b->y) return a->y < b->y;
    return a->x < b->x;
  });
  return out;
}

const PageText* PageImage::find(std::string_view text) const {
  for (auto& t : texts)
    if (t.text == text) return &t;
  return nullptr;
}

std::vector<const PageText*> PageImage::row(int y, int tolerance) const {
  std::vector<const PageText*> out;
  for (auto* t : inReadingOrder())
    if (t->y >= y - tolerance && t->y <= y + tolerance) out.push_back(t);
  return out;
}

std::string PageImage::dump() const {
  std::ostringstream o;
  o << "page " << number << " (" << width << " x " << height << ")\n";
  for (auto* t : inReadingOrder()) o << "  " << t->x << "," << t->y << " w" << t->w << " \"" << toUtf8(t->text) << "\"\n";
  return o.str();
}

// ---- layout ----------------------------------------------------------------------------

Report::Report(ReportDef def) : def_(std::move(def)), pages_(std::make_shared<PageList>()) {}
Report::~Report() = default;

// A page still being filled is abandoned, not finished, and numbering restarts at 1.
void Report::open() {
  open_ = true;
  pageOpen_ = false;
  pageNo_ = 0;
  breakPending_ = false;
  pages_ = std::make_shared<PageList>();
}

void Report::close() {
  open_ = false;
  pageOpen_ = false;
  pages_ = std::make_shared<PageList>();
}

int Report::page() const { return pageOpen_ ? pageNo_ : 0; }

// The position where the footer starts: a Letter page with a bottom margin of 500 and a footer of
// 300 gives 10200.
int Report::limit() const { return def_.page.height - def_.page.bottom - def_.footer.height; }

int Report::remaining() const { return pageOpen_ ? limit() - y_ : limit() - def_.page.top - def_.header.height; }

void Report::startPage() {
  // Counted before anything is laid, because page number items in the form and header read
  // pageNo_.
  ++pageNo_;
  current_ = PageImage{};
  current_.number = pageNo_;
  current_.width = def_.page.width;
  current_.height = def_.page.height;
  pageOpen_ = true;
  pageHasDetail_ = false;
  breakPending_ = false;
  // Laid first so that its items come first in each display list. It does not move y_, so the
  // header starts at the same top.
  if (!def_.form.empty()) lay(def_.form, def_.page.top);
  y_ = def_.page.top;
  if (!def_.header.empty()) {
    lay(def_.header, y_);
    y_ += def_.header.height;
  }
}

void Report::finishPage() {
  if (!pageOpen_) return;
  if (!def_.footer.empty()) lay(def_.footer, limit());
  pages_->push_back(std::move(current_));
  current_ = PageImage{};
  pageOpen_ = false;
}

void Report::printBand(const ReportBand& band) {
  if (!open_) return;
  // Without a detail on it a page is not broken, so a band taller than the page is printed there
  // and runs over, instead of leaving a page with no detail behind. A band ending exactly at
  // limit() still fits: 9950 + 250 against 10200.
  if (pageOpen_ && pageHasDetail_ && (breakPending_ || band.pageBefore || y_ + band.height > limit())) finishPage();
  if (!pageOpen_) startPage();
  lay(band, y_);
  y_ += band.height;
  pageHasDetail_ = true;
  // Only noted here and acted on by the next band, so a break after the last band adds no empty
  // page.
  if (band.pageAfter) breakPending_ = true;
}

void Report::print(std::string_view detail) {
  for (auto& b : def_.details)
    if (b.name == detail) {
      printBand(b);
      return;
    }
}

void Report::print(std::size_t index) {
  if (index < def_.details.size()) printBand(def_.details[index]);
}

void Report::newPage() {
  if (pageOpen_ && pageHasDetail_) breakPending_ = true;
}

void Report::endPage() { finishPage(); }

// A copy of the list, so later bands do not alter it. The page being filled is not in it until
// endPage().
SharedPages Report::pages() const { return std::make_shared<const PageList>(*pages_); }

namespace {
// Left keeps leading blanks, right keeps trailing ones and centre keeps neither: "  12 " becomes "
// 12", "12 " or "12".
std::string trimFor(std::string s, Align a) {
  if (a != Align::Right) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
  }
  if (a != Align::Left) {
    std::size_t n = s.find_first_not_of(' ');
    s.erase(0, n == std::string::npos ? s.size() : n);
  }
  return s;
}
}  // namespace

void Report::lay(const ReportBand& band, int top) {
  const int left = def_.page.left;
  for (const ReportItem& it : band.items) {
    const ReportRect& r = it.at;
    switch (it.kind) {
      case ReportItemKind::Line:
        // Item positions are relative to the band: x 800 with a left margin of 500 lands at 1300.
        current_.lines.push_back({left + r.x, top + r.y, left + r.x + r.w, top + r.y + r.h, it.lineWidth});
        continue;
      case ReportItemKind::Box:
        current_.boxes.push_back({{left + r.x, top + r.y, r.w, r.h}, it.lineWidth, it.fill});
        continue;
      case ReportItemKind::Image:
        current_.pictures.push_back({{left + r.x, top + r.y, r.w, r.h}, it.text, it.name});
        continue;
      default: break;
    }
    std::string s;
    if (it.kind == ReportItemKind::Text) {
      s = it.text;
    } else if (it.kind == ReportItemKind::PageNumber) {
      s = it.picture.empty() ? std::to_string(pageNo_) : FORMAT(Dec(pageNo_), it.picture);
    } else {
      Picture p = Picture::parse(it.picture);
      // The variable is read at this moment, so the caller must load each record before printing
      // its band. Without a binding the item's own text is formatted, or printed bare when the
      // picture is invalid.
      if (it.binding) s = it.binding.show(p);
      else s = p.kind() == Picture::Kind::Invalid ? it.text : p.format(std::string_view(it.text));
    }
    // Fonts are replaced whole, not merged: an item that only called bold() takes its family and
    // size from a default ReportFont, even when the band has a font of its own.
    ReportFont f = it.font ? *it.font : band.font ? *band.font
                                                  : def_.font;
    s = trimFor(std::move(s), it.align);
    if (s.empty()) continue;
    int w = textWidth(f, s);
    // A text wider than its box is cut at the box's end; numbers keep every digit.
    if (it.align == Align::Left && r.w > 0 && w > r.w && it.kind != ReportItemKind::PageNumber) {
      s.resize(fitChars(f, s, r.w));
      w = textWidth(f, s);
      if (s.empty()) continue;
    }
    PageText t;
    t.font = f;
    t.w = w;
    t.h = fontHeight(f);
    t.y = top + r.y;
    t.baseline = t.y + fontAscent(f);
    t.x = left + r.x;
    // Text that was not cut may be wider than its box: a width of 900 in a box of 700 starts 200
    // left of the box when right-aligned, 100 when centred.
    if (it.align == Align::Right) t.x += r.w - w;
    else if (it.align == Align::Center) t.x += (r.w - w) / 2;
    t.text = std::move(s);
    t.name = it.name;
    current_.texts.push_back(std::move(t));
  }
}

// ---- pictures ----------------------------------------------------------------------------

namespace {
struct Pictures {
  std::mutex m;
  std::map<std::string, std::shared_ptr<const Raster>, std::less<>> byName;
};
Pictures& pictures() {
  static Pictures* p = new Pictures;
  return *p;
}
}  // namespace

void registerReportPicture(std::string_view name, std::shared_ptr<const Raster> picture) {
  std::lock_guard lk(pictures().m);
  // Upper case here and in the lookup makes names case-insensitive. A repeated name replaces the
  // picture, while holders of the old one keep it.
  pictures().byName[upper(name)] = std::move(picture);
}

std::shared_ptr<const Raster> findReportPicture(std::string_view name) {
  std::lock_guard lk(pictures().m);
  auto it = pictures().byName.find(upper(name));
  return it == pictures().byName.end() ? nullptr : it->second;
}

ReportRect fitPicture(const ReportRect& at, int w, int h) {
  if (w <= 0 || h <= 0 || at.w <= 0 || at.h <= 0) return at;
  // For 200 x 100 pixels in a box of 1000 x 1000, k is 5 and the result is 1000 x 500, moved down
  // by 250.
  double k = std::min(static_cast<double>(at.w) / w, static_cast<double>(at.h) / h);
  int fw = static_cast<int>(w * k), fh = static_cast<int>(h * k);
  return {at.x + (at.w - fw) / 2, at.y + (at.h - fh) / 2, fw, fh};
}

// ---- names -------------------------------------------------------------------------------

namespace {
struct Registry {
  std::mutex m;
  std::uint64_t next = 1;
  std::map<std::uint64_t, SharedPages> sets;
};
Registry& registry() {
  static Registry* r = new Registry;
  return *r;
}
bool parseName(std::string_view name, std::uint64_t* set, std::size_t* page) {
  if (name.substr(0, kPageImagePrefix.size()) != kPageImagePrefix) return false;
  name.remove_prefix(kPageImagePrefix.size());
  std::size_t colon = name.find(':');
  if (colon == std::string_view::npos) return false;
  auto a = std::from_chars(name.data(), name.data() + colon, *set);
  auto b = std::from_chars(name.data() + colon + 1, name.data() + name.size(), *page);
  // The end pointers must match as well, so "report-page:7:3x" is refused although its digits
  // parse.
  return a.ec == std::errc() && a.ptr == name.data() + colon && b.ec == std::errc() &&
         b.ptr == name.data() + name.size() && *page >= 1;
}
}  // namespace

std::vector<std::string> registerPages(SharedPages pages) {
  std::vector<std::string> names;
  if (!pages) return names;
  Registry& r = registry();
  std::lock_guard lk(r.m);
  // Ids only grow, so the name of a released set does not come to mean a later one.
  std::uint64_t id = r.next++;
  for (std::size_t i = 1; i <= pages->size(); ++i)
    names.push_back(std::string(kPageImagePrefix) + std::to_string(id) + ":" + std::to_string(i));
  r.sets[id] = std::move(pages);
  return names;
}

void releasePages(const std::vector<std::string>& names) {
  Registry& r = registry();
  std::lock_guard lk(r.m);
  for (auto& n : names) {
    std::uint64_t set = 0;
    std::size_t page = 0;
    // One name releases its whole set; further names of that set find nothing left to erase.
    if (parseName(n, &set, &page)) r.sets.erase(set);
  }
}

std::shared_ptr<const PageImage> findPageImage(std::string_view name) {
  std::uint64_t set = 0;
  std::size_t page = 0;
  if (!parseName(name, &set, &page)) return nullptr;
  Registry& r = registry();
  std::lock_guard lk(r.m);
  auto it = r.sets.find(set);
  if (it == r.sets.end() || page > it->second->size()) return nullptr;
  if (auto own = it->second->share(page - 1)) return own;
  // A page held in memory shares ownership of the whole list, so it stays valid after
  // releasePages().
  return std::shared_ptr<const PageImage>(it->second, &(*it->second)[page - 1]);
}

bool isPageImageName(std::string_view name) {
  std::uint64_t set = 0;
  std::size_t page = 0;
  return parseName(name, &set, &page);
}

}  // namespace tq
