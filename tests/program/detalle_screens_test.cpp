// The daily attendance detail screens: the list of one employee's days, the day form with its
// employee check, and the punch form.
#include "attendance/detalle.h"
#include "catalog_support.h"
#include "common/datetext.h"
#include "data/openfile.h"
#include "runtime/ui/event.h"

namespace tq::catalogtest {
namespace {

const char* const kList = "R E S U M E N";
const char* const kLookup = "Select a EMPLEADO Record";
const char* const kChanging = "Changing a RESUMEN Record";
const char* const kAdding = "Adding a RESUMEN Record";

constexpr Date kDay = 80000;  // any day number; consecutive days follow it

struct Day {
  long emp;
  int offset;
  Time extra;
  const char* depto;
};

class DetalleScreens : public CatalogScreen {
 protected:
  void SetUp() override {
    CatalogScreen::SetUp();
    seed(files::EMPLEADO, [](int i) {
      const long emps[] = {3, 7, 12, 51};
      if (i >= 4) return false;
      EMP = EMPLEADO_RECORD{};
      EMP.EMP = emps[i];
      EMP.NOMBRES = "E" + std::to_string(emps[i]);
      return true;
    });
    // 7's days written out of date order; the key by employee keeps the order of writing.
    const std::vector<Day> days{{3, 0, 0, "PLANTA"}, {7, 1, 0, "PLANTA"}, {7, 0, 540001, "PLANTA"}, {12, 0, 0, "VENTAS"}, {12, 1, 0, "VENTAS"}, {51, 0, 0, "ALMACEN"}};
    seed(files::RESUMEN, [days](int i) {
      if (i >= static_cast<int>(days.size())) return false;
      const Day& d = days[static_cast<std::size_t>(i)];
      RES = RESUMEN_RECORD{};
      RES.EMP = d.emp;
      RES.FECHA = kDay + d.offset;
      RES.DEPTO = d.depto;
      RES.TIEMPOEXTRA[1] = d.extra;
      return true;
    });
  }
  // Picks the lookup's row for the employee (the lookup lists them in number order) and selects.
  void choose(int row) {
    ASSERT_TRUE(window(kLookup)) << drv_->error();
    ASSERT_TRUE(drv_->chooseRow(kLookup, "List", row)) << drv_->error();
    ASSERT_TRUE(drv_->press(kLookup, "Select")) << drv_->error();
    ASSERT_TRUE(drv_->idle());
  }
  Strings days() {
    Strings v;
    USEFILE(files::RESUMEN);
    files::SET(RES_KEYEMPFECHA);
    for (files::NEXT(files::RESUMEN); ERRORCODE() == 0; files::NEXT(files::RESUMEN))
      v.push_back(std::to_string(Dec(RES.EMP).toInt()) + "/" + std::to_string(RES.FECHA - kDay) + "/" +
                  trim(RES.DEPTO.str()));
    RELEASEFILE(files::RESUMEN);
    files::endThread();
    return v;
  }
};

TEST_F(DetalleScreens, ListsTheChosenEmployeesDaysAndFollowsElijeEmpleado) {
  start(BROWSERESUMEN2);
  choose(2);  // employee 7
  ASSERT_TRUE(window(kList)) << drv_->error();
  EXPECT_EQ(texts(kList, ControlKind::Tab), (Strings{"Por Empleado", "Por Empleado / Fecha"}));
  const Strings h = headers(kList);
  ASSERT_EQ(h.size(), 23u);
  EXPECT_EQ(h[2], "Diadela Semana");
  EXPECT_EQ(h[11], "TieExt");
  // Colours as the window declares them (BGR): "Falta" red on light yellow, "Sale" grey.
  const std::vector<ListColumn> cols = control(kList, "List")->columns;
  EXPECT_EQ(cols[10].textColor, 0x0000FF);
  EXPECT_EQ(cols[10].backColor, 0x80FFFF);
  EXPECT_EQ(cols[7].backColor, 0xE0E0E0);
  EXPECT_EQ(cols[0].backColor, kNoColor);
  EXPECT_EQ(column(kList, 0), (Strings{"7", "7"}));
  EXPECT_EQ(column(kList, 22), (Strings{"PLANTA", "PLANTA"}));
  // The second row written is the day with overtime of 01:30; the other shows the column blank.
  EXPECT_EQ(column(kList, 11), (Strings{"", "01:30"}));
  EXPECT_EQ(column(kList, 2)[0], DIASEM(kDay + 1).substr(1));
  EXPECT_TRUE(control(kList, "Select")->hidden);
  EXPECT_TRUE(control(kList, "Insert")->hidden);
  EXPECT_EQ(popup(kList), "&Insert|Modificar|&Delete|-|~Selecciona");

  // The same employee again leaves the page; another rebuilds it from that employee's first day.
  ASSERT_TRUE(drv_->chooseRow(kList, "List", 2));
  ASSERT_TRUE(drv_->press(kList, "ElijeEmpleado"));
  choose(2);
  EXPECT_EQ(column(kList, 0), (Strings{"7", "7"}));
  EXPECT_EQ(control(kList, "List")->number, 2);
  ASSERT_TRUE(drv_->press(kList, "ElijeEmpleado"));
  choose(3);  // employee 12
  EXPECT_EQ(column(kList, 0), (Strings{"12", "12"}));
  EXPECT_EQ(control(kList, "List")->number, 1);

  // The second tab shows every day of every employee; a typed 5 goes to the first day
  // of the first employee numbered 5 or more.
  ASSERT_TRUE(drv_->chooseItem(kList, "CurrentTab", "Por Empleado / Fecha"));
  ASSERT_TRUE(drv_->idle());
  EXPECT_EQ(column(kList, 0), (Strings{"3", "7", "7", "12", "12", "51"}));
  ASSERT_TRUE(drv_->chooseRow(kList, "List", 1));
  ASSERT_TRUE(drv_->key(kList, "List", '5'));
  ASSERT_TRUE(drv_->idle());
  EXPECT_EQ(control(kList, "List")->number, 2);  // the first day of 7, the first from 5 on
  // Back on the first tab: still employee 12.
  ASSERT_TRUE(drv_->chooseItem(kList, "CurrentTab", "Por Empleado"));
  ASSERT_TRUE(drv_->idle());
  EXPECT_EQ(column(kList, 0), (Strings{"12", "12"}));
  ASSERT_TRUE(drv_->press(kList, "Close"));
  ASSERT_TRUE(drv_->waitEnd());
}

TEST_F(DetalleScreens, ClosingTheFirstLookupListsTheHighlightedEmployee) {
  start(BROWSERESUMEN2);
  ASSERT_TRUE(window(kLookup)) << drv_->error();
  ASSERT_TRUE(drv_->chooseRow(kLookup, "List", 3));  // 12, highlighted only
  ASSERT_TRUE(drv_->press(kLookup, "Close"));
  ASSERT_TRUE(window(kList)) << drv_->error();
  EXPECT_EQ(column(kList, 0), (Strings{"12", "12"}));
  ASSERT_TRUE(drv_->press(kList, "Close"));
  ASSERT_TRUE(drv_->waitEnd());
}

TEST_F(DetalleScreens, ModificarChangesTheDayThroughTheForm) {
  start(BROWSERESUMEN2);
  choose(3);
  ASSERT_TRUE(window(kList)) << drv_->error();
  ASSERT_TRUE(drv_->chooseRow(kList, "List", 2));
  ASSERT_TRUE(drv_->key(kList, "List", MouseLeft2));
  ASSERT_TRUE(window(kChanging)) << drv_->error();
  EXPECT_EQ(text(kChanging, "RES:DEPTO"), "VENTAS");
  EXPECT_EQ(control(kChanging, "RES:TTTRAB")->tip, "Tiempo Total Trabajado");
  ASSERT_TRUE(drv_->type(kChanging, "RES:DEPTO", "COMPRAS"));
  ASSERT_TRUE(drv_->press(kChanging, "OK"));
  ASSERT_TRUE(drv_->waitGone(kChanging));
  EXPECT_EQ(column(kList, 22), (Strings{"VENTAS", "COMPRAS"}));
  ASSERT_TRUE(drv_->press(kList, "Close"));
  ASSERT_TRUE(drv_->waitEnd());
  EXPECT_EQ(days(), (Strings{"3/0/PLANTA", "7/0/PLANTA", "7/1/PLANTA", "12/0/VENTAS", "12/1/COMPRAS", "51/0/ALMACEN"}));
}

TEST_F(DetalleScreens, DayFormChecksTheEmployeeAndRefusesASecondDay) {
  start(BROWSERESUMEN2);
  choose(2);
  ASSERT_TRUE(window(kList)) << drv_->error();
  // Insert (the key, though its button is hidden) primes the listed employee.
  ASSERT_TRUE(drv_->key(kList, "List", InsertKey));
  ASSERT_TRUE(window(kAdding)) << drv_->error();
  EXPECT_EQ(text(kAdding, "RES:EMP"), "7");
  // A number not in EMPLEADO opens the lookup; cancelling it leaves the number and the focus.
  ASSERT_TRUE(drv_->type(kAdding, "RES:EMP", "99"));
  ASSERT_TRUE(window(kLookup)) << drv_->error();
  ASSERT_TRUE(drv_->press(kLookup, "Close"));
  ASSERT_TRUE(drv_->waitGone(kLookup));
  EXPECT_EQ(window(kAdding)->state.focus, control(kAdding, "RES:EMP")->id);
  // OK with it still missing opens the lookup again; closing it stops the OK.
  ASSERT_TRUE(drv_->press(kAdding, "OK"));
  ASSERT_TRUE(window(kLookup)) << drv_->error();
  ASSERT_TRUE(drv_->press(kLookup, "Close"));
  ASSERT_TRUE(window(kAdding)) << drv_->error();
  // Choosing an employee puts its number into the form.
  ASSERT_TRUE(drv_->type(kAdding, "RES:EMP", "98"));
  choose(3);
  EXPECT_EQ(text(kAdding, "RES:EMP"), "12");
  // 12 already has a day on the first day: the duplicate names the key.
  ASSERT_TRUE(drv_->type(kAdding, "RES:FECHA", "09/01/2020"));
  ASSERT_TRUE(drv_->press(kAdding, "OK"));
  box("Duplicate Key Error", "Por Empleado / Fecha", "OK");
  ASSERT_TRUE(window(kAdding)) << drv_->error();
  ASSERT_TRUE(drv_->press(kAdding, "Cancel"));
  ASSERT_TRUE(drv_->waitGone(kAdding));
  ASSERT_TRUE(drv_->press(kList, "Close"));
  ASSERT_TRUE(drv_->waitEnd());
  EXPECT_EQ(days().size(), 6u);
}

TEST_F(DetalleScreens, DayFormSavesOnlyWithAnExistingEmployee) {
  start([] {
    RES = RESUMEN_RECORD{};
    RES.EMP = 99;
    RES.FECHA = kDay + 5;
    GlobalRequest = InsertRecord;
    UPDATERESUMEN();
  });
  ASSERT_TRUE(window(kAdding)) << drv_->error();
  ASSERT_TRUE(drv_->press(kAdding, "OK"));
  ASSERT_TRUE(window(kLookup)) << drv_->error();
  ASSERT_TRUE(drv_->press(kLookup, "Close"));
  ASSERT_TRUE(window(kAdding)) << drv_->error();
  // A number of the file then saves.
  ASSERT_TRUE(drv_->type(kAdding, "RES:EMP", "51"));
  ASSERT_TRUE(drv_->press(kAdding, "OK"));
  ASSERT_TRUE(drv_->waitEnd());
  EXPECT_EQ(days().size(), 7u);
  EXPECT_EQ(days()[6], "51/5/");
}

TEST_F(DetalleScreens, PunchFormStoresTwoIdenticalPunches) {
  for (int i = 0; i < 2; ++i) {
    start([] {
      CIO = CINOUT_RECORD{};
      GlobalRequest = InsertRecord;
      UPDATECINOUT();
    });
    const char* const kPunch = "Adding a CINOUT Record";
    ASSERT_TRUE(window(kPunch)) << drv_->error();
    EXPECT_EQ(texts(kPunch, ControlKind::Prompt),
              (Strings{"&Num:", "&Fecha:", "&Horario:", "&Status:", "&NStatus:", "Excepcion:", "Operacion:"}));
    ASSERT_TRUE(drv_->type(kPunch, "CIO:EMP", "7"));
    ASSERT_TRUE(drv_->type(kPunch, "CIO:HORARIO", "08:05"));
    ASSERT_TRUE(drv_->type(kPunch, "CIO:STATUS", "ENTRADA"));
    ASSERT_TRUE(drv_->press(kPunch, "OK"));
    ASSERT_TRUE(drv_->waitEnd());
  }
  Strings v = contents(files::CINOUT, CIO_KEYEMP, [] {
    return std::to_string(Dec(CIO.EMP).toInt()) + "/" + std::to_string(CIO.HORARIO) + "/" + trim(CIO.STATUS.str());
  });
  EXPECT_EQ(v, (Strings{"7/2910001/ENTRADA", "7/2910001/ENTRADA"}));
}

}  // namespace
}  // namespace tq::catalogtest
