// Page images under Qt: painting a page with the same DejaVu files the layout measured, PDF
// through QPdfWriter, printing through QPrinter. Only the Qt build links this.
//
// The Qt backend paints an image control whose picture is a page image name (report.h) with
// paintNamedPage(); the program entry of the Qt build calls installQtPrinting() once so that
// printPages() goes to the platform's printers.
#pragma once
#include <string>
#include <string_view>

#include "runtime/report/report.h"

class QPainter;
class QRectF;
class QImage;

namespace tq::reportqt {

// Registers the DejaVu files with Qt's font database (once; any thread).
void loadFonts();
// Paints the page scaled into `target` (device units of the painter), keeping its proportions,
// on white, centred.
void paintPage(QPainter& p, const PageImage& page, const QRectF& target);
// The page of a page image name painted into target; false when the name is no page image.
bool paintNamedPage(QPainter& p, std::string_view name, const QRectF& target);
// The page as a picture at `dpi`.
QImage renderPage(const PageImage& page, int dpi);
bool savePng(const PageImage& page, const std::string& path, int dpi = 96);
// The pages as PDF through QPdfWriter.
bool savePdf(const PageList& pages, const std::string& path);
// Prints on the named printer (a name ending in ".pdf" writes that file); false on failure.
bool printOn(const PageList& pages, std::string_view printer, std::string_view title);
// Makes printPages() print through QPrinter.
void installQtPrinting();

}  // namespace tq::reportqt
