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

// Logs (PROCESO, "OpenFiles", label & name) unless label is empty, opens the file with all other access denied and puts
// it in streaming mode. On failure logs errorPrefix & name & " " & the error with a stop box, sets
// GLO:STATUS "BAD" and returns false.
bool openExclusive(files::File& f, std::string_view label, std::string_view errorPrefix, const std::string& name);

// A data file the run makes anew, but only once it is complete: made when it does not exist yet,
// opened as by openExclusive, then emptied inside this thread's transaction, so that the old
// records stay until endRebuild keeps the new ones. A failure to make it is logged as
// (PROCESO, "OpenFiles", createPrefix & error) with a stop box, one to empty it with the text
// `kept` added; both set GLO:STATUS "BAD". `open` tells whether the file was opened (it must then
// be closed), the result whether the rebuild is under way.
bool openForRebuild(files::File& f, std::string_view label, std::string_view openPrefix, const std::string& name,
                    std::string_view createPrefix, std::string_view kept, bool& open);
// Ends the rebuild begun by openForRebuild: keeps the new records, or (keep false) puts the old
// ones back. A failed keep is logged as (PROCESO, rutina, errorPrefix & error & kept) with a stop
// box and sets "BAD".
void endRebuild(bool keep, std::string_view rutina, std::string_view errorPrefix, std::string_view kept);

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
