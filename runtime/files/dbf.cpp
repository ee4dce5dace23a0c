/*
 * Keeps dBASE tables through shapelib, behind typed columns and values. create writes a header
 * from the declared columns, open takes a share hold and accepts the file only if its columns
 * match, add renders a row into one fixed-width record, and get cuts such a record back into
 * values. shapelib reaches the disk through the hooks below, which open the path set in io.target
 * and note failures in the thread-local io; so create, open, close, add and get reset io first and
 * read it afterwards. A table is open while handle_ is set.
 */
#include "runtime/files/dbf.h"

#include <shapefil.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "runtime/core/error.h"
#include "runtime/files/disk.h"
#include "runtime/files/share.h"
#include "runtime/os/clock.h"
#include "runtime/os/path.h"

namespace tq::files {

namespace {

// ---- calendar: day numbers from 28 December 1800, day 4 being 1 January 1801 ----

constexpr long daysFromCivil(long y, unsigned m, unsigned d) {
  // Years are counted from 1 March, which puts the leap day at the end of the year; January and
  // February therefore belong to the year before.
  y -= m <= 2;
  const long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // March is month 0 and February month 11. For 1 January 1801, now in year 1800, doy is (153 * 10
  // + 2) / 5 = 306.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 719468 shifts the count so that 1 January 1970 is 0; 1 January 1801 gives 584388 + 73354 -
  // 719468 = -61726.
  return era * 146097 + static_cast<long>(doe) - 719468;
}
// Comes to -61730, so 1 January 1970 has day number 61730.
constexpr long kDayZero = daysFromCivil(1801, 1, 1) - 4;

void civilFromDays(long z, long& y, unsigned& m, unsigned& d) {
  z += 719468;
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes out the leap days passed so far before dividing by 365; the last term keeps day 146096,
  // the end of the block, in year 399 instead of 400.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<long>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y += m <= 2;
}

// ---- shapelib's file hooks ----
// shapelib builds the file name itself (it forces a ".dbf" of its own case and looks for a
// ".cpg" beside it). The hooks make it open exactly the mapped path, never a side file, and
// report write failures, which its own API would swallow.

struct IoState {
  std::string target;  // the path FOpen opens (set around DBFOpenLL / DBFCreateLL)
  bool failed = false;
  int err = 0;
  std::string message;  // the library's last complaint
};
// One per thread: the hooks get no pointer to the table, so this is where they and the calling
// operation meet. Two threads working on different tables do not mix their failures.
thread_local IoState io;

const SAHooks& defaultHooks() {
  static const SAHooks h = [] {
    SAHooks x;
    SASetupDefaultHooks(&x);
    return x;
  }();
  return h;
}

// Only s is folded, so tail must be given in lower case.
bool endsWithNoCase(std::string_view s, std::string_view tail) {
  if (s.size() < tail.size()) return false;
  for (std::size_t i = 0; i < tail.size(); ++i) {
    char a = s[s.size() - tail.size() + i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (a != tail[i]) return false;
  }
  return true;
}

// The name built by shapelib serves only for its ending; the file opened is io.target. Any other
// ending, or a call while no target is set, reads as a missing file and leaves io.err alone, so a
// refused side file is not taken for a failure.
SAFile hookOpen(const char* filename, const char* access) {
  if (!endsWithNoCase(filename, ".dbf") || io.target.empty()) {
    errno = ENOENT;
    return nullptr;
  }
  std::string mode = std::string(access) + "e";  // close-on-exec: outside programs never inherit it
  if (access[0] == 'w' && !precreate(io.target)) {
    io.err = errno;
    return nullptr;
  }
  SAFile f = defaultHooks().FOpen(io.target.c_str(), mode.c_str());
  if (f == nullptr) io.err = errno;
  return f;
}

// When diskAdmits grants fewer bytes than wanted, only those are written and the count is turned
// back into whole items: with size 100, nmemb 1 and room 60 the result is 60 / 100 = 0, which
// differs from nmemb and is noted as ENOSPC.
SAOffset hookWrite(void* p, SAOffset size, SAOffset nmemb, SAFile file) {
  std::size_t want = static_cast<std::size_t>(size * nmemb);
  std::size_t room = diskAdmits(want, io.target);
  SAOffset n = room == want ? defaultHooks().FWrite(p, size, nmemb, file)
                            : defaultHooks().FWrite(p, 1, static_cast<SAOffset>(room), file) / (size ? size : 1);
  if (room < want) errno = ENOSPC;
  if (n != nmemb) {
    io.failed = true;
    io.err = errno;
  }
  return n;
}

int hookFlush(SAFile file) {
  int r = defaultHooks().FFlush(file);
  if (r != 0) {
    io.failed = true;
    io.err = errno;
  }
  return r;
}

// DBFClose returns nothing, so a failure while closing can reach the caller only through io.
int hookClose(SAFile file) {
  int r = defaultHooks().FClose(file);
  if (r != 0) {
    io.failed = true;
    io.err = errno;
  }
  return r;
}

int hookRemove(const char*) { return 0; }  // shapelib never deletes a file of ours

void hookError(const char* message) { io.message = message ? message : ""; }

SAHooks* hooks() {
  static SAHooks h = [] {
    SAHooks x = defaultHooks();
    x.FOpen = hookOpen;
    x.FWrite = hookWrite;
    x.FFlush = hookFlush;
    x.FClose = hookClose;
    x.Remove = hookRemove;
    x.Error = hookError;
    return x;
  }();
  return &h;
}

// Called without a target it also makes hookOpen refuse to open anything until the next open or
// create.
void resetIo(std::string target = {}) {
  io.target = std::move(target);
  io.failed = false;
  io.err = 0;
  io.message.clear();
}

// The error for a failed system call on the table's file.
void setErrnoError(int err, bool creating) {
  switch (err) {
    case ENOENT: setError(creating ? PathNotFoundErr : FileNotFoundErr); break;
    case ENOTDIR: setError(PathNotFoundErr); break;
    case EACCES:
    case EPERM:
    case EROFS: setError(AccessDeniedErr, causeOfErrno(err)); break;
    default: setDriverError(err ? std::strerror(err) : "DBF file error", std::to_string(err), causeOfErrno(err));
  }
}

// Must run before resetIo, which clears both the code and the message it reads. The system's error
// goes before the library's complaint.
void setIoFailure(std::string_view what) {
  std::string text(what);
  if (io.err) text += std::string(": ") + std::strerror(io.err);
  else if (!io.message.empty()) text += ": " + io.message;
  setDriverError(text, std::to_string(io.err), causeOfErrno(io.err));
}

bool validName(const std::string& n) {
  if (n.empty() || n.size() > XBASE_FLDNAME_LEN_WRITE) return false;
  for (char c : n)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'))
      return false;
  return true;
}

bool sameNameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

// Why a declaration cannot be a table ("" when it can).
std::string declarationFault(const std::vector<DbfColumn>& cols) {
  if (cols.empty()) return "a table needs at least one column";
  long length = 1;  // the deletion flag
  for (std::size_t i = 0; i < cols.size(); ++i) {
    const DbfColumn& c = cols[i];
    if (!validName(c.name)) return "invalid column name \"" + c.name + "\"";
    for (std::size_t j = 0; j < i; ++j)
      if (sameNameNoCase(cols[j].name, c.name)) return "column \"" + c.name + "\" declared twice";
    switch (c.kind) {
      case DbfKind::Character:
        if (c.width < 1 || c.width > 254 || c.decimals != 0) return "invalid width of column " + c.name;
        break;
      case DbfKind::Numeric:
        // Decimals need room for the point and one digit before it: width 6 allows up to 4
        // decimals, and width 2 none.
        if (c.width < 1 || c.width > 20 || c.decimals < 0 || (c.decimals > 0 && c.decimals > c.width - 2))
          return "invalid width of column " + c.name;
        break;
      case DbfKind::Date:
        if (c.width != 8 || c.decimals != 0) return "a date column is 8 wide: " + c.name;
        break;
      default: return "invalid kind of column " + c.name;
    }
    length += c.width;
  }
  if (length > 65535) return "record too long";
  return {};
}

// Renders one cell into exactly `c.width` bytes at `out`. False (with `fault`) when it cannot.
bool renderCell(const DbfColumn& c, const DbfValue& v, char* out, std::string& fault) {
  std::memset(out, ' ', static_cast<std::size_t>(c.width));
  // Text longer than the column is cut without a fault; only Numeric and Date cells refuse what
  // does not fit.
  auto putLeft = [&](std::string_view s) {
    std::size_t n = std::min(s.size(), static_cast<std::size_t>(c.width));
    std::memcpy(out, s.data(), n);
  };
  auto cstr = [](const std::string& s) {  // a zero byte ends the text, as in a CSTRING
    return std::string_view(s.data(), std::min(s.size(), std::strlen(s.c_str())));
  };
  auto shortest = [](double x) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, x);
    return std::string(buf, r.ptr);
  };

