/*
 * Keeps the outcome of the latest file operation for each thread: one of the setters replaces it,
 * and ERRORCODE, ERROR and the two driver queries read it until the next set or clear. Callers
 * must therefore read an error before another operation overwrites it.
 */
#include "runtime/core/error.h"

#include <cerrno>

namespace tq {
namespace {
// One state per thread, so reports running side by side do not see each other's errors.
thread_local ErrorState state;
}

const char* errorText(int code) {
  switch (code) {
    case NoError: return "";
    case FileNotFoundErr: return "File Not Found";
    case PathNotFoundErr: return "Path Not Found";
    case AccessDeniedErr: return "Access Denied";
    case FileLockedErr: return "File Is Locked";
    case RecordNotAvailableErr: return "Record Not Available";
    case RecordNotFoundErr: return "Record Not Found";
    case FileNotOpenErr: return "File Not Open";
    case DupKeyErr: return "Creates Duplicate Key";
    case InvalidKeyFileErr: return "Invalid Key File";
    case LayoutChangedErr: return "Record Layout Changed";
    case FileAlreadyOpenErr: return "File Already Open";
    case RecordChangedErr: return "Record Changed by Another Station";
    case FileSystemErr: return "File System Error";
    default: return "Unknown Error";
  }
}

int ERRORCODE() { return state.code; }
// Adds the cause in brackets when there is one: AccessDeniedErr with "read-only" gives "Access
// Denied (read-only)".
std::string ERROR() {
  std::string t = errorText(state.code);
  if (!state.cause.empty() && state.code != NoError) t += " (" + state.cause + ")";
  return t;
}
// Driver details are given only under FileSystemErr; other codes yield an empty string.
std::string FILEERROR() { return state.code == FileSystemErr ? state.driverText : std::string(); }
std::string FILEERRORCODE() { return state.code == FileSystemErr ? state.driverCode : std::string(); }

void clearError() {
  state.code = NoError;  // the texts are cleared, keeping their buffers; read on every record
  state.driverText.clear();
  state.driverCode.clear();
  state.cause.clear();
}
// Replaces the whole state, so no driver text or cause survives from an earlier error.
void setError(int code) { state = ErrorState{code, {}, {}, {}}; }
void setError(int code, std::string_view cause) { state = ErrorState{code, {}, {}, std::string(cause)}; }
void setDriverError(std::string_view driverText, std::string_view driverCode, std::string_view cause) {
  state = ErrorState{FileSystemErr, std::string(driverText), std::string(driverCode), std::string(cause)};
}

// An unlisted errno gives an empty cause, and ERROR then leaves out the brackets.
const char* causeOfErrno(int err) {
  switch (err) {
    case EROFS: return "read-only";
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return "no space";
    case EACCES:
    case EPERM: return "permission denied";
    case EAGAIN:
    case EBUSY: return "locked";
    case EIO: return "input/output error";
    default: return "";
  }
}

ErrorState saveError() { return state; }
void restoreError(const ErrorState& s) { state = s; }

}  // namespace tq
