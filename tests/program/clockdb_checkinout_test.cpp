// The punch utilities: every punch marked "I", and the punch dump with each punch's employee.
#include "tests/program/clockdb_support.h"

namespace tq {
namespace {

// Checks the two punch utilities against a SQLite clock database and the text file the dump
// writes. Each test fills the tables by SQL, runs a procedure and then compares the table, the
// log, the boxes shown or the dump. The dump's file name is a setting that outlives a test, so
// SetUp points it into the test's own folder and TearDown puts the fixed name back.
class Punches : public testing::ClockDbEnv {
 protected:
  void SetUp() override {
    ClockDbEnv::SetUp();
    setPunchDumpName(dir / "Durovode_New/Checadas.TXT");
    // The dump does not create its folder, so it has to exist before a run that should leave a
    // file.
    std::filesystem::create_directories(dir.path / "Durovode_New");
  }
  void TearDown() override {
    setPunchDumpName("c:\\Durovode_New\\Checadas.TXT");
    ClockDbEnv::TearDown();
  }
  // The time goes into the statement exactly as given, which lets tests store timestamps with
  // different fractions.
  void punch(int user, const char* when, const char* type, const char* sensor = "101") {
    src.exec(std::string("INSERT INTO CHECKINOUT (USERID, CHECKTIME, CHECKTYPE, SENSORID) VALUES (") +
             std::to_string(user) + ", '" + when + "', '" + type + "', '" + sensor + "')");
  }
  std::vector<std::string> dumpLines() const {
    bool ok = false;
    return testing::crlfLines(testing::readAll(dir / "Durovode_New/Checadas.TXT"), &ok);
  }
};

TEST(RellenaDeCeros, BlanksBecomeZerosAndTheLengthStays) {
  // Inner blanks are filled as well as leading ones, and the length stays 4.
  EXPECT_EQ(RELLENADECEROS(" 1 5"), "0105");
  EXPECT_EQ(RELLENADECEROS(""), "");
  EXPECT_EQ(RELLENADECEROS(" 8:05:00"), "08:05:00");
  // The result stops at 4095 characters, so a longer text is cut.
  EXPECT_EQ(RELLENADECEROS(std::string(5000, ' ')), std::string(4095, '0'));
}

TEST_F(Punches, EveryPunchIsMarkedIAndOnlyTheOthersAreWritten) {
  punch(5, "2024-03-01 08:05:00.000", "O");
  punch(5, "2024-03-01 17:00:00.000", "I");
  punch(7, "2024-03-01 08:00:00.000", "0");
  // The trigger adds a row for each updated punch, even when the value stays the same, so the
  // count shows writes that the final contents would hide.
  src.exec(
      "CREATE TABLE WRITES (n); CREATE TRIGGER COUNTW AFTER UPDATE ON CHECKINOUT BEGIN"
      " INSERT INTO WRITES VALUES (1); END");
  run(PROCUPDCHECKINOUT);
  EXPECT_EQ(src.one("SELECT group_concat(CHECKTYPE, '') FROM CHECKINOUT"), "III");
  // Three punches but two writes: the one already marked "I" is passed over.
  EXPECT_EQ(src.one("SELECT COUNT(*) FROM WRITES"), "2");
  EXPECT_TRUE(shown().empty());
  auto log = logText();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[1], "ProcUpdCheckInOut,OpenFiles,CheckInOut");
  EXPECT_EQ(log[2], "ProcUpdCheckInOut,CloseCheckInOut,");
  EXPECT_FALSE(files::CHECKINOUT.isOpen());

