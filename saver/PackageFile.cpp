// The package file's layout, read and written field by field with every value checked.
#include "saver/PackageFile.h"

#include "framework/ByteFields.h"
#include "routines/routines_Strings.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace {

using byte_fields::Get32;
using byte_fields::GetField;
using byte_fields::Put32;
using byte_fields::PutField;

// A stored name as it may appear in a message: control characters shown as "?".
std::string Printable(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    const auto u = static_cast<unsigned char>(c);
    // Bytes below 0x20 and DEL become "?", so "a\tb" is shown as "a?b"; bytes of 0x80 and above
    // are kept.
    if (u < 0x20 || u == 0x7F) c = '?';
  }
  return result;
}

// CopyEntryData moves entry data through a buffer of at most this many bytes.
constexpr std::int32_t kCopyBlockSize = 65536;

}  // namespace

TPackageHeader DecodeHeader(const THeaderBytes& bytes) {
  const std::uint8_t* b = bytes.data();
  TPackageHeader header;
  // LeadingBlock and Padding are kept as raw bytes, so EncodeHeader writes back exactly what was
  // read.
  GetField(b, kLeadingBlockOffset, header.LeadingBlock);
  header.ImageSize = Get32(b, kImageSizeOffset);
  header.IntervalSeconds = Get32(b, kIntervalSecondsOffset);
  header.Sequential = Get32(b, kSequentialOffset);
  header.BackgroundColor = Get32(b, kBackgroundColorOffset);
  header.SoundOff = Get32(b, kSoundOffOffset);
  for (std::int32_t i = 0; i < kEffectFlagCount; ++i) {
    header.EffectFlags[i] = Get32(b, kEffectFlagsOffset + 4 * i);
  }
  GetField(b, kAuthorUrlOffset, header.AuthorUrl.Bytes);
  GetField(b, kAuthorCompanyOffset, header.AuthorCompany.Bytes);
  GetField(b, kAuthorCopyrightOffset, header.AuthorCopyright.Bytes);
  GetField(b, kPaddingOffset, header.Padding);
  return header;
}

THeaderBytes EncodeHeader(const TPackageHeader& header) {
  // The bytes start zeroed, so any gap between fields is written as zero.
  THeaderBytes bytes{};
  std::uint8_t* b = bytes.data();
  PutField(b, kLeadingBlockOffset, header.LeadingBlock);
  Put32(b, kImageSizeOffset, header.ImageSize);
  Put32(b, kIntervalSecondsOffset, header.IntervalSeconds);
  Put32(b, kSequentialOffset, header.Sequential);
  Put32(b, kBackgroundColorOffset, header.BackgroundColor);
  Put32(b, kSoundOffOffset, header.SoundOff);
  for (std::int32_t i = 0; i < kEffectFlagCount; ++i) {
    Put32(b, kEffectFlagsOffset + 4 * i, header.EffectFlags[i]);
  }
  PutField(b, kAuthorUrlOffset, header.AuthorUrl.Bytes);
  PutField(b, kAuthorCompanyOffset, header.AuthorCompany.Bytes);
  PutField(b, kAuthorCopyrightOffset, header.AuthorCopyright.Bytes);
  PutField(b, kPaddingOffset, header.Padding);
  return bytes;
}

TPackageCounts DecodeCounts(const TCountsBytes& bytes) {
  TPackageCounts counts;
  counts.PictureCount = Get32(bytes.data(), kPictureCountOffset);
  counts.Reserved = Get32(bytes.data(), kCountsReservedOffset);
  counts.MusicCount = Get32(bytes.data(), kMusicCountOffset);
  return counts;
}

TCountsBytes EncodeCounts(const TPackageCounts& counts) {
  TCountsBytes bytes{};
  Put32(bytes.data(), kPictureCountOffset, counts.PictureCount);
  Put32(bytes.data(), kCountsReservedOffset, counts.Reserved);
  Put32(bytes.data(), kMusicCountOffset, counts.MusicCount);
  return bytes;
}

TPackageEntry DecodeEntry(const TEntryBytes& bytes) {
  TPackageEntry entry;
  entry.Reserved = Get32(bytes.data(), kEntryReservedOffset);
  entry.DataOffset = Get32(bytes.data(), kEntryDataOffsetOffset);
  entry.DataSize = Get32(bytes.data(), kEntryDataSizeOffset);
  // The name is stored as a length byte followed by its characters. A length byte above
  // kEntryNameMax reads only kEntryNameMax characters, so a corrupt byte cannot read past the
  // field.
  const std::size_t length = std::min<std::size_t>(bytes[kEntryNameOffset], kEntryNameMax);
  entry.EntryName.assign(reinterpret_cast<const char*>(bytes.data() + kEntryNameOffset + 1),
                         length);
  return entry;
}

