/*
 * Turns a warning number, up to two texts and an error state into a modal box, and ends the
 * program after the fatal ones. SAVEERRORSTATE copies the runtime's error into a thread-local
 * record at the moment of failure. STANDARDWARNING later renders that copy, or the live error when
 * nothing is saved, clears it, looks up the table row and builds the sentence. A caller that rolls
 * back before its box has to save first, since later file calls can replace the live error.
 */
#include "data/warnings.h"

#include "runtime/core/error.h"
#include "runtime/core/text.h"

namespace tq {
namespace {

thread_local SavedErrorState tSaved;

constexpr unsigned YNC = BUTTON_YES | BUTTON_NO | BUTTON_CANCEL;

// The row decides caption, buttons and whether the program ends; the sentence comes from the
// switch in warningText, so a new number needs both. A row alone shows the generic "Warning n"
// text; a case alone gets a plain OK box and never ends the program. Warnings 16, 18 and 32
// default to Cancel, so the preselected answer neither retries nor deletes.
const WarningSpec kWarnings[] = {
    {1, "Invalid File", BoxIcon::Exclamation, BUTTON_OK, BUTTON_OK, "Invalid File!"},
    {2, "Invalid Key", BoxIcon::Question, BUTTON_YES | BUTTON_NO, BUTTON_YES, "Invalid Key!"},
    {3, "Key Rebuild Error", BoxIcon::Exclamation, BUTTON_OK, BUTTON_OK, "Error Rebuilding Key!"},
    {4, "File Creation Error", BoxIcon::Exclamation, BUTTON_OK, BUTTON_OK, "File Creation Error!"},
    {5, "File Creation Error", BoxIcon::Exclamation, BUTTON_OK, BUTTON_OK, "File Creation Error!"},
    {11, "Field Contents Error", BoxIcon::Exclamation, BUTTON_OK, BUTTON_OK, nullptr},
    {14, "Record Insert Error", BoxIcon::Exclamation, BUTTON_OK, BUTTON_OK, nullptr},
    {15, "Update Operation Error", BoxIcon::Exclamation, BUTTON_OK, BUTTON_OK, nullptr},
    {16, "Record Update Error", BoxIcon::Exclamation, YNC, BUTTON_CANCEL, nullptr},
    {17, "Delete Operation Error", BoxIcon::Exclamation, BUTTON_OK, BUTTON_OK, nullptr},
    {18, "Record Update Error", BoxIcon::Exclamation, YNC, BUTTON_CANCEL, nullptr},
    {24, "Duplicate Key Error", BoxIcon::Exclamation, BUTTON_OK, BUTTON_OK, nullptr},
    {30, "File Access Error", BoxIcon::Exclamation, BUTTON_OK, BUTTON_OK, "Disk Error"},
    {32, "Confirm Delete", BoxIcon::Question, BUTTON_OK | BUTTON_CANCEL, BUTTON_CANCEL, nullptr},
    {34, "Transaction Framing Error", BoxIcon::Exclamation, BUTTON_OK, BUTTON_OK, nullptr},
    {35, "Record Retrieval Error", BoxIcon::Exclamation, BUTTON_OK, BUTTON_OK, nullptr},
    {36, "View Open Error", BoxIcon::Exclamation, BUTTON_OK, BUTTON_OK, nullptr},
    {38, "Record Was Not Updated", BoxIcon::Exclamation, BUTTON_OK, BUTTON_OK, nullptr},
};

// Drops trailing blanks only; a text of nothing but blanks becomes empty, which lets the default
// case of warningText leave it out.
std::string clip(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return std::string(s);
}

// The error code and error part a warning shows now.
void currentErrorPart(std::string& part, int& code) {
  // The saved copy wins: by the time the box is due, a ROLLBACK or REGET may have overwritten the
  // live error.
  if (tSaved.saved) {
    code = static_cast<int>(tSaved.SAVEERRORCODE);
    // A driver failure shows the driver's message and code, but the returned code stays
    // FileSystemErr, so warningText still compares runtime codes.
    if (code == FileSystemErr)
      part = tSaved.SAVEFILEERROR + " (" + tSaved.SAVEFILEERRORCODE + ")";
    else
      part = tSaved.SAVEERROR + " (" + std::to_string(code) + ")";
    return;
  }
  code = ERRORCODE();
  if (code == FileSystemErr)
    part = FILEERROR() + " (" + FILEERRORCODE() + ")";
  else
    part = ERROR() + " (" + std::to_string(code) + ")";
}

}  // namespace

void SAVEERRORSTATE() {
  // A second save before the next warning replaces the first. All four values are copied whatever
  // the code, as currentErrorPart picks between runtime and driver text later.
  tSaved.saved = true;
  tSaved.SAVEERRORCODE = ERRORCODE();
  tSaved.SAVEERROR = ERROR();
  tSaved.SAVEFILEERRORCODE = FILEERRORCODE();
  tSaved.SAVEFILEERROR = FILEERROR();
}

SavedErrorState savedErrorState() { return tSaved; }

void clearSavedErrorState() { tSaved = SavedErrorState(); }

std::string warningErrorPart() {
  std::string part;
  int code = 0;
  currentErrorPart(part, code);
  return part;
}

const WarningSpec* warningSpec(int number) {
  for (const WarningSpec& w : kWarnings)
    if (w.number == number) return &w;
  return nullptr;
}

std::string warningText(int number, std::string_view text1, std::string_view text2,
                        std::string_view errorPart, int errorCode) {
  const std::string t1 = clip(text1);
  const std::string t2 = clip(text2);
  const std::string ep(errorPart);
  const std::string end = ".  Press OK to end this application.";
  switch (number) {
    case 1: return "Error: (" + ep + ") accessing " + t1 + end;
    case 2: return t1 + " key file is invalid.  Do you " + "want to rebuild the key?";
    case 3: return "Error: (" + ep + ") repairing key for " + t1 + end;
    case 4: return "Error: (" + ep + ") creating " + t1 + end;
    case 5: return "Error: (" + ep + ") opening created " + "file:" + t1 + end;
    case 11: return "The value for " + t1 + " must be " + "found in the " + t2 + " file.";
    case 14: return "An error was experienced during the update of record.  Error: " + ep + ".";
    case 15:
      // NoError counts as a change too, so warning 15 raised with no error pending gives this
      // sentence. text1 is not shown here.
      if (errorCode == RecordChangedErr || errorCode == NoError)
        return "This record was changed by another station.";
      return "An error (" + ep + ") was experienced" +
             " when attempting to update a record from the file.  Probable Cause: " + t1 + ".";
    case 16:
      return "An error was experienced changing this record.  Do you want to try to save again?";
    case 17:
      return "An error (" + ep + ") was experienced" +
             " when attempting to delete a record from the file " + t1 + ".";
    case 18:
      return "An error was experienced deleting this record.  Do you want to try to save again?";
    case 24: return "Adding this record creates a duplicate entry for the key:" + t1;
    case 30: return "File (" + t1 + ") could not be " + "opened.  Error: " + ep + ".";
    case 32:
      return "You've selected to delete the highlighted record.  Press OK to confirm deletion of "
             "this record.";
    case 34:
      // text1 is the action and text2 the file: "Update" and "CINOUT" give "the update transaction
      // on CINOUT.  Update transaction cancelled."
      return "Error: (" + ep + ") attempting to frame the " + lower(t1) + " transaction on " + t2 +
             ".  " + t1 + " transaction cancelled.";
    case 35:
      return "Error: (" + ep + ") attempting to access a " + "record from the " + t1 +
             " file.  Returning to " + "previous window.";
    case 36:
      return "Error: (" + ep + ") attempting to open the " +
             "current VIEW. Filter and Range Limits ignored.";
    case 38:
      return "This record was changed by another station. Those changes will now be displayed. "
             "Use the Ditto Button or Ctrl+' to recall your changes.";
    default: {
      // Number 99 with "A" and "B" reads "Warning 99: A B"; without text1 the colon goes too,
      // leaving "Warning 99 B".
      std::string s = "Warning " + std::to_string(number);
      if (!t1.empty()) s += ": " + t1;
      if (!t2.empty()) s += " " + t2;
      return s;
    }
  }
}

unsigned STANDARDWARNING(int number, std::string_view text1, std::string_view text2) {
  std::string part;
  int code = 0;
  // Must run before the clear below, which would leave only the live error to show.
  currentErrorPart(part, code);
  // A saved error is shown once; the next warning shows the file error of its own moment.
  clearSavedErrorState();
  const WarningSpec* spec = warningSpec(number);
  const std::string text = warningText(number, text1, text2, part, code);
  if (!spec) return MESSAGE(text, "Warning", BoxIcon::Exclamation, BUTTON_OK, BUTTON_OK);
  unsigned pressed = MESSAGE(text, spec->caption, spec->icon, spec->buttons, spec->defaultButton);
  // A halting warning ends the program whatever button closed it, except 2, where Yes returns to
  // the caller.
  if (spec->haltText && (number != 2 || pressed != BUTTON_YES)) HALT(1, spec->haltText);
  return pressed;
}

}  // namespace tq
