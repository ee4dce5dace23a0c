// INDEXED on SQLite. See README.md in this folder for the design; in short:
//  - one database per declared file; a table named after the declaration with `id` (file order,
//    never reused), `rec` (the record image, sealed when the file has a codec) and one typed
//    column per key component; one index per key (OPT keys are partial indexes);
//  - one connection per thread with the files attached (a file beyond the attach limit gets a
//    connection of its own); its main database is a small file of the thread's own on disk, so
//    a commit over several attached files goes through SQLite's super-journal and is
//    all-or-nothing even when the process dies in the middle of it;
//  - no statement stays open between two operations: sequential reads fetch small pages and
//    re-seek from the last row's key values and id;
//  - every read notes the stored bytes of the record; PUT and DELETE write only when the stored
//    record still holds them (the watch: 89 when another thread or station changed it).
#include "runtime/files/indexed.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>
#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <fstream>
#include <thread>
#include <unordered_map>
#include <vector>

#include "runtime/core/error.h"
#include "runtime/files/disk.h"
#include "runtime/files/share.h"
#include "runtime/os/path.h"

namespace tq::files {

// ---- process-wide state ----------------------------------------------------------------------

struct File::Shared {
  mutable std::mutex m;
  std::atomic<bool> open{false};
  std::string path;
  unsigned mode = 0;
  std::unique_ptr<ShareLock> lock;
  std::thread::id opener;                    // the thread that opened it
  std::atomic<std::uint64_t> generation{1};  // changes on every open, close, create, remove
  std::atomic<std::uint64_t> version{0};     // changes on every write
  std::shared_ptr<RecordCodec> codec;        // of the open file
  std::map<std::string, std::string> options;
  std::atomic<bool> damaged{false};  // damage met since it was opened: BUILD rebuilds

  // Per declaration: how the table looks.
  struct Column {
    std::string name;
    std::size_t field;
    bool nocase;
    bool real;
    bool text;
  };
  struct KeyLayout {
    std::vector<std::size_t> cols;  // into columns
    std::string opt;                // " AND NOT (...)" for OPT keys, else ""
    std::string optIndex;           // the same as a partial index's WHERE
  };
  std::string table;
  std::vector<Column> columns;
  std::vector<KeyLayout> keys;
};

namespace {

std::atomic<std::size_t> nextFileId{0};
std::atomic<int> attachLimitOverride{-1};

std::string q(std::string_view id) {
  std::string s = "\"";
  for (char c : id) {
    if (c == '"') s += '"';
    s += c;
  }
  return s + "\"";
}

bool hasExtension(const std::string& name) {
  auto slash = name.find_last_of("\\/");
  auto dot = name.rfind('.');
  return dot != std::string::npos && (slash == std::string::npos || dot > slash);
}

bool exists(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0;
}

std::string parentOf(const std::string& p) {
  auto s = p.rfind('/');
  return s == std::string::npos ? "." : (s == 0 ? "/" : p.substr(0, s));
}

// What SQLite's code (and, for an I/O failure, the system's error number) says went wrong.
std::string causeOf(sqlite3* db, int code) {
  switch (code & 0xFF) {
    case SQLITE_READONLY: return "read-only";
    case SQLITE_FULL: return "no space";
    case SQLITE_PERM:
    case SQLITE_AUTH: return "permission denied";
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return "locked";
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return "damaged";
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
      if (db && sqlite3_system_errno(db)) {
        std::string c = causeOfErrno(sqlite3_system_errno(db));
        if (!c.empty()) return c;
      }
      return (code & 0xFF) == SQLITE_IOERR ? "input/output error" : "";
    default: return "";
  }
}

void driverError(sqlite3* db, int rc) {
  const char* msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  int code = db ? sqlite3_extended_errcode(db) : rc;
  setDriverError(msg ? msg : sqlite3_errstr(rc), std::to_string(code), causeOf(db, code));
}

// Key column value from a field of an image: texts without trailing blanks (and upper-cased for
// NOCASE) as UTF-8, decimals with places as REAL, everything else as INTEGER.
Value columnValue(const RecordDecl& d, const File::Shared::Column& c, const unsigned char* image) {
  Value v = d.value(image, c.field);
  const Field& f = d.fields()[c.field];
  if (v.kind == Value::Text) {
    std::string s = std::move(v.s);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    if (c.nocase) s = upper(s);
    return Value::ofText(toUtf8(s));
  }
  if (f.type == FieldType::Decimal && f.places > 0) {
    double scale = 1;
    for (int i = 0; i < f.places; ++i) scale *= 10;
    return Value::ofReal(static_cast<double>(v.i) / scale);
  }
  return v;
}

void bindValue(sqlite3_stmt* s, int i, const Value& v) {
  switch (v.kind) {
    case Value::Int: sqlite3_bind_int64(s, i, v.i); break;
    case Value::Real: sqlite3_bind_double(s, i, v.r); break;
    case Value::Text: sqlite3_bind_text(s, i, v.s.data(), static_cast<int>(v.s.size()), SQLITE_STATIC); break;
  }
}

// A key column read back into an existing value, keeping its text's buffer.
void columnInto(sqlite3_stmt* s, int i, Value& v) {
  switch (sqlite3_column_type(s, i)) {
    case SQLITE_FLOAT:
      v.kind = Value::Real;
      v.i = 0;
      v.r = sqlite3_column_double(s, i);
      v.s.clear();
      break;
    case SQLITE_TEXT:
      v.kind = Value::Text;
      v.i = 0;
      v.r = 0;
      v.s.assign(reinterpret_cast<const char*>(sqlite3_column_text(s, i)), static_cast<std::size_t>(sqlite3_column_bytes(s, i)));
      break;
    case SQLITE_NULL:
      v = Value::ofInt(0);
      break;
    default:
      v.kind = Value::Int;
      v.i = sqlite3_column_int64(s, i);
      v.r = 0;
      v.s.clear();
  }
}

// ---- positions: "P", key (0xFF file order), id, the key values, "." ------------------------

std::string encodePosition(int key, std::int64_t id, const std::vector<Value>& vals) {
  std::string p = "P";
  p += static_cast<char>(key < 0 ? 0xFF : key);
  auto put64 = [&p](std::uint64_t u) {
    for (int k = 0; k < 8; ++k) p += static_cast<char>((u >> (8 * k)) & 0xFF);
  };
  put64(static_cast<std::uint64_t>(id));
  p += static_cast<char>(vals.size());
  for (const Value& v : vals) {
    if (v.kind == Value::Int) {
      p += 'I';
      put64(static_cast<std::uint64_t>(v.i));
    } else if (v.kind == Value::Real) {
      p += 'R';
      std::uint64_t u;
      std::memcpy(&u, &v.r, 8);
      put64(u);
    } else {
      p += 'T';
      std::size_t n = v.s.size() > 0xFFFF ? 0xFFFF : v.s.size();
      p += static_cast<char>(n & 0xFF);
      p += static_cast<char>(n >> 8);
      p.append(v.s, 0, n);
    }
  }
  return p + ".";
}

bool decodePosition(std::string_view p, int& key, std::int64_t& id, std::vector<Value>& vals) {
  std::size_t at = 0;
  auto need = [&](std::size_t n) { return at + n <= p.size(); };
  auto get64 = [&]() {
    std::uint64_t u = 0;
    for (int k = 0; k < 8; ++k) u |= static_cast<std::uint64_t>(static_cast<unsigned char>(p[at + k])) << (8 * k);
    at += 8;
    return u;
  };
  if (!need(11) || p[0] != 'P') return false;
  unsigned char kb = static_cast<unsigned char>(p[1]);
  key = kb == 0xFF ? -1 : kb;
  at = 2;
  id = static_cast<std::int64_t>(get64());
  std::size_t n = static_cast<unsigned char>(p[at++]);
  vals.clear();
  for (std::size_t i = 0; i < n; ++i) {
    if (!need(1)) return false;
    char t = p[at++];
    if (t == 'I' || t == 'R') {
      if (!need(8)) return false;
      std::uint64_t u = get64();
      if (t == 'I') {
        vals.push_back(Value::ofInt(static_cast<std::int64_t>(u)));
      } else {
        double d;
        std::memcpy(&d, &u, 8);
        vals.push_back(Value::ofReal(d));
      }
    } else if (t == 'T') {
      if (!need(2)) return false;
      std::size_t len = static_cast<unsigned char>(p[at]) | (static_cast<std::size_t>(static_cast<unsigned char>(p[at + 1])) << 8);
      at += 2;
      if (!need(len)) return false;
      vals.push_back(Value::ofText(std::string(p.substr(at, len))));
      at += len;
    } else {
      return false;
    }
  }
  return need(1) && p[at] == '.';
}

// ---- per-thread state ------------------------------------------------------------------------

struct Conn {
  sqlite3* db = nullptr;
  int attached = 0;
  bool tx = false;      // a LOGOUT transaction is open
  bool txLost = false;  // SQLite ended it by itself (disk full, I/O error): nothing more joins it
  ErrorState txLostError;
  bool inBatch = false;
  bool reading = false;  // a read transaction of beginReads() is open
  int streams = 0;       // files streaming on this connection
  std::int64_t batchRows = 0;
  std::chrono::steady_clock::time_point batchStart;
};

struct Attachment {
  File* file = nullptr;
  std::uint64_t generation = 0;
  Conn* conn = nullptr;
  std::unique_ptr<Conn> own;  // beyond the attach limit
  std::string schema;
  std::string T;  // schema.table, quoted
  std::unordered_map<int, sqlite3_stmt*> stmts;

