// The Windows wrappers under Wine, run both as Windows 7 and as Windows 98.
#include "routines/routines_API.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "routines/exceptions_Tamberly.h"

namespace {

// Only a path that cannot be read gives INVALID_FILE_ATTRIBUTES, so folders count as existing as
// well as files.
bool Exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// GetTempPathA returns the number of characters it wrote, not counting the terminator. The string
// is built from exactly those characters and ends in a backslash. If the call fails it returns 0,
// and the result is empty.
std::string TempFolder() {
  char buffer[MAX_PATH + 1] = {};
  const DWORD length = GetTempPathA(sizeof(buffer), buffer);
  return std::string(buffer, length);
}

}  // namespace

// The wrapper is checked against WindowsPlatformOf fed with GetVersionExA's own figures. It is
// then checked against the branch the reported platform id selects.
TEST(RoutinesAPI, PlatformMatchesWhatTheSystemReports) {
  OSVERSIONINFOA info = {};
  info.dwOSVersionInfoSize = sizeof(info);
  ASSERT_TRUE(GetVersionExA(&info));
  const TWindowsPlatform platform = GetWindowsPlatform();
  EXPECT_EQ(platform,
            WindowsPlatformOf(info.dwPlatformId, info.dwMajorVersion, info.dwMinorVersion));
  // The bench runs this program as Windows 7 and, as a renamed copy, as Windows 98.
  // The copy run as Windows 98 must really see it, or the Windows 95 path went untested.
  char module[MAX_PATH + 1] = {};
  // GetModuleFileNameA returns the copied length, which bounds the string to the module path.
  const std::string name(module, GetModuleFileNameA(nullptr, module, MAX_PATH));
  // "-win98.exe" has 10 characters. The size test runs first so that substr never starts before
  // the beginning. The copy run as Windows 98 must report platform 1, version 4.10.
  if (name.size() > 10 && name.substr(name.size() - 10) == "-win98.exe") {
    EXPECT_EQ(info.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_WINDOWS));
    EXPECT_EQ(info.dwMajorVersion, 4u);
    EXPECT_EQ(info.dwMinorVersion, 10u);
  }
  if (info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS) {
    EXPECT_EQ(platform, wpWin95);
  } else {
    EXPECT_EQ(info.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_NT));
    EXPECT_EQ(platform, wpWinNT);
  }
}

// Id 0 maps to wpWin32s, 1 to wpWin95 and 2 to NT. Ids 3 and 99 give wpUnknown whatever the
// version. Under id 2, versions 3.50, 3.51 and 13.5 expect wpWinNT35, while 3.10, 4.0, 6.1 and
// 10.0 expect wpWinNT.
TEST(RoutinesAPI, PlatformDecisionByIdentifierAndVersion) {
  const struct {
    std::uint32_t id, major, minor;
    TWindowsPlatform expected;
  } cases[] = {
      {0, 3, 10, wpWin32s},  {1, 4, 10, wpWin95},   {1, 4, 0, wpWin95},   {2, 3, 51, wpWinNT35},
      {2, 3, 50, wpWinNT35}, {2, 4, 0, wpWinNT},    {2, 3, 10, wpWinNT},  {2, 6, 1, wpWinNT},
      {2, 10, 0, wpWinNT},   {2, 13, 5, wpWinNT35}, {3, 5, 0, wpUnknown}, {99, 3, 51, wpUnknown},
  };
  for (const auto& c : cases) {
    // The trace labels a failing row, for example "platform 2 version 3.51".
    SCOPED_TRACE("platform " + std::to_string(c.id) + " version " + std::to_string(c.major) + "." +
                 std::to_string(c.minor));
    EXPECT_EQ(WindowsPlatformOf(c.id, c.major, c.minor), c.expected);
  }
}

// The reference text comes straight from the API, so each wrapper must return it unchanged. The
// system directory must also have no trailing backslash and must exist.
TEST(RoutinesAPI, DirectoriesAreTheSystemsWithoutTrailingBackslash) {
  char expected[MAX_PATH + 1] = {};
  ASSERT_NE(GetSystemDirectoryA(expected, sizeof(expected)), 0u);
  EXPECT_EQ(GetSystemDir(), expected);
  ASSERT_NE(GetWindowsDirectoryA(expected, sizeof(expected)), 0u);
  EXPECT_EQ(GetWindowsDir(), expected);
  EXPECT_NE(GetSystemDir().back(), '\\');
  EXPECT_TRUE(Exists(GetSystemDir()));
}

