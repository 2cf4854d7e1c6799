// The self-extractor trailer and the remote file list: fields at their offsets, round trips,
// and damaged or hostile input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "installer/components/buildformats/routines_BuildFormats.h"

namespace {

using TBytes = std::vector<std::uint8_t>;

std::int32_t At32(const std::uint8_t* bytes, int offset) {
  return byte_fields::Get32(bytes, offset);
}

// The trailer's layout, byte by byte: a length-prefixed tag from offset 0, the four 32-bit
// positions at 16, 20, 24 and 28, and the length-prefixed title at 53. Every other byte is
// expected to stay zero.
TEST(SelfExtractorTrailerTest, FieldsLieAtTheirOffsetsAndEverythingElseIsZero) {
  // 100 bytes of loading program, a 50-byte "setup.1", a 30-byte "files.1".
  TSelfExtractorTrailer trailer = TSelfExtractorTrailer::ForSaver("Kestrel");
  // Positions are inclusive: setup.1 fills bytes 100 to 149 (50 bytes), and files.1 fills bytes
  // 150 to 179 (30 bytes).
  trailer.SetupFirst = 100;
  trailer.SetupLast = 149;
  trailer.FilesFirst = 150;
  trailer.FilesLast = 179;
  const TTrailerBytes bytes = WriteTrailer(trailer);

  TBytes expected(kTrailerSize, 0);
  // Each text starts with a byte giving its length, followed by its characters; the title below is
  // laid out the same way.
  const std::string tag = "\x0eSELFEXTRACTING";
  std::memcpy(expected.data(), tag.data(), tag.size());
  byte_fields::Put32(expected.data(), 16, 100);
  byte_fields::Put32(expected.data(), 20, 149);
  byte_fields::Put32(expected.data(), 24, 150);
  byte_fields::Put32(expected.data(), 28, 179);
  const std::string title = "\x14Kestrel Screen Saver";
  std::memcpy(expected.data() + 53, title.data(), title.size());
  EXPECT_EQ(TBytes(bytes.begin(), bytes.end()), expected);

  EXPECT_EQ(ReadTrailer(bytes), trailer);
  // The file is 316 bytes in all, so the 136-byte trailer starts at 180, just after FilesLast 179,
  // and the positions fit.
  EXPECT_TRUE(ReadTrailer(bytes).PositionsFit(100 + 50 + 30 + 136));
  EXPECT_EQ(ReadTrailer(bytes).Title.Text(), "Kestrel Screen Saver");
}

TEST(SelfExtractorTrailerTest, TitleIsCutToEightyCharacters) {
  const std::string saver(70, 's');
  const TSelfExtractorTrailer trailer = TSelfExtractorTrailer::ForSaver(saver);
  // The 70 characters plus the 13 of " Screen Saver" make 83, which is cut to the first 80.
  EXPECT_EQ(trailer.Title.Text(), (saver + " Screen Saver").substr(0, 80));
  const TTrailerBytes bytes = WriteTrailer(trailer);
  // The length byte at 53 holds 80 and the text fills bytes 54 to 133, so the trailer's last two
  // bytes, 134 and 135, stay zero.
  EXPECT_EQ(bytes[53], 80);
  EXPECT_EQ(bytes[134], 0);
  EXPECT_EQ(bytes[135], 0);
  // A length byte beyond the field reads as the field's whole text, never past it.
  TTrailerBytes damaged = bytes;
  damaged[53] = 255;
  EXPECT_EQ(ReadTrailer(damaged).Title.Text().size(), 80u);
}

TEST(SelfExtractorTrailerTest, PositionsMustLieInsideTheFileBeforeTheTrailer) {
  struct TCase {
    std::int32_t setupFirst, setupLast, filesFirst, filesLast;
    std::int64_t fileSize;
    bool fits;
    const char* why;
  };
  // With a 136-byte trailer, an archive may reach byte fileSize - 137: 179 for 316, 149 for 286,
  // 100 for 237. A zero first and last byte means there is no files.1. setup.1 must leave at least
  // one byte of loader before it, and the most negative size must not wrap into room.
  const TCase cases[] = {
      {100, 149, 150, 179, 316, true, "loader, both archives, trailer"},
      {100, 149, 0, 0, 286, true, "no files.1"},
      {100, 100, 0, 0, 237, true, "a one-byte setup.1 just before the trailer"},
      {100, 149, 150, 180, 316, false, "files.1 runs into the trailer"},
      {100, 150, 0, 0, 286, false, "setup.1 runs into the trailer"},
      {0, 149, 0, 0, 286, false, "setup.1 at the very start: no loading program"},
      {-5, 149, 0, 0, 286, false, "negative position"},
      {149, 100, 0, 0, 286, false, "last before first"},
      {100, 149, 150, 0, 316, false, "files.1 without its last byte"},
      {100, 149, 0, 179, 316, false, "files.1 without its first byte"},
      {100, 149, 170, 160, 316, false, "files.1 backwards"},
      {0, 0, 0, 0, 136, false, "nothing but a trailer"},
      {1, 1, 0, 0, 100, false, "a file shorter than a trailer"},
      {100, 149, 150, 179, 0, false, "an empty file"},
      {std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::max(), 0, 0,
       std::numeric_limits<std::int64_t>::min(), false, "hostile size"},
  };
  for (const TCase& c : cases) {
    TSelfExtractorTrailer trailer;
    trailer.SetupFirst = c.setupFirst;
    trailer.SetupLast = c.setupLast;
    trailer.FilesFirst = c.filesFirst;
    trailer.FilesLast = c.filesLast;
    EXPECT_EQ(trailer.PositionsFit(c.fileSize), c.fits) << c.why;
    // The tag is not what decides.
    trailer.Tag.SetText("SOMETHINGELSE!");
    // The same case after a write and a read shows that the byte form keeps everything that
    // decides the fit.
    EXPECT_EQ(ReadTrailer(WriteTrailer(trailer)).PositionsFit(c.fileSize), c.fits) << c.why;
  }
}

// Each record is 72 bytes: a 32-bit size at 0, an 8-byte date at 4, a 40-byte name at 12 and a
// 20-byte version at 52. A list is a 32-bit count followed by its records.
TEST(RemoteFileListTest, RecordFieldsAndRoundTrips) {
  TRemoteFileRecord record{123456, 44259.5, "InstallFile2", "1.2.3.4"};
  const TRemoteRecordBytes bytes = WriteRemoteRecord(record);
  EXPECT_EQ(At32(bytes.data(), 0), 123456);
  double date = 0;
  // The date is stored as the raw bits of a double, so the bits are read as an integer and copied
  // into a double.
  const std::uint64_t bits = byte_fields::Get64(bytes.data(), 4);
  std::memcpy(&date, &bits, sizeof date);
  EXPECT_EQ(date, 44259.5);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data() + 12)), "InstallFile2");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data() + 52)), "1.2.3.4");
  EXPECT_EQ(ReadRemoteRecord(bytes.data()), record);

  // A name holds at most 39 characters, leaving room for its zero, while a version may take all 20
  // bytes.
  const std::vector<TRemoteFileRecord> cases = {
      {0, 0, "", ""},
      {-1, -693593.0, std::string(39, 'n'), std::string(19, 'v')},
      {2147483647, 2958465.99, "A", std::string(20, 'v')},  // a 20-character version fills it
  };
  for (const TRemoteFileRecord& c : cases) {
    EXPECT_EQ(ReadRemoteRecord(WriteRemoteRecord(c).data()), c) << c.Name;
  }
  const TRemoteRecordBytes full = WriteRemoteRecord(cases[2]);
  EXPECT_EQ(full[71], 'v') << "no terminating zero for a 20-character version";

  const std::vector<std::uint8_t> list = WriteRemoteFileList(cases);
  // Three 72-byte records after the 4-byte count make 220 bytes.
  ASSERT_EQ(list.size(), 4u + 3 * 72);
  EXPECT_EQ(At32(list.data(), 0), 3);
  const TRemoteFileListRead read = ReadRemoteFileList(list.data(), list.size());
  EXPECT_TRUE(read.Complete);
  EXPECT_EQ(read.Records, cases);
}

