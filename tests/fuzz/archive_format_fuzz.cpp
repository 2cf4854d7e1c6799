// Fuzz target over the archive directory reader: the first byte of an input is the archive's
// offset inside the rest, which is the file. Run on files to replay them:
// archive_format_fuzz FILE...
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/Stream.h"
#include "installer/components/archive/routines_ArchiveFormat.h"
#include "installer/components/archive/routines_Compression.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// The stored header bytes as the writer would give them back: disk fields keep their low byte.
TEntryHeaderBytes Normalised(TEntryHeaderBytes bytes) {
  for (std::size_t i = 1; i < 4; ++i) {
    bytes[kFirstDiskOffset + i] = 0;
    bytes[kEndDiskOffset + i] = 0;
  }
  return bytes;
}

// Inflates a single archive's entry: the output never exceeds the stored size, and a stream
// that does not give exactly that size is an error. Large sizes are left out to stay fast.
void InflateChecked(TMemoryStream& stream, std::int64_t base, const TArchiveEntryHeader& h) {
  if (h.FileSize > (1 << 20)) return;
  const TDataRange range = DiskDataRange(h, false, base, 0, stream.Size());
  stream.Seek(range.First, TSeekOrigin::soBeginning);
  std::int64_t left = range.Count, produced = 0;
  try {
    InflateEntry(
        h.FileSize, h.SourcePath.Text(),
        [&](std::uint8_t* buffer, std::int32_t capacity) {
          const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(left, capacity));
          stream.ReadBuffer(buffer, n);
          left -= n;
          return n;
        },
        [&](const std::uint8_t*, std::int32_t count) {
          Check(count > 0 && count <= kInflateBlockSize);
          produced += count;
          Check(produced <= h.FileSize);
        });
    Check(produced == h.FileSize);
  } catch (const Exception&) {
  }
}

void CheckDirectory(TMemoryStream& stream, std::int64_t base, const TArchiveDirectory& directory) {
  const std::int64_t size = stream.Size();
  Check(static_cast<std::int64_t>(directory.Headers.size()) <=
        (size - base - kDirectoryStartSize) / kEntryHeaderSize);
  std::int64_t position = kDirectoryStartSize;
  TArchiveIdTable ids;
  ids.Rebuild(directory);
  for (std::size_t i = 0; i < directory.Headers.size(); ++i) {
    const TArchiveEntryHeader& h = directory.Headers[i];
    Check(h.IsValid());
    // Every header lies inside the file and decodes to what is stored.
    Check(position >= kDirectoryStartSize && base + position + kEntryHeaderSize <= size);
    TEntryHeaderBytes raw;
    stream.Seek(base + position, TSeekOrigin::soBeginning);
    stream.ReadBuffer(raw.data(), kEntryHeaderSize);
    Check(EncodeEntryHeader(h) == Normalised(raw));
    Check(h.SourcePath.Text().size() <= static_cast<std::size_t>(kSourcePathMax));
    Check(h.VersionText.Text().size() <= static_cast<std::size_t>(kVersionTextMax));
    Check(h.NextHeader > position);
    position = h.NextHeader;

    // A path finds itself or an earlier entry of the same name; the request's text after a
    // ";" is not part of the name, so such paths are asked for by their first field.
    const std::string path = h.SourcePath.Text();
    const std::int32_t found = IndexOfName(directory, path);
    if (path.find(';') == std::string::npos) {
      Check(found >= 0 && found <= static_cast<std::int32_t>(i));
    } else {
      Check(found < static_cast<std::int32_t>(directory.Headers.size()));
    }
    if (h.CallerId >= 0 && h.CallerId < kIdTableSize) {
      Check(ids.IndexOf(h.CallerId) >= static_cast<std::int32_t>(i));
    } else {
      Check(ids.IndexOf(h.CallerId) == -1);
    }

    // Where the data lies: in the file for a single archive; on disk 1 and on later disks of
    // a made-up size for a spanned set.
    const auto diskSize = [&](std::int32_t disk) -> std::int64_t {
      if (!directory.Spanned || disk == 1) return size;
      return disk % 3 == 0 ? -1 : 4096;
    };
    try {
      std::int64_t total = 0;
      for (const TDataRange& r : EntryDataRanges(h, directory.Spanned, base, diskSize)) {
        Check(r.Count > 0 && r.First >= 0 && r.First + r.Count <= diskSize(r.Disk));
        if (!directory.Spanned) Check(r.First == base + position - h.PackedSize);
        total += r.Count;
      }
      Check(total == h.PackedSize);
    } catch (const ETmbrCompress&) {
      // A single archive's data was checked with its directory.
      Check(directory.Spanned);
    }
    if (directory.Spanned) {
      Check(DiskFileName("A:\\files.1", h.EndDisk).size() >= 9);
    }
    if (!directory.Spanned) InflateChecked(stream, base, h);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::int64_t base = data[0];
  const std::vector<std::uint8_t> file(data + 1, data + size);
  TMemoryStream stream(file);
  TArchiveDirectory directory;
  try {
    directory = ReadArchiveDirectory(stream, base);
  } catch (const ETmbrCompress&) {
    return 0;
  }
  CheckDirectory(stream, base, directory);
  // Writing a spanned directory back over its own disk 1 changes nothing but disk fields' high
  // bytes, and it reads back the same.
  if (directory.Spanned) {
    TMemoryStream copy(file);
    TArchiveDirectory written = directory;
    WriteArchiveDirectory(copy, written);
    Check(copy.Size() == stream.Size());
    Check(written.Headers == directory.Headers);
    Check(ReadArchiveDirectory(copy, 0).Headers == directory.Headers);
  }
  return 0;
}