  sqlite3* db() const { return conn->db; }
  sqlite3_stmt* stmt(int id, const std::string& sql) {
    auto it = stmts.find(id);
    if (it != stmts.end()) return it->second;
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v3(db(), sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK) {
      driverError(db(), sqlite3_errcode(db()));
      return nullptr;
    }
    stmts[id] = s;
    return s;
  }
  void finalizeAll() {
    for (auto& kv : stmts) sqlite3_finalize(kv.second);
    stmts.clear();
  }
};

struct Row {
  std::int64_t id;
  std::string rec;
  // Read from the columns only for an image that may not yield them (sealed, or of a wrong size).
  bool hasVals = false;
  std::vector<Value> vals;
};

struct ThreadFile {
  std::uint64_t generation = 0;
  int order = -1;  // -1 file order, else a key
  bool unbounded = true;
  std::vector<Value> vals;
  // The values of the record the sequence stands on are worked out from its page row only when
  // the next page is asked for: they are what was stored beside that image.
  bool valsInRow = false;
  std::size_t valsRow = 0;
  std::int64_t low = 0, high = 0;  // NEXT reads (vals, id) > (vals, low), PREVIOUS < (vals, high)
  std::vector<Row> cache;          // rows [0, cacheCount) are the page; the others keep their buffers
  std::size_t cacheCount = 0;
  std::size_t cachePos = 0;
  int cacheDir = 0;
  std::uint64_t cacheVersion = 0;
  std::size_t pageSize = 32;
  std::int64_t currentId = 0;
  std::string currentImage;
  // The watch: the record's bytes as stored when it was read or written (sealed files only;
  // for the others they are currentImage).
  std::string currentStored;
  bool streaming = false;
  std::int64_t maxPages = 0;
  // What a write works in, kept from one write to the next.
  std::string writeImage;
  std::vector<Value> writeCols;
  // The last GET by a key, found or not; reused only while no one may have written the file.
  struct LastGet {
    int key = -1;
    std::uint64_t version = 0, failures = 0;
    std::vector<Value> vals;
    std::int64_t id = 0;  // 0: not found
    std::string stored;
  } lastGet;

  void resetSequence() {
    valsInRow = false;
    cacheCount = 0;
    cachePos = 0;
    cacheDir = 0;
    pageSize = 32;
  }
};

void commitBatch(Conn& c);

struct Session {
  Conn main;
  std::string mainPath;                 // the main database's file (removed at the end)
  std::vector<std::string> lateDetach;  // schemas to detach when the transaction ends
  // The files of the open transaction, with what the thread had read of each when it began
  // (put back by a rollback, so a retried PUT is not taken for another station's change).
  struct TxFile {
    File* file;
    std::int64_t id;
    std::string image, stored;
  };
  std::vector<TxFile> txFiles;
  std::vector<std::unique_ptr<Attachment>> att;  // by file id
  std::vector<ThreadFile> files;                 // by file id
  int counter = 0;

  ~Session() { end(); }
  void end() {
    for (auto& a : att)
      if (a) {
        a->finalizeAll();
        if (a->own) {
          commitBatch(*a->own);
          sqlite3_close_v2(a->own->db);
        }
      }
    att.clear();
    if (main.db) {
      if (main.tx) {  // a transaction never committed goes back
        sqlite3_exec(main.db, "ROLLBACK", nullptr, nullptr, nullptr);
        main.tx = false;
      }
      commitBatch(main);
      sqlite3_close_v2(main.db);
      main.db = nullptr;
      main.attached = 0;
    }
    if (!mainPath.empty()) {
      ::unlink(mainPath.c_str());
      mainPath.clear();
    }
    files.clear();
  }
  ThreadFile& state(const File& f) {
    if (files.size() <= f.id()) files.resize(f.id() + 1);
    return files[f.id()];
  }
};

thread_local Session session;

bool exec(sqlite3* db, const std::string& sql) {
  char* err = nullptr;
  int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
  sqlite3_free(err);
  if (rc != SQLITE_OK) {
    driverError(db, rc);
    return false;
  }
  return true;
}

// Counts failed statements and commits, which may have undone writes of any file.
std::atomic<std::uint64_t> failures{0};

// Ends a read transaction of beginReads(): before anything that writes or needs none open.
void endReading(Conn& c) {
  if (!c.reading) return;
  c.reading = false;
  if (c.db && !sqlite3_get_autocommit(c.db)) {
    ErrorState keep = saveError();
    if (exec(c.db, "COMMIT")) restoreError(keep);
  }
}

void commitBatch(Conn& c) {
  endReading(c);
  if (!c.inBatch || c.tx) return;
  c.inBatch = false;
  if (!sqlite3_get_autocommit(c.db)) {
    ErrorState keep = saveError();
    if (exec(c.db, "COMMIT"))
      restoreError(keep);
    else
      ++failures;
  }
}

// Whether the folder of the thread's main database is still there (a commit over several files
// writes its super-journal into it); made again when only the folder itself went.
bool mainFolderThere() {
  if (session.mainPath.empty()) return true;
  std::string dir = parentOf(session.mainPath);
  if (::access(dir.c_str(), W_OK) == 0) return true;
  bool beside = dir.size() >= 6 && dir.compare(dir.size() - 6, 6, "/.tqtx") == 0;
  return ::mkdir(dir.c_str(), beside ? 0770 : 0700) == 0 || errno == EEXIST;
}

void beginBatch(Conn& c) {
  if (c.inBatch || c.streams == 0 || c.tx) return;
  if (&c == &session.main) mainFolderThere();
  if (exec(c.db, "BEGIN")) {
    c.inBatch = true;
    c.batchRows = 0;
    c.batchStart = std::chrono::steady_clock::now();
  }
}

// After a write: a batch that has grown large or old is committed and a new one begun, so a kill
// loses at most one batch.
void countBatchWrite(Conn& c) {
  if (c.tx) return;  // the transaction's commit takes the batch's writes too
  if (!c.inBatch) {
    beginBatch(c);  // a failed statement may have ended the transaction
    return;
  }
  ++c.batchRows;
  if (c.batchRows % 1024 != 0) return;
  if (c.batchRows >= 200000 || std::chrono::steady_clock::now() - c.batchStart > std::chrono::milliseconds(500)) {
    commitBatch(c);
    beginBatch(c);
  }
}

// The folder of the threads' main databases: ".tqtx" beside the first data file a thread uses.
// SQLite writes a commit's super-journal beside the main database, and a data file's hot journal
// is rolled back at its next open only while that super-journal still exists: so it must live
// where the data lives and outlast a crash or a reboot (a temporary folder may be wiped first,
// and then a half-written commit would count as done). Falls back to the temporary folder when
// the data folder takes no new folder.
// The temporary folder is shared with every user of the machine: the fallback is the user's own
// (0700), and one that another user made first, or that others may write, is refused (they could
// remove or plant the super-journal that decides whether a crashed commit counts).
std::string mainFolderFor(const std::string& dataPath, bool& refused) {
  refused = false;
  std::string dir = parentOf(dataPath) + "/.tqtx";
  struct stat st;
  if (::mkdir(dir.c_str(), 0770) == 0 || errno == EEXIST) {
    if (::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && ::access(dir.c_str(), W_OK) == 0) return dir;
  }
  const char* tmp = std::getenv("TMPDIR");
  dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/tqtx-" + std::to_string(::getuid());
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return {};
  if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
      (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    refused = true;
    setDriverError("the transaction folder " + dir + " belongs to another user or others may write it",
                   std::to_string(EPERM), causeOfErrno(EPERM));
    return {};
  }
  return dir;
}

// Main databases left by processes that died: removed, never their super-journals (SQLite
// removes each of those once the last journal that names it has been rolled back).
void sweepDeadMains(const std::string& dir) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) return;
  while (dirent* e = ::readdir(d)) {
    std::string n = e->d_name;
    if (n.size() < 4 || n.compare(n.size() - 3, 3, ".db") != 0) continue;
    long pid = std::strtol(n.c_str(), nullptr, 10);
    if (pid > 0 && pid != ::getpid() && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
      ::unlink((dir + "/" + n).c_str());
  }
  ::closedir(d);
}

std::atomic<std::uint64_t> mainCounter{0};

bool openMain(const std::string& firstDataPath) {
  if (session.main.db) return true;
  bool refused = false;
  std::string dir = mainFolderFor(firstDataPath, refused);
  if (refused) return false;
  std::string path = ":memory:";
  if (!dir.empty()) {
    static std::once_flag swept;
    std::call_once(swept, [&dir] { sweepDeadMains(dir); });
    path = dir + "/" + std::to_string(::getpid()) + "-" + std::to_string(++mainCounter) + ".db";
  }
  // A thread's connection is only ever used by that thread: no per-call connection mutex.
  int rc = sqlite3_open_v2(path.c_str(), &session.main.db,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    driverError(session.main.db, rc);
    sqlite3_close_v2(session.main.db);
    session.main.db = nullptr;
    return false;
  }
  if (path != ":memory:") session.mainPath = path;
  sqlite3_busy_timeout(session.main.db, 5000);
  int lim = attachLimitOverride.load();
  if (lim >= 0) sqlite3_limit(session.main.db, SQLITE_LIMIT_ATTACHED, lim);
  return true;
}

std::string uriOf(const std::string& path, bool readOnly) {
  std::string u = "file:";
  for (char c : path) {
    if (c == '%' || c == '?' || c == '#') {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", static_cast<unsigned char>(c));
      u += buf;
    } else {
      u += c;
    }
  }
  return u + (readOnly ? "?mode=ro" : "?mode=rw");
}

void setPragmas(sqlite3* db, const std::string& schema) {
  exec(db, "PRAGMA " + schema + ".journal_mode=DELETE");
  exec(db, "PRAGMA " + schema + ".synchronous=FULL");
  // A page cache of 8 MiB a file: enough for streaming adds into several keys, bounded whatever
  // the file's size (no memory map, whose pages would count against the process).
  exec(db, "PRAGMA " + schema + ".cache_size=-8192");
}

void detach(Attachment& a) {
  a.finalizeAll();
  if (a.own) {
    commitBatch(*a.own);
    sqlite3_close_v2(a.own->db);
    a.own.reset();
  } else if (a.conn) {
    Conn& c = *a.conn;
    bool batch = c.inBatch;
    commitBatch(c);
    ErrorState keep = saveError();
    if (exec(c.db, "DETACH " + a.schema))
      --c.attached;
    else
      session.lateDetach.push_back(a.schema);  // inside a transaction: at its end
    restoreError(keep);
    if (batch) beginBatch(c);
  }
  a.conn = nullptr;
}

void detachLate() {
  for (const std::string& schema : session.lateDetach)
    if (sqlite3_exec(session.main.db, ("DETACH " + schema).c_str(), nullptr, nullptr, nullptr) == SQLITE_OK)
      --session.main.attached;
  session.lateDetach.clear();
}

void dropAttachment(const File& f) {
  if (session.att.size() > f.id() && session.att[f.id()]) {
    detach(*session.att[f.id()]);
    session.att[f.id()].reset();
  }
}

}  // namespace

int attachLimit() {
  sqlite3* db = nullptr;
  sqlite3_open(":memory:", &db);
  int n = sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, -1);
  sqlite3_close(db);
  return n;
}
void setAttachLimitForTests(int n) { attachLimitOverride = n; }

