// The bare extraction of an archive's entries: the reference of the archive and install
// benchmarks, and the work of the install benchmark's floor programs. Each entry's stored bytes
// are read from the archive 64 KiB at a time, inflated by zlib, and each inflated buffer is
// written to the entry's file as it comes: extracting cannot help writing its files, so the
// reference writes them too, in the plainest way. Each file goes into one folder under the last
// part of its source path. An observer, when given, hears after each block read how far the
// extraction is. Raises std::runtime_error (or the streams' exceptions) when the archive cannot
// be read or a file cannot be written.
#pragma once

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/FileStream.h"
#include "installer/components/archive/routines_ArchiveFormat.h"

// How far the extraction is, after each block read: the entry's file name and the share of its
// stored bytes and of all entries' stored bytes read so far, in per cent.
struct TInflateProgress {
  std::string FileName;
  int FilePercent = 0;
  int TotalPercent = 0;
};
using TInflateObserver = std::function<void(const TInflateProgress&)>;

inline int Percent(std::int64_t part, std::int64_t whole) {
  return whole <= 0 ? 100 : static_cast<int>(part * 100 / whole);
}

inline void InflateArchiveEntries(const std::string& archive, const std::string& folder,
                                  const TInflateObserver& observer = {}) {
  constexpr std::int32_t kBuffer = 65536;
  TFileStream input(archive, fmOpenRead | fmShareDenyNone);
  const TArchiveDirectory directory = ReadArchiveDirectory(input, 0);
  std::int64_t totalPacked = 0, totalRead = 0;
  for (const TArchiveEntryHeader& header : directory.Headers) totalPacked += header.PackedSize;
  std::vector<std::uint8_t> packed(kBuffer), buffer(kBuffer);
  for (const TArchiveEntryHeader& header : directory.Headers) {
    const std::string source = header.SourcePath.Text();
    const std::string name = source.substr(source.find_last_of("\\/:") + 1);
    if (name.empty()) throw std::runtime_error("an entry without a file name: " + source);
    TFileStream output(folder + "\\" + name, fmCreate);
    input.SetPosition(header.DataStart);
    z_stream zlib{};
    if (inflateInit2(&zlib, MAX_WBITS) != Z_OK) throw std::runtime_error("inflateInit2");
    std::int64_t left = header.PackedSize;
    int result = Z_OK;
    while (result != Z_STREAM_END) {
      if (zlib.avail_in == 0) {
        const auto count = static_cast<std::int32_t>(std::min<std::int64_t>(left, kBuffer));
        if (count == 0) {
          inflateEnd(&zlib);
          throw std::runtime_error("the stream of " + source + " ends early");
        }
        input.ReadBuffer(packed.data(), count);
        left -= count;
        totalRead += count;
        zlib.next_in = packed.data();
        zlib.avail_in = static_cast<uInt>(count);
        if (observer) {
          observer({name, Percent(header.PackedSize - left, header.PackedSize),
                    Percent(totalRead, totalPacked)});
        }
      }
      zlib.next_out = buffer.data();
      zlib.avail_out = static_cast<uInt>(buffer.size());
      result = inflate(&zlib, Z_NO_FLUSH);
      if (result < 0) {
        inflateEnd(&zlib);
        throw std::runtime_error("inflate failed in " + source);
      }
      output.WriteBuffer(buffer.data(), static_cast<std::int32_t>(buffer.size() - zlib.avail_out));
    }
    inflateEnd(&zlib);
  }
}
