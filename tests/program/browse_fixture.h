// A small list member over a test file, driven through the headless backend: the fixture of the
// browse family's scenario tests and of its benchmark.
#pragma once
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/browse.h"
#include "runtime/core/error.h"
#include "runtime/files/indexed.h"
#include "runtime/files/record.h"
#include "runtime/os/path.h"
#include "runtime/ui/app.h"
#include "runtime/ui/headless/headless.h"
#include "runtime/ui/thread.h"

namespace tq::browsetest {

using namespace tq::files;

struct ITEM_RECORD {
  String<8> CLAVE;
  String<20> NOMBRE;
  Decimal<5, 0> NUM;
  SHORT GRUPO = 0;
};
inline thread_local ITEM_RECORD ITM;
inline const RecordDecl ITEM_DECL = declare<ITEM_RECORD>(
    "BRWITEM", "ITM", 33,
    {F(0, "ITM:CLAVE", &ITEM_RECORD::CLAVE), F(8, "ITM:NOMBRE", &ITEM_RECORD::NOMBRE),
     F(28, "ITM:NUM", &ITEM_RECORD::NUM), F(31, "ITM:GRUPO", &ITEM_RECORD::GRUPO)},
    {K("ITM:KEYCLAVE", {"ITM:CLAVE"}, NOCASE), K("ITM:KEYNUM", {"ITM:NUM"}, DUP),
     K("ITM:KEYGRUPO", {"ITM:GRUPO"}, DUP)});
inline File ITEMS(
    ITEM_DECL, [] { return std::string("BRWITEM"); }, [] { return static_cast<void*>(&ITM); });
inline const Key ITM_KEYCLAVE(ITEMS, "ITM:KEYCLAVE"), ITM_KEYNUM(ITEMS, "ITM:KEYNUM"),
    ITM_KEYGRUPO(ITEMS, "ITM:KEYGRUPO");
inline std::atomic<LONG> ITEMS_USED{0};

// A second file that rows look up: a group's name.
struct GRUPO_RECORD {
  SHORT GRUPO = 0;
  String<16> NOMBRE;
};
inline thread_local GRUPO_RECORD GRP;
inline const RecordDecl GRUPO_DECL = declare<GRUPO_RECORD>(
    "BRWGRUPO", "GRP", 18, {F(0, "GRP:GRUPO", &GRUPO_RECORD::GRUPO), F(2, "GRP:NOMBRE", &GRUPO_RECORD::NOMBRE)},
    {K("GRP:KEYGRUPO", {"GRP:GRUPO"}, 0)});
inline File GRUPOS(
    GRUPO_DECL, [] { return std::string("BRWGRUPO"); }, [] { return static_cast<void*>(&GRP); });
inline const Key GRP_KEYGRUPO(GRUPOS, "GRP:KEYGRUPO");
inline std::atomic<LONG> GRUPOS_USED{0};

enum : int { LIST = 1,
             INSERT,
             CHANGE,
             DEL,
             SELECT,
             CLOSEBTN,
             SHEET,
             TAB1,
             TAB2,
             TAB3,
             LOCTEXT };
inline constexpr const char* kCaption = "Browse the ITEM File";

inline WindowDef itemWindow(int rows) {
  return ui::window(kCaption, {0, 0, 320, 200})
      .resizable()
      .add(ui::sheet(SHEET, {4, 4, 312, 170}).named("SHEET"))
      .add(ui::tab(TAB1, "Por Clave").in(SHEET))
      .add(ui::tab(TAB2, "Por Num").in(SHEET))
      .add(ui::tab(TAB3, "Por Grupo").in(SHEET))
      .add(ui::list(LIST, {8, 20, 300, 120}).named("LIST").tip("Browsing Records").rowsShown(rows))
      .add(ui::string(LOCTEXT, "", {8, 150, 100, 10}).named("LOCATOR"))
      .add(ui::button(SELECT, "&Select", {8, 180, 45, 14}))
      .add(ui::button(INSERT, "&Insert", {60, 180, 45, 14}))
      .add(ui::button(CHANGE, "&Change", {110, 180, 45, 14}))
      .add(ui::button(DEL, "&Delete", {160, 180, 45, 14}))
      .add(ui::button(CLOSEBTN, "Close", {210, 180, 45, 14}));
}

inline BrowseDecl itemDecl() {
  BrowseDecl d;
  d.file = &ITEMS;
  d.used = &ITEMS_USED;
  d.column("Clave", "@s8", "ITM:CLAVE").column("Nombre", "@s20", "ITM:NOMBRE").column("Num", "@n5", "ITM:NUM");
  d.sort("Por Clave", ITM_KEYCLAVE).sort("Por Num", ITM_KEYNUM, BrowseStops::Numeric).sort("Por Grupo", ITM_KEYGRUPO, BrowseStops::Numeric);
  return d;
}

// What one call of the list left behind.
struct Outcome {
  std::mutex m;
  std::atomic<int> response{-1};
  ITEM_RECORD buffer;
  std::vector<LONG> requests;       // GlobalRequest of each form call
  std::vector<std::string> claves;  // the buffer's key at each form call
};

// Adds records from the calling thread.
inline void addItem(std::string_view clave, long num, SHORT grupo = 0, std::string_view nombre = {}) {
  // Starts from an empty record so that nothing of the previous one is carried over.
  ITM = ITEM_RECORD{};
  ITM.CLAVE = clave;
  ITM.NOMBRE = nombre.empty() ? clave : nombre;
  ITM.NUM = num;
  ITM.GRUPO = grupo;
  ADD(ITEMS);
}

// Order of use: setUp(), seed on the test's thread, closeSeed(), start(), then drive and read the
// list through the driver, and tearDown().
class BrowseFixture {
 public:
  std::string dir;
  std::shared_ptr<HeadlessBackend> be;
  std::unique_ptr<Driver> drv;
  Outcome out;

