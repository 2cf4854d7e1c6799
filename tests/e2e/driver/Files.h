// Files a test reads, writes and compares, the system's folders, and Unix build paths as Wine sees
// them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace e2e {

// The whole contents of the file at `path`; raises DriverError if it cannot be read.
std::string ReadWholeFile(const std::string& path);

// Creates or replaces the file at `path` with `bytes`; raises DriverError on failure.
void WriteWholeFile(const std::string& path, std::string_view bytes);

// Whether the files at `a` and `b` hold the same bytes; raises DriverError if one cannot be read.
bool SameContents(const std::string& a, const std::string& b);

// Copies `from` to `to`, replacing `to`; raises DriverError on failure.
void CopyFileTo(const std::string& from, const std::string& to);

// Deletes the file at `path` (read-only or not). Returns false if there was none; raises
// DriverError if it exists and cannot be deleted.
bool RemoveFile(const std::string& path);

// Whether `path` names an existing file (not a folder), or an existing folder.
bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);

// The size of the file at `path` in bytes; raises DriverError if it does not exist.
std::uint64_t FileSizeOf(const std::string& path);

// Creates the folder `path` and any missing parents; raises DriverError on failure.
void MakeDirectories(const std::string& path);

// Deletes the folder `path` with everything in it. Returns false if there was none. Refuses
// (DriverError) an empty or relative path and a drive's root; raises DriverError when something
// in it cannot be deleted.
bool RemoveDirectoryTree(const std::string& path);

// The names (no paths) of the entries of folder `path`, "." and ".." left out, sorted.
std::vector<std::string> ListDirectory(const std::string& path);

// The system directory, the Windows directory and the temporary directory, from the API, without
// a trailing "\".
std::string SystemDirectory();
std::string WindowsDirectory();
std::string TempDirectory();

// The folder of the running test program, without a trailing "\". What a case keeps past its
// own process goes here: each test program's temporary directory goes with it.
std::string ProgramFolder();

// `folder` + "\" + `name`, with exactly one "\" between them.
std::string JoinPath(std::string_view folder, std::string_view name);

// The Windows path under which Wine shows the absolute Unix path `unixPath`: "Z:" followed by
// the path with "/" turned into "\" ("/tmp/b/x.exe" is "Z:\tmp\b\x.exe"). Raises DriverError
// for a path that is empty or not absolute.
std::string UnixToWindowsPath(std::string_view unixPath);

// A new, empty folder under the temporary directory with a unique name, deleted with everything
// in it when the object goes away. Move-only.
class TempFolder {
 public:
  // Creates the folder, named "<prefix>-<process id>-<n>"; raises DriverError on failure.
  explicit TempFolder(std::string_view prefix = "e2e");
  TempFolder(TempFolder&& other) noexcept;
  TempFolder& operator=(TempFolder&& other) noexcept;
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder();

  // The folder's full path, without a trailing "\".
  const std::string& Path() const noexcept { return path_; }
  // The path of `name` inside the folder.
  std::string File(std::string_view name) const { return JoinPath(path_, name); }

 private:
  void Remove() noexcept;
  std::string path_;
};

}  // namespace e2e
