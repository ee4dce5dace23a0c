// A ready working folder to try the program in: its INI file, a company file with a sample
// company and a few employees, the clock software's two exports in the data folder and the
// program's pictures.
#pragma once
#include <string>

namespace tq {

// Builds the demo in `posixFolder` (made when missing; files already there are replaced).
// False with the reason in `error`.
bool buildDemoFolder(const std::string& posixFolder, std::string& error);

}  // namespace tq