  switch (c.kind) {
    case DbfKind::Character:
      switch (v.kind()) {
        case DbfValue::Kind::Blank: return true;
        case DbfValue::Kind::Text: putLeft(cstr(v.text())); return true;
        case DbfValue::Kind::Number: putLeft(shortest(v.number())); return true;
        case DbfValue::Kind::Date: putLeft(dbfDateText(v.dateValue())); return true;
      }
      return true;

    case DbfKind::Numeric: {
      double x = 0;
      switch (v.kind()) {
        case DbfValue::Kind::Blank: return true;
        case DbfValue::Kind::Number:
        case DbfValue::Kind::Date: x = v.number(); break;
        case DbfValue::Kind::Text: {
          std::string_view t = cstr(v.text());
          while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
          while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
          // Text of blanks keeps x at 0 and is written as a zero, unlike a Blank value, which
          // leaves the cell blank.
          if (!t.empty()) {
            if (t.front() == '+') t.remove_prefix(1);
            auto r = std::from_chars(t.data(), t.data() + t.size(), x);
            if (r.ec != std::errc() || r.ptr != t.data() + t.size()) {
              fault = "not a number for column " + c.name;
              return false;
            }
          }
          break;
        }
      }
      // from_chars also reads "inf" and "nan", which have no digits to store.
      if (!std::isfinite(x)) {
        fault = "not a number for column " + c.name;
        return false;
      }
      char buf[400];
      int n = std::snprintf(buf, sizeof buf, "%*.*f", c.width, c.decimals, x);
      // "-0" and "-0.00" are zero.
      bool allZero = true;
      for (int i = 0; i < n; ++i)
        if (buf[i] >= '1' && buf[i] <= '9') allZero = false;
      // Done before the width check: -0.4 in a column 1 wide prints as "-0", two bytes, but fits
      // as "0".
      if (allZero) n = std::snprintf(buf, sizeof buf, "%*.*f", c.width, c.decimals, 0.0);
      // The printed length decides, so rounding counts: 999.996 with width 6 and 2 decimals prints
      // as "1000.00", 7 bytes, and is refused.
      if (n < 0 || n > c.width) {
        fault = "number too wide for column " + c.name;
        return false;
      }
      std::memcpy(out, buf, static_cast<std::size_t>(n));
      return true;
    }

    case DbfKind::Date: {
      switch (v.kind()) {
        case DbfValue::Kind::Blank: return true;
        case DbfValue::Kind::Number:
        case DbfValue::Kind::Date: {
          double x = v.number();
          if (x == 0) return true;
          // The range is checked before the cast, which is undefined for a double that no Date can
          // hold. A fraction is dropped; years past 9999 come back as empty text and fail on the
          // size.
          std::string t = x >= 1 && x <= 3000000 ? dbfDateText(static_cast<Date>(x)) : std::string();
          if (t.size() != 8) {
            fault = "invalid date for column " + c.name;
            return false;
          }
          putLeft(t);
          return true;
        }
        case DbfValue::Kind::Text: {
          std::string_view t = cstr(v.text());
          while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
          if (t.empty()) return true;
          if (dbfDateValue(t) == 0) {
            fault = "invalid date for column " + c.name;
            return false;
          }
          putLeft(t);
          return true;
        }
      }
      return true;
    }
  }
  return true;
}

// Only a dot in the last part of the path counts: "a.b\list" becomes "a.b\list.dbf", while
// "list.tmp" stays as it is. Both kinds of slash are accepted because mapPath has not run yet.
std::string withExtension(std::string programName) {
  std::size_t slash = programName.find_last_of("\\/");
  std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  if (programName.find('.', start) == std::string::npos) programName += ".dbf";
  return programName;
}

}  // namespace