// ---- the driver's work on one attachment -----------------------------------------------------

namespace {

enum StmtId : int {
  kInsert = 1,
  kInsertId,
  kUpdate,
  kUpdateRec,
  kDelete,
  kById,
  kCount,
  kMaxId,
  kLayout,
  kCodec,
  kEmpty,
  kPage = 100,    // + key*8 + dir*2 + bounded (key -1 = file order → slot 0)
  kGetEq = 1000,  // + key
  kKeyOf = 2000,
};

struct Driver {
  File& f;
  File::Shared& sh;
  const RecordDecl& d;
  Attachment* a = nullptr;

  explicit Driver(File& file) : f(file), sh(file.shared()), d(file.decl()) {}

  std::vector<Value> keyValues(int key, const unsigned char* image) const {
    std::vector<Value> v;
    for (std::size_t c : sh.keys[static_cast<std::size_t>(key)].cols) v.push_back(columnValue(d, sh.columns[c], image));
    return v;
  }
  // Writes into `image` only the fields of the columns (a group with every field it covers).
  void encodeColumns(const std::vector<std::size_t>& cols, unsigned char* image) const {
    const char* base = static_cast<const char*>(f.buffer());
    auto put = [&](const Field& fl) {
      for (std::size_t e = 0; e < fl.dim; ++e) fl.put(base + fl.member + e * fl.memberStride, image + fl.offset + e * fl.size);
    };
    for (std::size_t c : cols) {
      std::size_t i = sh.columns[c].field;
      const Field& fl = d.fields()[i];
      if (fl.type != FieldType::Group) {
        put(fl);
        continue;
      }
      for (std::size_t k = i + 1; k <= i + fl.groupCount && k < d.fields().size(); ++k)
        if (d.fields()[k].type != FieldType::Group) put(d.fields()[k]);
    }
  }
  // Whether two images hold the same bytes in the field of column c.
  bool sameColumn(std::size_t c, const std::string& a, const std::string& b) const {
    const Field& fl = d.fields()[sh.columns[c].field];
    return a.size() == d.recordSize() && b.size() == d.recordSize() &&
           std::memcmp(a.data() + fl.offset, b.data() + fl.offset, fl.storedSize()) == 0;
  }

  // Maps a failed step to the program's codes.
  void fail(int rc) {
    ++failures;
    int base = rc & 0xFF;
    if (base == SQLITE_CONSTRAINT) {
      setError(DupKeyErr);
    } else if (base == SQLITE_BUSY || base == SQLITE_LOCKED) {
      setError(FileLockedErr);
    } else if (base == SQLITE_CORRUPT) {
      classifyDamage();
    } else {
      driverError(a ? a->db() : nullptr, rc);
    }
    if (a && a->conn && sqlite3_get_autocommit(a->db())) {
      Conn& c = *a->conn;
      c.reading = false;
      if (c.inBatch) c.inBatch = false;
      if (c.tx && !c.txLost) {
        c.txLost = true;
        c.txLostError = saveError();
      }
    }
  }

  // A damaged file: when the records still read by file order only the keys are hurt (46, which
  // BUILD repairs); otherwise the file itself is (90 with the driver's text).
  void classifyDamage() {
    sh.damaged = true;
    std::string text = sqlite3_errmsg(a->db());
    std::string code = std::to_string(sqlite3_extended_errcode(a->db()));
    sqlite3_stmt* s = nullptr;
    std::string sql = "SELECT count(*), sum(length(rec)) FROM " + a->T + " NOT INDEXED";
    bool tableOk = false;
    if (sqlite3_prepare_v2(a->db(), sql.c_str(), -1, &s, nullptr) == SQLITE_OK) {
      int rc;
      while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
      }
      tableOk = rc == SQLITE_DONE;
    }
    sqlite3_finalize(s);
    if (tableOk)
      setError(InvalidKeyFileErr);
    else
      setDriverError(text, code, "damaged");
  }

  // The thread's attachment of the open file, attaching it when needed.
  bool attach() {
    if (!sh.open) {
      setError(FileNotOpenErr);
      return false;
    }
    std::uint64_t gen = sh.generation.load();
    if (session.att.size() <= f.id()) session.att.resize(f.id() + 1);
    auto& slot = session.att[f.id()];
    ThreadFile& st = session.state(f);
    if (st.generation != gen) {
      // The test limit outlives a re-open, so it can be set before the code under test opens.
      std::int64_t maxPages = st.maxPages;
      st = ThreadFile{};
      st.generation = gen;
      st.maxPages = maxPages;
    }
    if (slot && slot->generation == gen) {
      a = slot.get();
      return true;
    }
    if (slot) {
      detach(*slot);
      slot.reset();
    }
    // Make room: files closed since they were attached go first (not inside a transaction,
    // which refuses DETACH; they go at its end).
    if (!session.main.tx)
      for (auto& other : session.att)
        if (other && other->generation != other->file->shared().generation.load()) {
          detach(*other);
          other.reset();
        }
    std::string path = sh.path;
    if (session.main.db && !session.main.tx && !session.main.inBatch && !mainFolderThere()) {
      // The main database's folder was removed with everything in it: a new main database
      // beside this file; the other files attach to it again when next used.
      for (auto& other : session.att)
        if (other && !other->own) {
          other->finalizeAll();
          other.reset();
        }
      sqlite3_close_v2(session.main.db);
      session.main.db = nullptr;
      session.main.attached = 0;
      session.lateDetach.clear();
      session.mainPath.clear();
    }
    if (!openMain(path)) return false;
    if (!exists(path)) {
      setError(FileNotFoundErr);
      return false;
    }
    auto at = std::make_unique<Attachment>();
    at->file = &f;
    at->generation = gen;
    bool readOnly = (sh.mode & 0x0F) == 0;
    int limit = sqlite3_limit(session.main.db, SQLITE_LIMIT_ATTACHED, -1);
    // Inside a transaction ATTACH is refused: a file the transaction does not name is read and
    // written outside it, on a connection of its own.
    if (session.main.attached < limit && !session.main.tx) {
      Conn& c = session.main;
      bool batch = c.inBatch;
      commitBatch(c);  // ATTACH is refused inside a transaction
      at->schema = q("f" + std::to_string(++session.counter));
      sqlite3_stmt* s = nullptr;
      std::string sql = "ATTACH ? AS " + at->schema;
      std::string uri = uriOf(path, readOnly);
      int rc = sqlite3_prepare_v2(c.db, sql.c_str(), -1, &s, nullptr);
      if (rc == SQLITE_OK) {
        sqlite3_bind_text(s, 1, uri.c_str(), -1, SQLITE_TRANSIENT);
        rc = sqlite3_step(s);
      }
      sqlite3_finalize(s);
      if (rc != SQLITE_DONE) {
        driverError(c.db, rc);
        if (batch) beginBatch(c);
        return false;
      }
      ++c.attached;
      at->conn = &c;
      setPragmas(c.db, at->schema);
      if (batch) beginBatch(c);
    } else {
      at->own = std::make_unique<Conn>();
      int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
      int rc = sqlite3_open_v2(uriOf(path, readOnly).c_str(), &at->own->db, flags, nullptr);
      if (rc != SQLITE_OK) {
        driverError(at->own->db, rc);
        sqlite3_close_v2(at->own->db);
        return false;
      }
      sqlite3_busy_timeout(at->own->db, 5000);
      at->conn = at->own.get();
      at->schema = "main";
      setPragmas(at->own->db, "main");
    }
    at->T = at->schema + "." + q(sh.table);
    if (st.maxPages > 0) exec(at->db(), "PRAGMA " + at->schema + ".max_page_count=" + std::to_string(st.maxPages));
    slot = std::move(at);
    a = slot.get();
    return true;
  }

  sqlite3_stmt* stmt(int id, const std::function<std::string()>& sql) {
    auto it = a->stmts.find(id);
    if (it != a->stmts.end()) return it->second;
    return a->stmt(id, sql());
  }

  std::string colList(const std::vector<std::size_t>& cols, const char* suffix = "") const {
    std::string s;
    for (std::size_t i = 0; i < cols.size(); ++i) s += (i ? "," : "") + q(sh.columns[cols[i]].name) + suffix;
    return s;
  }

  // A page of rows in `order` (-1 file order), forward (dir 0) or backward (dir 1).
  sqlite3_stmt* pageStmt(int order, int dir, bool bounded) {
    int id = kPage + (order + 1) * 8 + dir * 2 + (bounded ? 1 : 0);
    return stmt(id, [&] {
      std::vector<std::size_t> cols;
      std::string opt;
      if (order >= 0) {
        cols = sh.keys[static_cast<std::size_t>(order)].cols;
        opt = sh.keys[static_cast<std::size_t>(order)].opt;
      }
      std::string tuple = cols.empty() ? "id" : "(" + colList(cols) + ",id)";
      std::string params = cols.empty() ? "?" : "(" + std::string(cols.size() * 2, '?') + "?)";
      if (!cols.empty()) {
        params = "(";
        for (std::size_t i = 0; i <= cols.size(); ++i) params += i ? ",?" : "?";
        params += ")";
      }
      // Only a sealed image cannot yield its key values: only then are they read beside it.
      std::string sql = "SELECT id,rec";
      if (!cols.empty() && sh.codec) sql += "," + colList(cols);
      sql += " FROM " + a->T + " WHERE 1" + opt;
      if (bounded) sql += std::string(" AND ") + tuple + (dir == 0 ? " > " : " < ") + params;
      const char* desc = dir == 0 ? "" : " DESC";
      sql += " ORDER BY ";
      for (std::size_t c : cols) sql += q(sh.columns[c].name) + desc + ",";
      sql += std::string("id") + desc + " LIMIT ?";
      return sql;
    });
  }

  // Reads row.vals, the key columns of `order` stored beside a damaged image (an image of the
  // wrong size cannot yield them); SQLITE_DONE when read.
  int keyValuesOfRow(int order, Row& row) {
    const auto& cols = sh.keys[static_cast<std::size_t>(order)].cols;
    sqlite3_stmt* s = stmt(kKeyOf + order, [&] { return "SELECT " + colList(cols) + " FROM " + a->T + " WHERE id=?"; });
    if (!s) return SQLITE_ERROR;
    sqlite3_bind_int64(s, 1, row.id);
    int rc = sqlite3_step(s);
    if (rc == SQLITE_ROW) {
      row.vals.resize(cols.size());
      for (std::size_t c = 0; c < cols.size(); ++c) columnInto(s, static_cast<int>(c), row.vals[c]);
      rc = SQLITE_DONE;
    } else if (rc == SQLITE_DONE) {
      rc = SQLITE_CORRUPT;  // the page just read it
    }
    sqlite3_reset(s);
    return rc;
  }

