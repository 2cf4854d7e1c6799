// The screen saver's reads of its package and the copies of stored entries to files.
#include "saver/SaverComm.h"

#include <windows.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "framework/Bitmap.h"
#include "framework/FileStream.h"
#include "routines/routines_API.h"

std::int32_t MusicEntryIndex = -1;
std::string MusicTempPath;

namespace {

const char kDecoderResource[] = "PROGRAM1";
const char kDecoderFileName[] = "\\Mpegdll.dll";

// The running program's full file name, however long it is.
std::string ModuleFileName() {
  std::vector<char> buffer(MAX_PATH + 1);
  for (;;) {
    const DWORD length =
        GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return std::string();
    if (length < buffer.size()) return std::string(buffer.data(), length);
    if (buffer.size() > 32768) return std::string(buffer.data(), length);
    buffer.resize(buffer.size() * 2);
  }
}

// Copies entry index, checked against the package, to a file at tempPath created anew.
void CopyEntryToFile(const std::string& path, std::int32_t index, const std::string& tempPath) {
  TFileStream package(path, fmOpenRead | fmShareDenyNone);
  TPackageReader reader(package);
  const TPackageEntry entry = reader.ReadEntry(index);
  TFileStream target(tempPath, fmCreate);
  reader.CopyEntryData(entry, target);
}

// Writes bytes as the whole of the file at path, made when missing. An existing file is written
// over in place and cut to their length: making it anew gives up all its blocks only to take
// them again, which costs several times the writing itself.
void WriteWholeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::unique_ptr<TFileStream> file;
  try {
    file = std::make_unique<TFileStream>(path, fmOpenWrite | fmShareExclusive);
  } catch (const EFOpenError&) {
    file = std::make_unique<TFileStream>(path, fmCreate);
  }
  if (!bytes.empty()) file->WriteBuffer(bytes.data(), static_cast<std::int32_t>(bytes.size()));
  file->SetSize(static_cast<std::int64_t>(bytes.size()));
}

}  // namespace

std::string PackagePath() { return GetSystemDir() + "\\" + PackageFileNameFor(ModuleFileName()); }

void ReadPackageHeader(TPackageHeader& header, const std::string& path) {
  TFileStream package(path, fmOpenRead | fmShareDenyNone);
  header = TPackageReader(package).ReadHeader();
}

std::int32_t GetPictureCount(const std::string& path) {
  TFileStream package(path, fmOpenRead | fmShareDenyNone);
  return TPackageReader(package).ReadCounts().PictureCount;
}

std::int32_t GetMusicCount(const std::string& path) {
  TFileStream package(path, fmOpenRead | fmShareDenyNone);
  return TPackageReader(package).ReadCounts().MusicCount;
}

std::int32_t GetSoundOff(const std::string& path) {
  TFileStream package(path, fmOpenRead | fmShareDenyNone);
  return TPackageReader(package).ReadHeader().SoundOff;
}

std::string GetMusicTempPath(const std::string& path) {
  TFileStream package(path, fmOpenRead | fmShareDenyNone);
  TPackageReader reader(package);
  const TPackageCounts counts = reader.ReadCounts();
  if (counts.MusicCount == 0) throw EPackageError("The package holds no music");
  // ReadCounts has checked that the directory, and so this index, fits in 32 bits.
  const std::int32_t index = counts.PictureCount + counts.MusicCount - 1;
  const TPackageEntry entry = reader.ReadEntry(index);
  std::string result = EntryTempPath(GetSystemDir(), entry.EntryName, true);
  MusicEntryIndex = index;
  return result;
}

void ExtractMusicFile(const std::string& path) {
  CopyEntryToFile(path, MusicEntryIndex, MusicTempPath);
}

std::string ExtractPictureFile(const std::string& path, std::int32_t index) {
  return ExtractPicture(path, index).Path;
}

TExtractedPicture ExtractPicture(const std::string& path, std::int32_t index,
                                 std::vector<std::uint8_t> buffer) {
  TFileStream package(path, fmOpenRead | fmShareDenyNone);
  TPackageReader reader(package);
  const TPackageCounts counts = reader.ReadCounts();
  if (index < 0 || index >= counts.PictureCount) {
    throw EPackageError(Format("Picture %d does not exist: the package holds %d pictures",
                               {index, counts.PictureCount}));
  }
  const TPackageEntry entry = reader.ReadEntry(index);
  TExtractedPicture picture;
  picture.Path = EntryTempPath(GetSystemDir(), entry.EntryName, false);
  if (entry.DataSize > kMaxPictureFileSize) {
    TFileStream target(picture.Path, fmCreate);
    reader.CopyEntryData(entry, target);
    return picture;
  }
  // Read whole before the file is touched, and written in one go.
  std::vector<std::uint8_t> bytes = reader.ReadEntryData(entry, std::move(buffer));
  WriteWholeFile(picture.Path, bytes);
  picture.Bytes = std::move(bytes);
  return picture;
}

void ExtractDecoderLibrary() {
  TResourceStream resource(GetModuleHandleA(nullptr), kDecoderResource, RT_RCDATA);
  resource.SaveToFile(GetSystemDir() + kDecoderFileName);
}

bool DecoderLibraryIsCurrent() {
  TResourceStream resource(GetModuleHandleA(nullptr), kDecoderResource, RT_RCDATA);
  const std::string path = GetSystemDir() + kDecoderFileName;
  if (!FileExists(path)) return false;
  try {
    TFileStream file(path, fmOpenRead | fmShareDenyWrite);
    if (file.Size() != resource.Size()) return false;
    std::vector<char> ours(65536), theirs(65536);
    for (;;) {
      const std::int32_t count = resource.Read(ours.data(), static_cast<std::int32_t>(ours.size()));
      if (count == 0) return true;
      file.ReadBuffer(theirs.data(), count);
      if (!std::equal(ours.begin(), ours.begin() + count, theirs.begin())) return false;
    }
  } catch (const EStreamError&) {
    return false;
  }
}

void WritePackageHeader(const TPackageHeader& header, const std::string& path) {
  TFileStream package(path, fmOpenReadWrite | fmShareDenyNone);
  RewritePackageHeader(package, header);
}
