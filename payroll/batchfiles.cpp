/*
 * Opens, refills and closes the data files of a batch run, logging under the name in GLO.PROCESO,
 * which iniciaProceso must set first. A rebuild runs openForRebuild, the caller's appends,
 * endRebuild and last closeLogged, so the transaction is over before the keys are built. Failures
 * travel in the runtime's shared error state, which a later call may replace.
 */
#include "payroll/batchfiles.h"

#include <filesystem>

#include "data/globals.h"
#include "runtime/core/error.h"
#include "runtime/core/strfun.h"
#include "shell/log.h"

namespace tq::payroll {

bool openExclusive(files::File& f, std::string_view label, std::string_view errorPrefix, const std::string& name) {
  std::string P = GLO.PROCESO.clip();
  if (!label.empty()) W(P, "OpenFiles", std::string(label) + name, 0);
  OPEN(f, files::Exclusive);
  if (ERRORCODE() != 0) {
    W(P, "OpenFiles", std::string(errorPrefix) + name + " " + CLIP(ERROR()), 1);
    GLO.STATUS = "BAD";
    return false;
  }
  STREAM(f);
  return true;
}

bool openForRebuild(files::File& f, std::string_view label, std::string_view openPrefix, const std::string& name,
                    std::string_view createPrefix, std::string_view kept, bool& open) {
  std::string P = GLO.PROCESO.clip();
  open = false;
  std::error_code ec;
  if (!std::filesystem::exists(f.path(), ec)) {
    CREATE(f);
    if (ERRORCODE() != 0) {
      W(P, "OpenFiles", std::string(createPrefix) + CLIP(ERROR()), 1);
      GLO.STATUS = "BAD";
      return false;
    }
  }
  // `open` is set before the transaction starts, so a failed LOGOUT or EMPTY returns false with
  // `open` true and the caller still closes the file.
  open = openExclusive(f, label, openPrefix, name);
  if (!open) return false;
  LOGOUT(1, f);
  if (ERRORCODE() == 0) {
    EMPTY(f);
    if (ERRORCODE() == 0) return true;
    // ROLLBACK may replace the error, and the log line below must show why EMPTY failed. A failed
    // LOGOUT goes straight to that line, having no transaction to undo.
    ErrorState e = saveError();
    ROLLBACK();
    restoreError(e);
  }
  W(P, "OpenFiles", std::string(createPrefix) + CLIP(ERROR()) + ". " + std::string(kept), 1);
  GLO.STATUS = "BAD";
  return false;
}

void endRebuild(bool keep, std::string_view rutina, std::string_view errorPrefix, std::string_view kept) {
  if (!keep) {
    ROLLBACK();
    return;
  }
  COMMIT();
  if (ERRORCODE() != 0) {
    W(GLO.PROCESO.clip(), rutina, std::string(errorPrefix) + CLIP(ERROR()) + ". " + std::string(kept), 1);
    GLO.STATUS = "BAD";
  }
}

std::string closeFile(files::File& f, bool rebuildKeys) {
  std::string err;
  // An error left by an earlier operation must not read as a failure of the close.
  clearError();
  if (rebuildKeys) {
    BUILD(f);
    if (ERRORCODE() != 0) err = ERROR();
  }
  FLUSH(f);
  // A failed step does not stop the later ones, so the close is still tried. The first text wins:
  // if BUILD and CLOSE both fail, the caller gets BUILD's.
  if (ERRORCODE() != 0 && err.empty()) err = ERROR();
  CLOSE(f);
  if (ERRORCODE() != 0 && err.empty()) err = ERROR();
  return err;
}

void closeLogged(files::File& f, bool rebuildKeys, std::string_view rutina, std::string_view errorPrefix,
                 const std::string& name) {
  std::string err = closeFile(f, rebuildKeys);
  std::string P = GLO.PROCESO.clip();
  if (err.empty())
    W(P, rutina, " ", 0);
  else
    W(P, rutina, std::string(errorPrefix) + name + " " + CLIP(err), 1);
}

void iniciaProceso(std::string_view proceso) {
  GLO.PROCESO = proceso;
  W(" ", " ", " ", 0);
  W(proceso, "Inicia", " ", 0);
}

void terminaProceso() {
  W(GLO.PROCESO.clip(), "Termina", " ", 0);
  W(" ", " ", " ", 0);
}

// Rounds before making the text, so 12.6 reads "13".
std::string numberText(Dec v) { return v.round(0).str(); }

}  // namespace tq::payroll
