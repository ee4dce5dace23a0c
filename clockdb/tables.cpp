/*
 * Declares the clock database's tables to the file layer and keeps count of who has them open.
 * Each table has a per-thread record buffer, a declaration built by Layout that gives its fields
 * offsets, and an OdbcFile joining the two to a table of the data source. Screens and passes call
 * USEFILE before work and RELEASEFILE after it: the first use opens the table through OPENFILE and
 * the last closes it. One mutex guards the counts, which the threads share.
 */
#include "clockdb/tables.h"

#include <mutex>
#include <vector>

#include "data/warnings.h"
#include "runtime/core/error.h"
#include "runtime/files/share.h"
#include "runtime/ui/boxes.h"

namespace tq {

// One buffer per thread, so two screens can stand on different rows of the same table. A value put
// in a buffer on one thread is not seen on another.
thread_local USERINFO_RECORD USE;
thread_local DEPARTMENTS_RECORD DEX;
thread_local SCHCLASS_RECORD SCH;
thread_local CHECKINOUT_RECORD CHE;
thread_local CHECKINOUT_2011_RECORD CHE1;

// Uses of each table across the threads, changed under useMutex. CHECKINOUT has no counter here,
// as its one pass opens and closes it directly.
std::atomic<LONG> USERINFO_USED{0}, DEPARTMENTS_USED{0}, SCHCLASS_USED{0}, CHECKINOUT_2011_USED{0};

namespace files {
namespace {

// The fields of a clock table one after another: the database fixes no byte layout, so the
// offsets are those the field sizes give.
template <class R>
class Layout {
 public:
  template <class M>
  Layout& f(const char* label, M R::*m) {
    // The member pointer supplies the field's type and size; the next field starts where this one
    // ends. The order of the calls therefore decides the offsets.
    v_.push_back(F(at_, label, m));
    at_ += v_.back().f.storedSize();
    return *this;
  }
  // A date-time column: the GROUP and its two parts.
  Layout& stamp(const char* label, const char* dateLabel, Date R::*d, const char* timeLabel, Time R::*t) {
    // The group and its date share one offset and the time lies 4 further. From offset 10 the
    // group and date are at 10, the time at 14, and the next field at 18: three entries, but 8
    // bytes.
    v_.push_back(G(at_, label, 2));
    v_.push_back(F(at_, dateLabel, d, DATE_));
    v_.push_back(F(at_ + 4, timeLabel, t, TIME_));
    at_ += 8;
    return *this;
  }
  RecordDecl done(const char* label, const char* prefix, std::vector<KeySpec> keys) {
    // By now at_ is the record's full length. The field list is moved out, so a Layout serves for
    // one declaration.
    return declare<R>(label, prefix, at_, std::move(v_), std::move(keys));
  }

