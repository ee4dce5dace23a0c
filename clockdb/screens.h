// The update forms of the clock-table lists, and what they keep for the program run.
#pragma once
#include "common/form.h"

namespace tq {

void UPDATEUSER();          // a clock user with the employee it stands for
void UPDATESDEPARTMENTS();  // a clock department

extern FormMemory UPDATEUSER_MEMORY, UPDATESDEPARTMENTS_MEMORY;

}  // namespace tq
