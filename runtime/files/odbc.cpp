/*
 * Reads and writes the rows of a data source's table through the calling thread's record buffer,
 * over one ODBC connection per thread and data source name. Impl::build turns the record
 * declaration into columns, keys and orders; the operations turn buffer fields into Cells, Cells
 * into bound parameters, and fetched rows back into the buffer. A thread's Cursor keeps its place
 * in the sequence, a page of rows read ahead and the current row, which put() and del() need. The
 * open flag, the open serial and the generation counter are shared by the threads: a new serial
 * resets cursors, a new generation makes pages stale. open() must come before the row operations,
 * and a read or add() before put(), del() or position().
 */
#include "runtime/files/odbc.h"

#include <dlfcn.h>
#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include "runtime/core/datetime.h"
#include "runtime/core/error.h"
#include "runtime/core/text.h"

namespace tq::files {

namespace {

// ---- the environment and the thread's connections --------------------------------------------

// One environment for the process, never freed: connections of threads that end late (and the
// main thread's, at exit) still need it.
SQLHENV environment() {
  // The initialiser runs once, on the first call, and threads arriving meanwhile wait for it. A
  // failure is kept as well: the null handle is returned from then on, and connection() reports it
  // as an error.
  static SQLHENV env = [] {
    // The driver manager keeps what it read of the ini files in the installer library, which a
    // driver's unloading would otherwise unload too (taking the cache with it, unreachable).
    (void)::dlopen("libodbcinst.so.2", RTLD_NOW | RTLD_NODELETE);
    SQLHENV e = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &e))) return SQLHENV(SQL_NULL_HENV);
    // The ODBC version has to be declared before a connection handle is allocated from the
    // environment, or the driver manager refuses the allocation.
    SQLSetEnvAttr(e, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    return e;
  }();
  return env;
}

// A failed call's SQLSTATE, taken from its first diagnostic record, and the joined message text.
struct Diag {
  std::string state, text;
};

// Joins up to three diagnostic records, since a driver often splits its explanation. It must run
// before another call on the same handle, which would replace the records. A handle without
// records still gives a usable result: state HY000 and a general text.
Diag diagnose(SQLSMALLINT type, SQLHANDLE h) {
  Diag d;
  SQLCHAR state[6] = {0};
  SQLCHAR msg[1024];
  SQLINTEGER native = 0;
  SQLSMALLINT len = 0;
  for (SQLSMALLINT i = 1; i <= 3; ++i) {
    SQLRETURN rc = SQLGetDiagRec(type, h, i, state, &native, msg, sizeof msg, &len);
    if (!SQL_SUCCEEDED(rc)) break;
    if (i == 1) d.state = reinterpret_cast<char*>(state);
    if (!d.text.empty()) d.text += " ";
    // len is the full length of the message, which can be more than the buffer received, so it is
    // cut to the 1023 bytes that fit before the terminating zero.
    d.text += fromUtf8(std::string_view(reinterpret_cast<char*>(msg), std::min<std::size_t>(len, sizeof msg - 1)));
  }
  if (d.state.empty()) d.state = "HY000";
  if (d.text.empty()) d.text = "ODBC call failed";
  return d;
}

// A repeated key gets the program's own duplicate key error, so callers see the same code whether
// repeats() found it beforehand or the database refused the write. Other failures keep the
// driver's text and state.
void driverError(const Diag& d) {
  if (isUniqueViolation(d.state, d.text)) setError(DupKeyErr);
  else setDriverError(d.text, d.state);
}

// One thread's link to a data source, shared by the files of that thread that name the same
// source. Streaming and a transaction both need autocommit off; it may go back on only when
// manual() is false, that is when streams is 0 and transaction is false.
struct Connection {
  SQLHDBC dbc = SQL_NULL_HDBC;
  std::string quote;         // the identifier quote character ("" when the source has none)
  int streams = 0;           // files of this thread streaming on it
  bool transaction = false;  // between logout() and commit()/rollback()

  bool manual() const { return streams > 0 || transaction; }
};

// Under ODBC, switching autocommit on commits whatever is still pending. A caller that leaves
// manual mode therefore has to end the transaction first, above all when it is rolling back.
void setAutocommit(Connection& c, bool on) {
  SQLSetConnectAttr(c.dbc, SQL_ATTR_AUTOCOMMIT,
                    reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF)),
                    SQL_IS_UINTEGER);
}

// Ends the work pending on the whole connection, which covers the thread's writes to other tables
// of the same source too. On failure the driver's error is set, and callers must not clear it.
bool endTransaction(Connection& c, bool commit) {
  SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, c.dbc, commit ? SQL_COMMIT : SQL_ROLLBACK);
  if (!SQL_SUCCEEDED(rc)) {
    driverError(diagnose(SQL_HANDLE_DBC, c.dbc));
    return false;
  }
  return true;
}

enum class Kind : std::uint8_t { Text,
                                 Byte,
                                 Short,
                                 Long,
                                 Real,
                                 Decimal,
                                 Stamp };

// How one table column maps to the record buffer. A stamp can draw on two buffer fields, a date
// and a time, so it has two member offsets; hasDate and hasTime tell which of them count.
struct Column {
  std::string name;
  Kind kind = Kind::Text;
  std::size_t width = 0;  // text: the bytes the field holds
  bool cstring = false;
  int places = 0;           // decimal
  std::size_t member = 0;   // stamp: the date member (or the time member when there is no date)
  std::size_t member2 = 0;  // stamp: the time member
  bool hasDate = false, hasTime = false;
};

// A column's value: numbers in a (REAL in r), texts in s (Windows-1252, cut to the field, no
// trailing blanks), timestamps as day number a and time value b. NULL reads as zero or blank.
struct Cell {
  bool null = false;
  std::int64_t a = 0, b = 0;
  double r = 0;
  std::string s;
  // A timestamp's text as the data source holds it, when read: finds that very row again.
  std::string stored;
  // Compares values only. NULL equals zero or blank here, so put() does not write a zero over a
  // NULL the program left alone, and a timestamp whose stored text was merely rewritten does not
  // count as changed.
  bool same(const Cell& o) const { return a == o.a && b == o.b && r == o.r && s == o.s; }
};
using Row = std::vector<Cell>;

// A thread's place in one file. The sequence (order, seek, at, page) and the current row are
// separate: a get() changes the current row without moving the sequence, and a SET moves the
// sequence without dropping the current row. Rows of page before pagePos have been moved out and
// must not be looked at again.
struct Cursor {
  std::uint64_t openSerial = 0;
  int order = -1;  // -1 file order, else the key's index
  enum class Seek : std::uint8_t { Start,
                                   From,
                                   After } seek = Seek::Start;
  Row at;  // From: the values sought (a key's parts, or a whole order); After: the last row's order
  std::vector<Row> page;
  std::size_t pagePos = 0;
  int pageDir = 0;
  // The file's generation when the page was read. The page is used only while the two are equal,
  // so a write made through this file by another thread causes a fresh SELECT.
  std::uint64_t pageGen = 0;
  // Rows to ask for in the next SELECT. It starts at 8 and doubles up to 256, so reading a few
  // rows after a SET stays cheap and a long scan needs few statements.
  std::size_t pageSize = 8;
  bool haveCurrent = false;
  Row current;
  // watch() sets watchNext; the next successful read moves it into watched, which makes
  // stillAsRead() compare the whole row before a write.
  bool watchNext = false, watched = false;
  bool streaming = false;
  bool nothing = false;  // a position that could not be read: every read ends at once
};

// References into these maps stay valid while other entries are added, so the operations can hold
// a Connection pointer and a Cursor reference side by side. Erasing the entry ends that, as
// close() does with its cursor.
struct ThreadState {
  std::map<std::string, Connection> conns;
  std::map<const void*, Cursor> cursors;
  ~ThreadState() { finish(); }
  void finish() {
    for (auto& [dsn, c] : conns) {
      // An unfinished transaction is dropped, while a stream batch is kept. Either must be ended
      // before SQLDisconnect, which refuses a connection with a transaction in progress. When both
      // are open they are one database transaction, and the rollback wins.
      if (c.transaction) endTransaction(c, false);
      else if (c.streams > 0) endTransaction(c, true);
      SQLDisconnect(c.dbc);
      SQLFreeHandle(SQL_HANDLE_DBC, c.dbc);
    }
    conns.clear();
    cursors.clear();
  }
};
thread_local ThreadState TS;

// The thread's connection to `dsn`; nullptr with error 90 when it cannot be made (nothing is
// kept then, so the next call tries again).
Connection* connection(const std::string& dsn) {
  auto it = TS.conns.find(dsn);
  if (it != TS.conns.end()) return &it->second;
  SQLHENV env = environment();
  if (env == SQL_NULL_HENV) {
    setDriverError("The ODBC environment cannot be set up", "HY000");
    return nullptr;
  }
  Connection c;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &c.dbc))) {
    driverError(diagnose(SQL_HANDLE_ENV, env));
    return nullptr;
  }
  // The limit of 15 seconds has to be set before SQLConnect to apply to it; it keeps an
  // unreachable server from holding the thread for as long as the driver likes.
  SQLSetConnectAttr(c.dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(15)), 0);
  std::string name = toUtf8(dsn);
  SQLRETURN rc = SQLConnect(c.dbc, reinterpret_cast<SQLCHAR*>(name.data()), SQL_NTS,
                            reinterpret_cast<SQLCHAR*>(const_cast<char*>("")), 0,
                            reinterpret_cast<SQLCHAR*>(const_cast<char*>("")), 0);
  if (!SQL_SUCCEEDED(rc)) {
    // The diagnostics belong to the connection handle, so they are read before the handle is
    // freed.
    Diag d = diagnose(SQL_HANDLE_DBC, c.dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, c.dbc);
    setDriverError(d.text, d.state);
    return nullptr;
  }
  char q[8] = {0};
  SQLSMALLINT ql = 0;
  // A driver without identifier quoting answers with a single blank. That leaves quote empty, and
  // q() then writes names as they are.
  if (SQL_SUCCEEDED(SQLGetInfo(c.dbc, SQL_IDENTIFIER_QUOTE_CHAR, q, sizeof q, &ql)) && q[0] != ' ') c.quote = q;
  return &TS.conns.emplace(dsn, std::move(c)).first->second;
}

