// The three monthly reports over a matrix built from a small REGMOV: the cells, totals and
// header rows of the page images, the DBF copies read back through shapelib byte for byte, the
// employee missing from EMPLEADO, the employee-0 matrix and the matrix that was never built.
#include <gtest/gtest.h>
#include <shapefil.h>

#include <filesystem>
#include <optional>

#include "tests/program/mensual_support.h"

namespace tq {
namespace {
using namespace tq::testing;

// names and widths run in parallel, one entry per field, and the cells of a row follow the same
// order.
struct Tabla {
  std::vector<std::string> names;
  std::vector<int> widths;
  std::vector<std::vector<std::string>> rows;  // every cell as stored, blanks kept
};

// A DBF table read through shapelib; nullopt when it cannot be opened.
std::optional<Tabla> leeTabla(const std::string& path) {
  DBFHandle h = DBFOpen(path.c_str(), "rb");
  if (!h) return std::nullopt;
  Tabla t;
  for (int i = 0; i < DBFGetFieldCount(h); ++i) {
    char name[12] = {};
    int width = 0, decimals = 0;
    // The fields must be text, as the rows below are cut out of the record as plain characters.
    EXPECT_EQ(DBFGetFieldInfo(h, i, name, &width, &decimals), FTString) << name;
    t.names.push_back(name);
    t.widths.push_back(width);
  }
  for (int r = 0; r < DBFGetRecordCount(h); ++r) {
    // The raw record keeps the padding of each cell, which shapelib's string reader may trim. The
    // pointer leads into a buffer of the handle that the next read reuses, so the cells are copied
    // at once.
    const char* raw = DBFReadTuple(h, r);
    std::vector<std::string> row;
    std::size_t at = 1;  // past the deletion flag
    for (int w : t.widths) {
      row.emplace_back(raw + at, static_cast<std::size_t>(w));
      // With widths 9, 40, 40 and then 3s, the cells start at bytes 1, 10, 50, 90, 93 and so on.
      at += static_cast<std::size_t>(w);
    }
    t.rows.push_back(row);
  }
  DBFClose(h);
  return t;
}

// Fills with blanks up to the stored width of a cell; a text longer than n would be cut.
std::string pad(std::string s, std::size_t n) {
  s.resize(n, ' ');
  return s;
}

class Mensuales : public MensualEnv {
 protected:
  void SetUp() override {
    MensualEnv::SetUp();
    // Starting on the 1st makes slot and day of the month the same number: CAN3 is 3 March. With
    // another start the day numbers in these tests would no longer fit.
    GLO.FECINI = DATE(3, 1, 2024);  // a Friday
    GLO.FECFIN = DATE(3, 31, 2024);
    GLO.PROCESO = "GeneraRepMens";
    GLO.NAME = ".\\Data\\RESUMEN.CSV";
    // The one employee on file for most tests; any other number in REGMOV stands for somebody
    // missing from EMPLEADO.
    seedEmpleado(7, "JUAN", "PEREZ", "LOPEZ", "VENTAS");
  }
  std::optional<Tabla> tabla(const char* name) { return leeTabla(dir / (std::string("Data/") + name + ".dbf")); }
  // Compares the number as printed, so one shown with groups must be asked for with its comma.
  static const PageText* rowOf(const PageImage& p, const char* emp) {
    for (const PageText* t : p.inReadingOrder())
      if (t->name == "RME:EMP" && t->text == emp) return t;
    return nullptr;
  }
  // The x of a day's header cell and of a day's cell in a row must agree.
  static int headerX(const PageImage& p, std::size_t day) {
    for (const PageText* t : p.inReadingOrder())
      if (t->name == "FEC_" + std::to_string(day)) return t->x;
    // A day without a header cell gives -1, which the test of the empty REGMOV rules out by asking
    // for a positive x.
    return -1;
  }
};

TEST_F(Mensuales, AbsencesMarkTheirDaysCountExcusedOnesAndGoToFaltas) {
  seedRegmov({
      {7, "FAL", DATE(3, 3, 2024), 0, 1},
      {7, "TAR", DATE(3, 4, 2024), 5},            // another type: blank cell
      {7, "FAL", DATE(3, 10, 2024), 0, 0},        // excused: blank cell, still counted
      {99, "FAL", DATE(3, 21, 2024), 0, 1},       // no longer in EMPLEADO
      {12345678, "FAL", DATE(3, 1, 2024), 0, 1},  // too long for the groups of "@N9"
  });
  // The matrix has to be built before the report, which only reads it.
  generaRepMens();
  auto pages = reportPages(REPORTMENSUALFALTAS);
  ASSERT_EQ(pages.size(), 1u);
  const PageImage& p = *pages[0];
  ASSERT_NE(p.find("Reporte de Faltas"), nullptr) << p.dump();
  ASSERT_NE(p.find("Empleado"), nullptr);
  const PageText* a = rowOf(p, "7");
  const PageText* b = rowOf(p, "99");
  ASSERT_TRUE(a && b) << p.dump();
  EXPECT_LT(a->y, b->y);
  for (const PageText* t : p.inReadingOrder()) EXPECT_LE(t->x + t->w, p.width - 300) << t->name << " " << t->text;
  EXPECT_EQ(cell(p, a, "LOC:NOMBRE"), "JUAN PEREZ LOPEZ");
  EXPECT_EQ(cell(p, a, "EMP:DEPTO"), "VENTAS");
  EXPECT_EQ(cell(p, a, "RME:CAN3"), "X");
  EXPECT_EQ(cell(p, a, "RME:CAN4"), "");
  EXPECT_EQ(cell(p, a, "RME:CAN10"), "");
  // Days 3 and 10 count although day 10 has no mark on the page; the lateness of day 4 does not.
  EXPECT_EQ(cell(p, a, "SUMA"), "2");
  // Employee 7 was printed just before, so a name or department left over from that row would show
  // up here.
  EXPECT_EQ(cell(p, b, "LOC:NOMBRE"), "");
  EXPECT_EQ(cell(p, b, "EMP:DEPTO"), "");
  EXPECT_EQ(cell(p, b, "RME:CAN21"), "X");
  EXPECT_EQ(cell(p, b, "SUMA"), "1");
  // The day numbers are complete; the weekday letters are those of the page's first employee.
  for (std::size_t i = 1; i <= 31; ++i) {
    const PageText* f = nullptr;
    for (const PageText* t : p.inReadingOrder())
      if (t->name == "FEC_" + std::to_string(i)) f = t;
    ASSERT_NE(f, nullptr) << i;
    EXPECT_EQ(f->text, std::to_string(i));
  }
  // A slot carries its weekday only where the employee has a movement. Employee 7 has them on days
  // 3, 4 and 10, which gives DO, LU and DO.
  EXPECT_NE(p.find("DO"), nullptr);  // 3 March 2024
  EXPECT_NE(p.find("LU"), nullptr);  // 4 March
  EXPECT_EQ(p.find("JU"), nullptr) << "21 March belongs to the second employee";

  std::optional<Tabla> t = tabla("FALTAS");
  ASSERT_TRUE(t);
  std::vector<std::string> names{"EMPLEADO", "NOMBRE", "DEPTO"};
  std::vector<int> widths{9, 40, 40};
  for (int i = 1; i <= 31; ++i) {
    // The zero keeps the names at three characters: C09, then C10.
    names.push_back((i < 10 ? "C0" : "C") + std::to_string(i));
    widths.push_back(3);
  }
  EXPECT_EQ(t->names, names);
  EXPECT_EQ(t->widths, widths);
  // The table opens with a record of column titles, so three employees make four rows.
  ASSERT_EQ(t->rows.size(), 4u);
  EXPECT_EQ(t->rows[3][0], " 12345678") << "every digit of the number, without its groups";
  const auto& title = t->rows[0];
  EXPECT_EQ(title[0], "EMPLEADO ");
  EXPECT_EQ(title[1], pad("NOMBRE", 40));
  EXPECT_EQ(title[2], pad("DEPTO", 40));
  EXPECT_EQ(title[3], "1  ");
  EXPECT_EQ(title[33], "31 ");
  const auto& r7 = t->rows[1];
  EXPECT_EQ(r7[0], "        7");
  EXPECT_EQ(r7[1], pad("JUAN PEREZ LOPEZ", 40));
  EXPECT_EQ(r7[2], pad("VENTAS", 40));
  // Unlike the page, the table marks the excused day 10 too. The X is centred in its three
  // characters, where the matrix holds it at the left. Day d sits at index 2 + d, after the three
  // leading columns.
  for (int d = 1; d <= 31; ++d)
    EXPECT_EQ(r7[static_cast<std::size_t>(2 + d)], d == 3 || d == 10 ? " X " : "   ") << "day " << d;
  EXPECT_EQ(t->rows[2][0], "       99");
  EXPECT_EQ(t->rows[2][1], pad("", 40));
  EXPECT_EQ(t->rows[2][23], " X ");
  EXPECT_NE(logText().find("GeneraRepMens,Borra y crea archivo de Faltas., Glo:Name = .\\Data\\RESUMEN.CSV\n"),
            std::string::npos);
}

TEST_F(Mensuales, LatenessAddsItsMinutesInTheirOwnColumnsAndGoesToRetardos) {
  seedRegmov({
      {7, "TAR", DATE(3, 5, 2024), 5},
      {7, "FAL", DATE(3, 6, 2024), 0, 1},
      {7, "TAR", DATE(3, 12, 2024), 12, 0, 40},  // the adjusted minutes count
      {7, "TAR", DATE(3, 21, 2024), 1},
      {7, "TAR", DATE(3, 31, 2024), 3},
  });
  generaRepMens();
  auto pages = reportPages(REPORTMENSUALRETARDOS);
  ASSERT_EQ(pages.size(), 1u);
  const PageImage& p = *pages[0];
  ASSERT_NE(p.find("Reporte de RETARDOS"), nullptr) << p.dump();
  const PageText* a = rowOf(p, "7");
  ASSERT_TRUE(a) << p.dump();
  EXPECT_EQ(cell(p, a, "RME:ENTRA"), "8:00");
  EXPECT_EQ(cell(p, a, "RME:CAN5"), "5");
  EXPECT_EQ(cell(p, a, "RME:CAN6"), "");
  EXPECT_EQ(cell(p, a, "RME:CAN12"), "12");
  // 5 + 12 + 1 + 3; taking the 40 in place of the adjusted 12 would give 49, and the absence of
  // day 6 adds nothing.
  EXPECT_EQ(cell(p, a, "SUMA"), "21");
  for (std::size_t d : {21u, 31u}) {
    for (const PageText* t : p.row(a->y)) {
      if (t->name == "RME:CAN" + std::to_string(d)) {
        EXPECT_EQ(t->x, headerX(p, d)) << "day " << d;
      }
    }
  }
  // The loop above checks nothing for a cell it does not meet; these two lines make sure that days
  // 21 and 31 were printed.
  EXPECT_EQ(cell(p, a, "RME:CAN21"), "1");
  EXPECT_EQ(cell(p, a, "RME:CAN31"), "3");

  std::optional<Tabla> t = tabla("RETARDOS");
  ASSERT_TRUE(t);
  // Four leading columns and 31 days. ENTRA comes second, so the days move one place against
  // FALTAS and day d is at index 3 + d.
  ASSERT_EQ(t->names.size(), 35u);
  EXPECT_EQ(t->names[1], "ENTRA");
  EXPECT_EQ(t->widths[1], 5);
  ASSERT_EQ(t->rows.size(), 2u);
  EXPECT_EQ(t->rows[0][1], "ENTRA");
  EXPECT_EQ(t->rows[0][2], pad("NOMBRE", 40));
  const auto& r = t->rows[1];
  EXPECT_EQ(r[0], "        7");
  // The time fills its five characters from the right, while the page prints it without the blank.
  EXPECT_EQ(r[1], " 8:00");
  EXPECT_EQ(r[2], pad("JUAN PEREZ LOPEZ", 40));
  // Minutes stay at the left of the cell as in the matrix, not centred like the X of FALTAS.
  EXPECT_EQ(r[3 + 5], "5  ");
  EXPECT_EQ(r[3 + 6], "   ");
  EXPECT_EQ(r[3 + 12], "12 ");
  EXPECT_EQ(r[3 + 31], "3  ");
  EXPECT_FALSE(std::filesystem::exists(dir.path / "Data/FALTAS.dbf"));
}

TEST_F(Mensuales, OvertimeAddsItsMinutesAndShowsTheScheduledEnd) {
  seedRegmov({
      {7, "TEX", DATE(3, 2, 2024), 30},
      {7, "TAR", DATE(3, 3, 2024), 9},
      {7, "TEX", DATE(3, 31, 2024), 90},
  });
  generaRepMens();
  auto pages = reportPages(REPORTMENSUALTIEMPOEXTRA);
  ASSERT_EQ(pages.size(), 1u);
  const PageImage& p = *pages[0];
  ASSERT_NE(p.find("Reporte de TIEMPO EXTRA"), nullptr) << p.dump();
  const PageText* a = rowOf(p, "7");
  ASSERT_TRUE(a) << p.dump();
  EXPECT_EQ(cell(p, a, "RME:SALE"), "17:00");
  EXPECT_EQ(cell(p, a, "RME:CAN2"), "30");
  EXPECT_EQ(cell(p, a, "RME:CAN3"), "");
  EXPECT_EQ(cell(p, a, "RME:CAN31"), "90");
  // 30 + 90; the 9 minutes of lateness on day 3 are left out, or the total would be 129.
  EXPECT_EQ(cell(p, a, "SUMA"), "120");
  EXPECT_FALSE(std::filesystem::exists(dir.path / "Data/FALTAS.dbf"));
  EXPECT_FALSE(std::filesystem::exists(dir.path / "Data/RETARDOS.dbf"));
}

// A month's total of minutes can reach 31 days of 999: it prints whole in both reports.
TEST_F(Mensuales, TheLargestMonthlyTotalsPrintInFull) {
  seedEmpleado(8, "ANA", "RUIZ", "SOSA", "VENTAS");
  for (const char* tipo : {"TEX", "TAR"}) {
    SCOPED_TRACE(tipo);
    std::vector<Mov> movs;
    // 999 is the largest number that fits the three characters of a day, and 31 times 999 is
    // 30,969.
    for (int d = 1; d <= 31; ++d) movs.push_back({7, tipo, DATE(3, d, 2024), 999});
    movs.push_back({8, tipo, DATE(3, 4, 2024), 999});
    // 999 + 1 gives 1,000, the smallest total that needs a separator.
    movs.push_back({8, tipo, DATE(3, 5, 2024), 1});
    // REGMOV is created anew so that the second pass does not find the TEX movements of the first.
    files::REMOVE(files::REGMOV);
    files::CREATE(files::REGMOV);
    seedRegmov(movs);
    generaRepMens();
    auto pages = reportPages(std::string(tipo) == "TEX" ? REPORTMENSUALTIEMPOEXTRA : REPORTMENSUALRETARDOS);
    ASSERT_EQ(pages.size(), 1u);
    const PageImage& p = *pages[0];
    const PageText* a = rowOf(p, "7");
    const PageText* b = rowOf(p, "8");
    ASSERT_TRUE(a && b) << p.dump();
    EXPECT_EQ(cell(p, a, "SUMA"), "30,969");
    EXPECT_EQ(cell(p, b, "SUMA"), "1,000");
  }
}

TEST_F(Mensuales, TheMatrixOfAnEmptyRegmovPrintsOneBlankLine) {
  generaRepMens();
  auto pages = reportPages(REPORTMENSUALFALTAS);
  ASSERT_EQ(pages.size(), 1u);
  const PageImage& p = *pages[0];
  for (const PageText* t : p.inReadingOrder()) {
    // The record of employee 0 leaves its number, total and weekdays off the page, though the
    // table below still gets its row.
    EXPECT_NE(t->name, "RME:EMP") << p.dump();
    EXPECT_NE(t->name, "SUMA");
    EXPECT_EQ(t->name.rfind("DIA_", 0), std::string::npos);
  }
  EXPECT_EQ(headerX(p, 31) > 0, true) << "the day numbers are printed";
  std::optional<Tabla> t = tabla("FALTAS");
  ASSERT_TRUE(t);
  ASSERT_EQ(t->rows.size(), 2u);
  // The title row comes first, so this is the record of employee 0, its zero stored at the right
  // of nine characters.
  EXPECT_EQ(t->rows[1][0], "        0");
  EXPECT_EQ(t->rows[1][3], "   ");
}

TEST_F(Mensuales, AMatrixNeverBuiltEndsWithTheOpenBoxAndAnEmptyTable) {
  struct Case {
    void (*report)();
    // Null for the overtime report, for which no table is looked up.
    const char* dbf;
  };
  for (Case c : {Case{REPORTMENSUALFALTAS, "FALTAS"}, Case{REPORTMENSUALRETARDOS, "RETARDOS"},
                 Case{REPORTMENSUALTIEMPOEXTRA, nullptr}}) {
    SCOPED_TRACE(c.dbf ? c.dbf : "TIEMPO EXTRA");
    // The recorder gathers boxes from all three reports; without this the count of one would fail
    // from the second on.
    boxes->rec->clear();
    run(c.report);
    std::vector<std::string> stops = stopTexts();
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(stops[0].rfind("Open = ", 0), 0u) << stops[0];
    EXPECT_FALSE(drv->find("Report Preview"));
    EXPECT_FALSE(std::filesystem::exists(dir.path / "REPMENS.DB")) << "a report does not build the matrix";
    // A report that fails to open the matrix must leave neither file open, or the next case would
    // start with it held.
    EXPECT_FALSE(files::REPMENS.isOpen());
    EXPECT_FALSE(files::EMPLEADO.isOpen());
    if (c.dbf) {
      std::optional<Tabla> t = tabla(c.dbf);
      ASSERT_TRUE(t);
      // The table was created before the failure but did not even get its record of titles.
      EXPECT_TRUE(t->rows.empty());
    }
  }
}

}  // namespace
}  // namespace tq
