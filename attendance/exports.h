// The clock software's two exports, "RESUMEN.CSV" (daily results) and "CHECADAS.CSV" (punches):
// splitting their lines, checking their headers and turning their fields into values. No files,
// no windows: the steps of the attendance run read the lines and hand them here.
#pragma once
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/decimal.h"
#include "runtime/core/text.h"
#include "runtime/core/types.h"
#include "common/datetext.h"

namespace tq {

// The exports are read as records of these lengths.
constexpr std::size_t RESUMENCSV_LINEA = 300;
constexpr std::size_t CHECADASCSV_LINEA = 236;

// The fields of a line: each is the text up to the next ';', the last one runs to the end.
std::vector<std::string> splitFields(std::string_view line);
// The same as views into the line, at most `most` of them (the rest of the line is not split).
std::size_t splitFieldViews(std::string_view line, std::string_view* out, std::size_t most);

// ---- daily results ------------------------------------------------------------------------

// The 26 columns the import uses, in the older layout's order.
enum ResCol : int {
  RC_EMPLEADO,
  RC_NOMBRE,
  RC_FECHA,
  RC_HORARIO,
  RC_ENTRA,
  RC_SALE,
  RC_ENTRADA,
  RC_SALIDA,
  RC_NORMAL,
  RC_TIEMPOREAL,
  RC_TARDE,
  RC_TEMPRANO,
  RC_FALTA,
  RC_TIEEXT,
  RC_JORNADA,
  RC_EXCEPCION,
  RC_CENT,
  RC_CSAL,
  RC_DEPTO,
  RC_NDIAS,
  RC_FINDESEMANA,
  RC_FERIADO,
  RC_TIETRABAJADO,
  RC_NDIAS_OT,
  RC_FINSEM_OT,
  RC_FERIADO_OT,
  RC_COUNT
};
using ResFields = std::array<std::string, RC_COUNT>;

// Older layout: cut to 39 and clipped, quotes off the number and the name, cut to the column's
// width. A line with fewer fields reads the missing columns as empty. The employee number keeps
// all its digits, so that a number too long for the program is seen and not cut to 9.
ResFields resumenFieldsOld(std::string_view line);
void resumenFieldsOld(std::string_view line, ResFields& out);
// The older header check: 0 when every column carries its text, else the first column that does
// not, with the message of its stop box (the message followed by the field as read).
int checkResumenHeaderOld(const ResFields& header, std::string& stopText);

// 2011 layout: up to 35 fields, each cut to 39, clipped and upper-cased.
std::vector<std::string> resumenFields2011(std::string_view line);
void resumenFields2011(std::string_view line, std::vector<std::string>& out);
// The 29 known names of the 2011 header, and where the header put each (0 = not in the header).
constexpr int RESUMEN_NOMBRES_2011 = 29;
struct Header2011 {
  std::vector<int> column;  // one per known name, in the order of the list
  struct Unknown {
    int i;
    std::string field;
  };
  std::vector<Unknown> unknown;  // fields outside the list, in header order
  // A field that matched a name another field already has (or a name's leading part where the
  // name itself is in the header): `name` is the index in the list, `kept` the column it keeps.
  struct Repeated {
    int i;
    std::string field;
    int name;
    int kept;
  };
  std::vector<Repeated> repeated;
};
// A field equal to a name is that name's column whatever its place; a field that is only a
// name's leading part ("ENTRA") fills that name when no field is the name itself. Of two fields
// for one name the later one is kept and the earlier one reported as repeated.
Header2011 checkResumenHeader2011(const std::vector<std::string>& header);
// The known names of the daily-results list and of the punch list, as the log spells them.
const std::vector<std::string>& resumenNames2011();
const std::vector<std::string>& punchNames2011();
// The log labels of the 29 column numbers ("P:Consecutivo   = ").
const std::vector<std::string>& resumenLabels2011();
// A data line of the 2011 layout in the older layout's column order (quotes off number and name).
ResFields resumenFieldsByHeader(const std::vector<std::string>& fields, const Header2011& h);
void resumenFieldsByHeader(const std::vector<std::string>& fields, const Header2011& h, ResFields& out);

// One timetable slot of the day, as a line gives it.
struct ResSlot {
  String<20> HORARIO;
  Time ENTRA = 0, SALE = 0, ENTRADA = 0, SALIDA = 0;
  Decimal<1, 0> NORMAL;
  Decimal<7, 2> TIEMPOREAL;
  Time RETARDO = 0, ANTICIPO = 0;
  String<1> FALTA;
  Time TIEMPOEXTRA = 0, JORNADA = 0;
  String<20> EXCEPCION;
  String<1> CENT, CSAL;
  Decimal<5, 2> NDIAS;
  Decimal<1, 0> FINDESEMANA, FERIADO;
  Time TIEMPOTRABAJADO = 0;
  Decimal<5, 2> NDIAS_OT, FINSEM_OT, FERIADO_OT;
  // The values of a slot the group has no line for.
  static ResSlot empty();
};

// The values of one data line.
struct ResLine {
  Decimal<9, 0> NUM;
  bool numFits = true;  // false: the number has more digits than the program's 9 (NUM is 0)
  DateFault fechaFault = DateFault::None;
  String<20> NOMBRE;
  Date FECHA = 0;
  String<30> DEPTO;
  ResSlot slot;
};

// The settings the line values depend on.
struct ResRules {
  bool monthFirst = false;     // FormatoFecha "m/d/a"
  bool redondeaHoras = false;  // RedondeaTiempoExtraDetalle "S"
  bool redondeaA5 = false;     // RedondeaA5MinsTEDetalle "S"
  long hastaBajaMins = 29;
  long subeDesdeMins = 31;
};
// Converts the fields, then applies the Saturday rule and the overtime rounding.
ResLine resumenLine(const ResFields& f, const ResRules& rules);

// Whole hours: minutes up to hastaBaja drop to :00, from subeDesde on the hour goes up.
Time REDONDEAHORAS(Time HORA, long hastaBajaMins, long subeDesdeMins);
// Down to a multiple of 5 minutes.
Time REDONDEAA5MINS(Time HORA);

// A field's value as a 9-digit whole number (0 when it is not a number).
Decimal<9, 0> numberOf(std::string_view field);
// An employee number field: false when it is a number the program's 9 digits cannot hold (it is
// then refused, never cut or wrapped); otherwise `out` is numberOf the field.
bool employeeNumber(std::string_view field, Decimal<9, 0>& out);

// ---- punches ------------------------------------------------------------------------------

// The older layout's 7 columns, as the step keeps them (R:NUM .. R:OPERACION).
struct PunchFields {
  std::string NUM, NOMBRE, FECHA_HORA, STATUS, NSTATUS, EXCEPCION, OPERACION;
};
// Fields cut to 30, then to the column's width; quotes off columns 1, 2, 4 and 5.
PunchFields punchFieldsOld(std::string_view line);
void punchFieldsOld(std::string_view line, PunchFields& out);
int checkPunchHeaderOld(const PunchFields& header, std::string& stopText);

// 2011 layout: up to 15 fields, upper-cased, 40 characters each.
std::vector<std::string> punchFields2011(std::string_view line);
void punchFields2011(std::string_view line, std::vector<std::string>& out);
constexpr int CHECADAS_NOMBRES_2011 = 8;
enum PunchName : int { PN_EMPLEADO,
                       PN_NSS,
                       PN_NOMBRE,
                       PN_HORA,
                       PN_ESTADO,
                       PN_NUEVOESTADO,
                       PN_EXCEPCION,
                       PN_OPERACION };
// Only header fields 1 to 10 are looked at.
Header2011 checkPunchHeader2011(const std::vector<std::string>& header);
const std::vector<std::string>& punchLabels2011();
// The field of a known name on a data line (empty when the header lacks it).
std::string_view punchColumn(const std::vector<std::string>& fields, const Header2011& h, PunchName n);

// Whether a line holds nothing but blanks.
bool blankLine(std::string_view line);

// Date and time of a "Hora" text, either date order, a 12-hour marker in any letter case; the
// older rule keeps hours and minutes, the 2011 rule also the seconds of a month-first text.
void punchDateTime(std::string_view hora, bool monthFirst, bool rule2011, Date& date, Time& time);
void punchDateTime(std::string_view hora, bool monthFirst, bool rule2011, Date& date, Time& time,
                   DateFault& fault);

}  // namespace tq
