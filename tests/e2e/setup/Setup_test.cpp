// setup.exe as a user meets it: started with the folder that holds "files.1" it shows its
// full-screen backdrop with the banner, installs the three files that "files.inf" in the
// system directory names, with a copy-progress window, reports the result, makes the screen
// saver the active one and opens the Display Properties on it; uninstall.exe removes it all
// again. And the ways it ends without installing.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "installer/components/cmp_TTmbrCompress.h"
#include "installer/components/routines_BuildFormats.h"
#include "tests/e2e/driver/Driver.h"
#include "tools/Files1Writer.h"

namespace {

constexpr std::uint32_t kStartMs = 20000;
constexpr std::uint32_t kStepMs = 20000;

const char kUninstallList[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
const char kSharedDlls[] = "Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";
const char kTrackingKeys[] = "SOFTWARE\\Tamberly";
const std::string kRecord = std::string(kUninstallList) + "\\kestrel";

// The lines of "files.inf": the screen saver, its package, the uninstaller, as the build
// machine had them; each is its file's source path in "files.1".
const char* const kSaverLine = "C:\\build\\kestrel.scr";
const char* const kPackageLine = "C:\\build\\kestrel.vpk";
const char* const kUninstallerLine = "C:\\build\\uninstall.exe";

const char kCopyCaption[] = "Copying installation files";
const char kGoodCaption[] = "Setup complete";
const char kBadCaption[] = "Setup incomplete";
const char kNotFound[] = "files.inf file not found";
const char kNoSourceFolderStart[] = "The path of the loading program was not passed correctly.";
const char kFinishedRemoving[] = "kestrel has finished removing itself";

std::string SystemFile(const std::string& name) {
  return e2e::JoinPath(e2e::SystemDirectory(), name);
}

std::string ShotPath(const std::string& name) {
  const std::string folder = e2e::UnixToWindowsPath(SETUP_SHOTS_DIR);
  e2e::MakeDirectories(folder);
  return e2e::JoinPath(folder, name);
}

// The text a message box shows (its one static control with text).
std::string MessageText(HWND box) {
  for (HWND child : e2e::ChildWindows(box)) {
    if (e2e::ClassOf(child) == "Static" && !e2e::TextOf(child).empty()) return e2e::TextOf(child);
  }
  return std::string();
}

// Bytes that do not compress, the same every run: a package large enough that its copy takes
// a while (its contents matter to the screen saver, not to setup).
std::string PackageBytes(std::size_t size) {
  std::string bytes(size, '\0');
  std::uint32_t state = 2463534242u;
  for (char& c : bytes) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    c = static_cast<char>(state >> 24);
  }
  return bytes;
}

FILETIME LastWriteTime(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data = {};
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) {
    throw e2e::DriverError("no attributes of " + path);
  }
  return data.ftLastWriteTime;
}

void SetLastWriteTime(const std::string& path, const SYSTEMTIME& local) {
  FILETIME localTime, utc;
  SystemTimeToFileTime(&local, &localTime);
  LocalFileTimeToFileTime(&localTime, &utc);
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw e2e::DriverError("cannot open " + path);
  SetFileTime(file, nullptr, nullptr, &utc);
  CloseHandle(file);
}

