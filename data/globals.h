// The program's globals that every thread shares (GLO:...). Texts are kept behind a lock and
// numbers in atomics, so a thread reading GLO.FECINI while the attendance run writes it is no race.
#pragma once
#include <atomic>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>

#include "runtime/core/text.h"
#include "runtime/core/types.h"

namespace tq {

// A STRING(N) (Cstr = false) or CSTRING(N) (Cstr = true) global shared by all threads.
template <std::size_t N, bool Cstr = false>
class SharedText {
 public:
  using Text = std::conditional_t<Cstr, CString<N>, String<N>>;
  SharedText& operator=(std::string_view s) {
    std::lock_guard<std::mutex> g(m_);
    v_ = s;
    return *this;
  }
  SharedText& operator=(const std::string& s) { return *this = std::string_view(s); }
  SharedText& operator=(const char* s) { return *this = std::string_view(s); }
  template <std::size_t M>
  SharedText& operator=(const String<M>& s) { return *this = s.view(); }
  // The whole value (a STRING keeps its trailing blanks).
  std::string str() const {
    std::lock_guard<std::mutex> g(m_);
    return v_.str();
  }
  std::string clip() const {
    std::lock_guard<std::mutex> g(m_);
    return v_.clip();
  }
  Text value() const {
    std::lock_guard<std::mutex> g(m_);
    return v_;
  }
  operator std::string() const { return str(); }  // NOLINT: reads as the global it stands for
  void clear() { *this = std::string_view(); }

 private:
  mutable std::mutex m_;
  Text v_;
};

struct Globals {
  // Start-up: INI [Startup] values.
  SharedText<255, true> DIR, FIL, DAT;
  SharedText<4> VERSIONTQ;
  SharedText<5> FORMATOFECHA;
  SharedText<255, true> LOG;
  // Full names of the data files in the AppFil folder (buildFileNames()).
  SharedText<255, true> GENERALES, EMPLEADO, EMPLEADO0, RESUMEN, PRENOM, REGMOV;
  // Company data copied from GENERALES at start-up.
  SharedText<13> RFC;
  SharedText<80> RAZONSOCIAL;
  SharedText<60> DIR1, DIR2;
  SharedText<5> CP;
  SharedText<30> CIUDAD, ESTADO;
  // The current period.
  std::atomic<Date> FECINI{0}, FECFIN{0};
  // The attendance run: "OK" while the chain of steps may go on, "SALIR" (an export cannot be
  // opened), "BAD" (a data file cannot be created or opened).
  SharedText<20, true> STATUS;
  // The log name of the running batch step.
  SharedText<40, true> PROCESO;
  // The full name of the file a step is reading or writing.
  SharedText<255, true> NAME;
  // [Parameters] switches read by the attendance run.
  SharedText<1> SUMAENTRADAATE;
  SharedText<30> ENNOMBRETIENECVEEMP;
  SharedText<1> TETRIPLEACOMPENSA;
  // [Parameters] settings read by the daily-results import (also used by the overtime steps).
  std::atomic<long> HASTABAJAMINS{29}, SUBEDESDEMINS{31};
  SharedText<1> REDONDEATIEMPOEXTRADETALLE, REDONDEAA5MINSTEDETALLE;
  // [Parameters] of the NOI export.
  SharedText<29> NOMINA;
  SharedText<1> GENERAL_O_DETALLE;
};

extern Globals GLO;

// The reset period of the attendance run: 31 December 9999 and no date.
constexpr Date PERIODO_INICIO_VACIO = 2994626;

// GLO:GENERALES .. GLO:REGMOV from GLO:FIL without its leading and trailing blanks, each followed
// by its fixed tail ("\GENERALE.DB", "\EMPLEADO.DB", ...).
void buildFileNames();

// Every global text blank, every number and date zero (the program entry does this once).
void clearGlobals();

}  // namespace tq
