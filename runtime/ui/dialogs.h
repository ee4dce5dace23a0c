// Pop-up menus, the file dialog and the printer set-up dialog. Each is modal to the calling
// procedure thread only: it holds that thread's windows and answers through an event, so other
// threads' windows go on.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "runtime/ui/boxes.h"

namespace tq {

struct PopupItem {
  std::string text;  // "&Insert" as written, '&' included
  bool disabled = false;
  bool separator = false;
};
// "&Insert|~&Change|-|&Select": '|' between items, '~' before a disabled item, '-' a separator.
std::vector<PopupItem> parsePopup(std::string_view spec);

// POPUP(spec): the number of the item chosen, counting items but not separators (1-based);
// 0 when the menu was dismissed. A disabled item cannot be chosen.
int POPUP(std::string_view spec);

struct FileRequest {
  std::string title;
  std::string folder;  // start folder, as the program writes it (".\Data")
  std::string filter;  // "CSV files|*.CSV|All files|*.*"
  std::string name;    // the default file name
  bool save = false;   // a save dialog (may name a file that does not exist)
};
// FILEDIALOG: true and the chosen file's program path in `file` when the user chose one.
bool FILEDIALOG(const FileRequest& req, std::string& file);

// The printer set-up dialog: true when confirmed; the chosen printer becomes the current one.
bool PRINTERDIALOG(std::string_view title = {});
std::string currentPrinter();
void setCurrentPrinter(std::string_view name);

// What the backend is asked to show for a box, popup or dialog.
enum class RequestKind { Message,
                         Stop,
                         Popup,
                         File,
                         Printer };
struct Request {
  RequestKind kind = RequestKind::Message;
  BoxRequest box;                // Message; Stop uses box.text (buttons "Abort" end, "Ignore" go on)
  std::vector<PopupItem> popup;  // Popup
  FileRequest file;              // File; Printer uses file.title and file.name (current printer)
};
// Answers (Input::number / Input::text): Message the BoxButton pressed; Stop 1 end, 0 go on;
// Popup the item number or 0; File and Printer 1 with the chosen name in text, or 0.

// The button texts of a message box, in order ("OK", "Yes", "No", "Abort", ...).
std::vector<std::string> boxButtonTexts(unsigned buttons);
unsigned boxButtonFromText(std::string_view text);  // 0 when the text names no button

}  // namespace tq
