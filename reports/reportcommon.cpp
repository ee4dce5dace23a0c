#include "reports/reportcommon.h"

#include "data/dictionary.h"
#include "runtime/core/datetime.h"
#include "runtime/core/error.h"

namespace tq {

namespace {
constexpr Time kOneDay = 24 * TIME_HOUR;
}

Time punchPairLength(Time from, Time to) {
  if (from <= 0 || to <= 0) return 0;
  Time span = to - from;
  if (span < 0) span += kOneDay;
  // A span is one hundredth short of the time value that shows it.
  return span + 1;
}

bool readEmployeeOfDay() {
  EMP.EMP = RES.EMP;
  files::GET(files::EMPLEADO, EMP_KEYEMP);
  if (ERRORCODE() == 0) return true;
  EMP = EMPLEADO_RECORD{};
  return false;
}

std::string employeeFullName() {
  return EMP.NOMBRES.clip() + " " + EMP.NOMAPELLIDOPATERNO.clip() + " " + EMP.NOMAPELLIDOMATERNO.clip();
}

}  // namespace tq
