// The standard shell folders, from the values Explorer keeps in the registry.
#include "routines/routines_ExpandPaths.h"

#include <windows.h>

#include <vector>

#include "routines/exceptions_Tamberly.h"
#include "routines/routines_API.h"
#include "routines/routines_Registry.h"
#include "routines/routines_Strings.h"

namespace {

const char kShellFoldersKey[] =
    "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
const char kCurrentVersionKey[] = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
const char kCurrentDirFailed[] = "Could not retrieve the current directory from windows";

// The default is made first, so its failure is raised even when the value exists.
std::string Folder(TRegistryRoot root, const char* key, const char* name,
                   const std::string& defaultValue) {
  return RemoveTrailingBackslash(ReadRegistryString(root, key, name, defaultValue));
}

// The drive part of path: "D:" of 'D:\Data', "\\server\share" of a network path, empty
// when it names none.
std::string DriveOf(const std::string& path) {
  if (path.size() >= 2 && path[1] == ':') return path.substr(0, 2);
  if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\') {
    // "\\server\share": up to the backslash after the share's name.
    const std::size_t server = path.find('\\', 2);
    if (server == std::string::npos || server == 2) return std::string();
    const std::size_t share = path.find('\\', server + 1);
    if (share == server + 1) return std::string();
    return path.substr(0, share);
  }
  return std::string();
}

std::string CurrentDir() {
  // Asked again with the size the system names, in case the directory changes in between.
  std::vector<char> buffer(MAX_PATH + 1);
  for (int attempt = 0; attempt < 4; ++attempt) {
    const DWORD length = GetCurrentDirectoryA(static_cast<DWORD>(buffer.size()), buffer.data());
    if (length == 0) break;
    if (length < buffer.size()) return std::string(buffer.data(), length);
    buffer.assign(static_cast<std::size_t>(length) + 1, '\0');
  }
  throw EAPIRoutines(kCurrentDirFailed);
}

std::string CurrentDrive() {
  const std::string drive = DriveOf(CurrentDir());
  // A default without drive would be a path relative to wherever the caller stands.
  if (drive.empty()) throw EAPIRoutines(kCurrentDirFailed);
  return AddTrailingBackslash(drive);
}

}  // namespace

std::string GetStartMenuDir() {
  return Folder(rrCurrentUser, kShellFoldersKey, "Start Menu",
                AddTrailingBackslash(GetWindowsDir()) + "Startmen");
}

std::string GetProgramMenuDir() {
  return Folder(rrCurrentUser, kShellFoldersKey, "Programs",
                AddTrailingBackslash(GetStartMenuDir()) + "Programs");
}

std::string GetDesktopDir() {
  return Folder(rrCurrentUser, kShellFoldersKey, "Desktop",
                AddTrailingBackslash(GetWindowsDir()) + "Desktop");
}

std::string GetStartupDir() {
  return Folder(rrCurrentUser, kShellFoldersKey, "Startup",
                AddTrailingBackslash(GetWindowsDir()) + "Startup");
}

std::string GetProgramFilesDir() {
  return Folder(rrLocalMachine, kCurrentVersionKey, "ProgramFilesDir",
                CurrentDrive() + "Program Files");
}

std::string GetCommonFilesDir() {
  return Folder(rrLocalMachine, kCurrentVersionKey, "CommonFilesDir",
                CurrentDrive() + "Program Files\\Common Files");
}
