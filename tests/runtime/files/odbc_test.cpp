// The ODBC driver against a real data source: unixODBC with the SQLite ODBC driver over a SQLite
// file in the test's own folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <thread>

#include "runtime/core/datetime.h"
#include "runtime/core/error.h"
#include "runtime/files/odbc.h"
#include "runtime/files/odbc_source.h"
#include "runtime/core/literal.h"

namespace tq::files {
namespace {

// The record buffer that PERSON reads into and writes from. A test loads key and data fields here
// before a call and finds the row read here after it. The C++ layout need not be packed:
// PERSON_DECL ties each member to its declared offset through a member pointer.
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
// One buffer for each thread, so a thread that reads PERSON does not overwrite the fields another
// thread is looking at.
thread_local PERSON_RECORD PER;

// Offsets and length describe the packed record, not the C++ struct: 4 + 24 + 10 + 2 + 8 + 8 + 20
// = 76 bytes, which BYTES multiplies by the row count. The group at 48 spans the date at 48 and
// the time at 52, and both live in the one column BIRTHDAY. A new or resized field shifts the
// offsets after it and the 76.
const RecordDecl PERSON_DECL = declare<PERSON_RECORD>(
    "PERSON", "PER", 76,
    {F(0, "PER:USERID", &PERSON_RECORD::USERID), F(4, "PER:BADGENUMBER", &PERSON_RECORD::BADGENUMBER),
     F(28, "PER:NAME", &PERSON_RECORD::NAME), F(38, "PER:DEPT", &PERSON_RECORD::DEPT),
     F(40, "PER:RATE", &PERSON_RECORD::RATE), G(48, "PER:BIRTHDAY", 2),
     F(48, "PER:BIRTHDAY_DATE", &PERSON_RECORD::BIRTHDAY_DATE, DATE_),
     F(52, "PER:BIRTHDAY_TIME", &PERSON_RECORD::BIRTHDAY_TIME, TIME_), F(56, "PER:NOTE", &PERSON_RECORD::NOTE)},
    {K("PER:KEY_BADGE", {"PER:BADGENUMBER"}, 0), K("PER:KEY_ID", {"PER:USERID"}, PRIMARY),
     K("PER:KEY_NAME", {"PER:NAME"}, DUP)});

// The three key names stand in the same order as the keys of PERSON_DECL. The lambda is there
// because PER is thread_local: its address must be taken on the thread that runs it, and one
// stored pointer would serve a single thread. PERSON must stay below PERSON_DECL and above its
// keys, as globals of one source file are initialized from top to bottom.
OdbcFile PERSON(PERSON_DECL, {"TREMALUX", "PERSON", {"PERSON.BADGE", "PERSON.ID", "PERSON.NAME"}, "PER:USERID"},
                [] { return static_cast<void*>(&PER); });
const OdbcKey PER_KEY_BADGE(PERSON, "PER:KEY_BADGE");
const OdbcKey PER_KEY_ID(PERSON, "PER:KEY_ID");
const OdbcKey PER_KEY_NAME(PERSON, "PER:KEY_NAME");

// USERID as INTEGER PRIMARY KEY is SQLite's row id, so the database numbers a row added without
// one. Only BADGENUMBER has a further unique index; names may repeat, in line with the DUP key.
const char* kSchema =
    "CREATE TABLE PERSON (USERID INTEGER PRIMARY KEY, BADGENUMBER VARCHAR(24) NOT NULL, NAME VARCHAR(10),"
    " DEPT SMALLINT, RATE FLOAT, BIRTHDAY TIMESTAMP, NOTE VARCHAR(20));"
    "CREATE UNIQUE INDEX BADGE ON PERSON(BADGENUMBER);";

class Odbc : public ::testing::Test {
 protected:
  // PERSON is a global that outlives the test, while src is new for each test with a data source
  // name of its own, so PERSON has to be pointed at that name again here. The file is left closed:
  // the tests open it themselves.
  void SetUp() override {
    src.exec(kSchema);
    PERSON.setDataSource(src.name());
  }
  // Runs before src is destroyed, so the file is closed before its folder is removed. A PERSON
  // left open would also make the OPEN of the next test fail with FileAlreadyOpenErr.
  void TearDown() override {
    if (PERSON.isOpen()) CLOSE(PERSON);
  }
  // Adds a person through the driver.
  void add(const char* badge, const char* name, SHORT dept = 0, LONG id = 0) {
    // Fields not set below must not keep values of the row before. An id of 0 leaves the numbering
    // to the database, and PER holds the added row afterwards.
    CLEAR(PERSON);
    PER.USERID = id;
    PER.BADGENUMBER = badge;
    PER.NAME = name;
    PER.DEPT = dept;
    ADD(PERSON);
    // A failed ASSERT leaves only add(), not the test that called it; the test is marked as failed
    // but runs on.
    ASSERT_EQ(ERRORCODE(), 0) << ERROR() << " " << FILEERROR();
  }
  // Badge numbers read in the current order, forward or backward, until the end.
  std::string readAll(bool forward = true) {
    // The caller sets the order and starting point with SET or RESET first; this only reads on
    // from there.
    std::string out;
    for (;;) {
      forward ? NEXT(PERSON) : PREVIOUS(PERSON);
      if (ERRORCODE() != 0) break;
      out += PER.BADGENUMBER.clip() + " ";
    }
    // The loop stops at any error, so this tells the normal end of the rows from a read that
    // failed halfway.
    EXPECT_EQ(ERRORCODE(), RecordNotAvailableErr);
    return out;
  }
  testing::TempDataSource src;
};

TEST_F(Odbc, OpenReportsTheDocumentedErrorsAndNeverCreatesATable) {
  // A data source that is not defined: 90 with the driver manager's own text.
  PERSON.setDataSource(src.undefinedName());
  // The missing data source shows up in OPEN, not in setDataSource, and the failed OPEN leaves the
  // file closed, so the name can be changed and OPEN tried again.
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
  // The table has the first three columns but lacks DEPT, RATE, BIRTHDAY and NOTE. The mismatch is
  // reported at OPEN, before a row is read.
  OPEN(PERSON, 0x42);
  EXPECT_EQ(ERRORCODE(), LayoutChangedErr);
  src.exec("DROP TABLE PERSON");
  src.exec(kSchema);

  OPEN(PERSON, 0x22);
  ASSERT_EQ(ERRORCODE(), 0) << FILEERROR();
  EXPECT_EQ(PERSON.openMode(), 0x22u);
  // A second OPEN is refused even with another mode; the file has to be closed first.
  OPEN(PERSON, 0x42);
  EXPECT_EQ(ERRORCODE(), FileAlreadyOpenErr);
  CLOSE(PERSON);
  EXPECT_EQ(ERRORCODE(), 0);
  NEXT(PERSON);
  EXPECT_EQ(ERRORCODE(), FileNotOpenErr);
  ADD(PERSON);
  EXPECT_EQ(ERRORCODE(), FileNotOpenErr);
}

// Badges are text, so they compare character by character: "077" < "10" < "100" < "2" < "9". The
// same five rows are then read by key from both ends, from a value, and in file order.
TEST_F(Odbc, KeyOrderIsTextOrderForwardBackwardAndFromAValue) {
  OPEN(PERSON);
  for (const char* b : {"9", "10", "100", "2", "077"}) add(b, "X");
  SET(PER_KEY_BADGE);
  EXPECT_EQ(readAll(), "077 10 100 2 9 ");
  SET(PER_KEY_BADGE);
  EXPECT_EQ(readAll(false), "9 2 100 10 077 ");
  // From a value: NEXT the first at or after it, PREVIOUS the last at or before it.
  PER.BADGENUMBER = "11";
  // No row holds "11". As text it lies between "100" and "2", so reading forward starts at "2".
  SET(PER_KEY_BADGE, PER_KEY_BADGE);
  EXPECT_EQ(readAll(), "2 9 ");
  PER.BADGENUMBER = "100";
  SET(PER_KEY_BADGE, PER_KEY_BADGE);
  EXPECT_EQ(readAll(false), "100 10 077 ");
  // After a read, the other direction goes on from the row read.
  SET(PER_KEY_BADGE);
  // The three reads return 077, 10 and 100. PREVIOUS then gives 10: the row just read is not
  // returned a second time.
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
    // Three digits with leading zeros make text order equal to number order, so the expected
    // string can be built while adding.
    std::snprintf(b, sizeof b, "%03d", i);
    add(b, i % 2 ? "ODD" : "EVEN");
    expect += std::string(b) + " ";
  }
  SET(PER_KEY_BADGE);
  EXPECT_EQ(readAll(), expect);
  // KEY_NAME has only two values for 300 rows, so the primary key has to settle the order within
  // each. Even i gets USERID i + 1, an odd number: the 150 EVEN rows are 1, 3 ... 299 and the ODD
  // rows follow from index 150 with 2, 4 ... 300. Without the tie-break, rows of equal name could
  // be skipped or repeated.
  SET(PER_KEY_NAME);
  std::vector<LONG> ids;
  while (NEXT(PERSON), ERRORCODE() == 0) ids.push_back(PER.USERID);
  ASSERT_EQ(ids.size(), 300u);
  EXPECT_EQ(ids[0], 1);  // EVEN: 1, 3, 5 ...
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
  // A user id given by the program is kept; only 0 asks the database for a number.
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
  // The badge is new, so only the user id 2, already LUIS's, can cause the refusal.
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

// Follows two rows, user ids 1 and 2, through updates and deletes while src changes the same table
// behind the driver's back. The steps build on each other: later ones rely on the badges, the
// current row and the contents of PER left by earlier ones.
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
  // NOTE in PER is still the blank value read before the outside update. That the new text
  // survives shows that PUT leaves out columns the program did not change.
  EXPECT_EQ(src.one("SELECT BADGENUMBER, DEPT, NOTE FROM PERSON WHERE USERID = 1"), "0123|7|por el reloj");