  bool unseal(std::int64_t id, std::string& rec) {
    if (!sh.codec) return true;
    std::string plain;
    if (!sh.codec->unseal(id, rec, plain)) return false;
    rec = std::move(plain);
    return true;
  }

  // Fills the thread's record buffer from an image of the right size (a sealed `rec` is
  // unsealed in place).
  bool deliver(ThreadFile& st, std::int64_t id, std::string& rec) {
    std::string stored;
    if (sh.codec) {
      stored = rec;
      if (!unseal(id, rec)) return false;
    }
    if (rec.size() != d.recordSize()) {
      setDriverError("record of " + std::to_string(rec.size()) + " bytes in a file of " +
                         std::to_string(d.recordSize()) + "-byte records",
                     "0", "damaged");
      return false;
    }
    d.decode(reinterpret_cast<const unsigned char*>(rec.data()), f.buffer());
    st.currentId = id;
    st.currentImage.assign(rec);
    st.currentStored = std::move(stored);
    return true;
  }

  void step(int dir) {
    if (!attach()) return;
    ThreadFile& st = session.state(f);
    std::uint64_t ver = sh.version.load();
    if (st.cacheDir != dir || st.cacheVersion != ver || st.cachePos >= st.cacheCount) {
      if (st.cacheDir == dir && st.cacheVersion != ver) st.pageSize = 32;
      if (st.valsInRow) {  // before the page's rows are refilled
        st.valsInRow = false;
        st.vals = keyValues(st.order, reinterpret_cast<const unsigned char*>(st.cache[st.valsRow].rec.data()));
      }
      st.cacheCount = 0;
      st.cachePos = 0;
      st.cacheDir = dir;
      st.cacheVersion = ver;
      sqlite3_stmt* s = pageStmt(st.order, dir == 1 ? 0 : 1, !st.unbounded);
      if (!s) return;
      int i = 1;
      if (!st.unbounded) {
        for (const Value& v : st.vals) bindValue(s, i++, v);
        sqlite3_bind_int64(s, i++, dir == 1 ? st.low : st.high);
      }
      sqlite3_bind_int64(s, i, static_cast<sqlite3_int64>(st.pageSize));
      std::size_t ncols = st.order < 0 ? 0 : sh.keys[static_cast<std::size_t>(st.order)].cols.size();
      int rc;
      // The page's rows reuse the buffers of the last page's: no allocation per row once warm.
      while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        if (st.cacheCount == st.cache.size()) st.cache.emplace_back();
        Row& r = st.cache[st.cacheCount++];
        r.id = sqlite3_column_int64(s, 0);
        r.rec.assign(static_cast<const char*>(sqlite3_column_blob(s, 1)), static_cast<std::size_t>(sqlite3_column_bytes(s, 1)));
        r.hasVals = ncols > 0 && (sh.codec || r.rec.size() != d.recordSize());
        if (!r.hasVals) continue;
        if (sh.codec) {
          r.vals.resize(ncols);
          for (std::size_t c = 0; c < ncols; ++c) columnInto(s, 2 + static_cast<int>(c), r.vals[c]);
        } else if ((rc = keyValuesOfRow(st.order, r)) != SQLITE_DONE) {  // in the page's own read
          break;
        }
      }
      sqlite3_reset(s);
      if (rc != SQLITE_DONE) {
        st.cacheCount = 0;
        fail(rc);
        return;
      }
      // A page grows up to a megabyte of images: it stays in the processor's cache.
      if (st.pageSize * 4 * d.recordSize() <= (std::size_t{1} << 20)) st.pageSize *= 4;
    }
    if (st.cachePos >= st.cacheCount) {
      setError(RecordNotAvailableErr);
      return;
    }
    Row& r = st.cache[st.cachePos++];
    st.unbounded = false;
    st.valsInRow = st.order >= 0 && !r.hasVals;
    st.valsRow = st.cachePos - 1;
    if (r.hasVals) st.vals.swap(r.vals);
    st.low = st.high = r.id;
    if (deliver(st, r.id, r.rec)) clearError();
  }

  bool writable() {
    if ((sh.mode & 0x0F) == 0) {
      setError(AccessDeniedErr);
      return false;
    }
    if (a && a->conn) endReading(*a->conn);  // a write would hold the file's write lock to the slice's end
    // A transaction that SQLite ended by itself takes no more writes: they would commit alone.
    if (a && a->conn && a->conn->tx && a->conn->txLost) {
      setDriverError("the transaction was rolled back after an earlier failure", "0");
      return false;
    }
    return true;
  }

  // The stored bytes the thread read of its current record (what the watch compares).
  const std::string& watched(const ThreadFile& st) const { return sh.codec ? st.currentStored : st.currentImage; }

  // After a PUT or DELETE that matched no row: 89 when the record is still there (another
  // thread or station changed it since it was read), 35 when it is gone.
  void changedOrGone(std::int64_t id) {
    sqlite3_stmt* s = stmt(kById, [&] { return "SELECT id,rec FROM " + a->T + " WHERE id=?"; });
    if (!s) return;
    sqlite3_bind_int64(s, 1, id);
    int rc = sqlite3_step(s);
    sqlite3_reset(s);
    if (rc == SQLITE_ROW)
      setError(RecordChangedErr);
    else if (rc == SQLITE_DONE)
      setError(RecordNotFoundErr);
    else
      fail(rc);
  }

  // The record buffer's image, in the thread's write buffer.
  std::string& encodeBuffer(ThreadFile& st) const {
    st.writeImage.resize(d.recordSize());
    d.encode(f.buffer(), reinterpret_cast<unsigned char*>(st.writeImage.data()));
    return st.writeImage;
  }

  // Binds rec and the key columns from position 1; `image` (or `stored`, the sealed image of a
  // sealed file) and `cols` must live until the statement has run.
  bool bindRecord(sqlite3_stmt* s, std::int64_t id, const std::string& image, std::vector<Value>& cols,
                  std::string& stored) {
    cols.resize(sh.columns.size());
    for (std::size_t i = 0; i < cols.size(); ++i)
      cols[i] = columnValue(d, sh.columns[i], reinterpret_cast<const unsigned char*>(image.data()));
    if (!bindImage(s, id, image, stored)) return false;
    for (std::size_t i = 0; i < cols.size(); ++i) bindValue(s, static_cast<int>(i) + 2, cols[i]);
    return true;
  }

  // Binds rec alone at position 1: the image itself, or its sealed form in `stored`.
  bool bindImage(sqlite3_stmt* s, std::int64_t id, const std::string& image, std::string& stored) {
    const std::string* rec = &image;
    if (sh.codec) {
      if (!sh.codec->seal(id, image, stored)) return false;
      rec = &stored;
    }
    sqlite3_bind_blob(s, 1, rec->data(), static_cast<int>(rec->size()), SQLITE_STATIC);
    return true;
  }

  std::string insertSql(bool withId) const {
    std::string names = "rec", params = "?";
    for (const auto& c : sh.columns) {
      names += "," + q(c.name);
      params += ",?";
    }
    if (withId) {
      names += ",id";
      params += ",?";
    }
    return "INSERT INTO " + a->T + "(" + names + ") VALUES(" + params + ")";
  }

  void add() {
    if (!attach() || !writable()) return;
    ThreadFile& st = session.state(f);
    std::string& image = encodeBuffer(st);
    std::int64_t id = 0;
    sqlite3_stmt* s;
    if (sh.codec) {
      // A sealed record is bound to its row id, so the id is chosen before the insert.
      sqlite3_stmt* m = stmt(kMaxId, [&] {
        return "SELECT max(coalesce((SELECT seq FROM " + a->schema + ".sqlite_sequence WHERE name=" +
               "'" + sh.table + "'),0),coalesce((SELECT max(id) FROM " + a->T + "),0))+1";
      });
      if (!m) return;
      int rc = sqlite3_step(m);
      id = sqlite3_column_int64(m, 0);
      sqlite3_reset(m);
      if (rc != SQLITE_ROW) return fail(rc);
      s = stmt(kInsertId, [&] { return insertSql(true); });
    } else {
      s = stmt(kInsert, [&] { return insertSql(false); });
    }
    if (!s) return;
    std::string stored;
    if (!bindRecord(s, id, image, st.writeCols, stored)) return;
    if (sh.codec) sqlite3_bind_int64(s, static_cast<int>(sh.columns.size()) + 2, id);
    int rc = sqlite3_step(s);
    sqlite3_reset(s);
    if (rc != SQLITE_DONE) return fail(rc);
    if (!sh.codec) id = sqlite3_last_insert_rowid(a->db());
    ++sh.version;
    st.currentId = id;
    st.currentImage.swap(image);
    if (sh.codec) st.currentStored = std::move(stored);
    countBatchWrite(*a->conn);
    clearError();
  }

  void put() {
    if (!attach() || !writable()) return;
    ThreadFile& st = session.state(f);
    if (st.currentId == 0) {
      setError(RecordNotAvailableErr);
      return;
    }
    std::string& image = encodeBuffer(st);
    bool keysKept = true;
    for (std::size_t c = 0; c < sh.columns.size() && keysKept; ++c) keysKept = sameColumn(c, st.currentImage, image);
    // With no key column changed the indexes need no new entries: only the record is written.
    sqlite3_stmt* s = keysKept ? stmt(kUpdateRec, [&] { return "UPDATE " + a->T + " SET rec=? WHERE id=? AND rec=?"; })
                               : stmt(kUpdate, [&] {
                                   std::string set = "rec=?";
                                   for (const auto& c : sh.columns) set += "," + q(c.name) + "=?";
                                   return "UPDATE " + a->T + " SET " + set + " WHERE id=? AND rec=?";
                                 });
    if (!s) return;
    std::string stored;
    int n = 0;
    if (keysKept) {
      if (!bindImage(s, st.currentId, image, stored)) return;
    } else {
      if (!bindRecord(s, st.currentId, image, st.writeCols, stored)) return;
      n = static_cast<int>(sh.columns.size());
    }
    sqlite3_bind_int64(s, n + 2, st.currentId);
    const std::string& old = watched(st);
    sqlite3_bind_blob(s, n + 3, old.data(), static_cast<int>(old.size()), SQLITE_STATIC);
    int rc = sqlite3_step(s);
    sqlite3_reset(s);
    if (rc != SQLITE_DONE) return fail(rc);
    if (sqlite3_changes(a->db()) == 0) return changedOrGone(st.currentId);
    // The fetched page stays when the record is the sequence's current one and keeps its place
    // in the order, and nobody else wrote the file since the page was fetched.
    bool placeKept = keysKept || st.order < 0;
    if (!placeKept) {
      placeKept = true;
      for (std::size_t c : sh.keys[static_cast<std::size_t>(st.order)].cols)
        placeKept = placeKept && sameColumn(c, st.currentImage, image);
    }
    bool sequenceCurrent = !st.unbounded && st.low == st.currentId && st.high == st.currentId;
    std::uint64_t before = sh.version.fetch_add(1);
    if (placeKept && sequenceCurrent && st.cacheVersion == before) st.cacheVersion = before + 1;
    st.currentImage.swap(image);
    if (sh.codec) st.currentStored = std::move(stored);
    countBatchWrite(*a->conn);
    clearError();
  }

  void del() {
    if (!attach() || !writable()) return;
    ThreadFile& st = session.state(f);
    if (st.currentId == 0) {
      setError(RecordNotAvailableErr);
      return;
    }
    sqlite3_stmt* s = stmt(kDelete, [&] { return "DELETE FROM " + a->T + " WHERE id=? AND rec=?"; });
    if (!s) return;
    sqlite3_bind_int64(s, 1, st.currentId);
    const std::string& old = watched(st);
    sqlite3_bind_blob(s, 2, old.data(), static_cast<int>(old.size()), SQLITE_STATIC);
    int rc = sqlite3_step(s);
    sqlite3_reset(s);
    if (rc != SQLITE_DONE) return fail(rc);
    if (sqlite3_changes(a->db()) == 0) return changedOrGone(st.currentId);  // the record stays current
    st.currentId = 0;
    ++sh.version;
    countBatchWrite(*a->conn);
    clearError();
  }

  void getKey(int key) {
    if (!attach()) return;
    ThreadFile& st = session.state(f);
    const auto& kl = sh.keys[static_cast<std::size_t>(key)];
    sqlite3_stmt* s = stmt(kGetEq + key, [&] {
      std::string sql = "SELECT id,rec FROM " + a->T + " WHERE 1" + kl.opt;
      for (std::size_t c : kl.cols) sql += " AND " + q(sh.columns[c].name) + "=?";
      return sql + " ORDER BY " + colList(kl.cols) + ",id LIMIT 1";
    });
    if (!s) return;
    std::string image(d.recordSize(), '\0');
    encodeColumns(kl.cols, reinterpret_cast<unsigned char*>(image.data()));
    auto vals = keyValues(key, reinterpret_cast<const unsigned char*>(image.data()));
    // Only this process may write a file opened denying others write; then the same key values
    // find the same record until something is written here or fails.
    auto& last = st.lastGet;
    unsigned deny = sh.mode & 0xF0;
    bool alone = deny == DenyAll || deny == DenyWrite;
    std::uint64_t ver = sh.version.load(), failed = failures.load();
    if (alone && last.key == key && last.version == ver && last.failures == failed && last.vals == vals) {
      if (last.id == 0) {
        setError(RecordNotFoundErr);
        return;
      }
      std::string rec = last.stored;
      if (deliver(st, last.id, rec)) clearError();
      return;
    }
    last.key = -1;
    for (std::size_t i = 0; i < vals.size(); ++i) bindValue(s, static_cast<int>(i) + 1, vals[i]);
    std::string stored;
    std::int64_t id = readOne(st, s, alone ? &stored : nullptr);
    if (alone && id >= 0) last = {key, ver, failed, std::move(vals), id, std::move(stored)};
  }

  void getId(std::int64_t id) {
    if (!attach()) return;
    ThreadFile& st = session.state(f);
    sqlite3_stmt* s = stmt(kById, [&] { return "SELECT id,rec FROM " + a->T + " WHERE id=?"; });
    if (!s) return;
    sqlite3_bind_int64(s, 1, id);
    readOne(st, s);
  }

  // Steps `s` for one (id, rec) and delivers it: its id, 0 when there is none (RecordNotFoundErr),
  // -1 when the step or the delivery failed. `stored`, when given, keeps the record as stored.
  std::int64_t readOne(ThreadFile& st, sqlite3_stmt* s, std::string* stored = nullptr) {
    int rc = sqlite3_step(s);
    if (rc == SQLITE_ROW) {
      std::int64_t id = sqlite3_column_int64(s, 0);
      std::string rec(static_cast<const char*>(sqlite3_column_blob(s, 1)), static_cast<std::size_t>(sqlite3_column_bytes(s, 1)));
      sqlite3_reset(s);
      if (stored) *stored = rec;
      if (!deliver(st, id, rec)) return -1;
      clearError();
      return id;
    }
    sqlite3_reset(s);
    if (rc == SQLITE_DONE) {
      setError(RecordNotFoundErr);
      return 0;
    }
    fail(rc);
    return -1;
  }

  // Open-time checks on this thread's attachment: a data file of this declaration, its layout,
  // its codec, and the ends of the table and of every key readable.
  bool validate() {
    auto meta = [&](int id, const char* name, std::string& out) -> int {
      sqlite3_stmt* s = stmt(id, [&] { return "SELECT value FROM " + a->schema + ".meta WHERE name=?"; });
      if (!s) return SQLITE_ERROR;
      sqlite3_bind_text(s, 1, name, -1, SQLITE_STATIC);
      int rc = sqlite3_step(s);
      if (rc == SQLITE_ROW)
        out.assign(static_cast<const char*>(sqlite3_column_blob(s, 0)), static_cast<std::size_t>(sqlite3_column_bytes(s, 0)));
      sqlite3_reset(s);
      return rc;
    };
    std::string layout;
    // A prepare failure here means no meta table: not a data file of this program (or not a
    // database at all, which the driver's text tells).
    sqlite3_stmt* probe = nullptr;
    std::string sql = "SELECT value FROM " + a->schema + ".meta WHERE name='layout'";
    int rc = sqlite3_prepare_v2(a->db(), sql.c_str(), -1, &probe, nullptr);
    if (rc != SQLITE_OK) {
      int ext = sqlite3_extended_errcode(a->db());
      if ((ext & 0xFF) == SQLITE_ERROR)
        setDriverError("no record layout in the file: not a data file of this program", std::to_string(ext));
      else
        driverError(a->db(), rc);
      sqlite3_finalize(probe);
      return false;
    }
    sqlite3_finalize(probe);
    rc = meta(kLayout, "layout", layout);
    if (rc != SQLITE_ROW) {
      if (rc == SQLITE_DONE)
        setDriverError("no record layout in the file: not a data file of this program", "0");
      else if ((rc & 0xFF) == SQLITE_CORRUPT)
        driverError(a->db(), rc);
      else
        fail(rc);
      return false;
    }
    std::string want = d.signature();
    std::shared_ptr<RecordCodec> codec;
    if (f.shared().codec) codec = f.shared().codec;
    if (codec) want += "sealed " + codec->kind() + ";";
    if (layout != want) {
      setError(LayoutChangedErr);
      return false;
    }
    if (codec) {
      std::string header;
      rc = meta(kCodec, "codec", header);
      if (rc != SQLITE_ROW) {
        setDriverError("the encrypted file has no crypto header", "0", "damaged");
        return false;
      }
      if (!codec->open(header)) return false;
    }
    auto probeSql = [&](const std::string& q1) -> bool {
      sqlite3_stmt* s = nullptr;
      int r = sqlite3_prepare_v2(a->db(), q1.c_str(), -1, &s, nullptr);
      if (r == SQLITE_OK) {
        while ((r = sqlite3_step(s)) == SQLITE_ROW) {
        }
      }
      sqlite3_finalize(s);
      if (r != SQLITE_DONE && r != SQLITE_OK) {
        fail(r);
        return false;
      }
      return true;
    };
    if (!probeSql("SELECT id FROM " + a->T + " ORDER BY id LIMIT 1") ||
        !probeSql("SELECT id FROM " + a->T + " ORDER BY id DESC LIMIT 1"))
      return false;
    for (std::size_t k = 0; k < sh.keys.size(); ++k) {
      const auto& kl = sh.keys[k];
      std::string idx = a->schema + "." + q(d.keys()[k].name());
      std::string base = "SELECT id FROM " + a->T + " INDEXED BY " + q(d.keys()[k].name()) + " WHERE 1" + kl.opt + " ORDER BY ";
      (void)idx;
      if (!probeSql(base + colList(kl.cols) + " LIMIT 1") || !probeSql(base + colList(kl.cols, " DESC") + " LIMIT 1"))
        return false;
    }
    return true;
  }
};

