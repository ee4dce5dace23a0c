// The pre-payroll list with the employees' names, its correction form and the plain form.
#include "catalog_support.h"
#include "data/openfile.h"
#include "payroll/prenomina.h"
#include "runtime/ui/event.h"

namespace tq::catalogtest {
namespace {

// Drives the pre-payroll list, its correction form and the plain record form through a test
// driver, then reads PRENOM back to see what was stored. Before each test the fixture seeds one
// employee, 4, and two pre-payroll records, 4 and 9, so that one row has a name and totals while
// the other has neither. A test starts a procedure, finds its windows by title, works their
// controls by name, closes them and waits for the end. Where a test checks the stored records, it
// calls totals() after that wait.
const char* const kList = "Listado de la PRE-NOMINA";
const char* const kChanging = "Changing a RES Record";
const char* const kAdding = "Adding a RES Record";

class PrenominaScreens : public CatalogScreen {
 protected:
  void SetUp() override {
    CatalogScreen::SetUp();
    seed(files::EMPLEADO, [](int i) {
      if (i > 0) return false;
      EMP = EMPLEADO_RECORD{};
      EMP.EMP = 4;
      EMP.NOMBRES = "ANA";
      EMP.NOMAPELLIDOPATERNO = "ABREU";
      EMP.NOMAPELLIDOMATERNO = "SOLIS";
      return true;
    });
    seed(files::PRENOM, [](int i) {
      if (i > 1) return false;
      // Record 9 keeps these cleared values, because the block below fills only the first record.
      // Its zeros are what the list has to show as blanks.
      PRE = PRENOM_RECORD{};
      PRE.EMP = i == 0 ? 4 : 9;  // 9 has no employee
      if (i == 0) {
        PRE.TDIATRABAJO = 5;
        PRE.TTIEMPOTRABAJADOHRA = 8;
        PRE.TTIEMPOTRABAJADOMIN = 5;
        // Subscripts start at 1, so this is the second exception pair, seen in list columns 19 and
        // 20. The first pair stays empty for the correction test to fill.
        PRE.EXCEPCION[2] = "VAC";
        PRE.MONTO[2] = 3;
      }
      return true;
    });
  }
  // Walks PRENOM by its employee key and joins the employee, TDIATRABAJO, TFALTA, the first
  // exception and its count with slashes. An empty exception leaves nothing between two slashes,
  // so the untouched record 9 reads 9/0/0//0. The seeded VAC is in the second pair and does not
  // appear.
  Strings totals() {
    return contents(files::PRENOM, PRE_KEYEMP, [] {
      return std::to_string(Dec(PRE.EMP).toInt()) + "/" + std::to_string(PRE.TDIATRABAJO) + "/" +
             std::to_string(PRE.TFALTA) + "/" + trim(PRE.EXCEPCION[1].str()) + "/" + std::to_string(PRE.MONTO[1]);
    });
  }
};

TEST_F(PrenominaScreens, ListShowsTotalsWithNamesAndBlankZeros) {
  start(BROWSEPRENOMINA);
  ASSERT_TRUE(window(kList)) << drv_->error();
  const Strings h = headers(kList);
  ASSERT_EQ(h.size(), 28u);
  EXPECT_EQ(h.front(), "EMP");
  EXPECT_EQ(h[17], "Excepcion");
  EXPECT_EQ(h.back(), "Loc : Nombre");
  // Colour groups as red, green, blue, and the three framed groups.
  const std::vector<ListColumn> cols = control(kList, "List")->columns;
  EXPECT_EQ(cols[0].backColor, kNoColor);
  EXPECT_EQ(cols[1].backColor, bgr(229, 229, 229));
  EXPECT_EQ(cols[5].backColor, bgr(246, 246, 246));
  EXPECT_EQ(cols[6].backColor, bgr(255, 232, 255));
  EXPECT_EQ(cols[10].backColor, bgr(255, 244, 255));
  EXPECT_EQ(cols[17].backColor, bgr(255, 232, 255)) << "first exception pair";
  EXPECT_EQ(cols[19].backColor, bgr(229, 229, 229)) << "second exception pair";
  EXPECT_EQ(cols[27].backColor, bgr(255, 232, 255));
  std::vector<int> frames;
  for (const auto& c : cols) frames.push_back(c.frame);
  // One entry for each of the 28 columns: 1 to 4 form the first frame, 6 to 9 the second and 11 to
  // 16 the third. A 0 is a column outside the frames.
  EXPECT_EQ(frames, (std::vector<int>{0, 1, 1, 1, 1, 0, 2, 2, 2, 2, 0, 3, 3, 3, 3, 3, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(column(kList, 0), (Strings{"4", "9"}));
  EXPECT_EQ(column(kList, 1), (Strings{"5", ""}));      // 0 shows blank
  EXPECT_EQ(column(kList, 13), (Strings{"8", ""}));     // worked hours
  EXPECT_EQ(column(kList, 14), (Strings{":05", ""}));   // and minutes
  EXPECT_EQ(column(kList, 19), (Strings{"VAC", ""}));   // second exception
  EXPECT_EQ(column(kList, 20), (Strings{"3.00", ""}));  // its count
  EXPECT_EQ(column(kList, 27), (Strings{"ANA ABREU SOLIS", ""}));
  // Hiding the two buttons does not remove the actions: the popup still offers them, and the
  // insert test below opens the form with the key.
  EXPECT_TRUE(control(kList, "Insert")->hidden);
  EXPECT_TRUE(control(kList, "Delete")->hidden);
  EXPECT_EQ(popup(kList), "&Insertar|&Cambiar|&Borrar");
  EXPECT_EQ(control(kList, "Close")->icon, "salida.xpm");
  ASSERT_TRUE(drv_->press(kList, "Close"));
  ASSERT_TRUE(drv_->waitEnd());
}

TEST_F(PrenominaScreens, CorrectionFormChangesTheTotalsAndShowsTheName) {
  start(BROWSEPRENOMINA);
  ASSERT_TRUE(window(kList)) << drv_->error();
  ASSERT_TRUE(drv_->press(kList, "Change"));
  ASSERT_TRUE(window(kChanging)) << drv_->error();
  EXPECT_EQ(text(kChanging, "LOC:NOMBRE"), "ANA ABREU SOLIS");
  EXPECT_EQ(texts(kChanging, ControlKind::Tab), (Strings{"General", "Excepciones"}));
  EXPECT_EQ(control(kChanging, "OK")->text, "");
  EXPECT_EQ(control(kChanging, "OK")->icon, "check.xpm");
  EXPECT_EQ(control(kChanging, "Cancel")->icon, "cancel.xpm");
  EXPECT_FALSE(control(kChanging, "Help"));
  ASSERT_TRUE(drv_->type(kChanging, "PRE:TDIATRABAJO", "6"));
  ASSERT_TRUE(drv_->chooseItem(kChanging, "CurrentTab", "Excepciones"));
  ASSERT_TRUE(drv_->type(kChanging, "PRE:EXCEPCION[1]", "INC"));
  ASSERT_TRUE(drv_->type(kChanging, "PRE:MONTO[1]", "2"));
  ASSERT_TRUE(drv_->press(kChanging, "OK"));
  ASSERT_TRUE(drv_->waitGone(kChanging));
  // The list must show the new figure as soon as the form has closed, without being reopened, and
  // the row of 9 must stay blank.
  EXPECT_EQ(column(kList, 1), (Strings{"6", ""}));
  ASSERT_TRUE(drv_->press(kList, "Close"));
  ASSERT_TRUE(drv_->waitEnd());
  EXPECT_EQ(totals(), (Strings{"4/6/0/INC/2", "9/0/0//0"}));
}

// Number 9 is already seeded, so the first OK is refused with a box naming the key, and the form
// stays open with its entry correctable. Number 11 is free and is stored, which leaves three
// records: 4, 9 and 11.
TEST_F(PrenominaScreens, InsertKeyOpensTheFormAndARepeatedNumberIsADuplicate) {
  start(BROWSEPRENOMINA);
  ASSERT_TRUE(window(kList)) << drv_->error();
  ASSERT_TRUE(drv_->key(kList, "List", InsertKey));
  ASSERT_TRUE(window(kAdding)) << drv_->error();
  ASSERT_TRUE(drv_->type(kAdding, "PRE:EMP", "9"));
  ASSERT_TRUE(drv_->press(kAdding, "OK"));
  box("Duplicate Key Error", "PRE:KeyEMP", "OK");
  ASSERT_TRUE(drv_->type(kAdding, "PRE:EMP", "11"));
  ASSERT_TRUE(drv_->press(kAdding, "OK"));
  ASSERT_TRUE(drv_->waitGone(kAdding));
  ASSERT_TRUE(drv_->press(kList, "Close"));
  ASSERT_TRUE(drv_->waitEnd());
  EXPECT_EQ(totals().size(), 3u);
}

// Moved away, the correction form still opens where it was designed; the ditto copy stays.
TEST_F(PrenominaScreens, CorrectionFormForgetsItsPositionButNotItsDitto) {
  start(BROWSEPRENOMINA);
  ASSERT_TRUE(window(kList)) << drv_->error();
  ASSERT_TRUE(drv_->press(kList, "Change"));
  auto w = window(kChanging);
  ASSERT_TRUE(w) << drv_->error();
  // Taken before the move, since the second opening is compared with this position and not with
  // the one the form was dragged to.
  const Rect designed = w->state.at;
  Input mv;
  mv.window = w->handle;
  mv.event = Event::Moved;
  mv.x = designed.x + 50;
  mv.y = designed.y + 30;
  ASSERT_TRUE(deliver(mv));
  ASSERT_TRUE(drv_->idle());
  ASSERT_TRUE(drv_->type(kChanging, "PRE:TFERIADO", "2"));
  ASSERT_TRUE(drv_->press(kChanging, "OK"));
  ASSERT_TRUE(drv_->waitGone(kChanging));
  // Row 2 is employee 9, whose own TFERIADO is 0. The 2 that appears after the ditto key can
  // therefore only come from the record saved just before.
  ASSERT_TRUE(drv_->chooseRow(kList, "List", 2));
  ASSERT_TRUE(drv_->press(kList, "Change"));
  w = window(kChanging);
  ASSERT_TRUE(w) << drv_->error();
  EXPECT_EQ(w->state.at.x, designed.x);
  EXPECT_EQ(w->state.at.y, designed.y);
  ASSERT_TRUE(drv_->key(kChanging, "PRE:TFERIADO", CtrlQuote));
  ASSERT_TRUE(drv_->idle());
  EXPECT_EQ(text(kChanging, "PRE:TFERIADO"), "2");
  EXPECT_EQ(text(kChanging, "LOC:NOMBRE"), "");  // 9 has no employee
  ASSERT_TRUE(drv_->press(kChanging, "Cancel"));
  ASSERT_TRUE(drv_->waitGone(kChanging));
  ASSERT_TRUE(drv_->press(kList, "Close"));
  ASSERT_TRUE(drv_->waitEnd());
}

TEST_F(PrenominaScreens, PlainFormChangesTheSecondCounts) {
  // As the employee form's list calls it: the file open, the record just read.
  start([] {
    USEFILE(files::PRENOM, PRENOM_USED);
    // The form edits whatever record is in the buffer, so the key is set and the record read
    // before the request is made. The use and release of the file bracket the whole call.
    PRE.EMP = 4;
    files::GET(files::PRENOM, PRE_KEYEMP);
    GlobalRequest = ChangeRecord;
    UPDATEPRENOM();
    RELEASEFILE(files::PRENOM, PRENOM_USED);
  });
  const char* const kPlain = "Changing a PRENOM Record";
  ASSERT_TRUE(window(kPlain)) << drv_->error();
  EXPECT_EQ(texts(kPlain, ControlKind::Tab), (Strings{"General", "General (cont.)", "General (cont. 2 )"}));
  EXPECT_EQ(text(kPlain, "PRE:TDIATRABAJO"), "5");
  ASSERT_TRUE(drv_->type(kPlain, "PRE:TFALTA", "2"));
  ASSERT_TRUE(drv_->press(kPlain, "OK"));
  ASSERT_TRUE(drv_->waitEnd()) << drv_->dump();
  // Only TFALTA has changed, from 0 to 2. The 5 was seeded, and the first exception is empty
  // because the seed filled the second.
  EXPECT_EQ(totals(), (Strings{"4/5/2//0", "9/0/0//0"}));
}

}  // namespace
}  // namespace tq::catalogtest
