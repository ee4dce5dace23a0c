/*
 * Tests dBASE tables written and read by DbfTable, with shapelib as an independent reader of the
 * same files. The usual path is create, open, add, close, and then a look at the file from
 * outside, since create leaves the table closed and close completes it. Other tests cover value
 * conversion, name lookup whatever the letter case, sharing between openers and the error code of
 * each refusal. The fixture gives each test a temporary working folder with a Data folder inside.
 */
#include "runtime/files/dbf.h"

#include <gtest/gtest.h>
#include <shapefil.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "runtime/core/error.h"
#include "runtime/files/share.h"
#include "runtime/os/path.h"
#include "runtime/core/literal.h"

using namespace tq::text_literals;

namespace fs = std::filesystem;
using namespace tq::files;

namespace {

class DbfTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/tq_dbf_XXXXXX";
    dir_ = mkdtemp(tmpl);
    savedFolder_ = tq::workingFolder();
    tq::setWorkingFolder(dir_);
    fs::create_directory(dir_ + "/Data");
  }
  void TearDown() override {
    // The working folder is restored first, so it does not point at a folder that has been
    // deleted.
    tq::setWorkingFolder(savedFolder_);
    fs::remove_all(dir_);
  }

  // Covers the three kinds, text, number with and without decimals, and date. Two names are in
  // mixed case, to show that the file keeps them as declared.
  static std::vector<DbfColumn> cardColumns() {
    return {DbfColumn::numeric("EMPLEADO", 9), DbfColumn::character("NOMBRE", 12),
            DbfColumn::numeric("TpoExtra", 8, 2), DbfColumn::date("FECHA"), DbfColumn::character("Falta", 1)};
  }

  std::string readAll(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::string dir_;
  std::string savedFolder_;
};

// Day numbers: 28 December 1800 is day 0.
constexpr tq::Date k1Jan2000 = 72687;
// 8825 days after 1 January 2000: 24 years are 24 * 365 + 6 leap days = 8766, and 29 February lies
// 59 days into 2024.
constexpr tq::Date k29Feb2024 = 81512;