TEST(RemoteFileListTest, LongNamesAreRefusedAndLongVersionsCut) {
  TRemoteFileRecord record{1, 0, std::string(40, 'n'), ""};
  try {
    WriteRemoteRecord(record);
    FAIL() << "a 40-character name was written";
  } catch (const IERemoteFileList& e) {
    EXPECT_EQ(e.Message(), "The name " + std::string(40, 'n') +
                               " has more than 39 characters and cannot be written to the remote "
                               "file list");
  }
  // A name too long for its field throws instead of being cut, so one bad record makes the whole
  // list's write throw.
  EXPECT_THROW(WriteRemoteFileList({{0, 0, "ok", ""}, record}), IERemoteFileList);

  record.Name = "File";
  record.Version = std::string(25, '9');
  // A 25-character version is cut to its first 20 characters.
  EXPECT_EQ(ReadRemoteRecord(WriteRemoteRecord(record).data()).Version, std::string(20, '9'));
}

TEST(RemoteFileListTest, DatesThePlatformCannotHoldAreStoredAsZero) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Each of these values, NaN and the infinities included, is written as zero bits. The same bits
  // put straight into a record also read back as a date of 0.
  for (double bad : {nan, inf, -inf, 1e300, -1e300, 2958467.0, -693594.0}) {
    TRemoteFileRecord record{1, bad, "File", ""};
    const TRemoteRecordBytes bytes = WriteRemoteRecord(record);
    EXPECT_EQ(byte_fields::Get64(bytes.data(), 4), 0u) << bad;
    // The same from a list made elsewhere.
    TRemoteRecordBytes stored = bytes;
    std::uint64_t bits = 0;
    std::memcpy(&bits, &bad, sizeof bits);
    byte_fields::Put64(stored.data(), 4, bits);
    EXPECT_EQ(ReadRemoteRecord(stored.data()).FileDate, 0.0) << bad;
  }
}

