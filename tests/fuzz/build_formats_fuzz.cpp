// The remote file list and the self-extractor trailer over arbitrary bytes: the reader never
// reads past the input, stops at what the bytes hold, and what it reads writes back to the same.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "installer/components/buildformats/routines_BuildFormats.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const TRemoteFileListRead list = ReadRemoteFileList(data, size);
  if (list.Records.size() > (size < 4 ? 0 : (size - 4) / kRemoteRecordSize)) std::abort();
  for (const TRemoteFileRecord& record : list.Records) {
    if (record.Name.size() > static_cast<std::size_t>(kRemoteNameField)) std::abort();
    if (record.Version.size() > static_cast<std::size_t>(kRemoteVersionField)) std::abort();
    if (SafeFileDate(record.FileDate) != record.FileDate) std::abort();
    if (record.Name.size() > static_cast<std::size_t>(kRemoteNameMax)) {
      try {
        WriteRemoteRecord(record);
        std::abort();
      } catch (const IERemoteFileList&) {
      }
      continue;
    }
    if (!(ReadRemoteRecord(WriteRemoteRecord(record).data()) == record)) std::abort();
  }

  if (size >= static_cast<std::size_t>(kTrailerSize)) {
    TTrailerBytes bytes;
    std::memcpy(bytes.data(), data + size - kTrailerSize, kTrailerSize);
    const TSelfExtractorTrailer trailer = ReadTrailer(bytes);
    if (!(ReadTrailer(WriteTrailer(trailer)) == trailer)) std::abort();
    const auto fileSize = static_cast<std::int64_t>(size);
    if (trailer.PositionsFit(fileSize)) {
      if (trailer.SetupFirst <= 0 || trailer.SetupLast >= fileSize - kTrailerSize) std::abort();
      if (trailer.HasFilesArchive() &&
          (trailer.FilesFirst <= 0 || trailer.FilesLast >= fileSize - kTrailerSize)) {
        std::abort();
      }
    }
  }
  return 0;
}
