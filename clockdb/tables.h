// The clock software's tables, reached through the ODBC data source "TREMALUX": their records,
// per-thread buffers (USE, DEX, SCH, CHE, CHE1), keys and use counters.
//
// The program never creates or alters these tables; it reads and writes rows. A date-time column
// is a GROUP of its _DATE part (a day number) and its _TIME part (a time value): the program works
// with the two parts, the driver with the database's timestamp.
//
// Files live in tq::files like the dictionary's: files::USERINFO ... files::CHECKINOUT_2011.
// CHECKINOUT and CHECKINOUT_2011 are two views of the table "CHECKINOUT" (the second with the newer
// clock software's columns); a procedure opens one or the other, never both.
#pragma once
#include <atomic>
#include <string>
#include <string_view>

#include "runtime/core/text.h"
#include "runtime/core/types.h"
#include "runtime/files/odbc.h"
#include "runtime/files/record.h"

namespace tq {

// The data source of every clock table. Fixed: it is not read from the INI file.
inline constexpr const char* CLOCK_DATA_SOURCE = "TREMALUX";

struct USERINFO_RECORD {
  LONG USERID = 0;
  String<24> BADGENUMBER;
  String<20> SSN;
  String<40> NAME;
  String<8> GENDER;
  String<20> TITLE;
  String<20> PAGER;
  Date BIRTHDAY_DATE = 0;  // GROUP BIRTHDAY
  Time BIRTHDAY_TIME = 0;
  Date HIREDDAY_DATE = 0;  // GROUP HIREDDAY
  Time HIREDDAY_TIME = 0;
  String<80> STREET;
  String<2> CITY;
  String<2> STATE;
  String<12> ZIP;
  String<20> OPHONE;
  String<20> FPHONE;
  SHORT VERIFICATIONMETHOD = 0;
  SHORT DEFAULTDEPTID = 0;
  SHORT SECURITYFLAGS = 0;
  SHORT ATT = 0;
  SHORT INLATE = 0;
  SHORT OUTEARLY = 0;
  SHORT OVERTIME = 0;
  SHORT SEP = 0;
  SHORT HOLIDAY = 0;
  String<8> MINZU;
  String<20> PASSWORD;
  SHORT LUNCHDURATION = 0;
  String<10> MVERIFYPASS;
  String<31817> PHOTO;
  String<31817> NOTES;
  LONG PRIVILEGE = 0;
  SHORT INHERITDEPTSCH = 0;
  SHORT INHERITDEPTSCHCLASS = 0;
  SHORT AUTOSCHPLAN = 0;
  LONG MINAUTOSCHINTERVAL = 0;
  SHORT REGISTEROT = 0;
  SHORT INHERITDEPTRULE = 0;
  SHORT EMPRIVILEGE = 0;
  String<20> CARDNO;
};

struct DEPARTMENTS_RECORD {
  LONG DEPTID = 0;
  String<30> DEPTNAME;
  LONG SUPDEPTID = 0;
  SHORT INHERITPARENTSCH = 0;
  SHORT INHERITDEPTSCH = 0;
  SHORT INHERITDEPTSCHCLASS = 0;
  SHORT AUTOSCHPLAN = 0;
  SHORT INLATE = 0;
  SHORT OUTEARLY = 0;
  SHORT INHERITDEPTRULE = 0;
  LONG MINAUTOSCHINTERVAL = 0;
  SHORT REGISTEROT = 0;
  LONG DEFAULTSCHID = 0;
  SHORT ATT = 0;
  SHORT HOLIDAY = 0;
  SHORT OVERTIME = 0;
};

struct SCHCLASS_RECORD {
  LONG SCHCLASSID = 0;
  String<20> SCHNAME;
  Date STARTTIME_DATE = 0;
  Time STARTTIME_TIME = 0;
  Date ENDTIME_DATE = 0;
  Time ENDTIME_TIME = 0;
  LONG LATEMINUTES = 0;
  LONG EARLYMINUTES = 0;
  LONG CHECKIN = 0;
  LONG CHECKOUT = 0;
  Date CHECKINTIME1_DATE = 0;
  Time CHECKINTIME1_TIME = 0;
  Date CHECKINTIME2_DATE = 0;
  Time CHECKINTIME2_TIME = 0;
  Date CHECKOUTTIME1_DATE = 0;
  Time CHECKOUTTIME1_TIME = 0;
  Date CHECKOUTTIME2_DATE = 0;
  Time CHECKOUTTIME2_TIME = 0;
  LONG COLOR = 0;
  SHORT AUTOBIND = 0;
  REAL WORKDAY = 0;
  String<5> SENSORID;
  REAL WORKMINS = 0;
};

struct CHECKINOUT_RECORD {
  LONG USERID = 0;
  Date CHECKTIME_DATE = 0;  // GROUP CHECKTIME
  Time CHECKTIME_TIME = 0;
  String<1> CHECKTYPE;
  LONG VERIFYCODE = 0;
  String<5> SENSORID;
  LONG WORKCODE = 0;
};

struct CHECKINOUT_2011_RECORD {
  LONG USERID = 0;
  Date CHECKTIME_DATE = 0;  // GROUP CHECKTIME
  Time CHECKTIME_TIME = 0;
  String<1> CHECKTYPE;
  LONG VERIFYCODE = 0;
  String<5> SENSORID;
  String<30> MEMOINFO;
  LONG WORKCODE = 0;
  String<20> SN;
  SHORT USEREXTFMT = 0;
};

// Per-thread record buffers.
extern thread_local USERINFO_RECORD USE;
extern thread_local DEPARTMENTS_RECORD DEX;
extern thread_local SCHCLASS_RECORD SCH;
extern thread_local CHECKINOUT_RECORD CHE;
extern thread_local CHECKINOUT_2011_RECORD CHE1;

namespace files {
extern const RecordDecl USERINFO_DECL, DEPARTMENTS_DECL, SCHCLASS_DECL, CHECKINOUT_DECL, CHECKINOUT_2011_DECL;
extern OdbcFile USERINFO, DEPARTMENTS, SCHCLASS, CHECKINOUT, CHECKINOUT_2011;
}  // namespace files

// Keys (each stands for the database's index named in its declaration).
extern const files::OdbcKey USE_KEY_BADGENUMBER, USE_KEY_USERIDS;
extern const files::OdbcKey DEX_KEY_DEPTID, DEX_KEY_DEPTNAME;
extern const files::OdbcKey SCH_INDEX_599AC926_12D6_44BA;
extern const files::OdbcKey CHE_USERCHECKTIME;
extern const files::OdbcKey CHE1_INDEX_FBDDB8A2_33F1_4744;

// Program-wide use counters (CHECKINOUT has none: only the punch utility opens it, directly).
extern std::atomic<LONG> USERINFO_USED, DEPARTMENTS_USED, SCHCLASS_USED, CHECKINOUT_2011_USED;

// The shared open step for a clock table: opens it for everybody (42h); a locked table is sent
// "Recover=10" and tried once more; a table is never created. A table that cannot be opened
// ends the program with standard warning 4 (the table is missing), 1 (a declared column is
// missing) or 30 (any other failure, the data source among them).
void OPENFILE(files::OdbcFile& f);
// Counts the caller into `used`, opening the table through OPENFILE while the counter is 0.
void USEFILE(files::OdbcFile& f, std::atomic<LONG>& used);
// Counts the caller out; the table is closed when the counter reaches 0. Never below 0.
void RELEASEFILE(files::OdbcFile& f, std::atomic<LONG>& used);

// Points every clock table at another data source (tests); only while no thread uses them.
void setClockDataSource(std::string_view dsn);

}  // namespace tq
