// The company list and form over the sealed company file.
#include "catalog/catalog.h"
#include "catalog_support.h"

namespace tq::catalogtest {
namespace {

// Drives the company list and its form through the headless driver, then reads the company file
// back from the test's own thread. A test starts the list procedure on another thread, waits for a
// window by its caption, presses or types, and compares what the window shows. The waits between
// steps matter, because the screen runs beside the test. Stored records are compared after the
// list is closed and waitEnd has returned.
const char* const kList = "Lista de Datos Generales de Empresa";
const char* const kAdding = "Adding a GENERALES Record";
const char* const kChanging = "Changing a GENERALES Record";

class GeneralesScreens : public CatalogScreen {
 protected:
  void SetUp() override {
    CatalogScreen::SetUp();
    // Record order, not key order: company 5 was stored before company 2.
    seed(files::GENERALES, [](int i) {
      // seed adds a record after each true, so i = 0 and 1 give companies 5 and 2, and i = 2 ends
      // the loop with nothing added.
      if (i >= 2) return false;
      // Starting from an empty record keeps fields not set below, such as RESPONSABLE, from
      // carrying over between records.
      GEN = GENERALES_RECORD{};
      GEN.EMPRESA = static_cast<SHORT>(i == 0 ? 5 : 2);
      GEN.RFC = i == 0 ? "TNO010101AB1" : "TSU020202CD2";
      GEN.RAZONSOCIAL = i == 0 ? "TORNILLOS DEL NORTE SA" : "TUERCAS DEL SUR SA";
      GEN.TIPODENOMINA = "SEMANAL";
      GEN.REGISTROPATRONAL = "A1234567890";
      GEN.CIUDAD = "MONTERREY";
      GEN.FECINI = 81000;
      GEN.FECFIN = 81014;
      return true;
    });
  }
  // Walks the file by company number, so the lines come out in key order whatever order the
  // records were added in.
  Strings stored() {
    return contents(files::GENERALES, GEN_KEYEMPRESA, [] {
      return std::to_string(GEN.EMPRESA) + "|" + GEN.RAZONSOCIAL.clip() + "|" + GEN.TIPODENOMINA.clip() + "|" +
             GEN.RFC.clip() + "|" + GEN.CIUDAD.clip() + "|" + GEN.RESPONSABLE.clip();
    });
  }
};

TEST_F(GeneralesScreens, ListInRecordOrderWithoutSelect) {
  start(BROWSEGENERALES);
  ASSERT_TRUE(window(kList)) << drv_->error();
  EXPECT_EQ(headers(kList), (Strings{"Empresa", "RFC", "Razon Social", "Tipode Nomina", "Registro Patronal",
                                     "Fec Ini", "Fec Fin"}));
  EXPECT_EQ(texts(kList, ControlKind::Tab), (Strings{"Empresas"}));
  EXPECT_EQ(texts(kList, ControlKind::Button), (Strings{"&Insert", "&Cambiar", "&Delete", "Close", "Help"}));
  EXPECT_EQ(column(kList, 0), (Strings{"5", "2"}));
  EXPECT_EQ(column(kList, 2), (Strings{"TORNILLOS DEL NORTE SA", "TUERCAS DEL SUR SA"}));
  // Checks that a start date is shown, without fixing its display format.
  EXPECT_FALSE(column(kList, 5).front().empty());
  EXPECT_EQ(popup(kList), "&Insert|&Cambiar|&Delete");
  // No locator: a typed digit moves nothing.
  ASSERT_TRUE(drv_->key(kList, "List", '2'));
  ASSERT_TRUE(drv_->idle());
  // highlighted gives "" when no row is selected, so this also proves that the first row has the
  // highlight.
  EXPECT_EQ(highlighted(kList, 0), "5");
  ASSERT_TRUE(drv_->press(kList, "Close"));
  ASSERT_TRUE(drv_->waitEnd());
}

TEST_F(GeneralesScreens, InsertStartsClearedRefusesARepeatedNumberAndStoresThePayrollType) {
  start(BROWSEGENERALES);
  ASSERT_TRUE(window(kList)) << drv_->error();
  ASSERT_TRUE(drv_->press(kList, "Insert"));
  ASSERT_TRUE(window(kAdding)) << drv_->error();
  EXPECT_EQ(texts(kAdding, ControlKind::Radio), (Strings{"SEMANAL", "QUINCENAL", "CATORCENAL", "MENSUAL"}));
  EXPECT_EQ(text(kAdding, "GEN:EMPRESA"), "0");
  EXPECT_EQ(text(kAdding, "GEN:RAZONSOCIAL"), "");
  // The radio number counts from 1, so 0 means that no payroll type is chosen yet.
  EXPECT_EQ(control(kAdding, "GEN:TIPODENOMINA")->number, 0);
  ASSERT_TRUE(drv_->type(kAdding, "GEN:EMPRESA", "5"));
  ASSERT_TRUE(drv_->type(kAdding, "GEN:RAZONSOCIAL", "CLAVOS SA"));
  ASSERT_TRUE(drv_->chooseItem(kAdding, "GEN:TIPODENOMINA", "CATORCENAL"));
  ASSERT_TRUE(drv_->press(kAdding, "OK"));
  box("Duplicate Key Error", "Adding this record creates a duplicate entry for the key:GEN:KeyEmpresa", "OK");
  // The refused form stays open with its entries, so a new number is enough to save the same
  // record.
  EXPECT_EQ(text(kAdding, "GEN:RAZONSOCIAL"), "CLAVOS SA");
  ASSERT_TRUE(drv_->type(kAdding, "GEN:EMPRESA", "7"));
  ASSERT_TRUE(drv_->type(kAdding, "GEN:RESPONSABLE", "Ana Ruiz"));
  ASSERT_TRUE(drv_->press(kAdding, "OK"));
  ASSERT_TRUE(drv_->waitGone(kAdding));
  ASSERT_TRUE(window(kList));
  EXPECT_EQ(highlighted(kList, 0), "7");  // located by its record position
  EXPECT_EQ(highlighted(kList, 5), "");   // no period dates until the attendance run
  ASSERT_TRUE(drv_->press(kList, "Close"));
  ASSERT_TRUE(drv_->waitEnd());
  // Key order puts 2 before 5, unlike the list. Company 7 has neither RFC nor city, hence the
  // three bars in a row before "Ana Ruiz".
  EXPECT_EQ(stored(), (Strings{"2|TUERCAS DEL SUR SA|SEMANAL|TSU020202CD2|MONTERREY|",
                               "5|TORNILLOS DEL NORTE SA|SEMANAL|TNO010101AB1|MONTERREY|",
                               "7|CLAVOS SA|CATORCENAL|||Ana Ruiz"}));
}

// Ditto on the eight fields it serves and not on the four others; the window opens where it was
// designed every time.
TEST_F(GeneralesScreens, DittoFieldsAndTheDesignedPositionEveryTime) {
  start(BROWSEGENERALES);
  ASSERT_TRUE(window(kList)) << drv_->error();
  ASSERT_TRUE(drv_->press(kList, "Change"));
  auto w = window(kChanging);
  ASSERT_TRUE(w) << drv_->error();
  // Copied now, because w is later replaced by the insert form, which is compared with this
  // position.
  const Rect designed = w->state.at;
  Input mv;
  mv.window = w->handle;
  mv.event = Event::Moved;
  mv.x = designed.x + 40;
  mv.y = designed.y + 30;
  // Moves the open form by 40 and 30, as a user dragging it would. If the position were
  // remembered, the insert form below would open there.
  ASSERT_TRUE(deliver(mv));
  ASSERT_TRUE(drv_->type(kChanging, "GEN:CIUDAD", "SALTILLO"));
  ASSERT_TRUE(drv_->type(kChanging, "GEN:AUTORIZA", "Luis Paz"));
  // Saving makes company 5 the source for ditto, with an AUTORIZA value that the seed did not give
  // it.
  ASSERT_TRUE(drv_->press(kChanging, "OK"));
  ASSERT_TRUE(drv_->waitGone(kChanging));

  ASSERT_TRUE(drv_->press(kList, "Insert"));
  w = window(kAdding);
  ASSERT_TRUE(w) << drv_->error();
  EXPECT_EQ(w->state.at.x, designed.x);
  EXPECT_EQ(w->state.at.y, designed.y);
  // Four of these fields take ditto and two do not. The key is sent to all six, so the empty ones
  // below are a result and not an omission.
  for (const char* f : {"GEN:EMPRESA", "GEN:RAZONSOCIAL", "GEN:TIPODENOMINA", "GEN:AUTORIZA", "GEN:RFC", "GEN:CIUDAD"})
    ASSERT_TRUE(drv_->key(kAdding, f, CtrlQuote)) << f;
  ASSERT_TRUE(drv_->idle());
  EXPECT_EQ(text(kAdding, "GEN:EMPRESA"), "5");
  EXPECT_EQ(text(kAdding, "GEN:RAZONSOCIAL"), "TORNILLOS DEL NORTE SA");
  // Item 1 is "SEMANAL", the payroll type of company 5.
  EXPECT_EQ(control(kAdding, "GEN:TIPODENOMINA")->number, 1);
  EXPECT_EQ(text(kAdding, "GEN:AUTORIZA"), "Luis Paz");
  // Company 5 does have an RFC and a city, so empty text here shows that ditto leaves these two
  // fields alone.
  EXPECT_EQ(text(kAdding, "GEN:RFC"), "");
  EXPECT_EQ(text(kAdding, "GEN:CIUDAD"), "");
  // Cancelling adds no record, which leaves exactly two for the delete loop.
  ASSERT_TRUE(drv_->press(kAdding, "Cancel"));
  ASSERT_TRUE(drv_->waitGone(kAdding));

  // Deleting every record.
  for (int i = 0; i < 2; ++i) {
    // No row is selected by hand: after the first delete the highlight must be on the remaining
    // record for the second to work.
    ASSERT_TRUE(drv_->key(kList, "List", DeleteKey));
    box("Confirm Delete", "", "OK");
  }
  ASSERT_TRUE(window(kList));
  EXPECT_TRUE(column(kList, 0).empty());
  // The control is found by its name "Change", not by its text "&Cambiar".
  EXPECT_TRUE(control(kList, "Change")->disabled);
  ASSERT_TRUE(drv_->press(kList, "Close"));
  ASSERT_TRUE(drv_->waitEnd());
  EXPECT_TRUE(stored().empty());
}

}  // namespace
}  // namespace tq::catalogtest
