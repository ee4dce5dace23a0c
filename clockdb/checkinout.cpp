// The punch utilities over the clock's punch table: marking every punch "I", and the punch dump
// with the employee number of each punch's user.
#include <mutex>
#include <string>

#include "clockdb/clockdb.h"
#include "clockdb/tables.h"
#include "common/process.h"
#include "runtime/core/decimal.h"
#include "runtime/core/error.h"
#include "runtime/core/picture.h"
#include "runtime/core/strfun.h"
#include "runtime/files/ascii.h"
#include "runtime/files/share.h"
#include "runtime/ui/boxes.h"
#include "shell/log.h"

namespace tq {

namespace {

std::mutex dumpMutex;
std::string& dumpName() {
  static std::string name = "c:\\Durovode_New\\Checadas.TXT";
  return name;
}

// CHECKINOUT_2011 in the table's own order.
class PunchesInTableOrder : public ProcessSource {
 public:
  std::string name() const override { return files::CHECKINOUT_2011.decl().label(); }
  std::int64_t total() override { return files::BYTES(files::CHECKINOUT_2011); }
  bool start() override {
    files::SET(files::CHECKINOUT_2011);
    return ERRORCODE() == NoError;
  }
  int next(std::int64_t* size) override {
    files::NEXT(files::CHECKINOUT_2011);
    *size = static_cast<std::int64_t>(files::CHECKINOUT_2011.decl().recordSize());
    return ERRORCODE();
  }
  void send(std::string_view option) override { files::SEND(files::CHECKINOUT_2011, option); }
};

// The dump's record: 28 characters, no separators.
struct CHECADAS_RECORD {
  String<9> EMP;
  String<8> FECHA;
  String<8> HORA;
  String<3> RELOJ;
  std::string line() const { return EMP.str() + FECHA.str() + HORA.str() + RELOJ.str(); }
};

}  // namespace

std::string punchDumpName() {
  std::lock_guard<std::mutex> g(dumpMutex);
  return dumpName();
}

void setPunchDumpName(std::string_view programPath) {
  std::lock_guard<std::mutex> g(dumpMutex);
  dumpName() = programPath;
}

std::string RELLENADECEROS(std::string_view VALOR) {
  std::string v(VALOR.substr(0, 4095));
  for (char& c : v)
    if (c == ' ') c = '0';
  return v;
}

void PROCUPDCHECKINOUT() {
  const char* P = "ProcUpdCheckInOut";
  auto error = [] { return CLIP(ERROR()); };
  W(P, "OpenFiles", "CheckInOut", 0);
  OPEN(files::CHECKINOUT, files::SharedRead);
  if (ERRORCODE() != 0) {
    W(P, "OpenFiles", "Error al abrir CheckInOut. " + error(), 1);
    return;
  }
  STREAM(files::CHECKINOUT);
  SET(files::CHECKINOUT);
  if (ERRORCODE() != 0) W(P, "Proceso", "Error en el SET de CheckInout. Error = " + error(), 1);
  NEXT(files::CHECKINOUT);
  if (ERRORCODE() != 0) {
    W(P, "Proceso", "Error en NEXT1 de CheckInout. Error = " + error(), 1);
  } else {
    do {
      if (CHE.CHECKTYPE != "I") {
        CHE.CHECKTYPE = "I";
        PUT(files::CHECKINOUT);
        if (ERRORCODE() != 0) STOP("ERROR AL ACTUALIZAR CHECKINOUT. ERROR = " + error());
      }
      NEXT(files::CHECKINOUT);
    } while (ERRORCODE() == 0);
  }
  // The database keeps its own indexes; ending the streamed writing commits the pass, and a
  // commit that fails is reported like a failed close: those changes are lost.
  BUILD(files::CHECKINOUT);
  FLUSH(files::CHECKINOUT);
  ErrorState flushed = saveError();
  CLOSE(files::CHECKINOUT);
  if (ERRORCODE() == 0 && flushed.code != 0) restoreError(flushed);
  if (ERRORCODE() != 0) W(P, "CloseCheckInOut", "Error al cerrar CheckInOut. " + error(), 1);
  else W(P, "CloseCheckInOut", " ", 0);
}

void PROCESSCHECKINOUT_2011() {
  files::AsciiFile dump(punchDumpName(), 28);
  CHECADAS_RECORD CHE;  // the dump's record (the punch table's own buffer is not used here)
  PunchesInTableOrder source;
  ProcessMember m;
  m.source = &source;
  m.prepare = [&](ProcessRun&) {
    // Failures here are not examined: the pass runs over the punches all the same.
    dump.remove();
    dump.create();
    dump.open(files::SharedRead);
    CHE = CHECADAS_RECORD{};
    return true;
  };
  m.openFiles = [](ProcessRun&) {
    USEFILE(files::CHECKINOUT_2011, CHECKINOUT_2011_USED);
    USEFILE(files::USERINFO, USERINFO_USED);
  };
  m.takeRecord = [&](ProcessRun&) {
    CLEAR(files::USERINFO);
    USE.USERID = CHE1.USERID;
    GET(files::USERINFO, USE_KEY_USERIDS);
    std::int64_t emp = 0;
    if (ERRORCODE() == 0) {
      bool ok = false;
      Dec badge = Dec::parse(CLIP(LEFT(USE.BADGENUMBER.view())), &ok);
      emp = ok ? badge.toInt() : 0;
    }
    CHE.EMP = FORMAT(Dec(emp), "@P#########P");
    CHE.FECHA = RELLENADECEROS(FORMAT(Dec(static_cast<std::int64_t>(CHE1.CHECKTIME_DATE)), "@D5"));
    CHE.HORA = RELLENADECEROS(FORMAT(Dec(static_cast<std::int64_t>(CHE1.CHECKTIME_TIME)), "@T4"));
    CHE.RELOJ = SUB(CHE1.SENSORID.view(), 1, 3);
    if (dump.isOpen()) dump.append(CHE.line());
  };
  m.closeFiles = [](ProcessRun&) {
    RELEASEFILE(files::CHECKINOUT_2011, CHECKINOUT_2011_USED);
    RELEASEFILE(files::USERINFO, USERINFO_USED);
  };
  m.closing = [&](ProcessRun&) {
    if (dump.isOpen()) dump.close();
  };
  PROCESS(m);
}

}  // namespace tq
