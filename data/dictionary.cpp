/*
 * Describes the program's eleven data files in four layers: a record buffer and a use counter for
 * each, a declaration of its field offsets and keys, a File object that ties the declaration to a
 * disk name and a buffer, and Key objects that callers pass to SET or POSITION. Objects in one
 * source file are constructed from top to bottom, so declarations must stay above the files and
 * files above the keys. USEFILE and RELEASEFILE work through the counters, while the update and
 * delete functions read and write the buffers directly.
 */
#include "data/dictionary.h"

#include "data/globals.h"
#include "runtime/files/seal.h"

namespace tq {

// Each thread has its own copy of these buffers, so a record read in one thread is not visible in
// another. Renumbering or deleting an employee uses the calling thread's CIO and RES as work areas
// and overwrites what they held.
thread_local EMPLEADO_RECORD EMP;
thread_local EMPLEADO0_RECORD EMP0;
thread_local GENERALES_RECORD GEN;
thread_local PARAMETROS_RECORD PAR;
thread_local CONCEPTOS_RECORD PQC;
thread_local RESUMEN_RECORD RES;
thread_local CINOUT_RECORD CIO;
thread_local PRENOM_RECORD PRE;
thread_local EXCEPCION_RECORD EXC;
thread_local REGMOV_RECORD RMO;
thread_local REPMENS_RECORD RME;

// Unlike the buffers, the counters are shared by all threads: USEFILE opens a file when its
// counter is 0 and RELEASEFILE closes it when the counter returns to 0. The pairs table in
// useCounter must link each counter to its file. Without that link a file is closed by the first
// user to leave, even while others still use it.
std::atomic<LONG> EMPLEADO_USED{0}, EMPLEADO0_USED{0}, GENERALES_USED{0}, PARAMETROS_USED{0}, CONCEPTOS_USED{0},
    RESUMEN_USED{0}, CINOUT_USED{0}, PRENOM_USED{0}, EXCEPCION_USED{0}, REGMOV_USED{0}, REPMENS_USED{0};

namespace files {

namespace {
constexpr unsigned NC = NOCASE;

// A file named by a global that start-up fills; before it is filled, the fixed name in the
// working folder (what the default AppFil folder "." gives too).
template <std::size_t N>
NameSource byGlobal(SharedText<N, true>& g, const char* fallback) {
  // The global is captured by reference and read when the returned function is called, so a name
  // that buildFileNames() stores later is still picked up. The fallback is kept as a bare pointer
  // and must outlive the File, as a string literal does.
  return [&g, fallback] {
    std::string s = g.clip();
    // An empty value and one of blanks only both find no other character and give the fallback, so
    // an unfilled GLO.EMPLEADO yields "EMPLEADO.DB".
    return s.find_first_not_of(' ') == std::string::npos ? std::string(fallback) : s;
  };
}
// For files whose name does not depend on the configured folder. Only the pointer is captured, so
// pass a string literal.
NameSource fixed(const char* name) {
  return [name] { return std::string(name); };
}
}  // namespace

// PFX and R are looked up where FLD is used, not here, so both must be set before each
// declaration. With PFX "RES" and R as RESUMEN_RECORD, FLD(5, FECHA, DATE_) becomes F(5,
// "RES:FECHA", &RESUMEN_RECORD::FECHA, DATE_). __VA_OPT__ drops the comma when no type mark is
// given.
#define FLD(off, name, ...) F(off, PFX ":" #name, &R::name __VA_OPT__(, ) __VA_ARGS__)

// ---- EMPLEADO ------------------------------------------------------------------------------
#define PFX "EMP"
// The fields both employee layouts share, at the same offsets. A group entry G starts at the
// offset of its first member and is followed by its three members: NOMBRE covers bytes 78 to 169
// and RFC bytes 220 to 232. Keep the members directly after their group.
#define EMPLOYEE_HEAD                                                                                            \
  FLD(0, EMP), FLD(5, NUMEMP), FLD(17, EMPRESA), FLD(19, FECALTA, DATE_), FLD(23, SEXO), FLD(24, STATUS),        \
      FLD(27, CORREO_ELECTRONICO), FLD(77, ENVIAR_CORREO), G(78, PFX ":NOMBRE", 3), FLD(78, NOMAPELLIDOPATERNO), \
      FLD(104, NOMAPELLIDOMATERNO), FLD(130, NOMBRES), FLD(170, NOMBRE_CORTO), FLD(190, DEPTO),                  \
      G(220, PFX ":RFC", 3), FLD(220, RFCINICIALES), FLD(224, RFCFECHANACIMINETO), FLD(230, RFCHOMOCLAVE),       \
      FLD(233, CURP), FLD(264, IMSS), FLD(295, PUESTO), FLD(336, FOTO)
// The closing fields, placed relative to o because the salary fields before them differ in number.
// The block takes 172 bytes, the last field being 12 bytes at o + 160.
#define EMPLOYEE_TAIL(o)                                                                       \
  FLD(o + 0, X1), FLD(o + 20, X2), FLD(o + 40, X3), FLD(o + 60, X4), FLD(o + 80, F1, DATE_),   \
      FLD(o + 84, F2, DATE_), FLD(o + 88, F3, DATE_), FLD(o + 92, F4, DATE_), FLD(o + 96, N1), \
      FLD(o + 100, N2), FLD(o + 104, N3), FLD(o + 108, N4), FLD(o + 112, NUMRETARDOS),         \
      FLD(o + 118, TOTRETARDOS, TIME_), FLD(o + 130, NUMFALTAS), FLD(o + 136, NUMNOCHECOENT),  \
      FLD(o + 142, NUMNOCHECOSAL), FLD(o + 148, TOTTIEMPOTRABAJADO, TIME_), FLD(o + 160, TOTTIEMPOEXTRA, TIME_)
// KEYNOMBRE is built on the NOMBRE group, so it sorts by paternal surname, then maternal surname,
// then given names. KEYEMP is the one key without DUP, so an employee number may occur once.
#define EMPLOYEE_KEYS                                                                                                \
  {                                                                                                                  \
    K(PFX ":KEYEMP", {PFX ":EMP"}, OPT | NC), K(PFX ":KEYEMPRESAEMP", {PFX ":EMPRESA", PFX ":EMP"}, DUP | OPT | NC), \
        K(PFX ":KEYNOMBRE", {PFX ":NOMBRE"}, DUP | NC), K(PFX ":KEYDEPTO", {PFX ":DEPTO"}, DUP | NC)                 \
  }

namespace {
using R = EMPLEADO_RECORD;
}
// The four salary fields take 4 bytes each from 463, so the tail starts at 479 and the record ends
// at 479 + 172 = 651. Offsets and size must change together. OPENFILE does not convert a file
// whose layout no longer matches; it shows warning 1 and halts.
const RecordDecl EMPLEADO_DECL = declare<R>(
    "EMPLEADO", PFX, 651,
    {EMPLOYEE_HEAD, FLD(463, SUELDO_PORHORA), FLD(467, SUELDO_DIARIO), FLD(471, SUELDO_QUINCENAL),
     FLD(475, SUELDO_MENSUAL), EMPLOYEE_TAIL(479)},
    EMPLOYEE_KEYS);
#undef PFX

#define PFX "EMP0"
namespace {
using R0 = EMPLEADO0_RECORD;
}
// R is already an alias for EMPLEADO_RECORD in this namespace, and the macro hides it so that the
// shared field lists take their members from R0 instead.
#define R R0
// Two salary fields instead of four make this record 8 bytes shorter: the tail starts at 471 and
// the size is 471 + 172 = 643.
const RecordDecl EMPLEADO0_DECL = declare<R0>("EMPLEADO0", PFX, 643,
                                              {EMPLOYEE_HEAD, FLD(463, SUELDO_DIARO), FLD(467, SUELDO_MENSUAL),
                                               EMPLOYEE_TAIL(471)},
                                              EMPLOYEE_KEYS);
#undef R
#undef PFX

// ---- GENERALES -----------------------------------------------------------------------------
#define PFX "GEN"
#define R GENERALES_RECORD
const RecordDecl GENERALES_DECL = declare<R>(
    "GENERALES", PFX, 410,
    {FLD(0, EMPRESA), FLD(2, RFC), FLD(15, REGISTROPATRONAL), FLD(27, TIPODENOMINA), FLD(37, RAZONSOCIAL),
     FLD(117, DIR1), FLD(177, DIR2), FLD(237, CP), FLD(242, CIUDAD), FLD(262, ESTADO), FLD(282, FECINI, DATE_),
     FLD(286, FECFIN, DATE_), FLD(290, AUTORIZA), FLD(350, RESPONSABLE)},
    {K(PFX ":KEYEMPRESA", {PFX ":EMPRESA"}, OPT | NC)});
#undef R
#undef PFX

// ---- PARAMETROS, CONCEPTOS -----------------------------------------------------------------
#define PFX "PAR"
#define R PARAMETROS_RECORD
const RecordDecl PARAMETROS_DECL = declare<R>("PARAMETROS", PFX, 16, {FLD(0, EMPRESA), FLD(2, TRABAJADO)},
                                              {K(PFX ":KEYEMPRESA", {PFX ":EMPRESA"}, OPT | NC)});
#undef R
#undef PFX

#define PFX "PQC"
#define R CONCEPTOS_RECORD
const RecordDecl CONCEPTOS_DECL = declare<R>(
    "CONCEPTOS", PFX, 59,
    {FLD(0, CLAVE), FLD(8, DESCRIPCION), FLD(48, NATURALEZA), FLD(54, STATUS), FLD(55, CONCEPTO)},
    {K(PFX ":KEYCLAVE", {PFX ":CLAVE"}, OPT | NC), K(PFX ":KEYDESCRIPCION", {PFX ":DESCRIPCION"}, DUP | NC),
     K(PFX ":KEYNATURALEZA", {PFX ":NATURALEZA"}, DUP | NC)});
#undef R
#undef PFX

// ---- RESUMEN -------------------------------------------------------------------------------
#define PFX "RES"
#define R RESUMEN_RECORD
// KEYEMPFECHA has no DUP, so there is one record per employee and date. KEYEMP allows repeats and
// is the key that renumbering and deleting an employee follow to find that employee's days.
const RecordDecl RESUMEN_DECL = declare<R>(
    "RESUMEN", PFX, 340,
    {FLD(0, EMP), FLD(5, FECHA, DATE_), FLD(9, DEPTO), FLD(39, TTTRAB, TIME_), FLD(43, TTEXT, TIME_),
     FLD(47, TIMETABLE), FLD(67, ENTRA, TIME_), FLD(79, SALE, TIME_), FLD(91, ENTRADA, TIME_),
     FLD(103, SALIDA, TIME_), FLD(115, NORMAL), FLD(118, TIEMPOREAL), FLD(130, RETARDO, TIME_),
     FLD(142, ANTICIPO, TIME_), FLD(154, FALTA), FLD(157, TIEMPOEXTRA, TIME_), FLD(169, JORNADA, TIME_),
     FLD(181, EXCEPCION), FLD(241, CENT), FLD(244, CSAL), FLD(247, NDIAS), FLD(256, FINDESEMANA),
     FLD(259, FERIADO), FLD(262, TIEMPOTRABAJADO, TIME_), FLD(274, NDIAS_OT), FLD(283, FINSEM_OT),
     FLD(292, FERIADO_OT), FLD(301, DIATRABAJO), FLD(307, INVALIDOS, TIME_), FLD(339, REGMODIFICADO)},
    {K(PFX ":KEYEMP", {PFX ":EMP"}, DUP | OPT | NC),
     K(PFX ":KEYDEPTOEMPFECTT", {PFX ":DEPTO", PFX ":EMP", PFX ":FECHA", PFX ":TIMETABLE"}, DUP | OPT | NC),
     K(PFX ":KEYEMPFECHA", {PFX ":EMP", PFX ":FECHA"}, OPT | PRIMARY | NC)});
#undef R
#undef PFX

// ---- CINOUT, PRENOM, EXCEPCION -------------------------------------------------------------
#define PFX "CIO"
#define R CINOUT_RECORD
// Both keys carry DUP because an employee can have several records on the same date.
const RecordDecl CINOUT_DECL = declare<R>(
    "CINOUT", PFX, 79,
    {FLD(0, EMP), FLD(5, FECHA, DATE_), FLD(9, HORARIO, TIME_), FLD(13, STATUS), FLD(33, NSTATUS),
     FLD(53, EXCEPCION), FLD(73, OPERACION)},
    {K(PFX ":KEYEMP", {PFX ":EMP"}, DUP | NC), K(PFX ":KEYEMPFECHA", {PFX ":EMP", PFX ":FECHA"}, DUP | OPT | NC)});
#undef R
#undef PFX

#define PFX "PRE"
#define R PRENOM_RECORD
const RecordDecl PRENOM_DECL = declare<R>(
    "PRENOM", PFX, 103,
    {FLD(0, EMP), FLD(5, TDIATRABAJO), FLD(7, TTDIATRABAJO), FLD(9, TFINDESEMANA), FLD(11, TTFINDESEMANA),
     FLD(13, TFERIADO), FLD(15, TTFERIADO), FLD(17, TDIAS), FLD(19, TTDIAS), FLD(21, TFALTA), FLD(23, TTFALTA),
     FLD(25, TRETARDO), FLD(27, TTRETARDO, TIME_), FLD(31, TPROPRET), FLD(35, TANTICIPO),
     FLD(37, TTANTICIPO, TIME_), FLD(41, TPROPANT), FLD(45, TINCOMPLETO), FLD(47, TJORNADAHRA),
     FLD(49, TJORNADAMIN), FLD(51, TTIEMPOTRABAJADOHRA), FLD(53, TTIEMPOTRABAJADOMIN), FLD(55, TTIEMPOEXTRAHRA),
     FLD(57, TTIEMPOEXTRAMIN), FLD(59, TTIEEXTTRIHRA), FLD(61, TTIEEXTTRIMIN), FLD(63, EXCEPCION), FLD(83, MONTO)},
    {K(PFX ":KEYEMP", {PFX ":EMP"}, OPT | NC)});
#undef R
#undef PFX

#define PFX "EXC"
#define R EXCEPCION_RECORD
// The pair of employee and exception is unique, while EMPKEY lets one employee have several
// exceptions.
const RecordDecl EXCEPCION_DECL = declare<R>(
    "EXCEPCION", PFX, 13, {FLD(0, EMP), FLD(5, EXCEPCION), FLD(9, NUM)},
    {K(PFX ":EMPKEY", {PFX ":EMP"}, DUP | NC), K(PFX ":EMPEXCEPCIONKEY", {PFX ":EMP", PFX ":EXCEPCION"}, OPT | NC)});
#undef R
#undef PFX

// ---- REGMOV, REPMENS -----------------------------------------------------------------------
#define PFX "RMO"
#define R REGMOV_RECORD
const RecordDecl REGMOV_DECL = declare<R>(
    "REGMOV", PFX, 86,
    {FLD(0, EMP), FLD(5, TIPMOV), FLD(8, FECHA, DATE_), FLD(12, JUSTIFICACION), FLD(72, ENTRA, TIME_),
     FLD(76, SALE, TIME_), FLD(80, SNX), FLD(81, SN), FLD(82, MINSX), FLD(84, MINS)},
    {K(PFX ":KEYEMP", {PFX ":EMP"}, DUP | NC), K(PFX ":KEYTIPMOV", {PFX ":TIPMOV"}, DUP | OPT | NC),
     K(PFX ":KEYTMEMP", {PFX ":TIPMOV", PFX ":EMP"}, DUP | OPT | NC),
     K(PFX ":KEYTMDEPTOEMP", {PFX ":TIPMOV", PFX ":EMP"}, DUP | OPT | NC)});
#undef R
#undef PFX

#define PFX "RME"
#define R REPMENS_RECORD
// From TIPMOV on, every field's width is a multiple of 31, which fits 31 entries per field: TIPMOV
// takes 93 bytes (31 x 3), ENTRO 124 (31 x 4) and POS 62 (31 x 2). KEYEMP has no DUP, so one
// record holds the whole set for an employee.
const RecordDecl REPMENS_DECL = declare<R>(
    "REPMENS", PFX, 757,
    {FLD(0, EMP), FLD(5, ENTRA, TIME_), FLD(9, SALE, TIME_), FLD(13, TIPMOV), FLD(106, ENTRO, DATE_),
     FLD(230, SALIO, DATE_), FLD(354, POS), FLD(416, FEC), FLD(478, FECHA, DATE_), FLD(602, DIA), FLD(664, CAN)},
    {K(PFX ":KEYEMP", {PFX ":EMP"}, OPT | NC)});
#undef R
#undef PFX
#undef FLD

// ---- files ---------------------------------------------------------------------------------

File EMPLEADO(EMPLEADO_DECL, byGlobal(GLO.EMPLEADO, "EMPLEADO.DB"), [] { return static_cast<void*>(&EMP); });
// The buffer is passed as a function rather than an address because it is thread-local: each call
// returns the buffer of the thread that makes it. A stored address would tie the file to the
// thread that constructed it.
File EMPLEADO0(EMPLEADO0_DECL, byGlobal(GLO.EMPLEADO0, "EMPLEADO0.DB"), [] { return static_cast<void*>(&EMP0); });
// The company file is sealed under the owner password (runtime/files/seal.h): key values stay
// readable, the records do not.
File GENERALES(
    GENERALES_DECL, byGlobal(GLO.GENERALES, "GENERALE.DB"), [] { return static_cast<void*>(&GEN); },
    [] { return makeOwnerSealCodec(); });
File PARAMETROS(PARAMETROS_DECL, fixed("PARAMETR"), [] { return static_cast<void*>(&PAR); });
File CONCEPTOS(CONCEPTOS_DECL, fixed("CONCEPTO"), [] { return static_cast<void*>(&PQC); });
File RESUMEN(RESUMEN_DECL, byGlobal(GLO.RESUMEN, "RESUMEN.DB"), [] { return static_cast<void*>(&RES); });
File CINOUT(CINOUT_DECL, fixed("CINOUT"), [] { return static_cast<void*>(&CIO); });
File PRENOM(PRENOM_DECL, byGlobal(GLO.PRENOM, "PRENOM.DB"), [] { return static_cast<void*>(&PRE); });
File EXCEPCION(EXCEPCION_DECL, fixed("EXCEPCIO"), [] { return static_cast<void*>(&EXC); });
File REGMOV(REGMOV_DECL, byGlobal(GLO.REGMOV, "REGMOV.DB"), [] { return static_cast<void*>(&RMO); });
File REPMENS(REPMENS_DECL, fixed("REPMENS"), [] { return static_cast<void*>(&RME); });

// The list is built on the first call and holds addresses, not copies, since files are recognised
// by address, as in useCounter and riFunctions. A new file has to be added here as well.
const std::vector<File*>& dictionary() {
  static const std::vector<File*> all = {&EMPLEADO, &EMPLEADO0, &GENERALES, &PARAMETROS, &CONCEPTOS, &RESUMEN,
                                         &CINOUT, &PRENOM, &EXCEPCION, &REGMOV, &REPMENS};
  return all;
}

}  // namespace files

using files::EMPLEADO;
// The text must match a key name in the file's declaration, prefix included, because nothing at
// compile time links the two.
const files::Key EMP_KEYEMP(files::EMPLEADO, "EMP:KEYEMP"), EMP_KEYEMPRESAEMP(files::EMPLEADO, "EMP:KEYEMPRESAEMP"),
    EMP_KEYNOMBRE(files::EMPLEADO, "EMP:KEYNOMBRE"), EMP_KEYDEPTO(files::EMPLEADO, "EMP:KEYDEPTO");
const files::Key EMP0_KEYEMP(files::EMPLEADO0, "EMP0:KEYEMP"),
    EMP0_KEYEMPRESAEMP(files::EMPLEADO0, "EMP0:KEYEMPRESAEMP"), EMP0_KEYNOMBRE(files::EMPLEADO0, "EMP0:KEYNOMBRE"),
    EMP0_KEYDEPTO(files::EMPLEADO0, "EMP0:KEYDEPTO");
const files::Key GEN_KEYEMPRESA(files::GENERALES, "GEN:KEYEMPRESA");
const files::Key PAR_KEYEMPRESA(files::PARAMETROS, "PAR:KEYEMPRESA");
const files::Key PQC_KEYCLAVE(files::CONCEPTOS, "PQC:KEYCLAVE"), PQC_KEYDESCRIPCION(files::CONCEPTOS, "PQC:KEYDESCRIPCION"),
    PQC_KEYNATURALEZA(files::CONCEPTOS, "PQC:KEYNATURALEZA");
// RIDELETE_RESUMEN takes its position through KEYEMPFECHA, whereas the employee functions walk
// KEYEMP, so neither key can be dropped or renamed alone.
const files::Key RES_KEYEMP(files::RESUMEN, "RES:KEYEMP"), RES_KEYDEPTOEMPFECTT(files::RESUMEN, "RES:KEYDEPTOEMPFECTT"),
    RES_KEYEMPFECHA(files::RESUMEN, "RES:KEYEMPFECHA");
const files::Key CIO_KEYEMP(files::CINOUT, "CIO:KEYEMP"), CIO_KEYEMPFECHA(files::CINOUT, "CIO:KEYEMPFECHA");
const files::Key PRE_KEYEMP(files::PRENOM, "PRE:KEYEMP");
const files::Key EXC_EMPKEY(files::EXCEPCION, "EXC:EMPKEY"), EXC_EMPEXCEPCIONKEY(files::EXCEPCION, "EXC:EMPEXCEPCIONKEY");
const files::Key RMO_KEYEMP(files::REGMOV, "RMO:KEYEMP"), RMO_KEYTIPMOV(files::REGMOV, "RMO:KEYTIPMOV"),
    RMO_KEYTMEMP(files::REGMOV, "RMO:KEYTMEMP"), RMO_KEYTMDEPTOEMP(files::REGMOV, "RMO:KEYTMDEPTOEMP");
const files::Key RME_KEYEMP(files::REPMENS, "RME:KEYEMP");

}  // namespace tq
