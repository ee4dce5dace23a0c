// What the desktop tests share: the one Qt backend of the process (real widgets, offscreen,
// printing through Qt), and a fixture that waits for windows and ends every thread after a test.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <thread>

#include "runtime/report/qt/qt_report.h"
#include "runtime/ui/app.h"
#include "runtime/ui/backend.h"
#include "runtime/ui/qt/qt_private.h"
#include "runtime/ui/qt/qtbackend.h"
#include "runtime/ui/thread.h"

namespace tq::testing {

inline std::shared_ptr<Backend> desktopBackend() {
  static int argc = 1;
  static char name[] = "desktop_tests";
  static char* argv[] = {name, nullptr};
  static std::shared_ptr<Backend> be = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);  // never on the developer's screen
    auto b = makeQtBackend(argc, argv);
    reportqt::installQtPrinting();
    return b;
  }();
  return be;
}

class Desktop : public ::testing::Test {
 protected:
  void SetUp() override { setBackend(desktopBackend()); }
  void TearDown() override {
    // Threads unwind on close-down while the UI thread keeps serving their last calls.
    std::thread closer([] { closeDown(std::chrono::seconds(5)); });
    qtui::pumpUntil([] { return threadCount() == 0; }, std::chrono::seconds(6));
    closer.join();
    joinAllThreads();
    qtui::pump(std::chrono::milliseconds(20));
  }
  // Until every procedure thread is idle and the UI thread has shown what they sent.
  static bool settle() {
    bool ok = qtui::pumpUntil([] { return allIdle(); }, std::chrono::seconds(5));
    qtui::pump(std::chrono::milliseconds(30));
    return ok;
  }
  static WindowHandle waitFor(std::string_view caption) {
    WindowHandle h = 0;
    qtui::pumpUntil([&] { return (h = qtui::find(caption)) && qtui::isShown(h) && allIdle(); },
                    std::chrono::seconds(10));
    qtui::pump(std::chrono::milliseconds(30));
    return h;
  }
  static qtui::Ctl* control(WindowHandle h, int id) {
    qtui::Win* w = qtui::Ui::instance()->win(h);
    return w ? w->ctl(id) : nullptr;
  }
};

}  // namespace tq::testing
