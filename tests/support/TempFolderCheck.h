// A test program's own temporary folder, and what a case leaves in it. Test programs run side
// by side and share the system's temporary folder, where what one case leaves could not be told
// from what another makes meanwhile; each program is given a new folder of its own under it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace e2e {

// Makes a new folder under the system's temporary folder, named after this process, and makes
// it the temporary folder of this process and of the programs it starts (TMP and TEMP).
// Returns its path without a trailing "\", or "" when it could not be made (the program then
// keeps the system's folder).
std::string UseATempFolderOfOurOwn();

// Deletes the folders under base of test programs that ended before they could delete their
// own (a crash, a time-out, a copy of a test program that a case ends by ExitProcess): what they
// hold would stay there for good. The folders of test programs that still run stay.
void RemoveFoldersOfEndedTestPrograms(const std::string& base);

// One entry of a folder: its name, and for a file its size.
struct FolderEntry {
  std::string name;
  bool isFolder = false;
  std::uint64_t size = 0;
  bool operator<(const FolderEntry& other) const { return name < other.name; }
};

// The entries of folder ("." and ".." left out), sorted by name; none when it cannot be read.
std::vector<FolderEntry> EntriesOf(const std::string& folder);

// Deletes path, a file (read-only or not) or a folder with everything in it. Returns whether
// nothing of it is left.
bool RemoveWhole(const std::string& path);

}  // namespace e2e
