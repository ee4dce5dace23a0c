// The monthly matrix built from small REGMOV files: the slots of each kind of movement and of
// the adjusted values, the last movement of a day winning, the period that crosses a month end,
// movements outside the 31 days, the empty REGMOV, the log and the files that cannot be opened;
// and the plain listing of the matrix.
#include <gtest/gtest.h>

#include "tests/program/mensual_support.h"

namespace tq {
namespace {
using namespace tq::testing;

class Matriz : public MensualEnv {};

// The period starts on Tuesday 30 January 2024: slot 3 is 1 February, slot 31 29 February.
Date dia(int slot) { return DATE(1, 30, 2024) + slot - 1; }

TEST_F(Matriz, EachKindOfMovementFillsItsSlotAndTheLastOfADayWins) {
  GLO.FECINI = dia(1);
  GLO.FECFIN = dia(10);  // the matrix ignores the end of the period
  seedRegmov({
      {12, "TEX", dia(2), 0},        // overtime adjusted to nothing
      {7, "TAR", dia(3), 5, 0, 12},  // 12 minutes late, adjusted to 5
      {7, "TAR", dia(5), 10},        // late and absent: the absence wins
      {7, "FAL", dia(5), 0, 1},
      {7, "FAL", dia(6), 0, 0},  // excused: keeps its type, loses its mark
      {7, "TAR", dia(8), 15},    // early leaving read after the lateness
      {7, "TEM", dia(8), 0},
      {7, "TEX", dia(31), 90},
      {7, "TEX", dia(32), 45},  // beyond the 31 days
      // Added by hand without a date: no slot, but its schedule is the record's (the last read).
      {7, "FAL", 0, 0, 1, -1, makeTime(9, 0), makeTime(18, 30)},
  });

  run(GENERAREPMENS);
  EXPECT_EQ(messageTexts(), (std::vector<std::string>{"Termina de Generar Reportes"}));
  EXPECT_TRUE(stopTexts().empty());

  std::vector<REPMENS_RECORD> m = repmens();
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0].EMP.toInt(), 7) << "employee order, whatever the order of writing";
  EXPECT_EQ(m[1].EMP.toInt(), 12);

  const REPMENS_RECORD& r = m[0];
  EXPECT_EQ(r.ENTRA, makeTime(9, 0));
  EXPECT_EQ(r.SALE, makeTime(18, 30));
  struct Slot {
    std::size_t i;
    const char* tipmov;
    const char* can;
    const char* pos;
    const char* dia;
  };
  for (const Slot& s : {Slot{3, "TAR", "5  ", "03", "JU"}, Slot{5, "FAL", "X  ", "05", "SA"},
                        Slot{6, "FAL", "   ", "06", "DO"}, Slot{8, "TEM", "15 ", "08", "MA"},
                        Slot{31, "TEX", "90 ", "31", "JU"}, Slot{1, "   ", "   ", "  ", "  "},
                        Slot{2, "   ", "   ", "  ", "  "}, Slot{30, "   ", "   ", "  ", "  "}}) {
    SCOPED_TRACE("slot " + std::to_string(s.i));
    EXPECT_EQ(r.TIPMOV[s.i].str(), s.tipmov);
    EXPECT_EQ(r.CAN[s.i].str(), s.can);
    EXPECT_EQ(r.POS[s.i].str(), s.pos);
    EXPECT_EQ(r.DIA[s.i].str(), s.dia);
    EXPECT_EQ(r.ENTRO[s.i], 0);
    EXPECT_EQ(r.SALIO[s.i], 0);
  }
  // Every slot carries its date and its day of the month without a leading zero.
  EXPECT_EQ(r.FEC[1].str(), "30");
  EXPECT_EQ(r.FEC[2].str(), "31");
  EXPECT_EQ(r.FEC[3].str(), "1 ");
  EXPECT_EQ(r.FEC[31].str(), "29");
  EXPECT_EQ(r.FECHA[1], DATE(1, 30, 2024));
  EXPECT_EQ(r.FECHA[31], DATE(2, 29, 2024));

