// The procedure-thread side of the Qt backend: every call copies what it needs into a queue of
// our own and wakes the UI thread through an eventfd, so procedure threads never touch a Qt
// object. Updates of one window are merged while they wait, so a pass that redraws often never
// piles up work for the UI thread.
#include "runtime/ui/qt/qtbackend.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <cstdint>
#include <deque>
#include <mutex>

#include "runtime/ui/qt/qt_private.h"

namespace tq {
namespace {

using qtui::Ui;

class QtBackend : public Backend {
 public:
  QtBackend(int& argc, char** argv) {
    if (!QApplication::instance()) {
      app_ = std::make_unique<QApplication>(argc, argv);
      QApplication::setQuitOnLastWindowClosed(false);
    }
    ui_ = std::make_unique<Ui>();
    wake_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    notifier_ = new QSocketNotifier(wake_, QSocketNotifier::Read, ui_.get());
    QObject::connect(notifier_, &QSocketNotifier::activated, ui_.get(), [this] { drain(); });
  }
  ~QtBackend() override {
    delete notifier_;
    ui_.reset();
    app_.reset();
    if (wake_ >= 0) ::close(wake_);
  }

  void openWindow(WindowHandle h, int thread, WindowHandle owner, const WindowState& s) override {
    post([h, thread, owner, s](Ui& ui) { ui.open(h, thread, owner, s); });
  }

  void updateWindow(WindowHandle h, const WindowUpdate& u) override {
    bool schedule = false;
    {
      std::lock_guard lk(m_);
      auto it = pending_.find(h);
      if (it == pending_.end()) {
        pending_.emplace(h, u);
        schedule = true;
      } else {
        WindowUpdate& p = it->second;
        p.state = u.state;
        p.changed.insert(p.changed.end(), u.changed.begin(), u.changed.end());
        p.captionChanged |= u.captionChanged;
        p.menuChanged |= u.menuChanged;
        p.timerChanged |= u.timerChanged;
      }
    }
    if (schedule) post([this, h](Ui& ui) { flush(ui, h); });
  }

  void closeWindow(WindowHandle h) override {
    post([this, h](Ui& ui) {
      flush(ui, h);
      ui.close(h);
    });
  }
  void holdWindow(WindowHandle h, bool held) override {
    post([this, h, held](Ui& ui) {
      flush(ui, h);
      ui.hold(h, held);
    });
  }
  void showRequest(WindowHandle h, int thread, WindowHandle owner, const Request& r) override {
    post([h, thread, owner, r](Ui& ui) { ui.showRequest(h, thread, owner, r); });
  }
  void closeRequest(WindowHandle h) override {
    post([h](Ui& ui) { ui.closeRequest(h); });
  }
  void focus(WindowHandle h, int control) override {
    post([this, h, control](Ui& ui) {
      flush(ui, h);
      ui.focus(h, control);
    });
  }
  void beep(int) override {
    post([](Ui&) { QApplication::beep(); });
  }
  void waitCursor(bool busy) override {
    post([busy](Ui&) { qtui::showWaitCursor(busy); });
  }
  int run() override {
    {
      std::lock_guard lk(qm_);
      if (quitting_) return code_;  // quit() came first: exit() outside a loop would be lost
    }
    return QApplication::exec();
  }
  void quit(int code) override {
    {
      std::lock_guard lk(qm_);
      quitting_ = true;
      code_ = code;
    }
    post([code](Ui&) { QApplication::exit(code); });
  }

 private:
  void post(std::function<void(Ui&)> fn) {
    std::lock_guard lk(qm_);
    queue_.push_back(std::move(fn));
    if (!signaled_) {
      signaled_ = true;
      std::uint64_t one = 1;
      ssize_t n = ::write(wake_, &one, sizeof one);
      (void)n;  // a full counter still wakes the reader
    }
  }
  // UI thread: runs what the procedure threads asked for, in the order they asked.
  void drain() {
    std::uint64_t count = 0;
    ssize_t n = ::read(wake_, &count, sizeof count);
    (void)n;
    for (;;) {
      std::deque<std::function<void(Ui&)>> work;
      {
        std::lock_guard lk(qm_);
        work.swap(queue_);
        if (work.empty()) {
          signaled_ = false;
          return;
        }
      }
      for (auto& fn : work) fn(*ui_);
    }
  }
  // Applies the update waiting for window h, if any (UI thread).
  void flush(Ui& ui, WindowHandle h) {
    WindowUpdate u;
    {
      std::lock_guard lk(m_);
      auto it = pending_.find(h);
      if (it == pending_.end()) return;
      u = std::move(it->second);
      pending_.erase(it);
    }
    ui.update(h, u);
  }

  std::unique_ptr<QApplication> app_;
  std::unique_ptr<Ui> ui_;
  int wake_ = -1;
  QSocketNotifier* notifier_ = nullptr;
  std::mutex qm_;
  std::deque<std::function<void(Ui&)>> queue_;
  bool signaled_ = false;
  bool quitting_ = false;
  int code_ = 0;
  std::mutex m_;
  std::map<WindowHandle, WindowUpdate> pending_;
};

}  // namespace

std::shared_ptr<Backend> makeQtBackend(int& argc, char** argv) {
  return std::make_shared<QtBackend>(argc, argv);
}

}  // namespace tq
