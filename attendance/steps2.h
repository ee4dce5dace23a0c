// The attendance run after the imports: the worked-time adjustments (steps 4 to 6), the period
// totals and exception counts (steps 7 and 8) and the closing pass over the totals. POLEO calls
// them in this order; each is a batch step with its progress window and leaves GLO.STATUS
// "BAD" when one of its data files cannot be opened.
#pragma once
#include <functional>
#include <string>

#include "data/dictionary.h"
#include "runtime/core/decimal.h"
#include "runtime/core/types.h"

namespace tq {

// Step 4: subtracts the span of each pair of out-of-schedule punches from its slot's worked time.
void RESTATTCHECADASFH();
// Step 5: a slot's worked time from its pair of out-of-schedule punches.
void SUMATTCONCHECADASFH();
// Step 6: the worked time of an unscheduled first slot becomes overtime in whole hours.
void SUMATETRIPLEALOSSINHORARIO();
// Step 7: PRENOM, EXCEPCION and the DBF table COMPENSA from RESUMEN.
void MAKEPRENOMINA();
// Step 8: each employee's exception counts into the five slots of its PRENOM record.
void SUBEEXCEPCIONES();
// The closing pass: reads every day record and changes none.
void REDONDEATIEMPOEXTRATOTALES();

// ---- the work on one record, without files or windows ------------------------------------

// Step 4 on one day record. False when the record is to be left alone (no day total). A
// subtraction that would leave a slot at 0 or below leaves that slot as it was and is reported
// through `refused` with the slot number; a pair whose second punch is not after its first is
// no span at all: it changes nothing and is reported through `reversed`.
bool restaTiempoTrabajado(RESUMEN_RECORD& r, const std::function<void(int slot, Time span)>& refused,
                          const std::function<void(int slot)>& reversed = {});
// Step 5 on one day record. True when a slot was set (the record is then written back). A
// reversed or equal pair sets nothing and is reported through `reversed`.
bool sumaTiempoTrabajado(RESUMEN_RECORD& r, const std::function<void(int slot)>& reversed = {});
// The log line of a reversed pair of slot `slot` of the day record `r`.
std::string checadasInvertidas(const RESUMEN_RECORD& r, int slot);

// Step 6's state carried from record to record.
struct SinHorario {
  Decimal<9, 0> EMPANT;
  bool CONHORARIO = false;
  bool redondea = false;  // RedondeaTiempoExtraDetalle "S"
  long hastaBajaMins = 29, subeDesdeMins = 31;
  // True when the record is to be written back.
  bool take(RESUMEN_RECORD& r);
};

// The double-pay allowance in hours for a period: 9 a started week, counted from the second day.
// A period without dates (first after last) counts as one day.
LONG CALCULAHORASEXTRADOBLES(Date fecini, Date fecfin);

// Step 7's counters of one employee.
struct TotalesEmpleado {
  LONG TDIATRABAJO = 0, TFINDESEMANA = 0, TFERIADO = 0, TDIAS = 0, TFALTA = 0;
  LONG TRETARDO = 0, TANTICIPO = 0, TINCOMPLETO = 0;
  Time TTRETARDO = 0, TTANTICIPO = 0;
  Decimal<7, 4> TPROPRET, TPROPANT;
  LONG TJORNADAHRA = 0, TJORNADAMIN = 0;
  LONG TTIEMPOTRABAJADOHRA = 0, TTIEMPOTRABAJADOMIN = 0;
  LONG TTIEMPOEXTRAHRA = 0, TTIEMPOEXTRAMIN = 0;    // double pay
  LONG TTPOEXTTRIPLEHRA = 0, TTPOEXTTRIPLEMIN = 0;  // triple pay
  // The weekday rule, the counters, the overtime split and the allowance for one day record
  // (the weekday rule changes `r` in memory).
  void take(RESUMEN_RECORD& r, LONG dobles);
  // The PRENOM record of employee `emp` (exception slots blank, amounts 0).
  PRENOM_RECORD record(const Decimal<9, 0>& emp) const;
};

// COMPENSA's name of an employee: the first 40 characters of its name group, or its given names
// when it has no surnames (employees that step 1 adds carry only those).
std::string nombreCompensa(const EMPLEADO_RECORD& e);

// "HH:MM" of an hour and minute pair, and its value in the COMPENSA table (hours.minutes).
std::string textoHHMM(LONG hours, LONG minutes);
Dec valorHHMM(LONG hours, LONG minutes);

// Step 8 on one exception row: the first blank slot of `pre` takes the code and its count.
// False when all five slots are taken (the row is dropped).
bool subeExcepcion(PRENOM_RECORD& pre, const EXCEPCION_RECORD& exc);

}  // namespace tq
