// The screen saver's package reads and copies under Wine, against packages the writer makes in
// the temporary folder; copies land in the system directory under names only this test uses.
#include "saver/SaverComm.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "framework/Exception.h"
#include "routines/routines_API.h"
#include "tests/support/TempFolder.h"
#include "tools/PackageWriter.h"

namespace {

// Fills size bytes with seed XOR (i * 13), cut to eight bits, so seed 1 starts 1, 12, 27, 38; each
// seed gives its own pattern, so a copy taken from the wrong entry or offset fails the byte
// comparison.
TFileBytes Filled(std::size_t size, std::uint8_t seed) {
  TFileBytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(seed ^ (i * 13));
  return bytes;
}

bool Exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// True when nobody holds the file open: an exclusive open succeeds.
bool Closed(const std::string& path) {
  // Share mode 0 asks for sole access, so the open fails while any other handle to the file is
  // open; it also fails when the file does not exist, so each EXPECT_TRUE(Closed(...)) also
  // confirms the file is there.
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  return true;
}

// Extensions no other program uses, so the copies never meet another test's files.
const char kPictureExt[] = ".sctpic";
// The song entry carries this extension and the tune entry kOtherMusicExt, so a copy named with
// kOtherMusicExt would show that an entry other than the last music entry was chosen.
const char kMusicExt[] = ".sctmus";
const char kOtherMusicExt[] = ".sctmid";

// Each test starts from a fresh package of three pictures at entry indexes 0 to 2, followed by two
// music entries at 3 and 4; the empty third picture and the blank-padded names are the edge cases
// the tests check.
class SaverCommTest : public testing::Test {
 protected:
  void SetUp() override {
    systemDir = GetSystemDir();
    package = e2e::JoinPath(e2e::TempDirectory(), "saver-comm-test.vpk");
    // These header values are what later reads must give back;
    // ReadersReturnTheStoredSettingsAndCounts compares the whole header with writer.Header.
    writer.Header.IntervalSeconds = 9;
    writer.Header.SoundOff = 1;
    writer.Header.AuthorCompany.SetText("Saver Comm Test");
    writer.AddPicture(std::string("first") + kPictureExt, Filled(1000, 1));
    // The trailing blank stays in this picture's copy name (".sctpic "), while the blanks after
    // the song's extension are trimmed from the music copy name.
    writer.AddPicture(std::string("second ") + kPictureExt + " ", Filled(100000, 2));
    writer.AddPicture("empty" + std::string(kPictureExt), TFileBytes());
    writer.AddMusic(std::string("tune") + kOtherMusicExt, Filled(50, 3));
    writer.AddMusic(std::string("song") + kMusicExt + "  ", Filled(70000, 4));
    Save(writer.Build());
    // MusicEntryIndex and MusicTempPath are not fixture members, so their values would carry from
    // one test into the next; resetting them makes each test start from -1 and an empty path.
    MusicEntryIndex = -1;
    MusicTempPath.clear();
  }

  void TearDown() override {
    DeleteFileA(package.c_str());
    // Every copy name a test can produce is listed, including the picture name with its trailing
    // blank.
    for (const std::string& ext : {std::string(kPictureExt), std::string(kPictureExt) + " ",
                                   std::string(kMusicExt), std::string(kOtherMusicExt)}) {
      DeleteFileA((systemDir + "\\vpkcurrf" + ext).c_str());
    }
  }

  void Save(const TFileBytes& bytes) { WriteFileBytes(package, bytes); }

  std::string systemDir;
  std::string package;
  TPackageWriter writer;
};

}  // namespace

// Only the text before the first dot of the program name is kept, so the ".test" part is dropped.
TEST_F(SaverCommTest, PackagePathIsNamedAfterTheProgramUpToItsFirstDot) {
  // This program is built as "savercomm.test.exe".
  EXPECT_EQ(PackagePath(), GetSystemDir() + "\\savercomm.vpk");
}

TEST_F(SaverCommTest, ReadersReturnTheStoredSettingsAndCounts) {
  TPackageHeader header;
  header.IntervalSeconds = -1;  // sentinel: the read must overwrite it
  ReadPackageHeader(header, package);
  EXPECT_EQ(header, writer.Header);
  // The empty picture still counts, giving 3; the counts match the AddPicture and AddMusic calls
  // in SetUp.
  EXPECT_EQ(GetPictureCount(package), 3);
  EXPECT_EQ(GetMusicCount(package), 2);
  EXPECT_EQ(GetSoundOff(package), 1);
  // A handle left open by any reader would make the exclusive open in Closed fail.
  EXPECT_TRUE(Closed(package));
}

