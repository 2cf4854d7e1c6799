// The full-screen run as a user meets it: the switches that start it, the window
// it shows, what ends it, the password check, and packages that are missing or bad.
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/e2e/driver/Files.h"
#include "tests/e2e/driver/Input.h"
#include "tests/e2e/driver/Pixels.h"
#include "tests/e2e/driver/Process.h"
#include "tests/e2e/driver/Registry.h"
#include "tests/e2e/driver/Wait.h"
#include "tests/e2e/driver/Window.h"
#include "tests/e2e/saver/NotedChanges.h"
#include "tests/e2e/saver/SaverRunningFlag.h"
#include "tools/PackageWriter.h"
#include "tools/TestPictures.h"

namespace {

constexpr const char* kCaption = "Full Screen - Screen Saver Window ";
constexpr std::uint32_t kStartMs = 10000;
constexpr std::uint32_t kEndMs = 5000;
// The sample package's picture, stretched over the screen.
constexpr TRgb kPictureColour = 0x1030C0;
constexpr COLORREF kPictureOnScreen = RGB(0x10, 0x30, 0xC0);

using saver_test::ScreenSaverRunning;

// A copy of kestrel.scr under a name of its own, in a folder of its own, with its
// package (named after the copy) in the system directory; both go at the end.
class FullScreenRun : public testing::Test {
 protected:
  void SetUp() override {
    program_ = folder_.File("e2efull.scr");
    e2e::CopyFileTo(e2e::UnixToWindowsPath(KESTREL_SCR), program_);
    package_ = e2e::JoinPath(e2e::SystemDirectory(), "e2efull.vpk");
    saver_test::PutBackWhatAnEndedCaseLeft();
    saver_test::NoteFile(package_);
    // Park the pointer away from where the window appears; moves are counted.
    e2e::MoveMouseTo(1000, 700);
  }
  void TearDown() override {
    saver_test::PutBackNotedChanges();
    saver_test::ExpectNoSaverLeftItsRunningFlag();
  }

  void WritePackage(TFileBytes bytes) {
    e2e::WriteWholeFile(package_, std::string(bytes.begin(), bytes.end()));
  }
  void WriteSamplePackage() {
    TPackageWriter writer;
    writer.Header.SoundOff = 1;
    writer.AddPicture("Blue.bmp", SolidBmp(64, 48, kPictureColour));
    WritePackage(writer.Build());
  }

  e2e::Process Start(const std::string& arguments) {
    return e2e::Process::Start(program_, arguments);
  }

  HWND WaitForFullScreen(const e2e::Process& saver) {
    return e2e::WaitForTopLevel({.caption = kCaption, .processId = saver.Id()}, kStartMs);
  }
  // The full-screen window of the sample package, once its picture covers the screen: the
  // input that follows ends a working slideshow.
  HWND WaitForSlideshow(const e2e::Process& saver) {
    HWND window = WaitForFullScreen(saver);
    const RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    const auto covered = [&] {
      return e2e::CompareRegion(e2e::CaptureScreen(screen), screen, kPictureOnScreen, 8).AllMatch();
    };
    EXPECT_TRUE(e2e::WaitUntil(covered, kStartMs))
        << e2e::CompareRegion(e2e::CaptureScreen(screen), screen, kPictureOnScreen, 8)
               .Describe(kPictureOnScreen);
    return window;
  }

  // Lets a timer tick reset the mouse allowance: no movement for longer than a period.
  static void LetAllowanceReset() { e2e::Pause(2300); }

