// ODBC tables: tables of another program's database reached through an ODBC data source, mapped
// onto record structs like the INDEXED files and worked with the same vocabulary.
//
//   OPEN(USERINFO, 0x42); SET(USE_KEY_BADGENUMBER); while (NEXT(USERINFO), ERRORCODE() == 0) { ... }
//   USE.BADGENUMBER = "123"; GET(USERINFO, USE_KEY_BADGENUMBER); USE.NAME = "RUIZ"; PUT(USERINFO);
//
// Columns come from the record declaration: a field is the column named by its label without the
// prefix; STRING/CSTRING are text columns, BYTE/SHORT/LONG/REAL numbers, and a GROUP of a DATE and
// a TIME field (or a DATE or a TIME field alone) is one timestamp column named like the group.
// Text is Windows-1252 in the program and UTF-8 towards the data source. Values always travel as
// statement parameters; identifiers are quoted with the data source's own quote character.
//
// Open state is process-wide; the record buffer, the sequence and the current row are per thread,
// and each thread reaches the data source through a connection of its own. No statement stays
// open between two operations: reads fetch a page of rows and seek again from the last one.
//
// See README_odbc.md beside this file for the mapping and the error codes.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/files/record.h"

namespace tq::files {

class OdbcFile;

// What the declaration adds for the data source.
struct OdbcTable {
  std::string dsn;    // the data source ("TREMALUX"), opened without user name or password
  std::string table;  // the table's name in the database
  // Per key, in the declaration's order, the database's index name ("USERINFO.BADGENUMBER"):
  // the database keeps its indexes; the names document which ones the keys stand for.
  std::vector<std::string> indexes;
  // A column the database numbers itself (its label, "USE:USERID"): an ADD with 0 in it leaves
  // it to the database and reads the number given back into the buffer; a duplicate test does
  // not count 0 there as a value.
  std::string autoNumber;
};

// A key of an ODBC table: USE_KEY_BADGENUMBER.
class OdbcKey {
 public:
  OdbcKey(OdbcFile& file, std::string_view label);
  OdbcFile& file() const { return *file_; }
  int index() const { return index_; }
  const KeyDecl& decl() const;

 private:
  OdbcFile* file_;
  int index_;
};

class OdbcFile {
 public:
  // `buffer` returns the calling thread's record struct (a thread_local).
  OdbcFile(const RecordDecl& decl, OdbcTable table, void* (*buffer)());
  ~OdbcFile();
  OdbcFile(const OdbcFile&) = delete;
  OdbcFile& operator=(const OdbcFile&) = delete;

  const RecordDecl& decl() const { return decl_; }
  const OdbcTable& table() const { return table_; }
  void* buffer() const { return buffer_(); }
  std::string name() const { return table_.table; }
  // Another data source for the declaration (tests, tools); only while no thread uses the file.
  void setDataSource(std::string dsn) { table_.dsn = std::move(dsn); }
  bool isOpen() const { return open_.load(); }
  unsigned openMode() const { return mode_.load(); }

  // ---- whole table --------------------------------------------------------------------------
  // Connects (this thread) and checks that the table and every declared column are there.
  // 2 table missing (it is never created), 47 a declared column missing, 52 already open,
  // 90 the data source cannot be reached (its message and SQLSTATE in FILEERROR/FILEERRORCODE).
  // The access code is kept but not enforced: the database has its own concurrency, and the
  // program that owns it works on it at the same time.
  void open(unsigned mode = 0x22);
  void close();
  // Batches this thread's writes to the data source in one transaction until flush() or close().
  void stream();
  void flush();
  // The database keeps its own indexes: nothing to rebuild.
  void build();
  std::string send(std::string_view command);  // driver options are accepted and ignored
  std::int64_t records();
  std::int64_t bytes();  // records() x the declared record size
  // Every field of the thread's buffer blank or zero.
  void clear();

  // ---- sequence -----------------------------------------------------------------------------
  // File order is the order of the primary key (the key flagged PRIMARY, else the first unique
  // key): a database table has no order of its own that can be read again from a row.
  void setFileOrder();
  void set(const OdbcKey& k);             // key order from the start (or the end, backward)
  void setFromBuffer(const OdbcKey& k);   // from the key values in the buffer
  void reset(std::string_view position);  // the position's row (or its neighbour) next, either way
  void next();                            // 33 past the end
  void previous();

