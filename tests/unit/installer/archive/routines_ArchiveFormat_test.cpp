// The archive layout: fields at their offsets, single archives read back from their own file and
// from inside a larger one, spanned sets over several disks, and damaged directories refused.
#include "installer/components/archive/routines_ArchiveFormat.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/Stream.h"

namespace {

using TBytes = std::vector<std::uint8_t>;

// Reads a little-endian 32-bit signed value, the byte order the header fields use. at() throws
// std::out_of_range when fewer than four bytes remain, so reading past a short buffer fails the
// test instead of reading other memory.
std::int32_t At32(const TBytes& bytes, std::size_t offset) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(bytes.at(offset)) |
                                   static_cast<std::uint32_t>(bytes.at(offset + 1)) << 8 |
                                   static_cast<std::uint32_t>(bytes.at(offset + 2)) << 16 |
                                   static_cast<std::uint32_t>(bytes.at(offset + 3)) << 24);
}

// Inverse of At32: writes the value's four bytes lowest first, so Set32(b, 0, 2) gives 02 00 00
// 00. The tests use it to plant counts and damaged field values.
void Set32(TBytes& bytes, std::size_t offset, std::int32_t value) {
  const auto v = static_cast<std::uint32_t>(value);
  for (std::size_t i = 0; i < 4; ++i)
    bytes.at(offset + i) = static_cast<std::uint8_t>(v >> (8 * i));
}

// Fills the buffer with non-constant content: byte i is seed + 13*i modulo 256, so seed 1 gives 1,
// 14, 27 and so on. Entries built with different seeds differ, so a range taken from the wrong
// place shows up as wrong data.
TBytes Filled(std::size_t size, std::uint8_t seed) {
  TBytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 13);
  return bytes;
}

// One entry as a test describes it: path and identifier go into the header, and the data is
// written verbatim as the entry's packed bytes.
struct TTestEntry {
  std::string path;
  TBytes data;  // stands for the zlib stream: the layout never looks inside it
  std::int32_t callerId = 0;
};

// Builds a header with distinct per-entry values but no placement. The disk and position fields
// keep their defaults until PlaceSingleEntry or the span cursor fills them. FileSize is three
// times the data length so it never equals PackedSize, which keeps the two fields from being
// mistaken for each other.
TArchiveEntryHeader HeaderFor(const TTestEntry& entry, std::int32_t number) {
  TArchiveEntryHeader h;
  h.EntryNumber = number;
  h.FileDate = TArchiveDate::FromDays(36526.5 + number);
  h.SourcePath.SetText(entry.path);
  h.FileSize = static_cast<std::int32_t>(entry.data.size() * 3);
  h.CallerId = entry.callerId;
  h.VersionText.SetText("1.0." + std::to_string(number));
  return h;
}

// What one add operation does to the bytes: a new archive, or entries appended to one.
void AddEntries(TMemoryStream& archive, const std::vector<TTestEntry>& entries) {
  TArchiveDirectory directory;
  // An existing archive's headers are read back first so the rewritten directory keeps them. An
  // empty stream has nothing to read, and even a zero-length stream is refused by the reader, so
  // it starts from an empty directory instead.
  if (archive.Size() > 0) directory = ReadArchiveDirectory(archive, 0);
  // Index of the first new header, used to pair each entry with its header once the push_back loop
  // is done.
  const std::size_t old = directory.Headers.size();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // Numbers restart at 1 on every call rather than continuing from old.
    // AppendingCountsEntryNumbersAgainAndKeepsTheChain pins this down.
    directory.Headers.push_back(HeaderFor(entries[i], static_cast<std::int32_t>(i + 1)));
  }
  // Written before the new entries are placed. In the append test the old bytes differ afterwards
  // only in the count at offset 0.
  WriteArchiveDirectory(archive, directory);
  // New entries go at the end because the old last header's NextHeader already equals the
  // archive's length. The chain therefore continues there without that header being rewritten.
  archive.Seek(0, TSeekOrigin::soEnd);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    TArchiveEntryHeader& h = directory.Headers[old + i];
    // Sets DataStart to position + 172, PackedSize to the data length, EndPosition to the last
    // data byte and NextHeader to just past the data. For example, a 300-byte entry at 5 gets 177,
    // 300, 476 and 477.
    PlaceSingleEntry(h, archive.Position(), static_cast<std::int64_t>(entries[i].data.size()));
    // The header is written after placement and right before its data, so the fields stored in the
    // archive are final.
    WriteEntryHeader(archive, h);
    archive.WriteBuffer(entries[i].data.data(), static_cast<std::int32_t>(entries[i].data.size()));
  }
}

TBytes SingleArchive(const std::vector<TTestEntry>& entries) {
  TMemoryStream archive;
  AddEntries(archive, entries);
  // The result of one add on an empty stream: the five-byte start, then each header followed by
  // its data.
  return archive.Bytes();
}

// The bytes of one entry, gathered from the pieces the layout names.
TBytes EntryData(const TArchiveEntryHeader& h, bool spanned, std::int64_t base,
                 const std::vector<TBytes>& disks) {
  // Maps a disk number to the size of the buffer that holds it. Disk d is disks[d-1] in a spanned
  // set, while a single archive always uses the one buffer. A result of -1 reports a disk that is
  // not there.
  const auto sizeOf = [&](std::int32_t disk) -> std::int64_t {
    const std::size_t index = spanned ? static_cast<std::size_t>(disk - 1) : 0;
    return index < disks.size() ? static_cast<std::int64_t>(disks[index].size()) : -1;
  };
  TBytes data;
  // EntryDataRanges checks the header against those sizes and turns it into pieces of disk, first
  // byte and count. An archive's headers read the same alone as inside a larger file, so base is
  // what shifts the pieces to where the archive actually lies.
  for (const TDataRange& r : EntryDataRanges(h, spanned, base, sizeOf)) {
    // Uses the same disk mapping as sizeOf. r.First and r.Count are used directly as iterator
    // offsets into that buffer.
    const TBytes& disk = disks[spanned ? static_cast<std::size_t>(r.Disk - 1) : 0];
    data.insert(data.end(), disk.begin() + r.First, disk.begin() + r.First + r.Count);
  }
  return data;
}

