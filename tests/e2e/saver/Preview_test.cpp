// The preview ('/p <window>') as the display settings meet it: a child window that fills the
// given window, that ends with its parent, and that ends at once when there is no window or no
// package to show.
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/e2e/driver/Files.h"
#include "tests/e2e/driver/HostWindow.h"
#include "tests/e2e/driver/Pixels.h"
#include "tests/e2e/driver/Process.h"
#include "tests/e2e/driver/Wait.h"
#include "tests/e2e/driver/Window.h"
#include "tests/e2e/saver/NotedChanges.h"
#include "tests/e2e/saver/SaverRunningFlag.h"
#include "tools/PackageWriter.h"
#include "tools/TestPictures.h"

namespace {

constexpr int kWidth = 152;
constexpr int kHeight = 112;
constexpr COLORREF kHostColour = RGB(128, 128, 128);
constexpr int kTolerance = 16;

class Preview : public testing::Test {
 protected:
  void SetUp() override {
    program_ = folder_.File("e2eprev.scr");
    e2e::CopyFileTo(e2e::UnixToWindowsPath(KESTREL_SCR), program_);
    package_ = e2e::JoinPath(e2e::SystemDirectory(), "e2eprev.vpk");
    saver_test::PutBackWhatAnEndedCaseLeft();
    saver_test::NoteFile(package_);
  }
  void TearDown() override {
    saver_test::PutBackNotedChanges();
    saver_test::ExpectNoSaverLeftItsRunningFlag();
  }

  // Two pictures stretched over the area, one second each, revealed from the left.
  void WriteTwoPicturePackage() {
    TPackageWriter writer;
    writer.Header.SoundOff = 1;
    writer.Header.ImageSize = 0;
    writer.Header.IntervalSeconds = 1;
    writer.Header.Sequential = kSequentialOn;
    writer.AddPicture("First.bmp", SolidBmp(64, 48, 0xE01010));
    writer.AddPicture("Second.bmp", SolidBmp(64, 48, 0x10C010));
    const TFileBytes bytes = writer.Build();
    e2e::WriteWholeFile(package_, std::string(bytes.begin(), bytes.end()));
  }

  e2e::Process StartPreview(const std::string& handleText) {
    return e2e::Process::Start(program_, "/p " + handleText);
  }

  e2e::TempFolder folder_{"preview"};
  std::string program_;
  std::string package_;
};

TEST_F(Preview, FillsTheGivenWindowAndEndsWithIt) {
  WriteTwoPicturePackage();
  e2e::HostWindow host("Display Properties", 200, 200, kWidth, kHeight, kHostColour);
  e2e::Process saver = StartPreview(host.HandleText());

  HWND preview = e2e::WaitForChild(host.Handle(), {.className = "ScreenSaverPreview"}, 10000);
  EXPECT_EQ(e2e::TextOf(preview), "MarlowSaver");
  EXPECT_EQ(e2e::ProcessIdOf(preview), saver.Id());
  const LONG_PTR style = e2e::StyleOf(preview);
  EXPECT_EQ(style & (WS_CHILD | WS_VISIBLE | WS_DISABLED), WS_CHILD | WS_VISIBLE | WS_DISABLED);
  const RECT rect = e2e::WindowRectOf(preview);
  EXPECT_EQ(rect.right - rect.left, kWidth);
  EXPECT_EQ(rect.bottom - rect.top, kHeight);

  // What the child draws does not reach the bench's screen: under Wine a child window inside
  // another process's window shows nothing of its own drawing, so the pictures and the 4-pixel
  // steps of this small area are checked in-process and by the wipe rules' own tests.
  e2e::Pause(1500);  // into the first wipe
  EXPECT_TRUE(saver.IsRunning());

  // The parent going away ends the preview.
  host.Destroy();
  EXPECT_EQ(saver.ExitCode(5000), 0u);
}

TEST_F(Preview, EndsAtOnceWithoutAWindowOrAPackage) {
  WriteTwoPicturePackage();
  std::string goneHandle;
  {
    e2e::HostWindow gone("Gone", 0, 0, 50, 50, kHostColour);
    goneHandle = gone.HandleText();
  }
  EXPECT_EQ(StartPreview(goneHandle).ExitCode(5000), 0u);

  e2e::RemoveFile(package_);
  e2e::HostWindow host("Display Properties", 200, 200, kWidth, kHeight, kHostColour);
  e2e::Process saver = StartPreview(host.HandleText());
  std::optional<std::uint32_t> exitCode;
  // The host's messages must keep flowing while the program runs: wait through the driver.
  ASSERT_TRUE(e2e::WaitUntil([&] { return (exitCode = saver.WaitForExit(0)).has_value(); }, 5000));
  EXPECT_EQ(*exitCode, 0u);
  EXPECT_EQ(e2e::FindChild(host.Handle(), {.className = "ScreenSaverPreview"}), nullptr);
  EXPECT_TRUE(e2e::CompareRegion(e2e::CaptureScreen(e2e::ClientRectOnScreen(host.Handle())),
                                 RECT{0, 0, kWidth, kHeight}, kHostColour, kTolerance)
                  .AllMatch());
}

}  // namespace