  // A change to another row's badge: 40 and nothing written.
  PER.BADGENUMBER = "124";
  PUT(PERSON);
  EXPECT_EQ(ERRORCODE(), DupKeyErr);
  EXPECT_EQ(src.one("SELECT BADGENUMBER FROM PERSON WHERE USERID = 1"), "0123");

  // Watched: another station's change in between gives 89.
  PER.BADGENUMBER = "124";
  // WATCH comes before the GET it is meant for, and it is given again before the next watched GET
  // below.
  WATCH(PERSON);
  GET(PERSON, PER_KEY_BADGE);
  src.exec("UPDATE PERSON SET NAME = 'LUISA' WHERE USERID = 2");
  PER.DEPT = 9;
  PUT(PERSON);
  EXPECT_EQ(ERRORCODE(), RecordChangedErr);
  // The refused PUT wrote nothing: DEPT is still the 1 given by add(), not 9.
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
  // This GET had no WATCH. The error comes from the row being gone: PUT and DELETE find nothing
  // under user id 2.
  src.exec("DELETE FROM PERSON WHERE USERID = 2");
  PER.DEPT = 3;
  PUT(PERSON);
  EXPECT_EQ(ERRORCODE(), RecordChangedErr);
  DELETE(PERSON);
  EXPECT_EQ(ERRORCODE(), RecordChangedErr);

