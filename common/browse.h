// The browse family: a list window over one data file that holds one page of records at a time,
// with a tab per sort key, a step (or incremental) locator, a scroll thumb driven by a key
// distribution, and Insert/Change/Delete through the file's update form or Select as a lookup.
//
// A member only declares:
//
//   BrowseDecl d;
//   d.file = &files::CONCEPTOS;  d.used = &CONCEPTOS_USED;
//   d.column("Clave", "@s8", "PQC:CLAVE").column("Descripción", "@s40", "PQC:DESCRIPCION");
//   d.sort("Por Clave", PQC_KEYCLAVE).sort("Por Descripcion", PQC_KEYDESCRIPCION);
//   d.update = UPDATECONCEPTOS;
//   BrowseWindow w{window, {.list = LIST, .insert = INSERT, ...}, std::move(d)};
//   BROWSE(w);
//
// A list over an ODBC table (the clock software's) sets `table` instead of `file` and its sorts
// over the table's keys; it reads and writes the same way, and hands the form its row watched.
//
// The page never holds more rows than the list box shows; every move reads forward or backward
// from a row's position, so no step reads more than a page and the two ends of the key.
//
// The call point of the update form: the list sets GlobalRequest to 1 (insert, the buffer cleared
// and a range value primed), 2 (change) or 3 (delete, the buffer holding the whole record read
// again by its position) and calls `update` on its own thread. The form sets GlobalResponse 1
// when it wrote. After a completed insert or change the record buffer holds the saved record and
// the file's current record is the one written (ADD and PUT leave it so); the list then puts that
// record at the top of its page and highlights it. After anything else it re-reads its page
// around the highlighted row.
#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/types.h"
#include "runtime/files/indexed.h"
#include "runtime/files/odbc.h"
#include "runtime/ui/queue.h"
#include "runtime/ui/window.h"

namespace tq {

// How a sort order spreads its key over the 100 thumb positions.
enum class BrowseStops { Text,
                         Numeric,
                         None };
// What typed characters do.
enum class BrowseLocator { Step,
                           Incremental,
                           None };

struct BrowseColumn {
  std::string header;
  std::string picture;
  int width = 0;
  std::string label;                      // a field of the file ("PQC:CLAVE")
  std::function<std::string()> computed;  // or a value computed from the buffer when a row is read
  int field = -1;                         // resolved from label
};

struct BrowseSort {
  std::string tab;                  // the tab's text; "" for a list without a sheet
  const files::Key* key = nullptr;  // nullptr: the file's record order
  BrowseStops stops = BrowseStops::Text;
  BrowseLocator locator = BrowseLocator::Step;
  bool ranged = true;                       // false: this order shows the whole file although the list has a range
  const files::OdbcKey* odbcKey = nullptr;  // the key of a list over an ODBC table

  bool keyed() const { return key || odbcKey; }
  const files::KeyDecl* keyDecl() const { return key ? &key->decl() : odbcKey ? &odbcKey->decl()
                                                                              : nullptr; }
};

// One row of the page: the shown values, the record as read, the mark and its position.
struct BrowseRow {
  std::vector<files::Value> cells;  // in the order of the columns
  files::Value keyValue;            // the sort key's first field (locators, thumb)
  std::string image;                // the record as read
  BYTE MARK = 0;
  std::string POSITION;
};

// Result of the record test.
enum : BYTE { RecordAccepted = 0,
              RecordOutOfRange = 1,
              RecordFiltered = 2 };

struct BrowseDecl {
  files::File* file = nullptr;
  files::OdbcFile* table = nullptr;   // or an ODBC table
  std::atomic<LONG>* used = nullptr;  // the file's (or table's) program-wide use counter
  // Further files that the rows look up (opened and closed with the list through their counters).
  std::vector<std::pair<files::File*, std::atomic<LONG>*>> lookups;
  std::vector<BrowseColumn> columns;
  std::vector<BrowseSort> sorts;
  // The record test, run for every record read with the record in the buffer; it may read
  // other files (a lookup column) before the computed columns are taken.
  std::function<BYTE()> validate;
  // A range-limited list: puts the calling window's value into the first field of the sort key in
  // the buffer. The list then shows only the records whose first key field equals it, and is
  // rebuilt from its first row when the value changes. `atEnd` is true when the view is set to read
  // backward from the end of the range (a key of several fields may want its other fields high).
  std::function<void(bool atEnd)> range;
  // The update form; empty: Insert, Change and Delete call nothing and only re-read the page.
  std::function<void()> update;
  // The pop-up menu's items: insert, change, delete, select.
  std::string popupInsert = "&Insert", popupChange = "&Change", popupDelete = "&Delete",
              popupSelect = "&Select";
  // Opening and closing a file through its use counter; empty: the family's own (open for
  // everybody, creating a missing file).
  std::function<bool(files::File&, std::atomic<LONG>&)> countIn;
  std::function<void(files::File&, std::atomic<LONG>&)> countOut;
  // The same for the ODBC table; empty: open for everybody (a table is never created).
  std::function<bool(files::OdbcFile&, std::atomic<LONG>&)> tableCountIn;
  std::function<void(files::OdbcFile&, std::atomic<LONG>&)> tableCountOut;

