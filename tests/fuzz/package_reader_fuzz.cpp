// Fuzz target over the package reader: every read of a package held in memory. Run on files
// to replay them: package_reader_fuzz FILE...
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "framework/Stream.h"
#include "saver/PackageFile.h"

namespace {

// Enough entries to reach every kind of damage without copying megabytes per input.
constexpr std::int32_t kMaxEntries = 64;

void ReadAll(TMemoryStream& stream) {
  TPackageReader reader(stream);
  const TPackageHeader header = reader.ReadHeader();
  // Every byte of the header has a field, so the round trip is exact.
  THeaderBytes raw;
  stream.Seek(0, TSeekOrigin::soBeginning);
  stream.ReadBuffer(raw.data(), kPackageHeaderSize);
  if (EncodeHeader(header) != raw) std::abort();
  header.AuthorUrl.Text();
  header.AuthorCompany.Text();
  header.AuthorCopyright.Text();

  const TPackageCounts counts = reader.ReadCounts();
  const std::int64_t entries = static_cast<std::int64_t>(counts.PictureCount) + counts.MusicCount;
  for (std::int32_t i = 0; i < entries && i < kMaxEntries; ++i) {
    try {
      const TPackageEntry entry = reader.ReadEntry(i);
      if (entry.EntryName.size() > static_cast<std::size_t>(kEntryNameMax)) std::abort();
      TMemoryStream copy;
      reader.CopyEntryData(entry, copy);
      if (copy.Size() != entry.DataSize) std::abort();
      EntryTempPath("C:\\WINDOWS\\SYSTEM", entry.EntryName, i >= counts.PictureCount);
    } catch (const EPackageError&) {
    }
  }
  reader.ReadEntry(-1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TMemoryStream stream(std::vector<std::uint8_t>(data, data + size));
  try {
    ReadAll(stream);
  } catch (const EPackageError&) {
  } catch (const EReadError&) {
  }
  // The header rewrite never grows or shrinks what it is given.
  try {
    TMemoryStream target(std::vector<std::uint8_t>(data, data + size));
    RewritePackageHeader(target, TPackageHeader());
    if (target.Size() != static_cast<std::int64_t>(size)) std::abort();
  } catch (const EPackageError&) {
  }
  return 0;
}
