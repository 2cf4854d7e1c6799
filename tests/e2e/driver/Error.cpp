// Failures of the end-to-end driver, with the system's text for a Win32 error code.
#include "tests/e2e/driver/Error.h"

#include <windows.h>

namespace e2e {

// The system's text ends with a line break, often after a space, which the loop trims. A code the
// system has no text for leaves length 0, so the result is just "error <code>".
std::string DescribeError(unsigned long code) {
  char buffer[512] = {};
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                code, 0, buffer, sizeof buffer, nullptr);
  std::string text(buffer, length);
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ')) {
    text.pop_back();
  }
  std::string result = "error " + std::to_string(code);
  if (!text.empty()) result += " (" + text + ")";
  return result;
}

void ThrowError(std::string_view what, unsigned long code) {
  throw DriverError(std::string(what) + ": " + DescribeError(code));
}

// Call this right after the failing call, since anything run in between may overwrite
// GetLastError.
void ThrowLastError(std::string_view what) { ThrowError(what, GetLastError()); }

}  // namespace e2e
