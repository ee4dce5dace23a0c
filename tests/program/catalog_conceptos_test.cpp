// The payroll concepts and the per-company parameters: their lists and forms.
#include "catalog/catalog.h"
#include "catalog_support.h"

#include <sqlite3.h>

#include <fstream>

#include "runtime/core/literal.h"

namespace tq::catalogtest {
namespace {

// Captions by which the driver calls below name their windows. The form changes its caption with
// the request, so adding and changing are told apart by these strings alone.
const char* const kConceptList = "Browse the PAQCONCEPTOS File";
const char* const kConceptAdding = "Adding a PAQCONCEPTOS Record";
const char* const kConceptChanging = "Changing a PAQCONCEPTOS Record";

// One row to seed. It holds bare pointers, and seedConcepts copies the pointers and not the
// characters, so rows should be built from string literals or text that outlives the seeding.
// Status and concept are not here because seedConcepts fills them in itself.
struct Concept {
  const char* clave;
  const char* descripcion;
  const char* naturaleza;
};

class Conceptos : public CatalogScreen {
 protected:
  // The closure follows the seeding protocol used throughout these tests: called with a row index,
  // it fills the global record PQC and returns true, or returns false once the rows run out. With
  // an empty vector it returns false at index 0, so no record is written.
  void seedConcepts(std::vector<Concept> rows) {
    seed(files::CONCEPTOS, [rows](int i) {
      if (i >= static_cast<int>(rows.size())) return false;
      // PQC is one global buffer shared by all rows, so it is reset first. Otherwise a field not
      // assigned below would carry over from the row before.
      PQC = CONCEPTOS_RECORD{};
      PQC.CLAVE = rows[static_cast<std::size_t>(i)].clave;
      PQC.DESCRIPCION = rows[static_cast<std::size_t>(i)].descripcion;
      PQC.NATURALEZA = rows[static_cast<std::size_t>(i)].naturaleza;
      // "1" is what a ticked status box stores; the insert test below gets "0" after unticking it.
      PQC.STATUS = "1";
      // The number comes from the seeding position, not from the key order. With VAC seeded before
      // EXT, VAC gets P00 and EXT gets P01, so a list sorted by clave shows P01 first.
      PQC.CONCEPTO = "P0" + std::to_string(i);
      return true;
    });
  }
  // Reads the file back in clave order, one string per record with its five fields joined by bars,
  // for example "VAC|Vacaciones|Dias|1|P00". clip drops the trailing blanks of the fixed-length
  // fields so that plain literals compare equal.
  Strings stored() {
    return contents(files::CONCEPTOS, PQC_KEYCLAVE, [] {
      return PQC.CLAVE.clip() + "|" + PQC.DESCRIPCION.clip() + "|" + PQC.NATURALEZA.clip() + "|" +
             PQC.STATUS.clip() + "|" + PQC.CONCEPTO.clip();
    });
  }
};

TEST_F(Conceptos, ListDeclaresItsColumnsTabsAndButtons) {
  seedConcepts({{"VAC", "Vacaciones", "Dias"}, {"EXT", "Horas extra", "Horas"}});
  start(BROWSECONCEPTOS);
  ASSERT_TRUE(window(kConceptList)) << drv_->error();
  EXPECT_EQ(headers(kConceptList),
            (Strings{"Clave", "Descripción"_t, "Naturaleza", "Concepto", "Status"}));
  EXPECT_EQ(texts(kConceptList, ControlKind::Tab), (Strings{"Por Clave", "Por Descripcion", "Por Naturaleza"}));
  EXPECT_EQ(texts(kConceptList, ControlKind::Button),
            (Strings{"&Select", "&Insert", "&Change", "&Delete", "Close", "Help"}));
  EXPECT_EQ(column(kConceptList, 0), (Strings{"EXT", "VAC"}));
  EXPECT_EQ(column(kConceptList, 3), (Strings{"P01", "P00"}));
  EXPECT_TRUE(control(kConceptList, "Select")->hidden);
  EXPECT_EQ(popup(kConceptList), "&Insert|&Change|&Delete|-|~&Select");
  ASSERT_TRUE(drv_->press(kConceptList, "Close"));
  ASSERT_TRUE(drv_->waitEnd());
}

// A list opens its file through the shared open step: damaged keys bring its warning and the
// offer to rebuild them, and the list then opens on every record.
TEST_F(Conceptos, DamagedKeysOfTheListsFileAreOfferedForRebuilding) {
  seed(files::CONCEPTOS, [](int i) {
    if (i >= 3000) return false;
    PQC = CONCEPTOS_RECORD{};
    PQC.CLAVE = std::to_string(i);
    PQC.DESCRIPCION = "concepto " + std::to_string(i);
    return true;
  });
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(files::CONCEPTOS.path().c_str(), &db), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_master WHERE name='KEYDESCRIPCION'", -1, &st, nullptr);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  long root = sqlite3_column_int(st, 0);
  sqlite3_finalize(st);
  sqlite3_close(db);
  {
    std::fstream fs(files::CONCEPTOS.path(), std::ios::in | std::ios::out | std::ios::binary);
    fs.seekp((root - 1) * 4096);
    fs << std::string(4096, '\x7F');
  }
  start(BROWSECONCEPTOS);
  box("Invalid Key", "CONCEPTOS key file is invalid.  Do you want to rebuild the key?", "Yes");
  ASSERT_TRUE(window(kConceptList)) << drv_->error();
  ASSERT_TRUE(drv_->press(kConceptList, "Close"));
  ASSERT_TRUE(drv_->waitEnd());
  EXPECT_EQ(stored().size(), 3000u);
}

// Insert primes the nature and the status; a repeated key is refused with its key name; change
// and delete go through the form.
TEST_F(Conceptos, InsertChangeAndDeleteThroughTheForm) {
  seedConcepts({{"VAC", "Vacaciones", "Dias"}});
  start(BROWSECONCEPTOS);
  ASSERT_TRUE(window(kConceptList)) << drv_->error();
  ASSERT_TRUE(drv_->press(kConceptList, "Insert"));
  ASSERT_TRUE(window(kConceptAdding)) << drv_->error();
  EXPECT_EQ(control(kConceptAdding, "PQC:NATURALEZA")->number, 1);  // "Dias"
  EXPECT_EQ(control(kConceptAdding, "PQC:STATUS")->number, 1);      // ticked
  EXPECT_EQ(texts(kConceptAdding, ControlKind::Radio), (Strings{"Dias", "Horas"}));
  EXPECT_EQ(texts(kConceptAdding, ControlKind::Prompt), (Strings{"&Clave:", "&Descripción:"_t, "Concepto:"}));
  ASSERT_TRUE(drv_->type(kConceptAdding, "PQC:CLAVE", "vac"));
  ASSERT_TRUE(drv_->press(kConceptAdding, "OK"));
  box("Duplicate Key Error", "Adding this record creates a duplicate entry for the key:PQC:KeyCLAVE", "OK");
  ASSERT_TRUE(drv_->type(kConceptAdding, "PQC:CLAVE", "EXT"));
  ASSERT_TRUE(drv_->type(kConceptAdding, "PQC:DESCRIPCION", "Horas extra"));
  ASSERT_TRUE(drv_->chooseItem(kConceptAdding, "PQC:NATURALEZA", "Horas"));
  ASSERT_TRUE(drv_->check(kConceptAdding, "PQC:STATUS", false));
  ASSERT_TRUE(drv_->type(kConceptAdding, "PQC:CONCEPTO", "P10"));
  ASSERT_TRUE(drv_->press(kConceptAdding, "OK"));
  ASSERT_TRUE(drv_->waitGone(kConceptAdding));
  ASSERT_TRUE(window(kConceptList));
  EXPECT_EQ(highlighted(kConceptList, 0), "EXT");
  EXPECT_EQ(stored(), (Strings{"EXT|Horas extra|Horas|0|P10", "VAC|Vacaciones|Dias|1|P00"}));

  ASSERT_TRUE(drv_->chooseRow(kConceptList, "List", 2));
  ASSERT_TRUE(drv_->press(kConceptList, "Change"));
  ASSERT_TRUE(window(kConceptChanging)) << drv_->error();
  EXPECT_EQ(text(kConceptChanging, "PQC:CLAVE"), "VAC");
  ASSERT_TRUE(drv_->type(kConceptChanging, "PQC:DESCRIPCION", "Vacaciones pagadas"));
  ASSERT_TRUE(drv_->press(kConceptChanging, "OK"));
  ASSERT_TRUE(drv_->waitGone(kConceptChanging));
  ASSERT_TRUE(window(kConceptList));
  EXPECT_EQ(highlighted(kConceptList, 1), "Vacaciones pagadas");

  ASSERT_TRUE(drv_->chooseRow(kConceptList, "List", 1));
  ASSERT_TRUE(drv_->press(kConceptList, "Delete"));
  box("Confirm Delete", "", "OK");
  ASSERT_TRUE(window(kConceptList));
  EXPECT_EQ(column(kConceptList, 0), (Strings{"VAC"}));
  ASSERT_TRUE(drv_->press(kConceptList, "Close"));
  ASSERT_TRUE(drv_->waitEnd());
  EXPECT_EQ(stored(), (Strings{"VAC|Vacaciones pagadas|Dias|1|P00"}));
}

// The ditto key reaches all five fields from the last completion.
TEST_F(Conceptos, DittoPutsBackEveryFieldOfTheLastSave) {
  // An empty file, so that whatever the ditto key brings back can only come from the record saved
  // in this test.
  seedConcepts({});
  start(BROWSECONCEPTOS);
  ASSERT_TRUE(window(kConceptList)) << drv_->error();
  ASSERT_TRUE(drv_->key(kConceptList, "List", InsertKey));
  ASSERT_TRUE(window(kConceptAdding)) << drv_->error();
  ASSERT_TRUE(drv_->type(kConceptAdding, "PQC:CLAVE", "A1"));
  ASSERT_TRUE(drv_->type(kConceptAdding, "PQC:DESCRIPCION", "Prima"));
  // Horas and the unticked status both differ from what Insert primes (Dias, ticked). Had the
  // primed values been kept, the checks at the end would pass even if the ditto key did nothing.
  ASSERT_TRUE(drv_->chooseItem(kConceptAdding, "PQC:NATURALEZA", "Horas"));
  ASSERT_TRUE(drv_->check(kConceptAdding, "PQC:STATUS", false));
  ASSERT_TRUE(drv_->type(kConceptAdding, "PQC:CONCEPTO", "X9"));
  ASSERT_TRUE(drv_->press(kConceptAdding, "OK"));
  ASSERT_TRUE(drv_->waitGone(kConceptAdding));
  ASSERT_TRUE(drv_->key(kConceptList, "List", InsertKey));
  ASSERT_TRUE(window(kConceptAdding)) << drv_->error();
  // The key works on one field at a time, so it is sent to each control in turn, the radio group
  // and the check box included.
  for (const char* f : {"PQC:CLAVE", "PQC:DESCRIPCION", "PQC:NATURALEZA", "PQC:STATUS", "PQC:CONCEPTO"})
    ASSERT_TRUE(drv_->key(kConceptAdding, f, CtrlQuote)) << f;
  ASSERT_TRUE(drv_->idle());
  EXPECT_EQ(text(kConceptAdding, "PQC:CLAVE"), "A1");
  EXPECT_EQ(text(kConceptAdding, "PQC:DESCRIPCION"), "Prima");
  // 2 is Horas and the 0 below is unticked, the saved values, where a newly opened form would show
  // 1 and 1.
  EXPECT_EQ(control(kConceptAdding, "PQC:NATURALEZA")->number, 2);
  EXPECT_EQ(control(kConceptAdding, "PQC:STATUS")->number, 0);
  EXPECT_EQ(text(kConceptAdding, "PQC:CONCEPTO"), "X9");
  // Cancelled because the form now repeats the saved record, A1 included, and completing it would
  // be refused as a duplicate.
  ASSERT_TRUE(drv_->press(kConceptAdding, "Cancel"));
  ASSERT_TRUE(drv_->press(kConceptList, "Close"));
  ASSERT_TRUE(drv_->waitEnd());
}

TEST_F(Conceptos, NatureTabOpensAtTheHighlightedConceptsNature) {
  // The natures alternate along the clave order. Sorted by nature the rows are A1 and C3 under
  // Dias, then B2 and D4 under Horas.
  seedConcepts({{"A1", "Uno", "Dias"}, {"B2", "Dos", "Horas"}, {"C3", "Tres", "Dias"}, {"D4", "Cuatro", "Horas"}});
  start(BROWSECONCEPTOS);
  ASSERT_TRUE(window(kConceptList)) << drv_->error();
  // The highlighted row matters because the tab change takes its nature as the starting point. D4
  // is used since it is not the first of the Horas rows, so landing on B2 shows that the position
  // is found by nature and not by record.
  ASSERT_TRUE(drv_->chooseRow(kConceptList, "List", 4));  // D4, Horas
  ASSERT_TRUE(drv_->chooseItem(kConceptList, "CurrentTab", "Por Naturaleza"));
  ASSERT_TRUE(drv_->idle());
  EXPECT_EQ(highlighted(kConceptList, 2), "Horas");
  EXPECT_EQ(highlighted(kConceptList, 0), "B2");  // the first concept of that nature
  // The step locator on the description tab.
  ASSERT_TRUE(drv_->chooseItem(kConceptList, "CurrentTab", "Por Descripcion"));
  // By description the order is Cuatro, Dos, Tres, Uno, so T has a single match, the third row.
  ASSERT_TRUE(drv_->key(kConceptList, "List", 'T'));
  ASSERT_TRUE(drv_->idle());
  EXPECT_EQ(highlighted(kConceptList, 1), "Tres");
  ASSERT_TRUE(drv_->press(kConceptList, "Close"));
  ASSERT_TRUE(drv_->waitEnd());
}

// ---- parameters -------------------------------------------------------------------------------

const char* const kParamList = "Actualiza PARAMETROS";
const char* const kParamAdding = "Adding a PARAMETROS Record";
const char* const kParamChanging = "Changing a PARAMETROS Record";

class Parametros : public CatalogScreen {
 protected:
  void SetUp() override {
    CatalogScreen::SetUp();
    seed(files::GENERALES, [](int i) {
      if (i >= 2) return false;
      GEN = GENERALES_RECORD{};
      GEN.EMPRESA = static_cast<SHORT>(i == 0 ? 1 : 3);
      GEN.RAZONSOCIAL = i == 0 ? "TORNILLOS DEL NORTE SA" : "TUERCAS DEL SUR SA";
      return true;
    });
    const std::vector<std::pair<int, const char*>> params{{1, "Dias Trabajo"}, {3, "Horas Jornada"}, {31, "Horas Trabajo"}, {40, "Dias Trabajo"}};
    seed(files::PARAMETROS, [params](int i) {
      if (i >= static_cast<int>(params.size())) return false;
      PAR = PARAMETROS_RECORD{};
      PAR.EMPRESA = params[static_cast<std::size_t>(i)].first;
      PAR.TRABAJADO = params[static_cast<std::size_t>(i)].second;
      return true;
    });
  }
};

TEST_F(Parametros, ListShowsEachCompanysNameAndBlankForAnUnknownNumber) {
  start(ACTUALIZAPARAMETROS);
  ASSERT_TRUE(window(kParamList)) << drv_->error();
  EXPECT_EQ(headers(kParamList), (Strings{"Empresa", "Razon Social", "Trabajado"}));
  EXPECT_EQ(texts(kParamList, ControlKind::Tab), (Strings{"Actualización de Parámetros"_t}));
  EXPECT_EQ(column(kParamList, 0), (Strings{"1", "3", "31", "40"}));
  EXPECT_EQ(column(kParamList, 1), (Strings{"TORNILLOS DEL NORTE SA", "TUERCAS DEL SUR SA", "", ""}));
  EXPECT_EQ(column(kParamList, 2), (Strings{"Dias Trabajo", "Horas Jornada", "Horas Trabajo", "Dias Trabajo"}));
  // The step locator on the company number: 3 locates 3, moves down to 31, and past the last
  // number beginning with 3 locates 3 again; 4 is located by value.
  const std::pair<char, const char*> steps[] = {{'3', "3"}, {'3', "31"}, {'3', "3"}, {'1', "1"}, {'4', "31"}};
  for (auto [typed, want] : steps) {
    ASSERT_TRUE(drv_->key(kParamList, "List", typed));
    ASSERT_TRUE(drv_->idle());
    EXPECT_EQ(highlighted(kParamList, 0), want) << typed;
  }
  ASSERT_TRUE(drv_->press(kParamList, "Close"));
  ASSERT_TRUE(drv_->waitEnd());
}

TEST_F(Parametros, FormShowsTheCompanyNameOnEveryRefresh) {
  start(ACTUALIZAPARAMETROS);
  ASSERT_TRUE(window(kParamList)) << drv_->error();
  ASSERT_TRUE(drv_->chooseRow(kParamList, "List", 3));  // company 31: no company record
  ASSERT_TRUE(drv_->press(kParamList, "Change"));
  ASSERT_TRUE(window(kParamChanging)) << drv_->error();
  EXPECT_EQ(text(kParamChanging, "GEN:RAZONSOCIAL"), "");
  // Horas Trabajo, the value seeded for company 31, is the second button of the group.
  EXPECT_EQ(control(kParamChanging, "PAR:TRABAJADO")->number, 2);
  EXPECT_EQ(texts(kParamChanging, ControlKind::Radio), (Strings{"Dias Trabajo", "Horas Trabajo", "Horas Jornada"}));
  // Typing a number does not by itself look the name up; the next refresh does.
  ASSERT_TRUE(drv_->type(kParamChanging, "PAR:EMPRESA", "3"));
  EXPECT_EQ(text(kParamChanging, "GEN:RAZONSOCIAL"), "");
  // Choosing the tab is used here only to cause an event on the form; the lookup of company 3 then
  // fills in the name that typing alone left blank.
  ASSERT_TRUE(drv_->chooseItem(kParamChanging, "CurrentTab", "General"));
  ASSERT_TRUE(drv_->idle());
  EXPECT_EQ(text(kParamChanging, "GEN:RAZONSOCIAL"), "TUERCAS DEL SUR SA");  // an event of the sheet
  // The typed 3 must not be saved: record 31 has to stay in place for the first refused insert
  // below.
  ASSERT_TRUE(drv_->press(kParamChanging, "Cancel"));
  ASSERT_TRUE(drv_->waitGone(kParamChanging));

  // Insert: a cleared record; a repeated company number names its key.
  ASSERT_TRUE(drv_->press(kParamList, "Insert"));
  ASSERT_TRUE(window(kParamAdding)) << drv_->error();
  // 0 means that no radio is chosen. Unlike the concept form, this one primes no value on insert.
  EXPECT_EQ(control(kParamAdding, "PAR:TRABAJADO")->number, 0);
  ASSERT_TRUE(drv_->type(kParamAdding, "PAR:EMPRESA", "31"));
  ASSERT_TRUE(drv_->press(kParamAdding, "OK"));
  box("Duplicate Key Error", "PAR:KeyEmpresa", "OK");
  // A second repeated number on the same form, to show that one refusal does not stop the key from
  // being checked again.
  ASSERT_TRUE(drv_->type(kParamAdding, "PAR:EMPRESA", "1"));
  ASSERT_TRUE(drv_->press(kParamAdding, "OK"));
  box("Duplicate Key Error", "PAR:KeyEmpresa", "OK");
  // 7 is free among the parameters 1, 3, 31 and 40. It has no company record either, and the
  // insert is still accepted.
  ASSERT_TRUE(drv_->type(kParamAdding, "PAR:EMPRESA", "7"));
  ASSERT_TRUE(drv_->chooseItem(kParamAdding, "PAR:TRABAJADO", "Horas Jornada"));
  ASSERT_TRUE(drv_->press(kParamAdding, "OK"));
  ASSERT_TRUE(drv_->waitGone(kParamAdding));
  ASSERT_TRUE(window(kParamList));
  EXPECT_EQ(highlighted(kParamList, 0), "7");
  EXPECT_EQ(highlighted(kParamList, 2), "Horas Jornada");

  // The name of an existing company shows when the form opens on it.
  ASSERT_TRUE(drv_->chooseRow(kParamList, "List", 1));
  ASSERT_TRUE(window(kParamList));
  // Puts the highlight on company 1 through the locator; CtrlEnter then opens the change form on
  // the highlighted row, with no button pressed.
  ASSERT_TRUE(drv_->key(kParamList, "List", '1'));
  ASSERT_TRUE(drv_->key(kParamList, "List", CtrlEnter));
  ASSERT_TRUE(window(kParamChanging)) << drv_->error();
  EXPECT_EQ(text(kParamChanging, "PAR:EMPRESA"), "1");
  EXPECT_EQ(text(kParamChanging, "GEN:RAZONSOCIAL"), "TORNILLOS DEL NORTE SA");
  ASSERT_TRUE(drv_->press(kParamChanging, "Cancel"));
  ASSERT_TRUE(drv_->press(kParamList, "Close"));
  ASSERT_TRUE(drv_->waitEnd());
}

}  // namespace
}  // namespace tq::catalogtest
