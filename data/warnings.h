// The numbered standard warnings that lists, forms, reports, process procedures, the
// referential-integrity functions and the open-or-create show for the common failures.
#pragma once
#include <string>
#include <string_view>

#include "runtime/ui/boxes.h"

namespace tq {

// Shows warning `number` in a modal box over the caller's thread and returns the button pressed
// (BUTTON_OK, BUTTON_YES, BUTTON_NO or BUTTON_CANCEL). Warnings 1, 3, 4, 5 and 30 end the program
// once their box is closed; warning 2 ends it when the answer is No. A number the program does
// not use shows its number and texts with an OK button.
unsigned STANDARDWARNING(int number, std::string_view text1 = {}, std::string_view text2 = {});

// The error state saved by the referential-integrity functions before they show a warning, so
// that the warning shows that error. Kept per thread: one thread's failure never shows in
// another thread's warning.
struct SavedErrorState {
  bool saved = false;
  long SAVEERRORCODE = 0;
  std::string SAVEERROR;
  std::string SAVEFILEERRORCODE;
  std::string SAVEFILEERROR;
};

// Saves the current error code and text and the driver's own code and text.
void SAVEERRORSTATE();
// What is saved on this thread now (saved = false when nothing is).
SavedErrorState savedErrorState();
void clearSavedErrorState();

// The error part of a warning: the error text, a blank and the code in parentheses, from the
// saved state when there is one, else from the current file error (for error 90 the driver's
// own message and code). Does not clear the saved state.
std::string warningErrorPart();

// One row of the warnings table, for the callers that need to know a warning before showing it.
struct WarningSpec {
  int number;
  const char* caption;
  BoxIcon icon;
  unsigned buttons;
  unsigned defaultButton;
  const char* haltText;  // the program ends with this text after the box (nullptr: it goes on)
};
// The row of `number`, or nullptr for a number the program does not use.
const WarningSpec* warningSpec(int number);

// The text warning `number` shows with these texts and this error part (no box, no halt).
std::string warningText(int number, std::string_view text1, std::string_view text2,
                        std::string_view errorPart, int errorCode);

}  // namespace tq