TEST_F(SaverCommTest, TheLastMusicEntryIsPlayedAndCopiedByteForByte) {
  // GetMusicTempPath returns the copy path and records the chosen entry in MusicEntryIndex; the
  // path is stored in MusicTempPath because ExtractMusicFile below is given only the package.
  MusicTempPath = GetMusicTempPath(package);
  // Pictures are numbered first, so the music entries are 3 and 4, and the last one, 4, is chosen.
  EXPECT_EQ(MusicEntryIndex, 4);
  EXPECT_EQ(MusicTempPath, systemDir + "\\vpkcurrf" + kMusicExt);  // blanks trimmed

  // An older, longer file of that name is replaced, not overwritten in part.
  WriteFileBytes(MusicTempPath, TFileBytes(200000, 0xEE));
  // The older file is 200000 bytes and the song 70000, so the equality below also shows no stale
  // tail was left.
  ExtractMusicFile(package);
  EXPECT_EQ(ReadFileBytes(MusicTempPath), Filled(70000, 4));
  EXPECT_TRUE(Closed(package));
  EXPECT_TRUE(Closed(MusicTempPath));
}

TEST_F(SaverCommTest, PicturesAreCopiedUnderTheirUntrimmedExtension) {
  // Picture copies share one name per extension, so pictures 0 and 2 land on the same path and
  // each extraction replaces the last.
  const std::string first = ExtractPictureFile(package, 0);
  EXPECT_EQ(first, systemDir + "\\vpkcurrf" + kPictureExt);
  EXPECT_EQ(ReadFileBytes(first), Filled(1000, 1));

  const std::string second = ExtractPictureFile(package, 1);
  EXPECT_EQ(second, systemDir + "\\vpkcurrf" + kPictureExt + " ");
  EXPECT_EQ(ReadFileBytes(second), Filled(100000, 2));

  // An empty entry gives an empty file, replacing the previous picture.
  EXPECT_EQ(ExtractPictureFile(package, 2), first);
  // The 1000-byte file left by picture 0 is now empty: the empty entry truncates the file rather
  // than leaving it as it was.
  EXPECT_TRUE(ReadFileBytes(first).empty());
  EXPECT_TRUE(Closed(package));
}

TEST_F(SaverCommTest, APictureIsDrawnFromTheBytesItsFileIsGiven) {
  // An older, longer file of that name ends where the new picture ends.
  const std::string path = systemDir + "\\vpkcurrf" + kPictureExt;
  WriteFileBytes(path, TFileBytes(200000, 0xEE));
  // ExtractPicture returns the copy's path together with the bytes, and the file on disk must hold
  // the same bytes.
  const TExtractedPicture picture = ExtractPicture(package, 0);
  EXPECT_EQ(picture.Path, path);
  ASSERT_TRUE(picture.Bytes.has_value());
  EXPECT_EQ(*picture.Bytes, Filled(1000, 1));
  EXPECT_EQ(ReadFileBytes(path), Filled(1000, 1));
  // Without an older file the file is made.
  DeleteFileA(path.c_str());
  EXPECT_EQ(*ExtractPicture(package, 0).Bytes, Filled(1000, 1));
  EXPECT_EQ(ReadFileBytes(path), Filled(1000, 1));
  EXPECT_TRUE(Closed(package));
  EXPECT_TRUE(Closed(path));
}

TEST_F(SaverCommTest, APictureIsReadIntoTheMemoryTheLastOneWasReadInto) {
  // Memory larger than the picture is used again and holds exactly the picture's bytes.
  TFileBytes last(200000, 0xEE);
  // The address is kept to show below that the buffer handed in is the one handed back.
  const std::uint8_t* memory = last.data();
  TExtractedPicture picture = ExtractPicture(package, 0, std::move(last));
  ASSERT_TRUE(picture.Bytes.has_value());
  // Same data pointer: the 200000-byte buffer now holds 1000 bytes without being replaced.
  EXPECT_EQ(picture.Bytes->data(), memory);
  EXPECT_EQ(*picture.Bytes, Filled(1000, 1));
  // Memory too small for the next picture grows to it.
  picture = ExtractPicture(package, 1, std::move(*picture.Bytes));
  ASSERT_TRUE(picture.Bytes.has_value());
  EXPECT_EQ(*picture.Bytes, Filled(100000, 2));
  EXPECT_EQ(ReadFileBytes(picture.Path), Filled(100000, 2));
  // An empty entry leaves nothing of the picture before.
  picture = ExtractPicture(package, 2, std::move(*picture.Bytes));
  ASSERT_TRUE(picture.Bytes.has_value());
  // An empty entry yields a present but empty buffer, not the previous picture's 100000 bytes.
  EXPECT_TRUE(picture.Bytes->empty());
  EXPECT_TRUE(Closed(package));
}

