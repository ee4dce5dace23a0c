// Pop-up menus, the file dialog, the printer set-up dialog and the texts of box buttons.
#include "runtime/ui/dialogs.h"

#include <mutex>

#include "runtime/core/text.h"
#include "runtime/ui/internal.h"

namespace tq {

// Builds the requests for pop-up menus, file choice and printer set-up, and checks the answers
// before the caller sees them. Each dialog call fills a Request and waits in uiinternal::ask; on a
// thread that is no procedure thread it reports a dismissal instead. The current printer's name is
// shared by all threads behind a mutex, and a small table maps button bits to texts and back.
std::vector<PopupItem> parsePopup(std::string_view spec) {
  std::vector<PopupItem> out;
  if (spec.empty()) return out;
  std::size_t start = 0;
  for (;;) {
    std::size_t bar = spec.find('|', start);
    std::string_view part = spec.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start);
    PopupItem it;
    if (part == "-") {
      it.separator = true;
    } else {
      if (!part.empty() && part.front() == '~') {
        it.disabled = true;
        part.remove_prefix(1);
      }
      it.text = part;
    }
    // A trailing '|' ends the list without an empty item.
    if (!(bar == std::string_view::npos && part.empty() && !it.separator && !it.disabled && start > 0))
      out.push_back(std::move(it));
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  return out;
}

int POPUP(std::string_view spec) {
  Request r;
  r.kind = RequestKind::Popup;
  r.popup = parsePopup(spec);
  if (!uiinternal::onProcedureThread()) return 0;
  int n = uiinternal::ask(r).number;
  // Only an enabled item can be the answer.
  int k = 0;
  // k counts items but not separators, as the answer does: for "A|-|~B|C" answer 3 is C, 2 is
  // disabled and becomes 0, and 4 runs off the end and becomes 0.
  for (auto& it : r.popup) {
    if (it.separator) continue;
    if (++k == n) return it.disabled ? 0 : n;
  }
  return 0;
}

bool FILEDIALOG(const FileRequest& req, std::string& file) {
  if (!uiinternal::onProcedureThread()) return false;
  Request r;
  r.kind = RequestKind::File;
  r.file = req;
  Input a = uiinternal::ask(r);
  // A confirmation without a name counts as a cancel, and `file` keeps its old value in both
  // cases.
  if (a.number != 1 || a.text.empty()) return false;
  file = a.text;
  return true;
}

namespace {
std::mutex printerMutex;
// Hands out the shared string itself, so callers must hold printerMutex. The string is never freed
// and so outlives threads still running at exit.
std::string& printerName() {
  static std::string* p = new std::string;
  return *p;
}
}  // namespace

std::string currentPrinter() {
  std::lock_guard lk(printerMutex);
  return printerName();
}
void setCurrentPrinter(std::string_view name) {
  std::lock_guard lk(printerMutex);
  printerName() = name;
}

bool PRINTERDIALOG(std::string_view title) {
  if (!uiinternal::onProcedureThread()) return false;
  Request r;
  r.kind = RequestKind::Printer;
  r.file.title = title.empty() ? std::string_view("Printer Setup") : title;
  r.file.name = currentPrinter();
  Input a = uiinternal::ask(r);
  if (a.number != 1) return false;
  // Confirming without a name keeps the current printer.
  if (!a.text.empty()) setCurrentPrinter(a.text);
  return true;
}

namespace {
struct ButtonText {
  unsigned bit;
  const char* text;
};
// The table's order is the order of the texts: 70 = 2 + 4 + 64 gives Yes, No, Cancel.
constexpr ButtonText kButtons[] = {
    {BUTTON_OK, "OK"},
    {BUTTON_YES, "Yes"},
    {BUTTON_NO, "No"},
    {BUTTON_ABORT, "Abort"},
    {BUTTON_RETRY, "Retry"},
    {BUTTON_IGNORE, "Ignore"},
    {BUTTON_CANCEL, "Cancel"},
    {BUTTON_HELP, "Help"},
};
}  // namespace

std::vector<std::string> boxButtonTexts(unsigned buttons) {
  std::vector<std::string> out;
  for (auto& b : kButtons)
    if (buttons & b.bit) out.push_back(b.text);
  return out;
}

unsigned boxButtonFromText(std::string_view text) {
  std::string t;
  // Both '&' and case are ignored, so "&yes" gives 2.
  for (char c : text)
    if (c != '&') t += c;
  for (auto& b : kButtons)
    if (compareNoCase(t, b.text) == 0) return b.bit;
  return 0;
}

}  // namespace tq
