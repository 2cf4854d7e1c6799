// setup.exe as a user meets it: started with the folder that holds "files.1" it shows its
// full-screen backdrop with the banner, installs the three files that "files.inf" in the
// system directory names, with a copy-progress window, reports the result, makes the screen
// saver the active one and opens the Display Properties on it; uninstall.exe removes it all
// again, leaving the registry as it was. Nothing else runs beside it, since another program's
// registry writes would show in that comparison.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/setup/SetupTestSupport.h"

namespace {

using namespace setup_test;

// Every key and value below path, by their paths, as an export would list them.
using Snapshot = std::map<std::string, std::optional<e2e::RegistryValue>>;

void Dump(HKEY root, const std::string& path, Snapshot& snapshot) {
  if (!e2e::KeyExists(root, path)) return;
  snapshot[path] = std::nullopt;
  try {
    for (const std::string& name : e2e::ValueNames(root, path)) {
      snapshot[path + " : " + name] = e2e::ReadValue(root, path, name);
    }
    for (const std::string& sub : e2e::SubKeyNames(root, path)) {
      Dump(root, path + "\\" + sub, snapshot);
    }
  } catch (const e2e::DriverError&) {
    // A key the platform makes up as it is read (performance data): nothing installs there.
    snapshot[path + " (unreadable)"] = std::nullopt;
  }
}

// The software sections of the machine's and the user's registry, where an install and its
// removal write; Wine's own keys, which the platform changes as programs start, left out.
Snapshot RegistryExport() {
  Snapshot snapshot;
  for (const std::string& sub : e2e::SubKeyNames(HKEY_LOCAL_MACHINE, "Software")) {
    if (sub != "Wine") Dump(HKEY_LOCAL_MACHINE, "Software\\" + sub, snapshot);
  }
  for (const std::string& sub : e2e::SubKeyNames(HKEY_CURRENT_USER, "Software")) {
    if (sub != "Wine") Dump(HKEY_CURRENT_USER, "Software\\" + sub, snapshot);
  }
  return snapshot;
}

std::string Differences(const Snapshot& before, const Snapshot& after) {
  std::string text;
  for (const auto& [path, value] : before) {
    auto it = after.find(path);
    if (it == after.end()) {
      text += "gone: " + path + "\n";
    } else if (it->second != value) {
      text += "changed: " + path + "\n";
    }
  }
  for (const auto& [path, value] : after) {
    if (before.find(path) == before.end()) text += "new: " + path + "\n";
  }
  return text;
}

// The copy window at its first file: caught and held still for the picture.
void ExpectCopyWindow(HWND copy, const e2e::Process& setup, const std::string& shot) {
  {
    e2e::SuspendedProcess held(setup.Id());
    ASSERT_TRUE(held.Any());
    e2e::SaveBmp(e2e::CaptureFullScreen(), ShotPath(shot));
    EXPECT_TRUE(e2e::IsVisible(copy));
    int bars = 0;
    for (HWND child : e2e::ChildWindows(copy)) {
      if (e2e::ClassOf(child) == "msctls_progress32") ++bars;
    }
    EXPECT_EQ(bars, 2);
    EXPECT_NE(e2e::FindChild(copy, {.caption = "Cancel"}), nullptr);
    // Below the screen's middle, centred across it.
    const RECT rect = e2e::WindowRectOf(copy);
    EXPECT_GT(rect.top, GetSystemMetrics(SM_CYSCREEN) / 2);
    EXPECT_NEAR((rect.left + rect.right) / 2, GetSystemMetrics(SM_CXSCREEN) / 2, 2);
  }
}

// The backdrop as the screen shows it behind the result: no frame, the whole screen, the
// banner's white caption across its top strip, the gradient from blue at the top to black.
void ExpectBackdrop(HWND backdrop, const std::string& shot) {
  const LONG_PTR style = e2e::StyleOf(backdrop);
  EXPECT_EQ(style & (WS_CAPTION | WS_THICKFRAME | WS_BORDER | WS_DLGFRAME), 0);
  const e2e::Image screen = e2e::CaptureFullScreen();
  e2e::SaveBmp(screen, ShotPath(shot));
  const RECT client = e2e::ClientRectOnScreen(backdrop);
  // The caption "  kestrel" in bold italic Arial of 23 pixels: white pixels over its width
  // in the 65-pixel strip, and none far beyond it ("   VISTORIA" would reach further).
  HDC dc = GetDC(nullptr);
  HFONT font =
      CreateFontA(-23, 0, 0, 0, FW_BOLD, TRUE, FALSE, FALSE, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
  HGDIOBJ old = SelectObject(dc, font);
  SIZE caption = {}, blanks = {};
  GetTextExtentPoint32A(dc, "  kestrel", 9, &caption);
  GetTextExtentPoint32A(dc, "  ", 2, &blanks);
  SelectObject(dc, old);
  DeleteObject(font);
  ReleaseDC(nullptr, dc);
  int leftmost = screen.Width(), rightmost = -1;
  for (int y = client.top; y < client.top + 65; ++y) {
    for (int x = client.left; x < client.left + caption.cx + 40 && x < screen.Width(); ++x) {
      if (e2e::SameColor(screen.Pixel(x, y), RGB(255, 255, 255), 8)) {
        leftmost = std::min(leftmost, x);
        rightmost = std::max(rightmost, x);
      }
    }
  }
  ASSERT_GE(rightmost, 0) << "no white caption in the banner strip";
  EXPECT_NEAR(leftmost - client.left, blanks.cx, 8);
  EXPECT_NEAR(rightmost - client.left, caption.cx, 12);
  const e2e::RegionCheck beyond =
      e2e::CompareRegion(screen,
                         RECT{client.left + caption.cx + 14, client.top,
                              client.left + caption.cx + 200, client.top + 65},
                         RGB(255, 255, 255), 8);
  EXPECT_EQ(beyond.matching, 0u);
  // Down the left edge, below the banner: blue fading to black.
  const COLORREF high = screen.Pixel(client.left + 4, client.top + 80);
  const COLORREF low = screen.Pixel(client.left + 4, client.bottom - 3);
  EXPECT_GT(GetBValue(high), 180) << e2e::ColorText(high);
  EXPECT_LT(GetRValue(high) + GetGValue(high), 20) << e2e::ColorText(high);
  EXPECT_LT(GetBValue(low), 10) << e2e::ColorText(low);
}

class ProductInstall : public SetupTest {
 protected:
  // The copy window of each file closes when the file is written: the first one is caught
  // while a package this large is.
  std::size_t PackageSize() const override { return 48u << 20; }
};

TEST_F(ProductInstall, InstallsTheThreeFilesMakesTheSaverActiveAndUninstallRemovesThem) {
  WriteFilesInf();
  const Snapshot registryBefore = RegistryExport();
  const std::vector<std::string> folderBefore = e2e::ListDirectory(e2e::SystemDirectory());

  // Wine logs the system settings setup changes, and whose they are.
  e2e::Process setup = StartSetup(SourceSwitch(), "+pid,trace+system");
  HWND backdrop = WaitForBackdrop(setup);
  HWND copy = WaitForWindow(setup, kCopyCaption);
  ExpectCopyWindow(copy, setup, "setup-copy.bmp");

  HWND good = WaitForWindow(setup, kGoodCaption);
  EXPECT_TRUE(e2e::WaitUntilGone(copy, kStepMs));
  ExpectBackdrop(backdrop, "setup-backdrop.bmp");
  e2e::SaveBmp(e2e::CaptureWindow(good), ShotPath("setup-complete.bmp"));
  EXPECT_NE(e2e::FindChild(good, {.caption = "Finish"}), nullptr);

  // Neither a close request, nor the close command that Alt+F4 sends, nor the end of the
  // session closes the backdrop.
  PostMessageA(backdrop, WM_CLOSE, 0, 0);
  SendMessageTimeoutA(backdrop, WM_SYSCOMMAND, SC_CLOSE, 0, SMTO_NORMAL, kStepMs, nullptr);
  DWORD_PTR endSession = 1;
  ASSERT_NE(
      SendMessageTimeoutA(backdrop, WM_QUERYENDSESSION, 0, 0, SMTO_NORMAL, kStepMs, &endSession),
      0);
  EXPECT_EQ(endSession, 0u);
  EXPECT_FALSE(
      e2e::WaitUntil([&] { return !IsWindowVisible(backdrop) || !IsWindowVisible(good); }, 500));

  Answer(good, "Finish");
  EXPECT_EQ(setup.ExitCode(kStepMs), 0u);

  // The files, as the archive holds them.
  ExpectTheProductsFilesInstalled();
  // The uninstall record: the product, its uninstaller's command, the two product files.
  const std::string system = e2e::SystemDirectory();
  EXPECT_EQ(e2e::ReadString(HKEY_LOCAL_MACHINE, kRecord, "DisplayName"), "kestrel");
  EXPECT_EQ(e2e::ReadString(HKEY_LOCAL_MACHINE, kRecord, "UninstallString"),
            system + "\\uninstall.exe kestrel");
  EXPECT_EQ(e2e::ReadString(HKEY_LOCAL_MACHINE, kRecord + "\\Files", "File1"), package_.Path());
  EXPECT_EQ(e2e::ReadString(HKEY_LOCAL_MACHINE, kRecord + "\\Files", "File2"), saver_.Path());
  EXPECT_EQ(e2e::ReadString(HKEY_LOCAL_MACHINE, kRecord + "\\Files", "Entries"), "2");
  // The screen saver is the active one, under a name that reaches the file.
  EXPECT_EQ(winIni_.Read(), "kestrel.scr");
  EXPECT_EQ(systemIni_.Read(), system + "\\kestrel.scr");
  // Switched on at once, without writing the profile. Reading the setting back would show
  // nothing: a fresh prefix reports it on already, and another process does not reliably see
  // a change made without the profile flag. So setup's own call is read, as Wine logged it.
  EXPECT_TRUE(WineWroteFor(setup, "NtUserSystemParametersInfo (17, 1, (nil), 0)"));
  std::string calls;
  e2e::WaitUntil(
      [&] {
        calls = e2e::FileExists(deskCalls_.Path()) ? e2e::ReadWholeFile(deskCalls_.Path()) : "";
        return !calls.empty();
      },
      kStepMs);
  EXPECT_EQ(calls, "InstallScreenSaver kestrel.scr\r\n");
  // A good end leaves no tracking key.
  const std::string trackingParent = std::string(kTrackingKeys) + "\\Install";
  if (e2e::KeyExists(HKEY_LOCAL_MACHINE, trackingParent)) {
    EXPECT_TRUE(e2e::SubKeyNames(HKEY_LOCAL_MACHINE, trackingParent).empty());
  }

  // Removing it the way Add/Remove Programs does.
  e2e::Process uninstall = e2e::Process::Start(uninstaller_.Path(), "kestrel");
  HWND window = e2e::WaitForTopLevel(
      {.caption = "Remove kestrel", .processId = uninstall.Id(), .visibleOnly = true}, kStartMs);
  HWND start = e2e::WaitForChild(window, {.caption = "&Start"}, kStepMs);
  e2e::Activate(window, kStepMs);
  e2e::ClickCenter(start, e2e::MouseButton::Left);
  std::vector<std::string> messages;
  for (;;) {
    auto [box, text] = NextMessage(uninstall);
    messages.push_back(text);
    Answer(box, "OK");
    if (text == kFinishedRemoving || messages.size() > 5) break;
  }
  EXPECT_EQ(messages, std::vector<std::string>{kFinishedRemoving});
  EXPECT_EQ(uninstall.ExitCode(kStepMs), 0u);

  // As before, but for the uninstaller, which stays, and the stand-in's own record.
  std::vector<std::string> folderAfter = e2e::ListDirectory(system);
  std::erase(folderAfter, "desk.cpl.calls");
  std::vector<std::string> expected = folderBefore;
  expected.push_back("uninstall.exe");
  std::sort(expected.begin(), expected.end());
  expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
  EXPECT_EQ(folderAfter, expected);
  EXPECT_EQ(Differences(registryBefore, RegistryExport()), "");
}

}  // namespace
