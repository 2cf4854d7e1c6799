// The "files.1" writer: the stored fields at their offsets, the entries inflated back, the
// stored date of a file in a time zone east of UTC, and the requests it refuses before writing.
#include "tools/Files1Writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#ifdef _WIN32
#include "installer/components/version/cmp_TVersion.h"
#else
#include <utime.h>
#endif

#include "framework/Stream.h"
#include "tests/unit/tools/Files1Fixtures.h"

namespace {

using files1_fixtures::ScratchFolder;
using files1_fixtures::TBytes;
using files1_fixtures::WriteBytes;

// Reads four bytes little-endian: 03 00 00 00 gives 3. bytes.at throws past the end, so a short
// archive fails the test instead of being read beyond.
std::int32_t At32(const TBytes& bytes, std::size_t offset) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(bytes.at(offset)) |
                                   static_cast<std::uint32_t>(bytes.at(offset + 1)) << 8 |
                                   static_cast<std::uint32_t>(bytes.at(offset + 2)) << 16 |
                                   static_cast<std::uint32_t>(bytes.at(offset + 3)) << 24);
}

// A length byte followed by that many characters, so the byte 0x05 and "C:\ab" give "C:\ab".
std::string ShortStringAt(const TBytes& bytes, std::size_t offset) {
  return std::string(reinterpret_cast<const char*>(bytes.data() + offset + 1), bytes.at(offset));
}

// Feeds InflateEntry the packed range from DataStart through the read callback and collects every
// block it hands back, in order.
TBytes Inflated(const TBytes& archive, const TArchiveEntryHeader& header) {
  std::size_t next = static_cast<std::size_t>(header.DataStart);
  const std::size_t end = next + static_cast<std::size_t>(header.PackedSize);
  TBytes out;
  InflateEntry(
      header.FileSize, header.SourcePath.Text(),
      [&](std::uint8_t* buffer, std::int32_t count) {
        // Reads are capped at the bytes left in the entry, so a read past its end returns 0
        // instead of running into the next header.
        const std::size_t take = std::min<std::size_t>(static_cast<std::size_t>(count), end - next);
        std::copy(archive.begin() + static_cast<std::ptrdiff_t>(next),
                  archive.begin() + static_cast<std::ptrdiff_t>(next + take), buffer);
        next += take;
        return static_cast<std::int32_t>(take);
      },
      [&](const std::uint8_t* block, std::int32_t count) {
        out.insert(out.end(), block, block + count);
      });
  return out;
}