  e2e::TempFolder folder_{"fullscreen"};
  std::string program_;
  std::string package_;
};

TEST_F(FullScreenRun, SwitchesThatRunFullScreenShowTheWindowAndAKeyEndsIt) {
  WriteSamplePackage();
  for (const char* arguments : {"/s", "-S", "x", "/p"}) {
    SCOPED_TRACE(arguments);
    e2e::Process saver = Start(arguments);
    HWND window = WaitForSlideshow(saver);
    e2e::Activate(window, 3000);
    e2e::PressKey(VK_SPACE);
    EXPECT_EQ(saver.ExitCode(kEndMs), 0u);
  }
}

TEST_F(FullScreenRun, SettingsAndPreviewSwitchesDoNotRunFullScreen) {
  WriteSamplePackage();
  // '/p abc' names no window and ends at once.
  e2e::Process preview = Start("/p abc");
  const auto exitCode = preview.WaitForExit(kStartMs);
  ASSERT_TRUE(exitCode.has_value());
  EXPECT_EQ(*exitCode, 0u);
  // The settings switches open the settings dialog instead.
  for (const char* arguments : {"/c", "/C:1234", ""}) {
    SCOPED_TRACE(arguments);
    e2e::Process saver = Start(arguments);
    HWND settings = e2e::WaitForTopLevel(
        {.caption = "Screen Saver Settings", .processId = saver.Id()}, kStartMs);
    EXPECT_EQ(e2e::FindTopLevel({.caption = kCaption}), nullptr);
    PostMessageA(settings, WM_CLOSE, 0, 0);
    EXPECT_EQ(saver.ExitCode(kEndMs), 0u);
  }
}

TEST_F(FullScreenRun, WindowIsTopmostCoversTheScreenAndTellsWindowsASaverRuns) {
  WriteSamplePackage();
  ASSERT_FALSE(ScreenSaverRunning());
  e2e::Process saver = Start("/s");
  HWND window = WaitForSlideshow(saver);

  EXPECT_TRUE(e2e::WaitUntil([&] { return e2e::IsVisible(window); }, 3000));
  EXPECT_TRUE(e2e::IsTopmost(window));
  const RECT rect = e2e::WindowRectOf(window);
  EXPECT_EQ(rect.left, 0);
  EXPECT_EQ(rect.top, 0);
  EXPECT_EQ(rect.right, GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(rect.bottom, GetSystemMetrics(SM_CYSCREEN));
  EXPECT_EQ(e2e::StyleOf(window) & (WS_CAPTION | WS_THICKFRAME), 0);
  EXPECT_TRUE(e2e::WaitUntil(ScreenSaverRunning, 2000));

  // Windows asking for a screen saver while one runs is refused.
  DWORD_PTR answer = 0;
  ASSERT_NE(
      SendMessageTimeoutA(window, WM_SYSCOMMAND, SC_SCREENSAVE, 0, SMTO_ABORTIFHUNG, 2000, &answer),
      0);
  EXPECT_EQ(answer, 1u);
  EXPECT_TRUE(saver.IsRunning());

  e2e::Activate(window, 3000);
  e2e::PressKey('Q');
  EXPECT_EQ(saver.ExitCode(kEndMs), 0u);
  EXPECT_FALSE(ScreenSaverRunning());
}

TEST_F(FullScreenRun, AnyKeyEndsTheRunSystemKeysToo) {
  WriteSamplePackage();
  // Alt and F10 reach the window as system keys.
  for (WORD key : {WORD{'A'}, WORD{VK_MENU}, WORD{VK_F10}}) {
    SCOPED_TRACE(key);
    e2e::Process saver = Start("/s");
    HWND window = WaitForSlideshow(saver);
    e2e::Activate(window, 3000);
    e2e::PressKey(key);
    EXPECT_EQ(saver.WaitForExit(kEndMs), std::optional<std::uint32_t>(0));
  }
}

TEST_F(FullScreenRun, TheRunningFlagIsClearedWhateverEndsTheRun) {
  WriteSamplePackage();
  for (bool byMouse : {false, true}) {
    SCOPED_TRACE(byMouse ? "mouse button" : "key");
    e2e::Process saver = Start("/s");
    HWND window = WaitForSlideshow(saver);
    ASSERT_TRUE(e2e::WaitUntil(ScreenSaverRunning, 3000));
    e2e::Activate(window, 3000);
    if (byMouse) {
      LetAllowanceReset();
      e2e::Click(e2e::MouseButton::Left);
    } else {
      e2e::PressKey(VK_ESCAPE);
    }
    EXPECT_EQ(saver.ExitCode(kEndMs), 0u);
    EXPECT_FALSE(ScreenSaverRunning());
  }
}

TEST_F(FullScreenRun, AMouseButtonEndsTheRunAtOnce) {
  WriteSamplePackage();
  for (e2e::MouseButton button : {e2e::MouseButton::Left, e2e::MouseButton::Right}) {
    e2e::Process saver = Start("/s");
    HWND window = WaitForSlideshow(saver);
    e2e::Activate(window, 3000);
    LetAllowanceReset();
    e2e::MouseDown(button);
    EXPECT_EQ(saver.WaitForExit(kEndMs), std::optional<std::uint32_t>(0));
    e2e::MouseUp(button);
  }
}

TEST_F(FullScreenRun, SixQuickMouseMovesAreToleratedTheSeventhEndsTheRun) {
  WriteSamplePackage();
  e2e::Process saver = Start("/s");
  HWND window = WaitForSlideshow(saver);
  e2e::Activate(window, 3000);

  // A timer tick may fall inside a burst and grant a fresh allowance; then the
  // burst is tried again after a quiet period, which always starts at six.
  std::optional<std::uint32_t> endedOnSeventh;
  for (int attempt = 0; attempt < 4 && !endedOnSeventh; ++attempt) {
    SCOPED_TRACE(attempt);
    LetAllowanceReset();
    for (int move = 1; move <= 6; ++move) {
      e2e::MoveMouseTo(500 + (move % 2) * 20, 400);
      e2e::Pause(40);
    }
    e2e::Pause(300);
    ASSERT_TRUE(saver.IsRunning()) << "six movements ended the run";
    e2e::MoveMouseTo(560, 420);
    endedOnSeventh = saver.WaitForExit(1500);
  }
  EXPECT_EQ(endedOnSeventh, std::optional<std::uint32_t>(0))
      << "the seventh movement did not end the run with exit code 0";
}

TEST_F(FullScreenRun, SlowMouseMovementNeverEndsTheRun) {
  WriteSamplePackage();
  e2e::Process saver = Start("/s");
  HWND window = WaitForSlideshow(saver);
  e2e::Activate(window, 3000);
  LetAllowanceReset();
  // Two moves per timer period, for four periods: at three a period the run once
  // ended under heavy parallel load, so the rate stays well below the allowance.
  for (int move = 0; move < 8; ++move) {
    e2e::MoveMouseTo(300 + (move % 2) * 30, 300);
    e2e::Pause(1000);
  }
  EXPECT_TRUE(saver.IsRunning());
  // Ended by a key, as a user ends it: a saver killed at the end of the case would leave the
  // system's flag that a saver runs set for the cases after it.
  e2e::Activate(window, 3000);
  e2e::PressKey(VK_SPACE);
  EXPECT_EQ(saver.ExitCode(kEndMs), 0u);
}

class PasswordCheck : public FullScreenRun {
 protected:
  void SetUp() override {
    FullScreenRun::SetUp();
    cpl_ = e2e::JoinPath(e2e::SystemDirectory(), "PASSWORD.CPL");
    // Left behind, the stand-in and the flag would refuse every later run's end by a key.
    saver_test::NoteFile(cpl_);
    saver_test::NoteUserValue("Control Panel\\desktop", "ScreenSaveUsePassword");
    saver_test::NoteUserKeyToDelete(kCplKey);
    e2e::CopyFileTo(e2e::UnixToWindowsPath(PASSWORD_CPL), cpl_);
    e2e::DeleteKeyTree(HKEY_CURRENT_USER, kCplKey);
  }
  void Answer(DWORD accept) { e2e::WriteDword(HKEY_CURRENT_USER, kCplKey, "Answer", accept); }
  DWORD Calls() { return e2e::ReadDword(HKEY_CURRENT_USER, kCplKey, "Calls").value_or(0); }
  // The next check accepts, and a key ends the run as a user who knows the password ends it.
  void EndWithTheRightPassword(e2e::Process& saver, HWND window) {
    Answer(1);
    e2e::Activate(window, 3000);
    e2e::PressKey(VK_SPACE);
    EXPECT_EQ(saver.ExitCode(kEndMs), 0u);
  }
  // A full-screen run of the sample package with the password flag as given and the password
  // library refusing.
  e2e::Process StartWithPasswordFlag(DWORD usePassword) {
    WriteSamplePackage();
    e2e::WriteDword(HKEY_CURRENT_USER, "Control Panel\\desktop", "ScreenSaveUsePassword",
                    usePassword);
    Answer(0);
    return Start("/s");
  }

  static constexpr const char* kCplKey = "Software\\KestrelTests\\PasswordCpl";
  std::string cpl_;
};

TEST_F(PasswordCheck, ARefusedPasswordKeepsTheRunGoingAnAcceptedOneEndsIt) {
  e2e::Process saver = StartWithPasswordFlag(1);
  HWND window = WaitForSlideshow(saver);
  e2e::Activate(window, 3000);

  e2e::PressKey(VK_SPACE);
  ASSERT_TRUE(e2e::WaitUntil([&] { return Calls() == 1; }, kEndMs));
  e2e::Pause(500);
  EXPECT_TRUE(saver.IsRunning()) << "a refused password ended the run";
  EXPECT_EQ(e2e::ReadDword(HKEY_CURRENT_USER, kCplKey, "Owner").value_or(0),
            static_cast<DWORD>(reinterpret_cast<UINT_PTR>(window)));

  EndWithTheRightPassword(saver, window);
  EXPECT_EQ(Calls(), 2u);
}

TEST_F(PasswordCheck, AfterARefusalTheMouseHasItsWholeAllowanceAgain) {
  e2e::Process saver = StartWithPasswordFlag(1);
  HWND window = WaitForSlideshow(saver);
  e2e::Activate(window, 3000);

  int moves = 0;
  const auto quickMoves = [&](int count) {
    for (int i = 0; i < count; ++i) {
      e2e::MoveMouseTo(500 + (++moves % 2) * 20, 400);
      e2e::Pause(40);
    }
  };
  // Seven quick movements raise the check; a timer tick inside the burst grants a fresh
  // allowance, so the burst is tried again after a quiet period.
  for (int attempt = 0; attempt < 4 && Calls() == 0; ++attempt) {
    LetAllowanceReset();
    quickMoves(7);
    e2e::WaitUntil([&] { return Calls() == 1; }, 1500);
  }
  ASSERT_EQ(Calls(), 1u);
  // Refused: six more at once are tolerated again, as at the start.
  quickMoves(6);
  e2e::Pause(500);
  EXPECT_EQ(Calls(), 1u) << "a movement right after the refusal asked again";
  EXPECT_TRUE(saver.IsRunning());
  // Accepted, the run ends as a user ends it: a saver killed at the end of the case would leave
  // the system's flag that a saver runs set for the cases after it.
  EndWithTheRightPassword(saver, window);
}

TEST_F(PasswordCheck, InputWhileTheCheckIsUpNeverOpensASecondCheck) {
  e2e::Process saver = StartWithPasswordFlag(1);
  HWND window = WaitForSlideshow(saver);
  e2e::Activate(window, 3000);
  // The check handles the saver's messages for a while before it refuses, as a dialog does.
  e2e::WriteDword(HKEY_CURRENT_USER, kCplKey, "HandleMs", 3000);
  const auto read = [&](const char* name) {
    return e2e::ReadDword(HKEY_CURRENT_USER, kCplKey, name).value_or(0);
  };

  e2e::PressKey(VK_SPACE);
  ASSERT_TRUE(e2e::WaitUntil([&] { return Calls() == 1; }, kEndMs));
  // A key, a mouse button and a burst of movements, all while the check is up.
  e2e::PressKey(VK_SPACE);
  e2e::Click(e2e::MouseButton::Left);
  for (int move = 1; move <= 8; ++move) {
    e2e::MoveMouseTo(500 + (move % 2) * 20, 400);
    e2e::Pause(40);
  }
  ASSERT_TRUE(e2e::WaitUntil([&] { return read("Returned") >= 1; }, 3 * kEndMs));
  EXPECT_EQ(read("Returned"), 1u);
  EXPECT_EQ(read("Returned"), read("Calls")) << "a check is still up";
  EXPECT_GE(read("InputWhileAsking"), 3u) << "the input never reached the saver during the check";
  EXPECT_EQ(read("MostAtOnce"), 1u) << "input during the check opened another one";
  EXPECT_EQ(Calls(), 1u);
  e2e::Pause(500);
  EXPECT_TRUE(saver.IsRunning()) << "the refused check ended the run";

  // The run goes on as before: the next key asks again, and an accepted password ends it.
  e2e::WriteDword(HKEY_CURRENT_USER, kCplKey, "HandleMs", 0);
  EndWithTheRightPassword(saver, window);
  EXPECT_EQ(Calls(), 2u);
}

TEST_F(PasswordCheck, TheCursorIsHiddenOverTheSlideshowAndShownForTheCheck) {
  // What the system reports is the cursor of the window in the foreground, the saver's.
  const auto cursorShown = [] {
    CURSORINFO info{};
    info.cbSize = sizeof info;
    return GetCursorInfo(&info) && (info.flags & CURSOR_SHOWING) != 0;
  };
  e2e::Process saver = StartWithPasswordFlag(1);
  HWND window = WaitForSlideshow(saver);
  e2e::Activate(window, 3000);
  EXPECT_TRUE(e2e::WaitUntil([&] { return !cursorShown(); }, 3000)) << "shown over the slideshow";

  e2e::WriteDword(HKEY_CURRENT_USER, kCplKey, "HandleMs", 1500);
  e2e::PressKey(VK_SPACE);
  ASSERT_TRUE(e2e::WaitUntil([&] { return Calls() == 1; }, kEndMs));
  EXPECT_TRUE(cursorShown()) << "hidden while the check asks";
  ASSERT_TRUE(e2e::WaitUntil(
      [&] { return e2e::ReadDword(HKEY_CURRENT_USER, kCplKey, "Returned").value_or(0) == 1; },
      kEndMs));
  // Refused: hidden again over the slideshow.
  EXPECT_TRUE(e2e::WaitUntil([&] { return !cursorShown(); }, 3000)) << "shown after the refusal";
  EXPECT_TRUE(saver.IsRunning());
  e2e::WriteDword(HKEY_CURRENT_USER, kCplKey, "HandleMs", 0);
  EndWithTheRightPassword(saver, window);
}

TEST_F(PasswordCheck, WithoutAPasswordCheckInTheSystemTheRunEndsAsWithoutAPassword) {
  // Systems of the NT family have no password library; a library of that name may also lack
  // the check.
  for (const char* library : {"", LIBRARY_WITHOUT_PASSWORD_CHECK}) {
    SCOPED_TRACE(library[0] == 0 ? "no library" : "no check in the library");
    e2e::RemoveFile(cpl_);
    if (library[0] != 0) e2e::CopyFileTo(e2e::UnixToWindowsPath(library), cpl_);
    e2e::Process saver = StartWithPasswordFlag(1);
    HWND window = WaitForSlideshow(saver);
    e2e::Activate(window, 3000);
    e2e::PressKey(VK_SPACE);
    EXPECT_EQ(saver.WaitForExit(kEndMs), std::optional<std::uint32_t>(0));
  }
}

TEST_F(PasswordCheck, WithoutThePasswordFlagTheLibraryIsNotAsked) {
  e2e::Process saver = StartWithPasswordFlag(0);
  HWND window = WaitForSlideshow(saver);
  e2e::Activate(window, 3000);
  e2e::PressKey(VK_SPACE);
  EXPECT_EQ(saver.ExitCode(kEndMs), 0u);
  EXPECT_EQ(Calls(), 0u);
}

TEST_F(FullScreenRun, WithoutAPackageTheProgramEndsWithCodeOneShowingNothing) {
  e2e::RemoveFile(package_);
  e2e::Process saver = Start("/s");
  EXPECT_EQ(saver.ExitCode(kStartMs), 1u);
  EXPECT_EQ(e2e::FindTopLevel({.caption = kCaption}), nullptr);
}

TEST_F(FullScreenRun, BrokenPackagesStillGiveARunThatEndsOnInput) {
  TPackageWriter writer;
  writer.AddPicture("A.bmp", TFileBytes(100, 1));
  writer.AddMusic("Song.mp3", TFileBytes(100, 2));
  const TFileBytes good = writer.Build();

  struct Case {
    const char* name;
    TFileBytes bytes;
  };
  TFileBytes lyingCount = good;
  PatchInt32(lyingCount, 1096 + 8, 0x7FFFFFFF);  // music count
  TFileBytes negativeCount = good;
  PatchInt32(negativeCount, 1096, -5);  // picture count
  TFileBytes dataBeyondEnd = good;
  PatchInt32(dataBeyondEnd, 1108 + 96 + 8, 0x7FFFFFF0);  // the music entry's size
  const Case cases[] = {
      {"empty file", {}},
      {"header cut short", TFileBytes(good.begin(), good.begin() + 500)},
      {"directory cut short", TFileBytes(good.begin(), good.begin() + 1150)},
      {"lying music count", lyingCount},
      {"negative picture count", negativeCount},
      {"music data beyond the end", dataBeyondEnd},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WritePackage(c.bytes);
    e2e::Process saver = Start("/s");
    HWND window = WaitForFullScreen(saver);
    e2e::Activate(window, 3000);
    e2e::PressKey(VK_SPACE);
    EXPECT_EQ(saver.ExitCode(kEndMs), 0u);
  }
}

}  // namespace
