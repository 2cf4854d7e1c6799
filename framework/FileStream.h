// Streams over Windows files and over a module's resources.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "Stream.h"
#include "framework/Exception.h"

// Open modes and share modes, combined with "|" as in the classic library.
enum : std::uint16_t {
  fmOpenRead = 0x0000,
  fmOpenWrite = 0x0001,
  fmOpenReadWrite = 0x0002,
  fmShareCompat = 0x0000,
  fmShareExclusive = 0x0010,
  fmShareDenyWrite = 0x0020,
  fmShareDenyRead = 0x0030,
  fmShareDenyNone = 0x0040,
  fmCreate = 0xFFFF,  // create anew (an existing file is truncated), exclusive
  // Create only where no file has the name (EFCreateError otherwise), exclusive; the handle may
  // also rename or delete the file.
  fmCreateNew = 0xFFFE,
};

// A stream over a file handle it owns.
class THandleStream : public TStream {
 public:
  explicit THandleStream(HANDLE handle) : handle_(handle) {}
  ~THandleStream() override;
  THandleStream(const THandleStream&) = delete;
  THandleStream& operator=(const THandleStream&) = delete;

  std::int32_t Read(void* buffer, std::int32_t count) override;
  std::int32_t Write(const void* buffer, std::int32_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  void SetSize(std::int64_t size) override;
  HANDLE Handle() const { return handle_; }

 protected:
  HANDLE handle_;
};

// Opens or creates a file; raises EFOpenError or EFCreateError with the path and
// the system's reason.
class TFileStream : public THandleStream {
 public:
  TFileStream(const std::string& fileName, std::uint16_t mode);
  const std::string& FileName() const { return fileName_; }

 private:
  std::string fileName_;
};

// Read-only stream over a resource of a module (RT_RCDATA and others), loaded
// by name; raises EResNotFound when the module has no such resource.
class TResourceStream : public TStream {
 public:
  TResourceStream(HINSTANCE module, const std::string& name, LPCSTR type);

  std::int32_t Read(void* buffer, std::int32_t count) override;
  std::int32_t Write(const void* buffer, std::int32_t count) override;  // raises EWriteError
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  std::int64_t Size() override { return size_; }

  // Writes the resource's bytes to a new file (EFCreateError on failure).
  void SaveToFile(const std::string& fileName);

 private:
  const std::uint8_t* data_ = nullptr;
  std::int64_t size_ = 0;
  std::int64_t position_ = 0;
};

// True when a file (not a folder) of that name exists.
bool FileExists(const std::string& fileName);
// True when a folder of that name exists.
bool DirectoryExists(const std::string& directory);
// A folder that could not be made.
DECLARE_EXCEPTION(EInOutError, Exception);
// Creates a folder with every missing parent; nothing when it exists. Raises EInOutError
// "Cannot create the folder %s. <reason>" naming the first folder that could not be made (a
// drive that does not exist, no right to write), or "Cannot create a folder without a name"
// for an empty path.
void ForceDirectories(const std::string& directory);
// The part of a path after its last "\", "/" or ":" (the file name), and the part before it
// (the folder, without a trailing "\" unless it is a drive's root such as "C:\").
std::string ExtractFileName(const std::string& path);
std::string ExtractFileDir(const std::string& path);