std::uint64_t Ticks(const FILETIME& time) {
  return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// A file of the system directory as it was, put back when the test ends.
class SystemFileGuard {
 public:
  explicit SystemFileGuard(std::string name) : path_(SystemFile(name)) {
    if (e2e::FileExists(path_)) saved_ = e2e::ReadWholeFile(path_);
  }
  ~SystemFileGuard() {
    try {
      if (saved_) {
        e2e::WriteWholeFile(path_, *saved_);
      } else {
        e2e::RemoveFile(path_);
      }
    } catch (const e2e::DriverError&) {
    }
  }
  SystemFileGuard(const SystemFileGuard&) = delete;
  SystemFileGuard& operator=(const SystemFileGuard&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  std::optional<std::string> saved_;
};

// One key of a profile file ("win.ini" when file is empty), put back when the test ends.
class ProfileGuard {
 public:
  ProfileGuard(std::string file, std::string section, std::string key)
      : file_(std::move(file)), section_(std::move(section)), key_(std::move(key)) {
    saved_ = Read();
  }
  ~ProfileGuard() { Write(saved_); }
  ProfileGuard(const ProfileGuard&) = delete;
  ProfileGuard& operator=(const ProfileGuard&) = delete;

  std::optional<std::string> Read() const {
    char value[MAX_PATH * 2] = {};
    const char* absent =
        "\x01"
        "absent";
    if (file_.empty()) {
      GetProfileStringA(section_.c_str(), key_.c_str(), absent, value, sizeof value);
    } else {
      GetPrivateProfileStringA(section_.c_str(), key_.c_str(), absent, value, sizeof value,
                               file_.c_str());
    }
    if (std::string(value) == absent) return std::nullopt;
    return std::string(value);
  }

 private:
  void Write(const std::optional<std::string>& value) const {
    const char* text = value ? value->c_str() : nullptr;
    if (file_.empty()) {
      WriteProfileStringA(section_.c_str(), key_.c_str(), text);
    } else {
      WritePrivateProfileStringA(section_.c_str(), key_.c_str(), text, file_.c_str());
    }
  }

  std::string file_, section_, key_;
  std::optional<std::string> saved_;
};

bool ScreenSaverActive() {
  BOOL active = FALSE;
  SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &active, 0);
  return active != FALSE;
}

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

// The three files of the product in a source folder, "files.1" holding them as the build
// stores them, and the system directory as a test needs it: "files.inf" naming them, the
// stand-in Display Properties, and everything an install or its removal changes put back at
// the end.
class SetupTest : public testing::Test {
 protected:
  void SetUp() override {
    e2e::MoveMouseTo(1000, 10);
    e2e::CopyFileTo(e2e::UnixToWindowsPath(KESTREL_SCR), source_.File("kestrel.scr"));
    e2e::CopyFileTo(e2e::UnixToWindowsPath(UNINSTALL_EXE), source_.File("uninstall.exe"));
    e2e::WriteWholeFile(source_.File("kestrel.vpk"), PackageBytes(PackageSize()));
    // A date of whole even seconds, which the archive keeps exactly.
    const SYSTEMTIME date = {2005, 6, 2, 7, 8, 9, 10, 0};
    for (const char* name : {"kestrel.scr", "kestrel.vpk", "uninstall.exe"}) {
      SetLastWriteTime(source_.File(name), date);
    }
    WriteFiles1(source_.File("files.1"), {{0, kPackageLine, source_.File("kestrel.vpk")},
                                          {1, kSaverLine, source_.File("kestrel.scr")},
                                          {5, kUninstallerLine, source_.File("uninstall.exe")}});
    e2e::CopyFileTo(e2e::UnixToWindowsPath(DESK_CPL), desk_.Path());
    e2e::RemoveFile(deskCalls_.Path());
    for (const SystemFileGuard* file : {&saver_, &package_, &uninstaller_}) {
      e2e::RemoveFile(file->Path());
    }
    // No installer's tracking key from before: each test starts as on a fresh machine.
    e2e::DeleteKeyTree(HKEY_LOCAL_MACHINE, kTrackingKeys);
  }

  virtual std::size_t PackageSize() const { return 8u << 20; }

  void WriteFilesInf() {
    e2e::WriteWholeFile(filesInf_.Path(), std::string(kSaverLine) + "\r\n" + kPackageLine + "\r\n" +
                                              kUninstallerLine + "\r\n");
  }

  e2e::Process StartSetup(const std::string& tail) {
    return e2e::Process::Start(e2e::UnixToWindowsPath(SETUP_EXE), tail);
  }
  std::string SourceSwitch() const { return "-s" + source_.Path(); }

  // setup's backdrop: its top-level window that covers the screen.
  HWND WaitForBackdrop(const e2e::Process& setup) {
    HWND found = nullptr;
    e2e::WaitOrThrow(
        [&] {
          for (HWND window : e2e::TopLevelWindows(setup.Id())) {
            if (!e2e::IsVisible(window)) continue;
            const RECT rect = e2e::WindowRectOf(window);
            if (rect.left <= 0 && rect.top <= 0 && rect.right >= GetSystemMetrics(SM_CXSCREEN) &&
                rect.bottom >= GetSystemMetrics(SM_CYSCREEN)) {
              found = window;
              return true;
            }
          }
          return false;
        },
        kStartMs, "setup's full-screen window");
    return found;
  }
  HWND WaitForWindow(const e2e::Process& setup, const char* caption) {
    return e2e::WaitForTopLevel(
        {.caption = std::string(caption), .processId = setup.Id(), .visibleOnly = true}, kStepMs);
  }
  // The next message box of the program, with its text.
  std::pair<HWND, std::string> NextMessage(const e2e::Process& process) {
    HWND box = e2e::WaitForTopLevel(
        {.className = "#32770", .processId = process.Id(), .visibleOnly = true}, kStepMs);
    std::string text;
    e2e::WaitUntil([&] { return !(text = MessageText(box)).empty(); }, kStepMs);
    return {box, text};
  }
  // Clicks the button of that caption in window and waits for the window to go.
  void Answer(HWND window, const std::string& button) {
    HWND control = e2e::WaitForChild(window, {.caption = button}, kStepMs);
    e2e::Activate(window, kStepMs);
    e2e::ClickCenter(control, e2e::MouseButton::Left);
    ASSERT_TRUE(e2e::WaitUntilGone(window, kStepMs)) << button;
  }
  // Whether a message box of the process shows up before it ends.
  bool MessageBoxBeforeExit(const e2e::Process& process) {
    bool box = false;
    e2e::WaitUntil(
        [&] {
          box = e2e::FindTopLevel(
                    {.className = "#32770", .processId = process.Id(), .visibleOnly = true}) !=
                nullptr;
          return box || !process.IsRunning();
        },
        kStepMs);
    return box;
  }

  e2e::TempFolder source_{"setup"};
  SystemFileGuard filesInf_{"files.inf"};
  SystemFileGuard desk_{"desk.cpl"};
  SystemFileGuard deskCalls_{"desk.cpl.calls"};
  SystemFileGuard saver_{"kestrel.scr"};
  SystemFileGuard package_{"kestrel.vpk"};
  SystemFileGuard uninstaller_{"uninstall.exe"};
  e2e::ScopedRegistryKey record_{HKEY_LOCAL_MACHINE, kRecord};
  e2e::ScopedRegistryKey counts_{HKEY_LOCAL_MACHINE, kSharedDlls};
  e2e::ScopedRegistryKey tracking_{HKEY_LOCAL_MACHINE, kTrackingKeys};
  ProfileGuard winIni_{"", "boot", "SCRNSAVE.EXE"};
  ProfileGuard systemIni_{"SYSTEM.INI", "boot", "SCRNSAVE.EXE"};
  const bool screenSaverWasActive_ = ScreenSaverActive();

  void TearDown() override {
    SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, screenSaverWasActive_, nullptr, 0);
  }
};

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