TEST(Files1Writer, StoresEachEntryUnderItsIdAndPathAtTheFormatsOffsets) {
  ScratchFolder folder;
  // The identifiers are out of order (1, 0, 5), so lookup by identifier is checked apart from
  // position.
  const std::vector<TFiles1Entry> entries = {
      {1, "C:\\windows\\system32\\kestrel.scr", folder.File("saver.bin")},
      {0, "C:\\windows\\system32\\kestrel.vpk", folder.File("package.bin")},
      {5, "C:\\windows\\system32\\uninstall.exe", folder.File("empty.bin")},
  };
  const std::vector<TBytes> contents = {files1_fixtures::Mixed(200000, 1),
                                        files1_fixtures::Mixed(70000, 2), TBytes{}};
  for (std::size_t i = 0; i < entries.size(); ++i) WriteBytes(entries[i].File, contents[i]);
  const std::string archivePath = folder.File("files.1");
  WriteFiles1(archivePath, entries);

  const TBytes archive = files1_fixtures::ReadBytes(archivePath);
  // Five bytes of archive header, then at least one 172-byte header for each of the three entries.
  ASSERT_GE(archive.size(), 5u + 3 * 172);
  EXPECT_EQ(At32(archive, 0), 3);
  // The byte after the count is 0.
  EXPECT_EQ(archive[4], 0);  // a single archive
  std::size_t header = 5;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(entries[i].SourcePath);
    // Offsets below are relative to this entry's header: 0 and 12 are fixed values, 20 the path,
    // 128 the unpacked size, 132 and 136 where the data starts and its packed size, 16 the last
    // data byte, 124 the next header, 140 zero, 144 the identifier.
    EXPECT_EQ(At32(archive, header + 0), 1);  // each entry its own add operation
    EXPECT_EQ(At32(archive, header + 12), 0);
    EXPECT_EQ(ShortStringAt(archive, header + 20), entries[i].SourcePath);
    EXPECT_EQ(At32(archive, header + 128), static_cast<std::int32_t>(contents[i].size()));
    const std::int32_t dataStart = At32(archive, header + 132);
    const std::int32_t packed = At32(archive, header + 136);
    // The data follows its 172-byte header directly: the first header at 5 puts its data at 177.
    EXPECT_EQ(dataStart, static_cast<std::int32_t>(header + 172));
    EXPECT_GT(packed, 0);  // even an empty file is a zlib stream
    // With data at 177 and P packed bytes, the last data byte is at 176 + P and the next header at
    // 177 + P.
    EXPECT_EQ(At32(archive, header + 16), dataStart + packed - 1);
    EXPECT_EQ(At32(archive, header + 124), dataStart + packed);
    EXPECT_EQ(At32(archive, header + 140), 0);
    EXPECT_EQ(At32(archive, header + 144), entries[i].CallerId);
    // Following the chain of next-header offsets walks the entries one by one.
    header = static_cast<std::size_t>(At32(archive, header + 124));
  }
  // The last entry's next-header offset is the archive's size, so nothing trails the last entry.
  EXPECT_EQ(header, archive.size());

  TMemoryStream stream(archive);
  const TArchiveDirectory directory = ReadArchiveDirectory(stream, 0);
  ASSERT_EQ(directory.Headers.size(), entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(entries[i].SourcePath);
    EXPECT_EQ(Inflated(archive, directory.Headers[i]), contents[i]);
    // Anything after ";" is ignored when looking a path up.
    EXPECT_EQ(IndexOfName(directory, entries[i].SourcePath + ";anything"), static_cast<int>(i));
  }
  TArchiveIdTable ids;
  ids.Rebuild(directory);
  // Identifier 0 was given second, so it sits at index 1.
  EXPECT_EQ(ids.IndexOf(0), 1);
  EXPECT_EQ(ids.IndexOf(1), 0);
  EXPECT_EQ(ids.IndexOf(5), 2);
}

TEST(Files1Writer, EveryLevelInflatesBackAndNoneStoresTheBytesPlain) {
  ScratchFolder folder;
  const TBytes text = files1_fixtures::Mixed(100000, 3);
  WriteBytes(folder.File("a.txt"), text);
  const struct {
    TCompressionLevel level;
    const char* name;
  } levels[] = {
      {colNone, "none"}, {colFastest, "fastest"}, {colDefault, "default"}, {colMax, "max"}};
  std::int32_t nonePacked = 0, maxPacked = 0;
  for (const auto& c : levels) {
    SCOPED_TRACE(c.name);
    // Each level overwrites the same archive and reads it back.
    WriteFiles1(folder.File("files.1"), {{0, "C:\\a.txt", folder.File("a.txt")}}, c.level);
    const TBytes archive = files1_fixtures::ReadBytes(folder.File("files.1"));
    TMemoryStream stream(archive);
    const TArchiveDirectory directory = ReadArchiveDirectory(stream, 0);
    ASSERT_EQ(directory.Headers.size(), 1u);
    EXPECT_EQ(Inflated(archive, directory.Headers[0]), text);
    if (c.level == colNone) nonePacked = directory.Headers[0].PackedSize;
    if (c.level == colMax) maxPacked = directory.Headers[0].PackedSize;
  }
  // Even with no compression the bytes go into a zlib stream, whose framing makes it larger than
  // the 100000 input bytes.
  EXPECT_GT(nonePacked, static_cast<std::int32_t>(text.size()));
  // Mixed's text and constant runs must let the maximum level pack to under half the uncompressed
  // stream.
  EXPECT_LT(maxPacked, nonePacked / 2);
}

