// The employee CSV export and the two imports.
#include "catalog/empleadocsv.h"

#include <sys/stat.h>

#include <cstdio>

#include "data/globals.h"
#include "common/process.h"
#include "data/dictionary.h"
#include "data/openfile.h"
#include "runtime/core/datetime.h"
#include "runtime/core/decimal.h"
#include "runtime/core/error.h"
#include "runtime/core/strfun.h"
#include "runtime/core/text.h"
#include "runtime/files/ascii.h"
#include "runtime/files/share.h"
#include "runtime/os/ini.h"
#include "runtime/os/path.h"
#include "runtime/ui/boxes.h"
#include "runtime/ui/dialogs.h"
#include "shell/log.h"
#include "runtime/core/literal.h"

namespace tq {

namespace {

// Writes EMPLEADO to a semicolon-separated text file and reads such files back in. The export
// walks the employees in record order and turns each into one quoted line under a header. Both
// imports run the same class: the first line settles which column holds which field, and later
// lines are split, looked up by employee number and then used to update or add a record.
// Everything passes through the shared buffer EMP, so it must be filled or cleared before each
// file operation. The column map and counters belong to a single run.
const char* const kIni = ".\\ortavel.ini";
const char* const kExporta = "ExportaEMPLEADOS";
const char* const kImporta = "ImportaEMPLEADOS";
const char* const kDataFolder = ".\\Data";
const char* const kDefaultName = "Empleado.CSV";
const char* const kFilter = "Origen|*.CSV";

// Strips blanks only, not tabs, from both ends; a text of nothing but blanks becomes empty. The
// imports turn control characters into blanks beforehand, so stray tabs at the ends go too.
std::string trim(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && s[b] == ' ') ++b;
  while (e > b && s[e - 1] == ' ') --e;
  return std::string(s.substr(b, e - b));
}

std::string num(std::int64_t v) { return std::to_string(v); }

// The program makes "Data" under the working folder current for its dialogs; nothing changes the
// process's folder, so this only checks that the folder is there.
bool dataFolderExists() {
  // The word struct is needed here because stat is also the name of the function called below.
  struct stat st {};
  // A plain file called Data does not count: the path must exist and be a directory.
  return ::stat(mapPath(kDataFolder).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Day first with a four-digit year, so 5 March 2024 gives 05/03/2024, which OBTEN_FECHA can read
// back. A zero or negative date gives an empty text.
std::string dateText(Date d) {
  if (d <= 0) return {};
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", DAY(d), MONTH(d), YEAR(d));
  return buf;
}

// ---- the columns ---------------------------------------------------------------------------

enum Col {
  C_EMPLEADO,
  C_NOMBRE,
  C_PATERNO,
  C_MATERNO,
  C_EMPRESA,
  C_DEPARTAMENTO,
  C_NOMBRES,
  C_PUESTO,
  C_SEXO,
  C_RFC,
  C_FECALTA,
  C_IMSS,
  C_CURP,
  C_NOMBRECORTO,
  C_NUMEMP,
  C_FOTO,
  C_CORREO,
  C_SUELDO_PORHORA,
  C_COUNT
};

// Header names are searched for as plain text in this list, so order matters: NOMBRE stands before
// NOMBRES and NOMBRECORTO, and its first match is therefore its own, at 10. Any change to the
// words shifts the positions in kPos.
const char* const kCampos =
    "EMPLEADO NOMBRE PATERNO MATERNO EMPRESA DEPARTAMENTO NOMBRES PUESTO SEXO RFC FECALTA IMSS CURP "
    "NOMBRECORTO NUMEMP FOTO CORREO SUELDO_PORHORA";
// The same list without its last name. The first 17 names keep their places, so kPos serves both
// lists.
const char* const kCamposMovimientos =
    "EMPLEADO NOMBRE PATERNO MATERNO EMPRESA DEPARTAMENTO NOMBRES PUESTO SEXO RFC FECALTA IMSS CURP "
    "NOMBRECORTO NUMEMP FOTO CORREO";
// Where each name begins in the list text.
const std::size_t kPos[C_COUNT] = {1, 10, 17, 25, 33, 41, 54, 62, 69, 74, 78, 86, 91, 96, 108, 115, 120, 127};

struct ColumnLog {
  Col col;
  const char* label;
};
const ColumnLog kColumnLog[] = {
    {C_EMPLEADO, "P:Empleado     = "},
    {C_NOMBRE, "P:Nombre       = "},
    {C_DEPARTAMENTO, "P:Departamento = "},
    {C_PATERNO, "P:PATERNO      = "},
    {C_MATERNO, "P:MATERNO      = "},
    {C_NOMBRES, "P:NOMBRES      = "},
    {C_EMPRESA, "P:EMPRESA      = "},
    {C_PUESTO, "P:Puesto       = "},
    {C_SEXO, "P:Sexo         = "},
    {C_FECALTA, "P:FecAlta      = "},
    {C_CURP, "P:CURP         = "},
    {C_RFC, "P:RFC          = "},
    {C_IMSS, "P:IMSS         = "},
    {C_NOMBRECORTO, "P:NombreCorto  = "},
    {C_NUMEMP, "P:NumEmp       = "},
    {C_FOTO, "P:Foto         = "},
    {C_CORREO, "P:Correo       = "},
};

}  // namespace

// ---- the small functions -------------------------------------------------------------------

std::string SOLOLETRASYNUMEROS(std::string_view CADENA) {
  std::string out;
  // Raising the case first lets small letters through the filter. Blanks, punctuation and accented
  // letters are dropped, so "05/03/2024" becomes "05032024".
  for (char c : upper(CADENA))
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) out += c;
  return out;
}

std::string RFCYCURP(std::string_view CADENA) { return SOLOLETRASYNUMEROS(CADENA); }

std::string APELLIDONOMBRE(std::string_view NOMBRECOMPLETO) {
  // Upper case, except the accented vowels and the n with tilde: the copy below replaces those.
  std::string t;
  for (char c : trim(NOMBRECOMPLETO)) {
    switch (static_cast<unsigned char>(c)) {
      case 0xE1:
      case 0xE9:
      case 0xED:
      case 0xF3:
      case 0xFA:
      case 0xF1: t += c; break;
      default: t += upper1252(c);
    }
  }
  std::string s;
  for (char c : t) {
    if (s.size() >= 72) break;
    switch (static_cast<unsigned char>(c)) {
      case 0xE1: s += 'A'; continue;
      case 0xE9: s += 'E'; continue;
      case 0xED: s += 'I'; continue;
      case 0xF3: s += 'O'; continue;
      case 0xFA: s += 'U'; continue;
      case 0xF1: s += '\xD1'; continue;  // raw bytes: one Windows-1252 byte, by its code
      default: break;
    }
    if (c >= '0' && c <= '9') continue;
    if (c == ' ' && !s.empty() && s.back() == ' ') continue;
    s += c;
  }
  // Words 1, 3, 5 ... ; the walk ends where what is left begins with a blank.
  std::string out;
  std::string_view rest(s);
  for (int word = 1; !rest.empty() && rest.front() != ' '; ++word) {
    std::size_t blank = rest.find(' ');
    std::string_view w = rest.substr(0, blank);
    rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
    if (word % 2 == 1) {
      if (!out.empty()) out += ' ';
      out += w;
    }
  }
  return trim(out);
}

// The length of the text, once reduced to letters and digits, picks the layout: 8 for ddmmyyyy, 6
// for ddmmyy, 13 or more for a date in words. FORMATO only appears in the log and does not steer
// the reading. The result 0 means no date.
Date OBTEN_FECHA(std::string_view FECHA, std::string_view FORMATO) {
  std::string t = SOLOLETRASYNUMEROS(FECHA).substr(0, 29);
  const std::size_t n = t.size();
  if (n == 8 && FORMATO == "dd/mm/aa")
    W("ObtenFecha", "",
      "Fecha = " + trim(FECHA) + " Formato = " + std::string(FORMATO) + " Len# = " + num(static_cast<long>(n)) +
          " Nota se recibio formato dd/mm/aa y parece ser dd/mm/aaaa",
      0);
  // Gives -1 for an empty part or one with a non-digit, which the final check turns into no date.
  // The start must not lie past the end of the text, because substr would throw.
  auto digits = [&](std::size_t from, std::size_t len) -> int {
    std::string part = t.substr(from, len);
    for (char c : part)
      if (c < '0' || c > '9') return -1;
    return part.empty() ? -1 : static_cast<int>(toInt(part));
  };
  int day = -1, month = -1, year = -1;
  if (n == 8) {
    day = digits(0, 2), month = digits(2, 2), year = digits(4, 4);
  } else if (n == 6) {
    day = digits(0, 2), month = digits(2, 2), year = digits(4, 2);
    // Two-digit years: 00-49 are this century, 50-99 the last one.
    if (year >= 0) year += year < 50 ? 2000 : 1900;
  } else if (n >= 13) {
    // "5 de marzo de 2024" arrives as "5DEMARZODE2024". The first DE is at 1, so the day is 5; the
    // month text is MAR, found at 8, and 8 / 4 + 1 gives 3; the year starts at 1 + 2 + 5 + 2 = 10.
    std::size_t de = t.find("DE");
    if (de != std::string::npos) {
      day = digits(0, de);
      std::string after = t.substr(de + 2);
      std::size_t de2 = after.find("DE");
      std::string mes = after.substr(0, de2).substr(0, 3);
      std::size_t at = mes.size() == 3 ? std::string("ENE FEB MAR ABR MAY JUN JUL AGO SEP OCT NOV DIC").find(mes)
                                       : std::string::npos;
      // Each month takes four places in the list, three letters and a blank, hence the division. A
      // name that is not found counts as January.
      month = at == std::string::npos || at % 4 != 0 ? 1 : static_cast<int>(at / 4) + 1;
      // Needs four characters after the second DE. Otherwise the year stays -1 and the function
      // returns 0.
      if (de2 != std::string::npos && after.size() >= de2 + 2 + 4) year = digits(de + 2 + de2 + 2, 4);
    }
  } else {
    // Reached for lengths 0 to 5, 7 and 9 to 12, an empty field included.
    W("ObtenFecha", "", "Formato de Fecha desconocido, no se procesa Formato = " + std::string(FORMATO), 0);
    return 0;
  }
  // Day, month and year that name no real day give no date (not a day rolled into the next month).
  if (day < 0 || month < 0 || year < 0 || !validDate(month, day, year)) return 0;
  // The month comes first in this call, unlike the day-first order of the text.
  return DATE(month, day, year);
}

namespace {

bool separator(char c) { return c == ';' || c == ','; }

// The separator of what is left from `from`: ";" when it holds one outside a quoted value, else
// ",". A quote opens a value only at the beginning of a field.
char separatorAhead(std::string_view line, std::size_t from) {
  bool quoted = false, fieldStart = true;
  for (std::size_t i = from; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      if (c == '"') {
        if (i + 1 < line.size() && line[i + 1] == '"') ++i;
        else quoted = false;
      }
      continue;
    }
    if (c == '"' && fieldStart) quoted = true;
    if (c == ';') return ';';
    fieldStart = separator(c);
  }
  return ',';
}

}  // namespace

