// Stored formats of a build: the 136-byte trailer at the end of a self-extracting setup program,
// which says where its two archives lie, and the remote file list "filelist.lst" (a count, then
// one 72-byte record per file) that a net install reads sizes, dates and versions from.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "framework/ByteFields.h"
#include "installer/components/translator/cmp_TTranslator.h"

// ---- Self-extractor trailer

constexpr std::int32_t kTrailerSize = 136;
constexpr std::int32_t kTrailerTagOffset = 0;
constexpr std::int32_t kTrailerSetupFirstOffset = 16;
constexpr std::int32_t kTrailerSetupLastOffset = 20;
constexpr std::int32_t kTrailerFilesFirstOffset = 24;
constexpr std::int32_t kTrailerFilesLastOffset = 28;
constexpr std::int32_t kTrailerTitleOffset = 53;
constexpr std::int32_t kTrailerTitleMax = 80;
inline constexpr char kTrailerTag[] = "SELFEXTRACTING";

using TTrailerBytes = std::array<std::uint8_t, kTrailerSize>;

// Positions are of first and last bytes inside the self-extracting program; "files.1" has 0 in
// both when the program carries none.
struct TSelfExtractorTrailer {
  TShortStringField<14> Tag;
  std::int32_t SetupFirst = 0;
  std::int32_t SetupLast = 0;
  std::int32_t FilesFirst = 0;
  std::int32_t FilesLast = 0;
  TShortStringField<kTrailerTitleMax> Title;

  // The tag set, the title "<saver name> Screen Saver" cut to 80 characters, no positions.
  static TSelfExtractorTrailer ForSaver(std::string_view saverName);
  bool HasFilesArchive() const { return FilesFirst != 0 || FilesLast != 0; }
  // Whether the positions describe archives inside a file of fileSize bytes that ends with this
  // trailer: 0 < first <= last < fileSize - 136 for "setup.1", and the same for "files.1" when
  // it is there. The tag is the loading program's business and is not looked at.
  bool PositionsFit(std::int64_t fileSize) const;
  bool operator==(const TSelfExtractorTrailer&) const = default;
};

// The fields at their offsets; every other byte zero.
TTrailerBytes WriteTrailer(const TSelfExtractorTrailer& trailer);
// The fields as stored, unchecked (see PositionsFit).
TSelfExtractorTrailer ReadTrailer(const TTrailerBytes& bytes);

// ---- Remote file list

constexpr std::int32_t kRemoteListCountSize = 4;
constexpr std::int32_t kRemoteRecordSize = 72;
constexpr std::int32_t kRemoteSizeOffset = 0;
constexpr std::int32_t kRemoteDateOffset = 4;
constexpr std::int32_t kRemoteNameOffset = 12;
constexpr std::int32_t kRemoteNameField = 40;
constexpr std::int32_t kRemoteNameMax = 39;  // the field keeps its terminating zero
constexpr std::int32_t kRemoteVersionOffset = 52;
constexpr std::int32_t kRemoteVersionField = 20;

using TRemoteRecordBytes = std::array<std::uint8_t, kRemoteRecordSize>;

// A name that the record's field cannot carry back whole.
DECLARE_EXCEPTION(IERemoteFileList, IException);

struct TRemoteFileRecord {
  std::int32_t FileSize = 0;
  double FileDate = 0;  // the platform's day count
  std::string Name;
  std::string Version;
  bool operator==(const TRemoteFileRecord&) const = default;
};

// A day count that the platform's dates can hold (years 1 to 9999); anything else (NaN, the
// infinities, far-off values) gives 0.
double SafeFileDate(double days);

// Raises IERemoteFileList "The name %s has more than 39 characters and cannot be written to the
// remote file list" for a longer name; a version is cut to its 20 characters (a 20-character
// version fills its field without a zero). The date goes through SafeFileDate.
TRemoteRecordBytes WriteRemoteRecord(const TRemoteFileRecord& record);
// Name: up to 40 characters or the first zero; version: up to 20 or the first zero; the date
// through SafeFileDate.
TRemoteFileRecord ReadRemoteRecord(const std::uint8_t* bytes);

// The whole list: the count, then the records in order.
std::vector<std::uint8_t> WriteRemoteFileList(const std::vector<TRemoteFileRecord>& records);

struct TRemoteFileListRead {
  std::vector<TRemoteFileRecord> Records;  // the whole records found, in order
  // False when the count is missing or negative or announces more records than the bytes
  // hold; Records then holds those that were there.
  bool Complete = false;
};
TRemoteFileListRead ReadRemoteFileList(const std::uint8_t* bytes, std::size_t size);
