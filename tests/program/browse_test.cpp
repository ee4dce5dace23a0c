// The browse family through the headless backend: pages, scrolling, thumb, locators, buttons,
// select mode, range limits, record tests, record order, and re-reading on focus.
#include <gtest/gtest.h>

#include "browse_fixture.h"
#include "runtime/ui/backend.h"

namespace tq::browsetest {
namespace {

class Browse : public ::testing::Test, public BrowseFixture {
 protected:
  void SetUp() override { setUp(); }
  void TearDown() override { tearDown(); }
  // Keys K01..Kn with numbers 1..n.
  void seed(int n, const char* prefix = "K") {
    for (int i = 1; i <= n; ++i) {
      char buf[16];
      std::snprintf(buf, sizeof buf, "%s%02d", prefix, i);
      addItem(buf, i, static_cast<SHORT>(i % 3));
    }
  }
  bool ended() { return drv->waitGone(kCaption) && drv->waitEnd(); }
};

using Strings = std::vector<std::string>;

TEST_F(Browse, EmptyFileDisablesChangeAndDeleteHidesTheBarAndStillInserts) {
  closeSeed();
  auto m = member();
  m.list.update = form("NEW");
  start(std::move(m));
  ASSERT_TRUE(list()) << drv->error();
  EXPECT_TRUE(claves().empty());
  EXPECT_TRUE(disabled(CHANGE));
  EXPECT_TRUE(disabled(DEL));
  EXPECT_FALSE(list()->scrollBar);
  EXPECT_TRUE(hidden(SELECT));
  // Double click and Delete do nothing; the right-click menu offers only Insert.
  ASSERT_TRUE(key(MouseLeft2));
  ASSERT_TRUE(key(DeleteKey));
  EXPECT_TRUE(out.requests.empty());
  ASSERT_TRUE(drv->key(kCaption, "LIST", MouseRight)) << drv->error();
  auto pop = drv->waitWindow("Popup");
  ASSERT_TRUE(pop) << drv->error();
  ASSERT_EQ(pop->request.popup.size(), 5u);
  EXPECT_FALSE(pop->request.popup[0].disabled);
  EXPECT_TRUE(pop->request.popup[1].disabled);
  EXPECT_TRUE(pop->request.popup[2].disabled);
  EXPECT_TRUE(pop->request.popup[4].disabled);
  ASSERT_TRUE(drv->answer("Cancel"));
  // The Insert key inserts, and the new record is highlighted.
  ASSERT_TRUE(key(InsertKey));
  EXPECT_EQ(out.requests, (std::vector<LONG>{InsertRecord}));
  EXPECT_EQ(claves(), Strings{"NEW"});
  EXPECT_EQ(highlighted(), "NEW");
  EXPECT_FALSE(disabled(CHANGE));
  ASSERT_TRUE(press("Close"));
  ASSERT_TRUE(ended());
  EXPECT_EQ(out.response, 2);
}

TEST_F(Browse, EmptyFileInSelectModeSelectsWithAClearedBuffer) {
  closeSeed();
  start(member(), SelectRecord, [] { ITM.CLAVE = "ZZ"; ITM.NUM = 7; });
  ASSERT_TRUE(list()) << drv->error();
  EXPECT_FALSE(hidden(SELECT));
  ASSERT_TRUE(press("Select"));
  ASSERT_TRUE(ended());
  EXPECT_EQ(out.response, 1);
  EXPECT_EQ(out.buffer.CLAVE.clip(), "");
  EXPECT_EQ(out.buffer.NUM.raw(), 0);
}

TEST_F(Browse, FewerRecordsThanRowsShowsOnePageWithoutBar) {
  seed(3);
  closeSeed();
  start(member(5));
  EXPECT_EQ(claves(), (Strings{"K01", "K02", "K03"}));
  EXPECT_FALSE(list()->scrollBar);
  ASSERT_TRUE(scroll(Event::PageDown));
  EXPECT_EQ(top(), "K01");
  EXPECT_EQ(highlighted(), "K03");
  ASSERT_TRUE(scroll(Event::PageUp));
  EXPECT_EQ(highlighted(), "K01");
}

// One step of a scrolling scenario: the event, then the page's first key and the highlighted key.
struct ScrollStep {
  Event e;
  int thumb;
  const char* top;
  const char* highlighted;
};

TEST_F(Browse, ScrollingAtBothEndsFollowsTheTable) {
  seed(12);
  closeSeed();
  start(member(5));
  ASSERT_EQ(top(), "K01");
  EXPECT_TRUE(list()->scrollBar);
  const ScrollStep steps[] = {
      {Event::ScrollDown, 0, "K01", "K02"},  // inside the page only the highlight moves
      {Event::PageDown, 0, "K06", "K07"},
      {Event::PageDown, 0, "K08", "K12"},  // 2 of 5 read: the highlight moves 3 rows down
      {Event::PageDown, 0, "K08", "K12"},  // the last page stays
      {Event::ScrollDown, 0, "K08", "K12"},
      {Event::PageUp, 0, "K03", "K07"},
      {Event::ScrollTop, 0, "K01", "K01"},
      {Event::ScrollUp, 0, "K01", "K01"},
      {Event::PageUp, 0, "K01", "K01"},
      {Event::ScrollBottom, 0, "K08", "K12"},
      {Event::ScrollUp, 0, "K08", "K11"},
      {Event::ScrollDrag, 0, "K01", "K01"},    // thumb to the top
      {Event::ScrollDrag, 100, "K08", "K12"},  // to the bottom
  };
  int i = 0;
  for (const auto& s : steps) {
    ASSERT_TRUE(scroll(s.e, s.thumb)) << drv->error();
    EXPECT_EQ(top(), s.top) << "step " << i;
    EXPECT_EQ(highlighted(), s.highlighted) << "step " << i;
    ++i;
  }
  // One row past the bottom row reads one record: the page shifts.
  ASSERT_TRUE(scroll(Event::ScrollTop));
  for (int k = 0; k < 5; ++k) ASSERT_TRUE(scroll(Event::ScrollDown));
  EXPECT_EQ(top(), "K02");
  EXPECT_EQ(highlighted(), "K06");
}

TEST_F(Browse, ThumbInTheMiddleLocatesTheStopValue) {
  // Keys spread over the alphabet: AA.. ZZ.
  const char* keys[] = {"ALBA", "BRUNO", "CARLA", "DIANA", "ELSA", "FRIDA", "GINA", "HUGO", "IVAN",
                        "JUAN", "KARLA", "LUIS", "MARIO", "NORA", "OSCAR", "PAULA", "RAUL", "SARA",
                        "TOMAS", "ULISES", "VERA", "WENDY", "XIMENA", "YOLANDA", "ZOE"};
  int n = 0;
  for (const char* k : keys) addItem(k, ++n);
  closeSeed();
  start(member(5));
  ASSERT_TRUE(list()) << drv->error();
  auto stops = textStops("ALBA", "ZOE", 8);
  ASSERT_TRUE(scroll(Event::ScrollDrag, 50));
  // The first record at or above stop 50.
  std::string want;
  for (const char* k : keys)
    if (compareText(k, stops[49].s) >= 0) {
      want = k;
      break;
    }
  EXPECT_EQ(top(), want);
  EXPECT_EQ(highlighted(), want);
  EXPECT_GT(list()->thumb, 30);
  EXPECT_LT(list()->thumb, 70);
}

TEST_F(Browse, TextStopsKeepThePrefixAndEndAtBothValues) {
  auto s = textStops("MAA", "MAZZ", 4);
  EXPECT_EQ(s.front().s, "MAA");
  EXPECT_EQ(s.back().s, "MAZZ");
  for (std::size_t k = 1; k < s.size(); ++k) {
    EXPECT_EQ(s[k].s.substr(0, 2), "MA");
    EXPECT_LE(compareText(s[k - 1].s, s[k].s), 0) << k;
  }
  auto n = numericStops(Dec(10), Dec(1000));
  EXPECT_EQ(n.front().s, "10");
  EXPECT_EQ(n.back().s, "1000");
  EXPECT_EQ(Dec::parse(n[1].s), Dec(20));
}

TEST_F(Browse, StepLocatorMovesDownOnTheSameLetterAndLocatesAnother) {
  for (const char* k : {"ALFA", "AMIGO", "BETA", "MANGO", "MELON", "MORA", "PERA", "TUNA"}) addItem(k, 1);
  closeSeed();
  start(member(3));
  ASSERT_EQ(highlighted(), "ALFA");
  struct Step {
    char typed;
    const char* highlighted;
  } steps[] = {
      {'m', "MANGO"},  // another letter locates the first key at or above it
      {'M', "MELON"},  // the same letter moves one row down
      {'M', "MORA"},
      {'M', "MANGO"},  // the next row is no M: locates M again
      {'a', "ALFA"},
      {'A', "AMIGO"},
      {'z', "TUNA"},  // nothing at or above Z: the last page, its last row
      {' ', "TUNA"},  // a blank does nothing
  };
  for (const auto& s : steps) {
    ASSERT_TRUE(key(static_cast<unsigned char>(s.typed)));
    EXPECT_EQ(highlighted(), s.highlighted) << "typed " << s.typed;
  }
  EXPECT_EQ(claves(), (Strings{"MORA", "PERA", "TUNA"}));
}

TEST_F(Browse, NumericTabLocatesTheTypedDigitAndKeepsTheRecordOnTabChange) {
  addItem("A", 25);
  addItem("B", 3);
  addItem("C", 31);
  addItem("D", 7);
  addItem("E", 12);
  closeSeed();
  start(member(3));
  ASSERT_TRUE(list()) << drv->error();
  ASSERT_TRUE(scroll(Event::ScrollDown));  // B highlighted
  ASSERT_TRUE(drv->chooseItem(kCaption, "SHEET", "Por Num")) << drv->error();
  ASSERT_TRUE(drv->idle());
  // The highlighted record keeps its place: located by its number in the new order.
  EXPECT_EQ(top(), "B");
  EXPECT_EQ(highlighted(), "B");
  ASSERT_TRUE(key('2'));  // 3 does not begin with 2: first number at or above 2 is 3
  EXPECT_EQ(highlighted(), "B");
  ASSERT_TRUE(key('8'));
  EXPECT_EQ(highlighted(), "E");  // 12
  ASSERT_TRUE(key('3'));          // 12 does not begin with 3 -> first at or above 3
  EXPECT_EQ(highlighted(), "B");
  ASSERT_TRUE(key('3'));  // 3 begins with 3: one row down to 7, which does not: locate 3 again
  EXPECT_EQ(highlighted(), "B");
}

TEST_F(Browse, InsertHighlightsTheNewRecord) {
  seed(12);
  closeSeed();
  struct Case {
    const char* clave;
    const char* top;
  } cases[] = {
      {"K035", "K035"},  // a page's worth follows: the new record is the top row
      {"K115", "K09"},   // near the end: the page ends with the last record
  };
  for (const auto& c : cases) {
    auto m = member(5);
    m.list.update = form(c.clave);
    start(std::move(m));
    ASSERT_TRUE(list()) << drv->error();
    ASSERT_TRUE(press("Insert"));
    EXPECT_EQ(highlighted(), c.clave);
    EXPECT_EQ(top(), c.top);
    ASSERT_TRUE(press("Close"));
    ASSERT_TRUE(ended());
  }
  std::lock_guard g(out.m);
  EXPECT_EQ(out.claves, (Strings{"", ""}));  // insert starts from a cleared buffer
}

TEST_F(Browse, ChangeAndDeleteCallTheFormWithTheHighlightedRecord) {
  seed(12);
  closeSeed();
  auto m = member(5);
  m.list.update = form();
  start(std::move(m));
  ASSERT_TRUE(scroll(Event::ScrollDown));
  ASSERT_TRUE(key(CtrlEnter));
  EXPECT_EQ(highlighted(), "K02");
  EXPECT_EQ(top(), "K02");
  EXPECT_EQ(clipped(list()->rows[0][1]), "cambiado");
  // Deleting the last row of the file: the new last row is highlighted.
  ASSERT_TRUE(scroll(Event::ScrollBottom));
  ASSERT_TRUE(press("Delete"));
  EXPECT_EQ(highlighted(), "K11");
  EXPECT_EQ(claves().back(), "K11");
  // Delete in the middle: the following row takes the highlight.
  ASSERT_TRUE(scroll(Event::ScrollUp));
  ASSERT_TRUE(scroll(Event::ScrollUp));  // K09
  ASSERT_TRUE(key(DeleteKey));
  EXPECT_EQ(highlighted(), "K10");
  std::lock_guard g(out.m);
  EXPECT_EQ(out.requests, (std::vector<LONG>{ChangeRecord, DeleteRecord, DeleteRecord}));
  EXPECT_EQ(out.claves, (Strings{"K02", "K12", "K09"}));
}

TEST_F(Browse, CancelledFormKeepsThePage) {
  seed(12);
  closeSeed();
  auto m = member(5);
  m.list.update = form("X", false);
  start(std::move(m));
  ASSERT_TRUE(scroll(Event::PageDown));
  ASSERT_TRUE(scroll(Event::ScrollDown));
  ASSERT_TRUE(press("Change"));
  EXPECT_EQ(highlighted(), "K07");
}

TEST_F(Browse, PopupChoicePressesTheButton) {
  seed(4);
  closeSeed();
  auto m = member(5);
  m.list.update = form();
  start(std::move(m));
  ASSERT_TRUE(drv->key(kCaption, "LIST", MouseRight));
  auto pop = drv->waitWindow("Popup");
  ASSERT_TRUE(pop) << drv->error();
  std::string items;
  for (auto& p : pop->request.popup) items += (p.separator ? "-" : (p.disabled ? "~" : "") + p.text) + "|";
  EXPECT_EQ(items, "&Insert|&Change|&Delete|-|~&Select|");
  ASSERT_TRUE(drv->answer("Change"));
  ASSERT_TRUE(drv->idle());
  std::lock_guard g(out.m);
  EXPECT_EQ(out.requests, (std::vector<LONG>{ChangeRecord}));
}

TEST_F(Browse, SelectModeBeyondTheLastRecordOpensOnTheLastPage) {
  seed(12);
  closeSeed();
  start(member(5), SelectRecord, [] { ITM.CLAVE = "ZZZ"; });
  EXPECT_EQ(top(), "K08");
  EXPECT_EQ(highlighted(), "K12");
  ASSERT_TRUE(scroll(Event::ScrollUp));
  ASSERT_TRUE(key(MouseLeft2));  // double click selects in select mode
  ASSERT_TRUE(ended());
  EXPECT_EQ(out.response, 1);
  EXPECT_EQ(out.buffer.CLAVE.clip(), "K11");
  EXPECT_EQ(out.buffer.NUM.raw(), 11);
}

TEST_F(Browse, SelectModeOpensAtTheCallersValue) {
  seed(12);
  closeSeed();
  start(member(5), SelectRecord, [] { ITM.CLAVE = "K05"; });
  EXPECT_EQ(top(), "K05");
  EXPECT_EQ(highlighted(), "K05");
  ASSERT_TRUE(press("Close"));
  ASSERT_TRUE(ended());
  EXPECT_EQ(out.response, 2);
  EXPECT_EQ(out.buffer.CLAVE.clip(), "K05");  // Close fetches the highlighted record too
}

TEST_F(Browse, RegainingTheFocusShowsAnotherThreadsChanges) {
  seed(6);
  closeSeed();
  start(member(5));
  ASSERT_TRUE(scroll(Event::ScrollDown));
  ASSERT_EQ(highlighted(), "K02");
  // Another thread adds a record and deletes the highlighted one.
  std::thread other([] {
    OPEN(ITEMS, 0x42);
    addItem("K025", 99);
    ITM.CLAVE = "K02";
    GET(ITEMS, ITM_KEYCLAVE);
    DELETE(ITEMS);
    endThread();
  });
  other.join();
  ASSERT_TRUE(gainFocus());
  // The page is read again at the highlighted row's place; its neighbour takes the highlight.
  EXPECT_EQ(highlighted(), "K025");
  auto c = claves();
  EXPECT_EQ(std::count(c.begin(), c.end(), "K02"), 0);
}

// A range-limited list: the records of one group, which the calling window holds.
std::atomic<int> currentGroup{1};

TEST_F(Browse, RangeLimitedListShowsOneGroupAndFollowsItsValue) {
  seed(12);  // groups i % 3
  closeSeed();
  auto d = itemDecl();
  d.sorts.clear();
  d.sort("", ITM_KEYGRUPO, BrowseStops::Numeric, BrowseLocator::None);
  d.range = [](bool) { ITM.GRUPO = static_cast<SHORT>(currentGroup.load()); };
  d.update = form("N");
  auto m = member(3, d);
  m.ids.sheet = 0;
  currentGroup = 1;
  start(std::move(m));
  EXPECT_EQ(claves(), (Strings{"K01", "K04", "K07"}));
  ASSERT_TRUE(scroll(Event::ScrollBottom));
  EXPECT_EQ(claves(), (Strings{"K04", "K07", "K10"}));
  ASSERT_TRUE(scroll(Event::PageDown));
  EXPECT_EQ(highlighted(), "K10");
  // Insert primes the range value into the new record.
  ASSERT_TRUE(press("Insert"));
  EXPECT_EQ(highlighted(), "N");
  currentGroup = 2;
  ASSERT_TRUE(gainFocus());
  EXPECT_EQ(claves(), (Strings{"K02", "K05", "K08"}));
  EXPECT_EQ(highlighted(), "K02");
  currentGroup = 7;  // no records: empty, Change disabled
  ASSERT_TRUE(gainFocus());
  EXPECT_TRUE(claves().empty());
  EXPECT_TRUE(disabled(CHANGE));
}

TEST_F(Browse, RecordTestFiltersAndComputedColumnsLookUpASecondFile) {
  seed(10);
  GRP.GRUPO = 1;
  GRP.NOMBRE = "Uno";
  ADD(GRUPOS);
  GRP.GRUPO = 2;
  GRP.NOMBRE = "Dos";
  ADD(GRUPOS);
  closeSeed();
  auto d = itemDecl();
  d.lookups.emplace_back(&GRUPOS, &GRUPOS_USED);
  d.columns.erase(d.columns.begin() + 1);
  d.computed("Grupo", "@s16", [] {
    GRP.GRUPO = ITM.GRUPO;
    GET(GRUPOS, GRP_KEYGRUPO);
    if (ERRORCODE() != 0) GRP = GRUPO_RECORD{};
    return GRP.NOMBRE.clip();
  });
  d.validate = [] { return ITM.NUM.raw() % 2 == 0 ? RecordAccepted : RecordFiltered; };
  start(member(3, d));
  EXPECT_EQ(claves(), (Strings{"K02", "K04", "K06"}));
  auto* l = list();
  ASSERT_TRUE(l);
  EXPECT_EQ(clipped(l->rows[0][2]), "Dos");  // group 2
  EXPECT_EQ(clipped(l->rows[1][2]), "Uno");  // group 1
  EXPECT_EQ(clipped(l->rows[2][2]), "");     // group 0 has no record
  ASSERT_TRUE(scroll(Event::PageDown));
  EXPECT_EQ(claves(), (Strings{"K06", "K08", "K10"}));
  EXPECT_EQ(highlighted(), "K08");  // one row short: the highlight moves down by one
}

TEST_F(Browse, ListWithoutKeyDistributionShowsFiftyInsideAndDragsOnlyToTheEnds) {
  seed(12);
  closeSeed();
  auto d = itemDecl();
  d.sorts.clear();
  d.sort("Por Clave", ITM_KEYCLAVE, BrowseStops::None, BrowseLocator::None);
  start(member(5, d));
  ASSERT_TRUE(scroll(Event::PageDown));
  EXPECT_EQ(list()->thumb, 50);
  ASSERT_TRUE(scroll(Event::PageDown));
  EXPECT_EQ(list()->thumb, 100);
  ASSERT_TRUE(scroll(Event::ScrollDrag, 40));  // nothing
  EXPECT_EQ(top(), "K08");
  ASSERT_TRUE(scroll(Event::PageUp));
  ASSERT_TRUE(scroll(Event::PageUp));
  EXPECT_EQ(list()->thumb, 0);
  ASSERT_TRUE(key('K'));  // no locator: typed characters do nothing
  EXPECT_EQ(highlighted(), "K01");
}

TEST_F(Browse, RecordOrderListsInTheOrderOfWriting) {
  for (const char* k : {"Z", "A", "M", "B", "Y", "C"}) addItem(k, 1);
  closeSeed();
  auto d = itemDecl();
  d.sorts.clear();
  d.recordOrder();
  d.update = form("Q");
  auto m = member(4, d);
  m.ids.sheet = 0;
  start(std::move(m));
  EXPECT_EQ(claves(), (Strings{"Z", "A", "M", "B"}));
  ASSERT_TRUE(scroll(Event::PageDown));
  EXPECT_EQ(claves(), (Strings{"M", "B", "Y", "C"}));
  ASSERT_TRUE(press("Insert"));
  EXPECT_EQ(claves(), (Strings{"B", "Y", "C", "Q"}));
  EXPECT_EQ(highlighted(), "Q");
}

TEST_F(Browse, IncrementalLocatorBuildsItsTextAndScrollingEmptiesIt) {
  for (const char* k : {"ALFA", "MANGO", "MELON", "MORA", "PERA"}) addItem(k, 1);
  closeSeed();
  auto d = itemDecl();
  d.sorts.clear();
  d.sort("Por Clave", ITM_KEYCLAVE, BrowseStops::None, BrowseLocator::Incremental);
  start(member(3, d));
  ASSERT_TRUE(typeKeys("ME"));
  EXPECT_EQ(highlighted(), "MELON");
  EXPECT_EQ(drv->text(kCaption, "LOCATOR"), "ME");
  ASSERT_TRUE(key(0x08));
  EXPECT_EQ(highlighted(), "MANGO");
  ASSERT_TRUE(typeKeys("O"));
  EXPECT_EQ(highlighted(), "MORA");
  ASSERT_TRUE(scroll(Event::ScrollUp));
  EXPECT_EQ(drv->text(kCaption, "LOCATOR"), "");
  ASSERT_TRUE(typeKeys("P"));
  EXPECT_EQ(highlighted(), "PERA");
}

// '-' and '.' are characters of a name, not the Insert and Delete keys.
TEST_F(Browse, TypedDashAndDotReachTheLocatorAndNeitherInsertsNorDeletes) {
  for (const char* k : {"A-1", "A-2", "A.1", "B"}) addItem(k, 1);
  closeSeed();
  auto d = itemDecl();
  d.sorts.clear();
  d.sort("Por Clave", ITM_KEYCLAVE, BrowseStops::None, BrowseLocator::Incremental);
  auto m = member(4, d);
  m.list.update = form("NEW");
  start(std::move(m));
  ASSERT_TRUE(typeKeys("A-2"));
  EXPECT_EQ(highlighted(), "A-2");
  ASSERT_TRUE(key(0x08));
  ASSERT_TRUE(key(0x08));
  ASSERT_TRUE(typeKeys(".1"));
  EXPECT_EQ(highlighted(), "A.1");
  EXPECT_TRUE(out.requests.empty());
  EXPECT_EQ(claves(), (Strings{"A-1", "A-2", "A.1", "B"}));
}

TEST_F(Browse, ListWithoutAFormWritesNothing) {
  seed(3);
  closeSeed();
  start(member(5));  // no update procedure
  ASSERT_TRUE(press("Insert"));
  ASSERT_TRUE(press("Delete"));
  EXPECT_EQ(claves(), (Strings{"K01", "K02", "K03"}));
}

TEST_F(Browse, SelectOnlyListOffersOnlySelect) {
  seed(3);
  closeSeed();
  auto m = member(5);
  m.ids.insert = m.ids.change = m.ids.del = 0;
  m.list.update = form();
  start(std::move(m), SelectRecord);
  ASSERT_TRUE(key(InsertKey));
  ASSERT_TRUE(key(DeleteKey));
  ASSERT_TRUE(drv->key(kCaption, "LIST", MouseRight));
  auto pop = drv->waitWindow("Popup");
  ASSERT_TRUE(pop) << drv->error();
  ASSERT_EQ(pop->request.popup.size(), 1u);
  EXPECT_EQ(pop->request.popup[0].text, "&Select");
  EXPECT_FALSE(pop->request.popup[0].disabled);
  ASSERT_TRUE(drv->answer("Select"));
  ASSERT_TRUE(ended());
  EXPECT_EQ(out.response, 1);
  EXPECT_EQ(out.buffer.CLAVE.clip(), "K01");
  EXPECT_TRUE(out.requests.empty());
}

}  // namespace
}  // namespace tq::browsetest
