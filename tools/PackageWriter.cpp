// Builds package files for tests and the demo.
#include "tools/PackageWriter.h"

#include <fstream>
#include <iterator>
#include <limits>

namespace {

// Returns the text after the last "\" or "/". "pics\a.jpg" gives "a.jpg", and a trailing separator
// gives an empty name.
std::string BaseName(const std::string& fileName) {
  const auto slash = fileName.find_last_of("\\/");
  return slash == std::string::npos ? fileName : fileName.substr(slash + 1);
}

// Works for any container with begin and end, such as the encoded header arrays and the byte
// vectors.
template <typename Array>
void Append(TFileBytes& out, const Array& bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

}  // namespace

// Only these fields are set here; every other field keeps TPackageHeader's own initial values.
TPackageWriter::TPackageWriter() {
  Header.IntervalSeconds = 5;
  Header.Sequential = kSequentialOn;
  Header.EffectFlags[efWipeLeft] = kEffectOn;
  Header.EffectFlags[efWipeRight] = kEffectOn;
  Header.EffectFlags[efWipeUp] = kEffectOn;
  Header.EffectFlags[efWipeDown] = kEffectOn;
}

void TPackageWriter::AddPicture(std::string storedName, TFileBytes data) {
  pictures_.push_back({std::move(storedName), std::move(data)});
}

void TPackageWriter::AddMusic(std::string storedName, TFileBytes data) {
  music_.push_back({std::move(storedName), std::move(data)});
}

void TPackageWriter::AddPictureFile(const std::string& fileName, const std::string& storedName) {
  AddPicture(storedName.empty() ? BaseName(fileName) : storedName, ReadFileBytes(fileName));
}

void TPackageWriter::AddMusicFile(const std::string& fileName, const std::string& storedName) {
  AddMusic(storedName.empty() ? BaseName(fileName) : storedName, ReadFileBytes(fileName));
}

TFileBytes TPackageWriter::Build() const {
  std::vector<const TItem*> items;
  for (const TItem& item : pictures_) items.push_back(&item);
  for (const TItem& item : music_) items.push_back(&item);

  // Data starts right after the directory. For example, with two items of 10 and 20 bytes the
  // first is at dataOffset, the second at dataOffset + 10, and the package ends at dataOffset +
  // 30.
  std::int64_t dataOffset =
      kPackageDirectoryOffset + static_cast<std::int64_t>(items.size()) * kPackageEntrySize;
  std::int64_t end = dataOffset;
  for (const TItem* item : items) end += static_cast<std::int64_t>(item->Data.size());
  // The total is summed in 64 bits, so the check happens before any value is narrowed to 32 bits.
  if (end > std::numeric_limits<std::int32_t>::max()) {
    throw EPackageError("The package would be too large for 32-bit offsets");
  }

  TFileBytes out;
  out.reserve(static_cast<std::size_t>(end));
  Append(out, EncodeHeader(Header));
  TPackageCounts counts;
  counts.PictureCount = static_cast<std::int32_t>(pictures_.size());
  counts.MusicCount = static_cast<std::int32_t>(music_.size());
  Append(out, EncodeCounts(counts));
  for (const TItem* item : items) {
    TPackageEntry entry;
    entry.DataOffset = static_cast<std::int32_t>(dataOffset);
    entry.DataSize = static_cast<std::int32_t>(item->Data.size());
    entry.EntryName = item->StoredName;
    Append(out, EncodeEntry(entry));
    // Each entry's offset is the previous one plus its size, which matches the data appended below
    // in the same order.
    dataOffset += entry.DataSize;
  }
  for (const TItem* item : items) Append(out, item->Data);
  return out;
}

void TPackageWriter::SaveToFile(const std::string& fileName) const {
  WriteFileBytes(fileName, Build());
}

TFileBytes ReadFileBytes(const std::string& fileName) {
  std::ifstream file(fileName, std::ios::binary);
  if (!file) throw EFOpenError(Format("Cannot open file \"%s\"", {fileName}));
  // The whole file is read through stream iterators. Reaching eof is normal; only bad() is
  // reported as a failure.
  TFileBytes bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (file.bad()) throw EFOpenError(Format("Cannot read file \"%s\"", {fileName}));
  return bytes;
}

void WriteFileBytes(const std::string& fileName, const TFileBytes& bytes) {
  std::ofstream file(fileName, std::ios::binary | std::ios::trunc);
  if (!file) throw EFCreateError(Format("Cannot create file \"%s\"", {fileName}));
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  file.close();
  if (!file) throw EFCreateError(Format("Cannot write file \"%s\"", {fileName}));
}

void PatchInt32(TFileBytes& bytes, std::size_t offset, std::int32_t value) {
  const auto v = static_cast<std::uint32_t>(value);
  // at() throws std::out_of_range when offset + 4 passes the end. Byte i holds bits 8i..8i+7, so
  // 0x01020304 becomes 04 03 02 01.
  for (int i = 0; i < 4; ++i) bytes.at(offset + i) = static_cast<std::uint8_t>(v >> (8 * i));
}
