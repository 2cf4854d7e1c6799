// The system's flag that a screen saver runs, as another program reads it. A saver sets it when
// its run begins and clears it when the run ends; a saver that is killed never clears it, and
// the cases after it would meet a saver that seems to run.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>

#include "tests/e2e/driver/Files.h"
#include "tests/e2e/driver/Process.h"

namespace saver_test {

// Runs the probe with arguments; whether the flag was set as it last looked.
inline bool AskTheProbe(const std::string& arguments) {
  e2e::Process probe = e2e::Process::Start(e2e::UnixToWindowsPath(SAVER_RUNNING_PROBE), arguments);
  const std::uint32_t answer = probe.ExitCode(5000);
  if (answer > 1) throw std::runtime_error("the probe could not read or clear the flag");
  return answer == 1;
}

// Asked through a new process: a process keeps the system parameters it has read.
inline bool ScreenSaverRunning() { return AskTheProbe(""); }

// Clears the flag, as a saver does when its run ends.
inline void ClearScreenSaverRunning() { AskTheProbe("clear"); }

// For a full-screen fixture's set-up: a case ended at its time-out, its saver killed with it,
// had no tear-down to clear the flag; it failed already, and the flag is put back clear.
inline void ClearAFlagLeftByAnEndedCase() {
  if (ScreenSaverRunning()) ClearScreenSaverRunning();
}

// For a full-screen fixture's tear-down, once the case's savers are gone: the case fails when it
// left the flag set (it ended a saver other than as a user does), here rather than in a later
// case that finds the flag set; and the flag is put back clear, so that the cases after it
// meet the system as they would after a saver that ended its run itself.
inline void ExpectNoSaverLeftItsRunningFlag() {
  if (!ScreenSaverRunning()) return;
  ADD_FAILURE() << "the case left the system's flag that a screen saver runs set: a saver of the "
                   "case did not end its run itself";
  ClearScreenSaverRunning();
  EXPECT_FALSE(ScreenSaverRunning()) << "the flag could not be put back clear";
}

}  // namespace saver_test
