// Bounded waiting: every wait of the driver polls a condition against an explicit timeout.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace e2e {

// How often the waiting helpers look again, in milliseconds.
inline constexpr std::uint32_t kPollMs = 10;

// Calls `condition` until it returns true or `timeoutMs` has passed, pausing `pollMs` between
// calls (pumping this thread's messages while it pauses). The condition is always tried at least
// once and once more at the deadline. Returns whether it became true. An exception from the
// condition propagates.
bool WaitUntil(const std::function<bool()>& condition, std::uint32_t timeoutMs,
               std::uint32_t pollMs = kPollMs);

// As WaitUntil, but raises TimeoutError "timed out after <n> ms waiting for <what>".
void WaitOrThrow(const std::function<bool()>& condition, std::uint32_t timeoutMs,
                 std::string_view what, std::uint32_t pollMs = kPollMs);

// Pauses for `ms` milliseconds while dispatching this thread's messages.
void Pause(std::uint32_t ms);

// Milliseconds on a monotonic clock, for measuring how long something took.
std::uint64_t NowMs();

}  // namespace e2e
