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
  ASSERT_TRUE(e2e::WaitUntil([&] { return written() > 0; }, kRunMs))
      << "the new saver is not written beside the held one";
  // A click on the backdrop, away from the copy window and the banner, until one is handled
  // (the backdrop becomes the active window) while the new saver is still being written.
  const RECT screen = e2e::WindowRectOf(backdrop);
  bool activatedDuringTheCopy = false;
  for (int click = 0; click < 5 && !activatedDuringTheCopy && written() < kSaverSize; ++click) {
    if (GetForegroundWindow() == backdrop) e2e::Activate(copy, kStepMs);
    {
      // Held still while the pointer goes there: the click is handled as the copy goes on.
      e2e::SuspendedProcess held(setup.Id());
      e2e::ClickAt(screen.left + 40, screen.top + 200, e2e::MouseButton::Left);
    }
    if (e2e::WaitUntil([&] { return GetForegroundWindow() == backdrop; }, 2000)) {
      activatedDuringTheCopy = written() < kSaverSize;
    }
  }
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
