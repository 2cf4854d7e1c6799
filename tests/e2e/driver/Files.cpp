// File helpers over the Win32 file API, so every failure comes with the system's reason.
#include "tests/e2e/driver/Files.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <utility>

#include "tests/e2e/driver/Error.h"

namespace e2e {

namespace {

// Larger files than this are no test's business; refusing them keeps a wrong path from eating
// the memory.
constexpr std::uint64_t kMaxReadBytes = 512ull * 1024 * 1024;

// Owns a handle from CreateFileA and closes it when the scope ends, even when a step throws.
// INVALID_HANDLE_VALUE, which a failed open gives, marks nothing to close. It is not copyable, so
// the handle is closed once.
class FileHandle {
 public:
  explicit FileHandle(HANDLE handle) : handle_(handle) {}
  ~FileHandle() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  HANDLE Get() const { return handle_; }
  bool Valid() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

// Starts the search in its constructor and fills data with the first entry. It is invalid when
// nothing matches or the folder is gone, so callers test Valid before reading data and then loop
// with FindNextFileA.
class FindHandle {
 public:
  FindHandle(const std::string& pattern, WIN32_FIND_DATAA& data)
      : handle_(FindFirstFileA(pattern.c_str(), &data)) {}
  ~FindHandle() {
    if (handle_ != INVALID_HANDLE_VALUE) FindClose(handle_);
  }
  FindHandle(const FindHandle&) = delete;
  FindHandle& operator=(const FindHandle&) = delete;
  HANDLE Get() const { return handle_; }
  bool Valid() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

DWORD AttributesOf(const std::string& path) { return GetFileAttributesA(path.c_str()); }

// Only a drive letter, a colon and a separator count: "C:\x" and "c:/x" pass, while "C:x", "\x"
// and "\\server\share" do not.
bool IsAbsolute(const std::string& path) {
  return path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
         (path[2] == '\\' || path[2] == '/');
}

// Trailing separators are dropped but never below two characters, so "C:", "C:\" and "C:\\" are
// roots and "C:\a" is not.
bool IsDriveRoot(std::string path) {
  while (path.size() > 2 && (path.back() == '\\' || path.back() == '/')) path.pop_back();
  return path.size() == 2 && path[1] == ':';
}

// Empties the folder depth first, then removes it. The search lives in its own block, so its
// handle is closed before RemoveDirectoryA runs on the folder itself.
void RemoveTree(const std::string& path) {
  WIN32_FIND_DATAA data;
  {
    FindHandle find(JoinPath(path, "*"), data);
    if (find.Valid()) {
      do {
        const std::string name = data.cFileName;
        if (name == "." || name == "..") continue;
        const std::string child = JoinPath(path, name);
        // Junctions are removed as links, never followed into.
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
            !(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
          RemoveTree(child);
        } else if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
          if (!RemoveDirectoryA(child.c_str())) ThrowLastError("cannot remove folder " + child);
        } else {
          RemoveFile(child);
        }
      } while (FindNextFileA(find.Get(), &data));
    }
  }
  // Clears a read-only attribute, which would make RemoveDirectoryA fail. Its own result is not
  // checked, because the removal below reports any failure.
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  if (!RemoveDirectoryA(path.c_str())) ThrowLastError("cannot remove folder " + path);
}

// Keeps at least three characters so a root survives: "C:\tmp\\" becomes "C:\tmp", and "C:\" stays
// "C:\".
std::string TrimSeparator(std::string path) {
  while (path.size() > 3 && (path.back() == '\\' || path.back() == '/')) path.pop_back();
  return path;
}

std::string FolderFromApi(UINT(WINAPI* get)(LPSTR, UINT), const char* what) {
  char buffer[MAX_PATH + 1];
  UINT length = get(buffer, sizeof buffer);
  // These calls return the length without the terminator on success, and the needed size when the
  // buffer is too small. A length of at least the buffer's size therefore means nothing usable was
  // written.
  if (length == 0 || length >= sizeof buffer)
    ThrowLastError(std::string("cannot read the ") + what);
  return TrimSeparator(std::string(buffer, length));
}

}  // namespace

std::string ReadWholeFile(const std::string& path) {
  // Sharing write as well as read lets a test read a file that a program under test still holds
  // open for writing.
  FileHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.Valid()) ThrowLastError("cannot open " + path);
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file.Get(), &size)) ThrowLastError("cannot size " + path);
  if (size.QuadPart < 0 || static_cast<std::uint64_t>(size.QuadPart) > kMaxReadBytes) {
    throw DriverError(path + " is too large to read whole");
  }
  std::string bytes(static_cast<std::size_t>(size.QuadPart), '\0');
  std::size_t done = 0;
  while (done < bytes.size()) {
    // Reads at most 16 MiB (1 << 24) per call, since ReadFile takes a DWORD count; a 40 MiB file
    // takes three calls.
    DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 24));
    DWORD read = 0;
    if (!ReadFile(file.Get(), bytes.data() + done, chunk, &read, nullptr)) {
      ThrowLastError("cannot read " + path);
    }
    if (read == 0) break;  // it shrank meanwhile
    done += read;
  }
  // Shrinks the result to what was read when the file got shorter meanwhile. A file that grew is
  // read only up to its size at opening.
  bytes.resize(done);
  return bytes;
}