  // ---- rows ---------------------------------------------------------------------------------
  void get(const OdbcKey& k);           // the first row with the buffer's key values; 35 none
  void get(std::string_view position);  // the row of a position again; 35 when it is gone
  // The next read row is watched: a put() of it fails with 89 when another station changed or
  // deleted it in between.
  void watch();
  // 40 a unique key repeated (nothing written). PUT and DELETE work on the row last read or
  // added by the thread (33 when none) and find it by its primary key's values as read; 89 when
  // the row is no longer there. PUT writes only the columns that differ from the row as read.
  void add();
  void put();
  void del();
  // True when the buffer repeats a unique key's value of a row other than the current one
  // (all unique keys, or only `k`).
  bool duplicate();
  bool duplicate(const OdbcKey& k);
  // The current row's position: the values of its key columns (opaque; positions of every
  // order are the same).
  std::string position();

  // ---- transactions on the thread's connection to the data source ----------------------------
  void logout();
  void commit();
  void rollback();

  struct Impl;

 private:
  const RecordDecl& decl_;
  OdbcTable table_;
  void* (*buffer_)();
  std::atomic<bool> open_{false};
  std::atomic<unsigned> mode_{0};
  std::atomic<std::uint64_t> generation_{1};  // changes at every write and open: pages go stale
  std::unique_ptr<Impl> impl_;
  friend struct Impl;
};

// ---- the program's vocabulary (overloads beside those of the INDEXED files) ------------------
inline void OPEN(OdbcFile& f, unsigned mode = 0x22) { f.open(mode); }
inline void CLOSE(OdbcFile& f) { f.close(); }
inline void BUILD(OdbcFile& f) { f.build(); }
inline void STREAM(OdbcFile& f) { f.stream(); }
inline void FLUSH(OdbcFile& f) { f.flush(); }
inline std::string SEND(OdbcFile& f, std::string_view cmd) { return f.send(cmd); }
inline std::int64_t RECORDS(OdbcFile& f) { return f.records(); }
inline std::int64_t BYTES(OdbcFile& f) { return f.bytes(); }
inline void CLEAR(OdbcFile& f) { f.clear(); }
inline void SET(OdbcFile& f) { f.setFileOrder(); }
inline void SET(const OdbcKey& k) { k.file().set(k); }
inline void SET(const OdbcKey& k, const OdbcKey& values) { k.file().setFromBuffer(values); }
inline void RESET(OdbcFile& f, std::string_view pos) { f.reset(pos); }
inline void RESET(const OdbcKey& k, std::string_view pos) {
  k.file().set(k);
  k.file().reset(pos);
}
inline void NEXT(OdbcFile& f) { f.next(); }
inline void PREVIOUS(OdbcFile& f) { f.previous(); }
inline void GET(OdbcFile& f, const OdbcKey& k) { f.get(k); }
inline void GET(OdbcFile& f, std::string_view pos) { f.get(pos); }
inline void REGET(OdbcFile& f, std::string_view pos) { f.get(pos); }
inline void WATCH(OdbcFile& f) { f.watch(); }
inline void ADD(OdbcFile& f) { f.add(); }
inline void APPEND(OdbcFile& f) { f.add(); }
inline void PUT(OdbcFile& f) { f.put(); }
inline void DELETE(OdbcFile& f) { f.del(); }
inline bool DUPLICATE(OdbcFile& f) { return f.duplicate(); }
inline bool DUPLICATE(const OdbcKey& k) { return k.file().duplicate(k); }
inline std::string POSITION(OdbcFile& f) { return f.position(); }
inline std::string POSITION(const OdbcKey& k) { return k.file().position(); }

// Commits open batches, rolls back open transactions and disconnects this thread's connections
// (at thread end this runs by itself).
void endOdbcThread();

// Whether the data source's refusal (SQLSTATE and text) is a unique index's: error 40; any other
// integrity refusal is error 90 with the driver's text.
bool isUniqueViolation(std::string_view sqlstate, std::string_view text);

}  // namespace tq::files
