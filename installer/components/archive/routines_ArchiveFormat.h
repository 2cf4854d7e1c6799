// The installer's archive layout: directory start, 172-byte entry headers and where each entry's
// data lies, for single archives, archives inside a larger file and spanned disk sets.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/Stream.h"
#include "routines/exceptions_Tamberly.h"
#include "framework/ByteFields.h"

// Sizes of the stored records.
constexpr std::int32_t kDirectoryStartSize = 5;
constexpr std::int32_t kEntryHeaderSize = 172;

// Directory start fields.
constexpr std::int32_t kEntryCountOffset = 0;
constexpr std::int32_t kSpannedOffset = 4;

// Entry header fields, offsets from the header's first byte.
constexpr std::int32_t kEntryNumberOffset = 0;
constexpr std::int32_t kFileDateOffset = 4;
constexpr std::int32_t kEndDiskOffset = 12;
constexpr std::int32_t kEndPositionOffset = 16;
constexpr std::int32_t kSourcePathOffset = 20;
constexpr std::int32_t kPathPaddingOffset = 121;
constexpr std::int32_t kNextHeaderOffset = 124;
constexpr std::int32_t kFileSizeOffset = 128;
constexpr std::int32_t kDataStartOffset = 132;
constexpr std::int32_t kPackedSizeOffset = 136;
constexpr std::int32_t kFirstDiskOffset = 140;
constexpr std::int32_t kCallerIdOffset = 144;
constexpr std::int32_t kVersionTextOffset = 148;
constexpr std::int32_t kVersionPaddingOffset = 169;
constexpr std::int32_t kHeaderPaddingSize = 3;

constexpr std::int32_t kSourcePathMax = 100;  // characters; the field adds the length byte
constexpr std::int32_t kVersionTextMax = 20;
// Disk numbers live in one byte of their field.
constexpr std::int32_t kMaxDisks = 255;
// Caller identifiers that can be looked up.
constexpr std::int32_t kIdTableSize = 2000;

// The archive's fixed messages, all raised as ETmbrCompress.
inline constexpr char kCorruptArchiveMessage[] =
    "Could not read the file headers for the compressed file. The Archive file could possible be "
    "corrupt";
inline constexpr char kShortDirectoryMessage[] =
    "Could not read the file header count for the compressed file";
inline constexpr char kInvalidHeaderMessage[] = "Tried to add an invalid file header";
inline constexpr char kWriteHeadersMessage[] =
    "Could not write the file headers for the compressed file";
inline constexpr char kTooManyDisksMessage[] =
    "The archive needs more than 255 disks; a spanned archive cannot number more";
inline constexpr char kArchiveTooLargeMessage[] =
    "The archive would grow beyond 2147483647 bytes, which its positions cannot describe";
inline constexpr char kSourcePathTooLongMessage[] =
    "The path %s is longer than the %d characters an archive entry can hold";

// The platform's day-count date (days since 30 December 1899, time of day as the fraction),
// kept as its IEEE 754 bits so that any stored value comes back byte for byte.
struct TArchiveDate {
  std::uint64_t Bits = 0;

  static TArchiveDate FromDays(double days);
  double Days() const;
  bool operator==(const TArchiveDate&) const = default;
};

// One entry header. Disk numbers are the low byte of their stored field.
struct TArchiveEntryHeader {
  std::int32_t EntryNumber = 0;
  TArchiveDate FileDate;
  std::int32_t EndDisk = 0;
  std::int32_t EndPosition = 0;
  TShortStringField<kSourcePathMax> SourcePath;
  std::array<std::uint8_t, kHeaderPaddingSize> PathPadding{};
  std::int32_t NextHeader = 0;
  std::int32_t FileSize = 0;
  std::int32_t DataStart = 0;
  std::int32_t PackedSize = 0;
  std::int32_t FirstDisk = 0;
  std::int32_t CallerId = 0;
  TShortStringField<kVersionTextMax> VersionText;
  std::array<std::uint8_t, kHeaderPaddingSize> VersionPadding{};

  // False when SourcePath is empty or only blanks: such a header cannot be looked up.
  bool IsValid() const;
  bool operator==(const TArchiveEntryHeader&) const = default;
};

using TDirectoryStartBytes = std::array<std::uint8_t, kDirectoryStartSize>;
using TEntryHeaderBytes = std::array<std::uint8_t, kEntryHeaderSize>;

// Raises ETmbrCompress kSourcePathTooLongMessage, naming the whole path, for a path longer than
// an entry's SourcePath field: cut short, it would name another file or none.
void CheckSourcePathFits(std::string_view path);

// Field-by-field, little-endian conversions. Decoding never fails; disk numbers come back as
// the low byte of their field.
TArchiveEntryHeader DecodeEntryHeader(const TEntryHeaderBytes& bytes);
// Raises ETmbrCompress kTooManyDisksMessage for a disk number outside 0..255.
TEntryHeaderBytes EncodeEntryHeader(const TArchiveEntryHeader& header);
TDirectoryStartBytes EncodeDirectoryStart(std::int32_t entryCount, bool spanned);