// ---- dates ----

std::string dbfDateText(Date d) {
  if (d <= 0) return std::string();
  long y;
  unsigned m, dd;
  civilFromDays(static_cast<long>(d) + kDayZero, y, m, dd);
  if (y < 1 || y > 9999) return std::string();
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04ld%02u%02u", y, m, dd);
  return buf;
}

// Returns 0 for anything that is no date. The digit check comes before std::stoi, which throws on
// text it cannot read and would accept a sign or leading blanks.
Date dbfDateValue(std::string_view t) {
  if (t.size() != 8) return 0;
  for (char c : t)
    if (c < '0' || c > '9') return 0;
  int y = std::stoi(std::string(t.substr(0, 4)));
  int m = std::stoi(std::string(t.substr(4, 2)));
  int d = std::stoi(std::string(t.substr(6, 2)));
  static const int mdays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (y < 1801 || m < 1 || m > 12 || d < 1) return 0;
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  // February gets its 29th day only in leap years: 20240229 is accepted, 19000229 gives 0.
  if (d > mdays[m - 1] + (m == 2 && leap ? 1 : 0)) return 0;
  return static_cast<Date>(daysFromCivil(y, static_cast<unsigned>(m), static_cast<unsigned>(d)) - kDayZero);
}

// ---- the table ----

