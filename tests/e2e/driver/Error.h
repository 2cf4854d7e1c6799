// Failures of the end-to-end driver: what a test step could not do, with the Win32 reason.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace e2e {

// A driver step failed (a call was refused, an input was invalid, an object was not found).
class DriverError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Something awaited did not happen within its timeout.
class TimeoutError : public DriverError {
 public:
  using DriverError::DriverError;
};

// Raises DriverError "<what>: error <GetLastError()> (<system text>)".
[[noreturn]] void ThrowLastError(std::string_view what);

// Raises DriverError "<what>: error <code> (<system text>)" for a code returned by a call.
[[noreturn]] void ThrowError(std::string_view what, unsigned long code);

// "error <code> (<system text>)" for diagnostics.
std::string DescribeError(unsigned long code);

}  // namespace e2e