class ProductInstall : public SetupTest {};

TEST_F(ProductInstall, InstallsTheThreeFilesMakesTheSaverActiveAndUninstallRemovesThem) {
  WriteFilesInf();
  const Snapshot registryBefore = RegistryExport();
  const std::vector<std::string> folderBefore = e2e::ListDirectory(e2e::SystemDirectory());

  e2e::Process setup = StartSetup(SourceSwitch());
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
  const std::pair<const char*, std::string> files[] = {{"kestrel.scr", saver_.Path()},
                                                       {"kestrel.vpk", package_.Path()},
                                                       {"uninstall.exe", uninstaller_.Path()}};
  for (const auto& [name, installed] : files) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(e2e::FileExists(installed));
    EXPECT_TRUE(e2e::SameContents(source_.File(name), installed));
    EXPECT_EQ(Ticks(LastWriteTime(installed)) / 10000000,
              Ticks(LastWriteTime(source_.File(name))) / 10000000);
  }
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
  EXPECT_TRUE(ScreenSaverActive());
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

// setup started with -e on a self-extracting program in its source folder: the product's
// archive is read inside that program, where its trailer puts it; no "files.1" beside it.
TEST_F(ProductInstall, FromTheSelfExtractingProgramInstallsTheFiles) {
  WriteFilesInf();
  const std::string loader = PackageBytes(5000);
  WriteFiles1(source_.File("setup.1"), {{0, "C:\\build\\setup.exe", source_.File("kestrel.scr")}});
  const std::string setupArchive = e2e::ReadWholeFile(source_.File("setup.1"));
  const std::string filesArchive = e2e::ReadWholeFile(source_.File("files.1"));
  e2e::RemoveFile(source_.File("setup.1"));
  e2e::RemoveFile(source_.File("files.1"));
  TSelfExtractorTrailer trailer = TSelfExtractorTrailer::ForSaver("kestrel");
  const auto l = static_cast<std::int32_t>(loader.size());
  const auto s1 = static_cast<std::int32_t>(setupArchive.size());
  const auto f1 = static_cast<std::int32_t>(filesArchive.size());
  trailer.SetupFirst = l;
  trailer.SetupLast = l + s1 - 1;
  trailer.FilesFirst = l + s1;
  trailer.FilesLast = l + s1 + f1 - 1;
  const TTrailerBytes bytes = WriteTrailer(trailer);
  e2e::WriteWholeFile(source_.File("kestrel.exe"), loader + setupArchive + filesArchive +
                                                       std::string(bytes.begin(), bytes.end()));

  e2e::Process setup = StartSetup(SourceSwitch() + " -ekestrel.exe");
  HWND good = WaitForWindow(setup, kGoodCaption);
  Answer(good, "Finish");
  EXPECT_EQ(setup.ExitCode(kStepMs), 0u);
  const std::pair<const char*, std::string> files[] = {{"kestrel.scr", saver_.Path()},
                                                       {"kestrel.vpk", package_.Path()},
                                                       {"uninstall.exe", uninstaller_.Path()}};
  for (const auto& [name, installed] : files) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(e2e::FileExists(installed));
    EXPECT_TRUE(e2e::SameContents(source_.File(name), installed));
  }
  EXPECT_EQ(e2e::ReadString(HKEY_LOCAL_MACHINE, kRecord, "DisplayName"), "kestrel");
  // The installed files, the record and the screen saver setting go back with the fixture.
}

