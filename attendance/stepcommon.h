// What the steps of the attendance run share: their INI file, the open and close routines of
// the batch-step convention, reading an export line, storing the period.
#pragma once
#include <string>
#include <string_view>

#include "runtime/core/types.h"
#include "runtime/files/ascii.h"
#include "runtime/files/indexed.h"

namespace tq {

inline constexpr const char* INI_FILE = ".\\ortavel.ini";

std::string joinProgramName(std::string_view folder, std::string_view name);
std::string trimText(std::string_view s);
// A number right-aligned in three positions.
std::string right3(long n);
// A date in the machine's short date format (blank for no date).
std::string shortDate(Date d);

// The open routine of a data file: logs (PROCESO, "OpenFiles", label & name), opens it with all
// other access denied and puts it in streaming mode. On failure logs errorPrefix & name & " " &
// the error with a stop box, sets "BAD" and returns false.
bool openDataFile(files::File& f, std::string_view label, std::string_view errorPrefix);
// The close routine: rebuilds the keys, ends streaming mode and closes the file. With texts, logs
// (PROCESO, rutina, errorPrefix & error, 1) on failure or (PROCESO, rutina, okText, 0).
// Returns the error text ("" when all went well).
std::string closeDataFile(files::File& f, std::string_view rutina = {}, std::string_view errorPrefix = {},
                          std::string_view okText = {}, bool log = false);

// Opens an export for reading with all other access denied; only a regular file is read (a
// device or a folder would never end or never read), anything else fails with error 90.
bool openExport(files::AsciiFile& csv);

// The text of an export, Windows-1252 as the clock software writes it or UTF-8: a byte-order mark
// says UTF-8, otherwise the first line with accented letters decides (UTF-8 sequences or not).
// Each line read goes through `take`, which leaves it in the program's Windows-1252.
class ExportText {
 public:
  void take(std::string& line, bool first);

 private:
  enum { Unknown,
         Cp1252,
         Utf8 } kind_ = Unknown;
};

// A line of more bytes than this is no export line (the longest field list, quoted, fits well).
inline constexpr std::int64_t EXPORT_LINE_MOST = 4096;

// Reads the lines of an export opened with openExport, never more than EXPORT_LINE_MOST bytes a
// call, so that a pass's timer slice always ends and its Cancel is seen. A line longer than its
// record is cut there (the cut is logged with the line's number); a line longer than
// EXPORT_LINE_MOST is refused (logged and counted) and its bytes come back as pieces to skip.
class ExportReader {
 public:
  ExportReader(files::AsciiFile& csv, std::size_t recordLength) : csv_(csv), length_(recordLength) {}
  ~ExportReader();
  ExportReader(const ExportReader&) = delete;
  ExportReader& operator=(const ExportReader&) = delete;
  // 0 and the line (or a piece of a refused line: piece() is then true), 33 at the end of the
  // export, or the read's error code.
  int next(std::string& line, long lineNumber);
  // Reads line 1, the header, into `line`: lines becomes 1, or 0 for an empty export. False when
  // it could not be read.
  bool header(std::string& line, long& lines);
  bool piece() const { return piece_; }
  // The piece is the first of its refused line (the line counts once).
  bool firstPiece() const { return firstPiece_; }
  // The bytes the last call took, line end included.
  std::int64_t bytes() const { return bytes_; }

 private:
  files::AsciiFile& csv_;
  std::size_t length_;
  int fd_ = -1;
  std::string buf_;
  std::size_t pos_ = 0;
  std::int64_t offset_ = 0;  // of buf_[0] in the file
  bool skipping_ = false, piece_ = false, firstPiece_ = false;
  std::int64_t bytes_ = 0;
};

// Writes GLO:FECINI and GLO:FECFIN into every GENERALES record in one transaction, trying again
// within the standard lock time-out while another station holds the file. False when the period
// could not be stored: logged under PROG, shown in a stop box, GLO:STATUS "BAD".
bool storePeriod(const std::string& PROG);

// Failures met item by item (a line, a record) are logged one line each but shown once: one box
// per kind that says how many items it hit. POLEO shows them when the run ends; a step run on its
// own shows them when it ends.
void noteFailure(std::string_view kind, BYTE MUESTRA, std::string_view PROG, std::string_view RUTINA,
                 std::string_view MENSAJE);
void beginRunBoxes();
void endRunBoxes();
// A step's end: shows the noted boxes unless a run is under way.
void stepBoxes();

}  // namespace tq
