// The later steps behind their progress windows (headless backend): titles, slices and Cancel.
#include <gtest/gtest.h>

#include <atomic>

#include "runtime/ui/app.h"
#include "runtime/ui/headless/headless.h"
#include "runtime/ui/thread.h"
#include "tests/program/attendance2_support.h"

namespace tq::testing {
namespace {

// Runs the steps as the program does, each on its own thread behind a progress window, while the
// test thread plays the user through a Driver on the headless backend. Timers are held before the
// thread starts, so the window cannot finish its work before the test has seen it; the test then
// frees them or fires a single tick. The step's GlobalResponse is carried back in an atomic: 1
// after a full run, 2 after Cancel.
constexpr Date LUNES = 81544;  // Monday 1 April 2024

class Ventanas : public AttendanceEnv {
 protected:
  void SetUp() override {
    AttendanceEnv::SetUp();
    GLO.STATUS = "OK";
    GLO.TETRIPLEACOMPENSA = "N";
    GLO.FECINI = LUNES;
    // Sixty days, enough for the longest set of day records below.
    GLO.FECFIN = LUNES + 59;
    be = std::make_shared<HeadlessBackend>();
    setBackend(be);
    drv = std::make_unique<Driver>(be);
    drv->setTimeout(std::chrono::seconds(10));
  }
  void TearDown() override {
    // A test that failed halfway may have left the timers held, so they are freed first. The
    // windows are then closed and their threads joined before the backend they use is taken away.
    holdTimers(false);
    closeDown(std::chrono::seconds(5));
    joinAllThreads();
    setBackend(nullptr);
    AttendanceEnv::TearDown();
  }
  std::shared_ptr<HeadlessBackend> be;
  std::unique_ptr<Driver> drv;
};

TEST_F(Ventanas, EachStepShowsItsTitleAndRunsToTheEnd) {
  struct Step {
    void (*run)();
    const char* title;
  };
  std::vector<RESUMEN_RECORD> days;
  // Forty days dealt in turn to employees 1, 2 and 3.
  for (int i = 0; i < 40; ++i) days.push_back(dia(1 + i % 3, LUNES + i));
  for (const Step& s : {Step{RESTATTCHECADASFH, "4/8 RESTA a TiempoTrabajado checadas fuera de Horario"},
                        Step{SUMATTCONCHECADASFH, "5/8 SUMA TiempoTrabajado con Checadas Fuera de Horario"},
                        Step{SUMATETRIPLEALOSSINHORARIO, "6/8 SUMA Tiempo Extra Triple A los SIN Horario"},
                        Step{MAKEPRENOMINA, "7/8 Crea PRENOMINA"}, Step{SUBEEXCEPCIONES, "8/8 SUBE LAS EXECPCIONES AL Resumen"},
                        Step{REDONDEATIEMPOEXTRATOTALES, "Processing Records"}}) {
    SCOPED_TRACE(s.title);
    // Gives every step the same days, whatever the one before wrote to RESUMEN.
    seed(files::RESUMEN, RES, days);
    // The order of the list matters here: employee 1 must have a PRENOM record for this row, and
    // the MAKEPRENOMINA run just before it creates one.
    if (s.run == SUBEEXCEPCIONES) {
      EXCEPCION_RECORD e{};
      e.EMP = 1;
      e.EXCEPCION = "VACA";
      e.NUM = 1;
      seed(files::EXCEPCION, EXC, std::vector<EXCEPCION_RECORD>(1, e));
    }
    std::atomic<int> response{0};
    holdTimers(true);
    START([&] {
      s.run();
      response = GlobalResponse;
    });
    ASSERT_TRUE(drv->waitWindow(s.title)) << drv->error();
    holdTimers(false);
    ASSERT_TRUE(drv->waitEnd()) << drv->error();
    EXPECT_EQ(response, 1);
    EXPECT_EQ(GLO.STATUS.clip(), "OK");
  }
}

TEST_F(Ventanas, CancelInStep7StillWritesTheEmployeeBeingTotalled) {
  std::vector<RESUMEN_RECORD> days;
  for (int i = 0; i < 60; ++i) days.push_back(dia(1, LUNES + i));
  seed(files::RESUMEN, RES, days);
  std::atomic<int> response{0};
  // With the timers held, day records advance only through the one tick fired below.
  holdTimers(true);
  START([&] {
    MAKEPRENOMINA();
    response = GlobalResponse;
  });
  ASSERT_TRUE(drv->waitWindow("7/8 Crea PRENOMINA")) << drv->error();
  ASSERT_TRUE(drv->timer("7/8 Crea PRENOMINA")) << drv->error();  // one slice: 25 day records
  // Waits for the slice to finish, so that Cancel falls between two slices and the count is exact.
  ASSERT_TRUE(drv->idle());
  ASSERT_TRUE(drv->press("7/8 Crea PRENOMINA", "Cancel")) << drv->error();
  ASSERT_TRUE(drv->waitEnd()) << drv->error();
  EXPECT_EQ(response, 2);
  auto p = records(files::PRENOM, PRE, PRE_KEYEMP);
  ASSERT_EQ(p.size(), 1u);
  // 25 of the 60 days were read, and the partial total is written, not dropped. Cancel is no
  // error: the status stays "OK".
  EXPECT_EQ(p[0].TDIATRABAJO, 25);
  EXPECT_EQ(GLO.STATUS.clip(), "OK");
  EXPECT_TRUE(logged("MakePreNomina,Termina,"));
}

}  // namespace
}  // namespace tq::testing
