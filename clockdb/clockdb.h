// The clock-database procedures: the menu over the clock software's tables, the sending of the
// employees to its users, and the punch utilities.
#pragma once
#include <string>
#include <string_view>

namespace tq {

// The clock-database menu: tests the connection first (opening USERINFO), and without one runs
// "odbc.bat" between two messages instead of opening.
void ATT_MENU();
// Runs "odbc.bat" in the working folder (the batch file that sets the data source up) and waits.
void EJECUTAODBC();

// Screens over the clock tables the menu opens (their own sources).
void BROWSESCHCLASS();     // on the caller's thread
void BROWSEUSERS();        // started on a thread of its own
void BROWSEDEPARTMENTS();  // started on a thread of its own

// Sending the employees to the clock: the confirmation, then the pass over EMPLEADO.
void PROCACTNOMCORTOBD();
void ACTUALIZANOMBRECORTOENBDDETREMALUX();

// The punch utilities: every punch marked "I"; every punch written to the punch dump.
void PROCUPDCHECKINOUT();
void PROCESSCHECKINOUT_2011();
// VALOR with every blank replaced by "0" (at most 4095 characters).
std::string RELLENADECEROS(std::string_view VALOR);

// The punch dump's name as the program writes it ("c:\Durovode_New\Checadas.TXT", which the
// path layer maps); tests point it elsewhere. Only while no punch dump runs.
std::string punchDumpName();
void setPunchDumpName(std::string_view programPath);

}  // namespace tq