TEntryBytes EncodeEntry(const TPackageEntry& entry) {
  // An overlong name is refused rather than cut short, so a stored name never differs from the one
  // given.
  if (entry.EntryName.size() > static_cast<std::size_t>(kEntryNameMax)) {
    throw EPackageError(Format("The stored name \"%s\" is longer than %d characters",
                               {Printable(entry.EntryName), kEntryNameMax}));
  }
  TEntryBytes bytes{};
  Put32(bytes.data(), kEntryReservedOffset, entry.Reserved);
  Put32(bytes.data(), kEntryDataOffsetOffset, entry.DataOffset);
  Put32(bytes.data(), kEntryDataSizeOffset, entry.DataSize);
  // The length byte comes first and the characters follow; bytes after the name stay zero from the
  // zeroed array.
  bytes[kEntryNameOffset] = static_cast<std::uint8_t>(entry.EntryName.size());
  std::memcpy(bytes.data() + kEntryNameOffset + 1, entry.EntryName.data(), entry.EntryName.size());
  return bytes;
}

// The size is taken once here, and every check below compares against that value.
TPackageReader::TPackageReader(TStream& stream) : stream_(stream), size_(stream.Size()) {}

void TPackageReader::Require(std::int64_t end, const char* what) {
  if (size_ < end) {
    throw EPackageError(
        Format("The package file is too short for %s: it has %d bytes, %d are needed",
               {what, size_, end}));
  }
}

TPackageHeader TPackageReader::ReadHeader() {
  // Each read first checks that the file reaches the field, so a short file gives a message
  // instead of a failed read.
  Require(kPackageHeaderOffset + kPackageHeaderSize, "its settings header");
  THeaderBytes bytes;
  stream_.Seek(kPackageHeaderOffset, TSeekOrigin::soBeginning);
  stream_.ReadBuffer(bytes.data(), kPackageHeaderSize);
  return DecodeHeader(bytes);
}

TPackageCounts TPackageReader::ReadCounts() {
  Require(kPackageCountsOffset + kPackageCountsSize, "its counts");
  TCountsBytes bytes;
  stream_.Seek(kPackageCountsOffset, TSeekOrigin::soBeginning);
  stream_.ReadBuffer(bytes.data(), kPackageCountsSize);
  const TPackageCounts counts = DecodeCounts(bytes);
  if (counts.PictureCount < 0) {
    throw EPackageError(
        Format("The package's picture count is negative (%d)", {counts.PictureCount}));
  }
  if (counts.MusicCount < 0) {
    throw EPackageError(Format("The package's music count is negative (%d)", {counts.MusicCount}));
  }
  // The sum is taken in 64 bits: two counts of 2147483647 would overflow a 32-bit sum.
  const std::int64_t entries = static_cast<std::int64_t>(counts.PictureCount) + counts.MusicCount;
  const std::int64_t directoryEnd = kPackageDirectoryOffset + entries * kPackageEntrySize;
  if (entries > std::numeric_limits<std::int32_t>::max() || directoryEnd > size_) {
    throw EPackageError(
        Format("The package's directory of %d entries ends beyond the end of the file (%d bytes)",
               {entries, size_}));
  }
  return counts;
}

TPackageEntry TPackageReader::ReadEntry(std::int32_t index) {
  // The counts are read and checked again on every call, so the index is always tested against the
  // current directory.
  const TPackageCounts counts = ReadCounts();
  const std::int64_t entries = static_cast<std::int64_t>(counts.PictureCount) + counts.MusicCount;
  if (index < 0 || index >= entries) {
    throw EPackageError(Format("Package entry %d does not exist: the directory holds %d entries",
                               {index, entries}));
  }
  TEntryBytes bytes;
  // The offset is computed in 64 bits so a large index cannot overflow.
  stream_.Seek(kPackageDirectoryOffset + static_cast<std::int64_t>(index) * kPackageEntrySize,
               TSeekOrigin::soBeginning);
  stream_.ReadBuffer(bytes.data(), kPackageEntrySize);
  TPackageEntry entry = DecodeEntry(bytes);
  // The sum is taken in 64 bits. An offset of 100 and a size of 50 in a 120-byte file end at 150
  // and are refused.
  if (entry.DataOffset < 0 || entry.DataSize < 0 ||
      static_cast<std::int64_t>(entry.DataOffset) + entry.DataSize > size_) {
    throw EPackageError(Format(
        "The data of package entry %d (%d bytes at offset %d) lies outside the file (%d bytes)",
        {index, entry.DataSize, entry.DataOffset, size_}));
  }
  return entry;
}