// A statement handle for one operation.
class Stmt {
 public:
  // A failed allocation leaves a null handle instead of setting an error; execute() turns it into
  // an error, and code that calls ODBC directly checks ok() first.
  explicit Stmt(Connection& c) {
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, c.dbc, &h_))) h_ = SQL_NULL_HSTMT;
  }
  ~Stmt() {
    if (h_ != SQL_NULL_HSTMT) SQLFreeHandle(SQL_HANDLE_STMT, h_);
  }
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;
  SQLHSTMT h() const { return h_; }
  bool ok() const { return h_ != SQL_NULL_HSTMT; }
  // Sets error 90 (or 40) from this statement's diagnostics; returns false.
  bool fail() const {
    driverError(diagnose(SQL_HANDLE_STMT, h_));
    return false;
  }

 private:
  SQLHSTMT h_ = SQL_NULL_HSTMT;
};

// A statement parameter and the storage it is bound to.
struct Param {
  Kind kind = Kind::Long;
  std::string text;
  SQLINTEGER l = 0;
  SQLSMALLINT sh = 0;
  double d = 0;
  SQL_TIMESTAMP_STRUCT ts{};
  SQLLEN ind = 0;
};

// The date the clock database gives a timestamp that only holds a time of day.
constexpr int kTimeOnlyYear = 1899, kTimeOnlyMonth = 12, kTimeOnlyDay = 30;

// Turns a cell into the value to bind. The cell's null flag is not looked at: an unset number is
// sent as 0 and an unset text as an empty one, while a timestamp with neither date nor time is
// sent as NULL.
Param paramOf(const Column& col, const Cell& c) {
  Param p;
  p.kind = col.kind;
  switch (col.kind) {
    case Kind::Text:
      p.text = toUtf8(c.s);
      p.ind = static_cast<SQLLEN>(p.text.size());
      break;
    case Kind::Byte:
    case Kind::Short: p.sh = static_cast<SQLSMALLINT>(c.a); break;
    case Kind::Long: p.l = static_cast<SQLINTEGER>(c.a); break;
    case Kind::Real:
    case Kind::Decimal: p.d = c.r; break;
    case Kind::Stamp: {
      if (c.a <= 0 && c.b <= 0) {
        p.ind = SQL_NULL_DATA;
        break;
      }
      if (c.a > 0) {
        Date d = static_cast<Date>(c.a);
        p.ts.year = static_cast<SQLSMALLINT>(YEAR(d));
        p.ts.month = static_cast<SQLUSMALLINT>(MONTH(d));
        p.ts.day = static_cast<SQLUSMALLINT>(DAY(d));
      } else {
        p.ts.year = kTimeOnlyYear, p.ts.month = kTimeOnlyMonth, p.ts.day = kTimeOnlyDay;
      }
      if (c.b > 0) {
        // Time values count hundredths of a second from 1, because 0 means no time. Midnight is 1;
        // a value of 51 gives u = 50, which is second 0 with a fraction of 50 x 10000000 =
        // 500000000 nanoseconds.
        std::int64_t u = (c.b - 1) % (24 * TIME_HOUR);
        p.ts.hour = static_cast<SQLUSMALLINT>(u / TIME_HOUR);
        p.ts.minute = static_cast<SQLUSMALLINT>(u / TIME_MINUTE % 60);
        p.ts.second = static_cast<SQLUSMALLINT>(u / TIME_SECOND % 60);
        p.ts.fraction = static_cast<SQLUINTEGER>(u % 100) * 10000000u;
      }
      break;
    }
  }
  return p;
}

Param textParam(std::string text) {
  Param p;
  p.kind = Kind::Text;
  p.text = std::move(text);
  p.ind = static_cast<SQLLEN>(p.text.size());
  return p;
}

// "yyyy-mm-dd hh:mm:ss" of a timestamp parameter's second, or of the second after it. Every text
// a data source may store for a moment of that second ("08:05:00", "08:05:00.000", "08:05:00.99")
// sorts from the first up to before the second, as every timestamp value does.
std::string secondText(const SQL_TIMESTAMP_STRUCT& ts, bool next) {
  int y = ts.year, m = ts.month, d = ts.day;
  // The second after 23:59:59 is 86399 + 1 = 86400, which rolls over to 00:00:00 of the next day.
  // The date goes through a day number so that ends of months and years come out right.
  int secs = ts.hour * 3600 + ts.minute * 60 + ts.second + (next ? 1 : 0);
  if (secs >= 24 * 3600) {
    secs -= 24 * 3600;
    Date after = DATE(m, d, y) + 1;
    y = YEAR(after), m = MONTH(after), d = DAY(after);
  }
  char b[40];
  std::snprintf(b, sizeof b, "%04d-%02d-%02d %02d:%02d:%02d", y, m, d, secs / 3600, secs / 60 % 60, secs % 60);
  return b;
}

// The texts a data source may store for a timestamp's value, shortest first: "ss", "ss.0",
// "ss.00", "ss.000" for a whole second; "ss.5", "ss.50", "ss.500" for half of one. The shortest
// sorts before every other form of the value and after every smaller value, the longest likewise
// the other way round.
std::vector<std::string> stampForms(const SQL_TIMESTAMP_STRUCT& ts) {
  std::string base = secondText(ts, false);
  // The fraction is in nanoseconds and the program's times in hundredths. 500000000 gives 50 and
  // so the forms .5, .50 and .500; 50000000 gives 5 and so .05 and .050, as dropping a zero there
  // would change the value.
  int h = static_cast<int>(ts.fraction / 10000000u % 100);
  char b[8];
  std::vector<std::string> out;
  if (h == 0) {
    for (const char* f : {"", ".0", ".00", ".000"}) out.push_back(base + f);
    return out;
  }
  if (h % 10 == 0) out.push_back(base + "." + std::to_string(h / 10));
  std::snprintf(b, sizeof b, ".%02d", h);
  out.push_back(base + b);
  out.push_back(base + b + "0");
  return out;
}

// An integer read from the data source must fit its field: a wrapped number is another number.
bool fits(Kind k, std::int64_t v) {
  switch (k) {
    case Kind::Byte: return v >= 0 && v <= 255;
    case Kind::Short: return v >= -32768 && v <= 32767;
    default: return v >= INT32_MIN && v <= INT32_MAX;
  }
}

// Binds ps[0] to the first question mark, ps[1] to the second and so on, so the code that builds
// the SQL has to add parameters in the order their marks appear in the text.
bool bindAll(Stmt& s, std::vector<Param>& ps) {
  for (std::size_t i = 0; i < ps.size(); ++i) {
    Param& p = ps[i];
    auto n = static_cast<SQLUSMALLINT>(i + 1);
    SQLRETURN rc = SQL_SUCCESS;
    switch (p.kind) {
      case Kind::Text:
        rc = SQLBindParameter(s.h(), n, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR,
                              std::max<SQLULEN>(1, p.text.size()), 0, const_cast<char*>(p.text.c_str()),
                              static_cast<SQLLEN>(p.text.size() + 1), &p.ind);
        break;
      case Kind::Byte:
      case Kind::Short:
        rc = SQLBindParameter(s.h(), n, SQL_PARAM_INPUT, SQL_C_SSHORT, SQL_SMALLINT, 0, 0, &p.sh, 0, nullptr);
        break;
      case Kind::Long:
        rc = SQLBindParameter(s.h(), n, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &p.l, 0, nullptr);
        break;
      case Kind::Real:
      case Kind::Decimal:
        rc = SQLBindParameter(s.h(), n, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 0, 0, &p.d, 0, nullptr);
        break;
      case Kind::Stamp:
        // 23 is the length of a timestamp text with three decimals, yyyy-mm-dd hh:mm:ss.fff, and 3
        // its number of decimals: enough for the hundredths the program keeps.
        rc = SQLBindParameter(s.h(), n, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 23, 3, &p.ts, 0,
                              &p.ind);
        break;
    }
    if (!SQL_SUCCEEDED(rc)) return s.fail();
  }
  return true;
}

// Prepares, binds and executes. SQL_NO_DATA (an UPDATE or DELETE that touched nothing) is success.
bool execute(Stmt& s, const std::string& sql, std::vector<Param>& ps) {
  if (!s.ok()) {
    setDriverError("No statement handle", "HY001");
    return false;
  }
  std::string text = toUtf8(sql);
  if (!SQL_SUCCEEDED(SQLPrepare(s.h(), reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS))) return s.fail();
  if (!bindAll(s, ps)) return false;
  SQLRETURN rc = SQLExecute(s.h());
  // Success here does not mean that a row was touched. put() and del() ask for the row count
  // afterwards to find out.
  if (rc == SQL_NO_DATA) return true;
  if (!SQL_SUCCEEDED(rc)) return s.fail();
  return true;
}

