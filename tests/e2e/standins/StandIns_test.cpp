// The installer tests' stand-ins, each reached the way the installer reaches the real thing:
// desk.cpl from the system directory through rundll32, a server library through LoadLibrary
// and GetProcAddress, a server program through a process start; each records what it got and
// answers what the test chose.
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/driver/Driver.h"

namespace {

constexpr std::uint32_t kTimeoutMs = 30000;

std::string WinePath(const char* hostPath) {
  std::string path = std::string("Z:") + hostPath;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

// A file placed for one test and removed at its end, with the record beside it.
class PlacedStandIn {
 public:
  PlacedStandIn(const std::string& from, std::string to) : path_(std::move(to)) {
    if (e2e::FileExists(path_)) throw e2e::DriverError(path_ + " is there already");
    e2e::CopyFileTo(from, path_);
    e2e::RemoveFile(Calls());
    e2e::RemoveFile(Answer());
  }
  // A stand-in that cannot be removed fails the case that placed it.
  ~PlacedStandIn() {
    try {
      e2e::RemoveFile(path_);
      e2e::RemoveFile(Calls());
      e2e::RemoveFile(Answer());
    } catch (const e2e::DriverError& e) {
      ADD_FAILURE() << e.what();
    }
  }
  PlacedStandIn(const PlacedStandIn&) = delete;
  PlacedStandIn& operator=(const PlacedStandIn&) = delete;

  const std::string& Path() const { return path_; }
  std::string Calls() const { return path_ + ".calls"; }
  std::string Answer() const { return path_ + ".answer"; }
  std::string Record() const { return e2e::FileExists(Calls()) ? e2e::ReadWholeFile(Calls()) : ""; }

 private:
  std::string path_;
};

// Restores the current folder when the test leaves.
class CurrentFolderGuard {
 public:
  CurrentFolderGuard() {
    char folder[MAX_PATH + 1] = {};
    GetCurrentDirectoryA(MAX_PATH, folder);
    saved_ = folder;
  }
  ~CurrentFolderGuard() { SetCurrentDirectoryA(saved_.c_str()); }

 private:
  std::string saved_;
};

TEST(DeskCplStandIn, RundllLoadsItFromTheSystemDirectoryAndItRecordsTheArgument) {
  PlacedStandIn desk(WinePath(DESK_CPL), e2e::JoinPath(e2e::SystemDirectory(), "desk.cpl"));
  const std::string rundll = e2e::JoinPath(e2e::SystemDirectory(), "rundll32.exe");

  // As a user's command line gives it.
  e2e::Process started = e2e::Process::StartWithCommandLine(
      rundll, "rundll32.exe desk.cpl,InstallScreenSaver kestrel.scr");
  EXPECT_EQ(started.ExitCode(kTimeoutMs), 0u);
  EXPECT_EQ(desk.Record(), "InstallScreenSaver kestrel.scr\r\n");

  // As the installer opens the Display Properties: through the shell, by the program's name.
  SHELLEXECUTEINFOA shell = {};
  shell.cbSize = sizeof shell;
  shell.fMask = SEE_MASK_NOCLOSEPROCESS;
  shell.lpVerb = "open";
  shell.lpFile = "rundll32.exe";
  shell.lpParameters = "desk.cpl,InstallScreenSaver MY_W~1YJ.SCR";
  shell.nShow = SW_SHOWNORMAL;
  ASSERT_TRUE(ShellExecuteExA(&shell)) << GetLastError();
  ASSERT_NE(shell.hProcess, nullptr);
  e2e::Process viaShell = e2e::Process::Adopt(GetProcessId(shell.hProcess));
  CloseHandle(shell.hProcess);
  EXPECT_EQ(viaShell.ExitCode(kTimeoutMs), 0u);
  EXPECT_EQ(desk.Record(),
            "InstallScreenSaver kestrel.scr\r\n"
            "InstallScreenSaver MY_W~1YJ.SCR\r\n");
}

// Whichever of its three names rundll32 takes, the record is the same.
TEST(DeskCplStandIn, EachEntryNameRecordsItsArgument) {
  e2e::TempFolder folder("desk");
  PlacedStandIn desk(WinePath(DESK_CPL), folder.File("desk.cpl"));
  HMODULE library = LoadLibraryA(desk.Path().c_str());
  ASSERT_NE(library, nullptr) << GetLastError();
  using AnsiEntry = void(CALLBACK*)(HWND, HINSTANCE, LPSTR, int);
  using WideEntry = void(CALLBACK*)(HWND, HINSTANCE, LPWSTR, int);
  const auto find = [&](const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(library, name));
  };
  const auto plain = reinterpret_cast<AnsiEntry>(find("InstallScreenSaver"));
  const auto ansi = reinterpret_cast<AnsiEntry>(find("InstallScreenSaverA"));
  const auto wide = reinterpret_cast<WideEntry>(find("InstallScreenSaverW"));
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(ansi, nullptr);
  ASSERT_NE(wide, nullptr);
  char plainText[] = "plain.scr", ansiText[] = "Flower~1.scr";
  wchar_t wideText[] = L"MyWave~1.scr";
  plain(nullptr, nullptr, plainText, SW_SHOWNORMAL);
  ansi(nullptr, nullptr, ansiText, SW_SHOWNORMAL);
  wide(nullptr, nullptr, wideText, SW_SHOWNORMAL);
  FreeLibrary(library);
  EXPECT_EQ(desk.Record(),
            "InstallScreenSaver plain.scr\r\n"
            "InstallScreenSaver Flower~1.scr\r\n"
            "InstallScreenSaver MyWave~1.scr\r\n");
}

TEST(SelfRegServerStandIn, RecordsEachCallWithTheCurrentFolderAndAnswersTheChosenResult) {
  e2e::TempFolder folder("selfreg");
  PlacedStandIn server(WinePath(SELFREG_DLL), folder.File("server.dll"));
  CurrentFolderGuard restore;
  ASSERT_TRUE(SetCurrentDirectoryA(folder.Path().c_str()));

  HMODULE library = LoadLibraryA(server.Path().c_str());
  ASSERT_NE(library, nullptr) << GetLastError();
  using Entry = HRESULT(WINAPI*)();
  const auto reg = reinterpret_cast<Entry>(
      reinterpret_cast<void*>(GetProcAddress(library, "DllRegisterServer")));
  const auto unreg = reinterpret_cast<Entry>(
      reinterpret_cast<void*>(GetProcAddress(library, "DllUnregisterServer")));
  ASSERT_NE(reg, nullptr);
  ASSERT_NE(unreg, nullptr);

  const struct {
    const char* answer;  // nullptr: no answer file
    HRESULT expected;
  } cases[] = {
      {nullptr, S_OK},
      {"0x80004005", E_FAIL},
      {"-2147024891\r\n", E_ACCESSDENIED},
      {"7", 7},
      {"0x", E_UNEXPECTED},
      {"seven", E_UNEXPECTED},
      {"1 2", E_UNEXPECTED},
  };
  std::string expectedRecord;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer != nullptr ? c.answer : "(none)");
    e2e::RemoveFile(server.Answer());
    if (c.answer != nullptr) e2e::WriteWholeFile(server.Answer(), c.answer);
    EXPECT_EQ(reg(), c.expected);
    EXPECT_EQ(unreg(), c.expected);
    expectedRecord += "DllRegisterServer\t" + folder.Path() + "\r\n";
    expectedRecord += "DllUnregisterServer\t" + folder.Path() + "\r\n";
  }
  FreeLibrary(library);
  EXPECT_EQ(server.Record(), expectedRecord);
}

