// The package layout: what the writer lays down is where the format says, the reader gives it
// back, and every damaged field is refused with a message naming it.
#include "saver/PackageFile.h"

#include <gtest/gtest.h>

#include <functional>
#include <numeric>
#include <string>

#include "framework/Stream.h"
#include "tools/PackageWriter.h"

namespace {

// This reads a little-endian 32-bit value. at() makes an offset past the end throw instead of
// reading beyond the bytes.
std::int32_t At32(const TFileBytes& bytes, std::size_t offset) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(bytes.at(offset)) |
                                   static_cast<std::uint32_t>(bytes.at(offset + 1)) << 8 |
                                   static_cast<std::uint32_t>(bytes.at(offset + 2)) << 16 |
                                   static_cast<std::uint32_t>(bytes.at(offset + 3)) << 24);
}

// A short string is one length byte followed by that many characters.
std::string ShortStringAt(const TFileBytes& bytes, std::size_t offset) {
  return std::string(bytes.begin() + static_cast<std::ptrdiff_t>(offset) + 1,
                     bytes.begin() + static_cast<std::ptrdiff_t>(offset) + 1 + bytes.at(offset));
}

// Each byte is seed + i * 7, wrapping at 256, so data that lands shifted or in the wrong entry no
// longer matches.
TFileBytes Filled(std::size_t size, std::uint8_t seed) {
  TFileBytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 7);
  return bytes;
}

// A package with two pictures and two pieces of music and every setting away from its default.
class PackageFileTest : public testing::Test {
 protected:
  void SetUp() override {
    writer.Header.ImageSize = kImageSizeOriginal;
    writer.Header.IntervalSeconds = 12;
    writer.Header.Sequential = 0;
    writer.Header.BackgroundColor = 0x00336699;
    writer.Header.SoundOff = 1;
    writer.Header.EffectFlags.fill(0);
    writer.Header.EffectFlags[efBlindVertical] = kEffectOn;
    writer.Header.EffectFlags[efWipeUp] = kEffectOn;
    writer.Header.EffectFlags[efWipeRight] = kEffectOn;
    writer.Header.AuthorUrl.SetText("http://example.invalid/pictures");
    writer.Header.AuthorCompany.SetText("Example Pictures");
    writer.Header.AuthorCopyright.SetText("(c) Example");
    writer.AddPicture("Photo.jpg", Filled(300, 1));
    writer.AddPicture("Sunset.bmp", Filled(70000, 2));  // more than one copy block
    writer.AddMusic("tune.mid", Filled(10, 3));
    // The empty music entry puts a zero-size block at the very end of the file.
    writer.AddMusic("song.mp3", TFileBytes());
    bytes = writer.Build();
  }

  TPackageWriter writer;
  TFileBytes bytes;
};

}  // namespace

// The layout is 1108 bytes of header and counts, then four 96-byte directory entries, then the
// data in the order it was added. Header integers are 4 bytes each, the effect flags run every 4
// bytes from 276, and each entry holds its offset at +4, its size at +8 and its name at +12.
TEST_F(PackageFileTest, WriterPutsEveryFieldAtItsOffset) {
  // 1108 + 384 + 300 + 70000 + 10 = 71802, the file size quoted in the damage messages. Entry 3's
  // offset equals this end because its data is empty.
  ASSERT_EQ(bytes.size(), 1108u + 4 * 96 + 300 + 70000 + 10);
  const struct {
    const char* field;
    std::size_t offset;
    std::int32_t expected;
  } ints[] = {
      {"ImageSize", 256, 1},
      {"IntervalSeconds", 260, 12},
      {"Sequential", 264, 0},
      {"BackgroundColor", 268, 0x00336699},
      {"SoundOff", 272, 1},
      {"BlindHorizental", 276, 0},
      {"BlindVertical", 280, 1},
      {"WipeDown", 324, 0},
      {"WipeUp", 328, 1},
      {"WipeLeft", 332, 0},
      {"WipeRight", 336, 1},
      {"PictureCount", 1096, 2},
      {"reserved count", 1100, 0},
      {"MusicCount", 1104, 2},
      {"entry 0 DataOffset", 1108 + 4, 1108 + 4 * 96},
      {"entry 0 DataSize", 1108 + 8, 300},
      {"entry 1 DataOffset", 1108 + 96 + 4, 1108 + 4 * 96 + 300},
      {"entry 2 DataSize", 1108 + 2 * 96 + 8, 10},
      {"entry 3 DataOffset", 1108 + 3 * 96 + 4, 1108 + 4 * 96 + 300 + 70000 + 10},
      {"entry 3 DataSize", 1108 + 3 * 96 + 8, 0},
  };
  for (const auto& c : ints) {
    SCOPED_TRACE(c.field);
    EXPECT_EQ(At32(bytes, c.offset), c.expected);
  }
  // The three author texts are 251 bytes apart (one length byte and 250 characters): 340 + 251 =
  // 591 and 591 + 251 = 842.
  EXPECT_EQ(ShortStringAt(bytes, 340), "http://example.invalid/pictures");
  EXPECT_EQ(ShortStringAt(bytes, 591), "Example Pictures");
  EXPECT_EQ(ShortStringAt(bytes, 842), "(c) Example");
  EXPECT_EQ(ShortStringAt(bytes, 1108 + 12), "Photo.jpg");
  EXPECT_EQ(ShortStringAt(bytes, 1108 + 3 * 96 + 12), "song.mp3");
  // The bytes of the color are little-endian: red in the first byte.
  EXPECT_EQ(bytes[268], 0x99);
}

