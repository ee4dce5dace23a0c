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
// left, or at the first "," when no ";" is left; a field that begins with a double quote loses
// its first and last characters and its blanks around; each field is cut at 50 characters.
struct CsvLine {
  static constexpr int FIELDS = 20;
  static constexpr std::size_t FIELD_SIZE = 50;
  std::array<std::string, FIELDS> field;  // field[0] is field 1
  // The number of the field that took the end of the line (FIELDS + 1 when the line went on past
  // field 20): on a line that was cut, this field and every later one are incomplete.
  int lastField = 1;
};
CsvLine DESGLOSALINEA(std::string_view line);

// The longest line an import reads, and the longest line the export writes.
constexpr std::size_t CSV_LINE_SIZE = 236;
constexpr std::size_t CSV_EXPORT_LINE_SIZE = 512;

}  // namespace tq