  // DELETE of the row read; then there is no current row.
  SET(PER_KEY_BADGE);
  // Only user id 1 is left, so the first row of the key order is the last row of the table.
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
  // In the record each of these letters is one byte; in the database Ñ and É take two bytes each,
  // so the text has to be converted in both directions.
  PER.NAME = "NÑOÉZ"_t;  // Windows-1252 letters
  PER.NOTE = "a'); DELETE FROM x";
  ADD(PERSON);
  ASSERT_EQ(ERRORCODE(), 0) << FILEERROR();
  // BADGENUMBER holds 24 characters, so the stored text ends in "DROP TABLE PER"; quotes and
  // semicolons are kept as plain characters.
  EXPECT_EQ(src.one("SELECT BADGENUMBER, NOTE FROM PERSON"), hostile.substr(0, 24) + "|a'); DELETE FROM x");
  EXPECT_EQ(src.one("SELECT NAME FROM PERSON"), "N\xC3\x91O\xC3\x89Z");  // UTF-8 in the database; raw bytes: UTF-8, as it stands outside the program
  CLEAR(PERSON);
  PER.BADGENUMBER = hostile;
  // The search value passes through the same 24-character field as the stored one, so both are cut
  // alike and the row is found.
  GET(PERSON, PER_KEY_BADGE);
  ASSERT_EQ(ERRORCODE(), 0);
  EXPECT_EQ(PER.NAME.clip(), "NÑOÉZ"_t);
  EXPECT_EQ(PER.NOTE.clip(), "a'); DELETE FROM x");
  // Longer texts are cut to the field; trailing blanks are not stored.
  src.exec("INSERT INTO PERSON (USERID, BADGENUMBER, NAME) VALUES (9, '9', 'ABCDEFGHIJKLMNOP')");
  PER.BADGENUMBER = "9";
  GET(PERSON, PER_KEY_BADGE);
  EXPECT_EQ(PER.NAME.str(), "ABCDEFGHIJ");
  PER.NOTE = "x   ";
  PUT(PERSON);
  // PER shows the name cut to 10 characters, but NAME did not change since the GET, so PUT leaves
  // the full text in the database.
  EXPECT_EQ(src.one("SELECT NAME, NOTE FROM PERSON WHERE USERID = 9"), "ABCDEFGHIJKLMNOP|x");
}

// A Time counts hundredths of a second from midnight plus 1, so that 0 can mean no time:
// 08:05:30.25 is 2913025 + 1 = 2913026, and midnight is 1. One column has to hold both parts, so a
// date without a time comes back with time 1, the one case here that does not return as it was
// written.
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
      {d, 0, "1985-03-17 00:00:00.000", d, 1},                            // no time: midnight
      {d, 1, "1985-03-17 00:00:00.000", d, 1},                            // midnight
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
    // Clearing the buffer makes sure that the values compared below come from the database and not
    // from the ADD.
    CLEAR(PERSON);
    PER.USERID = id;
    GET(PERSON, PER_KEY_ID);
    EXPECT_EQ(PER.BIRTHDAY_DATE, c.dateBack) << c.stored;
    EXPECT_EQ(PER.BIRTHDAY_TIME, c.timeBack) << c.stored;
    ++id;
  }
}

