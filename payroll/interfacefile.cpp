/*
 * Replaces a file through two handles: viejo_ holds the old one locked while nuevo_ collects the
 * records in the ".tmp" file. A run calls open, append for its records, then finish, which
 * commits, or discards if fail was called in between.
 */
#include "payroll/interfacefile.h"

#include <sys/stat.h>

#include <cstdio>
#include <cerrno>
#include <cstring>

#include "data/globals.h"
#include "runtime/core/error.h"
#include "runtime/core/strfun.h"
#include "runtime/os/path.h"
#include "runtime/ui/boxes.h"
#include "shell/log.h"
#include "runtime/core/literal.h"

namespace tq::payroll {
namespace {

// The last part of a program path ("NOI.DAT" of ".\Data\NOI.DAT").
std::string fileNameOf(const std::string& name) {
  std::size_t cut = name.find_last_of("\\/");
  return cut == std::string::npos ? name : name.substr(cut + 1);
}

}  // namespace

bool InterfaceFile::open(const std::string& name) {
  discard();
  failed_ = false;
  name_ = name;
  viejo_.setName(name);
  // The new file replaces the old one by its name, which a read-only mark alone would not stop.
  struct stat st;
  // The mask 0222 covers the write bits of owner, group and others: mode 0444 leaves 0 and is
  // refused, 0644 leaves 0200 and goes on. A missing file fails stat and passes.
  if (::stat(mapPath(name).c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0) {
    setError(AccessDeniedErr);
    return false;
  }
  // On a first run there is no old file; viejo_ then stays closed, which is why later code tests
  // isOpen before closing it.
  if (!viejo_.open(files::Exclusive) && ERRORCODE() != FileNotFoundErr) return false;
  nuevo_.setName(name + ".tmp");
  if (nuevo_.create() && nuevo_.open(files::Exclusive)) return true;
  ErrorState e = saveError();
  discard();
  restoreError(e);
  return false;
}

bool InterfaceFile::commit() {
  if (!nuevo_.isOpen()) {
    setError(FileNotOpenErr);
    return false;
  }
  bool closed = nuevo_.close();
  if (viejo_.isOpen()) viejo_.close();
  if (!closed) {
    // A failed close can mean that the last records were not written, so the new file is removed
    // instead of taking the old name.
    ErrorState e = saveError();
    nuevo_.remove();
    restoreError(e);
    return false;
  }
  if (std::rename(mapPath(nuevo_.name()).c_str(), mapPath(name_).c_str()) != 0) {
    // errno is copied at once because remove() may change it.
    int err = errno;
    nuevo_.remove();
    setDriverError(std::string("cannot replace the file: ") + std::strerror(err), std::to_string(err));
    return false;
  }
  clearError();
  return true;
}

void InterfaceFile::discard() {
  if (viejo_.isOpen()) viejo_.close();
  if (nuevo_.isOpen()) {
    nuevo_.close();
    nuevo_.remove();
  }
}

void InterfaceFile::fail(std::string_view proceso, std::string_view rutina, const std::string& text,
                         const std::string& detail) {
  std::string kept = keptText(fileNameOf(name_));
  W(proceso, rutina, text + detail + kept, 0);
  GLO.STATUS = "BAD";
  // The box leaves out `detail`, which goes to the log alone. Later failures are still logged but
  // do not stop the user again.
  if (!failed_) STOP(text + kept);
  failed_ = true;
}

void InterfaceFile::finish(std::string_view proceso, std::string_view rutina, const std::string& closeText) {
  if (!isOpen()) return;
  if (failed_) {
    discard();
    return;
  }
  // A failed commit has already removed the ".tmp" file, so fail only has to report it.
  if (!commit()) fail(proceso, rutina, closeText + CLIP(ERROR()));
}

std::string InterfaceFile::keptText(std::string_view fileName) {
  return " " + std::string(fileName) + " no se reemplazó: conserva el contenido anterior, que NO es el de este proceso."_t;
}

}  // namespace tq::payroll
