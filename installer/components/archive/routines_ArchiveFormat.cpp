// The archive layout, read and written field by field with every position checked first.
#include "installer/components/archive/routines_ArchiveFormat.h"

#include "framework/ByteFields.h"

#include <cstring>
#include <limits>

#include "framework/Component.h"
#include "routines/routines_Strings.h"

namespace {

// Every position is stored in a signed 32-bit field, so no header, data start or data end may lie
// beyond this value; the writers check against it before they fill in a field.
constexpr std::int64_t kMaxPosition = std::numeric_limits<std::int32_t>::max();

using byte_fields::Get32;
using byte_fields::Get64;
using byte_fields::GetField;
using byte_fields::Put32;
using byte_fields::Put64;
using byte_fields::PutField;

// Disk numbers are one byte wide; the other three bytes of the field are written as zero.
void PutDisk(std::uint8_t* bytes, std::int32_t offset, std::int32_t disk) {
  // The check comes before any byte is stored, because the decoder keeps only the low byte of a
  // disk field: disk 256 would read back as disk 0.
  if (disk < 0 || disk > kMaxDisks) throw ETmbrCompress(kTooManyDisksMessage);
  Put32(bytes, offset, disk);
}

[[noreturn]] void Corrupt() { throw ETmbrCompress(kCorruptArchiveMessage); }

// Reads count bytes; false when the stream ends first.
bool ReadFully(TStream& stream, std::uint8_t* buffer, std::int32_t count) {
  std::int32_t done = 0;
  while (done < count) {
    const std::int32_t got = stream.Read(buffer + done, count - done);
    // A count of zero or less means the stream ended or failed, which also keeps the loop from
    // spinning; a count larger than was asked for is refused rather than pushing done past count.
    if (got <= 0 || got > count - done) return false;
    done += got;
  }
  return true;
}

void WriteFully(TStream& stream, const std::uint8_t* buffer, std::int32_t count) {
  std::int32_t done = 0;
  while (done < count) {
    const std::int32_t put = stream.Write(buffer + done, count - done);
    // The same guards as ReadFully, but a write that stalls raises instead of returning false,
    // since a directory written half way cannot be left unreported.
    if (put <= 0 || put > count - done) throw ETmbrCompress(kWriteHeadersMessage);
    done += put;
  }
}

// The header's positions against a single archive of length bytes whose header is at position.
void CheckSingleHeader(const TArchiveEntryHeader& h, std::int64_t position, std::int64_t length) {
  // In a single archive each entry is its header followed at once by its data. For a header at 5
  // with PackedSize 100: DataStart 177, EndPosition 276, NextHeader 277. Positions are relative to
  // the archive's base.
  if (h.FirstDisk != 0 || h.EndDisk != 0) Corrupt();
  if (h.FileSize < 0 || h.PackedSize < 0) Corrupt();
  if (h.DataStart != position + kEntryHeaderSize) Corrupt();
  if (static_cast<std::int64_t>(h.EndPosition) !=
      static_cast<std::int64_t>(h.DataStart) + h.PackedSize - 1) {
    Corrupt();
  }
  if (static_cast<std::int64_t>(h.NextHeader) != static_cast<std::int64_t>(h.EndPosition) + 1) {
    Corrupt();
  }
  // NextHeader equal to length is allowed: the last entry may end at the last byte.
  if (h.NextHeader > length) Corrupt();
}

// Where the spanned data stands: each entry's data begins where the one before it ended.
struct TSpanChain {
  // Position is set by ReadArchiveDirectory to the end of the header block, where the first
  // entry's data begins.
  std::int32_t Disk = 1;
  std::int64_t Position = 0;
};

// The header's positions against disk 1 of a spanned set, length bytes long, whose headers
// lie one after the other from position 5.
void CheckSpannedHeader(const TArchiveEntryHeader& h, std::int64_t position, std::int64_t length,
                        TSpanChain& chain) {
  // Spanned headers sit back to back, so NextHeader always points at the next 172-byte slot and
  // never past any data.
  if (h.NextHeader != position + kEntryHeaderSize) Corrupt();
  if (h.FileSize < 0 || h.PackedSize < 0 || h.DataStart < 0 || h.EndPosition < 0) Corrupt();
  if (h.FirstDisk != chain.Disk || h.DataStart != chain.Position) Corrupt();
  if (h.EndDisk < h.FirstDisk) Corrupt();
  // DataStart may equal length: the entry then has no bytes on disk 1, and its data starts on the
  // following disk.
  if (h.FirstDisk == 1 && h.DataStart > length) Corrupt();
  if (h.EndDisk == 1 && h.EndPosition >= length) Corrupt();
  const std::int64_t lastDiskBytes = static_cast<std::int64_t>(h.EndPosition) + 1;
  if (h.FirstDisk == h.EndDisk) {
    // On one disk the span must be exact: DataStart 349 and EndPosition 448 hold exactly 100
    // bytes.
    if (lastDiskBytes - h.DataStart != h.PackedSize) Corrupt();
  } else {
    // The later disks hold at least the last one's bytes; disk 1 holds all it has behind DataStart.
    std::int64_t known = lastDiskBytes;
    if (h.FirstDisk == 1) known += length - h.DataStart;
    // The sizes of the middle disks are not known here, so only a lower bound is checked;
    // EntryDataRanges checks the exact sum once every disk's size is known.
    if (known > h.PackedSize) Corrupt();
  }
  // The next entry must begin on the disk where this one ended, at EndPosition + 1. An empty entry
  // (EndPosition = DataStart - 1) leaves the chain where it was.
  chain.Disk = h.EndDisk;
  chain.Position = lastDiskBytes;
}

}  // namespace

