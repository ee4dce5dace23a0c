// The attendance listing and the customer's attendance card, over the day records (RESUMEN).
// Both run modal on the caller's thread (the frame's), read every day record of RESUMEN and
// end in the print preview; GlobalResponse is 1 after a complete pass, 2 after Cancel or when
// there is no day record.
#pragma once

namespace tq {

// "LISTADO de asistencia": every day of every employee on one line, grouped by employee, in
// department, employee, date order; landscape.
void REPORTRESUMENTARJETAS2();

// The customer's card: one card per employee (each starting a page), a line per day with the
// hours accumulated in the week, and a pay summary that splits each seven-day block of the
// period at 40 hours into regular and overtime hours; portrait.
void REPORTMIRAVEL();

// The pre-payroll report: one line per totals record of PRENOM, in record order, under the
// company's header and above the two signatures; landscape.
void REPORTPRENOMINA();

// The name the card's logo goes by among the program's resources.
constexpr const char* kMiravelLogo = "Miravel.jpg";

}  // namespace tq
