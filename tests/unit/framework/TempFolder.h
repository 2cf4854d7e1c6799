// A fresh folder under the system's temporary folder for one test, removed with
// everything in it when the test ends.
#pragma once

#include <windows.h>

#include <string>

// Creates a folder under the system temporary path, named from the process id and a per-process
// counter, and hands out paths inside it. The destructor deletes everything in it, depth first,
// and then the folder itself. Copying is disabled, so only one object ever removes a given folder.
class TempFolder {
 public:
  TempFolder() {
    // Shared by all instances: the counter keeps names apart within one process, and the process
    // id keeps concurrent runs apart.
    static int counter = 0;
    char base[MAX_PATH + 1] = {};
    // The returned path ends in a backslash, so the name is appended directly.
    GetTempPathA(sizeof base, base);
    path_ = std::string(base) + "kestrel-test-" + std::to_string(GetCurrentProcessId()) + "-" +
            std::to_string(++counter);
    CreateDirectoryA(path_.c_str(), nullptr);
  }
  ~TempFolder() { Remove(path_); }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "\\" + name; }

 private:
  static void Remove(const std::string& folder) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        std::string name = found.cFileName;
        if (name == "." || name == "..") continue;
        std::string full = folder + "\\" + name;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
          Remove(full);
        } else {
          // A read-only file cannot be deleted, so its attributes are cleared first.
          SetFileAttributesA(full.c_str(), FILE_ATTRIBUTE_NORMAL);
          DeleteFileA(full.c_str());
        }
      } while (FindNextFileA(search, &found));
      FindClose(search);
    }
    // This only succeeds on an empty folder, hence the contents go first.
    RemoveDirectoryA(folder.c_str());
  }

  std::string path_;
};