TArchiveDate TArchiveDate::FromDays(double days) {
  TArchiveDate date;
  static_assert(sizeof(double) == sizeof(date.Bits));
  // Copying the bits rather than converting the value means that any stored date, NaN patterns
  // included, is written back unchanged.
  std::memcpy(&date.Bits, &days, sizeof days);
  return date;
}

double TArchiveDate::Days() const {
  double days = 0;
  std::memcpy(&days, &Bits, sizeof days);
  return days;
}

bool TArchiveEntryHeader::IsValid() const {
  // A byte counts as blank when it is a space or a control character; the unsigned cast makes
  // bytes above 127 count as visible.
  for (char c : SourcePath.Text()) {
    if (static_cast<unsigned char>(c) > ' ') return true;
  }
  return false;
}

void CheckSourcePathFits(std::string_view path) {
  // The length is counted in bytes, which is what the field's length byte can record.
  if (path.size() > static_cast<std::size_t>(kSourcePathMax)) {
    throw ETmbrCompress(Format(kSourcePathTooLongMessage, {path, kSourcePathMax}));
  }
}

TArchiveEntryHeader DecodeEntryHeader(const TEntryHeaderBytes& bytes) {
  const std::uint8_t* b = bytes.data();
  TArchiveEntryHeader h;
  // The disk fields are read as one byte each, ignoring the other three. The padding bytes are
  // kept, so a header that is decoded and then encoded again comes back byte for byte.
  h.EntryNumber = Get32(b, kEntryNumberOffset);
  h.FileDate.Bits = Get64(b, kFileDateOffset);
  h.EndDisk = b[kEndDiskOffset];
  h.EndPosition = Get32(b, kEndPositionOffset);
  GetField(b, kSourcePathOffset, h.SourcePath.Bytes);
  GetField(b, kPathPaddingOffset, h.PathPadding);
  h.NextHeader = Get32(b, kNextHeaderOffset);
  h.FileSize = Get32(b, kFileSizeOffset);
  h.DataStart = Get32(b, kDataStartOffset);
  h.PackedSize = Get32(b, kPackedSizeOffset);
  h.FirstDisk = b[kFirstDiskOffset];
  h.CallerId = Get32(b, kCallerIdOffset);
  GetField(b, kVersionTextOffset, h.VersionText.Bytes);
  GetField(b, kVersionPaddingOffset, h.VersionPadding);
  return h;
}

