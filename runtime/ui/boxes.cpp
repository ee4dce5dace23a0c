// Message boxes, the stop box and halting.
#include "runtime/ui/boxes.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "runtime/core/text.h"

namespace tq {

namespace {

// Until a window backend is installed: the box goes to stderr and its default answers.
class StderrBoxes : public BoxBackend {
 public:
  unsigned message(const BoxRequest& box) override {
    std::string line = box.caption.empty() ? box.text : box.caption + ": " + box.text;
    std::fprintf(stderr, "%s\n", toUtf8(line).c_str());
    return box.defaultButton;
  }
  bool stop(std::string_view text) override {
    std::fprintf(stderr, "Stop: %s\n", toUtf8(text).c_str());
    return false;
  }
};

struct BoxState {
  std::mutex m;
  std::shared_ptr<BoxBackend> backend = std::make_shared<StderrBoxes>();
  std::vector<void (*)()> hooks;
};

BoxState& S() {
  static BoxState* s = new BoxState;  // outlives every thread
  return *s;
}

}  // namespace

void setBoxBackend(std::shared_ptr<BoxBackend> b) {
  std::lock_guard lk(S().m);
  S().backend = b ? std::move(b) : std::make_shared<StderrBoxes>();
}

std::shared_ptr<BoxBackend> boxBackend() {
  std::lock_guard lk(S().m);
  return S().backend;
}

unsigned MESSAGE(std::string_view text, std::string_view caption, BoxIcon icon, unsigned buttons,
                 unsigned defaultButton) {
  BoxRequest r;
  r.text = text;
  r.caption = caption;
  r.icon = icon;
  r.buttons = buttons ? buttons : static_cast<unsigned>(BUTTON_OK);
  // A default that is not among the buttons falls back to the first one.
  if (!(r.buttons & defaultButton)) {
    defaultButton = 1;
    while (!(r.buttons & defaultButton)) defaultButton <<= 1;
  }
  r.defaultButton = defaultButton;
  return boxBackend()->message(r);
}

void STOP(std::string_view text) {
  if (boxBackend()->stop(text)) HALT(0);
}

void onHalt(void (*fn)()) {
  std::lock_guard lk(S().m);
  S().hooks.push_back(fn);
}

void HALT(int exitCode, std::string_view text) {
  static std::atomic<bool> halting{false};
  if (!halting.exchange(true)) {
    if (!text.empty()) std::fprintf(stderr, "%s\n", toUtf8(text).c_str());
    std::vector<void (*)()> hooks;
    {
      std::lock_guard lk(S().m);
      hooks = S().hooks;
    }
    // Last registered first: higher layers let go before the ones they stand on.
    for (auto it = hooks.rbegin(); it != hooks.rend(); ++it) (*it)();
  }
  std::fflush(nullptr);
  std::_Exit(exitCode);
}

}  // namespace tq