TEST_F(DbfTest, TableWrittenIsReadBackByShapelib) {
  DbfTable t(".\\Data\\Tarjetas", cardColumns());
  ASSERT_TRUE(t.create()) << tq::ERRORCODE() << " " << tq::FILEERROR();
  ASSERT_TRUE(t.open(Exclusive)) << tq::ERRORCODE();
  const std::string accented = "José Núñez"_t;  // José Núñez in Windows-1252
  ASSERT_TRUE(t.add({1234, accented, 1.5, DbfValue::date(k29Feb2024), "S"}));
  // The name column holds 12 characters, so the two blanks and "lead blank" fill it and the rest
  // is lost.
  ASSERT_TRUE(t.add({7, "  lead blank and far too long", -0.004, DbfValue::date(0), ""}));
  // A row may have fewer values than the table has columns, but not more.
  ASSERT_TRUE(t.add({99}));  // the rest blank
  EXPECT_EQ(t.records(), 3);
  ASSERT_TRUE(t.close());

  const std::string path = dir_ + "/Data/Tarjetas.dbf";
  ASSERT_TRUE(fs::exists(path));
  EXPECT_FALSE(fs::exists(dir_ + "/Data/Tarjetas.cpg"));  // the code page is in the header
  // The raw bytes are examined too, because a library reading the file could convert the text or
  // hide the code page mark.
  const std::string raw = readAll(path);
  ASSERT_GT(raw.size(), 32u);
  EXPECT_EQ(static_cast<unsigned char>(raw[29]), 0x57);  // LDID 87: Windows-1252
  EXPECT_NE(raw.find(accented), std::string::npos);      // bytes unchanged, no UTF-8

  // Opened only after the close above, so the header and all the rows are already in the file.
  DBFHandle h = DBFOpen(path.c_str(), "rb");
  ASSERT_NE(h, nullptr);
  EXPECT_STREQ(DBFGetCodePage(h), "LDID/87");
  ASSERT_EQ(DBFGetFieldCount(h), 5);
  struct Want {
    const char* name;
    char native;
    int width, decimals;
  };
  const Want cols[] = {{"EMPLEADO", 'N', 9, 0}, {"NOMBRE", 'C', 12, 0}, {"TpoExtra", 'N', 8, 2}, {"FECHA", 'D', 8, 0}, {"Falta", 'C', 1, 0}};
  for (int i = 0; i < 5; ++i) {
    char name[XBASE_FLDNAME_LEN_READ + 1] = {};
    int w = 0, d = 0;
    DBFGetFieldInfo(h, i, name, &w, &d);
    EXPECT_STREQ(name, cols[i].name);
    EXPECT_EQ(DBFGetNativeFieldType(h, i), cols[i].native) << cols[i].name;
    EXPECT_EQ(w, cols[i].width) << cols[i].name;
    EXPECT_EQ(d, cols[i].decimals) << cols[i].name;
  }
  ASSERT_EQ(DBFGetRecordCount(h), 3);
  EXPECT_EQ(DBFReadIntegerAttribute(h, 0, 0), 1234);
  // Copied at once, as shapelib returns a pointer to a buffer that its next read may overwrite.
  EXPECT_EQ(std::string(DBFReadStringAttribute(h, 0, 1)), accented);
  EXPECT_DOUBLE_EQ(DBFReadDoubleAttribute(h, 0, 2), 1.5);
  EXPECT_STREQ(DBFReadStringAttribute(h, 0, 3), "20240229");
  EXPECT_STREQ(DBFReadStringAttribute(h, 0, 4), "S");
  // Text cut at the width; a rounded -0.00 is written as zero, not "-0.00"; no date is blank.
  EXPECT_STREQ(DBFReadStringAttribute(h, 1, 1), "lead blank");  // shapelib trims the lead
  EXPECT_STREQ(DBFReadStringAttribute(h, 1, 2), "0.00");
  EXPECT_STREQ(DBFReadStringAttribute(h, 1, 3), "");  // blanks, as xBase leaves an empty date
  // Values left out are stored as blanks, which shapelib reports as null. That differs from a
  // zero, which the row before shows as "0.00".
  EXPECT_TRUE(DBFIsAttributeNULL(h, 2, 1));
  EXPECT_TRUE(DBFIsAttributeNULL(h, 2, 2));
  DBFClose(h);

  // Our own reader gives the same row back, leading blanks kept.
  ASSERT_TRUE(t.open(tq::files::ReadOnly | DenyNone));
  tq::files::DbfRow row;
  ASSERT_TRUE(t.get(0, row));
  // Numbers come back as double also from a column without decimals, hence 1234.0.
  EXPECT_EQ(row, (DbfRow{1234.0, accented, 1.5, DbfValue::date(k29Feb2024), "S"}));
  ASSERT_TRUE(t.get(1, row));
  EXPECT_EQ(row[1].text(), "  lead blank");
  // Records count from 0, so with three of them 3 is the first number past the end.
  EXPECT_FALSE(t.get(3, row));
  EXPECT_EQ(tq::ERRORCODE(), tq::RecordNotAvailableErr);
}

TEST_F(DbfTest, ValuesOfAnotherKindAreConverted) {
  // One column of each kind, so that every value below meets a column of a kind other than its
  // own.
  DbfTable t(".\\Data\\conv", {DbfColumn::character("C", 10), DbfColumn::numeric("N", 6, 1), DbfColumn::date("D")});
  ASSERT_TRUE(t.create());
  ASSERT_TRUE(t.open(Exclusive));
  ASSERT_TRUE(t.add({12.25, " 3.26 ", k1Jan2000}));         // number as text, text as number, day number
  ASSERT_TRUE(t.add({DbfValue::date(4), "", "20000101"}));  // date as text, blank text is zero
  ASSERT_TRUE(t.close());
  DBFHandle h = DBFOpen((dir_ + "/Data/conv.dbf").c_str(), "rb");
  ASSERT_NE(h, nullptr);
  EXPECT_STREQ(DBFReadStringAttribute(h, 0, 0), "12.25");
  // 3.26 is rounded to the column's single decimal, after the blanks around the text are dropped.
  EXPECT_STREQ(DBFReadStringAttribute(h, 0, 1), "3.3");
  EXPECT_STREQ(DBFReadStringAttribute(h, 0, 2), "20000101");
  EXPECT_STREQ(DBFReadStringAttribute(h, 1, 0), "18010101");
  // Empty text in a number column becomes zero; only a value left out altogether stays blank.
  EXPECT_STREQ(DBFReadStringAttribute(h, 1, 1), "0.0");
  EXPECT_STREQ(DBFReadStringAttribute(h, 1, 2), "20000101");
  DBFClose(h);
}

