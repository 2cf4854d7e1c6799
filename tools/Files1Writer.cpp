// Writes "files.1" archives from files here, each entry under the path the installer asks for.
#include "tools/Files1Writer.h"
#include "routines/routines_Strings.h"

#include <sys/stat.h>

#include <ctime>
#include <fstream>
#include <limits>

#include "framework/Component.h"
#include "framework/Stream.h"
#include "installer/components/version/cmp_TVersion.h"

namespace {

// Each read moves at most 1 MiB into the compression stream, so a large file is never held in
// memory whole.
constexpr std::int32_t kCopyBlock = 1 << 20;

// The file's size, checked to fit the stored 32-bit size.
std::int32_t CheckedFileSize(const std::string& file) {
  // Opening at the end makes tellg the file's length without reading any data; the copy in
  // AddEntry opens the file again.
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  if (!in) throw EFiles1Error(Format("Cannot open the file %s", {file}));
  const std::streamoff size = in.tellg();
  if (size < 0) throw EFiles1Error(Format("Cannot read the size of %s", {file}));
  // The stored size is a signed 32-bit field, so 2147483647 bytes passes and one byte more is
  // refused.
  if (size > std::numeric_limits<std::int32_t>::max()) {
    throw EFiles1Error(Format("%s holds 2 GiB or more, which an entry cannot store", {file}));
  }
  return static_cast<std::int32_t>(size);
}

// Every entry is checked before any archive byte is produced, so one bad entry stops the whole
// write. Duplicates are found by comparing each entry with all earlier ones, and the error is
// raised at the second occurrence.
void CheckEntries(const std::vector<TFiles1Entry>& entries) {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const TFiles1Entry& entry = entries[i];
    // Both ends are inclusive, so kIdTableSize itself is already out of range.
    if (entry.CallerId < kFirstCallerId || entry.CallerId > kLastCallerId) {
      throw EFiles1Error(Format(
          "The identifier %d is outside %d..%d",
          {static_cast<std::int64_t>(entry.CallerId), static_cast<std::int64_t>(kFirstCallerId),
           static_cast<std::int64_t>(kLastCallerId)}));
    }
    if (IsBlank(entry.SourcePath)) throw EFiles1Error("A source path is blank");
    if (entry.SourcePath.size() > static_cast<std::size_t>(kSourcePathMax)) {
      throw EFiles1Error(Format(kSourcePathTooLongMessage, {entry.SourcePath, kSourcePathMax}));
    }
    if (entry.SourcePath.find(';') != std::string::npos) {
      throw EFiles1Error(Format("The source path %s holds \";\"", {entry.SourcePath}));
    }
    for (std::size_t j = 0; j < i; ++j) {
      if (entries[j].CallerId == entry.CallerId) {
        throw EFiles1Error(
            Format("The identifier %d is used twice", {static_cast<std::int64_t>(entry.CallerId)}));
      }
      // Source paths are compared with SameText rather than ==, so the check is not a plain byte
      // comparison.
      if (SameText(entries[j].SourcePath, entry.SourcePath)) {
        throw EFiles1Error(Format("The source path %s is used twice", {entry.SourcePath}));
      }
    }
  }
}

