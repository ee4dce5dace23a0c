// The employee list, the employee form with the lists of the employee's records, and the
// employee lookup.
#include <atomic>

#include "runtime/core/strfun.h"
#include "catalog/catalog.h"
#include "catalog_support.h"
#include "runtime/ui/event.h"
#include "runtime/core/literal.h"

namespace tq::catalogtest {
namespace {

// Drives the employee list, form and lookup through the headless driver and checks both what the
// windows show and what the files hold afterwards. The fixture seeds four employees; a test then
// starts a procedure on a thread of its own, finds windows by the captions below and controls by
// name, closes what it opened and waits for that thread to end. The saved records are read back
// after that, from the test's thread, by walking a key and turning the record buffer into text row
// by row. Expected rows and row numbers follow from the seeded values, so a change to the seeding
// reaches nearly every test.
const char* const kList = "Lista de EMPLEADOs";
const char* const kAdding = "Adding a EMPLEADO Record";
const char* const kChanging = "Changing a EMPLEADO Record";
const char* const kLookup = "Select a EMPLEADO Record";

// Every field of the record in EMP as "LABEL=value|", blank texts however they are stored.
std::string fieldsText() {
  // Works on whatever record EMP holds at the moment, so it is meant as the row function of
  // contents(), which calls it after each successful read. The fields come from the dictionary's
  // declaration, so a field added there is compared without a change here.
  const files::RecordDecl& d = files::EMPLEADO.decl();
  const std::string image = d.encode(&EMP);
  const auto* img = reinterpret_cast<const unsigned char*>(image.data());
  std::string out;
  for (std::size_t i = 0; i < d.fields().size(); ++i) {
    const files::Field& f = d.fields()[i];
    if (f.type == files::FieldType::Group) continue;
    // Elements count from 1, and an array repeats its label for each element: a field with dim 3
    // gives three entries under one name.
    for (std::size_t e = 1; e <= f.dim; ++e) {
      files::Value v = d.value(img, i, e);
      // Reals are printed by std::to_string with six decimals, so a smaller difference between two
      // records would not show.
      std::string t = v.kind == files::Value::Text ? v.s : v.kind == files::Value::Real ? std::to_string(v.r)
                                                                                        : std::to_string(v.i);
      while (!t.empty() && (t.back() == ' ' || t.back() == '\0')) t.pop_back();
      // The closing bar lets a caller search for a whole value: "NOMBRE_CORTO=JUAN|" does not
      // match a short name that merely begins with JUAN.
      out += f.name() + "=" + t + "|";
    }
  }
  return out;
}

// The pointers are borrowed. They point at literals or into the constants below, which live as
// long as the program, so copies of a Person stay valid inside the seeding function.
struct Person {
  long emp;
  const char* nombres;
  const char* paterno;
  const char* materno;
  const char* depto = "";
};

// The full name built from these takes 40 + 1 + 26 + 1 + 26 = 94 characters, enough to overrun
// both the list's 50 and the lookup's 60.
const std::string k40(40, 'N'), k26p(26, 'P'), k26m(26, 'M');

// The helpers here come in two sorts: raw() reads what a window shows, while employees() and
// punches() read the files themselves, so a test can tell a screen that looks right from a record
// that was really saved.
class Empleados : public CatalogScreen {
 protected:
  void SetUp() override {
    CatalogScreen::SetUp();
    // Added as 12, 7, 20, 3 so that no sorted view matches the order of adding: by number it is 3,
    // 7, 12, 20, and by the father's surname 3, 12, 20, 7. Number 7 has no first name and number 3
    // no mother's surname, which covers the blanks in the composed name.
    const std::vector<Person> people{{12, "JUAN", "GARCIA", "LOPEZ", "VENTAS"},
                                     {7, "", "ZAMORA", "RUIZ", "PLANTA"},
                                     {20, k40.c_str(), k26p.c_str(), k26m.c_str(), "ALMACEN"},
                                     {3, "ANA", "ABREU", "", "PLANTA"}};
    // seed() calls this with 0, 1, 2 and so on until it returns false, and adds the buffer after
    // each true. The vector is captured by value.
    seed(files::EMPLEADO, [people](int i) {
      if (i >= static_cast<int>(people.size())) return false;
      const Person& p = people[static_cast<std::size_t>(i)];
      // Starts each record from a cleared buffer, so that nothing of the previous person stays in
      // the fields not set below.
      EMP = EMPLEADO_RECORD{};
      EMP.EMP = p.emp;
      // Only employee 20 is in company 2, which is what lets the lookup's company locator be
      // checked with a single key.
      EMP.EMPRESA = static_cast<SHORT>(p.emp == 20 ? 2 : 1);
      EMP.NOMBRES = p.nombres;
      EMP.NOMAPELLIDOPATERNO = p.paterno;
      EMP.NOMAPELLIDOMATERNO = p.materno;
      EMP.DEPTO = p.depto;
      EMP.STATUS = "Nor";
      // At most the first 20 characters: the 40 Ns give 20, and JUAN stays JUAN, the value the day
      // test later expects to see replaced.
      EMP.NOMBRE_CORTO = std::string(p.nombres).substr(0, std::min<std::size_t>(20, std::strlen(p.nombres)));
      return true;
    });
  }
  // The rows of a list's column as shown, trailing blanks removed only.
  Strings raw(std::string_view caption, std::size_t col, std::string_view list = "List") {
    // Differs from column() in keeping leading blanks, so a missing first name stays visible as "
    // ZAMORA RUIZ". A window or list that is not found gives an empty result, so callers check the
    // size before indexing.
    Strings v;
    if (auto c = control(caption, list))
      for (const auto& r : c->rows) {
        std::string s = r.at(col);
        while (!s.empty() && s.back() == ' ') s.pop_back();
        v.push_back(s);
      }
    return v;
  }
  // One text for each stored employee in number order, such as "12|JUAN|Nor|0": number, first
  // name, status and the mail flag.
  Strings employees() {
    return contents(files::EMPLEADO, EMP_KEYEMP, [] {
      return std::to_string(Dec(EMP.EMP).toInt()) + "|" + EMP.NOMBRES.clip() + "|" + EMP.STATUS.clip() + "|" +
             std::to_string(EMP.ENVIAR_CORREO);
    });
  }
  // Punches in the order of the employee key, so after a change of number they sort under the new
  // one.
  Strings punches() {
    return contents(files::CINOUT, CIO_KEYEMP,
                    [] { return std::to_string(Dec(CIO.EMP).toInt()) + "|" + CIO.OPERACION.clip(); });
  }
  void seedPunches() {
    // The punch of 13, a number no seeded employee has, lies between the two of 12. A list that
    // failed to filter by employee would show it.
    const std::vector<std::pair<long, const char*>> rows{{12, "ALTA"}, {13, "OTRA"}, {12, "BAJA"}};
    seed(files::CINOUT, [rows](int i) {
      if (i >= static_cast<int>(rows.size())) return false;
      CIO = CINOUT_RECORD{};
      CIO.EMP = rows[static_cast<std::size_t>(i)].first;
      // Each punch gets a later date than the one before.
      CIO.FECHA = 81000 + i;
      CIO.OPERACION = rows[static_cast<std::size_t>(i)].second;
      return true;
    });
  }
};

TEST_F(Empleados, ListShowsTheFullNameCutTo50AndItsOwnButtons) {
  start(BROWSEEMPLEADO);
  ASSERT_TRUE(window(kList)) << drv_->error();
  EXPECT_EQ(headers(kList), (Strings{"Empresa", "Empleado", "Loc : Nombre", "Nombre Corto", "Departamento"}));
  EXPECT_EQ(texts(kList, ControlKind::Tab), (Strings{"Por Empleado", "Por Nombre"}));
  EXPECT_EQ(texts(kList, ControlKind::Button),
            (Strings{"&Elegir", "&Insertar", "&Cambiar", "&Borrar", "Sueldos", "Close", "Help"}));
  // texts() returns controls whatever their hidden flag, so visibility has to be checked apart, by
  // control name.
  for (const char* hidden : {"Select", "Insert", "Help"}) EXPECT_TRUE(control(kList, hidden)->hidden) << hidden;
  EXPECT_EQ(column(kList, 1), (Strings{"3", "7", "12", "20"}));
  const Strings names = raw(kList, 2);
  ASSERT_EQ(names.size(), 4u);
  EXPECT_EQ(names[0], "ANA ABREU");  // a blank mother's surname leaves its blank, trimmed here
  EXPECT_EQ(names[1], " ZAMORA RUIZ");
  EXPECT_EQ(names[2], "JUAN GARCIA LOPEZ");
  // Of the 50 characters the first name and its blank take 41, which leaves 9 of the 26 Ps and
  // nothing of the mother's surname.
  EXPECT_EQ(names[3], k40 + " " + std::string(9, 'P'));
  // In this notation "~" marks a disabled item and "-" a separator. The list was started without a
  // select request, so choosing is disabled.
  EXPECT_EQ(popup(kList), "&Insertar|&Cambiar|&Borrar|-|~&Elegir");

  // The step locators: a digit by number, a letter by the father's surname.
  ASSERT_TRUE(drv_->key(kList, "List", '7'));
  // The key is handled on the list's thread. Without this wait the highlight could be read before
  // it has moved.
  ASSERT_TRUE(drv_->idle());
  EXPECT_EQ(highlighted(kList, 1), "7");
  ASSERT_TRUE(drv_->chooseItem(kList, "CurrentTab", "Por Nombre"));
  ASSERT_TRUE(drv_->idle());
  // Surname order: ABREU, GARCIA, the Ps, ZAMORA.
  EXPECT_EQ(column(kList, 1), (Strings{"3", "12", "20", "7"}));
  // A small letter must find GARCIA, stored in capitals.
  ASSERT_TRUE(drv_->key(kList, "List", 'g'));
  ASSERT_TRUE(drv_->idle());
  EXPECT_EQ(highlighted(kList, 1), "12");
  ASSERT_TRUE(drv_->press(kList, "Close"));
  ASSERT_TRUE(drv_->waitEnd());
}

TEST_F(Empleados, InsertThroughTheHiddenButtonsKeyRefusesARepeatedNumber) {
  start(BROWSEEMPLEADO);
  ASSERT_TRUE(window(kList)) << drv_->error();
  ASSERT_TRUE(drv_->key(kList, "List", InsertKey));
  ASSERT_TRUE(window(kAdding)) << drv_->error();
  EXPECT_EQ(texts(kAdding, ControlKind::Tab), (Strings{"General", "RESERVA", "PRENOM", "CINOUT", "RESUMEN"}));
  EXPECT_EQ(texts(kAdding, ControlKind::Radio),
            (Strings{"Maculino", "Femenino", "Normal", "Baja", "LIcencia", "Finiquito", "Reingreso"}));
  EXPECT_EQ(control(kAdding, "EMP:STATUS")->number, 0);  // a cleared record: no status
  // Number 12 already belongs to JUAN, so the first OK has to fail on the unique key.
  ASSERT_TRUE(drv_->type(kAdding, "EMP:EMP", "12"));
  ASSERT_TRUE(drv_->type(kAdding, "EMP:NOMBRES", "maría"_t));
  EXPECT_EQ(text(kAdding, "EMP:NOMBRES"), "MARÍA"_t);  // upper case as typed
  ASSERT_TRUE(drv_->type(kAdding, "EMP:NOMBRE_CORTO", "maria"));
  EXPECT_EQ(text(kAdding, "EMP:NOMBRE_CORTO"), "maria");
  ASSERT_TRUE(drv_->chooseItem(kAdding, "EMP:STATUS", "Baja"));
  ASSERT_TRUE(drv_->check(kAdding, "EMP:ENVIAR_CORREO", true));
  ASSERT_TRUE(drv_->press(kAdding, "OK"));
  box("Duplicate Key Error", "Adding this record creates a duplicate entry for the key:Por Empleado", "OK");
  // The refused record stays on the form as typed, so correcting the number alone is enough for
  // the second OK.
  EXPECT_EQ(text(kAdding, "EMP:NOMBRES"), "MARÍA"_t);
  ASSERT_TRUE(drv_->type(kAdding, "EMP:EMP", "30"));
  ASSERT_TRUE(drv_->press(kAdding, "OK"));
  ASSERT_TRUE(drv_->waitGone(kAdding));
  ASSERT_TRUE(window(kList));
  // After the insert the list must stand on the new record, which the Change press below relies
  // on.
  EXPECT_EQ(highlighted(kList, 1), "30");
  EXPECT_EQ(highlighted(kList, 2), "MARÍA"_t);  // blank surnames keep their blanks
  // The stored status is the first three letters of the radio's caption, and shows again.
  ASSERT_TRUE(drv_->press(kList, "Change"));
  ASSERT_TRUE(window(kChanging)) << drv_->error();
  // Counted within the status group, Normal is 1 and Baja 2; the two radios listed before them are
  // not part of it.
  EXPECT_EQ(control(kChanging, "EMP:STATUS")->number, 2);
  ASSERT_TRUE(drv_->press(kChanging, "Cancel"));
  ASSERT_TRUE(drv_->waitGone(kChanging));
  ASSERT_TRUE(drv_->press(kList, "Close"));
  ASSERT_TRUE(drv_->waitEnd());
  EXPECT_EQ(employees(), (Strings{"3|ANA|Nor|0", "7||Nor|0", "12|JUAN|Nor|0", "20|" + k40 + "|Nor|0",
                                  "30|MARÍA|Baj|1"_t}));
}

// The punches tab lists the employee's own punches only; a change of the number carries them.
TEST_F(Empleados, FormListsTheEmployeesPunchesAndANewNumberCarriesThem) {
  // The punches must be in the file before the form opens, since its lists are filled from there.
  seedPunches();
  start(BROWSEEMPLEADO);
  ASSERT_TRUE(window(kList)) << drv_->error();
  // Rows are chosen from 1, so the third of 3, 7, 12, 20 is employee 12.
  ASSERT_TRUE(drv_->chooseRow(kList, "List", 3));  // 12
  ASSERT_TRUE(drv_->key(kList, "List", MouseLeft2));
  ASSERT_TRUE(window(kChanging)) << drv_->error();
  EXPECT_EQ(headers(kChanging, "List:CINOUT"),
            (Strings{"EMP", "Fecha", "Horario", "Status", "NStatus", "Excepcion", "Operacion"}));
  // Column 6, counted from 0, is the operation; the OTRA of employee 13 must be missing.
  EXPECT_EQ(column(kChanging, 6, "List:CINOUT"), (Strings{"ALTA", "BAJA"}));
  EXPECT_TRUE(column(kChanging, 0, "List:RESUMEN").empty());
  EXPECT_EQ(popup(kChanging, "List:CINOUT"), "&Insert|&Change|&Delete");
  // The punch form is called on the list's thread with the employee's number primed.
  ASSERT_TRUE(drv_->chooseItem(kChanging, "CurrentTab", "CINOUT"));
  ASSERT_TRUE(drv_->press(kChanging, "Insert:CINOUT")) << drv_->error();
  ASSERT_TRUE(drv_->waitWindow("Adding a CINOUT Record")) << drv_->error();
  EXPECT_EQ(tq::CLIP(text("Adding a CINOUT Record", "CIO:EMP")), "12");
  // Cancelled, so no punch is added; the final count of three depends on it.
  ASSERT_TRUE(drv_->press("Adding a CINOUT Record", "Cancel")) << drv_->error();
  ASSERT_TRUE(window(kChanging));

  // Typing another number rebuilds the lists at the next refresh.
  ASSERT_TRUE(drv_->chooseItem(kChanging, "CurrentTab", "General"));
  // No employee has number 13 but one punch does, so the rebuilt list must show exactly that one.
  ASSERT_TRUE(drv_->type(kChanging, "EMP:EMP", "13"));
  ASSERT_TRUE(drv_->chooseItem(kChanging, "CurrentTab", "CINOUT"));
  ASSERT_TRUE(drv_->idle());
  EXPECT_EQ(column(kChanging, 6, "List:CINOUT"), (Strings{"OTRA"}));
  ASSERT_TRUE(drv_->chooseItem(kChanging, "CurrentTab", "General"));
  // Saved as 15 and not 13, so that the carried punches can be told from the one that was under 13
  // all along.
  ASSERT_TRUE(drv_->type(kChanging, "EMP:EMP", "15"));
  ASSERT_TRUE(drv_->press(kChanging, "OK"));
  ASSERT_TRUE(drv_->waitGone(kChanging));
  ASSERT_TRUE(window(kList));
  EXPECT_EQ(highlighted(kList, 1), "15");
  ASSERT_TRUE(drv_->press(kList, "Close"));
  ASSERT_TRUE(drv_->waitEnd());
  // Both punches of 12 now carry 15, and the intermediate 13 left no trace on them.
  EXPECT_EQ(punches(), (Strings{"13|OTRA", "15|ALTA", "15|BAJA"}));
  EXPECT_EQ(employees().at(2), "15|JUAN|Nor|0");
}

TEST_F(Empleados, DeleteTakesTheEmployeesPunchesWithIt) {
  seedPunches();
  start(BROWSEEMPLEADO);
  ASSERT_TRUE(window(kList)) << drv_->error();
  ASSERT_TRUE(drv_->chooseRow(kList, "List", 3));
  ASSERT_TRUE(drv_->press(kList, "Delete"));
  box("Confirm Delete", "", "OK");
  ASSERT_TRUE(window(kList));
  // Employee 12 is gone from the list as soon as the box is answered, without reopening it.
  EXPECT_EQ(column(kList, 1), (Strings{"3", "7", "20"}));
  ASSERT_TRUE(drv_->press(kList, "Close"));
  ASSERT_TRUE(drv_->waitEnd());
  // Only the punches of the deleted number go; the one of 13 stays.
  EXPECT_EQ(punches(), (Strings{"13|OTRA"}));
}

TEST_F(Empleados, SueldosRunsTheSalaryReportOnTheListsThread) {
  start(BROWSEEMPLEADO);
  auto list = window(kList);
  ASSERT_TRUE(list) << drv_->error();
  ASSERT_TRUE(drv_->press(kList, "Sueldos"));
  auto preview = window("Report Preview");
  ASSERT_TRUE(preview) << drv_->error() << drv_->listing();
  // Equal threads show that the report is called from the list and not started beside it, so the
  // list waits until the preview is closed.
  EXPECT_EQ(preview->thread, list->thread);
  ASSERT_TRUE(drv_->press("Report Preview", "E&xit"));
  ASSERT_TRUE(drv_->waitGone("Report Preview"));
  ASSERT_TRUE(window(kList));
  EXPECT_EQ(column(kList, 1), (Strings{"3", "7", "12", "20"}));
  ASSERT_TRUE(drv_->press(kList, "Close"));
  ASSERT_TRUE(drv_->waitEnd());
}

// A child form may read other employees into the thread's buffer (the day form's employee check
// and its lookup do); the employee form still writes only what its own fields say.
TEST_F(Empleados, ADayMovedToAnotherEmployeeFromTheFormMovesThatDayAloneAndKeepsTheFormsEdit) {
  seedPunches();
  // Three days, all of employee 12 and on different dates, so the one that moves can be recognised
  // by its date.
  seed(files::RESUMEN, [](int i) {
    if (i >= 3) return false;
    RES = RESUMEN_RECORD{};
    RES.EMP = 12;
    RES.FECHA = 81000 + i;
    RES.DEPTO = "VENTAS";
    return true;
  });
  auto days = [this] {
    return contents(files::RESUMEN, RES_KEYEMP,
                    [] { return std::to_string(Dec(RES.EMP).toInt()) + "|" + std::to_string(RES.FECHA); });
  };
  // Every field of every employee (a blank text however it is stored).
  auto everyField = [this] {
    return contents(files::EMPLEADO, EMP_KEYEMP, [] { return fieldsText(); });
  };
  // The baseline is taken before any window opens; the comparison at the end is against these
  // texts.
  const Strings employeesBefore = everyField();
  const char* const kDay = "Changing a RESUMEN Record";

  start(BROWSEEMPLEADO);
  ASSERT_TRUE(window(kList)) << drv_->error();
  ASSERT_TRUE(drv_->chooseRow(kList, "List", 3));  // 12
  ASSERT_TRUE(drv_->key(kList, "List", MouseLeft2));
  ASSERT_TRUE(window(kChanging)) << drv_->error();
  // An edit not saved yet.
  ASSERT_TRUE(drv_->type(kChanging, "EMP:NOMBRE_CORTO", "JUANITO"));
  ASSERT_TRUE(drv_->chooseItem(kChanging, "CurrentTab", "RESUMEN"));
  ASSERT_TRUE(drv_->idle());
  ASSERT_EQ(column(kChanging, 1, "List:RESUMEN").size(), 3u);
  // The second day, dated 81001, is the one to be moved.
  ASSERT_TRUE(drv_->chooseRow(kChanging, "List:RESUMEN", 2));
  ASSERT_TRUE(drv_->press(kChanging, "Change:RESUMEN")) << drv_->error();
  ASSERT_TRUE(window(kDay)) << drv_->error();
  // A number nobody has opens the lookup, which is closed with employee 20 highlighted.
  ASSERT_TRUE(drv_->type(kDay, "RES:EMP", "99"));
  ASSERT_TRUE(window(kLookup)) << drv_->error();
  // Row 4 by number is employee 20, so the lookup closes on someone who is neither the form's
  // employee nor the day's new one.
  ASSERT_TRUE(drv_->chooseRow(kLookup, "List", 4));
  ASSERT_TRUE(drv_->press(kLookup, "Close"));
  ASSERT_TRUE(drv_->waitGone(kLookup));
  // Number 7 exists, so this time the day form accepts it without a lookup.
  ASSERT_TRUE(drv_->type(kDay, "RES:EMP", "7"));
  ASSERT_TRUE(drv_->press(kDay, "OK"));
  ASSERT_TRUE(drv_->waitGone(kDay)) << drv_->dump();
  ASSERT_TRUE(window(kChanging));
  // The form must still show employee 12 and the unsaved short name, although 20 and 7 were looked
  // at in between.
  EXPECT_EQ(text(kChanging, "EMP:EMP"), "12");
  EXPECT_EQ(text(kChanging, "EMP:NOMBRES"), "JUAN");
  EXPECT_EQ(text(kChanging, "EMP:NOMBRE_CORTO"), "JUANITO");
  EXPECT_EQ(column(kChanging, 1, "List:RESUMEN").size(), 2u);
  ASSERT_TRUE(drv_->press(kChanging, "OK"));
  ASSERT_TRUE(drv_->waitGone(kChanging)) << drv_->dump();
  ASSERT_TRUE(drv_->press(kList, "Close"));
  ASSERT_TRUE(drv_->waitEnd());

  // Sorted by employee, so the moved day comes first under 7 and the other two keep their number.
  EXPECT_EQ(days(), (Strings{"7|81001", "12|81000", "12|81002"}));
  EXPECT_EQ(punches(), (Strings{"12|ALTA", "12|BAJA", "13|OTRA"}));
  const Strings employeesAfter = everyField();
  // An assertion and not an expectation, because the loop below indexes both vectors with the same
  // counter.
  ASSERT_EQ(employeesAfter.size(), employeesBefore.size());
  // Employee 12 (the third by number) took the short name typed on its form, nothing else.
  for (std::size_t i = 0; i < employeesBefore.size(); ++i) {
    std::string want = employeesBefore[i];
    // The searched text is 18 characters long (12 + 1 + 4 + 1), hence the count. Were it absent,
    // replace() would throw std::out_of_range and the test would fail.
    if (i == 2) want.replace(want.find("NOMBRE_CORTO=JUAN|"), 18, "NOMBRE_CORTO=JUANITO|");
    EXPECT_EQ(employeesAfter[i], want) << "employee " << i + 1;
  }
}

TEST_F(Empleados, TheFormRefusesEmployeeNumberZero) {
  start(BROWSEEMPLEADO);
  ASSERT_TRUE(window(kList)) << drv_->error();
  ASSERT_TRUE(drv_->key(kList, "List", InsertKey));
  ASSERT_TRUE(window(kAdding)) << drv_->error();
  // The number is left untouched, so the cleared record's 0 is what reaches the check on OK.
  ASSERT_TRUE(drv_->type(kAdding, "EMP:NOMBRES", "CERO"));
  ASSERT_TRUE(drv_->press(kAdding, "OK"));
  box("EMPLEADO", "no puede ser 0", "OK");
  ASSERT_TRUE(window(kAdding));
  EXPECT_EQ(text(kAdding, "EMP:NOMBRES"), "CERO");
  ASSERT_TRUE(drv_->press(kAdding, "Cancel"));
  ASSERT_TRUE(drv_->waitGone(kAdding));
  ASSERT_TRUE(drv_->press(kList, "Close"));
  ASSERT_TRUE(drv_->waitEnd());
  // Neither the refused OK nor the Cancel may leave a record behind.
  EXPECT_EQ(employees().size(), 4u);
}

// ---- the lookup -------------------------------------------------------------------------------

struct Chosen {
  std::atomic<LONG> response{-1};
  std::atomic<long> emp{-1};
};

TEST_F(Empleados, LookupLeavesTheChosenEmployeeInTheCallersBuffer) {
  Chosen out;
  start(
      [] {
        // Clears the buffer first, so that a number found there afterwards can only have come from
        // the lookup.
        EMP = EMPLEADO_RECORD{};
        // The request has to be set before the call and on the same thread; without it the lookup
        // offers no Select.
        GlobalRequest = SelectRecord;
        SELECTEMPLEADO();
      },
      [&out] {
        // Runs on the lookup's thread right after it returns, where the caller's buffer can be
        // read.
        out.emp = static_cast<long>(Dec(EMP.EMP).toInt());
        out.response = GlobalResponse;
      });
  ASSERT_TRUE(window(kLookup)) << drv_->error();
  EXPECT_EQ(headers(kLookup),
            (Strings{"Empresa", "Empleado", "Nombre", "Sexo", "Fec Alta", "Status", "EMail", "enviar correo"}));
  EXPECT_EQ(texts(kLookup, ControlKind::Tab), (Strings{"Por Empleado", "PorEmpresa", "Por Nombre", "Por Depto"}));
  // The last row is employee 20: 60 - 40 - 1 leaves 19 Ps.
  EXPECT_EQ(raw(kLookup, 2).back(), k40 + " " + std::string(19, 'P'));  // cut at 60
  EXPECT_FALSE(control(kLookup, "Select")->hidden);
  EXPECT_EQ(popup(kLookup), "&Select");
  // Typed keys: a company number on "PorEmpresa", a department's letter on "Por Depto".
  ASSERT_TRUE(drv_->chooseItem(kLookup, "CurrentTab", "PorEmpresa"));
  ASSERT_TRUE(drv_->key(kLookup, "List", '2'));
  ASSERT_TRUE(drv_->idle());
  EXPECT_EQ(highlighted(kLookup, 1), "20");
  ASSERT_TRUE(drv_->chooseItem(kLookup, "CurrentTab", "Por Depto"));
  ASSERT_TRUE(drv_->key(kLookup, "List", 'p'));
  ASSERT_TRUE(drv_->idle());
  // Both 3 and 7 are in PLANTA; the locator is expected to stop on 7, not on the lower number.
  EXPECT_EQ(highlighted(kLookup, 1), "7");
  ASSERT_TRUE(drv_->key(kLookup, "List", DeleteKey));  // no other key acts
  // The double click selects the highlighted row and closes the lookup, which ends the thread.
  ASSERT_TRUE(drv_->key(kLookup, "List", MouseLeft2));
  ASSERT_TRUE(drv_->waitEnd());
  EXPECT_EQ(out.response, RequestCompleted);
  EXPECT_EQ(out.emp, 7);
  EXPECT_EQ(employees().size(), 4u);
}

TEST_F(Empleados, LookupWithoutASelectRequestOffersNoSelect) {
  Chosen out;
  // No request is set here, in contrast to the test above, so closing can only give a cancelled
  // response.
  start([] { SELECTEMPLEADO(); }, [&out] { out.response = GlobalResponse; });
  ASSERT_TRUE(window(kLookup)) << drv_->error();
  EXPECT_TRUE(control(kLookup, "Select")->hidden);
  EXPECT_EQ(popup(kLookup), "~&Select");
  ASSERT_TRUE(drv_->press(kLookup, "Close"));
  ASSERT_TRUE(drv_->waitEnd());
  EXPECT_EQ(out.response, RequestCancelled);
}

}  // namespace
}  // namespace tq::catalogtest