// The schema of a new file.
std::vector<std::string> schemaSql(const File::Shared& sh, const RecordDecl& d) {
  std::vector<std::string> out;
  std::string t = "CREATE TABLE " + q(sh.table) + "(id INTEGER PRIMARY KEY AUTOINCREMENT, rec BLOB NOT NULL";
  for (const auto& c : sh.columns) t += ", " + q(c.name) + (c.text ? " TEXT" : c.real ? " REAL"
                                                                                      : " INTEGER");
  out.push_back(t + ")");
  for (std::size_t k = 0; k < d.keys().size(); ++k) {
    const KeyDecl& kd = d.keys()[k];
    std::string cols;
    for (std::size_t i = 0; i < sh.keys[k].cols.size(); ++i) cols += (i ? "," : "") + q(sh.columns[sh.keys[k].cols[i]].name);
    std::string s = std::string("CREATE ") + (kd.dup() ? "" : "UNIQUE ") + "INDEX " + q(kd.name()) + " ON " +
                    q(sh.table) + "(" + cols + ")";
    if (!sh.keys[k].optIndex.empty()) s += " WHERE " + sh.keys[k].optIndex;
    out.push_back(s);
  }
  return out;
}

// Header-level checks before SQLite sees the file: not a database, or cut short.
bool checkHeader(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    setError(AccessDeniedErr, causeOfErrno(errno));
    return false;
  }
  in.seekg(0, std::ios::end);
  std::int64_t size = in.tellg();
  in.seekg(0);
  unsigned char h[100] = {};
  in.read(reinterpret_cast<char*>(h), 100);
  if (size < 100 || std::memcmp(h, "SQLite format 3", 16) != 0) {
    setDriverError(sqlite3_errstr(SQLITE_NOTADB), std::to_string(SQLITE_NOTADB), "damaged");
    return false;
  }
  std::int64_t pageSize = (h[16] << 8) | h[17];
  if (pageSize == 1) pageSize = 65536;
  auto be32 = [&h](int at) {
    return (static_cast<std::uint32_t>(h[at]) << 24) | (static_cast<std::uint32_t>(h[at + 1]) << 16) |
           (static_cast<std::uint32_t>(h[at + 2]) << 8) | h[at + 3];
  };
  bool countValid = be32(92) == be32(24) && be32(28) != 0;
  // A hot journal may legitimately leave the file short until SQLite rolls it back.
  struct stat js;
  bool journal = ::stat((path + "-journal").c_str(), &js) == 0 && js.st_size > 0;
  if (countValid && !journal && size < static_cast<std::int64_t>(be32(28)) * pageSize) {
    setDriverError(sqlite3_errstr(SQLITE_CORRUPT), std::to_string(SQLITE_CORRUPT), "damaged");
    return false;
  }
  return true;
}

