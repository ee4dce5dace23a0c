// What the small interface files share: the pass over a data file in its record order, and the
// output file that INTERFASEANOI and CREANOMINA make anew in the "Data" folder under the working
// folder (not the AppDat folder).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "common/process.h"
#include "payroll/interfacefile.h"
#include "runtime/files/ascii.h"
#include "runtime/files/indexed.h"

namespace tq::payroll {

// A data file read in its record order, progress counted in bytes. `name` is the file's name as
// the record-retrieval warning shows it; `also`, when given, gets the driver options as well
// (the file a view joins to each record).
class FileOrderSource : public ProcessSource {
 public:
  FileOrderSource(files::File& f, std::string name, files::File* also = nullptr)
      : f_(f), name_(std::move(name)), also_(also) {}
  std::string name() const override { return name_; }
  std::int64_t total() override;
  bool start() override;
  int next(std::int64_t* size) override;
  void send(std::string_view option) override;

 private:
  files::File& f_;
  std::string name_;
  files::File* also_;
};

// Opens ".\Data\<fileName>" to be made anew (see InterfaceFile); GLO:NAME gets its full name and
// GLO:STATUS "OK". A missing folder shows "No existe el directorio de Data. " and the folder; a
// file that cannot be opened is logged under `proceso` and shown in one box ("Error a al abrir
// <fileName> <error>", that the earlier file is kept, "No continua el proceso. se detiene"), and
// sets GLO:STATUS "SALIR". Returns whether the file is open. The current folder never changes.
bool creaArchivoEnData(InterfaceFile& file, std::string_view fileName, std::string_view proceso);

}  // namespace tq::payroll
