// The media control playing the tests' tones through the system's MCI driver: the end of a
// play and a stop while the driver's thread still runs driver code after the play, and a stop
// that ends a play early, heard at the bench's sound sink.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "framework/MediaPlayer.h"
#include "tests/e2e/driver/Files.h"
#include "tests/e2e/driver/Process.h"
#include "tests/e2e/saver/MusicSupport.h"
#include "tests/support/driver_hold/DriverHold.h"

namespace {

// Set in the environment of a child copy of this program, to what the child does.
constexpr const char* kChildVariable = "KESTREL_MEDIA_PLAYER_CHILD";

// Handles this thread's messages (the control's window's among them) until `done` answers true
// or ms have passed; returns whether `done` did.
bool PumpUntil(const std::function<bool()>& done, DWORD ms) {
  const ULONGLONG deadline = GetTickCount64() + ms;
  for (;;) {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
    if (done()) return true;
    const ULONGLONG now = GetTickCount64();
    if (now >= deadline) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(deadline - now), QS_ALLINPUT);
  }
}

// The child's exit codes besides 0 and a crash's.
constexpr UINT kNeverEnded = 2, kNeverHeld = 3, kRaised = 4;

// A child copy of this program: the driver's thread held at the end of the play, the tone plays
// and the device is closed, at the end of the play ("end") or on a stop the moment the driver's
// thread is held ("stop"); then the child goes on for longer than a hold.
UINT RunChild(const std::string& ending) {
  if (!driverhold::Install()) return kRaised;
  try {
    TMediaPlayer player(nullptr);
    player.SetFileName(music::ToneFile("tone.wav"));
    player.Open();
    player.Play();
    if (ending == "stop") {
      HANDLE held = OpenEventA(SYNCHRONIZE, FALSE, std::getenv(driverhold::kSignalVariable));
      const bool wasHeld = held != nullptr && WaitForSingleObject(held, 10000) == WAIT_OBJECT_0;
      if (held != nullptr) CloseHandle(held);
      if (!wasHeld) return kNeverHeld;
      player.Close();
    } else if (!PumpUntil([&] { return player.DeviceID() == 0; }, 10000)) {
      return kNeverEnded;
    }
    PumpUntil([] { return false; }, 3 * driverhold::kHoldMs);
  } catch (const Exception&) {
    return kRaised;
  }
  return 0;
}

TEST(MediaPlayer, TheDeviceClosesOnlyOnceTheDriverIsDoneWithThePlay) {
  if (const char* ending = std::getenv(kChildVariable)) ExitProcess(RunChild(ending));

  char self[MAX_PATH] = {};
  ASSERT_NE(GetModuleFileNameA(nullptr, self, sizeof self), 0u);
  for (const char* ending : {"end", "stop"}) {
    SCOPED_TRACE(ending);
    music::ClearSink();
    const driverhold::THoldSignal held;
    SetEnvironmentVariableA(kChildVariable, ending);
    e2e::Process child = e2e::Process::Start(
        self, "--gtest_filter=MediaPlayer.TheDeviceClosesOnlyOnceTheDriverIsDoneWithThePlay");
    SetEnvironmentVariableA(kChildVariable, nullptr);
    // 0xC0000005 is the crash of a thread that went back into an unloaded driver.
    EXPECT_EQ(child.ExitCode(30000), 0u);
    EXPECT_TRUE(held.WaitFor(0)) << "the driver's thread was never held";
    EXPECT_EQ(music::SinkBursts().size(), 1u);
  }
}

TEST(MediaPlayer, ACloseEndsAPlayUnderWayAtOnce) {
  music::ClearSink();
  TMediaPlayer player(nullptr);
  player.SetFileName(music::ToneFile("long.wav"));
  player.Open();
  player.Play();
  PumpUntil([] { return false; }, 300);
  player.Close();
  EXPECT_EQ(player.DeviceID(), 0u);

  const std::vector<music::TBurst> bursts = music::SinkBursts();
  ASSERT_EQ(bursts.size(), 1u);
  EXPECT_LT(bursts[0].Seconds, 6.0) << "the 12 s tone played on after the close";
}

}  // namespace
