/*
 * Cuts each date part to its last two digits, so the year 2024 prints as 24.
 */
#include "payroll/noirecord.h"

#include <cstdio>

#include "runtime/core/datetime.h"

namespace tq::payroll {

std::string ddmmyy(Date d) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d%02d%02d", DAY(d) % 100, MONTH(d) % 100, YEAR(d) % 100);
  return buf;
}

}  // namespace tq::payroll