CsvLine DESGLOSALINEA(std::string_view line) {
  CsvLine out;
  const std::size_t n = line.size();
  std::size_t at = 0;  // where what is left begins
  for (int i = 0; i < CsvLine::FIELDS; ++i) {
    const char sep = separatorAhead(line, at);
    std::string f;
    std::size_t end = std::string_view::npos;  // the separator that ends the field
    if (at < n && line[at] == '"') {
      // A quoted value: up to the quote followed (after blanks) by the separator or the end of
      // the line; a doubled quote is one quote, any other quote is an ordinary character.
      bool closed = false;
      std::size_t q = at + 1;
      for (; q < n; ++q) {
        if (line[q] != '"') {
          f += line[q];
          continue;
        }
        std::size_t after = q + 1;
        while (after < n && line[after] == ' ') ++after;
        if (after == n || line[after] == sep) {
          closed = true;
          end = after == n ? std::string_view::npos : after;
          break;
        }
        if (q + 1 < n && line[q + 1] == '"') ++q;
        f += '"';
      }
      if (!closed) out.unbalanced = true;
      f = trim(f);
    } else {
      const std::size_t p = line.find(sep, at);
      f = std::string(line.substr(at, p == std::string_view::npos ? std::string_view::npos : p - at));
      end = p;
    }
    out.field[static_cast<std::size_t>(i)] = std::move(f);
    if (end == std::string_view::npos) {
      out.lastField = i + 1;
      return out;
    }
    at = end + 1;
    if (at >= n) {
      out.lastField = i + 2;
      return out;
    }
  }
  out.lastField = CsvLine::FIELDS + 1;
  return out;
}

