/*
 * Turns the semicolon-separated lines of the daily results and punch exports into typed values.
 * The older layout has a fixed column order, so its header is only compared with a table. The 2011
 * layout may order its columns freely: its header is matched against a list of names first, and
 * the resulting column numbers are needed to read each later line. Both layouts of the daily
 * results end in the same ResFields, which resumenLine converts, rounding overtime as the rules
 * ask. Faults in a header, number or date are handed back to the caller, not raised here.
 */
#include "attendance/exports.h"

#include "common/datetext.h"
#include "runtime/core/datetime.h"
#include "runtime/core/picture.h"
#include "runtime/core/strfun.h"
#include "runtime/core/literal.h"

namespace tq {
namespace {

// Removes blanks only, not tabs. The result points into the caller's text, which has to stay alive
// and unchanged.
std::string_view trimmed(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

std::string cut(std::string_view s, std::size_t n) { return std::string(s.substr(0, n)); }

std::string_view clipped(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// Quotes become blanks and the text loses the blanks around it, in place.
void unquoteInPlace(std::string& s) {
  // A quote in the middle becomes a blank too, and stays as one; only those at the ends disappear.
  for (char& c : s)
    if (c == '"') c = ' ';
  std::string_view t = trimmed(s);
  // The view points into `s` itself, so a separate string is built before the assignment replaces
  // the text.
  if (t.size() != s.size()) s = std::string(t);
}

// The fields of a 2011 line: cut, clipped and upper-cased, into a vector kept from line to line.
void upperFields(std::string_view line, std::size_t most, std::size_t width, std::vector<std::string>& out) {
  // Bounds `most`: a caller may not ask for more than 35 fields.
  std::string_view raw[35];
  std::size_t n = splitFieldViews(line, raw, most);
  out.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    // Cut first and clipped afterwards, so a cut that falls behind a blank leaves none at the end.
    std::string_view v = clipped(raw[i].substr(0, width));
    std::string& o = out[i];
    o.assign(v);
    for (char& c : o) c = upper1252(c);
  }
}

const std::string kInvalido = "Error !  Formato inválido. "_t;

// ---- daily results, older layout ----

struct OldColumn {
  const char* header;
  std::size_t width;
  const char* message;
};

// Indexed by column number, so the rows must stay in the order of the RC_ values. The messages end
// where the text that was found gets appended.
const OldColumn kResumenOld[RC_COUNT] = {
    {"No-AC.", 9, "No inicia con No-AC. y es: "},
    {"Nombre", 20, "El segundo campo debe ser Nombre y es: "},
    {"Fecha", 24, "El tercer campo debe ser Fecha y es R:Fecha = "},
    {"TablaHoraria", 20, "El cuarto campo debe ser TablaHoraria y es: "},
    {"Laborando", 24, "El quinto campo debe ser Laborando y es:"},
    {"No Laborando", 24, "El sexto campo debe ser No Laborando y es:"},
    {"Checar/Entrada", 24, "El septimo campo debe ser Checar/Entrada y es "},
    {"Checar/Salida", 24, "El octavo campo debe ser Checar/Salida y es "},
    {"Normal", 12, "El noveno campo debe ser Normal y es "},
    {"Tiempo Real", 12, "El décimo campo debe ser Tiempo Real y es "_t},
    {"Tarde", 24, "El 11avo. campo debe ser Tarde y es : "},
    {"Temprano", 24, "El 12avo. campo debe ser Temprano y es: "},
    {"Ausente", 12, "El 13avo. campo debe ser Ausente y es : "},
    {"OT Time", 24, "El 14avo. campo debe ser OT Time y es : "},
    {"Jornada Trabajada", 24, "El 15avo. campo debe ser Jornada Trabajada y es : "},
    {"Excepción"_t, 20, "El 16avo. campo debe ser Excepción y es : "_t},
    {"Debe C/Entra", 12, "El 17avo. campo debe ser Debe C/Entra y es : "},
    {"Debe C/Salid", 12, "El 18avo. campo debe ser Debe C/Salid y es : "},
    {"Departamento", 30, "El 19avo. campo debe ser Departamento y es : "},
    {"NDías"_t, 24, "El 20avo. campo debe ser NDías y es : "_t},
    {"Fin de Seman", 12, "El 21avo. campo debe ser Fin de Seman y es : "},
    {"Feriado", 12, "El 22avo. campo debe ser Feriado y es : "},
    {"ATT_Time", 24, "El 23avo. campo debe ser ATT y es : "},
    {"NDías_OT"_t, 12, "El 24avo. campo debe ser NDias_OT y es : "},
    {"FinSem_OT", 12, "El 25avo. campo debe ser FinSem_OT y es : "},
    {"Feriado_OT", 12, "El 26avo. campo debe ser Feriado_OT y es : "},
};

// ---- 2011 layouts: a list of names, each followed by one blank ----

struct NameList {
  // For "Consecutivo", "Empleado", "NSS" this is "CONSECUTIVO EMPLEADO NSS " and the starts are 1,
  // 13 and 22. One search in this text then finds a whole name or the beginning of one.
  std::string campos;               // upper-cased
  std::vector<std::size_t> starts;  // 1-based start of each name
  std::vector<std::string> labels;
  std::vector<std::string> shown;
  NameList(std::initializer_list<const char*> names, std::size_t labelWidth,
           std::initializer_list<std::pair<std::size_t, const char*>> spelled = {}) {
    for (const char* n : names) {
      const char* shown = n;
      // At this point starts.size() is still the index of the current name, so the test must come
      // before the push_back. Another spelling changes only the shown name and the label; headers
      // are matched by the listed one.
      for (const auto& sp : spelled)
        if (sp.first == starts.size()) shown = sp.second;
      starts.push_back(campos.size() + 1);
      campos += upper(n);
      campos += ' ';
      this->shown.emplace_back(shown);
      std::string label = std::string("P:") + shown;
      // Padding puts the equals signs of the log in one column: with a width of 16, "P:NSS" gets
      // eleven blanks before "= ".
      if (label.size() < labelWidth) label.resize(labelWidth, ' ');
      labels.push_back(label + "= ");
    }
  }
};

// The order is part of the code: resumenFieldsByHeader takes Empleado as 1, Nombre as 3 and
// everything from Fecha, 5, by position. The list is built on the first call and shared
// afterwards.
const NameList& resumenNames() {
  static const NameList l(
      {"Consecutivo", "Empleado", "NSS", "Nombre", "Auto-Asignar", "Fecha", "Horario", "Entrada",
       "Salida", "Entro", "Salio", "Normal", "TiempoReal", "Tarde", "Temprano", "Falta", "TieExt",
       "Jornada", "Excepción"_t, "DebeC/Entrada", "DebeC/Salida", "Departamento", "NDias",
       "FindeSemana", "Feriado", "TieTrabajado", "NDias_TE", "FinSem_TE", "Feriado_TE"},
      16,
      // The log spells three of them its own way.
      {{18, "Excepcion"}, {19, "Debec_Entrada"}, {20, "Debec_Salida"}});
  return l;
}

// Must stay in the order of PunchName, whose values punchColumn uses as indexes.
const NameList& punchNames() {
  static const NameList l({"Empleado", "NSS", "Nombre", "Hora", "Estado", "NuevoEstado",
                           "Excepción"_t, "Operación"_t},
                          15);
  return l;
}

// The check shared by both 2011 headers: each looked-at field found in the list of names. A
// field equal to a name takes it first; a leading part only fills a name nobody took.
Header2011 matchHeader(const std::vector<std::string>& header, std::size_t lookAt, const NameList& names) {
  Header2011 h;
  const std::size_t count = names.starts.size();
  // Column numbers count from 1, and 0 means that no field of the header carries the name.
  h.column.assign(count, 0);
  std::vector<int> found(header.size(), -1);
  std::vector<bool> exact(header.size(), false), hasExact(count, false);
  for (std::size_t i = 0; i < header.size() && i < lookAt; ++i) {
    std::string x = upper(trimmed(header[i]));
    if (x.empty()) continue;
    // Finds the first occurrence only, and it counts only at the start of a name: "ENTR" is taken
    // as Entrada, while "ADO", first found inside EMPLEADO, goes to the unknown ones.
    std::size_t at = INSTRING(x, names.campos);
    for (std::size_t k = 0; k < count; ++k) {
      if (at != 0 && names.starts[k] == at) {
        found[i] = static_cast<int>(k);
        // The position of the blank behind the name, so `end - at` is the name's length.
        std::size_t end = k + 1 < count ? names.starts[k + 1] - 1 : names.campos.size();
        exact[i] = x.size() == end - at;
        if (exact[i]) hasExact[k] = true;
        break;
      }
    }
    if (found[i] < 0) h.unknown.push_back({static_cast<int>(i + 1), x});
  }
  // A second walk is needed because a full name may stand to the right of its abbreviation. With
  // "Entr" in column 3 and "Entrada" in column 7, column 7 is used and 3 is reported as repeated.
  for (std::size_t i = 0; i < found.size(); ++i) {
    if (found[i] < 0) continue;
    std::size_t k = static_cast<std::size_t>(found[i]);
    std::string x = upper(trimmed(header[i]));
    if (!exact[i] && hasExact[k]) {
      h.repeated.push_back({static_cast<int>(i + 1), x, found[i], 0});
      continue;
    }
    // Between equals the later field wins: "Tarde" in columns 4 and 9 leaves 9 in use and reports
    // 4.
    if (h.column[k] != 0) h.repeated.push_back({h.column[k], upper(trimmed(header[static_cast<std::size_t>(h.column[k] - 1)])), found[i], 0});
    h.column[k] = static_cast<int>(i + 1);
  }
  // Filled in at the end, when the winning column of each name is settled.
  for (auto& r : h.repeated) r.kept = h.column[static_cast<std::size_t>(r.name)];
  return h;
}

std::string_view fieldAt(const std::vector<std::string>& fields, int column) {
  // Covers a name absent from the header (column 0) and a line shorter than the header; both read
  // as an empty field.
  if (column < 1 || static_cast<std::size_t>(column) > fields.size()) return {};
  return fields[static_cast<std::size_t>(column - 1)];
}

// ---- values ----

template <int D, int P>
Decimal<D, P> decimalOf(std::string_view field) {
  // An empty or non-numeric field gives zero, with nothing to tell it from a real 0.
  std::string_view s = trimmed(field);
  if (s.empty() || !NUMERIC(s)) return Decimal<D, P>();
  bool ok = false;
  Dec v = Dec::parse(s, &ok);
  return ok ? Decimal<D, P>(v) : Decimal<D, P>();
}

String<1> flagOf(std::string_view field) {
  // Any text that begins with a nonblank sets the flag, even "0".
  return (!field.empty() && field.front() != ' ') ? String<1>("S") : String<1>(" ");
}

// The hours and minutes a duration shows as hh:mm (seconds and hundredths dropped).
void hoursMinutes(Time t, long& hours, long& minutes) {
  // Stored times carry 1 more than their hundredths, so that 0 can mean none. 8:30 is 3060001;
  // less 1 it divides into 8 hours and 30 minutes. Zero and negative times give 0:00.
  long span = t > 0 ? static_cast<long>(t) - 1 : 0;
  hours = span / TIME_HOUR;
  minutes = (span / TIME_MINUTE) % 60;
}

}  // namespace

// Always returns at least one field: an empty line gives one empty text, and a closing semicolon
// adds an empty field. Quotes do not protect a semicolon.
std::vector<std::string> splitFields(std::string_view line) {
  std::vector<std::string> out;
  for (;;) {
    std::size_t p = line.find(';');
    out.emplace_back(line.substr(0, p));
    if (p == std::string_view::npos) break;
    line.remove_prefix(p + 1);
  }
  return out;
}

// Fields beyond `most` are dropped. Entries of `out` from the returned count on are not touched,
// so callers test the index against it; the views point into the line.
std::size_t splitFieldViews(std::string_view line, std::string_view* out, std::size_t most) {
  std::size_t n = 0;
  while (n < most) {
    std::size_t p = line.find(';');
    out[n++] = line.substr(0, p);
    if (p == std::string_view::npos) break;
    line.remove_prefix(p + 1);
  }
  return n;
}

// ---- daily results ------------------------------------------------------------------------

void resumenFieldsOld(std::string_view line, ResFields& f) {
  std::string_view raw[RC_COUNT];
  std::size_t n = splitFieldViews(line, raw, RC_COUNT);
  for (std::size_t c = 0; c < RC_COUNT; ++c) {
    // Columns missing at the end of a short line become empty, which also clears what a reused `f`
    // held from the line before.
    std::string_view v = c < n ? clipped(raw[c].substr(0, 39)) : std::string_view{};
    std::string& o = f[c];
    if (c == RC_EMPLEADO || c == RC_NOMBRE) {
      o.assign(v);
      unquoteInPlace(o);
      // The number keeps its digits here; the header check cuts it to the column's width.
      if (c == RC_NOMBRE && o.size() > kResumenOld[c].width) o.resize(kResumenOld[c].width);
      o.resize(clipped(o).size());
    } else {
      o.assign(clipped(v.substr(0, kResumenOld[c].width)));
    }
  }
}

ResFields resumenFieldsOld(std::string_view line) {
  ResFields f;
  resumenFieldsOld(line, f);
  return f;
}

// Returns the number, from 1, of the first column that does not match, or 0 when all do. stopText
// is written only on a mismatch.
int checkResumenHeaderOld(const ResFields& header, std::string& stopText) {
  for (int c = 0; c < RC_COUNT; ++c) {
    std::string v = CLIP(cut(header[static_cast<std::size_t>(c)], kResumenOld[c].width));
    bool ok = c == RC_EMPLEADO ? (sameText(v, "No-AC.") || sameText(v, "No-AC"))
                               : sameText(v, kResumenOld[c].header);
    if (!ok) {
      stopText = kInvalido + kResumenOld[c].message + v;
      return c + 1;
    }
  }
  return 0;
}

void resumenFields2011(std::string_view line, std::vector<std::string>& out) { upperFields(line, 35, 39, out); }

std::vector<std::string> resumenFields2011(std::string_view line) {
  std::vector<std::string> out;
  resumenFields2011(line, out);
  return out;
}

Header2011 checkResumenHeader2011(const std::vector<std::string>& header) {
  return matchHeader(header, 35, resumenNames());
}

const std::vector<std::string>& resumenLabels2011() { return resumenNames().labels; }

const std::vector<std::string>& resumenNames2011() { return resumenNames().shown; }
const std::vector<std::string>& punchNames2011() { return punchNames().shown; }

// `h` must come from checkResumenHeader2011, since columns are read up to the last name of that
// list. The values arrive cut and in capitals from resumenFields2011.
void resumenFieldsByHeader(const std::vector<std::string>& fields, const Header2011& h, ResFields& f) {
  f[RC_EMPLEADO].assign(fieldAt(fields, h.column[1]));
  unquoteInPlace(f[RC_EMPLEADO]);
  f[RC_NOMBRE].assign(fieldAt(fields, h.column[3]));
  unquoteInPlace(f[RC_NOMBRE]);
  // From Fecha on, the known names follow the older layout's order.
  for (int k = 5; k < RESUMEN_NOMBRES_2011; ++k)
    f[static_cast<std::size_t>(k - 3)].assign(fieldAt(fields, h.column[static_cast<std::size_t>(k)]));
}

ResFields resumenFieldsByHeader(const std::vector<std::string>& fields, const Header2011& h) {
  ResFields f;
  resumenFieldsByHeader(fields, h, f);
  return f;
}

bool blankLine(std::string_view line) { return line.find_first_not_of(' ') == std::string_view::npos; }

ResSlot ResSlot::empty() {
  ResSlot s;
  s.CENT = "0";
  s.CSAL = "0";
  return s;
}

Decimal<9, 0> numberOf(std::string_view field) { return decimalOf<9, 0>(field); }

// False only for a number too large for nine digits. Empty and non-numeric fields are accepted and
// give 0, and `out` is also 0 on failure.
bool employeeNumber(std::string_view field, Decimal<9, 0>& out) {
  std::string_view t = trimmed(field);
  out = Decimal<9, 0>();
  if (t.empty() || !NUMERIC(t)) return true;
  bool ok = false;
  Dec v = Dec::parse(t, &ok);
  if (!ok) return true;
  // Rounded before the range test, because rounding can add a digit: 999999999.6 becomes
  // 1000000000 and is refused.
  Dec r = v.round(0);
  if (r > Dec(999999999) || r < Dec(-999999999)) return false;
  out = Decimal<9, 0>(v);
  return true;
}

// Converts one line of either layout. An unusable number or date does not stop it: numFits and
// fechaFault carry that to the caller, and the other fields are still filled.
ResLine resumenLine(const ResFields& f, const ResRules& rules) {
  auto at = [&f](ResCol c) -> const std::string& { return f[static_cast<std::size_t>(c)]; };
  ResLine l;
  l.numFits = employeeNumber(at(RC_EMPLEADO), l.NUM);
  l.NOMBRE = at(RC_NOMBRE);
  l.FECHA = exportDate(at(RC_FECHA), rules.monthFirst, l.fechaFault);
  l.DEPTO = at(RC_DEPTO);
  ResSlot& s = l.slot;
  s.HORARIO = at(RC_HORARIO);
  s.ENTRA = HH_MM(at(RC_ENTRA));
  s.SALE = HH_MM(at(RC_SALE));
  s.ENTRADA = HH_MM(at(RC_ENTRADA));
  s.SALIDA = HH_MM(at(RC_SALIDA));
  s.NORMAL = decimalOf<1, 0>(at(RC_NORMAL));
  s.TIEMPOREAL = decimalOf<7, 2>(at(RC_TIEMPOREAL));
  s.RETARDO = HH_MM(at(RC_TARDE));
  s.ANTICIPO = HH_MM(at(RC_TEMPRANO));
  s.FALTA = flagOf(at(RC_FALTA));
  s.TIEMPOEXTRA = HH_MM(at(RC_TIEEXT));
  s.JORNADA = HH_MM(at(RC_JORNADA));
  s.EXCEPCION = at(RC_EXCEPCION);
  s.CENT = flagOf(at(RC_CENT));
  s.CSAL = flagOf(at(RC_CSAL));
  s.NDIAS = decimalOf<5, 2>(at(RC_NDIAS));
  s.FINDESEMANA = decimalOf<1, 0>(at(RC_FINDESEMANA));
  s.FERIADO = decimalOf<1, 0>(at(RC_FERIADO));
  s.TIEMPOTRABAJADO = HH_MM(at(RC_TIETRABAJADO));
  s.NDIAS_OT = decimalOf<5, 2>(at(RC_NDIAS_OT));
  s.FINSEM_OT = decimalOf<5, 2>(at(RC_FINSEM_OT));
  s.FERIADO_OT = decimalOf<5, 2>(at(RC_FERIADO_OT));

  // Saturday is a working day for the company, whatever the clock software says.
  if (s.FINDESEMANA.raw() != 0 && SUB(DIASEM(l.FECHA), 2, 3) == "SAB") s.FINDESEMANA = 0;
  if (s.TIEMPOEXTRA != 0 && rules.redondeaHoras)
    s.TIEMPOEXTRA = REDONDEAHORAS(s.TIEMPOEXTRA, rules.hastaBajaMins, rules.subeDesdeMins);
  // After the hour rounding, so it matters only for minutes left between the two limits: with
  // limits 10 and 50, 8:23 passes the first step unchanged and becomes 8:20 here.
  if (s.TIEMPOEXTRA != 0 && rules.redondeaA5) s.TIEMPOEXTRA = REDONDEAA5MINS(s.TIEMPOEXTRA);
  return l;
}

// With limits 29 and 31, 2:29 becomes 2:00, 2:30 stays and 2:31 becomes 3:00.
Time REDONDEAHORAS(Time HORA, long hastaBajaMins, long subeDesdeMins) {
  long hours = 0, minutes = 0;
  hoursMinutes(HORA, hours, minutes);
  if (minutes <= hastaBajaMins) minutes = 0;
  // Tests the minutes as the line above left them. If the limits overlap, rounding down wins, as
  // long as subeDesdeMins is above 0; otherwise every time would go up.
  if (minutes >= subeDesdeMins) {
    hours += 1;
    minutes = 0;
  }
  return makeTime(static_cast<int>(hours), static_cast<int>(minutes));
}

Time REDONDEAA5MINS(Time HORA) {
  long hours = 0, minutes = 0;
  hoursMinutes(HORA, hours, minutes);
  // Always downwards: 2:58 becomes 2:55.
  minutes -= minutes % 5;
  return makeTime(static_cast<int>(hours), static_cast<int>(minutes));
}

// ---- punches ------------------------------------------------------------------------------

namespace {

struct PunchColumn {
  const char* header;
  std::size_t width;
  // Marks the columns whose quotes are removed before the text is cut to its width.
  bool quotes;
  const char* message;
};

const PunchColumn kPunchOld[7] = {
    {"No-AC.", 12, true, "No inicia con No-AC. y es: "},
    {"Nombre", 20, true, "El segundo campo debe ser R:Nombre y es: "},
    {"Hora", 24, false, "El tercer campo debe ser Hora y es: "},
    {"Estado", 20, true, "El cuarto campo debe ser Estado y es: "},
    {"Nuevo Estado", 20, true, "El quinto campo debe ser Nuevo Estado y es: "},
    {"Excepción"_t, 20, false, "El sexto campo debe ser Excepción y es: "_t},
    {"Operación"_t, 12, false, "El septimo campo debe ser Operación y es: "_t},
};

// The order must match the rows of kPunchOld. `c` has to be from 0 to 6, and the pointer is good
// only while `p` lives.
std::string* punchSlot(PunchFields& p, int c) {
  std::string* slots[7] = {&p.NUM, &p.NOMBRE, &p.FECHA_HORA, &p.STATUS, &p.NSTATUS, &p.EXCEPCION, &p.OPERACION};
  return slots[c];
}

}  // namespace

PunchFields punchFieldsOld(std::string_view line) {
  PunchFields p;
  punchFieldsOld(line, p);
  return p;
}

void punchFieldsOld(std::string_view line, PunchFields& p) {
  std::string_view raw[7];
  std::size_t n = splitFieldViews(line, raw, 7);
  for (std::size_t c = 0; c < 7; ++c) {
    // Cut to 30 characters with any quotes still in place; the column's own width is applied
    // later.
    std::string_view v = c < n ? raw[c].substr(0, 30) : std::string_view{};
    std::string& o = *punchSlot(p, static_cast<int>(c));
    if (kPunchOld[c].quotes) {
      o.assign(v);
      unquoteInPlace(o);
      if (o.size() > kPunchOld[c].width) o.resize(kPunchOld[c].width);
      o.resize(clipped(o).size());
    } else {
      o.assign(clipped(v.substr(0, kPunchOld[c].width)));
    }
  }
}

int checkPunchHeaderOld(const PunchFields& header, std::string& stopText) {
  // Copied because punchSlot hands out writable pointers and the header is const.
  PunchFields h = header;
  for (int c = 0; c < 7; ++c) {
    const std::string& v = *punchSlot(h, c);
    bool ok = c == 0 ? (sameText(v, "No-AC.") || sameText(v, "No-AC")) : sameText(v, kPunchOld[c].header);
    if (!ok) {
      stopText = kInvalido + kPunchOld[c].message + v;
      return c + 1;
    }
  }
  return 0;
}

// Keeps 15 fields of up to 40 characters, although the header check looks only at the first 10, so
// a later column is neither used nor reported.
void punchFields2011(std::string_view line, std::vector<std::string>& out) { upperFields(line, 15, 40, out); }

std::vector<std::string> punchFields2011(std::string_view line) {
  std::vector<std::string> out;
  punchFields2011(line, out);
  return out;
}

Header2011 checkPunchHeader2011(const std::vector<std::string>& header) {
  return matchHeader(header, 10, punchNames());
}

const std::vector<std::string>& punchLabels2011() { return punchNames().labels; }

// The view points into `fields` and is lost when that vector is refilled with the next line.
std::string_view punchColumn(const std::vector<std::string>& fields, const Header2011& h, PunchName n) {
  return fieldAt(fields, h.column[static_cast<std::size_t>(n)]);
}

void punchDateTime(std::string_view hora, bool monthFirst, bool rule2011, Date& date, Time& time,
                   DateFault& fault) {
  // The 2011 rule read a month-first text's seconds through the short time format; day-first
  // texts and the older rule have always dropped them.
  date = exportDateTime(hora, monthFirst, rule2011 && monthFirst, time, fault);
}

// For callers that do not need the reason for a bad date: the fault is dropped.
void punchDateTime(std::string_view hora, bool monthFirst, bool rule2011, Date& date, Time& time) {
  DateFault fault = DateFault::None;
  punchDateTime(hora, monthFirst, rule2011, date, time, fault);
}

}  // namespace tq
