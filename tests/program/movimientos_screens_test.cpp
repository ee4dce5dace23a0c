// The incidence adjustment: the list of movements by type and employee, adjusting a movement in
// its form, adding one by hand, and the printed list of every movement.
#include "catalog/catalog.h"
#include "catalog_support.h"
#include "data/openfile.h"
#include "payroll/movimientos.h"
#include "runtime/core/datetime.h"
#include "runtime/report/preview.h"
#include "runtime/ui/event.h"

namespace tq::catalogtest {
namespace {

// The driver finds windows by these titles. The form's title differs between changing and adding,
// so waiting for one of them also checks the mode in which the form opened.
const char* const kList = "Lista de Movimientos";
const char* const kChanging = "Changing a REGMOV Record";
const char* const kAdding = "Adding a REGMOV Record";
const char* const kLookup = "Select a EMPLEADO Record";

// One seeded movement. The absence mark and the minutes are given once, and movements() writes
// them to both the generated and the adjusted fields.
struct Mov {
  long emp;
  const char* tipo;
  Date fecha;
  int snx;
  int minsx;
};

// Runs the screens against two employees, 4 and 7. REGMOV gets no rows from SetUp: a test that
// needs movements calls standard() first, and the empty report test depends on being able to leave
// that out.
class Movimientos : public CatalogScreen {
 protected:
  void SetUp() override {
    CatalogScreen::SetUp();
    // The callback receives a row index from 0, fills the record buffer and returns true, or
    // returns false to end the seeding. Here index 0 gives employee 4, index 1 gives employee 7
    // and index 2 stops.
    seed(files::EMPLEADO, [](int i) {
      if (i > 1) return false;
      EMP = EMPLEADO_RECORD{};
      EMP.EMP = i == 0 ? 4 : 7;
      EMP.NOMBRES = i == 0 ? "ANA" : "BETO";
      EMP.NOMAPELLIDOPATERNO = i == 0 ? "ABREU" : "CRUZ";
      EMP.NOMAPELLIDOMATERNO = i == 0 ? "SOLIS" : "DIAZ";
      return true;
    });
  }
  // The generator's way: the adjusted values start equal to the generated ones.
  void movements(std::vector<Mov> rows) {
    // The rows are captured by value, so the callback owns its copy. An empty vector ends the
    // seeding at the first call.
    seed(files::REGMOV, [rows](int i) {
      if (i >= static_cast<int>(rows.size())) return false;
      const Mov& m = rows[static_cast<std::size_t>(i)];
      RMO = REGMOV_RECORD{};
      RMO.EMP = static_cast<std::int64_t>(m.emp);
      RMO.TIPMOV = m.tipo;
      RMO.FECHA = m.fecha;
      RMO.SNX = RMO.SN = static_cast<BYTE>(m.snx);
      RMO.MINSX = m.minsx;
      RMO.MINS = m.minsx;
      return true;
    });
  }
  // DATE takes month, day, year, so DATE(3, 2, 2024) is listed as 02/03/2024. Employee 7's absence
  // is written before employee 4's on purpose: a list in written order then differs from one in
  // employee order, and the tests can tell them apart. Expected rows and indexes throughout depend
  // on this order.
  void standard() {
    movements({{7, "FAL", DATE(3, 2, 2024), 1, 0},
               {4, "TAR", DATE(3, 4, 2024), 0, 10},
               {4, "FAL", DATE(3, 5, 2024), 1, 0},
               {4, "TEM", DATE(3, 6, 2024), 0, 0},
               {7, "TEX", DATE(3, 6, 2024), 0, 90},
               {4, "TEX", DATE(3, 7, 2024), 0, 30}});
  }
  // Every movement in employee order: emp/type/date/SNX/SN/MINSX/MINS/justification.
  Strings stored() {
    // Reads along the employee key. Movements of the same employee come out in the order they were
    // written, so after standard() indexes 0 to 3 are employee 4's TAR, FAL, TEM and TEX, and 4
    // and 5 are employee 7's FAL and TEX.
    return contents(files::REGMOV, RMO_KEYEMP, [] {
      return std::to_string(Dec(RMO.EMP).toInt()) + "/" + RMO.TIPMOV.clip() + "/" + std::to_string(RMO.FECHA) + "/" +
             std::to_string(RMO.SNX) + "/" + std::to_string(RMO.SN) + "/" + std::to_string(Dec(RMO.MINSX).toInt()) +
             "/" + std::to_string(Dec(RMO.MINS).toInt()) + "/" + RMO.JUSTIFICACION.clip();
    });
  }
  // "type emp date" of every row the list shows.
  Strings rows() {
    Strings v;
    const Strings t = column(kList, 0), e = column(kList, 1), f = column(kList, 2);
    // A movement without a date keeps the separator, so its row ends in a blank, as in "FAL 4 ".
    for (std::size_t i = 0; i < t.size(); ++i) v.push_back(t[i] + " " + e[i] + " " + f[i]);
    return v;
  }
  // A failed ASSERT inside a helper leaves the helper but not the test that called it, so the
  // driver's error is printed here, where the cause is still known.
  void tab(const char* name) { ASSERT_TRUE(drv_->chooseItem(kList, "CurrentTab", name)) << drv_->error(); }
  void tipo(const char* caption) { ASSERT_TRUE(drv_->chooseItem(kList, "LOC:TIPMOV", caption)) << drv_->error(); }
  // The lookup from the first tab, choosing its `row`.
  void chooseEmployee(int row) {
    // Rows of the lookup count from 1: row 1 is employee 4 and row 2 is employee 7. The final wait
    // for idle lets the list refill for the new employee before a test reads its rows.
    ASSERT_TRUE(drv_->press(kList, "SelectEmpleado")) << drv_->error();
    ASSERT_TRUE(window(kLookup)) << drv_->error();
    ASSERT_TRUE(drv_->chooseRow(kLookup, "List", row)) << drv_->error();
    ASSERT_TRUE(drv_->press(kLookup, "Select")) << drv_->error();
    ASSERT_TRUE(drv_->waitGone(kLookup));
    ASSERT_TRUE(drv_->idle());
  }
  // Waits for the procedure to end as well as pressing the button, so that stored() reads the file
  // after the screen has finished with it.
  void close() {
    ASSERT_TRUE(drv_->press(kList, "Close"));
    ASSERT_TRUE(drv_->waitEnd());
  }
};

TEST_F(Movimientos, ListShowsOneTypeByEmployeeOrByType) {
  standard();
  start(BROWSEMOVIMIENTOS);
  ASSERT_TRUE(window(kList)) << drv_->error();
  EXPECT_EQ(headers(kList), (Strings{"TipMov", "Empleado", "Fecha", "Justificacion"}));
  Strings blue;
  const std::vector<ListColumn> cols = control(kList, "List")->columns;
  for (const auto& c : cols)
    if (c.textColor == 0xFF0000) blue.push_back(c.header);
  EXPECT_EQ(blue, (Strings{"TipMov", "Empleado"})) << "the first two columns are blue";
  EXPECT_EQ(texts(kList, ControlKind::Tab),
            (Strings{"Por Empleado", "Por TipoMov", "Por TipoMov Emp", "Por TipoMovDeptoEmp"}));
  // Only three of the eight radios can be used; incomplete punches have none.
  Strings usable;
  // A radio counts as usable when it is neither hidden nor disabled; the total of eight is checked
  // separately below.
  for (const std::string& r : texts(kList, ControlKind::Radio)) {
    auto w = window(kList);
    for (const ControlState& c : w->state.controls)
      if (c.kind == ControlKind::Radio && c.text == r && !c.hidden && !c.disabled) usable.push_back(r);
  }
  EXPECT_EQ(usable, (Strings{"Falta", "Tarde", "Tiempo Extra"}));
  EXPECT_EQ(texts(kList, ControlKind::Radio).size(), 8u);
  EXPECT_TRUE(control(kList, "Select")->hidden) << "no lookup call";
  // No employee chosen yet: the employee buffer holds 0, who has no movements.
  EXPECT_TRUE(rows().empty());

  tab("Por TipoMov");
  EXPECT_EQ(rows(), (Strings{"FAL 7 02/03/2024", "FAL 4 05/03/2024"})) << "one type, in the order written";
  tipo("Tarde");
  EXPECT_EQ(rows(), (Strings{"TAR 4 04/03/2024"}));
  tipo("Tiempo Extra");
  tab("Por TipoMov Emp");
  // Employee 7's overtime was written first, so seeing employee 4 on top proves that this tab
  // sorts by employee.
  EXPECT_EQ(rows(), (Strings{"TEX 4 07/03/2024", "TEX 7 06/03/2024"}));
  tab("Por TipoMovDeptoEmp");
  // Neither seeded employee has a department, so the expected order is the same as on the previous
  // tab.
  EXPECT_EQ(rows(), (Strings{"TEX 4 07/03/2024", "TEX 7 06/03/2024"}));

  tab("Por Empleado");
  chooseEmployee(2);
  EXPECT_EQ(text(kList, "EMP:EMP"), "7");
  EXPECT_EQ(text(kList, "LOC:NOMBRE"), "BETO CRUZ DIAZ");
  // Tiempo Extra, chosen two tabs earlier, still applies: changing the tab or the employee does
  // not reset the type. Employee 7's absence therefore stays out until Falta is chosen.
  EXPECT_EQ(rows(), (Strings{"TEX 7 06/03/2024"}));
  tipo("Falta");
  EXPECT_EQ(rows(), (Strings{"FAL 7 02/03/2024"}));
  close();
}

TEST_F(Movimientos, FormAdjustsMinutesAndExcusesAnAbsence) {
  standard();
  start(BROWSEMOVIMIENTOS);
  ASSERT_TRUE(window(kList)) << drv_->error();
  tab("Por TipoMov");
  tipo("Tarde");
  // No row is chosen first because employee 4's movement is the single TAR in the list.
  ASSERT_TRUE(drv_->press(kList, "Change"));
  ASSERT_TRUE(window(kChanging)) << drv_->error();
  EXPECT_EQ(text(kChanging, "RMO:EMP"), "4");
  EXPECT_EQ(text(kChanging, "LOC:NOMBRE"), "ANA ABREU SOLIS");
  // The form shows year first, while the list shows the same day as 04/03/2024.
  EXPECT_EQ(text(kChanging, "RMO:FECHA"), "2024/03/04");
  EXPECT_EQ(control(kChanging, "RMO:TIPMOV")->number, 2) << "Tarde";
  EXPECT_TRUE(control(kChanging, "RMO:TIPMOV")->disabled);
  // The form has one radio more than the eight of the list.
  EXPECT_EQ(texts(kChanging, ControlKind::Radio).size(), 9u);
  EXPECT_TRUE(control(kChanging, "RMO:EMP")->disabled);
  EXPECT_TRUE(control(kChanging, "RMO:FECHA")->disabled);
  EXPECT_TRUE(control(kChanging, "RMO:MINSX")->disabled);
  EXPECT_FALSE(control(kChanging, "RMO:MINS")->hidden);
  EXPECT_TRUE(control(kChanging, "RMO:SN")->hidden) << "no absence to excuse";
  EXPECT_EQ(text(kChanging, "RMO:MINSX"), "10");
  // Lowers the adjusted minutes from 10 to 5. The generated 10 must survive, which the stored
  // "/10/5/" confirms at the end.
  ASSERT_TRUE(drv_->type(kChanging, "RMO:MINS", "5"));
  ASSERT_TRUE(drv_->type(kChanging, "RMO:JUSTIFICACION", "Permiso del jefe"));
  ASSERT_TRUE(drv_->press(kChanging, "OK"));
  ASSERT_TRUE(drv_->waitGone(kChanging));
  EXPECT_EQ(column(kList, 3), (Strings{"Permiso del jefe"}));

  tipo("Falta");
  ASSERT_TRUE(drv_->chooseRow(kList, "List", 2));  // employee 4's absence
  ASSERT_TRUE(drv_->press(kList, "Change"));
  ASSERT_TRUE(window(kChanging)) << drv_->error();
  EXPECT_TRUE(control(kChanging, "RMO:MINS")->hidden);
  EXPECT_TRUE(control(kChanging, "RMO:SNX")->disabled);
  EXPECT_EQ(control(kChanging, "RMO:SN")->number, 1);
  // Clears the adjusted mark SN while SNX stays disabled, so the record goes from 1/1 to 1/0.
  ASSERT_TRUE(drv_->check(kChanging, "RMO:SN", false));
  ASSERT_TRUE(drv_->press(kChanging, "OK"));
  ASSERT_TRUE(drv_->waitGone(kChanging));

  // The form left the movement's employee in the buffer: the first tab now lists employee 4.
  tab("Por Empleado");
  EXPECT_EQ(text(kList, "EMP:EMP"), "4");
  EXPECT_EQ(text(kList, "LOC:NOMBRE"), "") << "the name is the chosen employee's, and none was chosen";
  EXPECT_EQ(rows(), (Strings{"FAL 4 05/03/2024"})) << drv_->dump();
  close();
  const Date tar = DATE(3, 4, 2024), fal = DATE(3, 5, 2024);
  const Strings s = stored();
  EXPECT_EQ(s[0], "4/TAR/" + std::to_string(tar) + "/0/0/10/5/Permiso del jefe") << "generated minutes kept";
  EXPECT_EQ(s[1], "4/FAL/" + std::to_string(fal) + "/1/0/0/0/") << "excused: keeps its type, loses its mark";
}

TEST_F(Movimientos, JustificationAloneKeepsTheAdjustedMinutesAndCancelWritesNothing) {
  standard();
  start(BROWSEMOVIMIENTOS);
  ASSERT_TRUE(window(kList)) << drv_->error();
  tab("Por TipoMov");
  tipo("Tiempo Extra");
  ASSERT_TRUE(drv_->press(kList, "Change"));
  ASSERT_TRUE(window(kChanging)) << drv_->error();
  ASSERT_TRUE(drv_->type(kChanging, "RMO:MINS", "1"));
  ASSERT_TRUE(drv_->press(kChanging, "Cancel"));
  ASSERT_TRUE(drv_->waitGone(kChanging));
  // Reopening the form reads the record again, so a value left over from the cancelled edit would
  // show up here as 1 instead of 90.
  ASSERT_TRUE(drv_->press(kList, "Change"));
  ASSERT_TRUE(window(kChanging)) << drv_->error();
  EXPECT_EQ(text(kChanging, "RMO:MINS"), "90") << "the cancelled change was not written";
  ASSERT_TRUE(drv_->type(kChanging, "RMO:JUSTIFICACION", "Inventario"));
  ASSERT_TRUE(drv_->press(kChanging, "OK"));
  ASSERT_TRUE(drv_->waitGone(kChanging));
  close();
  const Strings s = stored();
  // Index 5 is employee 7's overtime, the last movement in employee order. Both minute fields stay
  // at 90 although the form was saved.
  EXPECT_EQ(s[5], "7/TEX/" + std::to_string(DATE(3, 6, 2024)) + "/0/0/90/90/Inventario");
}

TEST_F(Movimientos, AddedByHandIsAnAbsenceOfTheListedEmployeeWithoutDate) {
  standard();
  start(BROWSEMOVIMIENTOS);
  ASSERT_TRUE(window(kList)) << drv_->error();
  tab("Por TipoMov");
  tipo("Tarde");  // the type shown does not matter: a movement added here is an absence
  // No employee has been chosen yet, so this movement is saved under employee 0, as the first
  // stored record shows.
  ASSERT_TRUE(drv_->press(kList, "Insert"));
  ASSERT_TRUE(window(kAdding)) << drv_->error();
  EXPECT_EQ(control(kAdding, "RMO:TIPMOV")->number, 1) << "Falta";
  EXPECT_FALSE(control(kAdding, "RMO:SN")->hidden);
  EXPECT_TRUE(control(kAdding, "RMO:MINS")->hidden);
  ASSERT_TRUE(drv_->type(kAdding, "RMO:JUSTIFICACION", "Sin aviso"));
  ASSERT_TRUE(drv_->check(kAdding, "RMO:SN", true));
  ASSERT_TRUE(drv_->press(kAdding, "OK"));
  ASSERT_TRUE(drv_->waitGone(kAdding));

  tab("Por Empleado");
  tipo("Falta");
  chooseEmployee(1);
  ASSERT_TRUE(drv_->press(kList, "Insert"));
  ASSERT_TRUE(window(kAdding)) << drv_->error();
  EXPECT_EQ(text(kAdding, "RMO:EMP"), "4");
  EXPECT_EQ(text(kAdding, "LOC:NOMBRE"), "ANA ABREU SOLIS");
  EXPECT_EQ(text(kAdding, "RMO:FECHA"), "");
  // Saved with nothing filled in: the absence mark is left unticked, so SN is stored as 0, unlike
  // the first added movement, which was ticked and stores 1.
  ASSERT_TRUE(drv_->press(kAdding, "OK"));
  ASSERT_TRUE(drv_->waitGone(kAdding));
  EXPECT_EQ(rows(), (Strings{"FAL 4 05/03/2024", "FAL 4 "}));
  close();
  const Strings s = stored();
  ASSERT_EQ(s.size(), 8u);
  // Employee 0 sorts first and moves the others down by one. SNX stays 0 beside SN 1 because the
  // mark was set by hand, not generated.
  EXPECT_EQ(s[0], "0/FAL/0/0/1/0/0/Sin aviso");
  // Employee 4's four seeded movements take indexes 1 to 4, and the one just added follows them at
  // 5 in spite of its empty date.
  EXPECT_EQ(s[5], "4/FAL/0/0/0/0/0/");
}

TEST_F(Movimientos, DeleteAsksAndRemovesTheMovement) {
  standard();
  start(BROWSEMOVIMIENTOS);
  ASSERT_TRUE(window(kList)) << drv_->error();
  tab("Por TipoMov");
  // Falta is the type in force at the start and no row is chosen, so the first absence written,
  // employee 7's, is the one deleted.
  ASSERT_TRUE(drv_->press(kList, "Delete"));
  box("Confirm Delete", "", "OK");
  ASSERT_TRUE(drv_->idle());
  EXPECT_EQ(rows(), (Strings{"FAL 4 05/03/2024"}));
  close();
  EXPECT_EQ(stored().size(), 5u);
}

TEST_F(Movimientos, LookupModeShowsSelectAndLeavesTheChosenMovement) {
  standard();
  // Atomic because the procedure's side writes them while the test waits. Starting at -1
  // distinguishes a callback that never ran from a real answer of 0.
  std::atomic<LONG> response{-1};
  std::atomic<int> date{-1};
  start(
      [] {
        // The request is set in the same callable that opens the list, just before the call, so
        // that the procedure finds it when it starts.
        GlobalRequest = SelectRecord;
        BROWSEMOVIMIENTOS();
      },
      [&response, &date] {
        response = GlobalResponse;
        // The caller of a lookup gets its answer through the record buffer, so the date is taken
        // from RMO once the list has returned.
        date = static_cast<int>(RMO.FECHA);
      });
  ASSERT_TRUE(window(kList)) << drv_->error();
  EXPECT_FALSE(control(kList, "Select")->hidden);
  tab("Por TipoMov");
  ASSERT_TRUE(drv_->chooseRow(kList, "List", 2));
  ASSERT_TRUE(drv_->press(kList, "Select"));
  ASSERT_TRUE(drv_->waitEnd());
  EXPECT_EQ(response, RequestCompleted);
  EXPECT_EQ(date, static_cast<int>(DATE(3, 5, 2024))) << "employee 4's absence";
}

// ---- the report -------------------------------------------------------------------------------

std::vector<std::string> named(const PageImage& p, std::string_view name) {
  // Items that print blank are missing from the result, so its positions match report rows only
  // for a field that prints on every row.
  std::vector<std::string> out;
  for (const PageText* t : p.inReadingOrder())
    if (t->name == name) out.push_back(t->text);
  return out;
}

TEST_F(Movimientos, ReportListsEveryMovementInEmployeeOrder) {
  standard();
  // Adds a seventh movement to the six of standard(). Its large number sorts last and shows the
  // thousands separators, and its empty date and zero minutes exercise blank printing.
  seed(files::REGMOV, [](int i) {
    if (i > 0) return false;
    RMO = REGMOV_RECORD{};
    RMO.EMP = 1234567;
    RMO.TIPMOV = "INC";
    RMO.JUSTIFICACION = "Marcaje incompleto";
    return true;
  });
  std::atomic<LONG> response{-1};
  start(REPORTEDEINCIDENCIAS, [&response] { response = GlobalResponse; });
  auto w = drv_->waitWindow("Report Preview");
  ASSERT_TRUE(w) << drv_->error();
  auto pages = previewPages(w->state);
  ASSERT_EQ(pages.size(), 1u);
  const PageImage& p = *pages[0];
  for (const char* t : {"Report the REGMOV File", "EMP", "Tip Mov", "Fecha", "Justificacion", "SNX", "SN", "MINSX",
                        "MINS", "Hra Min X", "Hra Min"})
    EXPECT_NE(p.find(t), nullptr) << t << "\n"
                                  << p.dump();
  using V = std::vector<std::string>;
  EXPECT_EQ(named(p, "RMO:EMP"), (V{"4", "4", "4", "4", "7", "7", "1,234,567"}));
  EXPECT_EQ(named(p, "RMO:TIPMOV"), (V{"TAR", "FAL", "TEM", "TEX", "FAL", "TEX", "INC"}));
  EXPECT_EQ(named(p, "RMO:FECHA")[0], "2024/03/04");
  // The marks print their zeros, unlike the minutes, so all seven rows appear here.
  EXPECT_EQ(named(p, "RMO:SNX"), (V{"0", "1", "0", "0", "1", "0", "0"}));
  EXPECT_EQ(named(p, "RMO:MINSX"), (V{"10", "30", "90"})) << "zero minutes print blank";
  EXPECT_EQ(named(p, "RMO:JUSTIFICACION"), (V{"Marcaje incompleto"}));
  EXPECT_EQ(named(p, "PAGE"), (V{"Page    1"}));
  ASSERT_TRUE(drv_->press("Report Preview", "E&xit"));
  ASSERT_TRUE(drv_->waitEnd());
  EXPECT_EQ(response, RequestCompleted);
  // The report must give back its use of REGMOV: a count left above 0 would mean the file is still
  // held.
  EXPECT_EQ(REGMOV_USED.load(), 0);
}

TEST_F(Movimientos, ReportOverNoMovementsShowsNoPreview) {
  std::atomic<LONG> response{-1};
  start(REPORTEDEINCIDENCIAS, [&response] { response = GlobalResponse; });
  // Waits straight for the end, since no preview opens that would have to be closed. A preview
  // shown by mistake would keep the procedure running and fail this wait.
  ASSERT_TRUE(drv_->waitEnd()) << drv_->dump();
  EXPECT_EQ(response, RequestCancelled);
  EXPECT_FALSE(files::REGMOV.isOpen());
}

}  // namespace
}  // namespace tq::catalogtest
