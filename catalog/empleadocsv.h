// The employee catalogue to and from a semicolon-separated text file: the export, the employee
// import, the movements import (the same import reduced to the employee number) and the small
// functions the imports use.
#pragma once
#include <array>
#include <string>
#include <string_view>

#include "runtime/core/types.h"

namespace tq {

// Process procedures started from the tools menu "Exportación / Importación".
void EXPORTAEMPLEADOS();
void IMPORTAEMPLEADOS();
void IMPORTAMOVIMIENTOS();

// A short name from a full name: upper-cased, accents and digits gone, the words 1, 3, 5 ... kept
// ("JUAN CARLOS PEREZ LOPEZ" gives "JUAN PEREZ"). The caller keeps the first 20 characters.
std::string APELLIDONOMBRE(std::string_view NOMBRECOMPLETO);
// A date written ddmmyyyy, ddmmyy or "15 de Enero de 2010", separators ignored; 0 when the text
// cannot be read or names no real day. FORMATO only adds a note to the log.
Date OBTEN_FECHA(std::string_view FECHA, std::string_view FORMATO);
// The text upper-cased, with every character outside A-Z and 0-9 removed.
std::string SOLOLETRASYNUMEROS(std::string_view CADENA);
std::string RFCYCURP(std::string_view CADENA);

// One line of an import split into its 20 fields (DESGLOSALINEA): at the first ";" of what is
// left, or at the first "," when no ";" is left outside quoted values. A field that begins with a
// double quote is a quoted value: it may hold separators, a doubled quote stands for one, and it
// loses its quotes and its blanks around. Values without quotes come out as they stand.
struct CsvLine {
  static constexpr int FIELDS = 20;
  std::array<std::string, FIELDS> field;  // field[0] is field 1
  // The number of the field that took the end of the line (FIELDS + 1 when the line went on past
  // field 20): the fields after it are not on the line.
  int lastField = 1;
  bool unbalanced = false;  // a quoted value that the line ends inside
};
CsvLine DESGLOSALINEA(std::string_view line);

// The longest line an import takes (a longer one is refused), and the room the export's lines
// have (more than its 18 values can fill, every quote doubled).
constexpr std::size_t CSV_LINE_SIZE = 1 << 20;
constexpr std::size_t CSV_EXPORT_LINE_SIZE = 4096;

}  // namespace tq
