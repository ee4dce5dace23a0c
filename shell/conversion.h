// The conversion of an employee file of the previous record layout, run by start-up when the
// employee file reports a changed layout. The program ends after it; the next start opens the
// converted file.
#pragma once

namespace tq {

// MAIN's routine CONVIERTEANUEVAVERSION: backs up the employee file and the previous-layout file
// under time-stamped names, moves the employee file to the previous layout's name and copies its
// records into a new employee file (CONVERTEMPLEADO), then shows "Regresa de convertir". A copy
// that fails puts the employee file back as it was and names the backup.
void convertEmployeeFile();

// Every record of EMPLEADO0 into a newly created EMPLEADO, under a small counter window; false
// when not every record was copied (each failure logged and shown).
bool CONVERTEMPLEADO();

}  // namespace tq
