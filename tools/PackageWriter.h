// Builds package files for tests and the demo: settings, author texts, pictures and music in,
// the bytes of a package out, laid out as the screen saver reads them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "saver/PackageFile.h"

using TFileBytes = std::vector<std::uint8_t>;

class TPackageWriter {
 public:
  // Starts from the default settings: 5 seconds, in stored order, fit to screen, sound on,
  // black background and the four wipes on.
  TPackageWriter();

  TPackageHeader Header;

  void AddPicture(std::string storedName, TFileBytes data);
  void AddMusic(std::string storedName, TFileBytes data);
  // Reads the file; stored under its file name (after its folder) unless a name is given.
  // Raises EFOpenError when it cannot be read.
  void AddPictureFile(const std::string& fileName, const std::string& storedName = "");
  void AddMusicFile(const std::string& fileName, const std::string& storedName = "");

  // Header, counts, the directory (pictures, then music) and the data of every entry in the
  // same order. Raises EPackageError for a name longer than its field or a package beyond the
  // reach of 32-bit offsets.
  TFileBytes Build() const;
  // Raises EFCreateError when the file cannot be written.
  void SaveToFile(const std::string& fileName) const;

 private:
  struct TItem {
    std::string StoredName;
    TFileBytes Data;
  };
  std::vector<TItem> pictures_;
  std::vector<TItem> music_;
};

// Whole-file helpers over the C++ library, so the writer works on every build.
TFileBytes ReadFileBytes(const std::string& fileName);                      // EFOpenError
void WriteFileBytes(const std::string& fileName, const TFileBytes& bytes);  // EFCreateError

// Stores a little-endian 32-bit value at offset, for tests that damage a package on purpose.
void PatchInt32(TFileBytes& bytes, std::size_t offset, std::int32_t value);