 private:
  // Offset of the next field, and after the last one the record size.
  std::size_t at_ = 0;
  std::vector<FieldSpec> v_;
};

using U = USERINFO_RECORD;
using D = DEPARTMENTS_RECORD;
using S = SCHCLASS_RECORD;
using C = CHECKINOUT_RECORD;
using C1 = CHECKINOUT_2011_RECORD;

}  // namespace

// The labels are what keys, forms and lists refer to, so renaming one means changing it there too.
// The two keys stand in the same order as the index names given to the USERINFO file below.
const RecordDecl USERINFO_DECL =
    Layout<U>()
        .f("USE:USERID", &U::USERID)
        .f("USE:BADGENUMBER", &U::BADGENUMBER)
        .f("USE:SSN", &U::SSN)
        .f("USE:NAME", &U::NAME)
        .f("USE:GENDER", &U::GENDER)
        .f("USE:TITLE", &U::TITLE)
        .f("USE:PAGER", &U::PAGER)
        .stamp("USE:BIRTHDAY", "USE:BIRTHDAY_DATE", &U::BIRTHDAY_DATE, "USE:BIRTHDAY_TIME", &U::BIRTHDAY_TIME)
        .stamp("USE:HIREDDAY", "USE:HIREDDAY_DATE", &U::HIREDDAY_DATE, "USE:HIREDDAY_TIME", &U::HIREDDAY_TIME)
        .f("USE:STREET", &U::STREET)
        .f("USE:CITY", &U::CITY)
        .f("USE:STATE", &U::STATE)
        .f("USE:ZIP", &U::ZIP)
        .f("USE:OPHONE", &U::OPHONE)
        .f("USE:FPHONE", &U::FPHONE)
        .f("USE:VERIFICATIONMETHOD", &U::VERIFICATIONMETHOD)
        .f("USE:DEFAULTDEPTID", &U::DEFAULTDEPTID)
        .f("USE:SECURITYFLAGS", &U::SECURITYFLAGS)
        .f("USE:ATT", &U::ATT)
        .f("USE:INLATE", &U::INLATE)
        .f("USE:OUTEARLY", &U::OUTEARLY)
        .f("USE:OVERTIME", &U::OVERTIME)
        .f("USE:SEP", &U::SEP)
        .f("USE:HOLIDAY", &U::HOLIDAY)
        .f("USE:MINZU", &U::MINZU)
        .f("USE:PASSWORD", &U::PASSWORD)
        .f("USE:LUNCHDURATION", &U::LUNCHDURATION)
        .f("USE:MVERIFYPASS", &U::MVERIFYPASS)
        .f("USE:PHOTO", &U::PHOTO)
        .f("USE:NOTES", &U::NOTES)
        .f("USE:PRIVILEGE", &U::PRIVILEGE)
        .f("USE:INHERITDEPTSCH", &U::INHERITDEPTSCH)
        .f("USE:INHERITDEPTSCHCLASS", &U::INHERITDEPTSCHCLASS)
        .f("USE:AUTOSCHPLAN", &U::AUTOSCHPLAN)
        .f("USE:MINAUTOSCHINTERVAL", &U::MINAUTOSCHINTERVAL)
        .f("USE:REGISTEROT", &U::REGISTEROT)
        .f("USE:INHERITDEPTRULE", &U::INHERITDEPTRULE)
        .f("USE:EMPRIVILEGE", &U::EMPRIVILEGE)
        .f("USE:CARDNO", &U::CARDNO)
        // The user id finds a row again (PUT, DELETE): the badge number may change.
        .done("USERINFO", "USE",
              {K("USE:KEY_BADGENUMBER", {"USE:BADGENUMBER"}, 0), K("USE:KEY_USERIDS", {"USE:USERID"}, PRIMARY)});

// The department number is the primary key; the name key allows duplicates, so two departments may
// share a name.
const RecordDecl DEPARTMENTS_DECL =
    Layout<D>()
        .f("DEX:DEPTID", &D::DEPTID)
        .f("DEX:DEPTNAME", &D::DEPTNAME)
        .f("DEX:SUPDEPTID", &D::SUPDEPTID)
        .f("DEX:INHERITPARENTSCH", &D::INHERITPARENTSCH)
        .f("DEX:INHERITDEPTSCH", &D::INHERITDEPTSCH)
        .f("DEX:INHERITDEPTSCHCLASS", &D::INHERITDEPTSCHCLASS)
        .f("DEX:AUTOSCHPLAN", &D::AUTOSCHPLAN)
        .f("DEX:INLATE", &D::INLATE)
        .f("DEX:OUTEARLY", &D::OUTEARLY)
        .f("DEX:INHERITDEPTRULE", &D::INHERITDEPTRULE)
        .f("DEX:MINAUTOSCHINTERVAL", &D::MINAUTOSCHINTERVAL)
        .f("DEX:REGISTEROT", &D::REGISTEROT)
        .f("DEX:DEFAULTSCHID", &D::DEFAULTSCHID)
        .f("DEX:ATT", &D::ATT)
        .f("DEX:HOLIDAY", &D::HOLIDAY)
        .f("DEX:OVERTIME", &D::OVERTIME)
        .done("DEPARTMENTS", "DEX",
              {K("DEX:KEY_DEPTID", {"DEX:DEPTID"}, PRIMARY), K("DEX:KEY_DEPTNAME", {"DEX:DEPTNAME"}, DUP)});

// The six date-time columns take 48 bytes between them. The single key is the timetable's id.
const RecordDecl SCHCLASS_DECL =
    Layout<S>()
        .f("SCH:SCHCLASSID", &S::SCHCLASSID)
        .f("SCH:SCHNAME", &S::SCHNAME)
        .stamp("SCH:STARTTIME", "SCH:STARTTIME_DATE", &S::STARTTIME_DATE, "SCH:STARTTIME_TIME", &S::STARTTIME_TIME)
        .stamp("SCH:ENDTIME", "SCH:ENDTIME_DATE", &S::ENDTIME_DATE, "SCH:ENDTIME_TIME", &S::ENDTIME_TIME)
        .f("SCH:LATEMINUTES", &S::LATEMINUTES)
        .f("SCH:EARLYMINUTES", &S::EARLYMINUTES)
        .f("SCH:CHECKIN", &S::CHECKIN)
        .f("SCH:CHECKOUT", &S::CHECKOUT)
        .stamp("SCH:CHECKINTIME1", "SCH:CHECKINTIME1_DATE", &S::CHECKINTIME1_DATE, "SCH:CHECKINTIME1_TIME",
               &S::CHECKINTIME1_TIME)
        .stamp("SCH:CHECKINTIME2", "SCH:CHECKINTIME2_DATE", &S::CHECKINTIME2_DATE, "SCH:CHECKINTIME2_TIME",
               &S::CHECKINTIME2_TIME)
        .stamp("SCH:CHECKOUTTIME1", "SCH:CHECKOUTTIME1_DATE", &S::CHECKOUTTIME1_DATE, "SCH:CHECKOUTTIME1_TIME",
               &S::CHECKOUTTIME1_TIME)
        .stamp("SCH:CHECKOUTTIME2", "SCH:CHECKOUTTIME2_DATE", &S::CHECKOUTTIME2_DATE, "SCH:CHECKOUTTIME2_TIME",
               &S::CHECKOUTTIME2_TIME)
        .f("SCH:COLOR", &S::COLOR)
        .f("SCH:AUTOBIND", &S::AUTOBIND)
        .f("SCH:WORKDAY", &S::WORKDAY)
        .f("SCH:SENSORID", &S::SENSORID)
        .f("SCH:WORKMINS", &S::WORKMINS)
        .done("SCHCLASS", "SCH", {K("SCH:INDEX_599AC926_12D6_44BA", {"SCH:SCHCLASSID"}, PRIMARY)});

// The key names the CHECKTIME group, so date and time both count: a user may have several punches
// on one day, but not two at the same moment.
const RecordDecl CHECKINOUT_DECL =
    Layout<C>()
        .f("CHE:USERID", &C::USERID)
        .stamp("CHE:CHECKTIME", "CHE:CHECKTIME_DATE", &C::CHECKTIME_DATE, "CHE:CHECKTIME_TIME", &C::CHECKTIME_TIME)
        .f("CHE:CHECKTYPE", &C::CHECKTYPE)
        .f("CHE:VERIFYCODE", &C::VERIFYCODE)
        .f("CHE:SENSORID", &C::SENSORID)
        .f("CHE:WORKCODE", &C::WORKCODE)
        .done("CHECKINOUT", "CHE", {K("CHE:USERCHECKTIME", {"CHE:USERID", "CHE:CHECKTIME"}, PRIMARY)});

// Describes the same database table as CHECKINOUT_DECL with a longer list of columns, under its
// own prefix and buffer.
const RecordDecl CHECKINOUT_2011_DECL =
    Layout<C1>()
        .f("CHE1:USERID", &C1::USERID)
        .stamp("CHE1:CHECKTIME", "CHE1:CHECKTIME_DATE", &C1::CHECKTIME_DATE, "CHE1:CHECKTIME_TIME",
               &C1::CHECKTIME_TIME)
        .f("CHE1:CHECKTYPE", &C1::CHECKTYPE)
        .f("CHE1:VERIFYCODE", &C1::VERIFYCODE)
        .f("CHE1:SENSORID", &C1::SENSORID)
        .f("CHE1:MEMOINFO", &C1::MEMOINFO)
        .f("CHE1:WORKCODE", &C1::WORKCODE)
        .f("CHE1:SN", &C1::SN)
        .f("CHE1:USEREXTFMT", &C1::USEREXTFMT)
        .done("CHECKINOUT_2011", "CHE1",
              {K("CHE1:INDEX_FBDDB8A2_33F1_4744", {"CHE1:USERID", "CHE1:CHECKTIME"}, PRIMARY)});

// The clock numbers its users and departments itself: a row added with id 0 gets the next one.
OdbcFile USERINFO(USERINFO_DECL,
                  {CLOCK_DATA_SOURCE, "USERINFO", {"USERINFO.BADGENUMBER", "USERINFO.USERIDS"}, "USE:USERID"},
                  [] { return static_cast<void*>(&USE); });
// The index names follow the order of the keys in DEPARTMENTS_DECL. The last string names the
// column the clock numbers.
OdbcFile DEPARTMENTS(DEPARTMENTS_DECL,
                     {CLOCK_DATA_SOURCE, "DEPARTMENTS", {"DEPARTMENTS.DEPTID", "DEPARTMENTS.DEPTNAME"}, "DEX:DEPTID"},
                     [] { return static_cast<void*>(&DEX); });
// The empty last string means that no column is numbered by the database, unlike in the two tables
// above.
OdbcFile SCHCLASS(SCHCLASS_DECL, {CLOCK_DATA_SOURCE, "SCHCLASS", {"SCHCLASS.Index_599AC926_12D6_44BA"}, ""},
                  [] { return static_cast<void*>(&SCH); });
// This file and the next both stand for the database table CHECKINOUT. A row read through one is
// not in the other's buffer.
OdbcFile CHECKINOUT(CHECKINOUT_DECL, {CLOCK_DATA_SOURCE, "CHECKINOUT", {"CHECKINOUT.USERCHECKTIME"}, ""},
                    [] { return static_cast<void*>(&CHE); });
OdbcFile CHECKINOUT_2011(CHECKINOUT_2011_DECL,
                         {CLOCK_DATA_SOURCE, "CHECKINOUT", {"CHECKINOUT.Index_FBDDB8A2_33F1_4744"}, ""},
                         [] { return static_cast<void*>(&CHE1); });

}  // namespace files

// The keys are looked up by label in tables defined above; within one source, objects are built in
// order of definition, so the tables must stay ahead of them.
const files::OdbcKey USE_KEY_BADGENUMBER(files::USERINFO, "USE:KEY_BADGENUMBER");
const files::OdbcKey USE_KEY_USERIDS(files::USERINFO, "USE:KEY_USERIDS");
const files::OdbcKey DEX_KEY_DEPTID(files::DEPARTMENTS, "DEX:KEY_DEPTID");
const files::OdbcKey DEX_KEY_DEPTNAME(files::DEPARTMENTS, "DEX:KEY_DEPTNAME");
const files::OdbcKey SCH_INDEX_599AC926_12D6_44BA(files::SCHCLASS, "SCH:INDEX_599AC926_12D6_44BA");
const files::OdbcKey CHE_USERCHECKTIME(files::CHECKINOUT, "CHE:USERCHECKTIME");
const files::OdbcKey CHE1_INDEX_FBDDB8A2_33F1_4744(files::CHECKINOUT_2011, "CHE1:INDEX_FBDDB8A2_33F1_4744");

namespace {

// A local static is built on first use, so the mutex is ready even for a call made during
// start-up. One mutex serves all the tables, and an open on one thread makes the others wait.
std::mutex& useMutex() {
  static std::mutex m;
  return m;
}

// Halting ends this thread's batches and connections to the clock database too.
void haltClock() { files::endOdbcThread(); }
// The comma expression registers the handler while the program starts and leaves true as the
// value; the constant exists for that side effect.
const bool haltRegistered = (onHalt(&haltClock), true);

}  // namespace

// Opens a table for shared use and turns a failure into the matching warning. It does not count
// the use, so callers go through USEFILE.
void OPENFILE(files::OdbcFile& f) {
  (void)haltRegistered;
  const std::string label = f.decl().label();
  OPEN(f, files::SharedAll);
  // A locked table gets one more attempt after the recover option is sent. If it is still locked,
  // the default case below reports it.
  if (ERRORCODE() == FileLockedErr) {
    SEND(f, "Recover=10");
    OPEN(f, files::SharedAll);
  }
  switch (ERRORCODE()) {
    case NoError:
    // A table that is open already serves as well as one opened now, so its error is cleared.
    case FileAlreadyOpenErr: clearError(); return;
    case FileNotFoundErr: STANDARDWARNING(4, label); return;  // never created: warning 4 ends the program
    case LayoutChangedErr: STANDARDWARNING(1, label); return;
    default: STANDARDWARNING(30, label); return;
  }
}

// The lock is held through the open as well as the count, so two threads arriving together cannot
// both find the table unused and open it.
void USEFILE(files::OdbcFile& f, std::atomic<LONG>& used) {
  std::lock_guard<std::mutex> g(useMutex());
  // A table a user closed directly is opened again for the next one.
  if (used.load() <= 0 || !f.isOpen()) {
    // A count below zero would be off after the increment: from -1 it would reach 0 with the table
    // in use. Starting again from 0 gives 1.
    if (used.load() < 0) used = 0;
    OPENFILE(f);
  }
  ++used;
  // The caller starts without an error left from the opening.
  clearError();
}

// Call once for each USEFILE. With two uses the first release leaves 1 and the table open; the
// second reaches 0 and closes it.
void RELEASEFILE(files::OdbcFile& f, std::atomic<LONG>& used) {
  std::lock_guard<std::mutex> g(useMutex());
  // A release without a use leaves the count at 0 and closes nothing, so the next USEFILE still
  // opens the table.
  if (used.load() <= 0) {
    used = 0;
    return;
  }
  // The table may have been closed directly in the meantime, hence the second test.
  if (--used == 0 && f.isOpen()) CLOSE(f);
}

// Covers the five tables together, so that both views of the punch table stay on one database. A
// new clock table has to be added to this list.
void setClockDataSource(std::string_view dsn) {
  for (files::OdbcFile* f : {&files::USERINFO, &files::DEPARTMENTS, &files::SCHCLASS, &files::CHECKINOUT,
                             &files::CHECKINOUT_2011})
    f->setDataSource(std::string(dsn));
}

}  // namespace tq