// Cutting a number to the field's size would give a believable wrong value: 70000 in 16 bits is
// 4464, and 4294967297 (2^32 + 1) in 32 bits is 1, another person's user id. The read has to fail
// instead, while the limits themselves still fit.
TEST_F(Odbc, IntegersThatDoNotFitTheirFieldAreErrorsNotOtherNumbers) {
  OPEN(PERSON);
  struct Case {
    const char* column;
    const char* stored;
    bool fits;
  } cases[] = {
      {"DEPT", "32767", true},
      {"DEPT", "-32768", true},
      {"DEPT", "70000", false},
      {"DEPT", "-40000", false},
      {"USERID", "2147483647", true},
      {"USERID", "4294967297", false},
  };
  for (const Case& c : cases) {
    src.exec("DELETE FROM PERSON");
    // Written through SQLite, as the record's own fields could not hold the oversized numbers. The
    // column under test gets the case's value, the other a harmless 1 or 0.
    src.exec(std::string("INSERT INTO PERSON (USERID, BADGENUMBER, DEPT) VALUES (") +
             (std::string(c.column) == "USERID" ? c.stored : "1") + ", 'B', " +
             (std::string(c.column) == "DEPT" ? c.stored : "0") + ")");
    SET(PERSON);
    NEXT(PERSON);
    if (c.fits) {
      ASSERT_EQ(ERRORCODE(), 0) << c.column << " " << c.stored << " " << FILEERROR();
      EXPECT_EQ(std::to_string(std::string(c.column) == "DEPT" ? PER.DEPT : PER.USERID), c.stored);
    } else {
      EXPECT_EQ(ERRORCODE(), FileSystemErr) << c.column << " " << c.stored;
      // SQLSTATE 22003 is "numeric value out of range". The text must also name the column and its
      // value, such as "DEPT = 70000".
      EXPECT_EQ(FILEERRORCODE(), "22003");
      EXPECT_NE(FILEERROR().find(std::string(c.column) + " = " + c.stored), std::string::npos) << FILEERROR();
    }
  }
}

