// The DBF driver: xBase tables written for other programs, through shapelib.
// Tables are declared inside the procedures that write them: a name, the columns, nothing else
// (no keys). Text is Windows-1252 bytes, stored unchanged under code page 1252 (LDID 87).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/types.h"

namespace tq::files {

enum class DbfKind : char {
  Character = 'C',  // text, blank-padded to the width
  Numeric = 'N',    // a number printed into width characters with `decimals` after the point
  Date = 'D',       // 8 characters YYYYMMDD, blank for no date
};

struct DbfColumn {
  std::string name;  // up to 10 characters, as other programs see it
  DbfKind kind = DbfKind::Character;
  int width = 1;
  int decimals = 0;

  static DbfColumn character(std::string name, int width) {
    return {std::move(name), DbfKind::Character, width, 0};
  }
  static DbfColumn numeric(std::string name, int width, int decimals = 0) {
    return {std::move(name), DbfKind::Numeric, width, decimals};
  }
  static DbfColumn date(std::string name) { return {std::move(name), DbfKind::Date, 8, 0}; }

  friend bool operator==(const DbfColumn&, const DbfColumn&) = default;
};

// One cell of a row. A text goes into a character column as it stands (cut at the width); a
// number into a numeric column; a date (a day number, 0 = none) into a date column. Across kinds:
// a number or a date put into a character column is written as its digits, a text put into a
// numeric column is read as a number (blank = 0), a number put into a date column is a day number.
class DbfValue {
 public:
  enum class Kind { Blank,
                    Text,
                    Number,
                    Date };
  DbfValue() = default;
  DbfValue(std::string_view text) : kind_(Kind::Text), text_(text) {}
  DbfValue(const char* text) : kind_(Kind::Text), text_(text) {}
  DbfValue(const std::string& text) : kind_(Kind::Text), text_(text) {}
  DbfValue(double number) : kind_(Kind::Number), number_(number) {}
  DbfValue(int number) : kind_(Kind::Number), number_(number) {}
  DbfValue(long number) : kind_(Kind::Number), number_(static_cast<double>(number)) {}
  static DbfValue date(Date d) {
    DbfValue v;
    v.kind_ = Kind::Date;
    v.number_ = d;
    return v;
  }

  Kind kind() const { return kind_; }
  const std::string& text() const { return text_; }
  double number() const { return number_; }
  Date dateValue() const { return static_cast<Date>(number_); }

  friend bool operator==(const DbfValue&, const DbfValue&) = default;

 private:
  Kind kind_ = Kind::Blank;
  std::string text_;
  double number_ = 0;
};

using DbfRow = std::vector<DbfValue>;

// One declared table. Not shared between threads: a procedure declares it and uses it alone.
// Every operation sets the thread's error state (ERRORCODE) and returns false on failure:
// 2 missing file or folder, 5 access denied, 32 held by another opener, 37 not open,
// 47 the file's columns are not the declared ones, 52 already open, 90 the library's own failure.
class DbfTable {
 public:
  // `programName` as the program writes it (".\Data\Tarjetas"); ".dbf" is added when the last
  // part has no extension.
  DbfTable(std::string programName, std::vector<DbfColumn> columns);
  ~DbfTable();  // closes
  DbfTable(const DbfTable&) = delete;
  DbfTable& operator=(const DbfTable&) = delete;

  // The name may be changed while closed (procedures that set it from a variable).
  void setName(std::string programName);
  const std::string& name() const { return name_; }
  const std::vector<DbfColumn>& columns() const { return columns_; }
  // The POSIX path the name maps to now, extension included.
  std::string path() const;

  // Writes an empty table with the declared columns, replacing any file of that name.
  // Refused (32) while anyone holds the file open.
  bool create();
  // Deletes the file. Refused (32) while anyone holds it open; a missing file is error 2.
  bool remove();
  // Opens in one of the program's access codes (12h, 22h, 42h, or read-only ones).
  bool open(unsigned mode);
  bool close();
  bool isOpen() const { return handle_ != nullptr; }

  // Appends a row: one value per column in declared order; missing trailing values are blank.
  bool add(const DbfRow& row);
  // The number of rows in the open table (0 when closed).
  int records() const;
  // Reads row `index` (0-based): texts for character columns (trailing blanks kept off),
  // numbers for numeric ones, day numbers for dates (0 for blank).
  bool get(int index, DbfRow& row) const;

 private:
  struct Handle;
  std::string name_;
  std::vector<DbfColumn> columns_;
  std::unique_ptr<Handle> handle_;
};

// Day numbers and the YYYYMMDD text of a DBF date (exposed for the tests and the readers).
std::string dbfDateText(Date d);
Date dbfDateValue(std::string_view yyyymmdd);

}  // namespace tq::files