struct DbfTable::Handle {
  DBFHandle dbf = nullptr;
  std::unique_ptr<ShareLock> lock;
  bool writable = false;
  // The body closes the file before the members are destroyed, so the share hold is dropped only
  // after shapelib has written its last bytes.
  ~Handle() {
    if (dbf) DBFClose(dbf);
  }
};

DbfTable::DbfTable(std::string programName, std::vector<DbfColumn> columns)
    : name_(std::move(programName)), columns_(std::move(columns)) {}

// close sets or clears the error, so the state the program may still ask for is put back
// afterwards.
DbfTable::~DbfTable() {
  if (handle_) {
    ErrorState saved = saveError();
    close();
    restoreError(saved);
  }
}

void DbfTable::setName(std::string programName) { name_ = std::move(programName); }

std::string DbfTable::path() const { return mapPath(withExtension(name_)); }

bool DbfTable::create() {
  if (handle_) {
    setError(FileAlreadyOpenErr);
    return false;
  }
  if (std::string fault = declarationFault(columns_); !fault.empty()) {
    setDriverError("Invalid table declaration: " + fault, "DECL");
    return false;
  }
  const std::string p = path();
  // Held for the whole creation, so no other opener sees a half-written header.
  clearError();
  std::unique_ptr<ShareLock> lock = ShareLock::acquire(p, Exclusive);
  if (!lock) {
    // Keeps an error the share layer has set and supplies one only where it left none; the
    // clearError above makes that test meaningful.
    if (ERRORCODE() == NoError) setError(FileLockedErr);
    return false;
  }
  resetIo(p);
  DBFHandle h = DBFCreateLL(p.c_str(), "LDID/87", hooks());
  if (h == nullptr) {
    int err = io.err;
    resetIo();
    if (err) setErrnoError(err, true);
    else setDriverError("Cannot create the DBF table", "CREATE");
    return false;
  }
  bool ok = true;
  for (const DbfColumn& c : columns_) {
    int r = DBFAddNativeFieldType(h, c.name.c_str(), static_cast<char>(c.kind), c.width, c.decimals);
    if (r < 0) {
      ok = false;
      break;
    }
  }
  const Date today = TODAY();
  if (std::string t = dbfDateText(today); t.size() == 8) {
    int y = std::stoi(t.substr(0, 4)), m = std::stoi(t.substr(4, 2)), d = std::stoi(t.substr(6, 2));
    // shapelib takes the year counted from 1900, so 2024 is passed as 124; the clamp keeps it
    // within one byte.
    DBFSetLastModifiedDate(h, std::min(255, std::max(0, y - 1900)), m, d);
  }
  DBFClose(h);
  // Read after DBFClose, since the header and buffered bytes may go out only then. On failure the
  // partial file is deleted while the hold is still in place.
  const bool ioFailed = io.failed;
  if (!ok || ioFailed) {
    if (ioFailed) setIoFailure("Cannot write the DBF table");
    else setDriverError("Cannot add the columns: " + io.message, "FIELD");
    resetIo();
    ::unlink(p.c_str());
    return false;
  }
  resetIo();
  clearError();
  return true;
}

