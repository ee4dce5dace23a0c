// The attendance run's globals (GLO:STATUS, GLO:PROCESO, the run switches), shared by every
// thread like the GLO globals of data/globals.h, which do not hold them.
#pragma once
#include <atomic>

#include "data/globals.h"

namespace tq {

struct RunGlobals {
  // "OK" while the chain of steps may go on, "SALIR" (an export cannot be opened), "BAD" (a data
  // file cannot be created or opened).
  SharedText<20, true> STATUS;
  // The log name of the running batch step.
  SharedText<40, true> PROCESO;
  // The full name of the export a step is reading.
  SharedText<255, true> NAME;
  // [Parameters] switches read by POLEO.
  SharedText<1> SUMAENTRADAATE;
  SharedText<30> ENNOMBRETIENECVEEMP;
  SharedText<1> TETRIPLEACOMPENSA;
  // [Parameters] settings read by the daily-results import (also used by the overtime steps).
  std::atomic<long> HASTABAJAMINS{29}, SUBEDESDEMINS{31};
  SharedText<1> REDONDEATIEMPOEXTRADETALLE, REDONDEAA5MINSTEDETALLE;
};

extern RunGlobals GLORUN;

// The reset period: 31 December 9999 and no date.
constexpr Date PERIODO_INICIO_VACIO = 2994626;

}  // namespace tq
