// The package file's layout: the settings header, the counts, the directory and the rules for
// entry names, read from any stream with every count, offset and size checked first.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "framework/Exception.h"
#include "framework/Stream.h"
#include "framework/ByteFields.h"

// A package that does not hold what its header, counts or directory promise.
DECLARE_EXCEPTION(EPackageError, Exception);

// File layout.
constexpr std::int64_t kPackageHeaderOffset = 0;
constexpr std::int32_t kPackageHeaderSize = 1096;
constexpr std::int64_t kPackageCountsOffset = 1096;
constexpr std::int32_t kPackageCountsSize = 12;
constexpr std::int64_t kPackageDirectoryOffset = 1108;
constexpr std::int32_t kPackageEntrySize = 96;

// Header fields, offsets from the start of the file.
constexpr std::int32_t kLeadingBlockOffset = 0;
constexpr std::int32_t kLeadingBlockSize = 256;
constexpr std::int32_t kImageSizeOffset = 256;
constexpr std::int32_t kIntervalSecondsOffset = 260;
constexpr std::int32_t kSequentialOffset = 264;
constexpr std::int32_t kBackgroundColorOffset = 268;
constexpr std::int32_t kSoundOffOffset = 272;
constexpr std::int32_t kEffectFlagsOffset = 276;
constexpr std::int32_t kEffectFlagCount = 16;
constexpr std::int32_t kAuthorUrlOffset = 340;
constexpr std::int32_t kAuthorCompanyOffset = 591;
constexpr std::int32_t kAuthorCopyrightOffset = 842;
constexpr std::int32_t kAuthorTextMax = 250;  // characters; the field adds the length byte
constexpr std::int32_t kPaddingOffset = 1093;
constexpr std::int32_t kPaddingSize = 3;

// Counts fields, offsets from the start of the counts.
constexpr std::int32_t kPictureCountOffset = 0;
constexpr std::int32_t kCountsReservedOffset = 4;
constexpr std::int32_t kMusicCountOffset = 8;

// Directory entry fields, offsets from the start of the entry.
constexpr std::int32_t kEntryReservedOffset = 0;
constexpr std::int32_t kEntryDataOffsetOffset = 4;
constexpr std::int32_t kEntryDataSizeOffset = 8;
constexpr std::int32_t kEntryNameOffset = 12;
constexpr std::int32_t kEntryNameMax = 83;  // characters; the field adds the length byte

// Values of the settings fields.
constexpr std::int32_t kImageSizeOriginal = 1;  // any other value: fit to screen
constexpr std::int32_t kSequentialOn = 1;       // any other value: shuffled
constexpr std::int32_t kEffectOn = 1;

// Temporary files for decoding entries lie in the system directory under this stem plus the
// entry name's extension. An extension that may name such a file is at most this long,
// its dot included: every extension a decoder or the media control interface knows fits.
constexpr char kTempFileStem[] = "\\vpkcurrf";
constexpr std::size_t kTempExtensionMax = 16;

// Indexes into TPackageHeader::EffectFlags, named after the settings dialog's check boxes.
enum TEffectFlag : std::int32_t {
  efBlindHorizental = 0,
  efBlindVertical,
  efDissolveLarge,
  efDissolveSmall,
  efLinesHorizental,
  efLinesVertical,
  efZoomIn,
  efZoomOut,
  efSlideDown,
  efSlideUp,
  efSlideLeft,
  efSlideRight,
  efWipeDown,
  efWipeUp,
  efWipeLeft,
  efWipeRight,
};

using TAuthorText = TShortStringField<kAuthorTextMax>;

// The 1096-byte settings block. Every byte of the file's header has a place here, so decoding
// and encoding again gives the same bytes.
struct TPackageHeader {
  std::array<std::uint8_t, kLeadingBlockSize> LeadingBlock{};
  std::int32_t ImageSize = 0;
  std::int32_t IntervalSeconds = 0;
  std::int32_t Sequential = 0;
  std::int32_t BackgroundColor = 0;  // colour value, red in the low byte
  std::int32_t SoundOff = 0;
  std::array<std::int32_t, kEffectFlagCount> EffectFlags{};
  TAuthorText AuthorUrl;
  TAuthorText AuthorCompany;
  TAuthorText AuthorCopyright;
  std::array<std::uint8_t, kPaddingSize> Padding{};

