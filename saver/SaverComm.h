// Where the package lies and the screen saver's reads of it: settings, counts, and the copies
// of stored pictures, music and the decoder library to files in the system directory.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "saver/PackageFile.h"

// Index of the music entry that is played, set by GetMusicTempPath (-1 before).
extern std::int32_t MusicEntryIndex;
// Path of the temporary music file; the caller stores GetMusicTempPath's result here before
// it calls ExtractMusicFile.
extern std::string MusicTempPath;

// System directory + "\" + the running program's file name up to its first "." + ".vpk".
std::string PackagePath();

// Every reader below opens the package for reading while others may read and write it, and
// closes it on every path. A package that cannot be opened raises EFOpenError; one that ends
// before what is read, has a negative count or an entry outside the file raises EPackageError.

// The 1096-byte settings header.
void ReadPackageHeader(TPackageHeader& header, const std::string& path);
std::int32_t GetPictureCount(const std::string& path);
std::int32_t GetMusicCount(const std::string& path);
std::int32_t GetSoundOff(const std::string& path);

// The temporary music file's path for the last music entry: system directory + "\vpkcurrf" +
// the entry name's extension without blanks. Sets MusicEntryIndex. Raises EPackageError when
// the package holds no music or the extension cannot name a file.
std::string GetMusicTempPath(const std::string& path);
// Copies entry MusicEntryIndex to MusicTempPath, created anew (an empty entry gives an empty
// file). The entry is checked before the file is touched; EFCreateError when it cannot be made.
void ExtractMusicFile(const std::string& path);
// Copies picture entry index (0 to PictureCount - 1) to system directory + "\vpkcurrf" + the
// entry name's extension as stored (an existing file is written over and cut to the entry's
// length); returns that path. Raises like
// ExtractMusicFile, and EPackageError for an index that is not a picture.
std::string ExtractPictureFile(const std::string& path, std::int32_t index);
// Copies picture entry index as ExtractPictureFile does and keeps the bytes written, so that
// the picture is drawn from them and not read back from the file. A picture larger than a
// picture file may be (kMaxPictureFileSize) is copied to its file all the same but not kept:
// Bytes has no value then. The bytes are read into buffer: a thread drawing picture after
// picture hands back the memory of the last one, since fresh memory for every picture costs
// more than reading it.
struct TExtractedPicture {
  std::string Path;
  std::optional<std::vector<std::uint8_t>> Bytes;
};
TExtractedPicture ExtractPicture(const std::string& path, std::int32_t index,
                                 std::vector<std::uint8_t> buffer = {});

// Saves the program's own RCDATA resource "PROGRAM1" as system directory + "\Mpegdll.dll",
// replacing any file of that name. EResNotFound without the resource, EFCreateError when the
// file cannot be made.
void ExtractDecoderLibrary();
// True when system directory + "\Mpegdll.dll" holds exactly the bytes of the resource
// "PROGRAM1"; false when it is missing, differs or cannot be read. EResNotFound without the
// resource.
bool DecoderLibraryIsCurrent();

// Writes header over the first 1096 bytes of the existing package at path, sharing it with
// readers and writers; nothing else of the file changes. EFOpenError when it cannot be opened,
// EPackageError when the file is shorter than a header.
void WritePackageHeader(const TPackageHeader& header, const std::string& path);
