// Message boxes and the stop box, as every layer may need them. The window runtime installs the
// real backend; until it does, boxes are written to stderr and answered with their default.
#pragma once
#include <memory>
#include <string>
#include <string_view>

namespace tq {

enum BoxButton : unsigned {
  BUTTON_OK = 1,
  BUTTON_YES = 2,
  BUTTON_NO = 4,
  BUTTON_ABORT = 8,
  BUTTON_RETRY = 16,
  BUTTON_IGNORE = 32,
  BUTTON_CANCEL = 64,
  BUTTON_HELP = 128,
};

enum class BoxIcon { None,
                     Asterisk,
                     Exclamation,
                     Hand,
                     Question,
                     Save };

struct BoxRequest {
  std::string text;
  std::string caption;
  BoxIcon icon = BoxIcon::None;
  unsigned buttons = BUTTON_OK;
  unsigned defaultButton = BUTTON_OK;
};

class BoxBackend {
 public:
  virtual ~BoxBackend() = default;
  // Shows a modal box on the calling procedure thread and returns the button pressed.
  virtual unsigned message(const BoxRequest& box) = 0;
  // The stop box: returns true when the user chose to end the program.
  virtual bool stop(std::string_view text) = 0;
};

void setBoxBackend(std::shared_ptr<BoxBackend> backend);
std::shared_ptr<BoxBackend> boxBackend();

// MESSAGE(text, caption, icon, buttons, default): the button pressed.
unsigned MESSAGE(std::string_view text, std::string_view caption = {}, BoxIcon icon = BoxIcon::None,
                 unsigned buttons = BUTTON_OK, unsigned defaultButton = BUTTON_OK);
// STOP(text): a user who chooses to end the program ends it (through the halting rule).
void STOP(std::string_view text);

// Ends the program from any thread: this thread's files are closed first, other threads' open
// transactions roll back, then the process exits. Layers register what must happen at halt.
[[noreturn]] void HALT(int exitCode = 0, std::string_view text = {});
void onHalt(void (*fn)());

}  // namespace tq