  bool operator==(const TPackageHeader&) const = default;
};

struct TPackageCounts {
  std::int32_t PictureCount = 0;
  std::int32_t Reserved = 0;  // never read by the screen saver
  std::int32_t MusicCount = 0;
};

struct TPackageEntry {
  std::int32_t Reserved = 0;
  std::int32_t DataOffset = 0;  // from the start of the file
  std::int32_t DataSize = 0;
  std::string EntryName;  // the stored file name; only its extension is used
};

using THeaderBytes = std::array<std::uint8_t, kPackageHeaderSize>;
using TCountsBytes = std::array<std::uint8_t, kPackageCountsSize>;
using TEntryBytes = std::array<std::uint8_t, kPackageEntrySize>;

// Field-by-field, little-endian conversions between the records and their stored bytes.
TPackageHeader DecodeHeader(const THeaderBytes& bytes);
THeaderBytes EncodeHeader(const TPackageHeader& header);
TPackageCounts DecodeCounts(const TCountsBytes& bytes);
TCountsBytes EncodeCounts(const TPackageCounts& counts);
// The name's length byte is clamped to the 83 characters of its field.
TPackageEntry DecodeEntry(const TEntryBytes& bytes);
// Raises EPackageError when the name does not fit its field.
TEntryBytes EncodeEntry(const TPackageEntry& entry);

// Reads a package from a stream it does not own, checking everything against the stream's
// size (taken when the reader is made) before it seeks or reads: a package that ends too
// early, a negative count, a directory or entry data beyond the end or an index outside the
// directory raise EPackageError, and nothing is read outside the stream.
class TPackageReader {
 public:
  explicit TPackageReader(TStream& stream);

  std::int64_t StreamSize() const { return size_; }
  TPackageHeader ReadHeader();
  // Both counts are at least 0 and the whole directory lies inside the stream.
  TPackageCounts ReadCounts();
  // Entry index of the directory, its data range checked against the stream.
  TPackageEntry ReadEntry(std::int32_t index);
  // Copies the entry's DataSize bytes from DataOffset to target's position (nothing for an
  // empty entry). Raises EPackageError for a range outside the stream.
  void CopyEntryData(const TPackageEntry& entry, TStream& target);
  // The entry's DataSize bytes from DataOffset, read in one go into buffer, whose memory is
  // used again when it is large enough; checked as CopyEntryData.
  std::vector<std::uint8_t> ReadEntryData(const TPackageEntry& entry,
                                          std::vector<std::uint8_t> buffer = {});

 private:
  void Require(std::int64_t end, const char* what);
  void RequireEntryData(const TPackageEntry& entry);

  TStream& stream_;
  std::int64_t size_;
};

// Writes the header over the first 1096 bytes of an existing package and changes nothing
// else. Raises EPackageError when the stream is shorter than a header.
void RewritePackageHeader(TStream& stream, const TPackageHeader& header);

// The extension of a stored name: from its last "." to the end; empty without ".".
std::string EntryExtension(std::string_view entryName);
// True when the extension of name (as EntryExtension gives it) is extension, ignoring case
// (FoldCase): 'Photo.jpg' has ".JPG", 'Photo.jpeg' has not.
bool HasExtension(std::string_view name, std::string_view extension);
// True when "vpkcurrf" plus extension names a plain file in the same folder: empty, or a
// leading "." and no further ".", at most kTempExtensionMax characters, and no control
// character, "\", "/", ":", "*", "?", """, "<", ">" or "|".
bool IsSafeTempExtension(std::string_view extension);
// systemDir + "\vpkcurrf" + the extension of entryName, trimmed of blanks when trim is set
// (music) and untrimmed otherwise (pictures). Raises EPackageError for an extension that is
// not safe.
std::string EntryTempPath(const std::string& systemDir, std::string_view entryName, bool trim);

// The package's file name for a program: the program file's name (after its folder) up to
// its first ".", then ".vpk" ('my.saver.scr' gives 'my.vpk'). A name without "." gives '.vpk',
// as the screen saver always has: its package is then the same for every such program.
std::string PackageFileNameFor(std::string_view moduleFileName);