// Whether two openers' modes exclude each other (the rule of the sidecar locks).
bool modesConflict(unsigned a, unsigned b) {
  auto reads = [](unsigned m) { return (m & 0x0F) != WriteOnly; };
  auto writes = [](unsigned m) { return (m & 0x0F) != ReadOnly; };
  auto deniesRead = [](unsigned m) { return (m & 0xF0) == DenyAll || (m & 0xF0) == DenyRead; };
  auto deniesWrite = [](unsigned m) { return (m & 0xF0) == DenyAll || (m & 0xF0) == DenyWrite; };
  auto excludes = [&](unsigned x, unsigned y) {
    return (deniesRead(x) && reads(y)) || (deniesWrite(x) && writes(y));
  };
  return excludes(a, b) || excludes(b, a);
}

// An open, create or remove of a file this process already has open. The open state is the
// process's: the thread that opened it, or an open whose mode the holder admits, is told 52
// (already open: use it); a thread whose open the holder's mode excludes, or that would replace
// the file under another thread, gets 32 as another station would.
void refuseOpenFile(const File::Shared& sh, unsigned mode, bool replace) {
  bool sameThread = sh.opener == std::this_thread::get_id();
  if (!sameThread && (replace || modesConflict(sh.mode, mode)))
    setError(FileLockedErr);
  else
    setError(FileAlreadyOpenErr);
}

bool removeFiles(const std::string& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
    setError(AccessDeniedErr, causeOfErrno(errno));
    return false;
  }
  ::unlink((path + "-journal").c_str());
  return true;
}

// The keys written anew from the records alone, all or nothing: one transaction drops the index
// entries from the schema without reading their pages (they may be what is damaged) and creates
// the indexes again; a kill or a full disk inside it leaves the file as it was. The old pages are
// then freed by a VACUUM, itself all or nothing; when it fails (no room for its copy) the keys are
// rebuilt all the same and the pages are only not yet reused.
bool rebuildKeys(const std::string& p, const std::string& table, const std::vector<std::string>& schema) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(uriOf(p, false).c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI, nullptr);
  if (rc != SQLITE_OK) {
    driverError(db, rc);
    sqlite3_close_v2(db);
    return false;
  }
  sqlite3_busy_timeout(db, 5000);
  bool ok = exec(db, "PRAGMA journal_mode=DELETE") && exec(db, "PRAGMA synchronous=FULL") &&
            exec(db, "BEGIN IMMEDIATE") && exec(db, "PRAGMA writable_schema=ON") &&
            exec(db, "DELETE FROM sqlite_master WHERE type='index' AND sql IS NOT NULL AND tbl_name=" + q(table)) &&
            exec(db, "PRAGMA writable_schema=RESET");
  for (std::size_t i = 1; ok && i < schema.size(); ++i) ok = exec(db, schema[i]);
  if (ok) ok = exec(db, "COMMIT");
  if (!ok) {
    ErrorState e = saveError();
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close_v2(db);
    restoreError(e);
    return false;
  }
  sqlite3_exec(db, "VACUUM", nullptr, nullptr, nullptr);
  sqlite3_close_v2(db);
  return true;
}

}  // namespace

// ---- Key and File ----------------------------------------------------------------------------

Key::Key(File& file, std::string_view label) : file_(&file), index_(file.decl().key(label)) {}
const KeyDecl& Key::decl() const { return file_->decl().keys().at(static_cast<std::size_t>(index_)); }

File::File(const RecordDecl& decl, NameSource name, void* (*buffer)(), CodecFactory codec)
    : decl_(decl), name_(std::move(name)), buffer_(buffer), codecFactory_(std::move(codec)), shared_(std::make_unique<Shared>()), id_(nextFileId++) {
  Shared& sh = *shared_;
  sh.table = decl.label();
  for (const KeyDecl& k : decl.keys()) {
    Shared::KeyLayout kl;
    std::string cond;
    for (std::size_t part : k.parts) {
      const Field& fd = decl.fields()[part];
      bool nocase = k.nocase() && (fd.type == FieldType::String || fd.type == FieldType::CString || fd.type == FieldType::Group);
      std::size_t ci = sh.columns.size();
      for (std::size_t c = 0; c < sh.columns.size(); ++c)
        if (sh.columns[c].field == part && sh.columns[c].nocase == nocase) ci = c;
      if (ci == sh.columns.size()) {
        Shared::Column col;
        col.field = part;
        col.nocase = nocase;
        col.text = fd.type == FieldType::String || fd.type == FieldType::CString || fd.type == FieldType::Group;
        col.real = fd.type == FieldType::Real || (fd.type == FieldType::Decimal && fd.places > 0);
        col.name = fd.name();
        bool clash = false;
        for (const auto& c : sh.columns)
          if (c.name == col.name) clash = true;
        if (clash) col.name += nocase ? "_NOCASE" : "_EXACT";
        sh.columns.push_back(col);
      }
      kl.cols.push_back(ci);
      const auto& col = sh.columns[ci];
      cond += std::string(cond.empty() ? "" : " AND ") + q(col.name) + (col.text ? "=''" : "=0");
    }
    if (k.opt()) {
      kl.optIndex = "NOT (" + cond + ")";
      kl.opt = " AND " + kl.optIndex;
    }
    sh.keys.push_back(std::move(kl));
  }
}

File::~File() = default;

std::string File::name() const {
  std::string n = name_ ? name_() : decl_.label();
  while (!n.empty() && (n.back() == ' ' || n.back() == '\0')) n.pop_back();
  std::size_t lead = n.find_first_not_of(' ');
  n = lead == std::string::npos ? std::string() : n.substr(lead);
  if (!hasExtension(n)) n += ".DB";
  return n;
}

std::string File::path() const { return mapPath(name()); }

bool File::isOpen() const {
  std::lock_guard<std::mutex> g(shared_->m);
  return shared_->open;
}

unsigned File::openMode() const {
  std::lock_guard<std::mutex> g(shared_->m);
  return shared_->mode;
}

void File::open(unsigned mode) {
  Shared& sh = *shared_;
  std::lock_guard<std::mutex> g(sh.m);
  if (sh.open) {
    refuseOpenFile(sh, mode, false);
    return;
  }
  if (!decl_.problem().empty()) {
    setError(LayoutChangedErr);
    return;
  }
  std::string p = path();
  if (!exists(p)) {
    setError(exists(parentOf(p)) ? FileNotFoundErr : PathNotFoundErr);
    return;
  }
  auto lock = ShareLock::acquire(p, mode);
  if (!lock) return;  // 32 (or the lock layer's error)
  if (!checkHeader(p)) return;
  sh.path = p;
  sh.mode = mode;
  sh.opener = std::this_thread::get_id();
  sh.codec = codecFactory_ ? std::shared_ptr<RecordCodec>(codecFactory_()) : nullptr;
  sh.open = true;
  ++sh.generation;
  Driver dr(*this);
  if (!dr.attach() || !dr.validate()) {
    ErrorState e = saveError();
    dropAttachment(*this);
    sh.open = false;
    sh.codec.reset();
    ++sh.generation;
    restoreError(e);
    return;
  }
  sh.lock = std::move(lock);
  sh.options.clear();
  sh.damaged = false;
  clearError();
}

void File::close() {
  Shared& sh = *shared_;
  std::lock_guard<std::mutex> g(sh.m);
  if (!sh.open) {
    setError(FileNotOpenErr);
    return;
  }
  ThreadFile& st = session.state(*this);
  if (st.streaming && session.att.size() > id_ && session.att[id_] && session.att[id_]->conn) {
    Conn& c = *session.att[id_]->conn;
    --c.streams;
    if (c.streams == 0) commitBatch(c);
  }
  dropAttachment(*this);
  std::int64_t maxPages = st.maxPages;
  st = ThreadFile{};
  st.maxPages = maxPages;
  sh.open = false;
  sh.lock.reset();
  sh.codec.reset();
  ++sh.generation;
  clearError();
}

