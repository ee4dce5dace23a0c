/*
 * Feeds a data file to PROCESS record by record and opens the output file of an interface run.
 * start positions the file ahead of its first record; next then reads one record per call and
 * returns the error code, nonzero once no record is left.
 */
#include "payroll/datafolder.h"

#include <filesystem>

#include "data/globals.h"
#include "runtime/core/error.h"
#include "runtime/core/strfun.h"
#include "runtime/os/path.h"
#include "runtime/ui/boxes.h"
#include "shell/log.h"

namespace tq::payroll {

std::int64_t FileOrderSource::total() { return files::BYTES(f_); }

bool FileOrderSource::start() {
  files::SET(f_);
  return ERRORCODE() == 0;
}

int FileOrderSource::next(std::int64_t* size) {
  files::NEXT(f_);
  *size = static_cast<std::int64_t>(f_.decl().recordSize());
  return ERRORCODE();
}

void FileOrderSource::send(std::string_view option) {
  files::SEND(f_, option);
  if (also_) files::SEND(*also_, option);
}

bool creaArchivoEnData(InterfaceFile& file, std::string_view fileName, std::string_view proceso) {
  // The folder is named in full instead of being made current.
  std::string carpeta = mapPath(".\\Data");
  std::error_code ec;
  // A plain file named Data fails this test too. GLO.STATUS is not touched here, so callers must
  // go by the result.
  if (!std::filesystem::is_directory(carpeta, ec)) {
    MESSAGE("No existe el directorio de Data. " + CLIP(carpeta));
    return false;
  }
  GLO.STATUS = "OK";
  std::string nombre = joinProgramPath(carpeta, fileName);
  GLO.NAME = nombre;
  if (!file.open(nombre)) {
    // Built before W and MESSAGE run, since either could replace the error that ERROR() reads.
    std::string text = "Error a al abrir " + std::string(fileName) + " " + CLIP(ERROR()) + "." +
                       InterfaceFile::keptText(fileName) + " No continua el proceso. se detiene";
    W(proceso, "OpenFiles", text, 0);
    MESSAGE(text);
    GLO.STATUS = "SALIR";
    return false;
  }
  return true;
}

}  // namespace tq::payroll
