// The system's error texts and the failure of a Win32 call as an exception.
#pragma once

#include <windows.h>

#include <string>

#include "framework/Exception.h"

// A Win32 call failed; ErrorCode is the system's error number.
class EOSError : public Exception {
 public:
  EOSError(std::string message, DWORD errorCode)
      : Exception(std::move(message)), errorCode_(errorCode) {}
  DWORD ErrorCode() const noexcept { return errorCode_; }

 private:
  DWORD errorCode_;
};

// The system's text for an error number, without trailing blanks, line breaks or
// final period; "System error <n>" when the system has no text for it.
std::string SysErrorMessage(DWORD errorCode);

// Raises EOSError for GetLastError(), its message naming the failed call.
[[noreturn]] void RaiseLastOSError(const char* call);
