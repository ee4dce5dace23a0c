// What the reports over the day records (RESUMEN) compute the same way for every day printed.
#pragma once
#include <string>

#include "runtime/core/types.h"

namespace tq {

// The time between the two punches of an out-of-schedule pair, as a time value whose hh:mm is
// that length (13:00 to 14:00 prints " 1:00"); 0, which prints blank, when either punch is
// missing. A pair across midnight counts to the next day's punch.
Time punchPairLength(Time from, Time to);

// The employee of the day in RES: EMP:EMP = RES:EMP, got by EMP:KEYEMP; a number without an
// employee record leaves the buffer cleared (blank name, department and position, zero wage).
// False when the employee was not found.
bool readEmployeeOfDay();

// LOC:NOMBRE: given names, father's and mother's surnames, each clipped, one blank between.
std::string employeeFullName();

}  // namespace tq
