/*
 * Checks the declared record layouts, keys and file names of the data dictionary, then uses the
 * real files through CREATE, OPEN, ADD, GET and NEXT. The record buffers, file objects and GLO are
 * global and shared by all tests here. File names are derived from GLO.FIL, so the folder must be
 * set and buildFileNames called before a file is used. Each operation leaves its result in
 * ERRORCODE, which is read before the next one.
 */
#include "data/dictionary.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "data/globals.h"
#include "runtime/core/datetime.h"
#include "runtime/core/error.h"
#include "runtime/os/path.h"

using namespace tq;
using namespace tq::files;

// Sizes and key counts are written out by hand so that an accidental change to a declaration shows
// up. Some names carry the GLO.FIL folder and others, such as CINOUT.DB, do not.
TEST(Dictionary, LayoutsMatchTheirDeclaredSizes) {
  struct Want {
    File* file;
    std::size_t size;
    std::size_t keys;
    const char* name;  // file name with the default AppFil folder
  };
  clearGlobals();
  GLO.FIL = ".";
  buildFileNames();
  const std::vector<Want> want = {
      {&EMPLEADO, 651, 4, ".\\EMPLEADO.DB"}, {&EMPLEADO0, 643, 4, ".\\EMPLEADO0.DB"}, {&GENERALES, 410, 1, ".\\GENERALE.DB"}, {&PARAMETROS, 16, 1, "PARAMETR.DB"}, {&CONCEPTOS, 59, 3, "CONCEPTO.DB"}, {&RESUMEN, 340, 3, ".\\RESUMEN.DB"}, {&CINOUT, 79, 2, "CINOUT.DB"}, {&PRENOM, 103, 1, ".\\PRENOM.DB"}, {&EXCEPCION, 13, 2, "EXCEPCIO.DB"}, {&REGMOV, 86, 4, ".\\REGMOV.DB"}, {&REPMENS, 757, 1, "REPMENS.DB"}};
  // A table added to the dictionary without a row above fails here instead of going unchecked.
  ASSERT_EQ(dictionary().size(), want.size());
  for (const Want& w : want) {
    const RecordDecl& d = w.file->decl();
    SCOPED_TRACE(d.label());
    EXPECT_EQ(d.problem(), "");
    EXPECT_EQ(d.recordSize(), w.size);
    EXPECT_EQ(d.keys().size(), w.keys);
    EXPECT_EQ(w.file->name(), w.name);
    for (const KeyDecl& k : d.keys()) EXPECT_TRUE(k.nocase()) << k.label;
  }
  // A few offsets and groups of the tables.
  const RecordDecl& e = EMPLEADO_DECL;
  // Offsets catch what the total size cannot, such as two fields swapped or one grown at the
  // expense of another.
  EXPECT_EQ(e.fields()[e.field("EMP:FOTO")].offset, 336u);
  EXPECT_EQ(e.fields()[e.field("EMP:TOTTIEMPOEXTRA")].offset, 639u);
  EXPECT_EQ(e.fields()[e.field("EMP:NOMBRE")].size, 92u);
  EXPECT_EQ(e.fields()[e.field("EMP:RFC")].size, 13u);
  EXPECT_EQ(EMPLEADO0_DECL.fields()[EMPLEADO0_DECL.field("EMP0:NUMRETARDOS")].offset, 583u);
  EXPECT_EQ(RESUMEN_DECL.fields()[RESUMEN_DECL.field("RES:INVALIDOS")].offset, 307u);
  EXPECT_EQ(REPMENS_DECL.fields()[REPMENS_DECL.field("RME:CAN")].offset, 664u);
  EXPECT_TRUE(RES_KEYEMPFECHA.decl().primary());
  EXPECT_FALSE(RES_KEYEMPFECHA.decl().dup());
  // Start-up trims the folder before adding the tails.
  GLO.FIL = "  c:\\datos  ";
  // Changing GLO.FIL alone does not alter the names; they have to be built again.
  buildFileNames();
  EXPECT_EQ(GLO.EMPLEADO.clip(), "c:\\datos\\EMPLEADO.DB");
  EXPECT_EQ(GLO.GENERALES.clip(), "c:\\datos\\GENERALE.DB");
  clearGlobals();
}

