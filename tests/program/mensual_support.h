// What the monthly-matrix tests share: movements seeded into REGMOV through the file layer, the
// matrix read back, employees for the reports' names, and the preview of a report.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "payroll/mensual.h"
#include "runtime/report/preview.h"
#include "runtime/report/report.h"
#include "shell/procedures.h"
#include "tests/program/payroll_support.h"

namespace tq::testing {

inline std::string mensualFixture(const std::string& name) {
  return readAll(std::string(TQ_FIXTURES) + "/mensual/" + name);
}

// One movement as the generator or the adjustment form leaves it.
struct Mov {
  long emp;
  const char* tipo;
  Date fecha;
  int mins = 0;              // adjusted minutes (RMO:MINS); the generated ones are kept apart
  int sn = 1;                // absence as adjusted
  int minsx = -1;            // generated minutes, -1: the same as mins
  Time entra = 0, sale = 0;  // 0: the shift 08:00-17:00
};

class MensualEnv : public PayrollEnv {
 protected:
  void SetUp() override {
    ::setenv("TQ_PWHASH_LIMITS", "min", 1);
    PayrollEnv::SetUp();
    files::CREATE(files::REGMOV);
  }

  void seedRegmov(const std::vector<Mov>& movs) {
    files::OPEN(files::REGMOV, files::Exclusive);
    ASSERT_EQ(ERRORCODE(), 0) << ERROR();
    for (const Mov& m : movs) {
      RMO = REGMOV_RECORD{};
      RMO.EMP = static_cast<std::int64_t>(m.emp);
      RMO.TIPMOV = m.tipo;
      RMO.FECHA = m.fecha;
      RMO.ENTRA = m.entra ? m.entra : makeTime(8, 0);
      RMO.SALE = m.sale ? m.sale : makeTime(17, 0);
      bool falta = std::string(m.tipo) == "FAL";
      RMO.SNX = falta ? 1 : 0;
      RMO.SN = falta ? static_cast<BYTE>(m.sn) : 0;
      RMO.MINS = m.mins;
      RMO.MINSX = m.minsx < 0 ? m.mins : m.minsx;
      files::ADD(files::REGMOV);
      ASSERT_EQ(ERRORCODE(), 0) << ERROR();
    }
    files::CLOSE(files::REGMOV);
  }

  void seedEmpleado(long emp, const char* nombres, const char* paterno, const char* materno, const char* depto) {
    files::OPEN(files::EMPLEADO, files::SharedAll);
    ASSERT_EQ(ERRORCODE(), 0) << ERROR();
    EMP = EMPLEADO_RECORD{};
    EMP.EMP = static_cast<std::int64_t>(emp);
    EMP.NOMBRES = nombres;
    EMP.NOMAPELLIDOPATERNO = paterno;
    EMP.NOMAPELLIDOMATERNO = materno;
    EMP.DEPTO = depto;
    files::ADD(files::EMPLEADO);
    ASSERT_EQ(ERRORCODE(), 0) << ERROR();
    files::CLOSE(files::EMPLEADO);
  }

  // The matrix in file order.
  std::vector<REPMENS_RECORD> repmens() {
    std::vector<REPMENS_RECORD> out;
    files::OPEN(files::REPMENS, files::SharedRead);
    EXPECT_EQ(ERRORCODE(), 0) << ERROR();
    if (ERRORCODE() != 0) return out;
    files::SET(files::REPMENS);
    for (files::NEXT(files::REPMENS); ERRORCODE() == 0; files::NEXT(files::REPMENS)) out.push_back(RME);
    files::CLOSE(files::REPMENS);
    return out;
  }

  // Builds the matrix as the menu does, its closing message included.
  void generaRepMens() {
    run(GENERAREPMENS);
    boxes->rec->clear();
  }

  // Runs a report on a procedure thread and collects every page of its preview, then leaves it
  // with Exit. No preview: no pages.
  std::vector<std::shared_ptr<const PageImage>> reportPages(void (*report)()) {
    START(report);
    std::vector<std::shared_ptr<const PageImage>> pages;
    auto w = drv->waitWindow("Report Preview");
    if (w) {
      for (;;) {
        auto shown = previewPages(w->state);
        if (shown.empty()) break;
        pages.push_back(shown[0]);
        if (w->state.find(PREVIEW_NEXT)->disabled) break;
        if (!drv->press("Report Preview", "PREVIEW:NEXT") || !drv->idle()) break;
        w = drv->find("Report Preview");
      }
      EXPECT_TRUE(drv->press("Report Preview", "E&xit"));
    }
    EXPECT_TRUE(drv->waitEnd()) << drv->error() << "\n"
                                << drv->dump();
    return pages;
  }
};

// The text of the named item on the row of `anchor`, "" when nothing is printed there.
inline std::string cell(const PageImage& p, const PageText* anchor, std::string_view name) {
  for (const PageText* t : p.row(anchor->y))
    if (t->name == name) return t->text;
  return "";
}

}  // namespace tq::testing