// Reads the text of a column of the fetched row (any length) into `out`; false on failure.
bool getText(Stmt& s, SQLUSMALLINT col, std::string& out, bool& null) {
  out.clear();
  null = false;
  char buf[4096];
  for (;;) {
    SQLLEN ind = 0;
    SQLRETURN rc = SQLGetData(s.h(), col, SQL_C_CHAR, buf, sizeof buf, &ind);
    if (rc == SQL_NO_DATA) break;
    if (!SQL_SUCCEEDED(rc)) return s.fail();
    if (ind == SQL_NULL_DATA) {
      null = true;
      break;
    }
    // A cut piece fills the buffer but for its terminating zero. A text of 5000 bytes first
    // reports 5000 and yields 4095 bytes, then reports the remaining 905 and ends with
    // SQL_SUCCESS. A text of exactly 4096 bytes is cut too, hence the >=.
    std::size_t got = (ind == SQL_NO_TOTAL || ind >= static_cast<SQLLEN>(sizeof buf)) ? sizeof buf - 1
                                                                                      : static_cast<std::size_t>(ind);
    out.append(buf, got);
    if (rc == SQL_SUCCESS) break;
  }
  return true;
}

std::string clipRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::int64_t pow10(int n) {
  std::int64_t p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

// The reverse of paramOf(): the date that stands for a bare time of day becomes 0, no date, and so
// does a date the program's calendar cannot hold.
Date dateOf(const SQL_TIMESTAMP_STRUCT& ts) {
  if (ts.year == kTimeOnlyYear && ts.month == kTimeOnlyMonth && ts.day == kTimeOnlyDay) return 0;
  if (!validDate(ts.month, ts.day, ts.year)) return 0;
  return DATE(ts.month, ts.day, ts.year);
}

// The 1 added at the end keeps midnight apart from no time: 00:00:00 gives 1, and half a second
// later gives 50 + 1 = 51, the value paramOf() started from.
Time timeOf(const SQL_TIMESTAMP_STRUCT& ts) {
  return static_cast<Time>(ts.hour % 24 * TIME_HOUR + ts.minute % 60 * TIME_MINUTE + ts.second % 60 * TIME_SECOND +
                           ts.fraction / 10000000u % 100 + 1);
}

// Position texts: "O" then each key column's value: n (null), i<int>;, s<date>,<time>;,
// r<digits>; or t<length>:<bytes>.
void putCell(std::string& out, const Column& col, const Cell& c) {
  switch (col.kind) {
    case Kind::Text:
      out += 't' + std::to_string(c.s.size()) + ':' + c.s;
      break;
    case Kind::Real:
    case Kind::Decimal: {
      char b[40];
      std::snprintf(b, sizeof b, "r%.17g;", c.r);
      out += b;
      break;
    }
    case Kind::Stamp: out += 's' + std::to_string(c.a) + ',' + std::to_string(c.b) + ';'; break;
    default: out += 'i' + std::to_string(c.a) + ';'; break;
  }
}

// Takes one cell off the front of `in` and fails when its tag does not suit the column, so a
// position made for another layout is refused and not misread. After a failure `in` may be partly
// consumed, and callers give up on the whole position.
bool takeCell(std::string_view& in, const Column& col, Cell& c) {
  c = Cell{};
  if (in.empty()) return false;
  char tag = in[0];
  in.remove_prefix(1);
  auto number = [&](char end, std::int64_t& v) {
    // The terminator must exist and have something before it. Text that is not a number, or one
    // too large for 64 bits, makes stoll throw, which counts as a bad position.
    std::size_t k = in.find(end);
    if (k == std::string_view::npos || k == 0) return false;
    try {
      v = std::stoll(std::string(in.substr(0, k)));
    } catch (...) {
      return false;
    }
    in.remove_prefix(k + 1);
    return true;
  };
  switch (tag) {
    case 't': {
      std::int64_t n = 0;
      if (!number(':', n) || n < 0 || static_cast<std::size_t>(n) > in.size()) return false;
      c.s = std::string(in.substr(0, static_cast<std::size_t>(n)));
      in.remove_prefix(static_cast<std::size_t>(n));
      return col.kind == Kind::Text;
    }
    case 'r': {
      std::size_t k = in.find(';');
      if (k == std::string_view::npos) return false;
      try {
        c.r = std::stod(std::string(in.substr(0, k)));
      } catch (...) {
        return false;
      }
      in.remove_prefix(k + 1);
      return col.kind == Kind::Real || col.kind == Kind::Decimal;
    }
    case 's': return number(',', c.a) && number(';', c.b) && col.kind == Kind::Stamp;
    case 'i': return number(';', c.a) && col.kind != Kind::Text && col.kind != Kind::Stamp;
    default: return false;
  }
}

}  // namespace

// ---- the table's layout -----------------------------------------------------------------------

struct OdbcFile::Impl {
  // Checks that the current row may still be written or deleted, and refreshes its stored
  // timestamp texts. put() and del() have to call it before they build a WHERE from the current
  // row.
  bool stillAsRead(Connection& cn, Cursor& c);
  OdbcFile& f;
  std::vector<Column> cols;
  std::vector<int> fieldCol;                // field index -> column (-1 none)
  std::vector<std::vector<int>> keyCols;    // per key, its columns
  std::vector<std::vector<int>> orderCols;  // per key, its columns then the primary key's
  std::vector<int> primary;                 // the columns that find one row
  std::vector<int> positionCols;            // every key column, in column order
  std::vector<int> storedCols;              // the primary key's timestamp columns
  int autoCol = -1;
  // The first fault found in the declaration. build() goes on past it so that construction
  // succeeds, and open() then refuses the file.
  std::string problem;
  std::mutex openMutex;
  // Raised by open() and close(). A thread whose cursor carries an older number starts over with a
  // new cursor, so no place or current row outlives a reopening.
  std::atomic<std::uint64_t> openSerial{0};

  explicit Impl(OdbcFile& file) : f(file) { build(); }

  void build() {
    const RecordDecl& d = f.decl_;
    problem = d.problem();
    const auto& fs = d.fields();
    fieldCol.assign(fs.size(), -1);
    for (std::size_t i = 0; i < fs.size(); ++i) {
      const Field& x = fs[i];
      // An array field has no single column to map to. Its fieldCol entry stays -1, so a key that
      // names it is noticed below as well.
      if (x.dim != 1 && x.type != FieldType::Group) {
        if (problem.empty()) problem = x.label + ": a DIM field has no column";
        continue;
      }
      Column c;
      c.name = x.name();
      switch (x.type) {
        case FieldType::Group: {
          // A DATE and a TIME under one group: one timestamp column.
          bool stamp = x.groupCount >= 1 && x.groupCount <= 2 && i + x.groupCount < fs.size();
          for (std::size_t k = 1; stamp && k <= x.groupCount; ++k) {
            FieldType t = fs[i + k].type;
            stamp = t == FieldType::Date || t == FieldType::Time;
          }
          if (!stamp) continue;  // the fields under it are columns of their own
          c.kind = Kind::Stamp;
          for (std::size_t k = 1; k <= x.groupCount; ++k) {
            const Field& p = fs[i + k];
            if (p.type == FieldType::Date) c.hasDate = true, c.member = p.member;
            else c.hasTime = true, c.member2 = p.member;
            // The group and the fields under it all lead to the same column. With a group at index
            // 3 over a date at 4 and a time at 5, those three entries are equal, i moves on by 2
            // and the loop continues at 6.
            fieldCol[i + k] = static_cast<int>(cols.size());
          }
          // A group of times without a date keeps a usable offset in member too.
          if (!c.hasDate) c.member = c.member2;
          fieldCol[i] = static_cast<int>(cols.size());
          cols.push_back(c);
          i += x.groupCount;
          continue;
        }
        case FieldType::String: c.kind = Kind::Text, c.width = x.size; break;
        // One byte of a CSTRING is its terminating zero, so a field of 21 bytes takes 20 bytes of
        // text.
        case FieldType::CString: c.kind = Kind::Text, c.width = x.size - 1, c.cstring = true; break;
        case FieldType::Byte: c.kind = Kind::Byte; break;
        case FieldType::Short: c.kind = Kind::Short; break;
        case FieldType::Long: c.kind = Kind::Long; break;
        case FieldType::Real: c.kind = Kind::Real; break;
        case FieldType::Decimal: c.kind = Kind::Decimal, c.places = x.places; break;
        case FieldType::Date: c.kind = Kind::Stamp, c.hasDate = true; break;
        case FieldType::Time: c.kind = Kind::Stamp, c.hasTime = true, c.member2 = x.member; break;
      }
      c.member = x.member;
      fieldCol[i] = static_cast<int>(cols.size());
      cols.push_back(c);
    }
    for (const KeyDecl& k : d.keys()) {
      std::vector<int> kc;
      for (std::size_t part : k.parts) {
        int c = fieldCol[part];
        if (c < 0) {
          if (problem.empty()) problem = k.label + ": a component has no column";
          continue;
        }
        // A key that lists both the date and the time of one group names the same column twice; it
        // is kept once, as a repeated column would add nothing to an order or a comparison.
        if (std::find(kc.begin(), kc.end(), c) == kc.end()) kc.push_back(c);
      }
      keyCols.push_back(kc);
    }
    // The columns that find a row come from the declared primary key, else from the first key that
    // allows no duplicates. Without such a key the whole row serves, and then identical rows
    // cannot be told apart.
    int pk = -1;
    for (std::size_t k = 0; k < d.keys().size(); ++k)
      if (d.keys()[k].primary()) {
        pk = static_cast<int>(k);
        break;
      }
    for (std::size_t k = 0; pk < 0 && k < d.keys().size(); ++k)
      if (!d.keys()[k].dup()) pk = static_cast<int>(k);
    if (pk >= 0) primary = keyCols[static_cast<std::size_t>(pk)];
    if (primary.empty())
      for (std::size_t c = 0; c < cols.size(); ++c) primary.push_back(static_cast<int>(c));
    for (const auto& kc : keyCols) {
      // A key with duplicates does not order its rows completely, and reading on after a row would
      // then skip or repeat its equals. The primary columns break the ties: key column 2 with
      // primary column 0 gives the order 2, 0.
      std::vector<int> o = kc;
      for (int c : primary)
        if (std::find(o.begin(), o.end(), c) == o.end()) o.push_back(c);
      orderCols.push_back(o);
    }
    for (int c : primary)
      if (cols[static_cast<std::size_t>(c)].kind == Kind::Stamp) storedCols.push_back(c);
    // A position holds the columns of the primary key and of the other keys together, so one taken
    // in one order can be used by reset() in another.
    for (std::size_t c = 0; c < cols.size(); ++c) {
      bool inKey = std::find(primary.begin(), primary.end(), static_cast<int>(c)) != primary.end();
      for (const auto& kc : keyCols) inKey = inKey || std::find(kc.begin(), kc.end(), static_cast<int>(c)) != kc.end();
      if (inKey) positionCols.push_back(static_cast<int>(c));
    }
    if (!f.table_.autoNumber.empty()) {
      int fi = d.field(f.table_.autoNumber);
      if (fi >= 0) autoCol = fieldCol[static_cast<std::size_t>(fi)];
      if (autoCol < 0 && problem.empty()) problem = f.table_.autoNumber + " is not a column";
    }
  }