// This applies the same bounds test as ReadEntry to entries from any source, naming the entry in
// the message.
void TPackageReader::RequireEntryData(const TPackageEntry& entry) {
  if (entry.DataOffset < 0 || entry.DataSize < 0 ||
      static_cast<std::int64_t>(entry.DataOffset) + entry.DataSize > size_) {
    throw EPackageError(
        Format("The data of \"%s\" (%d bytes at offset %d) lies outside the file (%d bytes)",
               {Printable(entry.EntryName), entry.DataSize, entry.DataOffset, size_}));
  }
}

std::vector<std::uint8_t> TPackageReader::ReadEntryData(const TPackageEntry& entry,
                                                        std::vector<std::uint8_t> buffer) {
  RequireEntryData(entry);
  buffer.resize(static_cast<std::size_t>(entry.DataSize));
  if (entry.DataSize == 0) return buffer;
  stream_.Seek(entry.DataOffset, TSeekOrigin::soBeginning);
  stream_.ReadBuffer(buffer.data(), entry.DataSize);
  return buffer;
}

void TPackageReader::CopyEntryData(const TPackageEntry& entry, TStream& target) {
  RequireEntryData(entry);
  if (entry.DataSize == 0) return;
  stream_.Seek(entry.DataOffset, TSeekOrigin::soBeginning);
  // The buffer is sized min(DataSize, 64 KiB). A 150000-byte entry is copied as 65536, 65536 and
  // 18928 bytes.
  std::vector<std::uint8_t> block(std::min(entry.DataSize, kCopyBlockSize));
  for (std::int32_t left = entry.DataSize; left > 0;) {
    const std::int32_t count = std::min(left, kCopyBlockSize);
    stream_.ReadBuffer(block.data(), count);
    target.WriteBuffer(block.data(), count);
    left -= count;
  }
}

void RewritePackageHeader(TStream& stream, const TPackageHeader& header) {
  const std::int64_t size = stream.Size();
  // A file too short for the header is refused, so the rewrite never extends the file.
  if (size < kPackageHeaderOffset + kPackageHeaderSize) {
    throw EPackageError(Format(
        "The package file is too short for its settings header: it has %d bytes, %d are needed",
        {size, kPackageHeaderOffset + kPackageHeaderSize}));
  }
  const THeaderBytes bytes = EncodeHeader(header);
  stream.Seek(kPackageHeaderOffset, TSeekOrigin::soBeginning);
  stream.WriteBuffer(bytes.data(), kPackageHeaderSize);
}

std::string EntryExtension(std::string_view entryName) {
  // The extension runs from the last dot and keeps the dot: "a.b.mp3" gives ".mp3", and a name
  // with no dot gives "".
  const auto dot = entryName.rfind('.');
  if (dot == std::string_view::npos) return std::string();
  return std::string(entryName.substr(dot));
}

bool HasExtension(std::string_view name, std::string_view extension) {
  return SameFoldedText(EntryExtension(name), extension);
}

bool IsSafeTempExtension(std::string_view extension) {
  // An empty extension is accepted, giving a temporary path with the bare stem.
  if (extension.empty()) return true;
  // The length limit counts the leading dot.
  if (extension.front() != '.' || extension.size() > kTempExtensionMax) return false;
  for (char c : extension.substr(1)) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) return false;
    // Separators, drive colons, wildcards, quotes and a second dot are refused, so the extension
    // stays part of a single file name inside systemDir.
    if (std::string_view("\\/:*?\"<>|.").find(c) != std::string_view::npos) return false;
  }
  return true;
}

std::string EntryTempPath(const std::string& systemDir, std::string_view entryName, bool trim) {
  std::string extension = EntryExtension(entryName);
  // Trimming happens before the check, so with trim a trailing-space extension is tested and used
  // in its trimmed form.
  if (trim) extension = std::string(Trimmed(extension));
  if (!IsSafeTempExtension(extension)) {
    throw EPackageError(
        Format("The stored name \"%s\" has an extension that cannot name a temporary file",
               {Printable(entryName)}));
  }
  // systemDir is joined as given, with no separator added between it and the stem.
  return systemDir + kTempFileStem + extension;
}

std::string PackageFileNameFor(std::string_view moduleFileName) {
  // Both "\" and "/" count as separators, and only the text after the last one is used.
  const auto slash = moduleFileName.find_last_of("\\/");
  const std::string_view name =
      slash == std::string_view::npos ? moduleFileName : moduleFileName.substr(slash + 1);
  // The first dot cuts the name, so "saver.v2.scr" gives "saver.vpk". A name without a dot gives
  // an empty base and just ".vpk".
  const auto dot = name.find('.');
  const std::string_view base =
      dot == std::string_view::npos ? std::string_view() : name.substr(0, dot);
  return std::string(base) + ".vpk";
}