// The spanning writer over disks of diskCapacity bytes: the single archive's directory with the
// disk positions the cursor hands out, and the data copied unchanged.
std::vector<TBytes> Span(const TBytes& single, std::size_t diskCapacity) {
  TMemoryStream source(single);
  TArchiveDirectory directory = ReadArchiveDirectory(source, 0);
  // Only the flag changes here. Every header field except the placement fields and NextHeader is
  // carried over as read, which SpannedSetCarriesDataAcrossDisks checks.
  directory.Spanned = true;
  // The cursor starts past a directory of 5 bytes plus 172 per header. For three headers
  // Position() is 521, so disk 1 begins as 521 zero bytes reserved for the directory that is
  // written at the end.
  TSpanCursor cursor(static_cast<std::int32_t>(directory.Headers.size()));
  std::vector<TBytes> disks(1, TBytes(static_cast<std::size_t>(cursor.Position())));
  for (TArchiveEntryHeader& h : directory.Headers) {
    // Each entry's bytes are gathered from the single archive with base 0, giving a plain copy.
    const TBytes data = EntryData(h, false, 0, {single});
    // BeginEntry records the disk and position where the data starts, and EndEntry records where
    // the last byte fell. The data writes and Wrote calls must therefore come between the two.
    cursor.BeginEntry(h);
    for (std::size_t done = 0; done < data.size();) {
      // A disk is switched only while data remains. An entry that begins on a full disk keeps that
      // disk as its first, with no bytes on it, and an empty entry never causes a new disk.
      if (disks.back().size() >= diskCapacity) {
        cursor.NextDisk();
        disks.emplace_back();
      }
      // Takes the smaller of the rest of the entry and the room left on the current disk. With
      // capacity 1000 and 821 bytes used, the second entry puts 179 bytes on disk 1.
      const std::size_t n = std::min(data.size() - done, diskCapacity - disks.back().size());
      disks.back().insert(disks.back().end(), data.begin() + static_cast<std::ptrdiff_t>(done),
                          data.begin() + static_cast<std::ptrdiff_t>(done + n));
      // Keeps the cursor's position in step with the bytes appended, so EndEntry sees the real
      // offset. After NextDisk the position counts from 0 again, as the second entry ending at 820
      // on disk 6 shows.
      cursor.Wrote(static_cast<std::int64_t>(n));
      done += n;
    }
    cursor.EndEntry(h);
  }
  TMemoryStream first(disks[0]);
  // Written last, over the reserved zeros, because the disk fields are known only once every entry
  // is laid out. In a spanned set NextHeader is 5 + 172*(i+1), since the headers stand back to
  // back.
  WriteArchiveDirectory(first, directory);
  disks[0] = first.Bytes();
  return disks;
}

// Expects the call to raise ETmbrCompress with exactly that message.
void ExpectArchiveError(const std::function<void()>& call, const std::string& message) {
  try {
    call();
    // Reached only when the call returned normally. An exception of another type is not caught
    // here and fails the test through gtest instead.
    ADD_FAILURE() << "no exception, expected \"" << message << "\"";
  } catch (const ETmbrCompress& e) {
    // Both type and message are checked, because several distinct faults share the ETmbrCompress
    // type.
    EXPECT_EQ(e.Message(), message);
  }
}

// Sizes 300, 5000 and 17 make the second entry span several 1000-byte disks and the third share
// the last one. The identifiers include 1999 and 2000 for the lookup table's cases.
const std::vector<TTestEntry> kEntries = {
    {"C:\\Src\\setup.exe", Filled(300, 1), 7},
    {"C:\\Src\\kestrel.scr", Filled(5000, 2), 1999},
    {"C:\\Src\\uninstall.exe", Filled(17, 3), 2000},
};

}  // namespace

