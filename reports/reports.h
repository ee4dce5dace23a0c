// The printed reports of the reports area: the attendance cards, and the use-counter open
// shared by the report procedures.
#pragma once
#include <atomic>
#include <string>
#include <vector>

#include "runtime/core/text.h"
#include "runtime/core/types.h"
#include "runtime/files/dbf.h"
#include "runtime/files/indexed.h"

namespace tq {

// ---- the attendance cards ---------------------------------------------------------------

// The card settings of INI ".\ortavel.ini", section [Parameters]. A run keeps its own copy (the
// parameter window changes it for that run only), so two card reports on two threads never mix
// each other's columns.
struct TarjetasParametros {
  String<150> LEYENDA;         // IndicacionLegal: the declaration at the foot of each card
  String<1> CONTE;             // ConTE: "S" prints the overtime column
  String<1> CONHT;             // ConHT: "S" prints the worked-time column
  String<8> TITFDH;            // TitFdH: title over the out-of-schedule punches
  String<1> CONJORNADA;        // ConJornada: "S" prints the shift-length column
  String<12> TITAUSENTE;       // TitAusente: the text of a day of absence
  String<1> CONMOVIMIENTOSFH;  // ConMovimientosFH: "S" prints the punches and their differences
  String<1> CONNOMBREYFIRMA;   // ConNombreyFirma: read and logged only
};

// The legal text when the INI file has none.
extern const char* const kLeyendaTarjeta;

// LEEORTAVELINI: reads the eight keys in order and logs seven of them (never the legal text).
TarjetasParametros LEEORTAVELINI();

// The columns of the DBF copy ".\Data\Tarjetas", one row per printed day.
std::vector<files::DbfColumn> tarjetasColumns();
constexpr const char* kTarjetasDbf = ".\\Data\\Tarjetas";

// The cards: the parameter window "A procesar", then one card per employee of the range for the
// current period, previewed and printed; every day printed also goes into the DBF copy. Runs on
// the calling thread (the frame starts it on a thread of its own).
void REPORTTARJETAS();

// ---- use counters -------------------------------------------------------------------------

// USEFILE and RELEASEFILE (data/openfile.h) in the shape of the report family's hooks.
bool countIntoFile(files::File& f, std::atomic<LONG>& used);
// Counts the caller out; the last one out closes the file.
void countOutOfFile(files::File& f, std::atomic<LONG>& used);

}  // namespace tq
