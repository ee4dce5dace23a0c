// The machine's regional formats (short date, short and long time), settings fixed in tests.
// Date formats: d dd (day), m mm (month; M MM too), yy yyyy (year), any other character as is.
// Time formats: h hh (hours; with tt on a 12-hour clock), mm (minutes), ss (seconds), tt (AM/PM).
// Set them before procedure threads start; a reference handed out stays valid after a change.
#pragma once
#include <string>

namespace tq {

struct MachineFormats {
  std::string shortDate = "dd/mm/yyyy";  // picture @D17
  std::string shortTime = "hh:mm";       // picture @T7
  std::string longTime = "hh:mm:ss";     // picture @T8, 24 h
  // A two-digit year typed into a date is read into the hundred years starting at this one.
  int yearWindowStart = 1950;
};

const MachineFormats& machineFormats();
void setMachineFormats(const MachineFormats& f);

}  // namespace tq