// The reader is checked against the writer's own header and data, including the 70000-byte picture
// and the empty entry.
TEST_F(PackageFileTest, ReaderGivesBackWhatTheWriterStored) {
  TMemoryStream stream(bytes);
  TPackageReader reader(stream);
  EXPECT_EQ(reader.ReadHeader(), writer.Header);
  const TPackageCounts counts = reader.ReadCounts();
  EXPECT_EQ(counts.PictureCount, 2);
  EXPECT_EQ(counts.MusicCount, 2);

  const struct {
    const char* name;
    TFileBytes data;
  } expected[] = {
      {"Photo.jpg", Filled(300, 1)},
      {"Sunset.bmp", Filled(70000, 2)},
      {"tune.mid", Filled(10, 3)},
      {"song.mp3", TFileBytes()},
  };
  for (std::int32_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(expected[i].name);
    const TPackageEntry entry = reader.ReadEntry(i);
    EXPECT_EQ(entry.EntryName, expected[i].name);
    TMemoryStream copy;
    copy.Write("x", 1);  // copies land at the target's position
    reader.CopyEntryData(entry, copy);
    TFileBytes data = expected[i].data;
    data.insert(data.begin(), 'x');
    EXPECT_EQ(copy.Bytes(), data);
  }
}

// Decoding and then encoding keeps every byte, including the stale bytes behind a short text and
// the padding, so rewriting a header cannot disturb parts the structure does not model.
TEST(PackageFile, HeaderDecodesAndEncodesEveryByteUnchanged) {
  // Random-looking bytes everywhere, including behind the texts and in the padding.
  THeaderBytes raw;
  for (std::size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<std::uint8_t>(i * 131 + 17);
  raw[kAuthorUrlOffset] = 3;  // a short text with stale bytes behind it
  EXPECT_EQ(EncodeHeader(DecodeHeader(raw)), raw);

  TPackageHeader header = DecodeHeader(raw);
  EXPECT_EQ(header.AuthorUrl.Text().size(), 3u);
  // Changing one field changes only its own 4 bytes.
  header.IntervalSeconds = -7;
  const THeaderBytes changed = EncodeHeader(header);
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (i >= static_cast<std::size_t>(kIntervalSecondsOffset) && i < kIntervalSecondsOffset + 4u) {
      continue;
    }
    ASSERT_EQ(changed[i], raw[i]) << "byte " << i;
  }
  EXPECT_EQ(DecodeHeader(changed).IntervalSeconds, -7);
}

