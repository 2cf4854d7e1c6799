// Thin wrappers over Windows calls that raise EAPIRoutines instead of returning error codes.
// Stateless: every routine may run on any thread.
#pragma once

#include <cstdint>
#include <string>

enum TWindowsPlatform : std::uint8_t {
  wpWin32s = 0,   // Win32s on 16-bit Windows
  wpWin95 = 1,    // Windows 95 family
  wpWinNT = 2,    // Windows NT, any version but 3.5x
  wpWinNT35 = 3,  // Windows NT 3.5x
  wpUnknown = 4,  // any other platform identifier
};

// The short (8.3) form of path. Paths of any length are handled; when the system gives no
// short form (the path does not exist, or is too long for the ANSI call) the path itself is
// returned. Raises nothing.
std::string GetShortPath(const std::string& path);

// The platform of the running Windows. Raises EAPIRoutines when GetVersionExA fails.
TWindowsPlatform GetWindowsPlatform();
// The decision behind GetWindowsPlatform, from GetVersionExA's platform identifier and version:
// NT whose version text "major.minor" contains "3.5" is wpWinNT35.
TWindowsPlatform WindowsPlatformOf(std::uint32_t platformId, std::uint32_t majorVersion,
                                   std::uint32_t minorVersion);

// Full path of a new, unique file name in the temporary folder (prefix "bat"). With keepFile
// the new empty file stays; otherwise it is deleted and only the name is returned. Raises
// EAPIRoutines (kTempFileFailed) when no name could be made.
inline constexpr char kTempFileFailed[] = "Cannot create a temporary file";
std::string GetTempFile(bool keepFile);

// Full path of a new empty file in the temporary folder: a temporary name with its extension
// changed to extension (".1", ".bat"), made only where no file of that name exists. The system
// hands a number out again once its ".tmp" is gone, while a file of another extension under
// that number may still wait for a later start or the restart; such a file is never written
// over. Raises EAPIRoutines (kTempFileFailed) when no such file could be made.
std::string CreateNewTempFile(const std::string& extension);

// The Windows system directory and the Windows directory, as the system gives them (normally
// without a trailing "\"). Raise EAPIRoutines when the call fails or the directory does not
// fit the 261-character buffer.
std::string GetSystemDir();
std::string GetWindowsDir();