namespace {

// ---- the export ----------------------------------------------------------------------------

// EMPLEADO in record order, through the use counter.
class EmployeesInFileOrder : public ProcessSource {
 public:
  std::string name() const override { return files::EMPLEADO.name(); }
  // The total is in bytes, and next reports the record size in bytes, so the two can be compared.
  std::int64_t total() override { return files::BYTES(files::EMPLEADO); }
  bool start() override {
    // No key is given, which makes the pass follow record order.
    files::SET(files::EMPLEADO);
    return ERRORCODE() == NoError;
  }
  int next(std::int64_t* size) override {
    // Reads the record into EMP, from which exportLine then takes its values. The error code
    // returned below also signals the end of the file.
    files::NEXT(files::EMPLEADO);
    *size = static_cast<std::int64_t>(files::EMPLEADO.decl().recordSize());
    return ERRORCODE();
  }
  void send(std::string_view option) override { files::SEND(files::EMPLEADO, option); }
};

// A quote inside a value is doubled, so that the value reads back whole.
std::string quoted(std::string_view v) {
  std::string q = "\"";
  for (char c : v) {
    if (c == '"') q += '"';
    q += c;
  }
  return q + "\"";
}

std::string exportLine() {
  const std::string values[] = {
      EMP.EMP.value().str(),
      CLIP(EMP.NOMBRES.str()) + " " + CLIP(EMP.NOMAPELLIDOPATERNO.str()) + " " + CLIP(EMP.NOMAPELLIDOMATERNO.str()),
      trim(EMP.NOMBRE_CORTO.str()),
      trim(EMP.NOMBRES.str()),
      trim(EMP.NOMAPELLIDOPATERNO.str()),
      trim(EMP.NOMAPELLIDOMATERNO.str()),
      trim(EMP.SEXO.str()),
      trim(EMP.RFC()),
      trim(EMP.IMSS.str()),
      trim(EMP.CURP.str()),
      dateText(EMP.FECALTA),
      num(EMP.EMPRESA),
      trim(EMP.DEPTO.str()),
      trim(EMP.PUESTO.str()),
      trim(EMP.NUMEMP.str()),
      trim(EMP.FOTO.str()),
      trim(EMP.CORREO_ELECTRONICO.str()),
      EMP.SUELDO_PORHORA.value().str(),
  };
  std::string line;
  for (const std::string& v : values) {
    if (!line.empty()) line += ';';
    line += quoted(v);
  }
  return line;
}

}  // namespace

