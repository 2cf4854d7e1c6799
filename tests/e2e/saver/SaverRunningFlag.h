// The system's flag that a screen saver runs, as another program reads it. A saver sets it when
// its run begins and clears it when the run ends; a saver that is killed never clears it, and
// the cases after it would meet a saver that seems to run.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>

#include "tests/e2e/driver/Files.h"
#include "tests/e2e/driver/Process.h"

namespace saver_test {

// Asked through a new process: a process keeps the system parameters it has read.
inline bool ScreenSaverRunning() {
  e2e::Process probe = e2e::Process::Start(e2e::UnixToWindowsPath(SAVER_RUNNING_PROBE));
  const std::uint32_t answer = probe.ExitCode(5000);
  if (answer > 1) throw std::runtime_error("the probe could not read the flag");
  return answer == 1;
}

// For a full-screen fixture's tear-down, once the case's savers are gone: the case fails when it
// left the flag set (it ended a saver other than as a user does), here rather than in a later
// case that finds the flag set.
inline void ExpectNoSaverLeftItsRunningFlag() {
  EXPECT_FALSE(ScreenSaverRunning())
      << "the case left the system's flag that a screen saver runs set: a saver of the case did "
         "not end its run itself";
}

}  // namespace saver_test