TEntryHeaderBytes EncodeEntryHeader(const TArchiveEntryHeader& h) {
  // The fields cover all 172 bytes with no gaps, so the zero fill matters only as a starting
  // value.
  TEntryHeaderBytes bytes{};
  std::uint8_t* b = bytes.data();
  Put32(b, kEntryNumberOffset, h.EntryNumber);
  Put64(b, kFileDateOffset, h.FileDate.Bits);
  // PutDisk can raise in the middle of encoding; because nothing reaches a stream until encoding
  // is done, no partial header is ever written.
  PutDisk(b, kEndDiskOffset, h.EndDisk);
  Put32(b, kEndPositionOffset, h.EndPosition);
  PutField(b, kSourcePathOffset, h.SourcePath.Bytes);
  PutField(b, kPathPaddingOffset, h.PathPadding);
  Put32(b, kNextHeaderOffset, h.NextHeader);
  Put32(b, kFileSizeOffset, h.FileSize);
  Put32(b, kDataStartOffset, h.DataStart);
  Put32(b, kPackedSizeOffset, h.PackedSize);
  PutDisk(b, kFirstDiskOffset, h.FirstDisk);
  Put32(b, kCallerIdOffset, h.CallerId);
  PutField(b, kVersionTextOffset, h.VersionText.Bytes);
  PutField(b, kVersionPaddingOffset, h.VersionPadding);
  return bytes;
}

TDirectoryStartBytes EncodeDirectoryStart(std::int32_t entryCount, bool spanned) {
  TDirectoryStartBytes bytes{};
  Put32(bytes.data(), kEntryCountOffset, entryCount);
  bytes[kSpannedOffset] = spanned ? 1 : 0;
  return bytes;
}

TArchiveDirectory ReadArchiveDirectory(TStream& stream, std::int64_t base) {
  const std::int64_t size = stream.Size();
  // A base equal to the size leaves 0 bytes and is refused here along with one beyond it.
  if (base < 0 || base > size || size - base < kDirectoryStartSize) {
    throw ETmbrCompress(kShortDirectoryMessage);
  }
  const std::int64_t length = size - base;
  TDirectoryStartBytes start;
  stream.Seek(base, TSeekOrigin::soBeginning);
  if (!ReadFully(stream, start.data(), kDirectoryStartSize)) {
    throw ETmbrCompress(kShortDirectoryMessage);
  }
  const std::int32_t count = Get32(start.data(), kEntryCountOffset);
  const std::uint8_t spanned = start[kSpannedOffset];
  // Every header takes 172 bytes of the archive, so the count is bounded by its length.
  if (count < 0 || spanned > 1 || count > (length - kDirectoryStartSize) / kEntryHeaderSize) {
    Corrupt();
  }
  // Spanned positions are counted from the start of the disk 1 file, so a spanned set inside a
  // larger file could not be located.
  if (spanned && base != 0) Corrupt();

  TArchiveDirectory directory;
  directory.Spanned = spanned != 0;
  // The reservation rests on the bound checked above, so a forged count cannot demand more memory
  // than the file's length allows.
  directory.Headers.reserve(static_cast<std::size_t>(count));
  std::int64_t position = kDirectoryStartSize;
  TSpanChain chain;
  // The data of a spanned set begins after the whole header block: 3 entries give 5 + 3 x 172 =
  // 521.
  chain.Position = kDirectoryStartSize + static_cast<std::int64_t>(count) * kEntryHeaderSize;
  for (std::int32_t i = 0; i < count; ++i) {
    // position comes from the previous header's NextHeader, which has already been checked; in a
    // single archive it jumps over that entry's data.
    if (position + kEntryHeaderSize > length) Corrupt();
    TEntryHeaderBytes bytes;
    stream.Seek(base + position, TSeekOrigin::soBeginning);
    if (!ReadFully(stream, bytes.data(), kEntryHeaderSize)) Corrupt();
    TArchiveEntryHeader header = DecodeEntryHeader(bytes);
    if (!header.IsValid()) throw ETmbrCompress(kInvalidHeaderMessage);
    if (directory.Spanned) {
      CheckSpannedHeader(header, position, length, chain);
    } else {
      CheckSingleHeader(header, position, length);
    }
    position = header.NextHeader;
    directory.Headers.push_back(header);
  }
  return directory;
}