  const std::vector<int>& order(int k) const { return k < 0 ? primary : orderCols[static_cast<std::size_t>(k)]; }

  // ---- buffer <-> cells ----
  char* base() const { return static_cast<char*>(f.buffer_()); }

  // Reads one column's value out of the thread's buffer, in the same normal form fetchCell()
  // produces. same() compares the two exactly, so a change to the trimming, scaling or treatment
  // of empty values here has to be made there too.
  Cell cellOf(int ci) const {
    const Column& c = cols[static_cast<std::size_t>(ci)];
    const char* b = base();
    Cell x;
    switch (c.kind) {
      case Kind::Text: {
        std::size_t n = c.cstring ? ::strnlen(b + c.member, c.width) : c.width;
        // Blank padding is not part of the value: a field of 10 holding VENTAS and four blanks
        // gives the 6 letters.
        x.s = clipRight(std::string(b + c.member, n));
        break;
      }
      case Kind::Byte: x.a = static_cast<unsigned char>(b[c.member]); break;
      case Kind::Short: {
        SHORT v;
        std::memcpy(&v, b + c.member, sizeof v);
        x.a = v;
        break;
      }
      case Kind::Long: {
        LONG v;
        std::memcpy(&v, b + c.member, sizeof v);
        x.a = v;
        break;
      }
      case Kind::Real: std::memcpy(&x.r, b + c.member, sizeof x.r); break;
      case Kind::Decimal: {
        std::int64_t raw;
        std::memcpy(&raw, b + c.member, sizeof raw);
        // The buffer holds decimals as whole numbers: with 2 places, 1234 stands for 12.34.
        x.r = static_cast<double>(raw) / static_cast<double>(pow10(c.places));
        break;
      }
      case Kind::Stamp: {
        std::int32_t v = 0;
        if (c.hasDate) {
          std::memcpy(&v, b + c.member, sizeof v);
          // A negative date or time is treated as none, so it is written as NULL when the other
          // half is empty as well.
          x.a = v > 0 ? v : 0;
        }
        if (c.hasTime) {
          std::memcpy(&v, b + c.member2, sizeof v);
          x.b = v > 0 ? v : 0;
        }
        break;
      }
    }
    return x;
  }

  Row rowOfBuffer() const {
    Row r;
    r.reserve(cols.size());
    for (std::size_t c = 0; c < cols.size(); ++c) r.push_back(cellOf(static_cast<int>(c)));
    return r;
  }

  // The reverse of cellOf(). It writes one column into the buffer and leaves the other fields
  // alone, which add() uses to fill in a number the database gave.
  void store(int ci, const Cell& x) const {
    const Column& c = cols[static_cast<std::size_t>(ci)];
    char* b = base();
    switch (c.kind) {
      case Kind::Text: {
        std::size_t n = std::min(x.s.size(), c.width);
        std::memcpy(b + c.member, x.s.data(), n);
        // Clears the rest of the field so that nothing of a longer earlier value remains. With 6
        // letters in a width of 10, a STRING gets 4 blanks and a CSTRING 5 zeros, the last of them
        // its terminator.
        std::memset(b + c.member + n, c.cstring ? 0 : ' ', c.width - n + (c.cstring ? 1 : 0));
        break;
      }
      case Kind::Byte: b[c.member] = static_cast<char>(x.a); break;
      case Kind::Short: {
        auto v = static_cast<SHORT>(x.a);
        std::memcpy(b + c.member, &v, sizeof v);
        break;
      }
      case Kind::Long: {
        auto v = static_cast<LONG>(x.a);
        std::memcpy(b + c.member, &v, sizeof v);
        break;
      }
      case Kind::Real: std::memcpy(b + c.member, &x.r, sizeof x.r); break;
      case Kind::Decimal: {
        double scaled = x.r * static_cast<double>(pow10(c.places));
        // Rounds half away from zero. Without it 12.34 x 100 could come out just under 1234 and be
        // cut to 1233 by the conversion.
        auto raw = static_cast<std::int64_t>(scaled < 0 ? scaled - 0.5 : scaled + 0.5);
        std::memcpy(b + c.member, &raw, sizeof raw);
        break;
      }
      case Kind::Stamp: {
        if (c.hasDate) {
          auto v = static_cast<std::int32_t>(x.a);
          std::memcpy(b + c.member, &v, sizeof v);
        }
        if (c.hasTime) {
          auto v = static_cast<std::int32_t>(x.b);
          std::memcpy(b + c.member2, &v, sizeof v);
        }
        break;
      }
    }
  }

  void load(const Row& r) const {
    for (std::size_t c = 0; c < cols.size(); ++c) store(static_cast<int>(c), r[c]);
  }

  // Reads column `ci` (1-based `n` in the select list) of the fetched row.
  bool fetchCell(Stmt& s, SQLUSMALLINT n, int ci, Cell& x) const {
    const Column& c = cols[static_cast<std::size_t>(ci)];
    x = Cell{};
    SQLLEN ind = 0;
    SQLRETURN rc = SQL_SUCCESS;
    switch (c.kind) {
      case Kind::Text: {
        std::string raw;
        if (!getText(s, n, raw, x.null)) return false;
        std::string t = fromUtf8(raw);
        // The cut comes after the conversion from UTF-8, because the width counts bytes of the
        // field's own character set, where an accented letter takes one byte and not two.
        if (t.size() > c.width) t.resize(c.width);
        x.s = clipRight(std::move(t));
        return true;
      }
      case Kind::Byte:
      case Kind::Short:
      case Kind::Long: {
        // Read as 64 bits whatever the field's size, so a number too large for the field arrives
        // whole and can be refused instead of wrapped.
        SQLBIGINT v = 0;
        rc = SQLGetData(s.h(), n, SQL_C_SBIGINT, &v, sizeof v, &ind);
        if (SQL_SUCCEEDED(rc) && ind != SQL_NULL_DATA && !fits(c.kind, v)) {
          setDriverError("Numeric value out of range: " + c.name + " = " + std::to_string(v), "22003");
          return false;
        }
        x.a = v;
        break;
      }
      case Kind::Real:
      case Kind::Decimal: {
        double v = 0;
        rc = SQLGetData(s.h(), n, SQL_C_DOUBLE, &v, sizeof v, &ind);
        x.r = v;
        if (c.kind == Kind::Decimal) {
          double p = static_cast<double>(pow10(c.places));
          double scaled = v * p;
          // Rounds to the declared places and divides again, the same sum cellOf() does from the
          // buffer. A 12.34 read here and one taken from an untouched buffer are then the same
          // double, and put() sees no change.
          x.r = static_cast<double>(static_cast<std::int64_t>(scaled < 0 ? scaled - 0.5 : scaled + 0.5)) / p;
        }
        break;
      }
      case Kind::Stamp: {
        SQL_TIMESTAMP_STRUCT ts{};
        rc = SQLGetData(s.h(), n, SQL_C_TYPE_TIMESTAMP, &ts, sizeof ts, &ind);
        if (SQL_SUCCEEDED(rc) && ind != SQL_NULL_DATA) {
          if (c.hasDate) x.a = dateOf(ts);
          if (c.hasTime) x.b = timeOf(ts);
        }
        break;
      }
    }
    if (!SQL_SUCCEEDED(rc)) return s.fail();
    // Discards whatever the value variable held and leaves zeros with the null mark, which equal()
    // turns into IS NULL.
    if (ind == SQL_NULL_DATA) x = Cell{}, x.null = true;
    return true;
  }

