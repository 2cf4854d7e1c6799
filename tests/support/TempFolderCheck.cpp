#include "tests/support/TempFolderCheck.h"

#include <windows.h>

#include <algorithm>

namespace e2e {

namespace {

constexpr char kFolderPrefix[] = "tests-";

std::string JoinFolder(const std::string& folder, const std::string& name) {
  return folder.empty() || folder.back() == '\\' ? folder + name : folder + "\\" + name;
}

bool Runs(DWORD id) {
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, id);
  if (process == nullptr) return false;
  const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  CloseHandle(process);
  return running;
}

}  // namespace

void RemoveFoldersOfEndedTestPrograms(const std::string& base) {
  for (const FolderEntry& entry : EntriesOf(base)) {
    if (!entry.isFolder || entry.name.rfind(kFolderPrefix, 0) != 0) continue;
    const std::string digits = entry.name.substr(sizeof kFolderPrefix - 1);
    if (digits.empty() || digits.size() > 9 ||
        digits.find_first_not_of("0123456789") != std::string::npos) {
      continue;
    }
    const auto id = static_cast<DWORD>(std::stoul(digits));
    if (id == GetCurrentProcessId() || !Runs(id)) RemoveWhole(JoinFolder(base, entry.name));
  }
}

std::string UseATempFolderOfOurOwn() {
  char buffer[MAX_PATH + 1] = {};
  const DWORD length = GetTempPathA(sizeof buffer, buffer);
  if (length == 0 || length >= sizeof buffer) return "";
  std::string base(buffer, length);
  if (base.back() != '\\') base += '\\';
  RemoveFoldersOfEndedTestPrograms(base);
  const std::string folder = base + kFolderPrefix + std::to_string(GetCurrentProcessId());
  if (!CreateDirectoryA(folder.c_str(), nullptr)) return "";
  if (!SetEnvironmentVariableA("TMP", folder.c_str()) ||
      !SetEnvironmentVariableA("TEMP", folder.c_str())) {
    RemoveDirectoryA(folder.c_str());
    return "";
  }
  return folder;
}

std::vector<FolderEntry> EntriesOf(const std::string& folder) {
  std::vector<FolderEntry> entries;
  WIN32_FIND_DATAA found = {};
  HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return entries;
  do {
    const std::string name = found.cFileName;
    if (name == "." || name == "..") continue;
    const bool isFolder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const std::uint64_t size =
        isFolder ? 0 : (std::uint64_t{found.nFileSizeHigh} << 32) | found.nFileSizeLow;
    entries.push_back({name, isFolder, size});
  } while (FindNextFileA(search, &found));
  FindClose(search);
  std::sort(entries.begin(), entries.end());
  return entries;
}

bool RemoveWhole(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return true;
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return DeleteFileA(path.c_str()) != 0;
  for (const FolderEntry& entry : EntriesOf(path)) RemoveWhole(JoinFolder(path, entry.name));
  return RemoveDirectoryA(path.c_str()) != 0;
}

}  // namespace e2e
