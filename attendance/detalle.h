// The daily attendance detail screens: an employee's days (RESUMEN), the form over one day and
// the form over one out-of-schedule punch (CINOUT).
#pragma once

namespace tq {

// The list of one employee's days, on a thread of its own: asks for the employee first, then
// lists that employee's days ("Por Empleado") or every day of every employee.
void BROWSERESUMEN2();
// The form over one RESUMEN record (the day-level fields only); checks the employee number.
void UPDATERESUMEN();
// The form over one CINOUT record.
void UPDATECINOUT();

}  // namespace tq