#ifndef _WIN32
// The stored date is the file's local last-write time in two-second steps; east of UTC the
// stored hour differs from the UTC one.
TEST(Files1Writer, StoresTheLocalLastWriteTimeInTwoSecondSteps) {
  ScratchFolder folder;
  const std::string file = folder.File("dated.bin");
  WriteBytes(file, TBytes{1, 2, 3});
  const char* const savedZone = std::getenv("TZ");
  // The value is copied because setenv may invalidate the pointer getenv returned.
  const std::string saved = savedZone != nullptr ? savedZone : "";
  // In a POSIX zone string, a negative offset lies east of UTC, so "XYZ-3" is UTC+3.
  setenv("TZ", "XYZ-3", 1);  // three hours east of UTC, no daylight saving
  // tzset makes the library read the new TZ before any local-time conversion.
  tzset();
  utimbuf times{};
  times.actime = times.modtime = 1614834369;  // 2021-03-04 05:06:09 UTC
  ASSERT_EQ(utime(file.c_str(), &times), 0);
  // The facts are read while the zone is in force; the old zone is put back straight after.
  const TFileFacts facts = ReadFileFacts(file);
  if (savedZone != nullptr) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
  // 4 March 2021 is day 44259; 08:06:09 local is stored as 08:06:08.
  EXPECT_DOUBLE_EQ(facts.Date.Days(), 44259.0 + (8 * 3600 + 6 * 60 + 8) / 86400.0);
  // A three-byte file has no version resource, so no text.
  EXPECT_EQ(facts.VersionText, "");
}
#else
TEST(Files1Writer, StoresTheFilesLastWriteTime) {
  ScratchFolder folder;
  const std::string file = folder.File("dated.bin");
  WriteBytes(file, TBytes{1, 2, 3});
  // 29168 seconds is even, so the time lies on a two-second step and must come back exactly.
  const double day = 44259.0 + (8 * 3600 + 6 * 60 + 8) / 86400.0;
  ASSERT_TRUE(SetFileModificationDays(file, day));
  WriteFiles1(folder.File("files.1"), {{3, "C:\\dated.bin", file}});
  const TBytes archive = files1_fixtures::ReadBytes(folder.File("files.1"));
  TMemoryStream stream(archive);
  EXPECT_DOUBLE_EQ(ReadArchiveDirectory(stream, 0).Headers.at(0).FileDate.Days(), day);
}
#endif

TEST(Files1Writer, RefusesWhatTheInstallerCouldNotUseAndWritesNothing) {
  ScratchFolder folder;
  const std::string a = folder.File("a.bin"), b = folder.File("b.bin");
  WriteBytes(a, TBytes{1});
  WriteBytes(b, TBytes{2});
  // "C:\" plus 98 characters is 101, one past the limit.
  const std::string longPath = "C:\\" + std::string(98, 'x');  // 101 characters
  const struct {
    const char* name;
    std::vector<TFiles1Entry> entries;
  } cases[] = {
      {"identifier below 0", {{-1, "C:\\a", a}}},
      {"identifier above 1999", {{2000, "C:\\a", a}}},
      {"identifier twice", {{7, "C:\\a", a}, {7, "C:\\b", b}}},
      {"path twice in other case", {{1, "C:\\Dir\\A.EXE", a}, {2, "c:\\dir\\a.exe", b}}},
      {"blank path", {{1, "   ", a}}},
      {"path beyond 100 characters", {{1, longPath, a}}},
      {"path holding ;", {{1, "C:\\a;b", a}}},
      {"missing file", {{1, "C:\\a", a}, {2, "C:\\c", folder.File("missing.bin")}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case uses the same path, and the exists check holds only because no case has created
    // it.
    const std::string archive = folder.File("files.1");
    EXPECT_THROW(WriteFiles1(archive, c.entries), EFiles1Error);
    EXPECT_FALSE(std::filesystem::exists(archive));
  }
  // 100 characters are still stored whole.
  WriteFiles1(folder.File("files.1"), {{1, longPath.substr(0, 100), a}});
  TMemoryStream stream(files1_fixtures::ReadBytes(folder.File("files.1")));
  // Reading the path back shows it was stored whole, not cut short.
  EXPECT_EQ(ReadArchiveDirectory(stream, 0).Headers.at(0).SourcePath.Text(),
            longPath.substr(0, 100));
}

}  // namespace
