// INI files, read only. Sections and keys are found whatever their letter case; blanks around
// keys and values are trimmed; a value in matching double quotes loses them; the first occurrence
// wins; lines starting with ';' are comments; a missing file, section or key gives the default,
// and so does a file that cannot be read (a folder, a device, no permission).
#pragma once
#include <string>
#include <string_view>

namespace tq {

// GETINI(section, key, default, file): the value as read (the caller cuts it to its variable).
std::string GETINI(std::string_view section, std::string_view key, std::string_view def,
                   std::string_view iniFile);

// Why an existing INI file cannot be read ("it is a folder", the system's text); "" when it is
// missing or readable.
std::string INIPROBLEM(std::string_view iniFile);

}  // namespace tq
