/*
 * Gives the import steps their shared text helpers and file routines. Errors from the data files
 * are logged under GLO.PROCESO, so a step sets that name before calling in. openDataFile and
 * closeDataFile form a pair around the pass, and storePeriod copies the period gathered in GLO to
 * GENERALES afterwards.
 */
#include "attendance/stepcommon.h"

#include "data/globals.h"
#include "data/dictionary.h"
#include "runtime/core/error.h"
#include "runtime/core/picture.h"
#include "runtime/os/path.h"
#include "shell/log.h"

namespace tq {


std::string joinProgramName(std::string_view folder, std::string_view name) {
  return joinProgramPath(folder, name);
}

// Strips blanks only; tabs and other white space stay. A text of blanks comes back empty.
std::string trimText(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return std::string(s);
}

// 7 becomes two blanks and "7"; a number of four or more digits is returned whole.
std::string right3(long n) {
  std::string s = std::to_string(n);
  if (s.size() < 3) s.insert(0, 3 - s.size(), ' ');
  return s;
}

std::string shortDate(Date d) { return FORMAT(Dec(d), "@D17"); }

bool openDataFile(files::File& f, std::string_view label, std::string_view errorPrefix) {
  std::string P = GLO.PROCESO.str();
  std::string name = f.name();
  W(P, "OpenFiles", std::string(label) + name, 0);
  OPEN(f, files::Exclusive);
  // On failure the file is not open, so the caller must not mark it for closing.
  if (ERRORCODE() != 0) {
    W(P, "OpenFiles", std::string(errorPrefix) + name + " " + ERROR(), 1);
    GLO.STATUS = "BAD";
    return false;
  }
  STREAM(f);
  return true;
}

std::string closeDataFile(files::File& f, std::string_view rutina, std::string_view errorPrefix,
                          std::string_view okText, bool log) {
  // Holds the first error only. All three calls run regardless, so a failed BUILD still leads to
  // CLOSE.
  std::string err;
  BUILD(f);
  if (ERRORCODE() != 0) err = ERROR();
  FLUSH(f);
  if (ERRORCODE() != 0 && err.empty()) err = ERROR();
  CLOSE(f);
  if (ERRORCODE() != 0 && err.empty()) err = ERROR();
  if (log) {
    std::string P = GLO.PROCESO.str();
    if (!err.empty())
      W(P, rutina, std::string(errorPrefix) + err, 1);
    else
      W(P, rutina, okText, 0);
  }
  return err;
}

int readExportLine(files::AsciiFile& csv, std::string& line, long lineNumber, std::size_t recordLength) {
  // A failed read without an error code is reported as the end of the input, so 0 always means
  // that line holds a record.
  if (!csv.next(line)) return ERRORCODE() != 0 ? ERRORCODE() : static_cast<int>(RecordNotAvailableErr);
  if (csv.cut())
    W(GLO.PROCESO.str(), "Lee Linea",
      "Linea " + std::to_string(lineNumber) + " de mas de " + std::to_string(recordLength) +
          " caracteres: se corta",
      0);
  return 0;
}

void storePeriod(const std::string& P) {
  OPEN(files::GENERALES, files::SharedRead);
  if (ERRORCODE() != 0) {
    W(P, "Termina", "Al Abrir Generales. Error = " + ERROR(), 0);
    return;
  }
  SET(files::GENERALES);
  if (ERRORCODE() != 0) {
    W(P, "Termina", "Al poner SET en Generales. Error = " + ERROR(), 0);
  } else {
    for (;;) {
      NEXT(files::GENERALES);
      // The end of the file also arrives as an error, so this is the normal way out of the loop
      // and is not logged.
      if (ERRORCODE() != 0) break;
      GEN.FECINI = GLO.FECINI;
      GEN.FECFIN = GLO.FECFIN;
      PUT(files::GENERALES);
      if (ERRORCODE() != 0) break;
    }
  }
  CLOSE(files::GENERALES);
}

}  // namespace tq
