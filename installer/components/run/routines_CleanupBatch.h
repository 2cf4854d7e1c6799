// The clean-up batch of a setup program that its loading program unpacked into a temporary
// folder (started with -c): the text that erases the program, removes that folder and erases
// the batch itself once setup has ended. Pure, so every rule is tested natively.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "routines/routines_API.h"

// What the batch is written from. Paths are full long forms (as GetFullPathNameA and then
// GetLongPathNameA give them), so that one folder is spelled one way.
struct TCleanupBatchInput {
  std::string programPath;  // the running setup program
  std::string batchPath;    // the batch file itself (a new temporary file, ".bat")
  std::string sourceDir;    // the source folder (-s); may be empty
  std::string windowsDir;
  std::string systemDir;
  std::vector<std::string> installedFileFolders;  // every folder that holds an installed file
  TWindowsPlatform platform = wpUnknown;
};

// The batch, one command a line, each line ended by CR LF, every path in double quotes (a "%"
// doubled, since a batch expands it):
//   ERASE "<program>"
//   RMDIR /S /Q "<program's folder>"   (DELTREE /Y on the Windows 95 family)
//   ERASE "<batch with extension .PIF>"
//   ERASE "<batch>"
// The folder line is written only on the NT and Windows 95 families, and only for a full path
// that is no drive's or share's root and neither is nor lies above the source folder, the
// Windows or system folder, a folder holding an installed file, or the batch's own folder
// (compared without trailing "\", ASCII letters without regard to case, and any two characters
// beyond ASCII as alike, so that a folder stays whenever it might be a protected one). A folder
// that cannot be compared for sure (not a full path, or holding "." or ".." or an empty part)
// gets no line, and neither does any folder while a protected one cannot be compared. A path
// that no Windows path can be (empty, a control character or one of " * ? < > |) gets no line.
std::string CleanupBatchText(const TCleanupBatchInput& input);

// The command that starts the batch (for WinExec): its path in double quotes.
std::string CleanupBatchCommand(std::string_view batchPath);
