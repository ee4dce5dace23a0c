// The data dictionary: the program's INDEXED data files, their records, keys and names.
//
// Each file has a record struct (EMPLEADO_RECORD), a per-thread buffer named by its prefix
// (EMP, so EMP:NOMBRES is EMP.NOMBRES), a File in tq::files (files::EMPLEADO: labels of files
// collide with procedure names, so files live in their own namespace), keys in tq
// (EMP_KEYEMP) and a program-wide use counter (EMPLEADO_USED).
//
// DIM fields are Dim<T,N>, indexed from 1: RES.INVALIDOS[1] .. RES.INVALIDOS[8].
// GROUP fields read as one text with a member function: EMP.NOMBRE(), EMP.RFC().
#pragma once
#include <atomic>
#include <string>
#include <vector>

#include "runtime/core/decimal.h"
#include "runtime/core/text.h"
#include "runtime/core/types.h"
#include "runtime/files/indexed.h"
#include "runtime/files/record.h"

namespace tq {

// EMPLEADO_DECL binds members to file offsets through pointers to members, so their order and
// padding in memory do not affect the file. Their widths do: a changed size needs new offsets and
// a new record length there, and a new member needs its own FLD entry to be stored.
struct EMPLEADO_RECORD {
  Decimal<9, 0> EMP;
  String<12> NUMEMP;
  // Plain numbers and dates carry = 0 because a record declared as a local variable would
  // otherwise start with indeterminate values in them.
  SHORT EMPRESA = 0;
  Date FECALTA = 0;
  String<1> SEXO;
  String<3> STATUS;
  String<50> CORREO_ELECTRONICO;
  BYTE ENVIAR_CORREO = 0;
  String<26> NOMAPELLIDOPATERNO;  // GROUP NOMBRE: these three
  String<26> NOMAPELLIDOMATERNO;
  String<40> NOMBRES;
  String<20> NOMBRE_CORTO;
  String<30> DEPTO;
  String<4> RFCINICIALES;  // GROUP RFC: these three
  String<6> RFCFECHANACIMINETO;
  String<3> RFCHOMOCLAVE;
  // Takes 31 bytes in the file, terminator included, which leaves 30 for text.
  CString<31> CURP;
  CString<31> IMSS;
  CString<41> PUESTO;
  CString<127> FOTO;
  // Seven digits with two after the point, so the largest amount is 99999.99.
  Decimal<7, 2> SUELDO_PORHORA;
  Decimal<7, 2> SUELDO_DIARIO;
  Decimal<7, 2> SUELDO_QUINCENAL;
  Decimal<7, 2> SUELDO_MENSUAL;
  String<20> X1, X2, X3, X4;
  Date F1 = 0, F2 = 0, F3 = 0, F4 = 0;
  LONG N1 = 0, N2 = 0, N3 = 0, N4 = 0;
  Dim<SHORT, 3> NUMRETARDOS;
  Dim<Time, 3> TOTRETARDOS;
  Dim<SHORT, 3> NUMFALTAS;
  Dim<SHORT, 3> NUMNOCHECOENT;
  Dim<SHORT, 3> NUMNOCHECOSAL;
  Dim<Time, 3> TOTTIEMPOTRABAJADO;
  Dim<Time, 3> TOTTIEMPOEXTRA;

  // The parts keep their trailing blanks, so the result is always 92 characters, with the second
  // part at position 27 and the third at 53. That matches the NOMBRE group in the file; clip the
  // parts one by one for a name to display.
  std::string NOMBRE() const { return NOMAPELLIDOPATERNO.str() + NOMAPELLIDOMATERNO.str() + NOMBRES.str(); }
  // Gives 4 + 6 + 3 = 13 characters, the width of RFC in GENERALES_RECORD.
  std::string RFC() const { return RFCINICIALES.str() + RFCFECHANACIMINETO.str() + RFCHOMOCLAVE.str(); }
};

// The employee record of the previous version (read only by the conversion).
struct EMPLEADO0_RECORD {
  // Up to FOTO the members match EMPLEADO_RECORD in type and width, which lets both layouts share
  // one list of fields.
  Decimal<9, 0> EMP;
  String<12> NUMEMP;
  SHORT EMPRESA = 0;
  Date FECALTA = 0;
  String<1> SEXO;
  String<3> STATUS;
  String<50> CORREO_ELECTRONICO;
  BYTE ENVIAR_CORREO = 0;
  String<26> NOMAPELLIDOPATERNO;
  String<26> NOMAPELLIDOMATERNO;
  String<40> NOMBRES;
  String<20> NOMBRE_CORTO;
  String<30> DEPTO;
  String<4> RFCINICIALES;
  String<6> RFCFECHANACIMINETO;
  String<3> RFCHOMOCLAVE;
  CString<31> CURP;
  CString<31> IMSS;
  CString<41> PUESTO;
  CString<127> FOTO;
  // Salaries are whole LONGs here and two-decimal numbers in EMPLEADO_RECORD, which also has
  // hourly and fortnightly ones. A copy between the two must go field by field, because the bytes
  // differ and the later fields sit 8 bytes apart.
  LONG SUELDO_DIARO = 0;
  LONG SUELDO_MENSUAL = 0;
  String<20> X1, X2, X3, X4;
  Date F1 = 0, F2 = 0, F3 = 0, F4 = 0;
  LONG N1 = 0, N2 = 0, N3 = 0, N4 = 0;
  Dim<SHORT, 3> NUMRETARDOS;
  Dim<Time, 3> TOTRETARDOS;
  Dim<SHORT, 3> NUMFALTAS;
  Dim<SHORT, 3> NUMNOCHECOENT;
  Dim<SHORT, 3> NUMNOCHECOSAL;
  Dim<Time, 3> TOTTIEMPOTRABAJADO;
  Dim<Time, 3> TOTTIEMPOEXTRA;