TEST(DbfDates, DayNumbersAndTexts) {
  // Day 4 is 1 January 1801, the first date accepted. The two days around the turn of 2000 catch a
  // count that is off by one.
  const std::pair<tq::Date, const char*> cases[] = {
      {4, "18010101"}, {k1Jan2000 - 1, "19991231"}, {k1Jan2000, "20000101"}, {k29Feb2024, "20240229"}};
  for (auto [d, text] : cases) {
    EXPECT_EQ(dbfDateText(d), text);
    EXPECT_EQ(dbfDateValue(text), d) << text;
  }
  EXPECT_EQ(dbfDateText(0), "");
  // 2023 has no 29 February, there is no month 13, the length must be eight and all of it digits.
  // 31 December 1800 is a real day but comes before the first one accepted. Each gives 0, the same
  // as no date.
  for (const char* bad : {"20230229", "20231301", "2023010", "2023-1-1", "        ", "18001231"})
    EXPECT_EQ(dbfDateValue(bad), 0) << bad;
}

TEST_F(DbfTest, NameIsMappedAndFoundWhateverItsCase) {
  fs::create_directory(dir_ + "/DATA2");
  DbfTable first(".\\data2\\Faltas", {DbfColumn::character("C01", 3)});
  // A folder that exists under another case is taken as it is; ".dbf" is added.
  EXPECT_EQ(first.path(), dir_ + "/DATA2/Faltas.dbf");
  ASSERT_TRUE(first.create());
  // Changes the case of the extension as well as the name, so the second table is found only by a
  // search that ignores case in both.
  fs::rename(dir_ + "/DATA2/Faltas.dbf", dir_ + "/DATA2/FALTAS.DBF");
  DbfTable again(".\\Data2\\FALTAS", {DbfColumn::character("C01", 3)});
  EXPECT_EQ(again.path(), dir_ + "/DATA2/FALTAS.DBF");
  ASSERT_TRUE(again.open(Exclusive));
  // The add makes the table write to the file, which would reveal a second file created under
  // another spelling.
  ASSERT_TRUE(again.add({" X "}));
  ASSERT_TRUE(again.close());
  std::vector<std::string> tables;  // the one table, no second one under shapelib's own case
  for (const auto& e : fs::directory_iterator(dir_ + "/DATA2"))
    if (e.path().extension() != ".lck") tables.push_back(e.path().filename());
  EXPECT_EQ(tables, std::vector<std::string>{"FALTAS.DBF"});

  // A name with an extension keeps it.
  DbfTable ext(".\\Data\\copia.tab", {DbfColumn::character("C01", 3)});
  EXPECT_EQ(ext.path(), dir_ + "/Data/copia.tab");
  ASSERT_TRUE(ext.create());
  EXPECT_TRUE(fs::exists(dir_ + "/Data/copia.tab"));
  EXPECT_FALSE(fs::exists(dir_ + "/Data/copia.dbf"));
  // The name has to survive the open as well as the create, since the add needs the same
  // "copia.tab" again.
  ASSERT_TRUE(ext.open(Exclusive));
  EXPECT_TRUE(ext.add({"abc"}));
}

TEST_F(DbfTest, OpenModesAreSharedWithOtherOpeners) {
  DbfTable writer(".\\Data\\RETARDOS", {DbfColumn::character("ENTRA", 5)});
  // Two objects on one file within one process: the sharing rules must hold between them as they
  // would between programs.
  DbfTable other(".\\Data\\RETARDOS", {DbfColumn::character("ENTRA", 5)});
  ASSERT_TRUE(writer.create());
  ASSERT_TRUE(writer.open(Exclusive));

  // Even the mode that denies nothing to others fails, because the first opener shares with
  // nobody.
  EXPECT_FALSE(other.open(SharedAll));
  EXPECT_EQ(tq::ERRORCODE(), tq::FileLockedErr);
  // Neither re-created nor removed under an opener's feet.
  EXPECT_FALSE(other.create());
  EXPECT_EQ(tq::ERRORCODE(), tq::FileLockedErr);
  EXPECT_FALSE(other.remove());
  EXPECT_EQ(tq::ERRORCODE(), tq::FileLockedErr);
  ASSERT_TRUE(writer.add({"08:00"}));
  ASSERT_TRUE(writer.close());

  // Shared opens coexist; a writer's deny-write keeps a second writer out.
  ASSERT_TRUE(writer.open(SharedRead));
  EXPECT_TRUE(other.open(tq::files::ReadOnly | DenyNone));
  // The row added under the exclusive open is visible to the second object, so the close has
  // brought the record count in the file up to date.
  EXPECT_EQ(other.records(), 1);
  ASSERT_TRUE(other.close());
  // This mode asks to write, and the first opener denies that; the read-only open just before was
  // let in.
  EXPECT_FALSE(other.open(SharedAll));
  EXPECT_EQ(tq::ERRORCODE(), tq::FileLockedErr);
  ASSERT_TRUE(writer.close());

  EXPECT_TRUE(other.remove());
  EXPECT_FALSE(fs::exists(dir_ + "/Data/RETARDOS.dbf"));
}

