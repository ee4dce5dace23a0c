// What the tests of the run's later steps share: day records written straight into RESUMEN
// (no import), records read back by key, time values, and the log lines of one step.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/globals.h"
#include "attendance/steps2.h"
#include "tests/program/attendance_support.h"

namespace tq::testing {

// A time of day (or a duration in time form, with its +1).
inline Time T(int h, int m) { return (h * 3600 + m * 60) * 100 + 1; }
// The difference of two punches: no +1.
inline Time SPAN(int h, int m) { return (h * 3600 + m * 60) * 100; }

// A scheduled weekday slot 1, 08:00-16:00, worked 08:00, no punches out of schedule.
inline RESUMEN_RECORD dia(std::int64_t emp, Date fecha) {
  RESUMEN_RECORD r{};
  r.EMP = emp;
  r.FECHA = fecha;
  r.DEPTO = "VENTAS";
  r.TIMETABLE = "NORMAL";
  r.TTTRAB = T(8, 0);
  r.ENTRA[1] = T(8, 0);
  r.SALE[1] = T(16, 0);
  r.ENTRADA[1] = T(8, 0);
  r.SALIDA[1] = T(16, 0);
  r.JORNADA[1] = T(8, 0);
  r.TIEMPOTRABAJADO[1] = T(8, 0);
  r.DIATRABAJO[1] = 1;
  return r;
}
// A day without schedule in slot 1.
inline RESUMEN_RECORD libre(std::int64_t emp, Date fecha) {
  RESUMEN_RECORD r = dia(emp, fecha);
  r.TIMETABLE = "";
  r.ENTRA[1] = r.SALE[1] = r.ENTRADA[1] = r.SALIDA[1] = 0;
  r.JORNADA[1] = 0;
  r.DIATRABAJO[1] = 0;
  return r;
}

// Replaces a data file with these records, written in the order given.
template <class R>
void seed(files::File& f, R& buffer, const std::vector<R>& records) {
  files::CREATE(f);
  ASSERT_EQ(ERRORCODE(), 0) << ERROR();
  files::OPEN(f, files::SharedAll);
  ASSERT_EQ(ERRORCODE(), 0) << ERROR();
  for (const R& r : records) {
    buffer = r;
    files::ADD(f);
    ASSERT_EQ(ERRORCODE(), 0) << ERROR();
  }
  files::CLOSE(f);
}

// Every record in a key's order.
template <class R>
std::vector<R> records(files::File& f, R& buffer, const files::Key& key) {
  std::vector<R> out;
  files::OPEN(f, files::SharedAll);
  EXPECT_EQ(ERRORCODE(), 0) << ERROR();
  if (ERRORCODE() != 0) return out;
  files::SET(key);
  for (;;) {
    files::NEXT(f);
    if (ERRORCODE() != 0) break;
    out.push_back(buffer);
  }
  files::CLOSE(f);
  return out;
}

// The log lines (without date and time) from the first line of a step's "Inicia" to the end.
inline std::vector<std::string> from(const std::vector<std::string>& log, const std::string& first) {
  for (std::size_t i = 0; i < log.size(); ++i)
    if (log[i] == first) return std::vector<std::string>(log.begin() + static_cast<long>(i), log.end());
  return {};
}

}  // namespace tq::testing
