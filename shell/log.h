// The program's log: one text line per call, the file opened and closed around every line.
#pragma once
#include <string>
#include <string_view>

#include "runtime/core/types.h"

namespace tq {

// Appends "mm/dd/yy,hh:mm,PROG,RUTINA,MENSAJE" (each field without trailing blanks, the line cut
// at 300 bytes) to the log. PROG "INICIA" empties the log first. MUESTRA: 1 also shows the line
// in a stop box, 2 or 3 shows MENSAJE in a message box, anything else shows nothing.
// Never fails towards the caller. Its own first failure is shown in a box (a missing folder is
// named); from then on, until the log path is set again, failing lines go to standard error only.
void W(std::string_view PROG, std::string_view RUTINA, std::string_view MENSAJE, BYTE MUESTRA);

// The log's full name as the program writes it (GLO:LOG). Safe to read and set from any thread.
void setLogPath(std::string_view programPath);
std::string logPath();

// The longest line the log holds (the record LOG:LINEA).
constexpr std::size_t LOG_LINE_SIZE = 300;

}  // namespace tq