void EXPORTAEMPLEADOS() {
  files::AsciiFile csv("", CSV_EXPORT_LINE_SIZE);
  EmployeesInFileOrder source;
  bool writeFailed = false;

  ProcessMember m;
  m.title = "Processing Records";
  m.source = &source;
  m.prepare = [&](ProcessRun&) {
    W(" ", " ", " ", 0);
    W(kExporta, "Inicia", " ", 0);
    if (!dataFolderExists()) {
      W(kExporta, "Inicia", "No existe el directorio de Data en: " + workingFolder(), 1);
      W(kExporta, "Inicia", "Se cancela el proceso", 0);
      return false;
    }
    GLO.NAME = kDefaultName;
    FileRequest req;
    req.title = "Elija el archivo donde se Exportará la información de Empleados"_t;
    req.folder = kDataFolder;
    req.filter = kFilter;
    req.name = kDefaultName;
    req.save = true;
    std::string chosen;
    if (!FILEDIALOG(req, chosen)) {
      GLO.STATUS = "SALIR";
      W(kExporta, "Inicia", "No se eligio archivo a procesar", 0);
      return false;
    }
    GLO.NAME = chosen;
    csv.setName(chosen);
    bool ok = true;
    if (fileExists(chosen)) ok = csv.remove();
    if (ok) ok = csv.create();
    if (ok) ok = csv.open(files::Exclusive);
    if (!ok) {
      MESSAGE("Error a al abrir EMPLEADO.CSV " + ERROR());
      MESSAGE("No continua el proceso. se detiene");
      GLO.STATUS = "SALIR";
      return false;
    }
    csv.append(
        "\"Empleado\";\"Nombre\";\"NombreCorto\";\"Nombres\";\"Paterno\";\"Materno\";\"Sexo\";\"RFC\";\"IMSS\";"
        "\"CURP\";\"FecAlta\";\"Empresa\";\"Departamento\";\"Puesto\";\"NumEmp\";\"Foto\";\"Correo\";"
        "\"Sueldo_PorHora\"");
    return true;
  };
  m.openFiles = [](ProcessRun&) { USEFILE(files::EMPLEADO, EMPLEADO_USED); };
  m.takeRecord = [&](ProcessRun&) {
    if (csv.append(exportLine()) || writeFailed) return;
    // A full disk or a lost folder: said once, and the file is known to be incomplete.
    writeFailed = true;
    W(kExporta, "Exporta", "Error al escribir en EMPLEADO.CSV " + ERROR(), 2);
  };
  m.closeFiles = [](ProcessRun&) { RELEASEFILE(files::EMPLEADO, EMPLEADO_USED); };
  m.closing = [&](ProcessRun&) {
    csv.close();
    W(kExporta, "Termina", " ", 0);
    W(" ", " ", " ", 0);
  };
  PROCESS(m);
}

// ---- the imports ---------------------------------------------------------------------------

namespace {

// How an import reads its file: as UTF-8 when all of it is valid UTF-8 and some of it is not
// ASCII (with or without a byte-order mark), else as Windows-1252.
bool readsAsUtf8(const std::string& posixPath) {
  std::FILE* f = std::fopen(posixPath.c_str(), "rb");
  if (!f) return false;
  unsigned char buf[1 << 16];
  int need = 0;  // continuation bytes still due
  bool nonAscii = false, valid = true;
  std::size_t n;
  while (valid && (n = std::fread(buf, 1, sizeof buf, f)) > 0) {
    for (std::size_t i = 0; i < n; ++i) {
      const unsigned char b = buf[i];
      if (need) {
        if ((b & 0xC0) != 0x80) {
          valid = false;
          break;
        }
        --need;
      } else if (b >= 0x80) {
        nonAscii = true;
        if (b >= 0xC2 && b <= 0xDF) need = 1;
        else if (b >= 0xE0 && b <= 0xEF) need = 2;
        else if (b >= 0xF0 && b <= 0xF4) need = 3;
        else {
          valid = false;
          break;
        }
      }
    }
  }
  std::fclose(f);
  return valid && need == 0 && nonAscii;
}

// One run of an import: the settings, the columns of the header, the counters.
class Import : public ProcessSource {
 public:
  // With movimientos true, only the EMPLEADO column is mapped and no other field is copied from
  // the line.
  explicit Import(bool movimientos) : movimientos_(movimientos) {}

