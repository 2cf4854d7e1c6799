// Bounded waiting on a monotonic clock.
#include "tests/e2e/driver/Wait.h"

#include <windows.h>

#include <string>

#include "tests/e2e/driver/Error.h"

namespace e2e {

std::uint64_t NowMs() { return GetTickCount64(); }

void Pause(std::uint32_t ms) {
  const std::uint64_t deadline = NowMs() + ms;
  for (;;) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    const std::uint64_t now = NowMs();
    if (now >= deadline) return;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(deadline - now), QS_ALLINPUT);
  }
}

bool WaitUntil(const std::function<bool()>& condition, std::uint32_t timeoutMs,
               std::uint32_t pollMs) {
  const std::uint64_t deadline = NowMs() + timeoutMs;
  for (;;) {
    if (condition()) return true;
    const std::uint64_t now = NowMs();
    if (now >= deadline) return false;
    const std::uint64_t left = deadline - now;
    Pause(static_cast<std::uint32_t>(left < pollMs ? left : pollMs));
  }
}

void WaitOrThrow(const std::function<bool()>& condition, std::uint32_t timeoutMs,
                 std::string_view what, std::uint32_t pollMs) {
  if (!WaitUntil(condition, timeoutMs, pollMs)) {
    throw TimeoutError("timed out after " + std::to_string(timeoutMs) + " ms waiting for " +
                       std::string(what));
  }
}

}  // namespace e2e