TEST_F(DbfTest, ErrorsCarryTheCoreCodes) {
  const std::vector<DbfColumn> cols = {DbfColumn::character("NOMBRE", 5), DbfColumn::numeric("N", 3)};
  DbfTable t(".\\Data\\COMPENSA", cols);

  // Nothing has been created yet, so open and remove fail for want of the file, while add and
  // close fail because the table is not open.
  EXPECT_FALSE(t.open(Exclusive));
  EXPECT_EQ(tq::ERRORCODE(), tq::FileNotFoundErr);
  EXPECT_FALSE(t.remove());
  EXPECT_EQ(tq::ERRORCODE(), tq::FileNotFoundErr);
  EXPECT_FALSE(t.add({"x"}));
  EXPECT_EQ(tq::ERRORCODE(), tq::FileNotOpenErr);
  EXPECT_FALSE(t.close());
  EXPECT_EQ(tq::ERRORCODE(), tq::FileNotOpenErr);

  DbfTable nowhere(".\\NoFolder\\COMPENSA", cols);
  EXPECT_FALSE(nowhere.create());
  EXPECT_EQ(tq::ERRORCODE(), tq::PathNotFoundErr);

  ASSERT_TRUE(t.create());
  ASSERT_TRUE(t.open(Exclusive));
  // The table's own open state is checked here, with a code different from the one for a file held
  // by somebody else.
  EXPECT_FALSE(t.open(Exclusive));
  EXPECT_EQ(tq::ERRORCODE(), tq::FileAlreadyOpenErr);
  EXPECT_FALSE(t.create());
  EXPECT_EQ(tq::ERRORCODE(), tq::FileAlreadyOpenErr);

  // A value that cannot be written fails the add and leaves no half row.
  struct Bad {
    tq::files::DbfRow row;
  };
  // 1000 needs four places in a column of three, "abc" is no number, and the last row has three
  // values for two columns. In each row the first value is good, so writing column by column
  // without checking first would leave part of a row.
  const Bad bad[] = {{{"ok", 1000}}, {{"ok", "abc"}}, {{"ok", 1, "extra"}}};
  for (const Bad& b : bad) {
    EXPECT_FALSE(t.add(b.row));
    EXPECT_EQ(tq::ERRORCODE(), tq::FileSystemErr);
    EXPECT_FALSE(tq::FILEERROR().empty());
  }
  // The failed adds have not raised the count.
  EXPECT_EQ(t.records(), 0);
  // The minus sign takes a place, so -99 just fits the width of 3. It also shows that the table is
  // still usable after the failures.
  EXPECT_TRUE(t.add({"ok", -99}));
  ASSERT_TRUE(t.close());

  // Read-only: no adds.
  ASSERT_TRUE(t.open(tq::files::ReadOnly | DenyNone));
  EXPECT_FALSE(t.add({"no"}));
  EXPECT_EQ(tq::ERRORCODE(), tq::AccessDeniedErr);
  ASSERT_TRUE(t.close());

  // The file's columns are not the declaration's.
  const std::vector<std::vector<DbfColumn>> others = {
      {DbfColumn::character("NOMBRE", 6), DbfColumn::numeric("N", 3)},
      {DbfColumn::character("NOMBRE", 5), DbfColumn::numeric("N", 3, 1)},
      {DbfColumn::character("NOMBRE", 5), DbfColumn::character("N", 3)},
      {DbfColumn::character("NOMBRE", 5)},
      {DbfColumn::character("NAME", 5), DbfColumn::numeric("N", 3)},
  };
  // Each declaration departs from the file in one point: a width, the decimals, a kind, the number
  // of columns, a name. Any one of them is enough to refuse the open, so data is not read through
  // the wrong layout.
  for (const auto& decl : others) {
    DbfTable changed(".\\Data\\COMPENSA", decl);
    EXPECT_FALSE(changed.open(Exclusive));
    EXPECT_EQ(tq::ERRORCODE(), tq::LayoutChangedErr);
  }
  // Letter case counts neither in the file name nor in the column names.
  DbfTable sameNoCase(".\\Data\\compensa", {DbfColumn::character("nombre", 5), DbfColumn::numeric("n", 3)});
  EXPECT_TRUE(sameNoCase.open(Exclusive));  // the layout check left no hold behind
  ASSERT_TRUE(sameNoCase.close());

  // Not a table at all.
  std::ofstream(dir_ + "/Data/junk.dbf") << "this is not a table";
  DbfTable junk(".\\Data\\junk", cols);
  EXPECT_FALSE(junk.open(Exclusive));
  EXPECT_EQ(tq::ERRORCODE(), tq::FileSystemErr);

  // Declarations that cannot be a table are refused before anything is written.
  const std::vector<std::vector<DbfColumn>> invalid = {
      {},
      {DbfColumn::character("MUCHTOOLONGNAME", 3)},
      {DbfColumn::character("A B", 3)},
      {DbfColumn::character("A", 0)},
      {DbfColumn::character("A", 3), DbfColumn::character("a", 3)},
      {DbfColumn::numeric("N", 5, 4)},
      {DbfColumn{"D", DbfKind::Date, 6, 0}},
  };
  // In order: no columns, a name above the ten characters dBASE allows, a blank in a name, no
  // width, names that differ only in case, a number whose four decimals and point use up all five
  // places, and a date that is not eight wide.
  for (const auto& decl : invalid) {
    DbfTable bogus(".\\Data\\bogus", decl);
    EXPECT_FALSE(bogus.create());
    EXPECT_EQ(tq::ERRORCODE(), tq::FileSystemErr);
    // The refusal must come before the file is made, or an unusable table would remain on disk.
    EXPECT_FALSE(fs::exists(dir_ + "/Data/bogus.dbf"));
  }
}