  std::string name() const override { return csv_.name(); }
  std::int64_t total() override { return csv_.bytes(); }
  bool start() override { return true; }
  // The next line: a line end is LF, CR LF or a CR alone.
  int next(std::int64_t* size) override {
    if (heldPos_ == std::string::npos) {
      if (!csv_.next(raw_)) return ERRORCODE();
      const std::size_t cr = raw_.find('\r');
      if (cr == std::string::npos) {
        overlong_ = csv_.cut();
        text_.swap(raw_);
        *size = csv_.recordBytes();
        return NoError;
      }
      if (csv_.cut()) {
        // The lines of a file that ends them with CR alone, read on from the last whole one.
        const std::size_t last = raw_.rfind('\r');
        csv_.reset(csv_.position() + static_cast<std::int64_t>(last) + 1);
        raw_.resize(last + 1);
      }
      held_.swap(raw_);
      heldPos_ = 0;
    }
    const std::size_t cr = held_.find('\r', heldPos_);
    text_.assign(held_, heldPos_, cr == std::string::npos ? std::string::npos : cr - heldPos_);
    overlong_ = false;
    *size = static_cast<std::int64_t>(text_.size()) + 1;
    heldPos_ = cr == std::string::npos || cr + 1 >= held_.size() ? std::string::npos : cr + 1;
    return NoError;
  }

  void run();

 private:
  bool openFiles();
  void procedureReturn();
  void conCadaRegistro();
  void checaEncabezado(const CsvLine& l);
  void asignaCampos(bool onFile);
  bool employeeNumber(Dec& out);
  void refuse(const std::string& why);
  void unreadable(const char* what, const std::string& text, bool kept);

  // The field of a column on the current line; empty when the column is absent.
  bool has(Col c) const { return col_[c] != 0 && col_[c] <= line_.lastField; }
  std::string F(Col c) const { return has(c) ? line_.field[static_cast<std::size_t>(col_[c] - 1)] : std::string(); }
  bool number(Col c, std::string_view largest, int places, bool whole, Dec& out);
  bool replaces(std::string_view stored) const;
  std::string lineName() const;