// Gives each test an empty folder of its own, with the names rebuilt for it.
class DictionaryFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // An array, not a pointer to a literal, because mkdtemp overwrites the X characters in place.
    char tmpl[] = "/tmp/tq-dict-XXXXXX";
    dir = mkdtemp(tmpl);
    // Relative names, with or without the leading dot folder, then resolve inside the temporary
    // folder.
    setWorkingFolder(dir);
    clearGlobals();
    GLO.FIL = ".";
    buildFileNames();
  }
  void TearDown() override {
    // The file objects outlive the test, so any still open are closed before their folder is
    // removed.
    for (File* f : dictionary())
      if (f->isOpen()) f->close();
    files::endThread();
    std::filesystem::remove_all(dir);
    clearGlobals();
  }
  std::string dir;
};

TEST_F(DictionaryFiles, EveryFileIsCreatedAndOpened) {
  for (File* f : dictionary()) {
    SCOPED_TRACE(f->decl().label());
    CREATE(*f);
    ASSERT_EQ(ERRORCODE(), 0) << FILEERROR();
    OPEN(*f, 0x42);
    ASSERT_EQ(ERRORCODE(), 0) << FILEERROR();
    EXPECT_EQ(RECORDS(*f), 0);
  }
  // One name without a folder and one built from GLO.FIL must both land in the same place.
  EXPECT_TRUE(std::filesystem::exists(dir + "/EXCEPCIO.DB"));
  EXPECT_TRUE(std::filesystem::exists(dir + "/GENERALE.DB"));
}

TEST_F(DictionaryFiles, EmployeeZeroAndNames) {
  CREATE(EMPLEADO);
  OPEN(EMPLEADO, 0x42);
  ASSERT_EQ(ERRORCODE(), 0);
  auto add = [](long n, const char* paterno, const char* nombres) {
    // Clears the global buffer so that nothing from the previous employee is stored with this one.
    EMP = EMPLEADO_RECORD{};
    EMP.EMP = n;
    EMP.NOMAPELLIDOPATERNO = paterno;
    EMP.NOMBRES = nombres;
    EMP.FECALTA = DATE(3, 15, 2020);
    ADD(EMPLEADO);
    ASSERT_EQ(ERRORCODE(), 0);
  };
  add(0, "CERO", "X");
  add(7, "perez", "ana");
  add(8, "PEREZ", "ANA");
  add(9, "Abarca", "Luis");
  EMP = EMPLEADO_RECORD{};
  EMP.EMP = 0;
  GET(EMPLEADO, EMP_KEYEMP);
  EXPECT_EQ(ERRORCODE(), 35);  // number 0 is not in EMP:KEYEMP
  // The number key is unique, so a second 7 is refused with 40 even though the rest of the buffer
  // is blank.
  EMP.EMP = 7;
  ADD(EMPLEADO);
  EXPECT_EQ(ERRORCODE(), 40);
  // Starts before the first entry in name order; the loop ends when NEXT reports an error.
  // Employee 0 does appear in this key, between Abarca and perez.
  SET(EMP_KEYNOMBRE);
  std::vector<long> order;
  for (NEXT(EMPLEADO); ERRORCODE() == 0; NEXT(EMPLEADO)) order.push_back(static_cast<long>(EMP.EMP.raw()));
  EXPECT_EQ(order, (std::vector<long>{9, 0, 7, 8}));  // same name, case aside: in write order
  EMP.EMP = 9;
  GET(EMPLEADO, EMP_KEYEMP);
  EXPECT_EQ(EMP.FECALTA, DATE(3, 15, 2020));
  EXPECT_EQ(EMP.NOMBRE().substr(0, 6), "Abarca");
}

TEST_F(DictionaryFiles, SecondDayRecordRefused) {
  CREATE(RESUMEN);
  OPEN(RESUMEN, 0x12);
  ASSERT_EQ(ERRORCODE(), 0);
  RES = RESUMEN_RECORD{};
  RES.EMP = 5;
  RES.FECHA = DATE(1, 3, 2011);
  RES.INVALIDOS[8] = makeTime(23, 0);
  RES.TIEMPOREAL[2] = Dec::parse("7.25");
  ADD(RESUMEN);
  ASSERT_EQ(ERRORCODE(), 0);
  // The buffer still holds the same employee and date, so APPEND is held to the unique key just as
  // ADD is.
  APPEND(RESUMEN);
  EXPECT_EQ(ERRORCODE(), 40);
  // Emptied so that the values compared below can only have come from the file.
  RES = RESUMEN_RECORD{};
  RES.EMP = 5;
  RES.FECHA = DATE(1, 3, 2011);
  GET(RESUMEN, RES_KEYEMPFECHA);
  ASSERT_EQ(ERRORCODE(), 0);
  EXPECT_EQ(RES.INVALIDOS[8], makeTime(23, 0));
  // The raw value counts hundredths, so 7.25 is stored as 725.
  EXPECT_EQ(RES.TIEMPOREAL[2].raw(), 725);
}