// The size is taken before the copy and must match the bytes actually read, so a file that grows
// or shrinks in between is refused.
void AddEntry(TStream& archive, const TFiles1Entry& entry, TCompressionLevel level) {
  const std::int32_t size = CheckedFileSize(entry.File);
  const TFileFacts facts = ReadFileFacts(entry.File);

  TArchiveEntryHeader header;
  header.EntryNumber = 1;
  header.FileDate = facts.Date;
  header.SourcePath.SetText(entry.SourcePath);
  header.FileSize = size;
  header.CallerId = entry.CallerId;
  header.VersionText.SetText(facts.VersionText);

  // The header goes in first with its positions still open, as the component writes it, and is
  // rewritten once the data's length is known.
  const std::int64_t headerPosition = archive.Position();
  // The compression stream below writes into the archive at its current position, directly after
  // this header.
  WriteEntryHeader(archive, header);
  {
    std::ifstream in(entry.File, std::ios::binary);
    if (!in) throw EFiles1Error(Format("Cannot open the file %s", {entry.File}));
    // The enclosing block ends the input file and the compression stream before the archive's end
    // position is read.
    TCompressionStream deflate(level, archive);
    std::vector<char> block(kCopyBlock);
    std::int64_t total = 0;
    // The last read sets eof with gcount holding the remaining bytes, so the final partial block
    // is still compressed. An empty file gives one read of 0 bytes and writes no data.
    while (in) {
      in.read(block.data(), kCopyBlock);
      const auto got = static_cast<std::int32_t>(in.gcount());
      if (got > 0) deflate.WriteBuffer(block.data(), got);
      total += got;
    }
    // eof and fail are expected after the last short read, so only bad() counts as a read error;
    // the total catches a changed length.
    if (in.bad() || total != size) {
      throw EFiles1Error(Format("Cannot read the file %s", {entry.File}));
    }
    deflate.Finish();
  }
  const std::int64_t end = archive.Position();
  // The compressed length is everything after the header. With the header at 12 and the end at 12
  // + kEntryHeaderSize + 500, the length is 500.
  PlaceSingleEntry(header, headerPosition, end - headerPosition - kEntryHeaderSize);
  archive.SetPosition(headerPosition);
  // The second write lands over the first at the same position, so both writes must produce
  // headers of the same length.
  WriteEntryHeader(archive, header);
  // Returning to the end lets the next AddEntry append directly after this entry's data.
  archive.SetPosition(end);
}

void SaveBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw EFiles1Error(Format("Cannot create the file %s", {path}));
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  out.close();
  // close() comes before the check so that a failure while flushing shows in the stream state.
  if (!out) throw EFiles1Error(Format("Cannot write the file %s", {path}));
}

}  // namespace

#ifdef _WIN32

TFileFacts ReadFileFacts(const std::string& file) {
  const std::optional<double> days = FileModificationDays(file);
  if (!days) throw EFiles1Error(Format("Cannot read the date of %s", {file}));
  TVersionResource version(nullptr);
  version.SetFileName(file);
  // FileVersion is read through the version resource of the file itself.
  return {TArchiveDate::FromDays(*days), version.VersionInfo()->FileVersion};
}

#else

TFileFacts ReadFileFacts(const std::string& file) {
  struct stat status {};
  std::tm local{};
  // A failure in either stat or the local-time conversion gives the same error.
  if (stat(file.c_str(), &status) != 0 || localtime_r(&status.st_mtime, &local) == nullptr) {
    throw EFiles1Error(Format("Cannot read the date of %s", {file}));
  }
  // The file system's date-time as the archive stores it: local time in two-second steps.
  const int year = local.tm_year + 1900;
  // The year is stored as year minus 1980 in 7 bits, which is 0..127.
  if (year < 1980 || year > 2107) {
    throw EFiles1Error(Format("The date of %s lies outside 1980..2107", {file}));
  }
  const auto dosDate =
      static_cast<std::uint16_t>((year - 1980) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
  // Seconds are stored halved, and a leap second 60 is clamped to 59 (29 stored). For 13:45:31
  // this gives (13<<11)|(45<<5)|15 = 28079.
  const auto dosTime = static_cast<std::uint16_t>(local.tm_hour << 11 | local.tm_min << 5 |
                                                  (local.tm_sec > 59 ? 59 : local.tm_sec) / 2);
  // Converting back through the DOS fields gives the day count the same two-second rounding.
  const std::optional<double> days = DosDateTimeToDays(dosDate, dosTime);
  if (!days) throw EFiles1Error(Format("Cannot read the date of %s", {file}));
  return {TArchiveDate::FromDays(*days), ""};
}

#endif

void WriteFiles1(const std::string& archivePath, const std::vector<TFiles1Entry>& entries,
                 TCompressionLevel level) {
  // The archive is built in memory and the file is created only at the end, so an exception raised
  // earlier leaves any existing file at archivePath untouched.
  CheckEntries(entries);
  TMemoryStream archive;
  const TDirectoryStartBytes start =
      EncodeDirectoryStart(static_cast<std::int32_t>(entries.size()), false);
  archive.WriteBuffer(start.data(), kDirectoryStartSize);
  // Entries follow the directory start in the given order, each placed directly after the previous
  // entry's data.
  for (const TFiles1Entry& entry : entries) AddEntry(archive, entry, level);
  SaveBytes(archivePath, archive.Bytes());
}