TEST(RemoteFileListTest, DamagedListsGiveTheWholeRecordsThatAreThere) {
  const std::vector<TRemoteFileRecord> records = {{1, 1, "One", "1"}, {2, 2, "Two", "2"}};
  const std::vector<std::uint8_t> whole = WriteRemoteFileList(records);

  struct TCase {
    std::size_t keep;  // bytes of the whole list kept
    std::int32_t count;
    std::size_t records;
    bool complete;
    const char* why;
  };
  // The whole list is 4 + 2 x 72 = 148 bytes. Keeping 147 leaves one whole record, so Complete is
  // false. The overwritten count is checked against the bytes actually held: 5 or the maximum give
  // the 2 held and are incomplete, -1 gives none, and 1 is complete with the rest ignored.
  const TCase cases[] = {
      {0, 2, 0, false, "empty file"},
      {3, 2, 0, false, "count cut"},
      {4, 0, 0, true, "no records announced"},
      {whole.size(), 2, 2, true, "whole"},
      {whole.size() - 1, 2, 1, false, "last record cut"},
      {4 + 72, 2, 1, false, "last record missing"},
      {whole.size(), 5, 2, false, "more announced than held"},
      {whole.size(), 1, 1, true, "fewer announced: the rest is ignored"},
      {whole.size(), -1, 0, false, "negative count"},
      {whole.size(), std::numeric_limits<std::int32_t>::max(), 2, false, "huge count"},
  };
  for (const TCase& c : cases) {
    std::vector<std::uint8_t> bytes(whole.begin(), whole.begin() + c.keep);
    // With fewer than 4 bytes there is no count to overwrite.
    if (bytes.size() >= 4) byte_fields::Put32(bytes.data(), 0, c.count);
    const TRemoteFileListRead read = ReadRemoteFileList(bytes.data(), bytes.size());
    EXPECT_EQ(read.Records.size(), c.records) << c.why;
    EXPECT_EQ(read.Complete, c.complete) << c.why;
    for (std::size_t i = 0; i < read.Records.size(); ++i) {
      EXPECT_EQ(read.Records[i], records[i]) << c.why;
    }
  }

  // A name that fills its field without a zero reads as its 40 characters, no further.
  TRemoteRecordBytes raw = WriteRemoteRecord({1, 0, "x", "v"});
  // A name field full of characters with no zero checks that the reader stops at 40 bytes instead
  // of running into the version.
  std::memset(raw.data() + 12, 'N', 40);
  EXPECT_EQ(ReadRemoteRecord(raw.data()).Name, std::string(40, 'N'));
  std::memset(raw.data() + 52, 'V', 20);
  EXPECT_EQ(ReadRemoteRecord(raw.data()).Version, std::string(20, 'V'));
}

}  // namespace
