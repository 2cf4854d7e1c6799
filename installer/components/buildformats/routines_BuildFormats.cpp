/*
 * Converts the self-extractor trailer and the remote file list between their structs and their
 * fixed byte layouts, using the header's offsets and the byte_fields helpers. Writers start from a
 * zeroed buffer, so any byte no offset names stays zero. Readers take the fields as stored and
 * leave the checking to PositionsFit. Dates pass through SafeFileDate both when written and when
 * read. The list reader keeps only the whole records the buffer holds and reports whether they
 * match the stored count.
 */
#include "installer/components/buildformats/routines_BuildFormats.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

using byte_fields::Get32;
using byte_fields::Get64;
using byte_fields::Put32;
using byte_fields::Put64;

// 1 January 0001 and 31 December 9999 23:59:59.999 as day counts from 30 December 1899.
constexpr double kFirstDay = -693593.0;
// A whole-day bound: SafeFileDate accepts days below kLastDay + 1, so any time on the last day
// still passes.
constexpr double kLastDay = 2958466.0;

// ForSaver appends this to the saver name to make the trailer's title.
constexpr std::string_view kTitleSuffix = " Screen Saver";

// Reads a fixed-width text field up to its first zero byte, or the whole field when no byte is
// zero (a full 20-character version has no terminator).
std::string TextUpToZero(const std::uint8_t* bytes, std::size_t field) {
  const auto* text = reinterpret_cast<const char*>(bytes);
  return std::string(text, std::find(text, text + field, '\0'));
}

// A range fits only when first is positive, not after last, and last lies before end. For example,
// first 1, last 10 and end 11 pass, while last 11 fails; a first of 0 never fits.
bool RangeFits(std::int32_t first, std::int32_t last, std::int64_t end) {
  return first > 0 && first <= last && last < end;
}

}  // namespace

// ---- Trailer

TSelfExtractorTrailer TSelfExtractorTrailer::ForSaver(std::string_view saverName) {
  TSelfExtractorTrailer trailer;
  trailer.Tag.SetText(kTrailerTag);
  trailer.Title.SetText(std::string(saverName) + std::string(kTitleSuffix));
  return trailer;
}

// The archives must end before the trailer's first byte at fileSize - 136. For example, a fileSize
// of 1136 gives archivesEnd 1000, so SetupLast may be at most 999.
bool TSelfExtractorTrailer::PositionsFit(std::int64_t fileSize) const {
  if (fileSize < kTrailerSize) return false;
  const std::int64_t archivesEnd = fileSize - kTrailerSize;
  if (!RangeFits(SetupFirst, SetupLast, archivesEnd)) return false;
  // An absent files archive (both positions 0) is not checked.
  return !HasFilesArchive() || RangeFits(FilesFirst, FilesLast, archivesEnd);
}

TTrailerBytes WriteTrailer(const TSelfExtractorTrailer& trailer) {
  // Value-initialised, so the gap between the last position field and the title is written as
  // zeros.
  TTrailerBytes bytes{};
  byte_fields::PutField(bytes.data(), kTrailerTagOffset, trailer.Tag.Bytes);
  Put32(bytes.data(), kTrailerSetupFirstOffset, trailer.SetupFirst);
  Put32(bytes.data(), kTrailerSetupLastOffset, trailer.SetupLast);
  Put32(bytes.data(), kTrailerFilesFirstOffset, trailer.FilesFirst);
  Put32(bytes.data(), kTrailerFilesLastOffset, trailer.FilesLast);
  byte_fields::PutField(bytes.data(), kTrailerTitleOffset, trailer.Title.Bytes);
  return bytes;
}

TSelfExtractorTrailer ReadTrailer(const TTrailerBytes& bytes) {
  TSelfExtractorTrailer trailer;
  byte_fields::GetField(bytes.data(), kTrailerTagOffset, trailer.Tag.Bytes);
  trailer.SetupFirst = Get32(bytes.data(), kTrailerSetupFirstOffset);
  trailer.SetupLast = Get32(bytes.data(), kTrailerSetupLastOffset);
  trailer.FilesFirst = Get32(bytes.data(), kTrailerFilesFirstOffset);
  trailer.FilesLast = Get32(bytes.data(), kTrailerFilesLastOffset);
  byte_fields::GetField(bytes.data(), kTrailerTitleOffset, trailer.Title.Bytes);
  return trailer;
}

