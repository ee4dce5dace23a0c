// Page images painted with QPainter.
#include "runtime/report/qt/qt_report.h"

#include <QFont>
#include <QFontDatabase>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPen>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRectF>
#include <QString>

#include <mutex>

#include "runtime/core/text.h"
#include "runtime/os/path.h"
#include "runtime/report/font.h"
#include "runtime/report/print.h"

namespace tq::reportqt {

namespace {

// Draws page images through QPainter for the screen, PNG, PDF and printers. paintPage() does the
// drawing on each of these paths: renderPage() hands it an image, while savePdf() and printOn()
// set up the first page's size and go through paintAll(). The family names found by loadFonts()
// are shared state read by qfont(), so paintPage() loads the fonts before it draws.
// installQtPrinting() connects printOn() to printPages().
QString qs(std::string_view cp1252) { return QString::fromStdString(toUtf8(cp1252)); }

struct Families {
  QString sans = QStringLiteral("DejaVu Sans");
  QString mono = QStringLiteral("DejaVu Sans Mono");
};
Families& families() {
  static Families f;
  return f;
}

// Texts are drawn at an em of 1000 units and scaled, so that advances are the design's own and
// not rounded to a pixel size; hinting and kerning would move glyphs off the measured places.
constexpr int kEm = 1000;

QFont qfont(const ReportFont& f) {
  QFont q(f.family == FontFamily::Mono ? families().mono : families().sans);
  q.setPixelSize(kEm);
  q.setBold(f.bold);
  q.setItalic(f.italic);
  q.setKerning(false);
  q.setHintingPreference(QFont::PreferNoHinting);
  q.setStyleStrategy(QFont::StyleStrategy(QFont::PreferOutline | QFont::NoFontMerging));
  return q;
}

QPageSize pageSize(const PageImage& p) {
  // Mils become inches, 8500 giving 8.5. ExactMatch keeps Qt from swapping a custom size for a
  // standard one that is merely close.
  return QPageSize(QSizeF(p.width / 1000.0, p.height / 1000.0), QPageSize::Inch, QString(), QPageSize::ExactMatch);
}

bool endsWithPdf(std::string_view s) { return s.size() > 4 && compareNoCase(s.substr(s.size() - 4), ".pdf") == 0; }

// Paints every page on a paint device that pages with newPage().
template <class Device>
bool paintAll(Device& dev, const PageList& pages) {
  QPainter p;
  if (!p.begin(&dev)) return false;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    if (i > 0) {
      // The first page's size is set by the caller before painting begins. A later size must be
      // set before newPage(), because it applies to the page that call starts.
      dev.setPageSize(pageSize(pages[i]));
      if (!dev.newPage()) return false;
    }
    paintPage(p, pages[i], QRectF(0, 0, dev.width(), dev.height()));
  }
  return p.end();
}

}  // namespace

void loadFonts() {
  static std::once_flag once;
  // A second thread waits here until the first has finished, so paintPage() reads the family names
  // only once they are settled.
  std::call_once(once, [] {
    const std::string dir = reportFontFolder();
    for (const char* f : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf", "DejaVuSans-BoldOblique.ttf",
                          "DejaVuSansMono.ttf", "DejaVuSansMono-Bold.ttf", "DejaVuSansMono-Oblique.ttf",
                          "DejaVuSansMono-BoldOblique.ttf"}) {
      int id = QFontDatabase::addApplicationFont(QString::fromStdString(dir + "/" + f));
      if (id < 0) continue;
      QStringList fam = QFontDatabase::applicationFontFamilies(id);
      if (fam.isEmpty()) continue;
      // Only the regular faces name a family; bold and oblique are picked within it by the flags
      // in qfont(). A file that failed to load leaves the default name.
      if (std::string_view(f) == "DejaVuSans.ttf") families().sans = fam.front();
      if (std::string_view(f) == "DejaVuSansMono.ttf") families().mono = fam.front();
    }
  });
}