TEST(RegServerProgramStandIn, RecordsItsCommandLineAndEndsWithTheChosenCode) {
  e2e::TempFolder folder("regserver");
  const std::string inner = e2e::JoinPath(folder.Path(), "with blank");
  e2e::MakeDirectories(inner);
  PlacedStandIn program(WinePath(REGSERVER_EXE), e2e::JoinPath(inner, "server.exe"));
  const std::string commandLine = "\"" + program.Path() + "\" /REGSERVER";

  e2e::Process plain = e2e::Process::StartWithCommandLine(program.Path(), commandLine, inner);
  EXPECT_EQ(plain.ExitCode(kTimeoutMs), 0u);
  EXPECT_EQ(program.Record(), commandLine + "\t" + inner + "\r\n");

  e2e::WriteWholeFile(program.Answer(), "3");
  e2e::Process chosen = e2e::Process::StartWithCommandLine(program.Path(), commandLine, inner);
  EXPECT_EQ(chosen.ExitCode(kTimeoutMs), 3u);

  // Started the way the installer starts a server program: hidden, not waited for.
  {
    CurrentFolderGuard restore;
    ASSERT_TRUE(SetCurrentDirectoryA(inner.c_str()));
    ASSERT_GE(WinExec(commandLine.c_str(), SW_HIDE), 32u);
  }
  const std::string line = commandLine + "\t" + inner + "\r\n";
  e2e::WaitOrThrow([&] { return program.Record() == line + line + line; }, kTimeoutMs,
                   "the third recorded start");
  // A running program cannot be deleted: wait until it has ended before the folder goes.
  EXPECT_TRUE(e2e::WaitUntil(
      [&] {
        try {
          e2e::RemoveFile(program.Path());
          return true;
        } catch (const e2e::DriverError&) {
          return false;
        }
      },
      kTimeoutMs));
}

}  // namespace
