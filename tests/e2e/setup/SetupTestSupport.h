// What the end-to-end tests of setup.exe share: the product's files and the system directory
// as an install needs them, put back at the end, and a hand on setup's windows and boxes.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "installer/components/archive/cmp_TTmbrCompress.h"
#include "installer/components/buildformats/routines_BuildFormats.h"
#include "tests/e2e/driver/Driver.h"
#include "tests/support/NoiseBytes.h"
#include "tests/support/SystemFileGuard.h"
#include "tools/Files1Writer.h"

namespace setup_test {

inline constexpr std::uint32_t kStartMs = 20000;
inline constexpr std::uint32_t kStepMs = 20000;
// A build packs setup.exe itself, which takes a while under load.
inline constexpr std::uint32_t kRunMs = 120000;

inline const char kUninstallList[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
inline const char kSharedDlls[] = "Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";
inline const char kTrackingKeys[] = "SOFTWARE\\Tamberly";
inline const std::string kRecord = std::string(kUninstallList) + "\\kestrel";

// The lines of "files.inf": the screen saver, its package, the uninstaller, as the build
// machine had them; each is its file's source path in "files.1".
inline const char* const kSaverLine = "C:\\build\\kestrel.scr";
inline const char* const kPackageLine = "C:\\build\\kestrel.vpk";
inline const char* const kUninstallerLine = "C:\\build\\uninstall.exe";
inline const char kBuildMachineFolder[] = "C:\\build";

inline const char kCopyCaption[] = "Copying installation files";
inline const char kGoodCaption[] = "Setup complete";
inline const char kBadCaption[] = "Setup incomplete";
inline const char kNotFound[] = "files.inf file not found";
inline const char kNoSourceFolderStart[] =
    "The path of the loading program was not passed correctly.";
inline const char kFinishedRemoving[] = "kestrel has finished removing itself";

inline std::string SystemFile(const std::string& name) {
  return e2e::JoinPath(e2e::SystemDirectory(), name);
}

inline std::string ShotPath(const std::string& name) {
  const std::string folder = e2e::UnixToWindowsPath(SETUP_SHOTS_DIR);
  e2e::MakeDirectories(folder);
  return e2e::JoinPath(folder, name);
}

// The text a message box shows (its one static control with text).
inline std::string MessageText(HWND box) {
  for (HWND child : e2e::ChildWindows(box)) {
    if (e2e::ClassOf(child) == "Static" && !e2e::TextOf(child).empty()) return e2e::TextOf(child);
  }
  return std::string();
}

// The value of an environment variable of this process, empty when it is not set.
inline std::string Environment(const char* name) {
  char value[1024] = {};
  const DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
  return length > 0 && length < sizeof value ? std::string(value, length) : std::string();
}

// What Wine wrote to the standard error of this test and of the programs it started, the
// debug channels a program was given among it: wine-run sends that output to the file it names
// in KESTREL_STDERR_FILE.
inline std::string WineOutput() {
  const std::string file = Environment("KESTREL_STDERR_FILE");
  if (file.empty()) throw e2e::DriverError("no KESTREL_STDERR_FILE: the test runs under wine-run");
  return e2e::ReadWholeFile(e2e::UnixToWindowsPath(file));
}

// Whether Wine wrote a line holding text for the process: its lines begin with its id in hex
// when its channels hold "+pid" (see SetupProgram::StartSetup).
inline bool WineWroteFor(const e2e::Process& process, const std::string& text) {
  char prefix[16];
  std::snprintf(prefix, sizeof prefix, "%04x:", static_cast<unsigned>(process.Id()));
  const std::string output = WineOutput();
  for (std::size_t begin = 0; begin < output.size();) {
    std::size_t end = output.find('\n', begin);
    if (end == std::string::npos) end = output.size();
    const std::string_view line(output.data() + begin, end - begin);
    if (line.starts_with(prefix) && line.find(text) != std::string_view::npos) return true;
    begin = end + 1;
  }
  return false;
}

inline FILETIME LastWriteTime(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data = {};
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) {
    throw e2e::DriverError("no attributes of " + path);
  }
  return data.ftLastWriteTime;
}

inline void SetLastWriteTime(const std::string& path, const SYSTEMTIME& local) {
  FILETIME localTime, utc;
  SystemTimeToFileTime(&local, &localTime);
  LocalFileTimeToFileTime(&localTime, &utc);
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw e2e::DriverError("cannot open " + path);
  SetFileTime(file, nullptr, nullptr, &utc);
  CloseHandle(file);
}

inline std::uint64_t Ticks(const FILETIME& time) {
  return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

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

inline bool ScreenSaverActive() {
  BOOL active = FALSE;
  SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &active, 0);
  return active != FALSE;
}

// A hand on a running setup: its windows found, its boxes read and answered.
class SetupProgram : public testing::Test {
 protected:
  // What the case's programs started and left running (setup opens the Display Properties at
  // its good end and does not wait for them) is waited for before the case puts the system
  // directory back: a program still running may hold a file that the case placed there.
  void TearDown() override { e2e::EndProgramsStartedInTurnOrFail(kStepMs); }
  e2e::Process StartSetup(const std::string& tail) {
    return e2e::Process::Start(e2e::UnixToWindowsPath(SETUP_EXE), tail);
  }
  // setup with Wine's debug channels (WINEDEBUG) set to wineDebug for it and what it starts
  // alone: the test's own setting is put back once it has started. With "+pid" among them its
  // lines can be told from others' (WineWroteFor).
  e2e::Process StartSetup(const std::string& tail, const std::string& wineDebug) {
    const std::string testsOwn = Environment("WINEDEBUG");
    SetEnvironmentVariableA("WINEDEBUG", wineDebug.c_str());
    const auto putBack = [&] {
      SetEnvironmentVariableA("WINEDEBUG", testsOwn.empty() ? nullptr : testsOwn.c_str());
    };
    try {
      e2e::Process setup = StartSetup(tail);
      putBack();
      return setup;
    } catch (...) {
      putBack();
      throw;
    }
  }
  // program (a setup) started with the command-line tail and left to end by itself: its exit
  // code. A message box on the way fails the test with its text and is answered.
  std::uint32_t RunToItsEnd(const std::string& program, const std::string& tail) {
    e2e::Process run = e2e::Process::Start(program, tail);
    HWND box = nullptr;
    e2e::WaitOrThrow(
        [&] {
          box = e2e::FindTopLevel(
              {.className = "#32770", .processId = run.Id(), .visibleOnly = true});
          return box != nullptr || !run.IsRunning();
        },
        kRunMs, "the end of setup " + tail);
    if (box != nullptr) {
      auto [shown, text] = NextMessage(run);
      ADD_FAILURE() << "setup " << tail << " showed: " << text;
      Answer(shown, "OK");
    }
    return run.ExitCode(kStepMs);
  }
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
    ASSERT_TRUE(e2e::ClickUntilGone(window, button, kStepMs)) << button;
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
};

// The three files of the product in a source folder, "files.1" holding them as the build
// stores them, and the system directory as a test needs it: "files.inf" naming them, the
// stand-in Display Properties, and everything an install or its removal changes put back at
// the end.
class SetupTest : public SetupProgram {
 protected:
  void SetUp() override {
    e2e::MoveMouseTo(1000, 10);
    e2e::WriteWholeFile(source_.File("kestrel.scr"), SaverBytes());
    e2e::CopyFileTo(e2e::UnixToWindowsPath(UNINSTALL_EXE), source_.File("uninstall.exe"));
    e2e::WriteWholeFile(source_.File("kestrel.vpk"), NoiseBytes(PackageSize()));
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
  // The screen saver as the archive holds it: the program itself.
  virtual std::string SaverBytes() const {
    return e2e::ReadWholeFile(e2e::UnixToWindowsPath(KESTREL_SCR));
  }

  std::string SourceSwitch() const { return "-s" + source_.Path(); }

  // The three files in the system directory as the archive holds them: their bytes and their
  // dates (to the second).
  void ExpectTheProductsFilesInstalled() const {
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
  }

  void WriteFilesInf() {
    e2e::WriteWholeFile(filesInf_.Path(), std::string(kSaverLine) + "\r\n" + kPackageLine + "\r\n" +
                                              kUninstallerLine + "\r\n");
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
    SetupProgram::TearDown();
    SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, screenSaverWasActive_, nullptr, 0);
  }
};

// The source paths of the entries of the archive that starts offset bytes into path.
inline std::vector<std::string> ArchiveEntries(const std::string& path, std::int32_t offset = 0) {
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

inline std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

inline TSelfExtractorTrailer TrailerOf(const std::string& bytes) {
  TTrailerBytes trailer{};
  if (bytes.size() < trailer.size()) throw e2e::DriverError("no room for a trailer");
  std::copy(bytes.end() - kTrailerSize, bytes.end(), trailer.begin());
  return ReadTrailer(trailer);
}

// A self-extracting program as a build lays it out: the loading program, "setup.1",
// "files.1" (none when empty), then the trailer naming where the archives lie.
inline std::string SelfExtractingProgram(const std::string& loader, const std::string& setupArchive,
                                         const std::string& filesArchive) {
  TSelfExtractorTrailer trailer = TSelfExtractorTrailer::ForSaver("kestrel");
  const auto l = static_cast<std::int32_t>(loader.size());
  const auto s1 = static_cast<std::int32_t>(setupArchive.size());
  const auto f1 = static_cast<std::int32_t>(filesArchive.size());
  trailer.SetupFirst = l;
  trailer.SetupLast = l + s1 - 1;
  // A build that made no "files.1" leaves both of its positions 0.
  if (f1 > 0) {
    trailer.FilesFirst = l + s1;
    trailer.FilesLast = l + s1 + f1 - 1;
  }
  const TTrailerBytes bytes = WriteTrailer(trailer);
  return loader + setupArchive + filesArchive + std::string(bytes.begin(), bytes.end());
}

// A build machine's folder: a copy of setup.exe (program) with "BUILD.INF" beside it naming
// the folder "out", which holds the loading program that the build extends.
class BuildFolder {
 public:
  explicit BuildFolder(const std::string& program = e2e::UnixToWindowsPath(SETUP_EXE)) {
    e2e::CopyFileTo(program, Setup());
    e2e::MakeDirectories(Out());
    e2e::WriteWholeFile(Out("setup.exe"), Loader());
    e2e::WriteWholeFile(BuildInf(), Out() + "\r\n");
  }
  std::string Setup() const { return app_.File("setup.exe"); }
  std::string BuildInf() const { return app_.File("BUILD.INF"); }
  std::string Out() const { return app_.File("out"); }
  std::string Out(const std::string& name) const { return e2e::JoinPath(Out(), name); }
  static std::string Loader() { return NoiseBytes(4096); }

 private:
  e2e::TempFolder app_{"setupbuild"};
};

// The product's three files where "files.inf" names them on the build machine, while the
// object lives; what was there before is put back.
class BuildMachineFiles {
 public:
  explicit BuildMachineFiles(const e2e::TempFolder& source)
      : madeFolder_(!e2e::DirectoryExists(kBuildMachineFolder)) {
    e2e::MakeDirectories(kBuildMachineFolder);
    for (const auto& [line, name] :
         {std::pair{kSaverLine, "kestrel.scr"}, std::pair{kPackageLine, "kestrel.vpk"},
          std::pair{kUninstallerLine, "uninstall.exe"}}) {
      std::optional<std::string> before;
      if (e2e::FileExists(line)) before = e2e::ReadWholeFile(line);
      saved_.emplace_back(line, std::move(before));
      e2e::CopyFileTo(source.File(name), line);
    }
  }
  ~BuildMachineFiles() {
    try {
      for (const auto& [path, before] : saved_) {
        if (before) {
          e2e::WriteWholeFile(path, *before);
        } else {
          e2e::RemoveFile(path);
        }
      }
    } catch (const e2e::DriverError&) {
    }
    if (madeFolder_) RemoveDirectoryA(kBuildMachineFolder);
  }
  BuildMachineFiles(const BuildMachineFiles&) = delete;
  BuildMachineFiles& operator=(const BuildMachineFiles&) = delete;

 private:
  bool madeFolder_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// setup installing from the web server that with-servers starts around each case: a loopback
// HTTP server, reached through http_proxy under any host name, that serves the folder
// KESTREL_NET_ROOT and logs what it was asked for.
class ServedSetupTest : public SetupTest {
 protected:
  void SetUp() override {
    root_ = Environment("KESTREL_NET_ROOT");
    ASSERT_FALSE(root_.empty()) << "run through tests/support/netservers/with-servers";
    SetupTest::SetUp();
  }
  // The web server's folder on the build machine: the net location's host, then the folder
  // its protocol's files go to.
  static std::string Served(const BuildFolder& folder) {
    return folder.Out("files.example\\HTTP Root directory");
  }
  std::string Requests() const {
    return e2e::ReadWholeFile(e2e::JoinPath(root_, "..\\requests.log"));
  }

  std::string root_;
};

}  // namespace setup_test