// ---- Remote file list

double SafeFileDate(double days) {
  // NaN fails isfinite before the comparisons, which would all be false for it. The upper test
  // against kLastDay + 1 keeps fractional days on the last day.
  if (!std::isfinite(days) || days < kFirstDay || days >= kLastDay + 1) return 0;
  return days;
}

TRemoteRecordBytes WriteRemoteRecord(const TRemoteFileRecord& record) {
  // Only the name is refused when too long, because it must leave its 40-byte field room for a
  // zero; the version below is cut instead.
  if (record.Name.size() > static_cast<std::size_t>(kRemoteNameMax)) {
    throw IERemoteFileList(
        "The name %s has more than 39 characters and cannot be written to the remote file list",
        {record.Name});
  }
  TRemoteRecordBytes bytes{};
  Put32(bytes.data(), kRemoteSizeOffset, record.FileSize);
  // The double's bit pattern is copied into an integer so that Put64 can store it; memcpy avoids
  // reading the double through a pointer of another type.
  std::uint64_t dateBits = 0;
  const double date = SafeFileDate(record.FileDate);
  std::memcpy(&dateBits, &date, sizeof dateBits);
  Put64(bytes.data(), kRemoteDateOffset, dateBits);
  // No terminator is copied: the name is at most 39 bytes, so the zeroed buffer supplies it.
  std::memcpy(bytes.data() + kRemoteNameOffset, record.Name.data(), record.Name.size());
  // Copies at most 20 version bytes, so a longer version is silently cut.
  const std::size_t version =
      std::min(record.Version.size(), static_cast<std::size_t>(kRemoteVersionField));
  std::memcpy(bytes.data() + kRemoteVersionOffset, record.Version.data(), version);
  return bytes;
}

TRemoteFileRecord ReadRemoteRecord(const std::uint8_t* bytes) {
  TRemoteFileRecord record;
  record.FileSize = Get32(bytes, kRemoteSizeOffset);
  const std::uint64_t dateBits = Get64(bytes, kRemoteDateOffset);
  double date = 0;
  std::memcpy(&date, &dateBits, sizeof date);
  record.FileDate = SafeFileDate(date);
  record.Name = TextUpToZero(bytes + kRemoteNameOffset, kRemoteNameField);
  record.Version = TextUpToZero(bytes + kRemoteVersionOffset, kRemoteVersionField);
  return record;
}

std::vector<std::uint8_t> WriteRemoteFileList(const std::vector<TRemoteFileRecord>& records) {
  // Holds only the count at first, with 72 bytes appended per record, so n records make 4 + 72n
  // bytes.
  std::vector<std::uint8_t> bytes(kRemoteListCountSize);
  Put32(bytes.data(), 0, static_cast<std::int32_t>(records.size()));
  for (const TRemoteFileRecord& record : records) {
    const TRemoteRecordBytes one = WriteRemoteRecord(record);
    bytes.insert(bytes.end(), one.begin(), one.end());
  }
  return bytes;
}

TRemoteFileListRead ReadRemoteFileList(const std::uint8_t* bytes, std::size_t size) {
  TRemoteFileListRead result;
  // With no room for the count, Records stays empty and Complete stays false.
  if (size < static_cast<std::size_t>(kRemoteListCountSize)) return result;
  const std::int32_t count = Get32(bytes, 0);
  if (count < 0) return result;
  // Only whole records count, and trailing bytes are ignored. For example, a size of 150 gives
  // (150 - 4) / 72 = 2 records.
  const std::size_t held = (size - kRemoteListCountSize) / kRemoteRecordSize;
  const std::size_t wanted = static_cast<std::size_t>(count);
  const std::size_t readable = std::min(held, wanted);
  result.Records.reserve(readable);
  for (std::size_t i = 0; i < readable; ++i) {
    result.Records.push_back(
        ReadRemoteRecord(bytes + kRemoteListCountSize + i * kRemoteRecordSize));
  }
  // Bytes beyond the announced records do not make the read incomplete.
  result.Complete = readable == wanted;
  return result;
}