bool DbfTable::remove() {
  if (handle_) {
    setError(FileAlreadyOpenErr);
    return false;
  }
  const std::string p = path();
  struct stat st;
  if (::stat(p.c_str(), &st) != 0) {
    setErrnoError(errno, false);
    return false;
  }
  clearError();
  std::unique_ptr<ShareLock> lock = ShareLock::acquire(p, Exclusive);
  if (!lock) {
    if (ERRORCODE() == NoError) setError(FileLockedErr);
    return false;
  }
  if (::unlink(p.c_str()) != 0) {
    setErrnoError(errno, false);
    return false;
  }
  clearError();
  return true;
}

bool DbfTable::open(unsigned mode) {
  if (handle_) {
    setError(FileAlreadyOpenErr);
    return false;
  }
  const std::string p = path();
  struct stat st;
  if (::stat(p.c_str(), &st) != 0) {
    setErrnoError(errno, false);
    return false;
  }
  // Stays local until every check has passed: an early return destroys it, which closes the file
  // and releases the hold, and the table remains closed.
  auto h = std::make_unique<Handle>();
  clearError();
  h->lock = ShareLock::acquire(p, mode);
  if (!h->lock) {
    if (ERRORCODE() == NoError) setError(FileLockedErr);
    return false;
  }
  h->writable = (mode & 0x0F) != ReadOnly;
  resetIo(p);
  h->dbf = DBFOpenLL(p.c_str(), h->writable ? "rb+" : "rb", hooks());
  if (h->dbf == nullptr) {
    int err = io.err;
    std::string message = io.message;
    resetIo();
    if (err) setErrnoError(err, false);
    else setDriverError(message.empty() ? std::string("Not a DBF table") : message, "OPEN");
    return false;
  }
  resetIo();

  // The file must have the declared columns (a table other programs changed is not ours).
  bool same = DBFGetFieldCount(h->dbf) == static_cast<int>(columns_.size());
  for (int i = 0; same && i < static_cast<int>(columns_.size()); ++i) {
    char fname[XBASE_FLDNAME_LEN_READ + 1] = {};
    int width = 0, decimals = 0;
    DBFGetFieldInfo(h->dbf, i, fname, &width, &decimals);
    char native = DBFGetNativeFieldType(h->dbf, i);
    const DbfColumn& c = columns_[static_cast<std::size_t>(i)];
    bool kindOk = native == static_cast<char>(c.kind) || (c.kind == DbfKind::Numeric && native == 'F');
    // get cuts the raw record by the declared widths, so order, width and decimals have to agree,
    // not just the names.
    same = kindOk && sameNameNoCase(fname, c.name) && width == c.width &&
           (c.kind != DbfKind::Numeric || decimals == c.decimals);
  }
  if (!same) {
    setError(LayoutChangedErr);
    return false;  // the handle closes the file and drops the hold
  }
  handle_ = std::move(h);
  clearError();
  return true;
}