// PERSON_DECL knows nothing of the index on NOTE, so that refusal can only come from the database
// itself. The triggers raise texts worded like SQLite's own constraint failures; those must come
// out as FileSystemErr with the text kept, or a program would report a repeated key that does not
// exist.
TEST_F(Odbc, OnlyAUniqueIndexRefusalIsARepeatedKey) {
  // Refusals the declaration does not foresee: the database's own index and rules.
  src.exec(
      "CREATE UNIQUE INDEX NOTES ON PERSON(NOTE);"
      "CREATE TRIGGER NAMED BEFORE INSERT ON PERSON WHEN NEW.NAME = 'NADIE'"
      " BEGIN SELECT RAISE(ABORT, 'NOT NULL constraint failed: PERSON.NAME'); END;"
      "CREATE TRIGGER DEPTS BEFORE INSERT ON PERSON WHEN NEW.DEPT > 99"
      " BEGIN SELECT RAISE(ABORT, 'CHECK constraint failed: DEPT'); END;");
  OPEN(PERSON);
  CLEAR(PERSON);
  PER.BADGENUMBER = "1";
  PER.NOTE = "misma";
  ADD(PERSON);
  ASSERT_EQ(ERRORCODE(), 0) << FILEERROR();
  struct Case {
    const char* name;
    SHORT dept;
    const char* note;
    int code;
    const char* text;
  } cases[] = {
      {"ANA", 1, "misma", DupKeyErr, ""},
      {"NADIE", 1, "otra", FileSystemErr, "NOT NULL constraint failed"},
      {"ANA", 500, "otra", FileSystemErr, "CHECK constraint failed"},
  };
  int badge = 2;
  for (const Case& c : cases) {
    CLEAR(PERSON);
    // Each case gets a badge of its own, so the declared unique key is never the reason for the
    // refusal.
    PER.BADGENUMBER = std::to_string(badge++);
    PER.NAME = c.name;
    PER.DEPT = c.dept;
    PER.NOTE = c.note;
    ADD(PERSON);
    EXPECT_EQ(ERRORCODE(), c.code) << c.text << " " << FILEERROR();
    if (c.code == FileSystemErr) {
      EXPECT_NE(FILEERROR().find(c.text), std::string::npos) << FILEERROR();
    }
  }
  // Only the row added before the loop is there: each of the three refusals left nothing behind.
  EXPECT_EQ(src.one("SELECT COUNT(*) FROM PERSON"), "1");
}

