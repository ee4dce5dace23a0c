// Starting outside programs, always without a shell and with an argument list.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace tq {

// RUN(command, wait): the command is the program's name, then (after blanks) at most one
// argument: everything after the name, blanks trimmed and matching double quotes removed,
// mapped by the path layer as a file name. Program names:
//   "X.bat"       runs the script X.sh beside it (in the working folder when no folder is
//                 given) through /bin/sh;
//   "notepad.exe" opens the argument in the text viewer (see setTextViewer);
//   anything else is looked up as written (with a folder: mapped; without: the working folder,
//                 then PATH; a trailing ".exe" is dropped when only the bare name exists).
// The program starts in the working folder. With `wait`, returns its exit code once it ends;
// without, 0 once it has started (it is reaped in the background). -1 when it cannot be started
// or ended by a signal; runError() then says why.
int RUN(std::string_view command, bool wait = false);

// The lower layer: runs `program` (mapped when it holds a folder, else looked up as above) with
// `args` exactly as given.
int runProgram(const std::string& program, const std::vector<std::string>& args, bool wait);

// Why the last RUN/runProgram of this thread returned -1 ("" after a success).
std::string runError();

// The program that shows text files for "notepad.exe" (a POSIX path, or a name found in PATH):
// set here, else the environment variable TQ_TEXT_VIEWER, else the desktop opener "xdg-open".
// An empty name goes back to that default.
void setTextViewer(std::string_view program);
std::string textViewer();

}  // namespace tq
