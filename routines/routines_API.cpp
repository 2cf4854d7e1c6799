// Thin wrappers over Windows calls that raise EAPIRoutines instead of returning error codes.
#include "routines/routines_API.h"

#include <windows.h>

#include <deque>
#include <utility>
#include <vector>

#include "routines/exceptions_Tamberly.h"
#include "routines/routines_Strings.h"

namespace {

// The classic routines used fixed buffers of this size; results that do not fit are failures.
constexpr DWORD kPathBufferSize = 261;

const char kVersionFailed[] = "Could not get information about the current version of Windows";
const char kSystemDirFailed[] = "Could not retrieve the system directroy from windows";
const char kWindowsDirFailed[] = "Could not retrieve the windows directory from windows";

// Temporary names tried for a new file: far more than the files of earlier installs that ever
// wait under temporary names.
constexpr int kNewTempFileAttempts = 1000;

// The empty placeholder that reserved a temporary name goes on every path.
class TPlaceholder {
 public:
  explicit TPlaceholder(std::string path) : path_(std::move(path)) {}
  ~TPlaceholder() { DeleteFileA(path_.c_str()); }
  TPlaceholder(const TPlaceholder&) = delete;
  TPlaceholder& operator=(const TPlaceholder&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

template <typename Call>
std::string DirectoryFromSystem(Call call, const char* failure) {
  char buffer[kPathBufferSize] = {};
  const UINT length = call(buffer, kPathBufferSize);
  // A result as large as the buffer is the size the system would need, not a length.
  if (length == 0 || length >= kPathBufferSize) throw EAPIRoutines(failure);
  return std::string(buffer, length);
}

}  // namespace

std::string GetShortPath(const std::string& path) {
  // Ask with a buffer that fits the usual case, then once more with the size the system
  // names; a path that changes between the calls gets a few more tries before giving up.
  std::vector<char> buffer(kPathBufferSize);
  for (int attempt = 0; attempt < 4; ++attempt) {
    const DWORD length =
        GetShortPathNameA(path.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return path;
    if (length < buffer.size()) return std::string(buffer.data(), length);
    buffer.assign(static_cast<std::size_t>(length) + 1, '\0');
  }
  return path;
}

TWindowsPlatform WindowsPlatformOf(std::uint32_t platformId, std::uint32_t majorVersion,
                                   std::uint32_t minorVersion) {
  switch (platformId) {
    case VER_PLATFORM_WIN32s:
      return wpWin32s;
    case VER_PLATFORM_WIN32_WINDOWS:
      return wpWin95;
    case VER_PLATFORM_WIN32_NT: {
      const std::string version = std::to_string(majorVersion) + "." + std::to_string(minorVersion);
      return version.find("3.5") != std::string::npos ? wpWinNT35 : wpWinNT;
    }
    default:
      return wpUnknown;
  }
}

TWindowsPlatform GetWindowsPlatform() {
  OSVERSIONINFOA info = {};
  static_assert(sizeof(info) == 148, "the version record is 148 bytes");
  info.dwOSVersionInfoSize = sizeof(info);
  if (!GetVersionExA(&info)) throw EAPIRoutines(kVersionFailed);
  return WindowsPlatformOf(info.dwPlatformId, info.dwMajorVersion, info.dwMinorVersion);
}

std::string GetTempFile(bool keepFile) {
  char folder[kPathBufferSize] = {};
  const DWORD folderLength = GetTempPathA(kPathBufferSize, folder);
  if (folderLength == 0 || folderLength >= kPathBufferSize) throw EAPIRoutines(kTempFileFailed);

  char name[kPathBufferSize] = {};
  if (GetTempFileNameA(folder, "bat", 0, name) == 0 || name[0] == '\0') {
    throw EAPIRoutines(kTempFileFailed);
  }
  if (!keepFile) DeleteFileA(name);
  return name;
}

// The placeholders hold the numbers tried until one is found, so that the system hands out
// another each time.
std::string CreateNewTempFile(const std::string& extension) {
  std::deque<TPlaceholder> reserved;
  for (int attempt = 0; attempt < kNewTempFileAttempts; ++attempt) {
    const std::string path =
        ChangeFileExt(reserved.emplace_back(GetTempFile(true)).Path(), extension);
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      CloseHandle(file);
      return path;
    }
    // Only a name taken is worth another number; any other refusal would refuse them all.
    const DWORD refusal = GetLastError();
    if (refusal != ERROR_FILE_EXISTS && refusal != ERROR_ALREADY_EXISTS) break;
  }
  throw EAPIRoutines(kTempFileFailed);
}

std::string GetSystemDir() { return DirectoryFromSystem(GetSystemDirectoryA, kSystemDirFailed); }

std::string GetWindowsDir() { return DirectoryFromSystem(GetWindowsDirectoryA, kWindowsDirFailed); }