  BrowseDecl& column(std::string_view header, std::string_view picture, std::string_view label, int width = 0);
  BrowseDecl& computed(std::string_view header, std::string_view picture, std::function<std::string()> value,
                       int width = 0);
  BrowseDecl& sort(std::string_view tab, const files::Key& key, BrowseStops stops = BrowseStops::Text,
                   BrowseLocator locator = BrowseLocator::Step);
  BrowseDecl& sort(std::string_view tab, const files::OdbcKey& key, BrowseStops stops = BrowseStops::Text,
                   BrowseLocator locator = BrowseLocator::Step);
  BrowseDecl& recordOrder(std::string_view tab = {});  // the file's record order, no stops, no locator
  // Gives the list control of `def` the declared columns when the window declares none.
  void columnsInto(WindowDef& def, int listId) const;
};

// Control numbers of the list's window (0 = the window has no such control).
struct BrowseControls {
  int list = 0, insert = 0, change = 0, del = 0, select = 0, close = 0;
  int sheet = 0;    // its tabs, in order, stand for the sort orders
  int locator = 0;  // a string that shows the incremental locator's text
};

// What the list wants its window to do after an event.
enum class BrowseAction { None,
                          Select,
                          Close,
                          ReadError };

// One list inside a window: the page queue, the page state and the routines of the family. A
// browse procedure has one; a form may hold several (each over its own controls).
class BrowseList {
 public:
  BrowseList(BrowseDecl decl, BrowseControls ids);
  ~BrowseList();
  BrowseList(const BrowseList&) = delete;
  BrowseList& operator=(const BrowseList&) = delete;

  // Counts the list into its files' use counters; false when one cannot be opened.
  bool openFiles();
  void closeFiles();
  // The window has opened: the list source, the select button, the first page.
  void opened(Window& w, LONG request);
  // Handles the event when it is the list's (its list, buttons, sheet; focus and size of the
  // window). Returns true when it took the event; `action` says what the window should do.
  bool take(Window& w, BrowseAction& action);
  // Refreshes the window: sort order, thumb, redisplay. `force` re-reads the page.
  void refreshWindow(Window& w, bool force);

  const Queue<BrowseRow>& page() const { return Q; }
  const BrowseDecl& decl() const { return d_; }

  // The page state, as the family names it.
  LONG RECORDCOUNT = 0;
  LONG CURRENTCHOICE = 0;
  LONG ITEMSTOFILL = 0;
  BYTE FILLDIRECTION = 0;  // 1 backward, 2 forward
  BYTE REFRESHMODE = 0;    // 1 position, 2 queue, 3 top, 4 bottom, 5 current
  BYTE LOCATEMODE = 0;     // 1 position, 2 value, 3 edit
  BYTE SORTORDER = 0, LASTSORTORDER = 0;
  BYTE CHANGED = 0;
  BYTE ADDQUEUE = 0;
  BYTE SKIPFIRST = 0;
  std::string HIGHLIGHTEDPOSITION;
  BYTE CURRENTSCROLL = 0;
  BYTE RECORDSTATUS = 0;
  LONG LOCALREQUEST = 0, ORIGINALREQUEST = 0, LOCALRESPONSE = 2;
  BYTE FORCEREFRESH = 0;
  std::string LOCATORTEXT;  // incremental locator

  struct Stops {
    files::Value LOWVALUE, HIGHVALUE;
    std::vector<files::Value> KEYDISTRIBUTION;  // 100 entries, 1-based as [k - 1]
  };
  const Stops& stops(int sortOrder) const { return stops_.at(static_cast<std::size_t>(sortOrder - 1)); }

 private:
  struct Impl;
  BrowseDecl d_;
  BrowseControls ids_;
  Queue<BrowseRow> Q;
  std::vector<Stops> stops_;
  std::unique_ptr<Impl> impl_;
  friend struct Impl;
};

// A whole browse procedure: its window, its list's controls and its list.
struct BrowseWindow {
  WindowDef window;
  BrowseControls ids;
  BrowseDecl list;
  // The member's own controls (a report button, say): called for every event the list did not
  // take; true when the member took it.
  std::function<bool(Window&, BrowseList&)> event;
};

// Runs a browse procedure on the calling thread: GlobalRequest 4 makes it a lookup. Returns the
// response (1 a record was chosen with Select, else 2), also left in GlobalResponse; the record
// buffer holds the highlighted record (cleared when the list was empty).
LONG BROWSE(BrowseWindow& member);

// The key-distribution generators (also for tests): 100 stops between low and high.
std::vector<files::Value> textStops(const std::string& low, const std::string& high, std::size_t fieldWidth);
std::vector<files::Value> numericStops(Dec low, Dec high);

}  // namespace tq