void WriteWholeFile(const std::string& path, std::string_view bytes) {
  // CREATE_ALWAYS truncates an existing file, and with no sharing the open fails while a program
  // holds the file open. Empty bytes leave an empty file.
  FileHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.Valid()) ThrowLastError("cannot create " + path);
  std::size_t done = 0;
  while (done < bytes.size()) {
    DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 24));
    DWORD written = 0;
    // A write that reports success but zero bytes counts as a failure, so the loop cannot spin for
    // ever.
    if (!WriteFile(file.Get(), bytes.data() + done, chunk, &written, nullptr) || written == 0) {
      ThrowLastError("cannot write " + path);
    }
    done += written;
  }
}

bool SameContents(const std::string& a, const std::string& b) {
  return ReadWholeFile(a) == ReadWholeFile(b);
}

void CopyFileTo(const std::string& from, const std::string& to) {
  if (!CopyFileA(from.c_str(), to.c_str(), FALSE)) {
    ThrowLastError("cannot copy " + from + " to " + to);
  }
}

bool RemoveFile(const std::string& path) {
  DWORD attributes = AttributesOf(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) throw DriverError(path + " is a folder, not a file");
  // DeleteFileA refuses a read-only file, so the attribute is cleared first.
  if (attributes & FILE_ATTRIBUTE_READONLY) {
    SetFileAttributesA(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
  }
  if (!DeleteFileA(path.c_str())) ThrowLastError("cannot delete " + path);
  return true;
}

bool FileExists(const std::string& path) {
  DWORD attributes = AttributesOf(path);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirectoryExists(const std::string& path) {
  DWORD attributes = AttributesOf(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::uint64_t FileSizeOf(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) ||
      (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    throw DriverError("no file " + path);
  }
  return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// Makes parents first by recursing on the text before the last separator: "C:\a\b" creates "C:\a",
// then "C:\a\b". The recursion stops at a drive root or "C:", and a cut at 0, as in "\a", has no
// parent to make.
void MakeDirectories(const std::string& path) {
  if (path.empty()) throw DriverError("cannot create a folder without a name");
  if (DirectoryExists(path)) return;
  const std::size_t cut = path.find_last_of("\\/");
  if (cut != std::string::npos && cut > 0) {
    std::string parent = path.substr(0, cut);
    if (!parent.empty() && !IsDriveRoot(parent) && parent.back() != ':') MakeDirectories(parent);
  }
  if (!CreateDirectoryA(path.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
    ThrowLastError("cannot create folder " + path);
  }
}

bool RemoveDirectoryTree(const std::string& path) {
  // These checks run before anything is touched, so a relative or root path deletes nothing even
  // when it exists.
  if (!IsAbsolute(path))
    throw DriverError("refusing to remove the folder \"" + path + "\": not an absolute path");
  if (IsDriveRoot(path)) throw DriverError("refusing to remove the drive root " + path);
  if (!DirectoryExists(path)) return false;
  RemoveTree(TrimSeparator(path));
  return true;
}

std::vector<std::string> ListDirectory(const std::string& path) {
  if (!DirectoryExists(path)) throw DriverError("no folder " + path);
  std::vector<std::string> names;
  WIN32_FIND_DATAA data;
  FindHandle find(JoinPath(path, "*"), data);
  if (find.Valid()) {
    do {
      const std::string name = data.cFileName;
      if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileA(find.Get(), &data));
  }
  // Sorted by byte value and case-sensitive, so the order does not depend on the order in which
  // the file system returns entries.
  std::sort(names.begin(), names.end());
  return names;
}

std::string SystemDirectory() { return FolderFromApi(GetSystemDirectoryA, "system directory"); }

std::string WindowsDirectory() { return FolderFromApi(GetWindowsDirectoryA, "Windows directory"); }

std::string TempDirectory() {
  char buffer[MAX_PATH + 1];
  // GetTempPathA takes the size before the buffer, unlike the calls above. Its result ends in a
  // separator, which TrimSeparator drops.
  DWORD length = GetTempPathA(sizeof buffer, buffer);
  if (length == 0 || length >= sizeof buffer) ThrowLastError("cannot read the temporary directory");
  return TrimSeparator(std::string(buffer, length));
}

std::string ProgramFolder() {
  char self[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, self, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) ThrowLastError("cannot read the program's path");
  const std::string program(self, length);
  const std::size_t separator = program.find_last_of('\\');
  if (separator == std::string::npos)
    throw DriverError("the program's path has no folder: " + program);
  return program.substr(0, separator);
}

// Strips separators only at the joint: JoinPath("C:\t\", "/x") is "C:\t\x", and an empty folder
// gives "\x".
std::string JoinPath(std::string_view folder, std::string_view name) {
  std::string path(folder);
  while (!path.empty() && (path.back() == '\\' || path.back() == '/')) path.pop_back();
  while (!name.empty() && (name.front() == '\\' || name.front() == '/')) name.remove_prefix(1);
  path += '\\';
  path += name;
  return path;
}

std::string UnixToWindowsPath(std::string_view unixPath) {
  if (unixPath.empty() || unixPath.front() != '/') {
    throw DriverError("\"" + std::string(unixPath) + "\" is not an absolute Unix path");
  }
  std::string path = "Z:";
  for (char c : unixPath) path += c == '/' ? '\\' : c;
  return path;
}

TempFolder::TempFolder(std::string_view prefix) {
  // The counter is shared by every TempFolder of the process, so two made in a row never try the
  // same name. A name left by an earlier process with the same id only costs another attempt, up
  // to 1000.
  static std::atomic<unsigned> counter{0};
  const std::string base = TempDirectory();
  for (int attempt = 0; attempt < 1000; ++attempt) {
    std::string candidate =
        JoinPath(base, std::string(prefix) + "-" + std::to_string(GetCurrentProcessId()) + "-" +
                           std::to_string(counter++));
    if (CreateDirectoryA(candidate.c_str(), nullptr)) {
      path_ = std::move(candidate);
      return;
    }
    // Any failure other than a taken name ends the search at once.
    if (GetLastError() != ERROR_ALREADY_EXISTS) ThrowLastError("cannot create folder " + candidate);
  }
  throw DriverError("cannot find a free temporary folder name under " + base);
}

// The moved-from object keeps an empty path, so its destructor removes nothing.
TempFolder::TempFolder(TempFolder&& other) noexcept : path_(std::exchange(other.path_, {})) {}

TempFolder& TempFolder::operator=(TempFolder&& other) noexcept {
  if (this != &other) {
    // The folder this object held is deleted before it takes the other's.
    Remove();
    path_ = std::exchange(other.path_, {});
  }
  return *this;
}

TempFolder::~TempFolder() { Remove(); }

void TempFolder::Remove() noexcept {
  if (path_.empty()) return;
  try {
    RemoveDirectoryTree(path_);
  } catch (const DriverError&) {
    // A file still held open by a program under test: leave the rest for the next cleanup
    // rather than end the test run from a destructor.
  }
  // Cleared even when removal failed, so a second call does nothing.
  path_.clear();
}

}  // namespace e2e