  const bool movimientos_;
  files::AsciiFile csv_{"", CSV_LINE_SIZE};
  bool empOpened_ = false;
  bool reading_ = false;     // the file was opened and its lines are read
  ErrorState empOpenError_;  // why EMPLEADO could not be opened: every write then fails with it
  std::string graba_, formato_;
  int col_[C_COUNT] = {};
  long CE = 0, CE_UPDATED = 0, CE_NO_UPDATED = 0, CNE = 0, CNE_ADDED = 0, CNE_NO_ADDED = 0;
  long NUMREGS = 0, REFUSED = 0;
  bool utf8_ = false;
  std::string raw_, held_, text_;
  std::size_t heldPos_ = std::string::npos;
  bool overlong_ = false;
  CsvLine line_;
};

void Import::run() {
  ProcessMember m;
  m.title = "Procesa archivo de empleado.csv";
  m.source = this;
  m.slice = 64 * 1024;
  m.prepare = [this](ProcessRun&) {
    W(" ", " ", " ", 0);
    W(kImporta, "Inicia", " ", 0);
    graba_ = GETINI("Parameters", "GrabaNoExistentes", "N", kIni);
    W(kImporta, "Inicia", "GrabaNoExistentes = " + graba_, 0);
    formato_ = GETINI("Parameters", "FormatoFechaImporta", "dd/mm/aa", kIni);
    W(kImporta, "Inicia", "FormatoFechaImporta = " + formato_, 0);
    return openFiles();
  };
  m.takeRecord = [this](ProcessRun&) { conCadaRegistro(); };
  m.closing = [this](ProcessRun&) { procedureReturn(); };
  PROCESS(m);
}

// OPENFILES, the import's own. false: the import ends here (the closing has run when it must).
bool Import::openFiles() {
  if (!dataFolderExists()) {
    MESSAGE("No existe el directorio de Data. " + mapPath(kDataFolder));
    return false;
  }
  GLO.NAME = kDefaultName;
  FileRequest req;
  req.title = "Elija el archivo a procesar";
  req.folder = kDataFolder;
  req.filter = kFilter;
  req.name = kDefaultName;
  std::string chosen;
  if (!FILEDIALOG(req, chosen)) {
    GLO.STATUS = "SALIR";
    W(kImporta, "OpenFiles", "No se eligio archivo a procesar", 0);
    procedureReturn();
    return false;
  }
  GLO.NAME = chosen;
  GLO.STATUS = "OK";
  csv_.setName(chosen);
  if (!csv_.open(files::Exclusive)) {
    const std::string error = ERROR();
    MESSAGE("Error a al abrir EMPLEADO.CSV " + error);
    MESSAGE("No continua el proceso. se detiene");
    GLO.STATUS = "SALIR";
    W(kImporta, "OpenFiles", error, 0);
    procedureReturn();
    return false;
  }
  reading_ = true;
  utf8_ = readsAsUtf8(mapPath(chosen));
  W(kImporta, "OpenFiles", "EMPLEADO.CSV = " + chosen, 0);
  if (utf8_) W(kImporta, "OpenFiles", "El archivo se lee como UTF-8", 0);
  files::OPEN(files::EMPLEADO, files::Exclusive);
  if (ERRORCODE() == NoError) {
    empOpened_ = true;
    // Written in batches, not one synced transaction per line; the closing commits the last.
    files::STREAM(files::EMPLEADO);
  } else {
    // Going on, every write fails and is logged; the file someone else holds is left alone.
    empOpenError_ = saveError();
    STOP("Error al abrir Empleado: " + ERROR());
  }
  return true;
}

// PROCEDURERETURN, the import's own: the counts, then the files.
void Import::procedureReturn() {
  // The last batch of writes; a disk that refuses it loses that batch, which the counts below
  // cannot know.
  if (empOpened_) {
    clearError();  // the end of the file read last is no failure of the commit
    files::FLUSH(files::EMPLEADO);
    if (ERRORCODE() != NoError)
      W(kImporta, "ProcedureReturn", "Error al grabar en Empleado, los ultimos cambios se perdieron: " + ERROR(), 2);
  }
  if (CE != 0)
    W(kImporta, "ProcedureReturn",
      "Existen = " + num(CE) + " ExistenActualizados = " + num(CE_UPDATED) + " ExistenNOActualizados = " +
          num(CE_NO_UPDATED) + " GrabaNoExistentes = " + graba_,
      2);
  if (CNE != 0)
    W(kImporta, "ProcedureReturn",
      "NoExisten = " + num(CNE) + " NoExistenAgregados = " + num(CNE_ADDED) + " NoExistenNOAAgregados = " +
          num(CNE_NO_ADDED) + " GrabaNoExistentes = " + graba_,
      2);
  if (REFUSED != 0)
    W(kImporta, "ProcedureReturn", "Lineas rechazadas, no se grabaron = " + num(REFUSED) + " (el log dice por que)",
      2);
  // An import that could use no line says so, and why.
  if (reading_ && CE == 0 && CNE == 0 && REFUSED == 0) {
    const char* why = NUMREGS == 0            ? "el archivo esta vacio"
                      : col_[C_EMPLEADO] == 0 ? "el encabezado no tiene la columna EMPLEADO"
                      : NUMREGS == 1          ? "el archivo no tiene lineas despues del encabezado"
                                              : "ninguna linea tiene empleado";
    W(kImporta, "ProcedureReturn", std::string("No se proceso ningun empleado: ") + why, 2);
  }
  reading_ = false;
  if (csv_.isOpen()) csv_.close();
  if (empOpened_) files::CLOSE(files::EMPLEADO);
  empOpened_ = false;
  W(kImporta, "Termina", " ", 0);
  W(" ", " ", " ", 0);
}

void Import::checaEncabezado(const CsvLine& l) {
  const std::string campos = movimientos_ ? kCamposMovimientos : kCampos;
  // The number of names in the list just chosen; header columns beyond it are not looked at.
  const int examined = movimientos_ ? 17 : 18;
  W(kImporta, "ChecaEncabezado", "Campos = " + campos, 0);
  for (int i = 1; i <= examined; ++i) {
    const std::string& f = l.field[static_cast<std::size_t>(i - 1)];
    // A blank heading is skipped but still uses up its number, so later columns keep their true
    // positions.
    if (trim(f).empty()) continue;
    const std::string x = UPPER(trim(f));
    const std::size_t pos = INSTRING(x, campos);
    if (pos == 0) {
      W(kImporta, "ChecaEncabezado", "Campo desconocido !!!. i# = " + num(i) + " XCampo = " + x, 2);
      continue;
    }
    // Only a hit at the start of a name counts. "PATERNO" is found at 17 and sets C_PATERNO,
    // whereas "PORHORA" is found at 134, inside a name, and sets nothing. If a heading occurs
    // twice, the later column wins.
    for (int c = 0; c < C_COUNT; ++c)
      if (kPos[c] == pos && (!movimientos_ || c == C_EMPLEADO)) col_[c] = i;
    W(kImporta, "ChecaEncabezado", "i# = " + num(i) + " pos# = " + num(static_cast<long>(pos)) + " XCampo = " + x, 0);
  }
  for (const ColumnLog& c : kColumnLog) {
    if (movimientos_ && c.col != C_EMPLEADO) continue;
    char buf[8];
    std::snprintf(buf, sizeof buf, "%3d", col_[c.col]);
    W(kImporta, "ChecaEncabezado", std::string(c.label) + buf, 0);
  }
}

void Import::refuse(const std::string& why) {
  ++REFUSED;
  W(kImporta, "ConCadaRegistro", "Linea rechazada, no se graba: " + why + ". Linea# = " + num(NUMREGS), 0);
}

void Import::unreadable(const char* what, const std::string& text, bool kept) {
  W(kImporta, "ConCadaRegistro",
    std::string("Valor que no se puede leer, ") + (kept ? "se conserva el guardado: " : "queda vacio: ") + what +
        " = " + text + " Linea# = " + num(NUMREGS),
    0);
}

// The numeric value of a column: a blank field is 0; false (logged) for a field that is no
// number, a number its field cannot hold or, with `whole`, a number with a fraction.
bool Import::number(Col c, std::string_view largest, int places, bool whole, Dec& out) {
  const std::string t = trim(F(c));
  if (t.empty()) {
    out = Dec(0);
    return true;
  }
  bool ok = NUMERIC(t);
  Dec v;
  if (ok) {
    v = Dec::parse(t, &ok);
    const Dec limit = Dec::parse(largest);
    ok = ok && !(whole && v != v.round(0)) && v.round(places) <= limit && v.round(places) >= -limit;
  }
  if (!ok) return false;
  out = v.round(places);
  return true;
}

// The line's employee number; false when the line is refused for it.
bool Import::employeeNumber(Dec& out) {
  const std::string t = trim(F(C_EMPLEADO));
  if (!has(C_EMPLEADO) || t.empty()) {
    refuse("sin numero de empleado (EMPLEADO = 0)");
    return false;
  }
  if (!number(C_EMPLEADO, "999999999", 0, true, out)) {
    refuse("numero de empleado que no es un entero de hasta 9 cifras: EMPLEADO = " + t);
    return false;
  }
  if (out == Dec(0)) {
    refuse("numero de empleado 0");
    return false;
  }
  return true;
}

// An employee on file keeps a stored text unless the setting says otherwise or the stored value
// is blank or reads as a number.
bool Import::replaces(std::string_view stored) const {
  if (graba_ == "S") return true;
  // Only the first 19 characters are judged. With the setting at "N", a stored "VENTAS" stays,
  // while "123" or a blank gives way to the file.
  std::string s = trim(stored).substr(0, 19);
  return s.empty() || NUMERIC(s);
}

// A name for the log only: the full name if the line has one, otherwise its three parts joined,
// with absent parts left empty.
std::string Import::lineName() const {
  std::string nombre = trim(F(C_NOMBRE));
  if (!nombre.empty()) return nombre;
  return trim(F(C_NOMBRES)) + " " + trim(F(C_PATERNO)) + " " + trim(F(C_MATERNO));
}

void Import::asignaCampos(bool onFile) {
  if (has(C_NOMBRE)) EMP.NOMBRES = trim(F(C_NOMBRE));
  if (has(C_PATERNO)) EMP.NOMAPELLIDOPATERNO = trim(F(C_PATERNO));
  if (has(C_MATERNO)) EMP.NOMAPELLIDOMATERNO = F(C_MATERNO);
  if (has(C_NOMBRES)) EMP.NOMBRES = trim(F(C_NOMBRES));

  if (EMP.NOMBRE_CORTO.blank()) {
    std::string full = trim(F(C_NOMBRE));
    if (full.empty()) {
      full = F(C_NOMBRES);
      if (!trim(F(C_PATERNO)).empty()) full = CLIP(full) + " " + trim(F(C_PATERNO));
      if (!trim(F(C_MATERNO)).empty()) full = CLIP(full) + " " + trim(F(C_MATERNO));
    }
    EMP.NOMBRE_CORTO = APELLIDONOMBRE(full).substr(0, 20);
  } else if (!trim(F(C_NOMBRECORTO)).empty()) {
    EMP.NOMBRE_CORTO = trim(F(C_NOMBRECORTO));
  }

  // A number or date cell that cannot be read leaves the stored value; a blank one is empty.
  Dec v;
  if (has(C_EMPRESA)) {
    if (number(C_EMPRESA, "32767", 0, true, v)) EMP.EMPRESA = static_cast<SHORT>(v.toInt());
    else unreadable("EMPRESA", trim(F(C_EMPRESA)), onFile);
  }
  if (EMP.EMPRESA == 0) EMP.EMPRESA = 1;

  // Each remaining column into its field: always for a new employee, for one on file only where
  // the stored value may be replaced.
  auto take = [&](Col c, std::string_view stored) { return has(c) && (!onFile || replaces(stored)); };
  if (take(C_PUESTO, EMP.PUESTO.str())) EMP.PUESTO = trim(F(C_PUESTO));
  if (take(C_RFC, EMP.RFC())) {
    const std::string rfc = RFCYCURP(F(C_RFC)).substr(0, 13);
    EMP.RFCINICIALES = rfc.substr(0, 4);
    EMP.RFCFECHANACIMINETO = rfc.size() > 4 ? rfc.substr(4, 6) : std::string();
    EMP.RFCHOMOCLAVE = rfc.size() > 10 ? rfc.substr(10, 3) : std::string();
  }
  if (take(C_FECALTA, "0")) {
    const std::string t = trim(F(C_FECALTA));
    const Date d = t.empty() ? 0 : OBTEN_FECHA(t, formato_);
    if (t.empty() || d != 0) EMP.FECALTA = d;
    else unreadable("FECALTA", t, onFile);
  }
  if (take(C_SEXO, EMP.SEXO.str())) EMP.SEXO = trim(F(C_SEXO)).substr(0, 1);
  if (take(C_IMSS, EMP.IMSS.str())) EMP.IMSS = trim(F(C_IMSS));
  if (take(C_CURP, EMP.CURP.str())) EMP.CURP = trim(F(C_CURP));
  if (take(C_NUMEMP, EMP.NUMEMP.str())) EMP.NUMEMP = trim(F(C_NUMEMP));
  if (take(C_FOTO, EMP.FOTO.str())) EMP.FOTO = trim(F(C_FOTO));
  if (take(C_CORREO, EMP.CORREO_ELECTRONICO.str())) EMP.CORREO_ELECTRONICO = trim(F(C_CORREO));
  if (take(C_SUELDO_PORHORA, "0")) {
    if (number(C_SUELDO_PORHORA, "99999.99", 2, false, v)) EMP.SUELDO_PORHORA = v;
    else unreadable("SUELDO_PORHORA", trim(F(C_SUELDO_PORHORA)), onFile);
  }
}

void Import::conCadaRegistro() {
  ++NUMREGS;
  std::string text;
  text.swap(text_);
  // A byte-order mark is no part of the first column's name.
  if (NUMREGS == 1 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);  // raw bytes: a UTF-8 byte-order mark
  if (utf8_) text = fromUtf8(text);
  // Control characters (binary garbage, stray tabs) are no part of any value.
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == '\x7F') c = ' ';
  if (overlong_) {
    // Nothing of a line that could not be read whole is taken.
    if (NUMREGS == 1) line_ = CsvLine{};
    else refuse("linea de mas de " + num(static_cast<long>(CSV_LINE_SIZE)) + " caracteres");
    if (NUMREGS == 1) checaEncabezado(line_);
    return;
  }
  line_ = DESGLOSALINEA(text);