class SetupFailures : public SetupTest {};

TEST_F(SetupFailures, WithoutFilesInfOneMessageAndTheEnd) {
  e2e::Process setup = StartSetup(SourceSwitch());
  auto [box, text] = NextMessage(setup);
  EXPECT_EQ(text, kNotFound);
  Answer(box, "OK");
  EXPECT_FALSE(MessageBoxBeforeExit(setup));
  EXPECT_NE(setup.ExitCode(kStepMs), 0u);
  EXPECT_FALSE(e2e::FileExists(saver_.Path()));
  EXPECT_FALSE(e2e::KeyExists(HKEY_LOCAL_MACHINE, kRecord));
}

TEST_F(SetupFailures, WithoutTheSourceFolderTheIncompletePageThenTheLoadingProgramMessage) {
  WriteFilesInf();
  e2e::Process setup = StartSetup("");
  HWND bad = WaitForWindow(setup, kBadCaption);
  e2e::SaveBmp(e2e::CaptureWindow(bad), ShotPath("setup-incomplete.bmp"));
  Answer(bad, "Finish");
  auto [box, text] = NextMessage(setup);
  EXPECT_EQ(text.rfind(kNoSourceFolderStart, 0), 0u) << text;
  Answer(box, "OK");
  EXPECT_NE(setup.ExitCode(kStepMs), 0u);
  EXPECT_FALSE(e2e::FileExists(saver_.Path()));
  EXPECT_FALSE(e2e::KeyExists(HKEY_LOCAL_MACHINE, kRecord));
}