  EXPECT_EQ(m[1].TIPMOV[2].str(), "TEX");
  EXPECT_EQ(m[1].CAN[2].str(), "0  ");
  EXPECT_EQ(m[1].FECHA[31], DATE(2, 29, 2024));

  EXPECT_EQ(logText(),
            ",,\n"
            "GeneraRepMens,Inicia,\n"
            "GeneraRepMens,OpenFiles,REGMOV    = .\\REGMOV.DB\n"
            "GeneraRepMens,OpenRepMens,\n"
            "GeneraRepMens,CloseFiles,REGMOV    = .\\REGMOV.DB\n"
            "GeneraRepMens,CloseFiles,RepMens\n"
            "GeneraRepMens,Termina,\n"
            ",,\n");
  EXPECT_EQ(GLO.PROCESO.clip(), "GeneraRepMens");
}

TEST_F(Matriz, AnEmptyRegmovLeavesOneRecordOfEmployeeZeroAndARunReplacesTheLast) {
  GLO.FECINI = DATE(3, 1, 2024);
  seedRegmov({{5, "TAR", DATE(3, 2, 2024), 3}});
  run(GENERAREPMENS);
  ASSERT_EQ(repmens().size(), 1u);

  files::REMOVE(files::REGMOV);
  files::CREATE(files::REGMOV);
  run(GENERAREPMENS);
  std::vector<REPMENS_RECORD> m = repmens();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].EMP.toInt(), 0);
  EXPECT_EQ(m[0].ENTRA, 0);
  for (std::size_t i = 1; i <= 31; ++i) {
    EXPECT_TRUE(m[0].TIPMOV[i].blank());
    EXPECT_TRUE(m[0].CAN[i].blank());
    EXPECT_TRUE(m[0].POS[i].blank());
    EXPECT_EQ(m[0].FECHA[i], DATE(3, 1, 2024) + static_cast<Date>(i) - 1);
  }
  EXPECT_EQ(m[0].FEC[9].str(), "9 ");
  EXPECT_EQ(m[0].FEC[31].str(), "31");
}