TEST(ArchiveFormatTest, HeaderFieldsLieAtTheirOffsets) {
  TArchiveEntryHeader h;
  h.EntryNumber = 0x01020304;
  h.FileDate = TArchiveDate::FromDays(36526.5);  // 1 January 2000, noon
  h.EndDisk = 200;
  h.EndPosition = 0x11223344;
  h.SourcePath.SetText("C:\\Src\\App.exe");
  h.NextHeader = 0x21222324;
  h.FileSize = -5;
  h.DataStart = 0x31323334;
  h.PackedSize = 0x41424344;
  h.FirstDisk = 255;
  h.CallerId = 1999;
  h.VersionText.SetText("4.10.1998");
  // The header encodes to a 172-byte image. The disk numbers occupy only the low byte of their
  // 32-bit slots.
  const TEntryHeaderBytes raw = EncodeEntryHeader(h);
  const TBytes bytes(raw.begin(), raw.end());

  const struct {
    const char* field;
    std::size_t offset;
    std::int32_t expected;
  } ints[] = {
      {"EntryNumber", 0, 0x01020304},  {"EndDisk", 12, 200},    {"EndPosition", 16, 0x11223344},
      {"NextHeader", 124, 0x21222324}, {"FileSize", 128, -5},   {"DataStart", 132, 0x31323334},
      {"PackedSize", 136, 0x41424344}, {"FirstDisk", 140, 255}, {"CallerId", 144, 1999},
  };
  for (const auto& c : ints) {
    SCOPED_TRACE(c.field);
    EXPECT_EQ(At32(bytes, c.offset), c.expected);
  }
  // The date is the IEEE 754 double, little-endian.
  const TBytes date = {0x00, 0x00, 0x00, 0x00, 0xd0, 0xd5, 0xe1, 0x40};
  EXPECT_EQ(TBytes(bytes.begin() + 4, bytes.begin() + 12), date);
  // The source path is stored as a length byte followed by its characters: 14 for the 14-character
  // path above. Its text starts at 21 in a 100-character field that ends at 120.
  EXPECT_EQ(bytes[20], 14);
  EXPECT_EQ(std::string(bytes.begin() + 21, bytes.begin() + 35), "C:\\Src\\App.exe");
  // The version text uses the same scheme: length 9 at 148, characters from 149, and a field
  // ending at 168.
  EXPECT_EQ(bytes[148], 9);
  EXPECT_EQ(std::string(bytes.begin() + 149, bytes.begin() + 158), "4.10.1998");
  // Everything behind the texts and all padding is zero in a header the program makes.
  for (std::size_t i : {35u, 120u, 121u, 123u, 158u, 168u, 169u, 171u}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(bytes[i], 0);
  }
  // Decoding restores every field, including the date as the exact double.
  EXPECT_EQ(DecodeEntryHeader(raw), h);
  EXPECT_EQ(DecodeEntryHeader(raw).FileDate.Days(), 36526.5);
}

