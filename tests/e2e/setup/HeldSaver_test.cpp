// setup.exe run again while a program holds the installed screen saver open: the new saver is
// written beside it under a numbered name and takes its place at the next start of Windows,
// also when the user clicks on the backdrop while it is written (each click activates setup's
// window again). Wine's restart (wineboot -r) does what that start would.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/setup/SetupTestSupport.h"

namespace {

using namespace setup_test;

// Written in many blocks of the copy, so that a click lands while it is.
constexpr std::uint64_t kSaverSize = 64u << 20;
// Longer than the interval at which setup takes its messages during a copy (20 ms).
constexpr std::uint32_t kHeldMs = 50;
// How often setup takes its messages, after a click, before the next click is tried.
constexpr int kStepsPerClick = 20;

class HeldSaver : public SetupTest {
 protected:
  std::size_t PackageSize() const override { return 64u << 10; }
  std::string SaverBytes() const override { return NoiseBytes(kSaverSize, 1); }
};

// A file held open with read sharing only, as a running program holds its own file.
class HeldOpen {
 public:
  explicit HeldOpen(const std::string& path)
      : handle_(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                            nullptr)) {
    if (handle_ == INVALID_HANDLE_VALUE) throw e2e::DriverError("cannot hold " + path);
  }
  ~HeldOpen() { Release(); }
  HeldOpen(const HeldOpen&) = delete;
  HeldOpen& operator=(const HeldOpen&) = delete;
  void Release() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE handle_;
};

// The thread of a window held still (SuspendThread) and let go again, as often as asked; let
// go when the object goes.
class HeldThread {
 public:
  explicit HeldThread(DWORD id) : thread_(OpenThread(THREAD_SUSPEND_RESUME, FALSE, id)) {
    if (thread_ == nullptr) throw e2e::DriverError("cannot hold thread " + std::to_string(id));
  }
  ~HeldThread() {
    Go();
    CloseHandle(thread_);
  }
  HeldThread(const HeldThread&) = delete;
  HeldThread& operator=(const HeldThread&) = delete;
  void Hold() {
    if (!held_ && SuspendThread(thread_) != static_cast<DWORD>(-1)) held_ = true;
  }
  void Go() {
    if (held_) ResumeThread(thread_);
    held_ = false;
  }

 private:
  HANDLE thread_;
  bool held_ = false;
};

// The reply to a message sent with SendMessageCallbackA: the flag it points at is set.
void CALLBACK Replied(HWND, UINT, ULONG_PTR replied, LRESULT) {
  *reinterpret_cast<bool*>(replied) = true;
}

TEST_F(HeldSaver, ClicksOnTheBackdropDuringTheCopyLeaveTheNewSaverInPlaceAfterTheRestart) {
  WriteFilesInf();
  e2e::WriteWholeFile(saver_.Path(), "the saver installed before");
  SystemFileGuard numbered{"kestrel.1"};
  e2e::RemoveFile(numbered.Path());
  HeldOpen running(saver_.Path());

  e2e::Process setup = StartSetup(SourceSwitch());
  HWND backdrop = WaitForBackdrop(setup);
  HWND copy = WaitForWindow(setup, kCopyCaption);
  const auto written = [&] {
    return e2e::FileExists(numbered.Path()) ? e2e::FileSizeOf(numbered.Path()) : 0;
  };
  // Setup takes its messages only between blocks of the copy, at most once per interval, so a
  // fast copy could end before it handles a click. From here on its thread is held still from
  // one taking of its messages to the next for longer than that interval, so that it copies
  // about a block from one to the next, however fast it copies.
  HeldThread held(GetWindowThreadProcessId(copy, nullptr));
  held.Hold();
  // The message is in setup's queue before its thread goes on, so it is taken at setup's first
  // look at its messages.
  const auto toItsNextMessages = [&] {
    e2e::Pause(kHeldMs);
    bool replied = false;
    if (!SendMessageCallbackA(copy, WM_NULL, 0, 0, &Replied,
                              reinterpret_cast<ULONG_PTR>(&replied))) {
      return false;
    }
    held.Go();
    const std::uint64_t sent = e2e::NowMs();
    while (!replied && e2e::NowMs() - sent < kStepMs) {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
      MSG message;
      while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
    }
    held.Hold();
    return replied;
  };
  const std::uint64_t begun = e2e::NowMs();
  while (written() == 0) {
    ASSERT_LT(e2e::NowMs() - begun, kRunMs) << "the new saver is not written beside the held one";
    ASSERT_TRUE(toItsNextMessages()) << "setup took no messages before the copy";
  }
  // A click on the backdrop, away from the copy window and the banner, until one is handled
  // (the backdrop becomes the active window) while the new saver is still being written.
  const RECT screen = e2e::WindowRectOf(backdrop);
  bool activatedDuringTheCopy = false;
  for (int click = 0; click < 5 && !activatedDuringTheCopy && written() < kSaverSize; ++click) {
    // The click is to make the backdrop active: the copy window is made so first.
    for (int step = 0; GetForegroundWindow() == backdrop; ++step) {
      ASSERT_LT(step, kStepsPerClick) << "the copy window does not become the active window";
      SetForegroundWindow(copy);
      ASSERT_TRUE(toItsNextMessages()) << "setup took no messages during the copy";
    }
    e2e::ClickAt(screen.left + 40, screen.top + 200, e2e::MouseButton::Left);
    for (int step = 0; step < kStepsPerClick && written() < kSaverSize; ++step) {
      ASSERT_TRUE(toItsNextMessages()) << "setup took no messages during the copy";
      if (GetForegroundWindow() == backdrop) {
        activatedDuringTheCopy = written() < kSaverSize;
        break;
      }
    }
  }
  held.Go();
  ASSERT_TRUE(activatedDuringTheCopy) << "no click activated the backdrop during the copy";

  HWND good = WaitForWindow(setup, kGoodCaption);
  Answer(good, "Finish");
  EXPECT_EQ(setup.ExitCode(kStepMs), 0u);
  // Until the restart: the held saver as it was, the new one beside it, the record naming the
  // saver by its own name.
  EXPECT_EQ(e2e::ReadWholeFile(saver_.Path()), "the saver installed before");
  EXPECT_TRUE(e2e::SameContents(source_.File("kestrel.scr"), numbered.Path()));
  EXPECT_EQ(e2e::ReadString(HKEY_LOCAL_MACHINE, kRecord + "\\Files", "File2"), saver_.Path());

  running.Release();
  e2e::Process restart = e2e::Process::Start(SystemFile("wineboot.exe"), "-r");
  // A restart that failed would leave the files as they were for another reason.
  ASSERT_EQ(restart.ExitCode(kRunMs), 0u) << "wineboot -r failed";
  ExpectTheProductsFilesInstalled();
  EXPECT_FALSE(e2e::FileExists(numbered.Path()));
}

}  // namespace
