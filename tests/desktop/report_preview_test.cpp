// The salary report on the real Qt windows (QT_QPA_PLATFORM=offscreen): the preview paints its
// pages at every zoom and scrolls past a whole page, Print writes a PDF through the printer
// set-up, and a print the machine cannot do is told and never recorded as printed.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <atomic>
#include <cstdlib>
#include <filesystem>

#include "catalog/catalog.h"
#include "data/dictionary.h"
#include "data/globals.h"
#include "runtime/core/error.h"
#include "runtime/files/share.h"
#include "runtime/os/path.h"
#include "runtime/report/preview.h"
#include "runtime/report/print.h"
#include "tests/desktop/desktop_support.h"
#include "tests/program/box_recorder.h"

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

namespace tq {
namespace {

using namespace std::chrono_literals;

// Pixels of a picture that are ink: darker than paper and than the area around the page.
int inkPixels(const QImage& img) {
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (qGray(img.pixel(x, y)) < 100) ++n;
  return n;
}

class SalaryReportOnQt : public testing::Desktop {
 protected:
  void SetUp() override {
    ::setenv("TQ_PWHASH_LIMITS", "min", 1);
    Desktop::SetUp();
    setWorkingFolder(dir.path.string());
    clearGlobals();
    GLO.FIL = ".";
    buildFileNames();
    clearPrintedJobs();
    files::CREATE(files::EMPLEADO);
    ASSERT_EQ(ERRORCODE(), 0) << ERROR();
    files::OPEN(files::EMPLEADO, files::Exclusive);
    for (int i = 1; i <= 60; ++i) {
      EMP = EMPLEADO_RECORD{};
      EMP.EMP = i;
      EMP.NOMBRES = "EMPLEADO" + std::to_string(i);
      EMP.NOMAPELLIDOPATERNO = "PATERNO";
      EMP.SUELDO_MENSUAL = Dec(1000 + i);
      files::ADD(files::EMPLEADO);
    }
    files::CLOSE(files::EMPLEADO);
    START([this] {
      REPORTEMPLEADOSSUELDOS();
      response = GlobalResponse;
    });
    preview = waitFor("Report Preview");
    ASSERT_TRUE(preview);
  }
  void TearDown() override {
    Desktop::TearDown();
    for (files::File* f : files::dictionary())
      if (f->isOpen()) f->close();
    files::endThread();
    clearGlobals();
  }
  qtui::Ctl* ctl(int id) { return control(preview, id); }
  QImage slot(int i) { return ctl(PREVIEW_IMAGE1 + i)->w->grab().toImage(); }
  QScrollArea* area() { return qobject_cast<QScrollArea*>(ctl(PREVIEW_AREA)->w.data()); }
  // What the page area shows on the screen now.
  QImage seen() { return area()->viewport()->grab().toImage(); }
  void zoom(int choice) {
    auto* cb = qobject_cast<QComboBox*>(ctl(PREVIEW_ZOOM)->w.data());
    cb->setCurrentIndex(choice - 1);
    cb->activated(choice - 1);  // as a user's choice in the list
    ASSERT_TRUE(settle());
  }
  void pressPrint() {
    ASSERT_TRUE(qtui::press(preview, PREVIEW_PRINT));
    printerSetup = waitFor("Printer Setup");
    ASSERT_TRUE(printerSetup);
  }