TEST(ArchiveFormatTest, DecodingKeepsEveryByteAndClampsLengths) {
  TEntryHeaderBytes raw;
  // Every byte is made non-zero, so any byte the decoder dropped would show up on re-encoding.
  for (std::size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<std::uint8_t>(0x80 + i);
  // Disk numbers are the low byte alone; the writer puts zeros above it.
  raw[140] = 3;
  raw[12] = 9;
  raw[20] = 250;  // beyond its 100 characters
  raw[148] = 21;  // beyond its 20 characters
  const TArchiveEntryHeader h = DecodeEntryHeader(raw);
  EXPECT_EQ(h.FirstDisk, 3);
  EXPECT_EQ(h.EndDisk, 9);
  // The texts are cut to their fields' capacity. The re-encode check below shows that the stored
  // length bytes 250 and 21, the padding and the bytes behind the texts all come back as read.
  EXPECT_EQ(h.SourcePath.Text().size(), 100u);
  EXPECT_EQ(h.VersionText.Text().size(), 20u);
  TEntryHeaderBytes expected = raw;
  // The disk fields' upper three bytes are the one exception: decoding keeps only the low byte,
  // and encoding writes zeros above it.
  for (std::size_t i : {141u, 142u, 143u, 13u, 14u, 15u}) expected[i] = 0;
  EXPECT_EQ(EncodeEntryHeader(h), expected);

  // Any date bits come back unchanged, not only those of ordinary numbers.
  TArchiveEntryHeader nan;
  nan.FileDate.Bits = 0x7FF0000000000001ull;
  EXPECT_EQ(DecodeEntryHeader(EncodeEntryHeader(nan)).FileDate.Bits, 0x7FF0000000000001ull);
}

TEST(ArchiveFormatTest, DiskNumbersBeyondOneByteAreRefusedWhenWriting) {
  // 0x101 has 1 as its low byte, so the encoder must reject it rather than truncate it to disk 1.
  // -1 and 256 lie just outside the one-byte range.
  for (std::int32_t disk : {-1, 256, 0x101}) {
    SCOPED_TRACE(disk);
    TArchiveEntryHeader first;
    first.FirstDisk = disk;
    // Each disk field is checked on its own, with the other left at its default.
    ExpectArchiveError([&] { EncodeEntryHeader(first); }, kTooManyDisksMessage);
    TArchiveEntryHeader end;
    end.EndDisk = disk;
    ExpectArchiveError([&] { EncodeEntryHeader(end); }, kTooManyDisksMessage);
  }
}

TEST(ArchiveFormatTest, EmptyArchiveIsFiveBytes) {
  const TBytes bytes = SingleArchive({});
  // A four-byte count of zero followed by a spanned flag byte of zero, with no headers after them.
  EXPECT_EQ(bytes, (TBytes{0, 0, 0, 0, 0}));
  TMemoryStream stream(bytes);
  const TArchiveDirectory directory = ReadArchiveDirectory(stream, 0);
  EXPECT_FALSE(directory.Spanned);
  EXPECT_TRUE(directory.Headers.empty());
}

TEST(ArchiveFormatTest, SingleArchiveChainsHeadersBehindTheirData) {
  const TBytes bytes = SingleArchive(kEntries);
  // The directory start, three 172-byte headers and the three data blocks come to 5838 bytes.
  ASSERT_EQ(bytes.size(), 5u + 3 * 172 + 300 + 5000 + 17);
  EXPECT_EQ(At32(bytes, 0), 3);
  EXPECT_EQ(bytes[4], 0);
  // Walks the chain from the first header at offset 5, through 477 and 5649, to the end at 5838.
  std::size_t position = 5;
  for (std::size_t i = 0; i < kEntries.size(); ++i) {
    SCOPED_TRACE(kEntries[i].path);
    const auto size = static_cast<std::int32_t>(kEntries[i].data.size());
    const auto dataStart = static_cast<std::int32_t>(position + 172);
    EXPECT_EQ(At32(bytes, position + 132), dataStart);
    EXPECT_EQ(At32(bytes, position + 136), size);
    // EndPosition is the offset of the last data byte, one less than NextHeader: 476 and 477 for
    // the first entry.
    EXPECT_EQ(At32(bytes, position + 16), dataStart + size - 1);
    EXPECT_EQ(At32(bytes, position + 124), dataStart + size);
    EXPECT_EQ(At32(bytes, position + 140), 0);
    EXPECT_EQ(At32(bytes, position + 12), 0);
    position = static_cast<std::size_t>(dataStart + size);
  }
  // The last entry's next header is the archive's length.
  EXPECT_EQ(position, bytes.size());
}

TEST(ArchiveFormatTest, ArchiveInsideALargerFileReadsTheSameAsOnItsOwn) {
  const TBytes archive = SingleArchive(kEntries);
  const TBytes other = SingleArchive({{"C:\\Setup\\Setup.exe", Filled(40, 9), 0}});
  // A loader program in front, the archive, then a second archive behind it.
  TBytes program = Filled(1234, 7);
  // The two readings below compare equal, so the headers hold positions relative to the archive's
  // own start. The offset therefore has to be passed separately as the base.
  const std::int64_t offset = static_cast<std::int64_t>(program.size());
  program.insert(program.end(), archive.begin(), archive.end());
  program.insert(program.end(), other.begin(), other.end());

  TMemoryStream own(archive);
  TMemoryStream embedded(program);
  const TArchiveDirectory a = ReadArchiveDirectory(own, 0);
  const TArchiveDirectory b = ReadArchiveDirectory(embedded, offset);
  ASSERT_EQ(a.Headers.size(), kEntries.size());
  EXPECT_EQ(a.Headers, b.Headers);
  for (std::size_t i = 0; i < kEntries.size(); ++i) {
    SCOPED_TRACE(kEntries[i].path);
    EXPECT_EQ(a.Headers[i].SourcePath.Text(), kEntries[i].path);
    EXPECT_EQ(EntryData(a.Headers[i], false, 0, {archive}), kEntries[i].data);
    EXPECT_EQ(EntryData(b.Headers[i], false, offset, {program}), kEntries[i].data);
  }
  // The second archive begins 1234 + 5838 bytes in. Reading it there shows that a directory need
  // not run to the end of the file it sits in.
  const std::int64_t behind = offset + static_cast<std::int64_t>(archive.size());
  const TArchiveDirectory second = ReadArchiveDirectory(embedded, behind);
  ASSERT_EQ(second.Headers.size(), 1u);
  EXPECT_EQ(EntryData(second.Headers[0], false, behind, {program}), Filled(40, 9));
}

TEST(ArchiveFormatTest, AppendingCountsEntryNumbersAgainAndKeepsTheChain) {
  TMemoryStream archive;
  AddEntries(archive, {kEntries[0]});
  // Snapshot of the one-entry archive, so the bytes the second add leaves untouched can be
  // compared.
  const TBytes before = archive.Bytes();
  AddEntries(archive, {kEntries[1]});
  // Only the count changed in what was there before.
  TBytes expected = before;
  // The second add rewrote only the count, from 1 to 2. The first header's NextHeader already
  // pointed at where the new header went.
  Set32(expected, 0, 2);
  EXPECT_EQ(TBytes(archive.Bytes().begin(), archive.Bytes().begin() + before.size()), expected);
  const TArchiveDirectory directory = ReadArchiveDirectory(archive, 0);
  ASSERT_EQ(directory.Headers.size(), 2u);
  EXPECT_EQ(directory.Headers[0].EntryNumber, 1);
  // Each add numbers its own entries from 1, so both entries read back as number 1.
  EXPECT_EQ(directory.Headers[1].EntryNumber, 1);
  EXPECT_EQ(EntryData(directory.Headers[1], false, 0, {archive.Bytes()}), kEntries[1].data);
}

TEST(ArchiveFormatTest, LookupsByNameAndIdentifier) {
  // 127 characters, longer than the 100-character path field, so only its first 100 are stored.
  const std::string longPath = "C:\\" + std::string(120, 'x') + ".exe";
  std::vector<TTestEntry> entries = kEntries;
  entries.push_back({longPath, Filled(3, 4), 7});  // same identifier as the first: it wins
  entries.push_back({"C:\\Src\\zero.dat", Filled(5, 6), 0});  // the first slot
  TMemoryStream stream(SingleArchive(entries));
  const TArchiveDirectory directory = ReadArchiveDirectory(stream, 0);
  EXPECT_EQ(directory.Headers[3].SourcePath.Text(), longPath.substr(0, 100));

  const struct {
    std::string request;
    std::int32_t expected;
  } names[] = {
      {"c:\\src\\SETUP.EXE", 0},
      {"C:\\Src\\kestrel.scr;anything;more", 1},
      {"C:\\Src\\kestrel.scr ", -1},
      {"C:\\Src\\", -1},
      {"", -1},
      {longPath, -1},
      {longPath.substr(0, 100), 3},
  };
  // IndexOfName compares without regard to case and ignores everything from the first semicolon
  // on, but does not trim blanks. The full long path misses because only its first 100 characters
  // were stored. No match gives -1.
  for (const auto& c : names) {
    SCOPED_TRACE(c.request);
    EXPECT_EQ(IndexOfName(directory, c.request), c.expected);
  }

  TArchiveIdTable ids;
  // Before Rebuild the table knows no identifier, not even 0.
  EXPECT_EQ(ids.IndexOf(0), -1);
  ids.Rebuild(directory);
  const struct {
    std::int32_t id;
    std::int32_t expected;
  } cases[] = {{7, 3}, {1999, 1}, {2000, -1}, {-1, -1}, {0, 4}, {8, -1}, {1998, -1}};
  // The later entry with identifier 7, at index 3, replaces the first one. 2000 is not found
  // although the third entry carries it, while 1999 is found. 0 finds the last entry.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(ids.IndexOf(c.id), c.expected);
  }
  // A table rebuilt for another archive forgets the first one's identifiers.
  ids.Rebuild(TArchiveDirectory());
  EXPECT_EQ(ids.IndexOf(7), -1);
}

