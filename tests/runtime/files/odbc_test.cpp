// The ODBC driver against a real data source: unixODBC with the SQLite ODBC driver over a SQLite
// file in the test's own folder.
#include <gtest/gtest.h>

#include <thread>

#include "runtime/core/datetime.h"
#include "runtime/core/error.h"
#include "runtime/files/odbc.h"
#include "runtime/files/odbc_source.h"

namespace tq::files {
namespace {

struct PERSON_RECORD {
  LONG USERID = 0;
  String<24> BADGENUMBER;
  String<10> NAME;
  SHORT DEPT = 0;
  REAL RATE = 0;
  Date BIRTHDAY_DATE = 0;  // GROUP BIRTHDAY
  Time BIRTHDAY_TIME = 0;
  String<20> NOTE;
};
thread_local PERSON_RECORD PER;

const RecordDecl PERSON_DECL = declare<PERSON_RECORD>(
    "PERSON", "PER", 76,
    {F(0, "PER:USERID", &PERSON_RECORD::USERID), F(4, "PER:BADGENUMBER", &PERSON_RECORD::BADGENUMBER),
     F(28, "PER:NAME", &PERSON_RECORD::NAME), F(38, "PER:DEPT", &PERSON_RECORD::DEPT),
     F(40, "PER:RATE", &PERSON_RECORD::RATE), G(48, "PER:BIRTHDAY", 2),
     F(48, "PER:BIRTHDAY_DATE", &PERSON_RECORD::BIRTHDAY_DATE, DATE_),
     F(52, "PER:BIRTHDAY_TIME", &PERSON_RECORD::BIRTHDAY_TIME, TIME_), F(56, "PER:NOTE", &PERSON_RECORD::NOTE)},
    {K("PER:KEY_BADGE", {"PER:BADGENUMBER"}, 0), K("PER:KEY_ID", {"PER:USERID"}, PRIMARY),
     K("PER:KEY_NAME", {"PER:NAME"}, DUP)});

OdbcFile PERSON(PERSON_DECL, {"TREMALUX", "PERSON", {"PERSON.BADGE", "PERSON.ID", "PERSON.NAME"}, "PER:USERID"},
                [] { return static_cast<void*>(&PER); });
const OdbcKey PER_KEY_BADGE(PERSON, "PER:KEY_BADGE");
const OdbcKey PER_KEY_ID(PERSON, "PER:KEY_ID");
const OdbcKey PER_KEY_NAME(PERSON, "PER:KEY_NAME");

const char* kSchema =
    "CREATE TABLE PERSON (USERID INTEGER PRIMARY KEY, BADGENUMBER VARCHAR(24) NOT NULL, NAME VARCHAR(10),"
    " DEPT SMALLINT, RATE FLOAT, BIRTHDAY TIMESTAMP, NOTE VARCHAR(20));"
    "CREATE UNIQUE INDEX BADGE ON PERSON(BADGENUMBER);";

class Odbc : public ::testing::Test {
 protected:
  void SetUp() override {
    src.exec(kSchema);
    PERSON.setDataSource(src.name());
  }
  void TearDown() override {
    if (PERSON.isOpen()) CLOSE(PERSON);
  }
  // Adds a person through the driver.
  void add(const char* badge, const char* name, SHORT dept = 0, LONG id = 0) {
    CLEAR(PERSON);
    PER.USERID = id;
    PER.BADGENUMBER = badge;
    PER.NAME = name;
    PER.DEPT = dept;
    ADD(PERSON);
    ASSERT_EQ(ERRORCODE(), 0) << ERROR() << " " << FILEERROR();
  }
  // Badge numbers read in the current order, forward or backward, until the end.
  std::string readAll(bool forward = true) {
    std::string out;
    for (;;) {
      forward ? NEXT(PERSON) : PREVIOUS(PERSON);
      if (ERRORCODE() != 0) break;
      out += PER.BADGENUMBER.clip() + " ";
    }
    EXPECT_EQ(ERRORCODE(), RecordNotAvailableErr);
    return out;
  }
  testing::TempDataSource src;
};

TEST_F(Odbc, OpenReportsTheDocumentedErrorsAndNeverCreatesATable) {
  // A data source that is not defined: 90 with the driver manager's own text.
  PERSON.setDataSource(src.undefinedName());
  OPEN(PERSON, 0x42);
  EXPECT_EQ(ERRORCODE(), FileSystemErr);
  EXPECT_FALSE(FILEERROR().empty());
  EXPECT_FALSE(PERSON.isOpen());
  PERSON.setDataSource(src.name());

  // A missing table: 2, and it is still missing afterwards.
  src.exec("DROP TABLE PERSON");
  OPEN(PERSON, 0x42);
  EXPECT_EQ(ERRORCODE(), FileNotFoundErr);
  EXPECT_EQ(src.one("SELECT COUNT(*) FROM sqlite_master WHERE name = 'PERSON'"), "0");

  // A declared column the table lacks: 47.
  src.exec("CREATE TABLE PERSON (USERID INTEGER PRIMARY KEY, BADGENUMBER VARCHAR(24), NAME VARCHAR(10))");
  OPEN(PERSON, 0x42);
  EXPECT_EQ(ERRORCODE(), LayoutChangedErr);
  src.exec("DROP TABLE PERSON");
  src.exec(kSchema);

  OPEN(PERSON, 0x22);
  ASSERT_EQ(ERRORCODE(), 0) << FILEERROR();
  EXPECT_EQ(PERSON.openMode(), 0x22u);
  OPEN(PERSON, 0x42);
  EXPECT_EQ(ERRORCODE(), FileAlreadyOpenErr);
  CLOSE(PERSON);
  EXPECT_EQ(ERRORCODE(), 0);
  NEXT(PERSON);
  EXPECT_EQ(ERRORCODE(), FileNotOpenErr);
  ADD(PERSON);
  EXPECT_EQ(ERRORCODE(), FileNotOpenErr);
}

TEST_F(Odbc, KeyOrderIsTextOrderForwardBackwardAndFromAValue) {
  OPEN(PERSON);
  for (const char* b : {"9", "10", "100", "2", "077"}) add(b, "X");
  SET(PER_KEY_BADGE);
  EXPECT_EQ(readAll(), "077 10 100 2 9 ");
  SET(PER_KEY_BADGE);
  EXPECT_EQ(readAll(false), "9 2 100 10 077 ");
  // From a value: NEXT the first at or after it, PREVIOUS the last at or before it.
  PER.BADGENUMBER = "11";
  SET(PER_KEY_BADGE, PER_KEY_BADGE);
  EXPECT_EQ(readAll(), "2 9 ");
  PER.BADGENUMBER = "100";
  SET(PER_KEY_BADGE, PER_KEY_BADGE);
  EXPECT_EQ(readAll(false), "100 10 077 ");
  // After a read, the other direction goes on from the row read.
  SET(PER_KEY_BADGE);
  NEXT(PERSON), NEXT(PERSON), NEXT(PERSON);
  EXPECT_EQ(PER.BADGENUMBER.clip(), "100");
  PREVIOUS(PERSON);
  EXPECT_EQ(PER.BADGENUMBER.clip(), "10");
  // File order is the primary key's: the order of adding here.
  SET(PERSON);
  EXPECT_EQ(readAll(), "9 10 100 2 077 ");
}

TEST_F(Odbc, LongTablesReadAcrossPagesAndEqualKeysComeInPrimaryKeyOrder) {
  OPEN(PERSON);
  std::string expect;
  for (int i = 0; i < 300; ++i) {
    char b[8];
    std::snprintf(b, sizeof b, "%03d", i);
    add(b, i % 2 ? "ODD" : "EVEN");
    expect += std::string(b) + " ";
  }
  SET(PER_KEY_BADGE);
  EXPECT_EQ(readAll(), expect);
  SET(PER_KEY_NAME);
  std::vector<LONG> ids;
  while (NEXT(PERSON), ERRORCODE() == 0) ids.push_back(PER.USERID);
  ASSERT_EQ(ids.size(), 300u);
  EXPECT_EQ(ids[0], 1);    // EVEN: 1, 3, 5 ...
  EXPECT_EQ(ids[1], 3);
  EXPECT_EQ(ids[150], 2);  // then ODD: 2, 4 ...
  EXPECT_TRUE(std::is_sorted(ids.begin(), ids.begin() + 150));
  EXPECT_EQ(RECORDS(PERSON), 300);
  EXPECT_EQ(BYTES(PERSON), 300 * 76);
}

TEST_F(Odbc, AddNumbersTheRowAndRefusesARepeatedUniqueKey) {
  OPEN(PERSON);
  add("123", "ANA");
  EXPECT_EQ(PER.USERID, 1);  // the number the database gave is read back
  add("124", "LUIS");
  EXPECT_EQ(PER.USERID, 2);
  add("500", "FIJO", 0, 77);
  EXPECT_EQ(PER.USERID, 77);

  // A repeated badge: 40 and nothing written.
  CLEAR(PERSON);
  PER.BADGENUMBER = "123";
  PER.NAME = "OTRA";
  EXPECT_TRUE(DUPLICATE(PERSON));
  EXPECT_TRUE(DUPLICATE(PER_KEY_BADGE));
  EXPECT_FALSE(DUPLICATE(PER_KEY_ID));  // 0 is no user id: the database gives one
  ADD(PERSON);
  EXPECT_EQ(ERRORCODE(), DupKeyErr);
  EXPECT_EQ(src.one("SELECT COUNT(*) FROM PERSON"), "3");
  // A repeated given user id: 40.
  CLEAR(PERSON);
  PER.BADGENUMBER = "999";
  PER.USERID = 2;
  ADD(PERSON);
  EXPECT_EQ(ERRORCODE(), DupKeyErr);

  // GET by key; a value with no row gives an error.
  CLEAR(PERSON);
  PER.BADGENUMBER = "124";
  GET(PERSON, PER_KEY_BADGE);
  ASSERT_EQ(ERRORCODE(), 0);
  EXPECT_EQ(PER.NAME.clip(), "LUIS");
  EXPECT_FALSE(DUPLICATE(PERSON));  // the current row itself does not count
  PER.BADGENUMBER = "125";
  GET(PERSON, PER_KEY_BADGE);
  EXPECT_EQ(ERRORCODE(), RecordNotFoundErr);
  EXPECT_FALSE(ERROR().empty());
}

TEST_F(Odbc, PutWritesOnlyWhatChangedAndFindsTheRowByItsPrimaryKey) {
  OPEN(PERSON);
  add("123", "ANA", 1);
  add("124", "LUIS", 1);
  PER.BADGENUMBER = "123";
  GET(PERSON, PER_KEY_BADGE);
  // The clock software changes a column the program leaves alone.
  src.exec("UPDATE PERSON SET NOTE = 'por el reloj' WHERE USERID = 1");
  PER.DEPT = 7;
  PER.BADGENUMBER = "0123";  // even a key column: the row is found by its user id
  PUT(PERSON);
  ASSERT_EQ(ERRORCODE(), 0) << FILEERROR();
  EXPECT_EQ(src.one("SELECT BADGENUMBER, DEPT, NOTE FROM PERSON WHERE USERID = 1"), "0123|7|por el reloj");

  // A change to another row's badge: 40 and nothing written.
  PER.BADGENUMBER = "124";
  PUT(PERSON);
  EXPECT_EQ(ERRORCODE(), DupKeyErr);
  EXPECT_EQ(src.one("SELECT BADGENUMBER FROM PERSON WHERE USERID = 1"), "0123");

  // Watched: another station's change in between gives 89.
  PER.BADGENUMBER = "124";
  WATCH(PERSON);
  GET(PERSON, PER_KEY_BADGE);
  src.exec("UPDATE PERSON SET NAME = 'LUISA' WHERE USERID = 2");
  PER.DEPT = 9;
  PUT(PERSON);
  EXPECT_EQ(ERRORCODE(), RecordChangedErr);
  EXPECT_EQ(src.one("SELECT DEPT FROM PERSON WHERE USERID = 2"), "1");
  // The same holds for DELETE: the changed row stays.
  WATCH(PERSON);
  GET(PERSON, PER_KEY_BADGE);
  src.exec("UPDATE PERSON SET NAME = 'LUISA M' WHERE USERID = 2");
  DELETE(PERSON);
  EXPECT_EQ(ERRORCODE(), RecordChangedErr);
  EXPECT_EQ(src.one("SELECT NAME FROM PERSON WHERE USERID = 2"), "LUISA M");

  // A row deleted by another station: 89 for PUT and DELETE.
  GET(PERSON, PER_KEY_BADGE);
  src.exec("DELETE FROM PERSON WHERE USERID = 2");
  PER.DEPT = 3;
  PUT(PERSON);
  EXPECT_EQ(ERRORCODE(), RecordChangedErr);
  DELETE(PERSON);
  EXPECT_EQ(ERRORCODE(), RecordChangedErr);

  // DELETE of the row read; then there is no current row.
  SET(PER_KEY_BADGE);
  NEXT(PERSON);
  DELETE(PERSON);
  EXPECT_EQ(ERRORCODE(), 0);
  EXPECT_EQ(src.one("SELECT COUNT(*) FROM PERSON"), "0");
  PUT(PERSON);
  EXPECT_EQ(ERRORCODE(), RecordNotAvailableErr);
}

TEST_F(Odbc, HostileTextTravelsAsAParameterAndIsStoredVerbatim) {
  OPEN(PERSON);
  const std::string hostile = "O'Brien\"; DROP TABLE PERSON; --";
  CLEAR(PERSON);
  PER.BADGENUMBER = hostile;
  PER.NAME = "N\xD1" "O\xC9Z";  // Windows-1252 letters
  PER.NOTE = "a'); DELETE FROM x";
  ADD(PERSON);
  ASSERT_EQ(ERRORCODE(), 0) << FILEERROR();
  EXPECT_EQ(src.one("SELECT BADGENUMBER, NOTE FROM PERSON"), hostile.substr(0, 24) + "|a'); DELETE FROM x");
  EXPECT_EQ(src.one("SELECT NAME FROM PERSON"), "N\xC3\x91O\xC3\x89Z");  // UTF-8 in the database
  CLEAR(PERSON);
  PER.BADGENUMBER = hostile;
  GET(PERSON, PER_KEY_BADGE);
  ASSERT_EQ(ERRORCODE(), 0);
  EXPECT_EQ(PER.NAME.clip(), "N\xD1O\xC9Z");
  EXPECT_EQ(PER.NOTE.clip(), "a'); DELETE FROM x");
  // Longer texts are cut to the field; trailing blanks are not stored.
  src.exec("INSERT INTO PERSON (USERID, BADGENUMBER, NAME) VALUES (9, '9', 'ABCDEFGHIJKLMNOP')");
  PER.BADGENUMBER = "9";
  GET(PERSON, PER_KEY_BADGE);
  EXPECT_EQ(PER.NAME.str(), "ABCDEFGHIJ");
  PER.NOTE = "x   ";
  PUT(PERSON);
  EXPECT_EQ(src.one("SELECT NAME, NOTE FROM PERSON WHERE USERID = 9"), "ABCDEFGHIJKLMNOP|x");
}

TEST_F(Odbc, TimestampsMapToTheDateAndTimeParts) {
  OPEN(PERSON);
  struct Case {
    Date date;
    Time time;
    const char* stored;  // as the database holds it
    Date dateBack;
    Time timeBack;
  };
  const Date d = DATE(3, 17, 1985);
  const Case cases[] = {
      {d, makeTime(8, 5, 30, 25), "1985-03-17 08:05:30.250", d, makeTime(8, 5, 30, 25)},
      {d, 0, "1985-03-17 00:00:00.000", d, 1},                    // no time: midnight
      {d, 1, "1985-03-17 00:00:00.000", d, 1},                    // midnight
      {0, makeTime(7, 0), "1899-12-30 07:00:00.000", 0, makeTime(7, 0)},  // a time of day only
      {0, 0, "NULL", 0, 0},
  };
  int id = 1;
  for (const Case& c : cases) {
    CLEAR(PERSON);
    PER.USERID = id;
    PER.BADGENUMBER = std::to_string(id);
    PER.BIRTHDAY_DATE = c.date;
    PER.BIRTHDAY_TIME = c.time;
    ADD(PERSON);
    ASSERT_EQ(ERRORCODE(), 0) << FILEERROR();
    EXPECT_EQ(src.one("SELECT BIRTHDAY FROM PERSON WHERE USERID = " + std::to_string(id)), c.stored);
    CLEAR(PERSON);
    PER.USERID = id;
    GET(PERSON, PER_KEY_ID);
    EXPECT_EQ(PER.BIRTHDAY_DATE, c.dateBack) << c.stored;
    EXPECT_EQ(PER.BIRTHDAY_TIME, c.timeBack) << c.stored;
    ++id;
  }
}

TEST_F(Odbc, PositionsFindTheRowAgainAndResetReadsOnFromIt) {
  OPEN(PERSON);
  for (const char* b : {"A", "B", "C", "D"}) add(b, b);
  SET(PER_KEY_BADGE);
  NEXT(PERSON), NEXT(PERSON);
  std::string pos = POSITION(PER_KEY_BADGE);
  ASSERT_EQ(ERRORCODE(), 0);
  CLEAR(PERSON);
  GET(PERSON, pos);
  ASSERT_EQ(ERRORCODE(), 0);
  EXPECT_EQ(PER.BADGENUMBER.clip(), "B");
  RESET(PER_KEY_BADGE, pos);
  EXPECT_EQ(readAll(), "B C D ");
  RESET(PER_KEY_BADGE, pos);
  EXPECT_EQ(readAll(false), "B A ");
  // The row gone: GET fails, RESET reads on from its neighbour.
  src.exec("DELETE FROM PERSON WHERE BADGENUMBER = 'B'");
  GET(PERSON, pos);
  EXPECT_EQ(ERRORCODE(), RecordNotFoundErr);
  RESET(PER_KEY_BADGE, pos);
  EXPECT_EQ(readAll(), "C D ");
  // A position that is not one: nothing to read.
  RESET(PERSON, "garbage");
  NEXT(PERSON);
  EXPECT_EQ(ERRORCODE(), RecordNotAvailableErr);
}

TEST_F(Odbc, EachThreadReadsThroughItsOwnConnectionAndCursor) {
  OPEN(PERSON);
  for (int i = 0; i < 50; ++i) add(std::to_string(1000 + i).c_str(), "T");
  std::string a, b;
  auto reader = [](std::string* out) {
    SET(PER_KEY_BADGE);
    while (NEXT(PERSON), ERRORCODE() == 0) *out += PER.BADGENUMBER.clip().substr(2);
    endOdbcThread();
  };
  std::thread t1(reader, &a), t2(reader, &b);
  SET(PER_KEY_BADGE);
  NEXT(PERSON);
  t1.join();
  t2.join();
  EXPECT_EQ(a.size(), 100u);
  EXPECT_EQ(a, b);
  NEXT(PERSON);  // this thread's cursor was not moved by the others
  EXPECT_EQ(PER.BADGENUMBER.clip(), "1001");
}

TEST_F(Odbc, StreamedWritesCommitAtFlushAndATransactionRollsBack) {
  OPEN(PERSON);
  add("1", "A");
  STREAM(PERSON);
  add("2", "B");
  add("3", "C");
  FLUSH(PERSON);
  EXPECT_EQ(ERRORCODE(), 0);
  EXPECT_EQ(src.one("SELECT COUNT(*) FROM PERSON"), "3");

  PERSON.logout();
  add("4", "D");
  PER.BADGENUMBER = "1";
  GET(PERSON, PER_KEY_BADGE);
  DELETE(PERSON);
  PERSON.rollback();
  EXPECT_EQ(ERRORCODE(), 0);
  EXPECT_EQ(src.one("SELECT group_concat(BADGENUMBER) FROM (SELECT BADGENUMBER FROM PERSON ORDER BY 1)"), "1,2,3");
  PERSON.logout();
  add("4", "D");
  PERSON.commit();
  EXPECT_EQ(src.one("SELECT COUNT(*) FROM PERSON"), "4");
}

}  // namespace
}  // namespace tq::files
