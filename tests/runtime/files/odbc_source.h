// A real ODBC data source for a test: a temporary folder with odbcinst.ini (the SQLite ODBC
// driver) and odbc.ini (the data source over a SQLite file in that folder), found through
// ODBCSYSINI and ODBCINI. The test shapes the database through SQLite directly.
//
// Every instance defines a data source of its own name: the driver manager keeps what it read
// of the ini files (found and not found) for some seconds, so a name is never reused in one
// process. Tests point their declarations at name(); undefinedName() is never defined.
#pragma once
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/files/odbc.h"

namespace tq::testing {

inline constexpr const char* kSqliteOdbcDriver = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";

class TempDataSource {
 public:
  TempDataSource() {
    static int serial = 0;
    dsn_ = "TQTEST" + std::to_string(::getpid()) + "_" + std::to_string(++serial);
    std::string tmpl = (std::filesystem::temp_directory_path() / "tq-odbc-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp");
    dir_ = tmpl;
    db_ = dir_ + "/att.db";
    std::ofstream(dir_ + "/odbcinst.ini") << "[SQLite3]\nDescription=SQLite3 ODBC\nDriver=" << kSqliteOdbcDriver
                                          << "\nThreading=2\n";
    std::ofstream(dir_ + "/odbc.ini") << "[" << dsn_ << "]\nDriver=SQLite3\nDatabase=" << db_ << "\nTimeout=5000\n";
    ::setenv("ODBCSYSINI", dir_.c_str(), 1);
    ::setenv("ODBCINI", (dir_ + "/odbc.ini").c_str(), 1);
    files::endOdbcThread();  // no connection of an earlier test is used again
  }
  ~TempDataSource() {
    files::endOdbcThread();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  TempDataSource(const TempDataSource&) = delete;
  TempDataSource& operator=(const TempDataSource&) = delete;

  const std::string& name() const { return dsn_; }
  std::string undefinedName() const { return dsn_ + "_UNDEFINED"; }

  const std::string& dir() const { return dir_; }
  const std::string& database() const { return db_; }

  // Runs SQL on the database directly (schema, rows written "by the clock software").
  void exec(const std::string& sql) const {
    sqlite3* db = open();
    char* err = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
    std::string msg = err ? err : "";
    sqlite3_free(err);
    sqlite3_close(db);
    if (rc != SQLITE_OK) throw std::runtime_error("sqlite: " + msg + " in " + sql);
  }
  // Every row of a query, each as its columns' texts joined by '|' (NULL as "NULL").
  std::vector<std::string> rows(const std::string& sql) const {
    sqlite3* db = open();
    sqlite3_stmt* st = nullptr;
    std::vector<std::string> out;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
      std::string msg = sqlite3_errmsg(db);
      sqlite3_close(db);
      throw std::runtime_error("sqlite: " + msg + " in " + sql);
    }
    while (sqlite3_step(st) == SQLITE_ROW) {
      std::string r;
      for (int i = 0; i < sqlite3_column_count(st); ++i) {
        if (i) r += '|';
        const unsigned char* t = sqlite3_column_text(st, i);
        r += t ? reinterpret_cast<const char*>(t) : "NULL";
      }
      out.push_back(r);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
  }
  std::string one(const std::string& sql) const {
    auto r = rows(sql);
    return r.empty() ? std::string("<none>") : r[0];
  }
  // Runs the SQL statements of a file (the fixture schemas).
  void execFile(const std::string& path) const {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("no file " + path);
    std::string sql((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    exec(sql);
  }

 private:
  sqlite3* open() const {
    sqlite3* db = nullptr;
    if (sqlite3_open(db_.c_str(), &db) != SQLITE_OK) throw std::runtime_error("sqlite open " + db_);
    sqlite3_busy_timeout(db, 5000);
    return db;
  }
  std::string dsn_, dir_, db_;
};

}  // namespace tq::testing
