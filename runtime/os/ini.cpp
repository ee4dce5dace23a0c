/*
 * Reads the whole INI file afresh at each lookup, so an edit on disk is seen by the next call and
 * no state is shared between threads. One pass over the lines tracks whether they lie in the
 * wanted section and stops at the first matching key. A search that finds nothing ends in the
 * caller's default.
 */
#include "runtime/os/ini.h"

#include <fstream>
#include <iterator>

#include "runtime/core/text.h"
#include "runtime/os/path.h"

namespace tq {
namespace {

std::string_view trim(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

std::string GETINI(std::string_view section, std::string_view key, std::string_view def,
                   std::string_view iniFile) {
  std::ifstream in(mapPath(iniFile), std::ios::binary);
  if (!in) return std::string(def);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

  const std::string wantSection = upper(trim(section));
  const std::string wantKey = upper(trim(key));
  bool inSection = false;
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = trim(line);
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      std::size_t close = line.find(']');
      // A header with no closing bracket leaves the section as it was. In "[ Main ]" `close` is 7,
      // so six characters are taken and trimmed to "Main".
      if (close != std::string_view::npos)
        inSection = upper(trim(line.substr(1, close - 1))) == wantSection;
      continue;
    }
    if (!inSection) continue;
    std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    std::string_view k = trim(line.substr(0, eq));
    if (k.empty() || upper(k) != wantKey) continue;
    std::string_view v = trim(line.substr(eq + 1));
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    return std::string(v);
  }
  return std::string(def);
}

}  // namespace tq