// A package large enough to be stopped half-way; the system directory holds older copies.
class CancelledInstall : public SetupTest {
 protected:
  std::size_t PackageSize() const override { return 48u << 20; }
};

TEST_F(CancelledInstall, CancelGivesTheIncompletePageWithoutAMessageAndKeepsTheFiles) {
  WriteFilesInf();
  for (const SystemFileGuard* file : {&saver_, &package_, &uninstaller_}) {
    e2e::WriteWholeFile(file->Path(), "the copy installed before");
  }
  e2e::Process setup = StartSetup(SourceSwitch());
  HWND copy = WaitForWindow(setup, kCopyCaption);
  {
    // Held still while the pointer goes to Cancel and clicks: the click is handled as soon
    // as the copy goes on.
    e2e::SuspendedProcess held(setup.Id());
    HWND cancel = e2e::WaitForChild(copy, {.caption = "Cancel"}, kStepMs);
    e2e::ClickCenter(cancel, e2e::MouseButton::Left);
  }
  HWND bad = WaitForWindow(setup, kBadCaption);
  EXPECT_EQ(
      e2e::FindTopLevel({.className = "#32770", .processId = setup.Id(), .visibleOnly = true}),
      nullptr);
  Answer(bad, "Finish");
  EXPECT_FALSE(MessageBoxBeforeExit(setup));
  setup.ExitCode(kStepMs);
  for (const SystemFileGuard* file : {&saver_, &package_, &uninstaller_}) {
    SCOPED_TRACE(file->Path());
    EXPECT_EQ(e2e::ReadWholeFile(file->Path()), "the copy installed before");
  }
}

