// The monthly matrix REPMENS and what is built on it: its generator GENERAREPMENS and its plain
// listing REPMENS (payroll/repmens.cpp), the SAP files "SAPTEX.DAT" and "SAPFAL.DAT"
// (payroll/sap.cpp) and the three monthly reports with their DBF copies (reports/mensuales.cpp).
// The procedures themselves are declared in shell/procedures.h; this header holds what they share.
//
// Slot i (1 to 31) of a matrix record stands for the day GLO:FECINI + i - 1.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/decimal.h"
#include "runtime/core/text.h"
#include "runtime/core/types.h"
#include "runtime/files/dbf.h"

namespace tq {

// The quantity of a slot as the matrix holds it: a whole number as text, aligned left and
// blank-filled ("15 ", "0  ").
String<3> cantidadTexto(std::int64_t minutes);
// The quantity of a slot read back as a number; blank (an absence's "X" too) counts 0.
std::int64_t cantidadNumero(const String<3>& can);

// An employee number in nine positions, thousands grouped ("@N9"); a number whose groups do not
// fit (eight or nine digits) is shown without them rather than as "#########".
std::string empleadoN9(Dec emp);

// ---- SAP --------------------------------------------------------------------------------

// One SAP line, its own line feed included (the text driver adds CR LF).
constexpr std::size_t SAP_RECORD_SIZE = 69;

struct SAP_RECORD {
  String<8> EMP;
  String<4> INFOTIPO;
  String<4> B1;
  String<4> SUBTIPO;
  String<4> B2;
  String<10> FECHAX;
  String<6> B3;
  String<10> FECHA2X;
  String<6> B4;
  String<12> MONTOX;
  String<1> LF;

  std::string image() const;
};

// The largest employee number the eight positions of SAP:EMP hold; a larger or negative one is
// refused (cutting it would name another employee).
constexpr std::int64_t SAP_EMP_MAXIMO = 99999999;
bool cabeEnSap(std::int64_t emp);
// Fills the line of one day: employee (plain digits; see cabeEnSap), infotype 2005, the date
// twice as dd.mm.yyyy and the amount as given.
void llenaSap(SAP_RECORD& r, std::int64_t emp, Date fecha, std::string_view monto);
// The overtime amount: the minutes as hours with two decimals (rounded half up), right-aligned
// in twelve characters, twelve blanks for 0.
std::string montoHoras(std::int64_t minutes);

// ---- DBF copies of the monthly reports ----------------------------------------------------

constexpr const char* kFaltasDbf = ".\\Data\\FALTAS";
constexpr const char* kRetardosDbf = ".\\Data\\RETARDOS";
std::vector<files::DbfColumn> faltasColumns();
std::vector<files::DbfColumn> retardosColumns();

}  // namespace tq