  // ---- SQL text ----
  std::string q(const Connection& cn, const std::string& name) const {
    if (cn.quote.empty()) return name;
    std::string out = cn.quote;
    for (char ch : name) {
      out += ch;
      // A quote character inside a name is doubled, so the name cannot end early.
      if (std::string(1, ch) == cn.quote) out += ch;
    }
    return out + cn.quote;
  }
  std::string col(const Connection& cn, int ci) const { return q(cn, cols[static_cast<std::size_t>(ci)].name); }
  std::string tableName(const Connection& cn) const { return q(cn, f.table_.table); }
  // Every column, then the primary key's timestamps again, read as the texts stored.
  std::string selectList(const Connection& cn) const {
    std::string s;
    for (std::size_t c = 0; c < cols.size(); ++c) s += (c ? ", " : "") + col(cn, static_cast<int>(c));
    // The same column is asked for twice because many drivers let SQLGetData read columns only
    // from left to right, and not again in another type. selectRows() relies on these extra
    // columns coming last, in the order of storedCols.
    for (int c : storedCols) s += ", " + col(cn, c);
    return s;
  }
  // "c1 = ? AND c2 IS NULL ..." over `cs` with `values` (one cell per column of cs).
  std::string equal(const Connection& cn, const std::vector<int>& cs, const Row& values, std::vector<Param>& ps) const {
    std::string s;
    for (std::size_t i = 0; i < cs.size(); ++i) {
      const Cell& v = values[i];
      // In SQL nothing equals NULL, so a NULL number or timestamp has to be asked for with IS
      // NULL, which takes no parameter.
      bool isNull = v.null && cols[static_cast<std::size_t>(cs[i])].kind != Kind::Text;
      Param p = paramOf(cols[static_cast<std::size_t>(cs[i])], v);
      if (p.kind == Kind::Stamp && p.ind == SQL_NULL_DATA) isNull = true;
      std::string c = col(cn, cs[i]);
      s += i ? " AND " : "";
      if (isNull) {
        s += c + " IS NULL";
      } else if (p.kind != Kind::Stamp) {
        s += c + " = ?";
        ps.push_back(std::move(p));
      } else if (!v.stored.empty()) {  // the row as read: its own text
        s += c + " = ?";
        ps.push_back(textParam(v.stored));
      } else {  // a value: its second, and agrees() keeps the rows of that very value
        // For 08:05:00.50 this asks for texts from 08:05:00 up to but not including 08:05:01,
        // whatever number of decimals is stored. Other moments of that second come along, so
        // callers that need the exact value pass a Match to selectRows().
        s += "(" + c + " >= ? AND " + c + " < ?)";
        ps.push_back(textParam(secondText(p.ts, false)));
        ps.push_back(textParam(secondText(p.ts, true)));
      }
    }
    return s.empty() ? "1=1" : s;
  }
  // Whether row `r` holds `values` in the timestamp columns of `cs` (the SQL found the second).
  bool agrees(const Row& r, const std::vector<int>& cs, const Row& values) const {
    // The two rows are indexed differently: r is a whole row, reached by column number, while
    // values holds just the picked cells, in the order of cs.
    for (std::size_t i = 0; i < cs.size(); ++i) {
      const Cell& x = r[static_cast<std::size_t>(cs[i])];
      if (cols[static_cast<std::size_t>(cs[i])].kind == Kind::Stamp && (x.a != values[i].a || x.b != values[i].b))
        return false;
    }
    return true;
  }
  // The rows after (or, backward, before) `values` in the order of `cs`; `inclusive` takes the
  // equal row too. `values` may cover only the first columns of cs.
  std::string beyond(const Connection& cn, const std::vector<int>& cs, const Row& values, bool forward, bool inclusive,
                     std::vector<Param>& ps) const {
    // Compares column by column, as a sorted list does. Values 5 and 7 for columns a and b give (a
    // > ?) OR (a = ? AND b > ?) with parameters 5, 5, 7. The terms are joined by OR without outer
    // parentheses, so the result must be enclosed before another condition is added with AND.
    std::size_t n = std::min(cs.size(), values.size());
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
      s += i ? " OR (" : "(";
      for (std::size_t j = 0; j < i; ++j) {
        Param p = paramOf(cols[static_cast<std::size_t>(cs[j])], values[j]);
        if (p.kind == Kind::Stamp && p.ind != SQL_NULL_DATA) {  // the value, in any of its texts
          std::vector<std::string> forms = stampForms(p.ts);
          s += col(cn, cs[j]) + " IN (";
          for (std::size_t k = 0; k < forms.size(); ++k) {
            s += k ? ", ?" : "?";
            ps.push_back(textParam(forms[k]));
          }
          s += ") AND ";
        } else {
          s += col(cn, cs[j]) + " = ? AND ";
          ps.push_back(std::move(p));
        }
      }
      // Equality belongs to the last compared column alone. On an earlier one it would let in rows
      // that match there but lie on the wrong side in the columns after it.
      bool orEqual = inclusive && i + 1 == n;
      const char* op = forward ? (orEqual ? " >= ?" : " > ?") : (orEqual ? " <= ?" : " < ?");
      s += col(cn, cs[i]) + op + ")";
      Param p = paramOf(cols[static_cast<std::size_t>(cs[i])], values[i]);
      if (p.kind == Kind::Stamp && p.ind != SQL_NULL_DATA) {
        // Past every text of the value (or, with it, from the first of them on).
        std::vector<std::string> forms = stampForms(p.ts);
        // Forward, >= takes the shortest text and > the longest; backward, <= takes the longest
        // and < the shortest. So the forms of one value are either all inside the range or all
        // outside it.
        p = textParam(forward == orEqual ? forms.front() : forms.back());
      }
      ps.push_back(std::move(p));
    }
    return s.empty() ? "1=1" : s;
  }
  std::string orderBy(const Connection& cn, const std::vector<int>& cs, bool forward) const {
    std::string s = " ORDER BY ";
    // Reading backward turns every column round, not just the first, so previous() gives exactly
    // the reverse of next().
    for (std::size_t i = 0; i < cs.size(); ++i) s += (i ? ", " : "") + col(cn, cs[i]) + (forward ? "" : " DESC");
    return s;
  }
  Row pick(const Row& r, const std::vector<int>& cs) const {
    Row out;
    for (int c : cs) out.push_back(r[static_cast<std::size_t>(c)]);
    return out;
  }

  // The wanted values for the exact timestamp check. It holds references, so both objects have to
  // outlive the selectRows() call.
  struct Match {
    const std::vector<int>& cs;
    const Row& values;
  };

  // Runs a SELECT of every column and keeps up to `limit` rows (those that agree with `match`).
  bool selectRows(Connection& cn, const std::string& where, std::vector<Param>& ps, const std::string& tail,
                  std::size_t limit, std::vector<Row>& out, const Match* match = nullptr) const {
    out.clear();
    Stmt s(cn);
    // With a Match the driver must not stop at `limit`: the first rows may be other moments of the
    // same second, and the wanted one could lie behind them. The loop below then does the
    // counting.
    if (s.ok() && !match)
      SQLSetStmtAttr(s.h(), SQL_ATTR_MAX_ROWS, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(limit)), 0);
    std::string sql = "SELECT " + selectList(cn) + " FROM " + tableName(cn) + " WHERE " + where + tail;
    if (!execute(s, sql, ps)) return false;
    while (out.size() < limit) {
      SQLRETURN rc = SQLFetch(s.h());
      if (rc == SQL_NO_DATA) break;
      if (!SQL_SUCCEEDED(rc)) return s.fail();
      Row r(cols.size());
      for (std::size_t c = 0; c < cols.size(); ++c)
        if (!fetchCell(s, static_cast<SQLUSMALLINT>(c + 1), static_cast<int>(c), r[c])) return false;
      for (std::size_t k = 0; k < storedCols.size(); ++k) {
        bool null = false;
        auto n = static_cast<SQLUSMALLINT>(cols.size() + k + 1);
        if (!getText(s, n, r[static_cast<std::size_t>(storedCols[k])].stored, null)) return false;
      }
      if (match && !agrees(r, match->cs, match->values)) continue;
      out.push_back(std::move(r));
    }
    SQLCloseCursor(s.h());
    return true;
  }

  // Reads a single whole number. No row, or a NULL such as MAX over an empty table, gives 0 and
  // still counts as success.
  bool scalar(Connection& cn, const std::string& sql, std::vector<Param>& ps, std::int64_t& v) const {
    Stmt s(cn);
    if (!execute(s, sql, ps)) return false;
    SQLRETURN rc = SQLFetch(s.h());
    v = 0;
    if (rc == SQL_NO_DATA) return true;
    if (!SQL_SUCCEEDED(rc)) return s.fail();
    SQLBIGINT x = 0;
    SQLLEN ind = 0;
    if (!SQL_SUCCEEDED(SQLGetData(s.h(), 1, SQL_C_SBIGINT, &x, sizeof x, &ind))) return s.fail();
    v = ind == SQL_NULL_DATA ? 0 : x;
    SQLCloseCursor(s.h());
    return true;
  }

  // ---- per thread ----
  Cursor& cursor() const {
    Cursor& c = TS.cursors[&f];
    std::uint64_t serial = openSerial.load();
    if (c.openSerial != serial) {
      // The streaming mark survives the reset because the connection still counts this file among
      // its streams; losing it would leave autocommit off, with flush() not knowing there is
      // something to end.
      bool streaming = c.streaming;
      c = Cursor{};
      c.openSerial = serial;
      c.streaming = streaming;
    }
    return c;
  }

  // The thread's connection, for an operation on the open table; nullptr with the error set.
  Connection* ready() const {
    if (!f.open_.load()) {
      setError(FileNotOpenErr);
      return nullptr;
    }
    // Being open is shared by the process but connections are not, so a thread's first operation
    // on a file opened elsewhere connects here and can fail with a connection error.
    return connection(f.table_.dsn);
  }

  // Rows of another than the current one that hold `values` in key `k`'s columns.
  bool repeats(Connection& cn, std::size_t k, const Row& values, const Cursor* exclude, bool& found) const {
    found = false;
    const auto& kc = keyCols[k];
    // The return value tells whether the check could be made, `found` what it showed. Here it is
    // true with found false.
    if (autoCol >= 0 && std::find(kc.begin(), kc.end(), autoCol) != kc.end() &&
        values[static_cast<std::size_t>(autoCol)].a == 0)
      return true;  // 0 there is no value: the database gives one
    std::vector<Param> ps;
    Row want = pick(values, kc);
    std::string where = equal(cn, kc, want, ps);
    // Leaves out the row being edited, which naturally holds its own key values. Its parameters
    // are added after those of the first condition, matching the order of the marks.
    if (exclude && exclude->haveCurrent) where += " AND NOT (" + equal(cn, primary, pick(exclude->current, primary), ps) + ")";
    std::vector<Row> rows;
    Match m{kc, want};
    if (!selectRows(cn, where, ps, "", 1, rows, &m)) return false;
    found = !rows.empty();
    return true;
  }

  void readOn(bool forward);

  // After this thread changed or deleted its current row: other threads' pages go stale; this
  // thread's page stays when the change cannot have moved a row into it or out of it.
  void wrote(Cursor& c, const Row& before, bool orderTouched) {
    std::uint64_t old = f.generation_.fetch_add(1);
    // The page was current only if its generation is the one just replaced. With the counter at 7
    // and a page of 7, the page may move to 8 below; had another thread written first, old would
    // be 8 and the page stays stale.
    if (orderTouched || c.pageGen != old) return;
    Row id = pick(before, primary);
    // Looks for the written row among those still waiting, since a get() can have made a row
    // current that the sequence has not reached yet. If it is there, the page is left stale so
    // that next() does not return the old contents.
    for (std::size_t k = c.pagePos; k < c.page.size(); ++k) {
      Row other = pick(c.page[k], primary);
      bool same = true;
      for (std::size_t i = 0; same && i < id.size(); ++i) same = other[i].same(id[i]);
      if (same) return;
    }
    c.pageGen = old + 1;
  }
};

