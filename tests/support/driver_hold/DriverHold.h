// A hold on the media drivers' threads, for the tests of what a program does at the end of a
// play: right after a driver has called out of its own code at the end of a play (to report the
// end to the program, or to close its wave or MIDI output), the calling thread waits a while
// before it goes back into the driver. A program that unloads the driver meanwhile (closing its
// last device of that kind does) is caught for certain: the thread returns into code that is no
// longer there, and the program crashes. And a gate that holds a driver's report of a play's end
// for as long as a test likes (TNoticeGate).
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

// Points the drivers' imports at the wrappers, as Install does, without their waits: a thread
// is then held only at a shut TNoticeGate. Returns what Install returns.
bool InstallTheWrappers();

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

// A gate on the drivers' reports of a play's successful end in this process: while it is shut,
// a driver's thread that has ended a play waits there before it posts its report, for as long
// as the test likes (at most a minute), and the test meanwhile does what it likes with the
// device (close it, open another on its id, play that) before the late report comes. Shut from
// its making until LetThrough or its end; one at a time.
class TNoticeGate {
 public:
  TNoticeGate();
  ~TNoticeGate();
  TNoticeGate(const TNoticeGate&) = delete;
  TNoticeGate& operator=(const TNoticeGate&) = delete;

  // Whether the wrappers are in place; the other members answer false when they are not.
  bool Installed() const { return installed_; }
  // Whether a report waits at the gate, waiting up to ms for one.
  bool WaitForHeldNotice(std::uint32_t ms) const;
  // Opens the gate; whether the waiting report was then posted within ms.
  bool LetThrough(std::uint32_t ms);

 private:
  bool installed_ = false;
};

}  // namespace driverhold
