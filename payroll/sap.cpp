// The SAP files: one infotype-2005 line per day of the monthly matrix that carries an overtime
// ("SAPTEX.DAT") or an absence ("SAPFAL.DAT"), in the AppDat folder.
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "data/globals.h"
#include "common/process.h"
#include "data/dictionary.h"
#include "data/globals.h"
#include "payroll/interfacefile.h"
#include "payroll/mensual.h"
#include "reports/reports.h"
#include "runtime/core/error.h"
#include "runtime/core/picture.h"
#include "runtime/core/strfun.h"
#include "runtime/files/ascii.h"
#include "runtime/files/share.h"
#include "runtime/os/path.h"
#include "runtime/ui/boxes.h"
#include "shell/log.h"
#include "shell/procedures.h"
#include "runtime/core/literal.h"

namespace tq {

std::string SAP_RECORD::image() const {
  return EMP.str() + INFOTIPO.str() + B1.str() + SUBTIPO.str() + B2.str() + FECHAX.str() + B3.str() +
         FECHA2X.str() + B4.str() + MONTOX.str() + LF.str();
}

bool cabeEnSap(std::int64_t emp) { return emp >= 0 && emp <= SAP_EMP_MAXIMO; }

void llenaSap(SAP_RECORD& r, std::int64_t emp, Date fecha, std::string_view monto) {
  r.EMP = std::to_string(emp);
  r.INFOTIPO = "2005";
  r.FECHAX = FORMAT(Dec(fecha), "@D6.");
  r.FECHA2X = r.FECHAX;
  r.MONTOX = monto;
}

std::string montoHoras(std::int64_t minutes) {
  // Hours to two decimals, the third carried (10 minutes are 0.17 hours).
  return FORMAT((Dec(minutes) / Dec(60)).round(2), "@N_12.2B");
}

namespace {

// REPMENS in file order, counted in bytes. Reads nothing when the file could not be counted into.
class RepMensEnOrden : public ProcessSource {
 public:
  bool listo = false;
  std::string name() const override { return "REPMENS"; }
  std::int64_t total() override { return listo ? BYTES(files::REPMENS) : 0; }
  bool start() override {
    if (!listo) return true;
    files::SET(files::REPMENS);
    return ERRORCODE() == 0;
  }
  int next(std::int64_t* size) override {
    *size = static_cast<std::int64_t>(files::REPMENS_DECL.recordSize());
    if (!listo) return RecordNotAvailableErr;
    files::NEXT(files::REPMENS);
    return ERRORCODE();
  }
  void send(std::string_view option) override {
    if (listo) files::SEND(files::REPMENS, option);
  }
};

class ArchivoSap {
 public:
  ArchivoSap(const char* nombre, const char* tipo, bool horas) : nombre_(nombre), tipo_(tipo), horas_(horas) {}
  void run();

 private:
  std::string proceso() const { return GLO.PROCESO.clip(); }
  bool CREAARCHIVODESAP();
  void cadaRegistro();
  void agrega();
  void cierra();

  const char* nombre_;  // "SAPTEX.DAT" or "SAPFAL.DAT"
  const char* tipo_;    // the day type that gives a line
  bool horas_;          // the amount is the day's overtime in hours (else the constant 1)
  payroll::InterfaceFile archivo_{SAP_RECORD_SIZE};
  bool abierto_ = false;
  SAP_RECORD SAP;
};

// The file goes into the data folder by its full name: nothing changes the current folder.
bool ArchivoSap::CREAARCHIVODESAP() {
  std::string dat = GLO.DAT.clip();
  std::string carpeta = CLIP(LEFT(dat));
  std::error_code ec;
  if (carpeta.empty() || !std::filesystem::is_directory(mapPath(carpeta), ec)) {
    MESSAGE("No existe el directorio de Data. " + dat);
    return false;
  }
  W(proceso(), "CreaArchivodeSAP", " Creará archivo : "_t + dat + "\\" + nombre_, 0);
  GLO.STATUS = "OK";
  SAP.LF = "\n";
  if (!archivo_.open(joinProgramPath(carpeta, nombre_))) {
    archivo_.fail(proceso(), "CreaArchivodeSAP", "Error al abrir SAP : " + ERROR());
    return true;  // the pass goes on; nothing can be written
  }
  abierto_ = true;
  W(proceso(), "CreaArchivodeSAP", std::string(" Abrió "_t) + nombre_, 0);
  W(proceso(), "CreaArchivodeSAP", std::string("Vació "_t) + nombre_, 0);
  return true;
}

// Every line is checked: a payroll file with a day missing must not pass for complete.
void ArchivoSap::agrega() {
  if (!abierto_ || archivo_.failed()) return;
  if (archivo_.append(SAP.image())) return;
  archivo_.fail(proceso(), "AgregaSAP", "Error al agregar en SAP. error = " + ERROR(),
                " RME:EMP = " + std::to_string(RME.EMP.toInt()) + " " + SAP.FECHAX.str());
}

void ArchivoSap::cadaRegistro() {
  if (!abierto_ || archivo_.failed()) return;
  bool refusado = false;
  for (std::size_t i = 1; i <= 31; ++i) {
    if (!(RME.TIPMOV[i] == tipo_)) continue;
    if (!cabeEnSap(RME.EMP.toInt())) {
      // A number cut to eight positions would pay another employee: this one gets no lines.
      if (!refusado)
        W(proceso(), "AgregaSAP",
          "RME:EMP = " + std::to_string(RME.EMP.toInt()) + " no cabe en 8 posiciones de " + nombre_ +
              ". No se graban sus registros",
          1);
      refusado = true;
      continue;
    }
    std::string monto = horas_ ? montoHoras(cantidadNumero(RME.CAN[i])) : std::string("1");
    llenaSap(SAP, RME.EMP.toInt(), RME.FECHA[i], monto);
    agrega();
  }
}

void ArchivoSap::cierra() {
  if (!abierto_) return;
  abierto_ = false;
  archivo_.finish(proceso(), "CierraSAP", "Error al cerrar SAP. ");
}

void ArchivoSap::run() {
  RepMensEnOrden fuente;
  ProcessMember m;
  m.title = "Processing Records";
  m.source = &fuente;
  m.prepare = [&](ProcessRun&) {
    SAP = SAP_RECORD{};
    return CREAARCHIVODESAP();
  };
  m.openFiles = [&](ProcessRun&) { fuente.listo = countIntoFile(files::REPMENS, REPMENS_USED); };
  m.takeRecord = [&](ProcessRun&) { cadaRegistro(); };
  // The interface file first, then the matrix through its use counter.
  m.closing = [&](ProcessRun&) {
    cierra();
    if (fuente.listo) countOutOfFile(files::REPMENS, REPMENS_USED);
    fuente.listo = false;
  };
  PROCESS(m);
}

}  // namespace

void ARCHIVODETIEMPOEXTRA() {
  ArchivoSap a("SAPTEX.DAT", "TEX", true);
  a.run();
}

void ARCHIVODEFALTAS() {
  ArchivoSap a("SAPFAL.DAT", "FAL", false);
  a.run();
}

}  // namespace tq