TEST_F(Matriz, FilesThatCannotBeOpenedOrCreatedEndTheRunWithBad) {
  struct Case {
    const char* name;
    void (*breakIt)();
    const char* line;
  };
  const Case cases[] = {
      {"REGMOV missing", [] { files::REMOVE(files::REGMOV); },
       "GeneraRepMens,OpenFiles,Error al abrir REGMOV:  .\\REGMOV.DB "},
      {"REGMOV held by a list", [] { files::OPEN(files::REGMOV, files::SharedAll); },
       "GeneraRepMens,OpenFiles,Error al abrir REGMOV:  .\\REGMOV.DB "},
      {"REPMENS held by a report", [] {
         files::CREATE(files::REPMENS);
         files::OPEN(files::REPMENS, files::SharedAll);
       },
       "GeneraRepMens,OpenFiles,Error al abrir RepMens:  "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    c.breakIt();
    run(GENERAREPMENS);
    files::CLOSE(files::REGMOV);
    files::CLOSE(files::REPMENS);
    EXPECT_EQ(GLO.STATUS.clip(), "BAD");
    std::string log = logText();
    std::size_t at = log.find(c.line);
    ASSERT_NE(at, std::string::npos) << log;
    // The close lines and the end of the step follow; no closing message.
    EXPECT_NE(log.find("GeneraRepMens,CloseFiles,REGMOV    = .\\REGMOV.DB\n"
                       "GeneraRepMens,CloseFiles,RepMens\n"
                       "GeneraRepMens,Termina,\n,,\n",
                       at),
              std::string::npos)
        << log;
    ASSERT_EQ(stopTexts().size(), 1u);
    EXPECT_NE(stopTexts()[0].find(c.line), std::string::npos) << stopTexts()[0];
    EXPECT_TRUE(messageTexts().empty());
    // Nothing stays held.
    files::OPEN(files::REPMENS, files::Exclusive);
    EXPECT_TRUE(ERRORCODE() == 0 || ERRORCODE() == FileNotFoundErr) << ERROR();
    files::CLOSE(files::REPMENS);
  }
}

// The matrix fills up part way: "BAD", one stop box saying the old matrix stays, and REPMENS
// byte for byte as the last run left it.
TEST_F(Matriz, AWriteFailingMidwayKeepsTheLastMatrix) {
  GLO.FECINI = DATE(3, 1, 2024);
  seedRegmov({{5, "TAR", DATE(3, 2, 2024), 3}});
  run(GENERAREPMENS);
  const std::string before = readAll(dir / "REPMENS.DB");
  std::vector<Mov> movs;
  for (long e = 1; e <= 400; ++e) movs.push_back({e, "TEX", DATE(3, 4, 2024), 30});
  seedRegmov(movs);
  newRun();
  runOnAFullDisk(files::REPMENS, GENERAREPMENS);
  EXPECT_EQ(GLO.STATUS.clip(), "BAD");
  ASSERT_EQ(stopTexts().size(), 1u);
  EXPECT_NE(stopTexts()[0].find("Error al GRABAR en RepMens."), std::string::npos) << stopTexts()[0];
  EXPECT_NE(stopTexts()[0].find("RepMens conserva la matriz anterior"), std::string::npos);
  EXPECT_TRUE(readAll(dir / "REPMENS.DB") == before) << "REPMENS changed";
}

TEST_F(Matriz, TheListingShowsTheFirstTwentyEightDaysOfEachRecord) {
  GLO.FECINI = DATE(3, 1, 2024);
  seedRegmov({{1234, "TAR", DATE(3, 2, 2024), 7}, {1234, "TEX", DATE(3, 28, 2024), 30}, {1234, "FAL", DATE(3, 29, 2024), 0, 1}, {56, "FAL", DATE(3, 1, 2024), 0, 1}, {123456789, "TEX", DATE(3, 3, 2024), 20}});
  generaRepMens();
  auto pages = reportPages(REPMENS);
  ASSERT_EQ(pages.size(), 1u);
  const PageImage& p = *pages[0];
  ASSERT_NE(p.find("Report the REPMENS File"), nullptr) << p.dump();
  ASSERT_NE(p.find("EMP"), nullptr);
  ASSERT_NE(p.find("Page    1"), nullptr) << p.dump();
  const PageText* a = p.find("56");
  const PageText* b = p.find("1,234");
  ASSERT_TRUE(a && b) << p.dump();
  EXPECT_LT(a->y, b->y) << "employee order";
  const PageText* c = p.find("123456789");
  ASSERT_NE(c, nullptr) << "a number whose groups do not fit is printed without them";
  EXPECT_EQ(cell(p, c, "RME:TIPMOV3"), "TEX");
  EXPECT_EQ(cell(p, a, "RME:TIPMOV1"), "FAL");
  EXPECT_EQ(cell(p, a, "RME:CAN1"), "X");
  EXPECT_EQ(cell(p, b, "RME:TIPMOV2"), "TAR");
  EXPECT_EQ(cell(p, b, "RME:CAN2"), "7");
  // Day 28 sits on the second row of the record; day 29 is not printed.
  std::size_t day28 = 0, day29 = 0;
  for (const PageText* t : p.inReadingOrder()) {
    if (t->name == "RME:CAN28" && t->text == "30") ++day28;
    if (t->name.rfind("RME:TIPMOV29", 0) == 0 || t->name.rfind("RME:CAN29", 0) == 0) ++day29;
    EXPECT_EQ(t->name.rfind("RME:ENTRO", 0), std::string::npos) << "never filled, printed blank";
  }
  EXPECT_EQ(day28, 1u);
  EXPECT_EQ(day29, 0u);
}

}  // namespace
}  // namespace tq