// The directory of one archive, headers in entry order.
struct TArchiveDirectory {
  bool Spanned = false;
  std::vector<TArchiveEntryHeader> Headers;
};

// Reads the directory of the archive that begins at byte base of stream (disk 1 of a spanned
// set). Everything is checked against the stream's size before it is allocated or used: a
// base outside the stream or too few bytes for the directory start raise ETmbrCompress
// kShortDirectoryMessage; a blank SourcePath raises kInvalidHeaderMessage; a negative or
// oversized entry count, a spanned flag other than 0 or 1, a header cut short, and any position,
// size or disk number that is negative, points backwards or beyond the stream, or disagrees
// with the layout raise kCorruptArchiveMessage. A spanned archive must begin at base 0.
TArchiveDirectory ReadArchiveDirectory(TStream& stream, std::int64_t base);

// Writes the directory start at position 0 of stream (never at an archive's offset) and, for a
// spanned directory, every header behind it, setting each NextHeader to its header's end.
// A short write raises ETmbrCompress kWriteHeadersMessage.
void WriteArchiveDirectory(TStream& stream, TArchiveDirectory& directory);
// Writes the directory start alone at position 0 of stream; kWriteHeadersMessage when short.
void WriteArchiveStart(TStream& stream, std::int32_t entryCount, bool spanned);
// Writes one header at the stream's position; a short write raises kWriteHeadersMessage.
void WriteEntryHeader(TStream& stream, const TArchiveEntryHeader& header);

// Fills in the positions of a single-archive entry whose header is at headerPosition and whose
// data takes packedSize bytes: DataStart, EndPosition, NextHeader, PackedSize, disks 0. Raises
// ETmbrCompress kArchiveTooLargeMessage when the entry would end beyond 2^31 - 1.
void PlaceSingleEntry(TArchiveEntryHeader& header, std::int64_t headerPosition,
                      std::int64_t packedSize);

// Tracks where the spanning writer stands while it copies entry data onto disk files: disk 1
// begins with the directory of entryCount headers and every later disk at position 0.
class TSpanCursor {
 public:
  explicit TSpanCursor(std::int32_t entryCount);

  std::int32_t Disk() const { return disk_; }
  std::int64_t Position() const { return position_; }

  // FirstDisk and DataStart of the entry whose data comes next.
  void BeginEntry(TArchiveEntryHeader& header) const;
  // Count more bytes written to the current disk; kArchiveTooLargeMessage past 2^31 - 1.
  void Wrote(std::int64_t count);
  // Moves to position 0 of the next disk; a 256th disk raises kTooManyDisksMessage and
  // leaves the cursor as it was.
  void NextDisk();
  // EndDisk and EndPosition of the entry just copied.
  void EndEntry(TArchiveEntryHeader& header) const;

 private:
  std::int32_t disk_ = 1;
  std::int64_t position_ = 0;
};

// One piece of an entry's data: Count bytes from file position First of disk Disk (0 for a
// single archive, whose position already includes the archive's base).
struct TDataRange {
  std::int32_t Disk = 0;
  std::int64_t First = 0;
  std::int64_t Count = 0;
  bool operator==(const TDataRange&) const = default;
};

// The piece of an entry's data that lies on disk (0 for a single archive) whose file is diskSize
// bytes long; raises ETmbrCompress kCorruptArchiveMessage when it lies outside that file or the
// disk is not one of the entry's.
TDataRange DiskDataRange(const TArchiveEntryHeader& header, bool spanned, std::int64_t base,
                         std::int32_t disk, std::int64_t diskSize);
// Where an entry's PackedSize bytes lie. diskSize(d) gives the size of disk file d (the
// archive's own file, d 0, for a single archive). Raises ETmbrCompress kCorruptArchiveMessage
// when a piece lies outside its file or the pieces do not add up to PackedSize.
std::vector<TDataRange> EntryDataRanges(const TArchiveEntryHeader& header, bool spanned,
                                        std::int64_t base,
                                        const std::function<std::int64_t(std::int32_t)>& diskSize);

// The index of the first header whose SourcePath equals the first ";"-separated field of
// request, ignoring case; -1 when none does.
std::int32_t IndexOfName(const TArchiveDirectory& directory, std::string_view request);

// Entry index by caller identifier: slots 0..1999, a later header with the same identifier
// winning. An identifier outside the slots or carried by no entry gives -1.
class TArchiveIdTable {
 public:
  TArchiveIdTable() { slots_.fill(-1); }
  void Rebuild(const TArchiveDirectory& directory);
  std::int32_t IndexOf(std::int32_t id) const;

 private:
  std::array<std::int32_t, kIdTableSize> slots_;
};

// The file of disk n of a spanned set: path with its extension replaced by "." and n in
// decimal ('A:\files.1' and 3 give 'A:\files.3'; a name without extension gets one). Raises
// ETmbrCompress kTooManyDisksMessage for a disk outside 1..255.
std::string DiskFileName(std::string_view path, std::int32_t disk);
