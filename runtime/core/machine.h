// The machine's regional formats (short date, short and long time), settings fixed in tests.
#pragma once
#include <string>

namespace tq {

struct MachineFormats {
  std::string shortDate = "dd/mm/yyyy";  // picture @D17
  std::string shortTime = "hh:mm";
  std::string longTime = "hh:mm:ss";     // picture @T8, 24 h
};

const MachineFormats& machineFormats();
void setMachineFormats(const MachineFormats& f);

}  // namespace tq