TEST(ArchiveFormatTest, SpannedSetCarriesDataAcrossDisks) {
  const TBytes single = SingleArchive(kEntries);
  // Disk 1 holds the directory (521 bytes), the first entry and the start of the second.
  const std::vector<TBytes> disks = Span(single, 1000);
  // Disk 1 holds 521 bytes of directory, 300 of the first entry and 179 of the second. Disks 2 to
  // 5 take 4000 more, and disk 6 gets the remaining 821 plus the third entry's 17, making 838.
  ASSERT_EQ(disks.size(), 6u);
  EXPECT_EQ(disks[0].size(), 1000u);
  EXPECT_EQ(disks[5].size(), 838u);

  TMemoryStream first(disks[0]);
  const TArchiveDirectory directory = ReadArchiveDirectory(first, 0);
  ASSERT_TRUE(directory.Spanned);
  ASSERT_EQ(directory.Headers.size(), 3u);
  const struct {
    std::int32_t firstDisk, dataStart, endDisk, endPosition;
  } expected[] = {
      {1, 521, 1, 820},
      {1, 821, 6, 820},  // 179 bytes on disk 1, 4 full disks, 821 bytes on disk 6
      {6, 821, 6, 837},
  };
  for (std::size_t i = 0; i < kEntries.size(); ++i) {
    SCOPED_TRACE(kEntries[i].path);
    const TArchiveEntryHeader& h = directory.Headers[i];
    EXPECT_EQ(h.FirstDisk, expected[i].firstDisk);
    EXPECT_EQ(h.DataStart, expected[i].dataStart);
    EXPECT_EQ(h.EndDisk, expected[i].endDisk);
    EXPECT_EQ(h.EndPosition, expected[i].endPosition);
    // Spanned headers stand back to back after the five-byte start: 177, 349 and 521.
    EXPECT_EQ(h.NextHeader, 5 + 172 * static_cast<std::int32_t>(i + 1));
    EXPECT_EQ(EntryData(h, true, 0, disks), kEntries[i].data);
    // Every other field is the single archive's header as it was.
    TMemoryStream source(single);
    TArchiveEntryHeader original = ReadArchiveDirectory(source, 0).Headers[i];
    original.FirstDisk = h.FirstDisk;
    original.DataStart = h.DataStart;
    original.EndDisk = h.EndDisk;
    original.EndPosition = h.EndPosition;
    original.NextHeader = h.NextHeader;
    EXPECT_EQ(h, original);
  }
}

TEST(ArchiveFormatTest, EntryStartingAtTheEndOfADiskEndsOnTheNext) {
  // Disk 1 is full right after the first entry: the second begins there with no bytes on it.
  const TBytes single = SingleArchive(kEntries);
  // The capacity 821 equals the 521-byte directory plus the first entry's 300 bytes, so disk 1 is
  // exactly full when the second entry begins.
  const std::vector<TBytes> disks = Span(single, 521 + 300);
  TMemoryStream first(disks[0]);
  const TArchiveDirectory directory = ReadArchiveDirectory(first, 0);
  const TArchiveEntryHeader& h = directory.Headers[1];
  EXPECT_EQ(h.FirstDisk, 1);
  EXPECT_EQ(h.DataStart, 821);
  // 5000 bytes over disks of 821: disks 2 to 7 take 4926, and the last 74 land on disk 8.
  EXPECT_EQ(h.EndDisk, 8);
  EXPECT_EQ(EntryData(h, true, 0, disks), kEntries[1].data);
  EXPECT_EQ(EntryData(directory.Headers[2], true, 0, disks), kEntries[2].data);
}

// Disk 1 full right behind the directory: its last header ends on the disk's last byte and
// every entry's data begins on disk 2. The set reads whole; one byte less of disk 1 cuts the
// last header.
TEST(ArchiveFormatTest, FirstDiskHoldingExactlyTheDirectoryReadsWhole) {
  const struct {
    const char* name;
    std::vector<TTestEntry> entries;
  } cases[] = {
      {"one entry", {kEntries[0]}},
      {"three entries", kEntries},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t directorySize = 5 + 172 * c.entries.size();
    // A capacity equal to the directory leaves disk 1 no room for data. The first entry therefore
    // starts there at directorySize with zero bytes and continues on disk 2.
    const std::vector<TBytes> disks = Span(SingleArchive(c.entries), directorySize);
    ASSERT_GE(disks.size(), 2u);
    ASSERT_EQ(disks[0].size(), directorySize);
    TMemoryStream first(disks[0]);
    const TArchiveDirectory directory = ReadArchiveDirectory(first, 0);
    ASSERT_TRUE(directory.Spanned);
    ASSERT_EQ(directory.Headers.size(), c.entries.size());
    EXPECT_EQ(directory.Headers[0].FirstDisk, 1);
    EXPECT_EQ(directory.Headers[0].DataStart, static_cast<std::int32_t>(directorySize));
    EXPECT_GE(directory.Headers[0].EndDisk, 2);
    for (std::size_t i = 0; i < c.entries.size(); ++i) {
      SCOPED_TRACE(c.entries[i].path);
      EXPECT_EQ(EntryData(directory.Headers[i], true, 0, disks), c.entries[i].data);
    }
    // Dropping disk 1's last byte cuts the last header, which must be refused even though no data
    // lived on that disk.
    TMemoryStream cut(TBytes(disks[0].begin(), disks[0].end() - 1));
    ExpectArchiveError([&] { ReadArchiveDirectory(cut, 0); }, kCorruptArchiveMessage);
  }
}