void paintPage(QPainter& p, const PageImage& page, const QRectF& target) {
  loadFonts();
  if (page.width <= 0 || page.height <= 0 || target.width() <= 0 || target.height() <= 0) return;
  // The smaller ratio fits both sides: 8500 x 11000 into 850 x 1200 gives k = 0.1, a drawing of
  // 850 x 1100, and oy = 50 below the target's top.
  double k = std::min(target.width() / page.width, target.height() / page.height);
  double ox = target.x() + (target.width() - page.width * k) / 2;
  double oy = target.y() + (target.height() - page.height * k) / 2;
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setRenderHint(QPainter::TextAntialiasing, true);
  p.translate(ox, oy);
  p.scale(k, k);  // from here on, one unit is one mil
  p.fillRect(QRectF(0, 0, page.width, page.height), Qt::white);
  for (auto& b : page.boxes) {
    QRectF r(b.at.x, b.at.y, b.at.w, b.at.h);
    if (b.fill >= 0) p.fillRect(r, QColor((b.fill >> 16) & 0xFF, (b.fill >> 8) & 0xFF, b.fill & 0xFF));
    // Zero must be skipped, since Qt draws a pen of width 0 as a one-pixel line.
    if (b.lineWidth > 0) {
      p.setPen(QPen(Qt::black, b.lineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
      p.setBrush(Qt::NoBrush);
      p.drawRect(r);
    }
  }
  for (auto& pic : page.pictures) {
    auto r = findReportPicture(pic.name);
    // QImage uses this buffer without copying it or knowing its length, so the pixel count must
    // match the size first. r keeps the pixels alive until the image is drawn.
    if (!r || r->argb.size() != static_cast<std::size_t>(r->width) * static_cast<std::size_t>(r->height)) continue;
    QImage img(reinterpret_cast<const uchar*>(r->argb.data()), r->width, r->height, r->width * 4, QImage::Format_ARGB32);
    ReportRect f = fitPicture(pic.at, r->width, r->height);
    p.drawImage(QRectF(f.x, f.y, f.w, f.h), img);
  }
  for (auto& l : page.lines) {
    if (l.width <= 0) continue;
    p.setPen(QPen(Qt::black, l.width, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(l.x1, l.y1), QPointF(l.x2, l.y2));
  }
  p.setPen(Qt::black);
  for (auto& t : page.texts) {
    p.save();
    p.setFont(qfont(t.font));
    // Points to mils, then to one em unit: 12 points are 166.7 mils, so s is about 0.167.
    double s = t.font.size * static_cast<double>(kReportUnitsPerInch) / 72.0 / kEm;
    p.translate(t.x, t.baseline);
    p.scale(s, s);
    // drawText() takes the baseline as its y, which is why the origin was moved to t.baseline and
    // not to t.y.
    p.drawText(QPointF(0, 0), qs(t.text));
    p.restore();
  }
  p.restore();
}

bool paintNamedPage(QPainter& p, std::string_view name, const QRectF& target) {
  // The pointer keeps the page alive while it is painted, even if its set is released meanwhile.
  auto page = findPageImage(name);
  if (!page) return false;
  paintPage(p, *page, target);
  return true;
}

QImage renderPage(const PageImage& page, int dpi) {
  int w = page.width * dpi / kReportUnitsPerInch, h = page.height * dpi / kReportUnitsPerInch;
  // A Letter page at 96 dpi is 816 x 1056 pixels. Tiny pages still get one pixel, because an empty
  // QImage cannot be painted on.
  QImage img(std::max(w, 1), std::max(h, 1), QImage::Format_RGB32);
  img.fill(Qt::white);
  img.setDotsPerMeterX(static_cast<int>(dpi / 0.0254));
  img.setDotsPerMeterY(static_cast<int>(dpi / 0.0254));
  QPainter p(&img);
  paintPage(p, page, QRectF(0, 0, img.width(), img.height()));
  p.end();
  return img;
}

bool savePng(const PageImage& page, const std::string& path, int dpi) {
  return renderPage(page, dpi).save(QString::fromStdString(path), "PNG");
}

bool savePdf(const PageList& pages, const std::string& path) {
  if (pages.empty()) return false;
  QPdfWriter w(QString::fromStdString(path));
  w.setResolution(1200);
  w.setPageLayout(QPageLayout(pageSize(pages[0]), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
  return paintAll(w, pages);
}

bool printOn(const PageList& pages, std::string_view printer, std::string_view title) {
  if (pages.empty()) return false;
  // printPages() handles such names before it reaches the sink; this branch serves direct callers.
  if (endsWithPdf(printer)) return savePdf(pages, mapPath(printer));
  // Only a printer the machine has: QPrinter would otherwise take the name and print nowhere.
  QString name = qs(printer);
  if (name.isEmpty()) name = QPrinterInfo::defaultPrinterName();
  if (name.isEmpty() || !QPrinterInfo::availablePrinterNames().contains(name)) return false;
  QPrinter pr(QPrinter::HighResolution);
  pr.setPrinterName(name);
  pr.setDocName(qs(title));
  // The page image already contains its margins, so the origin must be the paper's corner and not
  // the printable area's.
  pr.setFullPage(true);
  pr.setPageLayout(QPageLayout(pageSize(pages[0]), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
  if (!pr.isValid()) return false;
  return paintAll(pr, pages);
}

void installQtPrinting() {
  setPrintSink([](const PrintJob& j) { return j.pages && printOn(*j.pages, j.printer, j.title); });
}

}  // namespace tq::reportqt
