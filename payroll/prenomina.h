// The pre-payroll screens over PRENOM: the list with the employees' names and its correction
// form, and the plain form the employee form's list of totals opens.
#pragma once

namespace tq {

void BROWSEPRENOMINA();
void UPDATEPRENOMINA();
void UPDATEPRENOM();

}  // namespace tq
