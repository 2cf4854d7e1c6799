// Writes seed inputs for archive_format_fuzz into a folder: empty, single, appended, embedded,
// spanned and cut archives, each behind the byte that gives its offset.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "framework/Stream.h"
#include "installer/components/archive/routines_ArchiveFormat.h"
#include "installer/components/archive/routines_Compression.h"

namespace {

using TBytes = std::vector<std::uint8_t>;

// One file for Add: the path stored in its header, the length of its plain data and the caller id
// written with it.
struct TSeedEntry {
  const char* path;
  std::size_t size;
  std::int32_t callerId;
};

// Filler that is the same on every run: byte i is seed + 31 * i, wrapping at 256, so size 3 with
// seed 1 gives 1, 32, 63.
TBytes Data(std::size_t size, std::uint8_t seed) {
  TBytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 31);
  return bytes;
}

// Extends the archive in the stream, or starts one if the stream is empty: reads any directory
// already there, writes it back with the new headers added, then at the end appends each new
// entry's header and packed data.
void Add(TMemoryStream& archive, const std::vector<TSeedEntry>& entries) {
  TArchiveDirectory directory;
  if (archive.Size() > 0) directory = ReadArchiveDirectory(archive, 0);
  const std::size_t old = directory.Headers.size();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    TArchiveEntryHeader h;
    // Numbers count from 1 within this call, so entries added by a later call start again at 1.
    h.EntryNumber = static_cast<std::int32_t>(i + 1);
    h.FileDate = TArchiveDate::FromDays(36526.25);
    h.SourcePath.SetText(entries[i].path);
    h.FileSize = static_cast<std::int32_t>(entries[i].size);
    h.CallerId = entries[i].callerId;
    h.VersionText.SetText("5.0.2195.1");
    directory.Headers.push_back(h);
  }
  // The directory goes first; each entry's place is only known once the data before it has been
  // appended below.
  WriteArchiveDirectory(archive, directory);
  archive.Seek(0, TSeekOrigin::soEnd);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    TArchiveEntryHeader& h = directory.Headers[old + i];
    // Each entry's data is a real zlib stream, so the fuzzer starts from streams that inflate.
    TMemoryStream packed;
    {
      // Each entry's seed is its index, so entries of equal size still hold different bytes; an
      // empty entry skips the write but still gets a finished stream.
      const TBytes plain = Data(entries[i].size, static_cast<std::uint8_t>(i));
      TCompressionStream zlib(colMax, packed);
      if (!plain.empty()) zlib.WriteBuffer(plain.data(), static_cast<std::int32_t>(plain.size()));
      zlib.Finish();
    }
    // Read only after the scope has ended the compression stream.
    const TBytes& data = packed.Bytes();
    PlaceSingleEntry(h, archive.Position(), static_cast<std::int64_t>(data.size()));
    WriteEntryHeader(archive, h);
    archive.WriteBuffer(data.data(), static_cast<std::int32_t>(data.size()));
  }
}

// Disk 1 of the archive spanned over disks of capacity bytes.
TBytes SpannedDiskOne(const TBytes& single, std::int64_t capacity) {
  // Walks the single archive's entries through a span cursor so headers get disk fields for the
  // given capacity.
  TMemoryStream source(single);
  TArchiveDirectory directory = ReadArchiveDirectory(source, 0);
  directory.Spanned = true;
  TSpanCursor cursor(static_cast<std::int32_t>(directory.Headers.size()));
  // Disk 1 begins with the single archive's bytes up to where the cursor starts the data for this
  // many headers.
  TBytes disk(single.begin(), single.begin() + cursor.Position());
  for (TArchiveEntryHeader& h : directory.Headers) {
    cursor.BeginEntry(h);
    for (std::int64_t left = h.PackedSize; left > 0;) {
      // When a disk is full the cursor moves on; n is the room left, so at position 800 of 1000 at
      // most 200 bytes go. Only bytes on disk 1 are copied.
      if (cursor.Position() == capacity) cursor.NextDisk();
      const std::int64_t n = std::min(left, capacity - cursor.Position());
      if (cursor.Disk() == 1) {
        const auto from = single.begin() + h.DataStart + (h.PackedSize - left);
        disk.insert(disk.end(), from, from + n);
      }
      cursor.Wrote(n);
      left -= n;
    }
    cursor.EndEntry(h);
  }
  TMemoryStream first(disk);
  // The spanned directory is written over disk 1's start.
  WriteArchiveDirectory(first, directory);
  return first.Bytes();
}

// Writes the offset byte the fuzz target reads first, then the archive; false when the file could
// not be opened or written.
bool Save(const std::string& folder, const std::string& name, std::uint8_t base,
          const TBytes& bytes) {
  std::ofstream out(folder + "/" + name, std::ios::binary);
  out.put(static_cast<char>(base));
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace

// Exits 2 on a wrong command line and 1 when an archive or a file cannot be written.
int main(int argc, char** argv) {
  if (argc != 3 || std::string(argv[1]) != "--seeds") {
    std::fprintf(stderr, "usage: archive_format_seeds --seeds FOLDER\n");
    return 2;
  }
  const std::string folder = argv[2];
  try {
    TMemoryStream empty;
    Add(empty, {});
    TMemoryStream single;
    Add(single, {{"C:\\Src\\setup.exe", 300, 7},
                 {"C:\\Src\\kestrel.scr", 900, 1999},
                 {"c:\\src\\SETUP.EXE", 20, 7}});
    TMemoryStream appended(single.Bytes());
    Add(appended, {{"C:\\Src\\uninstall.exe", 40, 2000}});

    // The archive starts 64 filler bytes in, matching the offset byte Save is given.
    TBytes embedded = Data(64, 99);
    embedded.insert(embedded.end(), single.Bytes().begin(), single.Bytes().end());
    embedded.insert(embedded.end(), empty.Bytes().begin(), empty.Bytes().end());
    TBytes cut = single.Bytes();
    // Drops the last 400 bytes, so the archive's end is missing.
    cut.resize(cut.size() - 400);

    bool ok = Save(folder, "empty", 0, empty.Bytes());
    // Save is on the left so every seed is written even after one fails.
    ok = Save(folder, "single", 0, single.Bytes()) && ok;
    ok = Save(folder, "appended", 0, appended.Bytes()) && ok;
    ok = Save(folder, "embedded", 64, embedded) && ok;
    ok = Save(folder, "cut", 0, cut) && ok;
    // Disks of 1 << 20 bytes and of 1000 bytes give the two spanned seeds.
    ok = Save(folder, "spanned-one-disk", 0, SpannedDiskOne(appended.Bytes(), 1 << 20)) && ok;
    ok = Save(folder, "spanned-many-disks", 0, SpannedDiskOne(appended.Bytes(), 1000)) && ok;
    if (!ok) {
      std::fprintf(stderr, "archive_format_seeds: cannot write into %s\n", folder.c_str());
      return 1;
    }
  } catch (const Exception& e) {
    std::fprintf(stderr, "archive_format_seeds: %s\n", e.what());
    return 1;
  }
  return 0;
}