TEST(RoutinesAPI, TempFileNamesAreNewAndKeptOnlyWhenAsked) {
  const std::string folder = TempFolder();
  const std::string gone = GetTempFile(false);
  // rfind with a start of 0 only matches at position 0, which makes it a starts-with test on the
  // temp folder.
  EXPECT_EQ(gone.rfind(folder, 0), 0u) << gone;
  // The name continues with "bat" right after the folder's trailing backslash.
  EXPECT_EQ(gone.substr(folder.size(), 3), "bat") << gone;
  EXPECT_FALSE(Exists(gone)) << gone;

  // With true, the file is left on disk and is empty.
  const std::string kept = GetTempFile(true);
  EXPECT_NE(kept, gone);
  ASSERT_TRUE(Exists(kept)) << kept;
  WIN32_FILE_ATTRIBUTE_DATA data = {};
  ASSERT_TRUE(GetFileAttributesExA(kept.c_str(), GetFileExInfoStandard, &data));
  EXPECT_EQ(data.nFileSizeLow, 0u);
  EXPECT_EQ(data.nFileSizeHigh, 0u);
  // A second kept name never repeats one that still exists.
  const std::string second = GetTempFile(true);
  EXPECT_NE(second, kept);
  DeleteFileA(kept.c_str());
  DeleteFileA(second.c_str());
}

TEST(RoutinesAPI, TempFileFailsWithItsMessageWhenNoNameCanBeMade) {
  // A temporary folder that does not exist: GetTempFileNameA cannot create the file.
  char saved[32768] = {};
  // 32768 is the largest buffer an environment variable can need. A length of 0 means TMP was
  // unset, and passing nullptr at the end removes it again.
  const DWORD savedLength = GetEnvironmentVariableA("TMP", saved, sizeof(saved));
  const std::string missing = TempFolder() + "routines-api-test-missing\\";
  ASSERT_TRUE(SetEnvironmentVariableA("TMP", missing.c_str()));
  // If GetTempPathA does not take its folder from TMP, the missing-folder case cannot be set up
  // here, so the test stops.
  ASSERT_EQ(TempFolder(), missing) << "GetTempPathA does not follow TMP here";
  try {
    // If a name comes back anyway, the file is deleted before the failure is reported.
    const std::string name = GetTempFile(true);
    DeleteFileA(name.c_str());
    ADD_FAILURE() << "a temporary file was reported in a missing folder: " << name;
  } catch (const EAPIRoutines& e) {
    EXPECT_EQ(e.Message(), "Cannot create a temporary file");
  }
  SetEnvironmentVariableA("TMP", savedLength ? saved : nullptr);
}

// The folder and file names are too long for 8.3 form, so the short path Windows reports has to be
// shorter. CreateDirectoryA's result is ignored, so a folder left behind earlier is reused.
TEST(RoutinesAPI, ShortPathOfExistingLongAndMissingPaths) {
  const std::string folder = TempFolder() + "Routines API long folder name\\";
  CreateDirectoryA(folder.c_str(), nullptr);
  const std::string file = folder + "A long file name.text";
  HANDLE h = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);

  char expected[MAX_PATH + 1] = {};
  ASSERT_NE(GetShortPathNameA(file.c_str(), expected, sizeof(expected)), 0u);
  EXPECT_EQ(GetShortPath(file), expected);
  EXPECT_LT(GetShortPath(file).size(), file.size());

  const struct {
    const char* name;
    std::string path;
  } unchanged[] = {
      {"missing", folder + "no such file.text"},
      {"empty", ""},
      // ANSI path calls stop at MAX_PATH: longer paths have no short form and come back whole.
      {"longer than any buffer", "C:\\" + std::string(5000, 'x') + "\\file.txt"},
      {"400 characters", "C:\\" + std::string(397, 'y')},
  };
  // Each of these paths has no short form, so GetShortPath must hand it back exactly as given.
  for (const auto& c : unchanged) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GetShortPath(c.path), c.path);
  }
  DeleteFileA(file.c_str());
  RemoveDirectoryA(folder.c_str());
}