void File::create() {
  Shared& sh = *shared_;
  std::lock_guard<std::mutex> g(sh.m);
  if (sh.open) {
    refuseOpenFile(sh, Exclusive, true);
    return;
  }
  if (!decl_.problem().empty()) {
    setError(LayoutChangedErr);
    return;
  }
  std::string p = path();
  if (!exists(parentOf(p))) {
    setError(PathNotFoundErr);
    return;
  }
  auto lock = ShareLock::acquire(p, Exclusive);  // nobody else may hold it while it is replaced
  if (!lock) return;
  dropAttachment(*this);
  if (!removeFiles(p)) return;
  ++sh.generation;
  if (!precreate(p)) {
    setError(AccessDeniedErr, causeOfErrno(errno));
    return;
  }
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(p.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  bool ok = rc == SQLITE_OK;
  if (!ok) driverError(db, rc);
  std::string layout = decl_.signature();
  std::string header;
  std::unique_ptr<RecordCodec> codec = codecFactory_ ? codecFactory_() : nullptr;
  if (ok && codec) {
    layout += "sealed " + codec->kind() + ";";
    ok = codec->create(header);
  }
  if (ok) ok = exec(db, "PRAGMA journal_mode=DELETE") && exec(db, "BEGIN") &&
               exec(db, "CREATE TABLE meta(name TEXT PRIMARY KEY, value BLOB)");
  for (const std::string& s : schemaSql(sh, decl_))
    if (ok) ok = exec(db, s);
  auto putMeta = [&](const char* name, const std::string& value) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, "INSERT INTO meta VALUES(?,?)", -1, &s, nullptr) != SQLITE_OK) {
      driverError(db, SQLITE_ERROR);
      return false;
    }
    sqlite3_bind_text(s, 1, name, -1, SQLITE_STATIC);
    sqlite3_bind_blob(s, 2, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
    int r = sqlite3_step(s);
    sqlite3_finalize(s);
    if (r != SQLITE_DONE) driverError(db, r);
    return r == SQLITE_DONE;
  };
  if (ok) ok = putMeta("layout", layout) && putMeta("declaration", decl_.label()) &&
               putMeta("record_size", std::to_string(decl_.recordSize()));
  if (ok && codec) ok = putMeta("codec", header);
  if (ok) ok = exec(db, "COMMIT");
  sqlite3_close_v2(db);
  if (!ok) {
    ErrorState e = saveError();
    removeFiles(p);
    restoreError(e);
    return;
  }
  clearError();
}

void File::remove() {
  Shared& sh = *shared_;
  std::lock_guard<std::mutex> g(sh.m);
  if (sh.open) {
    refuseOpenFile(sh, Exclusive, true);
    return;
  }
  std::string p = path();
  if (!exists(p)) {
    setError(exists(parentOf(p)) ? FileNotFoundErr : PathNotFoundErr);
    return;
  }
  auto lock = ShareLock::acquire(p, Exclusive);
  if (!lock) return;
  dropAttachment(*this);
  if (!removeFiles(p)) return;
  ++sh.generation;
  clearError();
}

void File::empty() {
  Driver dr(*this);
  if (!dr.attach() || !dr.writable()) return;
  if (!exec(dr.a->db(), "DELETE FROM " + dr.a->T)) return;
  ++shared_->version;
  session.state(*this).currentId = 0;
  clearError();
}

