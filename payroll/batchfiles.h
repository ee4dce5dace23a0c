// The open and close routines of the payroll batch procedures, and the text of their numbers and
// dates in the log. Every line goes to the log under the running procedure's name (GLO:PROCESO).
#pragma once
#include <string>
#include <string_view>

#include "runtime/core/decimal.h"
#include "runtime/core/types.h"
#include "runtime/files/indexed.h"
#include "runtime/files/share.h"

namespace tq::payroll {

inline constexpr const char* INI_FILE = ".\\ortavel.ini";

// Logs (PROCESO, "OpenFiles", label & name), opens the file with all other access denied and puts
// it in streaming mode. On failure logs errorPrefix & name & " " & the error with a stop box, sets
// GLO:STATUS "BAD" and returns false.
bool openExclusive(files::File& f, std::string_view label, std::string_view errorPrefix, const std::string& name);

// Rebuilds the keys (when asked), ends streaming mode and closes the file. Returns the first
// error's text, "" when all went well.
std::string closeFile(files::File& f, bool rebuildKeys);

// Closes the file and logs (PROCESO, rutina, " ") or, on failure,
// (PROCESO, rutina, errorPrefix & name & " " & error, 1).
void closeLogged(files::File& f, bool rebuildKeys, std::string_view rutina, std::string_view errorPrefix,
                 const std::string& name);

// The start and end lines of a batch procedure.
void iniciaProceso(std::string_view proceso);
void terminaProceso();

// A whole number as plain text ("123", "-4").
std::string numberText(Dec v);

}  // namespace tq::payroll
