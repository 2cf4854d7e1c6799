// A test program's own temporary folder, and what a case leaves in it. Test programs run side
// by side and share the system's temporary folder, where what one case leaves could not be told
// from what another makes meanwhile; each program is given a new folder of its own under it.
#pragma once

#include <string>

namespace e2e {

// Makes a new folder under the system's temporary folder, named after this process, and makes
// it the temporary folder of this process and of the programs it starts (TMP and TEMP).
// Returns its path without a trailing "\", or "" when it could not be made (the program then
// keeps the system's folder).
std::string UseATempFolderOfOurOwn();

// Deletes the folders under base of test programs that ended before they could delete their
// own (a crash, a time-out, a copy of a test program that a case ends by ExitProcess): what they
// hold would stay there for good. The folders of test programs that still run stay. Raises
// DriverError when base cannot be listed.
void RemoveFoldersOfEndedTestPrograms(const std::string& base);

// Deletes path, a file (read-only or not) or a folder with everything in it. Returns whether
// nothing of it is left.
bool RemoveWhole(const std::string& path);

}  // namespace e2e