  std::string NOMBRE() const { return NOMAPELLIDOPATERNO.str() + NOMAPELLIDOMATERNO.str() + NOMBRES.str(); }
  std::string RFC() const { return RFCINICIALES.str() + RFCFECHANACIMINETO.str() + RFCHOMOCLAVE.str(); }
};

// KEYEMPRESA admits one record for each EMPRESA value.
struct GENERALES_RECORD {
  SHORT EMPRESA = 0;
  String<13> RFC;
  String<12> REGISTROPATRONAL;
  String<10> TIPODENOMINA;
  String<80> RAZONSOCIAL;
  String<60> DIR1;
  String<60> DIR2;
  String<5> CP;
  // CIUDAD and ESTADO have 20 characters here and 30 in GLO, so copying from the record to the
  // global cuts nothing.
  String<20> CIUDAD;
  String<20> ESTADO;
  Date FECINI = 0;
  Date FECFIN = 0;
  String<60> AUTORIZA;
  String<60> RESPONSABLE;
};

struct PARAMETROS_RECORD {
  // Three digits, so the range stops at 999, while the SHORT in EMPLEADO_RECORD and
  // GENERALES_RECORD can hold more.
  Decimal<3, 0> EMPRESA;
  String<14> TRABAJADO;
};

struct CONCEPTOS_RECORD {
  String<8> CLAVE;
  String<40> DESCRIPCION;
  String<6> NATURALEZA;
  String<1> STATUS;
  String<4> CONCEPTO;
};

// One record stands for one employee on one date, as the primary key on EMP and FECHA enforces.
struct RESUMEN_RECORD {
  Decimal<9, 0> EMP;
  Date FECHA = 0;
  // Kept in the record itself because KEYDEPTOEMPFECTT sorts on it, and a key can use only fields
  // of its own file.
  String<30> DEPTO;
  Time TTTRAB = 0;
  Time TTEXT = 0;
  String<20> TIMETABLE;
  Dim<Time, 3> ENTRA;
  Dim<Time, 3> SALE;
  Dim<Time, 3> ENTRADA;
  Dim<Time, 3> SALIDA;
  Dim<Decimal<1, 0>, 3> NORMAL;
  Dim<Decimal<7, 2>, 3> TIEMPOREAL;
  Dim<Time, 3> RETARDO;
  Dim<Time, 3> ANTICIPO;
  Dim<String<1>, 3> FALTA;
  Dim<Time, 3> TIEMPOEXTRA;
  Dim<Time, 3> JORNADA;
  Dim<String<20>, 3> EXCEPCION;
  Dim<String<1>, 3> CENT;
  Dim<String<1>, 3> CSAL;
  // Five digits with two after the point, so fractions of a day fit, up to 999.99.
  Dim<Decimal<5, 2>, 3> NDIAS;
  Dim<Decimal<1, 0>, 3> FINDESEMANA;
  Dim<Decimal<1, 0>, 3> FERIADO;
  Dim<Time, 3> TIEMPOTRABAJADO;
  Dim<Decimal<5, 2>, 3> NDIAS_OT;
  Dim<Decimal<5, 2>, 3> FINSEM_OT;
  Dim<Decimal<5, 2>, 3> FERIADO_OT;
  Dim<SHORT, 3> DIATRABAJO;
  // Eight slots, unlike the three of the other arrays here, so a loop over those must not set the
  // bound for this one.
  Dim<Time, 8> INVALIDOS;
  String<1> REGMODIFICADO;
};

// Several records may share an employee and a date; FECHA and HORARIO are separate fields, and
// only the date is in a key.
struct CINOUT_RECORD {
  Decimal<9, 0> EMP;
  Date FECHA = 0;
  Time HORARIO = 0;
  String<20> STATUS;
  String<20> NSTATUS;
  String<20> EXCEPCION;
  String<6> OPERACION;
};

// One record per employee, since the only key is on EMP and is unique.
struct PRENOM_RECORD {
  Decimal<9, 0> EMP;
  SHORT TDIATRABAJO = 0, TTDIATRABAJO = 0, TFINDESEMANA = 0, TTFINDESEMANA = 0, TFERIADO = 0, TTFERIADO = 0;
  SHORT TDIAS = 0, TTDIAS = 0, TFALTA = 0, TTFALTA = 0, TRETARDO = 0;
  Time TTRETARDO = 0;
  // Four decimals leave three digits before the point: at most 999.9999.
  Decimal<7, 4> TPROPRET;
  SHORT TANTICIPO = 0;
  Time TTANTICIPO = 0;
  Decimal<7, 4> TPROPANT;
  SHORT TINCOMPLETO = 0, TJORNADAHRA = 0, TJORNADAMIN = 0, TTIEMPOTRABAJADOHRA = 0, TTIEMPOTRABAJADOMIN = 0;
  SHORT TTIEMPOEXTRAHRA = 0, TTIEMPOEXTRAMIN = 0, TTIEEXTTRIHRA = 0, TTIEEXTTRIMIN = 0;
  Dim<String<4>, 5> EXCEPCION;
  Dim<LONG, 5> MONTO;
};

// The unique key on EMP and EXCEPCION means a further amount for the same pair belongs in the
// existing NUM, not in a new record.
struct EXCEPCION_RECORD {
  Decimal<9, 0> EMP;
  String<4> EXCEPCION;
  Decimal<7, 2> NUM;
};

struct REGMOV_RECORD {
  Decimal<9, 0> EMP;
  String<3> TIPMOV;
  Date FECHA = 0;
  String<60> JUSTIFICACION;
  Time ENTRA = 0;
  Time SALE = 0;
  BYTE SNX = 0;
  BYTE SN = 0;
  Decimal<3, 0> MINSX;
  Decimal<3, 0> MINS;
};

// One record per employee holds all 31 slots of each array, so filling a slot means reading the
// record, changing it and writing it back.
struct REPMENS_RECORD {
  Decimal<9, 0> EMP;
  Time ENTRA = 0;
  Time SALE = 0;
  Dim<String<3>, 31> TIPMOV;
  Dim<Date, 31> ENTRO;
  Dim<Date, 31> SALIO;
  Dim<String<2>, 31> POS;
  Dim<String<2>, 31> FEC;
  Dim<Date, 31> FECHA;
  Dim<String<2>, 31> DIA;
  Dim<String<3>, 31> CAN;
};

// Per-thread record buffers.
extern thread_local EMPLEADO_RECORD EMP;
// The header must say thread_local as the definition does; a mismatch between the two is an error.
extern thread_local EMPLEADO0_RECORD EMP0;
extern thread_local GENERALES_RECORD GEN;
extern thread_local PARAMETROS_RECORD PAR;
extern thread_local CONCEPTOS_RECORD PQC;
extern thread_local RESUMEN_RECORD RES;
extern thread_local CINOUT_RECORD CIO;
extern thread_local PRENOM_RECORD PRE;
extern thread_local EXCEPCION_RECORD EXC;
extern thread_local REGMOV_RECORD RMO;
extern thread_local REPMENS_RECORD RME;

namespace files {
// A const object at namespace scope is local to its unit by default; these extern declarations are
// what let other units link to it.
extern const RecordDecl EMPLEADO_DECL, EMPLEADO0_DECL, GENERALES_DECL, PARAMETROS_DECL, CONCEPTOS_DECL,
    RESUMEN_DECL, CINOUT_DECL, PRENOM_DECL, EXCEPCION_DECL, REGMOV_DECL, REPMENS_DECL;
// The File objects are shared by all threads, while the buffers they fill are separate for each
// thread.
extern File EMPLEADO, EMPLEADO0, GENERALES, PARAMETROS, CONCEPTOS, RESUMEN, CINOUT, PRENOM, EXCEPCION,
    REGMOV, REPMENS;
// The eleven files in the order above.
const std::vector<File*>& dictionary();
}  // namespace files

// Keys.
extern const files::Key EMP_KEYEMP, EMP_KEYEMPRESAEMP, EMP_KEYNOMBRE, EMP_KEYDEPTO;
extern const files::Key EMP0_KEYEMP, EMP0_KEYEMPRESAEMP, EMP0_KEYNOMBRE, EMP0_KEYDEPTO;
extern const files::Key GEN_KEYEMPRESA;
extern const files::Key PAR_KEYEMPRESA;
extern const files::Key PQC_KEYCLAVE, PQC_KEYDESCRIPCION, PQC_KEYNATURALEZA;
extern const files::Key RES_KEYEMP, RES_KEYDEPTOEMPFECTT, RES_KEYEMPFECHA;
extern const files::Key CIO_KEYEMP, CIO_KEYEMPFECHA;
extern const files::Key PRE_KEYEMP;
extern const files::Key EXC_EMPKEY, EXC_EMPEXCEPCIONKEY;
extern const files::Key RMO_KEYEMP, RMO_KEYTIPMOV, RMO_KEYTMEMP, RMO_KEYTMDEPTOEMP;
extern const files::Key RME_KEYEMP;

// Program-wide use counters (EMPLEADO::USED and its siblings).
extern std::atomic<LONG> EMPLEADO_USED, EMPLEADO0_USED, GENERALES_USED, PARAMETROS_USED, CONCEPTOS_USED,
    RESUMEN_USED, CINOUT_USED, PRENOM_USED, EXCEPCION_USED, REGMOV_USED, REPMENS_USED;

}  // namespace tq
