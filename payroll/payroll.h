// Incidence movements and the NOI payroll interface file.
//
// GENERAREGMOV and PROCMOVIMIENTOS2 rebuild REGMOV from the first timetable slot of each day
// record of RESUMEN; NOI writes the period totals of PRENOM as "NOI.DAT" in the AppDat folder.
// All run on the caller's thread and block it.
#pragma once
#include <cstdint>
#include <string>

#include "data/globals.h"
#include "runtime/core/types.h"

namespace tq {

// The movement generator with its progress window ("Genera Incidencias").
void GENERAREGMOV();
// The windowless second generator: also early leaving, but only type and date.
void PROCMOVIMIENTOS2();
// GENERAREGMOV, then the movement list, whatever the generator's outcome.
void PROCREPORTS();
// "NOI.DAT" from PRENOM (and, in detail mode, the absence days of RESUMEN).
void NOI();
// "INCIDENCIAS.TXT" for NOI in the "Data" folder: one line per day of RESUMEN with an incidence.
void INTERFASEANOI();
// "NOMINA.TXT" for NOMIPAQ in the "Data" folder: a header and a fixed detail line per employee.
void CREANOMINA();
// The QUESTRA interface: lateness and absence discounts of RESUMEN as "COA.txt", the absence days
// as "NOI.DAT" and a trace "ZLog.txt", all in the "Data" folder.
void QUESTRA();

// The whole minutes of a duration held as a time value; the fraction of a minute is cut.
std::int64_t MINUTOS(Time TIEMPO);

// The length of one NOI record, its own line feed included (the text file adds CR LF).
constexpr std::size_t NOI_RECORD_SIZE = 76;
// The records of "INCIDENCIAS.TXT", "NOMINA.TXT", "COA.txt" and the lines of "ZLog.txt".
constexpr std::size_t INCIDENCIAS_RECORD_SIZE = 212;
constexpr std::size_t NOMINA_RECORD_SIZE = 130;
constexpr std::size_t COA_RECORD_SIZE = 95;
constexpr std::size_t ZLOG_LINE_SIZE = 120;

}  // namespace tq