// ---- keys ----------------------------------------------------------------------------------

OdbcKey::OdbcKey(OdbcFile& file, std::string_view label) : file_(&file), index_(file.decl().key(label)) {
  // A misspelt label stops the program when the key is constructed, so later code can use index_
  // without checking it.
  if (index_ < 0) throw std::logic_error("no key " + std::string(label) + " in " + file.decl().label());
}

const KeyDecl& OdbcKey::decl() const { return file_->decl().keys()[static_cast<std::size_t>(index_)]; }

// ---- the table -------------------------------------------------------------------------------

OdbcFile::OdbcFile(const RecordDecl& decl, OdbcTable table, void* (*buffer)())
    : decl_(decl), table_(std::move(table)), buffer_(buffer), impl_(std::make_unique<Impl>(*this)) {}

OdbcFile::~OdbcFile() = default;

void OdbcFile::open(unsigned mode) {
  Impl& I = *impl_;
  // Lets one thread at a time open or close the file, so the open flag, the mode and the serial
  // change together.
  std::lock_guard<std::mutex> g(I.openMutex);
  if (open_.load()) {
    setError(FileAlreadyOpenErr);
    return;
  }
  if (!I.problem.empty()) {
    setError(LayoutChangedErr);
    return;
  }
  Connection* cn = connection(table_.dsn);
  if (!cn) return;
  // The table: catalog names are patterns ("_" matches any character), so the names found are
  // compared whole.
  std::string want = upper(table_.table);
  // catalogOk separates "the table is not listed" from "the driver could not list tables". In the
  // second case the probe SELECT decides.
  bool catalogOk = false, found = false;
  {
    Stmt s(*cn);
    std::string t = toUtf8(table_.table);
    if (s.ok() && SQL_SUCCEEDED(SQLTables(s.h(), nullptr, 0, nullptr, 0, reinterpret_cast<SQLCHAR*>(t.data()), SQL_NTS,
                                          nullptr, 0))) {
      catalogOk = true;
      while (SQL_SUCCEEDED(SQLFetch(s.h()))) {
        std::string name;
        bool null = false;
        if (getText(s, 3, name, null) && upper(fromUtf8(name)) == want) found = true;
      }
    }
  }
  if (catalogOk && !found) {
    setError(FileNotFoundErr);
    return;
  }
  if (catalogOk) {
    std::vector<std::string> have;
    Stmt s(*cn);
    std::string t = toUtf8(table_.table);
    if (s.ok() && SQL_SUCCEEDED(SQLColumns(s.h(), nullptr, 0, nullptr, 0, reinterpret_cast<SQLCHAR*>(t.data()), SQL_NTS,
                                           nullptr, 0))) {
      while (SQL_SUCCEEDED(SQLFetch(s.h()))) {
        std::string tn, cname;
        bool null = false;
        if (getText(s, 3, tn, null) && upper(fromUtf8(tn)) == want && getText(s, 4, cname, null))
          have.push_back(upper(fromUtf8(cname)));
      }
    }
    // An empty list is taken as no answer from the driver, not as a table without columns, and the
    // probe has the last word. Extra columns in the table do no harm, as the SELECT names its
    // columns.
    if (!have.empty())
      for (const Column& c : I.cols)
        if (std::find(have.begin(), have.end(), upper(c.name)) == have.end()) {
          setError(LayoutChangedErr);
          return;
        }
  }
  // The select the reads will use, once, without rows.
  std::vector<Param> none;
  // Catches what the catalog cannot show, such as missing rights, at open and not at the first
  // read. State 42S02 is the standard one for a table that does not exist.
  Stmt probe(*cn);
  std::string sql = "SELECT " + I.selectList(*cn) + " FROM " + I.tableName(*cn) + " WHERE 1=0";
  if (!execute(probe, sql, none)) {
    if (!catalogOk && ERRORCODE() == FileSystemErr && FILEERRORCODE() == "42S02") setError(FileNotFoundErr);
    return;
  }
  SQLCloseCursor(probe.h());
  mode_ = mode;
  // The counters move before open_ becomes true, so a thread that sees the file open also gets a
  // new cursor and no page from before.
  ++I.openSerial;
  ++generation_;
  open_ = true;
  clearError();
}

void OdbcFile::close() {
  Impl& I = *impl_;
  std::lock_guard<std::mutex> g(I.openMutex);
  if (!open_.load()) {
    setError(FileNotOpenErr);
    return;
  }
  Cursor& c = I.cursor();
  bool ok = true;
  if (c.streaming) {
    c.streaming = false;
    // Looks the connection up without making one: closing should not connect anew. The batch is
    // committed here unless another file still streams on the connection or a transaction is open;
    // then the writes wait for that to end.
    auto it = TS.conns.find(table_.dsn);
    if (it != TS.conns.end()) {
      Connection& cn = it->second;
      if (--cn.streams == 0 && !cn.transaction) {
        ok = endTransaction(cn, true);
        setAutocommit(cn, true);
      }
    }
  }
  // Keeps the error of a failed commit, because the file is closed in that case too and the caller
  // still has to learn of it.
  ErrorState e = saveError();
  open_ = false;
  ++I.openSerial;
  TS.cursors.erase(this);
  if (ok) clearError();
  else restoreError(e);
}

void OdbcFile::stream() {
  Impl& I = *impl_;
  Connection* cn = I.ready();
  if (!cn) return;
  Cursor& c = I.cursor();
  if (!c.streaming) {
    // Autocommit is switched off just for the first user of manual mode; a later stream or one
    // begun inside a transaction joins the work already pending.
    if (!cn->manual()) setAutocommit(*cn, false);
    ++cn->streams;
    c.streaming = true;
  }
  clearError();
}

void OdbcFile::flush() {
  Impl& I = *impl_;
  Connection* cn = I.ready();
  if (!cn) return;
  Cursor& c = I.cursor();
  if (c.streaming) {
    c.streaming = false;
    --cn->streams;
    // Inside a transaction the writes stay pending until commit() or rollback(). Otherwise they
    // are committed now, along with those of other files streaming on this connection, and
    // autocommit returns once no stream is left.
    if (!cn->transaction) {
      bool ok = endTransaction(*cn, true);
      if (!cn->manual()) setAutocommit(*cn, true);
      if (!ok) return;
    }
  }
  clearError();
}

void OdbcFile::build() {
  // The database keeps its own indexes, so nothing is rebuilt; the call checks that the file is
  // open and the source can be reached.
  if (impl_->ready()) clearError();
}

std::string OdbcFile::send(std::string_view) {
  // Options are accepted and ignored, with an empty answer and no error.
  clearError();
  return {};
}

std::int64_t OdbcFile::records() {
  Impl& I = *impl_;
  Connection* cn = I.ready();
  if (!cn) return 0;
  std::vector<Param> none;
  std::int64_t n = 0;
  if (!I.scalar(*cn, "SELECT COUNT(*) FROM " + I.tableName(*cn), none, n)) return 0;
  clearError();
  return n;
}

std::int64_t OdbcFile::bytes() {
  std::int64_t n = records();
  return n * static_cast<std::int64_t>(decl_.recordSize());
}

void OdbcFile::clear() {
  char* b = static_cast<char*>(buffer_());
  for (const Field& x : decl_.fields()) {
    // The fields under a group are listed on their own and cleared there. Clearing the group with
    // zeros as well would wipe the blanks of its strings.
    if (x.type == FieldType::Group) continue;
    for (std::size_t e = 0; e < x.dim; ++e) {
      char* m = b + x.member + e * x.memberStride;
      if (x.type == FieldType::String) std::memset(m, ' ', x.size);
      else if (x.type == FieldType::CString) std::memset(m, 0, x.size);
      else std::memset(m, 0, x.memberStride);
    }
  }
}

// ---- sequence ----------------------------------------------------------------------------------

void OdbcFile::setFileOrder() {
  Impl& I = *impl_;
  if (!I.ready()) return;
  Cursor& c = I.cursor();
  // Moves the sequence to the start and leaves the current row alone, so a put() after a SET still
  // writes the row read before it.
  c.order = -1;
  c.seek = Cursor::Seek::Start;
  c.at.clear();
  c.page.clear();
  c.pageSize = 8;
  c.nothing = false;
  clearError();
}

void OdbcFile::set(const OdbcKey& k) {
  setFileOrder();
  // The error check matters: on a closed file setFileOrder() has set its error, and the cursor
  // should not be touched.
  if (ERRORCODE() == 0) impl_->cursor().order = k.index();
}