// The source paths of the entries of the archive that starts offset bytes into path.
std::vector<std::string> ArchiveEntries(const std::string& path, std::int32_t offset = 0) {
  TTmbrCompress archive(nullptr);
  archive.Offset = offset;
  archive.SetCompressedFile(path);
  archive.GetFileCount();
  std::vector<std::string> paths;
  for (const TArchiveEntryHeader& header : archive.Headers().Directory().Headers) {
    paths.push_back(header.SourcePath.Text());
  }
  return paths;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

TSelfExtractorTrailer TrailerOf(const std::string& bytes) {
  TTrailerBytes trailer{};
  if (bytes.size() < trailer.size()) throw e2e::DriverError("no room for a trailer");
  std::copy(bytes.end() - kTrailerSize, bytes.end(), trailer.begin());
  return ReadTrailer(trailer);
}

// A file this test puts where the build machine keeps the product, removed again at the end.
class MadeFile {
 public:
  MadeFile(std::string path, const std::string& bytes) : path_(std::move(path)) {
    e2e::WriteWholeFile(path_, bytes);
  }
  ~MadeFile() {
    try {
      e2e::RemoveFile(path_);
    } catch (const e2e::DriverError&) {
    }
  }
  MadeFile(const MadeFile&) = delete;
  MadeFile& operator=(const MadeFile&) = delete;

 private:
  std::string path_;
};

// setup.exe started with -b on the build machine: "BUILD.INF" beside it names the build
// folder, which holds the loading program; the product's files are where the install names
// them (its two entries without a folder in setup's own, the uninstaller in "c:\build").
class SetupBuild : public SetupTest {};

TEST_F(SetupBuild, BuildInfBesideSetupBuildsBothArchivesAndTheSelfExtractingProgram) {
  e2e::TempFolder app{"setupbuild"};
  const std::string setup = app.File("setup.exe");
  e2e::CopyFileTo(e2e::UnixToWindowsPath(SETUP_EXE), setup);
  const std::string out = app.File("out");
  e2e::MakeDirectories(out);
  const std::string loader = PackageBytes(4096);
  e2e::WriteWholeFile(e2e::JoinPath(out, "setup.exe"), loader);
  e2e::WriteWholeFile(app.File("BUILD.INF"), out + "\r\n");
  e2e::WriteWholeFile(app.File("```vtr"), "the screen saver");
  e2e::WriteWholeFile(app.File("~`~``vtr"), PackageBytes(30000));
  const bool hadBuildFolder = e2e::FileExists("c:\\build");
  e2e::MakeDirectories("c:\\build");
  std::optional<MadeFile> uninstaller;
  if (!e2e::FileExists("c:\\build\\uninstall.exe")) {
    uninstaller.emplace("c:\\build\\uninstall.exe",
                        e2e::ReadWholeFile(e2e::UnixToWindowsPath(UNINSTALL_EXE)));
  }

  e2e::Process build = e2e::Process::Start(setup, "-b", app.Path());
  // It ends by itself; a failure would wait on its message box (the build's progress window
  // may come and go on the way).
  if (!e2e::WaitUntil([&] { return !build.IsRunning(); }, kStartMs)) {
    auto [box, text] = NextMessage(build);
    ADD_FAILURE() << "the build showed: " << text;
    Answer(box, "OK");
  }
  EXPECT_EQ(build.ExitCode(kStepMs), 0u);
  uninstaller.reset();
  if (!hadBuildFolder) RemoveDirectoryA("c:\\build");

  const std::string setup1 = e2e::JoinPath(out, "setup.1");
  const std::string files1 = e2e::JoinPath(out, "files.1");
  ASSERT_TRUE(e2e::FileExists(setup1));
  ASSERT_TRUE(e2e::FileExists(files1));
  const std::string setupArchive = e2e::ReadWholeFile(setup1);
  const std::string filesArchive = e2e::ReadWholeFile(files1);
  const std::vector<std::string> loaderEntries = ArchiveEntries(setup1);
  ASSERT_EQ(loaderEntries.size(), 1u);
  // setup packs itself, under the path it was started from.
  EXPECT_EQ(Lower(loaderEntries[0]), Lower(setup));
  EXPECT_EQ(ArchiveEntries(files1).size(), 3u);

  const std::string program = e2e::ReadWholeFile(e2e::JoinPath(out, "setup.exe"));
  ASSERT_EQ(program.size(), loader.size() + setupArchive.size() + filesArchive.size() + 136);
  EXPECT_EQ(program.substr(0, loader.size()), loader);
  const std::int32_t s1 = static_cast<std::int32_t>(setupArchive.size());
  const std::int32_t f1 = static_cast<std::int32_t>(filesArchive.size());
  const std::int32_t l = static_cast<std::int32_t>(loader.size());
  const TSelfExtractorTrailer trailer = TrailerOf(program);
  EXPECT_EQ(trailer.Tag.Text(), "SELFEXTRACTING");
  EXPECT_EQ(trailer.SetupFirst, l);
  EXPECT_EQ(trailer.SetupLast, l + s1 - 1);
  EXPECT_EQ(trailer.FilesFirst, l + s1);
  EXPECT_EQ(trailer.FilesLast, l + s1 + f1 - 1);
  EXPECT_EQ(program.substr(l, s1), setupArchive);
  EXPECT_EQ(program.substr(l + s1, f1), filesArchive);
  // Both archives read in place inside the program.
  EXPECT_EQ(ArchiveEntries(e2e::JoinPath(out, "setup.exe"), trailer.SetupFirst), loaderEntries);
  EXPECT_EQ(ArchiveEntries(e2e::JoinPath(out, "setup.exe"), trailer.FilesFirst),
            ArchiveEntries(files1));
}

}  // namespace