void WriteEntryHeader(TStream& stream, const TArchiveEntryHeader& header) {
  const TEntryHeaderBytes bytes = EncodeEntryHeader(header);
  WriteFully(stream, bytes.data(), kEntryHeaderSize);
}

void WriteArchiveStart(TStream& stream, std::int32_t entryCount, bool spanned) {
  const TDirectoryStartBytes start = EncodeDirectoryStart(entryCount, spanned);
  stream.Seek(0, TSeekOrigin::soBeginning);
  WriteFully(stream, start.data(), kDirectoryStartSize);
}

void WriteArchiveDirectory(TStream& stream, TArchiveDirectory& directory) {
  const auto count = static_cast<std::int64_t>(directory.Headers.size());
  if (kDirectoryStartSize + count * kEntryHeaderSize > kMaxPosition) {
    throw ETmbrCompress(kArchiveTooLargeMessage);
  }
  WriteArchiveStart(stream, static_cast<std::int32_t>(count), directory.Spanned);
  // For a single archive only the count and the flag are rewritten; its headers lie between the
  // entries' data and stay untouched.
  if (!directory.Spanned) return;
  std::int64_t position = kDirectoryStartSize;
  for (TArchiveEntryHeader& header : directory.Headers) {
    // The directory's own NextHeader values are overwritten, so after the call they match what was
    // written.
    header.NextHeader = static_cast<std::int32_t>(position + kEntryHeaderSize);
    WriteEntryHeader(stream, header);
    position += kEntryHeaderSize;
  }
}

void PlaceSingleEntry(TArchiveEntryHeader& header, std::int64_t headerPosition,
                      std::int64_t packedSize) {
  // A header position below 5 would overlap the directory start.
  if (headerPosition < kDirectoryStartSize || packedSize < 0 ||
      headerPosition + kEntryHeaderSize + packedSize > kMaxPosition) {
    throw ETmbrCompress(kArchiveTooLargeMessage);
  }
  header.FirstDisk = 0;
  header.EndDisk = 0;
  header.DataStart = static_cast<std::int32_t>(headerPosition + kEntryHeaderSize);
  header.PackedSize = static_cast<std::int32_t>(packedSize);
  // An empty entry gets EndPosition = DataStart - 1 and NextHeader = DataStart; for a header at 5
  // that is 176 and 177.
  header.EndPosition = static_cast<std::int32_t>(header.DataStart + packedSize - 1);
  header.NextHeader = static_cast<std::int32_t>(header.DataStart + packedSize);
}

TSpanCursor::TSpanCursor(std::int32_t entryCount)
    : position_(kDirectoryStartSize + static_cast<std::int64_t>(entryCount) * kEntryHeaderSize) {
  // The product is formed in 64 bits, so even the largest count cannot overflow before it is
  // compared.
  if (entryCount < 0 || position_ > kMaxPosition) throw ETmbrCompress(kArchiveTooLargeMessage);
}

void TSpanCursor::BeginEntry(TArchiveEntryHeader& header) const {
  header.FirstDisk = disk_;
  header.DataStart = static_cast<std::int32_t>(position_);
}

void TSpanCursor::Wrote(std::int64_t count) {
  // Comparing against the room that is left avoids overflowing position_ + count.
  if (count < 0 || count > kMaxPosition - position_) throw ETmbrCompress(kArchiveTooLargeMessage);
  position_ += count;
}

void TSpanCursor::NextDisk() {
  // The check comes before the increment, so a refused disk leaves disk and position as they were.
  if (disk_ >= kMaxDisks) throw ETmbrCompress(kTooManyDisksMessage);
  ++disk_;
  position_ = 0;
}

void TSpanCursor::EndEntry(TArchiveEntryHeader& header) const {
  header.EndDisk = disk_;
  // When no byte has been written since NextDisk, EndPosition becomes -1, which is why
  // DiskDataRange accepts -1.
  header.EndPosition = static_cast<std::int32_t>(position_ - 1);
}