void OdbcFile::setFromBuffer(const OdbcKey& k) {
  set(k);
  if (ERRORCODE() != 0) return;
  Impl& I = *impl_;
  Cursor& c = I.cursor();
  c.seek = Cursor::Seek::From;
  // Holds the key's own columns and not the tie-breaking ones. With `inclusive`, beyond() puts >=
  // on the last value given, so reading begins at the first row with these key values, or at the
  // next one when none has them.
  c.at = I.pick(I.rowOfBuffer(), I.keyCols[static_cast<std::size_t>(k.index())]);
}

void OdbcFile::reset(std::string_view position) {
  Impl& I = *impl_;
  if (!I.ready()) return;
  Cursor& c = I.cursor();
  c.page.clear();
  c.pageSize = 8;
  c.nothing = false;
  Row values(I.cols.size());
  // A position kept in a fixed-length field comes back padded with blanks. They can be cut without
  // harm, since the texts inside it had their own trailing blanks removed.
  std::string_view in = position;
  while (!in.empty() && in.back() == ' ') in.remove_suffix(1);
  bool ok = !in.empty() && in[0] == 'O';
  if (ok) in.remove_prefix(1);
  for (int ci : I.positionCols) ok = ok && takeCell(in, I.cols[static_cast<std::size_t>(ci)], values[static_cast<std::size_t>(ci)]);
  if (!ok || !in.empty()) {
    // Without this mark a loop that ignores the error would go on from the old place. A SET or a
    // valid RESET takes it away.
    c.nothing = true;  // the next read reports the end
    setError(RecordNotAvailableErr);
    return;
  }
  c.seek = Cursor::Seek::From;
  // The columns follow the order in force now, so the SET that chooses a key has to come before
  // the RESET. The search includes the row itself; if it is gone, its neighbour in the reading
  // direction comes next.
  c.at = I.pick(values, I.order(c.order));
  clearError();
}

// Hands out the next row of the page, or first reads a new page from the last row's values on. No
// database cursor stays open between calls, so other statements and commits cannot disturb a loop.
void OdbcFile::Impl::readOn(bool forward) {
  Impl& I = *this;
  Connection* cn = I.ready();
  if (!cn) return;
  Cursor& c = I.cursor();
  if (c.nothing) {
    setError(RecordNotAvailableErr);
    return;
  }
  int dir = forward ? 1 : -1;
  // Taken before the SELECT: if another thread writes while it runs, the page carries the older
  // number and is read again next time.
  std::uint64_t gen = I.f.generation_.load();
  // A page is also dropped when the direction turns, as its rows lie the wrong way. After rows 1,
  // 2 and 3, previous() asks for the rows before 3 and gives 2.
  if (c.pageDir != dir || c.pagePos >= c.page.size() || c.pageGen != gen) {
    const auto& oc = I.order(c.order);
    std::vector<Param> ps;
    std::string where = "1=1";
    if (c.seek == Cursor::Seek::From) {
      where = I.beyond(*cn, oc, c.at, forward, true, ps);
    } else if (c.seek == Cursor::Seek::After) {
      where = I.beyond(*cn, oc, c.at, forward, false, ps);
    }
    std::vector<Row> rows;
    if (!I.selectRows(*cn, where, ps, I.orderBy(*cn, oc, forward), c.pageSize, rows)) return;
    c.page = std::move(rows);
    c.pagePos = 0;
    c.pageDir = dir;
    c.pageGen = gen;
    c.pageSize = std::min<std::size_t>(c.pageSize * 2, 256);
  }
  // The new page is empty, so the end is reached. The buffer and the current row keep what the
  // last successful read left.
  if (c.pagePos >= c.page.size()) {
    setError(RecordNotAvailableErr);
    return;
  }
  Row r = std::move(c.page[c.pagePos++]);
  I.load(r);
  c.seek = Cursor::Seek::After;
  // Must come before r is moved into current. The values are copied so that a later get() or
  // put(), which replaces current, does not shift the place in the sequence.
  c.at = I.pick(r, I.order(c.order));
  c.current = std::move(r);
  c.haveCurrent = true;
  c.watched = c.watchNext;
  c.watchNext = false;
  clearError();
}

void OdbcFile::next() { impl_->readOn(true); }
void OdbcFile::previous() { impl_->readOn(false); }

// ---- rows --------------------------------------------------------------------------------------

void OdbcFile::get(const OdbcKey& k) {
  Impl& I = *impl_;
  Connection* cn = I.ready();
  if (!cn) return;
  const auto& kc = I.keyCols[static_cast<std::size_t>(k.index())];
  std::vector<Param> ps;
  Row want = I.pick(I.rowOfBuffer(), kc);
  std::string where = I.equal(*cn, kc, want, ps);
  std::vector<Row> rows;
  Impl::Match m{kc, want};
  // Sorting by the key's full order makes the choice definite when several rows share the key
  // values: the one next() would meet first.
  if (!I.selectRows(*cn, where, ps, I.orderBy(*cn, I.order(k.index()), true), 1, rows, &m)) return;
  if (rows.empty()) {
    setError(RecordNotFoundErr);
    return;
  }
  // Only the current row changes; order, place and page stay, so a next() after this continues
  // where the loop was.
  Cursor& c = I.cursor();
  I.load(rows[0]);
  c.current = std::move(rows[0]);
  c.haveCurrent = true;
  c.watched = c.watchNext;
  c.watchNext = false;
  clearError();
}

void OdbcFile::get(std::string_view position) {
  Impl& I = *impl_;
  Connection* cn = I.ready();
  if (!cn) return;
  Row values(I.cols.size());
  std::string_view in = position;
  while (!in.empty() && in.back() == ' ') in.remove_suffix(1);
  bool ok = !in.empty() && in[0] == 'O';
  if (ok) in.remove_prefix(1);
  // The whole position has to parse, although just the primary columns are used for the search
  // below.
  for (int ci : I.positionCols) ok = ok && takeCell(in, I.cols[static_cast<std::size_t>(ci)], values[static_cast<std::size_t>(ci)]);
  if (!ok || !in.empty()) {
    setError(RecordNotFoundErr);
    return;
  }
  std::vector<Param> ps;
  Row want = I.pick(values, I.primary);
  std::string where = I.equal(*cn, I.primary, want, ps);
  std::vector<Row> rows;
  Impl::Match m{I.primary, want};
  if (!I.selectRows(*cn, where, ps, "", 1, rows, &m)) return;
  if (rows.empty()) {
    setError(RecordNotFoundErr);
    return;
  }
  Cursor& c = I.cursor();
  I.load(rows[0]);
  c.current = std::move(rows[0]);
  c.haveCurrent = true;
  c.watched = c.watchNext;
  c.watchNext = false;
  clearError();
}

void OdbcFile::watch() {
  Impl& I = *impl_;
  if (!I.ready()) return;
  I.cursor().watchNext = true;
  clearError();
}

void OdbcFile::add() {
  Impl& I = *impl_;
  Connection* cn = I.ready();
  if (!cn) return;
  Row r = I.rowOfBuffer();
  for (std::size_t k = 0; k < I.keyCols.size(); ++k) {
    // Checking the unique keys first reports a duplicate without relying on the wording of the
    // driver. Another station can still insert the same key in between; the database's own index
    // then refuses the INSERT, and driverError() gives the same code.
    if (decl_.keys()[k].dup()) continue;
    bool found = false;
    if (!I.repeats(*cn, k, r, nullptr, found)) return;
    if (found) {
      setError(DupKeyErr);
      return;
    }
  }
  bool numbered = I.autoCol >= 0 && r[static_cast<std::size_t>(I.autoCol)].a == 0;
  std::string names, marks;
  std::vector<Param> ps;
  for (std::size_t c = 0; c < I.cols.size(); ++c) {
    // Leaving the column out lets the database number the row; sending the 0 would store it as a
    // value in many databases.
    if (numbered && static_cast<int>(c) == I.autoCol) continue;
    names += (names.empty() ? "" : ", ") + I.col(*cn, static_cast<int>(c));
    marks += marks.empty() ? "?" : ", ?";
    ps.push_back(paramOf(I.cols[c], r[c]));
  }
  Stmt s(*cn);
  if (!execute(s, "INSERT INTO " + I.tableName(*cn) + " (" + names + ") VALUES (" + marks + ")", ps)) return;
  // Counted before the number is looked up, because the row is in the table even if that query
  // fails.
  ++generation_;
  if (numbered) {
    // The number the database gave: found again by another unique key, else the highest.
    std::int64_t n = 0;
    std::vector<Param> qs;
    std::string sql;
    for (std::size_t k = 0; k < I.keyCols.size() && sql.empty(); ++k) {
      const auto& kc = I.keyCols[k];
      if (decl_.keys()[k].dup() || std::find(kc.begin(), kc.end(), I.autoCol) != kc.end()) continue;
      sql = "SELECT " + I.col(*cn, I.autoCol) + " FROM " + I.tableName(*cn) + " WHERE " + I.equal(*cn, kc, I.pick(r, kc), qs);
    }
    if (sql.empty()) sql = "SELECT MAX(" + I.col(*cn, I.autoCol) + ") FROM " + I.tableName(*cn);
    if (!I.scalar(*cn, sql, qs, n)) return;
    r[static_cast<std::size_t>(I.autoCol)].a = n;
    I.store(I.autoCol, r[static_cast<std::size_t>(I.autoCol)]);
  }
  Cursor& c = I.cursor();
  c.current = std::move(r);
  c.haveCurrent = true;
  c.watched = false;
  clearError();
}