// A length byte of 255 is clamped to the field's 250 characters, so the 'X' of the next field is
// not read into the text. An entry name is clamped to 83 characters in the same way. SetText
// truncates a long text, but EncodeEntry throws for an 84-character name instead of cutting it.
TEST(PackageFile, ShortStringLengthBytesAreClampedToTheirFields) {
  THeaderBytes raw{};
  raw[kAuthorCompanyOffset] = 255;  // claims more than the 250 characters of the field
  for (int i = 1; i <= 250; ++i) raw[kAuthorCompanyOffset + i] = 'c';
  raw[kAuthorCopyrightOffset] = 'X';  // first byte behind the company field
  EXPECT_EQ(DecodeHeader(raw).AuthorCompany.Text(), std::string(250, 'c'));

  TEntryBytes entry{};
  entry[kEntryNameOffset] = 200;
  for (int i = 1; i <= kEntryNameMax; ++i) entry[kEntryNameOffset + i] = 'n';
  EXPECT_EQ(DecodeEntry(entry).EntryName, std::string(83, 'n'));

  TAuthorText text;
  text.SetText(std::string(300, 'a'));
  EXPECT_EQ(text.Bytes[0], 250);
  EXPECT_EQ(text.Text(), std::string(250, 'a'));

  TPackageEntry longName;
  longName.EntryName = std::string(84, 'n');
  EXPECT_THROW(EncodeEntry(longName), EPackageError);
}

