// The 76-character record of "NOI.DAT", written by NOI and by the QUESTRA interface.
#pragma once
#include <string>

#include "runtime/core/text.h"
#include "runtime/core/types.h"

namespace tq::payroll {

struct NOI_RECORD {
  String<5> EMP;
  String<1> PERDEDFAL;
  String<3> NOPERDED;
  String<1> TIPODEMOV;
  String<6> FECHAINICIAL;
  String<6> FECHAFINAL;
  String<1> TIPOFALTADESTAJO;
  String<11> MONTOLIMITE;
  String<11> MONTOACUMULADO;
  String<30> MONTOFORMULANUMFAL;
  String<1> LF;  // the record's own line end; the text file adds CR LF after it

  std::string image() const {
    return EMP.str() + PERDEDFAL.str() + NOPERDED.str() + TIPODEMOV.str() + FECHAINICIAL.str() +
           FECHAFINAL.str() + TIPOFALTADESTAJO.str() + MONTOLIMITE.str() + MONTOACUMULADO.str() +
           MONTOFORMULANUMFAL.str() + LF.str();
  }
};

// A date as ddmmyy, each part two digits, zero-filled.
std::string ddmmyy(Date d);

}  // namespace tq::payroll
