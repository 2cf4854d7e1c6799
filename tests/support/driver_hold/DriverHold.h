// A hold on the media drivers' threads, for the tests of what a program does at the end of a
// play: right after a driver has called out of its own code at the end of a play (to report the
// end to the program, or to close its wave or MIDI output), the calling thread waits a while
// before it goes back into the driver. A program that unloads the driver meanwhile (closing its
// last device of that kind does) is caught for certain: the thread returns into code that is no
// longer there, and the program crashes.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace driverhold {

// How long a thread is held each time.
inline constexpr std::uint32_t kHoldMs = 400;

// The environment variable that names the event each hold sets (see THoldSignal).
inline constexpr const char* kSignalVariable = "KESTREL_DRIVER_HOLD_SIGNAL";

// Points every bound import slot of module that holds real (the system library's own export)
// at replacement; returns how many slots it changed.
int ReplaceBoundImport(HMODULE module, const void* real, void* replacement);

// Holds the threads of the drivers already loaded and of those loaded later, from now on, for
// the rest of the process. Returns false when the system's module notifications cannot be had.
bool Install();

// The test's side: an event that every hold sets, named in this process's environment while the
// object lives, so that the programs it starts meanwhile (and this process) find it. Move-less.
class THoldSignal {
 public:
  THoldSignal();
  ~THoldSignal();
  THoldSignal(const THoldSignal&) = delete;
  THoldSignal& operator=(const THoldSignal&) = delete;

  // Whether a thread has been held, waiting up to ms for it.
  bool WaitFor(std::uint32_t ms) const;

 private:
  std::string name_;
  HANDLE event_ = nullptr;
};

}  // namespace driverhold
