// The program writes folder names the Windows way; these map them to the platform's paths.
// Nothing ever changes the process-wide current folder.
#pragma once
#include <string>
#include <string_view>

namespace tq {

// The working folder the program treats as current (the process's at start; tests may set it).
std::string workingFolder();
void setWorkingFolder(std::string_view posixPath);

// The folder that stands for the roots of the drives: the environment variable TQ_DRIVES
// (relative to the working folder, if relative), else "drives" in the working folder.
std::string driveFolder();

// Maps a program path (".\Data\X.CSV", "Data\x", "c:\dir\f.txt", "/abs") to a POSIX path:
// backslashes become slashes, a relative path is taken from the working folder, "c:\dir\f.txt"
// is "c/dir/f.txt" in driveFolder(), and each part that exists under another letter case is
// taken as it exists.
std::string mapPath(std::string_view programPath);

// Joins a folder and a name with one backslash, the way the program builds its names.
std::string joinProgramPath(std::string_view folder, std::string_view name);

bool fileExists(std::string_view programPath);

}  // namespace tq