// A row read with a watch may be written or deleted only while the table still holds it as it
// was read; otherwise error 89 (the caller reads it again).
// The watch compares values: the owning program may write a timestamp's text anew. Rows that PUT
// and DELETE name by their stored texts (one added here has none yet) are looked up by value
// first, and learn the texts the table holds now.
bool OdbcFile::Impl::stillAsRead(Connection& cn, Cursor& c) {
  Impl& I = *this;
  bool unstored = false;
  for (int ci : I.storedCols) {
    const Cell& x = c.current[static_cast<std::size_t>(ci)];
    unstored = unstored || (x.stored.empty() && (x.a > 0 || x.b > 0));
  }
  // Nothing to check: no watch was asked for and the stored texts are known. If the row has gone
  // since, the UPDATE or DELETE touches 0 rows, and that is reported there.
  if (!c.watched && !unstored) return true;
  Row key = I.pick(c.current, I.primary);
  // Without the old texts equal() searches by value, so a timestamp the other program wrote as
  // 08:05:00.000 in place of 08:05:00 is still found.
  for (Cell& x : key) x.stored.clear();
  std::vector<Param> ps;
  std::vector<Row> rows;
  Match m{I.primary, key};
  if (!I.selectRows(cn, I.equal(cn, I.primary, key, ps), ps, "", 1, rows, &m)) return false;
  bool same = !rows.empty();
  for (std::size_t k = 0; same && c.watched && k < I.cols.size(); ++k) same = rows[0][k].same(c.current[k]);
  if (!same) {
    setError(RecordChangedErr);
    return false;
  }
  for (int ci : I.storedCols) c.current[static_cast<std::size_t>(ci)].stored = rows[0][static_cast<std::size_t>(ci)].stored;
  return true;
}

void OdbcFile::put() {
  Impl& I = *impl_;
  Connection* cn = I.ready();
  if (!cn) return;
  Cursor& c = I.cursor();
  if (!c.haveCurrent) {
    setError(RecordNotAvailableErr);
    return;
  }
  Row r = I.rowOfBuffer();
  if (!I.stillAsRead(*cn, c)) return;
  // Has to follow stillAsRead(), which may just have filled in the stored texts. These are the old
  // key values, so a row whose primary key is being changed is still found.
  Row was = I.pick(c.current, I.primary);
  std::vector<int> changed;
  // Comparing with the row as read keeps the UPDATE to the fields the program altered. Columns
  // another station changed meanwhile are not overwritten, and an unaltered record sends no
  // statement.
  for (std::size_t k = 0; k < I.cols.size(); ++k)
    if (!r[k].same(c.current[k])) changed.push_back(static_cast<int>(k));
  if (changed.empty()) {
    clearError();
    return;
  }
  for (std::size_t k = 0; k < I.keyCols.size(); ++k) {
    if (decl_.keys()[k].dup()) continue;
    const auto& kc = I.keyCols[k];
    bool touched = false;
    for (int ci : kc) touched = touched || std::find(changed.begin(), changed.end(), ci) != changed.end();
    // A unique key whose columns did not change cannot become a duplicate through this write, so
    // its query is saved.
    if (!touched) continue;
    bool found = false;
    if (!I.repeats(*cn, k, r, &c, found)) return;
    if (found) {
      setError(DupKeyErr);
      return;
    }
  }
  std::vector<Param> ps;
  std::string sets;
  for (int ci : changed) {
    sets += (sets.empty() ? "" : ", ") + I.col(*cn, ci) + " = ?";
    ps.push_back(paramOf(I.cols[static_cast<std::size_t>(ci)], r[static_cast<std::size_t>(ci)]));
  }
  // The values of SET are already in ps, and those of WHERE follow them, as the marks do in the
  // statement.
  std::string where = I.equal(*cn, I.primary, was, ps);
  Stmt s(*cn);
  if (!execute(s, "UPDATE " + I.tableName(*cn) + " SET " + sets + " WHERE " + where, ps)) return;
  SQLLEN n = 0;
  SQLRowCount(s.h(), &n);
  bool orderTouched = false;
  // A change in a column of the present order can move the row within the sequence, and then the
  // page read ahead can no longer be relied on.
  for (int ci : changed) {
    const auto& oc = I.order(c.order);
    orderTouched = orderTouched || std::find(oc.begin(), oc.end(), ci) != oc.end();
  }
  I.wrote(c, c.current, orderTouched);
  if (n == 0) {
    setError(RecordChangedErr);
    return;
  }
  // A timestamp that did change has no stored text yet; the next put() or del() sees that and has
  // stillAsRead() fetch it.
  for (int ci : I.storedCols)  // an unchanged timestamp keeps its stored text
    if (std::find(changed.begin(), changed.end(), ci) == changed.end())
      r[static_cast<std::size_t>(ci)].stored = c.current[static_cast<std::size_t>(ci)].stored;
  c.current = std::move(r);
  c.watched = false;
  clearError();
}

void OdbcFile::del() {
  Impl& I = *impl_;
  Connection* cn = I.ready();
  if (!cn) return;
  Cursor& c = I.cursor();
  if (!c.haveCurrent) {
    setError(RecordNotAvailableErr);
    return;
  }
  if (!I.stillAsRead(*cn, c)) return;
  std::vector<Param> ps;
  std::string where = I.equal(*cn, I.primary, I.pick(c.current, I.primary), ps);
  Stmt s(*cn);
  if (!execute(s, "DELETE FROM " + I.tableName(*cn) + " WHERE " + where, ps)) return;
  SQLLEN n = 0;
  SQLRowCount(s.h(), &n);
  // Passing false is enough for a deletion, since no waiting row changes its place; wrote() still
  // drops the page when the deleted row itself is waiting in it.
  I.wrote(c, c.current, false);
  c.haveCurrent = false;
  c.watched = false;
  if (n == 0) {
    setError(RecordChangedErr);
    return;
  }
  clearError();
}

bool OdbcFile::duplicate() {
  Impl& I = *impl_;
  Connection* cn = I.ready();
  if (!cn) return false;
  Row r = I.rowOfBuffer();
  Cursor& c = I.cursor();
  for (std::size_t k = 0; k < I.keyCols.size(); ++k) {
    if (decl_.keys()[k].dup()) continue;
    bool found = false;
    // False is also the answer when the check fails, with the error left set. Callers tell the two
    // apart by the error code, which is 0 after a completed check.
    if (!I.repeats(*cn, k, r, &c, found)) return false;
    if (found) {
      clearError();
      return true;
    }
  }
  clearError();
  return false;
}

bool OdbcFile::duplicate(const OdbcKey& k) {
  Impl& I = *impl_;
  Connection* cn = I.ready();
  if (!cn) return false;
  if (k.decl().dup()) {
    clearError();
    return false;
  }
  bool found = false;
  if (!I.repeats(*cn, static_cast<std::size_t>(k.index()), I.rowOfBuffer(), &I.cursor(), found)) return false;
  clearError();
  return found;
}

std::string OdbcFile::position() {
  Impl& I = *impl_;
  Cursor& c = I.cursor();
  if (!c.haveCurrent) {
    setError(RecordNotAvailableErr);
    return {};
  }
  std::string out = "O";
  // Taken from the row as last read or written and not from the buffer, so edits not yet saved do
  // not alter it. A whole-number key of 17 followed by a text key VENTAS gives Oi17;t6:VENTAS.
  for (int ci : I.positionCols) putCell(out, I.cols[static_cast<std::size_t>(ci)], c.current[static_cast<std::size_t>(ci)]);
  clearError();
  return out;
}

// ---- transactions ------------------------------------------------------------------------------

void OdbcFile::logout() {
  Connection* cn = connection(table_.dsn);
  if (!cn) return;
  // A connection holds one transaction at a time, so a second logout() is refused, also when it
  // comes through another file of the same source.
  if (cn->transaction) {
    setError(FileLockedErr);
    return;
  }
  // With a stream under way autocommit is already off, and the writes of its batch become part of
  // this transaction.
  if (!cn->manual()) setAutocommit(*cn, false);
  cn->transaction = true;
  clearError();
}

void OdbcFile::commit() {
  Connection* cn = connection(table_.dsn);
  if (!cn) return;
  if (!cn->transaction) {
    clearError();
    return;
  }
  // Cleared before manual() is asked, so that the answer depends on the streams alone; otherwise
  // autocommit would never come back on.
  cn->transaction = false;
  bool ok = endTransaction(*cn, true);
  if (!cn->manual()) setAutocommit(*cn, true);
  if (ok) clearError();
}

void OdbcFile::rollback() {
  Connection* cn = connection(table_.dsn);
  if (!cn) return;
  if (!cn->transaction) {
    clearError();
    return;
  }
  cn->transaction = false;
  bool ok = endTransaction(*cn, false);
  if (!cn->manual()) setAutocommit(*cn, true);
  // Pages read inside the transaction may hold rows that no longer exist or values that were taken
  // back, so they are made stale even when the rollback reports an error.
  ++generation_;
  if (ok) clearError();
}

// Leaves both maps empty, so the destructor at the end of the thread finds nothing more to do, and
// a later operation on this thread connects afresh.
void endOdbcThread() { TS.finish(); }

// Class 23 holds every integrity refusal, and only a unique index's is a repeated key: NOT NULL,
// CHECK and foreign keys keep the driver's text. Sources that give only 23000 (or, like SQLite's
// driver, HY000 and "... constraint failed") tell which by their message.
bool isUniqueViolation(std::string_view sqlstate, std::string_view text) {
  std::string m = upper(text);
  bool integrity = sqlstate.substr(0, 2) == "23" || m.find("CONSTRAINT FAILED") != std::string::npos;
  // This state means a unique violation and nothing else, so it needs no help from the message,
  // which may be in another language.
  if (sqlstate == "23505") return true;
  if (!integrity || sqlstate == "23502" || sqlstate == "23503" || sqlstate == "23514") return false;
  // "UNIQUE constraint failed" under HY000 passes the test above and matches here, and so is a
  // repeated key. "NOT NULL constraint failed" passes it too but holds none of the three words,
  // and stays a driver error.
  for (const char* w : {"UNIQUE", "DUPLICATE", "PRIMARY KEY"})
    if (m.find(w) != std::string::npos) return true;
  return false;
}

}  // namespace tq::files
