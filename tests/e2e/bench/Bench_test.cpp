// What the Wine bench promises every Windows test: a screen of fixed size, a
// wave-out device (or none, when a test asks for that), the Windows version
// the test was started under, and programs that end when they crash.
#include <windows.h>
#include <mmsystem.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "framework/DeviceContext.h"

namespace {

// The bench tells the program what to expect through its environment.
std::string Expected(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

TEST(WineBench, ScreenIs1024By768InTrueColour) {
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 768);
  const TWindowDC screen;
  ASSERT_NE(screen.Handle(), nullptr);
  EXPECT_GE(GetDeviceCaps(screen.Handle(), BITSPIXEL), 24);
}

TEST(WineBench, WaveOutDevicesAreAsTheBenchWasAskedFor) {
  const std::string expected = Expected("KESTREL_EXPECT_WAVEOUT");
  ASSERT_FALSE(expected.empty()) << "run through the bench's test registration";
  EXPECT_EQ(waveOutGetNumDevs(), static_cast<UINT>(std::stoi(expected)));
}

TEST(WineBench, SystemDirectoryIsWritable) {
  char folder[MAX_PATH];
  const UINT length = GetSystemDirectoryA(folder, sizeof folder);
  ASSERT_GT(length, 0u);
  ASSERT_LT(length, sizeof folder);
  const std::string probe =
      std::string(folder) + "\\bench-probe-" + std::to_string(GetCurrentProcessId()) + ".tmp";
  HANDLE file = CreateFileA(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
  EXPECT_TRUE(DeleteFileA(probe.c_str()));
}

// Set in the environment of the copy of this program that is to crash.
constexpr const char* kCrashNow = "KESTREL_BENCH_CRASH_NOW";

// A program under test that crashes ends with the crash, as it would where no debugger is set
// up. Waiting behind a debugger's window instead, it would hold its test until the time-out
// and stay on the shared screen, in the way of the tests after it.
TEST(WineBench, AProgramThatCrashesEndsAtOnce) {
  if (!Expected(kCrashNow).empty()) {
    SetUnhandledExceptionFilter(nullptr);  // the system's own handling, as our programs have it
    RaiseException(EXCEPTION_ACCESS_VIOLATION, EXCEPTION_NONCONTINUABLE, 0, nullptr);
  }
  char self[MAX_PATH] = {};
  ASSERT_NE(GetModuleFileNameA(nullptr, self, sizeof self), 0u);
  std::string line =
      std::string("\"") + self + "\" --gtest_filter=WineBench.AProgramThatCrashesEndsAtOnce";
  SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
  HANDLE nul = CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING,
                           0, nullptr);
  ASSERT_NE(nul, INVALID_HANDLE_VALUE);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = startup.hStdError = nul;
  PROCESS_INFORMATION crashing = {};
  ASSERT_TRUE(SetEnvironmentVariableA(kCrashNow, "1"));
  const BOOL started = CreateProcessA(self, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                      nullptr, &startup, &crashing);
  SetEnvironmentVariableA(kCrashNow, nullptr);
  CloseHandle(nul);
  ASSERT_TRUE(started);
  CloseHandle(crashing.hThread);

  const bool ended = WaitForSingleObject(crashing.hProcess, 20000) == WAIT_OBJECT_0;
  DWORD code = 0;
  GetExitCodeProcess(crashing.hProcess, &code);
  if (!ended) TerminateProcess(crashing.hProcess, 1);
  CloseHandle(crashing.hProcess);
  EXPECT_TRUE(ended) << "the crashed program still runs after 20 s";
  EXPECT_NE(code, 0u);
}

}  // namespace