bool DbfTable::close() {
  if (!handle_) {
    setError(FileNotOpenErr);
    return false;
  }
  resetIo();
  if (handle_->writable) {
    if (std::string t = dbfDateText(TODAY()); t.size() == 8)
      DBFSetLastModifiedDate(handle_->dbf, std::min(255, std::max(0, std::stoi(t.substr(0, 4)) - 1900)),
                             std::stoi(t.substr(4, 2)), std::stoi(t.substr(6, 2)));
  }
  DBFClose(handle_->dbf);
  // Otherwise the Handle destructor would close it a second time.
  handle_->dbf = nullptr;
  handle_.reset();
  // The table is closed by now in either case; false means that some of the last writes failed.
  if (io.failed) {
    setIoFailure("Cannot write the DBF table");
    resetIo();
    return false;
  }
  clearError();
  return true;
}

bool DbfTable::add(const DbfRow& row) {
  if (!handle_) {
    setError(FileNotOpenErr);
    return false;
  }
  if (!handle_->writable) {
    setError(AccessDeniedErr);
    return false;
  }
  if (row.size() > columns_.size()) {
    setDriverError("More values than columns", "ROW");
    return false;
  }
  // The whole record is rendered first and written in one piece: a value that does not fit
  // fails the add and leaves no half row behind.
  std::string raw(1, ' ');  // not deleted
  std::string fault;
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    const DbfColumn& c = columns_[i];
    // With widths 10 and 8 the cells start at 1 and 11 and the record is 19 bytes. Columns beyond
    // the end of the row get a blank cell.
    std::size_t at = raw.size();
    raw.resize(at + static_cast<std::size_t>(c.width));
    static const DbfValue blank;
    if (!renderCell(c, i < row.size() ? row[i] : blank, raw.data() + at, fault)) {
      setDriverError(fault, "VALUE");
      return false;
    }
  }
  resetIo();
  // An index equal to the count makes shapelib append. It holds the current record in memory, so a
  // failure to write this row may show only in a later call or in close.
  const int index = DBFGetRecordCount(handle_->dbf);
  if (!DBFWriteTuple(handle_->dbf, index, raw.data()) || io.failed) {
    setIoFailure("Cannot add the row");
    resetIo();
    return false;
  }
  resetIo();
  clearError();
  return true;
}

int DbfTable::records() const { return handle_ ? DBFGetRecordCount(handle_->dbf) : 0; }

bool DbfTable::get(int index, DbfRow& row) const {
  if (!handle_) {
    setError(FileNotOpenErr);
    return false;
  }
  if (index < 0 || index >= DBFGetRecordCount(handle_->dbf)) {
    setError(RecordNotAvailableErr);
    return false;
  }
  resetIo();
  // Moving to another record can write out the one still in memory, so a read can fail on a write
  // as well.
  const char* raw = DBFReadTuple(handle_->dbf, index);
  if (raw == nullptr || io.failed) {
    setIoFailure("Cannot read the row");
    resetIo();
    return false;
  }
  row.clear();
  // Byte 0 is the deletion flag; the first cell follows it.
  std::size_t at = 1;
  for (const DbfColumn& c : columns_) {
    std::string_view cell(raw + at, static_cast<std::size_t>(c.width));
    at += static_cast<std::size_t>(c.width);
    std::string_view trimmed = cell;
    while (!trimmed.empty() && trimmed.back() == ' ') trimmed.remove_suffix(1);
    switch (c.kind) {
      case DbfKind::Character: row.emplace_back(trimmed); break;
      case DbfKind::Numeric: {
        while (!trimmed.empty() && trimmed.front() == ' ') trimmed.remove_prefix(1);
        // Blank cells read as 0, as does text that from_chars cannot parse.
        double x = 0;
        if (!trimmed.empty()) std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), x);
        row.emplace_back(x);
        break;
      }
      case DbfKind::Date: row.push_back(DbfValue::date(dbfDateValue(trimmed))); break;
    }
  }
  resetIo();
  clearError();
  return true;
}

}  // namespace tq::files
