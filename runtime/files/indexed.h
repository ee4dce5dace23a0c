// INDEXED data files on SQLite, and the file operations the program uses on them.
//
// A File is the process-wide open state of one declared data file; the record buffer and the
// position in it belong to the calling thread (the declaration says how to find the thread's
// buffer). Every operation sets ERRORCODE(): 0 on success, else one of the codes of error.h.
//
//   OPEN(EMPLEADO, 0x42); SET(EMP_KEYNOMBRE); while (NEXT(EMPLEADO), ERRORCODE() == 0) { ... }
//   EMP.EMP = 17; GET(EMPLEADO, EMP_KEYEMP); EMP.DEPTO = "VENTAS"; PUT(EMPLEADO);
//
// The watch: every read notes the record as stored; PUT and DELETE of that record fail with 89
// (record changed by another station) when another thread or process changed it since, and with
// 35 when it was deleted. REGET reads it again; the change can then be made again.
//
// Transactions: LOGOUT(2, EMPLEADO, CINOUT, RESUMEN) ... COMMIT() or ROLLBACK(): the thread's
// writes to those files in between are kept all together or not at all, also when the process
// dies in the middle of the commit.
//
// See README.md beside this file for the storage design.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>

#include "runtime/files/record.h"

namespace tq::files {

class ShareLock;
class File;

// Seals record images before they are stored and opens them after reading (the encrypted company
// file). Key columns stay in clear; only the record image is sealed. One instance per open file.
class RecordCodec {
 public:
  virtual ~RecordCodec() = default;
  // A new file: the bytes the codec keeps in the file (salt, parameters, check value).
  virtual bool create(std::string& header) = 0;
  // An existing file with the header create() made. False with the error set (90) on failure.
  virtual bool open(std::string_view header) = 0;
  virtual bool seal(std::int64_t rowid, std::string_view plain, std::string& sealed) const = 0;
  virtual bool unseal(std::int64_t rowid, std::string_view sealed, std::string& plain) const = 0;
  // Written into the layout check, so a sealed file is never read without its codec.
  virtual std::string kind() const = 0;
};
using CodecFactory = std::function<std::unique_ptr<RecordCodec>()>;

// How a declaration names its file: a fixed text ("CINOUT") or a global that start-up fills.
using NameSource = std::function<std::string()>;

// A key of a file: EMP_KEYEMP.
class Key {
 public:
  Key(File& file, std::string_view label);
  File& file() const { return *file_; }
  int index() const { return index_; }
  const KeyDecl& decl() const;

 private:
  File* file_;
  int index_;
};

class File {
 public:
  // `buffer` returns the calling thread's record struct (a thread_local for dictionary files).
  File(const RecordDecl& decl, NameSource name, void* (*buffer)(), CodecFactory codec = nullptr);
  ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  const RecordDecl& decl() const { return decl_; }
  void* buffer() const { return buffer_(); }
  // The program's name (with ".DB" added when it has no extension) and the mapped path.
  std::string name() const;
  std::string path() const;
  bool isOpen() const;
  unsigned openMode() const;

  // ---- whole file -----------------------------------------------------------------------
  void open(unsigned mode = 0x22);
  void close();
  void create();                            // a new empty file; refused (32) while anyone holds it, 52 when open here
  void remove();                            // likewise
  void empty();                             // deletes every record of the open file
  void copy(std::string_view programPath);  // a copy of the file under another name
  void build();                             // rebuilds the keys (open here, or closed and held by nobody)
  void stream();                            // batches this thread's writes in larger transactions until flush()
  void flush();
  std::string send(std::string_view command);  // driver options: "QUICKSCAN=on", "Recover=10"
  std::int64_t records();
  std::int64_t bytes();  // records() x record size

  // ---- sequence ---------------------------------------------------------------------------
  void setFileOrder();                    // SET(file): file order from the start
  void set(const Key& k);                 // SET(key): key order from the start (or the end, backward)
  void setFromBuffer(const Key& k);       // SET(key, key): from the key values in the buffer
  void reset(std::string_view position);  // RESET: the position's record (or its neighbour) next
  void next();
  void previous();

  // ---- records ----------------------------------------------------------------------------
  void get(const Key& k);  // the first record with the buffer's key values
  void get(std::string_view position);
  void add();
  void append();
  void put();
  void del();
  // The current record's position in the current order (a key's or file order).
  std::string position();
  std::string position(const Key& k);
  // The thread's current record as a read left it (which record PUT writes, and its watch): a
  // caller that lets other code read the file on its thread puts it back afterwards.
  struct Current {
    std::int64_t id = 0;
    std::string image, stored;
  };
  Current current() const;
  void restoreCurrent(const Current& c) const;

  // How this thread's connection holds the file (tests, tqscan).
  struct Info {
    bool attached = false;       // on the thread's shared connection
    bool ownConnection = false;  // beyond the attach limit
  };
  Info info();

  struct Shared;  // process-wide state (open, locks, generation)
  Shared& shared() const { return *shared_; }
  std::size_t id() const { return id_; }