  testing::TempFolder dir;
  WindowHandle preview = 0, printerSetup = 0;
  std::atomic<LONG> response{-1};
};

TEST_F(SalaryReportOnQt, ThePreviewPaintsThePageAtEveryZoomAndScrollsPastAWholePage) {
  EXPECT_GT(inkPixels(slot(0)), 500) << "the page's texts and lines are painted";
  EXPECT_EQ(area()->verticalScrollBar()->maximum(), 0) << "a whole page needs no scrolling";
  QImage top;
  for (int choice = 2; choice <= static_cast<int>(kZoomChoices.size()); ++choice) {
    SCOPED_TRACE(kZoomChoices[static_cast<std::size_t>(choice - 1)]);
    zoom(choice);
    EXPECT_GT(inkPixels(seen()), 200);
    if (choice >= 4) {  // 100% and more: taller than the window
      QScrollBar* bar = area()->verticalScrollBar();
      ASSERT_GT(bar->maximum(), 0);
      bar->setValue(0);
      qtui::pump(30ms);
      top = seen();
      bar->setValue(bar->maximum());
      qtui::pump(30ms);
      EXPECT_NE(seen(), top) << "scrolling shows another part of the page";
    }
  }
  // Pages across: the second slot shows page 2, painted as well.
  zoom(1);
  auto* across = qobject_cast<QSpinBox*>(ctl(PREVIEW_ACROSS)->w.data());
  across->stepUp();
  ASSERT_TRUE(settle());
  EXPECT_EQ(qtui::text(preview, PREVIEW_STATUS), "Pages 1-2 of 3");
  EXPECT_EQ(qtui::pageShown(*ctl(PREVIEW_IMAGE1 + 1)).empty(), false);
  EXPECT_GT(inkPixels(slot(1)), 500);
  ASSERT_TRUE(qtui::press(preview, PREVIEW_EXIT));
  ASSERT_TRUE(qtui::pumpUntil([&] { return response != -1; }, 5s));
  EXPECT_TRUE(printedJobs().empty());
}

TEST_F(SalaryReportOnQt, PrintToFileWritesAPdfWithTheReportsLines) {
  std::string pdf = dir / "sueldos.pdf";
  pressPrint();
  // The printer set-up as the user fills it: the file printer, and where the file goes.
  qtui::Req* q = qtui::Ui::instance()->req(printerSetup);
  ASSERT_TRUE(q && q->w && q->printer);
  auto* dialog = qobject_cast<QPrintDialog*>(q->w.data());
  ASSERT_TRUE(dialog);
  auto* file = dialog->findChild<QLineEdit*>("filename");
  ASSERT_TRUE(file) << "the set-up's output file";
  file->setText(QString::fromStdString(pdf));
  dialog->accept();
  ASSERT_TRUE(qtui::pumpUntil([&] { return response != -1; }, 10s));
  EXPECT_EQ(response, RequestCompleted);
  ASSERT_TRUE(std::filesystem::exists(pdf)) << "printer " << currentPrinter();
  auto jobs = printedJobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].pages->size(), 3u);
  std::string text = dir / "sueldos.txt";
  ASSERT_EQ(std::system(("pdftotext -layout '" + pdf + "' '" + text + "'").c_str()), 0);
  std::string lines = testing::readAll(text);
  for (const char* t : {"Reporte de Sueldos", "Nombre Completo del Empleado", "EMPLEADO1 PATERNO", "EMPLEADO60 PATERNO",
                        "1,060.00"})
    EXPECT_NE(lines.find(t), std::string::npos) << t << "\n"
                                                << lines.substr(0, 600);
  EXPECT_FALSE(qtui::find("Print")) << "no error box";
}

TEST_F(SalaryReportOnQt, APrinterTheMachineDoesNotHaveIsAnErrorAndNothingIsPrinted) {
  pressPrint();
  qtui::Req* q = qtui::Ui::instance()->req(printerSetup);
  ASSERT_TRUE(q);
  qtui::Ui::instance()->answer(*q, 1, "Oficina");  // the set-up confirmed with a printer that is not there
  WindowHandle box = waitFor("Print");
  ASSERT_TRUE(box) << "the user is told";
  qtui::Req* shown = qtui::Ui::instance()->req(box);
  ASSERT_TRUE(shown);
  EXPECT_NE(shown->r.box.text.find("\"Oficina\" did not accept"), std::string::npos) << shown->r.box.text;
  EXPECT_EQ(response, -1) << "the report waits for the user to read it";
  ASSERT_TRUE(qtui::answer(box, "OK"));
  ASSERT_TRUE(qtui::pumpUntil([&] { return response != -1; }, 10s));
  EXPECT_EQ(response, RequestCompleted);
  EXPECT_TRUE(printedJobs().empty());
}

}  // namespace
}  // namespace tq