  if (NUMREGS == 1) {
    checaEncabezado(line_);
    return;
  }
  if (col_[C_EMPLEADO] == 0) return;
  if (trim(text).empty()) {
    W(kImporta, "ConCadaRegistro", "Linea vacia, no se procesa. Linea# = " + num(NUMREGS), 0);
    return;
  }
  if (line_.unbalanced) {
    refuse("comillas sin cerrar");
    return;
  }
  Dec numero;
  if (!employeeNumber(numero)) return;
  EMP = EMPLEADO_RECORD{};
  EMP.EMP = numero;
  const std::string numeroText = numero.str();

  bool onFile = false;
  if (empOpened_) {
    files::GET(files::EMPLEADO, EMP_KEYEMP);
    onFile = ERRORCODE() == NoError;
    if (!onFile) {
      EMP = EMPLEADO_RECORD{};
      EMP.EMP = numero;
    }
  }
  if (onFile) {
    ++CE;
    W(kImporta, "ConCadaRegistro", "Ya Existe EMP:EMP = " + numeroText + " EMP:Nombre = " + trim(EMP.NOMBRE()), 0);
    if (!movimientos_) asignaCampos(true);
    files::PUT(files::EMPLEADO);
    if (ERRORCODE() != NoError) {
      W(kImporta, "ConCadaRegistro", "Error al Actualizar en Empleado EMP:EMP = " + numeroText + " " + ERROR(), 0);
      ++CE_NO_UPDATED;
    } else {
      ++CE_UPDATED;
    }
    return;
  }
  ++CNE;
  W(kImporta, "ConCadaRegistro",
    "No existe EMP:EMP = " + numeroText + (movimientos_ ? std::string() : " " + lineName()), 0);
  if (graba_ != "S") {
    ++CNE_NO_ADDED;
    return;
  }
  if (!movimientos_) asignaCampos(false);
  if (empOpened_)
    files::ADD(files::EMPLEADO);
  else
    restoreError(empOpenError_);
  if (ERRORCODE() != NoError) {
    W(kImporta, "ConCadaRegistro", "Error al Agregar en Empleado EMP:EMP = " + numeroText + " " + ERROR(), 0);
    ++CNE_NO_ADDED;
  } else {
    ++CNE_ADDED;
  }
}

}  // namespace

// The full import: all 18 names are looked for and fields are copied into the record.
void IMPORTAEMPLEADOS() {
  Import imp(false);
  imp.run();
}

// Uses the same steps, but matches lines by employee number alone.
void IMPORTAMOVIMIENTOS() {
  Import imp(true);
  imp.run();
}

}  // namespace tq