TEST_F(DbfTest, CreateEmptiesAnExistingTable) {
  DbfTable t(".\\Data\\Tarjetas", {DbfColumn::character("NOMBRE", 40)});
  ASSERT_TRUE(t.create());
  ASSERT_TRUE(t.open(Exclusive));
  // Enough old rows that any left over would show up in the counts below.
  for (int i = 0; i < 50; ++i) ASSERT_TRUE(t.add({"row " + std::to_string(i)}));
  ASSERT_TRUE(t.close());
  ASSERT_TRUE(t.create());
  ASSERT_TRUE(t.open(Exclusive));
  EXPECT_EQ(t.records(), 0);
  ASSERT_TRUE(t.add({"fresh"}));
  ASSERT_TRUE(t.close());
  DBFHandle h = DBFOpen((dir_ + "/Data/Tarjetas.dbf").c_str(), "rb");
  ASSERT_NE(h, nullptr);
  // Counted by shapelib as well, so the header on disk is known to be reset and not just the count
  // in memory.
  EXPECT_EQ(DBFGetRecordCount(h), 1);
  EXPECT_STREQ(DBFReadStringAttribute(h, 0, 0), "fresh");
  DBFClose(h);
}

TEST_F(DbfTest, DestructorClosesAndWritesTheHeader) {
  {
    // The inner block ends without a close, which leaves everything to the destructor.
    DbfTable t(".\\Data\\auto", {DbfColumn::character("C", 2)});
    ASSERT_TRUE(t.create());
    ASSERT_TRUE(t.open(Exclusive));
    ASSERT_TRUE(t.add({"a"}));
    ASSERT_TRUE(t.add({"b"}));
    tq::setError(tq::DupKeyErr);  // the caller's error state survives the implicit close
  }
  EXPECT_EQ(tq::ERRORCODE(), tq::DupKeyErr);
  // The destructor must also give up the hold, or the file would stay locked for later openers.
  EXPECT_FALSE(heldByAnyone(dir_ + "/Data/auto.dbf"));
  DBFHandle h = DBFOpen((dir_ + "/Data/auto.dbf").c_str(), "rb");
  ASSERT_NE(h, nullptr);
  // Both rows are counted in the header, so the implicit close completes the file as an explicit
  // one does.
  EXPECT_EQ(DBFGetRecordCount(h), 2);
  DBFClose(h);
}

}  // namespace
