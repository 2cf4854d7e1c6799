/*
 * Gives each test program a temporary folder of its own, "tests-<process id>" under the system's,
 * and clears such folders whose programs have ended. UseATempFolderOfOurOwn sweeps the base first,
 * then makes the folder and points TMP and TEMP at it; RemoveWhole turns a DriverError into false.
 */
#include "tests/support/TempFolderCheck.h"

#include <windows.h>

#include "tests/e2e/driver/Error.h"
#include "tests/e2e/driver/Files.h"

namespace e2e {

namespace {

constexpr char kFolderPrefix[] = "tests-";

// An id that cannot be opened counts as ended; one that can runs while a zero-time wait times out.
bool Runs(DWORD id) {
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, id);
  if (process == nullptr) return false;
  const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  CloseHandle(process);
  return running;
}

// The process id in the name of a test program's folder ("tests-<id>"); 0 for any other name.
DWORD ProgramIdOf(const std::string& name) {
  if (name.rfind(kFolderPrefix, 0) != 0) return 0;
  const std::string digits = name.substr(sizeof kFolderPrefix - 1);
  // Nine digits at most keeps stoul within DWORD: "tests-123" gives 123, "tests-" or "tests-12a"
  // give 0.
  if (digits.empty() || digits.size() > 9 ||
      digits.find_first_not_of("0123456789") != std::string::npos) {
    return 0;
  }
  return static_cast<DWORD>(std::stoul(digits));
}

}  // namespace

void RemoveFoldersOfEndedTestPrograms(const std::string& base) {
  for (const std::string& name : ListDirectory(base)) {
    const DWORD id = ProgramIdOf(name);
    const std::string path = JoinPath(base, name);
    if (id == 0 || !DirectoryExists(path)) continue;
    // This process's own id is removed too, so that CreateDirectoryA below can make the folder
    // afresh.
    if (id == GetCurrentProcessId() || !Runs(id)) RemoveWhole(path);
  }
}

std::string UseATempFolderOfOurOwn() {
  std::string base;
  try {
    base = TempDirectory();
    RemoveFoldersOfEndedTestPrograms(base);
  } catch (const DriverError&) {
    return "";
  }
  const std::string folder = JoinPath(base, kFolderPrefix + std::to_string(GetCurrentProcessId()));
  if (!CreateDirectoryA(folder.c_str(), nullptr)) return "";
  if (!SetEnvironmentVariableA("TMP", folder.c_str()) ||
      !SetEnvironmentVariableA("TEMP", folder.c_str())) {
    RemoveDirectoryA(folder.c_str());
    return "";
  }
  return folder;
}

bool RemoveWhole(const std::string& path) {
  try {
    if (DirectoryExists(path)) {
      RemoveDirectoryTree(path);
    } else {
      RemoveFile(path);
    }
    return true;
  } catch (const DriverError&) {
    return false;
  }
}

}  // namespace e2e
