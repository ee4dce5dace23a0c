// The employee, company and payroll catalogues.
#pragma once

namespace tq {

// The salary report over EMPLEADO in file order ("Sueldos" of the employee list): one detail per
// employee with its number, names, hire date, the four wages, department and position.
// Leaves GlobalResponse 1 when the pass ran to its end, 2 when it was cancelled or found nothing.
void REPORTEMPLEADOSSUELDOS();

// The payroll concepts (CONCEPTOS) and the per-company parameters (PARAMETROS).
void BROWSECONCEPTOS();
void UPDATECONCEPTOS();
void ACTUALIZAPARAMETROS();
void UPDATEPARAMETROS();

// The company file (GENERALES).
void BROWSEGENERALES();
void UPDATEGENERALES();

// The employees: the list, its form and the lookup. The lookup is called with GlobalRequest 4;
// GlobalResponse 1 leaves the chosen employee in EMP, 2 means nothing was chosen.
void BROWSEEMPLEADO();
void UPDATEEMPLEADO();
void SELECTEMPLEADO();

// The forms of the employee's own records that the employee form's lists open.
void UPDATEPRENOM();
void UPDATECINOUT();
void UPDATERESUMEN();

}  // namespace tq