 private:
  const RecordDecl& decl_;
  NameSource name_;
  void* (*buffer_)();
  CodecFactory codecFactory_;
  std::unique_ptr<Shared> shared_;
  std::size_t id_;
};

// ---- the program's vocabulary -----------------------------------------------------------
inline void OPEN(File& f, unsigned mode = 0x22) { f.open(mode); }
inline void CLOSE(File& f) { f.close(); }
inline void CREATE(File& f) { f.create(); }
inline void REMOVE(File& f) { f.remove(); }
inline void EMPTY(File& f) { f.empty(); }
inline void COPY(File& f, std::string_view to) { f.copy(to); }
inline void BUILD(File& f) { f.build(); }
inline void STREAM(File& f) { f.stream(); }
inline void FLUSH(File& f) { f.flush(); }
inline std::string SEND(File& f, std::string_view cmd) { return f.send(cmd); }
inline std::int64_t RECORDS(File& f) { return f.records(); }
inline std::int64_t BYTES(File& f) { return f.bytes(); }
inline void SET(File& f) { f.setFileOrder(); }
inline void SET(const Key& k) { k.file().set(k); }
inline void SET(const Key& k, const Key& values) { k.file().setFromBuffer(values); }
inline void RESET(File& f, std::string_view pos) { f.reset(pos); }
inline void RESET(const Key& k, std::string_view pos) { k.file().reset(pos); }
inline void NEXT(File& f) { f.next(); }
inline void PREVIOUS(File& f) { f.previous(); }
inline void GET(File& f, const Key& k) { f.get(k); }
inline void GET(File& f, std::string_view pos) { f.get(pos); }
inline void REGET(File& f, std::string_view pos) { f.get(pos); }
inline void ADD(File& f) { f.add(); }
inline void APPEND(File& f) { f.append(); }
inline void PUT(File& f) { f.put(); }
inline void DELETE(File& f) { f.del(); }
inline std::string POSITION(File& f) { return f.position(); }
inline std::string POSITION(const Key& k) { return k.file().position(k); }
// Every read watches its record (see above), so WATCH has nothing more to do; it is kept for
// the program's words.
inline void WATCH(File&) {}

// ---- transactions -----------------------------------------------------------------------
// Begins this thread's transaction over `files` (each open here): waits at most `seconds` for
// their write locks, which then keep other threads' and stations' writes out (their reads go
// on) until COMMIT or ROLLBACK. Fails with 32 when a lock cannot be had in time, with 37 when a
// file is not open, with 5 on a read-only open, and with 90 when this thread already has one
// open; a failed LOGOUT leaves no transaction and nothing changed. The error code and text are
// what a caller shows in its warning.
void logout(double seconds, std::initializer_list<File*> files);
// Keeps every write since LOGOUT. When the commit fails (32: readers held on past the
// time-out, 90: the disk refused) the transaction is rolled back and nothing is kept.
void commit();
// Drops every write since LOGOUT; the thread's current records are those it had at LOGOUT.
// Without a transaction it does nothing.
void rollback();
bool inTransaction();

template <class... Fs>
requires(std::is_same_v<Fs, File>&&...) void LOGOUT(double seconds, Fs&... files) {
  logout(seconds, {&files...});
}
inline void COMMIT() { commit(); }
inline void ROLLBACK() { rollback(); }

// ---- lower level ------------------------------------------------------------------------

// Reads a data file's images without a record struct (tqscan): file order when key < 0, else that
// key's order. Opens the file for reading with others allowed; false with the error set.
bool scanImages(const RecordDecl& decl, const std::string& posixPath, int key,
                const std::function<void(std::int64_t rowid, const std::string& image)>& each);
// The declaration name a data file was created with ("" when it holds none).
std::string storedDeclaration(const std::string& posixPath);

// Finalises this thread's statements and ends its read transactions: called before a thread
// waits for the user, so no read stays open across accept(). Stream batches stay open.
void releaseReads();
// Between beginReads() and endReads() the reads of this thread's files on its shared connection
// share one read transaction: one shared lock for a slice of reads instead of one a read. A write,
// CLOSE, BUILD or LOGOUT ends it first. Never held across accept(); nothing inside a transaction
// or a stream batch (those already hold one).
void beginReads();
void endReads();
// Commits open batches, rolls back an open transaction and closes this thread's connections
// (at thread end this runs by itself; halting runs it on the halting thread).
void endThread();

// The attach limit of a connection on this build (SQLITE_LIMIT_ATTACHED).
int attachLimit();
// Tests: a lower limit, to exercise the files that get a connection of their own.
void setAttachLimitForTests(int n);
// Tests: the page limit (PRAGMA max_page_count) for this thread's connection to f (0 = none),
// kept across closes and re-opens on this thread.
void setMaxPagesForTests(File& f, std::int64_t pages);

}  // namespace tq::files

namespace tq {
// The program calls these without a file to find them by.
using files::COMMIT;
using files::ROLLBACK;
}  // namespace tq