TEST(ArchiveFormatTest, TheTwoHundredFiftySixthDiskIsAnError) {
  // With no headers the cursor starts on disk 1 at position 5, just past the directory start.
  TSpanCursor cursor(0);
  // 254 switches reach disk 255, the highest number a one-byte disk field holds.
  for (std::int32_t disk = 2; disk <= 255; ++disk) cursor.NextDisk();
  EXPECT_EQ(cursor.Disk(), 255);
  cursor.Wrote(10);
  // The failed switch leaves both the disk and the position as they were.
  ExpectArchiveError([&] { cursor.NextDisk(); }, kTooManyDisksMessage);
  // The cursor stays on disk 255: nothing wraps to disk 0.
  EXPECT_EQ(cursor.Disk(), 255);
  EXPECT_EQ(cursor.Position(), 10);

  // Disks of 200 bytes: disk 1 has room for 23 after the directory, the 254 others for 200 each.
  ExpectArchiveError(
      [] {
        // Disk 1 has 200 - 177 = 23 bytes free. 23 + 254*200 fills all 255 disks exactly, so one
        // more byte needs a 256th disk.
        Span(SingleArchive({{"C:\\a", Filled(23 + 254 * 200 + 1, 5), 0}}), 200);
      },
      kTooManyDisksMessage);
  // A set of 255 disks is still readable.
  const std::vector<TBytes> disks =
      Span(SingleArchive({{"C:\\a", Filled(23 + 254 * 200 - 7, 5), 0}}), 200);
  // Seven bytes short of full, the last disk holds 193 bytes, so EndPosition is 192.
  ASSERT_EQ(disks.size(), 255u);
  TMemoryStream first(disks[0]);
  const TArchiveDirectory directory = ReadArchiveDirectory(first, 0);
  EXPECT_EQ(directory.Headers[0].EndDisk, 255);
  EXPECT_EQ(directory.Headers[0].EndPosition, 192);
  EXPECT_EQ(EntryData(directory.Headers[0], true, 0, disks), Filled(23 + 254 * 200 - 7, 5));
}