TDataRange DiskDataRange(const TArchiveEntryHeader& h, bool spanned, std::int64_t base,
                         std::int32_t disk, std::int64_t diskSize) {
  if (h.PackedSize < 0 || h.DataStart < 0 || h.EndPosition < -1 || base < 0 || diskSize < 0) {
    Corrupt();
  }
  if (!spanned) {
    if (disk != 0 || h.FirstDisk != 0 || h.EndDisk != 0) Corrupt();
    const std::int64_t first = base + h.DataStart;
    const std::int64_t end = base + static_cast<std::int64_t>(h.EndPosition) + 1;
    // A single entry's data must lie after the directory start and at least one header, and must
    // end within the file.
    if (end - first != h.PackedSize || first < base + kDirectoryStartSize + kEntryHeaderSize ||
        end > diskSize) {
      Corrupt();
    }
    return {0, first, h.PackedSize};
  }
  if (base != 0 || h.FirstDisk < 1 || h.EndDisk < h.FirstDisk || h.EndDisk > kMaxDisks ||
      disk < h.FirstDisk || disk > h.EndDisk) {
    Corrupt();
  }
  const std::int64_t first = disk == h.FirstDisk ? h.DataStart : 0;
  // A disk between the first and the last is data from position 0 to its end.
  const std::int64_t end =
      disk == h.EndDisk ? static_cast<std::int64_t>(h.EndPosition) + 1 : diskSize;
  if (first > end || end > diskSize) Corrupt();
  return {disk, first, end - first};
}

std::vector<TDataRange> EntryDataRanges(const TArchiveEntryHeader& h, bool spanned,
                                        std::int64_t base,
                                        const std::function<std::int64_t(std::int32_t)>& diskSize) {
  std::vector<TDataRange> ranges;
  if (!spanned) {
    const TDataRange range = DiskDataRange(h, false, base, 0, diskSize(0));
    // Zero-length pieces are dropped, so an empty entry yields no ranges at all.
    if (range.Count > 0) ranges.push_back(range);
    return ranges;
  }
  if (h.FirstDisk < 1 || h.EndDisk < h.FirstDisk || h.EndDisk > kMaxDisks) Corrupt();
  std::int64_t total = 0;
  for (std::int32_t disk = h.FirstDisk; disk <= h.EndDisk; ++disk) {
    const TDataRange range = DiskDataRange(h, true, base, disk, diskSize(disk));
    if (range.Count > 0) ranges.push_back(range);
    total += range.Count;
  }
  // The sum catches a middle disk whose size does not match what the headers describe.
  if (total != h.PackedSize) Corrupt();
  return ranges;
}

std::int32_t IndexOfName(const TArchiveDirectory& directory, std::string_view request) {
  const std::string name = GetToken(request, 1, ';');
  for (std::size_t i = 0; i < directory.Headers.size(); ++i) {
    // The first match wins, so a later entry with the same path can never be found by name.
    if (SameText(directory.Headers[i].SourcePath.Text(), name)) return static_cast<std::int32_t>(i);
  }
  return -1;
}

void TArchiveIdTable::Rebuild(const TArchiveDirectory& directory) {
  // Clearing first means that identifiers from the directory loaded before leave no stale slots.
  slots_.fill(-1);
  for (std::size_t i = 0; i < directory.Headers.size(); ++i) {
    const std::int32_t id = directory.Headers[i].CallerId;
    if (id >= 0 && id < kIdTableSize)
      slots_[static_cast<std::size_t>(id)] = static_cast<std::int32_t>(i);
  }
}

std::int32_t TArchiveIdTable::IndexOf(std::int32_t id) const {
  if (id < 0 || id >= kIdTableSize) return -1;
  return slots_[static_cast<std::size_t>(id)];
}

std::string DiskFileName(std::string_view path, std::int32_t disk) {
  if (disk < 1 || disk > kMaxDisks) throw ETmbrCompress(kTooManyDisksMessage);
  const auto folderEnd = path.find_last_of("\\/:");
  const std::size_t nameStart = folderEnd == std::string_view::npos ? 0 : folderEnd + 1;
  const auto dot = path.rfind('.');
  // A dot counts only inside the file name: 'C:\my.dir\files' and 2 give 'C:\my.dir\files.2', not
  // 'C:\my.2'.
  const std::size_t stemEnd = dot != std::string_view::npos && dot >= nameStart ? dot : path.size();
  return std::string(path.substr(0, stemEnd)) + "." + std::to_string(disk);
}
