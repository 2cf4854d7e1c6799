// The shell folders, with the registry values set, missing and ending in "\". Every case puts
// back the values and the current directory it found.
#include "routines/routines_ExpandPaths.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "routines/routines_API.h"

namespace {

// Per-user folder values, read under HKEY_CURRENT_USER.
const char kShellFolders[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
// Machine-wide folder values, read under HKEY_LOCAL_MACHINE.
const char kCurrentVersion[] = "Software\\Microsoft\\Windows\\CurrentVersion";

// Holds one registry value for the length of a case and restores it, type and bytes, after.
class ValueGuard {
 public:
  // The value is read in two passes: size first, then bytes. If the key or the value cannot be
  // read, saved_ stays empty, and the destructor deletes whatever the case wrote.
  ValueGuard(HKEY root, std::string key, std::string name)
      : root_(root), key_(std::move(key)), name_(std::move(name)) {
    HKEY opened = nullptr;
    if (RegOpenKeyExA(root_, key_.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return;
    DWORD type = REG_NONE, size = 0;
    if (RegQueryValueExA(opened, name_.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
      std::vector<BYTE> data(size);
      if (RegQueryValueExA(opened, name_.c_str(), nullptr, &type, data.data(), &size) ==
          ERROR_SUCCESS) {
        // The second read may report fewer bytes than the first, so the buffer is cut to what was
        // actually returned.
        data.resize(size);
        saved_ = Saved{type, std::move(data)};
      }
    }
    RegCloseKey(opened);
  }
  // The original type and bytes are written back, or the value is removed if there was none.
  ~ValueGuard() {
    if (saved_) {
      Set(saved_->type, saved_->data.data(), static_cast<DWORD>(saved_->data.size()));
    } else {
      Remove();
    }
  }
  ValueGuard(const ValueGuard&) = delete;
  ValueGuard& operator=(const ValueGuard&) = delete;

  void SetText(const std::string& text) {
    // The size includes the terminating NUL, as REG_SZ data carries it.
    Set(REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), static_cast<DWORD>(text.size() + 1));
  }
  void Remove() {
    HKEY opened = nullptr;
    // If the key cannot be opened there is nothing to delete, and the call does nothing.
    if (RegOpenKeyExA(root_, key_.c_str(), 0, KEY_ALL_ACCESS, &opened) != ERROR_SUCCESS) return;
    RegDeleteValueA(opened, name_.c_str());
    RegCloseKey(opened);
  }

 private:
  struct Saved {
    DWORD type;
    std::vector<BYTE> data;
  };
  // RegCreateKeyExA opens the key or creates it, so a value can be set or restored even where the
  // key was missing. ASSERT_EQ returns from this void function when that fails.
  void Set(DWORD type, const BYTE* data, DWORD size) {
    HKEY opened = nullptr;
    ASSERT_EQ(RegCreateKeyExA(root_, key_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &opened,
                              nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExA(opened, name_.c_str(), 0, type, data, size), ERROR_SUCCESS);
    RegCloseKey(opened);
  }

  HKEY root_;
  std::string key_, name_;
  std::optional<Saved> saved_;
};

// Changes the current directory for the length of a case.
class CurrentDirGuard {
 public:
  CurrentDirGuard() {
    char buffer[MAX_PATH + 1] = {};
    // GetCurrentDirectoryA returns the length it copied without the terminator, which bounds the
    // saved text.
    saved_.assign(buffer, GetCurrentDirectoryA(sizeof buffer, buffer));
  }
  ~CurrentDirGuard() { SetCurrentDirectoryA(saved_.c_str()); }
  CurrentDirGuard(const CurrentDirGuard&) = delete;
  CurrentDirGuard& operator=(const CurrentDirGuard&) = delete;

 private:
  std::string saved_;
};

// A folder getter paired with the registry value that overrides its default.
struct Folder {
  const char* what;
  std::function<std::string()> get;
  HKEY root;
  const char* key;
  const char* name;
};

const Folder kFolders[] = {
    {"start menu", GetStartMenuDir, HKEY_CURRENT_USER, kShellFolders, "Start Menu"},
    {"programs", GetProgramMenuDir, HKEY_CURRENT_USER, kShellFolders, "Programs"},
    {"desktop", GetDesktopDir, HKEY_CURRENT_USER, kShellFolders, "Desktop"},
    {"startup", GetStartupDir, HKEY_CURRENT_USER, kShellFolders, "Startup"},
    {"program files", GetProgramFilesDir, HKEY_LOCAL_MACHINE, kCurrentVersion, "ProgramFilesDir"},
    {"common files", GetCommonFilesDir, HKEY_LOCAL_MACHINE, kCurrentVersion, "CommonFilesDir"},
};

}  // namespace

TEST(RoutinesExpandPaths, TakesTheRegistryValueWithoutItsTrailingBackslash) {
  const struct {
    const char* stored;
    const char* expected;
  } values[] = {
      {"C:\\Kestrel\\Folder", "C:\\Kestrel\\Folder"},
      {"C:\\Kestrel\\Folder\\", "C:\\Kestrel\\Folder"},
      {"C:\\Kestrel\\Folder\\\\", "C:\\Kestrel\\Folder\\"},  // one is removed, not all
      {"D:\\", "D:"},
  };
  for (const Folder& folder : kFolders) {
    // One guard per folder restores its value after all four stored strings have been tried.
    ValueGuard guard(folder.root, folder.key, folder.name);
    for (const auto& v : values) {
      SCOPED_TRACE(std::string(folder.what) + ": '" + v.stored + "'");
      guard.SetText(v.stored);
      EXPECT_EQ(folder.get(), v.expected);
    }
  }
}

TEST(RoutinesExpandPaths, ShellFoldersDefaultUnderTheWindowsDirectory) {
  const std::string windows = GetWindowsDir();
  ASSERT_FALSE(windows.empty());
  // The base ends in exactly one backslash whether or not the Windows directory already has one.
  const std::string base = windows.back() == '\\' ? windows : windows + "\\";
  ValueGuard startMenu(HKEY_CURRENT_USER, kShellFolders, "Start Menu");
  ValueGuard programs(HKEY_CURRENT_USER, kShellFolders, "Programs");
  ValueGuard desktop(HKEY_CURRENT_USER, kShellFolders, "Desktop");
  ValueGuard startup(HKEY_CURRENT_USER, kShellFolders, "Startup");
  startMenu.Remove();
  programs.Remove();
  desktop.Remove();
  startup.Remove();

  // With the four values removed, each folder falls back to a fixed subfolder of the Windows
  // directory.
  EXPECT_EQ(GetStartMenuDir(), base + "Startmen");
  EXPECT_EQ(GetProgramMenuDir(), base + "Startmen\\Programs");
  EXPECT_EQ(GetDesktopDir(), base + "Desktop");
  EXPECT_EQ(GetStartupDir(), base + "Startup");

  // The Programs menu's default follows the Start menu wherever that is.
  startMenu.SetText("C:\\Menu\\");
  // The Start menu's trailing backslash is dropped before "\Programs" is appended.
  EXPECT_EQ(GetProgramMenuDir(), "C:\\Menu\\Programs");
  // And a Programs value of its own wins over both.
  programs.SetText("C:\\Elsewhere");
  EXPECT_EQ(GetProgramMenuDir(), "C:\\Elsewhere");
}

// With both machine values removed, the defaults are built on the drive of the current directory.
TEST(RoutinesExpandPaths, ProgramFoldersDefaultOnTheCurrentDrive) {
  ValueGuard programFiles(HKEY_LOCAL_MACHINE, kCurrentVersion, "ProgramFilesDir");
  ValueGuard commonFiles(HKEY_LOCAL_MACHINE, kCurrentVersion, "CommonFilesDir");
  programFiles.Remove();
  commonFiles.Remove();
  // This guard is declared after the value guards, so it is destroyed first and restores the
  // directory before the values.
  CurrentDirGuard currentDir;

  // The system's drive always exists; the bench maps the host's root as Z: as well.
  const std::string systemDrive = GetSystemDir().substr(0, 2);
  std::vector<std::string> drives{systemDrive};
  if (GetDriveTypeA("Z:\\") != DRIVE_NO_ROOT_DIR) drives.push_back("Z:");
  for (const std::string& drive : drives) {
    // Each drive is tried with its root and with the system directory as the current directory.
    for (const std::string& dir : {drive + "\\", GetSystemDir()}) {
      // The system directory is skipped for any other drive, such as Z:, because the comparison is
      // a case-sensitive match on the first two characters.
      if (dir.compare(0, 2, drive) != 0) continue;
      SCOPED_TRACE("current directory " + dir);
      ASSERT_TRUE(SetCurrentDirectoryA(dir.c_str()));
      EXPECT_EQ(GetProgramFilesDir(), drive + "\\Program Files");
      EXPECT_EQ(GetCommonFilesDir(), drive + "\\Program Files\\Common Files");
    }
  }
}
