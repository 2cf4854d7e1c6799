// The system's error texts and the failure of a Win32 call as an exception.
#include "framework/SysError.h"

std::string SysErrorMessage(DWORD errorCode) {
  char buffer[512];
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                errorCode, 0, buffer, sizeof buffer, nullptr);
  std::string text(buffer, length);
  while (!text.empty() && (static_cast<unsigned char>(text.back()) <= ' ' || text.back() == '.')) {
    text.pop_back();
  }
  if (text.empty()) text = "System error " + std::to_string(errorCode);
  return text;
}

void RaiseLastOSError(const char* call) {
  DWORD code = GetLastError();
  throw EOSError(std::string(call) + " failed: " + SysErrorMessage(code), code);
}
