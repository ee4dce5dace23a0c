// The error state of the last file operation, kept per thread.
#pragma once
#include <string>
#include <string_view>

namespace tq {

enum ErrorCode : int {
  NoError = 0,
  FileNotFoundErr = 2,
  PathNotFoundErr = 3,
  AccessDeniedErr = 5,
  FileLockedErr = 32,
  RecordNotAvailableErr = 33,
  RecordNotFoundErr = 35,
  FileNotOpenErr = 37,
  DupKeyErr = 40,
  InvalidKeyFileErr = 46,
  LayoutChangedErr = 47,
  FileAlreadyOpenErr = 52,
  RecordChangedErr = 89,
  FileSystemErr = 90,
};

// The fixed text of an error code ("" for 0; a general text for codes not in the table).
const char* errorText(int code);

// Per-thread state: set by every runtime operation that can fail, cleared by every one that succeeds.
int ERRORCODE();
std::string ERROR();
// For error 90: the driver's own message and code (empty and "" otherwise).
std::string FILEERROR();
std::string FILEERRORCODE();

void clearError();
void setError(int code);
// Error 90 with the driver's own text and code, and the cause when the system named one.
void setDriverError(std::string_view driverText, std::string_view driverCode, std::string_view cause = {});
// `code` with the cause the system gave, which ERROR() names after the code's text
// ("File System Error (no space)"): the code stays what callers test.
void setError(int code, std::string_view cause);
// The cause a system error number names ("read-only", "no space", "permission denied",
// "locked", "damaged"), or "" for one that names none of those.
const char* causeOfErrno(int err);

// The whole state, to save and restore around work that must not disturb it.
struct ErrorState {
  int code = 0;
  std::string driverText;
  std::string driverCode;
  std::string cause;
};
ErrorState saveError();
void restoreError(const ErrorState& s);

}  // namespace tq