// Each damage is checked against the exact message the reader gives. The header needs 1096 bytes
// and the counts need 1108. Four entries end at 1108 + 4 * 96 = 1492, which is beyond 1446. Entry
// 1's data starts at 1792 = 1108 + 384 + 300. Cutting 11 bytes leaves 71791, one byte short of
// entry 2's range 71792 + 10. Two INT32_MAX counts sum to 4294967294 without wrapping, and an
// offset plus size past 32 bits is still caught. ReadEntry checks the counts as well.
TEST_F(PackageFileTest, DamagedPackagesAreRefusedWithTheReason) {
  const std::size_t entry1 = kPackageDirectoryOffset + kPackageEntrySize;
  const struct {
    const char* name;
    std::function<void(TFileBytes&)> damage;
    std::function<void(TPackageReader&)> read;
    std::string message;
  } cases[] = {
      {"cut inside the header", [](TFileBytes& b) { b.resize(700); },
       [](TPackageReader& r) { r.ReadHeader(); },
       "The package file is too short for its settings header: it has 700 bytes, 1096 are "
       "needed"},
      {"empty file", [](TFileBytes& b) { b.clear(); }, [](TPackageReader& r) { r.ReadCounts(); },
       "The package file is too short for its counts: it has 0 bytes, 1108 are needed"},
      {"cut inside the counts", [](TFileBytes& b) { b.resize(1100); },
       [](TPackageReader& r) { r.ReadCounts(); },
       "The package file is too short for its counts: it has 1100 bytes, 1108 are needed"},
      {"cut inside the directory", [](TFileBytes& b) { b.resize(1108 + 3 * 96 + 50); },
       [](TPackageReader& r) { r.ReadCounts(); },
       "The package's directory of 4 entries ends beyond the end of the file (1446 bytes)"},
      {"negative picture count", [](TFileBytes& b) { PatchInt32(b, 1096, -1); },
       [](TPackageReader& r) { r.ReadCounts(); }, "The package's picture count is negative (-1)"},
      {"negative music count", [](TFileBytes& b) { PatchInt32(b, 1104, INT32_MIN); },
       [](TPackageReader& r) { r.ReadEntry(0); },
       "The package's music count is negative (-2147483648)"},
      {"counts beyond the file", [](TFileBytes& b) { PatchInt32(b, 1096, 1000); },
       [](TPackageReader& r) { r.ReadCounts(); },
       "The package's directory of 1002 entries ends beyond the end of the file (71802 bytes)"},
      {"counts overflowing 32 bits",
       [](TFileBytes& b) {
         PatchInt32(b, 1096, INT32_MAX);
         PatchInt32(b, 1104, INT32_MAX);
       },
       [](TPackageReader& r) { r.ReadCounts(); },
       "The package's directory of 4294967294 entries ends beyond the end of the file (71802 "
       "bytes)"},
      {"index past the directory", [](TFileBytes&) {}, [](TPackageReader& r) { r.ReadEntry(4); },
       "Package entry 4 does not exist: the directory holds 4 entries"},
      {"negative index", [](TFileBytes&) {}, [](TPackageReader& r) { r.ReadEntry(-1); },
       "Package entry -1 does not exist: the directory holds 4 entries"},
      {"data offset beyond the end", [&](TFileBytes& b) { PatchInt32(b, entry1 + 4, 71800); },
       [](TPackageReader& r) { r.ReadEntry(1); },
       "The data of package entry 1 (70000 bytes at offset 71800) lies outside the file (71802 "
       "bytes)"},
      {"negative data offset", [&](TFileBytes& b) { PatchInt32(b, entry1 + 4, -4); },
       [](TPackageReader& r) { r.ReadEntry(1); },
       "The data of package entry 1 (70000 bytes at offset -4) lies outside the file (71802 "
       "bytes)"},
      {"negative data size", [&](TFileBytes& b) { PatchInt32(b, entry1 + 8, -1); },
       [](TPackageReader& r) { r.ReadEntry(1); },
       "The data of package entry 1 (-1 bytes at offset 1792) lies outside the file (71802 "
       "bytes)"},
      {"offset plus size past 32 bits",
       [&](TFileBytes& b) {
         PatchInt32(b, entry1 + 4, 0x7FFFFFF0);
         PatchInt32(b, entry1 + 8, 0x7FFFFFF0);
       },
       [](TPackageReader& r) { r.ReadEntry(1); },
       "The data of package entry 1 (2147483632 bytes at offset 2147483632) lies outside the "
       "file (71802 bytes)"},
      {"cut inside the data", [](TFileBytes& b) { b.resize(b.size() - 11); },
       [](TPackageReader& r) { r.ReadEntry(2); },
       "The data of package entry 2 (10 bytes at offset 71792) lies outside the file (71791 "
       "bytes)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case damages its own copy, so the cases cannot affect each other.
    TFileBytes damaged = bytes;
    c.damage(damaged);
    TMemoryStream stream(damaged);
    TPackageReader reader(stream);
    try {
      c.read(reader);
      ADD_FAILURE() << "read without complaint";
    } catch (const EPackageError& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
}

// CopyEntryData checks the range itself. A range one byte past the end throws before anything is
// written, and a range ending exactly at the end copies all 5 bytes.
TEST_F(PackageFileTest, CopyChecksARangeThatDidNotComeFromTheDirectory) {
  TMemoryStream stream(bytes);
  TPackageReader reader(stream);
  TPackageEntry entry;
  entry.EntryName = "made.up";
  entry.DataOffset = static_cast<std::int32_t>(bytes.size()) - 5;
  entry.DataSize = 6;
  TMemoryStream target;
  EXPECT_THROW(reader.CopyEntryData(entry, target), EPackageError);
  EXPECT_EQ(target.Size(), 0);
  entry.DataSize = 5;
  reader.CopyEntryData(entry, target);
  EXPECT_EQ(target.Size(), 5);
}

// Only the header bytes change, and the file keeps its size. A file of 1095 bytes, one short of
// the 1096-byte header, is refused and left byte for byte as it was.
TEST_F(PackageFileTest, RewriteChangesTheHeaderOnly) {
  TMemoryStream stream(bytes);
  TPackageHeader header = TPackageReader(stream).ReadHeader();
  header.IntervalSeconds = 30;
  header.Sequential = kSequentialOn;
  header.EffectFlags[efZoomIn] = kEffectOn;
  RewritePackageHeader(stream, header);
  ASSERT_EQ(stream.Bytes().size(), bytes.size());
  EXPECT_TRUE(std::equal(bytes.begin() + kPackageHeaderSize, bytes.end(),
                         stream.Bytes().begin() + kPackageHeaderSize));
  EXPECT_EQ(TPackageReader(stream).ReadHeader(), header);

  TMemoryStream tiny(TFileBytes(1095, 0xAB));
  EXPECT_THROW(RewritePackageHeader(tiny, header), EPackageError);
  EXPECT_EQ(tiny.Bytes(), TFileBytes(1095, 0xAB));
}

// The extension runs from the last dot to the end, trailing space included. A name without a dot
// has none, and ".hidden" is all extension.
TEST(PackageFile, ExtensionRunsFromTheLastDot) {
  const struct {
    const char* name;
    const char* extension;
  } cases[] = {
      {"Photo.jpg", ".jpg"},  {"Photo.jpeg", ".jpeg"}, {"archive.tar.gz", ".gz"}, {"README", ""},
      {"song.mp3 ", ".mp3 "}, {"trailing.", "."},      {".hidden", ".hidden"},    {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(EntryExtension(c.name), c.extension);
  }
}

// The whole extension must equal ".JPG" in any case. ".jpeg", a trailing space, an earlier ".JPG"
// or a bare "jpg" without a dot do not count.
TEST(PackageFile, JpegPicturesAreKnownByTheirExtensionInAnyCase) {
  const struct {
    const char* name;
    bool jpeg;
  } cases[] = {
      {"Photo.jpg", true},  {"PHOTO.JPG", true}, {"a.b.JpG", true},     {"Photo.jpeg", false},
      {"Photo.gif", false}, {"jpg", false},      {"Photo.jpg ", false}, {"Photo.JPG.bmp", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(HasExtension(c.name, ".JPG"), c.jpeg);
  }
}

// A safe extension is empty, or starts with a dot and is at most 16 characters long (dot plus 15).
// It is refused for backslash, slash, colon, "..", control characters, DEL, tab and the wildcard,
// quote, angle bracket and pipe characters, while high bytes and a trailing space pass.
TEST(PackageFile, TemporaryFileExtensionsStayInsideTheSystemDirectory) {
  const struct {
    std::string extension;
    bool safe;
  } cases[] = {
      {"", true},
      {".jpg", true},
      {".", true},
      {".Mp3", true},
      {".jpg ", true},
      {".\xE9t\xE9", true},
      {std::string(".") + std::string(15, 'x'), true},
      {std::string(".") + std::string(16, 'x'), false},
      {"jpg", false},
      {".\\evil", false},
      {"./evil", false},
      {".a:stream", false},
      {"..", false},
      {"..\\x", false},
      {".a\x01", false},
      {".a\x7F", false},
      {".a\tb", false},
      {".a*", false},
      {".a?", false},
      {".a\"", false},
      {".a<b>", false},
      {".a|b", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("'" + c.extension + "'");
    EXPECT_EQ(IsSafeTempExtension(c.extension), c.safe);
  }
}

// Music names lose their trailing spaces and control characters before the extension is taken,
// picture names keep them. The temporary name is the fixed base followed by the extension, or the
// base alone when there is no extension.
TEST(PackageFile, TemporaryPathsTrimMusicButNotPictures) {
  EXPECT_EQ(EntryTempPath("C:\\WIN\\SYSTEM", "song.mp3  ", true), "C:\\WIN\\SYSTEM\\vpkcurrf.mp3");
  EXPECT_EQ(EntryTempPath("C:\\WIN\\SYSTEM", "photo.jpg ", false),
            "C:\\WIN\\SYSTEM\\vpkcurrf.jpg ");
  EXPECT_EQ(EntryTempPath("C:\\WIN\\SYSTEM", "noext", true), "C:\\WIN\\SYSTEM\\vpkcurrf");
  EXPECT_EQ(EntryTempPath("C:\\WIN\\SYSTEM", "tune.mid\t \r\n", true),
            "C:\\WIN\\SYSTEM\\vpkcurrf.mid");

  // Each of these names has an extension that IsSafeTempExtension refuses, for a backslash, a
  // slash, a colon or a control byte. The error names the reason.
  const char* const refused[] = {"x.\\..\\..\\evil", "x./etc", "y.a:b", "z.bmp\x01"};
  for (const char* name : refused) {
    SCOPED_TRACE(name);
    try {
      EntryTempPath("C:\\WIN\\SYSTEM", name, false);
      ADD_FAILURE() << "accepted";
    } catch (const EPackageError& e) {
      EXPECT_NE(e.Message().find("cannot name a temporary file"), std::string::npos) << e.Message();
    }
  }
}

// The package name is the module's file name up to its first dot, followed by ".vpk". Dots in
// folder names are ignored and either separator ends the folder part. A name without a dot, or an
// empty path, gives just ".vpk".
TEST(PackageFile, PackageNameIsTheProgramNameUpToItsFirstDot) {
  const struct {
    const char* module;
    const char* expected;
  } cases[] = {
      {"C:\\WINDOWS\\SYSTEM\\kestrel.scr", "kestrel.vpk"},
      {"C:\\Screens\\Sunset.scr", "Sunset.vpk"},
      {"C:\\Screens\\my.saver.scr", "my.vpk"},
      {"C:\\my.folder\\Sunset.scr", "Sunset.vpk"},
      {"Sunset.scr", "Sunset.vpk"},
      {"C:\\Screens\\noextension", ".vpk"},
      {"/tmp/unix.style.exe", "unix.vpk"},
      {"", ".vpk"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.module);
    EXPECT_EQ(PackageFileNameFor(c.module), c.expected);
  }
}