TEST_F(SaverCommTest, OtherReadersMayHoldThePackageOpenForWriting) {
  // The settings dialog and the slideshow thread keep their own handles open.
  HANDLE other =
      CreateFileA(package.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  // The other handle shares reading and writing, so the reads and the header write below succeed
  // only if the package is opened with a share mode that allows an existing writer; Closed cannot
  // be checked while it is open, so the change is confirmed by a fresh read afterwards.
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetPictureCount(package), 3);
  EXPECT_EQ(ReadFileBytes(ExtractPictureFile(package, 0)), Filled(1000, 1));
  TPackageHeader header;
  ReadPackageHeader(header, package);
  header.IntervalSeconds = 20;
  WritePackageHeader(header, package);
  CloseHandle(other);
  TPackageHeader reread;
  ReadPackageHeader(reread, package);
  EXPECT_EQ(reread.IntervalSeconds, 20);
}

TEST_F(SaverCommTest, HeaderRewriteLeavesEverythingElseAsItWas) {
  const TFileBytes before = ReadFileBytes(package);
  TPackageHeader header;
  ReadPackageHeader(header, package);
  header.Sequential = 0;
  header.SoundOff = 0;
  header.EffectFlags[efWipeLeft] = 0;
  WritePackageHeader(header, package);
  const TFileBytes after = ReadFileBytes(package);
  // Same size and identical bytes from kPackageHeaderSize on: only the header region may change.
  ASSERT_EQ(after.size(), before.size());
  EXPECT_TRUE(std::equal(before.begin() + kPackageHeaderSize, before.end(),
                         after.begin() + kPackageHeaderSize));
  EXPECT_EQ(GetSoundOff(package), 0);
  EXPECT_TRUE(Closed(package));

  // A 500-byte file is shorter than the header (the damage cases below already cut inside it at
  // 600), so the rewrite throws and the file must keep all its bytes.
  Save(TFileBytes(500, 7));
  EXPECT_THROW(WritePackageHeader(header, package), EPackageError);
  EXPECT_EQ(ReadFileBytes(package), TFileBytes(500, 7));
  EXPECT_TRUE(Closed(package));
}