  // All marked already: nothing is written again, the close is logged.
  run(PROCUPDCHECKINOUT);
  EXPECT_EQ(src.one("SELECT COUNT(*) FROM WRITES"), "2");
  EXPECT_EQ(logText().back(), "ProcUpdCheckInOut,CloseCheckInOut,");
}

// The clock software stores CHECKTIME texts in more than one form; each row is found by its
// value, so every punch that is not "I" is written.
TEST_F(Punches, EveryStoredTimestampFormIsFoundAndWritten) {
  // The fractions have three, no, two and one digits; a search by one fixed format would miss some
  // rows.
  punch(5, "2024-03-01 08:05:00.000", "O");
  punch(5, "2024-03-01 12:00:00", "O");
  punch(5, "2024-03-01 13:00:00.99", "0");
  punch(6, "2024-03-01 08:00:00.5", "O");
  punch(6, "2024-03-01 17:00:00", "I");
  run(PROCUPDCHECKINOUT);
  EXPECT_TRUE(shown().empty());
  // The times must come back character for character; only the type may change.
  EXPECT_EQ(src.rows("SELECT CHECKTIME, CHECKTYPE FROM CHECKINOUT ORDER BY USERID, CHECKTIME"),
            (std::vector<std::string>{"2024-03-01 08:05:00.000|I", "2024-03-01 12:00:00|I", "2024-03-01 13:00:00.99|I",
                                      "2024-03-01 08:00:00.5|I", "2024-03-01 17:00:00|I"}));
}

TEST_F(Punches, AnEmptyTableShowsTheFirstReadFailureAndClosesTheTable) {
  run(PROCUPDCHECKINOUT);
  auto log = logText();
  ASSERT_EQ(log.size(), 4u);
  // The failed first read is logged between the opening and the close, so the table is closed on
  // this path too.
  EXPECT_EQ(log[2], "ProcUpdCheckInOut,Proceso,Error en NEXT1 de CheckInout. Error = Record Not Available");
  EXPECT_EQ(log[3], "ProcUpdCheckInOut,CloseCheckInOut,");
  auto boxes = shown();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(boxes[0].stop);
}

TEST_F(Punches, AMissingPunchTableEndsTheUtilityWithAShownLine) {
  src.exec("DROP TABLE CHECKINOUT");
  run(PROCUPDCHECKINOUT);
  auto log = logText();
  // One line fewer than with an empty table: nothing was opened, so no close is logged.
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[2], "ProcUpdCheckInOut,OpenFiles,Error al abrir CheckInOut. File Not Found");
  EXPECT_EQ(shown().size(), 1u);
  // The failed open must not have created the table.
  EXPECT_EQ(src.one("SELECT COUNT(*) FROM sqlite_master WHERE name = 'CHECKINOUT'"), "0");
}

TEST_F(Punches, TheDumpWritesEachPunchWithItsEmployeeNumber) {
  src.exec("INSERT INTO USERINFO (USERID, BADGENUMBER) VALUES (5, '00123'), (8, 'X9')");
  punch(5, "2024-03-01 08:05:00.000", "I");
  punch(99, "2024-03-01 09:00:00.000", "I");      // a user the clock does not know
  punch(5, "2024-03-02 00:00:00.000", "I", "7");  // midnight, a short sensor id
  punch(8, "2024-12-31 23:59:59.000", "I", "20345");
  // The temporary stream closes at the end of this statement, so the old text is on disk before
  // the run and must be replaced by it.
  std::ofstream(dir / "Durovode_New/Checadas.TXT") << "old contents\r\n";
  run(PROCESSCHECKINOUT_2011);
  // A line is 28 characters: nine digits of badge number, date, time and three of sensor, so "7"
  // is padded and "20345" cut to "203". Lines come by user and not in the order of insertion, and
  // the unknown user 99 gets nine zeros.
  std::vector<std::string> expect = {
      "00000012301/03/2408:05:00101",
      "00000012302/03/2400:00:007  ",
      "00000000031/12/2423:59:59203",  // a badge that is no number gives 0
      "00000000001/03/2409:00:00101",
  };
  EXPECT_EQ(dumpLines(), expect);
  EXPECT_FALSE(files::CHECKINOUT_2011.isOpen());
  EXPECT_FALSE(files::USERINFO.isOpen());
  EXPECT_TRUE(shown().empty());
  EXPECT_EQ(logText().size(), 1u);  // no log line
}

TEST_F(Punches, TheDumpsFixedNameLandsInDriveCsFolderUnderTheWorkingFolder) {
  setPunchDumpName("c:\\Durovode_New\\Checadas.TXT");
  // The drive letter becomes a folder under drives in the working folder.
  std::filesystem::create_directories(dir.path / "drives/c/Durovode_New");
  punch(5, "2024-03-01 08:05:00.000", "I");
  run(PROCESSCHECKINOUT_2011);
  bool ok = false;
  EXPECT_EQ(testing::crlfLines(testing::readAll(dir / "drives/c/Durovode_New/Checadas.TXT"), &ok),
            (std::vector<std::string>{"00000000001/03/2408:05:00101"}));
}

TEST_F(Punches, AMissingDumpFolderIsNotExaminedAndThePassStillRuns) {
  setPunchDumpName(dir / "NoSuchFolder/Checadas.TXT");
  punch(5, "2024-03-01 08:05:00.000", "I");
  run(PROCESSCHECKINOUT_2011);
  // The unwritable dump raises no box, and the run still closes its table.
  EXPECT_TRUE(shown().empty());
  EXPECT_FALSE(std::filesystem::exists(dir.path / "NoSuchFolder"));
  EXPECT_FALSE(files::CHECKINOUT_2011.isOpen());
}

}  // namespace
}  // namespace tq