  void setUp() {
    // A writable array, since mkdtemp replaces the X's in place.
    char tmpl[] = "/tmp/tq-browse-XXXXXX";
    dir = ::mkdtemp(tmpl);
    // Must come before CREATE: the data files have relative names.
    setWorkingFolder(dir);
    be = installHeadless();
    drv = std::make_unique<Driver>(be);
    drv->setTimeout(std::chrono::seconds(20));
    CREATE(ITEMS);
    OPEN(ITEMS, 0x42);
    CREATE(GRUPOS);
    OPEN(GRUPOS, 0x42);
  }
  // Seeding done: the list opens the files itself.
  void closeSeed() {
    CLOSE(ITEMS);
    CLOSE(GRUPOS);
    endThread();
  }
  void tearDown() {
    closeDown(std::chrono::seconds(5));
    // The list's thread uses the files and writes to `out`, so it must have ended before the files
    // are closed and the folder removed.
    joinAllThreads();
    for (File* f : {&ITEMS, &GRUPOS})
      if (f->isOpen()) f->close();
    endThread();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  // Starts the list on a procedure thread of its own. `prime` runs there first (the select
  // value), and the member may be adjusted by `adjust`.
  void start(BrowseWindow member, LONG request = 0, std::function<void()> prime = nullptr) {
    // Shared with the new thread, because start() returns while BROWSE is still using the member.
    auto m = std::make_shared<BrowseWindow>(std::move(member));
    START([this, m, request, prime] {
      if (prime) prime();
      GlobalRequest = request;
      out.response = BROWSE(*m);
      std::lock_guard g(out.m);
      // The last chance to save the buffer: this thread's ITM goes away with the thread.
      out.buffer = ITM;
    });
  }

  BrowseWindow member(int rows = 5, BrowseDecl d = itemDecl()) {
    BrowseWindow w{itemWindow(rows), {LIST, INSERT, CHANGE, DEL, SELECT, CLOSEBTN, SHEET, LOCTEXT}, std::move(d), {}};
    return w;
  }

  // A test form: records the request and the key, then does what the request asks.
  std::function<void()> form(std::string insertClave = "C00", bool complete = true) {
    return [this, insertClave, complete] {
      LONG req = GlobalRequest;
      {
        // Held only for the recording, not during the file operations below.
        std::lock_guard g(out.m);
        out.requests.push_back(req);
        out.claves.push_back(ITM.CLAVE.clip());
      }
      GlobalRequest = 0;
      // Cancelled is the starting answer, so an incomplete form or a failed file operation leaves
      // it standing.
      GlobalResponse = RequestCancelled;
      if (!complete) return;
      if (req == InsertRecord) {
        // Only the key and the name are set; the other fields keep what the list primed, such as
        // the group of a range-limited list.
        ITM.CLAVE = insertClave;
        ITM.NOMBRE = "nuevo";
        ADD(ITEMS);
      } else if (req == ChangeRecord) {
        ITM.NOMBRE = "cambiado";
        PUT(ITEMS);
      } else if (req == DeleteRecord) {
        DELETE(ITEMS);
      }
      if (ERRORCODE() == 0) GlobalResponse = RequestCompleted;
    };
  }

  // What the list shows now.
  const ControlState* list() {
    // The pointer returned points into `last_`, so the next call of list(), or of a helper that
    // uses it, makes it stale.
    last_ = drv->waitWindow(kCaption);
    return last_ ? last_->state.find(LIST) : nullptr;
  }
  std::vector<std::string> claves() {
    std::vector<std::string> v;
    // Column 0 must be the key; a declaration that reorders the columns breaks this and
    // highlighted().
    if (auto* l = list())
      for (auto& r : l->rows) v.push_back(clipped(r.at(0)));
    return v;
  }
  std::string top() {
    auto v = claves();
    return v.empty() ? "" : v.front();
  }
  std::string highlighted() {
    auto* l = list();
    // The row number counts from 1: 2 means rows[1]. Anything outside the rows gives an empty
    // string.
    if (!l || l->number < 1 || l->number > static_cast<int>(l->rows.size())) return "";
    return clipped(l->rows[static_cast<std::size_t>(l->number - 1)].at(0));
  }
  int selectedRow() {
    auto* l = list();
    return l ? l->number : -1;
  }
  bool disabled(int id) {
    // Called only to refresh `last_`. The answer is also false when no window is shown, and `id`
    // must be a control of the window.
    list();
    return last_ && last_->state.find(id)->disabled;
  }
  bool hidden(int id) {
    list();
    return last_ && last_->state.find(id)->hidden;
  }
  WindowHandle handle() {
    list();
    return last_ ? last_->handle : 0;
  }
  // The window regains the focus (another window of the program was active meanwhile).
  bool gainFocus() {
    Input in;
    in.window = handle();
    in.event = Event::GainFocus;
    // Waiting for idle lets the list finish its work before the test reads it.
    return deliver(in) && drv->idle();
  }
  // `thumb` matters for ScrollDrag: 0 is the top, 100 the bottom.
  bool scroll(Event e, int thumb = 0) { return drv->scroll(kCaption, "LIST", e, thumb) && drv->idle(); }
  // For a right click use drv->key directly: the popup has to be answered before the list can go
  // idle.
  bool key(int code) { return drv->key(kCaption, "LIST", code) && drv->idle(); }
  bool typeKeys(std::string_view s) {
    // The cast keeps characters above 127 from becoming negative key codes.
    for (char c : s)
      if (!key(static_cast<unsigned char>(c))) return false;
    return true;
  }
  bool press(std::string_view b) { return drv->press(kCaption, b) && drv->idle(); }

  // Cells may be padded to their column's picture on either side: "   12 " becomes "12", and a
  // blank cell becomes "".
  static std::string clipped(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    while (!s.empty() && s.front() == ' ') s.erase(0, 1);
    return s;
  }

 private:
  std::optional<ShownWindow> last_;
};

}  // namespace tq::browsetest