TEST(ArchiveFormatTest, DiskFileNames) {
  const struct {
    const char* path;
    std::int32_t disk;
    const char* expected;
  } cases[] = {
      {"A:\\files.1", 2, "A:\\files.2"},
      {"A:\\files.1", 12, "A:\\files.12"},
      {"files.1", 255, "files.255"},
      {"C:\\dir.x\\files", 3, "C:\\dir.x\\files.3"},
      {"C:\\a\\files.12", 1, "C:\\a\\files.1"},
      {"A:files.1", 4, "A:files.4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // DiskFileName replaces what follows the last dot in the file's own name with the disk number,
    // or appends a dot and the number when that name has none. The dot in the directory name dir.x
    // is left alone.
    EXPECT_EQ(DiskFileName(c.path, c.disk), c.expected);
  }
  // Disk numbers outside 1 to 255 are refused, the same range the span cursor allows.
  for (std::int32_t disk : {0, -1, 256}) {
    SCOPED_TRACE(disk);
    ExpectArchiveError([&] { DiskFileName("A:\\files.1", disk); }, kTooManyDisksMessage);
  }
}

TEST(ArchiveFormatTest, DamagedSingleDirectoriesAreRefused) {
  const TBytes good = SingleArchive(kEntries);
  // 5 for the start, plus the first header's 172 bytes and its 300 data bytes.
  const std::size_t second = 5 + 172 + 300;  // the second header's position
  // The first header's correct values are DataStart 177, PackedSize 300, EndPosition 476 and
  // NextHeader 477. The damaged values 178, 299 and 477 are each one off, so each case breaks a
  // single rule the reader checks.
  const struct {
    const char* name;
    std::function<void(TBytes&)> damage;
    const char* message;
  } cases[] = {
      {"negative count", [](TBytes& b) { Set32(b, 0, -1); }, kCorruptArchiveMessage},
      {"count beyond the file", [](TBytes& b) { Set32(b, 0, 0x7FFFFFFF); }, kCorruptArchiveMessage},
      {"one entry too many", [](TBytes& b) { Set32(b, 0, 4); }, kCorruptArchiveMessage},
      {"spanned flag 2", [](TBytes& b) { b[4] = 2; }, kCorruptArchiveMessage},
      {"next header backwards", [](TBytes& b) { Set32(b, 5 + 124, 5); }, kCorruptArchiveMessage},
      {"next header beyond the file", [](TBytes& b) { Set32(b, second + 124, 0x7FFFFFF0); },
       kCorruptArchiveMessage},
      {"negative next header", [](TBytes& b) { Set32(b, 5 + 124, -172); }, kCorruptArchiveMessage},
      {"data start off its header", [](TBytes& b) { Set32(b, 5 + 132, 178); },
       kCorruptArchiveMessage},
      {"negative packed size", [](TBytes& b) { Set32(b, 5 + 136, -1); }, kCorruptArchiveMessage},
      {"packed size disagrees", [](TBytes& b) { Set32(b, 5 + 136, 299); }, kCorruptArchiveMessage},
      {"end position disagrees", [](TBytes& b) { Set32(b, 5 + 16, 477); }, kCorruptArchiveMessage},
      {"negative file size", [](TBytes& b) { Set32(b, second + 128, -1); }, kCorruptArchiveMessage},
      {"first disk in a single archive", [](TBytes& b) { b[5 + 140] = 1; }, kCorruptArchiveMessage},
      {"end disk in a single archive", [](TBytes& b) { b[second + 12] = 1; },
       kCorruptArchiveMessage},
      {"empty source path", [](TBytes& b) { b[second + 20] = 0; }, kInvalidHeaderMessage},
      {"blank source path",
       [](TBytes& b) {
         // A path of three blank characters is refused like an empty one.
         b[5 + 20] = 3;
         b[5 + 21] = ' ';
         b[5 + 22] = '\t';
         b[5 + 23] = ' ';
       },
       kInvalidHeaderMessage},
      {"cut in the directory start", [](TBytes& b) { b.resize(4); }, kShortDirectoryMessage},
      {"cut in a header", [](TBytes& b) { b.resize(second + 100); }, kCorruptArchiveMessage},
      {"cut in the last data", [](TBytes& b) { b.pop_back(); }, kCorruptArchiveMessage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case damages a fresh copy of the good archive, so one fault is seen at a time.
    TBytes bytes = good;
    c.damage(bytes);
    TMemoryStream stream(bytes);
    // Empty and blank paths give the invalid-header message, and a cut before five bytes gives the
    // short-directory message. All other cases give the corrupt-archive message.
    ExpectArchiveError([&] { ReadArchiveDirectory(stream, 0); }, c.message);
  }
}

TEST(ArchiveFormatTest, EveryCutOfAnArchiveIsRefused) {
  const TBytes good = SingleArchive(kEntries);
  // Every proper prefix from 0 to 5837 bytes is refused, including cuts inside the last entry's
  // data.
  for (std::size_t length = 0; length < good.size(); ++length) {
    SCOPED_TRACE(length);
    TMemoryStream stream(TBytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(length)));
    // Only the type is checked here, because the message depends on where the cut falls.
    EXPECT_THROW(ReadArchiveDirectory(stream, 0), ETmbrCompress);
  }
}

TEST(ArchiveFormatTest, BaseOutsideTheFileIsRefused) {
  TMemoryStream stream(SingleArchive(kEntries));
  const std::int64_t size = stream.Size();
  // -1 lies before the file, size - 4 leaves four bytes (one short of the five-byte start), and
  // size + 1 lies past the end.
  for (std::int64_t base : {std::int64_t{-1}, size - 4, size + 1}) {
    SCOPED_TRACE(base);
    ExpectArchiveError([&] { ReadArchiveDirectory(stream, base); }, kShortDirectoryMessage);
  }
}

TEST(ArchiveFormatTest, DamagedSpannedSetsAreRefused) {
  const std::vector<TBytes> good = Span(SingleArchive(kEntries), 1000);
  const std::size_t second = 5 + 172;
  // In the good disk 1, the first entry has DataStart 521 and EndPosition 820, and the second has
  // DataStart 821 with 179 of its bytes on disk 1. Each damage below is one off from these values
  // or out of range.
  const struct {
    const char* name;
    std::function<void(TBytes&)> damage;
  } cases[] = {
      {"first disk 0", [](TBytes& b) { b[5 + 140] = 0; }},
      {"end disk before first disk", [&](TBytes& b) { b[second + 12] = 0; }},
      {"data not where the directory ends", [](TBytes& b) { Set32(b, 5 + 132, 520); }},
      {"gap between entries", [&](TBytes& b) { Set32(b, second + 132, 822); }},
      {"next header not behind its header", [](TBytes& b) { Set32(b, 5 + 124, 5 + 172 + 1); }},
      {"end position beyond disk 1", [](TBytes& b) { Set32(b, 5 + 16, 1000); }},
      {"packed size below the bytes on disk 1", [&](TBytes& b) { Set32(b, second + 136, 100); }},
      {"negative end position", [&](TBytes& b) { Set32(b, second + 16, -1); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Only disk 1 is given: the directory is checked against that disk's own length.
    TBytes bytes = good[0];
    c.damage(bytes);
    TMemoryStream stream(bytes);
    ExpectArchiveError([&] { ReadArchiveDirectory(stream, 0); }, kCorruptArchiveMessage);
  }
  // The last entry's end disk before its first, its positions and packed size as written:
  // nothing else in it disagrees.
  {
    // With two entries on 1000-byte disks, the second entry, now the last, starts on disk 1 and
    // ends on a later one.
    TBytes bytes = Span(SingleArchive({kEntries[0], kEntries[1]}), 1000)[0];
    ASSERT_EQ(bytes.at(second + 140), 1);
    ASSERT_GT(bytes.at(second + 12), 1);
    bytes[second + 12] = 0;
    TMemoryStream stream(bytes);
    ExpectArchiveError([&] { ReadArchiveDirectory(stream, 0); }, kCorruptArchiveMessage);
  }
  // The last entry ends on disk 1's last byte: read whole, that disk is good; one byte short, the
  // entry would end beyond it.
  const std::vector<TBytes> exact = Span(SingleArchive({kEntries[0]}), 5 + 172 + 300);
  ASSERT_EQ(exact.size(), 1u);
  {
    TMemoryStream whole(exact[0]);
    const TArchiveDirectory directory = ReadArchiveDirectory(whole, 0);
    ASSERT_EQ(directory.Headers.size(), 1u);
    EXPECT_EQ(directory.Headers[0].EndDisk, 1);
    EXPECT_EQ(directory.Headers[0].EndPosition, 5 + 172 + 300 - 1);
    TMemoryStream cut(TBytes(exact[0].begin(), exact[0].end() - 1));
    ExpectArchiveError([&] { ReadArchiveDirectory(cut, 0); }, kCorruptArchiveMessage);
  }
  // A spanned directory never lies inside a larger file.
  TBytes embedded(10, 0);
  embedded.insert(embedded.end(), good[0].begin(), good[0].end());
  TMemoryStream stream(embedded);
  ExpectArchiveError([&] { ReadArchiveDirectory(stream, 10); }, kCorruptArchiveMessage);
}

TEST(ArchiveFormatTest, DataRangesAreCheckedAgainstEachDisk) {
  const std::vector<TBytes> disks = Span(SingleArchive(kEntries), 1000);
  TMemoryStream first(disks[0]);
  // The second entry spans disks 1 to 6: 179 bytes on disk 1, 1000 on each of disks 2 to 5, and
  // 821 on disk 6.
  const TArchiveEntryHeader h = ReadArchiveDirectory(first, 0).Headers[1];
  const struct {
    const char* name;
    std::function<std::int64_t(std::int32_t)> size;
  } cases[] = {
      {"a middle disk shorter", [](std::int32_t d) -> std::int64_t { return d == 3 ? 999 : 1000; }},
      {"a middle disk longer", [](std::int32_t d) -> std::int64_t { return d == 3 ? 1001 : 1000; }},
      {"the last disk too short",
       [](std::int32_t d) -> std::int64_t { return d == 6 ? 100 : 1000; }},
      {"a disk missing", [](std::int32_t d) -> std::int64_t { return d == 4 ? -1 : 1000; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectArchiveError([&] { EntryDataRanges(h, true, 0, c.size); }, kCorruptArchiveMessage);
  }
  // Disks out of order, with the packed size of the disks from the first to the last (none).
  TArchiveEntryHeader backwards = h;
  backwards.FirstDisk = 3;
  backwards.EndDisk = 2;
  backwards.PackedSize = 0;
  ExpectArchiveError(
      [&] { EntryDataRanges(backwards, true, 0, [](std::int32_t) { return 1000; }); },
      kCorruptArchiveMessage);
  // Read as a single archive the same header disagrees with itself.
  ExpectArchiveError([&] { EntryDataRanges(h, false, 0, [](std::int32_t) { return 100000; }); },
                     kCorruptArchiveMessage);
}

namespace {

// Takes only so many bytes, as a full disk does.
class TShortStream : public TMemoryStream {
 public:
  // room is the total number of bytes the stream accepts, counted from its start.
  explicit TShortStream(std::int64_t room) : room_(room) {}
  std::int32_t Write(const void* buffer, std::int32_t count) override {
    // Each write is capped at the room left behind the current position. Once the room is used up
    // every write returns 0, so the caller gets a short count.
    const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(count, room_ - Position()));
    return n <= 0 ? 0 : TMemoryStream::Write(buffer, n);
  }

 private:
  std::int64_t room_;
};

}  // namespace

TEST(ArchiveFormatTest, ShortWritesOfTheDirectoryAreReported) {
  TMemoryStream source(SingleArchive(kEntries));
  TArchiveDirectory directory = ReadArchiveDirectory(source, 0);
  directory.Spanned = true;
  // 0 and 4 cut the five-byte start, and 5 admits the start but no header. 176 stops one byte
  // short of the first header, and 359 cuts the third header, which spans 349 to 520.
  for (std::int64_t room : {0, 4, 5, 5 + 171, 5 + 2 * 172 + 10}) {
    SCOPED_TRACE(room);
    TShortStream stream(room);
    ExpectArchiveError([&] { WriteArchiveDirectory(stream, directory); }, kWriteHeadersMessage);
  }
  // A room of exactly 521 bytes is enough, since the spanned directory is the start plus three
  // headers and nothing more.
  TShortStream exact(5 + 3 * 172);
  WriteArchiveDirectory(exact, directory);
  EXPECT_EQ(exact.Size(), 5 + 3 * 172);
}

TEST(ArchiveFormatTest, PositionsBeyondTwoGigabytesAreRefused) {
  TArchiveEntryHeader h;
  // With an entry at 5, NextHeader is 5 + 172 + the packed size. This packed size makes it one
  // past the largest 32-bit signed value.
  ExpectArchiveError([&] { PlaceSingleEntry(h, 5, 0x7FFFFFFFll - 5 - 172 + 1); },
                     kArchiveTooLargeMessage);
  ExpectArchiveError([&] { PlaceSingleEntry(h, 5, -1); }, kArchiveTooLargeMessage);
  // The largest accepted placement puts NextHeader exactly at 0x7FFFFFFF.
  PlaceSingleEntry(h, 5, 0x7FFFFFFFll - 5 - 172);
  EXPECT_EQ(h.NextHeader, 0x7FFFFFFF);
  TSpanCursor cursor(1);
  // From position 177, a write of 0x7FFFFFFF bytes would overflow the position. It is refused, and
  // the position stays at 177.
  ExpectArchiveError([&] { cursor.Wrote(0x7FFFFFFFll); }, kArchiveTooLargeMessage);
  EXPECT_EQ(cursor.Position(), 177);
}

// The fixed texts the tests above expect through their names, letter for letter as the
// installer has always shown them ("could possible" included).
TEST(ArchiveFormatTest, FixedMessagesKeepTheirWording) {
  const struct {
    const char* name;
    std::string_view constant;
    std::string_view text;
  } cases[] = {
      {"corrupt archive", kCorruptArchiveMessage,
       "Could not read the file headers for the compressed file. The Archive file could possible "
       "be corrupt"},
      {"short directory start", kShortDirectoryMessage,
       "Could not read the file header count for the compressed file"},
      {"invalid header", kInvalidHeaderMessage, "Tried to add an invalid file header"},
      {"short write", kWriteHeadersMessage,
       "Could not write the file headers for the compressed file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Compared as string views, so each constant must match the text character for character and
    // in length.
    EXPECT_EQ(c.constant, c.text);
  }
}