TEST_F(SaverCommTest, DamagedPackagesRaiseAndLeaveTheFilesAlone) {
  const TFileBytes good = writer.Build();
  const std::string musicPath = systemDir + "\\vpkcurrf" + kMusicExt;
  const std::string picturePath = systemDir + "\\vpkcurrf" + kPictureExt;
  // Offset of directory entry 4, the song: the directory's start plus four entry sizes.
  const std::size_t lastEntry = kPackageDirectoryOffset + 4 * kPackageEntrySize;

  const struct {
    const char* name;
    std::size_t cut;  // 0: keep the whole file
    std::size_t patchAt;
    // For "music beyond the end", 0x7FFFFF00 plus the song's 70000 bytes is larger than the
    // largest int32; for "picture beyond the end", 0x10000000 bytes far exceeds the package, whose
    // entries hold 171050 bytes.
    std::int32_t patch;
    // Which readers must throw in each case: the header reads, the counts, extraction of picture
    // 0, and the music path and copy.
    bool headerFails, countsFail, pictureFails, musicFails;
  } cases[] = {
      {"cut inside the header", 600, 0, 0, true, true, true, true},
      {"cut inside the counts", 1100, 0, 0, false, true, true, true},
      {"cut inside the directory", 1108 + 2 * 96, 0, 0, false, true, true, true},
      {"cut inside the music", good.size() - 1, 0, 0, false, false, false, true},
      {"negative music count", 0, kPackageCountsOffset + kMusicCountOffset, -2, false, true, true,
       true},
      {"music beyond the end", 0, lastEntry + kEntryDataOffsetOffset, 0x7FFFFF00, false, false,
       false, true},
      {"picture beyond the end", 0, kPackageDirectoryOffset + kEntryDataSizeOffset, 0x10000000,
       false, false, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TFileBytes bytes = good;
    // An offset of 0 means no patch; each case either patches or cuts, never both.
    if (c.patchAt) PatchInt32(bytes, c.patchAt, c.patch);
    if (c.cut) bytes.resize(c.cut);
    Save(bytes);
    // Copies from before the damage must survive a failed extraction.
    WriteFileBytes(musicPath, TFileBytes{1, 2, 3});
    // Known three-byte copies are written before each case, so a failed extraction can be seen to
    // leave the existing copies untouched.
    WriteFileBytes(picturePath, TFileBytes{4, 5, 6});

    TPackageHeader header;
    if (c.headerFails) {
      EXPECT_THROW(ReadPackageHeader(header, package), EPackageError);
      // GetSoundOff reads from the header, so it throws too when the header is cut.
      EXPECT_THROW(GetSoundOff(package), EPackageError);
    } else {
      EXPECT_NO_THROW(ReadPackageHeader(header, package));
    }
    if (c.countsFail) {
      // A negative music count makes both counts throw, even though the picture count itself is
      // intact.
      EXPECT_THROW(GetPictureCount(package), EPackageError);
      EXPECT_THROW(GetMusicCount(package), EPackageError);
    } else {
      EXPECT_EQ(GetPictureCount(package), 3);
    }
    if (c.pictureFails) {
      EXPECT_THROW(ExtractPictureFile(package, 0), EPackageError);
      EXPECT_EQ(ReadFileBytes(picturePath), (TFileBytes{4, 5, 6}));
    } else {
      EXPECT_EQ(ReadFileBytes(ExtractPictureFile(package, 0)), Filled(1000, 1));
    }
    // Set as GetMusicTempPath would set them, so ExtractMusicFile has an entry and a path even in
    // cases where GetMusicTempPath throws.
    MusicEntryIndex = 4;
    MusicTempPath = musicPath;
    if (c.musicFails) {
      EXPECT_THROW(GetMusicTempPath(package), EPackageError);
      EXPECT_THROW(ExtractMusicFile(package), EPackageError);
      EXPECT_EQ(ReadFileBytes(musicPath), (TFileBytes{1, 2, 3}));
    } else {
      // Only picture 0's size is damaged in this branch's one case, so the song stays readable and
      // is copied in full.
      EXPECT_EQ(GetMusicTempPath(package), musicPath);
      ExtractMusicFile(package);
      EXPECT_EQ(ReadFileBytes(musicPath), Filled(70000, 4));
    }
    EXPECT_TRUE(Closed(package));
  }
}

TEST_F(SaverCommTest, EntriesOutsideTheirRangeAreRefused) {
  // Index 3 is a valid entry but lies outside the picture range 0 to 2.
  EXPECT_THROW(ExtractPictureFile(package, 3), EPackageError);  // the first music entry
  EXPECT_THROW(ExtractPictureFile(package, -1), EPackageError);
  // 5 is one past the last of the five entries; the failed extraction must not create the copy.
  MusicEntryIndex = 5;
  MusicTempPath = systemDir + "\\vpkcurrf" + kMusicExt;
  EXPECT_THROW(ExtractMusicFile(package), EPackageError);
  EXPECT_FALSE(Exists(MusicTempPath));

  TPackageWriter silent;
  silent.AddPicture("only.bmp", Filled(10, 5));
  Save(silent.Build());
  EXPECT_EQ(GetMusicCount(package), 0);
  EXPECT_THROW(GetMusicTempPath(package), EPackageError);
  // The package has no music entries: the count is 0 rather than an error, but choosing a music
  // entry throws.
  EXPECT_EQ(MusicEntryIndex, 5);  // unchanged by the failed call
  EXPECT_TRUE(Closed(package));
}

TEST_F(SaverCommTest, StoredNamesThatWouldLeaveTheSystemDirectoryAreRefused) {
  TPackageWriter escape;
  // Stored names whose extension part holds a path component or a colon are refused; on Windows a
  // colon after a file name names an alternate data stream.
  escape.AddPicture("x.\\..\\sct-escape", Filled(10, 6));
  escape.AddMusic("y.sct:stream", Filled(10, 7));
  Save(escape.Build());
  EXPECT_THROW(ExtractPictureFile(package, 0), EPackageError);
  EXPECT_THROW(GetMusicTempPath(package), EPackageError);
  EXPECT_FALSE(Exists(systemDir + "\\..\\sct-escape"));
  EXPECT_TRUE(Closed(package));
}

TEST_F(SaverCommTest, AMissingPackageFailsToOpen) {
  DeleteFileA(package.c_str());
  TPackageHeader header;
  // A missing file is reported as EFOpenError, not EPackageError, by every entry point including
  // the header write.
  EXPECT_THROW(ReadPackageHeader(header, package), EFOpenError);
  EXPECT_THROW(GetPictureCount(package), EFOpenError);
  EXPECT_THROW(GetMusicCount(package), EFOpenError);
  EXPECT_THROW(GetSoundOff(package), EFOpenError);
  EXPECT_THROW(GetMusicTempPath(package), EFOpenError);
  EXPECT_THROW(ExtractPictureFile(package, 0), EFOpenError);
  EXPECT_THROW(WritePackageHeader(header, package), EFOpenError);
}

TEST(SaverCommDecoder, TheProgramsOwnResourceIsSavedAsTheDecoderLibrary) {
  // nullptr as the module makes the lookup search the running program itself.
  HRSRC info = FindResourceA(nullptr, "PROGRAM1", MAKEINTRESOURCEA(10));  // RT_RCDATA
  ASSERT_NE(info, nullptr);
  const auto* data = static_cast<const std::uint8_t*>(LockResource(LoadResource(nullptr, info)));
  // The expected bytes are copied from the resource, with its exact length from SizeofResource.
  const TFileBytes expected(data, data + SizeofResource(nullptr, info));
  ASSERT_EQ(std::string(expected.begin(), expected.begin() + 35),
            "MZ saver-comm-test decoder stand-in");

  // The system directory may already hold a decoder library: keep it aside and put it back.
  const std::string library = GetSystemDir() + "\\Mpegdll.dll";
  const std::string saved = GetSystemDir() + "\\Mpegdll.saver-comm-test";
  const bool hadOne = Exists(library);
  if (hadOne) {
    ASSERT_TRUE(MoveFileExA(library.c_str(), saved.c_str(), MOVEFILE_REPLACE_EXISTING));
  }
  WriteFileBytes(library, TFileBytes(100000, 0x55));  // replaced, not overwritten in part
  ExtractDecoderLibrary();
  const TFileBytes written = ReadFileBytes(library);
  // Cleanup runs before the comparison, so the system directory is put back whatever the result.
  DeleteFileA(library.c_str());
  if (hadOne) MoveFileExA(saved.c_str(), library.c_str(), MOVEFILE_REPLACE_EXISTING);
  EXPECT_EQ(written, expected);
}

TEST(SaverCommDecoder, OnlyTheProgramsOwnBytesCountAsTheCurrentDecoderLibrary) {
  const std::string library = GetSystemDir() + "\\Mpegdll.dll";
  const std::string saved = GetSystemDir() + "\\Mpegdll.saver-comm-test";
  const bool hadOne = Exists(library);
  if (hadOne) {
    ASSERT_TRUE(MoveFileExA(library.c_str(), saved.c_str(), MOVEFILE_REPLACE_EXISTING));
  }
  // Each answer is recorded first and checked only after the library is removed and any earlier
  // one restored.
  const bool whenMissing = DecoderLibraryIsCurrent();
  ExtractDecoderLibrary();
  const bool whenOurs = DecoderLibraryIsCurrent();
  const TFileBytes ours = ReadFileBytes(library);
  TFileBytes longer = ours;
  longer.push_back(0);
  WriteFileBytes(library, longer);
  const bool whenLonger = DecoderLibraryIsCurrent();
  TFileBytes changed = ours;
  // Flips the lowest bit of the last byte: same length, one bit different.
  changed.back() ^= 1;
  WriteFileBytes(library, changed);
  const bool whenChanged = DecoderLibraryIsCurrent();
  // Drops the changed last byte, leaving the program's bytes one byte short.
  changed.pop_back();
  WriteFileBytes(library, changed);
  const bool whenShorter = DecoderLibraryIsCurrent();
  DeleteFileA(library.c_str());
  if (hadOne) MoveFileExA(saved.c_str(), library.c_str(), MOVEFILE_REPLACE_EXISTING);
  EXPECT_FALSE(whenMissing);
  EXPECT_TRUE(whenOurs);
  EXPECT_FALSE(whenLonger);  // our bytes with more behind them
  EXPECT_FALSE(whenChanged);
  EXPECT_FALSE(whenShorter);
}