void File::copy(std::string_view programPath) {
  std::string to = mapPath(programPath);
  std::string from = path();
  if (!exists(from)) {
    setError(FileNotFoundErr);
    return;
  }
  if (to == from) {
    setError(AccessDeniedErr);
    return;
  }
  auto lock = ShareLock::acquire(to, Exclusive);
  if (!lock) return;
  if (isOpen()) {  // what this thread has batched goes into the copy
    Driver dr(*this);
    if (dr.attach()) commitBatch(*dr.a->conn), beginBatch(*dr.a->conn);
  }
  sqlite3 *src = nullptr, *dst = nullptr;
  int rc = sqlite3_open_v2(uriOf(from, true).c_str(), &src, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
  if (rc == SQLITE_OK && !precreate(to)) {
    setError(AccessDeniedErr, causeOfErrno(errno));
    sqlite3_close_v2(src);
    return;
  }
  if (rc == SQLITE_OK) rc = sqlite3_open_v2(to.c_str(), &dst, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc == SQLITE_OK) {
    sqlite3_busy_timeout(src, 5000);
    sqlite3_backup* b = sqlite3_backup_init(dst, "main", src, "main");
    if (!b) {
      rc = sqlite3_errcode(dst);
    } else {
      rc = sqlite3_backup_step(b, -1);
      sqlite3_backup_finish(b);
      rc = rc == SQLITE_DONE ? SQLITE_OK : rc;
    }
  }
  if (rc != SQLITE_OK) driverError(dst ? dst : src, rc);
  sqlite3_close_v2(src);
  sqlite3_close_v2(dst);
  if (rc == SQLITE_OK) clearError();
}

void File::build() {
  Shared& sh = *shared_;
  std::string p = path();
  if (!exists(p)) {
    setError(FileNotFoundErr);
    return;
  }
  std::unique_ptr<ShareLock> lock;
  if (isOpen()) {
    // Whatever this thread has batched goes in first; its statements let go of the file.
    Driver dr(*this);
    if (!dr.attach() || !dr.writable()) return;
    clearError();
    commitBatch(*dr.a->conn);
    if (ERRORCODE() != 0) return;
    // SQLite keeps every index in step with the table inside each transaction: an open file on
    // which no damage was met has nothing to rebuild.
    if (!sh.damaged) {
      beginBatch(*dr.a->conn);
      clearError();
      return;
    }
    releaseReads();
  } else {
    lock = ShareLock::acquire(p, Exclusive);
    if (!lock) return;
    if (!checkHeader(p)) return;
  }
  if (rebuildKeys(p, sh.table, schemaSql(sh, decl_))) {
    sh.damaged = false;
    clearError();
  }
  ++sh.version;
}

void File::stream() {
  Driver dr(*this);
  if (!dr.attach()) return;
  ThreadFile& st = session.state(*this);
  if (!st.streaming) {
    st.streaming = true;
    ++dr.a->conn->streams;
    beginBatch(*dr.a->conn);
  }
  clearError();
}

void File::flush() {
  Driver dr(*this);
  if (!dr.attach()) return;
  ThreadFile& st = session.state(*this);
  Conn& c = *dr.a->conn;
  if (st.streaming) {
    st.streaming = false;
    --c.streams;
  }
  commitBatch(c);
  if (ERRORCODE() != 0) return;
  beginBatch(c);  // other files of the connection still streaming go on in a new batch
  clearError();
}

std::string File::send(std::string_view command) {
  // Driver options are accepted and answered; none changes how this driver works.
  std::string cmd(command);
  auto eq = cmd.find('=');
  std::string name = upper(eq == std::string::npos ? cmd : cmd.substr(0, eq));
  std::lock_guard<std::mutex> g(shared_->m);
  if (eq != std::string::npos) shared_->options[name] = cmd.substr(eq + 1);
  clearError();
  auto it = shared_->options.find(name);
  return it == shared_->options.end() ? std::string() : it->second;
}

std::int64_t File::records() {
  Driver dr(*this);
  if (!dr.attach()) return 0;
  sqlite3_stmt* s = dr.stmt(kCount, [&] { return "SELECT count(*) FROM " + dr.a->T; });
  if (!s) return 0;
  int rc = sqlite3_step(s);
  std::int64_t n = rc == SQLITE_ROW ? sqlite3_column_int64(s, 0) : 0;
  sqlite3_reset(s);
  if (rc != SQLITE_ROW) {
    dr.fail(rc);
    return 0;
  }
  clearError();
  return n;
}

std::int64_t File::bytes() { return records() * static_cast<std::int64_t>(decl_.recordSize()); }

void File::setFileOrder() {
  Driver dr(*this);
  if (!dr.attach()) return;
  ThreadFile& st = session.state(*this);
  st.resetSequence();
  st.order = -1;
  st.unbounded = true;
  st.vals.clear();
  clearError();
}

void File::set(const Key& k) {
  Driver dr(*this);
  if (!dr.attach()) return;
  ThreadFile& st = session.state(*this);
  st.resetSequence();
  st.order = k.index();
  st.unbounded = true;
  st.vals.clear();
  clearError();
}

void File::setFromBuffer(const Key& k) {
  Driver dr(*this);
  if (!dr.attach()) return;
  ThreadFile& st = session.state(*this);
  st.resetSequence();
  st.order = k.index();
  std::string image = decl_.encode(buffer());
  st.vals = dr.keyValues(k.index(), reinterpret_cast<const unsigned char*>(image.data()));
  st.unbounded = false;
  st.low = 0;           // forward: the first record with these values or above
  st.high = INT64_MAX;  // backward: the last record with these values or below
  clearError();
}

void File::reset(std::string_view position) {
  Driver dr(*this);
  if (!dr.attach()) return;
  int key;
  std::int64_t id;
  std::vector<Value> vals;
  if (!decodePosition(position, key, id, vals) || key >= static_cast<int>(decl_.keys().size()) ||
      (key >= 0 && vals.size() != shared_->keys[static_cast<std::size_t>(key)].cols.size())) {
    setError(RecordNotFoundErr);
    return;
  }
  ThreadFile& st = session.state(*this);
  st.resetSequence();
  st.order = key;
  st.vals = std::move(vals);
  st.unbounded = false;
  st.low = id - 1;  // the position's own record comes next, either way
  st.high = id + 1;
}

void File::next() { Driver(*this).step(1); }
void File::previous() { Driver(*this).step(-1); }
void File::get(const Key& k) { Driver(*this).getKey(k.index()); }

void File::get(std::string_view position) {
  int key;
  std::int64_t id;
  std::vector<Value> vals;
  if (!decodePosition(position, key, id, vals)) {
    setError(RecordNotFoundErr);
    return;
  }
  Driver(*this).getId(id);
}

void File::add() { Driver(*this).add(); }
void File::append() { Driver(*this).add(); }
void File::put() { Driver(*this).put(); }
void File::del() { Driver(*this).del(); }

std::string File::position() {
  Driver dr(*this);
  if (!dr.attach()) return {};
  ThreadFile& st = session.state(*this);
  if (st.order < 0) {
    if (st.currentId == 0) {
      setError(RecordNotAvailableErr);
      return {};
    }
    clearError();
    return encodePosition(-1, st.currentId, {});
  }
  return position(Key(*this, decl_.keys()[static_cast<std::size_t>(st.order)].label));
}

std::string File::position(const Key& k) {
  Driver dr(*this);
  if (!dr.attach()) return {};
  ThreadFile& st = session.state(*this);
  if (st.currentId == 0 || st.currentImage.size() != decl_.recordSize()) {
    setError(RecordNotAvailableErr);
    return {};
  }
  clearError();
  return encodePosition(k.index(), st.currentId,
                        dr.keyValues(k.index(), reinterpret_cast<const unsigned char*>(st.currentImage.data())));
}

File::Current File::current() const {
  const ThreadFile& st = session.state(*this);
  return {st.currentId, st.currentImage, st.currentStored};
}

void File::restoreCurrent(const Current& c) const {
  ThreadFile& st = session.state(*this);
  st.currentId = c.id;
  st.currentImage = c.image;
  st.currentStored = c.stored;
}

File::Info File::info() {
  Info i;
  Driver dr(*this);
  if (!dr.attach()) return i;
  i.attached = !dr.a->own;
  i.ownConnection = static_cast<bool>(dr.a->own);
  return i;
}

void setMaxPagesForTests(File& f, std::int64_t pages) {
  session.state(f).maxPages = pages;
  Driver dr(f);
  if (dr.attach()) exec(dr.a->db(), "PRAGMA " + dr.a->schema + ".max_page_count=" + std::to_string(pages));
}

// ---- transactions ----------------------------------------------------------------------------

namespace {

constexpr int kDefaultBusyMs = 5000;

int msUntil(std::chrono::steady_clock::time_point t) {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t - std::chrono::steady_clock::now()).count();
  return ms < 0 ? 0 : static_cast<int>(std::min<long long>(ms, INT_MAX));
}

void failTx(int rc) {
  if ((rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_LOCKED)
    setError(FileLockedErr);
  else if ((rc & 0xFF) == SQLITE_READONLY)
    setError(AccessDeniedErr);
  else
    driverError(session.main.db, rc);
}

// Ends the thread's transaction; after a rollback every file of it is read afresh and the
// thread's current records are those it had when the transaction began.
void endTx(bool rolledBack) {
  Conn& c = session.main;
  c.tx = false;
  c.txLost = false;
  sqlite3_busy_timeout(c.db, kDefaultBusyMs);
  if (rolledBack)
    for (auto& t : session.txFiles) {
      ++t.file->shared().version;
      ThreadFile& st = session.state(*t.file);
      st.currentId = t.id;
      st.currentImage = std::move(t.image);
      st.currentStored = std::move(t.stored);
    }
  session.txFiles.clear();
  detachLate();
  beginBatch(c);
}

// Room on the shared connection for the files of a transaction: attachments of other files
// (not streaming) are let go; they attach again when next used.
void makeRoom(const std::vector<File*>& keep) {
  int limit = sqlite3_limit(session.main.db, SQLITE_LIMIT_ATTACHED, -1);
  for (auto& a : session.att) {
    if (session.main.attached < limit) return;
    if (!a || a->own || std::find(keep.begin(), keep.end(), a->file) != keep.end()) continue;
    if (session.state(*a->file).streaming) continue;
    detach(*a);
    a.reset();
  }
}

}  // namespace

void logout(double seconds, std::initializer_list<File*> list) {
  Conn& c = session.main;
  if (c.db && c.tx) {
    setDriverError("a transaction is already open on this thread", "0");
    return;
  }
  std::vector<File*> fs;
  for (File* f : list)
    if (std::find(fs.begin(), fs.end(), f) == fs.end()) fs.push_back(f);
  // Every file open, and attached to the thread's shared connection so one commit takes them all.
  for (File* f : fs) {
    Driver dr(*f);
    if (!dr.attach()) return;
    if (!dr.a->own) continue;
    bool streaming = session.state(*f).streaming;
    if (!c.db) {
      setDriverError("the transaction's files cannot share one connection", "0");
      return;
    }
    dropAttachment(*f);
    makeRoom(fs);
    if (!dr.attach()) return;
    if (dr.a->own) {
      setDriverError("too many files in one transaction", "0");
      return;
    }
    if (streaming) ++dr.a->conn->streams;
  }
  if (fs.empty() || !c.db) {
    setDriverError("a transaction needs at least one open file", "0");
    return;
  }
  commitBatch(c);  // a streaming batch goes in first, on its own
  mainFolderThere();
  int rc = sqlite3_exec(c.db, "BEGIN", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return failTx(rc);
  c.tx = true;
  c.txLost = false;
  session.txFiles.clear();
  for (File* f : fs) {
    ThreadFile& st = session.state(*f);
    session.txFiles.push_back({f, st.currentId, st.currentImage, st.currentStored});
  }
  // The write lock of each file, waiting at most the time-out for all of them together: a
  // write that changes nothing still takes it.
  const int totalMs = seconds <= 0 ? 0 : static_cast<int>(std::min(seconds * 1000.0, 86400000.0));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(totalMs);
  for (File* f : fs) {
    sqlite3_busy_timeout(c.db, msUntil(deadline));
    std::string sql = "UPDATE " + session.att[f->id()]->schema + ".meta SET name=name WHERE 0";
    rc = sqlite3_exec(c.db, sql.c_str(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
      rc = sqlite3_extended_errcode(c.db);
      ErrorState e;
      failTx(rc);
      e = saveError();
      sqlite3_exec(c.db, "ROLLBACK", nullptr, nullptr, nullptr);
      endTx(true);
      restoreError(e);
      return;
    }
  }
  // The commit waits for readers to finish, within the same time-out.
  sqlite3_busy_timeout(c.db, std::max(totalMs, 1));
  clearError();
}

void commit() {
  Conn& c = session.main;
  if (!c.db || !c.tx) {
    setDriverError("no transaction is open on this thread", "0");
    return;
  }
  if (c.txLost) {
    ErrorState e = c.txLostError;
    sqlite3_exec(c.db, "ROLLBACK", nullptr, nullptr, nullptr);
    endTx(true);
    restoreError(e);
    return;
  }
  int rc = sqlite3_exec(c.db, "COMMIT", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    // Not committed (a reader held on past the time-out, the disk refused): nothing is kept.
    failTx(sqlite3_extended_errcode(c.db));
    ErrorState e = saveError();
    sqlite3_exec(c.db, "ROLLBACK", nullptr, nullptr, nullptr);
    endTx(true);
    restoreError(e);
    return;
  }
  endTx(false);
  clearError();
}

void rollback() {
  Conn& c = session.main;
  if (c.db && c.tx) {
    sqlite3_exec(c.db, "ROLLBACK", nullptr, nullptr, nullptr);
    endTx(true);
  }
  clearError();
}

bool inTransaction() { return session.main.db && session.main.tx; }

void releaseReads() {
  for (auto& a : session.att)
    if (a)
      for (auto& kv : a->stmts) sqlite3_reset(kv.second);
  endReading(session.main);
}

void beginReads() {
  Conn& c = session.main;
  if (!c.db || c.tx || c.inBatch || c.reading) return;
  ErrorState keep = saveError();
  if (exec(c.db, "BEGIN")) c.reading = true;
  restoreError(keep);
}

void endReads() {
  Conn& c = session.main;
  if (!c.reading) return;
  endReading(c);
  // A report pass reads each page once: hand its cache back at the end of every slice, so the
  // pass's memory stays flat however big the files are.
  if (c.db && sqlite3_get_autocommit(c.db)) sqlite3_db_release_memory(c.db);
}

void endThread() { session.end(); }

// ---- tools -----------------------------------------------------------------------------------

std::string storedDeclaration(const std::string& posixPath) {
  sqlite3* db = nullptr;
  std::string out;
  if (sqlite3_open_v2(uriOf(posixPath, true).c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT value FROM meta WHERE name='declaration'", -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW)
      out.assign(static_cast<const char*>(sqlite3_column_blob(s, 0)), static_cast<std::size_t>(sqlite3_column_bytes(s, 0)));
    sqlite3_finalize(s);
  }
  sqlite3_close_v2(db);
  return out;
}

bool scanImages(const RecordDecl& decl, const std::string& posixPath, int key,
                const std::function<void(std::int64_t, const std::string&)>& each) {
  if (!exists(posixPath)) {
    setError(FileNotFoundErr);
    return false;
  }
  // No share lock (a run's exclusive open must not fail because someone looks): the last
  // committed state is copied into memory in one short read, and read from there, so a run's
  // commit waits at most for the copy, never for the printing.
  if (!checkHeader(posixPath)) return false;
  // A throw-away file object gives the same table layout and the same order as the driver's.
  static thread_local std::string dummy;
  File tmp(
      decl, [posixPath] { return posixPath; }, [] { return static_cast<void*>(dummy.data()); });
  const File::Shared& sh = tmp.shared();
  sqlite3* src = nullptr;
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(uriOf(posixPath, true).c_str(), &src, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_open(":memory:", &db);
  if (rc == SQLITE_OK) {
    sqlite3_backup* b = sqlite3_backup_init(db, "main", src, "main");
    rc = b ? SQLITE_OK : sqlite3_errcode(db);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (b && ((rc = sqlite3_backup_step(b, -1)) == SQLITE_BUSY || rc == SQLITE_LOCKED) &&
           std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (b) sqlite3_backup_finish(b);
    if (rc == SQLITE_DONE) rc = SQLITE_OK;
    if (rc != SQLITE_OK) driverError(src, rc);
  } else {
    driverError(src ? src : db, rc);
  }
  sqlite3_close_v2(src);
  bool ok = rc == SQLITE_OK;
  std::string layout;
  if (ok) {
    sqlite3_stmt* s = nullptr;
    rc = sqlite3_prepare_v2(db, "SELECT value FROM meta WHERE name='layout'", -1, &s, nullptr);
    if (rc == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
      layout.assign(static_cast<const char*>(sqlite3_column_blob(s, 0)), static_cast<std::size_t>(sqlite3_column_bytes(s, 0)));
    sqlite3_finalize(s);
    if (rc != SQLITE_OK) {
      driverError(db, rc);
      ok = false;
    } else if (layout.rfind(decl.signature(), 0) != 0) {
      setError(LayoutChangedErr);
      ok = false;
    } else if (layout.size() != decl.signature().size()) {
      setDriverError("the records of this file are sealed", "0");
      ok = false;
    }
  }
  if (ok) {
    std::string sql = "SELECT id, rec FROM " + q(sh.table);
    if (key >= 0) {
      const auto& kl = sh.keys[static_cast<std::size_t>(key)];
      sql += " WHERE 1" + kl.opt + " ORDER BY ";
      for (std::size_t c : kl.cols) sql += q(sh.columns[c].name) + ",";
      sql += "id";
    } else {
      sql += " ORDER BY id";
    }
    sqlite3_stmt* s = nullptr;
    rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr);
    if (rc == SQLITE_OK) {
      while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        std::string rec(static_cast<const char*>(sqlite3_column_blob(s, 1)), static_cast<std::size_t>(sqlite3_column_bytes(s, 1)));
        rec.resize(decl.recordSize(), '\0');
        each(sqlite3_column_int64(s, 0), rec);
      }
    }
    if (rc != SQLITE_DONE) {
      driverError(db, rc);
      ok = false;
    }
    sqlite3_finalize(s);
  }
  sqlite3_close_v2(db);
  if (ok) clearError();
  return ok;
}

}  // namespace tq::files
