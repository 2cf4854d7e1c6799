// What the Wine bench promises every Windows test: a screen of fixed size, a
// wave-out device (or none, when a test asks for that), and the Windows version
// the test was started under.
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

}  // namespace