// Neither the state nor the text is enough alone. 23000 covers both repeated keys and NULL
// refusals, and SQLite's driver reports constraints under the general HY000, so there the text
// decides. The opposite traps are 23502 with the word "duplicate" and 42S02 with a table named
// UNIQUE: both must be false.
TEST(OdbcErrors, SqlstatesOfIntegrityRefusalsKeepTheirMeaning) {
  struct Case {
    const char* state;
    const char* text;
    bool unique;
  } cases[] = {
      {"23505", "duplicate key value violates unique constraint", true},
      {"23000", "Violation of UNIQUE KEY constraint 'BADGE'", true},
      {"23000", "Violation of PRIMARY KEY constraint", true},
      {"HY000", "[SQLite]UNIQUE constraint failed: PERSON.NOTE (19)", true},
      {"23000", "Cannot insert the value NULL into column 'NAME'", false},
      {"23502", "null value in column violates not-null constraint (duplicate)", false},
      {"23514", "new row violates check constraint", false},
      {"HY000", "[SQLite]NOT NULL constraint failed: PERSON.NAME (19)", false},
      {"HY000", "[SQLite]CHECK constraint failed: DEPT (19)", false},
      {"42S02", "no such table: UNIQUE", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isUniqueViolation(c.state, c.text), c.unique) << c.state << " " << c.text;
}

// A table keyed by a timestamp, as the clock's punches are.
struct PUNCH_RECORD {
  LONG USERID = 0;
  Date CHECKTIME_DATE = 0;  // GROUP CHECKTIME
  Time CHECKTIME_TIME = 0;
  String<1> CHECKTYPE;
};
thread_local PUNCH_RECORD PUN;

// Packed length 4 + 4 + 4 + 1 = 13. The primary key names the group PUN:CHECKTIME, so two record
// fields together are compared with one timestamp column.
const RecordDecl PUNCH_DECL = declare<PUNCH_RECORD>(
    "PUNCH", "PUN", 13,
    {F(0, "PUN:USERID", &PUNCH_RECORD::USERID), G(4, "PUN:CHECKTIME", 2),
     F(4, "PUN:CHECKTIME_DATE", &PUNCH_RECORD::CHECKTIME_DATE, DATE_),
     F(8, "PUN:CHECKTIME_TIME", &PUNCH_RECORD::CHECKTIME_TIME, TIME_),
     F(12, "PUN:CHECKTYPE", &PUNCH_RECORD::CHECKTYPE)},
    {K("PUN:KEY_TIME", {"PUN:USERID", "PUN:CHECKTIME"}, PRIMARY)});

OdbcFile PUNCH(PUNCH_DECL, {"TREMALUX", "PUNCH", {"PUNCH.USERTIME"}, ""}, [] { return static_cast<void*>(&PUN); });
const OdbcKey PUN_KEY_TIME(PUNCH, "PUN:KEY_TIME");

// Tests for a key that holds a timestamp. SQLite keeps such a value as the text it was given, so
// one moment can be stored in several forms; the tests write chosen forms through src and then
// reach the rows through the driver.
class OdbcStampKey : public ::testing::Test {
 protected:
  void SetUp() override {
    // The unique index compares the stored texts, so to SQLite "08:05:00" and "08:05:00.000" are
    // different values, though they are the same moment.
    src.exec(
        "CREATE TABLE PUNCH (USERID INTEGER NOT NULL, CHECKTIME TIMESTAMP NOT NULL, CHECKTYPE VARCHAR(1));"
        "CREATE UNIQUE INDEX USERTIME ON PUNCH (USERID, CHECKTIME);");
    PUNCH.setDataSource(src.name());
    OPEN(PUNCH);
  }
  void TearDown() override {
    if (PUNCH.isOpen()) CLOSE(PUNCH);
  }
  // Goes past the driver so that the row keeps exactly the text given, which the driver might
  // write in another form.
  void punch(const std::string& when, const char* type) {
    src.exec("INSERT INTO PUNCH VALUES (5, '" + when + "', '" + type + "')");
  }
  // Matches the stored text exactly, so it also shows that the text of the key was not rewritten.
  std::string typeAt(const std::string& when) const {
    return src.one("SELECT CHECKTYPE FROM PUNCH WHERE CHECKTIME = '" + when + "'");
  }
  // Loads the key of 5 at 08:05:00 and `hundredths`.
  void key(int hundredths) {
    CLEAR(PUNCH);
    PUN.USERID = 5;
    PUN.CHECKTIME_DATE = DATE(3, 1, 2024);
    PUN.CHECKTIME_TIME = makeTime(8, 5, 0, hundredths);
  }
  testing::TempDataSource src;
};

TEST_F(OdbcStampKey, ARowIsFoundByItsValueWhateverTextIsStored) {
  struct Case {
    const char* stored;
    int hundredths;
  } cases[] = {{"2024-03-01 08:05:00", 0}, {"2024-03-01 08:05:00.000", 0}, {"2024-03-01 08:05:00.99", 99}, {"2024-03-01 08:05:00.5", 50}};
  for (const Case& c : cases) {
    src.exec("DELETE FROM PUNCH");
    punch(c.stored, "O");
    // A neighbour in the same second is another row and stays as it is.
    const std::string other = c.hundredths == 0 ? "2024-03-01 08:05:00.01" : "2024-03-01 08:05:00";
    punch(other, "O");
    key(c.hundredths);
    GET(PUNCH, PUN_KEY_TIME);
    ASSERT_EQ(ERRORCODE(), 0) << c.stored << " " << FILEERROR();
    EXPECT_EQ(PUN.CHECKTIME_TIME, makeTime(8, 5, 0, c.hundredths)) << c.stored;
    EXPECT_FALSE(DUPLICATE(PUNCH)) << c.stored;  // the row read holds the key, the neighbour does not
    PUN.CHECKTYPE = "I";
    PUT(PUNCH);
    ASSERT_EQ(ERRORCODE(), 0) << c.stored << " " << FILEERROR();
    EXPECT_EQ(typeAt(c.stored), "I") << c.stored;
    EXPECT_EQ(typeAt(other), "O") << c.stored;
    DELETE(PUNCH);
    ASSERT_EQ(ERRORCODE(), 0) << c.stored << " " << FILEERROR();
    // Only the neighbour remains: DELETE removed the row read and nothing else.
    EXPECT_EQ(src.one("SELECT COUNT(*) FROM PUNCH"), "1") << c.stored;
    // A value no row holds.
    key(c.hundredths == 0 ? 2 : 3);
    GET(PUNCH, PUN_KEY_TIME);
    EXPECT_EQ(ERRORCODE(), RecordNotFoundErr) << c.stored;
  }
}

TEST_F(OdbcStampKey, ReadingOnFromAValueTakesTheRowOfThatValueWhateverItsText) {
  for (const char* t : {"07:00:00.000", "08:05:00", "08:05:00.5", "08:05:00.99", "09:00:00.0"})
    punch(std::string("2024-03-01 ") + t, "O");
  auto times = [&](bool forward) {
    std::string out;
    for (;;) {
      forward ? NEXT(PUNCH) : PREVIOUS(PUNCH);
      if (ERRORCODE() != 0) break;
      // Takes off the 1 that a Time carries. 08:05:00.5 is 2910051, so t = 2910050: 8 hours, 5
      // minutes, 0 seconds, 50 hundredths, printed as "08:05:00.50" whatever text was stored.
      int t = PUN.CHECKTIME_TIME - 1;
      char b[20];
      std::snprintf(b, sizeof b, "%02d:%02d:%02d.%d ", t / 360000, t / 6000 % 60, t / 100 % 60, t % 100);
      out += b;
    }
    return out;
  };
  struct Case {
    int hundredths;
    bool forward;
    const char* want;
  } cases[] = {
      {0, true, "08:05:00.0 08:05:00.50 08:05:00.99 09:00:00.0 "},
      {50, true, "08:05:00.50 08:05:00.99 09:00:00.0 "},
      {99, true, "08:05:00.99 09:00:00.0 "},
      {0, false, "08:05:00.0 07:00:00.0 "},
      {50, false, "08:05:00.50 08:05:00.0 07:00:00.0 "},
      {99, false, "08:05:00.99 08:05:00.50 08:05:00.0 07:00:00.0 "},
  };
  for (const Case& c : cases) {
    key(c.hundredths);
    SET(PUN_KEY_TIME, PUN_KEY_TIME);
    EXPECT_EQ(times(c.forward), c.want) << c.hundredths << (c.forward ? " forward" : " backward");
  }
  // A position found again reads on from its own row.
  key(0);
  GET(PUNCH, PUN_KEY_TIME);
  ASSERT_EQ(ERRORCODE(), 0) << FILEERROR();
  std::string pos = POSITION(PUN_KEY_TIME);
  // RESET puts the reading before the row of the position, so the first NEXT returns 08:05:00
  // itself and not the row after it.
  RESET(PUN_KEY_TIME, pos);
  EXPECT_EQ(times(true), "08:05:00.0 08:05:00.50 08:05:00.99 09:00:00.0 ");
}

TEST_F(OdbcStampKey, TheWatchComparesValuesNotTexts) {
  punch("2024-03-01 08:05:00", "O");
  key(0);
  WATCH(PUNCH);
  GET(PUNCH, PUN_KEY_TIME);
  ASSERT_EQ(ERRORCODE(), 0) << FILEERROR();
  // The clock software writes the same moment in another form: the row is unchanged.
  src.exec("UPDATE PUNCH SET CHECKTIME = '2024-03-01 08:05:00.000'");
  PUN.CHECKTYPE = "I";
  PUT(PUNCH);
  ASSERT_EQ(ERRORCODE(), 0) << FILEERROR();
  // The .000 form written from outside is still there: CHECKTIME was not changed by the program,
  // so PUT wrote only CHECKTYPE.
  EXPECT_EQ(src.one("SELECT CHECKTIME, CHECKTYPE FROM PUNCH"), "2024-03-01 08:05:00.000|I");
  // Another moment is another row: 89, nothing written.
  WATCH(PUNCH);
  GET(PUNCH, PUN_KEY_TIME);
  // 40 hundredths later is a different key value, so the watched row no longer exists under the
  // key that was read.
  src.exec("UPDATE PUNCH SET CHECKTIME = '2024-03-01 08:05:00.40'");
  PUN.CHECKTYPE = "O";
  PUT(PUNCH);
  EXPECT_EQ(ERRORCODE(), RecordChangedErr);
  EXPECT_EQ(src.one("SELECT CHECKTYPE FROM PUNCH"), "I");
}

TEST_F(OdbcStampKey, ARowAddedHereIsWrittenAgainByItsValue) {
  key(0);
  PUN.CHECKTIME_DATE = DATE(12, 31, 2024);
  // The last hundredth of the year: any upper limit reckoned from this value has to carry through
  // minute, hour, day, month and year.
  PUN.CHECKTIME_TIME = makeTime(23, 59, 59, 99);  // the next second is another day
  PUN.CHECKTYPE = "O";
  ADD(PUNCH);
  ASSERT_EQ(ERRORCODE(), 0) << FILEERROR();
  PUN.CHECKTYPE = "I";
  // There is no GET in between: the row just added is the current row, and PUT must find it by the
  // key as ADD stored it.
  PUT(PUNCH);
  ASSERT_EQ(ERRORCODE(), 0) << FILEERROR();
  EXPECT_EQ(src.one("SELECT CHECKTYPE FROM PUNCH"), "I");
  ADD(PUNCH);
  EXPECT_EQ(ERRORCODE(), DupKeyErr);
}

TEST_F(Odbc, PositionsFindTheRowAgainAndResetReadsOnFromIt) {
  OPEN(PERSON);
  for (const char* b : {"A", "B", "C", "D"}) add(b, b);
  SET(PER_KEY_BADGE);
  NEXT(PERSON), NEXT(PERSON);
  std::string pos = POSITION(PER_KEY_BADGE);
  ASSERT_EQ(ERRORCODE(), 0);
  CLEAR(PERSON);
  // The position alone is enough to find the row; PER was cleared, so no key value in the buffer
  // can help.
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
  // The position still holds the key value of the deleted row, so reading goes on at the next one,
  // C.
  EXPECT_EQ(readAll(), "C D ");
  // A position that is not one: nothing to read.
  RESET(PERSON, "garbage");
  NEXT(PERSON);
  EXPECT_EQ(ERRORCODE(), RecordNotAvailableErr);
}

// PERSON is opened once and used by three threads. Each has its own PER, order and place in the
// file, so the two readers must each see all rows while this thread stands on the first.
TEST_F(Odbc, EachThreadReadsThroughItsOwnConnectionAndCursor) {
  OPEN(PERSON);
  for (int i = 0; i < 50; ++i) add(std::to_string(1000 + i).c_str(), "T");
  std::string a, b;
  auto reader = [](std::string* out) {
    SET(PER_KEY_BADGE);
    while (NEXT(PERSON), ERRORCODE() == 0) *out += PER.BADGENUMBER.clip().substr(2);
    // Ends this thread's ODBC state before the thread itself is gone; the calls in TempDataSource
    // run on the main thread and do not stand in for it.
    endOdbcThread();
  };
  std::thread t1(reader, &a), t2(reader, &b);
  SET(PER_KEY_BADGE);
  NEXT(PERSON);
  // The strings are written by the readers without a lock, so they may be read only after both
  // joins.
  t1.join();
  t2.join();
  EXPECT_EQ(a.size(), 100u);
  EXPECT_EQ(a, b);
  NEXT(PERSON);  // this thread's cursor was not moved by the others
  EXPECT_EQ(PER.BADGENUMBER.clip(), "1001");
}

// The counts are taken through src, which opens its own SQLite connection each time and so sees
// only what the driver has committed.
TEST_F(Odbc, StreamedWritesCommitAtFlushAndATransactionRollsBack) {
  OPEN(PERSON);
  add("1", "A");
  STREAM(PERSON);
  add("2", "B");
  add("3", "C");
  FLUSH(PERSON);
  EXPECT_EQ(ERRORCODE(), 0);
  EXPECT_EQ(src.one("SELECT COUNT(*) FROM PERSON"), "3");

  // From here to the rollback everything is one transaction: both the added "4" and the deleted
  // "1" have to be undone.
  PERSON.logout();
  add("4", "D");
  PER.BADGENUMBER = "1";
  GET(PERSON, PER_KEY_BADGE);
  DELETE(PERSON);
  PERSON.rollback();
  EXPECT_EQ(ERRORCODE(), 0);
  EXPECT_EQ(src.one("SELECT group_concat(BADGENUMBER) FROM (SELECT BADGENUMBER FROM PERSON ORDER BY 1)"), "1,2,3");
  PERSON.logout();
  // The same badge can be added again only because the rollback removed the first one; otherwise
  // the unique key would refuse it.
  add("4", "D");
  PERSON.commit();
  EXPECT_EQ(src.one("SELECT COUNT(*) FROM PERSON"), "4");
}

}  // namespace
}  // namespace tq::files
